#pragma once

#include <cstdint>

class CSTAGeneralResponse;

// What an asynchronous answer callback receives.
// code 0: an answer was read, by the request's own reader or as an error
// answer (response set; test isError). code 5: neither reader accepted it
// (response null). The connect callback uses 0 connected, 2 failed.
// response is not owned and is valid only while the callback runs: copy what
// you keep.
struct _AsyncResponseParams
{
    int32_t code = 0;
    CSTAGeneralResponse* response = nullptr;
};
