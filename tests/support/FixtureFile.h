#pragma once

#include <string>

// The bytes of tests/data/<path>, e.g. "events/delivered.xml"; a missing
// file fails the running test and gives an empty text.
std::string fixtureFile(const std::string& path);
