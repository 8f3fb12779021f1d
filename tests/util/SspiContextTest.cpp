#include "Shared/Util/SspiContext.h"

#include "support/AppLogRecorder.h"
#include "support/TestKdc.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

namespace {

// Accepting a token writes Kerberos' replay cache into the temporary folder,
// where it would outlive the test: each test gives it a folder of its own.
class SspiContextTest : public testing::Test
{
protected:
    SspiContextTest()
        : m_hadCacheFolder(qEnvironmentVariableIsSet("KRB5RCACHEDIR"))
        , m_cacheFolder(qgetenv("KRB5RCACHEDIR"))
    {
        qputenv("KRB5RCACHEDIR", QFile::encodeName(m_replayCache.path()));
    }
    ~SspiContextTest() override
    {
        if (m_hadCacheFolder)
            qputenv("KRB5RCACHEDIR", m_cacheFolder);
        else
            qunsetenv("KRB5RCACHEDIR");
    }

private:
    const bool m_hadCacheFolder;
    const QByteArray m_cacheFolder;
    QTemporaryDir m_replayCache;
};

// Single sign-on against a real KDC: the token our client makes must be one
// that the server side accepts for the same user.
TEST_F(SspiContextTest, TokenFromTheTicketCacheIsAcceptedForTheUsersOwnPrincipal)
{
    TestKdc kdc;
    ASSERT_TRUE(kdc.start()) << kdc.error();

    const std::string token = SspiContext().GetKerberosToken();
    ASSERT_FALSE(token.empty());

    std::string error;
    EXPECT_EQ(TestKdc::acceptToken(token, &error), kdc.principal()) << error;
}

TEST_F(SspiContextTest, NoTicketGivesAnEmptyTokenAndALogLine)
{
    TestKdc kdc;
    ASSERT_TRUE(kdc.start()) << kdc.error();
    kdc.destroyTickets();

    AppLogRecorder log;
    EXPECT_TRUE(SspiContext().GetKerberosToken().empty());
    EXPECT_TRUE(log.contains("SspiContext::GetKerberosToken; no ticket cache="));
}

} // namespace
