#pragma once

#include <string>

// The sink through which the protocol library writes its log. The library
// calls it from several threads at once; an implementation serialises itself.
class LogBase
{
public:
    virtual ~LogBase() = default;
    virtual LogBase& operator<<(const std::string& message) = 0;
};
