#pragma once

#include <boost/function.hpp>

#include <ctime>
#include <string>

struct _AsyncResponseParams;

// One asynchronous request in flight: whom to tell, when it was queued, and
// the bound reader of its answer.
struct AsyncPacketInfo
{
    boost::function<void(_AsyncResponseParams&)> callback;
    time_t time = 0;
    boost::function<void(AsyncPacketInfo&, const std::string&)> handler;
    // The callback has been called: it runs once, whatever comes after.
    bool answered = false;

    bool empty() const { return callback.empty() && handler.empty(); }
};
