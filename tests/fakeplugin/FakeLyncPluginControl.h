#pragma once

// What tests may do with the fake chat-client plug-in beyond the plug-in
// interface: act as the user of the chat client and look at what the program
// did. Looked up by name in the loaded fake, like its exports.

#include <stddef.h>
#include <stdint.h>

extern "C" {

// The next CreatePluginInstance fails (returns 0).
typedef void (*FakeLyncFailNextCreateFn)(void);
// The user picks a presence in the chat client: the instance's own thread
// reports it through presenceChanged. LYNC_PLUGIN_OK when queued.
typedef int32_t (*FakeLyncUserSetsPresenceFn)(int32_t instance, int32_t id, const char* name, int32_t type);
// The chat client changes state: reported through stateChanged, likewise.
typedef int32_t (*FakeLyncChangeStateFn)(int32_t instance, int32_t state);
// The same, reported at once on the calling thread, beside whatever the
// plug-in's own thread runs: tells a test whether the callbacks still reach
// the program.
typedef int32_t (*FakeLyncChangeStateHereFn)(int32_t instance, int32_t state);
// The presence last set through UpdateLyncPresence; returns how many were set.
typedef int32_t (*FakeLyncLastPresenceFn)(int32_t* id, int32_t* type, int32_t* denyAutoPresence, char* name,
                                          size_t capacity);
// The log path handed to the last CreatePluginInstance; its length.
typedef size_t (*FakeLyncLogPathFn)(char* buffer, size_t capacity);
typedef int32_t (*FakeLyncOpenInstancesFn)(void);
// ResolvePhoneNumber of "sip:slow@example.com" blocks until finished: wait
// until such a call runs (1 when it does), then let it finish.
typedef int32_t (*FakeLyncWaitSlowCallFn)(int32_t timeoutMs);
typedef void (*FakeLyncFinishSlowCallFn)(void);
// UpdateLyncPresence answers as over IPC: each call takes delayMs (at first
// FAKE_LYNC_PRESENCE_DELAY_MS of the environment, for a program a test starts).
typedef void (*FakeLyncSetPresenceDelayFn)(int32_t delayMs);
// While held, UpdateLyncPresence blocks (counted, at most 120 s) until let go;
// wait until a call is blocked there (1 when one is).
typedef void (*FakeLyncHoldPresenceUpdatesFn)(int32_t hold);
typedef int32_t (*FakeLyncWaitHeldPresenceUpdateFn)(int32_t timeoutMs);
// While held, ReleasePluginInstance blocks (at most 120 s), its instance
// already unknown, until let go; wait until a release is blocked there.
typedef void (*FakeLyncHoldReleasesFn)(int32_t hold);
typedef int32_t (*FakeLyncWaitHeldReleaseFn)(int32_t timeoutMs);
}

#define FAKE_LYNC_FAIL_NEXT_CREATE "FakeLyncFailNextCreate"
#define FAKE_LYNC_USER_SETS_PRESENCE "FakeLyncUserSetsPresence"
#define FAKE_LYNC_CHANGE_STATE "FakeLyncChangeState"
#define FAKE_LYNC_CHANGE_STATE_HERE "FakeLyncChangeStateHere"
#define FAKE_LYNC_LAST_PRESENCE "FakeLyncLastPresence"
#define FAKE_LYNC_LOG_PATH "FakeLyncLogPath"
#define FAKE_LYNC_OPEN_INSTANCES "FakeLyncOpenInstances"
#define FAKE_LYNC_WAIT_SLOW_CALL "FakeLyncWaitSlowCall"
#define FAKE_LYNC_FINISH_SLOW_CALL "FakeLyncFinishSlowCall"
#define FAKE_LYNC_SET_PRESENCE_DELAY "FakeLyncSetPresenceDelay"
#define FAKE_LYNC_HOLD_PRESENCE_UPDATES "FakeLyncHoldPresenceUpdates"
#define FAKE_LYNC_WAIT_HELD_PRESENCE_UPDATE "FakeLyncWaitHeldPresenceUpdate"
#define FAKE_LYNC_HOLD_RELEASES "FakeLyncHoldReleases"
#define FAKE_LYNC_WAIT_HELD_RELEASE "FakeLyncWaitHeldRelease"

// Contacts the fake knows: (type, number) in this order.
//   "sip:alice@example.com": (0 "+4930123456")
//   "sip:bob@example.com":   (0 "201"), (1 "+491701234567"), (2 "+4930999")
//   "sip:jörg@example.com":  (3 "555")
//   "sip:fail@example.com":  LYNC_PLUGIN_FAILED
//   "sip:slow@example.com":  (0 "999"), after FakeLyncFinishSlowCall
//   anyone else: no numbers
// Custom presences: (1 "In a meeting" 1), (2 "Lunch" 1), (3 "Déjeuner" 1).
