#pragma once

#include <string>

// Stars over secrets before a message body is logged. The stars keep the
// secret's length. A secret is found by the name of the element or attribute
// that carries it, in any message and either direction: one table in
// SecretMask.cpp lists the names (passwords, digests, tokens).

// Masks the value of every occurrence of the element <name>...</name>
// (elementForm, also with a namespace prefix or attributes) or of the
// attribute name="..." / name='...' with optional blanks around "=". An
// element's value ends at the end tag that closes it: "</name>" inside a CDATA
// section, a comment, a processing instruction or a nested element of that
// name does not. A value whose end is missing, or that holds a section that
// never ends, is masked to the end of the text.
void MaskSecret(std::string& text, const std::string& name, bool elementForm);

// False when no secret name occurs in body at all, so that masking would
// return it unchanged: the log can take the body without a masked copy.
bool MayHoldSecrets(const std::string& body);

// A request body as it may be logged.
std::string MaskSentSecrets(const std::string& body);

// An answer or event body (or a whole received frame) as it may be logged.
std::string MaskReceivedSecrets(const std::string& body);
