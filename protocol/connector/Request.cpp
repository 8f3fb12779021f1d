/*
 * Defines the virtual destructor of the base class for requests.
 */
#include "protocol/connector/Request.h"

Request::~Request() = default;
