/*
 * Builds the event parameters that the call tests feed in. Both direction helpers go through
 * makeCall, so they share its default global call id and flags and differ only in which side holds
 * OwnDevice.
 */
#pragma once

#include "app/core/CallEventData.h"
#include "protocol/events/CallEventParams.h"
#include "support/QtPrinters.h"

#include <string>

// The monitored device of the call tests.
constexpr const char* OwnDevice = "201";

// A delivered or established event about OwnDevice.
inline CallParams makeCall(const std::string& callId, const std::string& calling, const std::string& callingName,
                           const std::string& target, const std::string& targetName,
                           const std::string& globalId = "00001-01-00001-001", int flags = 128)
{
    CallParams call;
    call.callID = callId;
    // The device is OwnDevice even when neither party is; a test about another device overwrites
    // it afterwards.
    call.deviceID = OwnDevice;
    call.callTypeFlags = flags;
    call.globalOrigCallID = globalId;
    call.callingDevice.deviceIdentifier = calling;
    call.callingDevice.displayName = callingName;
    call.targetDevice.deviceIdentifier = target;
    call.targetDevice.displayName = targetName;
    return call;
}

// OwnDevice is the target, so from and name describe the far party.
inline CallParams inboundCall(const std::string& callId, const std::string& from = "0301234567",
                              const std::string& name = "Eve")
{
    return makeCall(callId, from, name, OwnDevice, "Agent");
}

// Here OwnDevice is the caller, and to and name describe the party dialled.
inline CallParams outboundCall(const std::string& callId, const std::string& to = "0307654321",
                               const std::string& name = "Bob")
{
    return makeCall(callId, OwnDevice, "Agent", to, name);
}

// Pass another deviceId to clear a leg of a different device.
inline ClearedParams clearing(const std::string& callId, const std::string& deviceId = OwnDevice)
{
    ClearedParams cleared;
    cleared.callID = callId;
    cleared.deviceID = deviceId;
    return cleared;
}
