#include "EventFixture.h"
#include "protocol/connector/XmlHelpers.h"
#include "protocol/events/StandardEventParser.h"

#include <gtest/gtest.h>

namespace {

// A leaf as the table-driven events are written: a name, a field table and a
// conversion afterwards.
class SampleEvent : public StandardEventParser
{
public:
    std::string eventName() const override { return "Sample"; }
    void fieldTable(FieldTable& table) override
    {
        table["id"] = &id;
        table["inner/name"] = &name;
        table["count"] = &countText;
    }
    void postParse() override
    {
        ++postParseCalls;
        count = countText.empty() ? -1 : std::stoi(countText);
    }
    void parseAttributes(xmlXPathContextPtr& context) override
    {
        ++hookCalls;
        rootAttribute = xpathAttribute("/SampleEvent", "kind", context);
    }

    std::string id = "preset";
    std::string name;
    std::string countText;
    std::string rootAttribute;
    int count = 0;
    int postParseCalls = 0;
    int hookCalls = 0;
};

class EventParserTest : public ProtocolLogTest
{
};

} // namespace

TEST_F(EventParserTest, FieldTableReadsUnderTheEventRootAfterTheHook)
{
    SampleEvent event;
    EXPECT_EQ(event.rootPath(), "/SampleEvent/");
    EXPECT_TRUE(event.parse("<SampleEvent kind=\"k\">\n  <id>7</id>\n  <inner><name>Zoë</name></inner>\n"
                            "  <count>3</count>\n</SampleEvent>"));
    EXPECT_EQ(event.hookCalls, 1);
    EXPECT_EQ(event.rootAttribute, "k");
    EXPECT_EQ(event.id, "7");
    EXPECT_EQ(event.name, "Zoë");
    EXPECT_EQ(event.count, 3);
    EXPECT_EQ(event.postParseCalls, 1);
}

TEST_F(EventParserTest, EmptyOrMissingTextsLeaveTheDestinationAndMissesAreLogged)
{
    SampleEvent event;
    EXPECT_TRUE(event.parse("<SampleEvent><id></id></SampleEvent>"));
    EXPECT_EQ(event.id, "preset");
    EXPECT_EQ(event.count, -1);
    EXPECT_EQ(log.count("Can't find value for node=/SampleEvent/inner/name"), 1u);
    EXPECT_EQ(log.count("Can't find value for node=/SampleEvent/count"), 1u);
    EXPECT_EQ(log.count("/SampleEvent/id"), 0u); // present but empty: no line
}

TEST_F(EventParserTest, TextThatIsNoXmlIsAcceptedWithoutHookAndStillConverted)
{
    for (const std::string& xml : {std::string("no xml"), std::string(), std::string("<SampleEvent><id>1</id>"),
                                   std::string("<a>\0<b/></a>", 11)}) {
        SampleEvent event;
        EXPECT_TRUE(event.parse(xml));
        EXPECT_EQ(event.hookCalls, 0);
        EXPECT_EQ(event.postParseCalls, 1);
        EXPECT_EQ(event.id, "preset");
    }
}

TEST_F(EventParserTest, EventSuffix)
{
    EXPECT_EQ(EventParser::withEventSuffix("CallLogUpToDate"), "CallLogUpToDateEvent");
}
