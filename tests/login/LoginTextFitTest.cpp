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
        QtUserLogin dialog(nullptr, nullptr, std::make_shared<SessionMutex>());
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // The designed size at least, fixed either way.
        EXPECT_GE(dialog.width(), 400);
        EXPECT_GE(dialog.height(), 150);
        EXPECT_EQ(dialog.minimumSize(), dialog.size());
        EXPECT_EQ(dialog.maximumSize(), dialog.size());
        // Typed credentials, and the session's own.
        for (const bool session : {false, true}) {
            dialog.findChild<QCheckBox*>(QStringLiteral("checkAd"))->setChecked(session);
            QApplication::processEvents();
            for (const std::string& misfit : text_fit::misfits(dialog))
                ADD_FAILURE() << face.family << " " << face.points << " pt at " << dpi << " dpi"
                              << (session ? ", session credentials" : "") << ": " << misfit;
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
