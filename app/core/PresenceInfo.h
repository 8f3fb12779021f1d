#pragma once

#include <string>

// One presence of the chat client as the plug-in reports it. Two presences
// are the same when their ids and types are; the name takes no part.
struct PresenceInfo
{
    PresenceInfo() = default;
    PresenceInfo(int presenceId, std::wstring presenceName, int presenceType)
        : id(presenceId)
        , name(std::move(presenceName))
        , type(presenceType)
    {}

    bool operator==(const PresenceInfo& other) const { return id == other.id && type == other.type; }
    bool operator!=(const PresenceInfo& other) const { return !(*this == other); }

    int id = 0;
    std::wstring name;
    int type = 0;
};
