/*
 * Exercises CstaClient, which owns at most one current Connector and replaces it on each connect,
 * against a FakeServer. A connect returns CstaOk at once and its outcome arrives later through a
 * callback that records the code in events; logout and disconnect then act on the current
 * connection. The tests fix the order of those steps: a queued logout goes out before the
 * disconnect, and an old connection is destroyed before its successor is made. They also cover ids
 * of replaced connections, calls from the connection's own thread and from others, and the typed
 * handler table.
 */
#include "ConnectorTestSupport.h"
#include "support/FastConnectorOptions.h"

#include "protocol/connector/AsyncResponseParams.h"
#include "protocol/connector/CstaClient.h"

#include <type_traits>

namespace {

class CstaClientTest : public ConnectorTest
{
protected:
    // The callback holds a pointer to the fixture, which outlives the clients because each is
    // local to a test body. It also checks that a connect outcome carries no response.
    boost::function<void(_AsyncResponseParams&)> connectCallback()
    {
        return [this](_AsyncResponseParams& params) {
            EXPECT_EQ(params.response, nullptr);
            events.connected(params.code);
        };
    }
};

} // namespace

// A client that never connected answers with CstaNoConnection, which differs from the CstaFailed a
// stopped connection gives.
TEST_F(CstaClientTest, EveryOperationWithoutConnectionReturnsMinusOne)
{
    CstaClient client{CstaHandlerTable()};
    EXPECT_EQ(client.CstaDisconnect(), CstaNoConnection);
    EXPECT_EQ(client.CstaLogout(), CstaNoConnection);
    EXPECT_EQ(client.lastError(), -1);
}

TEST_F(CstaClientTest, ConnectLogoutDisconnect)
{
    FakeServer server;
    CstaClient client(tableWithNetworkErrorSlot(), fastConnectorOptions());
    ASSERT_EQ(client.CstaAsyncConnect(server.address().c_str(), true, connectCallback(), false), CstaOk);
    ASSERT_EQ(events.waitForConnect(), 0);
    EXPECT_TRUE(log.contains("CstaAsyncConnect=" + server.address()));
    EXPECT_TRUE(log.contains("CstaAsyncConnect ready =" + server.address()));

    EXPECT_EQ(client.CstaLogout(), CstaOk);
    ASSERT_TRUE(server.waitForFrameContaining("<logout/>"));
    EXPECT_TRUE(log.waitFor("Logout or SnapshotDevice signal"));

    EXPECT_EQ(client.CstaDisconnect(), CstaOk);
    EXPECT_EQ(client.lastError(), CstaErrorNone);
    EXPECT_TRUE(server.waitForDisconnect());
    EXPECT_TRUE(events.networkErrors().empty());
    // The stopped connection stays until the next connect.
    EXPECT_EQ(client.CstaLogout(), CstaFailed);
    EXPECT_EQ(client.lastError(), CstaErrorInternal);
}

// The controller logs out with CstaLogout() and CstaDisconnect() at once; the
// server must still learn that the user left.
TEST_F(CstaClientTest, LogoutReachesTheServerBeforeEveryDisconnect)
{
    FakeServer server;
    CstaClient client(tableWithNetworkErrorSlot(), fastConnectorOptions());
    for (int round = 1; round <= 20; ++round) {
        // waitForConnect() returns the first recorded code, so without this each later round would
        // read the outcome of round 1 and go on too early.
        events.reset();
        ASSERT_EQ(client.CstaAsyncConnect(server.address().c_str(), true, connectCallback(), false), CstaOk);
        ASSERT_EQ(events.waitForConnect(), 0) << "round " << round;
        // The server counts connections over its whole life, so round 3, for example, waits for a
        // count of 3.
        ASSERT_TRUE(server.waitForConnectionCount(round));
        EXPECT_EQ(client.CstaLogout(), CstaOk);
        EXPECT_EQ(client.CstaDisconnect(), CstaOk);
        ASSERT_TRUE(server.waitForFrameContaining("<logout/>")) << "round " << round;
        EXPECT_TRUE(server.waitForDisconnect());
    }
    // This line would mean that a disconnect gave up waiting for its logout, so its absence shows
    // that all twenty were sent in time.
    EXPECT_FALSE(log.contains("Logout not sent within"));
    EXPECT_TRUE(events.networkErrors().empty());
}

// A server that takes no more bytes holds the disconnect only for the drain
// time-out, not for the much longer send time-out.
TEST_F(CstaClientTest, StalledServerHoldsTheDisconnectOnlyForTheDrainTimeout)
{
    FakeServer server(withSmallReceiveBuffer());
    ConnectorOptions options = withSmallSendBuffer(fastConnectorOptions());
    // The two limits lie on either side of the ten seconds returnsWithin() allows: a disconnect
    // that waited for the 60 s send limit would fail, one that waits 200 ms passes.
    options.sendTimeout = std::chrono::seconds(60);
    options.logoutDrainTimeout = std::chrono::milliseconds(200);
    CstaClient client(tableWithNetworkErrorSlot(), options);
    ASSERT_EQ(client.CstaAsyncConnect(server.address().c_str(), true, connectCallback(), false), CstaOk);
    ASSERT_EQ(events.waitForConnect(), 0);
    ASSERT_TRUE(server.waitForClient());
    server.stopReading();
    // Sharing ownership keeps the Connector alive for the isStopped() check, whatever the client
    // does with its own pointer.
    const std::shared_ptr<Connector> connection = client.connector();
    // The logout stays queued behind what the sockets cannot take.
    queueMoreThanTheSocketsHold(*connection);
    EXPECT_EQ(client.CstaLogout(), CstaOk);
    EXPECT_TRUE(returnsWithin([&] { client.CstaDisconnect(); }));
    EXPECT_TRUE(log.contains("Logout not sent within 200 ms, disconnecting anyway"));
    EXPECT_TRUE(connection->isStopped());
    EXPECT_TRUE(events.networkErrors().empty());
    server.resumeReading();
}

TEST_F(CstaClientTest, SecondConnectDestroysTheFirstConnectionFirst)
{
    FakeServer server;
    CstaClient client(tableWithNetworkErrorSlot(), fastConnectorOptions());
    ASSERT_EQ(client.CstaAsyncConnect(server.address().c_str(), true, connectCallback(), false), CstaOk);
    ASSERT_EQ(events.waitForConnect(), 0);
    ASSERT_TRUE(server.waitForClient());
    // Drops the lines of the first connect, which also contain "CstaAsyncConnect=" and would
    // otherwise be found first.
    log.clear();

    ASSERT_EQ(client.CstaAsyncConnect(server.address().c_str(), true, connectCallback(), false), CstaOk);
    // The second connect is seen by the server's count, since the code of the first one is still
    // in events and would satisfy waitForConnect() at once.
    ASSERT_TRUE(server.waitForConnectionCount(2));
    const auto messages = log.messages();
    // Gives the index of the first message containing the text, or the number of messages if there
    // is none. If the destruction was never logged, its index is therefore the largest possible
    // and the comparison below fails.
    const auto position = [&](const std::string& text) {
        return std::find_if(messages.begin(), messages.end(),
                            [&](const std::string& m) { return m.find(text) != std::string::npos; }) -
               messages.begin();
    };
    EXPECT_LT(position("CSTA connector object destroyed"), position("CstaAsyncConnect="));
    EXPECT_TRUE(events.networkErrors().empty()) << "the replaced connection reports nothing";
}

// A caller that keeps the id of the connection it made learns when that
// connection is gone and never stops one made after it.
TEST_F(CstaClientTest, ConnectionIdNamesOnlyTheConnectionItWasTakenOf)
{
    FakeServer server;
    CstaClient client(tableWithNetworkErrorSlot(), fastConnectorOptions());
    // Id 0 stands for no connection: it reads as stopped and cannot be used to disconnect
    // anything.
    EXPECT_EQ(client.currentConnection(), 0u);
    EXPECT_TRUE(client.isConnectionStopped(0));
    EXPECT_FALSE(client.disconnectIfCurrent(0));

    ASSERT_EQ(client.CstaAsyncConnect(server.address().c_str(), true, connectCallback(), false), CstaOk);
    ASSERT_EQ(events.waitForConnect(), 0);
    const CstaClient::ConnectionId first = client.currentConnection();
    EXPECT_NE(first, 0u);
    EXPECT_FALSE(client.isConnectionStopped(first));

    events.reset();
    ASSERT_EQ(client.CstaAsyncConnect(server.address().c_str(), true, connectCallback(), false), CstaOk);
    ASSERT_EQ(events.waitForConnect(), 0);
    const CstaClient::ConnectionId second = client.currentConnection();
    EXPECT_NE(second, first);
    EXPECT_TRUE(client.isConnectionStopped(first)) << "the replaced connection reads stopped";
    EXPECT_FALSE(client.isConnectionStopped(second));

    // The stale id is turned down with false and nothing is stopped, so a late cleanup for the
    // first connection cannot hit the second.
    EXPECT_FALSE(client.disconnectIfCurrent(first));
    EXPECT_FALSE(client.isConnectionStopped(second)) << "the newer connection is left alone";
    EXPECT_EQ(client.CstaLogout(), CstaOk);

    EXPECT_TRUE(client.disconnectIfCurrent(second));
    EXPECT_TRUE(client.isConnectionStopped(second));
    EXPECT_EQ(client.lastError(), CstaErrorNone);
}

// The connect callback runs on the connection's own thread. Stopping or destroying the connection
// waits for that thread to end, so from there it would wait for itself; both calls are refused and
// the connection keeps running.
TEST_F(CstaClientTest, ReplacingOrStoppingFromTheConnectionsOwnThreadIsRefused)
{
    FakeServer server;
    CstaClient client(tableWithNetworkErrorSlot(), fastConnectorOptions());
    std::atomic<int> replaceResult{-100};
    boost::function<void(_AsyncResponseParams&)> callback = [&](_AsyncResponseParams& params) {
        replaceResult = client.CstaAsyncConnect(server.address().c_str(), true, {}, false);
        client.CstaDisconnect();
        // Reported last, so that replaceResult is set and both refusals are logged by the time
        // waitForConnect() returns on the test thread.
        events.connected(params.code);
    };
    ASSERT_EQ(client.CstaAsyncConnect(server.address().c_str(), true, callback, false), CstaOk);
    ASSERT_EQ(events.waitForConnect(), 0);
    EXPECT_EQ(replaceResult.load(), CstaFailed);
    EXPECT_TRUE(log.contains("Refused to replace or destroy the connection on one of its own threads"));
    EXPECT_TRUE(log.contains("Connector thread Stop() refused: called on the connection's own thread"));
    EXPECT_EQ(client.CstaLogout(), CstaOk) << "the connection still runs";
}

TEST_F(CstaClientTest, OperationsFromOtherThreadsDuringReconnects)
{
    FakeServer server;
    CstaClient client(tableWithNetworkErrorSlot(), fastConnectorOptions());
    std::atomic<bool> done{false};
    std::thread user([&] {
        while (!done.load()) {
            // The results are ignored because they depend on the moment: there may be no
            // connection yet, a live one or a stopped one. What counts is that the calls do not
            // disturb the reconnects.
            client.CstaLogout();
            client.lastError();
        }
    });
    // Codes are collected and checked only after the join. An ASSERT inside the loop could leave
    // the test while the thread is still joinable, and destroying such a std::thread ends the
    // program.
    std::vector<int> codes;
    for (int i = 0; i < 5; ++i) {
        events.reset();
        client.CstaAsyncConnect(server.address().c_str(), true, connectCallback(), false);
        codes.push_back(events.waitForConnect());
    }
    done = true;
    user.join();
    EXPECT_EQ(codes, std::vector<int>(5, 0));
    EXPECT_TRUE(events.networkErrors().empty());
}

// These checks are made by the compiler, so a changed slot count or record type breaks the build.
// The NeverFed slots take no argument.
TEST(CstaHandlerTable, SlotsAreTypedByTheirRecords)
{
    static_assert(CstaHandlerTable::SlotCount == 134);
    static_assert(std::is_same_v<CstaHandlerTable::SlotType<EventSlot::NetworkError>,
                                 boost::function<void(const _NetworkErrParams&)>>);
    static_assert(
        std::is_same_v<CstaHandlerTable::SlotType<EventSlot::Delivered>, boost::function<void(const CallParams&)>>);
    static_assert(std::is_same_v<CstaHandlerTable::SlotType<EventSlot::NeverFed7>, boost::function<void()>>);
    static_assert(std::is_same_v<CstaHandlerTable::SlotType<EventSlot::NeverFed73>, boost::function<void()>>);
    SUCCEED();
}

TEST(CstaHandlerTable, CopyKeepsCallbacksAndClearEmptiesAll)
{
    int calls = 0;
    CstaHandlerTable table;
    EXPECT_EQ(table.filledCount(), 0u);
    table.slot<EventSlot::Delivered>() = [&](const CallParams&) { ++calls; };
    table.slot<EventSlot::ConnectionCleared>() = [&](const ClearedParams&) { ++calls; };
    table.slot<EventSlot::Established>() = [&](const CallParams&) { ++calls; };
    table.slot<EventSlot::NetworkError>() = [&](const _NetworkErrParams&) { ++calls; };
    // Assigning an empty slot to itself has to leave it empty, which is why four slots and not
    // five are counted below.
    table.slot<EventSlot::QueueMonitorGroupSessionsUpdate>() = table.slot<EventSlot::QueueMonitorGroupSessionsUpdate>();

    CstaHandlerTable copy(table);
    table.clear();
    EXPECT_EQ(table.filledCount(), 0u);
    EXPECT_EQ(copy.filledCount(), 4u);
    // The copy owns its callbacks: this one still runs after the source table was cleared, and
    // calls goes from 0 to 1.
    copy.slot<EventSlot::NetworkError>()(_NetworkErrParams{"gone"});
    EXPECT_EQ(calls, 1);
}
