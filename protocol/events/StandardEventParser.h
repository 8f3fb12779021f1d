#pragma once

#include "protocol/events/EventParser.h"

// Events read entirely through a field table under one root path; the leaf
// names its event and its fields and converts texts afterwards.
class StandardEventParser : public EventParser
{
public:
    bool parse(const std::string& xml) override;

    virtual std::string eventName() const = 0;
    // Default: "/" + eventName() + "Event/".
    virtual std::string rootPath() const;
    virtual void fieldTable(FieldTable& table) = 0;
    // Runs after the fields were read, whatever the result.
    virtual void postParse() {}
};
