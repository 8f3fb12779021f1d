#pragma once

// Records of the logout, log, emergency and queue events.

// filled in when its events are parsed
struct EmergencyCall
{
};

// filled in when its events are parsed
struct _UpdateLogParams
{
};

// filled in when its events are parsed
struct LogoutParams
{
};

// filled in when its events are parsed
struct _PswChanged
{
};

// filled in when its events are parsed
struct QueueMonitorChanges
{
};
