#pragma once

#include "protocol/events/MailFaxEventParams.h"
#include "protocol/events/RecordEvent.h"

#include <string>

// A voicemail greeting was recorded, activated or deleted. One class for the
// three roots; the root it is built with ("GreetingReadyEvent",
// "GreetingActiveEvent" or "GreetingDeleteEvent") is the one it reads, and the
// record does not say which it was.
class GreetInfoEvent : public RecordEvent<_GreetingInfoParams>
{
public:
    explicit GreetInfoEvent(const std::string& rootName);

private:
    static const Field fields[];
};

// The greeting kind of a "type" text: empty or "greeting" 3, "greetingAA" 4,
// "nameRecorded" 5, any other text 0.
int32_t greetingKindFromString(const std::string& text);
