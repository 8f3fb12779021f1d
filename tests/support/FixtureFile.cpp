/*
 * Loads a whole fixture into memory through its stream buffer.
 */
#include "support/FixtureFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

std::string fixtureFile(const std::string& path)
{
    std::ifstream in(std::string(QUORVAN_TEST_DATA_DIR) + "/" + path, std::ios::binary);
    if (!in) {
        // FAIL() would not compile in a function that returns a value.
        ADD_FAILURE() << "missing fixture " << path;
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
