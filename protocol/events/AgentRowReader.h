#pragma once

#include <libxml/xpath.h>

#include <functional>
#include <string>

// The agent list events: rowCount rows under one root.
namespace AgentRowReader {

// Calls readRow(result, i) for each of the rows that rowsPath selects, at most
// the root's "rowCount" of them. The count comes from the server and is never
// trusted beyond the rows present: no invented rows, no allocation driven by it.
void readRows(xmlXPathContextPtr context, const char* rootPath, const char* rowsPath,
              const std::function<void(xmlXPathObjectPtr, int)>& readRow);

} // namespace AgentRowReader
