#include "Shared/Util/SspiContext.h"

#include "support/AppLogRecorder.h"
#include "support/TestKdc.h"

#include <gtest/gtest.h>

namespace {

// Single sign-on against a real KDC: the token our client makes must be one
// that the server side accepts for the same user.
TEST(SspiContextTest, TokenFromTheTicketCacheIsAcceptedForTheUsersOwnPrincipal)
{
    TestKdc kdc;
    ASSERT_TRUE(kdc.start()) << kdc.error();

    const std::string token = SspiContext().GetKerberosToken();
    ASSERT_FALSE(token.empty());

    std::string error;
    EXPECT_EQ(TestKdc::acceptToken(token, &error), kdc.principal()) << error;
}

TEST(SspiContextTest, NoTicketGivesAnEmptyTokenAndALogLine)
{
    TestKdc kdc;
    ASSERT_TRUE(kdc.start()) << kdc.error();
    kdc.destroyTickets();

    AppLogRecorder log;
    EXPECT_TRUE(SspiContext().GetKerberosToken().empty());
    EXPECT_TRUE(log.contains("SspiContext::GetKerberosToken; no ticket cache="));
}

} // namespace
