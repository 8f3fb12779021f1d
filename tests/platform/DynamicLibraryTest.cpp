/*
 * Takes DynamicLibrary through a load, symbol lookups and an unload of a real system library, then
 * through two paths that cannot be loaded. The state, the returned pointers, the error text and
 * errno show the outcome of each step.
 */
#include "platform/DynamicLibrary.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>

using platform::DynamicLibrary;

TEST(DynamicLibraryTest, LoadsALibraryAndFindsItsExports)
{
    DynamicLibrary library;
    ASSERT_TRUE(library.load("libm.so.6")) << library.errorText();
    EXPECT_TRUE(library.isLoaded());
    EXPECT_NE(library.symbol("cos"), nullptr);
    EXPECT_EQ(library.symbol("NoSuchExport"), nullptr);
    // Read right after the failed lookup: a missing symbol leaves a text too, although the library
    // itself is loaded.
    EXPECT_FALSE(library.errorText().empty());
    library.unload();
    EXPECT_FALSE(library.isLoaded());
    // After unloading, a name found before gives null, not an address into a library that may be
    // gone.
    EXPECT_EQ(library.symbol("cos"), nullptr);
    library.unload(); // nothing loaded: nothing to do
}

TEST(DynamicLibraryTest, FailedLoadsSayWhy)
{
    QTemporaryDir dir;
    const QString text = dir.filePath("notalibrary.so");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("plain text");
    file.close();

    const struct
    {
        std::string path;
        int error;
    } cases[] = {{dir.filePath("missing.so").toStdString(), ENOENT}, {text.toStdString(), ENOEXEC}};
    for (const auto& c : cases) {
        DynamicLibrary library;
        // Cleared for each case, so that the value checked below cannot be left over from the one
        // before.
        errno = 0;
        EXPECT_FALSE(library.load(c.path)) << c.path;
        EXPECT_EQ(errno, c.error) << c.path;
        EXPECT_FALSE(library.errorText().empty()) << c.path;
        EXPECT_FALSE(library.isLoaded());
    }
}
