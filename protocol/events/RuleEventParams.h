#pragma once

// Records of the call-handling and voicemail-notification rule events.

// filled in when its events are parsed
struct ChrStatusParams
{
};

// filled in when its events are parsed
struct RuleChangedParams
{
};

// filled in when its events are parsed
struct RuleDeletedParams
{
};
