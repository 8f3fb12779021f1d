/*
 * Fills a RecordingParams from the children of "/RecordingStateEvent/" through the inherited
 * parse, where an absent flag reads as false and an empty id text leaves its field as constructed.
 */
#include "protocol/events/RecordingEvent.h"

// In ascending byte order, as this event has always read them.
const RecordingEvent::Field RecordingEvent::fields[] = {
    {"AutoRecActive", readFlag<&RecordingParams::autoRecActive>},
    {"AutoRecPauseAvailable", readFlag<&RecordingParams::autoRecPauseAvailable>},
    {"AutoRecPaused", readFlag<&RecordingParams::autoRecPaused>},
    {"RecIsActive", readFlag<&RecordingParams::recIsActive>},
    {"RecIsAvailable", readFlag<&RecordingParams::recIsAvailable>},
    {"callID", readText<&RecordingParams::callID>},
    {"deviceID", readText<&RecordingParams::deviceID>},
    {"monitorCrossRefID", readText<&RecordingParams::monitorCrossRefID>}};

// The default order sorts by path, so uppercase names are read before lowercase ones.
RecordingEvent::RecordingEvent()
    : RecordEvent("/RecordingStateEvent/", fields)
{}
