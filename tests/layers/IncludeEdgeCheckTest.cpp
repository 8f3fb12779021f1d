/*
 * Tries the edge check on a small tree written to a temporary folder, on lists it must refuse, and
 * on the real source tree. The fixture writes the tree and parses its edges before each of its
 * tests, which then add files and compare the violations found. The list tests need no files, as
 * parse works on text alone.
 */
#include "layers/IncludeEdgeCheck.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A file that can't be opened gives an empty string. parse accepts that as a list without folders,
// and check then reports each product file as being in no layer.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Comparing this text with "" makes a failure print the violations themselves.
std::string describe(const std::vector<IncludeEdgeCheck::Violation>& violations)
{
    std::string text;
    for (const auto& v : violations)
        text += v.file + ":" + std::to_string(v.line) + " \"" + v.include + "\": " + v.reason + "\n";
    return text;
}

// A made-up tree of three layers, low -> mid -> top, and a test folder.
class MadeUpTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test's name in the path keeps the fixture's tests out of each other's folders.
        root = fs::path(::testing::TempDir()) /
               ("layers-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what a run that ended before TearDown may have left.
        fs::remove_all(root);
        write("low/Low.h", "#pragma once\n");
        write("mid/Mid.h", "#pragma once\n#include \"low/Low.h\"\n");
        write("top/deep/Top.h", "#pragma once\n");
        // Its include would break the rules if tests were checked; it also gives a layer's include
        // of tests an existing file to name.
        write("tests/Helper.h", "#pragma once\n#include \"top/deep/Top.h\"\n");
        std::string error;
        ASSERT_TRUE(check.parse("low:\nmid: low\ntop/deep: mid low # comment\n", error)) << error;
    }
    void TearDown() override { fs::remove_all(root); }

    void write(const std::string& relative, const std::string& text)
    {
        // An ofstream creates the file but not its folders.
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << text;
    }

    fs::path root;
    IncludeEdgeCheck check;
};

} // namespace

TEST_F(MadeUpTree, AllowsDownwardOwnFolderAndGeneratedIncludes)
{
    // The last three includes are passed over before any edge is looked up: two have no slash, so
    // ui_top.h need not exist, and the pattern takes only quoted names.
    write("top/deep/Top.cpp", "#include \"top/deep/Top.h\"\n#include \"mid/Mid.h\"\n#include \"Top.h\"\n"
                              "#include \"ui_top.h\"\n#include <vector>\n");
    EXPECT_EQ(describe(check.check(root)), "");
}

TEST_F(MadeUpTree, ReportsEachForbiddenInclude)
{
    struct Case
    {
        const char* file;
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {"low/Up.cpp", "// upward\n#include \"mid/Mid.h\"\n", "edge low -> mid is not allowed"},
        {"low/Up2.cpp", "  #  include \"top/deep/Top.h\"\n", "edge low -> top/deep is not allowed"},
        {"mid/Test.cpp", "#include \"tests/Helper.h\"\n", "reaches tests, which is no layer"},
        {"mid/Missing.cpp", "#include \"low/Gone.h\"\n", "names no file of the tree"},
        {"stray/Stray.cpp", "#include \"low/Low.h\"\n", "folder stray is no layer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A file left from an earlier case would add a second violation. Removing one that isn't
        // there is no error.
        for (const auto& other : cases)
            fs::remove(root / other.file);
        write(c.file, c.text);
        const auto violations = check.check(root);
        ASSERT_EQ(violations.size(), 1u) << describe(violations);
        EXPECT_EQ(violations[0].file, c.file);
        EXPECT_EQ(violations[0].reason, c.reason);
        if (std::string(c.file) == "low/Up.cpp") {
            EXPECT_EQ(violations[0].line, 2);
        }
    }
}

TEST(IncludeEdgeList, RefusesMalformedListsAndCycles)
{
    struct Case
    {
        const char* text;
        const char* errorStart;
    };
    // Unknown targets and cycles are found after all lines are read, so their errors carry no line
    // number. The map is sorted, so the walk starts at low and the cycle's text is fixed.
    const Case cases[] = {
        {"low:\nmid low\n", "line 2:"},
        {"low:\nlow: mid\nmid:\n", "line 2:"},
        {"low: gone\n", "low may include gone"},
        {"low: top\nmid: low\ntop: mid\n", "the edges form a cycle: low -> top -> mid -> low"},
        {"low: low\n", "the edges form a cycle: low -> low"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        IncludeEdgeCheck check;
        std::string error;
        EXPECT_FALSE(check.parse(c.text, error));
        // rfind at position 0 tests the start only, so a case may give just the beginning of the
        // message.
        EXPECT_EQ(error.rfind(c.errorStart, 0), 0u) << error;
    }
}

// The tree itself: every include of the product code follows an edge of the
// one list in cmake/allowed-edges.txt.
TEST(IncludeEdges, TreeFollowsTheAllowedEdges)
{
    const fs::path root(QUORVAN_SOURCE_DIR);
    IncludeEdgeCheck check;
    std::string error;
    ASSERT_TRUE(check.parse(readFile(root / "cmake/allowed-edges.txt"), error)) << error;
    EXPECT_EQ(describe(check.check(root)), "");
}
