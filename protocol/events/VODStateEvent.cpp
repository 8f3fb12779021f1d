#include "protocol/events/VODStateEvent.h"

#include "protocol/events/ProtocolEnumerations.h"
#include "protocol/events/WordTable.h"

namespace {

const WordTable::Word kVodStates[] = {
    {"vs2cg_dialing", 0}, {"vs2cg_connected", 1}, {"vs2cg_playing", 2}, {"vs2cg_recording", 3}, {"vs2cg_destroyed", 4}};

} // namespace

int32_t vodStateFromString(const std::string& text)
{
    // Unknown is not the first state: 5 is none the server sends.
    return WordTable::lookupOr(kVodStates, text, 5);
}

const VODStateEvent::Field VODStateEvent::fields[] = {
    {"mailId", readText<&VmOnDeviceStateParams::mailId>},
    {"mediaType", readConverted<&VmOnDeviceStateParams::mediaType, mediaKindFromString>},
    {"cause", readText<&VmOnDeviceStateParams::cause>},
    {"state", readConverted<&VmOnDeviceStateParams::state, vodStateFromString>}};

VODStateEvent::VODStateEvent()
    : RecordEvent("/VmOnDeviceStateEvent/", fields)
{
    // Text that is no XML still gets the state of an absent one.
    m_params.state = vodStateFromString(std::string());
}
