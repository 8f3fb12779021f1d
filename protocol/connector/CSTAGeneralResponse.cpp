/*
 * Defines the virtual destructor that lets derived answers be deleted through the base.
 */
#include "protocol/connector/CSTAGeneralResponse.h"

CSTAGeneralResponse::~CSTAGeneralResponse() = default;
