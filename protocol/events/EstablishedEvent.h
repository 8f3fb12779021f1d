/*
 * Points the shared call parsing at "establishedConnection" for the connection and "answering" for
 * the target device.
 */
#pragma once

#include "protocol/events/CallEvent.h"

// A call was answered.
class EstablishedEvent : public CallEvent
{
public:
    std::string connectionElement() const override { return "establishedConnection"; }
    std::string targetDeviceElement() const override { return "answering"; }
};
