#pragma once

#include "protocol/connector/ResponseParser.h"

// The second reader of every answer: reads a "CSTAErrorCode" answer into a
// CSTAGeneralResponse that starts with isError set.
class ErrorMessage : public ResponseParser
{
public:
    ErrorMessage();
    ~ErrorMessage() override;

    // True for text that is no XML (an error answer with an empty text) and
    // for an answer with a private error code or an operation error; false
    // otherwise.
    bool parseResponse(const std::string& xml) override;
};
