#pragma once

#include <exception>

namespace platform {

// Runs call so that nothing it throws leaves: the one way to call code of
// another party (a callback, a plug-in) from a thread that must go on.
// onFailure gets the text of a std::exception, or null for anything else;
// each caller writes its own log line from it. True when call returned.
template <typename Call, typename OnFailure> bool guardedCall(Call&& call, OnFailure&& onFailure)
{
    try {
        call();
        return true;
    } catch (const std::exception& error) {
        onFailure(error.what());
    } catch (...) {
        onFailure(static_cast<const char*>(nullptr));
    }
    return false;
}

} // namespace platform
