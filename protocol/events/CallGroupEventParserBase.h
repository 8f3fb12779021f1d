#pragma once

#include "protocol/events/EventParser.h"
#include "protocol/events/ServiceEventParams.h"

#include <libxml/tree.h>

#include <functional>
#include <string>

// Base of the call-group member events.
class AbstractCallGroupMembersEvent : public EventParser
{
protected:
    // Reads "//groupId" into groupId and hands each "//Agents/Agent" element to
    // readMember in document order. True when groupId is not empty; text that
    // is no XML gives false.
    static bool readCallGroup(const std::string& xml, std::string& groupId,
                              const std::function<void(const xmlNode*)>& readMember);
};

// The one parse of the call-group member events; each leaf reads its members.
template <typename Data> class CallGroupEventParserBase : public AbstractCallGroupMembersEvent
{
public:
    using Params = Data;

    bool parse(const std::string& xml) override
    {
        return readCallGroup(xml, data()->groupId, [this](const xmlNode* agent) { readMember(agent); });
    }

    const Data& params() const { return m_data; }

protected:
    // One "Agent" element: appends at most what the leaf says.
    virtual void readMember(const xmlNode* agent) = 0;
    virtual Data* data() { return &m_data; }

    Data m_data;
};

// One child of an "Agent" element into member: "isSupervisor", "priority",
// "canCall", "canChat"; other names are skipped. False only when the element
// or the member is missing.
bool parseCallGroupMemberPermissions(const xmlNode* element, CallGroupMember* member);
