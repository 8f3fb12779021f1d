#include "Shared/Util/ProxySelector.h"

#include "Shared/Util/AppLogger.h"

ProxySelector& ProxySelector::operator<<(const std::string& message)
{
    APP_LOG << "ProxySelector::operator <<" << "; " << message.c_str();
    return *this;
}
