#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class FakeServer;

// A small phone-system server to try the program without a real one: it
// accepts any login over TLS (certificate made at start), answers monitor
// start, device binding, agent state, presence status and keepalive, and then
// plays an incoming call on the monitored device at a steady pace: ringing,
// answered a few seconds later, cleared after that. Each call has a call id
// and a global call id of its own, and the ids of one run of the server are
// never those of an earlier run.
//
//     DemoServer::Options options;
//     options.log = [](const std::string& line) { std::cout << line << '\n'; };
//     DemoServer server(options);   // listens on 127.0.0.1:7778
class DemoServer
{
public:
    struct Options
    {
        // 0: any free port.
        int port = 7778;
        // From the monitor start to the first call.
        std::chrono::milliseconds firstCall{std::chrono::seconds(5)};
        // From the start of one call to the start of the next.
        std::chrono::milliseconds callInterval{std::chrono::seconds(30)};
        // Ringing until answered, and talking until cleared.
        std::chrono::milliseconds ringing{std::chrono::seconds(4)};
        std::chrono::milliseconds talking{std::chrono::seconds(6)};
        // Receives every line the server reports (from its threads, one at a time).
        std::function<void(const std::string&)> log;
    };

    explicit DemoServer(const Options& options);
    ~DemoServer();
    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;

    bool isListening() const;
    int port() const;

    // The answer to one request body, or none for a request that gets no answer.
    std::optional<std::string> answer(const std::string& request);

    // The three events of demo call number n (from 1) on the monitored device.
    std::string deliveredEvent(int n) const;
    std::string establishedEvent(int n) const;
    std::string clearedEvent(int n) const;

    // The call id and the global call id ("AAAAA-BB-CCCCC-DDD") of demo call n.
    std::string callIdOf(int n) const;
    std::string globalCallIdOf(int n) const;

    // Hides the password of a login request for the log.
    static std::string maskPassword(const std::string& request);

private:
    enum class Phase
    {
        Idle,
        Ringing,
        Talking
    };

    struct Caller
    {
        const char* number;
        const char* name;
        const char* customer;
    };
    static const Caller& callerOf(int n);

    void report(const std::string& line) const;
    void run();
    // Sends the next event of the demo call when it is due.
    void playCall();

    Options m_options;
    // The call id of demo call 1 minus one.
    const std::uint64_t m_callIdBase;
    std::unique_ptr<FakeServer> m_server;

    mutable std::mutex m_logMutex;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_monitoring = false;
    std::string m_device = "101";
    std::string m_user;
    int m_monitorRef = 0;
    Phase m_phase = Phase::Idle;
    int m_call = 0;
    std::chrono::steady_clock::time_point m_due;
    std::chrono::steady_clock::time_point m_callStart;

    std::thread m_thread;
};
