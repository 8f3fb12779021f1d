#pragma once

// Shared pieces of the connection tests: a recording sink installed for the
// test, a handler table that records the NetworkError slot, and a movable test clock.

#include "protocol/connector/Connector.h"
#include "protocol/xml/LogLine.h"

#include "support/FastConnectorOptions.h"
#include "support/Mailbox.h"
#include "support/RecordingLogSink.h"
#include "support/SmallSocketBuffers.h"
#include "tools/fakeserver/FakeServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

// Slot-24 reports and connect outcomes, waited for without sleeping.
class ConnectionEvents
{
public:
    void networkError(const std::string& reason) { m_networkErrors.put(reason); }
    void connected(int code) { m_connectCodes.put(code); }
    bool waitForNetworkError(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        return m_networkErrors.waitFor(1, timeout);
    }
    // The connect outcome, -1 when none came.
    int waitForConnect(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        return m_connectCodes.waitFor(1, timeout) ? m_connectCodes.values().front() : -1;
    }
    void reset()
    {
        m_networkErrors.clear();
        m_connectCodes.clear();
    }
    std::vector<std::string> networkErrors() const { return m_networkErrors.values(); }

private:
    Mailbox<std::string> m_networkErrors;
    Mailbox<int> m_connectCodes;
};

// A steady clock that moves only when the test says so.
class TestClock
{
public:
    std::chrono::steady_clock::time_point now() const
    {
        return std::chrono::steady_clock::time_point(std::chrono::milliseconds(m_milliseconds.load()));
    }
    void advance(std::chrono::milliseconds step) { m_milliseconds += step.count(); }

private:
    std::atomic<long long> m_milliseconds{1000000};
};

class ConnectorTest : public ::testing::Test
{
protected:
    void SetUp() override { LogLine::installSink(&log); }
    void TearDown() override
    {
        connector.reset();
        LogLine::installSink(nullptr);
    }

    CstaHandlerTable tableWithNetworkErrorSlot()
    {
        CstaHandlerTable table;
        table.slot<EventSlot::NetworkError>() = [this](const _NetworkErrParams& params) {
            events.networkError(params.reason);
        };
        return table;
    }

    // A started Connector to address, with the NetworkError slot recorded.
    void start(const std::string& address, bool tls, ConnectorOptions options = fastConnectorOptions())
    {
        connector.reset(new Connector(address, tls, tableWithNetworkErrorSlot(), false, options));
        ASSERT_EQ(connector->StartWithReport([this](int code) { events.connected(code); }), 0);
    }

    // fastConnectorOptions() on the test clock, which moves only when the test says so.
    ConnectorOptions optionsOnTestClock()
    {
        ConnectorOptions options = fastConnectorOptions();
        options.clock = [this] { return clock.now(); };
        return options;
    }

    // A Connector on the test clock, connected to server.
    void connectOnTestClock(FakeServer& server)
    {
        start(server.address(), true, optionsOnTestClock());
        ASSERT_EQ(events.waitForConnect(), 0);
        ASSERT_TRUE(server.waitForClient());
    }

    // Four times what small socket buffers on both ends can hold, in frames
    // with invoke ids from 0: against a server that stopped reading, the
    // sends are sure to back up.
    static void queueMoreThanTheSocketsHold(Connector& connection)
    {
        const std::string body(64 * 1024, 'p');
        int invokeId = 0;
        for (size_t queued = 0; queued < 4 * SmallSocketBuffersHoldAtMost; queued += body.size())
            ASSERT_TRUE(connection.WritePacket(body, invokeId++, false));
    }

    // Runs Stop() (or anything) and reports whether it returned within the bound.
    template <typename Call> static bool returnsWithin(Call call, std::chrono::seconds bound = std::chrono::seconds(10))
    {
        auto done = std::async(std::launch::async, call);
        return done.wait_for(bound) == std::future_status::ready;
    }

    // Declared before the connection, whose threads use them: members die
    // in reverse order.
    RecordingLogSink log;
    ConnectionEvents events;
    TestClock clock;
    std::unique_ptr<Connector> connector;
};

// A plain connection to a fake server and a mailbox for what the event slots
// receive: the delivery tests' common ground.
class EventDeliveryTest : public ConnectorTest
{
protected:
    void connect(const CstaHandlerTable& table)
    {
        FakeServer::Options options;
        options.tls = false;
        server.reset(new FakeServer(options));
        connector.reset(new Connector(server->address(), false, table, false, fastConnectorOptions()));
        ASSERT_EQ(connector->StartWithReport([this](int code) { events.connected(code); }), 0);
        ASSERT_EQ(events.waitForConnect(), 0);
        ASSERT_TRUE(server->waitForClient());
    }
    void TearDown() override
    {
        ConnectorTest::TearDown();
        server.reset();
    }

    std::unique_ptr<FakeServer> server;
    Mailbox<std::string> deliveries;
};
