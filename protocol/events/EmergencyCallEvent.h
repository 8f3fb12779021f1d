#pragma once

#include "protocol/events/RecordEvent.h"
#include "protocol/events/SystemEventParams.h"

#include <libxml/tree.h>

// An emergency call was made ("EmergencyCallEvent"). Each text is the first
// element of its name anywhere in the document. Always true; text that is no
// XML delivers the defaults.
class EmergencyCallEvent : public RecordEvent<EmergencyCall>
{
public:
    EmergencyCallEvent();

    // One "user" element: appended unless both its "name" and "ext" are empty.
    void readUser(const xmlNode* user);

private:
    void beforeFields(xmlXPathContextPtr context) override;

    static const Field fields[];
};
