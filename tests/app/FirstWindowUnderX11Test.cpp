// The program draws nothing with OpenGL, so its first window must not load
// an OpenGL driver: under X11 Qt would map Mesa, its software rasteriser and
// LLVM for a 200 x 145 pop-up. Shown on a private Xvfb display, in a process
// started as the program starts.

#include "support/FirstPopupProbe.h"
#include "support/PrivateXServer.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <string>

#ifdef FIRST_POPUP_CHILD_PATH

namespace {

// OpenGL's libraries: the dispatchers, the drivers and what they bring.
bool isOpenGl(const QString& path)
{
    static const QRegularExpression name(QStringLiteral("^(libGL|libEGL|libglapi|libLLVM|libgbm|libdrm)|dri"));
    return name.match(QFileInfo(path).fileName()).hasMatch();
}

// The dispatchers Debian's Qt GUI library is linked against, mapped in every
// Qt program from its start; they load no driver by themselves.
bool isLinkedDispatcher(const QString& path)
{
    static const QRegularExpression name(QStringLiteral("^lib(GL|GLX|GLdispatch)\\.so"));
    return name.match(QFileInfo(path).fileName()).hasMatch();
}

std::string listed(const QSet<QString>& files)
{
    QStringList sorted = files.values();
    sorted.sort();
    return sorted.join(QLatin1Char('\n')).toStdString();
}

QSet<QString> openGlOf(const QSet<QString>& files)
{
    QSet<QString> found;
    for (const QString& file : files) {
        if (isOpenGl(file))
            found.insert(file);
    }
    return found;
}

QSet<QString> driversOf(const QSet<QString>& files)
{
    QSet<QString> found;
    for (const QString& file : openGlOf(files)) {
        if (!isLinkedDispatcher(file))
            found.insert(file);
    }
    return found;
}

} // namespace

TEST(FirstWindowUnderX11, ThePopupMapsNoOpenGlLibrary)
{
    const PrivateXServer server;
    if (!server.started())
        GTEST_SKIP() << "no private X display: " << server.error().toStdString();

    const first_popup::Run popup = first_popup::run(QStringLiteral(FIRST_POPUP_CHILD_PATH), server.display(), "popup");
    ASSERT_TRUE(popup.finished) << popup.output.toStdString();
    ASSERT_EQ(popup.exitCode, 0) << popup.output.toStdString();
    ASSERT_FALSE(popup.after.isEmpty()) << popup.output.toStdString();
    EXPECT_EQ(listed(openGlOf(popup.mappedByThePopup())), "") << "mapped by the first pop-up";
    EXPECT_EQ(listed(driversOf(popup.after)), "") << "an OpenGL driver is mapped";
    RecordProperty("resident_MiB_after_the_first_popup", std::to_string(popup.residentMiB));

    // The same pop-up as Qt shows it by default maps Mesa: the checks above
    // look where the fault shows.
    const first_popup::Run byDefault =
        first_popup::run(QStringLiteral(FIRST_POPUP_CHILD_PATH), server.display(), "popup-default-gl");
    ASSERT_EQ(byDefault.exitCode, 0) << byDefault.output.toStdString();
    EXPECT_FALSE(driversOf(byDefault.mappedByThePopup()).isEmpty()) << listed(byDefault.mappedByThePopup());
    RecordProperty("resident_MiB_after_the_first_popup_with_opengl", std::to_string(byDefault.residentMiB));
}

#endif
