/*
 * Defines the monitor-start answer's virtual destructor, which adds no cleanup of its own.
 */
#include "protocol/connector/MonitorStartResponse.h"

MonitorStartResponse::~MonitorStartResponse() = default;
