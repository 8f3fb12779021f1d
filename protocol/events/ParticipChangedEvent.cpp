/*
 * Reads a participant under a root that depends on the stem given at construction; the field table
 * is the same for both stems.
 */
#include "protocol/events/ParticipChangedEvent.h"

#include "protocol/xml/XmlHelpers.h"

const ParticipChangedEvent::Field ParticipChangedEvent::fields[] = {
    {"confId", readText<&ParticipChangedParams::confId>}, {"id", readText<&ParticipChangedParams::id>},
    {"callId", readText<&ParticipChangedParams::callId>}, {"participId", readText<&ParticipChangedParams::participId>},
    {"name", readText<&ParticipChangedParams::name>},     {"logonId", readText<&ParticipChangedParams::logonId>},
    {"mute", readFlag<&ParticipChangedParams::mute>}};

// The stem is judged once, here. Any name is turned into a root path, and m_knownRoot records
// whether parse may use it.
ParticipChangedEvent::ParticipChangedEvent(const std::string& name)
    : RecordEvent(eventRootPath(name, true), fields)
    , m_knownRoot(name == "ConfAddParticip" || name == "ConfUpdParticip")
{}

// The flag is tested first, so an unknown stem never reaches the base and m_params stays
// untouched.
bool ParticipChangedEvent::parse(const std::string& xml)
{
    return m_knownRoot && RecordEvent::parse(xml);
}
