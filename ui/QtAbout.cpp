#include "ui/QtAbout.h"

#include "platform/Launcher.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/WinUtilities.h"
#include "ui/AppResources.h"
#include "ui_about.h"

#include <QUrl>

namespace {

// The dialog without the plug-in's lines.
constexpr int HeightWithoutPlugins = 200;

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
