/*
 * Reads the simpler call events with XPath. The caller passes a table of paths and target strings,
 * and a callback for values that need converting; the other functions here take the same context
 * and so can be used from that callback.
 */
#include "protocol/events/CallEventReader.h"

#include "protocol/connector/NumberParse.h"
#include "protocol/connector/XmlDocHolder.h"
#include "protocol/connector/XmlHelpers.h"
#include "protocol/connector/XPathContextHolder.h"
#include "protocol/connector/XPathObjectHolder.h"
#include "protocol/events/ProtocolEnumerations.h"

namespace CallEventReader {

// Without a document or context nothing is written and the answer is true. False means only that
// the monitor text was empty.
bool readFixedPaths(const std::string& xml, const char* monitorPath, std::string& monitor,
                    std::initializer_list<TextField> fields, const std::function<void(xmlXPathContextPtr)>& more)
{
    XmlDocHolder doc(xml);
    if (!doc) {
        return true;
    }
    XPathContextHolder context(doc);
    if (!context) {
        return true;
    }
    monitor = xpathValue(monitorPath, context.get());
    const bool ok = !monitor.empty();
    // The fields are read even when the monitor is empty, so a false result still comes with a
    // filled record.
    for (const TextField& field : fields) {
        *field.second = xpathValue(field.first, context.get());
    }
    if (more) {
        more(context.get());
    }
    return ok;
}

int32_t readCommandBits(xmlXPathContextPtr context)
{
    XPathObjectHolder commands("//cmdsAllowed/cmd", context);
    int32_t bits = 0;
    for (int i = 0; i < commands.nodeCount(); ++i) {
        bits |= callCommandFromString(nodeText(commands.node(i)));
    }
    return bits;
}

// Leaves flags as they are when there is no text, which keeps the caller's default.
void readCallTypeFlags(xmlXPathContextPtr context, int32_t& flags)
{
    const std::string text = xpathValue("//callTypeFlags", context);
    if (!text.empty()) {
        flags = parseIntAtoi(text);
    }
}

// State, direction and commands are overwritten in any case; only callTypeFlags can keep its old
// value.
void readCallStateTail(xmlXPathContextPtr context, int32_t& state, int32_t& direction, int32_t& cmdsAllowed,
                       int32_t& callTypeFlags)
{
    state = callStateFromString(xpathValue("//state", context));
    direction = callDirectionFromString(xpathValue("//direction", context));
    cmdsAllowed = readCommandBits(context);
    readCallTypeFlags(context, callTypeFlags);
}

} // namespace CallEventReader
