#pragma once

#include <string>

// The client side of one single-sign-on negotiation. The caller keeps it for
// one login attempt; the token is the first one of the negotiation, which
// the server takes as it is.
class SspiContext
{
public:
    SspiContext() = default;
    SspiContext(const SspiContext&) = delete;
    SspiContext& operator=(const SspiContext&) = delete;

    // The Kerberos token of the logged-on user for the user's own principal
    // (the default principal of the ticket cache); empty when there is no
    // ticket or the negotiation cannot start.
    std::string GetKerberosToken();
};
