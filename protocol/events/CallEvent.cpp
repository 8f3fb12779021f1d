#include "protocol/events/CallEvent.h"

#include "protocol/connector/NumberParse.h"
#include "protocol/connector/XPathContextHolder.h"
#include "protocol/connector/XPathObjectHolder.h"
#include "protocol/connector/XmlDocHolder.h"
#include "protocol/connector/XmlHelpers.h"
#include "protocol/events/CallEventReader.h"
#include "protocol/events/ProtocolEnumerations.h"

#include <cstring>

namespace {

bool named(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && node->name &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

std::string value(const std::string& path, xmlXPathContextPtr context)
{
    return xpathValue(path.c_str(), context);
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
    if (device.ownerId.empty() && device.ownerClass == 0) {
        device.ownerId = device.actorId;
        device.ownerClass = device.actorClass;
    }
}

void readDevice(const std::string& prefix, xmlXPathContextPtr context, CallDevice& device)
{
    const std::string path = "//" + prefix + "Device/";
    device.deviceIdentifier = value(path + "deviceIdentifier", context);
    device.addressSpace = addressSpaceFromString(value(path + "addressSpace", context));
    device.deviceServiceClass = deviceServiceClassFromString(value(path + "deviceServiceClass", context));
    device.displayName = value("//" + prefix + "DisplayName", context);

    // The party block is authoritative: a child that is present replaces the
    // value even when empty (an anonymous caller empties the number).
    XPathObjectHolder party(path + "party", context);
    if (party.nodeCount() != 1 || party.node(0)->type != XML_ELEMENT_NODE) {
        return;
    }
    for (const xmlNode* child = party.node(0)->children; child; child = child->next) {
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

void readCadHandle(xmlXPathContextPtr context, CallParams& params)
{
    XPathObjectHolder handle("//CADHandle", context);
    if (handle.nodeCount() != 1 || handle.node(0)->type != XML_ELEMENT_NODE) {
        return;
    }
    for (const xmlNode* child = handle.node(0)->children; child; child = child->next) {
        if (named(child, "Handle")) {
            params.cadHandle = parseIntAtoi(nodeText(child));
        } else if (named(child, "VELKNode")) {
            params.cadVelkNode = parseIntAtoi(nodeText(child));
        }
    }
}

void readCadItems(xmlXPathContextPtr context, CallParams& params)
{
    XPathObjectHolder items("//cad", context);
    for (int i = 0; i < items.nodeCount(); ++i) {
        const xmlNode* item = items.node(i);
        if (item->type != XML_ELEMENT_NODE) {
            continue;
        }
        params.cadItems.push_back(CadItem{nodeAttribute(item, "name"), nodeAttribute(item, "type"), nodeText(item)});
    }
}

} // namespace

bool CallEvent::parse(const std::string& xml)
{
    XmlDocHolder doc(xml);
    if (!doc) {
        return false;
    }
    XPathContextHolder holder(doc);
    if (!holder) {
        return false;
    }
    xmlXPathContextPtr context = holder.get();
    CallParams& p = m_params;

    p.monitorCrossRefID = xpathValue("//monitorCrossRefID", context);
    if (p.monitorCrossRefID.empty()) {
        return false;
    }

    const std::string connection = "//" + connectionElement() + "/";
    p.globalCallID = value(connection + "globalCallID", context);
    p.globalOrigCallID = value(connection + "globalOrigCallID", context);
    p.callID = value(connection + "callID", context);
    p.deviceID = value(connection + "deviceID", context);

    readDevice(targetDeviceElement(), context, p.targetDevice);
    readDevice(callingDeviceElement(), context, p.callingDevice);

    p.calledDevice = xpathValue("//calledDevice/deviceIdentifier", context);
    p.lastRedirectionDevice = xpathValue("//lastRedirectionDevice/deviceIdentifier", context);
    p.serviceExtension = xpathValue("//serviceExtension", context);
    p.cause = xpathValue("//cause", context);

    p.state = callStateFromString(xpathValue("//state", context));
    p.direction = callDirectionFromString(xpathValue("//direction", context));
    p.cmdsAllowed = CallEventReader::readCommandBits(context);
    CallEventReader::readCallTypeFlags(context, p.callTypeFlags);
    p.monitoring = xpathValue("//CallOptFlag", context) == "MONITORING";
    p.cadTemplateID = xpathValue("//CADTemplateID", context);
    readCadHandle(context, p);
    readCadItems(context, p);
    return true;
}
