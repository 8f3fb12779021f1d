/*
 * Reads the shared fields into a plain ScreenSharingParams, leaving finish to the base.
 */
#include "protocol/events/ScreenSharingStoppedEvent.h"

#include <memory>

ScreenSharingStoppedEvent::ScreenSharingStoppedEvent(const char* rootPath)
    : ScreenSharingEventBase(rootPath, baseFields, std::make_unique<ScreenSharingParams>())
{}
