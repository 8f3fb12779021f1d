#pragma once

#include "protocol/events/EventParser.h"
#include "protocol/events/SystemEventParams.h"

#include <libxml/tree.h>

// One change of the sessions waiting in a call group's queue
// ("QueueMonitorGroupSessionsUpdate").
class QueueMonitorUpdateEvent : public EventParser
{
public:
    using Params = QueueMonitorChanges;

    // False for text that is no XML, for no or an empty "groupId", and when
    // any call of the three lists has no "sessionId": then nothing is delivered.
    bool parse(const std::string& xml) override;

    const QueueMonitorChanges& params() const { return m_params; }

    // One "call" element into its list; false, appending nothing, when the
    // call has no "sessionId".
    bool addCall(const xmlNode* call);
    bool updateCall(const xmlNode* call);
    bool removeCall(const xmlNode* call);

private:
    QueueMonitorChanges m_params;
};

// The element children of one "call" element; unknown children are skipped
// and a repeated child overwrites the earlier one. Numbers beyond their
// field's range read as its bound (as does "currentBoxTime").
QueueCall readQueueCall(const xmlNode* call);
