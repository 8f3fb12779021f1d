#pragma once

#include "Shared/Util/AppLogger.h"

// A line of the form "Class::function; text": where it comes from, then what
// happened. Use: APP_LOG_AT("Class::function") << "text" << value;
#define APP_LOG_AT(place) APP_LOG << (place) << "; "
