/*
 * Passes the selected node set and a running index to the callback, so rows are read in place and
 * in order.
 */
#include "protocol/events/AgentRowReader.h"

#include "protocol/xml/NumberParse.h"
#include "protocol/xml/XmlHelpers.h"
#include "protocol/xml/XPathObjectHolder.h"

#include <algorithm>

namespace AgentRowReader {

void readRows(xmlXPathContextPtr context, const char* rootPath, const char* rowsPath,
              const std::function<void(xmlXPathObjectPtr, int)>& readRow)
{
    const int32_t count = parseIntAtoi(xpathAttribute(rootPath, "rowCount", context));
    if (count <= 0) {
        return;
    }
    XPathObjectHolder rows(rowsPath, context);
    if (!rows) {
        return;
    }
    // The smaller number wins: rowCount 5 with 3 rows gives 3 calls, rowCount 2 with 3 rows gives
    // 2.
    const int present = std::min<int>(count, rows.nodeCount());
    for (int i = 0; i < present; ++i) {
        readRow(rows.get(), i);
    }
}

} // namespace AgentRowReader
