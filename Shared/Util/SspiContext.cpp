/*
 * Takes the default principal of the ticket cache as the target and requests an initial token for
 * it.
 */
#include "Shared/Util/SspiContext.h"

#include "platform/KerberosClient.h"
#include "Shared/Util/AppLogPlace.h"

std::string SspiContext::GetKerberosToken()
{
    std::string error;
    const std::string target = platform::KerberosClient::defaultPrincipal(&error);
    // Either failure is logged with its reason here, since the caller sees just an empty string.
    if (target.empty()) {
        APP_LOG_AT("SspiContext::GetKerberosToken") << "no ticket cache=" << error;
        return {};
    }
    const platform::KerberosClient::Result result = platform::KerberosClient::initialToken(target);
    if (!result.ok) {
        APP_LOG_AT("SspiContext::GetKerberosToken") << "no token for=" << target << ", error=" << result.error;
        return {};
    }
    return result.token;
}
