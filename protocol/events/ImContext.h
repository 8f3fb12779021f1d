#pragma once

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <string>

// What a chat message or acknowledgement carries beside its text: file,
// edit, download or web details. Records hold it through a shared_ptr, so
// copies of a record share one object and the last holder frees it.
class ImContext
{
public:
    virtual ~ImContext() = default;

    // The context as XML for the library's users; empty for kinds that have
    // nothing to write. Always well-formed, whatever the fields hold.
    virtual std::string toXml() const = 0;
    // Reads the context from its element of a chat message (node may be null).
    virtual void parseNode(xmlNodePtr node);
    // Reads the context from a "messageAck" document.
    virtual void parseAck(xmlXPathContextPtr context);

protected:
    ImContext() = default;
    ImContext(const ImContext&) = default;
    ImContext& operator=(const ImContext&) = default;
};
