#pragma once

#include <libxml/xpath.h>

#include <map>
#include <string>

// Base of every event class. An event object is built for one frame, parses
// that frame's XML once into its params record, hands the record out for the
// length of one callback and is destroyed.
//
// Each concrete class offers:
//   using Params = <the record its slot receives>;
//   bool parse(const std::string& xml);
//   params()  -> const Params&  (or const Params* for the pointer events)
class EventParser
{
public:
    // Child path -> member that receives the text. Ordered: entries are read in
    // ascending byte order of their paths.
    using FieldTable = std::map<std::string, std::string*>;

    virtual ~EventParser() = default;

    virtual bool parse(const std::string& xml) = 0;

    // Called by readFieldTable with the document's context before any field is
    // read, for what a field table cannot express.
    virtual void parseAttributes(xmlXPathContextPtr& context);

    // Reads rootPath + child path of every entry and stores the text when it is
    // not empty. True in every case, also for text that is no XML.
    bool readFieldTable(const std::string& xml, const std::string& rootPath, const FieldTable& table);

    // The stem with "Event" appended, as several root names are formed.
    static std::string withEventSuffix(const std::string& stem);

protected:
    EventParser() = default;
    EventParser(const EventParser&) = default;
    EventParser& operator=(const EventParser&) = default;
};
