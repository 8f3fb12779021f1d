#pragma once

#include <cstdint>
#include <string>

typedef struct _xmlXPathObject xmlXPathObject;

// A scheduled conference as a "conf" element describes it. Each field bears
// the name of the element it is read from.
struct ConfRecord
{
    std::wstring confId = L"0";
    std::wstring owner = L"0";
    std::wstring name = L"unknown";
    std::wstring accessId = L"0";
    std::wstring imGroupId;
    std::wstring description;
    int32_t type = 0; // conferenceKindFromString; an absent element stays "Once"
    int32_t startDate = 0;
    int32_t duration = 0;
    bool waitForOwner = false;
    bool delOnOwnerLeave = true;
    int32_t ws = 0;      // 1 for "VelkMeeting"
    int32_t wsType = -1; // meetingTypeFromString
    std::string url;     // kept as UTF-8
    int32_t maxUsers = 0;
    int32_t recurType = 0; // recurrenceFromString
};

// Reads the first node of result (absent or empty: the start values).
ConfRecord parseConfRecord(const xmlXPathObject* result);
