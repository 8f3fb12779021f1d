#pragma once

#include "app/core/PhoneNumberInfo.h"

#include <QMetaType>

#include <vector>

// The phone numbers of one chat-client contact, in the plug-in's order.
using PhoneCollection = std::vector<PhoneNumberInfo>;

Q_DECLARE_METATYPE(PhoneCollection)
