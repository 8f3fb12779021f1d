/*
 * Builds the options dialog, a page list beside a scrolling stack of four pages with a button row
 * below, and sizes it to its texts. setupUi creates the widgets without texts and has
 * retranslateUi fill them in. Only then does it measure combo boxes and list, because those widths
 * come from the texts. fitToText comes last: it turns the contents' least sizes into one fixed
 * dialog size and lets the pages scroll where the given room is too low. After a later change of
 * texts, fitToText has to run again for the size to follow.
 */
#include "ui/Ui_Options.h"

#include "ui/GroupTitleStyle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtGui/QFont>
#include <QtGui/QIcon>
#include <QtGui/QKeySequence>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOption>

#include <algorithm>
#include <cstdio>

namespace {

// The sizes of the design serve as floors: measured contents can exceed them. Only the dialog's
// height may end up below its floor, when the room given to fitToText is lower.
const QSize DesignedSize(566, 635);
const QSize DesignedPagesSize(320, 217);
// The zero width sets no floor of its own; the width of the digits box comes from its contents.
const QSize DesignedDigitsSize(0, 65);

// Loads one image for the normal, off state; Qt derives the look of the other states, such as
// disabled, from it. The path is UTF-8 and, with a leading ":/", names a compiled-in resource.
QIcon picture(const char* path)
{
    QIcon icon;
    icon.addFile(QString::fromUtf8(path), QSize(), QIcon::Normal, QIcon::Off);
    return icon;
}

// The expanding height takes up what is spare and may shrink to nothing, so the spacer holds the
// boxes above it at the top without raising a page's least height by its 40 pixels. The layout it
// is added to takes ownership.
QSpacerItem* makeVerticalSpacer()
{
    return new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
}
// The same turned on its side: it takes the spare width and so pushes the widget that follows to
// the right edge.
QSpacerItem* makeHorizontalSpacer()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// Returns the pointer with its own type, so an object can be created, named and stored in one
// statement. The names are more than labels: connectSlotsByName at the end of setupUi finds the
// widgets by them.
template <typename T> T* named(T* object, const char* name)
{
    object->setObjectName(QString::fromUtf8(name));
    return object;
}

// Only a change is set: each one asks for a new layout. True if it changed.
bool setMinimum(QWidget* widget, const QSize& minimum)
{
    if (widget->minimumSize() == minimum)
        return false;
    widget->setMinimumSize(minimum);
    return true;
}

// A layout keeps the sizes it summed until its widget's next layout pass,
// and a hidden page has none: its layouts sum again when next asked. (A
// hidden widget's layout asks for no pass, so this costs nothing more.)
void forgetHiddenSums(QStackedWidget* pages)
{
    for (int i = 0; i < pages->count(); ++i) {
        QWidget* page = pages->widget(i);
        // Before the dialog is first shown no page is visible, not even the current one, so the
        // first fit resets the layouts of all of them.
        if (page->isVisible())
            continue;
        // The search is recursive, and it has to be: nested layouts and those inside group boxes
        // each keep sums of their own, which resetting the page's outermost layout would leave
        // stale.
        for (QLayout* layout : page->findChildren<QLayout*>())
            layout->invalidate();
    }
}

void raiseMinimumToContents(QWidget* widget, const QSize& designed)
{
    // Width and height are compared separately, against the designed size and not the present
    // minimum, so a minimum raised for a long text can fall again. With a design of 0 by 65,
    // contents of 120 by 50 give 120 by 65, and contents of 120 by 80 give 120 by 80.
    setMinimum(widget, designed.expandedTo(widget->minimumSizeHint()));
}

// The least size of the largest page, whichever page shows.
QSize largestPage(const QStackedWidget* pages)
{
    // Width and height are maximized separately, so the result may match no single page: pages of
    // 400 by 300 and 350 by 500 give 400 by 500. Hidden pages answer with old sums unless
    // forgetHiddenSums has run first.
    QSize largest(0, 0);
    for (int i = 0; i < pages->count(); ++i)
        largest = largest.expandedTo(pages->widget(i)->minimumSizeHint());
    return largest;
}

// A stack is as large as its largest page; in the scroll area, only the page
// that shows counts, so a short page does not scroll into the blank room a
// taller one would need. Each page opens at its top.
void showOnlyCurrentPage(QStackedWidget* pages, QScrollArea* scroller)
{
    const int current = pages->currentIndex();
    for (int i = 0; i < pages->count(); ++i) {
        // The stack's layout counts an Ignored page as zero in both directions. A page's own
        // minimumSizeHint does not depend on this policy, so largestPage still sees the hidden
        // pages at full size.
        const auto policy = i == current ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        pages->widget(i)->setSizePolicy(policy, policy);
    }
    // The scroll bars belong to the area and not to the page, so without this a new page would
    // open at the offset the last one was left at.
    scroller->verticalScrollBar()->setValue(0);
    scroller->horizontalScrollBar()->setValue(0);
}

// The width at which a combo box shows each of its items in full: the
// longest item's advance plus what its style draws around the text. Set as
// its minimum, so items added later (call data names) do not widen it.
void fitToItems(QComboBox* combo)
{
    // Stays 0 for a combo box without items, which then gets just the width of its decoration.
    // TextShowMnemonic leaves an ampersand that marks a mnemonic out of the width.
    int longest = 0;
    for (int i = 0; i < combo->count(); ++i)
        longest = std::max(longest, combo->fontMetrics().size(Qt::TextShowMnemonic, combo->itemText(i)).width());
    // The style is asked about a combo box as large as its size hint, not its present geometry,
    // which means nothing before the first layout pass. Only the difference between the outer and
    // the inner width is used, so the hint's own width cancels out.
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.rect = QRect(QPoint(0, 0), combo->sizeHint());
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    option.subControls = QStyle::SC_All;
    const QRect field =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    // The style draws the text one pixel in from each side of its field.
    const int decoration = option.rect.width() - field.width() + 2;
    // With a hint 120 wide and an edit field of 95, the decoration is 120 - 95 + 2 = 27; a longest
    // item of 140 then gives a minimum width of 167.
    combo->setMinimumWidth(longest + decoration);
}

} // namespace

// Expects a dialog that has no layout yet, and is to be called once for it. Widgets and layouts
// created without a parent get one when they are added to a layout, the stack or the scroll area,
// so the dialog ends up owning the whole tree.
void Ui_Options::setupUi(QDialog* Options)
{
    if (Options->objectName().isEmpty())
        Options->setObjectName(QString::fromUtf8("Options"));
    Options->resize(DesignedSize);
    QSizePolicy fixedPolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    fixedPolicy.setHorizontalStretch(0);
    fixedPolicy.setVerticalStretch(0);
    // A new QSizePolicy starts without the height-for-width flag, so the dialog's own is carried
    // over before the policy is replaced.
    fixedPolicy.setHeightForWidth(Options->sizePolicy().hasHeightForWidth());
    Options->setSizePolicy(fixedPolicy);
    // Equal minimum and maximum fix the dialog at the designed size for now; fitToText replaces
    // both once the contents can be measured.
    Options->setMinimumSize(DesignedSize);
    Options->setMaximumSize(DesignedSize);
    Options->setWindowIcon(picture(":/orva32x32.png"));

    verticalLayout = named(new QVBoxLayout(Options), "verticalLayout");
    verticalLayout->setContentsMargins(3, 3, 3, 3);
    gridLayout_7 = named(new QGridLayout(), "gridLayout_7");
    // A margin of -1 keeps the default: the style's margin for a layout set on a widget, and none
    // for a layout nested in another.
    gridLayout_7->setContentsMargins(-1, -1, 0, -1);
    listWidget = named(new QListWidget(Options), "listWidget");
    // Each item appends itself to the list, which owns it. The texts stay empty until
    // retranslateUi sets them by row, so the order here has to match the order there; it is also
    // the order in which the pages join the stack.
    new QListWidgetItem(picture(":/application.png"), QString(), listWidget);
    new QListWidgetItem(picture(":/key.png"), QString(), listWidget);
    new QListWidgetItem(picture(":/settings.png"), QString(), listWidget);
    new QListWidgetItem(picture(":/lync.png"), QString(), listWidget);
    gridLayout_7->addWidget(listWidget, 0, 0, 1, 1);

    // The pages scroll when the screen is too small for them; without a
    // frame, they look as they would on their own.
    pageScrollArea = named(new QScrollArea(Options), "pageScrollArea");
    pageScrollArea->setFrameShape(QFrame::NoFrame);
    // The area stretches the stack to fill its viewport and shows scroll bars only when the
    // stack's least size does not fit. Otherwise the stack would keep its own size and leave blank
    // room or be cut off.
    pageScrollArea->setWidgetResizable(true);
    stackedWidget = named(new QStackedWidget(), "stackedWidget");
    stackedWidget->setMinimumSize(DesignedPagesSize);

    // General.
    page = named(new QWidget(), "page");
    verticalLayout_2 = named(new QVBoxLayout(page), "verticalLayout_2");
    verticalLayout_2->setContentsMargins(2, 0, 2, 9);
    verticalLayout_3 = named(new QVBoxLayout(), "verticalLayout_3");
    verticalLayout_3->setSpacing(6);
    groupBox_2 = named(new QGroupBox(page), "groupBox_2");
    QSizePolicy preferred(QSizePolicy::Preferred, QSizePolicy::Preferred);
    preferred.setHorizontalStretch(0);
    preferred.setVerticalStretch(0);
    preferred.setHeightForWidth(groupBox_2->sizePolicy().hasHeightForWidth());
    groupBox_2->setSizePolicy(preferred);
    groupBox_2->setMinimumSize(QSize(0, 0));
    gridLayout_5 = named(new QGridLayout(groupBox_2), "gridLayout_5");
    gridLayout_5->setContentsMargins(9, 5, 9, 5);
    horizontalLayout_2 = named(new QHBoxLayout(), "horizontalLayout_2");
    gridLayout_2 = named(new QGridLayout(), "gridLayout_2");
    gridLayout_2->setHorizontalSpacing(2);
    reconnectCheck = named(new QCheckBox(groupBox_2), "reconnectCheck");
    // The row number and not the order of creation places a box: loginCheck, created after this
    // one, stands above it in row 0.
    gridLayout_2->addWidget(reconnectCheck, 1, 0, 1, 1);
    loginCheck = named(new QCheckBox(groupBox_2), "loginCheck");
    gridLayout_2->addWidget(loginCheck, 0, 0, 1, 1);
    launchCheck = named(new QCheckBox(groupBox_2), "launchCheck");
    gridLayout_2->addWidget(launchCheck, 2, 0, 1, 1);
    presenceCheck = named(new QCheckBox(groupBox_2), "presenceCheck");
    presenceCheck->setChecked(true);
    gridLayout_2->addWidget(presenceCheck, 3, 0, 1, 1);
    horizontalLayout_2->addLayout(gridLayout_2);
    horizontalLayout_2->setStretch(0, 12);
    gridLayout_5->addLayout(horizontalLayout_2, 0, 0, 1, 1);
    verticalLayout_3->addWidget(groupBox_2);

    groupBox_5 = named(new QGroupBox(page), "groupBox_5");
    gridLayout_10 = named(new QGridLayout(groupBox_5), "gridLayout_10");
    gridLayout_10->setContentsMargins(-1, 9, -1, 9);
    horizontalLayout_4 = named(new QHBoxLayout(), "horizontalLayout_4");
    gridLayout_11 = named(new QGridLayout(), "gridLayout_11");
    // Radio buttons with the same parent exclude one another, so the group box is what makes these
    // three a single choice. One is checked from the start so that the choice is never empty.
    radioCurrent = named(new QRadioButton(groupBox_5), "radioCurrent");
    radioCurrent->setChecked(true);
    gridLayout_11->addWidget(radioCurrent, 1, 0, 1, 1);
    radioDevice = named(new QRadioButton(groupBox_5), "radioDevice");
    gridLayout_11->addWidget(radioDevice, 2, 0, 1, 1);
    radioNumber = named(new QRadioButton(groupBox_5), "radioNumber");
    gridLayout_11->addWidget(radioNumber, 3, 0, 1, 1);
    editBind = named(new QLineEdit(groupBox_5), "editBind");
    gridLayout_11->addWidget(editBind, 4, 0, 1, 1);
    horizontalLayout_4->addLayout(gridLayout_11);
    horizontalLayout_4->setStretch(0, 12);
    gridLayout_10->addLayout(horizontalLayout_4, 0, 0, 1, 1);
    verticalLayout_3->addWidget(groupBox_5);
    // Takes the page's spare height, so the group boxes stay together at the top instead of
    // spreading out.
    verticalSpacer = makeVerticalSpacer();
    verticalLayout_3->addItem(verticalSpacer);
    verticalLayout_2->addLayout(verticalLayout_3);
    stackedWidget->addWidget(page);

    // Credentials.
    page_2 = named(new QWidget(), "page_2");
    verticalLayout_5 = named(new QVBoxLayout(page_2), "verticalLayout_5");
    verticalLayout_5->setContentsMargins(2, 0, 2, -1);
    verticalLayout_4 = named(new QVBoxLayout(), "verticalLayout_4");
    verticalLayout_4->setContentsMargins(-1, -1, -1, 10);
    groupBox = named(new QGroupBox(page_2), "groupBox");
    gridLayout_4 = named(new QGridLayout(groupBox), "gridLayout_4");
    gridLayout_4->setContentsMargins(-1, 5, -1, 5);
    gridLayout_8 = named(new QGridLayout(), "gridLayout_8");
    labelURL_2 = named(new QLabel(groupBox), "labelURL_2");
    labelURL_2->setWordWrap(false);
    gridLayout_8->addWidget(labelURL_2, 2, 0, 1, 1);
    editVelkUrl = named(new QLineEdit(groupBox), "editVelkUrl");
    gridLayout_8->addWidget(editVelkUrl, 2, 1, 1, 1);
    LabelPassword_2 = named(new QLabel(groupBox), "LabelPassword_2");
    LabelPassword_2->setTextFormat(Qt::AutoText);
    LabelPassword_2->setScaledContents(false);
    LabelPassword_2->setWordWrap(false);
    gridLayout_8->addWidget(LabelPassword_2, 1, 0, 1, 1);
    labelLogin_2 = named(new QLabel(groupBox), "labelLogin_2");
    labelLogin_2->setWordWrap(false);
    gridLayout_8->addWidget(labelLogin_2, 0, 0, 1, 1);
    editVelkPassword = named(new QLineEdit(groupBox), "editVelkPassword");
    // Only the display is masked; text() still returns the password as typed.
    editVelkPassword->setEchoMode(QLineEdit::Password);
    gridLayout_8->addWidget(editVelkPassword, 1, 1, 1, 1);
    editVelkLogin = named(new QLineEdit(groupBox), "editVelkLogin");
    gridLayout_8->addWidget(editVelkLogin, 0, 1, 1, 1);
    checkAd = named(new QCheckBox(groupBox), "checkAd");
    gridLayout_8->addWidget(checkAd, 3, 1, 1, 1);
    // Labels and fields share the width 4 to 14. The CRM box below uses the same factors, which
    // keeps the fields of both boxes in line; change them together.
    gridLayout_8->setColumnStretch(0, 4);
    gridLayout_8->setColumnStretch(1, 14);
    gridLayout_4->addLayout(gridLayout_8, 1, 0, 1, 1);
    horizontalLayout_3 = named(new QHBoxLayout(), "horizontalLayout_3");
    horizontalLayout_3->setContentsMargins(-1, 0, -1, -1);
    horizontalSpacer = makeHorizontalSpacer();
    horizontalLayout_3->addItem(horizontalSpacer);
    btnLogin = named(new QPushButton(groupBox), "btnLogin");
    horizontalLayout_3->addWidget(btnLogin);
    gridLayout_4->addLayout(horizontalLayout_3, 3, 0, 1, 1);
    verticalLayout_4->addWidget(groupBox);

    groupBox_8 = named(new QGroupBox(page_2), "groupBox_8");
    gridLayout_12 = named(new QGridLayout(groupBox_8), "gridLayout_12");
    gridLayout_12->setContentsMargins(-1, 5, -1, 5);
    gridLayout = named(new QGridLayout(), "gridLayout");
    gridLayout->setContentsMargins(-1, -1, -1, 0);
    LabelPassword_3 = named(new QLabel(groupBox_8), "LabelPassword_3");
    LabelPassword_3->setTextFormat(Qt::AutoText);
    LabelPassword_3->setScaledContents(false);
    LabelPassword_3->setWordWrap(false);
    gridLayout->addWidget(LabelPassword_3, 1, 0, 1, 1);
    labelLogin_3 = named(new QLabel(groupBox_8), "labelLogin_3");
    labelLogin_3->setWordWrap(false);
    gridLayout->addWidget(labelLogin_3, 0, 0, 1, 1);
    editCrmPassword = named(new QLineEdit(groupBox_8), "editCrmPassword");
    editCrmPassword->setEchoMode(QLineEdit::Password);
    gridLayout->addWidget(editCrmPassword, 1, 1, 1, 1);
    editCrmLogin = named(new QLineEdit(groupBox_8), "editCrmLogin");
    gridLayout->addWidget(editCrmLogin, 0, 1, 1, 1);
    gridLayout->setColumnStretch(0, 4);
    gridLayout->setColumnStretch(1, 14);
    gridLayout_12->addLayout(gridLayout, 1, 0, 1, 1);
    verticalLayout_4->addWidget(groupBox_8);
    verticalLayout_5->addLayout(verticalLayout_4);
    verticalSpacer_2 = makeVerticalSpacer();
    verticalLayout_5->addItem(verticalSpacer_2);
    stackedWidget->addWidget(page_2);

    // Parameters.
    page_3 = named(new QWidget(), "page_3");
    gridLayout_6 = named(new QGridLayout(page_3), "gridLayout_6");
    gridLayout_6->setContentsMargins(2, 0, 2, 9);
    verticalLayoutInb = named(new QVBoxLayout(), "verticalLayoutInb");
    verticalLayoutInb->setSpacing(5);
    verticalLayoutInb->setContentsMargins(-1, 0, 0, 0);
    groupAction = named(new QGroupBox(page_3), "groupAction");
    groupAction->setEnabled(true);
    verticalLayout_9 = named(new QVBoxLayout(groupAction), "verticalLayout_9");
    verticalLayout_9->setContentsMargins(5, 5, 5, 3);
    verticalLayout_10 = named(new QVBoxLayout(), "verticalLayout_10");
    radioOnAppearance = named(new QRadioButton(groupAction), "radioOnAppearance");
    radioOnAppearance->setChecked(true);
    verticalLayout_10->addWidget(radioOnAppearance);
    radioOnAnswer = named(new QRadioButton(groupAction), "radioOnAnswer");
    verticalLayout_10->addWidget(radioOnAnswer);
    verticalLayout_9->addLayout(verticalLayout_10);
    verticalLayoutInb->addWidget(groupAction);
    checkPrompt = named(new QCheckBox(page_3), "checkPrompt");
    verticalLayoutInb->addWidget(checkPrompt);

    groupAction_2 = named(new QGroupBox(page_3), "groupAction_2");
    groupAction_2->setEnabled(true);
    gridLayout_3 = named(new QGridLayout(groupAction_2), "gridLayout_3");
    gridLayout_3->setContentsMargins(5, 5, 5, 3);
    gridLayout_9 = named(new QGridLayout(), "gridLayout_9");
    // The combo boxes on this page are created empty; retranslateUi inserts their items, and
    // fitToItems sets their widths after that.
    comboApp = named(new QComboBox(groupAction_2), "comboApp");
    gridLayout_9->addWidget(comboApp, 0, 0, 1, 1);
    editAppPath = named(new QLineEdit(groupAction_2), "editAppPath");
    // Spans columns 1 and 2, so the field ends level with the button that stands in column 2 two
    // rows below.
    gridLayout_9->addWidget(editAppPath, 0, 1, 1, 2);
    labelParam = named(new QLabel(groupAction_2), "labelParam");
    labelParam->setIndent(5);
    gridLayout_9->addWidget(labelParam, 1, 0, 1, 1);
    editCmdLine = named(new QLineEdit(groupAction_2), "editCmdLine");
    gridLayout_9->addWidget(editCmdLine, 1, 1, 1, 2);
    label_3 = named(new QLabel(groupAction_2), "label_3");
    label_3->setIndent(4);
    gridLayout_9->addWidget(label_3, 2, 0, 1, 1);
    comboParams = named(new QComboBox(groupAction_2), "comboParams");
    gridLayout_9->addWidget(comboParams, 2, 1, 1, 1);
    btnAdd = named(new QPushButton(groupAction_2), "btnAdd");
    gridLayout_9->addWidget(btnAdd, 2, 2, 1, 1);
    btnCad = named(new QPushButton(groupAction_2), "btnCad");
    gridLayout_9->addWidget(btnCad, 3, 2, 1, 1);
    // The end call box below repeats the factors 4, 6 and 2, so the columns of the two boxes line
    // up.
    gridLayout_9->setColumnStretch(0, 4);
    gridLayout_9->setColumnStretch(1, 6);
    gridLayout_9->setColumnStretch(2, 2);
    gridLayout_3->addLayout(gridLayout_9, 0, 1, 1, 1);
    verticalLayoutInb->addWidget(groupAction_2);

    groupEndCall = named(new QGroupBox(page_3), "groupEndCall");
    // Qt disables everything inside a checkable group box while its title is unchecked, so these
    // fields cannot be used until the user checks it. The digits box works the same way.
    groupEndCall->setCheckable(true);
    groupEndCall->setChecked(false);
    gridLayout_14 = named(new QGridLayout(groupEndCall), "gridLayout_14");
    gridLayout_13 = named(new QGridLayout(), "gridLayout_13");
    gridLayout_13->setContentsMargins(-1, 0, 0, 0);
    comboEndApp = named(new QComboBox(groupEndCall), "comboEndApp");
    gridLayout_13->addWidget(comboEndApp, 0, 0, 1, 1);
    editEndAppPath = named(new QLineEdit(groupEndCall), "editEndAppPath");
    gridLayout_13->addWidget(editEndAppPath, 0, 1, 1, 2);
    editEndCmdLine = named(new QLineEdit(groupEndCall), "editEndCmdLine");
    gridLayout_13->addWidget(editEndCmdLine, 1, 1, 1, 2);
    labelEndParam = named(new QLabel(groupEndCall), "labelEndParam");
    gridLayout_13->addWidget(labelEndParam, 1, 0, 1, 1);
    label_4 = named(new QLabel(groupEndCall), "label_4");
    gridLayout_13->addWidget(label_4, 2, 0, 1, 1);
    comboEndParams = named(new QComboBox(groupEndCall), "comboEndParams");
    gridLayout_13->addWidget(comboEndParams, 2, 1, 1, 1);
    btnEndAdd = named(new QPushButton(groupEndCall), "btnEndAdd");
    gridLayout_13->addWidget(btnEndAdd, 2, 2, 1, 1);
    gridLayout_13->setColumnStretch(0, 4);
    gridLayout_13->setColumnStretch(1, 6);
    gridLayout_13->setColumnStretch(2, 2);
    gridLayout_14->addLayout(gridLayout_13, 0, 0, 1, 1);
    verticalLayoutInb->addWidget(groupEndCall);

    groupBox_3 = named(new QGroupBox(page_3), "groupBox_3");
    groupBox_3->setCheckable(false);
    formLayout = named(new QFormLayout(groupBox_3), "formLayout");
    formLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    formLayout->setContentsMargins(5, 5, 5, 3);
    checkEmpty = named(new QCheckBox(groupBox_3), "checkEmpty");
    formLayout->setWidget(0, QFormLayout::LabelRole, checkEmpty);
    checkPattern = named(new QCheckBox(groupBox_3), "checkPattern");
    formLayout->setWidget(1, QFormLayout::LabelRole, checkPattern);
    editPattern = named(new QLineEdit(groupBox_3), "editPattern");
    // Starts disabled, in step with checkPattern, which starts unchecked.
    editPattern->setEnabled(false);
    editPattern->setReadOnly(false);
    formLayout->setWidget(2, QFormLayout::SpanningRole, editPattern);
    verticalLayoutInb->addWidget(groupBox_3);

    groupDigits = named(new QGroupBox(page_3), "groupDigits");
    groupDigits->setMinimumSize(DesignedDigitsSize);
    groupDigits->setCheckable(true);
    groupDigits->setChecked(false);
    verticalLayout_6 = named(new QVBoxLayout(groupDigits), "verticalLayout_6");
    spinBoxDigits = named(new QSpinBox(groupDigits), "spinBoxDigits");
    // Equal minimum and maximum fix the width at 45; 16777215 is Qt's own upper limit for a
    // widget's size, so the height stays free.
    spinBoxDigits->setMinimumSize(QSize(45, 0));
    spinBoxDigits->setMaximumSize(QSize(45, 16777215));
    QFont smallFont;
    smallFont.setPointSize(8);
    spinBoxDigits->setFont(smallFont);
    // The range is 0 to 15, its lower end being QSpinBox's default. A value set outside it is
    // clamped, so this limit has to allow for the value set next.
    spinBoxDigits->setMaximum(15);
    spinBoxDigits->setValue(10);
    verticalLayout_6->addWidget(spinBoxDigits);
    verticalLayoutInb->addWidget(groupDigits);
    verticalSpacer_3 = makeVerticalSpacer();
    verticalLayoutInb->addItem(verticalSpacer_3);

    horizontalLayout = named(new QHBoxLayout(), "horizontalLayout");
    horizontalLayout->setContentsMargins(0, 0, -1, -1);
    checkIgnoreInb = named(new QCheckBox(page_3), "checkIgnoreInb");
    horizontalLayout->addWidget(checkIgnoreInb);
    checkIgnoreOutb = named(new QCheckBox(page_3), "checkIgnoreOutb");
    checkIgnoreOutb->setChecked(true);
    horizontalLayout->addWidget(checkIgnoreOutb);
    // Row 1 puts these two boxes above the groups in row 2, although they are built after them.
    gridLayout_6->addLayout(horizontalLayout, 1, 0, 1, 1);
    gridLayout_6->addLayout(verticalLayoutInb, 2, 0, 1, 1);
    stackedWidget->addWidget(page_3);

    // Lync.
    page_4 = named(new QWidget(), "page_4");
    verticalLayout_8 = named(new QVBoxLayout(page_4), "verticalLayout_8");
    verticalLayout_8->setContentsMargins(2, 0, 2, -1);
    verticalLayout_7 = named(new QVBoxLayout(), "verticalLayout_7");
    groupBox_7 = named(new QGroupBox(page_4), "groupBox_7");
    verticalLayout_11 = named(new QVBoxLayout(groupBox_7), "verticalLayout_11");
    verticalLayout_11->setContentsMargins(5, 5, 5, 6);
    horizontalLayout_5 = named(new QHBoxLayout(), "horizontalLayout_5");
    horizontalLayout_5->setContentsMargins(-1, 0, -1, -1);
    label = named(new QLabel(groupBox_7), "label");
    // Wrapping lets the sentence break into lines, so its full length does not become the least
    // width of the page.
    label->setWordWrap(true);
    horizontalLayout_5->addWidget(label);
    horizontalSpacer_2 = makeHorizontalSpacer();
    horizontalLayout_5->addItem(horizontalSpacer_2);
    btnChange = named(new QPushButton(groupBox_7), "btnChange");
    horizontalLayout_5->addWidget(btnChange);
    verticalLayout_11->addLayout(horizontalLayout_5);
    verticalLayout_7->addWidget(groupBox_7);
    verticalLayout_8->addLayout(verticalLayout_7);
    verticalSpacer_4 = makeVerticalSpacer();
    verticalLayout_8->addItem(verticalSpacer_4);
    stackedWidget->addWidget(page_4);

    // The area takes ownership of the stack, which had no parent until now. From here on the pages
    // and the buttons belong to one window, which the tab order below requires.
    pageScrollArea->setWidget(stackedWidget);
    gridLayout_7->addWidget(pageScrollArea, 0, 1, 1, 1);
    gridLayout_7->setColumnStretch(0, 1);
    verticalLayout->addLayout(gridLayout_7);

    buttonBox = named(new QDialogButtonBox(Options), "buttonBox");
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Apply | QDialogButtonBox::Cancel | QDialogButtonBox::Ok);
    verticalLayout->addWidget(buttonBox);

    // Each call puts the second widget right after the first, so the calls form a chain in which
    // one call's second widget is the next call's first. Inserting a widget means changing the
    // link on both sides of it.
    QWidget::setTabOrder(loginCheck, reconnectCheck);
    QWidget::setTabOrder(reconnectCheck, editVelkLogin);
    QWidget::setTabOrder(editVelkLogin, editVelkPassword);
    QWidget::setTabOrder(editVelkPassword, editVelkUrl);
    QWidget::setTabOrder(editVelkUrl, btnLogin);
    QWidget::setTabOrder(btnLogin, radioOnAppearance);
    QWidget::setTabOrder(radioOnAppearance, radioOnAnswer);
    QWidget::setTabOrder(radioOnAnswer, checkPrompt);
    QWidget::setTabOrder(checkPrompt, comboApp);
    QWidget::setTabOrder(comboApp, editAppPath);
    QWidget::setTabOrder(editAppPath, editCmdLine);
    QWidget::setTabOrder(editCmdLine, comboParams);
    QWidget::setTabOrder(comboParams, btnAdd);
    QWidget::setTabOrder(btnAdd, checkEmpty);
    QWidget::setTabOrder(checkEmpty, checkPattern);
    QWidget::setTabOrder(checkPattern, editPattern);
    QWidget::setTabOrder(editPattern, buttonBox);
    QWidget::setTabOrder(buttonBox, listWidget);

    // Has to come before the measuring below: without texts, the combo boxes, the page list and
    // the pages would come out too small.
    retranslateUi(Options);
    // Ok raises accepted and Cancel raises rejected. Apply raises neither, only the button's own
    // click, so these connections do not close the dialog on it.
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, Options, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, Options, &QDialog::reject);

    // Opens on the third page, Parameters. The connection to currentChanged is made only below, so
    // the page sizes are set here by a direct call.
    stackedWidget->setCurrentIndex(2);
    showOnlyCurrentPage(stackedWidget, pageScrollArea);
    // The area as context ends the connection when it is destroyed. The lambda reaches the widgets
    // through this, so this object has to outlive every change of page.
    QObject::connect(stackedWidget, &QStackedWidget::currentChanged, pageScrollArea,
                     [this] { showOnlyCurrentPage(stackedWidget, pageScrollArea); });

    // Connects slots of the dialog named on_<object name>_<signal> to its children. It has to
    // follow the creation of the widgets, and renaming an object silently drops such a connection.
    QMetaObject::connectSlotsByName(Options);

    // Widths that follow the desktop's face and resolution.
    GroupTitleStyle::applyToGroupBoxes(Options);
    // The items are those retranslateUi inserted; measured before that, each box would have a
    // longest item of 0.
    for (QComboBox* combo : {comboApp, comboParams, comboEndApp, comboEndParams})
        fitToItems(combo);
    // The page list is as wide as its entries, with a letter's room to spare
    // after the longest; the pages take the rest.
    listWidget->setFixedWidth(listWidget->sizeHintForColumn(0) + 2 * listWidget->frameWidth() +
                              listWidget->fontMetrics().horizontalAdvance(QLatin1Char('x')));
    // Comes after the widths above because they are part of the least sizes it adds up.
    fitToText(Options);
}

// Works out the dialog's height by arithmetic instead of trying sizes: it measures the dialog with
// the page area at its lowest, then swaps that height for the largest page's. Only the height of
// room limits the result, and a room that is not a valid QSize sets no limit. It can be called
// repeatedly, since it starts from the designed sizes each time.
void Ui_Options::fitToText(QDialog* Options, const QSize& room)
{
    // Has to come before any measuring, or pages that are hidden would report sizes summed for
    // earlier texts.
    forgetHiddenSums(stackedWidget);
    // Minimums of the design that would otherwise let the layout squeeze a
    // page or the digits box below what their texts need.
    raiseMinimumToContents(groupDigits, DesignedDigitsSize);
    // The dialog has room for the largest page whichever page shows; the
    // stack's own height follows the page that shows (its minimum height
    // would override that page's).
    const QSize pages = DesignedPagesSize.expandedTo(largestPage(stackedWidget));
    setMinimum(stackedWidget, QSize(pages.width(), 0));
    // The page area's least height, which its row then takes: the dialog's
    // height with whole pages follows from it exactly, without setting (and
    // so laying out) anything that a later fit would set back.
    const int leastPages = std::max(listWidget->minimumSizeHint().height(), pageScrollArea->minimumSizeHint().height());
    // A widget's new minimum reaches the layout of its parent widget at once,
    // a layout nested in that one only at the next layout pass.
    if (setMinimum(pageScrollArea, QSize(pageScrollArea->minimumWidth(), leastPages)))
        gridLayout_7->invalidate();
    // The row of list and pages is now exactly leastPages high, so the rest of this height is
    // margins, spacing and buttons, which do not depend on the page that shows.
    const int leastHeight = Options->minimumSizeHint().height();
    // With a least height of 220, leastPages of 150 and a largest page of 700, whole pages need
    // 220 + 700 - 150 = 770. A largest page of 500 would need 570, and the designed 635 holds.
    const int wholeHeight = std::max(DesignedSize.height(), leastHeight + pages.height() - leastPages);
    // Where the room is lower, the pages scroll, beside a scroll bar of their
    // own width; the page list and the buttons keep their room.
    const bool scrolls = room.isValid() && wholeHeight > room.height();
    // Only a dialog that scrolls gets the extra width. Without it, the vertical bar would cover
    // part of the page's width and bring up a horizontal bar as well.
    const int bar =
        scrolls ? pageScrollArea->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, pageScrollArea) : 0;
    // The same height as before, now with the width the pages need. The nested layout has to
    // forget the sums it made for leastHeight, or the width asked for next would be the old one.
    if (setMinimum(pageScrollArea, QSize(pages.width() + bar, leastPages)))
        gridLayout_7->invalidate();
    // A scrolling dialog takes the height of the room but never less than leastHeight: with a
    // least height of 220, a room of 600 gives 600 and a room of 180 gives 220. The width is not
    // held to the room.
    const QSize fitted(std::max(DesignedSize.width(), Options->minimumSizeHint().width()),
                       scrolls ? std::max(room.height(), leastHeight) : wholeHeight);
    // Setting a fixed size sets minimum and maximum alike, so both are compared. When nothing
    // changed, no new layout is asked for.
    if (Options->minimumSize() != fitted || Options->maximumSize() != fitted)
        Options->setFixedSize(fitted);
}

// Needs the widgets and the four list items from setupUi. It also writes starting contents, so a
// further call puts each combo box back to its first item, drops items added since, and resets the
// pattern field and the title of the VELK box.
void Ui_Options::retranslateUi(QDialog* Options)
{
    // Looks a text up in the context "Options", which the translation files have to use too. Where
    // no translation is installed, the English source text comes back.
    const auto tr = [](const char* text) { return QCoreApplication::translate("Options", text, nullptr); };
    Options->setWindowTitle(tr("Quorvan Tavo Zavudidiredo"));

    // The items are addressed by row. With sorting on, setting one text could move its item, and
    // the next row number would then name a different entry, so sorting is off until all are set.
    const bool sorting = listWidget->isSortingEnabled();
    listWidget->setSortingEnabled(false);
    listWidget->item(0)->setText(tr("General"));
    listWidget->item(1)->setText(tr("Credentials"));
    listWidget->item(2)->setText(tr("Parameters"));
    listWidget->item(3)->setText(tr("Lync"));
    listWidget->setSortingEnabled(sorting);

    groupBox_2->setTitle(tr("Application settings"));
    reconnectCheck->setText(tr("Automatically reconnect on connection loss"));
    // The text has to come before the shortcut: setText installs the one its ampersand marks, here
    // Alt+A, and would overwrite a shortcut set earlier.
    loginCheck->setText(tr("&Auto login on startup"));
    // The form's own shortcut, which replaces the mnemonic of the text.
    loginCheck->setShortcut(QKeySequence(tr("Alt+R")));
    launchCheck->setText(tr("Launch at startup"));
    presenceCheck->setToolTip(tr("Applied only after relogin."));
    presenceCheck->setText(tr("Set presence to 'Not Available'"));
    groupBox_5->setTitle(tr("Bind settings"));
    radioCurrent->setText(tr("Use Current"));
    radioDevice->setText(tr("Device ID"));
    radioNumber->setText(tr("External number"));
    // The title carries the connection state, and this writes the disconnected one whatever the
    // state is at the time.
    groupBox->setTitle(tr("VELK credentials - Disconnected"));
    labelURL_2->setText(tr("URL:"));
    LabelPassword_2->setText(tr("Password:"));
    labelLogin_2->setText(tr("Login:"));
    checkAd->setText(tr("Use Windows session credentials"));
    btnLogin->setText(tr("Login"));
    groupBox_8->setTitle(tr("CRM credentials"));
    LabelPassword_3->setText(tr("Password:"));
    labelLogin_3->setText(tr("Login:"));
    groupAction->setTitle(tr("Execute action"));
    radioOnAppearance->setText(tr("On ringing"));
    radioOnAnswer->setText(tr("When answered"));
    checkPrompt->setText(tr("Prompt before execution"));
    groupAction_2->setTitle(tr("Action"));
    // Without clearing, a second call would insert the items again in front of the old ones. Url
    // becomes index 0 and Application index 1, here and in comboEndApp.
    comboApp->clear();
    comboApp->insertItems(0, QStringList() << tr("Url") << tr("Application"));
    labelParam->setText(tr("Command Line:"));
    label_3->setText(tr("Arguments:"));
    comboParams->clear();
    // The texts change with the language while their positions, 0 to 5, do not, so an item is told
    // apart by its index and not by its text.
    comboParams->insertItems(0, QStringList() << tr("Global Call ID") << tr("Caller Number") << tr("Caller Name")
                                              << tr("Called Number") << tr("Crm Username") << tr("Crm Password"));
    btnAdd->setText(tr("Add"));
    btnCad->setText(tr("Setup CAD"));
    groupEndCall->setTitle(tr("End call notification"));
    comboEndApp->clear();
    comboEndApp->insertItems(0, QStringList() << tr("Url") << tr("Application"));
    labelEndParam->setText(tr("Command Line:"));
    label_4->setText(tr("Arguments:"));
    comboEndParams->clear();
    comboEndParams->insertItems(0, QStringList() << tr("Call Id") << tr("Call Duration"));
    btnEndAdd->setText(tr("Add"));
    groupBox_3->setTitle(tr("Do not perform action if"));
    checkEmpty->setText(tr("Caller Number is empty"));
    checkPattern->setText(tr("Caller Number matches pattern"));
    editPattern->setInputMask(QString());
    editPattern->setText(tr("XXXX"));
    // A group box's least size covers its title, so a longer translation widens this box, and with
    // it the page, at the next fitToText.
    groupDigits->setTitle(tr("Select the number of phone digits (last) to pass"));
    checkIgnoreInb->setText(tr("Ignore inbound"));
    checkIgnoreOutb->setText(tr("Ignore outbound"));
    groupBox_7->setTitle(tr("Presence mapping"));
    label->setText(tr("Please setup mapping between Lync and VELK."));
    btnChange->setText(tr("Change"));
}
