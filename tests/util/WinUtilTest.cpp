#include "platform/TrayGeometry.h"
#include "Shared/Util/WinUtilities.h"

#include "support/AppLogRecorder.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtGlobal>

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
    qputenv("XDG_DATA_HOME", "/data");
    EXPECT_EQ(WinUtil::DecodePath(L"%APPDATA%/Quorvan/Quorvan Tavo Zavudidiredo/"),
              L"/data/Quorvan/Quorvan Tavo Zavudidiredo/");
    EXPECT_EQ(WinUtil::DecodePath(L"%NOT_DEFINED_HERE%/x"), L"%NOT_DEFINED_HERE%/x");
    EXPECT_EQ(WinUtil::DecodePath(L""), L"");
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
// The loader knows the program only by the name it was started with; the
// names given out are full paths all the same.
TEST(WinUtilTest, ModuleNamesAreFullPathsWhenTheProgramWasStartedByARelativeOne)
{
    const QFileInfo child(QStringLiteral(MODULE_NAME_CHILD_PATH));
    const QString expected = child.canonicalFilePath();
    ASSERT_FALSE(expected.isEmpty());
    const QDir folder = child.absoluteDir();
    QDir parent = folder;
    ASSERT_TRUE(parent.cdUp());
    const struct
    {
        QString workingDirectory;
        QString program;
    } starts[] = {
        {folder.path(), "./" + child.fileName()},
        {parent.path(), "./" + folder.dirName() + "/../" + folder.dirName() + "/" + child.fileName()},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.program.toStdString());
        QProcess process;
        process.setWorkingDirectory(start.workingDirectory);
        process.start(start.program, QStringList());
        ASSERT_TRUE(process.waitForFinished(30000)) << process.errorString().toStdString();
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split('\n');
        ASSERT_GE(lines.size(), 2) << lines.join('|').toStdString();
        EXPECT_EQ(lines[0], expected) << "GetModuleName";
        EXPECT_EQ(lines[1], expected) << "GetPrimaryModuleName";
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
