/*
 * Anchors the out-of-line virtual destructor, so transports can be destroyed through the base.
 */
#include "protocol/connector/Transport.h"

Transport::~Transport() = default;
