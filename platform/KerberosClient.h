#pragma once

#include <string>

namespace platform {

// The client side of single sign-on: the first context token of a Kerberos
// negotiation, made from the logged-on user's ticket cache through GSSAPI.
class KerberosClient
{
public:
    struct Result
    {
        bool ok = false;
        std::string token; // the initial context token, as sent on the wire
        std::string error; // GSSAPI's text when ok is false
    };

    // The default principal of the user's ticket cache ("user@REALM"), or
    // empty when there is no usable cache.
    static std::string defaultPrincipal(std::string* error = nullptr);

    // The initial token for a context with target (a Kerberos principal
    // name), asking for delegation and mutual authentication. The negotiation
    // is not continued: the caller sends this first token as it is.
    static Result initialToken(const std::string& target);
};

} // namespace platform
