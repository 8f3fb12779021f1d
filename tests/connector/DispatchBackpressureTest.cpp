// A burst larger than the dispatch queue, in one write: the connection holds
// reading while the queue is full, so every frame is handled in order, the
// queue stays within its bounds, a synchronous answer behind the burst comes
// within its time-out, and the time reading is held is not taken for a
// silent server.
#include "ConnectorTestSupport.h"
#include "support/FastConnectorOptions.h"
#include "support/FixtureFile.h"
#include "support/Gate.h"

#include "protocol/connector/MakeCallResponse.h"

#include <future>

namespace {

const char* const HeldLine = ": reading from the server waits until it is back under half";
// How long the reports may stand still before a wait behind them fails: a
// burst that stops short (frames dropped, reading never resumed) fails by an
// assertion, whatever the machine's load.
constexpr std::chrono::seconds Standstill{10};

// Stops the connection when the test leaves the scope, before the futures
// declared ahead of it wait for their threads: a failed assertion ends a held
// write or a waiting call at once.
class StopOnExit
{
public:
    explicit StopOnExit(Connector& connection)
        : m_connection(connection)
    {}
    ~StopOnExit() { m_connection.Stop(); }
    StopOnExit(const StopOnExit&) = delete;
    StopOnExit& operator=(const StopOnExit&) = delete;

private:
    Connector& m_connection;
};

class DispatchBackpressure : public ConnectorTest
{
protected:
    // Presence reports are counted, the first one waits in its handler until
    // the gate opens; each call records the reports handled before it.
    CstaHandlerTable table(const Gate& gate)
    {
        CstaHandlerTable handlers = tableWithNetworkErrorSlot();
        handlers.slot<EventSlot::Presence>() = [this, held = gate.future()](const StatusMsgParams&) {
            if (presences.fetch_add(1) == 0)
                held.wait_for(std::chrono::seconds(60));
        };
        handlers.slot<EventSlot::Delivered>() = [this](const CallParams& call) {
            calls.put(call.callID + " after " + std::to_string(presences.load()));
        };
        // A lost connection ends a wait for the calls at once.
        handlers.slot<EventSlot::NetworkError>() = [this](const _NetworkErrParams& params) {
            events.networkError(params.reason);
            calls.put("network error: " + params.reason);
        };
        return handlers;
    }

    // wait(limit) until it returns true, for as long as presence reports are
    // handled meanwhile; false once they stood still for Standstill.
    template <typename Wait> bool whileReportsMove(Wait wait)
    {
        for (int seen = presences.load();;) {
            if (wait(Standstill))
                return true;
            const int now = presences.load();
            if (now == seen)
                return false;
            seen = now;
        }
    }
    bool callsCome(size_t count)
    {
        return whileReportsMove([&](std::chrono::seconds limit) { return calls.waitFor(count, limit); });
    }

    void connectTo(FakeServer& server, const Gate& gate, ConnectorOptions options)
    {
        connector.reset(new Connector(server.address(), true, table(gate), false, options));
        ASSERT_EQ(connector->StartWithReport([this](int code) { events.connected(code); }), 0);
        ASSERT_EQ(events.waitForConnect(), 0);
        ASSERT_TRUE(server.waitForClient());
    }

    // count presence reports about other users, in one string of frames.
    static std::string presenceReports(int count)
    {
        std::string bytes;
        for (int i = 0; i < count; ++i)
            bytes += FakeServer::frameBytes(9999, "<presence from=\"user" + std::to_string(i) +
                                                      "\" status=\"Available\" agentStatus=\"Ready\"/>");
        return bytes;
    }

    // Written on a thread of its own: the server's write ends only once the
    // client has read it all.
    static std::future<bool> sendInOneWrite(FakeServer& server, std::string bytes)
    {
        return std::async(std::launch::async, [&server, bytes = std::move(bytes)] { return server.sendRaw(bytes); });
    }

    std::atomic<int> presences{0};
    Mailbox<std::string> calls;
};

} // namespace

// 20,000 presence reports, then a call, in one write, with the program's
// bounds: the queue fills to 10,000 frames while the first handler runs, the
// rest waits unread, and then everything is handled, the call last. The
// queue's own high-water marks stay within its bounds.
TEST_F(DispatchBackpressure, TwentyThousandEventsThenACallInOneWriteAreAllHandled)
{
    FakeServer server;
    Gate gate;
    ConnectorOptions options = fastConnectorOptions();
    ASSERT_NO_FATAL_FAILURE(connectTo(server, gate, options));
    const int burst = 20000;
    auto written = sendInOneWrite(server, presenceReports(burst) +
                                              FakeServer::frameBytes(9999, fixtureFile("events/DeliveredEvent.xml")));
    const StopOnExit stopFirst(*connector);

    ASSERT_TRUE(log.waitFor(std::string("Dispatch queue full (10000 frames)") + HeldLine, std::chrono::seconds(60)));
    StoreLimits highWater = connector->dispatchHighWater();
    EXPECT_EQ(highWater.entries, options.dispatchQueueLimit) << "filled to the bound, not past it";
    EXPECT_TRUE(calls.values().empty());

    gate.open();
    ASSERT_TRUE(callsCome(1)) << presences.load() << " reports handled, no call";
    EXPECT_EQ(calls.values(), std::vector<std::string>{"4711 after " + std::to_string(burst)});
    EXPECT_TRUE(written.get());
    highWater = connector->dispatchHighWater();
    EXPECT_LE(highWater.entries, options.dispatchQueueLimit);
    EXPECT_LE(highWater.bytes, options.dispatchQueueByteLimit);
    EXPECT_FALSE(log.contains("frame dropped:"));
    EXPECT_TRUE(log.waitFor("Dispatch queue empty again: reading from the server waited"));
    EXPECT_TRUE(events.networkErrors().empty());
}

// A call placed while the burst is on its way is answered behind it: the
// caller's wait goes on while reading is held, and the answer reaches it,
// within its time-out, once the frames before it have been read; the call
// event behind the answer follows every report.
TEST_F(DispatchBackpressure, ASynchronousAnswerBehindTheBurstComesWithinItsTimeOut)
{
    FakeServer server;
    Gate gate;
    ConnectorOptions options = fastConnectorOptions();
    options.answerTimeout = std::chrono::seconds(120);
    ASSERT_NO_FATAL_FAILURE(connectTo(server, gate, options));
    MakeCallResponse answer;
    std::future<bool> written;
    auto result = std::async(std::launch::async, [&] {
        return connector->MakeCall(nullptr, L"0301234", nullptr, nullptr, nullptr, &answer);
    });
    const StopOnExit stopFirst(*connector);
    const auto request = server.waitForFrameContaining("<MakeCall");
    ASSERT_TRUE(request);
    const int burst = 20000;
    written = sendInOneWrite(
        server,
        presenceReports(burst) +
            FakeServer::frameBytes(request->invokeId,
                                   "<MakeCallResponse><callingDevice><callID>c1</callID>"
                                   "<deviceID>201</deviceID></callingDevice><calledDevice>0301234</calledDevice>"
                                   "</MakeCallResponse>") +
            FakeServer::frameBytes(9999, fixtureFile("events/DeliveredEvent.xml")));

    ASSERT_TRUE(log.waitFor(std::string("Dispatch queue full (10000 frames)") + HeldLine, std::chrono::seconds(60)));
    EXPECT_EQ(result.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "its answer is still unread";

    gate.open();
    ASSERT_TRUE(whileReportsMove([&](std::chrono::seconds limit) {
        return result.wait_for(limit) == std::future_status::ready;
    })) << presences.load()
        << " reports handled, no answer";
    EXPECT_EQ(result.get(), 1);
    EXPECT_EQ(answer.callID, "c1");
    ASSERT_TRUE(callsCome(1)) << presences.load() << " reports handled, no call";
    EXPECT_EQ(calls.values(), std::vector<std::string>{"4711 after " + std::to_string(burst)});
    EXPECT_TRUE(written.get());
    EXPECT_TRUE(events.networkErrors().empty());
}

// Reading is held for longer than the silence limit (on the test clock):
// keepalives still go out, no "nothing received" ends the connection, and
// once the queue has drained everything that waited is handled and the
// connection goes on.
TEST_F(DispatchBackpressure, TimeReadingIsHeldIsNotTakenForASilentServer)
{
    FakeServer server;
    Gate gate;
    ConnectorOptions options = optionsOnTestClock();
    options.dispatchQueueLimit = 10;
    ASSERT_NO_FATAL_FAILURE(connectTo(server, gate, options));
    const int burst = 100;
    auto written = sendInOneWrite(server, presenceReports(burst) +
                                              FakeServer::frameBytes(9999, fixtureFile("events/DeliveredEvent.xml")));
    ASSERT_TRUE(log.waitFor(std::string("Dispatch queue full (10 frames)") + HeldLine));

    // Past the silence limit and the keepalive period at once: the pass that
    // sends the keepalive has looked at the silence first.
    clock.advance(options.silenceLimit() + std::chrono::seconds(1));
    connector->WakeConnectorThread();
    ASSERT_TRUE(log.waitFor("Send keepalive message"));
    EXPECT_FALSE(log.contains("Nothing received from the server"));

    gate.open();
    ASSERT_TRUE(callsCome(1)) << presences.load() << " reports handled, no call";
    ASSERT_EQ(calls.values(), std::vector<std::string>{"4711 after " + std::to_string(burst)});
    EXPECT_TRUE(written.get());
    EXPECT_TRUE(server.waitForFrameContaining("<keepalive/>").has_value());
    // The connection goes on: the next event is handled.
    ASSERT_TRUE(server.sendEvent(fixtureFile("events/DeliveredEvent.xml")));
    ASSERT_TRUE(calls.waitFor(2));
    EXPECT_FALSE(log.contains("Nothing received from the server"));
    EXPECT_TRUE(events.networkErrors().empty());
    EXPECT_FALSE(connector->isStopped());
}
