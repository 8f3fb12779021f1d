#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Records of the voicemail and fax events. Texts are as the server sent them
// (UTF-8) unless wide; numbers are the word maps' values or the server's
// numbers. Every field starts at its default: the server leaves many out.

// FaxBoxUpToDate
struct _FaxUpToDate
{
    int32_t box = 0; // mail folder of the "box" attribute
};

// FaxQueuedEvent
struct _FaxQueuedParams
{
    std::string monitorCrossRefID;
    std::string eventMsgID;
    std::string faxSessionID;
    std::string queuePosition; // kept as text
    int32_t status = 0;
    int32_t cause = 0;
};

// FaxSentDeleteEvent
struct _FaxSentDeleteParams
{
    std::string monitorCrossRefID;
    std::string faxSessionID;
    int32_t status = 0;
    int32_t cause = 0;
};

// FaxTransmissionStartedEvent
struct _FaxTransmitStartedParams
{
    std::string monitorCrossRefID;
    std::string faxSessionID;
    int32_t status = 0;
    int32_t cause = 0;
};

// FaxTransmissionProgressEvent
struct _FaxTransmitProgressParams
{
    std::string monitorCrossRefID;
    std::string faxSessionID;
    int32_t transmittedPages = 0;
};

// FaxTransmissionCompletedEvent
struct _FaxTransmitCompletedParams
{
    std::string monitorCrossRefID;
    std::string faxSessionID;
    int32_t startTime = 0;
    int32_t status = 0;
    int32_t cause = 0;
    int32_t numberOfPages = 0;
    std::string docName;
    std::string toNumber;
    std::string toName;
};

// FaxTransmissionScheduledEvent
struct _FaxTransmitScheduledParams
{
    std::string monitorCrossRefID;
    std::string faxSessionID;
    int32_t startTime = 0;
    int32_t status = 0;
    int32_t cause = 0;
    int32_t when2Send = 0;
    int32_t numberOfPages = 0;
    int32_t currentPage = 0;
    std::string docName;
    std::string toNumber;
    std::string toName;
};

// FaxTransmitFailedEvent
struct _FaxTransmitFailedParams
{
    std::string monitorCrossRefID;
    std::string eventMsgID;
    std::string faxSessionID;
    int32_t errorCode = 0; // a fax status
    int32_t cause = 0;
    std::string errorDescription;
};

// FaxIncomingReadyEvent
struct _FaxIncomingReadyParams
{
    std::string monitorCrossRefID;
    std::string faxSessionID;
    std::string ownerId;
    int32_t ownerType = 0;
    std::string received;
    int32_t numberOfPages = 0;
    std::string from;
    std::string fromName;
    std::string callerName;
    std::string fileFormat;
    bool read = false;
};

// FaxIncomingUpdateEvent
struct _FaxIncomingUpdateParams
{
    std::string monitorCrossRefID;
    std::string faxSessionID;
    std::string ownerId;
    int32_t ownerType = 0;
    bool read = false;
};

// FaxIncomingDeleteEvent
struct _FaxIncomingDeleteParams
{
    std::string monitorCrossRefID;
    std::string faxSessionID;
    std::string ownerId;
    int32_t ownerType = 0;
};

// MailIncomingReadyEvent
struct _MailIncomingReadyParams
{
    std::string monitorCrossRefID;
    std::string mailId;
    std::string ownerId;
    int32_t mediaType = 0;
    int32_t ownerType = 0;
    std::string received;
    std::string from;
    std::string fromName;
    std::string callerName;
    std::string duration;
    std::string fileFormat;
    std::wstring note;
    bool read = false;
    bool isPrivate = false; // the "private" attribute
    bool urgent = false;
    bool transcription = false;
};

// MailIncomingUpdateEvent
struct _MailUpdateParams
{
    std::string monitorCrossRefID;
    std::string mailId;
    int32_t mediaType = 0;
    std::string ownerId;
    std::wstring note;
    std::wstring noteMadeBy;
    int32_t noteTS = 0;
    int32_t ownerType = 0;
    bool read = false;
};

// MailboxUpToDateEvent
struct _MailboxUpToDateParams
{
    std::string monitorCrossRefID;
    std::string ownerId;
    int32_t ownerType = 0;
};

// MailboxNodeChanged
struct _MailboxNodeChanged
{
    std::string ownerId;
    int32_t ownerType = 0;
    int32_t switchTimeoutSec = 0;
};

// GreetingReadyEvent, GreetingActiveEvent, GreetingDeleteEvent
struct _GreetingInfoParams
{
    std::string monitorCrossRefID;
    std::string name;
    int32_t type = 0; // greeting kind
    int32_t index = 0;
    std::string ownerId;
    int32_t ownerType = 0;
};

// One mail that MailSendEvent reports as not sent.
struct UnsentMailEntry
{
    std::string mailId;
    std::string res;
};

// MailSendEvent
struct _MailSendParams
{
    std::string mailId;
    std::string overallRes;
    std::vector<UnsentMailEntry> unsent;
};

// VmOnDeviceStateEvent: a voicemail played on the desk phone.
struct VmOnDeviceStateParams
{
    std::string mailId;
    int32_t mediaType = 0;
    std::string cause; // kept as text
    int32_t state = 0;
};

// MailIncomingDeleteEvent; handed out through a pointer, which for
// MailTranscriptionReadyEvent designates a MailTranscriptionParams.
struct MailParams
{
    MailParams() = default;
    MailParams(const MailParams&) = default;
    MailParams& operator=(const MailParams&) = default;
    virtual ~MailParams() = default;

    std::string monitorCrossRefID;
    std::string mailId;
    int32_t mediaType = 0;
    std::string ownerId;
    int32_t ownerType = 0;
};

// MailTranscriptionReadyEvent
struct MailTranscriptionParams : MailParams
{
    std::string transcription;
};
