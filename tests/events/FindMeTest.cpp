/*
 * Checks how find-me rules are written to XML and read back. ChrMake builds rule objects whose
 * toXml() is compared with exact text, while readFindMe, readTry, readTo and readBad turn XML into
 * objects whose fields are inspected. Several tests join both directions by writing what was read
 * and reading it again. Besides the regular form they cover missing parts, unknown elements,
 * changed order and indentation, where the readers are expected to fall back to defaults or skip,
 * not to fail.
 */
#include "protocol/events/CallHandlingRule.h"
#include "protocol/events/FindMeRule.h"

#include "CompactXml.h"
#include "RuleTestSupport.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Gives null when the item is null or of another type, so callers assert the result before using
// it.
template <typename T> boost::shared_ptr<T> as(const RuleDataPtr& item)
{
    return boost::dynamic_pointer_cast<T>(item);
}

boost::shared_ptr<ChrFindMe> readFindMeText(const std::string& xml)
{
    // The document lives just for this call. The returned rule is inspected after it is gone.
    RuleDocument doc(xml, "FindMe");
    return as<ChrFindMe>(readFindMe(doc.node()));
}

boost::shared_ptr<ChrFindToContact> readToText(const std::string& xml)
{
    RuleDocument doc(xml, "To");
    return readTo(doc.node());
}

// Kind and text of each contact, "3:cell" for an Assigned one.
std::vector<std::string> contactsOf(const ChrFindToContact& to)
{
    std::vector<std::string> out;
    for (const RuleDataPtr& contact : to.contacts) {
        const auto ext = as<ChrFindExt>(contact);
        // A wrong type is reported as a failure and then skipped, so the remaining contacts are
        // still listed and no null pointer is followed.
        EXPECT_TRUE(ext);
        if (ext) {
            out.push_back(std::to_string(ext->kind) + ":" +
                          (ext->kind == ChrFindExt::Assigned ? std::to_string(ext->assignedKind) : ext->text));
        }
    }
    return out;
}

// The content of a To without contacts. Groups are written even when empty, in the order Ext, Id,
// Assigned, All.
const char* const kEmptyGroups =
    "<elemExt><Ext></Ext></elemExt><elemId><Id></Id></elemId><elemAssigned><Assigned></Assigned></elemAssigned>"
    "<elemAll><All></All></elemAll>";

// A complete Try with one Ext contact "201", a ring time of 20 and an Ask value of 0. The tests
// reuse it both as expected output and as input.
const char* const kOneTry =
    "<elemTry><Try><elemTo><To><elemExt><Ext><elem>201</elem></Ext></elemExt><elemId><Id></Id></elemId>"
    "<elemAssigned><Assigned></Assigned></elemAssigned><elemAll><All></All></elemAll></To></elemTo>"
    "<elemFor><For><elem>20</elem></For></elemFor><elemAsk><Ask><elem>0</elem></Ask></elemAsk></Try></elemTry>";

} // namespace

TEST(FindMe, WritesTheServersBytesAndReadsThemBack)
{
    const std::string expected = std::string("<FindMe>") + kOneTry +
                                 "<elemBad><Bad><elemReject><Reject></Reject></elemReject></Bad></elemBad>"
                                 "<elem>Updates</elem></FindMe>";
    // eChrConnectType{} is the enum's zero value, which appears in the text as
    // <Ask><elem>0</elem></Ask>.
    const RuleDataPtr made = ChrMake::FindMe(
        {ChrMake::Try(ChrMake::To({ChrMake::Ext("201")}), ChrMake::For(20), ChrMake::Ask(eChrConnectType{}))},
        ChrMake::Bad(ChrMake::Reject()), true);
    EXPECT_EQ(made->toXml(), expected);

    const auto back = readFindMeText(expected);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->tries.size(), 1u);
    const auto tryContact = as<ChrFindTryContact>(back->tries[0]);
    ASSERT_TRUE(tryContact);
    EXPECT_EQ(contactsOf(*tryContact->toContact), std::vector<std::string>{"1:201"});
    EXPECT_EQ(tryContact->ringFor->value, 20u);
    EXPECT_EQ(tryContact->ask->value, 0);
    ASSERT_TRUE(back->bad);
    // The kinds used in these tests are 0 for ForwardTo, 1 for ForwardToVM, 2 for Reject and -1
    // for no known action.
    EXPECT_EQ(back->bad->actionKind, 2);
    EXPECT_TRUE(back->updates);
    // Writing the object that was just read must give the same bytes, so nothing in this text is
    // lost or reordered on the way through.
    EXPECT_EQ(back->toXml(), expected);

    // The failure action forward-to-voicemail, with its suffix.
    const std::string bad = "<Bad><elemForwardToVM><ForwardToVM><elem>1.p</elem></ForwardToVM></elemForwardToVM></Bad>";
    // The code in memory is not the number in the text: code 3 is written as 1, with ".p" added
    // for the flag, and reading "1.p" gives 3 again.
    EXPECT_EQ(ChrMake::Bad(ChrMake::ForwardToVM(3, true))->toXml(), bad);
    RuleDocument badDoc(bad, "Bad");
    const auto readBack = readBad(badDoc.node());
    EXPECT_EQ(readBack->actionKind, 1);
    const auto vm = as<ChrForwardToVm>(readBack->action);
    ASSERT_TRUE(vm);
    EXPECT_EQ(vm->code, 3);
    EXPECT_TRUE(vm->pSuffix);
}

TEST(FindMe, ContactsAreGroupedByKind)
{
    struct Case
    {
        RuleDataList contacts;
        std::string written;
    };
    // Groups that have contacts come first and the empty ones follow, both in the order Ext, Id,
    // Assigned, All. The order of the contacts themselves doesn't decide it: Id "7" before Ext
    // "201" still writes Ext first. A lone Assigned(3) moves its group to the front with the word
    // "cell". Assigned(7) has no word, so its group counts as present, and is moved ahead of the
    // empty ones, but stays without an entry.
    const Case cases[] = {
        {{ChrMake::Id("7"), ChrMake::Ext("201")},
         "<To><elemExt><Ext><elem>201</elem></Ext></elemExt><elemId><Id><elem>7</elem></Id></elemId>"
         "<elemAssigned><Assigned></Assigned></elemAssigned><elemAll><All></All></elemAll></To>"},
        {{ChrMake::Assigned(3)},
         "<To><elemAssigned><Assigned><elem>cell</elem></Assigned></elemAssigned><elemExt><Ext></Ext></elemExt>"
         "<elemId><Id></Id></elemId><elemAll><All></All></elemAll></To>"},
        {{}, std::string("<To>") + kEmptyGroups + "</To>"},
        // An empty text makes its group present and adds nothing to it.
        {{ChrMake::Id("")},
         "<To><elemId><Id></Id></elemId><elemExt><Ext></Ext></elemExt><elemAssigned><Assigned></Assigned>"
         "</elemAssigned><elemAll><All></All></elemAll></To>"},
        // Entries that are no contact, or of no kind, are skipped.
        {{ChrMake::Reject(), RuleDataPtr(), boost::make_shared<ChrFindExt>("Odd", 9, 0, "x"), ChrMake::All(true),
          ChrMake::Assigned(7)},
         "<To><elemAssigned><Assigned></Assigned></elemAssigned><elemAll><All><elem>true</elem></All></elemAll>"
         "<elemExt><Ext></Ext></elemExt><elemId><Id></Id></elemId></To>"},
        // Texts are escaped.
        {{ChrMake::Ext("2<0&1")},
         "<To><elemExt><Ext><elem>2&lt;0&amp;1</elem></Ext></elemExt><elemId><Id></Id></elemId>"
         "<elemAssigned><Assigned></Assigned></elemAssigned><elemAll><All></All></elemAll></To>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        const auto to = ChrMake::To(c.contacts);
        EXPECT_EQ(to->toXml(), c.written);
        // The exact comparison would also accept a mistake repeated in the expected text, so
        // well-formedness is checked separately.
        EXPECT_TRUE(wellFormed(to->toXml()));
    }
}

TEST(FindMe, ToReadsGroupsWhateverTheirOrder)
{
    struct Case
    {
        const char* xml;
        std::vector<std::string> contacts;
    };
    // The result lists contacts by kind, Ext before Id, whichever group came first in the XML.
    // Inside a group the document order is kept: cell, home, bound and assigned give 3, 2, 1 and 4
    // in that sequence. Empty entries are dropped, an All of "false" gives no contact, and an All
    // whose text stands directly in it, without an elem, is still read.
    const Case cases[] = {
        {"<To><elemId><Id><elem>7</elem></Id></elemId><elemExt><Ext><elem>201</elem></Ext></elemExt></To>",
         {"1:201", "2:7"}},
        // A later group replaces an earlier one.
        {"<To><elemExt><Ext><elem>201</elem></Ext></elemExt><elemExt><Ext><elem>202</elem><elem>203</elem></Ext>"
         "</elemExt></To>",
         {"1:202", "1:203"}},
        {"<To><elemExt><Ext><elem></elem><elem>204</elem></Ext></elemExt><elemId><Id><elem/></Id></elemId></To>",
         {"1:204"}},
        // Unknown assigned words ("mobile") are dropped.
        {"<To><elemAssigned><Assigned><elem>cell</elem><elem>mobile</elem><elem>home</elem><elem>bound</elem>"
         "<elem>assigned</elem></Assigned></elemAssigned></To>",
         {"3:3", "3:2", "3:1", "3:4"}},
        {"<To><elemAll><All><elem>false</elem></All></elemAll></To>", {}},
        {"<To><elemAll><All>true</All></elemAll><elemExt></elemExt><elemId/></To>", {"4:true"}},
        {"<To>text<!-- c --><other/></To>", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        const auto to = readToText(c.xml);
        // Even a To with nothing usable in it yields an object, with an empty contact list, not
        // null.
        ASSERT_TRUE(to);
        EXPECT_EQ(contactsOf(*to), c.contacts);
    }
}

TEST(FindMe, TriesBadAndUpdatesByPosition)
{
    const std::string bad = "<elemBad><Bad><elemReject><Reject></Reject></elemReject></Bad></elemBad>";
    struct Case
    {
        std::string xml;
        size_t tries;
        // -1 means that a Bad was read but holds no known action; -2 is a mark of this table alone
        // and never a value of the field.
        int32_t actionKind; // -2: no Bad at all
        bool updates;
    };
    // The reader goes by position: leading Try wrappers, then the Bad, then "Updates" directly
    // after it. That is why the same elements in another order give fewer tries or lose the flag.
    // In the second row an unknown element stands between Bad and "Updates", so updates stays
    // false although the word is there, and the comparison is case-sensitive.
    const Case cases[] = {
        {"<FindMe>" + std::string(kOneTry) + kOneTry + bad + "<elem>Updates</elem></FindMe>", 2, 2, true},
        // "Updates" counts only right after the Bad's wrapper.
        {"<FindMe>" + std::string(kOneTry) + bad + "<other/><elem>Updates</elem></FindMe>", 1, 2, false},
        {"<FindMe>" + std::string(kOneTry) + "<elem>Updates</elem>" + bad + "</FindMe>", 1, 2, false},
        {"<FindMe>" + std::string(kOneTry) + bad + "<elem>updates</elem></FindMe>", 1, 2, false},
        // The first child without a "Try" ends the tries.
        {"<FindMe><other/>" + std::string(kOneTry) + bad + "</FindMe>", 0, 2, false},
        {"<FindMe>" + bad + kOneTry + "</FindMe>", 0, 2, false},
        // No Bad: none is read, and "Updates" is then lost.
        {"<FindMe>" + std::string(kOneTry) + "<elem>Updates</elem></FindMe>", 1, -2, false},
        {"<FindMe></FindMe>", 0, -2, false},
        // A Bad without a known wrapper: no action, kind -1 (0 would be ForwardTo).
        {"<FindMe><elemBad><Bad><elemForward><ForwardTo><elem>1</elem></ForwardTo></elemForward></Bad></elemBad>"
         "</FindMe>",
         0, -1, false},
        {"<FindMe><elemBad><Bad></Bad></elemBad></FindMe>", 0, -1, false},
        {"<FindMe><elemBad><Bad>Reject</Bad></elemBad></FindMe>", 0, -1, false},
        {"<FindMe><elemBad><Bad><elemForwardTo><ForwardTo><elem>+49 30</elem></ForwardTo></elemForwardTo></Bad>"
         "</elemBad></FindMe>",
         0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        const auto findMe = readFindMeText(c.xml);
        ASSERT_TRUE(findMe);
        EXPECT_EQ(findMe->tries.size(), c.tries);
        EXPECT_EQ(findMe->updates, c.updates);
        // The two absences are checked differently: a missing Bad is a null pointer, while a Bad
        // without an action is an object with kind -1 and a null action.
        if (c.actionKind == -2) {
            EXPECT_FALSE(findMe->bad);
        } else {
            ASSERT_TRUE(findMe->bad);
            EXPECT_EQ(findMe->bad->actionKind, c.actionKind);
            EXPECT_EQ(static_cast<bool>(findMe->bad->action), c.actionKind >= 0);
        }
        // Writing never fails, whatever is missing, and reads back the same.
        const std::string written = findMe->toXml();
        EXPECT_TRUE(wellFormed(written)) << written;
        // Compared with the first written text and not with the input, since the input may hold
        // elements that reading drops. One pass brings the rule into its regular form, and a
        // second must not change it.
        EXPECT_EQ(readFindMeText(written)->toXml(), written);
        // Indentation changes nothing.
        std::string indented;
        for (size_t i = 0; i < c.xml.size(); ++i) {
            indented += c.xml[i];
            // Whitespace goes just between a closing and an opening bracket, so texts such as 201
            // stay intact. It also lands inside empty elements like <Reject></Reject>, where the
            // reader must not take it for content.
            if (c.xml[i] == '>' && i + 1 < c.xml.size() && c.xml[i + 1] == '<') {
                indented += "\n  ";
            }
        }
        EXPECT_EQ(readFindMeText(indented)->toXml(), written);
    }
    // Without failure action the wrapper stays, empty; a Bad without action is empty.
    EXPECT_EQ(ChrMake::FindMe({}, nullptr, true)->toXml(), "<FindMe><elemBad></elemBad><elem>Updates</elem></FindMe>");
    EXPECT_EQ(ChrMake::Bad(nullptr)->toXml(), "<Bad></Bad>");
    // Busy is a rule object but no failure action that Bad knows, so it is treated like an absent
    // one.
    EXPECT_EQ(ChrMake::Bad(ChrMake::Busy())->actionKind, -1);
}

TEST(FindMe, TryWithMissingPartsHasDefaults)
{
    struct Case
    {
        const char* xml;
        std::vector<std::string> contacts;
        uint32_t ringFor;
        int32_t ask;
    };
    // Missing parts give no contacts and the value 0. Numbers are read up to the first character
    // that doesn't fit, so "45s" is 45. The ring time is unsigned, which turns -1 into 4294967295,
    // and the oversized Ask value ends at 2147483647, the largest signed 32-bit number.
    const Case cases[] = {
        {"<Try></Try>", {}, 0, 0},
        {"<Try><elemTo></elemTo></Try>", {}, 0, 0},
        {"<Try><elemTo><To><elemExt><Ext><elem>5</elem></Ext></elemExt></To></elemTo><elemFor/></Try>", {"1:5"}, 0, 0},
        // By position, whatever the wrappers' names; atoi's prefix.
        {"<Try><a><To/></a><b><For><elem>45s</elem></For></b><c><Ask><elem>2</elem></Ask></c></Try>", {}, 45, 2},
        {"<Try><a/><b><For>-1</For></b><c><Ask><elem>99999999999</elem></Ask></c></Try>", {}, 4294967295u, 2147483647},
        {"<Try>text</Try>", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        RuleDocument doc(c.xml, "Try");
        const auto tryContact = as<ChrFindTryContact>(readTry(doc.node()));
        ASSERT_TRUE(tryContact);
        // The three parts are never null after reading, whatever was missing, so code using a Try
        // need not test them.
        ASSERT_TRUE(tryContact->toContact);
        ASSERT_TRUE(tryContact->ringFor);
        ASSERT_TRUE(tryContact->ask);
        EXPECT_EQ(contactsOf(*tryContact->toContact), c.contacts);
        EXPECT_EQ(tryContact->ringFor->value, c.ringFor);
        EXPECT_EQ(tryContact->ask->value, c.ask);
        // The names must be right even where wrappers are called a, b and c or the part was
        // absent, because writing uses proper element names and not those found in the input.
        EXPECT_EQ(tryContact->ringFor->elementName(), "For");
        EXPECT_EQ(tryContact->ask->elementName(), "Ask");
        EXPECT_TRUE(wellFormed(tryContact->toXml()));
    }
    // Null parts are made at their defaults too.
    EXPECT_EQ(ChrMake::Try(nullptr, nullptr, nullptr)->toXml(),
              std::string("<Try><elemTo><To>") + kEmptyGroups +
                  "</To></elemTo><elemFor><For><elem>0</elem></For></elemFor><elemAsk><Ask><elem>0</elem></Ask>"
                  "</elemAsk></Try>");
}
