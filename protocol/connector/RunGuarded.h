#pragma once

#include "protocol/connector/LogLine.h"

#include <exception>

// Runs a callback of the program so that nothing it throws ends one of the
// connection's threads; a throw becomes a log line naming what.
template <typename Call> void RunGuarded(const char* what, Call&& call)
{
    try {
        call();
    } catch (const std::exception& error) {
        LogLine(3) << what << " threw: " << error.what();
    } catch (...) {
        LogLine(3) << what << " threw an unknown exception";
    }
}
