/*
 * Drives a Connector over real sockets against a FakeServer and judges it by what the server
 * receives, what reaches the log, and which connect codes and network errors land in events. A
 * typical test calls start(), waits for the connect outcome, makes the server send, stall, close
 * or reset, and then waits for the effect, since the connector works on its own threads. Keepalive
 * rules run on a clock that only the test moves, so the connector thread has to be woken after a
 * step. Address parsing, queueing and invoke ids are checked on a Connector that is never started.
 */
#include "ConnectorTestSupport.h"
#include "support/FastConnectorOptions.h"

#include "protocol/connector/Frame.h"

#include <openssl/ssl.h>

// The certificate lines are looked up with contains(), which does not wait, so the connector has
// to log them before it reports the connect outcome.
TEST_F(ConnectorTest, TlsConnectLogsCertificateFingerprintAndCipher)
{
    FakeServer server;
    ASSERT_TRUE(server.isListening());
    start(server.address(), true);
    ASSERT_EQ(events.waitForConnect(), 0);
    ASSERT_TRUE(server.waitForClient());

    EXPECT_TRUE(log.contains("Server certificate: /O=Quorvan/CN=localhost"));
    EXPECT_TRUE(log.contains("Server certificate issuer: /O=Quorvan/CN=localhost"));
    // The spelling has to match the logged text letter for letter: with any other spelling this
    // negative check would pass whatever the connector logged.
    EXPECT_FALSE(log.contains("Invaild certificate issuer"));
    EXPECT_TRUE(log.contains("Server certificate SHA-256 fingerprint: " + server.certificateFingerprint()));
    EXPECT_TRUE(log.contains("TCP SSL Connection OK"));
    // The final dot accepts any TLS 1.x version above 1.0, because OpenSSL names 1.0 plain
    // "TLSv1".
    EXPECT_TRUE(log.contains("TLS protocol: TLSv1."));

    ASSERT_EQ(connector->Logout(), 0);
    auto frame = server.waitForFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body, "<logout/>");
    EXPECT_EQ(frame->invokeId, 0);
}

// An issuer with another organisation adds a warning to the log but does not end the connect: code
// 0 is still reported.
TEST_F(ConnectorTest, ForeignIssuerOnlyWarns)
{
    FakeServer::Options options;
    options.organisation = "Elsewhere";
    FakeServer server(options);
    start(server.address(), true);
    ASSERT_EQ(events.waitForConnect(), 0);
    EXPECT_TRUE(log.contains("Invaild certificate issuer"));
    EXPECT_TRUE(log.contains("TCP SSL Connection OK"));
}

TEST_F(ConnectorTest, OldTls10ServerStillConnects)
{
    FakeServer::Options options;
    options.maxTlsVersion = TLS1_VERSION;
    FakeServer server(options);
    start(server.address(), true);
    ASSERT_EQ(events.waitForConnect(), 0);
    // The comma right after "TLSv1" pins the version to 1.0; "TLSv1.2, cipher: " would not match.
    EXPECT_TRUE(log.contains("TLS protocol: TLSv1, cipher: "));
}

TEST_F(ConnectorTest, PlainTcpAndAddressWithoutPort)
{
    FakeServer::Options options;
    options.tls = false;
    FakeServer server(options);
    ConnectorOptions connectorOptions = fastConnectorOptions();
    // The address below carries no port, so the plain default is pointed at the port the fake
    // server happens to listen on.
    connectorOptions.defaultPlainPort = server.port();
    start("127.0.0.1", false, connectorOptions);
    // The port is settled from the address and the options, so it can be read before the connect
    // outcome arrives.
    EXPECT_EQ(connector->port(), server.port());
    ASSERT_EQ(events.waitForConnect(), 0);
    EXPECT_TRUE(log.contains("TCP Connection OK"));
    ASSERT_EQ(connector->Logout(), 0);
    ASSERT_TRUE(server.waitForFrameContaining("<logout/>"));
}

TEST_F(ConnectorTest, EveryResolvedAddressIsTried)
{
    // "localhost" may resolve to ::1 first; the server listens on IPv4 only.
    FakeServer server;
    // If the first resolved address refuses, the connector has to go on to the next one; code 0
    // shows that it reached the IPv4 listener in the end.
    start("localhost:" + std::to_string(server.port()), true);
    EXPECT_EQ(events.waitForConnect(), 0);
}

// A missing port takes the default for the mode, 8070 with TLS and 7777 without. A port that is
// present but malformed or outside 1 to 65535 gives 0 and never falls back to the default, while
// the host is still kept: "a:1:2" yields host "a" and port 0.
TEST(ConnectorAddress, ParsesHostAndPortStrictly)
{
    const struct
    {
        std::string address;
        bool tls;
        std::string host;
        int port;
    } cases[] = {
        {"server:7778", true, "server", 7778},
        {"server", true, "server", 8070},
        {"server", false, "server", 7777},
        {"server:7778x", true, "server", 0},
        {"server:99999", true, "server", 0},
        {"server:0", true, "server", 0},
        {"server:", true, "server", 0},
        {"server:-5", true, "server", 0},
        {"a:1:2", true, "a", 0},
        {"[::1]:7778", true, "::1", 7778},
        {"server:65535", false, "server", 65535},
    };
    for (const auto& c : cases) {
        // Building a Connector already parses the address; without a start no connection is
        // attempted, so the made-up hosts do no harm.
        Connector connector(c.address, c.tls, CstaHandlerTable(), false);
        EXPECT_EQ(connector.host(), c.host) << c.address;
        EXPECT_EQ(connector.port(), c.port) << c.address;
    }
}

TEST_F(ConnectorTest, FramesReassembledWhateverTheSplit)
{
    FakeServer server;
    start(server.address(), true);
    ASSERT_EQ(events.waitForConnect(), 0);
    ASSERT_TRUE(server.waitForClient());

    // One frame a byte at a time, then three frames in one write.
    ASSERT_TRUE(server.sendInPieces(FakeServer::frameBytes(5, "<first/>"), 1));
    // Id 9999 marks a message the server sends unasked, so these three are logged as async
    // responses, whereas id 5 above is treated as an answer and dropped because no request waits
    // for it. The third body shows that text which is not XML is still taken as a whole frame and
    // does not upset the stream.
    ASSERT_TRUE(server.sendRaw(FakeServer::frameBytes(9999, "<a/>") + FakeServer::frameBytes(9999, "<b/>") +
                               FakeServer::frameBytes(9999, "not xml")));
    EXPECT_TRUE(log.waitFor("Answer nobody waits for, dropped <5> - <first/>"));
    EXPECT_TRUE(log.waitFor("Async Response <9999> - <a/>"));
    EXPECT_TRUE(log.waitFor("Async Response <9999> - <b/>"));
    EXPECT_TRUE(log.waitFor("Async Response <9999> - not xml"));
    EXPECT_TRUE(log.waitFor("This is status message"));

    // A large frame spread over many TLS records.
    const std::string big = "<big>" + std::string(200000, 'x') + "</big>";
    // The body has 200011 characters and the header 8 bytes, so pieces of 7001 bytes make 29
    // writes, and neither the header nor the end of the frame falls on a regular boundary.
    ASSERT_TRUE(server.sendInPieces(FakeServer::frameBytes(9999, big), 7001));
    EXPECT_TRUE(log.waitFor("Async Response <9999> - <big>xxx"));
    EXPECT_TRUE(events.networkErrors().empty());
}

// Elapsed time is judged in whole seconds and has to exceed 60: 60.999 s still counts as 60 and
// sends nothing, while one millisecond more makes 61 and sends the keepalive.
TEST_F(ConnectorTest, KeepaliveAfterMoreThanTheWholePeriod)
{
    FakeServer server;
    // An ASSERT inside the helper returns only from the helper; this macro ends the test as well
    // if connecting failed.
    ASSERT_NO_FATAL_FAILURE(connectOnTestClock(server));

    clock.advance(std::chrono::seconds(60) + std::chrono::milliseconds(999));
    // Moving the test clock wakes nobody, so the thread has to be roused to look at the new time.
    connector->WakeConnectorThread();
    // A marker frame proves the thread has been round its loop since.
    connector->WritePacket("<marker1/>", 100, false);
    auto frame = server.waitForFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body, "<marker1/>") << "no keepalive before 61 whole seconds";

    clock.advance(std::chrono::milliseconds(1));
    connector->WakeConnectorThread();
    frame = server.waitForFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body, "<keepalive/>");
    EXPECT_TRUE(log.waitFor("Send keepalive message"));

    // The next one counts from this keepalive, whatever other traffic.
    clock.advance(std::chrono::seconds(30));
    connector->WritePacket("<marker2/>", 101, false);
    frame = server.waitForFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body, "<marker2/>");
    // 30 s and 31 s add up to 61 s since the last keepalive. Had the marker frame restarted the
    // count, only 31 s would have passed and no keepalive would come.
    clock.advance(std::chrono::seconds(31));
    connector->WakeConnectorThread();
    frame = server.waitForFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body, "<keepalive/>");
}

TEST_F(ConnectorTest, ServerStalledMidFrameBlocksNeitherSendsNorKeepaliveNorStop)
{
    FakeServer server;
    ConnectorOptions options = optionsOnTestClock();
    // The limits are long on purpose: if the thread sat waiting for the rest of a frame, no short
    // time-out would free it and hide the blocking.
    options.answerTimeout = std::chrono::seconds(60);
    options.connectTimeout = std::chrono::seconds(60);
    options.sendTimeout = std::chrono::seconds(60);
    start(server.address(), true, options);
    ASSERT_EQ(events.waitForConnect(), 0);
    ASSERT_TRUE(server.waitForClient());

    const std::string frame = FakeServer::frameBytes(12, "<half-sent-answer/>");
    // Ten bytes are the whole 8-byte header and two bytes of the body, so the connector knows the
    // length and is left waiting for the rest.
    ASSERT_TRUE(server.sendRaw(frame.substr(0, 10)));

    ASSERT_TRUE(connector->WritePacket("<after-stall/>", 13, false));
    auto received = server.waitForFrame();
    ASSERT_TRUE(received);
    EXPECT_EQ(received->body, "<after-stall/>");

    // 61 s is enough to make a keepalive due and well short of the 180 s of silence that would end
    // the connection.
    clock.advance(std::chrono::seconds(61));
    connector->WakeConnectorThread();
    received = server.waitForFrame();
    ASSERT_TRUE(received);
    EXPECT_EQ(received->body, "<keepalive/>");

    // The rest of the frame still completes it.
    ASSERT_TRUE(server.sendRaw(frame.substr(10)));
    EXPECT_TRUE(log.waitFor("Answer nobody waits for, dropped <12> - <half-sent-answer/>"));

    // A second half frame puts the reader back in the middle of a frame, the state in which Stop()
    // has to return.
    ASSERT_TRUE(server.sendRaw(frame.substr(0, 10)));
    EXPECT_TRUE(returnsWithin([&] { connector->Stop(); }));
    EXPECT_TRUE(events.networkErrors().empty());
}

// The server answers every keepalive; three periods without a single byte
// mean the path is dead, though TCP has not noticed yet.
TEST_F(ConnectorTest, SilenceForThreeKeepalivePeriodsIsALostConnection)
{
    FakeServer server;
    ASSERT_NO_FATAL_FAILURE(connectOnTestClock(server));

    // A keepalive leaves only from a pass that saw the new time and found the
    // connection alive.
    clock.advance(std::chrono::seconds(180) - std::chrono::milliseconds(1));
    connector->WakeConnectorThread();
    auto keepalive = server.waitForFrameContaining("<keepalive/>");
    ASSERT_TRUE(keepalive);
    EXPECT_TRUE(events.networkErrors().empty());

    // Its answer counts as life: the three periods start again from it.
    ASSERT_TRUE(server.sendFrame(keepalive->invokeId, "<keepalive/>"));
    // The answer has to be processed before the clock moves on. Otherwise it would be stamped with
    // the later time and the silence measured below would start too late.
    ASSERT_TRUE(
        log.waitFor("Answer nobody waits for, dropped <" + std::to_string(keepalive->invokeId) + "> - <keepalive/>"));
    clock.advance(std::chrono::seconds(180) - std::chrono::milliseconds(1));
    connector->WakeConnectorThread();
    ASSERT_TRUE(server.waitForFrameContaining("<keepalive/>"));
    EXPECT_TRUE(events.networkErrors().empty());

    // This step brings the silence to exactly 180 s, counted from the answer; the keepalive sent
    // in between does not count as life, since only received data does.
    clock.advance(std::chrono::milliseconds(1));
    connector->WakeConnectorThread();
    ASSERT_TRUE(events.waitForNetworkError());
    EXPECT_TRUE(log.waitFor("CSTA Connector: Disconnect ok"));
    EXPECT_EQ(events.networkErrors(), std::vector<std::string>{"The connection to VELK is not available."});
    EXPECT_TRUE(log.contains("Nothing received from the server for 180 s"));
    EXPECT_TRUE(server.waitForDisconnect());
}

// Each kind of failure raises the NetworkError slot exactly once with its text.
TEST_F(ConnectorTest, PeerCloseRaisesSlot24Once)
{
    FakeServer server;
    start(server.address(), true);
    ASSERT_EQ(events.waitForConnect(), 0);
    ASSERT_TRUE(server.waitForClient());
    ASSERT_TRUE(server.closeClient());
    ASSERT_TRUE(events.waitForNetworkError());
    // waitForNetworkError() returns at the first report. Waiting for the disconnect line as well
    // gives a second report time to appear, and comparing the whole list then proves there was
    // just one.
    EXPECT_TRUE(log.waitFor("CSTA Connector: Disconnect ok"));
    EXPECT_EQ(events.networkErrors(), std::vector<std::string>{"Remote host refused connection"});
    EXPECT_TRUE(log.contains("Probably remote host will disconnect. Closing connection..."));
    EXPECT_TRUE(log.contains("~ThreadQueue finished"));
    EXPECT_TRUE(connector->isStopped());
}

// A reset is told apart from an orderly close: the slot gets the "not available" text instead of
// "Remote host refused connection", and the log names the error, 104, which is ECONNRESET on
// Linux.
TEST_F(ConnectorTest, ResetRaisesSlot24Once)
{
    FakeServer::Options options;
    options.tls = false;
    FakeServer server(options);
    start(server.address(), false);
    ASSERT_EQ(events.waitForConnect(), 0);
    ASSERT_TRUE(server.waitForClient());
    ASSERT_TRUE(server.resetClient());
    ASSERT_TRUE(events.waitForNetworkError());
    EXPECT_TRUE(log.waitFor("CSTA Connector: Disconnect ok"));
    EXPECT_EQ(events.networkErrors(), std::vector<std::string>{"The connection to VELK is not available."});
    EXPECT_TRUE(log.contains("Socket error during read data 104"));
}

TEST_F(ConnectorTest, LengthBelowHeaderSizeRaisesSlot24Once)
{
    for (bool tls : {true, false}) {
        FakeServer::Options options;
        options.tls = tls;
        FakeServer server(options);
        // Mailbox entries from the TLS round would satisfy the waits of the plain round at once,
        // so both lists are emptied before each start.
        events.reset();
        start(server.address(), tls);
        ASSERT_EQ(events.waitForConnect(), 0);
        ASSERT_TRUE(server.waitForClient());
        // The first four bytes are the length 5 in big-endian order, less than the 8 bytes of the
        // header itself. The explicit size keeps the leading zero bytes, and the literal is split
        // because "\x05" would otherwise take the following digits into the escape.
        ASSERT_TRUE(server.sendRaw(std::string("\0\0\0\x05"
                                               "0001",
                                               8)));
        ASSERT_TRUE(events.waitForNetworkError());
        EXPECT_TRUE(log.waitFor("CSTA Connector: Disconnect ok"));
        EXPECT_EQ(events.networkErrors(), std::vector<std::string>{"The connection to VELK is not available."});
        EXPECT_TRUE(log.contains("Invalid frame length 5, shorter than the frame header"));
        // The connection goes before its server leaves scope, and before start() builds the next
        // one, which it does ahead of destroying the old.
        connector.reset();
    }
}

TEST_F(ConnectorTest, RefusedConnectReportsCode2ThenSlot24)
{
    int port;
    {
        // The server lives just long enough to yield a port number; once it is gone nothing
        // listens there and the connect is refused, 111 or ECONNREFUSED on Linux.
        FakeServer closedAgain;
        port = closedAgain.port();
    }
    start("127.0.0.1:" + std::to_string(port), true);
    EXPECT_EQ(events.waitForConnect(), 2);
    ASSERT_TRUE(events.waitForNetworkError());
    EXPECT_TRUE(log.waitFor("CSTA Connector: Disconnect ok"));
    EXPECT_EQ(events.networkErrors(), std::vector<std::string>{"Socket error <9>."});
    EXPECT_TRUE(log.contains("Connect to socket failed (111)"));
}

// StartWithReport() accepts a null callback and returns 0, because the connect runs later. When it
// fails there is nobody to take the code, so the slot gets "Bad connect callback" in place of the
// socket error text.
TEST_F(ConnectorTest, FailedConnectWithoutCallbackIsBadConnectCallback)
{
    int port;
    {
        FakeServer closedAgain;
        port = closedAgain.port();
    }
    connector.reset(new Connector("127.0.0.1:" + std::to_string(port), true, tableWithNetworkErrorSlot(), false,
                                  fastConnectorOptions()));
    ASSERT_EQ(connector->StartWithReport(nullptr), 0);
    ASSERT_TRUE(events.waitForNetworkError());
    EXPECT_TRUE(log.waitFor("CSTA Connector: Disconnect ok"));
    EXPECT_EQ(events.networkErrors(), std::vector<std::string>{"Bad connect callback"});
}

// TCP connects here but the handshake gets no reply, so the 200 ms limit has to cover the
// handshake too. The outcome then looks like a refused connect to the caller: code 2, followed by
// the same slot text.
TEST_F(ConnectorTest, UnansweredHandshakeTimesOut)
{
    FakeServer::Options options;
    options.answerHandshake = false;
    FakeServer server(options);
    ConnectorOptions connectorOptions = fastConnectorOptions();
    connectorOptions.connectTimeout = std::chrono::milliseconds(200);
    start(server.address(), true, connectorOptions);
    EXPECT_EQ(events.waitForConnect(), 2);
    ASSERT_TRUE(events.waitForNetworkError());
    EXPECT_TRUE(log.waitFor("CSTA Connector: Disconnect ok"));
    EXPECT_EQ(events.networkErrors(), std::vector<std::string>{"Socket error <9>."});
    EXPECT_TRUE(log.contains("SSL: connect failed (2)"));
}

// 99999 exceeds 65535, so the port is 0 and no socket is tried, yet the caller still gets its
// outcome through the callback, as with any failed connect.
TEST_F(ConnectorTest, BadPortFailsAtOnceWithLogLine)
{
    start("127.0.0.1:99999", true);
    EXPECT_EQ(events.waitForConnect(), 2);
    EXPECT_TRUE(log.contains("Invalid port \"99999\" in address 127.0.0.1:99999"));
    EXPECT_TRUE(log.contains("Not connecting: no valid port for host 127.0.0.1"));
}

TEST_F(ConnectorTest, NoSlot24AfterDeliberateStop)
{
    FakeServer server;
    start(server.address(), true);
    ASSERT_EQ(events.waitForConnect(), 0);
    ASSERT_TRUE(server.waitForClient());
    ASSERT_EQ(connector->Logout(), 0);
    ASSERT_TRUE(server.waitForFrameContaining("<logout/>"));
    connector->Stop();
    EXPECT_TRUE(log.contains("Connector thread Stop() after wait"));
    EXPECT_TRUE(server.waitForDisconnect());
    EXPECT_TRUE(events.networkErrors().empty());
    // Requests on a stopped connection are dropped, not queued forever.
    EXPECT_FALSE(connector->WritePacket("<x/>", 1, false));
    // Once stopped, Logout() returns 1 and leaves 255 as the last error; the connection object
    // stays usable for such queries.
    EXPECT_EQ(connector->Logout(), 1);
    EXPECT_EQ(connector->lastError(), 255);
}

TEST_F(ConnectorTest, ServerCloseRightAfterLogoutRaceNeverReportsAfterStop)
{
    FakeServer server;
    // The responder is installed before the connector starts, so it is in place for the first
    // frame. On the logout the server stops reading and sends nothing back.
    server.setResponder([&](const FakeServer::Frame& frame) -> std::optional<std::string> {
        if (frame.body == "<logout/>")
            server.stopReading();
        return std::nullopt;
    });
    start(server.address(), true);
    ASSERT_EQ(events.waitForConnect(), 0);
    ASSERT_TRUE(server.waitForClient());
    connector->Logout();
    ASSERT_TRUE(server.waitForFrameContaining("<logout/>"));
    // The server's close races the connector thread's end. It comes once the
    // stop has been asked: a close read before that is a lost connection and
    // rightly reported.
    std::thread closer([&] {
        // Stop() blocks the test thread, so the close has to come from a second one. Its cue is
        // the line Stop() logs once the stop signal is set.
        log.waitFor("Connector thread Stop() after set stopsignal");
        server.closeClient();
    });
    connector->Stop();
    closer.join();
    EXPECT_TRUE(events.networkErrors().empty());
}

TEST_F(ConnectorTest, StopReturnsPromptlyInEveryState)
{
    // During a handshake the server never answers (60 s limit).
    {
        FakeServer::Options options;
        options.answerHandshake = false;
        FakeServer server(options);
        // Default options are used instead of the fast ones, so that a Stop() that merely sat out
        // the connect limit would overrun the ten seconds returnsWithin() allows.
        ConnectorOptions connectorOptions;
        start(server.address(), true, connectorOptions);
        ASSERT_TRUE(server.waitForClient());
        EXPECT_TRUE(returnsWithin([&] { connector->Stop(); }));
        EXPECT_TRUE(events.networkErrors().empty());
        connector.reset();
    }
    // While the server reads nothing and the client's sends back up.
    {
        FakeServer server(withSmallReceiveBuffer());
        start(server.address(), true, withSmallSendBuffer(ConnectorOptions()));
        ASSERT_EQ(events.waitForConnect(), 0);
        ASSERT_TRUE(server.waitForClient());
        server.stopReading();
        // Small buffers on both ends and four times their capacity in queued frames make sure the
        // connector is stuck in a send when Stop() is called.
        queueMoreThanTheSocketsHold(*connector);
        EXPECT_TRUE(returnsWithin([&] { connector->Stop(); }));
        EXPECT_TRUE(events.networkErrors().empty());
        connector.reset();
        server.resumeReading();
    }
    // Before Start and twice in a row.
    {
        Connector idle("127.0.0.1:1", true, tableWithNetworkErrorSlot(), false);
        // Stop() has to cope with a thread that was never started, and a second call has to be
        // harmless.
        EXPECT_TRUE(returnsWithin([&] {
            idle.Stop();
            idle.Stop();
        }));
    }
}

// Here nobody calls Stop(): the stuck send itself has to end the connection after 300 ms, and the
// slot text carries 110, which is ETIMEDOUT on Linux.
TEST_F(ConnectorTest, ServerThatStopsReadingEndsWithSendTimeout)
{
    FakeServer server(withSmallReceiveBuffer());
    ConnectorOptions options = withSmallSendBuffer(fastConnectorOptions());
    options.sendTimeout = std::chrono::milliseconds(300);
    start(server.address(), true, options);
    ASSERT_EQ(events.waitForConnect(), 0);
    ASSERT_TRUE(server.waitForClient());
    server.stopReading();
    queueMoreThanTheSocketsHold(*connector);
    ASSERT_TRUE(events.waitForNetworkError(std::chrono::seconds(30)));
    EXPECT_TRUE(log.waitFor("CSTA Connector: Disconnect ok"));
    EXPECT_EQ(events.networkErrors(), std::vector<std::string>{"Socket error during sending data <110>."});
    server.resumeReading();
}

// Masking applies to the log alone. The server has to receive the body unchanged, and the logged
// size is that of the real frame, body plus 8 header bytes.
TEST_F(ConnectorTest, SentFramesAreLoggedWithSecretsMasked)
{
    FakeServer::Options options;
    options.tls = false;
    FakeServer server(options);
    start(server.address(), false);
    ASSERT_EQ(events.waitForConnect(), 0);
    const std::string body = "<loginRequest type=\"User\"><pwd>2jmj7l5rSw0yVb/vlWAYkK/YBwk=\n</pwd></loginRequest>";
    ASSERT_TRUE(connector->WritePacket(body, 3, false));
    auto frame = server.waitForFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->body, body) << "the wire carries the real password";
    ASSERT_TRUE(log.waitFor("Packet sent <3>"));
    EXPECT_TRUE(
        log.contains("Packet sent <3> size(" + std::to_string(body.size() + 8) +
                     ") - <loginRequest type=\"User\"><pwd>*****************************</pwd></loginRequest>"));
    EXPECT_FALSE(log.contains("2jmj7l5rSw0yVb"));

    // Received frames are masked too, here in an attribute with single quotes: the ten characters
    // of the value become ten asterisks and the rest of the line stays readable.
    ASSERT_TRUE(server.sendFrame(4, "<loginResponce softPhonePwd='sip-secret' Code=\"0\"/>"));
    ASSERT_TRUE(log.waitFor("Answer nobody waits for, dropped <4>"));
    EXPECT_TRUE(
        log.contains("Answer nobody waits for, dropped <4> - <loginResponce softPhonePwd='**********' Code=\"0\"/>"));
    EXPECT_FALSE(log.contains("sip-secret"));
}

// One byte over the limit is refused as a whole and leaves no trace in the queue. The small packet
// after it is accepted and stays there, since nothing was started to send it.
TEST_F(ConnectorTest, OversizedBodyIsRefusedNotWrapped)
{
    Connector idle("127.0.0.1:1", true, CstaHandlerTable(), false);
    EXPECT_FALSE(idle.WritePacket(std::string(Frame::MaxBodySize + 1, 'x'), 1, false));
    EXPECT_TRUE(log.contains("does not fit a frame"));
    EXPECT_EQ(idle.DumpWriteQueue(), "");
    EXPECT_TRUE(idle.WritePacket("<small/>", 2, false));
    EXPECT_EQ(idle.DumpWriteQueue(), "invokeId=2,true;");
}

// Ids run from 0 to 9998 and then start again at 0. 9999 is skipped because it marks the server's
// unasked messages; a request with that id could not be matched to its answer.
TEST(ConnectorInvokeIds, RunUpTo9998ThenWrap)
{
    Connector idle("127.0.0.1:1", true, CstaHandlerTable(), false);
    for (int expected = 0; expected <= 9998; ++expected)
        ASSERT_EQ(idle.NextInvokeId(), expected);
    EXPECT_EQ(idle.NextInvokeId(), 0);
}
