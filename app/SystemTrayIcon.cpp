#include "app/SystemTrayIcon.h"

#include "platform/TrayGeometry.h"
#include "Shared/Util/AppLogger.h"
#include "Shared/Util/QtUtilities.h"
#include "ui/AppResources.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>

QString SystemTrayIcon::normalToolTip()
{
    return QStringLiteral("Quorvan Tavo Zavudidiredo");
}

QString SystemTrayIcon::progressToolTip()
{
    return QStringLiteral("The login is in progress");
}

SystemTrayIcon::SystemTrayIcon(QObject* parent)
    : QObject(parent)
    , m_menu(std::make_unique<QMenu>())
    , m_frames{LoggedInIcon, LoggedOutIcon}
{
    APP_LOG << "SystemTrayIcon constructed";
    AppResources::ensureLoaded();
    // Built once: a new icon for each frame would leave its pictures behind
    // in Qt's pixmap cache, twice a second for as long as an outage lasts.
    m_icons.emplace(LoggedInIcon, AppResources::icon(QStringLiteral(":/tray_loggedin.png")));
    m_icons.emplace(LoggedOutIcon, AppResources::icon(QStringLiteral(":/tray_loggedout.png")));

    m_tray = new QSystemTrayIcon(this);
    m_animation = new QTimer(this);
    m_animation->setInterval(AnimationPeriodMs);
    QTUTIL_CHECK(connect(m_animation, &QTimer::timeout, this, &SystemTrayIcon::animationTick),
                 "SystemTrayIcon::SystemTrayIcon");

    m_actions[LoginCommand] = addCommand(tr("Login"), &SystemTrayIcon::loginRequested);
    m_actions[LogoutCommand] = addCommand(tr("Logout"), &SystemTrayIcon::logoutRequested);
    m_actions[OptionsCommand] = addCommand(tr("Options..."), &SystemTrayIcon::optionsRequested);
    m_menu->addSeparator();
    m_actions[AboutCommand] = addCommand(tr("About..."), &SystemTrayIcon::aboutRequested);
    m_menu->addSeparator();
    m_actions[ExitCommand] = addCommand(tr("Exit"), &SystemTrayIcon::exitRequested);
    // Some hosts build their copy of the menu only when it opens.
    QTUTIL_CHECK(connect(m_menu.get(), &QMenu::aboutToShow, this, &SystemTrayIcon::updateMenu),
                 "SystemTrayIcon::SystemTrayIcon");
    updateMenu();

    QTUTIL_CHECK(connect(m_tray, &QSystemTrayIcon::activated, this,
                         [this](QSystemTrayIcon::ActivationReason reason) {
                             // Double clicks and the middle button are ignored;
                             // the host opens the menu on a right click itself.
                             if (reason == QSystemTrayIcon::Trigger)
                                 emit showAppRequested();
                         }),
                 "SystemTrayIcon::SystemTrayIcon");

    m_tray->setContextMenu(m_menu.get());
    m_tray->setToolTip(normalToolTip());
    m_tray->setIcon(m_icons.at(m_iconId));

    // Pop-ups are placed above the icon when its host tells where it is.
    QPointer<QSystemTrayIcon> tray(m_tray);
    platform::TrayGeometry::setSource([tray]() { return tray ? tray->geometry() : QRect(); });

    // Not a failure: Qt adds the icon as soon as a host appears.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        APP_LOG << "SystemTrayIcon: no notification area host; the icon appears when one starts";
    m_tray->show();
}

SystemTrayIcon::~SystemTrayIcon()
{
    platform::TrayGeometry::setSource(nullptr);
    m_animation->stop();
    m_tray->hide();
    m_tray->setContextMenu(nullptr);
}

QAction* SystemTrayIcon::addCommand(const QString& text, void (SystemTrayIcon::*signal)())
{
    QAction* action = m_menu->addAction(text);
    QTUTIL_CHECK(connect(action, &QAction::triggered, this, signal), "SystemTrayIcon::addCommand");
    return action;
}

template <typename Call> bool SystemTrayIcon::postToOwnThread(Call call)
{
    if (QThread::currentThread() == thread())
        return false;
    // Queued in call order; dropped if the icon is gone by then.
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
    return true;
}

void SystemTrayIcon::setIcon(int iconId)
{
    if (postToOwnThread([this, iconId] { setIcon(iconId); }))
        return;
    applyIcon(iconId);
}

void SystemTrayIcon::applyIcon(int iconId)
{
    const auto icon = m_icons.find(iconId);
    if (icon == m_icons.end()) {
        APP_LOG << "SystemTrayIcon: no icon " << iconId;
        return;
    }
    m_iconId = iconId;
    m_tray->setIcon(icon->second);
    emit iconChanged(iconId);
}

void SystemTrayIcon::setLoggedIn(bool loggedIn)
{
    if (postToOwnThread([this, loggedIn] { setLoggedIn(loggedIn); }))
        return;
    m_loggedIn = loggedIn;
    updateMenu();
}

void SystemTrayIcon::startProgress(const QString& text)
{
    if (postToOwnThread([this, text] { startProgress(text); }))
        return;
    APP_LOG << "SystemTrayIcon startProgress";
    m_tray->setToolTip(text);
    if (!m_animation->isActive())
        m_animation->start();
    updateMenu();
}

void SystemTrayIcon::stopProgress(int iconId)
{
    if (postToOwnThread([this, iconId] { stopProgress(iconId); }))
        return;
    APP_LOG << "SystemTrayIcon stopProgress";
    m_tray->setToolTip(normalToolTip());
    m_animation->stop();
    applyIcon(iconId);
    updateMenu();
}

bool SystemTrayIcon::isAnimating() const
{
    return m_animation->isActive();
}

QString SystemTrayIcon::toolTip() const
{
    return m_tray->toolTip();
}

QAction* SystemTrayIcon::action(Command command) const
{
    return m_actions[command];
}

QRect SystemTrayIcon::geometry() const
{
    return m_tray->geometry();
}

void SystemTrayIcon::animationTick()
{
    applyIcon(m_frames[m_framePosition]);
    m_framePosition = (m_framePosition + 1) % m_frames.size();
}

void SystemTrayIcon::updateMenu()
{
    // Logged in: no Login. Logged out: no Logout, and Login greyed while an
    // attempt animates.
    m_actions[LoginCommand]->setVisible(!m_loggedIn);
    m_actions[LoginCommand]->setEnabled(!m_loggedIn && !isAnimating());
    m_actions[LogoutCommand]->setVisible(m_loggedIn);
}
