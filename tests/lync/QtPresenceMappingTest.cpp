/*
 * Checks how the presence dialog turns two stored mapping strings and a list of custom presences
 * into rows of combo boxes, and back into strings on OK. In both strings an entry reads
 * id|name|type=status, with the chat client's presence on the left; the first string has an entry
 * for each presence, the second for each phone status. Most tests go through acceptWith, which
 * builds a dialog, accepts it at once and returns what updatePresenceMapping carried. The others
 * change combo boxes by index before accepting, or look at the controls themselves.
 */
#include "ui/QtPresenceMapping.h"

#include "support/AppLogRecorder.h"
#include "support/DefaultPresenceMappings.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSignalSpy>

namespace {

// The last name is not ASCII, so each round trip through the strings also shows that such letters
// survive.
const std::vector<PresenceInfo> ThreeCustom{{1, L"In a meeting", 1}, {2, L"Lunch", 1}, {3, L"D\u00e9jeuner", 1}};

// OK on a dialog built from the two strings: what it emits.
struct Emitted
{
    QString lyncToVelk;
    QString velkToLync;
    int count = 0;
};

Emitted accept(QtPresenceMapping& dialog)
{
    // The spy must be connected before accept(), which emits during the call.
    QSignalSpy spy(&dialog, &QtPresenceMapping::updatePresenceMapping);
    dialog.accept();
    Emitted result;
    result.count = spy.count();
    // Without a signal the strings stay empty and count stays 0, so a missing emission shows up as
    // a failed comparison rather than a bad index.
    if (!spy.isEmpty()) {
        result.lyncToVelk = spy.at(0).at(0).toString();
        result.velkToLync = spy.at(0).at(1).toString();
    }
    return result;
}

Emitted acceptWith(const std::vector<PresenceInfo>& custom, QString lyncToVelk, QString velkToLync)
{
    // The dialog gets the addresses of this function's own copies, which outlive it, so the
    // callers' strings and the shared defaults stay untouched.
    QtPresenceMapping dialog(custom, &lyncToVelk, &velkToLync);
    return accept(dialog);
}

} // namespace

TEST(QtPresenceMappingForm, HasEveryNamedControl)
{
    QString empty;
    QtPresenceMapping dialog({}, &empty, &empty);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("PresenceMapping"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Presence"));
    const char* names[] = {"verticalLayout_2", "verticalLayout", "gridLayout",   "groupBox",    "gridLayout_3",
                           "gridLayout_2",     "label",          "label_2",      "label_3",     "label_4",
                           "label_6",          "velkCombo_1",    "velkCombo_2",  "velkCombo_3", "velkCombo_5",
                           "velkCombo_6",      "velkCombo_7",    "label_7",      "label_5",     "velkCombo_4",
                           "groupBox_2",       "gridLayout_5",   "gridLayout_4", "label_9",     "lyncCombo_2",
                           "label_10",         "lyncCombo_3",    "label_13",     "lyncCombo_4", "label_14",
                           "lyncCombo_5",      "label_11",       "lyncCombo_6",  "label_12",    "lyncCombo_7",
                           "label_8",          "lyncCombo_1",    "lyncCombo_8",  "label_15",    "label_16",
                           "lyncCombo_9",      "buttonBox"};
    // The lookup goes by object name through all descendants, so renaming a control or layout in
    // the form fails here with its name printed.
    for (const char* name : names)
        EXPECT_NE(dialog.findChild<QObject*>(QString::fromLatin1(name)), nullptr) << name;

    EXPECT_EQ(dialog.findChild<QGroupBox*>(QStringLiteral("groupBox"))->title(), QStringLiteral("Lync to VELK"));
    EXPECT_EQ(dialog.findChild<QGroupBox*>(QStringLiteral("groupBox_2"))->title(), QStringLiteral("VELK to Lync"));
    EXPECT_EQ(dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->standardButtons(),
              QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Combo boxes are named after what they offer, not after their row: the "Lync to VELK" grid
    // holds the velkCombo boxes and the "VELK to Lync" grid the lyncCombo boxes.
    auto* lyncGrid = dialog.findChild<QGridLayout*>(QStringLiteral("gridLayout_2"));
    auto* velkGrid = dialog.findChild<QGridLayout*>(QStringLiteral("gridLayout_4"));
    ASSERT_NE(lyncGrid, nullptr);
    ASSERT_NE(velkGrid, nullptr);
    // Rows follow the presences' order.
    const QStringList lyncRows{"Available", "Busy", "Do Not Disturb", "Be Right Back", "Off Work", "Inactive", "Away"};
    for (int r = 0; r < lyncRows.size(); ++r) {
        auto* label = qobject_cast<QLabel*>(lyncGrid->itemAtPosition(r, 0)->widget());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), lyncRows[r]);
    }
    const QStringList velkRows{"Available", "Not Available",  "Busy",         "Be Right Back", "In a Meeting",
                               "At Lunch",  "Appear Offline", "On the Phone", "Wrap Up"};
    for (int j = 0; j < velkRows.size(); ++j) {
        auto* label = qobject_cast<QLabel*>(velkGrid->itemAtPosition(j, 0)->widget());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), velkRows[j]);
        // Ties the accessor's index to the grid row, which the tests below rely on when they set a
        // choice by number.
        EXPECT_EQ(velkGrid->itemAtPosition(j, 1)->widget(), dialog.lyncComboAt(j));
    }
}

TEST(QtPresenceMapping, EmptyStringsGiveTheDefaultMappings)
{
    const Emitted none = acceptWith({}, QString(), QString());
    EXPECT_EQ(none.lyncToVelk, DefaultLyncToVelk);
    EXPECT_EQ(none.velkToLync, DefaultVelkToLync);

    // Custom presences take "On the Phone" and "Wrap Up" and get rows of
    // their own.
    const Emitted one = acceptWith({ThreeCustom[0]}, QString(), QString());
    EXPECT_TRUE(one.velkToLync.endsWith(QStringLiteral("1|In a meeting|1=OnThePhone;6500|Busy|0=WrapUp;")));
    EXPECT_TRUE(one.lyncToVelk.endsWith(QStringLiteral("1|In a meeting|1=Available;")));
    // The third presence finds no phone status left to take, so it appears only in the first
    // string, where its row gets the third status, Busy.
    const Emitted three = acceptWith(ThreeCustom, QString(), QString());
    EXPECT_TRUE(three.velkToLync.endsWith(QStringLiteral("1|In a meeting|1=OnThePhone;2|Lunch|1=WrapUp;")));
    EXPECT_TRUE(three.lyncToVelk.endsWith(
        QStringLiteral("1|In a meeting|1=Available;2|Lunch|1=NotAvaliable;3|D\u00e9jeuner|1=Busy;")));
}

TEST(QtPresenceMapping, OkWithoutChangesKeepsStoredMappings)
{
    // "Away" and "Off Work" are equal presences: each keeps its own entry.
    const Emitted defaults = acceptWith({}, DefaultLyncToVelk, DefaultVelkToLync);
    EXPECT_EQ(defaults.lyncToVelk, DefaultLyncToVelk);
    EXPECT_EQ(defaults.velkToLync, DefaultVelkToLync);

    const QString lyncToVelk =
        QStringLiteral("15500|Away|0=Busy;3500|Free|0=AtLunch;6500|Busy|0=Available;9500|DoNotDisturb|0=BeRightBack;"
                       "12500|BeRightBack|0=NotAvaliable;15500|off-work|0=AppearOffline;5000|Inactive|0=InAMeeting;");
    const QString velkToLync = QStringLiteral("15500|Away|0=WrapUp;5000|Inactive|0=Available;");
    // "Away" and "off-work" share id 15500 and type 0, so only the name tells them apart. "Away"
    // comes first in the stored text but last in the rows, and must still end up with Busy.
    const Emitted reordered = acceptWith({}, lyncToVelk, velkToLync);
    // In row order, each row with its stored choice.
    EXPECT_EQ(reordered.lyncToVelk,
              QStringLiteral("3500|Free|0=AtLunch;6500|Busy|0=Available;9500|DoNotDisturb|0=BeRightBack;"
                             "12500|BeRightBack|0=NotAvaliable;15500|off-work|0=AppearOffline;"
                             "5000|Inactive|0=InAMeeting;15500|Away|0=Busy;"));
    // The second string stores just two of the nine statuses. They belong to the first and last
    // rows, so their choices are seen at the two ends of the result.
    EXPECT_TRUE(reordered.velkToLync.startsWith(QStringLiteral("5000|Inactive|0=Available;")));
    EXPECT_TRUE(reordered.velkToLync.endsWith(QStringLiteral("15500|Away|0=WrapUp;")));
}

TEST(QtPresenceMapping, StoredChoicesFollowCustomPresencesListedInAnotherOrder)
{
    const Emitted saved = [] {
        QString empty;
        QtPresenceMapping dialog(ThreeCustom, &empty, &empty);
        // The seven built-in presences take rows 0 to 6, so custom ones start at 7. Choice 4 is
        // the fifth status in the order of the phone rows, "In a Meeting".
        dialog.velkComboAt(7)->setCurrentIndex(4); // In a meeting: InAMeeting
        dialog.velkComboAt(8)->setCurrentIndex(5); // Lunch: AtLunch
        dialog.velkComboAt(9)->setCurrentIndex(6); // Déjeuner: AppearOffline
        // Row 8 is "Wrap Up". The choices are the seven built-in presences and then the custom
        // ones, so 7 + 2 = 9 is the third custom presence.
        dialog.lyncComboAt(8)->setCurrentIndex(9); // Wrap Up: Déjeuner
        return accept(dialog);
    }();
    const std::vector<PresenceInfo> shuffled{ThreeCustom[2], ThreeCustom[0], ThreeCustom[1]};
    // The choices must move with their presences: the third custom presence was saved from row 9
    // and now sits in row 7, yet keeps AppearOffline.
    const Emitted reloaded = acceptWith(shuffled, saved.lyncToVelk, saved.velkToLync);
    EXPECT_TRUE(reloaded.lyncToVelk.endsWith(
        QStringLiteral("3|D\u00e9jeuner|1=AppearOffline;1|In a meeting|1=InAMeeting;2|Lunch|1=AtLunch;")))
        << reloaded.lyncToVelk.toStdString();
    EXPECT_TRUE(reloaded.velkToLync.endsWith(QStringLiteral("3|D\u00e9jeuner|1=WrapUp;")))
        << reloaded.velkToLync.toStdString();

    // A presence that is gone drops out; the new one gets the stored choice
    // of its position.
    const std::vector<PresenceInfo> changed{ThreeCustom[0], ThreeCustom[1], {4, L"Gym", 1}};
    // "Gym" stands in row 9, where the stored string has AppearOffline for the presence that is
    // gone, so it takes over that choice.
    const Emitted next = acceptWith(changed, saved.lyncToVelk, saved.velkToLync);
    EXPECT_FALSE(next.lyncToVelk.contains(QStringLiteral("D\u00e9jeuner")));
    EXPECT_TRUE(next.lyncToVelk.endsWith(QStringLiteral("4|Gym|1=AppearOffline;")));
}

TEST(QtPresenceMapping, EntriesThatFitNoRowAreLoggedAndLeaveThePreselection)
{
    AppLogRecorder log;
    // OnThePhone is not among the statuses a presence can be mapped to, so the row for Free keeps
    // its preselected Available.
    const Emitted onThePhone = acceptWith({}, QStringLiteral("3500|Free|0=OnThePhone;"), QString());
    EXPECT_TRUE(log.contains("Unable to find velk item for val=OnThePhone"));
    EXPECT_TRUE(onThePhone.lyncToVelk.startsWith(QStringLiteral("3500|Free|0=Available;")));

    // The default entries fill rows 0 to 8; the one added after them counts as index 9 and has no
    // row.
    acceptWith({}, QString(), DefaultVelkToLync + QStringLiteral("9500|DoNotDisturb|0=Available;"));
    EXPECT_TRUE(log.contains("Index out of range=9"));

    acceptWith({}, QStringLiteral("77|Gone|0=Busy;") + DefaultLyncToVelk, QString());
    EXPECT_TRUE(log.contains("Unable to find velk item for val=Busy"));

    // Neither the id, the name nor the type matches a listed presence, so the search for a combo
    // box item fails and the name is logged.
    acceptWith({}, QString(), QStringLiteral("77|Gone|5=Available;"));
    EXPECT_TRUE(log.contains("Unable to find lync item for val=Gone"));
}

TEST(QtPresenceMapping, EveryCustomRowGetsAChoiceAndNamesAreWrittenSafely)
{
    std::vector<PresenceInfo> many;
    // Nine presences here and one more below make ten custom rows; with the seven built-in ones
    // that is 17, so the last row is 16.
    for (int i = 0; i < 9; ++i)
        many.push_back(PresenceInfo(100 + i, L"Custom " + std::to_wstring(i), 1));
    many.push_back(PresenceInfo(200, L"<b>a|b;c=d</b>", 1));
    QString empty;
    QtPresenceMapping dialog(many, &empty, &empty);
    ASSERT_NE(dialog.velkComboAt(16), nullptr);
    // The preselection runs through the seven statuses and starts over: row 7 gets 0 again and row
    // 16 gets 16 % 7 = 2. No row is left without a choice, however many there are.
    for (int r = 0; r < 17; ++r)
        EXPECT_EQ(dialog.velkComboAt(r)->currentIndex(), r % 7) << r;
    auto* label = qobject_cast<QLabel*>(
        dialog.findChild<QGridLayout*>(QStringLiteral("gridLayout_2"))->itemAtPosition(16, 0)->widget());
    ASSERT_NE(label, nullptr);
    // A label left to detect its format could render the tags in this name as rich text instead of
    // showing them.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);

    const Emitted emitted = accept(dialog);
    // Reading the string back shows that it still splits into the right entries. The characters
    // "|", ";" and "=" separate fields and entries, so in a name they are written as "_"; the tags
    // contain none of them and stay.
    const PresenceMappingList written = PresenceMapping::parse(emitted.lyncToVelk);
    ASSERT_EQ(written.size(), 17);
    for (const auto& entry : written)
        EXPECT_FALSE(entry.second.isEmpty());
    EXPECT_EQ(written[16].first.name, L"<b>a_b_c_d</b>");
    EXPECT_EQ(written[16].first.id, 200);
}

TEST(QtPresenceMapping, CancelEmitsNothing)
{
    QString empty;
    QtPresenceMapping dialog({}, &empty, &empty);
    QSignalSpy spy(&dialog, &QtPresenceMapping::updatePresenceMapping);
    // Rejecting takes the path of the Cancel button, so stored mappings are not replaced by a
    // dialog the user gave up.
    dialog.reject();
    EXPECT_EQ(spy.count(), 0);
}
