#pragma once

// Records of the directory events.

#include <cstdint>
#include <string>
#include <vector>

// "velkCapabEvent": the one capability the client reads.
struct VelkCapabParams
{
    bool sms = false;
};

// One address-book entry: an "abentry" of an "ablist" page, or the entry of
// "AbAddUserEvent" / "AbUpdateUserEvent".
struct AbEntry
{
    std::string presence;
    std::string presenceNote;
    // Read from address-book pages only; the added and updated events leave it empty.
    std::string agentPresence;
    int32_t velkStatus = 0; // userStatusMask bits
    int32_t clients = 0;    // clientKindMask bits
    std::string jid;
    std::string firstName;
    std::string lastName;
    std::string did;
    std::string businessPhone;
    std::string cellPhone;
    std::string homePhone;
    std::string email;
    std::string exchangeId;
    std::string profileId;
    std::string image;
    bool isBuddy = false;
    int32_t homeSystem = 0;
};

struct _AbUserDeletedParams
{
    std::string userId;
};

struct UserProfileParams
{
    std::string profileId;
};

struct LocationChangedParams
{
    std::string id;
    int32_t type = 0; // "user" 1, "delete" 2, anything else 0
};

// One contact of the user's contact list.
struct _BuddyRecord
{
    std::string jid;
    std::string name;
    std::string phone;
    std::string presence;
    std::wstring presenceNote;
};

struct VelkGroup
{
    std::string name;
    std::string address;
    int32_t id = 0;
};

struct VelkGroupsListChangedParams
{
    int32_t myVelkGroupId = 0;
    std::vector<VelkGroup> groups;
};
