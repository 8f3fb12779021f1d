#pragma once

#include "protocol/events/CallEvent.h"

// A call rings at the device.
class DeliveredEvent : public CallEvent
{
public:
    std::string connectionElement() const override { return "connection"; }
    std::string targetDeviceElement() const override { return "alerting"; }
};
