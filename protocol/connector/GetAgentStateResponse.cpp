/*
 * Defines the virtual destructor out of line, in one translation unit.
 */
#include "protocol/connector/GetAgentStateResponse.h"

GetAgentStateResponse::~GetAgentStateResponse() = default;
