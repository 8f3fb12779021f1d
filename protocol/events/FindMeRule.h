#pragma once

#include "protocol/events/RuleDataInfo.h"

#include <libxml/tree.h>

#include <cstdint>
#include <string>
#include <utility>

// The find-me action of a call-handling rule: tries (whom to ring, for how
// long, how to connect), then a failure action and the "Updates" flag.

// One contact of a try. The entry's own element name is never written.
class ChrFindExt : public RuleDataInfo
{
public:
    enum Kind : int32_t
    {
        Ext = 1,
        Id = 2,
        Assigned = 3,
        All = 4,
    };
    ChrFindExt(std::string name, int32_t contactKind, int32_t assigned, std::string contactText)
        : RuleDataInfo(std::move(name))
        , kind(contactKind)
        , assignedKind(assigned)
        , text(std::move(contactText))
    {}
    // "<elem>" + text + "</elem>", nothing when the text is empty.
    std::string toXml() const override;

    int32_t kind = 0;
    // For Assigned: 1 "bound", 2 "home", 3 "cell", 4 "assigned", else 0.
    int32_t assignedKind = 0;
    // The extension (Ext), the id (Id), "true" (All); empty for Assigned.
    std::string text;
};

// "To": the contacts, grouped by kind when written.
class ChrFindToContact : public RuleDataInfo
{
public:
    explicit ChrFindToContact(RuleDataList toContacts)
        : RuleDataInfo("To")
        , contacts(std::move(toContacts))
    {}
    std::string toXml() const override;

    RuleDataList contacts;
};

class ChrFindTryContact : public RuleDataInfo
{
public:
    // A null part is made at its default: an empty To, For 0, Ask 0.
    ChrFindTryContact(boost::shared_ptr<ChrFindToContact> to, boost::shared_ptr<RuleSingleValue<uint32_t>> ringFor,
                      boost::shared_ptr<RuleSingleValue<eChrConnectType>> ask);
    std::string toXml() const override;

    boost::shared_ptr<ChrFindToContact> toContact;
    boost::shared_ptr<RuleSingleValue<uint32_t>> ringFor;
    boost::shared_ptr<RuleSingleValue<eChrConnectType>> ask;
};

class ChrFindMeBad : public RuleDataInfo
{
public:
    explicit ChrFindMeBad(RuleDataPtr failureAction);
    // "<Bad></Bad>" without an action.
    std::string toXml() const override;

    // "ForwardTo", "ForwardToVM" or "Reject"; null when the server sent
    // none of them.
    RuleDataPtr action;
    // 0 ForwardTo, 1 ForwardToVM, 2 Reject; -1 without an action.
    int32_t actionKind = -1;
};

class ChrFindMe : public RuleDataInfo
{
public:
    ChrFindMe(RuleDataList findTries, boost::shared_ptr<ChrFindMeBad> failure, bool sendUpdates)
        : RuleDataInfo("FindMe")
        , tries(std::move(findTries))
        , bad(std::move(failure))
        , updates(sendUpdates)
    {}
    // Without a failure action the "elemBad" wrapper is written empty.
    std::string toXml() const override;

    RuleDataList tries;
    // Null when the element held no "Bad".
    boost::shared_ptr<ChrFindMeBad> bad;
    bool updates = false;
};

namespace ChrMake {

RuleDataPtr FindMe(RuleDataList tries, boost::shared_ptr<ChrFindMeBad> bad, bool updates);
RuleDataPtr Try(boost::shared_ptr<ChrFindToContact> to, boost::shared_ptr<RuleSingleValue<uint32_t>> ringFor,
                boost::shared_ptr<RuleSingleValue<eChrConnectType>> ask);
boost::shared_ptr<ChrFindToContact> To(RuleDataList contacts);
RuleDataPtr Ext(std::string extension);
RuleDataPtr Id(std::string id);
RuleDataPtr Assigned(int32_t assignedKind);
RuleDataPtr All(bool all);
boost::shared_ptr<ChrFindMeBad> Bad(RuleDataPtr action);
boost::shared_ptr<RuleSingleValue<uint32_t>> For(uint32_t ringFor);
boost::shared_ptr<RuleSingleValue<eChrConnectType>> Ask(eChrConnectType ask);

} // namespace ChrMake

// The readers; a null or missing node reads as empty, never fails.
RuleDataPtr readFindMe(const xmlNode* findMe);
RuleDataPtr readTry(const xmlNode* tryElement);
boost::shared_ptr<ChrFindToContact> readTo(const xmlNode* to);
boost::shared_ptr<ChrFindMeBad> readBad(const xmlNode* bad);
