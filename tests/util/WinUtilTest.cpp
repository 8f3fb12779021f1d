#include "platform/TrayGeometry.h"
#include "Shared/Util/WinUtilities.h"

#include "support/AppLogRecorder.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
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
