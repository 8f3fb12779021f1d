#pragma once

#include <libxml/xpath.h>

#include <functional>
#include <string>

// Base of every event class. An event object is built for one frame, parses
// that frame's XML once into its params record, hands the record out for the
// length of one callback and is destroyed.
//
// Each concrete class offers:
//   using Params = <the record its slot receives>;
//   bool parse(const std::string& xml);
//   params()  -> const Params&  (or const Params* for the pointer events)
// Most are a RecordEvent (RecordEvent.h): a record and a field table.
class EventParser
{
public:
    virtual ~EventParser() = default;

    virtual bool parse(const std::string& xml) = 0;

protected:
    EventParser() = default;
    EventParser(const EventParser&) = default;
    EventParser& operator=(const EventParser&) = default;

    // Parses xml and runs read with an XPath context on the document. False,
    // without running read, for text that is no XML.
    static bool readDocument(const std::string& xml, const std::function<void(xmlXPathContextPtr)>& read);
};
