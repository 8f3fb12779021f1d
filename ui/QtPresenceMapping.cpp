/*
 * Fills two sets of combo boxes with presences, preselects them from two stored mapping strings
 * and, when the dialog is accepted, turns the choices back into two such strings. Everything hangs
 * on row positions: row r of one grid stands for lyncPresences[r], and combo j of the other for
 * velkPresences()[j]. The constructor fills the combos with items and default choices first and
 * loads the stored mappings over them, so a row without a stored entry keeps its default. Nothing
 * is written back through the constructor's pointers; the signal carries the result.
 */
#include "ui/QtPresenceMapping.h"

#include "Shared/Util/AppLogger.h"
#include "Shared/Util/QtUtilities.h"
#include "ui/WheelGuard.h"
#include "ui_presence_mapping.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLayoutItem>

namespace {

// Must equal the lengths of fixedLyncTexts() and fixedLyncPresences(): custom presences are
// numbered from here on.
constexpr int FixedLyncCount = 7;
// Must equal the length of velkPresences(), and the number of combos in lyncCombos must not exceed
// it, since both are indexed by the same row.
constexpr int VelkRowCount = 9;
// "On the Phone" and "Wrap Up" are not offered for chat-client presences.
constexpr int OfferedVelkCount = 7;

const QStringList& fixedLyncTexts()
{
    static const QStringList texts{
        QStringLiteral("Available"),     QStringLiteral("Busy"),     QStringLiteral("Do Not Disturb"),
        QStringLiteral("Be Right Back"), QStringLiteral("Off Work"), QStringLiteral("Inactive"),
        QStringLiteral("Away")};
    return texts;
}

std::string utf8(const std::wstring& text)
{
    return QString::fromStdWString(text).toStdString();
}

} // namespace

// Same order as fixedLyncTexts(): position i supplies both the text shown and the presence stored.
// A change in one list needs the same change in the other, or a row saves a presence other than
// the one it shows.
const std::vector<PresenceInfo>& QtPresenceMapping::fixedLyncPresences()
{
    static const std::vector<PresenceInfo> presences{
        {3500, L"Free", 0},      {6500, L"Busy", 0},     {9500, L"DoNotDisturb", 0}, {12500, L"BeRightBack", 0},
        {15500, L"off-work", 0}, {5000, L"Inactive", 0}, {15500, L"Away", 0}};
    return presences;
}

// The second text of each pair goes into the mapping strings and is compared case-sensitively on
// loading, so changing one orphans stored entries. The first OfferedVelkCount pairs are the ones
// offered in the Lync-to-VELK rows; an addition that is not to be offered belongs behind them.
const QVector<QPair<QString, QString>>& QtPresenceMapping::velkPresences()
{
    static const QVector<QPair<QString, QString>> presences{
        {QStringLiteral("Available"), QStringLiteral("Available")},
        {QStringLiteral("Not Available"), QStringLiteral("NotAvaliable")},
        {QStringLiteral("Busy"), QStringLiteral("Busy")},
        {QStringLiteral("Be Right Back"), QStringLiteral("BeRightBack")},
        {QStringLiteral("In a Meeting"), QStringLiteral("InAMeeting")},
        {QStringLiteral("At Lunch"), QStringLiteral("AtLunch")},
        {QStringLiteral("Appear Offline"), QStringLiteral("AppearOffline")},
        {QStringLiteral("On the Phone"), QStringLiteral("OnThePhone")},
        {QStringLiteral("Wrap Up"), QStringLiteral("WrapUp")}};
    return presences;
}

QtPresenceMapping::QtPresenceMapping(const std::vector<PresenceInfo>& customPresences, QString* lyncToVelk,
                                     QString* velkToLync, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_PresenceMapping)
{
    ui->setupUi(this);
    ui->retranslateUi(this);
    lyncCombos = {ui->lyncCombo_1, ui->lyncCombo_2, ui->lyncCombo_3, ui->lyncCombo_4, ui->lyncCombo_5,
                  ui->lyncCombo_6, ui->lyncCombo_7, ui->lyncCombo_8, ui->lyncCombo_9};
    // The combos need their items before the stored mappings are loaded, because loading selects
    // among existing items.
    fillCombos(customPresences);
    new WheelGuard(this);
    loadLyncToVelk(lyncToVelk ? *lyncToVelk : QString());
    loadVelkToLync(velkToLync ? *velkToLync : QString());
    // A cancelled dialog emits no accepted(), so its choices are dropped.
    QTUTIL_CHECK(connect(this, &QDialog::accepted, this, &QtPresenceMapping::buildPresenceStr),
                 "QtPresenceMapping::QtPresenceMapping");
}

QtPresenceMapping::~QtPresenceMapping() = default;

QComboBox* QtPresenceMapping::velkComboAt(int row) const
{
    QLayoutItem* item = ui->gridLayout_2->itemAtPosition(row, 1);
    return item ? qobject_cast<QComboBox*>(item->widget()) : nullptr;
}

QComboBox* QtPresenceMapping::lyncComboAt(int row) const
{
    return row >= 0 && row < lyncCombos.size() ? lyncCombos[row] : nullptr;
}

// The data of each Lync item is its index in lyncPresences. The fixed ones take 0 to 6 and the
// custom ones follow in the order given: two custom presences get 7 and 8.
void QtPresenceMapping::fillCombos(const std::vector<PresenceInfo>& customPresences)
{
    lyncPresences = fixedLyncPresences();
    lyncPresences.insert(lyncPresences.end(), customPresences.begin(), customPresences.end());

    lyncItems.clear();
    for (int i = 0; i < FixedLyncCount; ++i)
        lyncItems.append(qMakePair(fixedLyncTexts()[i], QVariant(i)));
    int nextData = FixedLyncCount;
    for (const PresenceInfo& presence : customPresences)
        lyncItems.append(qMakePair(QString::fromStdWString(presence.name), QVariant(nextData++)));

    velkItems.clear();
    for (const auto& presence : velkPresences())
        velkItems.append(qMakePair(presence.first, QVariant(presence.second)));

    for (int j = 0; j < lyncCombos.size(); ++j) {
        QComboBox* combo = lyncCombos[j];
        for (const auto& item : lyncItems)
            combo->addItem(item.first, item.second);
        // Combo j starts on item j. Without custom presences there are seven items, so combos 7
        // and 8 (On the Phone, Wrap Up) start on item 1, Busy.
        combo->setCurrentIndex(j < lyncItems.size() ? j : 1);
    }

    // The custom rows must exist before the loop below, which looks up each row's combo in the
    // grid and skips rows that have none.
    addCustomPresenceRows(customPresences);

    for (int r = 0; r < lyncItems.size(); ++r) {
        QComboBox* combo = velkComboAt(r);
        if (!combo)
            continue;
        // For example, row 7, the first custom one, starts on item 7 % 7 = 0, Available, and row 8
        // on item 1.
        for (int k = 0; k < OfferedVelkCount; ++k)
            combo->addItem(velkItems[k].first, velkItems[k].second);
        // Every row gets a choice, also past the fourteenth.
        combo->setCurrentIndex(r % OfferedVelkCount);
    }
}

void QtPresenceMapping::addCustomPresenceRows(const std::vector<PresenceInfo>& customPresences)
{
    int row = FixedLyncCount;
    for (const PresenceInfo& presence : customPresences) {
        auto* label = new QLabel(QString::fromStdWString(presence.name));
        // A custom name may contain characters that a label would otherwise take for rich text.
        label->setTextFormat(Qt::PlainText);
        ui->gridLayout_2->addWidget(label, row, 0);
        ui->gridLayout_2->addWidget(new QComboBox, row, 1);
        ++row;
    }
}

void QtPresenceMapping::selectVelkItem(int row, const QString& value)
{
    QComboBox* combo = velkComboAt(row);
    // A stored value that is not offered here, such as OnThePhone, gives -1: the row keeps its
    // default and the miss is logged.
    const int index = combo ? combo->findData(value, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive) : -1;
    if (index < 0) {
        APP_LOG << "Unable to find velk item for val=" << value.toStdString();
        return;
    }
    combo->setCurrentIndex(index);
}

void QtPresenceMapping::selectLyncItem(int row, const PresenceInfo& key)
{
    QComboBox* combo = lyncComboAt(row);
    if (!combo) {
        APP_LOG << "Index out of range=" << row;
        return;
    }
    // Items and lyncPresences share their order, so an index into this list is also a combo index.
    // Cutting the list to the combo's item count keeps the match within what the combo can show.
    std::vector<PresenceInfo> offered(lyncPresences.begin(),
                                      lyncPresences.begin() +
                                          std::min<size_t>(lyncPresences.size(), static_cast<size_t>(combo->count())));
    const int index = PresenceMapping::bestMatch(offered, key);
    if (index < 0) {
        APP_LOG << "Unable to find lync item for val=" << utf8(key.name);
        return;
    }
    combo->setCurrentIndex(index);
}

void QtPresenceMapping::loadLyncToVelk(const QString& text)
{
    // Row r shows lyncPresences[r]. Entries find their row by presence, a
    // matching name first, and only then by position.
    const PresenceMappingList list = PresenceMapping::parse(text);
    const int rows = static_cast<int>(lyncItems.size());
    QVector<int> rowOf(list.size(), -1);
    QVector<bool> taken(rows, false);
    auto claim = [&](int entry, int row) {
        rowOf[entry] = row;
        taken[row] = true;
    };
    // First pass: equal presence and equal name. A claimed row is closed to later entries, so two
    // identical entries cannot both set the same row.
    for (int i = 0; i < list.size(); ++i)
        for (int r = 0; r < rows; ++r)
            if (!taken[r] && lyncPresences[r] == list[i].first && lyncPresences[r].name == list[i].first.name) {
                claim(i, r);
                break;
            }
    // Second pass: equality alone, for entries still without a row. It runs after the first pass
    // has gone through the whole list, so a looser match cannot take a row that a later entry
    // matches by name.
    for (int i = 0; i < list.size(); ++i) {
        if (rowOf[i] >= 0)
            continue;
        for (int r = 0; r < rows; ++r)
            if (!taken[r] && lyncPresences[r] == list[i].first) {
                claim(i, r);
                break;
            }
    }
    // Last pass: entry i takes row i if that is still free. An entry left with -1 is logged below
    // and changes nothing.
    for (int i = 0; i < list.size(); ++i)
        if (rowOf[i] < 0 && i < rows && !taken[i])
            claim(i, i);
    for (int i = 0; i < list.size(); ++i) {
        if (rowOf[i] < 0)
            APP_LOG << "Unable to find velk item for val=" << list[i].second.toStdString();
        else
            selectVelkItem(rowOf[i], list[i].second);
    }
}

void QtPresenceMapping::loadVelkToLync(const QString& text)
{
    // Row j stands for phone-system presence j: an entry goes to the row of
    // its value, and only then by position.
    const PresenceMappingList list = PresenceMapping::parse(text);
    QVector<int> rowOf(list.size(), -1);
    QVector<bool> taken(VelkRowCount, false);
    // A repeated value finds its row taken and falls back to its position. If entries 0 and 1 both
    // say Busy, entry 0 gets row 2 and entry 1 gets row 1, provided no other entry claimed that.
    for (int i = 0; i < list.size(); ++i)
        for (int j = 0; j < VelkRowCount; ++j)
            if (!taken[j] && velkPresences()[j].second == list[i].second) {
                rowOf[i] = j;
                taken[j] = true;
                break;
            }
    for (int i = 0; i < list.size(); ++i)
        if (rowOf[i] < 0 && i < VelkRowCount && !taken[i]) {
            rowOf[i] = i;
            taken[i] = true;
        }
    for (int i = 0; i < list.size(); ++i) {
        if (rowOf[i] >= 0)
            selectLyncItem(rowOf[i], list[i].first);
        else if (i >= VelkRowCount)
            APP_LOG << "Index out of range=" << i;
        else
            APP_LOG << "Unable to find lync item for val=" << utf8(list[i].first.name);
    }
}

QString QtPresenceMapping::buildVelkToLyncStr() const
{
    PresenceMappingList list;
    for (int j = 0; j < lyncCombos.size(); ++j) {
        const QVariant chosen = lyncCombos[j]->currentData(Qt::UserRole);
        // A combo without a current item returns an invalid value, which toInt() would turn into
        // 0, the first presence. The -1 makes the row be left out instead.
        const int n = chosen.isValid() ? chosen.toInt() : -1;
        if (n < 0 || n >= static_cast<int>(lyncPresences.size()))
            continue;
        list.append(qMakePair(lyncPresences[static_cast<size_t>(n)], velkPresences()[j].second));
    }
    return PresenceMapping::format(list);
}

QString QtPresenceMapping::buildLyncToVelkStr() const
{
    PresenceMappingList list;
    // A row without a combo or a choice is left out of the string, so the entries' positions can
    // differ from the rows. Loading copes with that by matching presences first.
    for (int r = 0; r < lyncItems.size() && r < static_cast<int>(lyncPresences.size()); ++r) {
        QComboBox* combo = velkComboAt(r);
        const QString value = combo ? combo->currentData(Qt::UserRole).toString() : QString();
        if (value.isEmpty())
            continue;
        list.append(qMakePair(lyncPresences[static_cast<size_t>(r)], value));
    }
    return PresenceMapping::format(list);
}

void QtPresenceMapping::buildPresenceStr()
{
    emit updatePresenceMapping(buildLyncToVelkStr(), buildVelkToLyncStr());
}
