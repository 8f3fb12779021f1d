#pragma once

namespace platform {

// OpenSSL's process-wide start: loads the error strings of the TLS and crypto
// libraries, so failures read as text. Safe to call more than once; OpenSSL 3
// cleans up at exit by itself.
class TlsLibrary
{
public:
    static void start();
};

} // namespace platform
