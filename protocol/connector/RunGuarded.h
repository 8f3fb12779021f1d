#pragma once

#include "platform/GuardedCall.h"
#include "protocol/xml/LogLine.h"

// Runs a callback of the program so that nothing it throws ends one of the
// connection's threads; a throw becomes a log line naming what.
template <typename Call> void RunGuarded(const char* what, Call&& call)
{
    platform::guardedCall(call, [what](const char* text) {
        if (text)
            LogLine(3) << what << " threw: " << text;
        else
            LogLine(3) << what << " threw an unknown exception";
    });
}
