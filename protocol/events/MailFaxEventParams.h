#pragma once

// Records of the voicemail and fax events.

// filled in when its events are parsed
struct _FaxUpToDate
{
};

// filled in when its events are parsed
struct _FaxQueuedParams
{
};

// filled in when its events are parsed
struct _FaxSentDeleteParams
{
};

// filled in when its events are parsed
struct _FaxTransmitStartedParams
{
};

// filled in when its events are parsed
struct _FaxTransmitProgressParams
{
};

// filled in when its events are parsed
struct _FaxTransmitCompletedParams
{
};

// filled in when its events are parsed
struct _FaxTransmitScheduledParams
{
};

// filled in when its events are parsed
struct _FaxTransmitFailedParams
{
};

// filled in when its events are parsed
struct _FaxIncomingReadyParams
{
};

// filled in when its events are parsed
struct _FaxIncomingUpdateParams
{
};

// filled in when its events are parsed
struct _FaxIncomingDeleteParams
{
};

// filled in when its events are parsed
struct _MailIncomingReadyParams
{
};

// filled in when its events are parsed
struct _MailUpdateParams
{
};

// filled in when its events are parsed
struct _MailboxUpToDateParams
{
};

// filled in when its events are parsed
struct _MailboxNodeChanged
{
};

// filled in when its events are parsed
struct _GreetingInfoParams
{
};

// filled in when its events are parsed
struct _MailSendParams
{
};

// filled in when its events are parsed
struct VmOnDeviceStateParams
{
};

// filled in when its events are parsed; events hand it out through a base pointer
struct MailParams
{
    virtual ~MailParams() = default;
};
