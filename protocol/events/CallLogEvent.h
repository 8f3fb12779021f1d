#pragma once

#include "protocol/events/DeviceEventParams.h"
#include "protocol/events/EventParser.h"

#include <vector>

// The user's call log, delivered in one "callloginfo" event.
class CallLogEvent : public EventParser
{
public:
    using Params = std::vector<LogRecord>;

    // False for text that is no XML.
    bool parse(const std::string& xml) override;

    const std::vector<LogRecord>& params() const { return m_records; }

private:
    std::vector<LogRecord> m_records;
};
