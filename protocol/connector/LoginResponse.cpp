/*
 * Defines the login answer's virtual destructor, which adds no cleanup of its own.
 */
#include "protocol/connector/LoginResponse.h"

LoginResponse::~LoginResponse() = default;
