#include "ConnectorTestSupport.h"
#include "support/FastConnectorOptions.h"
#include "support/Gate.h"

#include "protocol/connector/AsyncResponseParams.h"
#include "protocol/connector/CstaClient.h"
#include "protocol/connector/CSTAGeneralResponse.h"
#include "protocol/connector/GetAgentStateResponse.h"
#include "protocol/connector/LoginResponse.h"
#include "protocol/connector/MakeCallResponse.h"
#include "protocol/connector/MonitorStartResponse.h"

#include <algorithm>
#include <deque>
#include <future>
#include <new>
#include <stdexcept>

namespace {

// What an answer callback saw; copied during the call, as callers must.
struct Answer
{
    int code = -1;
    bool hasResponse = false;
    int invokeId = -1;
    bool isError = false;
    std::string errorText;
    std::string detail; // monitorCrossRefID or the login's extension
};

class AnswerRecorder
{
public:
    boost::function<void(_AsyncResponseParams&)> callback(const std::string& name)
    {
        return [this, name](_AsyncResponseParams& params) {
            Answer answer;
            answer.code = params.code;
            answer.hasResponse = params.response != nullptr;
            if (params.response) {
                answer.invokeId = params.response->invokeId;
                answer.isError = params.response->isError;
                answer.errorText = params.response->errorText;
                if (auto* monitor = dynamic_cast<MonitorStartResponse*>(params.response))
                    answer.detail = monitor->monitorCrossRefID;
                if (auto* login = dynamic_cast<LoginResponse*>(params.response))
                    answer.detail = login->ext;
            }
            record(name, answer);
        };
    }
    void record(const std::string& name, const Answer& answer)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_order.push_back(name);
            m_answers.emplace_back(name, answer);
        }
        m_changed.notify_all();
    }
    bool waitForCount(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_answers.size() >= count; });
    }
    Answer answerOf(const std::string& name) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& entry : m_answers) {
            if (entry.first == name)
                return entry.second;
        }
        return Answer();
    }
    size_t count() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_answers.size();
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers.clear();
        m_order.clear();
    }
    std::vector<std::string> order() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_order;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::pair<std::string, Answer>> m_answers;
    std::vector<std::string> m_order;
};

class ConnectorRequests : public ConnectorTest
{
protected:
    void connect(FakeServer& server, ConnectorOptions options = fastConnectorOptions())
    {
        connectWith(server, tableRecordingSlot24(), options);
    }
    void connectWith(FakeServer& server, const CstaHandlerTable& table, const ConnectorOptions& options)
    {
        connector.reset(new Connector(server.address(), true, table, false, options));
        ASSERT_EQ(connector->StartWithReport([this](int code) { events.connected(code); }), 0);
        ASSERT_EQ(events.waitForConnect(), 0);
        ASSERT_TRUE(server.waitForClient());
    }
    CstaHandlerTable tableRecordingSlot24()
    {
        CstaHandlerTable table;
        table.slot<EventSlot::NetworkError>() = [this](const _NetworkErrParams& params) {
            events.networkError(params.reason);
            answers.record("slot24", Answer());
        };
        return table;
    }
    // Also records each "UploadAllLogEvent" as "event"; the first one waits
    // in its handler until gate opens.
    CstaHandlerTable tableHeldByFirstEvent(const Gate& gate)
    {
        CstaHandlerTable table = tableRecordingSlot24();
        table.slot<EventSlot::UploadAllLog>() = [this, held = gate.future()] {
            answers.record("event", Answer());
            held.wait_for(std::chrono::seconds(30));
        };
        return table;
    }
    int login(const std::string& name)
    {
        return connector->Login(L"User", L"Linux", L"1.0", L"alice", L"pw", 2, 0, 1, false, 1, 2, false, L"",
                                answers.callback(name));
    }
    size_t countOf(const std::string& name) const
    {
        const auto order = answers.order();
        return static_cast<size_t>(std::count(order.begin(), order.end(), name));
    }

    AnswerRecorder answers;
};

const char* const MakeCallAnswer = "<MakeCallResponse><callingDevice><callID>c1</callID><deviceID>201</deviceID>"
                                   "</callingDevice><calledDevice>0301234</calledDevice></MakeCallResponse>";
const char* const ErrorAnswer = "<CSTAErrorCode><operation>invalidDeviceID</operation></CSTAErrorCode>";

} // namespace

TEST_F(ConnectorRequests, LoginAnswerReachesItsCallbackWithSecretsMaskedInTheLog)
{
    FakeServer server;
    server.setResponder([](const FakeServer::Frame& frame) -> std::optional<std::string> {
        if (frame.body.find("<loginRequest") != std::string::npos)
            return std::string("<loginResponce apiversion=\"12\" ext=\"201\" softPhonePwd=\"sip-secret\"/>");
        return std::nullopt;
    });
    connect(server);
    ASSERT_EQ(connector->Login(L"User", L"Linux", L"1.0", L"alice", L"pw", 2, 0, 1, false, 1, 2, false, L"",
                               answers.callback("login")),
              1);
    ASSERT_TRUE(answers.waitForCount(1));
    const Answer login = answers.answerOf("login");
    EXPECT_EQ(login.code, 0);
    EXPECT_TRUE(login.hasResponse);
    EXPECT_FALSE(login.isError);
    EXPECT_EQ(login.invokeId, 0);
    EXPECT_EQ(login.detail, "201");
    EXPECT_EQ(connector->serverApiVersion(), 12);
    EXPECT_TRUE(log.contains(
        "Async Response <0> - <loginResponce apiversion=\"12\" ext=\"201\" softPhonePwd=\"**********\"/>"));
    EXPECT_FALSE(log.contains("sip-secret"));
    EXPECT_EQ(connector->Login(L"User", nullptr, nullptr, nullptr, nullptr, 0, 0, 0, false, 0, 0, false, nullptr, {}),
              -1);
}

// Secrets are found by name in whatever the server sends: events, answers to
// requests, answers nobody waits for, and stale answers cleaned up later.
TEST_F(ConnectorRequests, ReceivedSecretsAreMaskedInEveryLogLine)
{
    FakeServer server;
    server.setResponder([](const FakeServer::Frame& frame) -> std::optional<std::string> {
        if (frame.body.find("<loginRequest") != std::string::npos)
            return std::string("<loginResponce ext=\"201\" softPhonePwd=\"sip-pass\" "
                               "screenSharingTokenString='login-token'>ok</loginResponce>");
        return std::nullopt;
    });
    connect(server);
    ASSERT_EQ(connector->Login(L"User", L"Linux", L"1.0", L"alice", L"pw", 2, 0, 1, false, 1, 2, false, L"",
                               answers.callback("login")),
              1);
    ASSERT_TRUE(answers.waitForCount(1));

    // A secret across the protocol line's 3072-byte cut: masked before the
    // cut, so the line ends in stars.
    const std::string straddlingSecret = "straddling-secret-" + std::string(300, 'z');
    const std::string straddlingPrefix = "<DevicePswChanged><note>" + std::string(2937, 'p') + "</note><NewPsw>";
    const std::string straddlingTail = "</NewPsw></DevicePswChanged>";
    const std::string straddlingLine =
        "Async Response <9999> - " + straddlingPrefix + std::string(straddlingSecret.size(), '*') + straddlingTail;
    ASSERT_EQ(straddlingLine.substr(3000, 72), std::string(72, '*'));

    const struct
    {
        int invokeId;
        std::string body;
        std::string loggedAs;
    } frames[] = {
        {9999, straddlingPrefix + straddlingSecret + straddlingTail, straddlingLine.substr(0, 3072)},
        {9999, "<DevicePswChanged><NewPsw>device-pass</NewPsw></DevicePswChanged>",
         "Async Response <9999> - <DevicePswChanged><NewPsw>***********</NewPsw></DevicePswChanged>"},
        {9999,
         "<ScreenSharingTokenEvent><token_string>share-token</token_string><token_counter>2</token_counter>"
         "</ScreenSharingTokenEvent>",
         "Async Response <9999> - <ScreenSharingTokenEvent><token_string>***********</token_string>"
         "<token_counter>2</token_counter></ScreenSharingTokenEvent>"},
        {9999,
         "<VideoRoomCreatedEvent><videoRoomId>7</videoRoomId><janusToken>janus-token</janusToken>"
         "</VideoRoomCreatedEvent>",
         "Async Response <9999> - <VideoRoomCreatedEvent><videoRoomId>7</videoRoomId>"
         "<janusToken>***********</janusToken></VideoRoomCreatedEvent>"},
        // Nobody waits for id 1: dropped, with its one line.
        {1, "<presence pwd=\"stale-pass\"/>", "Answer nobody waits for, dropped <1> - <presence pwd=\"**********\"/>"},
    };
    for (const auto& frame : frames) {
        ASSERT_TRUE(server.sendFrame(frame.invokeId, frame.body));
        EXPECT_TRUE(log.waitFor(frame.loggedAs)) << frame.body;
    }
    EXPECT_TRUE(log.contains("Async Response <0> - <loginResponce ext=\"201\" softPhonePwd=\"********\" "
                             "screenSharingTokenString='***********'>ok</loginResponce>"));

    // An answer that a caller waits for.
    server.setResponder([](const FakeServer::Frame& frame) -> std::optional<std::string> {
        if (frame.body.find("AssignDevice") != std::string::npos)
            return std::string("<DeviceResponse><NewPsw>answer-pass</NewPsw></DeviceResponse>");
        return std::nullopt;
    });
    CSTAGeneralResponse bound;
    connector->AssignDevice("phone", "201", "", &bound);
    EXPECT_TRUE(log.contains("Sync Response <1> - <DeviceResponse><NewPsw>***********</NewPsw></DeviceResponse>"));
    // That answer ended the run of answers nobody waits for: the next one has its line.
    ASSERT_TRUE(server.sendFrame(40, "<DeviceResponse><NewPsw>stray-pass</NewPsw></DeviceResponse>"));
    EXPECT_TRUE(log.waitFor(
        "Answer nobody waits for, dropped <40> - <DeviceResponse><NewPsw>**********</NewPsw></DeviceResponse>"));

    for (const char* secret : {"sip-pass", "login-token", "device-pass", "share-token", "janus-token", "answer-pass",
                               "stale-pass", "stray-pass", "zzz"})
        EXPECT_FALSE(log.contains(secret)) << secret;
}

// A password holding "<" turns into markup, which libxml2 names in its
// lines. In a frame that names a secret those lines keep only the position
// and the error's code, on the dispatch thread and on a thread that waits
// for its answer; other frames keep their whole lines. A frame the password
// breaks is refused unread, with a line that quotes nothing of it.
TEST_F(ConnectorRequests, ErrorLinesOfABrokenFrameWithASecretQuoteNothingOfIt)
{
    FakeServer server;
    server.setResponder([](const FakeServer::Frame& frame) -> std::optional<std::string> {
        if (frame.body.find("MakeCall") != std::string::npos)
            return std::string("<MakeCallResponse><pwd>Jm<Ty4k:Tag h3attr='1'/></pwd></MakeCallResponse>");
        if (frame.body.find("MonitorStart") != std::string::npos)
            return std::string("<MonitorStartResponse><pwd>Qw<Bn5r:Tag m2attr='1'/></pwd></MonitorStartResponse>");
        return std::nullopt;
    });
    connect(server);
    MakeCallResponse call;
    // Read on this thread before the call returns, whatever it returns.
    connector->MakeCall(nullptr, L"1", nullptr, nullptr, nullptr, &call);
    EXPECT_EQ(call.callID, "");
    ASSERT_EQ(connector->MonitorStart(L"101", answers.callback("broken"), false), 1);
    ASSERT_TRUE(answers.waitForCount(1));
    ASSERT_TRUE(server.sendEvent("<DevicePswChanged><NewPsw>pa<Zq9x:Tag k7attr='1'/></NewPsw></DevicePswChanged>"));
    ASSERT_TRUE(server.sendEvent("<DevicePswChanged><NewPsw>pa<Wx3vTag j5attr='1' j5attr='2'></NewPsw>"
                                 "</DevicePswChanged>"));
    ASSERT_TRUE(server.sendEvent("<AgentReadyEvent><ag:agent a='1'/></AgentReadyEvent>"));
    ASSERT_TRUE(log.waitFor("Namespace prefix ag on agent is not defined"));

    // Each secret document's lines are withheld; a refused one is refused once.
    EXPECT_GE(log.count("(message withheld, the document holds a secret)"), 3u);
    EXPECT_EQ(log.count("the document is not well-formed (duplicate attribute); refused unread"), 1u);
    EXPECT_EQ(log.count("Namespace prefix ag on agent is not defined"), 1u);
    for (const char* piece : {"Ty4k", "h3attr", "Bn5r", "m2attr", "Zq9x", "k7attr", "Wx3v", "j5attr"})
        EXPECT_FALSE(log.contains(piece)) << piece;
}

// The chat format follows the server's API version; an answer that does not
// state one leaves the version in use alone.
TEST_F(ConnectorRequests, OnlyALoginAnswerWithApiversionChangesTheApiVersion)
{
    const struct
    {
        std::string answer;
        int versionAfter;
    } steps[] = {
        {"<loginResponce ext=\"201\">ok</loginResponce>", 11},
        {"<loginResponce apiversion=\"19\">ok</loginResponce>", 19},
        {"<loginResponce ext=\"201\">ok</loginResponce>", 19},
        {"<loginFailed Code=\"3\">Wrong password</loginFailed>", 19},
        {"<loginFailed Code=\"3\" apiversion=\"12\">Wrong password</loginFailed>", 12},
        {"<loginResponce apiversion=\"0\">ok</loginResponce>", 0},
    };
    std::mutex mutex;
    std::deque<std::string> script;
    for (const auto& step : steps)
        script.push_back(step.answer);
    FakeServer server;
    server.setResponder([&](const FakeServer::Frame& frame) -> std::optional<std::string> {
        std::lock_guard<std::mutex> lock(mutex);
        if (frame.body.find("<loginRequest") == std::string::npos || script.empty())
            return std::nullopt;
        std::string answer = script.front();
        script.pop_front();
        return answer;
    });
    connect(server);
    ASSERT_EQ(connector->serverApiVersion(), 11);
    size_t answered = 0;
    for (const auto& step : steps) {
        ASSERT_EQ(connector->Login(L"User", L"Linux", L"1.0", L"alice", L"pw", 2, 0, 1, false, 1, 2, false, L"",
                                   answers.callback("login")),
                  1);
        ASSERT_TRUE(answers.waitForCount(++answered));
        EXPECT_EQ(connector->serverApiVersion(), step.versionAfter) << step.answer;
    }
}

TEST_F(ConnectorRequests, AnswersFindTheirRequestsInAnyOrder)
{
    FakeServer server;
    connect(server);
    ASSERT_EQ(connector->MonitorStart(L"101", answers.callback("first"), false), 1);
    ASSERT_EQ(connector->MonitorStart(L"102", answers.callback("second"), true), 1);
    ASSERT_EQ(connector->MonitorStart(L"103", answers.callback("third"), false), 1);
    auto first = server.waitForFrame();
    auto second = server.waitForFrame();
    auto third = server.waitForFrame();
    ASSERT_TRUE(first && second && third);
    ASSERT_TRUE(server.sendFrame(second->invokeId, "<MonitorStartResponse><monitorCrossRefID>B</monitorCrossRefID>"
                                                   "</MonitorStartResponse>"));
    ASSERT_TRUE(server.sendFrame(third->invokeId, "<unexpected/>"));
    ASSERT_TRUE(server.sendFrame(first->invokeId, ErrorAnswer));
    ASSERT_TRUE(answers.waitForCount(3));
    EXPECT_EQ(answers.order(), (std::vector<std::string>{"second", "third", "first"}));
    EXPECT_EQ(answers.answerOf("second").code, 0);
    EXPECT_EQ(answers.answerOf("second").detail, "B");
    EXPECT_EQ(answers.answerOf("third").code, 5) << "neither reader accepts it";
    EXPECT_FALSE(answers.answerOf("third").hasResponse);
    EXPECT_EQ(answers.answerOf("first").code, 0);
    EXPECT_TRUE(answers.answerOf("first").isError);
    EXPECT_EQ(answers.answerOf("first").errorText, "invalidDeviceID");
}

TEST_F(ConnectorRequests, SynchronousRequestsThroughTheFacade)
{
    FakeServer server;
    server.setResponder([](const FakeServer::Frame& frame) -> std::optional<std::string> {
        if (frame.body.find("<MakeCall") != std::string::npos)
            return std::string(MakeCallAnswer);
        if (frame.body.find("AssignDevice") != std::string::npos)
            return std::string(ErrorAnswer);
        return std::nullopt;
    });
    ConnectorOptions options = fastConnectorOptions();
    // Waited out once, by the request the server never answers; long enough
    // that the answered ones come in time on a loaded machine.
    options.answerTimeout = std::chrono::seconds(3);
    CstaClient client(tableWithNetworkErrorSlot(), options);
    ASSERT_EQ(client.CstaAsyncConnect(
                  server.address().c_str(), true,
                  [this](_AsyncResponseParams& params) { events.connected(params.code); }, false),
              CstaOk);
    ASSERT_EQ(events.waitForConnect(), 0);

    MakeCallResponse call;
    EXPECT_EQ(client.CstaMakeCall(nullptr, L"0301234", nullptr, nullptr, nullptr, &call), CstaOk);
    EXPECT_EQ(client.lastError(), CstaErrorNone);
    EXPECT_FALSE(call.isError);
    EXPECT_EQ(call.callID, "c1");
    EXPECT_EQ(call.deviceID, "201");
    EXPECT_EQ(call.calledDevice, "0301234");

    CSTAGeneralResponse bound;
    EXPECT_EQ(client.CstaAssignDevice("phone", "201", "", &bound), CstaOk) << "an error answer counts as an answer";
    EXPECT_TRUE(bound.isError);
    EXPECT_EQ(bound.errorText, "invalidDeviceID");

    GetAgentStateResponse state; // the server never answers this one
    EXPECT_EQ(client.CstaGetAgentState(L"201", L"", &state), CstaFailed);
    EXPECT_EQ(client.lastError(), CstaErrorNoAnswer);
    EXPECT_TRUE(state.roles.empty());
    EXPECT_TRUE(log.contains("Error timeout, invokeId="));

    EXPECT_EQ(client.CstaAssignDevice("phone", "201", "", nullptr), CstaFailed);
    EXPECT_EQ(client.lastError(), CstaErrorInternal);
    EXPECT_EQ(client.CstaMakeCall(nullptr, L"1", nullptr, nullptr, nullptr, nullptr), CstaFailed);
    EXPECT_EQ(client.lastError(), CstaErrorInternal);

    EXPECT_EQ(client.CstaSetStatus(L"Away", true), CstaOk);
    ASSERT_TRUE(server.waitForFrameContaining("Away"));
    EXPECT_EQ(client.CstaMonitorStart(L"101", {}, false), CstaFailed);
    EXPECT_EQ(client.lastError(), CstaErrorInternal);

    client.CstaDisconnect();
    EXPECT_EQ(client.CstaSetStatus(L"Away", false), CstaFailed) << "nothing is queued on a stopped connection";
    EXPECT_EQ(client.lastError(), CstaErrorInternal);
}

TEST_F(ConnectorRequests, LateAnswerAfterTimeOutGoesNowhereHarmful)
{
    FakeServer server;
    ConnectorOptions options = fastConnectorOptions();
    options.answerTimeout = std::chrono::milliseconds(100);
    connect(server, options);
    MakeCallResponse call;
    EXPECT_EQ(connector->MakeCall(nullptr, L"1", nullptr, nullptr, nullptr, &call), 0);
    auto request = server.waitForFrame();
    ASSERT_TRUE(request);
    ASSERT_TRUE(server.sendFrame(request->invokeId, MakeCallAnswer));
    // Nobody waits for it any more: dropped, not kept until its id comes round.
    ASSERT_TRUE(log.waitFor("Answer nobody waits for, dropped <" + std::to_string(request->invokeId) + ">"));
    EXPECT_FALSE(log.contains("Sync Response <" + std::to_string(request->invokeId) + ">"));
    EXPECT_EQ(connector->storedAnswerCount(), 0u);
    EXPECT_EQ(call.callID, "") << "the answer object keeps what it held";

    // The next request gets its own answer, not the stale one. Asked without
    // the short time-out that the first one was given to run out: its answer
    // has the bounded wait of the other tests.
    server.setResponder([](const FakeServer::Frame& frame) -> std::optional<std::string> {
        if (frame.body.find("<MonitorStart") == std::string::npos)
            return std::nullopt;
        return std::string("<MonitorStartResponse><monitorCrossRefID>next</monitorCrossRefID></MonitorStartResponse>");
    });
    ASSERT_EQ(connector->MonitorStart(L"101", answers.callback("next"), false), 1);
    ASSERT_TRUE(answers.waitForCount(1));
    const Answer next = answers.answerOf("next");
    EXPECT_EQ(next.code, 0);
    EXPECT_NE(next.invokeId, request->invokeId);
    EXPECT_EQ(next.detail, "next");
    EXPECT_EQ(answers.count(), 1u);
}

TEST_F(ConnectorRequests, InvokeIdsSkipIdsHeldByPendingRequests)
{
    FakeServer server;
    connect(server);
    ASSERT_EQ(connector->MonitorStart(L"101", answers.callback("held"), false), 1); // holds id 0
    for (int expected = 1; expected <= 9998; ++expected)
        ASSERT_EQ(connector->NextInvokeId(), expected);
    EXPECT_EQ(connector->NextInvokeId(), 1) << "id 0 is still pending";
}

TEST_F(ConnectorRequests, SelfFailureAnswersEveryPendingRequestOnceBeforeSlot24)
{
    FakeServer server;
    connect(server);
    ASSERT_EQ(connector->MonitorStart(L"101", answers.callback("a"), false), 1);
    ASSERT_EQ(connector->Login(L"User", L"", L"", L"u", L"p", 2, 0, 0, false, 0, 0, false, L"", answers.callback("b")),
              1);
    ASSERT_TRUE(server.waitForFrame());
    ASSERT_TRUE(server.waitForFrame());
    ASSERT_TRUE(server.closeClient());
    ASSERT_TRUE(answers.waitForCount(3));
    ASSERT_TRUE(log.waitFor("CSTA Connector: Disconnect ok"));
    const auto order = answers.order();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order.back(), "slot24");
    EXPECT_EQ(answers.answerOf("a").code, 5);
    EXPECT_EQ(answers.answerOf("b").code, 5);
    EXPECT_FALSE(answers.answerOf("a").hasResponse);
    EXPECT_EQ(connector->pendingCount(), 0u);
}

TEST_F(ConnectorRequests, DeliberateStopAnswersNobodyAndWakesSynchronousCallers)
{
    FakeServer server;
    ConnectorOptions options = fastConnectorOptions();
    options.answerTimeout = std::chrono::seconds(60);
    connect(server, options);
    ASSERT_EQ(connector->MonitorStart(L"101", answers.callback("pending"), false), 1);
    std::promise<int> result;
    std::thread caller([&] {
        MakeCallResponse call;
        result.set_value(connector->MakeCall(nullptr, L"1", nullptr, nullptr, nullptr, &call));
    });
    ASSERT_TRUE(log.waitFor("Start wait, invokeId=1"));
    connector->Stop();
    auto future = result.get_future();
    EXPECT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    caller.join();
    EXPECT_EQ(future.get(), 0);
    EXPECT_TRUE(log.contains("Stop signal retrieved, invokeId=1"));
    // Stop() has joined both threads: nothing can answer any more.
    EXPECT_EQ(answers.count(), 0u);
    EXPECT_TRUE(events.networkErrors().empty());
}

TEST_F(ConnectorRequests, SynchronousRequestOnTheConnectorThreadFailsAtOnce)
{
    FakeServer server;
    ConnectorOptions options = fastConnectorOptions();
    options.answerTimeout = std::chrono::seconds(60);
    std::promise<int> result;
    connector.reset(new Connector(server.address(), true, tableWithNetworkErrorSlot(), false, options));
    connector->StartWithReport([&](int) {
        CSTAGeneralResponse answer;
        result.set_value(connector->AssignDevice("phone", "201", "", &answer));
    });
    auto future = result.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(future.get(), 0);
    EXPECT_TRUE(log.contains("Synchronous request on the connector thread gets no answer, invokeId=0"));
}

TEST_F(ConnectorRequests, ChunkModeHoldsThrottledRequestsUntilAnAnswerReleasesThem)
{
    FakeServer server;
    CstaHandlerTable table;
    ConnectorOptions options = fastConnectorOptions();
    options.clock = [this] { return clock.now(); };
    connector.reset(new Connector(server.address(), true, table, true, options));
    // Queued before the connection exists: the first monitor start goes, the
    // second is held, and so is the logout behind it.
    ASSERT_EQ(connector->MonitorStart(L"101", answers.callback("first"), false), 1);
    ASSERT_EQ(connector->MonitorStart(L"102", answers.callback("second"), false), 1);
    ASSERT_EQ(connector->Logout(), 0);
    ASSERT_EQ(connector->StartWithReport([this](int code) { events.connected(code); }), 0);
    ASSERT_EQ(events.waitForConnect(), 0);
    auto first = server.waitForFrame();
    ASSERT_TRUE(first);
    EXPECT_NE(first->body.find("101"), std::string::npos);
    // A keepalive goes out on a later pass: a held frame released too early
    // would have left before it.
    clock.advance(std::chrono::seconds(61));
    connector->WakeConnectorThread();
    auto keepalive = server.waitForFrame();
    ASSERT_TRUE(keepalive);
    EXPECT_EQ(keepalive->body, "<keepalive/>") << "held frames wait for an answer";
    EXPECT_EQ(connector->DumpWriteQueue(), "invokeId=1,false;invokeId=2,true;");
    ASSERT_TRUE(server.sendFrame(first->invokeId, "<MonitorStartResponse><monitorCrossRefID>A</monitorCrossRefID>"
                                                  "</MonitorStartResponse>"));
    auto second = server.waitForFrame();
    auto logout = server.waitForFrame();
    ASSERT_TRUE(second && logout);
    EXPECT_NE(second->body.find("102"), std::string::npos);
    EXPECT_EQ(logout->body, "<logout/>");
    EXPECT_TRUE(log.waitFor("CSTA Response after prepare chunk to send"));
}

// A binding made from the monitor-start answer waits on the dispatch thread;
// a lost connection must still be reported at once, not after its time-out.
TEST_F(ConnectorRequests, LostConnectionIsReportedWhileTheDispatchThreadWaitsForAnAnswer)
{
    FakeServer server;
    ConnectorOptions options = fastConnectorOptions();
    options.answerTimeout = std::chrono::seconds(60);
    connect(server, options);
    std::promise<int> bindResult;
    boost::function<void(_AsyncResponseParams&)> onMonitor = [&](_AsyncResponseParams&) {
        CSTAGeneralResponse answer;
        bindResult.set_value(connector->AssignDevice("phone", "201", "", &answer));
    };
    ASSERT_EQ(connector->MonitorStart(L"101", onMonitor, false), 1);
    auto monitor = server.waitForFrame();
    ASSERT_TRUE(monitor);
    ASSERT_TRUE(server.sendFrame(monitor->invokeId, "<MonitorStartResponse><monitorCrossRefID>1</monitorCrossRefID>"
                                                    "</MonitorStartResponse>"));
    ASSERT_TRUE(server.waitForFrameContaining("AssignDevice"));
    ASSERT_TRUE(server.closeClient());
    ASSERT_TRUE(events.waitForNetworkError(std::chrono::seconds(10)));
    EXPECT_EQ(events.networkErrors(), std::vector<std::string>{"Remote host refused connection"});
    auto result = bindResult.get_future();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(result.get(), 0);
}

// The server floods while a handler is slow, and the login answer finds the
// dispatch queue full, by its count of frames or by their bytes: reading
// waits, with one line, and nothing is lost. Once the handler returns, the
// events, the answer and what came after it are handled in arrival order and
// the login succeeds; the queue never held more than its bounds.
TEST_F(ConnectorRequests, AnAnswerBehindAFullDispatchQueueWaitsForRoomAndReachesItsRequest)
{
    const std::string event = "<UploadAllLogEvent/>";
    const size_t eventFrame = FakeServer::frameBytes(9999, event).size();
    const struct
    {
        const char* name;
        size_t items;
        size_t bytes;
        std::string bound;
    } cases[] = {
        {"frames", 3, ThreadQueue::DefaultMaxBytes, "3 frames"},
        {"bytes", ThreadQueue::DefaultMaxItems, 3 * eventFrame, std::to_string(3 * eventFrame) + " bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        answers.clear();
        FakeServer server;
        ConnectorOptions options = fastConnectorOptions();
        options.dispatchQueueLimit = c.items;
        options.dispatchQueueByteLimit = c.bytes;
        Gate gate;
        ASSERT_NO_FATAL_FAILURE(connectWith(server, tableHeldByFirstEvent(gate), options));

        ASSERT_EQ(login("login"), 1);
        const auto request = server.waitForFrameContaining("<loginRequest");
        ASSERT_TRUE(request);
        ASSERT_TRUE(server.sendEvent(event));
        ASSERT_TRUE(answers.waitForCount(1)) << "the dispatch thread is held";
        // Three events fill the queue; the answer and the event after it wait.
        std::string flood;
        for (int i = 0; i < 3; ++i)
            flood += FakeServer::frameBytes(9999, event);
        flood += FakeServer::frameBytes(request->invokeId, "<loginResponce ext=\"201\"/>");
        flood += FakeServer::frameBytes(9999, event);
        flood += FakeServer::frameBytes(4321, "<marker/>");
        ASSERT_TRUE(server.sendRaw(flood));
        ASSERT_TRUE(log.waitFor("Dispatch queue full (" + c.bound +
                                "): reading from the server waits until it is back under half"));
        EXPECT_EQ(connector->pendingCount(), 1u) << "the login still waits for its answer";
        EXPECT_FALSE(log.contains("<4321>")) << "nothing behind the answer was read";

        gate.open();
        ASSERT_TRUE(answers.waitForCount(6));
        ASSERT_TRUE(log.waitFor("Answer nobody waits for, dropped <4321>"));
        EXPECT_EQ(answers.order(), (std::vector<std::string>{"event", "event", "event", "event", "login", "event"}));
        const Answer login = answers.answerOf("login");
        EXPECT_EQ(login.code, 0);
        EXPECT_TRUE(login.hasResponse);
        EXPECT_EQ(login.detail, "201");
        EXPECT_EQ(log.count("Dispatch queue full"), 1u);
        EXPECT_TRUE(log.waitFor("Dispatch queue empty again"));
        const StoreLimits highWater = connector->dispatchHighWater();
        EXPECT_LE(highWater.entries, c.items);
        EXPECT_LE(highWater.bytes, c.bytes);
        EXPECT_FALSE(connector->isStopped());
        EXPECT_TRUE(events.networkErrors().empty());
        connector.reset();
    }
}

// Only an answer that a synchronous caller waits for is kept. Answers to ids
// no request used, and a second answer to one already taken, are dropped,
// whatever their size, while the awaited one still arrives. A run of them
// costs the log one line, and its count once an awaited answer comes.
TEST_F(ConnectorRequests, OnlyAnswersThatACallerAwaitsAreKept)
{
    FakeServer server;
    connect(server);
    MakeCallResponse call;
    auto result = std::async(
        std::launch::async, [&] { return connector->MakeCall(nullptr, L"0301234", nullptr, nullptr, nullptr, &call); });
    const auto request = server.waitForFrameContaining("<MakeCall");
    ASSERT_TRUE(request);
    const int unused = request->invokeId + 1;
    const struct
    {
        int invokeId;
        std::string body;
    } strays[] = {
        {7000, "<stray/>"},
        {unused, "<MakeCallResponse>" + std::string(1024 * 1024, 's') + "</MakeCallResponse>"},
        {9998, "<keepalive/>"},
    };
    // Routed in the order sent: the strays before the awaited answer.
    for (const auto& stray : strays)
        ASSERT_TRUE(server.sendFrame(stray.invokeId, stray.body));
    ASSERT_TRUE(server.sendFrame(request->invokeId, MakeCallAnswer));
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(result.get(), 1);
    EXPECT_EQ(call.callID, "c1");
    EXPECT_TRUE(log.waitFor("Answers nobody waits for: 3 dropped in a row, only the first with its line"));

    ASSERT_TRUE(server.sendFrame(request->invokeId, MakeCallAnswer));
    const std::string again = "Answer nobody waits for, dropped <" + std::to_string(request->invokeId) + ">";
    ASSERT_TRUE(log.waitFor(again));
    for (const auto& stray : strays) {
        const std::string id = std::to_string(stray.invokeId);
        EXPECT_EQ(log.count("Answer nobody waits for, dropped <" + id + ">"), stray.invokeId == 7000 ? 1u : 0u) << id;
        EXPECT_FALSE(log.contains("Sync Response <" + id + ">")) << id;
    }
    EXPECT_EQ(log.count(again), 1u);
    EXPECT_EQ(log.count("Answer nobody waits for, dropped"), 2u);
    EXPECT_EQ(log.count("Answers nobody waits for:"), 1u);
    EXPECT_EQ(log.count("Sync Response <" + std::to_string(request->invokeId) + ">"), 1u);
    EXPECT_EQ(connector->storedAnswerCount(), 0u);
}

// The connection fails while an answer waits in the dispatch queue, which is
// full, and three requests have no answer yet: every callback runs exactly
// once, with code 5, in arrival order, before the NetworkError slot. The
// queued event is dropped.
TEST_F(ConnectorRequests, ALostConnectionAnswersEveryRequestOnceWithAnswersStillQueued)
{
    FakeServer server;
    ConnectorOptions options = fastConnectorOptions();
    options.dispatchQueueLimit = 2;
    Gate gate;
    ASSERT_NO_FATAL_FAILURE(connectWith(server, tableHeldByFirstEvent(gate), options));
    ASSERT_EQ(login("queued"), 1);
    ASSERT_EQ(connector->MonitorStart(L"101", answers.callback("pending0"), false), 1);
    ASSERT_EQ(connector->MonitorStart(L"102", answers.callback("pending1"), false), 1);
    ASSERT_EQ(connector->MonitorStart(L"103", answers.callback("pending2"), false), 1);
    std::vector<int> ids;
    for (int i = 0; i < 4; ++i) {
        const auto frame = server.waitForFrame();
        ASSERT_TRUE(frame);
        ids.push_back(frame->invokeId);
    }
    ASSERT_TRUE(server.sendEvent("<UploadAllLogEvent/>"));
    ASSERT_TRUE(answers.waitForCount(1)) << "the dispatch thread is held";
    // They fill the queue; the end behind them is still read.
    ASSERT_TRUE(server.sendRaw(FakeServer::frameBytes(ids[0], "<loginResponce ext=\"201\"/>") +
                               FakeServer::frameBytes(9999, "<UploadAllLogEvent/>")));
    ASSERT_TRUE(server.closeClient());
    // The failure has taken the queue over before the held handler returns.
    ASSERT_TRUE(log.waitFor("Dispatch queue finishing: 1 queued answers fail, 1 queued frames dropped"));
    gate.open();
    ASSERT_TRUE(answers.waitForCount(6));
    ASSERT_TRUE(log.waitFor("CSTA Connector: Disconnect ok"));
    EXPECT_EQ(answers.order(),
              (std::vector<std::string>{"event", "queued", "pending0", "pending1", "pending2", "slot24"}));
    for (const char* name : {"queued", "pending0", "pending1", "pending2"}) {
        EXPECT_EQ(answers.answerOf(name).code, 5) << name;
        EXPECT_FALSE(answers.answerOf(name).hasResponse) << name;
    }
    connector.reset();
    EXPECT_EQ(answers.count(), 6u);
}

// A request queued before a connection that never comes, without a connect
// callback to tell: the NetworkError slot reports the failure, and the
// request still ends once, with code 5.
TEST_F(ConnectorRequests, ARequestQueuedBeforeAFailedConnectEndsOnce)
{
    connector.reset(new Connector("127.0.0.1:1", true, tableRecordingSlot24(), false, fastConnectorOptions()));
    ASSERT_EQ(connector->MonitorStart(L"101", answers.callback("early"), false), 1);
    ASSERT_EQ(connector->Start(Connector::ConnectCallback()), 0);
    ASSERT_TRUE(answers.waitForCount(2));
    EXPECT_EQ(events.networkErrors(), std::vector<std::string>{"Bad connect callback"});
    EXPECT_EQ(answers.answerOf("early").code, 5);
    connector.reset();
    EXPECT_EQ(answers.count(), 2u);
    EXPECT_EQ(countOf("early"), 1u);
}

// A stop while the dispatch thread is busy and many large frames wait: Stop()
// returns once the frame in progress is done, and none of the waiting frames
// is handled, or even looked at, after the stop was asked.
TEST_F(ConnectorRequests, StopDuringAFloodHandlesNoQueuedFrame)
{
    FakeServer server;
    Gate gate;
    ASSERT_NO_FATAL_FAILURE(connectWith(server, tableHeldByFirstEvent(gate), fastConnectorOptions()));
    ASSERT_TRUE(server.sendEvent("<UploadAllLogEvent/>"));
    ASSERT_TRUE(answers.waitForCount(1));
    const std::string large = "<UploadAllLogEvent>" + std::string(256 * 1024, 'f') + "</UploadAllLogEvent>";
    std::string flood;
    for (int i = 0; i < 48; ++i)
        flood += FakeServer::frameBytes(9999, large);
    // Routed in order: once the marker is dropped, the flood is queued.
    flood += FakeServer::frameBytes(4321, "<marker/>");
    ASSERT_TRUE(server.sendRaw(flood));
    ASSERT_TRUE(log.waitFor("Answer nobody waits for, dropped <4321>"));

    auto stopped = std::async(std::launch::async, [this] { connector->Stop(); });
    ASSERT_TRUE(log.waitFor("Connector thread Stop() after set stopsignal"));
    gate.open();
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(answers.order(), std::vector<std::string>{"event"});
    EXPECT_FALSE(log.contains("Dropped after stop"));
    EXPECT_TRUE(events.networkErrors().empty());
}

// No memory for a received frame: that frame is dropped (an answer's request
// fails at once) and the connection goes on. Any other failure on the
// connector thread ends the connection as a lost one, reported once; neither
// ends the process.
TEST_F(ConnectorRequests, AFrameWithoutMemoryIsDroppedAndTheConnectionGoesOn)
{
    FakeServer server;
    ConnectorOptions options = fastConnectorOptions();
    options.beforeFrameAllocation = [](size_t bytes) {
        if (bytes >= 4 * 1024 * 1024)
            throw std::runtime_error("not a memory failure");
        if (bytes >= 1024 * 1024)
            throw std::bad_alloc();
    };
    Gate gate;
    gate.open();
    ASSERT_NO_FATAL_FAILURE(connectWith(server, tableHeldByFirstEvent(gate), options));
    ASSERT_EQ(login("login"), 1);
    const auto request = server.waitForFrameContaining("<loginRequest");
    ASSERT_TRUE(request);
    const std::string padding(2 * 1024 * 1024, 'p');
    ASSERT_TRUE(server.sendFrame(request->invokeId, "<loginResponce ext=\"201\" note=\"" + padding + "\"/>"));
    ASSERT_TRUE(server.sendEvent("<UploadAllLogEvent>" + padding + "</UploadAllLogEvent>"));
    ASSERT_TRUE(server.sendEvent("<UploadAllLogEvent/>"));
    ASSERT_TRUE(answers.waitForCount(2));
    EXPECT_EQ(answers.order(), (std::vector<std::string>{"login", "event"}));
    EXPECT_EQ(answers.answerOf("login").code, 5);
    // One line when dropping starts, one count once a frame is stored again.
    EXPECT_EQ(log.count("No memory for a frame of"), 1u);
    EXPECT_TRUE(log.contains("frame dropped: invokeId=" + std::to_string(request->invokeId)));
    EXPECT_EQ(log.count("A frame could be stored again: 2 frames were dropped for want of memory"), 1u);
    EXPECT_FALSE(connector->isStopped());
    EXPECT_TRUE(events.networkErrors().empty());

    ASSERT_EQ(connector->MonitorStart(L"101", answers.callback("pending"), false), 1);
    ASSERT_TRUE(server.waitForFrameContaining("<MonitorStart"));
    // The client closes the connection while this is still being sent.
    server.sendEvent("<UploadAllLogEvent>" + std::string(5 * 1024 * 1024, 'p') + "</UploadAllLogEvent>");
    ASSERT_TRUE(events.waitForNetworkError());
    ASSERT_TRUE(log.waitFor("CSTA Connector: Disconnect ok"));
    EXPECT_TRUE(log.contains("Connector thread failed: not a memory failure"));
    EXPECT_EQ(events.networkErrors(), std::vector<std::string>{"The connection to VELK is not available."});
    EXPECT_EQ(answers.answerOf("pending").code, 5);
    EXPECT_EQ(answers.order().back(), "slot24");
}

// The answer a synchronous caller waits for arrives, but there is no memory
// for its frame: the caller is woken at once, as by an answer nothing can
// read, instead of waiting out its time-out; the connection goes on.
TEST_F(ConnectorRequests, ASynchronousCallerWhoseAnswerFindsNoMemoryReturnsAtOnce)
{
    struct Outcome
    {
        int result;
        bool valid;
    };
    const struct
    {
        const char* name;
        const char* request;
        std::function<Outcome(Connector&)> call;
        Outcome expected;
    } cases[] = {
        {"make call",
         "<MakeCall",
         [](Connector& connection) {
             MakeCallResponse answer;
             answer.valid = true;
             const int result = connection.MakeCall(nullptr, L"0301234", nullptr, nullptr, nullptr, &answer);
             return Outcome{result, answer.valid};
         },
         {1, false}},
        {"agent state",
         "<GetAgentState",
         [](Connector& connection) {
             GetAgentStateResponse answer;
             answer.valid = true;
             const int result = connection.GetAgentState(L"201", L"", &answer);
             return Outcome{result, answer.valid};
         },
         {0, false}},
        {"device binding",
         "AssignDevice",
         [](Connector& connection) {
             CSTAGeneralResponse answer;
             answer.valid = true;
             const int result = connection.AssignDevice("phone", "201", "", &answer);
             return Outcome{result, answer.valid};
         },
         {0, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        FakeServer server;
        const std::string request = c.request;
        server.setResponder([request](const FakeServer::Frame& frame) -> std::optional<std::string> {
            if (frame.body.find(request) == std::string::npos)
                return std::nullopt;
            return "<answer>" + std::string(2 * 1024 * 1024, 'p') + "</answer>";
        });
        ConnectorOptions options = fastConnectorOptions();
        options.answerTimeout = std::chrono::seconds(120); // waiting it out fails the bounded wait below
        options.beforeFrameAllocation = [](size_t bytes) {
            if (bytes >= 1024 * 1024)
                throw std::bad_alloc();
        };
        ASSERT_NO_FATAL_FAILURE(connect(server, options));
        auto outcome = std::async(std::launch::async, [&] { return c.call(*connector); });
        const bool returned = outcome.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        const bool stillConnected = !connector->isStopped();
        connector->Stop(); // ends a wait that was not woken
        ASSERT_TRUE(returned) << "the caller waits for an answer that is gone";
        const Outcome got = outcome.get();
        EXPECT_EQ(got.result, c.expected.result);
        EXPECT_EQ(got.valid, c.expected.valid);
        EXPECT_TRUE(log.contains("No memory for a frame of"));
        EXPECT_TRUE(log.contains("Answer lost for want of memory, invokeId="));
        EXPECT_TRUE(stillConnected);
        EXPECT_TRUE(events.networkErrors().empty());
        connector.reset();
    }
}
