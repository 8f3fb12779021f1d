#include "protocol/events/ImGroupConfSimpleParticipEvent.h"

#include "protocol/events/ImGroupConferenceReaders.h"

const ImGroupConfSimpleParticipEvent::Field ImGroupConfSimpleParticipEvent::fields[] = {
    IM_GROUP_CONFERENCE_FIELDS(ImGroupConfSimpleParticipParams),
    {"id", readText<&ImGroupConfSimpleParticipParams::id>}};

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
