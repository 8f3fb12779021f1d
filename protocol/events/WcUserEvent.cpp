/*
 * Ties four attributes of the root element to record members; the constructor's name selects that
 * root.
 */
#include "protocol/events/WcUserEvent.h"

const WcUserEvent::Field WcUserEvent::fields[] = {{"/@userId", readText<&WcUserParams::userId>},
                                                  {"/@name", readText<&WcUserParams::name>},
                                                  {"/@roomId", readText<&WcUserParams::roomId>},
                                                  {"/@extension", readText<&WcUserParams::extension>}};

WcUserEvent::WcUserEvent(const std::string& name)
    : RecordEvent("/" + name, fields, Order::Listed)
{
    // "WcUserAdded" gives "/WcUserAdded", the same path the base receives.
    m_params.eventPath = "/" + name;
}
