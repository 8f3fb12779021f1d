/*
 * Has the leaf fill a fresh table, reads the document through it, then runs postParse() before
 * returning the read's result.
 */
#include "protocol/events/StandardEventParser.h"

#include "protocol/connector/XmlHelpers.h"

bool StandardEventParser::parse(const std::string& xml)
{
    FieldTable table;
    fieldTable(table);
    const bool ok = readFieldTable(xml, rootPath(), table);
    postParse();
    return ok;
}

std::string StandardEventParser::rootPath() const
{
    return eventRootPath(eventName(), true);
}
