#pragma once

#include "protocol/connector/ConnectorOptions.h"

#include <chrono>

// Connection limits short enough that no test waits out a product time-out,
// long enough for a loaded machine.
inline ConnectorOptions fastConnectorOptions()
{
    ConnectorOptions options;
    options.connectTimeout = std::chrono::milliseconds(5000);
    options.answerTimeout = std::chrono::milliseconds(5000);
    options.sendTimeout = std::chrono::milliseconds(5000);
    return options;
}
