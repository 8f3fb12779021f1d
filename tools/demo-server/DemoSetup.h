#pragma once

#include <string>

// What the run command settles before it starts the program: whether a copy
// of the program runs already, and whether the user's settings point at the
// demo server.
namespace DemoSetup {

// The demo server's address and the user the demo settings log in as.
constexpr const char* Address = "127.0.0.1";
constexpr const char* User = "demo";

enum class Settings
{
    // There was no settings file: the demo settings were written.
    Seeded,
    // The settings name the demo server; they stay as the user left them.
    DemoKept,
    // The settings name another server, or none; they stay as they are and
    // no demo server is needed.
    OwnKept,
    // There was no settings file and the demo settings could not be written.
    Failed
};

// Writes the demo settings only when the user has no settings file at all,
// so whatever was changed by hand since survives every later run. message
// tells the user what was done.
Settings seedSettings(std::string* message);

// True while a copy of the program holds its single-instance lock.
bool programRunning();

} // namespace DemoSetup
