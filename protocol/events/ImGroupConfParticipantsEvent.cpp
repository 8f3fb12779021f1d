/*
 * Collects the conference fields and the whole participant list; the base calls readParticipants
 * before the field table and makes its result the result of parse.
 */
#include "protocol/events/ImGroupConfParticipantsEvent.h"

const ImGroupConfParticipantsEvent::Field ImGroupConfParticipantsEvent::fields[] = {
    IM_GROUP_CONFERENCE_FIELDS(ImGroupConfParticipantsParams)};

#include "protocol/xml/XPathObjectHolder.h"

ImGroupConfParticipantsEvent::ImGroupConfParticipantsEvent()
    : AbstractImGroupConfParticipantEvent("/ImGroupConfParticipantsEvent/", fields)
{}

bool ImGroupConfParticipantsEvent::readParticipants(xmlXPathContextPtr context)
{
    const XPathObjectHolder selected(rootPath() + "participants/participant", context);
    // A path that selects nothing still passes and leaves the list empty; a failed evaluation is
    // what returns false.
    if (!selected) {
        return false;
    }
    for (int i = 0; i < selected.nodeCount(); ++i) {
        m_params.participants.push_back(parseConfParticipant(selected.node(i)));
    }
    return true;
}
