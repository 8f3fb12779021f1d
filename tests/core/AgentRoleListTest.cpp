#include "app/core/AgentRoleList.h"

#include "support/AppLogRecorder.h"

#include <gtest/gtest.h>

namespace {

AgentRoleEntry role(const std::string& id, const std::string& extension, bool loggedOn)
{
    AgentRoleEntry entry;
    entry.roleId = id;
    entry.roleExt = extension;
    entry.loggedOnState = loggedOn;
    return entry;
}

std::vector<std::string> idsOf(const std::vector<AgentRoleEntry>& roles)
{
    std::vector<std::string> ids;
    for (const AgentRoleEntry& entry : roles)
        ids.push_back(entry.roleId);
    return ids;
}

} // namespace

TEST(AgentRoleListTest, TheServersRoleEventsKeepTheListAndItsLoggedOnExtensions)
{
    AgentRoleList roles;
    roles.replace({role("a", "201", true), role("b", "202", false)});
    roles.add(role("c", "203", true));
    EXPECT_EQ(idsOf(roles.all()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(roles.loggedOnExtensions(), (std::vector<std::string>{"201", "203"}));

    roles.remove("a");
    EXPECT_EQ(idsOf(roles.all()), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(roles.loggedOnExtensions(), std::vector<std::string>{"203"});

    roles.replace({role("d", "204", true)});
    EXPECT_EQ(idsOf(roles.all()), std::vector<std::string>{"d"});
    roles.clear();
    EXPECT_TRUE(roles.all().empty());
    EXPECT_TRUE(roles.loggedOnExtensions().empty());
}

TEST(AgentRoleListTest, RemovingAnUnknownRoleIsLoggedAndChangesNothing)
{
    AgentRoleList roles;
    roles.replace({role("a", "201", true), role("a", "209", false)});
    AppLogRecorder log;
    roles.remove("zz");
    EXPECT_TRUE(log.contains("QtUiThread::agentRoleDeletedAsync; unable to find role for id=zz"));
    EXPECT_EQ(roles.all().size(), 2u);
    // Of two roles with one id, only the first goes.
    roles.remove("a");
    ASSERT_EQ(roles.all().size(), 1u);
    EXPECT_EQ(roles.all()[0].roleExt, "209");
}

// A server that adds roles without end, or reports more than the list
// holds: the list stops at its bound in roles and in bytes with one line, and
// works as usual once roles leave.
TEST(AgentRoleListTest, AFloodOfRolesStopsAtTheBoundWithOneLine)
{
    const StoreLimits limits = AgentRoleList::Limits;
    const std::string longName(64u << 10, 'n');
    const struct
    {
        const char* name;
        std::string roleName;
        size_t kept;
    } cases[] = {
        {"roles", "", limits.entries},
        {"bytes", longName, limits.bytes / (sizeof(AgentRoleEntry) + longName.size() + 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto named = [&c](int i) {
            AgentRoleEntry entry = role("r" + std::to_string(100000 + i), "7" + std::to_string(i), true);
            entry.roleName = c.roleName;
            return entry;
        };
        AgentRoleList roles;
        AppLogRecorder log;
        const int flood = int(c.kept) * 5;
        for (int i = 0; i < flood; ++i)
            roles.add(named(i));
        ASSERT_EQ(roles.all().size(), c.kept);
        EXPECT_EQ(roles.all().back().roleId, named(int(c.kept) - 1).roleId);
        EXPECT_EQ(log.count("AgentRoleList; role list full (1000 roles, 1048576 bytes), role refused id=r" +
                            std::to_string(100000 + c.kept) + "; further ones are refused without a line"),
                  1u);
        EXPECT_EQ(log.count("role list full"), 1u);

        // One role leaves: the next one is taken again.
        roles.remove(named(0).roleId);
        roles.add(named(flood));
        EXPECT_EQ(roles.all().size(), c.kept);
        EXPECT_EQ(roles.all().back().roleId, named(flood).roleId);

        // A whole list over the bound keeps its first roles.
        std::vector<AgentRoleEntry> report;
        for (int i = 0; i < flood; ++i)
            report.push_back(named(i));
        roles.replace(report);
        ASSERT_EQ(roles.all().size(), c.kept);
        EXPECT_EQ(roles.all().front().roleId, named(0).roleId);
        EXPECT_EQ(roles.loggedOnExtensions().size(), c.kept);
        // The server reports it again with every role event: still one flood.
        for (int event = 0; event < 5; ++event)
            roles.replace(report);
        EXPECT_EQ(log.count("role list full"), 1u);
        roles.clear();
        roles.add(named(1));
        EXPECT_EQ(roles.all().size(), 1u);
    }
}
