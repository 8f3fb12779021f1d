#pragma once

#include <string>

// One telephone number of a chat-client contact.
struct PhoneNumberInfo
{
    int type = 0; // 0 work, 1 mobile, 2 home, 3 other
    std::wstring number;
};
