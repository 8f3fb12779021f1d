/*
 * Checks how a second copy of the program passes a Lync contact to the copy already running.
 * LyncHandover takes the contacts from the command line, writes one to a shared-memory list and
 * sets a named event. Where a receiver is needed, a LyncListener in the same process plays the
 * first copy: it wakes on the event and gives the contact to its handler. The handler runs on the
 * listener's thread, so the contacts come back through a mailbox on which the test waits.
 */
#include "app/core/LyncHandover.h"

#include "app/core/AppConstants.h"
#include "app/core/LyncListener.h"
#include "LyncTestSupport.h"
#include "platform/NamedEvent.h"
#include "Shared/Util/SharedMemoryImpl.h"
#include "Shared/Util/TextConvert.h"
#include "Shared/Util/WinUtilities.h"
#include "support/AppLogRecorder.h"
#include "support/FileContents.h"

#include <gtest/gtest.h>

#include <QFile>

#include <stdexcept>

namespace {

QString decodedPath(const char* path)
{
    return QString::fromStdWString(WinUtil::DecodePath(TextConvert::fromUtf8(path)));
}

} // namespace

// The line is split at single spaces and the second piece is read: "Contacts=" and the angle
// brackets are dropped wherever they stand, and the rest is split at commas with empty entries
// kept. Two spaces after /call make that piece empty, which gives one empty contact; a line with a
// single piece gives an empty list. forward() reports these two cases differently.
TEST(LyncHandoverCommandLine, TakesTheContactsOfTheSecondPiece)
{
    const struct
    {
        const char* commandLine;
        QStringList contacts;
    } cases[] = {
        {"/call Contacts=<sip:a@x.com>,<sip:b@x.com>", {"sip:a@x.com", "sip:b@x.com"}},
        {"/call <sip:a@x.com>Contacts=", {"sip:a@x.com"}},
        {"/call Contacts=sip:a@x.com third piece", {"sip:a@x.com"}},
        {"/call  Contacts=<sip:a@x.com>", {""}},
        {"/call Contacts=,<sip:b@x.com>", {"", "sip:b@x.com"}},
        {"Contacts=<sip:a@x.com>", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        EXPECT_EQ(LyncHandover::contacts(QString::fromUtf8(c.commandLine)), c.contacts);
    }
}

TEST(LyncHandover, WithoutAFirstCopyNothingIsHandedOverAndOnlyItsOwnLogIsWritten)
{
    // No listener runs, so the event cannot be opened and nothing is written to a list.
    EXPECT_FALSE(LyncHandover::forward(QStringLiteral("/call Contacts=<sip:a@x.com>")));
    const QByteArray log = fileContents(decodedPath(AppConstants::HandoverLogPath));
    EXPECT_TRUE(log.contains("CmdLine is = /call Contacts=<sip:a@x.com>"));
    EXPECT_TRUE(log.contains("Can not open life cycle event"));
    EXPECT_FALSE(QFile::exists(decodedPath(AppConstants::LogPath)));

    // A later hand-over appends to the same file.
    EXPECT_FALSE(LyncHandover::forward(QStringLiteral("second")));
    const QByteArray both = fileContents(decodedPath(AppConstants::HandoverLogPath));
    // The old content has to be the start of the new one, which a truncated and rewritten file
    // would fail.
    EXPECT_TRUE(both.startsWith(log));
    EXPECT_TRUE(both.contains("CmdLine is = second"));
}

TEST(LyncHandover, AnEmptyContactOrABadCommandLineHandsNothingOver)
{
    // The listener's thread logs too: it stops before the recorder goes.
    AppLogRecorder log;
    // Declared before the listener, whose thread writes to it, so that the thread has stopped
    // before the mailbox goes.
    Mailbox<QString> requests;
    LyncListener listener([&](const QString& contact) { requests.put(contact); });
    ASSERT_TRUE(listener.start());

    // Two spaces give a list holding one empty contact, so the line is well formed but names
    // nobody. The line without /call further down gives no list at all and is logged as
    // unexpected.
    EXPECT_FALSE(LyncHandover::forward(QStringLiteral("/call  Contacts=<sip:a@x.com>")));
    EXPECT_TRUE(log.contains("There is no contact selected"));
    EXPECT_FALSE(LyncHandover::forward(QStringLiteral("Contacts=<sip:a@x.com>")));
    EXPECT_TRUE(log.contains("Unexpected command line=Contacts=<sip:a@x.com>"));

    // The next real request is the first thing the listener sees.
    EXPECT_TRUE(LyncHandover::forward(QStringLiteral("/call Contacts=<sip:b@x.com>")));
    ASSERT_TRUE(requests.waitFor(1));
    EXPECT_EQ(requests.values(), std::vector<QString>{QStringLiteral("sip:b@x.com")});
}

TEST(LyncHandover, AFullListIsNotSignalled)
{
    AppLogRecorder log;
    Mailbox<QString> requests;
    LyncListener listener([&](const QString& contact) { requests.put(contact); });
    ASSERT_TRUE(listener.start());
    // The listener creates the event, so it can be opened only after start().
    std::unique_ptr<platform::NamedEvent> event = platform::NamedEvent::open(AppConstants::HandoverEventName);
    ASSERT_TRUE(event);

    // Too long for the 1024-byte list.
    const QString huge = QStringLiteral("sip:") + QString(1100, QLatin1Char('x'));
    // "sip:" and 1100 letters make 1104 characters, more than the list can hold even at one byte
    // each.
    EXPECT_FALSE(LyncHandover::writeRequest(huge, *event));
    EXPECT_TRUE(log.contains("Unable to hand over contact="));

    EXPECT_TRUE(LyncHandover::writeRequest(QStringLiteral("sip:j\u00f6rg@x.com"), *event));
    ASSERT_TRUE(requests.waitFor(1));
    EXPECT_EQ(requests.values(), std::vector<QString>{QStringLiteral("sip:j\u00f6rg@x.com")});
}

// Whatever the handler throws for one contact, the listener logs it and goes
// on with the next: an escape would end the listener's thread, and the process.
TEST(LyncHandover, AHandlerThatThrowsDoesNotEndTheListener)
{
    AppLogRecorder log;
    Mailbox<QString> requests;
    LyncListener listener([&](const QString& contact) {
        // The two contacts throw different kinds: the first is logged with its what() text, while
        // an int is no std::exception and can only be logged as unknown.
        if (contact == QStringLiteral("sip:a@x.com"))
            throw std::runtime_error("no such contact");
        if (contact == QStringLiteral("sip:b@x.com"))
            throw 7;
        requests.put(contact);
    });
    ASSERT_TRUE(listener.start());
    std::unique_ptr<platform::NamedEvent> event = platform::NamedEvent::open(AppConstants::HandoverEventName);
    ASSERT_TRUE(event);

    for (const char* contact : {"sip:a@x.com", "sip:b@x.com", "sip:c@x.com"})
        EXPECT_TRUE(LyncHandover::writeRequest(QString::fromUtf8(contact), *event));
    // Requests are handled in order, so once the third has arrived both errors are already in the
    // log.
    ASSERT_TRUE(requests.waitFor(1));
    EXPECT_EQ(requests.values(), std::vector<QString>{QStringLiteral("sip:c@x.com")});
    EXPECT_TRUE(log.contains("Error of resolving phone=no such contact"));
    EXPECT_TRUE(log.contains("Error of resolving phone=unknown exception"));
}
