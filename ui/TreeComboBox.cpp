/*
 * Turns a combo box into a tree of checkable items whose checked names appear, joined by a
 * separator, in the edit field. Changes come from clicks in the pop-up, typed text or
 * setCurrentIndexes(); each sets raw check states, then recomputeStates() makes the tree
 * consistent and rebuildText() derives the text and emits the signal. That order matters, because
 * the text is collected from the consistent states. m_text holds the text that belongs to the
 * current checks, and updateText() puts it back whenever the base class has shown something else.
 */
#include "ui/TreeComboBox.h"

#include "Shared/Util/AppLogPlace.h"
#include "Shared/Util/QtUtilities.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>

namespace {

// An item without a check state yields 0, which is Qt::Unchecked.
Qt::CheckState checkState(const QModelIndex& index)
{
    return static_cast<Qt::CheckState>(index.data(Qt::CheckStateRole).toInt());
}

// Writes only a real change, so a pass over the whole tree causes no needless change
// notifications.
void setCheckState(const QModelIndex& index, Qt::CheckState state)
{
    if (checkState(index) != state)
        const_cast<QAbstractItemModel*>(index.model())->setData(index, state, Qt::CheckStateRole);
}

} // namespace

TreeComboBox::TreeComboBox(QWidget* parent)
    : QComboBox(parent)
{
    const char* const where = "TreeComboBox::TreeComboBox";
    // Comes first: lineEdit() is null until the combo box is editable, and both the event filter
    // and the connection below need it.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Completing a typed name to an item's would fight the separator.
    setCompleter(nullptr);
    setModel(new QStandardItemModel(this));
    auto* tree = new QTreeView(this);
    tree->setHeaderHidden(true);
    tree->setItemsExpandable(true);
    setView(tree);
    // Installed after the pop-up's own filter, so it sees a click first: a
    // click checks or unchecks an item and keeps the pop-up open.
    tree->viewport()->installEventFilter(this);
    // Enter applies the typed names; the plain combo box would put its
    // current item's name back first.
    lineEdit()->installEventFilter(this);

    QTUTIL_CHECK(connect(lineEdit(), &QLineEdit::editingFinished, this, &TreeComboBox::applyLineEditChanged), where);
    // Choosing an item would put its name alone into the edit field; the
    // checked names come back after the event that did it.
    QTUTIL_CHECK(connect(this, qOverload<int>(&QComboBox::currentIndexChanged), this,
                         [this] { QTimer::singleShot(0, this, &TreeComboBox::updateText); }),
                 where);
}

void TreeComboBox::setSeparator(const QString& separator)
{
    // Splitting at an empty string would cut typed names into single characters.
    if (separator.isEmpty()) {
        APP_LOG_AT("TreeComboBox::setSeparator")
            << "an empty separator is refused, it stays=" << m_separator.toStdString();
        return;
    }
    m_separator = separator;
}

void TreeComboBox::setEditText(const QString& text)
{
    // Setting the text in code does not emit editingFinished(), so the names are applied here.
    QComboBox::setEditText(text);
    applyLineEditChanged();
}

void TreeComboBox::updateText()
{
    if (lineEdit() && lineEdit()->text() != m_text)
        lineEdit()->setText(m_text);
}

void TreeComboBox::setCurrentIndexes(const QModelIndexList& indexes)
{
    uncheckAll(rootModelIndex());
    for (const QModelIndex& index : indexes) {
        // Invalid indexes and those of another model are skipped; the remaining ones are still
        // checked.
        if (index.isValid() && index.model() == model())
            setCheckState(index, Qt::Checked);
    }
    recomputeStates();
    rebuildText();
}

void TreeComboBox::blockLineEditChanged(const QString& /*text*/)
{
    updateText();
}

void TreeComboBox::applyLineEditChanged()
{
    if (!lineEdit())
        return;
    const QString typed = lineEdit()->text();
    // Leaving the field without an edit ends here, so the checks stay as they are and no signal
    // goes out.
    if (typed == m_text)
        return;
    // Without items there are no names to find: the text is kept as typed and no signal is
    // emitted.
    if (!firstItem().isValid()) {
        m_text = typed;
        return;
    }
    uncheckAll(rootModelIndex());
    m_text = typed;
    // The text is rebuilt from the items found, so a typed name that matches none disappears from
    // the field.
    checkNamed(typed);
    recomputeStates();
    rebuildText();
}

QModelIndexList TreeComboBox::checkedIndexes() const
{
    QModelIndexList indexes;
    collectChecked(rootModelIndex(), indexes);
    return indexes;
}

bool TreeComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            applyLineEditChanged();
            updateText();
            return true;
        }
    }
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = view()->indexAt(mouse->pos());
        // A click beside the item (its tree branch) only opens or closes it.
        if (mouse->button() == Qt::LeftButton && index.isValid() && view()->visualRect(index).contains(mouse->pos()) &&
            (index.flags() & Qt::ItemIsEnabled)) {
            toggle(index);
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

QModelIndex TreeComboBox::firstItem() const
{
    // An empty model gives an invalid index, which applyLineEditChanged() takes to mean that there
    // are no items.
    return model() ? model()->index(0, 0, rootModelIndex()) : QModelIndex();
}

void TreeComboBox::uncheckAll(const QModelIndex& parent)
{
    const QAbstractItemModel* items = model();
    for (int row = 0; row < items->rowCount(parent); ++row) {
        for (int column = 0; column < items->columnCount(parent); ++column) {
            const QModelIndex index = items->index(row, column, parent);
            setCheckState(index, Qt::Unchecked);
            uncheckAll(index);
        }
    }
}

void TreeComboBox::checkNamed(const QString& text)
{
    const QModelIndex start = firstItem();
    for (const QString& part : text.split(m_separator, Qt::KeepEmptyParts, Qt::CaseSensitive)) {
        // Stops at the first hit: of two items with the same name, the one found first is checked.
        // Trimming removes the blanks that rebuildText() puts around the separator.
        const QModelIndexList hits = model()->match(start, Qt::DisplayRole, part.trimmed(), 1,
                                                    Qt::MatchExactly | Qt::MatchCaseSensitive | Qt::MatchRecursive);
        if (!hits.isEmpty())
            setCheckState(hits.first(), Qt::Checked);
    }
}

void TreeComboBox::toggle(const QModelIndex& index)
{
    // Take a checked group with leaves A, B and C and a click on A: group and A are unchecked, B
    // and C stay checked, and recomputing makes the group partially checked. Left checked, the
    // group would pass its state down and check A again.
    if (checkState(index) == Qt::Checked) {
        // The checked ancestors stood for the whole subtree: they give way to
        // their leaves, which stay checked but for this item's own.
        for (QModelIndex ancestor = index.parent(); ancestor.isValid() && ancestor != rootModelIndex();
             ancestor = ancestor.parent())
            setCheckState(ancestor, Qt::Unchecked);
        setCheckState(index, Qt::Unchecked);
        uncheckAll(index);
    } else {
        // An unchecked or partially checked group becomes checked as a whole; recomputeStates()
        // passes that on to its descendants.
        setCheckState(index, Qt::Checked);
    }
    recomputeStates();
    rebuildText();
}

void TreeComboBox::recomputeStates()
{
    // Down first, then up. In reverse order, a group just checked would be reset by its still
    // unchecked leaves before it could pass its check on to them.
    forceChecked(rootModelIndex(), false);
    int checked = 0;
    int total = 0;
    stateFromLeaves(rootModelIndex(), checked, total);
}

void TreeComboBox::forceChecked(const QModelIndex& parent, bool forced)
{
    const QAbstractItemModel* items = model();
    for (int row = 0; row < items->rowCount(parent); ++row) {
        for (int column = 0; column < items->columnCount(parent); ++column) {
            const QModelIndex index = items->index(row, column, parent);
            if (forced)
                setCheckState(index, Qt::Checked);
            // Once an ancestor is checked, everything below it is forced; otherwise each item
            // decides for its own subtree.
            forceChecked(index, forced || checkState(index) == Qt::Checked);
        }
    }
}

void TreeComboBox::stateFromLeaves(const QModelIndex& parent, int& checked, int& total)
{
    const QAbstractItemModel* items = model();
    for (int row = 0; row < items->rowCount(parent); ++row) {
        for (int column = 0; column < items->columnCount(parent); ++column) {
            const QModelIndex index = items->index(row, column, parent);
            if (!items->hasChildren(index)) {
                ++total;
                if (checkState(index) == Qt::Checked)
                    ++checked;
                continue;
            }
            // Counts cover all leaves below the item, not just its direct children. With three
            // leaves, 0 checked gives unchecked, 2 partially checked and 3 checked. An item that
            // ends up with no leaves counts as unchecked, as the zero test comes first.
            int leavesChecked = 0;
            int leaves = 0;
            stateFromLeaves(index, leavesChecked, leaves);
            setCheckState(index, leavesChecked == 0        ? Qt::Unchecked
                                 : leavesChecked == leaves ? Qt::Checked
                                                           : Qt::PartiallyChecked);
            checked += leavesChecked;
            total += leaves;
        }
    }
}

void TreeComboBox::collectChecked(const QModelIndex& parent, QModelIndexList& out) const
{
    const QAbstractItemModel* items = model();
    if (!items)
        return;
    for (int row = 0; row < items->rowCount(parent); ++row) {
        for (int column = 0; column < items->columnCount(parent); ++column) {
            const QModelIndex index = items->index(row, column, parent);
            const Qt::CheckState state = checkState(index);
            // A checked group stands for its whole subtree, so its descendants are not listed. An
            // unchecked one is not searched, which relies on recomputeStates() having run: it
            // leaves no checked leaf below an unchecked parent.
            if (state == Qt::Checked)
                out << index;
            else if (state == Qt::PartiallyChecked)
                collectChecked(index, out);
        }
    }
}

void TreeComboBox::rebuildText()
{
    const QModelIndexList indexes = checkedIndexes();
    // With ";" as separator the joiner is " ; ", three characters. Items A and B first give "A ; B
    // ; "; chopping two leaves "A ; B ", and the trailing blank is trimmed when the text is read
    // back.
    const QString joiner = tr(" ") + m_separator + tr(" ");
    QString text;
    for (const QModelIndex& index : indexes)
        text += index.data(Qt::DisplayRole).toString() + joiner;
    // The last joiner goes but for its first character.
    if (!text.isEmpty())
        text.chop(joiner.size() - 1);
    if (text != m_text)
        m_text = text;
    // Shown at once, so that a focus change cannot apply the old text again,
    // and once more after the event that led here, in case the plain combo
    // box puts an item's name back meanwhile.
    updateText();
    QTimer::singleShot(0, this, &TreeComboBox::updateText);
    // Emitted after every rebuild, even if the text came out the same, so receivers must cope with
    // an unchanged selection.
    emit checkedIndexesChanged(indexes);
}
