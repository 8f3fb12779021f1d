#pragma once

#include "protocol/events/RuleDataInfo.h"

#include <string>

// Records of the call-handling and voicemail-notification rule events.

// "ChrStatusChanged": whether rules exist and whether they are active.
struct ChrStatusParams
{
    bool chPresent = false;
    bool chActive = false;
};

// "ChrChanged" (a Chr), "VmNtfAdded" and "VmNtfUpdated" (a VmNtfRule).
// ChrChanged never delivers a null rule; the voicemail-notification events
// deliver a null rule when their text held none, so check before casting.
struct RuleChangedParams
{
    RuleDataPtr rule;
};

// "ChrDeleted", "VmNtfDeleted".
struct RuleDeletedParams
{
    std::string ruleId;
};
