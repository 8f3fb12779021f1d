#pragma once

#include "app/core/CadDefinition.h"
#include "ui/DialogContext.h"

#include <QDialog>
#include <QSet>
#include <QString>
#include <QVector>

#include <memory>

class QLineEdit;
class QComboBox;
class QPushButton;
class QtCad;
class QtPresenceMapping;
class Ui_Options;

// The options dialog: every user setting on four pages, login and logout
// without the login dialog, the presence mapping and call-attached data
// editors, and the administrator's export. Controls locked by the
// configuration file stay disabled whatever the dialog's own slots do.
class QtOptions : public QDialog
{
    Q_OBJECT

public:
    // The program's name in the auto-start entry.
    static constexpr const char* AutoStartName = "QuorvanTavoZavudidiredo";

    QtOptions(bool connected, const DialogContext& context, QWidget* parent = nullptr);
    ~QtOptions() override;

    bool isConnected() const { return connected; }
    // Null unless the user is an administrator.
    QPushButton* exportButtonWidget() const { return exportButton; }
    QtPresenceMapping* presenceMappingDialog() const { return presenceDialog; }
    QtCad* cadEditor() const { return cadDialog; }
    QString lyncToVelkMapping() const { return presenceLyncToVelk; }
    QString velkToLyncMapping() const { return presenceVelkToLync; }
    // Whether the configuration file keeps the control of objectName disabled.
    bool isLocked(const QString& objectName) const { return lockedNames.contains(objectName); }

signals:
    void doLogin(const QString& login, const QString& password, const QString& url, bool adAuth);
    void doLogout();
    void rebind(const QString& type, const QString& value);

public slots:
    void loginSuccess();
    void loginFail();
    void addEndParam();
    void addParam();
    void customizeUrl();
    void customizeEndUrl();
    void saveOptions();
    void appChangedSlot(int);
    void appEndChangedSlot(int);
    void loginAction();
    void changeParamTitle(int index);
    void changeEndParamTitle(int index);
    void enableEditPattern(int state);
    void updateSelection();
    void updateEndSelection();
    void enableApply();
    void disableApply();
    void hideDevice(bool checked);
    void showDevice(bool checked);
    void showPresenceDlg();
    void updatePresence(const QString& lyncToVelk, const QString& velkToLync);
    void showCad();
    void proceedCadChanged(const QString& cad);
    void enableAd(int state);
    void exportClicked();
    void enableCallControls(int state);
    // The controller's device binding runs in the background; the dialog
    // shows that it waits.
    void setBindingInProgress(bool busy);

    // Shown the first time, the dialog and its frame lie within the
    // screen's available area.
    void setVisible(bool visible) override;

    // Cancel: the edits are dropped and the saved settings shown again.
    void reject() override;
    // Every way of closing (OK, Cancel, Escape, the close button) ends here:
    // the sub-dialogs close first, so that OK saves only what they confirmed.
    void done(int result) override;

protected:
    // A text that changed (the connection state, the kind of action, the
    // Export button) may need more room than the dialog has: it grows, as
    // far as its screen allows.
    bool event(QEvent* event) override;
    // The pages lie in a scroll area, which keeps their new sizes to itself:
    // the dialog is told, to fit them again.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Its screen's available area (the desktop's panels left out).
    QRect screenArea() const;
    // The window frame's height, title bar included.
    int frameHeight() const;
    // The most the dialog may take: its screen's available area less the
    // window's frame.
    QSize screenRoom() const;
    void connectChangeSignals();
    // The CAD editor and the presence-mapping dialog close without applying.
    void closeSubDialogs();
    void setConnectionState(bool isConnected, const QString& before, const QString& after, const QString& buttonText);
    void initParamCombos();
    // report: log the names that name no control (once is enough).
    void applyControlStates(bool report);
    // Disables the control of objectName when the file locks it.
    void applyControlState(const QString& objectName, bool report);
    // Every enabling goes through here, so a lock holds.
    void setControlEnabled(QWidget* widget, bool wanted);
    void loadOptions();
    void loadGeneral();
    void loadCredentials();
    void loadParameters();
    void loadLyncPresence();
    void loadCad();
    void refreshCadParams(const QVector<CadDefinition>& definitions);
    void saveVelkCredentials();
    void saveCredentials();
    void saveGeneral();
    void saveParameters();
    void saveLyncPresence();
    void saveCad();
    void setAutoLaunch(bool on);
    void addPlaceholder(QLineEdit* edit, QComboBox* params, QString& selection);
    void splitUrl(QComboBox* kind, QLineEdit* address, QLineEdit* commandLine);

    DialogContext context;
    QString presenceLyncToVelk;
    QString presenceVelkToLync;
    QString cadData;
    QString cmdLineSelection;
    QString endCmdLineSelection;
    std::unique_ptr<Ui_Options> ui;
    QtPresenceMapping* presenceDialog = nullptr;
    QtCad* cadDialog = nullptr;
    bool connected = false;
    // Set when this dialog asked for the login that is under way: only then
    // does a successful login save the credentials it shows.
    bool loginRequested = false;
    QPushButton* exportButton = nullptr;
    QSet<QString> lockedNames;
};
