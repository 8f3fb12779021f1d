/*
 * Defines the make-call answer's virtual destructor, which adds no cleanup of its own.
 */
#include "protocol/connector/MakeCallResponse.h"

MakeCallResponse::~MakeCallResponse() = default;
