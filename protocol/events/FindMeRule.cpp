/*
 * Turns a find-me rule into XML and back. The toXml() methods build the text from single contacts
 * through contact groups and tries up to the FindMe element, with the parts held in wrappers whose
 * names start with "elem". The read functions walk the same levels down, from readFindMe() to
 * readTry(), readTo() and readBad(), and create their objects through ChrMake. Contact kinds and
 * assigned words are numbered from 1 but their tables from 0, so code that crosses between them
 * shifts by one.
 */
#include "protocol/events/FindMeRule.h"

#include "protocol/events/CallHandlingRule.h"
#include "protocol/xml/NumberParse.h"
#include "protocol/xml/XmlHelpers.h"

#include <boost/make_shared.hpp>

#include <cstring>
#include <vector>

namespace {

const char* const kGroupNames[] = {"Ext", "Id", "Assigned", "All"};
// The order is the coding: index plus 1 is the assigned kind, both when reading and when writing.
// Moving a word changes the meaning of existing kinds.
const char* const kAssignedTexts[] = {"bound", "home", "cell", "assigned"};

// "cell" at index 2 gives 3. The match is exact, so "Cell" gives 0, which readTo() takes as a word
// to drop.
int32_t assignedKindOf(const std::string& text)
{
    for (int32_t i = 0; i < 4; ++i) {
        if (text == kAssignedTexts[i]) {
            return i + 1;
        }
    }
    return 0;
}

bool named(const xmlNode* node, const char* name)
{
    return RuleNodes::elementName(node) == name;
}

// The texts of the children of wrapper's element named name.
std::vector<std::string> groupTexts(const xmlNode* wrapper, const char* name)
{
    std::vector<std::string> texts;
    const xmlNode* group = RuleNodes::child(wrapper, name);
    // A child with empty text still adds an entry; readTo() filters those out.
    for (const xmlNode* item = RuleNodes::first(group); item; item = RuleNodes::next(item)) {
        texts.push_back(RuleNodes::text(item));
    }
    return texts;
}

} // namespace

// Free text is escaped, while assigned words come from the fixed table: assignedKind 3 writes
// "cell". With nothing to write there is no "elem" at all, so All(false) leaves its group empty.
std::string ChrFindExt::toXml() const
{
    std::string written;
    if (kind == Ext || kind == Id || kind == All) {
        written = escapeXml(text);
    } else if (kind == Assigned && assignedKind >= 1 && assignedKind <= 4) {
        written = kAssignedTexts[assignedKind - 1];
    }
    return written.empty() ? std::string() : wrapElement("elem", written);
}

std::string ChrFindToContact::toXml() const
{
    // Groups with entries first, in kind order, then the empty ones: the
    // four are always there.
    bool present[4] = {false, false, false, false};
    std::string groupName[4];
    std::string groupText[4];
    for (const RuleDataPtr& contact : contacts) {
        // The cast gives null for a null entry as well as for another type, so both are skipped.
        const auto* ext = dynamic_cast<const ChrFindExt*>(contact.get());
        // An entry whose name was refused has no group name to give.
        if (!ext || ext->kind < 1 || ext->kind > 4 || ext->elementName().empty()) {
            continue;
        }
        const int32_t k = ext->kind - 1;
        // The first entry of a kind names the group; later ones only add their text.
        if (!present[k]) {
            present[k] = true;
            groupName[k] = ext->elementName();
        }
        groupText[k] += ext->toXml();
    }
    std::string inner;
    // With a single Id contact the order is elemId, elemExt, elemAssigned, elemAll. With an Id and
    // then an Ext it is elemExt, elemId, elemAssigned, elemAll.
    for (int k = 0; k < 4; ++k) {
        if (present[k]) {
            inner += wrapElement("elem" + groupName[k], wrapElement(groupName[k], groupText[k]));
        }
    }
    for (int k = 0; k < 4; ++k) {
        if (!present[k]) {
            const std::string name = kGroupNames[k];
            inner += wrapElement("elem" + name, wrapElement(name, std::string()));
        }
    }
    return wrapElement("To", inner);
}

// A null part is replaced by an empty contact list, a ring value of 0 or a zero connect type.
// toXml() depends on this, as it dereferences all three unchecked.
ChrFindTryContact::ChrFindTryContact(boost::shared_ptr<ChrFindToContact> to,
                                     boost::shared_ptr<RuleSingleValue<uint32_t>> ringForValue,
                                     boost::shared_ptr<RuleSingleValue<eChrConnectType>> askValue)
    : RuleDataInfo("Try")
    , toContact(to ? std::move(to) : ChrMake::To({}))
    , ringFor(ringForValue ? std::move(ringForValue) : ChrMake::For(0))
    , ask(askValue ? std::move(askValue) : ChrMake::Ask(eChrConnectType{}))
{}

std::string ChrFindTryContact::toXml() const
{
    return wrapElement("Try", wrapChild(*toContact) + wrapChild(*ringFor) + wrapChild(*ask));
}

ChrFindMeBad::ChrFindMeBad(RuleDataPtr failureAction)
    : RuleDataInfo("Bad")
    , action(std::move(failureAction))
{
    // Read from the member, because the parameter has already been moved from. A null action or
    // another name gives -1.
    const std::string name = action ? action->elementName() : std::string();
    actionKind = name == "ForwardTo" ? 0 : name == "ForwardToVM" ? 1 : name == "Reject" ? 2 : -1;
}

std::string ChrFindMeBad::toXml() const
{
    return wrapElement("Bad", action ? wrapChild(*action) : std::string());
}

std::string ChrFindMe::toXml() const
{
    std::string inner;
    for (const RuleDataPtr& item : tries) {
        if (item) {
            inner += wrapChild(*item);
        }
    }
    // Without a Bad its empty wrapper is still written, so this place in the sequence stays
    // filled. "Updates" must follow directly, since readFindMe() looks for it only there.
    inner += bad ? wrapChild(*bad) : wrapElement("elemBad", std::string());
    if (updates) {
        inner += wrapElement("elem", "Updates");
    }
    return wrapElement("FindMe", inner);
}

namespace ChrMake {

RuleDataPtr FindMe(RuleDataList tries, boost::shared_ptr<ChrFindMeBad> bad, bool updates)
{
    return boost::make_shared<ChrFindMe>(std::move(tries), std::move(bad), updates);
}
// Null arguments are allowed; the constructor puts defaults in their place.
RuleDataPtr Try(boost::shared_ptr<ChrFindToContact> to, boost::shared_ptr<RuleSingleValue<uint32_t>> ringFor,
                boost::shared_ptr<RuleSingleValue<eChrConnectType>> ask)
{
    return boost::make_shared<ChrFindTryContact>(std::move(to), std::move(ringFor), std::move(ask));
}
boost::shared_ptr<ChrFindToContact> To(RuleDataList contacts)
{
    return boost::make_shared<ChrFindToContact>(std::move(contacts));
}
RuleDataPtr Ext(std::string extension)
{
    return boost::make_shared<ChrFindExt>("Ext", ChrFindExt::Ext, 0, std::move(extension));
}
RuleDataPtr Id(std::string id)
{
    return boost::make_shared<ChrFindExt>("Id", ChrFindExt::Id, 0, std::move(id));
}
RuleDataPtr Assigned(int32_t assignedKind)
{
    return boost::make_shared<ChrFindExt>("Assigned", ChrFindExt::Assigned, assignedKind, std::string());
}
// False is stored as empty text and not as "false", so no element is written for it.
RuleDataPtr All(bool all)
{
    return boost::make_shared<ChrFindExt>("All", ChrFindExt::All, 0, all ? "true" : "");
}
boost::shared_ptr<ChrFindMeBad> Bad(RuleDataPtr action)
{
    return boost::make_shared<ChrFindMeBad>(std::move(action));
}
boost::shared_ptr<RuleSingleValue<uint32_t>> For(uint32_t ringFor)
{
    return boost::make_shared<RuleSingleValue<uint32_t>>("For", ringFor);
}
boost::shared_ptr<RuleSingleValue<eChrConnectType>> Ask(eChrConnectType ask)
{
    return boost::make_shared<RuleSingleValue<eChrConnectType>>("Ask", ask);
}

} // namespace ChrMake

RuleDataPtr readFindMe(const xmlNode* findMe)
{
    // The tries stand first; the first child without a "Try" ends them.
    RuleDataList tries;
    // A "Try" that comes after a child without one is not read.
    for (const xmlNode* wrapper = RuleNodes::first(findMe); wrapper; wrapper = RuleNodes::next(wrapper)) {
        const xmlNode* tryElement = RuleNodes::child(wrapper, "Try");
        if (!tryElement) {
            break;
        }
        tries.push_back(readTry(tryElement));
    }
    boost::shared_ptr<ChrFindMeBad> bad;
    bool updates = false;
    // Starts again from the first child, so the Bad is found wherever the tries ended. Only the
    // first one counts; without any, bad stays null and updates false.
    for (const xmlNode* wrapper = RuleNodes::first(findMe); wrapper; wrapper = RuleNodes::next(wrapper)) {
        if (const xmlNode* badElement = RuleNodes::child(wrapper, "Bad")) {
            bad = readBad(badElement);
            // "Updates" counts only right after the Bad's wrapper, as the server writes it.
            updates = RuleNodes::text(RuleNodes::next(wrapper)) == "Updates";
            break;
        }
    }
    return ChrMake::FindMe(std::move(tries), std::move(bad), updates);
}

// The order is contacts, ring time, connect type. Reordering the children would put one value into
// another's place without an error. The ring number is parsed as signed and then cast, so -1 would
// become 4294967295.
RuleDataPtr readTry(const xmlNode* tryElement)
{
    // By position, whatever the wrappers are called.
    const xmlNode* toWrapper = RuleNodes::first(tryElement);
    const xmlNode* forWrapper = RuleNodes::next(toWrapper);
    const xmlNode* askWrapper = RuleNodes::next(forWrapper);
    const int32_t ringFor = parseIntAtoi(RuleNodes::valueText(RuleNodes::first(forWrapper)));
    const int32_t ask = parseIntAtoi(RuleNodes::valueText(RuleNodes::first(askWrapper)));
    return ChrMake::Try(readTo(RuleNodes::first(toWrapper)), ChrMake::For(static_cast<uint32_t>(ringFor)),
                        ChrMake::Ask(static_cast<eChrConnectType>(ask)));
}

// A null element gives an empty contact list, not a null pointer. Two elemExt wrappers holding
// "10" and "20" leave only "20", and a later elemAll that is not "true" turns an earlier one off.
boost::shared_ptr<ChrFindToContact> readTo(const xmlNode* to)
{
    // A later wrapper of a kind replaces an earlier one.
    std::vector<std::string> exts;
    std::vector<std::string> ids;
    std::vector<int32_t> assigned;
    bool all = false;
    for (const xmlNode* wrapper = to ? to->children : nullptr; wrapper; wrapper = wrapper->next) {
        if (named(wrapper, "elemExt")) {
            exts = groupTexts(wrapper, "Ext");
        } else if (named(wrapper, "elemId")) {
            ids = groupTexts(wrapper, "Id");
        } else if (named(wrapper, "elemAssigned")) {
            // Cleared first so that this wrapper replaces the last one. The words "home",
            // "mobile", "cell" leave the kinds 2 and 3.
            assigned.clear();
            for (const std::string& text : groupTexts(wrapper, "Assigned")) {
                // Words the server may add ("mobile") are dropped.
                if (const int32_t kind = assignedKindOf(text)) {
                    assigned.push_back(kind);
                }
            }
        } else if (named(wrapper, "elemAll")) {
            all = RuleNodes::childText(wrapper, "All") == "true";
        }
    }
    // Made in kind order, whatever the document's order.
    RuleDataList contacts;
    // The strings are moved out, which is fine as the lists are not used again. Empty ones would
    // write no element and are left out.
    for (std::string& ext : exts) {
        if (!ext.empty()) {
            contacts.push_back(ChrMake::Ext(std::move(ext)));
        }
    }
    for (std::string& id : ids) {
        if (!id.empty()) {
            contacts.push_back(ChrMake::Id(std::move(id)));
        }
    }
    for (int32_t kind : assigned) {
        contacts.push_back(ChrMake::Assigned(kind));
    }
    if (all) {
        contacts.push_back(ChrMake::All(true));
    }
    return ChrMake::To(std::move(contacts));
}

// The first child alone decides the action. The forward readers get the wrapper itself, while a
// reject has nothing more to read. An unknown wrapper leaves the action null, which gives a Bad
// with actionKind -1 and not a missing Bad.
boost::shared_ptr<ChrFindMeBad> readBad(const xmlNode* bad)
{
    const xmlNode* wrapper = RuleNodes::first(bad);
    RuleDataPtr action;
    if (named(wrapper, "elemForwardTo")) {
        action = readForwardTo(wrapper);
    } else if (named(wrapper, "elemForwardToVM")) {
        action = readForwardToVm(wrapper);
    } else if (named(wrapper, "elemReject")) {
        action = ChrMake::Reject();
    }
    return ChrMake::Bad(std::move(action));
}
