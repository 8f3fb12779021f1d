#pragma once

#include "protocol/connector/ResponseParser.h"

#include <string>

// The namespace of ECMA-323 (CSTA Phase III XML) edition 4, carried by the
// monitor-start, make-call and agent-state requests.
inline constexpr const char kEcma323Namespace[] = "http://www.ecma-international.org/standards/ecma-323/csta/ed4";

// The declaration that begins every request but the login and the logout.
inline constexpr const char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The logout message: no declaration, no answer awaited.
inline constexpr const char kLogoutMessage[] = "<logout/>";

// A request writes itself as the text that goes into a frame, and reads its
// answer into the answer object it owns.
class Request : public ResponseParser
{
public:
    ~Request() override;
    virtual std::string toXml() = 0;

protected:
    using ResponseParser::ResponseParser;
};
