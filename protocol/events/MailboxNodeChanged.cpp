/*
 * Ties three child elements of the MailboxNodeChanged root to _MailboxNodeChanged and leaves the
 * reading to RecordEvent.
 */
#include "protocol/events/MailboxNodeChanged.h"

#include "protocol/events/ProtocolEnumerations.h"

// An unknown ownerType gives 0, which is also the number of "user".
const MailboxNodeChanged::Field MailboxNodeChanged::fields[] = {
    {"ownerId", readText<&_MailboxNodeChanged::ownerId>},
    {"ownerType", readConverted<&_MailboxNodeChanged::ownerType, ownerTypeFromString>},
    {"switchTimeoutSec", readConverted<&_MailboxNodeChanged::switchTimeoutSec, RecordText::number>}};

MailboxNodeChanged::MailboxNodeChanged()
    : RecordEvent("/MailboxNodeChanged/", fields)
{}
