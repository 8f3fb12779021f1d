#pragma once

#include "protocol/events/ConferenceEventParams.h"
#include "protocol/events/EventParser.h"

#include <string>

// A conference was added or updated: the first "conf" element under the root.
// Always true; without XML or without "conf" the record keeps its start values.
class ConfChangedEvent : public EventParser
{
public:
    using Params = ConfChangedParams;

    bool parse(const std::string& xml) override;
    const ConfChangedParams& params() const { return m_params; }

protected:
    // confPath: the XPath of the "conf" element, a literal.
    explicit ConfChangedEvent(const char* confPath)
        : m_confPath(confPath)
    {}

private:
    const char* m_confPath;
    ConfChangedParams m_params;
};
