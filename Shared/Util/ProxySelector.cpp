/*
 * Passes each message straight on to the log and keeps no state.
 */
#include "Shared/Util/ProxySelector.h"

#include "Shared/Util/AppLogPlace.h"

ProxySelector& ProxySelector::operator<<(const std::string& message)
{
    APP_LOG_AT("ProxySelector::operator <<") << message.c_str();
    return *this;
}
