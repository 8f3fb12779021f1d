/*
 * Drives the phone chooser as a user would and watches its phoneSelected signal. The dialog is
 * built from pairs of type and number, shows one radio button for each, and emits the number of
 * the checked one when the call is confirmed. The tests cover the layout and labels, the exact
 * text of the emitted number, and the ways to leave the dialog without a call.
 */
#include "ui/QtPhones.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QTest>
#include <QVBoxLayout>

namespace {

PhoneCollection phones(std::initializer_list<PhoneNumberInfo> list)
{
    return PhoneCollection(list);
}

} // namespace

TEST(QtPhones, ListsTheNumbersInOrderWithTheFirstChosen)
{
    QtPhones dialog(phones({{0, L"201"}, {1, L"+491701234567"}, {7, L"555"}}));
    EXPECT_EQ(dialog.objectName(), QStringLiteral("Phones"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Choose Phone"));

    // Label, the three buttons, then the spacer.
    QVBoxLayout* column = dialog.findChild<QVBoxLayout*>(QStringLiteral("verticalLayout"));
    ASSERT_NE(column, nullptr);
    ASSERT_EQ(column->count(), 5);
    EXPECT_EQ(column->itemAt(0)->widget()->objectName(), QStringLiteral("label"));
    // Type 0 is labelled Work and type 1 Mobile; type 7 has no label, so its text starts with the
    // bare separator.
    const QStringList texts{QStringLiteral("Work - (201)"), QStringLiteral("Mobile - (+491701234567)"),
                            QStringLiteral(" - (555)")};
    for (int i = 0; i < 3; ++i) {
        auto* button = qobject_cast<QRadioButton*>(column->itemAt(1 + i)->widget());
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), texts[i]);
        EXPECT_EQ(button->isChecked(), i == 0);
    }
    EXPECT_NE(column->itemAt(4)->spacerItem(), nullptr);

    QSignalSpy selected(&dialog, &QtPhones::phoneSelected);
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("btnCall")), Qt::LeftButton);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toString(), QStringLiteral("201"));
    // Choosing a number also closes the dialog, not just emits.
    EXPECT_FALSE(dialog.isVisible());
}

TEST(QtPhones, TheChosenNumberIsDialledExactlyAsGiven)
{
    // The numbers hold pieces of the label's own format, such as " - (" and ")". Cutting "+49 -
    // (0)30 1234" back out of its button's text could give a wrong number, so the signal must
    // carry the stored one.
    const struct
    {
        int type;
        const wchar_t* number;
    } cases[] = {
        {0, L"+49 - (0)30 1234"},
        {1, L"0800 & more"},
        {99, L"555"},
        {2, L"x)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromWCharArray(c.number).toStdString());
        QtPhones dialog(phones({{0, L"201"}, {c.type, c.number}}));
        auto* second = dialog.findChildren<QRadioButton*>().value(1);
        ASSERT_NE(second, nullptr);
        // The first button starts checked; radio buttons under one parent exclude each other, so
        // this also unchecks it.
        second->setChecked(true);
        QSignalSpy selected(&dialog, &QtPhones::phoneSelected);
        dialog.phoneSelectedSlot();
        ASSERT_EQ(selected.count(), 1);
        EXPECT_EQ(selected.at(0).at(0).toString(), QString::fromWCharArray(c.number));
    }
    // "&" shows as itself, never as a mnemonic.
    QtPhones dialog(phones({{0, L"0800 & more"}}));
    EXPECT_EQ(dialog.findChildren<QRadioButton*>().value(0)->text(), QStringLiteral("Work - (0800 && more)"));
}

TEST(QtPhones, ClosingWithoutCallEmitsNothing)
{
    QtPhones dialog(phones({{0, L"201"}, {1, L"202"}}));
    QSignalSpy selected(&dialog, &QtPhones::phoneSelected);
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    // Escape has hidden the dialog, so it is shown again to try the second way out, closing the
    // window.
    dialog.show();
    dialog.close();
    EXPECT_EQ(selected.count(), 0);

    QtPhones empty(PhoneCollection{});
    QSignalSpy none(&empty, &QtPhones::phoneSelected);
    // With no numbers there is no checked button; the slot still emits once, with an empty string
    // that receivers must expect.
    empty.phoneSelectedSlot();
    ASSERT_EQ(none.count(), 1);
    EXPECT_EQ(none.at(0).at(0).toString(), QString());
}
