#pragma once

// Every params record that a slot of the CstaHandlerTable can receive, as a
// complete type (see EventSlots.h for which slot receives which).

#include "protocol/events/CallEventParams.h"
#include "protocol/events/ChatEventParams.h"
#include "protocol/events/ChatGroupConferenceEventParams.h"
#include "protocol/events/ChatGroupEventParams.h"
#include "protocol/events/ConferenceEventParams.h"
#include "protocol/events/ConfRecord.h"
#include "protocol/events/ConnectionEventParams.h"
#include "protocol/events/DeviceEventParams.h"
#include "protocol/events/DirectoryEventParams.h"
#include "protocol/events/MailFaxEventParams.h"
#include "protocol/events/PresenceEventParams.h"
#include "protocol/events/RuleEventParams.h"
#include "protocol/events/ServiceEventParams.h"
#include "protocol/events/SystemEventParams.h"

#include <string>
#include <vector>
