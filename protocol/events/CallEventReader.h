#pragma once

#include <libxml/xpath.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

// Readers shared by the call events.
namespace CallEventReader {

// One text of a fixed-path event: the XPath and the member that receives it.
using TextField = std::pair<const char*, std::string*>;

// The fixed-path call events: parses xml, reads monitorPath into monitor and
// then every field in order, then runs more (when set) with the context.
// Text that is no XML (or no context) delivers the defaults: true. Otherwise
// false only when the monitor text is empty; the other fields are still read.
bool readFixedPaths(const std::string& xml, const char* monitorPath, std::string& monitor,
                    std::initializer_list<TextField> fields,
                    const std::function<void(xmlXPathContextPtr)>& more = nullptr);

// The OR of the command bits of every node "//cmdsAllowed/cmd" selects.
int32_t readCommandBits(xmlXPathContextPtr context);

// "//callTypeFlags" as a number; an absent or empty element leaves flags as it was.
void readCallTypeFlags(xmlXPathContextPtr context, int32_t& flags);

// "//state", "//direction", the commands and the call-type flags, in that
// order (the tail of the hold and retrieve events).
void readCallStateTail(xmlXPathContextPtr context, int32_t& state, int32_t& direction, int32_t& cmdsAllowed,
                       int32_t& callTypeFlags);

} // namespace CallEventReader
