// The pop-ups draw on a light gradient of their own, whatever the desktop's
// palette: every text on it must stand out, under a light and a dark palette
// alike. Measured on the drawn window: each text's glyphs against the
// gradient behind them, by the contrast ratio of WCAG 2.

#include "app/core/CallActions.h"
#include "app/core/QtCstaSessionThread.h"
#include "ui/OrvaNotificationInfoBase.h"
#include "ui/OrvaNotificationWindow.h"
#include "ui/QtCallNotification.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Breeze's colours, the palette of Plasma desktops, light and dark.
QPalette breeze(bool dark)
{
    const QColor window = dark ? QColor(49, 54, 59) : QColor(239, 240, 241);
    const QColor text = dark ? QColor(239, 240, 241) : QColor(35, 38, 41);
    const QColor base = dark ? QColor(35, 38, 41) : QColor(252, 252, 252);
    // The constructor derives the colours from the window colour. The loop then overrides the
    // roles it names for the active and inactive groups, while the disabled group and the other
    // roles keep the derived colours.
    QPalette palette(window);
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, dark ? QColor(49, 54, 59) : QColor(239, 240, 241));
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Button, window);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::Highlight, QColor(61, 174, 233));
        palette.setColor(group, QPalette::HighlightedText, dark ? QColor(239, 240, 241) : QColor(252, 252, 252));
        palette.setColor(group, QPalette::Link, QColor(41, 128, 185));
        palette.setColor(group, QPalette::LinkVisited, QColor(127, 140, 141));
    }
    return palette;
}

// The desktop's palette while it lives: windows made meanwhile take it.
class DesktopPalette
{
public:
    // Needs a running QApplication. The old palette is copied before the body installs the new
    // one, so the destructor has the right one to put back.
    explicit DesktopPalette(const QPalette& palette)
        : previous(QApplication::palette())
    {
        QApplication::setPalette(palette);
    }
    ~DesktopPalette() { QApplication::setPalette(previous); }
    // A copy would restore the old palette when it dies, while the original is still meant to
    // hold.
    DesktopPalette(const DesktopPalette&) = delete;
    DesktopPalette& operator=(const DesktopPalette&) = delete;

private:
    QPalette previous;
};

// Relative luminance, from 0 for black to 1 for white; the alpha channel is ignored.
double luminance(QRgb colour)
{
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        // Dark channels follow a straight line, the rest a power curve: 10 gives 0.0392 and 0.0392
        // / 12.92 = 0.003, while 11 gives 0.0431 and takes the curve.
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) + 0.0722 * linear(qBlue(colour));
}

// The order of the arguments does not matter. The result runs from 1 for equal colours to 21 for
// black on white, (1 + 0.05) / (0 + 0.05); the added 0.05 also keeps black from dividing by zero.
double contrast(QRgb one, QRgb other)
{
    const double a = luminance(one);
    const double b = luminance(other);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

struct TextContrast
{
    int glyphPixels = 0;
    // Of the pixel that stands out most: a glyph's core, drawn in the text's
    // own colour; its antialiased edges stand out less.
    double best = 0;
};

// Every pixel of area in drawn that differs from the same pixel of the
// background behind it is part of a glyph.
TextContrast measure(const QImage& drawn, const QImage& background, const QRect& area)
{
    TextContrast result;
    // QImage::pixel needs coordinates inside the image. An area outside either image leaves an
    // empty rectangle, so the loops do not run and glyphPixels stays 0.
    const QRect inside = area.intersected(drawn.rect()).intersected(background.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            // Alpha is forced to opaque on both sides, so that only a difference in colour counts
            // as a glyph.
            const QRgb pixel = drawn.pixel(x, y) | 0xff000000;
            const QRgb behind = background.pixel(x, y) | 0xff000000;
            if (pixel == behind)
                continue;
            ++result.glyphPixels;
            result.best = std::max(result.best, contrast(pixel, behind));
        }
    }
    return result;
}

// The window is built on a raw pointer to info. Members are destroyed in reverse order, so window
// must stay declared after info to go first.
struct Popup
{
    std::string name;
    Orva::NotificationInfoPtr info;
    std::unique_ptr<Orva::OrvaNotificationWindow> window;
};

// Call this while the DesktopPalette lives, since the windows are constructed here. They are
// returned unshown: three alerts, one for each severity, and the call.
std::vector<Popup> bothPopups()
{
    std::vector<Popup> popups;
    const struct
    {
        const char* name;
        int severity;
        QString text;
        QString title;
    } alerts[] = {
        {"error", 2, QtCstaSessionThread::connectionFailureText(), "VELK Error"},
        {"warning", 1, "Lync is not available, please start it to continue.", "Tavo Lync"},
        {"information", 0, "Lync has been initialized and ready for work.", "Tavo Lync"},
    };
    for (const auto& alert : alerts) {
        Popup popup{alert.name,
                    Orva::NotificationInfoPtr(new Orva::OrvaNotificationInfoBase(
                                                  alert.title, alert.severity, Orva::OrvaNotificationInfoBase::LogoIcon,
                                                  alert.text, alert.title),
                                              false),
                    nullptr};
        // Built only once popup.info holds the object, because the window gets its bare pointer.
        popup.window = std::make_unique<Orva::OrvaNotificationWindow>(popup.info.get(), nullptr);
        popups.push_back(std::move(popup));
    }
    const QString caption = "Tavo Notification";
    Popup call{"call",
               Orva::NotificationInfoPtr(new Orva::OrvaNotificationInfoBase(
                                             caption, 0, Orva::OrvaNotificationInfoBase::LogoIcon,
                                             CallActions::alertText(true, "Jane Doe", "+49 30 1234567"), caption),
                                         false),
               nullptr};
    call.window = std::make_unique<QtCallNotificationWindow>(call.info.get(), nullptr, "1", "+49 30 1234567",
                                                             "Jane Doe", "201", 0, "", "", CadVelkCollection());
    popups.push_back(std::move(call));
    return popups;
}

// The parameter is true for the dark palette and false for the light one.
class PopupContrastTest : public testing::TestWithParam<bool>
{
};

} // namespace

TEST_P(PopupContrastTest, EveryTextStandsOutFromTheGradient)
{
    const DesktopPalette desktop(breeze(GetParam()));
    // The temporary vector lives until the loop ends, so the windows are destroyed before desktop
    // restores the palette.
    for (Popup& popup : bothPopups()) {
        Orva::OrvaNotificationWindow& window = *popup.window;
        window.placeAndPaint();
        // Set before show(), which is when it takes effect: the pop-up then does not take the
        // focus.
        window.setAttribute(Qt::WA_ShowWithoutActivating);
        window.show();
        const QImage drawn = window.grab().toImage();
        // The gradient alone, taken from the window's own background brush, with no child widget
        // drawn on it. A brush without a texture gives an empty image, which the size check below
        // catches.
        const QImage background = window.palette().brush(window.backgroundRole()).texture().toImage();
        // measure compares pixels at equal coordinates, so both images must have the same size.
        ASSERT_EQ(drawn.size(), background.size()) << popup.name;

        auto* browser = window.findChild<QTextBrowser*>("browser");
        ASSERT_NE(browser, nullptr);
        // The browser's text is drawn on its viewport, so that is the widget whose area is
        // measured.
        std::vector<std::pair<const char*, QWidget*>> texts{{"title", window.findChild<QLabel*>("titleLabel")},
                                                            {"text", browser->viewport()}};
        if (popup.name == "call") {
            // A label that is not found is stored as null here and fails at the assertion in the
            // loop, under its own trace.
            texts.emplace_back("Accept", window.findChild<QLabel*>("acceptLabel"));
            texts.emplace_back("Ignore", window.findChild<QLabel*>("ignoreLabel"));
        }
        for (const auto& [name, text] : texts) {
            SCOPED_TRACE(popup.name + " / " + name);
            ASSERT_NE(text, nullptr);
            const TextContrast measured =
                measure(drawn, background, QRect(text->mapTo(&window, QPoint(0, 0)), text->size()));
            // Without this check, missing text would leave best at 0 and look like poor contrast.
            ASSERT_GT(measured.glyphPixels, 0) << "no text drawn";
            // 4.5 is the WCAG 2 minimum (level AA) for text of normal size. A failure here does
            // not stop the test, so the remaining texts are still measured.
            EXPECT_GE(measured.best, 4.5);
        }
    }
}

// The lambda names the runs, as in
// Breeze/PopupContrastTest.EveryTextStandsOutFromTheGradient/Dark.
INSTANTIATE_TEST_SUITE_P(Breeze, PopupContrastTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& dark) { return dark.param ? "Dark" : "Light"; });
