#pragma once

#include "protocol/events/MailFaxEventParams.h"
#include "protocol/events/RecordEvent.h"

// The fax box: faxes queued, sent, failed and received. Every one accepts
// any text; what is absent keeps its default, and the word maps give 0 for
// an absent or unknown word.

// The fax box named by the "box" attribute is up to date; its children are
// not read.
class FaxUpToDateEvent : public RecordEvent<_FaxUpToDate>
{
public:
    FaxUpToDateEvent();

private:
    static const Field fields[];
};

class FaxQueuedEvent : public RecordEvent<_FaxQueuedParams>
{
public:
    FaxQueuedEvent();

private:
    static const Field fields[];
};

class FaxSentDeleteEvent : public RecordEvent<_FaxSentDeleteParams>
{
public:
    FaxSentDeleteEvent();

private:
    static const Field fields[];
};

class FaxTransmissionStartedEvent : public RecordEvent<_FaxTransmitStartedParams>
{
public:
    FaxTransmissionStartedEvent();

private:
    static const Field fields[];
};

class FaxTransmissionProgressEvent : public RecordEvent<_FaxTransmitProgressParams>
{
public:
    FaxTransmissionProgressEvent();

private:
    static const Field fields[];
};

class FaxTransmissionCompletedEvent : public RecordEvent<_FaxTransmitCompletedParams>
{
public:
    FaxTransmissionCompletedEvent();

private:
    static const Field fields[];
};

class FaxTransmissionScheduledEvent : public RecordEvent<_FaxTransmitScheduledParams>
{
public:
    FaxTransmissionScheduledEvent();

private:
    static const Field fields[];
};

class FaxTransmitFailedEvent : public RecordEvent<_FaxTransmitFailedParams>
{
public:
    FaxTransmitFailedEvent();

private:
    static const Field fields[];
};

// A fax arrived: one page and "tif" unless the server says otherwise.
class FaxIncomingReadyEvent : public RecordEvent<_FaxIncomingReadyParams>
{
public:
    FaxIncomingReadyEvent();

private:
    static const Field fields[];
};

class FaxIncomingUpdateEvent : public RecordEvent<_FaxIncomingUpdateParams>
{
public:
    FaxIncomingUpdateEvent();

private:
    static const Field fields[];
};

class FaxIncomingDeleteEvent : public RecordEvent<_FaxIncomingDeleteParams>
{
public:
    FaxIncomingDeleteEvent();

private:
    static const Field fields[];
};
