/*
 * Fills the token record from two child elements of the event's root, one kept as text and one
 * converted to a number.
 */
#include "protocol/events/ScreenSharingTokenEvent.h"

#include "protocol/xml/XmlHelpers.h"

const ScreenSharingTokenEvent::Field ScreenSharingTokenEvent::fields[] = {
    {"token_string", readText<&ScreenSharingTokenParams::token_string>},
    {"token_counter", readNumber<&ScreenSharingTokenParams::token_counter>}};

ScreenSharingTokenEvent::ScreenSharingTokenEvent()
    : RecordEvent(eventRootPath("ScreenSharingToken", true), fields)
{}
