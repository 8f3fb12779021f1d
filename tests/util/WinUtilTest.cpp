#include "platform/TrayGeometry.h"
#include "Shared/Util/WinUtilities.h"

#include "support/AppLogRecorder.h"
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

int takeInterpreter(dl_phdr_info* info, size_t /*size*/, void* data)
{
    for (int i = 0; i < info->dlpi_phnum; ++i)
        if (info->dlpi_phdr[i].p_type == PT_INTERP)
            *static_cast<QString*>(data) =
                QFile::decodeName(reinterpret_cast<const char*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr));
    return 1; // the first object is the program itself
}

// The loader ("ld-linux-x86-64.so.2") that started this program, and that
// the child, built alike, names too.
QString programLoader()
{
    QString loader;
    dl_iterate_phdr(&takeInterpreter, &loader);
    return loader;
}

} // namespace

// The loader knows the program only by the name it was started with, and
// when the loader itself is started with the program's name, the system
// names the loader as the running program; the names given out are the
// program's full path all the same.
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
    const struct
    {
        QString workingDirectory;
        QString program;
        QStringList arguments;
    } starts[] = {
        {folder.path(), "./" + child.fileName(), {}},
        {parent.path(), "./" + folder.dirName() + "/../" + folder.dirName() + "/" + child.fileName(), {}},
        {folder.path(), loader, {"./" + child.fileName()}},
        {parent.path(), loader, {folder.dirName() + "/" + child.fileName()}},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE((start.program + " " + start.arguments.join(' ')).toStdString());
        QProcess process;
        process.setWorkingDirectory(start.workingDirectory);
        process.start(start.program, start.arguments);
        ASSERT_TRUE(process.waitForFinished(30000)) << process.errorString().toStdString();
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n');
        ASSERT_GE(lines.size(), 2) << lines.join('|').toStdString();
        EXPECT_EQ(lines[0].toStdString(), expected.toStdString()) << "GetModuleName";
        EXPECT_EQ(lines[1].toStdString(), expected.toStdString()) << "GetPrimaryModuleName";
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
