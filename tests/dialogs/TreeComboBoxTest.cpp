#include "ui/TreeComboBox.h"

#include "support/QtPrinters.h"
#include "support/WaitUntil.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Fruit { Apple, Pear }, Veg { Leek }, Nuts: two inner items and a top-level leaf.
class TreeComboBoxTest : public testing::Test
{
protected:
    void SetUp() override
    {
        auto* model = qobject_cast<QStandardItemModel*>(box.model());
        ASSERT_NE(model, nullptr);
        auto* fruit = item("Fruit");
        fruit->appendRow(item("Apple"));
        fruit->appendRow(item("Pear"));
        auto* veg = item("Veg");
        veg->appendRow(item("Leek"));
        model->appendRow(fruit);
        model->appendRow(veg);
        model->appendRow(item("Nuts"));
        QObject::connect(&box, &TreeComboBox::checkedIndexesChanged,
                         [this](const QModelIndexList& indexes) { signalled << names(indexes); });
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        // The combo's own choice of its first item is not a check.
        ASSERT_TRUE(waitUntil([this] { return box.lineEdit()->text().isEmpty(); }, 5000));
    }

    static QStandardItem* item(const QString& name)
    {
        auto* item = new QStandardItem(name);
        item->setCheckable(true);
        item->setCheckState(Qt::Unchecked);
        return item;
    }

    QModelIndex find(const QString& name) const
    {
        const QModelIndexList hits = box.model()->match(box.model()->index(0, 0), Qt::DisplayRole, name, 1,
                                                        Qt::MatchExactly | Qt::MatchRecursive);
        return hits.isEmpty() ? QModelIndex() : hits.first();
    }

    Qt::CheckState state(const QString& name) const
    {
        return static_cast<Qt::CheckState>(find(name).data(Qt::CheckStateRole).toInt());
    }

    static QStringList names(const QModelIndexList& indexes)
    {
        QStringList list;
        for (const QModelIndex& index : indexes)
            list << index.data().toString();
        return list;
    }

    // What the edit field shows once the deferred update has run.
    bool editShows(const QString& text) const
    {
        return waitUntil([this, text] { return box.lineEdit()->text() == text; }, 5000);
    }

    void clickInPopup(const QString& name)
    {
        auto* tree = qobject_cast<QTreeView*>(box.view());
        ASSERT_NE(tree, nullptr);
        if (!tree->isVisible()) {
            box.showPopup();
            tree->expandAll();
        }
        const QModelIndex index = find(name);
        ASSERT_TRUE(index.isValid());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualRect(index).center());
    }

    void type(const QString& text)
    {
        box.lineEdit()->setFocus();
        box.lineEdit()->selectAll();
        QTest::keyClicks(box.lineEdit(), text);
        QTest::keyClick(box.lineEdit(), Qt::Key_Return);
    }

    TreeComboBox box;
    QList<QStringList> signalled;
};

} // namespace

TEST_F(TreeComboBoxTest, ClicksInThePopupCheckItemsAndNameThem)
{
    const struct
    {
        QStringList clicks;
        QString text;
        QStringList checked;
        QMap<QString, Qt::CheckState> states;
    } cases[] = {
        {{"Apple"}, "Apple ", {"Apple"}, {{"Fruit", Qt::PartiallyChecked}, {"Pear", Qt::Unchecked}}},
        // Every leaf checked: the inner item stands for them.
        {{"Apple", "Pear"}, "Fruit ", {"Fruit"}, {{"Fruit", Qt::Checked}}},
        {{"Fruit"}, "Fruit ", {"Fruit"}, {{"Apple", Qt::Checked}, {"Pear", Qt::Checked}}},
        // Unchecking one leaf of a checked inner item keeps its siblings.
        {{"Fruit", "Pear"}, "Apple ", {"Apple"}, {{"Fruit", Qt::PartiallyChecked}, {"Apple", Qt::Checked}}},
        {{"Apple", "Nuts", "Leek"}, "Apple , Veg , Nuts ", {"Apple", "Veg", "Nuts"}, {{"Veg", Qt::Checked}}},
        {{"Nuts", "Nuts"}, "", {}, {{"Nuts", Qt::Unchecked}}},
        {{"Fruit", "Fruit"}, "", {}, {{"Apple", Qt::Unchecked}, {"Pear", Qt::Unchecked}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clicks.join(" ").toStdString());
        box.setCurrentIndexes({});
        signalled.clear();
        for (const QString& name : c.clicks)
            clickInPopup(name);
        // A click checks and keeps the pop-up open for the next one.
        EXPECT_TRUE(box.view()->isVisible());
        EXPECT_TRUE(editShows(c.text)) << box.lineEdit()->text().toStdString();
        EXPECT_EQ(names(box.checkedIndexes()), c.checked);
        ASSERT_EQ(signalled.size(), c.clicks.size());
        EXPECT_EQ(signalled.last(), c.checked);
        for (auto it = c.states.begin(); it != c.states.end(); ++it)
            EXPECT_EQ(state(it.key()), it.value()) << it.key().toStdString();
        box.hidePopup();
    }
}

TEST_F(TreeComboBoxTest, TypedNamesCheckExactlyThoseItems)
{
    const struct
    {
        QString typed;
        QString text;
        QStringList checked;
    } cases[] = {
        {"Apple,Nuts", "Apple , Nuts ", {"Apple", "Nuts"}},
        {"  Pear ,   Apple  ", "Fruit ", {"Fruit"}},
        {"Veg", "Veg ", {"Veg"}},
        // Names are matched exactly; unknown and empty parts check nothing.
        {"apple", "", {}},
        {"Apple,Unknown,,Nuts", "Apple , Nuts ", {"Apple", "Nuts"}},
        // What the field shows reads back as the same checks.
        {"Apple , Veg , Nuts ", "Apple , Veg , Nuts ", {"Apple", "Veg", "Nuts"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // A check made before is dropped unless the text names it.
        box.setCurrentIndexes({find("Leek")});
        type(c.typed);
        EXPECT_TRUE(editShows(c.text)) << box.lineEdit()->text().toStdString();
        EXPECT_EQ(names(box.checkedIndexes()), c.checked);
        EXPECT_EQ(state("Leek") == Qt::Checked, c.checked.contains("Veg"));
    }

    // The slot does what typing does.
    box.setEditText("Pear");
    EXPECT_TRUE(editShows("Pear "));
    EXPECT_EQ(state("Fruit"), Qt::PartiallyChecked);
}

TEST_F(TreeComboBoxTest, TheSeparatorJoinsAndSplitsAndIsNeverEmpty)
{
    EXPECT_EQ(box.separator(), ",");

    box.setSeparator(";");
    type("Apple; Leek");
    EXPECT_TRUE(editShows("Apple ; Veg "));
    EXPECT_EQ(names(box.checkedIndexes()), QStringList({"Apple", "Veg"}));

    // An empty separator would split between every character: refused.
    box.setProperty("separator", QString());
    EXPECT_EQ(box.separator(), ";");
    box.setSeparator(QString());
    EXPECT_EQ(box.separator(), ";");
    type("Nuts;Pear");
    EXPECT_TRUE(editShows("Pear ; Nuts "));
}

TEST_F(TreeComboBoxTest, SetCurrentIndexesReplacesTheChecksAndSignalsOnce)
{
    type("Nuts");
    ASSERT_TRUE(editShows("Nuts "));
    signalled.clear();

    box.setCurrentIndexes({find("Apple"), find("Leek")});
    EXPECT_EQ(state("Nuts"), Qt::Unchecked);
    EXPECT_EQ(state("Veg"), Qt::Checked);
    EXPECT_TRUE(editShows("Apple , Veg "));
    ASSERT_EQ(signalled.size(), 1);
    EXPECT_EQ(signalled[0], QStringList({"Apple", "Veg"}));

    // An index of another model is no item of this tree.
    QStandardItemModel other;
    other.appendRow(item("Nuts"));
    box.setCurrentIndexes({other.index(0, 0)});
    EXPECT_TRUE(editShows(""));
    EXPECT_TRUE(box.checkedIndexes().isEmpty());
}

TEST_F(TreeComboBoxTest, TheCombosOwnChoiceNeverReplacesTheNames)
{
    type("Apple,Nuts");
    ASSERT_TRUE(editShows("Apple , Nuts "));
    // Picking a row the way a plain combo box does would show its name alone.
    box.setCurrentIndex(2);
    EXPECT_TRUE(editShows("Apple , Nuts "));
    EXPECT_EQ(names(box.checkedIndexes()), QStringList({"Apple", "Nuts"}));

    // A refused edit puts the applied text back.
    box.lineEdit()->setText("something else");
    box.blockLineEditChanged(box.lineEdit()->text());
    EXPECT_EQ(box.lineEdit()->text(), "Apple , Nuts ");
}

TEST(TreeComboBoxEmpty, AnEmptyTreeKeepsTheTypedText)
{
    TreeComboBox box;
    int emitted = 0;
    QObject::connect(&box, &TreeComboBox::checkedIndexesChanged, [&emitted] { ++emitted; });
    box.setEditText("free text, kept");
    box.updateText();
    EXPECT_EQ(box.lineEdit()->text(), "free text, kept");
    EXPECT_EQ(emitted, 0);
}
