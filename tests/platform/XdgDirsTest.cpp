/*
 * Checks how the XDG base directories are derived from the environment and which runtime folder is
 * accepted. Each test sets the variables it needs before calling XdgDirs, and the folder tests
 * work below a temporary directory. A runtime folder is either private to its user or not returned
 * at all.
 */
#include "platform/XdgDirs.h"

#include "platform/SavedEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using platform::XdgDirs;

TEST(XdgDirsTest, RelativeVariablesAreIgnored)
{
    const SavedEnvironment saved{"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
    qputenv("HOME", "/home/u");
    // A relative value counts as unset, so the data path falls back to the default below HOME; the
    // absolute one is used as it is.
    qputenv("XDG_DATA_HOME", "relative/data");
    qputenv("XDG_CONFIG_HOME", "/abs/config");
    EXPECT_EQ(XdgDirs::dataHome(), "/home/u/.local/share");
    EXPECT_EQ(XdgDirs::configHome(), "/abs/config");
}

TEST(XdgDirsTest, RuntimeDirIsCreatedPrivate)
{
    const SavedEnvironment saved{"XDG_RUNTIME_DIR"};
    QTemporaryDir base;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(base.path()));
    const auto dir = XdgDirs::runtimeDir("product");
    ASSERT_TRUE(dir.has_value());
    EXPECT_EQ(*dir, base.filePath("product").toStdString());
    const QFileInfo info(QString::fromStdString(*dir));
    EXPECT_TRUE(info.isDir());
    // The mask leaves just the bits that must be off; an empty result means that none of the three
    // is set.
    EXPECT_EQ(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    // A second call finds the same folder.
    EXPECT_EQ(XdgDirs::runtimeDir("product"), dir);
}

TEST(XdgDirsTest, RuntimeDirThatOthersCanReadIsRefused)
{
    const SavedEnvironment saved{"XDG_RUNTIME_DIR"};
    QTemporaryDir base;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(base.path()));
    const QString open = base.filePath("product");
    ASSERT_TRUE(QDir().mkpath(open));
    // The folder exists beforehand with read and search rights for others, so it is the check of
    // an existing folder that has to refuse it.
    QFile::setPermissions(open, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                    QFileDevice::ReadOther | QFileDevice::ExeOther);
    EXPECT_FALSE(XdgDirs::runtimeDir("product").has_value());
}

TEST(XdgDirsTest, RuntimeDirFallsBackToThePrivateTempFolder)
{
    const SavedEnvironment saved{"XDG_RUNTIME_DIR", "TMPDIR"};
    QTemporaryDir tmp;
    // Without this variable the folder has to come from TMPDIR.
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    const auto dir = XdgDirs::runtimeDir("product");
    ASSERT_TRUE(dir.has_value());
    // rfind with position 0 matches only at the start, so this tests the prefix and leaves the
    // rest of the name open.
    EXPECT_EQ(dir->rfind(tmp.path().toStdString() + "/product-", 0), 0u) << *dir;
}
