/*
 * The interface between the program and its chat-client (Lync) plug-in: a
 * shared object that exports the functions below with C linkage.
 *
 * Rules both sides keep:
 * - Strings are UTF-8, passed as a pointer and a length in bytes, without a
 *   terminator of necessity; they are valid only during the call that
 *   passes them. Lists come back through a per-item sink, called only
 *   during the export call, in order.
 * - Every export returns a status (LYNC_PLUGIN_OK or an error below), except
 *   LyncPluginApiVersion and CreatePluginInstance. No exception ever leaves
 *   an export or a callback.
 * - The loader refuses a plug-in whose LyncPluginApiVersion() differs from
 *   LYNC_PLUGIN_API_VERSION.
 * - Every export may be called from any thread of the program.
 * - CreatePluginInstance copies the callbacks record; the plug-in calls them
 *   with its context from threads of its own: presenceChanged when the user
 *   changes the presence in the chat client, stateChanged with the chat
 *   client's state number (-1, 1, 3 and 4 matter to the program).
 * - The plug-in never reports through presenceChanged a presence that the
 *   program itself set through UpdateLyncPresence.
 * - ReleasePluginInstance returns only when no callback of that instance is
 *   running and none will follow. It is not called from inside a callback.
 *   Once every instance is released, no code of the plug-in runs any more,
 *   so the program may unload it.
 */
#ifndef LYNC_PLUGIN_API_H
#define LYNC_PLUGIN_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LYNC_PLUGIN_API_VERSION 1

enum LyncPluginStatus
{
    LYNC_PLUGIN_OK = 0,
    LYNC_PLUGIN_UNKNOWN_INSTANCE = -1,
    LYNC_PLUGIN_BAD_ARGUMENT = -2,
    LYNC_PLUGIN_FAILED = -3
};

/* Telephone number kinds of ResolvePhoneNumber. */
enum LyncPhoneType
{
    LYNC_PHONE_WORK = 0,
    LYNC_PHONE_MOBILE = 1,
    LYNC_PHONE_HOME = 2,
    LYNC_PHONE_OTHER = 3
};

/* One presence of the chat client: its number (3500 "Free", ...), its name
 * and its type (0 for the chat client's standard presences). */
typedef struct LyncPresence
{
    int32_t id;
    const char* name;
    size_t nameLength;
    int32_t type;
} LyncPresence;

typedef void (*LyncPresenceChangedFn)(void* context, const LyncPresence* presence);
typedef void (*LyncStateChangedFn)(void* context, int32_t state);

typedef struct LyncPluginCallbacks
{
    void* context;
    LyncPresenceChangedFn presenceChanged;
    LyncStateChangedFn stateChanged;
} LyncPluginCallbacks;

typedef void (*LyncPhoneNumberSink)(void* sinkContext, int32_t type, const char* number, size_t numberLength);
typedef void (*LyncPresenceSink)(void* sinkContext, const LyncPresence* presence);

/* The exports, and the types the loader looks them up as. */
typedef int32_t (*LyncPluginApiVersionFn)(void);
/* The instance (not 0), or 0 when none could be made. */
typedef int32_t (*CreatePluginInstanceFn)(const LyncPluginCallbacks* callbacks, const char* logPath,
                                          size_t logPathLength);
/* Numbers of a contact; none given means the contact has none. */
typedef int32_t (*ResolvePhoneNumberFn)(int32_t instance, const char* contact, size_t contactLength,
                                        LyncPhoneNumberSink sink, void* sinkContext);
/* The user's own (custom) presences. */
typedef int32_t (*GetCustomPresencesFn)(int32_t instance, LyncPresenceSink sink, void* sinkContext);
/* Sets the user's presence; denyAutoPresence is non-zero while the phone
 * system reports the user on the phone or in wrap-up. */
typedef int32_t (*UpdateLyncPresenceFn)(int32_t instance, const LyncPresence* presence, int32_t denyAutoPresence);
typedef int32_t (*ReleasePluginInstanceFn)(int32_t instance);

#define LYNC_PLUGIN_EXPORT_API_VERSION "LyncPluginApiVersion"
#define LYNC_PLUGIN_EXPORT_CREATE "CreatePluginInstance"
#define LYNC_PLUGIN_EXPORT_RESOLVE "ResolvePhoneNumber"
#define LYNC_PLUGIN_EXPORT_CUSTOM_PRESENCES "GetCustomPresences"
#define LYNC_PLUGIN_EXPORT_UPDATE_PRESENCE "UpdateLyncPresence"
#define LYNC_PLUGIN_EXPORT_RELEASE "ReleasePluginInstance"

#ifdef __cplusplus
}
#endif

#endif /* LYNC_PLUGIN_API_H */
