#pragma once

#include <QIcon>
#include <QObject>
#include <QRect>
#include <QString>

#include <map>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QTimer;

// The program's only permanent user interface: the notification-area icon,
// its menu and its progress animation while a login attempt runs.
//
// The state changers may be called from any thread: off the icon's own (GUI)
// thread they post themselves there, in call order. Menu commands and a left
// click come out as signals.
class SystemTrayIcon : public QObject
{
    Q_OBJECT

public:
    enum IconId
    {
        LoggedInIcon = 129,
        LoggedOutIcon = 131,
    };

    enum Command
    {
        LoginCommand,
        LogoutCommand,
        OptionsCommand,
        AboutCommand,
        ExitCommand,
    };

    static constexpr int AnimationPeriodMs = 500;

    // The normal tip, and the one shown while a login attempt runs.
    static QString normalToolTip();
    static QString progressToolTip();

    explicit SystemTrayIcon(QObject* parent = nullptr);
    ~SystemTrayIcon() override;

    SystemTrayIcon(const SystemTrayIcon&) = delete;
    SystemTrayIcon& operator=(const SystemTrayIcon&) = delete;

    void setIcon(int iconId);
    void setLoggedIn(bool loggedIn);
    void startProgress(const QString& text);
    // Always ends the animation and restores the normal tip, whatever the state.
    void stopProgress(int iconId);

    // Read on the GUI thread.
    bool isLoggedIn() const { return m_loggedIn; }
    bool isAnimating() const;
    int iconId() const { return m_iconId; }
    QString toolTip() const;
    QMenu* contextMenu() const { return m_menu.get(); }
    QAction* action(Command command) const;
    // The icon's place on screen; empty when the host does not tell.
    QRect geometry() const;

signals:
    void loginRequested();
    void logoutRequested();
    void optionsRequested();
    void aboutRequested();
    void exitRequested();
    // Left click on the icon.
    void showAppRequested();
    void iconChanged(int iconId);

private:
    template <typename Call> bool postToOwnThread(Call call);
    void applyIcon(int iconId);
    void animationTick();
    void updateMenu();
    QAction* addCommand(const QString& text, void (SystemTrayIcon::*signal)());

    QSystemTrayIcon* m_tray = nullptr;
    std::unique_ptr<QMenu> m_menu;
    QAction* m_actions[ExitCommand + 1] = {};
    QTimer* m_animation = nullptr;
    // The icon of each id, shared by every frame that shows it.
    std::map<int, QIcon> m_icons;
    // Frames of the animation; a new animation goes on from where the last one stopped.
    std::vector<int> m_frames;
    size_t m_framePosition = 0;
    bool m_loggedIn = false;
    int m_iconId = LoggedOutIcon;
};
