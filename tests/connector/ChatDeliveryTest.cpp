/*
 * Sends chat frames from a fake server through a real Connector and checks which slot each one
 * reaches and which message format was used to read it. Handlers turn each record into a short
 * string starting with the slot number and put it in the deliveries mailbox, which the tests wait
 * on and compare as a list. Logins are scripted: login queues an answer, the server's responder
 * hands it out, and the API version in it selects the format for later frames. A test calls
 * connect once with its finished table before it logs in or sends anything.
 */
#include "ConnectorTestSupport.h"
#include "protocol/connector/AsyncResponseParams.h"
#include "support/FastConnectorOptions.h"
#include "support/FixtureFile.h"
#include "support/Mailbox.h"

#include <deque>
#include <mutex>

namespace {

// The chat rows through the real connection; the login answers, sent by the
// server in the order given, set the server's API version the readers use.
class ChatDelivery : public ConnectorTest
{
protected:
    // The ASSERT macros return from this helper only, not from the test that called it.
    void connect(const CstaHandlerTable& table)
    {
        FakeServer::Options options;
        options.tls = false;
        server.reset(new FakeServer(options));
        // The responder and login share loginAnswers, so both take scriptMutex before touching it.
        server->setResponder([this](const FakeServer::Frame& frame) -> std::optional<std::string> {
            std::lock_guard<std::mutex> lock(scriptMutex);
            // Frames other than a login request, and logins with nothing queued, get no answer.
            if (frame.body.find("<loginRequest") == std::string::npos || loginAnswers.empty())
                return std::nullopt;
            std::string answer = loginAnswers.front();
            loginAnswers.pop_front();
            return answer;
        });
        connector.reset(new Connector(server->address(), false, table, false, fastConnectorOptions()));
        ASSERT_EQ(connector->StartWithReport([this](int code) { events.connected(code); }), 0);
        ASSERT_EQ(events.waitForConnect(), 0);
        ASSERT_TRUE(server->waitForClient());
    }
    // Logs in and waits until the answer has been handled.
    void login(const std::string& answer)
    {
        {
            // The answer has to be queued before the request goes out, or the responder could find
            // the queue empty and leave the login unanswered. The inner block releases the mutex
            // before Login is called.
            std::lock_guard<std::mutex> lock(scriptMutex);
            loginAnswers.push_back(answer);
        }
        // The mailbox keeps the codes of earlier logins, so the wait is for one more than it holds
        // now: with one login done, before is 1 and the wait is for 2.
        const size_t before = logins.values().size();
        ASSERT_EQ(connector->Login(L"User", L"Linux", L"1.0", L"alice", L"pw", 2, 0, 1, false, 1, 2, false, L"",
                                   [this](_AsyncResponseParams& params) { logins.put(params.code); }),
                  1);
        ASSERT_TRUE(logins.waitFor(before + 1));
    }
    void TearDown() override
    {
        // The base class tears down first, while the server still exists.
        ConnectorTest::TearDown();
        server.reset();
    }

    std::mutex scriptMutex;
    std::deque<std::string> loginAnswers;
    Mailbox<int> logins;
    Mailbox<std::string> deliveries;
    std::unique_ptr<FakeServer> server;
};

// Which format read a message: the new one takes the timestamp from its
// "text" child, the old one from the message element, which has none here.
std::string format(const ImMsgParams& message)
{
    return message.timestamp.empty() ? "old" : "new";
}

} // namespace

TEST_F(ChatDelivery, ChatRootsReachTheirSlotsInTheFormatOfTheApiVersion)
{
    CstaHandlerTable table;
    table.slot<EventSlot::ChatMessage>() = [&](const ImMsgParams& m) {
        deliveries.put("18:" + m.msgId + ":history=" + std::to_string(m.history) + ":" + format(m));
    };
    table.slot<EventSlot::ChatHistory>() = [&](const ImMsgHistoryParams& page) {
        // at(0) throws on a page without messages, so this handler suits only pages that hold at
        // least one; the fixture page holds two.
        deliveries.put("19:" + page.recipId + ":" + std::to_string(page.messages.size()) + ":" +
                       format(page.messages.at(0)));
    };
    table.slot<EventSlot::ChatMessageAck>() = [&](const ImMsgAckParams& ack) {
        deliveries.put("20:" + ack.msgId + ":" + std::to_string(ack.state));
    };
    table.slot<EventSlot::MsgFileParams>() = [&](const MsgFileParams& p) {
        deliveries.put("22:" + std::to_string(p.maxSize));
    };
    table.slot<EventSlot::FileTransferParams>() = [&](const MsgFileParams& p) {
        deliveries.put("23:" + std::to_string(p.maxSize));
    };
    connect(table);
    // This is the version in use before any login, and the first step below relies on it.
    ASSERT_EQ(connector->serverApiVersion(), 11);

    const std::string message = fixtureFile("events/message.xml");
    const std::string history = fixtureFile("events/messageHist.xml");
    const std::string page = fixtureFile("events/messageHistChunks.xml");
    const struct
    {
        const char* loginAnswer; // null: no login before the frames
        int apiVersion;
        const char* format;
    } steps[] = {
        {nullptr, 11, "new"},
        {"<loginResponce ext=\"201\" apiversion=\"10\">ok</loginResponce>", 10, "old"},
        // An answer without "apiversion" keeps the version in use.
        {"<loginResponce ext=\"201\">ok</loginResponce>", 10, "old"},
        {"<loginResponce ext=\"201\" apiversion=\"11\">ok</loginResponce>", 11, "new"},
        {"<loginResponce ext=\"201\" apiversion=\"19\">ok</loginResponce>", 19, "new"},
    };
    // The steps share one connection and build on each other: the third expects version 10 only
    // because the second set it, so their order matters.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.loginAnswer ? step.loginAnswer : "before login");
        if (step.loginAnswer)
            login(step.loginAnswer);
        ASSERT_EQ(connector->serverApiVersion(), step.apiVersion);
        // Emptied for each step, so that the wait for three and the comparison cover this step's
        // frames alone.
        deliveries.clear();
        ASSERT_TRUE(server->sendEvent(message));
        ASSERT_TRUE(server->sendEvent(history));
        ASSERT_TRUE(server->sendEvent(page));
        ASSERT_TRUE(deliveries.waitFor(3));
        const std::string f = step.format;
        // The first two strings show that message and messageHist both go to slot 18 and differ in
        // the history flag, while messageHistChunks goes to slot 19 as one page.
        EXPECT_EQ(deliveries.values(),
                  (std::vector<std::string>{"18:m-1001:history=0:" + f, "18:m-900:history=1:" + f, "19:305:2:" + f}));
    }

    deliveries.clear();
    ASSERT_TRUE(server->sendEvent(fixtureFile("events/messageAck-edited.xml")));
    ASSERT_TRUE(server->sendEvent("<messageAck code=\"IMS_SEEN\" msgId=\"m-2\"/>"));
    ASSERT_TRUE(server->sendEvent(fixtureFile("events/MsgFileParamsEvent.xml")));
    ASSERT_TRUE(server->sendEvent(fixtureFile("events/FileTransferParamsEvent.xml")));
    ASSERT_TRUE(deliveries.waitFor(4));
    // The states are the numbers the codes were read as: the edited acknowledgement gives 5 and
    // IMS_SEEN gives 4.
    EXPECT_EQ(deliveries.values(), (std::vector<std::string>{"20:m-1001:5", "20:m-2:4", "22:25", "23:2048"}));
    EXPECT_FALSE(log.contains("Can't parse"));
}

// Only the history slot has a listener here, so frames for the empty slot must neither stop
// delivery nor log a chat parse error.
TEST_F(ChatDelivery, ChatFramesWithoutListenersAreParsedAndDropped)
{
    CstaHandlerTable table;
    table.slot<EventSlot::ChatHistory>() = [&](const ImMsgHistoryParams& page) { deliveries.put(page.recipId); };
    connect(table);
    // Slot 18 is empty: the messages go nowhere, the page after them arrives.
    ASSERT_TRUE(server->sendEvent(fixtureFile("events/message-file.xml")));
    // Despite its name this root belongs to slot 18, not to the history slot, so it is dropped as
    // well.
    ASSERT_TRUE(server->sendEvent(fixtureFile("events/messageHist.xml")));
    // The page announces two billion messages and carries none; it must still be delivered, and
    // the handler reads only its recipId.
    ASSERT_TRUE(server->sendEvent("<messageHistChunks recipId=\"9\" chunkSize=\"2000000000\"/>"));
    // One delivery is enough to wait for: the page was sent last, so a wrongly delivered earlier
    // frame would stand before "9" in the list.
    ASSERT_TRUE(deliveries.waitFor(1));
    EXPECT_EQ(deliveries.values(), std::vector<std::string>{"9"});
    EXPECT_FALSE(log.contains("Can't parse Chat"));
}
