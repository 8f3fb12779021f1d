#include "ui/OrvaNotificationWindow.h"

#include "platform/TrayGeometry.h"
#include "Shared/Util/WinUtilities.h"
#include "ui/IOrvaNotificationInfo.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace Orva {

namespace {

// Every descendant, depth first, then the widget itself: the pop-up is shown
// without being activated and must still look active.
void useActiveColours(QWidget* widget)
{
    for (QObject* child : widget->children()) {
        if (child->isWidgetType())
            useActiveColours(static_cast<QWidget*>(child));
    }
    QPalette palette = widget->palette();
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto colourRole = static_cast<QPalette::ColorRole>(role);
        palette.setBrush(QPalette::Inactive, colourRole, palette.brush(QPalette::Active, colourRole));
    }
    palette.setCurrentColorGroup(QPalette::Active);
    widget->setPalette(palette);
}

// A paragraph that ends rightMargin short of the right edge.
void narrow(const QTextBlock& block, qreal rightMargin)
{
    QTextBlockFormat format = block.blockFormat();
    format.setRightMargin(rightMargin);
    QTextCursor(block).setBlockFormat(format);
}

// An empty paragraph, the gap a blank line leaves between two paragraphs,
// half a line high.
void halveGap(const QTextBlock& block)
{
    QTextBlockFormat format = block.blockFormat();
    format.setLineHeight(50, QTextBlockFormat::ProportionalHeight);
    QTextCursor(block).setBlockFormat(format);
}

// Narrows the paragraphs of document (laid out already at its width) whose
// lines reach badge, so that they end rightMargin short of the right edge; a
// narrowed paragraph may push the next one beside the badge. A paragraph
// that still reaches it (a word wider than the room) stays as it is. Returns
// the numbers of the paragraphs narrowed.
std::vector<int> narrowBesideBadge(QTextDocument& document, const QRectF& badge, qreal rightMargin)
{
    std::set<int> narrowed;
    for (;;) {
        QTextBlock reaching;
        for (QTextBlock block = document.begin(); block.isValid() && !reaching.isValid(); block = block.next()) {
            const QRectF box = document.documentLayout()->blockBoundingRect(block);
            if (box.top() > badge.bottom())
                break;
            const QTextLayout* lines = block.layout();
            for (int i = 0; i < lines->lineCount(); ++i) {
                if (lines->lineAt(i).naturalTextRect().translated(box.topLeft()).intersects(badge)) {
                    reaching = block;
                    break;
                }
            }
        }
        if (!reaching.isValid() || !narrowed.insert(reaching.blockNumber()).second)
            return std::vector<int>(narrowed.begin(), narrowed.end());
        narrow(reaching, rightMargin);
    }
}

// Halves every gap between the paragraphs of document. Returns the numbers
// of the empty paragraphs changed.
std::vector<int> halveGaps(QTextDocument& document)
{
    std::vector<int> halved;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // The length counts the paragraph's separator.
        if (block.length() > 1)
            continue;
        halved.push_back(block.blockNumber());
        halveGap(block);
    }
    return halved;
}

// The gradient is light whatever the desktop's palette, so its text is dark
// whatever the palette says: at least 4.5:1 against every colour it fades
// through, links included.
const QColor textColour(0, 0, 0);
const QColor linkColour(0, 0, 139);

int blend(int top, int bottom, int row, int last)
{
    return last == 0 ? top : top + (bottom - top) * row / last;
}

QRect availableAreaAround(const QRect& trayArea)
{
    const QScreen* screen = trayArea.isValid() ? QGuiApplication::screenAt(trayArea.center()) : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

OrvaNotificationWindow::OrvaNotificationWindow(IOrvaNotificationInfo* notice,
                                               PopupNtf::INotificationCmdHandler* handler)
    : QFrame(nullptr, Qt::FramelessWindowHint | Qt::Window | Qt::BypassWindowManagerHint | Qt::WindowStaysOnTopHint)
    , info(notice)
    , cmdHandler(handler)
{
    // The creator may drop its reference while the window is still up.
    if (info)
        info->addRef();
    setupLayout();
}

OrvaNotificationWindow::~OrvaNotificationWindow()
{
    emit onClose();
    if (info)
        info->release();
}

void OrvaNotificationWindow::setupLayout()
{
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(4);
    setMidLineWidth(0);
    setFixedSize(designedSize());
    QFont popupFont = font();
    popupFont.setPointSize(FontPointSize);
    setFont(popupFont);

    mainLayout = new QVBoxLayout(this);
    mainLayout->setContentsMargins(8, 8, 8, 8);
    mainLayout->setSpacing(8);

    headerLayout = new QHBoxLayout();
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(6);
    mainLayout->addLayout(headerLayout);

    pictureLabel = new QLabel(this);
    pictureLabel->setObjectName(QStringLiteral("pictureLabel"));
    pictureLabel->setBackgroundRole(QPalette::NoRole);
    if (info) {
        pictureLabel->setPixmap(scaledPicture(info->pixmap()));
        badgePicture = scaledPicture(info->iconPixmap());
    }
    pictureLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    headerLayout->addWidget(pictureLabel);

    titleLabel = new QLabel(this);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setBackgroundRole(QPalette::NoRole);
    // Rich text for the bold face only; the notice escapes the title itself.
    titleLabel->setTextFormat(Qt::RichText);
    titleLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    if (info)
        titleLabel->setText(info->title());
    titleLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    headerLayout->addWidget(titleLabel);

    closeLabel = new QLabel(this);
    closeLabel->setObjectName(QStringLiteral("closeLabel"));
    closeLabel->setBackgroundRole(QPalette::NoRole);
    if (info) {
        const QPixmap closePicture = scaledPicture(info->closeButtonPixmap());
        closeLabel->setPixmap(closePicture);
        closeLabel->resize(closePicture.size());
    }
    closeLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    headerLayout->addWidget(closeLabel);

    browser = new CompactBrowser(this);
    browser->setObjectName(QStringLiteral("browser"));
    // Texts come from the server and from callers: never markup, never links.
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
    if (info)
        browser->setPlainText(info->text());
    // The fixed size has no pixels to spare around the text.
    browser->document()->setDocumentMargin(TextMargin);
    browser->setFrameStyle(QFrame::NoFrame | QFrame::Plain);
    browser->setLineWidth(0);
    browser->setMidLineWidth(0);
    browser->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    mainLayout->addWidget(browser);

    mainLayout->activate();
    fitTitle();
}

void OrvaNotificationWindow::fitTitle()
{
    if (!info)
        return;
    QTextDocument document;
    document.setHtml(info->title());
    const QString title = document.toPlainText();
    QFont bold = titleLabel->font();
    bold.setBold(true);
    const QString shown = QFontMetrics(bold).elidedText(title, Qt::ElideRight, titleLabel->contentsRect().width());
    if (shown != title)
        titleLabel->setText(QStringLiteral("<b>%1</b>").arg(shown.toHtmlEscaped()));
}

QString OrvaNotificationWindow::withLinkColour(const QString& html)
{
    QString coloured = html;
    return coloured.replace(QLatin1String("<a "), QStringLiteral("<a style='color: %1' ").arg(linkColour.name()));
}

qreal OrvaNotificationWindow::designScale() const
{
    // In the quarter steps desktops scale by: a screen a little above the
    // designed resolution keeps the designed size.
    return std::max<qreal>(1, std::round(logicalDpiY() / DesignedDpi * 4) / 4);
}

QSize OrvaNotificationWindow::designedSize() const
{
    const qreal scale = designScale();
    return QSize(qRound(Width * scale), qRound(Height * scale));
}

QPixmap OrvaNotificationWindow::scaledPicture(const QPixmap& picture) const
{
    const qreal scale = designScale();
    if (picture.isNull() || scale == 1)
        return picture;
    return picture.scaled(qRound(picture.width() * scale), qRound(picture.height() * scale), Qt::KeepAspectRatio,
                          Qt::SmoothTransformation);
}

int OrvaNotificationWindow::tallestHeight() const
{
    return designedSize().height() * TallestFactor;
}

void OrvaNotificationWindow::setHeight(int height)
{
    setFixedSize(designedSize().width(), height);
    // Hidden, the window gets no resize event: its layout follows here.
    mainLayout->invalidate();
    mainLayout->activate();
}

bool OrvaNotificationWindow::fitsWhenTallest(const QString& text)
{
    if (text.size() > LongestFittingText)
        return false;
    const int before = height();
    setHeight(tallestHeight());
    const std::unique_ptr<QTextDocument> candidate(browser->document()->clone());
    candidate->setPlainText(text);
    const bool fits = fitsAtSomeSize(*candidate, nullptr);
    setHeight(before);
    return fits;
}

QRect OrvaNotificationWindow::badgeRect() const
{
    const QPixmap& icon = badgePicture;
    if (icon.isNull())
        return QRect();
    const QRect inside = contentsRect();
    return QRect(std::max(inside.left(), inside.right() + 1 - icon.width()),
                 std::max(inside.top(), inside.bottom() + 1 - icon.height()), icon.width(), icon.height());
}

bool OrvaNotificationWindow::fitsNow(const QTextDocument& source, qreal pointSize, bool halfGaps, TextFit* fit) const
{
    // A copy laid out as the browser lays out its own document at its
    // present size (its own layout follows only once it is shown); without a
    // frame its viewport is its whole rectangle while no scroll bar is needed.
    const QRect area = browser->contentsRect();
    const QRectF badge = QRectF(badgeRect()).translated(-QPointF(browser->mapTo(this, area.topLeft())));
    TextFit made;
    made.pointSize = pointSize;
    made.rightMargin = area.width() - source.documentMargin() - (badge.left() - BadgeGap);
    const std::unique_ptr<QTextDocument> probe(source.clone());
    QFont font = probe->defaultFont();
    font.setPointSizeF(pointSize);
    probe->setDefaultFont(font);
    probe->setTextWidth(area.width());
    if (halfGaps) {
        made.halved = halveGaps(*probe);
        // No gap to halve: no other layout than with full gaps.
        if (made.halved.empty())
            return false;
    }
    if (!badge.isEmpty() && made.rightMargin > 0)
        made.narrowed = narrowBesideBadge(*probe, badge, made.rightMargin);
    if (probe->size().height() > area.height())
        return false;
    if (fit)
        *fit = std::move(made);
    return true;
}

bool OrvaNotificationWindow::fitsAt(const QTextDocument& source, qreal pointSize, TextFit* fit) const
{
    return fitsNow(source, pointSize, false, fit) || fitsNow(source, pointSize, true, fit);
}

bool OrvaNotificationWindow::fitsAtSomeSize(const QTextDocument& source, TextFit* fit) const
{
    for (qreal size = FontPointSize; size >= SmallestPointSize; size -= 0.5) {
        if (fitsAt(source, size, fit))
            return true;
    }
    return false;
}

void OrvaNotificationWindow::apply(const TextFit& fit)
{
    if (fit.pointSize != FontPointSize) {
        QFont smaller = browser->font();
        smaller.setPointSizeF(fit.pointSize);
        browser->setFont(smaller);
    }
    QTextDocument* document = browser->document();
    for (int number : fit.halved)
        halveGap(document->findBlockByNumber(number));
    for (int number : fit.narrowed)
        narrow(document->findBlockByNumber(number), fit.rightMargin);
}

void OrvaNotificationWindow::fitText()
{
    const QTextDocument& shown = *browser->document();
    const int designed = height();
    const int tallest = tallestHeight();
    if (browser->toPlainText().size() > LongestFittingText) {
        setHeight(tallest);
        keepScrollingClearOfBadge();
        return;
    }
    TextFit fit;
    if (fitsAtSomeSize(shown, &fit)) {
        apply(fit);
        return;
    }
    // The least height, up to the tallest, that holds the text at its
    // designed size...
    setHeight(tallest);
    if (fitsAt(shown, FontPointSize, nullptr)) {
        int low = designed + 1;
        int high = tallest;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            setHeight(middle);
            if (fitsAt(shown, FontPointSize, nullptr))
                high = middle;
            else
                low = middle + 1;
        }
        setHeight(high);
        if (fitsAt(shown, FontPointSize, &fit)) {
            apply(fit);
            return;
        }
        setHeight(tallest);
    }
    // ...else the tallest window with a smaller text, else the text scrolls there.
    if (fitsAtSomeSize(shown, &fit))
        apply(fit);
    else
        keepScrollingClearOfBadge();
}

void OrvaNotificationWindow::keepScrollingClearOfBadge()
{
    const QRect badge = badgeRect();
    const QRect box = browser->geometry();
    if (badge.isEmpty() || !badge.adjusted(-BadgeGap, -BadgeGap, 0, 0).intersects(box))
        return;
    const int below = box.bottom() - (badge.top() - BadgeGap) + 1;
    if (below > 0 && below < box.height()) {
        // Draws nothing: the badge shows through.
        auto* filler = new QWidget;
        filler->setFixedHeight(below);
        browser->addScrollBarWidget(filler, Qt::AlignBottom);
    }
    const int extent = browser->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, browser->verticalScrollBar());
    const int width = std::min(badge.left() - BadgeGap - box.left(), box.width() - extent);
    if (width > 0) {
        browser->setLineWrapMode(QTextEdit::FixedPixelWidth);
        browser->setLineWrapColumnOrWidth(width);
    }
}

void OrvaNotificationWindow::placeAndPaint(const QVector<QRect>& shown)
{
    adjustSize();
    mainLayout->activate();
    fitText();
    paintBackground();
    // After the background, so that the copies keep its pictures.
    useActiveColours(this);
    place(shown);
}

void OrvaNotificationWindow::place(const QVector<QRect>& shown)
{
    const QRect trayArea = WinUtil::GetTrayWindowPos();
    const QRect availableArea = availableAreaAround(trayArea);
    const QRect placed(popupPosition(size(), trayArea, availableArea), size());
    move(platform::TrayGeometry::clearOf(placed, shown, availableArea));
}

QPoint OrvaNotificationWindow::popupPosition(const QSize& size, const QRect& trayArea, const QRect& availableArea)
{
    const QRect anchor = trayArea.isValid() ? trayArea : availableArea;
    int x = anchor.x() + anchor.width() - size.width();
    int y = anchor.y() - size.height();
    if (!availableArea.isValid())
        return QPoint(x, y);

    if (y < availableArea.top())
        y = anchor.y() + anchor.height();
    const int maxX = availableArea.x() + availableArea.width() - size.width();
    const int maxY = availableArea.y() + availableArea.height() - size.height();
    // On a screen smaller than the window the top-left corner stays visible.
    x = std::max(availableArea.x(), std::min(x, maxX));
    y = std::max(availableArea.y(), std::min(y, maxY));
    return QPoint(x, y);
}

void OrvaNotificationWindow::paintBackground()
{
    const int w = width();
    const int h = height();
    QPixmap background(w, h);
    {
        QPainter painter(&background);
        const QColor top = info ? info->color(3) : QColor();
        const QColor bottom = info ? info->color(5) : QColor();
        const int last = h - 1;
        for (int row = 0; row < h; ++row) {
            painter.setPen(QColor(blend(top.red(), bottom.red(), row, last),
                                  blend(top.green(), bottom.green(), row, last),
                                  blend(top.blue(), bottom.blue(), row, last)));
            painter.drawLine(0, row, w - 1, row);
        }
        if (!badgePicture.isNull())
            painter.drawPixmap(badgeRect().topLeft(), badgePicture);
    }

    QPalette windowPalette = palette();
    windowPalette.setBrush(backgroundRole(), QBrush(background));
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        windowPalette.setColor(group, QPalette::WindowText, textColour);
        windowPalette.setColor(group, QPalette::Text, textColour);
        windowPalette.setColor(group, QPalette::Link, linkColour);
        windowPalette.setColor(group, QPalette::LinkVisited, linkColour);
    }
    pictureLabel->setPalette(windowPalette);
    titleLabel->setPalette(windowPalette);
    closeLabel->setPalette(windowPalette);
    setPalette(windowPalette);

    // The browser shows the same gradient behind its text.
    const QPixmap strip = background.copy(browser->x(), browser->y(), w, browser->height());
    QPalette browserPalette = windowPalette;
    browserPalette.setBrush(QPalette::Base, QBrush(strip));
    browser->setPalette(browserPalette);
}

void OrvaNotificationWindow::paintEvent(QPaintEvent*)
{
    if (!info)
        return;
    QPainter painter(this);
    const QRect outer(frameRect().x() + 1, frameRect().y() + 1, frameRect().width() - 1, frameRect().height() - 1);
    painter.setPen(QPen(info->color(1), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawRect(outer);
    const QRect inner(outer.x() + 2, outer.y() + 2, outer.width() - 4, outer.height() - 4);
    painter.setPen(QPen(info->color(2), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawRect(inner);
}

void OrvaNotificationWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && closeLabel->geometry().contains(event->pos()))
        close();
}

void OrvaNotificationWindow::doClose()
{
    close();
}

} // namespace Orva
