/*
 * Reads the conference fields by table and one participant into the same record; the two concrete
 * events differ just in the root name they pass.
 */
#include "protocol/events/ImGroupConfParticipChangedEvent.h"

const ImGroupConfParticipChangedEvent::Field ImGroupConfParticipChangedEvent::fields[] = {
    IM_GROUP_CONFERENCE_FIELDS(ImGroupConfParticipChangedParams)};

ImGroupConfParticipChangedEvent::ImGroupConfParticipChangedEvent(const std::string& root)
    : AbstractImGroupConfParticipantEvent("/" + root + "/", fields)
{}

bool ImGroupConfParticipChangedEvent::readParticipants(xmlXPathContextPtr context)
{
    // The record itself is the destination, so the participant's fields are overwritten in place
    // and its conference fields stay untouched.
    return readConfParticipant(context, rootPath() + "participant", m_params);
}

ImGroupConfParticipAddedEvent::ImGroupConfParticipAddedEvent()
    : ImGroupConfParticipChangedEvent("ImGroupConfParticipAdded")
{}

ImGroupConfParticipUpdatedEvent::ImGroupConfParticipUpdatedEvent()
    : ImGroupConfParticipChangedEvent("ImGroupConfParticipUpdated")
{}
