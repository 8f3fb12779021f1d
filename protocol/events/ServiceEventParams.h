#pragma once

// Records of the service and call-group events.

// filled in when its events are parsed
struct ServiceListParams
{
};

// filled in when its events are parsed
struct ServicePresenceParams
{
};

// filled in when its events are parsed
struct AgentForceLogoutParams
{
};

// filled in when its events are parsed
struct CallGroupMember
{
};

// filled in when its events are parsed
struct CallGroupMemberStatus
{
};

// filled in when its events are parsed
template <typename T> struct CallGroupMembersEventData
{
};
