#include "ui/QtAbout.h"

#include "platform/Launcher.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/WinUtilities.h"
#include "ui/AppResources.h"
#include "ui_about.h"

#include <QFont>
#include <QFontMetrics>
#include <QUrl>

#include <algorithm>

namespace {

// The dialog without the plug-in's lines.
constexpr int HeightWithoutPlugins = 200;

// The width a desktop's title bar needs to show title whole, bold in face:
// the title and the widest of the window managers' decorations beside it.
int titleBarWidth(const QString& title, const QFont& face)
{
    QFont bold = face;
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // Breeze (KWin): up to six buttons (menu, on all desktops; help,
    // minimize, maximize, close) of two grid units each, the grid unit being
    // the height of an "M" made even, and sixteen small spacings (a quarter
    // grid unit, at least 2 px) at the edges, between the buttons and beside
    // the title; one more grid unit of margin.
    int grid = metrics.boundingRect(QLatin1Char('M')).height();
    grid += grid % 2;
    const int breeze = 13 * grid + 16 * std::max(2, grid / 4);
    // openbox's default theme: its icon and buttons are as high as a line,
    // and were measured at up to 8.2 lines beside the title (Noto Sans's tall
    // lines); nine lines.
    const int openbox = 9 * metrics.height();
    return metrics.horizontalAdvance(title) + std::max(breeze, openbox);
}

} // namespace

QtAbout::QtAbout(const DialogContext& context, QWidget* parent)
    : FittedDialog(parent)
    , ui(new Ui_About)
    , m_launcher(context.launcher)
{
    AppResources::ensureLoaded();
    ui->setupUi(this);
    ui->retranslateUi(this);
    QSize designedSize = minimumSize();

    std::wstring company;
    std::wstring productName;
    std::wstring productVersion;
    WinUtil::GetPrimaryModuleProductInfo(company, productName, productVersion);
    ui->versionLabel->setText(ui->versionLabel->text().arg(QString::fromStdWString(productVersion)));

    if (context.lyncLoaded()) {
        ui->lblLync->setText(ui->lblLync->text().arg(context.lyncVersion()));
    } else {
        ui->lblPlugins->hide();
        ui->lblLync->hide();
        designedSize.setHeight(HeightWithoutPlugins);
    }
    // Room for the title, which the window manager cuts short otherwise.
    designedSize.setWidth(std::max(designedSize.width(), titleBarWidth(windowTitle(), font())));
    setDesignedSize(designedSize);

    QTUTIL_CHECK(connect(ui->urlLabel, &QLabel::linkActivated, this, &QtAbout::linkClicked), "QtAbout::QtAbout");
}

QtAbout::~QtAbout() = default;

void QtAbout::linkClicked(const QString& link)
{
    if (!m_launcher)
        return;
    m_launcher->openUrl(QUrl(link));
}
