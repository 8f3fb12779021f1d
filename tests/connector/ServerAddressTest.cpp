/*
 * Checks how ServerAddress::parse splits a text into host and port. A text without a port gets the
 * default, while a refused port gives 0.
 */
#include "protocol/connector/ServerAddress.h"

#include "support/ProtocolLogCapture.h"

#include <gtest/gtest.h>

TEST(ServerAddressTest, HostAndPortComeFromTheTextOrTheDefault)
{
    // A refused port leaves the host intact: 65536 is one above the highest port, "+80" has a
    // sign, and "000080" is refused although its value would fit.
    const struct
    {
        std::string address;
        std::string host;
        int port;
    } cases[] = {
        {"pbx.example:8071", "pbx.example", 8071},
        {"pbx.example", "pbx.example", 4242},
        {"[fe80::1]:1", "fe80::1", 1},
        {"10.0.0.1:65536", "10.0.0.1", 0},
        {"10.0.0.1:+80", "10.0.0.1", 0},
        {"10.0.0.1:000080", "10.0.0.1", 0},
        {"", "", 4242},
    };
    for (const auto& c : cases) {
        const ServerAddress parsed = ServerAddress::parse(c.address, 4242);
        EXPECT_EQ(parsed.host, c.host) << c.address;
        EXPECT_EQ(parsed.port, c.port) << c.address;
    }
}

TEST(ServerAddressTest, RefusedTextIsLoggedAndYieldsNoPort)
{
    ProtocolLogCapture log;
    EXPECT_EQ(ServerAddress::parse("pbx:80a", 4242).port, 0);
    EXPECT_TRUE(log.sink().contains("Invalid port \"80a\" in address pbx:80a"));

    // One character over the limit loses both host and port; 2047 characters still pass and get
    // the default port.
    const ServerAddress tooLong = ServerAddress::parse(std::string(2048, 'h'), 4242);
    EXPECT_EQ(tooLong.host, "");
    EXPECT_EQ(tooLong.port, 0);
    EXPECT_TRUE(log.sink().contains("Address longer than 2047 characters, not used"));
    EXPECT_EQ(ServerAddress::parse(std::string(2047, 'h'), 4242).port, 4242);
}
