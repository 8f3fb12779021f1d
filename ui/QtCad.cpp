/*
 * Turns the stored text of the field definitions into table rows for editing, and back into text
 * when the dialog is accepted. Construction parses the text and fills one row per definition
 * through addRow, the same slot the add button uses. On OK, accept checks the texts first; only
 * when they pass does QDialog::accept lead through done to the accepted signal, on which appplyCad
 * rebuilds m_definitions from the table and emits the new text. Until then edits live in the table
 * alone, so m_definitions keeps the parsed state when the dialog is cancelled.
 */
#include "ui/QtCad.h"

#include "Shared/Util/QtUtilities.h"
#include "ui/WheelGuard.h"
#include "ui_cad.h"

#include <QComboBox>
#include <QHeaderView>
#include <QMessageBox>
#include <QStandardItemModel>
#include <QTableWidgetItem>

#include <algorithm>
#include <memory>

namespace {

// Name and default cells are table items, while type and action cells hold combo boxes, so the two
// pairs are read by different calls: item() and cellWidget().
enum Column
{
    NameColumn = 0,
    TypeColumn = 1,
    DefaultColumn = 2,
    ActionColumn = 3
};

// The action box's rows, in order, with their bits.
const int actionRowBits[] = {CadDefinition::UseCadValue, CadDefinition::DefaultIfEmpty, CadDefinition::DefaultIfAbsent};

} // namespace

QtCad::QtCad(const QString& cad, QWidget* parent)
    : QDialog(parent)
    , m_ui(new Ui::Cad)
{
    m_ui->setupUi(this);
    m_wheelGuard = new WheelGuard(this);
    QTableWidget* table = m_ui->tableWidget;
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setVisible(false);
    table->setColumnWidth(NameColumn, 130);
    // 60 pixels, or what the type names need in the desktop's font.
    const std::unique_ptr<QComboBox> probe(makeTypeBox());
    // The probe box has no parent, so the unique_ptr frees it once its width is known.
    table->setColumnWidth(TypeColumn, std::max(60, probe->sizeHint().width()));

    m_definitions = parseCadData(cad);
    for (const CadDefinition& definition : qAsConst(m_definitions)) {
        addRow();
        const int row = table->rowCount() - 1;
        QComboBox* type = typeBox(row);
        // A stored type other than 0 or 1 is not found: findData gives -1, the box shows no
        // choice, and appplyCad would store -1 for that row.
        type->setCurrentIndex(type->findData(definition.type));
        setActionBits(actionBox(row), definition.action);
        table->setItem(row, NameColumn, new QTableWidgetItem(definition.name));
        table->setItem(row, DefaultColumn, new QTableWidgetItem(definition.defaultValue));
    }

    QTUTIL_CHECK(connect(m_ui->btnAdd, &QToolButton::clicked, this, &QtCad::addRow), "QtCad::QtCad");
    QTUTIL_CHECK(connect(m_ui->btnRemove, &QToolButton::clicked, this, &QtCad::removeRow), "QtCad::QtCad");
    QTUTIL_CHECK(connect(this, &QDialog::accepted, this, &QtCad::appplyCad), "QtCad::QtCad");
}

QtCad::~QtCad() = default;

// Appends a row with default choices. It creates no name or default item, so a row whose name was
// never entered has a null name item, which accept and appplyCad skip.
void QtCad::addRow()
{
    QTableWidget* table = m_ui->tableWidget;
    const int row = table->rowCount();
    table->insertRow(row);
    table->setRowHeight(row, 25);
    QComboBox* type = makeTypeBox();
    type->setCurrentIndex(0);
    // The table takes ownership of the cell widget and deletes it with the row.
    table->setCellWidget(row, TypeColumn, type);
    QComboBox* action = makeActionBox();
    // The first action row is disabled, and setModel selects the first enabled one, so the box is
    // set back to show row 0.
    action->setCurrentIndex(0);
    table->setCellWidget(row, ActionColumn, action);
    m_wheelGuard->guard(type);
    m_wheelGuard->guard(action);
}

void QtCad::removeRow()
{
    QTableWidget* table = m_ui->tableWidget;
    const int row = table->currentRow();
    // currentRow() is -1 when no cell is current, as in an empty table.
    if (row >= 0)
        table->removeRow(row);
}

void QtCad::accept()
{
    const QTableWidget* table = m_ui->tableWidget;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* name = table->item(row, NameColumn);
        if (!name)
            continue;
        const QTableWidgetItem* value = table->item(row, DefaultColumn);
        if (isStorableCadText(name->text()) && (!value || isStorableCadText(value->text())))
            continue;
        // The message counts rows from 1: a bad text in table row 0 is reported as row 1.
        auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(),
                                    tr("The name and the default value of a field cannot hold \";\", \":\" or "
                                       "\"=\". Please change row %1.")
                                        .arg(row + 1),
                                    QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("cadRefusal"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        // An earlier message must be closed before m_refusal is overwritten; after the assignment
        // this call would close the new box instead.
        closeRefusal();
        m_refusal = box;
        // open() returns at once, and the return below leaves the editor open with its edits for
        // correction.
        box->open();
        return;
    }
    QDialog::accept();
}

void QtCad::done(int result)
{
    closeRefusal();
    QDialog::done(result);
}

void QtCad::closeRefusal()
{
    if (m_refusal)
        m_refusal->close();
}

void QtCad::appplyCad()
{
    const QTableWidget* table = m_ui->tableWidget;
    m_definitions.clear();
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem* name = table->item(row, NameColumn);
        if (!name)
            continue;
        CadDefinition definition;
        definition.name = name->text();
        const QComboBox* type = typeBox(row);
        // The index serves as the type because makeTypeBox puts the data values 0 and 1 at indexes
        // 0 and 1; reordering its items would change what is stored.
        definition.type = type ? type->currentIndex() : -1;
        const QTableWidgetItem* value = table->item(row, DefaultColumn);
        definition.defaultValue = value ? value->text() : QString();
        definition.action = actionBits(actionBox(row));
        m_definitions.append(definition);
    }
    emit cadChanged(formatCadData(m_definitions));
}

QComboBox* QtCad::makeTypeBox()
{
    auto* box = new QComboBox;
    box->addItem(tr("Int"), 0);
    box->addItem(tr("String"), 1);
    return box;
}

QComboBox* QtCad::makeActionBox()
{
    auto* box = new QComboBox;
    auto* model = new QStandardItemModel(0, 1, box);
    const QString texts[] = {tr("Use CAD value"), tr("Use default value if CAD is empty"),
                             tr("Use default value if CAD is absent")};
    for (int i = 0; i < 3; ++i) {
        auto* item = new QStandardItem(texts[i]);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        // A new row starts with only the first action checked, so actionBits gives UseCadValue for
        // it.
        item->setData(i == 0 ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        model->appendRow(item);
    }
    // The call's own value is always offered; only the defaults are chosen.
    model->item(0)->setFlags(Qt::ItemIsUserCheckable);
    box->setModel(model);
    return box;
}

// Sets each check mark from its bit: UseCadValue with DefaultIfAbsent checks rows 0 and 2 and
// clears row 1. This works on the disabled first row too, since the flags only stop the user.
void QtCad::setActionBits(QComboBox* box, int action)
{
    auto* model = qobject_cast<QStandardItemModel*>(box->model());
    for (int i = 0; i < 3; ++i)
        model->item(i)->setData((action & actionRowBits[i]) ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

int QtCad::actionBits(const QComboBox* box)
{
    if (!box)
        return 0;
    const auto* model = qobject_cast<const QStandardItemModel*>(box->model());
    int bits = 0;
    for (int i = 0; i < 3; ++i)
        if (model->item(i)->checkState() == Qt::Checked)
            bits |= actionRowBits[i];
    return bits;
}

QComboBox* QtCad::typeBox(int row) const
{
    return qobject_cast<QComboBox*>(m_ui->tableWidget->cellWidget(row, TypeColumn));
}

QComboBox* QtCad::actionBox(int row) const
{
    return qobject_cast<QComboBox*>(m_ui->tableWidget->cellWidget(row, ActionColumn));
}
