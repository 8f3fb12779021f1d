#pragma once

#include "protocol/events/MailFaxEventParams.h"
#include "protocol/events/RecordEvent.h"

#include <string>
#include <vector>

// The result of sending mails, with the mails that were not sent.
// It accepts any text; what is absent keeps its default, and the word maps
// give 0 for an absent or unknown word.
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
