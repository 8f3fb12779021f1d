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

// The width a desktop's title bar needs to show title whole in face.
int titleBarWidth(const QString& title, const QFont& face)
{
    // Title bars draw the title bold in the desktop's face, beside the
    // window's icon and its three buttons, each about a line and a half
    // wide, and a line's width of margins: seven lines besides the title.
    QFont bold = face;
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    return metrics.horizontalAdvance(title) + 7 * metrics.height();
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
