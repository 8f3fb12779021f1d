#pragma once

// Records of the chat group conference and activity events.

// filled in when its events are parsed
struct ImGroupConferenceChangedParams
{
};

// filled in when its events are parsed
struct ImGroupConfParticipChangedParams
{
};

// filled in when its events are parsed
struct ImGroupConfSimpleParticipParams
{
};

// filled in when its events are parsed
struct ImGroupConfParticipantsParams
{
};

// filled in when its events are parsed
struct ImGroupActivity
{
};
