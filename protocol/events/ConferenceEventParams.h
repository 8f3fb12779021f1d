#pragma once

// Records of the conference, screen-sharing and video-room events.

// filled in when its events are parsed
struct ScreenSharingTokenParams
{
};

// filled in when its events are parsed
struct AsyncVideoRoomParams
{
};

// filled in when its events are parsed
struct ConfServerInfoParams
{
};

// filled in when its events are parsed
struct ConfChangedParams
{
};

// filled in when its events are parsed
struct ConfDeletedParams
{
};

// filled in when its events are parsed
struct ParticipChangedParams
{
};

// filled in when its events are parsed
struct DelParticipParams
{
};

// filled in when its events are parsed
struct ConfIdParams
{
};

// filled in when its events are parsed
struct ConfAboutToStartParams
{
};

// filled in when its events are parsed
struct ConfEndedParams
{
};

// filled in when its events are parsed; events hand it out through a base pointer
struct ScreenSharingParams
{
    virtual ~ScreenSharingParams() = default;
};
