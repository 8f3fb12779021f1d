/*
 * Runs a small record event, built like the table-driven ones, through parse() and checks what
 * happens at each stage. For readable XML the hook gets the XPath context, the field table fills
 * the record, and finish() turns the collected count text into a number. Text that can't be parsed
 * skips the hook and leaves the record as constructed, yet finish() still runs.
 */
#include "protocol/events/RecordEvent.h"
#include "protocol/xml/XmlHelpers.h"
#include "support/ProtocolLogCapture.h"

#include <gtest/gtest.h>

namespace {

struct SampleRecord
{
    // Starts non-empty so that a test can tell a field left alone from one overwritten with an
    // empty text.
    std::string id = "preset";
    std::string name;
    std::string countText;
};

// A leaf as the table-driven events are written: a root, a field table and a
// conversion afterwards.
class SampleEvent : public RecordEvent<SampleRecord>
{
public:
    SampleEvent();

    bool finish(bool ok) override
    {
        ++postParseCalls;
        // The table stores text, so the number is made here. Empty text gives -1, which keeps a
        // missing count apart from a real 0; "3" gives 3. std::stoi throws on text that doesn't
        // start with a number.
        count = params().countText.empty() ? -1 : std::stoi(params().countText);
        return ok;
    }
    void beforeFields(xmlXPathContextPtr context) override
    {
        ++hookCalls;
        rootAttribute = xpathAttribute("/SampleEvent", "kind", context);
    }

    std::string rootAttribute;
    int count = 0;
    int postParseCalls = 0;
    int hookCalls = 0;

private:
    static const Field fields[];
};

// Paths are relative to the root path, so "inner/name" is looked up, and logged when missing, as
// /SampleEvent/inner/name.
const SampleEvent::Field SampleEvent::fields[] = {{"count", readText<&SampleRecord::countText>},
                                                  {"id", readText<&SampleRecord::id>},
                                                  {"inner/name", readText<&SampleRecord::name>}};

SampleEvent::SampleEvent()
    : RecordEvent(eventRootPath("Sample", true), fields)
{}

class EventParserTest : public testing::Test
{
protected:
    ProtocolLogCapture log;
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
    EXPECT_EQ(event.params().id, "7");
    EXPECT_EQ(event.params().name, "Zoë");
    EXPECT_EQ(event.count, 3);
    EXPECT_EQ(event.postParseCalls, 1);
}

TEST_F(EventParserTest, EmptyOrMissingTextsLeaveTheDestinationAndMissesAreLogged)
{
    SampleEvent event;
    EXPECT_TRUE(event.parse("<SampleEvent><id></id></SampleEvent>"));
    EXPECT_EQ(event.params().id, "preset");
    EXPECT_EQ(event.count, -1);
    EXPECT_EQ(log.sink().count("Can't find value for node=/SampleEvent/inner/name"), 1u);
    EXPECT_EQ(log.sink().count("Can't find value for node=/SampleEvent/count"), 1u);
    EXPECT_EQ(log.sink().count("/SampleEvent/id"), 0u); // present but empty: no line
}

TEST_F(EventParserTest, TextThatIsNoXmlIsAcceptedWithoutHookAndStillConverted)
{
    // The last text holds a NUL byte, so its length is passed explicitly; a string built from the
    // bare literal would end at "<a>".
    for (const std::string& xml : {std::string("no xml"), std::string(), std::string("<SampleEvent><id>1</id>"),
                                   std::string("<a>\0<b/></a>", 11)}) {
        SampleEvent event;
        EXPECT_TRUE(event.parse(xml));
        EXPECT_EQ(event.hookCalls, 0);
        EXPECT_EQ(event.postParseCalls, 1);
        EXPECT_EQ(event.params().id, "preset");
    }
}
