#pragma once

#include "protocol/events/ImContext.h"

#include <cstdint>

// A file message's "file" element.
class FileContext : public ImContext
{
public:
    std::string toXml() const override;
    // The attributes "contentSize" (saturating) and "deleted".
    void parseNode(xmlNodePtr node) override;

    int32_t contentSize = 0;
    bool deleted = false;
};
