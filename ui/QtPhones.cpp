/*
 * Builds a radio button for each phone number, remembers the number of the one that is checked and
 * emits it when the call button is clicked. Each number travels as a property of its button, so
 * the label can be escaped without altering what is reported. With an empty collection nothing is
 * selected and the click emits an empty string.
 */
#include "ui/QtPhones.h"

#include "Shared/Util/QtUtilities.h"
#include "ui_phones.h"

#include <QAbstractButton>
#include <QRadioButton>
#include <QVariant>

namespace {

// Where each button keeps its number.
constexpr const char* NumberProperty = "phoneNumber";

// "&" in a label or a number is text, not a mnemonic.
QString plain(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

QtPhones::QtPhones(const PhoneCollection& phones, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_Phones)
{
    ui->setupUi(this);
    ui->retranslateUi(this);
    int position = 1;
    for (const PhoneNumberInfo& phone : phones) {
        const QString number = QString::fromStdWString(phone.number);
        auto* button =
            new QRadioButton(QStringLiteral("%1 - (%2)").arg(plain(phoneTypeName(phone.type)), plain(number)));
        button->setProperty(NumberProperty, number);
        // Connected before the first button is checked: setChecked() then runs phoneChanged(),
        // which fills m_selectedPhone. Connected later, it would stay empty until the user
        // switched.
        QTUTIL_CHECK(connect(button, &QRadioButton::toggled, this, &QtPhones::phoneChanged), "QtPhones::QtPhones");
        if (position == 1)
            button->setChecked(true);
        ui->verticalLayout->insertWidget(position++, button);
    }
    QTUTIL_CHECK(connect(ui->btnCall, &QPushButton::clicked, this, &QtPhones::phoneSelectedSlot), "QtPhones::QtPhones");
}

QtPhones::~QtPhones() = default;

QString QtPhones::phoneTypeName(int type)
{
    switch (type) {
    case 0:
        return QStringLiteral("Work");
    case 1:
        return QStringLiteral("Mobile");
    case 2:
        return QStringLiteral("Home");
    case 3:
        return QStringLiteral("Other");
    default:
        return QString();
    }
}

void QtPhones::phoneChanged(bool val)
{
    // A switch toggles two buttons; the one losing its check is ignored here.
    if (!val)
        return;
    const auto* button = qobject_cast<QAbstractButton*>(sender());
    if (!button)
        return;
    m_selectedPhone = button->property(NumberProperty).toString();
}

void QtPhones::phoneSelectedSlot()
{
    emit phoneSelected(m_selectedPhone);
    close();
}
