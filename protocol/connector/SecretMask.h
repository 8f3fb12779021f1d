#pragma once

#include <string>

// Stars over secrets before a message body is logged. The stars keep the
// secret's length.

// Masks the value of every occurrence of the element <name>...</name>
// (elementForm) or of the attribute name="..." / name='...' with optional
// blanks around "=".
void MaskSecret(std::string& text, const std::string& name, bool elementForm);

// A request body as it may be logged: passwords of login, change and
// validate-password requests masked.
std::string MaskSentSecrets(const std::string& body);

// An answer or event body as it may be logged: the soft-phone password and
// the screen-sharing token of a login answer masked.
std::string MaskReceivedSecrets(const std::string& body);
