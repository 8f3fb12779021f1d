/*
 * Parses one call event into the CallParams record. The document is indexed once, then the small
 * helpers look up texts by element name or by parent and name, and the enumeration functions turn
 * words into numbers. The derived event supplies the element names for the connection and the two
 * devices. The record is filled in place and not reset first, so each document needs a fresh
 * object.
 */
#include "protocol/events/CallEvent.h"

#include "protocol/events/ElementIndex.h"
#include "protocol/events/ProtocolEnumerations.h"
#include "protocol/xml/LogLine.h"
#include "protocol/xml/NumberParse.h"
#include "protocol/xml/XmlDocHolder.h"
#include "protocol/xml/XmlHelpers.h"

#include <cstring>

namespace {

// The type test keeps out text and comment nodes. libxml2 holds the name without its namespace
// prefix, so a prefix makes no difference.
bool named(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && node->name &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// The text of a "//..." question answered by the index; a miss writes the line
// the XPath reader would write for the same expression.
std::string text(xmlNodePtr node, const std::string& expression)
{
    // A missing element and an empty one both give an empty string; only the missing one is logged
    // here.
    if (!node) {
        LogLine(1) << "Can't find value for node=" << expression;
        return std::string();
    }
    return nodeText(node);
}

std::string first(const ElementIndex& index, const char* name)
{
    return text(index.first(name), std::string("//") + name);
}

std::string childOf(const ElementIndex& index, const std::string& parent, const char* name)
{
    // The joined expression serves the log line only; the lookup itself uses parent and name.
    return text(index.firstChildOf(parent.c_str(), name), "//" + parent + "/" + name);
}

// The "velk" block of a party: who acts for the device and who owns it.
void readParties(const xmlNode* velk, CallDevice& device)
{
    for (const xmlNode* child = velk->children; child; child = child->next) {
        if (named(child, "actor")) {
            device.actorId = childText(child, "id");
            device.actorClass = deviceServiceClassFromString(childText(child, "class"));
        } else if (named(child, "owner")) {
            device.ownerId = childText(child, "id");
            device.ownerClass = deviceServiceClassFromString(childText(child, "class"));
        }
    }
    // Without an owner the device belongs to its actor: actor id 17 and no owner give ownerId 17.
    // An owner with either an id or a class is kept as sent, and its other half stays as it is.
    if (device.ownerId.empty() && device.ownerClass == 0) {
        device.ownerId = device.actorId;
        device.ownerClass = device.actorClass;
    }
}

// Reads the flat elements first and lets the party block override them, so this order matters. The
// prefix "calling" gives callingDevice for the block and callingDisplayName for the name.
void readDevice(const std::string& prefix, const ElementIndex& index, CallDevice& device)
{
    const std::string element = prefix + "Device";
    device.deviceIdentifier = childOf(index, element, "deviceIdentifier");
    device.addressSpace = addressSpaceFromString(childOf(index, element, "addressSpace"));
    device.deviceServiceClass = deviceServiceClassFromString(childOf(index, element, "deviceServiceClass"));
    const std::string displayName = prefix + "DisplayName";
    // Unlike the three values above, the display name is looked up in the whole document, not
    // under the device element.
    device.displayName = first(index, displayName.c_str());

    // The party block is authoritative: a child that is present replaces the
    // value even when empty (an anonymous caller empties the number).
    const std::vector<xmlNodePtr> party = index.all("party", element.c_str());
    // Only a single party under this device is used; with none or several the flat values stand,
    // and physicalDevice, actor and owner are not set.
    if (party.size() != 1) {
        return;
    }
    for (const xmlNode* child = party.front()->children; child; child = child->next) {
        if (named(child, "addr")) {
            device.deviceIdentifier = nodeText(child);
        } else if (named(child, "disp")) {
            device.displayName = nodeText(child);
        } else if (named(child, "space")) {
            device.addressSpace = addressSpaceFromString(nodeText(child));
        } else if (named(child, "phy")) {
            device.physicalDevice = nodeText(child);
        } else if (named(child, "velk")) {
            readParties(child, device);
        }
    }
}

void readCadHandle(const ElementIndex& index, CallParams& params)
{
    const std::vector<xmlNodePtr> handle = index.all("CADHandle");
    // The handle is read only when the document has exactly one CADHandle; otherwise both numbers
    // keep their defaults.
    if (handle.size() != 1) {
        return;
    }
    for (const xmlNode* child = handle.front()->children; child; child = child->next) {
        if (named(child, "Handle")) {
            params.cadHandle = parseIntAtoi(nodeText(child));
        } else if (named(child, "VELKNode")) {
            params.cadVelkNode = parseIntAtoi(nodeText(child));
        }
    }
}

} // namespace

// Some thirty "//" questions are asked of every call event; one walk of the
// tree answers them all (see ElementIndex) at a fraction of the XPath cost.
bool CallEvent::parse(const std::string& xml)
{
    XmlDocHolder doc(xml);
    if (!doc) {
        return false;
    }
    // The index hands out nodes of this tree, so doc has to outlive it.
    const ElementIndex index(doc.get());
    CallParams& p = m_params;

    p.monitorCrossRefID = first(index, "monitorCrossRefID");
    // An event without a monitor id ends here, before any other field is filled.
    if (p.monitorCrossRefID.empty()) {
        return false;
    }

    // The four ids come from under this one element, so a callID or deviceID elsewhere in the
    // document is not mistaken for them.
    const std::string connection = connectionElement();
    p.globalCallID = childOf(index, connection, "globalCallID");
    p.globalOrigCallID = childOf(index, connection, "globalOrigCallID");
    p.callID = childOf(index, connection, "callID");
    p.deviceID = childOf(index, connection, "deviceID");

    readDevice(targetDeviceElement(), index, p.targetDevice);
    readDevice(callingDeviceElement(), index, p.callingDevice);

    p.calledDevice = childOf(index, "calledDevice", "deviceIdentifier");
    p.lastRedirectionDevice = childOf(index, "lastRedirectionDevice", "deviceIdentifier");
    p.serviceExtension = first(index, "serviceExtension");
    p.cause = first(index, "cause");

    p.state = callStateFromString(first(index, "state"));
    p.direction = callDirectionFromString(first(index, "direction"));
    // Each command is ORed in, so order and repeats do not matter: commands with the bits 2 and 8
    // give 10.
    for (xmlNodePtr command : index.all("cmd", "cmdsAllowed")) {
        p.cmdsAllowed |= callCommandFromString(nodeText(command));
    }
    const std::string flags = first(index, "callTypeFlags");
    // The test keeps the record's default of 128 when the element is missing or empty; a text of 0
    // does replace it.
    if (!flags.empty()) {
        p.callTypeFlags = parseIntAtoi(flags);
    }
    // Only this exact word switches monitoring on; a missing element leaves it off.
    p.monitoring = first(index, "CallOptFlag") == "MONITORING";
    p.cadTemplateID = first(index, "CADTemplateID");
    readCadHandle(index, p);
    // Takes the cad elements wherever they stand in the document: name and type are attributes,
    // the value is the element's text.
    for (xmlNodePtr item : index.all("cad")) {
        p.cadItems.push_back(CadItem{nodeAttribute(item, "name"), nodeAttribute(item, "type"), nodeText(item)});
    }
    return true;
}
