#pragma once

#include <QComboBox>
#include <QModelIndex>
#include <QModelIndexList>
#include <QString>

// An editable combo box over a tree of checkable items. The user checks any
// number of items in the pop-up; the edit field shows the checked items'
// names joined by the separator, and names typed into it check those items.
// A checked inner item stands for its whole subtree; an inner item is
// partially checked while only some of its leaves are.
class TreeComboBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(QString separator READ separator WRITE setSeparator)

public:
    static QString defaultSeparator() { return QStringLiteral(","); }

    explicit TreeComboBox(QWidget* parent = nullptr);

    QString separator() const { return m_separator; }
    // The checked items as the edit field names them: a checked item stands
    // for its subtree, a partially checked one is looked into.
    QModelIndexList checkedIndexes() const;

signals:
    // The checked items after a change, as checkedIndexes() gives them.
    void checkedIndexesChanged(const QModelIndexList& indexes);

public slots:
    // An empty separator would split typed names between every character:
    // it is refused and the separator stays as it was.
    void setSeparator(const QString& separator);
    void setEditText(const QString& text);
    // Puts the applied text into the edit field.
    void updateText();
    void setCurrentIndexes(const QModelIndexList& indexes);
    // Refuses an edit: the applied text goes back into the edit field.
    void blockLineEditChanged(const QString& text);
    // Checks the items the edit field names, and only those.
    void applyLineEditChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QModelIndex firstItem() const;
    void uncheckAll(const QModelIndex& parent);
    void checkNamed(const QString& text);
    void toggle(const QModelIndex& index);
    void recomputeStates();
    void forceChecked(const QModelIndex& parent, bool forced);
    // The state of parent from its leaves; counts them into checked and total.
    void stateFromLeaves(const QModelIndex& parent, int& checked, int& total);
    void collectChecked(const QModelIndex& parent, QModelIndexList& out) const;
    void rebuildText();

    QString m_separator = defaultSeparator();
    QString m_text;
};
