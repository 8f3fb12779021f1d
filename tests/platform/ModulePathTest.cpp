#include "platform/ModulePath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Options = std::vector<std::string>;

// A command that an autostart entry runs starts in the home folder: the
// loader's paths given relative to the folder the program was started in
// must name the same files from there.
TEST(ModulePathTest, TheLoadersRelativePathsBecomeAbsoluteAgainstTheStartFolder)
{
    const struct
    {
        const char* name;
        Options given;
        Options expected;
    } cases[] = {
        {"library folders, split at ':' and ';'; an empty one is the current folder",
         {"--library-path", "lib:/usr/lib::../other;x/"},
         {"--library-path", "/opt/app/lib:/usr/lib:/opt/app:/opt/app/../other;/opt/app/x/"}},
        {"an empty list is no list", {"--library-path", ""}, {"--library-path", ""}},
        {"a list of one empty folder and an ending separator",
         {"--library-path", "lib:"},
         {"--library-path", "/opt/app/lib:/opt/app"}},
        {"preloaded objects, split at ' ' and ':': a bare name is searched for, not a path",
         {"--preload", "lib/a.so libc.so.6:./b.so /abs/c.so"},
         {"--preload", "/opt/app/lib/a.so libc.so.6:/opt/app/./b.so /abs/c.so"}},
        {"audit objects, split at ':'",
         {"--audit", "audit/a.so:libaudit.so:/abs/b.so"},
         {"--audit", "/opt/app/audit/a.so:libaudit.so:/abs/b.so"}},
        {"$ORIGIN is the program's folder, read by the loader",
         {"--library-path", "$ORIGIN/lib:${ORIGIN}/x:$LIB"},
         {"--library-path", "$ORIGIN/lib:${ORIGIN}/x:/opt/app/$LIB"}},
        {"arguments that are names, not paths, stay",
         {"--inhibit-rpath", "lib/a.so", "--argv0", "bin/renamed", "--glibc-hwcaps-prepend", "x86-64-v3",
          "--glibc-hwcaps-mask", "x86-64-v2", "--inhibit-cache"},
         {"--inhibit-rpath", "lib/a.so", "--argv0", "bin/renamed", "--glibc-hwcaps-prepend", "x86-64-v3",
          "--glibc-hwcaps-mask", "x86-64-v2", "--inhibit-cache"}},
        {"an argument that reads like an option is an argument",
         {"--argv0", "--preload", "lib/a.so"},
         {"--argv0", "--preload", "lib/a.so"}},
        {"several options, in their order",
         {"--inhibit-cache", "--library-path", "lib", "--preload", "p/x.so", "--audit", "a/y.so"},
         {"--inhibit-cache", "--library-path", "/opt/app/lib", "--preload", "/opt/app/p/x.so", "--audit",
          "/opt/app/a/y.so"}},
        {"an option without its argument", {"--library-path"}, {"--library-path"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::ModulePath::absoluteLoaderOptions(c.given, "/opt/app"), c.expected);
    }
    EXPECT_EQ(platform::ModulePath::absoluteLoaderOptions({"--library-path", "lib"}, "/"),
              Options({"--library-path", "/lib"}));
    // The loader has no way to name a path that holds a separator of its
    // list: such an item stays as it was given.
    EXPECT_EQ(platform::ModulePath::absoluteLoaderOptions(
                  {"--library-path", "lib:/usr/lib", "--preload", "lib/a.so:libc.so.6", "--audit", "lib/b.so"},
                  "/opt/My Prog"),
              Options({"--library-path", "/opt/My Prog/lib:/usr/lib", "--preload", "lib/a.so:libc.so.6", "--audit",
                       "/opt/My Prog/lib/b.so"}));
    EXPECT_EQ(
        platform::ModulePath::absoluteLoaderOptions({"--library-path", "lib:", "--audit", "lib/b.so"}, "/opt/a;b:c"),
        Options({"--library-path", "lib:", "--audit", "lib/b.so"}));
    // A start folder that is not known leaves the options as given.
    EXPECT_EQ(platform::ModulePath::absoluteLoaderOptions({"--library-path", "lib"}, ""),
              Options({"--library-path", "lib"}));
}

} // namespace
