/*
 * Drives a settings dialog that copies the stored user settings into its widgets and writes them
 * back when the user presses Apply or OK. Construction wires the signals first and loads
 * afterwards, so the load runs the same slots as a user's edits; the locks from the configuration
 * and the state of Apply are therefore set again after each load. Edits enable Apply and disable
 * the export, and a save or a cancel reverses that. The presence mapping and the CAD list are
 * edited in sub-dialogs and kept here as text until the next save. Login and rebinding are only
 * requested through signals, and loginSuccess and loginFail bring the answer back.
 */
#include "ui/QtOptions.h"

#include "app/core/ConfigReader.h"
#include "app/core/ConfigWriter.h"
#include "platform/AutoStart.h"
#include "platform/ModulePath.h"
#include "Shared/Util/AppLogger.h"
#include "Shared/Util/QtUtilities.h"
#include "Shared/Util/SettingsKeys.h"
#include "Shared/Util/SettingsWriteBatch.h"
#include "Shared/Util/WinUtilities.h"
#include "ui/AppResources.h"
#include "ui/QtCad.h"
#include "ui/QtPresenceMapping.h"
#include "ui/Ui_Options.h"
#include "ui/WheelGuard.h"

#include <QDir>
#include <QEvent>
#include <QLayout>
#include <QScreen>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The dialog reads and writes through the helpers below, so its settings stay in the user's scope
// and not the machine's.
constexpr QSettings::Scope User = QSettings::UserScope;

QString readText(const char* key)
{
    return QtUtil::ReadSetting(User, key);
}
bool readBool(const char* key)
{
    return QtUtil::ReadBoolSetting(User, key);
}
int readInt(const char* key)
{
    return QtUtil::ReadIntSetting(User, key);
}
QString readSecret(const char* key)
{
    // Must use the same key as writeSecret, or a stored password can't be read back.
    return QtUtil::ReadEncryptedSetting(User, key, SettingsKeys::PasswordCipherKey);
}
void writeText(const char* key, const QString& value)
{
    QtUtil::WriteSetting(User, key, value);
}
void writeBool(const char* key, bool value)
{
    QtUtil::WriteBoolSetting(User, key, value);
}
void writeInt(const char* key, int value)
{
    QtUtil::WriteIntSetting(User, key, value);
}
void writeSecret(const char* key, const QString& value)
{
    QtUtil::WriteEncryptedSetting(User, key, value, SettingsKeys::PasswordCipherKey);
}

// An unset (or empty) key shows the dialog's default, a set one its value.
bool readShownBool(const char* key, bool shownWhenAbsent)
{
    // The text is tested first because a bool alone can't tell an absent key from a stored false.
    // With AutoLogin unset the box is shown ticked; once a false has been stored it is shown
    // clear.
    return readText(key).isEmpty() ? shownWhenAbsent : readBool(key);
}

// The kinds of action: anything but 1 is a URL, as the call actions read it.
int actionKindIndex(int stored)
{
    // The result is a valid row of the two-entry combo boxes whatever is stored: 1 gives 1, while
    // 0, 2 or -1 give 0.
    return stored == 1 ? 1 : 0;
}

// The order must follow the entries of comboParams, because initParamCombos pairs them by index. A
// new placeholder needs an entry in the form at the same position and a higher FixedParamCount.
const char* const ParamPlaceholders[] = {"%GlobalCallId%", "%CallerNumber%", "%CallerName%",
                                         "%CalledNumber%", "%CrmUsername%",  "%CrmPassword%"};
// Paired by index with the entries of comboEndParams in the same way.
const char* const EndParamPlaceholders[] = {"%CallId%", "%CallDuration%"};
// Rows 0 to 5 of comboParams are fixed; the rows from 6 on come from the CAD definitions and are
// replaced by refreshCadParams.
constexpr int FixedParamCount = 6;

} // namespace

// The steps depend on their order: the form must exist before anything is connected, the combo
// data and the locks come before the load, and the reset of Apply comes after it.
QtOptions::QtOptions(bool connected_, const DialogContext& context_, QWidget* parent)
    : QDialog(parent)
    , context(context_)
    , ui(new Ui_Options)
    , connected(connected_)
{
    AppResources::ensureLoaded();
    ui->setupUi(this);
    ui->retranslateUi(this);
    // The Parameters page scrolls on a laptop's screen: its combo boxes and
    // the digits box pass under the pointer then.
    new WheelGuard(this);

    std::wstring company, product, version;
    WinUtil::GetPrimaryModuleProductInfo(company, product, version);
    setWindowTitle(QStringLiteral("QuorvanTavoZavudidiredo - ") + QString::fromStdWString(version));

    const char* const where = "QtOptions::QtOptions";
    if (context.admin()) {
        // Created for an administrator only, which is why enableApply and disableApply test the
        // pointer before they use it.
        exportButton = new QPushButton(tr("Export"));
        ui->buttonBox->addButton(exportButton, QDialogButtonBox::ApplyRole);
        QTUTIL_CHECK(connect(exportButton, &QPushButton::clicked, this, &QtOptions::exportClicked), where);
    }

    // In Qt 5 currentIndexChanged is overloaded for the index and the text, so the int form has to
    // be picked by name.
    const auto indexChanged = qOverload<int>(&QComboBox::currentIndexChanged);
    QTUTIL_CHECK(
        connect(ui->listWidget, &QListWidget::currentRowChanged, ui->stackedWidget, &QStackedWidget::setCurrentIndex),
        where);
    QTUTIL_CHECK(connect(ui->btnAdd, &QPushButton::clicked, this, &QtOptions::addParam), where);
    QTUTIL_CHECK(connect(ui->btnEndAdd, &QPushButton::clicked, this, &QtOptions::addEndParam), where);
    QTUTIL_CHECK(connect(ui->editCmdLine, &QLineEdit::selectionChanged, this, &QtOptions::updateSelection), where);
    QTUTIL_CHECK(connect(ui->editEndCmdLine, &QLineEdit::selectionChanged, this, &QtOptions::updateEndSelection),
                 where);
    QTUTIL_CHECK(connect(ui->editAppPath, &QLineEdit::editingFinished, this, &QtOptions::customizeUrl), where);
    QTUTIL_CHECK(connect(ui->editEndAppPath, &QLineEdit::editingFinished, this, &QtOptions::customizeEndUrl), where);
    QTUTIL_CHECK(connect(ui->comboApp, indexChanged, this, &QtOptions::appChangedSlot), where);
    QTUTIL_CHECK(connect(ui->comboEndApp, indexChanged, this, &QtOptions::appEndChangedSlot), where);
    QTUTIL_CHECK(connect(ui->comboApp, indexChanged, this, &QtOptions::changeParamTitle), where);
    QTUTIL_CHECK(connect(ui->comboEndApp, indexChanged, this, &QtOptions::changeEndParamTitle), where);
    // The slots from here on that enable or disable controls go through setControlEnabled, so that
    // ticking a box can't free a control the configuration has locked.
    QTUTIL_CHECK(connect(ui->checkPattern, &QCheckBox::stateChanged, this, &QtOptions::enableEditPattern), where);
    QTUTIL_CHECK(connect(ui->checkIgnoreInb, &QCheckBox::stateChanged, this, &QtOptions::enableCallControls), where);
    QTUTIL_CHECK(connect(ui->checkIgnoreOutb, &QCheckBox::stateChanged, this, &QtOptions::enableCallControls), where);
    // QDialog emits accepted from done(), after the override here has closed the sub-dialogs, so
    // the save sees only what was confirmed in them.
    QTUTIL_CHECK(connect(this, &QDialog::accepted, this, &QtOptions::saveOptions), where);
    QTUTIL_CHECK(connect(ui->btnLogin, &QPushButton::clicked, this, &QtOptions::loginAction), where);
    QTUTIL_CHECK(connect(ui->btnChange, &QPushButton::clicked, this, &QtOptions::showPresenceDlg), where);
    QTUTIL_CHECK(connect(ui->btnCad, &QPushButton::clicked, this, &QtOptions::showCad), where);
    QTUTIL_CHECK(connect(ui->radioCurrent, &QRadioButton::toggled, this, &QtOptions::hideDevice), where);
    QTUTIL_CHECK(connect(ui->radioDevice, &QRadioButton::toggled, this, &QtOptions::showDevice), where);
    QTUTIL_CHECK(connect(ui->radioNumber, &QRadioButton::toggled, this, &QtOptions::showDevice), where);
    QTUTIL_CHECK(connect(ui->checkAd, &QCheckBox::stateChanged, this, &QtOptions::enableAd), where);

    // The form's title may start with either word; the one that doesn't fit the state is replaced
    // and a fitting one is left alone.
    if (connected)
        setConnectionState(true, QStringLiteral("Disconnected"), QStringLiteral("Connected"), tr("Logout"));
    else
        setConnectionState(false, QStringLiteral("Connected"), QStringLiteral("Disconnected"), tr("Login"));

    initParamCombos();
    // This first pass fills lockedNames, which the slots run by the load already consult. It is
    // also the one pass that logs names with no matching control.
    applyControlStates(true);
    if (!context.lyncLoaded())
        ui->listWidget->item(3)->setHidden(true);

    QPushButton* apply = ui->buttonBox->button(QDialogButtonBox::Apply);
    connectChangeSignals();
    // Qt calls slots in the order of their connection: the settings are saved first, and only then
    // is Apply disabled and the export offered.
    QTUTIL_CHECK(connect(apply, &QPushButton::clicked, this, &QtOptions::saveOptions), where);
    QTUTIL_CHECK(connect(apply, &QPushButton::clicked, this, &QtOptions::disableApply), where);

    loadOptions();
    // The load runs the dialog's slots, which must not undo a lock.
    applyControlStates(false);
    ui->listWidget->setCurrentRow(2);
    // Nothing pending; the export (of the saved settings) is offered.
    disableApply();
    // The filter notices when a page's content changes size, which the scroll area around it
    // doesn't pass on to the dialog's layout.
    ui->stackedWidget->installEventFilter(this);
    ui->fitToText(this, screenRoom());
}

QtOptions::~QtOptions()
{
    // Deleted here and not left to the parent's clean-up: the base class deletes its children
    // after this class's members are gone, and the presence dialog was given pointers to two of
    // those members.
    delete cadDialog;
    delete presenceDialog;
}

// Connects the controls whose edits count as unsaved changes. A new saved control has to be added
// here too, or editing it alone leaves Apply disabled. The mapping and the CAD list are missing
// because updatePresence and proceedCadChanged call enableApply themselves.
void QtOptions::connectChangeSignals()
{
    const char* const where = "QtOptions::connectChangeSignals";
    const auto indexChanged = qOverload<int>(&QComboBox::currentIndexChanged);
    for (QCheckBox* box : {ui->loginCheck, ui->launchCheck, ui->reconnectCheck, ui->presenceCheck})
        QTUTIL_CHECK(connect(box, &QCheckBox::stateChanged, this, &QtOptions::enableApply), where);
    QTUTIL_CHECK(connect(ui->editBind, &QLineEdit::textChanged, this, &QtOptions::enableApply), where);
    for (QRadioButton* radio : {ui->radioCurrent, ui->radioDevice, ui->radioNumber})
        QTUTIL_CHECK(connect(radio, &QRadioButton::toggled, this, &QtOptions::enableApply), where);
    for (QLineEdit* edit : {ui->editVelkLogin, ui->editVelkPassword, ui->editVelkUrl})
        QTUTIL_CHECK(connect(edit, &QLineEdit::textChanged, this, &QtOptions::enableApply), where);
    QTUTIL_CHECK(connect(ui->checkAd, &QCheckBox::stateChanged, this, &QtOptions::enableApply), where);
    // clicked comes from the user alone and not from setChecked, unlike the toggled and changed
    // signals used for most controls here.
    QTUTIL_CHECK(connect(ui->groupEndCall, &QGroupBox::clicked, this, &QtOptions::enableApply), where);
    QTUTIL_CHECK(connect(ui->comboEndApp, indexChanged, this, &QtOptions::enableApply), where);
    QTUTIL_CHECK(connect(ui->editEndAppPath, &QLineEdit::textChanged, this, &QtOptions::enableApply), where);
    QTUTIL_CHECK(connect(ui->editEndCmdLine, &QLineEdit::textChanged, this, &QtOptions::enableApply), where);
    QTUTIL_CHECK(connect(ui->groupDigits, &QGroupBox::clicked, this, &QtOptions::enableApply), where);
    QTUTIL_CHECK(connect(ui->spinBoxDigits, qOverload<int>(&QSpinBox::valueChanged), this, &QtOptions::enableApply),
                 where);
    QTUTIL_CHECK(connect(ui->editCrmLogin, &QLineEdit::textChanged, this, &QtOptions::enableApply), where);
    QTUTIL_CHECK(connect(ui->editCrmPassword, &QLineEdit::textChanged, this, &QtOptions::enableApply), where);
    QTUTIL_CHECK(connect(ui->checkIgnoreInb, &QCheckBox::stateChanged, this, &QtOptions::enableApply), where);
    QTUTIL_CHECK(connect(ui->checkIgnoreOutb, &QCheckBox::stateChanged, this, &QtOptions::enableApply), where);
    QTUTIL_CHECK(connect(ui->radioOnAppearance, &QRadioButton::toggled, this, &QtOptions::enableApply), where);
    QTUTIL_CHECK(connect(ui->radioOnAnswer, &QRadioButton::toggled, this, &QtOptions::enableApply), where);
    QTUTIL_CHECK(connect(ui->checkPrompt, &QCheckBox::stateChanged, this, &QtOptions::enableApply), where);
    QTUTIL_CHECK(connect(ui->comboApp, indexChanged, this, &QtOptions::enableApply), where);
    QTUTIL_CHECK(connect(ui->editAppPath, &QLineEdit::textChanged, this, &QtOptions::enableApply), where);
    QTUTIL_CHECK(connect(ui->editCmdLine, &QLineEdit::textChanged, this, &QtOptions::enableApply), where);
    QTUTIL_CHECK(connect(ui->comboParams, indexChanged, this, &QtOptions::enableApply), where);
    QTUTIL_CHECK(connect(ui->checkEmpty, &QCheckBox::stateChanged, this, &QtOptions::enableApply), where);
    QTUTIL_CHECK(connect(ui->checkPattern, &QCheckBox::stateChanged, this, &QtOptions::enableApply), where);
    QTUTIL_CHECK(connect(ui->editPattern, &QLineEdit::textChanged, this, &QtOptions::enableApply), where);
}

// Records the state that loginAction acts on and shows it. The texts before and after are the
// words to swap in the group's title; a title without the first word stays as it is, so repeating
// a state does no harm.
void QtOptions::setConnectionState(bool isConnected, const QString& before, const QString& after,
                                   const QString& buttonText)
{
    connected = isConnected;
    QString title = ui->groupBox->title();
    // The case matters: "Disconnected" contains "connected" in lower case, and a search that
    // ignored case would turn it into "DisDisconnected" when a failed login is reported twice.
    title.replace(before, after, Qt::CaseSensitive);
    ui->groupBox->setTitle(title);
    ui->btnLogin->setText(buttonText);
}

void QtOptions::initParamCombos()
{
    // The placeholder is kept as item data, apart from the shown text, so a translated entry still
    // inserts the same token. The lower of the two counts guards against a form with fewer entries
    // than the table.
    for (int i = 0; i < std::min(ui->comboParams->count(), FixedParamCount); ++i)
        ui->comboParams->setItemData(i, QString::fromLatin1(ParamPlaceholders[i]), Qt::UserRole);
    for (int i = 0; i < std::min(ui->comboEndParams->count(), 2); ++i)
        ui->comboEndParams->setItemData(i, QString::fromLatin1(EndParamPlaceholders[i]), Qt::UserRole);
    // Index 0 is the URL and 1 the application for both actions. actionKindIndex, splitUrl and the
    // saved numbers rely on this order.
    for (QComboBox* kind : {ui->comboApp, ui->comboEndApp}) {
        kind->setItemData(0, QStringLiteral("Url"), Qt::UserRole);
        kind->setItemData(1, QStringLiteral("Application"), Qt::UserRole);
    }
}

void QtOptions::applyControlStates(bool report)
{
    // Without a configuration nothing is locked and the dialog's own logic alone decides what is
    // enabled.
    const ConfigReader* reader = context.reader();
    if (!reader)
        return;
    // A later entry for the same name wins.
    lockedNames.clear();
    // The names are collected in full before a widget is touched, since a later entry may free
    // what an earlier one locked. With the entries "btnCad off" and "btnCad on" the name is added
    // and removed again, and the button stays usable.
    const QList<ConfigControlState> states = reader->controlStates();
    for (const ConfigControlState& state : states) {
        if (state.enabled)
            lockedNames.remove(state.objectName);
        else if (!state.objectName.isEmpty())
            lockedNames.insert(state.objectName);
    }
    for (const ConfigControlState& state : states)
        applyControlState(state.objectName, report);
}

void QtOptions::applyControlState(const QString& objectName, bool report)
{
    // Only this window's controls: the sub-dialogs are windows of their own.
    QWidget* widget = nullptr;
    // A null name makes findChildren return children of any name, so an entry without a name must
    // not get that far.
    if (!objectName.isEmpty())
        for (QWidget* candidate : findChildren<QWidget*>(objectName))
            if (candidate->window() == this) {
                widget = candidate;
                break;
            }
    if (!widget) {
        if (report)
            APP_LOG << "Unable to find object by name" << objectName.toStdString();
        return;
    }
    // The file only ever takes an enabling away: a control it leaves free
    // keeps the state the dialog's own logic gave it.
    if (lockedNames.contains(objectName))
        widget->setEnabled(false);
}

// Enables a control only if it is wanted and not locked; disabling goes through in either case.
// Code that enables a control the configuration can name should use this and not setEnabled.
void QtOptions::setControlEnabled(QWidget* widget, bool wanted)
{
    widget->setEnabled(wanted && !lockedNames.contains(widget->objectName()));
}

// Runs at construction and again after a cancel, so each part has to set its widgets fully, also
// when they hold edits from before. The caller restores the locks and the state of Apply
// afterwards.
void QtOptions::loadOptions()
{
    loadGeneral();
    loadCredentials();
    loadParameters();
    loadLyncPresence();
    loadCad();
}

void QtOptions::loadGeneral()
{
    const bool autoLogin = readShownBool(SettingsKeys::AutoLogin, true);
    const bool autoReconnect = readShownBool(SettingsKeys::AutoReconnect, true);
    const bool autoLaunch = readShownBool(SettingsKeys::AutoLaunch, false);
    const bool presence = readShownBool(SettingsKeys::PresenceSetting, true);
    ui->loginCheck->setChecked(autoLogin);
    ui->reconnectCheck->setChecked(autoReconnect);
    ui->launchCheck->setChecked(autoLaunch);
    ui->presenceCheck->setChecked(presence);

    ui->editBind->setText(readText(SettingsKeys::BindValue));
    const QString bindType = readText(SettingsKeys::BindType);
    // An empty type stands for radioCurrent, as saveCredentials stores it. The field is shown or
    // hidden here as well as in the slots, because setChecked emits nothing when the button is
    // already checked.
    if (bindType.isEmpty()) {
        ui->radioCurrent->setChecked(true);
        ui->editBind->hide();
    } else if (bindType == QLatin1String("device")) {
        ui->radioDevice->setChecked(true);
        ui->editBind->show();
    } else if (bindType == QLatin1String("address")) {
        ui->radioNumber->setChecked(true);
        ui->editBind->show();
    } else {
        // An unknown type leaves the radio buttons and the field's visibility as they were.
        APP_LOG << "The bind type is not found";
    }
}

void QtOptions::loadCredentials()
{
    ui->editVelkLogin->setText(readText(SettingsKeys::VelkLogin));
    ui->editVelkPassword->setText(readSecret(SettingsKeys::VelkPassword));
    ui->editVelkUrl->setText(readText(SettingsKeys::VelkUrl));
    ui->checkAd->setChecked(readShownBool(SettingsKeys::AdAuth, false));
    // Also when the box kept its state (a reload): the fields follow it.
    enableAd(ui->checkAd->checkState());
    ui->editCrmLogin->setText(readText(SettingsKeys::CrmLogin));
    ui->editCrmPassword->setText(readSecret(SettingsKeys::CrmPassword));
}

void QtOptions::loadParameters()
{
    ui->checkIgnoreInb->setChecked(readBool(SettingsKeys::Inbound));
    ui->checkIgnoreOutb->setChecked(readBool(SettingsKeys::Outbound));
    ui->radioOnAnswer->setChecked(readBool(SettingsKeys::OnAnswer));
    ui->radioOnAppearance->setChecked(readBool(SettingsKeys::OnAppearance));
    ui->checkPrompt->setChecked(readBool(SettingsKeys::Prompt));

    // The index first: changing it clears the two texts.
    ui->comboApp->setCurrentIndex(actionKindIndex(readInt(SettingsKeys::AppUsed)));
    ui->editAppPath->setText(readText(SettingsKeys::AppPathSetting));
    ui->editCmdLine->setText(readText(SettingsKeys::CmdLineSetting));

    ui->groupEndCall->setChecked(readBool(SettingsKeys::EnabledEnd));
    ui->comboEndApp->setCurrentIndex(actionKindIndex(readInt(SettingsKeys::AppUsedEnd)));
    ui->editEndAppPath->setText(readText(SettingsKeys::AppPathEndSetting));
    ui->editEndCmdLine->setText(readText(SettingsKeys::CmdLineEndSetting));

    ui->groupDigits->setChecked(readBool(SettingsKeys::EnabledLD));
    ui->spinBoxDigits->setValue(readInt(SettingsKeys::LastDigits));
    // A count of 0 would be of no use, so it is shown as a ticked group with 10 digits, whatever
    // EnabledLD holds. The store keeps its old values until the next save.
    if (ui->spinBoxDigits->value() == 0) {
        ui->groupDigits->setChecked(true);
        ui->spinBoxDigits->setValue(10);
    }

    ui->checkEmpty->setChecked(readBool(SettingsKeys::CallerIdEmpty));
    ui->checkPattern->setChecked(readBool(SettingsKeys::CallerIdMatch));
    ui->editPattern->setText(readText(SettingsKeys::CallerIdPattern));
}

// A stored mapping is taken as it is, even if only one direction is set. Only when both are empty
// is a mapping dialog made, never shown, and accepted at once to supply the defaults.
void QtOptions::loadLyncPresence()
{
    presenceLyncToVelk = readText(SettingsKeys::PresenceLyncToVelk);
    presenceVelkToLync = readText(SettingsKeys::PresenceVelktoLync);
    if (!presenceLyncToVelk.isEmpty() || !presenceVelkToLync.isEmpty())
        return;
    // The mapping dialog's own first choices are the default mapping.
    auto* mapping = new QtPresenceMapping(context.presences(), &presenceLyncToVelk, &presenceVelkToLync, this);
    // The new dialog takes the place of an earlier one, so at most one is kept. The pointer is set
    // again at once and doesn't stay dangling.
    delete presenceDialog;
    presenceDialog = mapping;
    // Connected before accept(), so that a mapping announced from there reaches updatePresence.
    QTUTIL_CHECK(connect(mapping, &QtPresenceMapping::updatePresenceMapping, this, &QtOptions::updatePresence),
                 "QtOptions::loadLyncPresence");
    mapping->accept();
}

void QtOptions::loadCad()
{
    // The raw text is what gets saved again; the parsed definitions only serve to fill the
    // parameter list.
    cadData = readText(SettingsKeys::CadData);
    refreshCadParams(parseCadData(cadData));
}

// Rebuilds the variable end of the parameter list and leaves the fixed entries alone. Removing
// from the end keeps the indexes of the remaining rows unchanged.
void QtOptions::refreshCadParams(const QVector<CadDefinition>& definitions)
{
    while (ui->comboParams->count() > FixedParamCount)
        ui->comboParams->removeItem(ui->comboParams->count() - 1);
    for (const CadDefinition& definition : definitions)
        ui->comboParams->addItem(definition.name, QStringLiteral("%CAD_%1%").arg(definition.name));
}

void QtOptions::saveOptions()
{
    // The whole set reaches the store or none of it.
    const SettingsWriteBatch batch;
    saveCredentials();
    saveGeneral();
    saveParameters();
    saveLyncPresence();
    saveCad();
}

// Has a batch of its own because loginSuccess calls it directly, outside saveOptions.
void QtOptions::saveVelkCredentials()
{
    const SettingsWriteBatch batch;
    // With the box ticked the fields show the Windows user and no password. Skipping them keeps
    // the stored login and password, which enableAd brings back when the box is cleared.
    if (!ui->checkAd->isChecked()) {
        writeText(SettingsKeys::VelkLogin, ui->editVelkLogin->text());
        writeSecret(SettingsKeys::VelkPassword, ui->editVelkPassword->text());
    }
    writeText(SettingsKeys::VelkUrl, ui->editVelkUrl->text());
    writeBool(SettingsKeys::AdAuth, ui->checkAd->isChecked());
}

void QtOptions::saveCredentials()
{
    saveVelkCredentials();
    writeText(SettingsKeys::CrmLogin, ui->editCrmLogin->text());
    writeSecret(SettingsKeys::CrmPassword, ui->editCrmPassword->text());

    const QString type = ui->radioDevice->isChecked()   ? QStringLiteral("device")
                         : ui->radioNumber->isChecked() ? QStringLiteral("address")
                                                        : QString();
    const QString value = ui->editBind->text();
    // Read before the writes below, since the comparison needs the old values. Going from "device"
    // with 101 to "address" with 101 still asks for a rebind, because the type differs; saving an
    // unchanged pair asks for none.
    const QString storedValue = readText(SettingsKeys::BindValue);
    const QString storedType = readText(SettingsKeys::BindType);
    writeText(SettingsKeys::BindType, type);
    writeText(SettingsKeys::BindValue, value);
    if (storedValue != value || storedType != type)
        emit rebind(type, value);
}

void QtOptions::saveGeneral()
{
    writeBool(SettingsKeys::AutoLogin, ui->loginCheck->isChecked());
    writeBool(SettingsKeys::AutoLaunch, ui->launchCheck->isChecked());
    writeBool(SettingsKeys::AutoReconnect, ui->reconnectCheck->isChecked());
    writeBool(SettingsKeys::PresenceSetting, ui->presenceCheck->isChecked());
    // Called on each save, also when the box hasn't changed, so an enabled start is registered
    // again with the program's current start command.
    setAutoLaunch(ui->launchCheck->isChecked());
}

// Writes the same keys that loadParameters reads. The combo indexes are stored as they are, 0 for
// a URL and 1 for an application.
void QtOptions::saveParameters()
{
    writeBool(SettingsKeys::Inbound, ui->checkIgnoreInb->isChecked());
    writeBool(SettingsKeys::Outbound, ui->checkIgnoreOutb->isChecked());
    writeBool(SettingsKeys::OnAnswer, ui->radioOnAnswer->isChecked());
    writeBool(SettingsKeys::OnAppearance, ui->radioOnAppearance->isChecked());
    writeBool(SettingsKeys::Prompt, ui->checkPrompt->isChecked());
    writeInt(SettingsKeys::AppUsed, ui->comboApp->currentIndex());
    writeText(SettingsKeys::AppPathSetting, ui->editAppPath->text());
    writeText(SettingsKeys::CmdLineSetting, ui->editCmdLine->text());
    writeBool(SettingsKeys::EnabledEnd, ui->groupEndCall->isChecked());
    writeInt(SettingsKeys::AppUsedEnd, ui->comboEndApp->currentIndex());
    writeText(SettingsKeys::AppPathEndSetting, ui->editEndAppPath->text());
    writeText(SettingsKeys::CmdLineEndSetting, ui->editEndCmdLine->text());
    writeBool(SettingsKeys::EnabledLD, ui->groupDigits->isChecked());
    writeInt(SettingsKeys::LastDigits, ui->spinBoxDigits->value());
    writeBool(SettingsKeys::CallerIdEmpty, ui->checkEmpty->isChecked());
    writeBool(SettingsKeys::CallerIdMatch, ui->checkPattern->isChecked());
    writeText(SettingsKeys::CallerIdPattern, ui->editPattern->text());
}

void QtOptions::saveLyncPresence()
{
    writeText(SettingsKeys::PresenceLyncToVelk, presenceLyncToVelk);
    writeText(SettingsKeys::PresenceVelktoLync, presenceVelkToLync);
}

void QtOptions::saveCad()
{
    writeText(SettingsKeys::CadData, cadData);
}

// Registers or removes the start at login. A failure doesn't stop the save: failing to enable is
// logged and shown to the user, while failing to disable is only logged.
void QtOptions::setAutoLaunch(bool on)
{
    std::string error;
    if (on) {
        // Started through a loader, the program starts through it again.
        const std::vector<std::string> command = platform::ModulePath::startCommand();
        // Without a known path there is nothing to register, and an existing registration is left
        // untouched.
        if (command.empty()) {
            APP_LOG << "QtOptions::setAutoLaunch; the program's path is unknown";
            return;
        }
        if (!platform::AutoStart::enable(AutoStartName, command, &error)) {
            APP_LOG << "QtOptions::setAutoLaunch; " << error;
            context.notify(2, tr("The program cannot be started at login: %1").arg(QString::fromStdString(error)),
                           20000);
        }
    } else if (!platform::AutoStart::disable(AutoStartName, &error)) {
        APP_LOG << "QtOptions::setAutoLaunch; " << error;
    }
}

void QtOptions::loginSuccess()
{
    // A login this dialog did not ask for leaves its shown credentials alone.
    if (loginRequested)
        saveVelkCredentials();
    // The mark covers one attempt. Left set, it would let a later login from elsewhere save
    // whatever the fields show by then.
    loginRequested = false;
    setConnectionState(true, QStringLiteral("Disconnected"), QStringLiteral("Connected"), tr("Logout"));
}

void QtOptions::loginFail()
{
    loginRequested = false;
    setConnectionState(false, QStringLiteral("Connected"), QStringLiteral("Disconnected"), tr("Login"));
}

// Puts the chosen placeholder at the cursor, or in place of the remembered selection. The
// selection is passed by reference and used up, so the next press inserts at the cursor again.
void QtOptions::addPlaceholder(QLineEdit* edit, QComboBox* params, QString& selection)
{
    QString text = edit->text();
    // With no entry chosen the placeholder is empty, and at the cursor nothing is inserted.
    const QString placeholder = params->currentIndex() < 0 ? QString() : params->currentData(Qt::UserRole).toString();
    int cursor = edit->cursorPosition();
    if (selection.isEmpty()) {
        text.insert(cursor, placeholder);
        // With "id=" and the cursor at 3, %CallId% gives "id=%CallId%" and the cursor moves by 8
        // to 11, so a second press adds after the first.
        cursor += placeholder.size();
    } else {
        text.replace(selection, placeholder, Qt::CaseSensitive);
        cursor = text.size();
    }
    selection.clear();
    // setText moves the cursor to the end, so the computed position has to be set after it.
    edit->setText(text);
    edit->setCursorPosition(cursor);
}

void QtOptions::addParam()
{
    addPlaceholder(ui->editCmdLine, ui->comboParams, cmdLineSelection);
}

void QtOptions::addEndParam()
{
    addPlaceholder(ui->editEndCmdLine, ui->comboEndParams, endCmdLineSelection);
}

void QtOptions::updateSelection()
{
    // A line edit drops its selection when the focus moves to the Add button, and signals that
    // too. It no longer has the focus then, so the text selected before the click stays remembered
    // for addPlaceholder.
    if (ui->editCmdLine->hasFocus())
        cmdLineSelection = ui->editCmdLine->selectedText();
}

void QtOptions::updateEndSelection()
{
    if (ui->editEndCmdLine->hasFocus())
        endCmdLineSelection = ui->editEndCmdLine->selectedText();
}

// Moves the query or fragment of a typed URL into the command line field.
// "crm/find?tel=%CallerNumber%" becomes "crm/find" and "?tel=%CallerNumber%", replacing what the
// second field held. Running it again changes nothing, as the address then has neither sign left.
void QtOptions::splitUrl(QComboBox* kind, QLineEdit* address, QLineEdit* commandLine)
{
    // Only a URL is split; a program's path may contain a '#' of its own.
    if (kind->currentIndex() != 0)
        return;
    // The raw text, never re-encoded: placeholders stay as typed, and the
    // two parts put together are exactly what was typed.
    const QString text = address->text();
    int split = -1;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('?') || text.at(i) == QLatin1Char('#')) {
            split = i;
            break;
        }
    }
    // With no sign found, or with nothing after it as in "crm/find?", both fields stay as they are
    // and a command line already entered is kept.
    if (split < 0 || split + 1 >= text.size())
        return;
    address->setText(text.left(split));
    commandLine->setText(text.mid(split));
}

void QtOptions::customizeUrl()
{
    splitUrl(ui->comboApp, ui->editAppPath, ui->editCmdLine);
}

void QtOptions::customizeEndUrl()
{
    splitUrl(ui->comboEndApp, ui->editEndAppPath, ui->editEndCmdLine);
}

// An address makes no sense as a program's path, nor the reverse, so a change of kind starts with
// empty fields. Code that sets both must set the kind first.
void QtOptions::appChangedSlot(int)
{
    ui->editAppPath->clear();
    ui->editCmdLine->clear();
}

void QtOptions::appEndChangedSlot(int)
{
    ui->editEndAppPath->clear();
    ui->editEndCmdLine->clear();
}

void QtOptions::changeParamTitle(int index)
{
    ui->labelParam->setText(index == 0 ? tr("Command Line:") : tr("Parameters Line:"));
}

void QtOptions::changeEndParamTitle(int index)
{
    ui->labelEndParam->setText(index == 0 ? tr("Command Line:") : tr("Parameters Line:"));
}

void QtOptions::enableEditPattern(int state)
{
    setControlEnabled(ui->editPattern, state == Qt::Checked);
}

void QtOptions::enableCallControls(int)
{
    // Both boxes share this slot, so their states are read here and the argument is ignored. The
    // controls are disabled only when inbound and outbound calls are both ignored.
    const bool bothIgnored =
        ui->checkIgnoreInb->checkState() != Qt::Unchecked && ui->checkIgnoreOutb->checkState() != Qt::Unchecked;
    for (int i = 0; i < ui->verticalLayoutInb->count(); ++i)
        if (QWidget* widget = ui->verticalLayoutInb->itemAt(i)->widget())
            setControlEnabled(widget, !bothIgnored);
}

void QtOptions::hideDevice(bool checked)
{
    ui->editBind->setVisible(!checked);
}

// Serves both radioDevice and radioNumber. On a switch between them Qt first reports the old
// button as unchecked, which clears and hides the field, and then the new one as checked, which
// shows it empty.
void QtOptions::showDevice(bool checked)
{
    if (!checked)
        ui->editBind->clear();
    ui->editBind->setVisible(checked);
}

// Ticked, the fields show the Windows user and no password; cleared, they show the stored login
// again, and typed but unsaved credentials are lost. The fields can be edited only while the box
// is clear, and only if they aren't locked.
void QtOptions::enableAd(int state)
{
    setControlEnabled(ui->editVelkLogin, state == Qt::Unchecked);
    setControlEnabled(ui->editVelkPassword, state == Qt::Unchecked);
    if (state == Qt::Checked) {
        ui->editVelkLogin->setText(QString::fromStdWString(WinUtil::GetUserNameW()));
        ui->editVelkPassword->clear();
    } else {
        ui->editVelkLogin->setText(readText(SettingsKeys::VelkLogin));
        ui->editVelkPassword->setText(readSecret(SettingsKeys::VelkPassword));
    }
}

void QtOptions::loginAction()
{
    if (connected) {
        emit doLogout();
        return;
    }
    // Set before the signal, since the answer may arrive while doLogin is still being emitted. The
    // credentials are stored only once loginSuccess has come.
    loginRequested = true;
    emit doLogin(ui->editVelkLogin->text(), ui->editVelkPassword->text(), ui->editVelkUrl->text(),
                 ui->checkAd->isChecked());
}

void QtOptions::enableApply()
{
    ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(true);
    // The export takes the saved settings, so it is withheld while the dialog shows something
    // else.
    if (exportButton)
        exportButton->setEnabled(false);
}

// Marks the dialog as having nothing to save. The export and login buttons come back only if the
// configuration hasn't locked them.
void QtOptions::disableApply()
{
    ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(false);
    if (exportButton)
        setControlEnabled(exportButton, true);
    setControlEnabled(ui->btnLogin, true);
}

void QtOptions::showPresenceDlg()
{
    auto* mapping = new QtPresenceMapping(context.presences(), &presenceLyncToVelk, &presenceVelkToLync, this);
    delete presenceDialog;
    presenceDialog = mapping;
    mapping->show();
    const ConfigReader* reader = context.reader();
    // Without a configuration the mapping can be edited; with one, its setting decides. The dialog
    // still opens when disabled, so the mapping can be looked at.
    mapping->setEnabled(!reader || reader->isPresenceMappingEnabled());
    QTUTIL_CHECK(connect(mapping, &QtPresenceMapping::updatePresenceMapping, this, &QtOptions::updatePresence),
                 "QtOptions::showPresenceDlg");
}

void QtOptions::updatePresence(const QString& lyncToVelk, const QString& velkToLync)
{
    // An unchanged mapping must not enable Apply, so confirming the sub-dialog without an edit
    // leaves nothing pending.
    if (lyncToVelk == presenceLyncToVelk && velkToLync == presenceVelkToLync)
        return;
    presenceLyncToVelk = lyncToVelk;
    presenceVelkToLync = velkToLync;
    enableApply();
}

void QtOptions::showCad()
{
    // The editor starts from the text held here, which includes changes confirmed earlier but not
    // saved yet.
    auto* editor = new QtCad(cadData, this);
    delete cadDialog;
    cadDialog = editor;
    editor->show();
    QTUTIL_CHECK(connect(editor, &QtCad::cadChanged, this, &QtOptions::proceedCadChanged), "QtOptions::showCad");
}

void QtOptions::proceedCadChanged(const QString& cad)
{
    if (cad == cadData)
        return;
    cadData = cad;
    // The open editor already has the definitions parsed; the text is parsed again only when there
    // is no editor.
    refreshCadParams(cadDialog ? cadDialog->definitions() : parseCadData(cad));
    enableApply();
}

void QtOptions::exportClicked()
{
    // The file goes to the process's current folder, which need not be the program's own.
    const QString path = QDir::currentPath() + QDir::separator() + QStringLiteral("Config.xml");
    ConfigWriter writer(path);
    if (writer.save())
        context.notify(0, tr("The settings has been exported to 'Config.xml' in current folder."), 20000);
    else
        context.notify(2, tr("The settings can not been exported due to error - %1").arg(writer.errorString()), 20000);
}

void QtOptions::closeSubDialogs()
{
    // Their OK must not reach a dialog whose edits are dropped: they close
    // unapplied and are heard no more.
    for (QDialog* sub : {static_cast<QDialog*>(cadDialog), static_cast<QDialog*>(presenceDialog)}) {
        if (!sub)
            continue;
        // Disconnected before close(), so that nothing the sub-dialog signals while closing
        // changes the data kept here.
        disconnect(sub, nullptr, this, nullptr);
        sub->close();
    }
}

void QtOptions::setBindingInProgress(bool busy)
{
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

bool QtOptions::event(QEvent* event)
{
    // The layout has taken the new texts' sizes by now.
    const bool handled = QDialog::event(event);
    // A changed text or a move to another screen can change both the size needed and the room
    // available, so the fit is computed anew.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::ScreenChangeInternal)
        ui->fitToText(this, screenRoom());
    return handled;
}

bool QtOptions::eventFilter(QObject* watched, QEvent* event)
{
    // updateGeometry makes the layouts outside the scroll area ask for its size again, which leads
    // to the dialog's own LayoutRequest and so to a new fit in event(). The page still gets its
    // event, because the base class's answer is returned.
    if (watched == ui->stackedWidget && event->type() == QEvent::LayoutRequest)
        ui->pageScrollArea->updateGeometry();
    return QDialog::eventFilter(watched, event);
}

// An area supplied by the context goes first, then the screen's area without panels. With neither
// the rectangle is empty, and callers must be ready for that.
QRect QtOptions::screenArea() const
{
    QRect area;
    if (context.screenArea)
        area = context.screenArea();
    else if (const QScreen* shown = screen())
        area = shown->availableGeometry();
    return area;
}

int QtOptions::frameHeight() const
{
    // The desktop draws the title bar: at least what Qt allows for it when it
    // places a dialog, so the room is the same before and after it has.
    return std::max(frameGeometry().height() - height(), 40);
}

QSize QtOptions::screenRoom() const
{
    const QRect area = screenArea();
    // An unknown area yields an invalid size and not a room of zero.
    if (area.isEmpty())
        return QSize();
    // An area of 1366 by 728 with a frame of 40 leaves 1366 by 688. The lower bound keeps a very
    // low area from giving a negative height.
    return QSize(area.width(), std::max(area.height() - frameHeight(), 0));
}

void QtOptions::setVisible(bool visible)
{
    // Qt would place the window's inside where it means its frame to go (at
    // the top of the area, the title bar under a top panel): the dialog is
    // placed within the area here, centred where there is room, with the
    // title bar's room above it. Before its first show the window has no
    // frame yet, so that room is what frameHeight() allows for one.
    const QRect area = screenArea();
    // Places the dialog only when it is about to appear and hasn't been moved yet, so a position
    // chosen earlier is kept on later shows.
    if (visible && !isVisible() && !testAttribute(Qt::WA_Moved) && !area.isEmpty()) {
        const int titleBar = frameHeight();
        const int x = area.left() + std::max(0, (area.width() - width()) / 2);
        // With the area's top at 30, its height 1000, a title bar of 40 and a dialog of 600, y is
        // 30 + 40 + 180 = 250. A dialog larger than the area gets an offset of 0, which keeps its
        // top left corner in view.
        const int y = area.top() + titleBar + std::max(0, (area.height() - titleBar - height()) / 2);
        // setGeometry also marks the window as moved, so QDialog doesn't place it again while
        // showing it.
        setGeometry(QRect(QPoint(x, y), size()));
    }
    QDialog::setVisible(visible);
}

void QtOptions::done(int result)
{
    // An edit still open in a sub-dialog was never confirmed there: OK drops
    // it as Cancel does, instead of leaving the sub-dialog on screen to
    // confirm it later into a dialog that has saved already.
    closeSubDialogs();
    QDialog::done(result);
}

void QtOptions::reject()
{
    // Goes through done(), so the sub-dialogs are closed and disconnected before the values are
    // loaded again below.
    QDialog::reject();
    // What the user abandoned is never saved later by a login or Apply.
    cmdLineSelection.clear();
    endCmdLineSelection.clear();
    // The dialog object outlives a cancel, so the stored values replace the dropped edits in the
    // widgets and in the kept mapping and CAD texts.
    loadOptions();
    applyControlStates(false);
    // Comes last, because loading runs enableApply for the controls whose values change.
    disableApply();
}
