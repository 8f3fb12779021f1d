/*
 * Construction moves the answer object into response; a null pointer stays null.
 */
#include "protocol/connector/ResponseParser.h"

ResponseParser::ResponseParser(std::unique_ptr<CSTAGeneralResponse> answer)
    : response(std::move(answer))
{}

ResponseParser::~ResponseParser() = default;
