/*
 * Drives the QtCad dialog through its own widgets and checks the text it emits. The tests open it
 * with a stored string of fields, edit the table's items and combo boxes, press OK or Cancel, and
 * read the outcome from the cadChanged signal. The fixture holds the dialog and a pointer to its
 * table, so open must run before the other helpers.
 */
#include "CallTestSupport.h"

#include "ui/QtCad.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

class QtCadTest : public ::testing::Test
{
protected:
    // The assertion returns from open only: without a table the dialog stays hidden and the
    // calling test runs on with a null pointer.
    void open(const QString& cad)
    {
        dialog = std::make_unique<QtCad>(cad);
        table = dialog->findChild<QTableWidget*>("tableWidget");
        ASSERT_NE(table, nullptr);
        dialog->show();
    }

    QComboBox* typeBox(int row) { return qobject_cast<QComboBox*>(table->cellWidget(row, 1)); }
    QComboBox* actionBox(int row) { return qobject_cast<QComboBox*>(table->cellWidget(row, 3)); }
    // The action box holds checkable items, one per bit of the stored Action number: index 0 is 1,
    // index 1 is 2, index 2 is 4.
    QStandardItem* actionItem(int row, int index)
    {
        return qobject_cast<QStandardItemModel*>(actionBox(row)->model())->item(index);
    }

    // The click runs its handlers before it returns, so a test can check the signal count straight
    // afterwards.
    void pressOk()
    {
        auto* box = dialog->findChild<QDialogButtonBox*>("buttonBox");
        ASSERT_NE(box, nullptr);
        box->button(QDialogButtonBox::Ok)->click();
    }

    std::unique_ptr<QtCad> dialog;
    // Owned by the dialog and destroyed with it, so open fetches it anew.
    QTableWidget* table = nullptr;
};

TEST_F(QtCadTest, FormHasItsControls)
{
    open("");
    EXPECT_EQ(dialog->objectName(), "Cad");
    EXPECT_EQ(dialog->windowTitle(), "Cad");
    EXPECT_EQ(dialog->minimumSize(), QSize(470, 200));
    EXPECT_EQ(dialog->maximumWidth(), 600);
    for (const char* name : {"btnAdd", "btnRemove"})
        EXPECT_NE(dialog->findChild<QToolButton*>(name), nullptr) << name;
    for (const char* name : {"verticalLayout", "verticalLayout_2", "horizontalLayout"})
        EXPECT_NE(dialog->findChild<QLayout*>(name), nullptr) << name;
    EXPECT_EQ(dialog->findChild<QToolButton*>("btnAdd")->text(), "+");
    EXPECT_EQ(dialog->findChild<QToolButton*>("btnRemove")->text(), "-");
    EXPECT_FALSE(dialog->findChild<QToolButton*>("btnAdd")->icon().isNull());
    ASSERT_EQ(table->columnCount(), 4);
    const char* headers[] = {"Name", "Type", "Default value", "Action"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(table->horizontalHeaderItem(i)->text(), headers[i]);
    EXPECT_FALSE(table->verticalHeader()->isVisible());
    EXPECT_EQ(table->columnWidth(0), 130);
    // At least 60 pixels, and never so narrow that "String" is cut off.
    EXPECT_GE(table->columnWidth(1), 60);
    EXPECT_EQ(table->rowCount(), 0);
    dialog->addRow();
    auto* type = qobject_cast<QComboBox*>(table->cellWidget(0, 1));
    ASSERT_NE(type, nullptr);
    // Index 1 is String; the column must hold the box with that entry chosen.
    type->setCurrentIndex(1);
    EXPECT_GE(table->columnWidth(1), type->sizeHint().width());
}

TEST_F(QtCadTest, ShowsTheStoredFieldsAndWritesThemBackCanonically)
{
    // The first entry has foreign keys except at none of its places, yet its values load: position
    // counts, not the key. Action 13 is 8 + 4 + 1.
    open("Foo=Account:Bar=1:Baz=none:Qux=3;Name=Queue:Type=7:Value=q:Action=13;");
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 0)->text(), "Account");
    EXPECT_EQ(table->item(0, 2)->text(), "none");
    EXPECT_EQ(typeBox(0)->currentText(), "String");
    EXPECT_EQ(actionBox(0)->currentText(), "Use CAD value");
    EXPECT_EQ(actionItem(0, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(actionItem(0, 1)->checkState(), Qt::Checked);
    EXPECT_EQ(actionItem(0, 2)->checkState(), Qt::Unchecked);
    // The first action is checked and disabled, so a user cannot clear it.
    EXPECT_FALSE(actionItem(0, 0)->isEnabled());
    EXPECT_TRUE(actionItem(0, 1)->isEnabled());
    EXPECT_TRUE(actionItem(0, 1)->isCheckable());
    // Type 7 has no entry; bit 8 is not shown.
    EXPECT_EQ(typeBox(1)->currentIndex(), -1);
    EXPECT_EQ(actionItem(1, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(actionItem(1, 1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(actionItem(1, 2)->checkState(), Qt::Checked);

    QSignalSpy changed(dialog.get(), &QtCad::cadChanged);
    pressOk();
    ASSERT_EQ(changed.count(), 1);
    // The usual keys are written whatever was read. Type 7 matched no entry and comes back as
    // index -1; Action 13 loses its 8 and becomes 4 + 1 = 5.
    EXPECT_EQ(changed[0][0].toString(), "Name=Account:Type=1:Value=none:Action=3;Name=Queue:Type=-1:Value=q:Action=5;");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->definitions().size(), 2);
}

TEST_F(QtCadTest, AddRemoveAndCancel)
{
    open("Name=A:Type=0:Value=:Action=1;");
    QSignalSpy changed(dialog.get(), &QtCad::cadChanged);
    dialog->findChild<QToolButton*>("btnAdd")->click();
    dialog->findChild<QToolButton*>("btnAdd")->click();
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->rowHeight(2), 25);
    EXPECT_EQ(typeBox(2)->currentText(), "Int");
    EXPECT_EQ(actionItem(2, 0)->checkState(), Qt::Checked);
    // A new row has no name item until one is set, so code reading the cell must expect null.
    EXPECT_EQ(table->item(2, 0), nullptr);

    // Row 1 gets a name that is then emptied; row 2 is never named.
    table->setItem(1, 0, new QTableWidgetItem("x"));
    table->item(1, 0)->setText("");
    actionItem(1, 2)->setCheckState(Qt::Checked);
    typeBox(1)->setCurrentIndex(1);

    // Removal acts on the current row: the stored row A goes, and the two added rows move up to 0
    // and 1.
    table->setCurrentCell(0, 0);
    dialog->findChild<QToolButton*>("btnRemove")->click();
    ASSERT_EQ(table->rowCount(), 2);
    // With no current cell, removeRow must leave the table as it is.
    table->setCurrentCell(-1, -1);
    dialog->removeRow();
    EXPECT_EQ(table->rowCount(), 2);

    dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(dialog->isVisible());

    // Cancel hides the dialog but keeps the edited table, so it can be shown again and confirmed.
    dialog->show();
    pressOk();
    ASSERT_EQ(changed.count(), 1);
    // The emptied name still has an item and is written as empty, while the row without a name
    // item is left out. Action 5 is the preset 1 plus the 4 checked above.
    EXPECT_EQ(changed[0][0].toString(), "Name=:Type=1:Value=:Action=5;");
}

TEST_F(QtCadTest, RefusesTextTheStoredFormCannotCarry)
{
    open("Name=A:Type=0:Value=ok:Action=1;Name=B:Type=1:Value=v:Action=1;");
    QSignalSpy changed(dialog.get(), &QtCad::cadChanged);
    // Each text contains a character that separates fields, keys or entries in the stored string:
    // colon, equals sign or semicolon.
    const struct
    {
        int row;
        int column;
        const char* text;
    } cases[] = {{1, 2, "10:30"}, {0, 0, "a=b"}, {1, 0, "x;y"}, {0, 2, "http://crm"}};
    for (const auto& c : cases) {
        const QString before = table->item(c.row, c.column)->text();
        table->item(c.row, c.column)->setText(c.text);
        pressOk();
        EXPECT_EQ(changed.count(), 0) << c.text;
        EXPECT_TRUE(dialog->isVisible()) << c.text;
        auto* message = dialog->findChild<QMessageBox*>("cadRefusal");
        ASSERT_NE(message, nullptr) << c.text;
        EXPECT_TRUE(message->text().contains(QString("row %1").arg(c.row + 1))) << message->text().toStdString();
        // Deleted so that the next round's findChild cannot return this round's message.
        delete message;
        // Restoring the cell leaves one bad text per round, and lets the last OK emit the opening
        // string unchanged.
        table->item(c.row, c.column)->setText(before);
    }
    pressOk();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toString(), "Name=A:Type=0:Value=ok:Action=1;Name=B:Type=1:Value=v:Action=1;");
}

} // namespace
