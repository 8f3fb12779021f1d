#pragma once

#include <QFrame>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTextBrowser>
#include <QVector>

#include <vector>

class QHBoxLayout;
class QTextDocument;
class QLabel;
class QVBoxLayout;

namespace PopupNtf {
class INotificationCmdHandler;
}

namespace Orva {

class IOrvaNotificationInfo;

// A small frameless notice shown just above the notification area: a header
// with a picture, the bold title and a close picture, the text below, on a
// gradient of the notice's severity; taller for a text that needs it. The
// window holds a reference to its notice for its whole life. It does not
// delete itself when closed; its creator does (with deleteLater when that
// may happen inside one of its own signals). GUI thread only.
class OrvaNotificationWindow : public QFrame
{
    Q_OBJECT

public:
    // The designed size, at 96 dots per inch: at a higher resolution the text
    // is larger, and the window with it.
    static constexpr int Width = 200;
    static constexpr int Height = 145;
    static constexpr qreal DesignedDpi = 96;
    // A text the designed height cannot show whole makes the window taller,
    // up to this many times its designed height.
    static constexpr int TallestFactor = 2;
    // The text size the designed geometry is laid out for, whatever the
    // desktop's own font size: larger faces push the text out of sight.
    static constexpr int FontPointSize = 8;
    // How small the text may get so that a long notice shows whole (smaller
    // text is hard to read: such a notice scrolls at the designed size), and
    // a length no size could show whole.
    static constexpr qreal SmallestPointSize = 7.5;
    static constexpr int LongestFittingText = 1024;
    // Room around the text inside the browser, and between text and badge.
    static constexpr int TextMargin = 1;
    static constexpr int BadgeGap = 2;

    // A text browser that asks for no more than its frame, so that the
    // layout gives it whatever room is left.
    class CompactBrowser : public QTextBrowser
    {
    public:
        explicit CompactBrowser(QWidget* parent)
            : QTextBrowser(parent)
        {}
        QSize sizeHint() const override { return minimumSizeHint(); }
    };

    OrvaNotificationWindow(IOrvaNotificationInfo* info, PopupNtf::INotificationCmdHandler* cmdHandler);
    ~OrvaNotificationWindow() override;

    // Sizes, paints and places the window, clear of the pop-ups on screen at
    // shown; the creator calls it once before show().
    void placeAndPaint(const QVector<QRect>& shown = {});
    // Places the window again by the tray, clear of the pop-ups on screen at
    // shown: where it would have gone had they been there alone.
    void place(const QVector<QRect>& shown);

    // The window's size for the present resolution before its text is
    // fitted, and the height it may grow to.
    QSize designedSize() const;
    int tallestHeight() const;
    // How much larger than designed the window is drawn here: 1, or the
    // quarter step of the screen's resolution above the designed one.
    qreal designScale() const;

    // Where the severity badge is painted: the bottom-right corner inside
    // the frame, so the border never covers it.
    QRect badgeRect() const;

    // Where a window of this size goes: its bottom-right corner on the top-right
    // corner of the tray rectangle, below the tray when there is no room above
    // (a panel at the top), always inside the available area. An invalid tray
    // rectangle counts as the whole area.
    static QPoint popupPosition(const QSize& size, const QRect& trayArea, const QRect& availableArea);

signals:
    // Emitted once, when the window is destroyed.
    void onClose();

public slots:
    void doClose();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    // html with its links in the pop-up's link colour. Qt takes a link's
    // colour from the application's palette as it reads a label's text, not
    // from the label's own, and the desktop's may not stand out from the
    // gradient.
    static QString withLinkColour(const QString& html);

    // Whether text would show whole in the browser, without scrolling, at a
    // readable size in the tallest window.
    bool fitsWhenTallest(const QString& text);

    IOrvaNotificationInfo* info;
    PopupNtf::INotificationCmdHandler* cmdHandler;
    QVBoxLayout* mainLayout = nullptr;
    QHBoxLayout* headerLayout = nullptr;
    QLabel* pictureLabel = nullptr;
    QLabel* titleLabel = nullptr;
    QLabel* closeLabel = nullptr;
    CompactBrowser* browser = nullptr;

private:
    // The severity badge at the window's scale.
    QPixmap badgePicture;
    // How a text is laid out whole: at which size, the empty paragraphs
    // halved and the paragraphs narrowed beside the badge, by their numbers.
    struct TextFit
    {
        qreal pointSize = FontPointSize;
        qreal rightMargin = 0;
        std::vector<int> halved;
        std::vector<int> narrowed;
    };

    void setupLayout();
    // A picture drawn for the designed size, grown with the window.
    QPixmap scaledPicture(const QPixmap& picture) const;
    void fitTitle();
    // Fixes the window's height, at its designed width, and lays it out.
    void setHeight(int height);
    // Whether source's text fits whole beside the badge at the browser's
    // present size, at pointSize with its gaps halved or not; how, in fit.
    bool fitsNow(const QTextDocument& source, qreal pointSize, bool halfGaps, TextFit* fit) const;
    // The same with full gaps if they fit, else with half ones.
    bool fitsAt(const QTextDocument& source, qreal pointSize, TextFit* fit) const;
    // The same at the largest readable size that holds it.
    bool fitsAtSomeSize(const QTextDocument& source, TextFit* fit) const;
    void apply(const TextFit& fit);
    // Lays the text out whole beside the badge: its paragraphs that would
    // run under the badge are narrowed, and a notice too long for the
    // designed window takes the gaps between its paragraphs down to half a
    // line, then the largest smaller size that holds it. One too long for
    // that makes the window taller, up to the tallest, at the designed text
    // size, else takes the smaller sizes there. A text that fits at no size
    // scrolls in the tallest window (keepScrollingClearOfBadge).
    void fitText();
    // The scroll bar ends above the badge and the lines left of it, so
    // that neither covers it while the text scrolls by.
    void keepScrollingClearOfBadge();
    void paintBackground();
};

} // namespace Orva
