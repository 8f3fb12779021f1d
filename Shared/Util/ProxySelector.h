#pragma once

#include <string>

// Forwards the checked-call reports and the crash agent's lines into the log.
class ProxySelector
{
public:
    ProxySelector& operator<<(const std::string& message);
};
