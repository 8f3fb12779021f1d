#include "app/core/AgentStateQuery.h"

#include "support/Mailbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A server the test answers by hand: each ask waits until the test gives
// the role id its answer carries.
class HeldAnswers
{
public:
    std::vector<AgentRoleEntry> ask()
    {
        asks.put(1);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_answers.empty(); });
        AgentRoleEntry role;
        role.roleId = m_answers.front();
        m_answers.erase(m_answers.begin());
        return {role};
    }
    void answer(const std::string& roleId)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_answers.push_back(roleId);
        }
        m_changed.notify_all();
    }

    Mailbox<int> asks;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_answers;
};

// What comes between the first request and its answer decides which answer
// is handed on: a forget() drops it, a newer request replaces it.
TEST(AgentStateQueryTest, OnlyTheAnswerOfTheNewestRequestNotForgottenIsHandedOn)
{
    const struct
    {
        const char* name;
        std::function<void(AgentStateQuery&)> meanwhile;
        bool askedAgain;
        std::vector<std::string> handedOn;
    } cases[] = {
        {"nothing", [](AgentStateQuery&) {}, false, {"first"}},
        {"forget", [](AgentStateQuery& query) { query.forget(); }, false, {}},
        {"a newer request", [](AgentStateQuery& query) { query.request(); }, true, {"second"}},
        {"a newer request, then forget",
         [](AgentStateQuery& query) {
             query.request();
             query.forget();
         },
         false,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeldAnswers server;
        Mailbox<std::string> handedOn;
        AgentStateQuery query([&server] { return server.ask(); },
                              [&handedOn](std::vector<AgentRoleEntry> roles) {
                                  for (const AgentRoleEntry& role : roles)
                                      handedOn.put(role.roleId);
                              });
        query.request();
        ASSERT_TRUE(server.asks.waitFor(1));
        EXPECT_TRUE(query.isBusy());
        c.meanwhile(query);
        server.answer("first");
        if (c.askedAgain) {
            ASSERT_TRUE(server.asks.waitFor(2));
            server.answer("second");
        }
        ASSERT_TRUE(handedOn.waitFor(c.handedOn.size()));
        // A last request, answered in turn, shows that an answer before it
        // that was to be dropped was dropped.
        query.request();
        server.answer("last");
        ASSERT_TRUE(handedOn.waitFor(c.handedOn.size() + 1));
        std::vector<std::string> expected = c.handedOn;
        expected.push_back("last");
        EXPECT_EQ(handedOn.values(), expected);
        EXPECT_EQ(server.asks.values().size(), c.askedAgain ? 3u : 2u);

        // The thread ends by itself once no request waits; stop() joins it,
        // and nothing is asked after it.
        query.stop();
        EXPECT_FALSE(query.isBusy());
        query.request();
        EXPECT_FALSE(query.isBusy());
    }
}

// One thread per run of requests: a request after the last answer starts a
// new one, and the ended thread is joined on the way.
TEST(AgentStateQueryTest, ARequestAfterTheLastAnswerIsAskedAnew)
{
    HeldAnswers server;
    Mailbox<std::string> handedOn;
    AgentStateQuery query([&server] { return server.ask(); },
                          [&handedOn](std::vector<AgentRoleEntry> roles) { handedOn.put(roles.at(0).roleId); });
    const std::vector<std::string> ids{"one", "two", "three"};
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(ids[i]);
        query.request();
        server.answer(ids[i]);
        ASSERT_TRUE(handedOn.waitFor(i + 1));
    }
    EXPECT_EQ(handedOn.values(), ids);
    EXPECT_EQ(server.asks.values().size(), 3u);
}

} // namespace
