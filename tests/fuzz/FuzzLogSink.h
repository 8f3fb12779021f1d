#pragma once

#include "protocol/xml/LogLine.h"
#include "Shared/Util/LogBase.h"

#include <string>

// A log sink that keeps nothing: the lines the program writes, libxml2's
// reports among them, are formatted as in the program and then dropped.
class FuzzLogSink final : public LogBase
{
public:
    LogBase& operator<<(const std::string&) override { return *this; }

    static void install()
    {
        static FuzzLogSink sink;
        LogLine::installSink(&sink);
    }
};
