/*
 * Fills the presence record from the root's attributes and its note element, turning two of the
 * texts into bit masks. finish() then derives the own flag from the sender.
 */
#include "protocol/events/StatusMessageEvent.h"

#include "protocol/events/ProtocolEnumerations.h"

const StatusMessageEvent::Field StatusMessageEvent::fields[] = {
    {"@from", readText<&StatusMsgParams::from>},
    {"@status", readText<&StatusMsgParams::status>},
    {"@agentStatus", readText<&StatusMsgParams::agentStatus>},
    {"@velkStatus", readConverted<&StatusMsgParams::velkStatus, userStatusMask>},
    {"@clients", readConverted<&StatusMsgParams::clients, clientKindMask>},
    {"presenceNote", readText<&StatusMsgParams::presenceNote>}};

StatusMessageEvent::StatusMessageEvent()
    : RecordEvent("/presence/", fields, Order::Listed)
{}

bool StatusMessageEvent::finish(bool ok)
{
    // Compared as text, so "00" or an empty sender is not the logged-in user.
    m_params.own = m_params.from == "0";
    return ok;
}
