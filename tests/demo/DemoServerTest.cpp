#include "tools/demo-server/DemoServer.h"

#include "protocol/connector/AsyncResponseParams.h"
#include "protocol/connector/CstaClient.h"
#include "protocol/connector/CSTAGeneralResponse.h"
#include "protocol/connector/GetAgentStateResponse.h"
#include "protocol/connector/LoginResponse.h"
#include "protocol/connector/MonitorStartResponse.h"
#include "protocol/events/ConnectionClearedEvent.h"
#include "protocol/events/DeliveredEvent.h"
#include "protocol/events/EstablishedEvent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// What reached the client, in arrival order, waited for without sleeping.
class Received
{
public:
    struct Call
    {
        int slot = -1;
        std::string monitorCrossRefID;
        std::string callID;
        std::string deviceID;
        std::string caller;
        std::string callerName;
        std::string target;
        std::string globalCallID;
        std::string globalOrigCallID;
        int direction = 0;
        std::vector<CadItem> cad;
    };

    void add(const Call& call)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_calls.push_back(call);
        }
        m_changed.notify_all();
    }
    void answer(std::function<void()> record)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            record();
            ++m_answers;
        }
        m_changed.notify_all();
    }
    bool waitForCalls(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] { return m_calls.size() >= count; });
    }
    bool waitForAnswers(int count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] { return m_answers >= count; });
    }
    std::vector<Call> calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    void clearCalls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.clear();
    }

    // Written under the lock by answer().
    int connectCode = -1;
    bool loginIsError = true;
    std::string loginText;
    std::string loginUser;
    std::string loginExt;
    int loginApiVersion = 0;
    bool monitorIsError = true;
    std::string monitorRef;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Call> m_calls;
    int m_answers = 0;
};

Received::Call fromCall(int slot, const CallParams& params)
{
    Received::Call call;
    call.slot = slot;
    call.monitorCrossRefID = params.monitorCrossRefID;
    call.callID = params.callID;
    call.deviceID = params.deviceID;
    call.caller = params.callingDevice.deviceIdentifier;
    call.callerName = params.callingDevice.displayName;
    call.target = params.targetDevice.deviceIdentifier;
    call.globalCallID = params.globalCallID;
    call.globalOrigCallID = params.globalOrigCallID;
    call.direction = params.direction;
    call.cad = params.cadItems;
    return call;
}

class DemoServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CstaStartup();
        DemoServer::Options options;
        options.port = 0;
        options.firstCall = 20ms;
        options.ringing = 20ms;
        options.talking = 20ms;
        // One call per test run.
        options.callInterval = 1h;
        options.log = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex);
            log.push_back(line);
        };
        server.reset(new DemoServer(options));
        ASSERT_TRUE(server->isListening());

        table.slot<EventSlot::Delivered>() = [this](const CallParams& params) { received.add(fromCall(0, params)); };
        table.slot<EventSlot::Established>() = [this](const CallParams& params) { received.add(fromCall(2, params)); };
        table.slot<EventSlot::ConnectionCleared>() = [this](const ClearedParams& params) {
            Received::Call call;
            call.slot = 1;
            call.monitorCrossRefID = params.monitorCrossRefID;
            call.callID = params.callID;
            call.deviceID = params.deviceID;
            call.caller = params.releasingDevice;
            received.add(call);
        };
    }

    // Connects, logs in and starts monitoring device "101" as the program does.
    void logInAndMonitor(CstaClient& client, int answersBefore)
    {
        const std::string address = "127.0.0.1:" + std::to_string(server->port());
        ASSERT_EQ(
            client.CstaAsyncConnect(
                address.c_str(), true,
                [this](_AsyncResponseParams& params) { received.answer([&] { received.connectCode = params.code; }); },
                false),
            CstaOk);
        ASSERT_TRUE(received.waitForAnswers(answersBefore + 1));
        ASSERT_EQ(received.connectCode, 0);

        ASSERT_EQ(client.CstaLogin(L"demo", L"demo", L"User", L"Desktop", L"1.0.0", 2, 0, 1, false, 1, 2, false, L"",
                                   [this](_AsyncResponseParams& params) {
                                       received.answer([&] {
                                           auto* login = dynamic_cast<LoginResponse*>(params.response);
                                           received.loginIsError = params.code != 0 || !login || login->isError;
                                           if (login) {
                                               received.loginText = login->resultText;
                                               received.loginUser = login->userId;
                                               received.loginExt = login->ext;
                                               received.loginApiVersion = login->apiVersion;
                                           }
                                       });
                                   }),
                  CstaOk);
        ASSERT_TRUE(received.waitForAnswers(answersBefore + 2));

        ASSERT_EQ(client.CstaMonitorStart(
                      L"101",
                      [this](_AsyncResponseParams& params) {
                          received.answer([&] {
                              auto* monitor = dynamic_cast<MonitorStartResponse*>(params.response);
                              received.monitorIsError = params.code != 0 || !monitor || monitor->isError;
                              if (monitor)
                                  received.monitorRef = monitor->monitorCrossRefID;
                          });
                      },
                      true),
                  CstaOk);
        ASSERT_TRUE(received.waitForAnswers(answersBefore + 3));
    }

    bool logged(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(logMutex);
        for (const std::string& line : log)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    CstaHandlerTable table;
    Received received;
    std::mutex logMutex;
    std::vector<std::string> log;
    // Last, so it goes first: its threads write to the log above until it has stopped.
    std::unique_ptr<DemoServer> server;
};

TEST_F(DemoServerTest, ClientLogsInBindsMonitorsAndReceivesTheDemoCall)
{
    ConnectorOptions options;
    options.answerTimeout = 5s;
    options.connectTimeout = 5s;
    CstaClient client(table, options);
    logInAndMonitor(client, 0);

    EXPECT_FALSE(received.loginIsError);
    EXPECT_FALSE(received.loginText.empty()) << "an empty text would not count as a successful login";
    EXPECT_EQ(received.loginUser, "demo");
    EXPECT_EQ(received.loginExt, "101");
    EXPECT_EQ(received.loginApiVersion, 11);
    EXPECT_FALSE(received.monitorIsError);
    EXPECT_EQ(received.monitorRef, "1");

    CSTAGeneralResponse bound;
    EXPECT_EQ(client.CstaAssignDevice("", "", "", &bound), CstaOk);
    EXPECT_FALSE(bound.isError);
    GetAgentStateResponse state;
    EXPECT_EQ(client.CstaGetAgentState(L"", nullptr, &state), CstaOk);
    EXPECT_FALSE(state.isError);
    EXPECT_TRUE(state.readyState);
    EXPECT_EQ(state.presence, "Available");
    EXPECT_EQ(client.CstaSetStatus(L"Away", false), CstaOk);

    ASSERT_TRUE(received.waitForCalls(3));
    const std::vector<Received::Call> calls = received.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].slot, 0);
    EXPECT_EQ(calls[1].slot, 2);
    EXPECT_EQ(calls[2].slot, 1);
    EXPECT_FALSE(calls[0].callID.empty());
    for (const Received::Call& call : calls) {
        EXPECT_EQ(call.monitorCrossRefID, "1") << call.slot;
        EXPECT_EQ(call.callID, calls[0].callID) << call.slot;
        EXPECT_EQ(call.deviceID, "101") << call.slot;
        EXPECT_EQ(call.caller, "+4930123456") << call.slot;
    }
    EXPECT_EQ(calls[0].callerName, "Ada Lindqvist");
    EXPECT_EQ(calls[0].target, "101");
    EXPECT_EQ(calls[0].direction, 1) << "incoming";
    EXPECT_EQ(calls[0].globalCallID, server->globalCallIdOf(1));
    EXPECT_EQ(calls[0].globalOrigCallID, server->globalCallIdOf(1)) << "the client's %GlobalCallId%";
    EXPECT_EQ(calls[1].globalOrigCallID, server->globalCallIdOf(1));
    ASSERT_EQ(calls[0].cad.size(), 1u);
    EXPECT_EQ(calls[0].cad[0].name, "Customer");
    EXPECT_EQ(calls[0].cad[0].type, "string");
    EXPECT_EQ(calls[0].cad[0].value, "Marrowfield Textiles");
    EXPECT_EQ(calls[1].target, "101") << "answered on the monitored device";
    EXPECT_EQ(calls[1].cad.size(), 1u);

    EXPECT_TRUE(logged("<userName>demo</userName><pwd>***</pwd>"));
    EXPECT_TRUE(logged("demo call 1 from +4930123456 rings"));
}

TEST_F(DemoServerTest, ReconnectedClientGetsTheNextCallOnItsNewMonitor)
{
    ConnectorOptions options;
    options.answerTimeout = 5s;
    options.connectTimeout = 5s;
    {
        CstaClient first(table, options);
        logInAndMonitor(first, 0);
        ASSERT_TRUE(received.waitForCalls(3));
        first.CstaDisconnect();
    }
    received.clearCalls();

    CstaClient second(table, options);
    logInAndMonitor(second, 3);
    EXPECT_EQ(received.monitorRef, "2");
    ASSERT_TRUE(received.waitForCalls(3));
    const std::vector<Received::Call> calls = received.calls();
    EXPECT_EQ(calls[0].slot, 0);
    EXPECT_EQ(calls[0].monitorCrossRefID, "2");
    EXPECT_EQ(calls[0].callID, server->callIdOf(2));
    EXPECT_NE(calls[0].callID, server->callIdOf(1));
    EXPECT_EQ(calls[0].caller, "+441632960123");
    EXPECT_EQ(calls[0].cad.at(0).value, "Brindle & Oak Joinery") << "escaped on the wire, read back whole";
}

// A client keeps a call's start under its call id until the clearing, and
// fills "%GlobalCallId%" from the global id: both must be there, the same in
// the three events of a call, and new for every call, in this run of the
// server and in the next one.
TEST_F(DemoServerTest, EachCallHasIdsOfItsOwnInThisRunAndTheNext)
{
    std::set<std::string> callIds;
    const auto readCalls = [&callIds](const DemoServer& run) {
        std::set<std::string> globalIds;
        for (int n = 1; n <= 3; ++n) {
            DeliveredEvent delivered;
            EstablishedEvent established;
            ConnectionClearedEvent cleared;
            ASSERT_TRUE(delivered.parse(run.deliveredEvent(n))) << n;
            ASSERT_TRUE(established.parse(run.establishedEvent(n))) << n;
            ASSERT_TRUE(cleared.parse(run.clearedEvent(n))) << n;
            const std::string id = delivered.params().callID;
            EXPECT_FALSE(id.empty()) << n;
            EXPECT_EQ(established.params().callID, id) << n;
            EXPECT_EQ(cleared.params().callID, id) << n;
            const std::string global = delivered.params().globalOrigCallID;
            EXPECT_EQ(global.size(), 18u) << global;
            EXPECT_EQ(established.params().globalOrigCallID, global) << n;
            callIds.insert(id);
            globalIds.insert(global);
        }
        EXPECT_EQ(globalIds.size(), 3u);
    };
    readCalls(*server);

    DemoServer::Options options;
    options.port = 0;
    const DemoServer nextRun(options);
    readCalls(nextRun);
    EXPECT_EQ(callIds.size(), 6u);
}

TEST_F(DemoServerTest, AnswersByRequest)
{
    struct Case
    {
        const char* request;
        const char* answerContains; // null: no answer
    };
    const Case cases[] = {
        {"<keepalive/>", "<keepalive/>"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><presence status=\"Busy &amp; away\" />",
         "<presence status=\"Busy &amp; away\" from=\"0\"/>"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><AssignDevice ></AssignDevice>", "<AssignDeviceResponse/>"},
        {"<logout/>", nullptr},
        {"not xml", nullptr},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><MakeCall><calledDirectoryNumber>1</calledDirectoryNumber>"
         "</MakeCall>",
         "<CSTAErrorCode><privateErrorCode>"},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> reply = server->answer(c.request);
        if (!c.answerContains) {
            EXPECT_FALSE(reply) << c.request;
            continue;
        }
        ASSERT_TRUE(reply) << c.request;
        EXPECT_NE(reply->find(c.answerContains), std::string::npos) << c.request << " -> " << *reply;
    }

    EXPECT_EQ(DemoServer::maskPassword("<loginRequest><pwd>a&lt;b</pwd></loginRequest>"),
              "<loginRequest><pwd>***</pwd></loginRequest>");
    EXPECT_EQ(DemoServer::maskPassword("<loginRequest><pwd>cut"), "<loginRequest><pwd>***");
    EXPECT_EQ(DemoServer::maskPassword("<keepalive/>"), "<keepalive/>");
}

} // namespace
