// The readers of the record events, one table of documents against one
// record: what each reader stores for a text that is present, absent, empty,
// no number, or UTF-8, and when parse fails.
#include "protocol/events/RecordEvent.h"
#include "protocol/events/ProtocolEnumerations.h"
#include "support/ProtocolLogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// The initial values are mostly ones that the readers do not write for missing input, so a field
// left alone can be told from one that was written: state stays -1 if untouched but becomes 0 when
// its converter runs on an absent element.
struct Probe
{
    std::string text = "preset";
    std::string kind = "preset";
    bool flag = true;
    bool flagIfPresent = true;
    int32_t number = 128;
    int32_t state = -1;
    int32_t commands = -1;

    // A new field has to be added here and in PrintTo, or a wrong value in it would go unnoticed
    // or unseen in the failure text.
    bool operator==(const Probe& other) const
    {
        return text == other.text && kind == other.kind && flag == other.flag && flagIfPresent == other.flagIfPresent &&
               number == other.number && state == other.state && commands == other.commands;
    }
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the same
// namespace as Probe.
void PrintTo(const Probe& p, std::ostream* out)
{
    *out << "{text=" << p.text << " kind=" << p.kind << " flag=" << p.flag << " flagIfPresent=" << p.flagIfPresent
         << " number=" << p.number << " state=" << p.state << " commands=" << p.commands << "}";
}

class ProbeEvent : public RecordEvent<Probe>
{
public:
    ProbeEvent();

private:
    static const Field fields[];
};

// Paths are relative to the root given to the constructor, and a leading @ names an attribute of
// the root element. Only text is Required, so it alone decides whether a document that could be
// read makes parse fail. The path cmds/cmd may match several elements, whose bits are combined.
const ProbeEvent::Field ProbeEvent::fields[] = {{"text", readText<&Probe::text>, Required},
                                                {"@kind", readText<&Probe::kind>},
                                                {"flag", readFlag<&Probe::flag>},
                                                {"present", readFlagIfPresent<&Probe::flagIfPresent>},
                                                {"number", readNumber<&Probe::number>},
                                                {"state", readConverted<&Probe::state, callStateFromString>},
                                                {"cmds/cmd", readCommandBits<&Probe::commands>}};

ProbeEvent::ProbeEvent()
    : RecordEvent("/ProbeEvent/", fields)
{}

// Starts from the defaults, so a case lists only the fields its document changes. The lambdas
// passed in must capture nothing, since they have to convert to a plain function pointer.
Probe with(void (*change)(Probe&))
{
    Probe probe;
    change(probe);
    return probe;
}

struct Case
{
    const char* what;
    std::string xml;
    // The expected return value of parse, which is independent of the stored fields: a failed
    // parse still fills the optional ones.
    bool parsed;
    Probe expected;
    std::vector<std::string> misses; // the paths whose miss is logged, no others
};

class RecordEventTest : public testing::Test
{
protected:
    ProtocolLogCapture log;
};

} // namespace

TEST_F(RecordEventTest, ReadersStoreWhatTheirTextsSay)
{
    const Case cases[] = {
        {"present",
         "<ProbeEvent kind=\"k\"><text>t</text><flag>true</flag><present>false</present><number>42</number>"
         "<state>Connected</state><cmds><cmd>Answer</cmd><cmd>Hold</cmd><cmd>Unknown</cmd></cmds></ProbeEvent>",
         true,
         with([](Probe& p) {
             p.text = "t";
             p.kind = "k";
             p.flag = true;
             p.flagIfPresent = false;
             p.number = 42;
             p.state = 3;
             // Answer and Hold contribute one bit each, and the unknown command contributes none.
             p.commands = 1 | 8;
         }),
         {}},
        // Absent: the required text fails the parse, the other fields still
        // run; text readers keep the defaults, converters and flags write.
        {"absent",
         "<ProbeEvent/>",
         false,
         with([](Probe& p) {
             // number and flagIfPresent are not listed because their readers leave them alone when
             // the element is absent: they keep 128 and true.
             p.flag = false;
             p.state = 0;
             p.commands = 0;
         }),
         {"value for node=/ProbeEvent/text", "value for node=/ProbeEvent/flag", "value for node=/ProbeEvent/present",
          "value for node=/ProbeEvent/number", "value for node=/ProbeEvent/state"}},
        // An empty text is no miss: only absent elements leave a line.
        {"empty",
         "<ProbeEvent kind=\"\"><text/><flag></flag><present/><number> </number><state/><cmds/></ProbeEvent>",
         false,
         with([](Probe& p) {
             // The required text is present but empty, which fails the parse without a miss line.
             // text and kind keep "preset", and flagIfPresent keeps true. The blank number, in
             // contrast, is written as 0.
             p.flag = false;
             p.number = 0;
             p.state = 0;
             p.commands = 0;
         }),
         {}},
        {"no number and no exact words",
         "<ProbeEvent><text>t</text><flag>TRUE</flag><present>yes</present><number>12ab</number>"
         "<state>connected</state></ProbeEvent>",
         true,
         with([](Probe& p) {
             p.text = "t";
             // Only the exact word "true" sets a flag, so TRUE gives false. In the next field
             // "yes" is present and not empty, so it overwrites the preset true with false.
             p.flag = false;
             p.flagIfPresent = false;
             // The leading digits are used and the rest is dropped, so "12ab" gives 12.
             p.number = 12;
             p.state = 0;
             p.commands = 0;
         }),
         {}},
        {"out of range",
         "<ProbeEvent><text>t</text><number>99999999999</number></ProbeEvent>",
         true,
         with([](Probe& p) {
             p.text = "t";
             p.flag = false;
             // The value is limited to the largest int32_t, 2147483647, and does not wrap around.
             p.number = std::numeric_limits<int32_t>::max();
             p.state = 0;
             p.commands = 0;
         }),
         {"/ProbeEvent/flag", "/ProbeEvent/present", "/ProbeEvent/state"}},
        {"UTF-8 kept byte for byte",
         "<ProbeEvent kind=\"Zoë\"><text>日本 &amp; Zoë</text><number>-7</number></ProbeEvent>",
         true,
         with([](Probe& p) {
             // The entity is decoded to a plain ampersand, while the multi-byte characters pass
             // through unchanged.
             p.text = "日本 & Zoë";
             p.kind = "Zoë";
             p.flag = false;
             p.number = -7;
             p.state = 0;
             p.commands = 0;
         }),
         {"/ProbeEvent/flag", "/ProbeEvent/present", "/ProbeEvent/state"}},
        // Text that is no XML: nothing is read, nothing fails.
        {"no XML", "<ProbeEvent><text>t</text>", true, Probe(), {}},
        {"other root",
         "<Other><text>t</text></Other>",
         false,
         with([](Probe& p) {
             // The stored values match those of the absent case, but here the element that should
             // carry kind is missing too, which adds an attribute miss. An existing element that
             // merely lacks the attribute logs nothing.
             p.flag = false;
             p.state = 0;
             p.commands = 0;
         }),
         {"value for node=/ProbeEvent/text", "attribute for node=/ProbeEvent", "value for node=/ProbeEvent/flag",
          "value for node=/ProbeEvent/present", "value for node=/ProbeEvent/number",
          "value for node=/ProbeEvent/state"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The capture belongs to the fixture and spans the whole loop, so lines of the previous
        // case have to go before the next count.
        log.sink().clear();
        ProbeEvent event;
        EXPECT_EQ(event.parse(c.xml), c.parsed);
        EXPECT_EQ(event.params(), c.expected);
        // The equal count together with the lookups below shows that the expected misses were
        // logged and no others.
        EXPECT_EQ(log.sink().count("Can't find"), c.misses.size());
        for (const std::string& miss : c.misses) {
            EXPECT_TRUE(log.sink().contains(miss)) << miss;
        }
    }
}
