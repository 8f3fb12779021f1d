#pragma once

// The fake server is a library of its own, shared with the demo server.
#include "tools/fakeserver/FakeServer.h"
