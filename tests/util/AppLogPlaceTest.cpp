/*
 * Writes three records through APP_LOG_AT and compares the recorder's whole list with the expected
 * one, so a missing, extra or reordered record fails too.
 */
#include "Shared/Util/AppLogPlace.h"

#include "support/AppLogRecorder.h"

#include <gtest/gtest.h>

#include <string>

// Tests and log readers grep these lines: the bytes must be exactly "place; text".
TEST(AppLogPlaceTest, WritesThePlaceASemicolonAndTheText)
{
    AppLogRecorder recorder;
    APP_LOG_AT("LyncListener::stop") << "listener took long to stop, ms=" << 42;
    // The place may also be a std::string put together at run time.
    const std::string place = std::string("PluginManager::") + "stateChanged";
    APP_LOG_AT(place) << "callback failed";
    // With nothing streamed, the record still ends in the separator, its space included.
    APP_LOG_AT("Application::applyConfiguration");
    EXPECT_EQ(recorder.messages(), std::vector<std::string>({"LyncListener::stop; listener took long to stop, ms=42",
                                                             "PluginManager::stateChanged; callback failed",
                                                             "Application::applyConfiguration; "}));
}
