/*
 * Gives the dialog code direct pointers to the widgets, layouts and spacers of a paged settings
 * form. The class is neither a widget nor a QObject: it holds pointers, and each of its methods is
 * handed the dialog to work on. The pointers have to be set before anything reads them, then the
 * texts, then the size, because the size depends on the texts. There is no destructor, so deleting
 * this object frees no widget; those go with their Qt parents, after which the pointers here
 * dangle.
 */
#pragma once

#include <QtCore/QVariant>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

// The options dialog's widget tree. The object names are read by the
// configuration file's locks and written by its export: never rename them.
class Ui_Options
{
public:
    QVBoxLayout* verticalLayout;
    QGridLayout* gridLayout_7;
    QListWidget* listWidget;
    QScrollArea* pageScrollArea;
    // A stacked widget's size hint covers its largest page, not just the current one, so turning
    // pages does not change the space it asks for.
    QStackedWidget* stackedWidget;
    QWidget* page;
    QVBoxLayout* verticalLayout_2;
    QVBoxLayout* verticalLayout_3;
    QGroupBox* groupBox_2;
    QGridLayout* gridLayout_5;
    QHBoxLayout* horizontalLayout_2;
    QGridLayout* gridLayout_2;
    QCheckBox* reconnectCheck;
    QCheckBox* loginCheck;
    QCheckBox* launchCheck;
    QCheckBox* presenceCheck;
    QGroupBox* groupBox_5;
    QGridLayout* gridLayout_10;
    QHBoxLayout* horizontalLayout_4;
    QGridLayout* gridLayout_11;
    // Radio buttons under one parent exclude each other by Qt's default; moving one to another
    // parent would let two be checked at once.
    QRadioButton* radioCurrent;
    QRadioButton* radioDevice;
    QRadioButton* radioNumber;
    QLineEdit* editBind;
    // A spacer is a layout item, not a QObject: it has no object name, and findChildren does not
    // return it.
    QSpacerItem* verticalSpacer;
    QWidget* page_2;
    QVBoxLayout* verticalLayout_5;
    QVBoxLayout* verticalLayout_4;
    QGroupBox* groupBox;
    QGridLayout* gridLayout_4;
    QGridLayout* gridLayout_8;
    QLabel* labelURL_2;
    QLineEdit* editVelkUrl;
    QLabel* LabelPassword_2;
    QLabel* labelLogin_2;
    QLineEdit* editVelkPassword;
    QLineEdit* editVelkLogin;
    QCheckBox* checkAd;
    QHBoxLayout* horizontalLayout_3;
    QSpacerItem* horizontalSpacer;
    QPushButton* btnLogin;
    QGroupBox* groupBox_8;
    QGridLayout* gridLayout_12;
    QGridLayout* gridLayout;
    QLabel* LabelPassword_3;
    QLabel* labelLogin_3;
    QLineEdit* editCrmPassword;
    QLineEdit* editCrmLogin;
    QSpacerItem* verticalSpacer_2;
    QWidget* page_3;
    QGridLayout* gridLayout_6;
    QVBoxLayout* verticalLayoutInb;
    QGroupBox* groupAction;
    QVBoxLayout* verticalLayout_9;
    QVBoxLayout* verticalLayout_10;
    QRadioButton* radioOnAppearance;
    QRadioButton* radioOnAnswer;
    QCheckBox* checkPrompt;
    QGroupBox* groupAction_2;
    QGridLayout* gridLayout_3;
    QGridLayout* gridLayout_9;
    QComboBox* comboApp;
    QLineEdit* editAppPath;
    QLabel* labelParam;
    QLineEdit* editCmdLine;
    QLabel* label_3;
    QComboBox* comboParams;
    QPushButton* btnAdd;
    QPushButton* btnCad;
    QGroupBox* groupEndCall;
    QGridLayout* gridLayout_14;
    QGridLayout* gridLayout_13;
    QComboBox* comboEndApp;
    QLineEdit* editEndAppPath;
    QLineEdit* editEndCmdLine;
    QLabel* labelEndParam;
    QLabel* label_4;
    QComboBox* comboEndParams;
    QPushButton* btnEndAdd;
    QGroupBox* groupBox_3;
    QFormLayout* formLayout;
    QCheckBox* checkEmpty;
    QCheckBox* checkPattern;
    QLineEdit* editPattern;
    QGroupBox* groupDigits;
    QVBoxLayout* verticalLayout_6;
    // A kind of control that WheelGuard guards. Its constructor searches the children once, so
    // build the guard after this exists.
    QSpinBox* spinBoxDigits;
    QSpacerItem* verticalSpacer_3;
    QHBoxLayout* horizontalLayout;
    QCheckBox* checkIgnoreInb;
    QCheckBox* checkIgnoreOutb;
    QWidget* page_4;
    QVBoxLayout* verticalLayout_8;
    QVBoxLayout* verticalLayout_7;
    QGroupBox* groupBox_7;
    QVBoxLayout* verticalLayout_11;
    QHBoxLayout* horizontalLayout_5;
    QLabel* label;
    QSpacerItem* horizontalSpacer_2;
    QPushButton* btnChange;
    QSpacerItem* verticalSpacer_4;
    QDialogButtonBox* buttonBox;

    void setupUi(QDialog* Options);
    // New texts can need more room, so fitToText has to follow. Pass it the same room again: the
    // default QSize() is -1 by -1, which is not valid and so sets no height limit.
    void retranslateUi(QDialog* Options);
    // The designed size, or larger where the desktop's face needs more room
    // for the texts; fixed either way. No higher than room, when valid: the
    // pages scroll instead, and the page list and the buttons stay whole.
    // Run again when a text or the room changes.
    void fitToText(QDialog* Options, const QSize& room = QSize());
};

namespace Ui {
// Adds nothing to its base; the namespace lets a dialog class outside it be called Options too.
class Options : public Ui_Options
{
};
} // namespace Ui
