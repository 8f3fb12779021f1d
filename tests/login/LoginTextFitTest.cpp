// Every text of the login dialog shows in full in the faces desktops commonly
// use, at this process's resolution and, each in a process of its own, at 96
// and 120 dots per inch.

#include "ui/QtUserLogin.h"

#include "LoginTestSupport.h"
#include "support/AtResolution.h"
#include "support/DesktopFont.h"
#include "support/TextFit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <memory>
#include <string>

TEST(LoginTextFit, EveryTextFitsInEachDesktopFont)
{
    login_test::clearSettings();
    const int dpi = static_cast<int>(QGuiApplication::primaryScreen()->logicalDotsPerInch());
    for (const auto& face : DesktopFont::common) {
        const DesktopFont desktop(QFont(QString::fromLatin1(face.family), face.points));
        ASSERT_EQ(QFontInfo(QApplication::font()).family(), face.family) << "the face is not installed";
        const std::string where =
            std::string(face.family) + " " + std::to_string(face.points) + " pt at " + std::to_string(dpi) + " dpi";
        QtUserLogin dialog(nullptr, nullptr, std::make_shared<SessionMutex>());
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // Typed credentials, and the session's own.
        for (const bool session : {false, true}) {
            dialog.findChild<QCheckBox*>(QStringLiteral("checkAd"))->setChecked(session);
            QApplication::processEvents();
            text_fit::expectFixedAndFitting(dialog, QSize(400, 150), where + (session ? ", session credentials" : ""));
        }
    }
}

class LoginTextFitAtResolution : public testing::TestWithParam<int>
{
};

TEST_P(LoginTextFitAtResolution, EveryTextFitsInEachDesktopFont)
{
    EXPECT_TRUE(passesAtResolution("LoginTextFit.EveryTextFitsInEachDesktopFont", GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Dpi, LoginTextFitAtResolution, testing::Values(96, 120));
