#pragma once

// Records of the directory events.

// filled in when its events are parsed
struct VelkCapabParams
{
};

// filled in when its events are parsed
struct AbEntry
{
};

// filled in when its events are parsed
struct _AbUserDeletedParams
{
};

// filled in when its events are parsed
struct UserProfileParams
{
};

// filled in when its events are parsed
struct LocationChangedParams
{
};

// filled in when its events are parsed
struct _BuddyRecord
{
};

// filled in when its events are parsed
struct VelkGroupsListChangedParams
{
};
