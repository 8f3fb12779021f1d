#pragma once

#include "protocol/events/MailFaxEventParams.h"
#include "protocol/events/RecordEvent.h"

#include <string>
#include <vector>

// The voicemail box: mails ready, updated, deleted, transcribed and sent, the
// box up to date and its node changed. Every one accepts any text; what is
// absent keeps its default, and the word maps give 0 for an absent or unknown
// word.

// A voicemail arrived: "wav" unless the server names another format.
class MailIncomingReadyEvent : public RecordEvent<_MailIncomingReadyParams>
{
public:
    MailIncomingReadyEvent();

private:
    static const Field fields[];
};

// Root "MailIncomingUpdateEvent".
class MailUpdateEvent : public RecordEvent<_MailUpdateParams>
{
public:
    MailUpdateEvent();

private:
    static const Field fields[];
};

// The mail events whose slot takes a pointer to MailParams; Record is
// MailParams or derives from it, and the pointer designates this event's
// record for the length of the callback.
template <typename Record> class MailEvent : public RecordEvent<Record>
{
public:
    using Params = MailParams;
    const MailParams* params() const { return &this->m_params; }

protected:
    using RecordEvent<Record>::RecordEvent;
};

// Root "MailIncomingDeleteEvent".
class MailDeleteEvent : public MailEvent<MailParams>
{
public:
    MailDeleteEvent();

private:
    static const Field fields[];
};

// The pointer designates a MailTranscriptionParams.
class MailTranscriptionReadyEvent : public MailEvent<MailTranscriptionParams>
{
public:
    MailTranscriptionReadyEvent();

private:
    static const Field fields[];
};

class MailboxUpToDateEvent : public RecordEvent<_MailboxUpToDateParams>
{
public:
    MailboxUpToDateEvent();

private:
    static const Field fields[];
};

// The owner comes as child elements here, not as root attributes.
class MailboxNodeChanged : public RecordEvent<_MailboxNodeChanged>
{
public:
    MailboxNodeChanged();

private:
    static const Field fields[];
};

// The result of sending mails, with the mails that were not sent.
class MailSendEvent : public RecordEvent<_MailSendParams>
{
public:
    MailSendEvent();
    bool parse(const std::string& xml) override;

private:
    static const Field fields[];
};

// Every "unsent" element of a MailSendEvent document, in document order, with
// its "mailId" and "res" attributes; empty for text that is no XML.
std::vector<UnsentMailEntry> readUnsentMails(const std::string& xml);
