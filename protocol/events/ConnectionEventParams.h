#pragma once

#include <string>

// Raised by the connector thread itself when the connection fails or is lost.
struct _NetworkErrParams
{
    std::string reason;
};
