#pragma once

#include <QString>

// The program's command line as the rest of the program reads it.
namespace ProgramCommandLine {

// The arguments after the program's own path, joined by single blanks: the
// text the chat client's hand-over and the administrator test look at.
QString arguments(int argc, const char* const argv[]);

// Administrator mode: "admin" anywhere in the arguments, also inside a longer
// one, case-sensitive. The program's own path never counts: an install folder
// or a home folder named "admin" must not turn it on.
bool requestsAdmin(const QString& arguments);

} // namespace ProgramCommandLine
