#pragma once

#include "protocol/events/ImContext.h"

// A message to or from an external web room ("extWeb").
class ExtWebInfo : public ImContext
{
public:
    // "<extWeb>" + innerXml() + "</extWeb>"; empty when innerXml() is.
    std::string toXml() const override;
    void parseNode(xmlNodePtr node) override;
    void parseAck(xmlXPathContextPtr context) override;
    // The child elements, escaped; an empty field writes nothing.
    virtual std::string innerXml() const;

    std::string roomId;
    std::string name;

protected:
    // Wraps innerXml() in the element name.
    std::string wrapped(const char* element) const;
    // One escaped child element; nothing for an empty value.
    static void appendField(std::string& out, const char* element, const std::string& value);
    // The text of the first child element so named, when there is one.
    static void readChild(xmlNodePtr node, const char* element, std::string& field);
};
