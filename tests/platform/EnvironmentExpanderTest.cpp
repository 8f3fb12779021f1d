/*
 * Expands %NAME% references from two sources. The table of cases hands the expander a fixed lookup
 * function, so its results do not depend on the machine. The later tests use the default lookup,
 * which reads the process environment, and name the variables they change in a SavedEnvironment
 * before touching them.
 */
#include "platform/EnvironmentExpander.h"

#include "platform/SavedEnvironment.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <map>

using platform::EnvironmentExpander;

namespace {

// Keeps an unset name apart from an empty value: nullopt leaves the reference as written, so
// "%UNKNOWN%/a" stays, while EMPTY gives "" and "%EMPTY%x" becomes "x".
std::optional<std::string> fakeEnvironment(const std::string& name)
{
    static const std::map<std::string, std::string> values = {{"APPDATA", "/d"}, {"HOME", "/h"}, {"EMPTY", ""}};
    auto it = values.find(name);
    if (it == values.end())
        return std::nullopt;
    return it->second;
}

struct ExpansionCase
{
    const char* input;
    const char* expected;
};

class ExpansionTest : public testing::TestWithParam<ExpansionCase>
{
};

TEST_P(ExpansionTest, ExpandsLikeTheWindowsShell)
{
    const EnvironmentExpander expander(&fakeEnvironment);
    EXPECT_EQ(expander.expand(GetParam().input), GetParam().expected);
}

// In "a%UNKNOWN%APPDATA%b" the text "a%UNKNOWN" is kept without its closing %, which then starts
// %APPDATA% and yields "/d". A % without a partner and an empty pair pass through unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, ExpansionTest,
                         testing::Values(ExpansionCase{"%APPDATA%/Quorvan/", "/d/Quorvan/"},
                                         ExpansionCase{"%APPDATA%\\Quorvan\\", "/d\\Quorvan\\"},
                                         ExpansionCase{"no references", "no references"}, ExpansionCase{"", ""},
                                         ExpansionCase{"%UNKNOWN%/a", "%UNKNOWN%/a"}, ExpansionCase{"100%", "100%"},
                                         ExpansionCase{"%%", "%%"}, ExpansionCase{"%EMPTY%x", "x"},
                                         ExpansionCase{"%HOME%%HOME%", "/h/h"},
                                         // The closing % of an unknown name may open the next reference.
                                         ExpansionCase{"a%UNKNOWN%APPDATA%b", "a%UNKNOWN/db"},
                                         ExpansionCase{"%APPDATA", "%APPDATA"}));

TEST(SystemLookupTest, AppDataFallsBackToTheXdgDataHome)
{
    const SavedEnvironment saved{"XDG_DATA_HOME", "APPDATA", "HOME"};
    qputenv("XDG_DATA_HOME", "/xdg/data");
    // APPDATA has to be absent here, since a value of its own wins over the fallback, as the last
    // step shows.
    qunsetenv("APPDATA");
    EXPECT_EQ(EnvironmentExpander().expand("%APPDATA%/Quorvan"), "/xdg/data/Quorvan");

    // With both variables gone, the fallback is .local/share below HOME.
    qunsetenv("XDG_DATA_HOME");
    qputenv("HOME", "/home/someone");
    EXPECT_EQ(EnvironmentExpander().expand("%APPDATA%"), "/home/someone/.local/share");

    qputenv("APPDATA", "/explicit");
    EXPECT_EQ(EnvironmentExpander().expand("%APPDATA%"), "/explicit");
}

TEST(SystemLookupTest, ReadsTheProcessEnvironment)
{
    const SavedEnvironment saved{"QUORVAN_TEST_VALUE"};
    qputenv("QUORVAN_TEST_VALUE", "value");
    EXPECT_EQ(EnvironmentExpander().expand("<%QUORVAN_TEST_VALUE%>"), "<value>");
    EXPECT_EQ(EnvironmentExpander().expand("<%QUORVAN_NOT_SET%>"), "<%QUORVAN_NOT_SET%>");
}

} // namespace
