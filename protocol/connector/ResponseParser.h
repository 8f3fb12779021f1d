#pragma once

#include "protocol/connector/CSTAGeneralResponse.h"

#include <memory>
#include <string>

// Something that reads an answer body (the XML after the frame header) into
// the answer object it owns.
class ResponseParser
{
public:
    virtual ~ResponseParser();
    ResponseParser(const ResponseParser&) = delete;
    ResponseParser& operator=(const ResponseParser&) = delete;

    // False when the answer is not what this reader expects; the caller then
    // tries ErrorMessage on the same text.
    virtual bool parseResponse(const std::string& xml) = 0;

    CSTAGeneralResponse* getResponse() const { return response.get(); }

    std::unique_ptr<CSTAGeneralResponse> response;

protected:
    explicit ResponseParser(std::unique_ptr<CSTAGeneralResponse> answer);
};
