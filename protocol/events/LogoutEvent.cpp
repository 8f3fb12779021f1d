/*
 * Turns the root's "mode" attribute into the number stored in the logout record.
 */
#include "protocol/events/LogoutEvent.h"

namespace {

// The match is exact, so "Forced" gives 1, as does empty text.
int32_t logoutMode(const std::string& mode)
{
    return mode == "forced" ? 4 : 1;
}

} // namespace

const LogoutEvent::Field LogoutEvent::fields[] = {
    {"@mode", readConverted<&LogoutParams::mode, logoutMode>},
};

LogoutEvent::LogoutEvent()
    : RecordEvent("/Logout/", fields)
{}
