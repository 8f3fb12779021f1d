#include "Shared/Util/SspiContext.h"

#include "Shared/Util/AppLogger.h"
#include "platform/KerberosClient.h"

std::string SspiContext::GetKerberosToken()
{
    std::string error;
    const std::string target = platform::KerberosClient::defaultPrincipal(&error);
    if (target.empty()) {
        APP_LOG << "SspiContext::GetKerberosToken" << "; " << "no ticket cache=" << error;
        return {};
    }
    const platform::KerberosClient::Result result = platform::KerberosClient::initialToken(target);
    if (!result.ok) {
        APP_LOG << "SspiContext::GetKerberosToken" << "; " << "no token for=" << target << ", error=" << result.error;
        return {};
    }
    return result.token;
}
