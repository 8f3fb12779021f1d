/*
 * Keeps log message text in memory through a sink added to the Boost.Log core. Logging threads
 * append in the backend, and readers copy or count under the same mutex. Recording lasts from
 * constructor to destructor.
 */
#include "support/AppLogRecorder.h"

#include <boost/log/core.hpp>
#include <boost/log/expressions/message.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/utility/value_ref.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <mutex>

struct AppLogRecorder::Backend : boost::log::sinks::basic_sink_backend<boost::log::sinks::synchronized_feeding>
{
    void consume(const boost::log::record_view& record)
    {
        // The frontend already serialises calls to consume, but messages() and count() bypass it,
        // so this lock keeps them from reading during an append.
        std::lock_guard<std::mutex> lock(mutex);
        // A record without a std::string message is skipped.
        if (auto text = boost::log::extract<std::string>(boost::log::expressions::smessage.get_name(), record))
            messages.push_back(*text);
    }

    mutable std::mutex mutex;
    std::vector<std::string> messages;
};

AppLogRecorder::AppLogRecorder()
    : m_backend(boost::make_shared<Backend>())
{
    auto sink = boost::make_shared<boost::log::sinks::synchronous_sink<Backend>>(m_backend);
    boost::log::core::get()->add_sink(sink);
    m_sink = sink;
}

AppLogRecorder::~AppLogRecorder()
{
    boost::log::core::get()->remove_sink(m_sink);
}

std::vector<std::string> AppLogRecorder::messages() const
{
    std::lock_guard<std::mutex> lock(m_backend->mutex);
    return m_backend->messages;
}

size_t AppLogRecorder::count(const std::string& fragment) const
{
    std::lock_guard<std::mutex> lock(m_backend->mutex);
    // Counts messages, not occurrences: "a" against "aa" and "b" gives 1. An empty fragment
    // matches every message.
    return static_cast<size_t>(
        std::count_if(m_backend->messages.begin(), m_backend->messages.end(),
                      [&](const std::string& m) { return m.find(fragment) != std::string::npos; }));
}
