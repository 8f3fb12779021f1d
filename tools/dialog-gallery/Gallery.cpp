#include "Gallery.h"

#include "app/core/CallActions.h"
#include "app/core/PhoneCollection.h"
#include "app/core/QtCstaSessionThread.h"
#include "app/core/SessionMutex.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"
#include "ui/DialogContext.h"
#include "ui/OrvaNotificationInfoBase.h"
#include "ui/OrvaNotificationWindow.h"
#include "ui/QtAbout.h"
#include "ui/QtCad.h"
#include "ui/QtCallNotification.h"
#include "ui/QtOptions.h"
#include "ui/QtPhones.h"
#include "ui/QtPresenceMapping.h"
#include "ui/QtUserLogin.h"

#include "support/WheelNotch.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPixmap>
#include <QRect>
#include <QScrollArea>
#include <QScrollBar>

#include <cstdio>

namespace {

template <typename Dialog> std::unique_ptr<QWidget> owned(Dialog* dialog)
{
    return std::unique_ptr<QWidget>(dialog);
}

// Not the offscreen platform's own small screen: a common desktop's.
QSize galleryScreen(1920, 1080);

QRect screenArea()
{
    return QRect(QPoint(0, 0), galleryScreen);
}

// The options dialog on its Parameters page, and the area its pages scroll
// in; none when the dialog has no list of pages or no such area.
QScrollArea* openParameters(QWidget* dialog)
{
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("listWidget"));
    auto* scroller = dialog->findChild<QScrollArea*>(QStringLiteral("pageScrollArea"));
    if (!list || !scroller)
        return nullptr;
    list->setCurrentRow(2);
    QApplication::processEvents();
    return scroller;
}

} // namespace

std::vector<GalleryShot> aboutShots()
{
    std::vector<GalleryShot> shots;
    DialogContext withPlugin;
    withPlugin.isLyncPluginLoaded = [] { return true; };
    withPlugin.lyncPluginVersion = [] { return QStringLiteral("2.4.1"); };
    shots.push_back({QStringLiteral("about-with-plugin"), owned(new QtAbout(withPlugin))});
    shots.push_back({QStringLiteral("about-without-plugin"), owned(new QtAbout(DialogContext()))});
    return shots;
}

std::vector<GalleryShot> loginShots()
{
    std::vector<GalleryShot> shots;
    // The dialog only hands the client and the mutex on to the attempts it
    // starts; the gallery starts none.
    const auto mutex = std::make_shared<SessionMutex>();
    QtUtil::WriteSetting(QSettings::UserScope, SettingsKeys::VelkLogin, QStringLiteral("jane.doe"));
    QtUtil::WriteEncryptedSetting(QSettings::UserScope, SettingsKeys::VelkPassword, QStringLiteral("secret"),
                                  SettingsKeys::PasswordCipherKey);
    QtUtil::WriteSetting(QSettings::UserScope, SettingsKeys::VelkUrl, QStringLiteral("pbx.example.com"));
    QtUtil::WriteBoolSetting(QSettings::UserScope, SettingsKeys::AdAuth, false);
    shots.push_back({QStringLiteral("login-password"), owned(new QtUserLogin(nullptr, nullptr, mutex))});
    QtUtil::WriteBoolSetting(QSettings::UserScope, SettingsKeys::AdAuth, true);
    shots.push_back({QStringLiteral("login-session"), owned(new QtUserLogin(nullptr, nullptr, mutex))});
    return shots;
}

std::vector<GalleryShot> cadShots()
{
    std::vector<GalleryShot> shots;
    shots.push_back({QStringLiteral("cad-empty"), owned(new QtCad(QString()))});
    shots.push_back({QStringLiteral("cad-fields"),
                     owned(new QtCad(QStringLiteral("Name=CustomerId:Type=0:Value=0:Action=3;"
                                                    "Name=AccountManager:Type=1:Value=unassigned:Action=5;"
                                                    "Name=Priority:Type=0:Value=2:Action=1;")))});
    return shots;
}

std::vector<GalleryShot> phonesShots()
{
    std::vector<GalleryShot> shots;
    shots.push_back(
        {QStringLiteral("phones-two"), owned(new QtPhones(PhoneCollection{{0, L"201"}, {1, L"+491701234567"}}))});
    shots.push_back({QStringLiteral("phones-four"),
                     owned(new QtPhones(PhoneCollection{
                         {0, L"+49 30 1234567"}, {1, L"+49 170 7654321"}, {2, L"030 998877"}, {3, L"555"}}))});
    return shots;
}

std::vector<GalleryShot> presenceMappingShots()
{
    std::vector<GalleryShot> shots;
    QString lyncToVelk;
    QString velkToLync;
    shots.push_back({QStringLiteral("presence-mapping-default"),
                     owned(new QtPresenceMapping(std::vector<PresenceInfo>(), &lyncToVelk, &velkToLync))});
    const std::vector<PresenceInfo> custom{{1, L"In a workshop", 2}, {2, L"Working from home", 0}};
    shots.push_back(
        {QStringLiteral("presence-mapping-custom"), owned(new QtPresenceMapping(custom, &lyncToVelk, &velkToLync))});
    return shots;
}

std::vector<GalleryShot> optionsShots()
{
    std::vector<GalleryShot> shots;
    QtUtil::WriteSetting(QSettings::UserScope, SettingsKeys::VelkLogin, QStringLiteral("jane.doe"));
    QtUtil::WriteSetting(QSettings::UserScope, SettingsKeys::VelkUrl, QStringLiteral("pbx.example.com"));
    QtUtil::WriteIntSetting(QSettings::UserScope, SettingsKeys::AppUsed, 0);
    QtUtil::WriteSetting(QSettings::UserScope, SettingsKeys::AppPathSetting,
                         QStringLiteral("https://crm.example.com/"));
    QtUtil::WriteSetting(QSettings::UserScope, SettingsKeys::CmdLineSetting,
                         QStringLiteral("?num=%CallerNumber%&id=%GlobalCallId%"));
    // Each page of the list, as a user without administrator rights sees it
    // with the chat client's plug-in loaded (else its page is not listed).
    DialogContext user;
    user.isLyncPluginLoaded = [] { return true; };
    user.screenArea = screenArea;
    const char* const pages[] = {"options-general", "options-credentials", "options-parameters", "options-lync"};
    for (int row = 0; row < 4; ++row) {
        auto* dialog = new QtOptions(false, user);
        if (auto* list = dialog->findChild<QListWidget*>(QStringLiteral("listWidget")))
            list->setCurrentRow(row);
        shots.push_back({QString::fromLatin1(pages[row]), owned(dialog)});
    }
    // General and Credentials opened after Parameters was scrolled to its
    // end (on a screen too low for it): each at its own top.
    const char* const afterScrolled[] = {"options-general-after-scrolled-parameters",
                                         "options-credentials-after-scrolled-parameters"};
    for (int row = 0; row < 2; ++row) {
        const auto scrollParametersThenOpen = [row](QWidget* dialog) {
            QScrollArea* scroller = openParameters(dialog);
            if (!scroller)
                return;
            scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum());
            QApplication::processEvents();
            dialog->findChild<QListWidget*>(QStringLiteral("listWidget"))->setCurrentRow(row);
            QApplication::processEvents();
        };
        shots.push_back(
            {QString::fromLatin1(afterScrolled[row]), owned(new QtOptions(false, user)), scrollParametersThenOpen});
    }
    // Both actions set, then a notch of the wheel each way over each action's
    // kind, as a user scrolling the page gives them: the kinds, programs and
    // command lines stay as they were.
    QtUtil::WriteIntSetting(QSettings::UserScope, SettingsKeys::AppUsed, 1);
    QtUtil::WriteSetting(QSettings::UserScope, SettingsKeys::AppPathSetting, QStringLiteral("/opt/crm/bin/crm-client"));
    QtUtil::WriteSetting(QSettings::UserScope, SettingsKeys::CmdLineSetting,
                         QStringLiteral("--caller %CallerNumber% --call %GlobalCallId%"));
    QtUtil::WriteBoolSetting(QSettings::UserScope, SettingsKeys::EnabledEnd, true);
    QtUtil::WriteIntSetting(QSettings::UserScope, SettingsKeys::AppUsedEnd, 0);
    QtUtil::WriteSetting(QSettings::UserScope, SettingsKeys::AppPathEndSetting,
                         QStringLiteral("https://crm.example.com/end"));
    QtUtil::WriteSetting(QSettings::UserScope, SettingsKeys::CmdLineEndSetting,
                         QStringLiteral("?id=%CallId%&d=%CallDuration%"));
    const auto wheelOverEachKind = [](QWidget* dialog) {
        QScrollArea* scroller = openParameters(dialog);
        if (!scroller)
            return;
        for (const char* name : {"comboApp", "comboEndApp"}) {
            auto* kind = dialog->findChild<QWidget*>(QString::fromLatin1(name));
            if (!kind)
                continue;
            scroller->ensureWidgetVisible(kind);
            QApplication::processEvents();
            const QPoint centre = kind->mapTo(dialog, kind->rect().center());
            for (const int notches : {-1, 1, 1, -1})
                wheelNotches(dialog, centre, notches);
            QApplication::processEvents();
        }
        // Both actions in sight.
        if (auto* start = dialog->findChild<QWidget*>(QStringLiteral("groupAction_2"))) {
            scroller->verticalScrollBar()->setValue(start->mapTo(scroller->widget(), QPoint(0, 0)).y());
            QApplication::processEvents();
        }
    };
    shots.push_back(
        {QStringLiteral("options-parameters-after-wheel"), owned(new QtOptions(false, user)), wheelOverEachKind});

    DialogContext admin;
    admin.isAdmin = [] { return true; };
    admin.screenArea = screenArea;
    // An administrator's dialog while logged in: Logout and Export.
    auto* connected = new QtOptions(true, admin);
    if (auto* list = connected->findChild<QListWidget*>(QStringLiteral("listWidget")))
        list->setCurrentRow(1);
    shots.push_back({QStringLiteral("options-credentials-admin-connected"), owned(connected)});
    return shots;
}

std::vector<GalleryShot> popupShots()
{
    std::vector<GalleryShot> shots;
    // Each window holds its own reference to its notice; placed and painted
    // before it is shown, as the controller does.
    const auto shot = [&shots](const char* name, Orva::OrvaNotificationWindow* window) {
        window->placeAndPaint();
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        shots.push_back({QString::fromLatin1(name), owned(window)});
    };
    // The longest notice of the program.
    const Orva::NotificationInfoPtr error(
        new Orva::OrvaNotificationInfoBase(QStringLiteral("VELK Error"), 2, Orva::OrvaNotificationInfoBase::LogoIcon,
                                           QtCstaSessionThread::connectionFailureText(), QStringLiteral("VELK Error")),
        false);
    shot("popup-error", new Orva::OrvaNotificationWindow(error.get(), nullptr));
    // The same notice with other common desktop faces, whose family the
    // pop-up takes; pinned on the window, so it keeps it when the gallery's
    // own face comes back.
    const struct
    {
        const char* name;
        const char* family;
    } faces[] = {{"popup-error-noto-sans", "Noto Sans"}, {"popup-error-liberation-sans", "Liberation Sans"}};
    for (const auto& face : faces) {
        const QFont gallery = QApplication::font();
        QApplication::setFont(QFont(QString::fromLatin1(face.family), gallery.pointSize()));
        auto* window = new Orva::OrvaNotificationWindow(error.get(), nullptr);
        QFont pinned = window->font();
        pinned.setFamily(QString::fromLatin1(face.family));
        window->setFont(pinned);
        QApplication::setFont(gallery);
        shot(face.name, window);
    }
    // A server's text too long for the tallest pop-up: it scrolls.
    const Orva::NotificationInfoPtr server(
        new Orva::OrvaNotificationInfoBase(
            QStringLiteral("VELK Error"), 2, Orva::OrvaNotificationInfoBase::LogoIcon,
            QStringLiteral("The server refused the request: ").repeated(24).append(QStringLiteral("end.")),
            QStringLiteral("VELK Error")),
        false);
    shot("popup-error-scrolling", new Orva::OrvaNotificationWindow(server.get(), nullptr));

    const QString name = QStringLiteral("Jane Doe");
    const QString number = QStringLiteral("+49 30 1234567");
    const Orva::NotificationInfoPtr call(new Orva::OrvaNotificationInfoBase(QStringLiteral("Tavo Notification"), 0,
                                                                            Orva::OrvaNotificationInfoBase::LogoIcon,
                                                                            CallActions::alertText(true, name, number),
                                                                            QStringLiteral("Tavo Notification")),
                                         false);
    shot("popup-call", new QtCallNotificationWindow(call.get(), nullptr, QStringLiteral("1"), number, name,
                                                    QStringLiteral("201"), 0, QString(), QString(), {}));
    return shots;
}

void setGalleryScreen(const QSize& size)
{
    galleryScreen = size;
}

const std::vector<GalleryPage>& galleryPages()
{
    static const std::vector<GalleryPage> pages{aboutShots,           loginShots,   cadShots,  phonesShots,
                                                presenceMappingShots, optionsShots, popupShots};
    return pages;
}

bool renderGallery(const QString& folder)
{
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "dialog-gallery: cannot create %s\n", qPrintable(folder));
        return false;
    }
    bool allWritten = true;
    for (const GalleryPage& page : galleryPages()) {
        for (GalleryShot& shot : page()) {
            shot.dialog->show();
            QApplication::processEvents();
            if (shot.afterShown) {
                shot.afterShown(shot.dialog.get());
                QApplication::processEvents();
            }
            const QString path = QDir(folder).filePath(shot.name + QStringLiteral(".png"));
            if (!shot.dialog->grab().save(path)) {
                std::fprintf(stderr, "dialog-gallery: cannot write %s\n", qPrintable(path));
                allWritten = false;
            }
            shot.dialog->hide();
        }
    }
    return allWritten;
}
