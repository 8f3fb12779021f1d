/*
 * Reads the conference fields by table, then the participant's id in the afterFields hook, for two
 * events that differ by root name alone.
 */
#include "protocol/events/ImGroupConfSimpleParticipEvent.h"

#include "protocol/events/ImGroupConferenceReaders.h"

const ImGroupConfSimpleParticipEvent::Field ImGroupConfSimpleParticipEvent::fields[] = {
    IM_GROUP_CONFERENCE_FIELDS(ImGroupConfSimpleParticipParams)};

// The name is kept beside the path built from it, so name() can tell which of the two events a
// record came from.
ImGroupConfSimpleParticipEvent::ImGroupConfSimpleParticipEvent(const std::string& name)
    : RecordEvent("/" + name + "/", fields)
    , m_name(name)
{}

ImGroupConfParticipRemovedEvent::ImGroupConfParticipRemovedEvent()
    : ImGroupConfSimpleParticipEvent("ImGroupConfParticipRemoved")
{}

ImGroupConfSpeakerEvent::ImGroupConfSpeakerEvent()
    : ImGroupConfSimpleParticipEvent("ImGroupConfSpeakerChanged")
{}

// The participant's id is a table of its own, read after the conference's.
void ImGroupConfSimpleParticipEvent::afterFields(xmlXPathContextPtr context, RecordText::FieldPath& path)
{
    readText<&ImGroupConfSimpleParticipParams::id>(m_params, path.join("id"), context);
}
