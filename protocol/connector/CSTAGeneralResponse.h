#pragma once

#include <cstdint>
#include <string>

// Base of every parsed answer. Answers live exactly as long as the request
// (or ErrorMessage) that owns them.
class CSTAGeneralResponse
{
public:
    CSTAGeneralResponse() = default;
    virtual ~CSTAGeneralResponse();
    CSTAGeneralResponse(const CSTAGeneralResponse&) = default;
    CSTAGeneralResponse& operator=(const CSTAGeneralResponse&) = default;

    bool isError = false;  // an error answer, or a refused login
    int32_t invokeId = -1; // set when an asynchronous answer was parsed by its request
    bool valid = true;     // cleared by synchronous callers when no reader understood the answer
    std::string errorText; // UTF-8
};
