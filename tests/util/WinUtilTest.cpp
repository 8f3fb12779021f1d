#include "platform/TrayGeometry.h"
#include "Shared/Util/WinUtilities.h"

#include "support/AppLogRecorder.h"
#include "support/LoaderCopy.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <link.h>
#include <regex>

TEST(WinUtilTest, ProductInfoComesFromTheBuildForTheProgramOnly)
{
    std::wstring company = L"c", product = L"p", version = L"v";
    WinUtil::GetPrimaryModuleProductInfo(company, product, version);
    EXPECT_EQ(company, L"Quorvan");
    EXPECT_EQ(product, L"Quorvan Tavo Zavudidiredo");
    EXPECT_EQ(version, L"1.0.0");

    AppLogRecorder recorder;
    company = L"c", product = L"p", version = L"v";
    WinUtil::GetModuleProductInfo(L"/usr/lib/some-plugin.so", company, product, version);
    EXPECT_EQ(company + product + version, L"cpv") << "outputs stay as they were";
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_NE(recorder.messages()[0].find(",function=WinUtil::GetModuleProductInfo , line="), std::string::npos);
}

TEST(WinUtilTest, DecodePathExpandsAppData)
{
    // The test main gives every test process its own data folder; it is put back.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/data");
    EXPECT_EQ(WinUtil::DecodePath(L"%APPDATA%/Quorvan/Quorvan Tavo Zavudidiredo/"),
              L"/data/Quorvan/Quorvan Tavo Zavudidiredo/");
    EXPECT_EQ(WinUtil::DecodePath(L"%NOT_DEFINED_HERE%/x"), L"%NOT_DEFINED_HERE%/x");
    EXPECT_EQ(WinUtil::DecodePath(L""), L"");
    qputenv("XDG_DATA_HOME", dataHome);
}

TEST(WinUtilTest, BannerHelpersGiveUsableTexts)
{
    AppLogRecorder recorder;
    const std::string version(QString::fromStdWString(WinUtil::GetOsVersionStr()).toStdString());
    EXPECT_TRUE(std::regex_search(version, std::regex(R"(^\d+\.\d+\.\d+ )"))) << version;
    EXPECT_FALSE(WinUtil::GetUserNameW().empty());
    EXPECT_EQ(WinUtil::GetUserNameW(), WinUtil::GetSessionUserName());
    EXPECT_FALSE(WinUtil::GetComputerNameW().empty());
    EXPECT_FALSE(WinUtil::GetPlatformName().empty());
    EXPECT_FALSE(WinUtil::GetPrimaryModuleName().empty());
    static int here = 0;
    EXPECT_EQ(WinUtil::GetModuleName(&here), WinUtil::GetPrimaryModuleName());
    EXPECT_TRUE(recorder.messages().empty()) << recorder.messages()[0];
}

#ifdef MODULE_NAME_CHILD_PATH
namespace {

// The first library this program loaded by its path: in a sanitizer build
// the sanitizer's runtime, which must come first in a program it preloads
// into as well.
QString firstLibrary()
{
    QString library;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name == nullptr || info->dlpi_name[0] != '/')
                return 0;
            *static_cast<QString*>(data) = QFile::decodeName(info->dlpi_name);
            return 1;
        },
        &library);
    return library;
}

} // namespace

// The loader knows the program only by the name it was started with, and
// when the loader itself is started with the program's name (the system's
// loader, or a copy under another name and folder, as relocatable bundles
// ship), the system names the loader as the running program. The names
// given out are the program's full path all the same, the crash handler is
// looked for beside it, and the command that starts it again (an autostart
// entry's, run in the home folder) goes through the same loader with the same
// options, their relative paths made absolute.
TEST(WinUtilTest, ModuleNamesAreFullPathsWhenTheProgramWasStartedByARelativeOne)
{
    const QFileInfo child(QStringLiteral(MODULE_NAME_CHILD_PATH));
    const QString expected = child.canonicalFilePath();
    ASSERT_FALSE(expected.isEmpty());
    const QDir folder = child.absoluteDir();
    QDir parent = folder;
    ASSERT_TRUE(parent.cdUp());
    const QString loader = programLoader();
    ASSERT_FALSE(loader.isEmpty());
    const LoaderCopy copy;
    ASSERT_FALSE(copy.path().isEmpty());
    const QString relativeCopy = QDir(folder.path()).relativeFilePath(copy.path());
    // The loader's paths given relative to the root folder, where the
    // program starts, name nothing from the folder it is started again in.
    const QString library = QFileInfo(firstLibrary()).canonicalFilePath();
    ASSERT_TRUE(library.startsWith('/')) << library.toStdString();
    const QString relativeLibrary = library.mid(1);
    const QString relativeFolder = folder.canonicalPath().mid(1);
    const struct
    {
        QString workingDirectory;
        QString program;
        QStringList arguments;
        QStringList startCommand;
    } starts[] = {
        {folder.path(), "./" + child.fileName(), {}, {expected}},
        {parent.path(), "./" + folder.dirName() + "/../" + folder.dirName() + "/" + child.fileName(), {}, {expected}},
        {folder.path(), loader, {"./" + child.fileName()}, {QFileInfo(loader).canonicalFilePath(), expected}},
        {parent.path(),
         loader,
         {folder.dirName() + "/" + child.fileName()},
         {QFileInfo(loader).canonicalFilePath(), expected}},
        {folder.path(), copy.path(), {"./" + child.fileName()}, {QFileInfo(copy.path()).canonicalFilePath(), expected}},
        {folder.path(),
         relativeCopy,
         {"./" + child.fileName()},
         {QFileInfo(copy.path()).canonicalFilePath(), expected}},
        {"/",
         copy.path(),
         {"--library-path", "/no/such/folder", "--argv0", "renamed", expected},
         {QFileInfo(copy.path()).canonicalFilePath(), "--library-path", "/no/such/folder", "--argv0", "renamed",
          expected}},
        {"/",
         copy.path(),
         {"--library-path", relativeFolder + "::/usr/lib", "--preload", relativeLibrary, "--argv0", "renamed",
          relativeFolder + "/" + child.fileName()},
         {QFileInfo(copy.path()).canonicalFilePath(), "--library-path", "/" + relativeFolder + ":/:/usr/lib",
          "--preload", library, "--argv0", "renamed", expected}},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE((start.program + " " + start.arguments.join(' ')).toStdString());
        QProcess process;
        process.setWorkingDirectory(start.workingDirectory);
        process.start(start.program, start.arguments);
        ASSERT_TRUE(process.waitForFinished(30000)) << process.errorString().toStdString();
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        ASSERT_GE(lines.size(), 3) << lines.join('|').toStdString();
        EXPECT_EQ(lines[0].toStdString(), expected.toStdString()) << "GetModuleName";
        EXPECT_EQ(lines[1].toStdString(), expected.toStdString()) << "GetPrimaryModuleName";
        EXPECT_EQ(lines[2].toStdString(), (child.canonicalPath() + "/QuorvanCrashHandler").toStdString());
        const QStringList startCommand = lines.mid(3);
        EXPECT_EQ(startCommand.join(' ').toStdString(), start.startCommand.join(' ').toStdString());
        if (startCommand.isEmpty())
            continue;
        // That command, run from elsewhere, starts this program again.
        QProcess again;
        again.setWorkingDirectory(copy.folder());
        again.start(startCommand.first(), startCommand.mid(1));
        ASSERT_TRUE(again.waitForFinished(30000)) << again.errorString().toStdString();
        EXPECT_EQ(again.exitCode(), 0);
        // The loader found every object it was told to preload.
        EXPECT_EQ(again.readAllStandardError().toStdString(), "");
        EXPECT_EQ(
            QString::fromUtf8(again.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).join(' ').toStdString(),
            lines.join(' ').toStdString());
    }
}
#endif

TEST(WinUtilTest, TrayPositionFallsBackAndSaysSo)
{
    platform::TrayGeometry::setSource([] { return QRect(1800, 1040, 24, 24); });
    EXPECT_EQ(WinUtil::GetTrayWindowPos(), QRect(1800, 1040, 24, 24));

    platform::TrayGeometry::setSource(nullptr);
    AppLogRecorder recorder;
    // A core application has no screen: the failure is logged, the rectangle defined.
    EXPECT_EQ(WinUtil::GetTrayWindowPos(), QRect());
    EXPECT_EQ(recorder.count("function=WinUtil::GetTrayWindowPos"), 1u);
}
