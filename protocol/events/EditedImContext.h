#pragma once

#include "protocol/events/ImContext.h"

// The new text of an edited message.
class EditedImContext : public ImContext
{
public:
    std::string toXml() const override;
    // The text of "/messageAck/text".
    void parseAck(xmlXPathContextPtr context) override;

    std::string text;
};
