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
