#pragma once

// Records of the chat group events.

// filled in when its events are parsed
struct ImGroupUpdatedParams
{
};

// filled in when its events are parsed
struct ImGroupRemovedParams
{
};

// filled in when its events are parsed
struct ImGroupUserRemovedParams
{
};

// filled in when its events are parsed
struct ImGroupsParams
{
};

// filled in when its events are parsed
struct ImGroupUsersParams
{
};

// filled in when its events are parsed
struct GroupIdParam
{
};

// filled in when its events are parsed
struct WcGroupsReplies
{
};

// filled in when its events are parsed
struct WcUserParams
{
};

// filled in when its events are parsed; events hand it out through a base pointer
struct ImGroupUserParams
{
    virtual ~ImGroupUserParams() = default;
};
