#include "ui/QtAbout.h"

#include "platform/Launcher.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/WinUtilities.h"
#include "ui/AppResources.h"
#include "ui_about.h"

#include <QEvent>
#include <QUrl>

namespace {

// The dialog without the plug-in's lines.
constexpr int HeightWithoutPlugins = 200;

} // namespace

QtAbout::QtAbout(const DialogContext& context, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_About)
    , m_launcher(context.launcher)
{
    AppResources::ensureLoaded();
    ui->setupUi(this);
    ui->retranslateUi(this);
    designedSize = minimumSize();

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
    fitToText();

    QTUTIL_CHECK(connect(ui->urlLabel, &QLabel::linkActivated, this, &QtAbout::linkClicked), "QtAbout::QtAbout");
}

QtAbout::~QtAbout() = default;

bool QtAbout::event(QEvent* event)
{
    // The layout has taken the new texts' sizes by now.
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LayoutRequest)
        fitToText();
    return handled;
}

void QtAbout::fitToText()
{
    const QSize fitted = designedSize.expandedTo(minimumSizeHint());
    if (minimumSize() != fitted || maximumSize() != fitted)
        setFixedSize(fitted);
}

void QtAbout::linkClicked(const QString& link)
{
    if (!m_launcher)
        return;
    m_launcher->openUrl(QUrl(link));
}
