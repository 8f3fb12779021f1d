/*
 * Plain records that carry what a call event said from its parser to the application. Delivered
 * and established calls share the large CallParams with its nested devices, while the other
 * records name devices by a single text. Ids and cause stay texts, whereas state, direction and
 * commands are numbers converted from the server's words. The defaults matter, since a parser may
 * leave a field alone when the event has no value for it.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Records of the call events. Texts are UTF-8 as the server sent them.

// One device of a call as the delivered and established events describe it.
struct CallDevice
{
    // The flat element's text, or the party block's addr when there is one; empty for an anonymous
    // caller.
    std::string deviceIdentifier;
    std::string displayName;
    int32_t addressSpace = 0;       // eAddressSpace
    int32_t deviceServiceClass = 0; // eDeviceServiceClass
    // Has no flat counterpart: it stays empty unless the event has a party block with phy.
    std::string physicalDevice;
    std::string actorId;
    int32_t actorClass = 0; // eDeviceServiceClass
    // Equals the actor when the event names no owner, so actor and owner need not be compared with
    // empty first.
    std::string ownerId;
    int32_t ownerClass = 0; // eDeviceServiceClass
};

// One call-attached data item.
struct CadItem
{
    // Name and type are the attributes of a cad element, value is its text; all three stay
    // unconverted.
    std::string name;
    std::string type;
    std::string value;
};

using CadVelkCollection = std::vector<CadItem>;

// Delivered and established calls: what the application's call handling lives on.
struct CallParams
{
    // Not empty after a successful parse, as CallEvent refuses an event without it.
    std::string monitorCrossRefID;
    std::string callID;
    // The device id of the connection element; the party details of that side are in targetDevice.
    std::string deviceID;
    std::string cause;
    int32_t state = 0;       // eCallState
    int32_t direction = 0;   // eCallDirection
    // A set of bits, to be tested with a mask and not by equality; 0 when no command was listed.
    int32_t cmdsAllowed = 0; // bits of eCallCommand
    // 128 stands until the event sends a text of its own, so 0 here means that 0 was sent.
    int32_t callTypeFlags = 128;
    std::string globalCallID;
    std::string globalOrigCallID;
    CallDevice callingDevice;
    CallDevice targetDevice;
    // Only the identifier, without the name, class and owner that a CallDevice holds.
    std::string calledDevice;
    std::string lastRedirectionDevice;
    std::string serviceExtension;
    bool monitoring = false;
    std::string cadTemplateID;
    // 0 also when the event has no CADHandle or more than one.
    int32_t cadHandle = 0;
    int32_t cadVelkNode = 0;
    CadVelkCollection cadItems;
};

// State starts at Disconnected, so the record describes an ended call even when nothing sets the
// state.
struct ClearedParams
{
    std::string monitorCrossRefID;
    std::string callID;
    std::string deviceID;
    std::string cause;
    int32_t state = 5; // Disconnected
    int32_t direction = 0;
    std::string releasingDevice;
};

// Like ClearedParams it presets its state, here to Failed, and it has both ends of the call
// instead of the releasing device.
struct FailedParams
{
    std::string monitorCrossRefID;
    std::string callID;
    std::string deviceID;
    std::string cause;
    int32_t state = 10; // Failed
    int32_t direction = 0;
    std::string callingDevice;
    std::string calledDevice;
};

struct NetworkReachedParams
{
    std::string monitorCrossRefID;
    std::string callID;
    std::string deviceID;
    std::string cause;
    int32_t state = 0;
    int32_t direction = 0;
    std::string networkInterfaceUsed;
    std::string callingDevice;
    std::string calledDevice;
};

struct ServiceInitParams
{
    std::string monitorCrossRefID;
    std::string callID;
    std::string deviceID;
    std::string cause;
    int32_t state = 0;
    int32_t direction = 0;
    std::string initiatingDevice;
};

struct OriginatedParams
{
    std::string monitorCrossRefID;
    std::string callID;
    std::string deviceID;
    std::string cause;
    int32_t state = 0;
    int32_t direction = 0;
    // Starts without any command, while the flags below start at 128 as in CallParams.
    int32_t cmdsAllowed = 0;
    int32_t callTypeFlags = 128;
    std::string callingDevice;
    std::string calledDevice;
};

struct DivertedParams
{
    std::string monitorCrossRefID;
    std::string callID;
    std::string deviceID;
    std::string cause;
    int32_t state = 0;
    int32_t direction = 0;
    int32_t cmdsAllowed = 0;
    int32_t callTypeFlags = 128;
    std::string divertingDevice;
    std::string newDestination;
};

// Differs from RetrievedParams only in the name of its device field.
struct HoldParams
{
    std::string monitorCrossRefID;
    std::string callID;
    std::string deviceID;
    std::string cause;
    int32_t state = 0;
    int32_t direction = 0;
    int32_t cmdsAllowed = 0;
    int32_t callTypeFlags = 128;
    std::string holdingDevice;
};

struct RetrievedParams
{
    std::string monitorCrossRefID;
    std::string callID;
    std::string deviceID;
    std::string cause;
    int32_t state = 0;
    int32_t direction = 0;
    int32_t cmdsAllowed = 0;
    int32_t callTypeFlags = 128;
    std::string retrievingDevice;
};

// Has flags in place of state, direction and cause; each is off until set.
struct RecordingParams
{
    std::string monitorCrossRefID;
    std::string callID;
    std::string deviceID;
    bool recIsAvailable = false;
    bool recIsActive = false;
    bool autoRecActive = false;
    bool autoRecPauseAvailable = false;
    bool autoRecPaused = false;
};

// Identifies the call by parkID alone, with no callID or deviceID.
struct ParkedParams
{
    std::string monitorCrossRefID;
    std::string parkID;
};
