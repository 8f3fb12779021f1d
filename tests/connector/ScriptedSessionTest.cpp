// A whole session through the facade against the fake server: the road the
// application takes every day, from the refused digest login to the logout.
#include "protocol/connector/AsyncResponseParams.h"
#include "protocol/connector/CstaClient.h"
#include "protocol/connector/CSTAGeneralResponse.h"
#include "protocol/connector/LoginResponse.h"
#include "protocol/connector/MakeCallResponse.h"

#include "support/FixtureFile.h"
#include "support/Mailbox.h"
#include "tools/fakeserver/FakeServer.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

// Picks the reply by the first start tag found in the request. The tags are searched without their
// closing ">", so attributes do not matter. A body that matches none gets no scripted reply.
std::optional<std::string> script(const FakeServer::Frame& frame, int& logins)
{
    const std::string& body = frame.body;
    // The count alone decides: the first login is refused and every later one accepted, whatever
    // password mode it carries.
    if (body.find("<loginRequest") != std::string::npos)
        return ++logins == 1
                   ? "<loginFailed Code=\"3\">Wrong password</loginFailed>"
                   : "<loginResponce Code=\"0\" ext=\"201\" apiversion=\"11\">Login successful</loginResponce>";
    if (body.find("<MonitorStart") != std::string::npos)
        return "<MonitorStartResponse><monitorCrossRefID>17</monitorCrossRefID></MonitorStartResponse>";
    if (body.find("<AssignDevice") != std::string::npos)
        return "<AssignDeviceResponse/>";
    if (body.find("<MakeCall") != std::string::npos)
        return "<MakeCallResponse><callingDevice><callID>c9</callID><deviceID>201</deviceID></callingDevice>"
               "<calledDevice>0301234</calledDevice></MakeCallResponse>";
    return std::nullopt;
}

// The numbers given to waitFor are running totals of journal entries: 1 after the connect, 2 and 3
// after the logins, 4 after the monitor and 8 after the four events. Waiting after each
// asynchronous step keeps the journal's order fixed, so it can be compared as a whole.
TEST(ScriptedSessionTest, FromRefusedDigestLoginToLogout)
{
    int logins = 0; // before the server, whose thread counts into it
    FakeServer server;
    server.setResponder([&logins](const FakeServer::Frame& frame) { return script(frame, logins); });

    // Declared before the client, so it is destroyed after it: the handlers and callbacks hold a
    // reference to it.
    Mailbox<std::string> journal;
    CstaHandlerTable table;
    table.slot<EventSlot::Delivered>() = [&](const CallParams& call) {
        journal.put("delivered " + call.callID + " cad=" + std::to_string(call.cadItems.size()));
    };
    table.slot<EventSlot::Established>() = [&](const CallParams& call) { journal.put("established " + call.callID); };
    table.slot<EventSlot::ConnectionCleared>() = [&](const ClearedParams& call) {
        journal.put("cleared " + call.callID);
    };
    table.slot<EventSlot::Presence>() = [&](const StatusMsgParams& presence) {
        journal.put("presence " + presence.status);
    };
    // No "lost" entry is expected, so a connection error reported before the final comparison
    // makes the test fail.
    table.slot<EventSlot::NetworkError>() = [&](const _NetworkErrParams& error) {
        journal.put("lost " + error.reason);
    };
    CstaClient client(table);

    // The return value and the callback are checked apart: 0 here, and "connect 0" in the journal.
    ASSERT_EQ(client.CstaAsyncConnect(
                  server.address().c_str(), true,
                  [&](_AsyncResponseParams& result) { journal.put("connect " + std::to_string(result.code)); }, false),
              0);
    ASSERT_TRUE(journal.waitFor(1));

    auto login = [&](int passwordMode) {
        return client.CstaLogin(L"agent", L"secret", L"User", L"Linux", L"1.0.0", 2, 0, passwordMode, false, 1, 2,
                                false, L"", [&](_AsyncResponseParams& result) {
                                    // A missing response counts as refused, just like one marked
                                    // as an error.
                                    const auto* answer = result.response;
                                    journal.put(std::string("login ") +
                                                (answer && !answer->isError ? "ok" : "refused"));
                                });
    };
    ASSERT_EQ(login(1), 0);
    ASSERT_TRUE(journal.waitFor(2));
    // The second attempt uses the same client without connecting again, and the script now accepts
    // it.
    ASSERT_EQ(login(0), 0);
    ASSERT_TRUE(journal.waitFor(3));
    ASSERT_EQ(client.CstaMonitorStart(
                  L"101",
                  [&](_AsyncResponseParams& result) {
                      // Here "ok" says only that a response came; unlike the login, isError is not
                      // looked at.
                      journal.put(std::string("monitor ") + (result.response ? "ok" : "none"));
                  },
                  true),
              0);
    ASSERT_TRUE(journal.waitFor(4));

    // This call takes an answer object instead of a callback, and the object is read as soon as
    // the call returns. It adds nothing to the journal.
    CSTAGeneralResponse bound;
    EXPECT_EQ(client.CstaAssignDevice("", "", "", &bound), 0);
    EXPECT_FALSE(bound.isError);

    for (const char* event :
         {"DeliveredEvent.xml", "EstablishedEvent.xml", "ConnectionClearedEvent.xml", "presence.xml"})
        ASSERT_TRUE(server.sendEvent(fixtureFile(std::string("events/") + event)));
    ASSERT_TRUE(journal.waitFor(8));

    MakeCallResponse call;
    EXPECT_EQ(client.CstaMakeCall(nullptr, L"0301234", nullptr, nullptr, nullptr, &call), 0);
    EXPECT_FALSE(call.isError);
    // The id comes from the callingDevice part of the scripted reply.
    EXPECT_EQ(call.callID, "c9");

    EXPECT_EQ(client.CstaSetStatus(L"Busy", false), 0);
    // With neither callback nor answer object to look at, the test checks the frame that reached
    // the server.
    const auto status = server.waitForFrameContaining("Busy");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->body.find("type=\"auto\""), std::string::npos);

    EXPECT_EQ(client.CstaLogout(), 0);
    // Waiting for the frame before disconnecting proves that the logout arrived while the
    // connection was still open.
    ASSERT_TRUE(server.waitForFrameContaining("<logout/>"));
    EXPECT_EQ(client.CstaDisconnect(), 0);

    const std::vector<std::string> expected = {"connect 0",    "login refused",        "login ok",
                                               "monitor ok",   "delivered 4711 cad=2", "established 4711",
                                               "cleared 4711", "presence Available"};
    EXPECT_EQ(journal.values(), expected);
}

} // namespace
