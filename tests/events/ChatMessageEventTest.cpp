/*
 * Checks how chat messages, history pages, acknowledgements and file size limits are read from XML
 * into records, and how a message's context is written back. Most tests walk a table whose rows
 * pair a fixture or an inline document with the expected fields, and a new event object parses
 * each document, so rows share no parsing state. Fixtures mostly go through bothForms, so
 * indentation must not change a result. The context is polymorphic: its kind has to be confirmed
 * with kindOf before a test casts it. Tests that count log lines rely on the capture in the test
 * class.
 */
#include "CompactXml.h"
#include "protocol/events/ChatMsgAckEvent.h"
#include "protocol/events/EditedImContext.h"
#include "protocol/events/ExtWebInfo.h"
#include "protocol/events/FileContext.h"
#include "protocol/events/FileDownloadReadyContext.h"
#include "protocol/events/FileTransferParamsEvent.h"
#include "protocol/events/MsgFileParamsEvent.h"
#include "protocol/events/ServerMessageEvent.h"
#include "protocol/events/ServerMessageHistoryEvent.h"
#include "protocol/events/WcInfo.h"
#include "protocol/xml/XmlDocument.h"
#include "protocol/xml/XPathObjectHolder.h"
#include "support/FixtureFile.h"
#include "support/HostileTexts.h"
#include "support/ProtocolLogCapture.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <climits>
#include <functional>
#include <memory>

namespace {

// The dynamic type of a context as a plain value, so that a table row can state it and EXPECT_EQ
// can compare it. None covers two situations: no context at all, and a context of a type that
// kindOf does not test for.
enum class Kind
{
    None,
    File,
    Edited,
    Download,
    ExtWeb,
    WebChat
};

// Tries one dynamic_cast after another, and the first that succeeds decides. A class derived from
// one listed here must be tried before its base, or its objects would be reported as the base
// kind.
Kind kindOf(const std::shared_ptr<ImContext>& context)
{
    if (!context)
        return Kind::None;
    // WcInfo first: it is also an ExtWebInfo.
    if (dynamic_cast<const WcInfo*>(context.get()))
        return Kind::WebChat;
    if (dynamic_cast<const ExtWebInfo*>(context.get()))
        return Kind::ExtWeb;
    if (dynamic_cast<const FileContext*>(context.get()))
        return Kind::File;
    if (dynamic_cast<const EditedImContext*>(context.get()))
        return Kind::Edited;
    if (dynamic_cast<const FileDownloadReadyContext*>(context.get()))
        return Kind::Download;
    return Kind::None;
}

// The pretty fixture and the server's one-line form of it.
std::vector<std::pair<std::string, std::string>> bothForms(const std::string& fixture)
{
    const std::string pretty = fixtureFile("events/" + fixture);
    return {{fixture + " (pretty)", pretty}, {fixture + " (compact)", compactXml(pretty)}};
}

// Parses one message and hands back a copy of its record, which outlives the event and keeps the
// shared context alive. A false answer from parse is reported with EXPECT, because ASSERT can't be
// used in a function that returns a value, so the caller's checks still run. Text that is no XML
// must be answered with true as well.
ImMsgParams parsedMessage(const std::string& xml, bool history, bool newFormat)
{
    ServerMessageEvent event(history, newFormat);
    EXPECT_TRUE(event.parse(xml)) << xml;
    return event.params();
}

// Strict libxml2 parse: no recovery, nothing fetched.
bool wellFormed(const std::string& xml)
{
    // The options leave out XML_PARSE_RECOVER, so a well-formedness error gives a null document
    // instead of a repaired one. An empty text is no document either and gives false.
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "written.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc)
        return false;
    xmlFreeDoc(doc);
    return true;
}

// GoogleTest makes a new object of this class for every test, so each test has its own log
// capture, in place before the body runs. Tests that expect an exact number of log lines depend on
// that.
class ChatMessageEventTest : public testing::Test
{
protected:
    ProtocolLogCapture log;
};

// The exact text WcInfo writes for the web chat in message-file.xml. The comparison is by string,
// so element order and escaping count too; double quotes come out as entities, although XML
// doesn't demand that in element text.
const std::string kFullWebChat =
    "<webchat><roomId>room-8</roomId><name>Visitor &lt;Max&gt;</name>"
    "<callGroupName>Support &quot;First&quot; Line</callGroupName><callGroupId>cg-2</callGroupId>"
    "<cid>c-31</cid><page>https://shop.example/cart?a=1&amp;b=2</page></webchat>";

} // namespace

TEST_F(ChatMessageEventTest, MessagesOfEveryPacketKindFromFixtures)
{
    const struct
    {
        const char* fixture;
        bool history;
        std::string from, msgId, text, timestamp;
        int32_t recipType, packetType, state, size;
        bool delivered, seen, edited, fileDeleted, finished;
        Kind context;
        std::string contextXml;
    } cases[] = {
        {"message.xml", false, "201", "m-1001", "Grüße 😀 from 𐍈 & co", "1733990400123", 2, 5, 0, 0, true, true, false,
         false, false, Kind::None, ""},
        {"messageHist.xml", true, "305", "m-900", "An older line", "1733900000000", 0, 0, 0, 0, true, false, true,
         false, false, Kind::None, ""},
        // A file to a web chat: size and deletion from the file, the web chat's context.
        {"message-file.xml", false, "201", "m-1002", "report.pdf", "1733990400500", 3, 2, 0, INT32_MAX, true, true,
         false, true, false, Kind::WebChat, kFullWebChat},
        {"message-file-group.xml", false, "201", "m-1003", "minutes.txt", "1733990400600", 1, 2, 0, 4096, true, true,
         false, false, false, Kind::File, ""},
        {"message-extweb.xml", false, "ext-1", "m-1004", "Hello from the portal", "1733990400700", 4, 0, 0, 0, true,
         true, false, false, false, Kind::ExtWeb,
         "<extWeb><roomId>portal-3</roomId><name>Portal &amp; Partners</name></extWeb>"},
        {"message-binary.xml", false, "201", "m-1005", "scan.png", "1733990400800", 0, 1, 13, INT32_MAX, true, true,
         false, false, false, Kind::None, ""},
        {"message-conference.xml", false, "201", "m-1006", "Conference ended", "1733990400900", 0, 3, 0, 0, true, true,
         false, false, true, Kind::None, ""},
        // A web-chat packet keeps only the attributes.
        {"message-webchat-packet.xml", false, "wc-17", "m-1007", "", "", 3, 4, 0, 0, true, true, false, false, false,
         Kind::None, ""},
    };
    for (const auto& c : cases) {
        for (const auto& [label, xml] : bothForms(c.fixture)) {
            SCOPED_TRACE(label);
            const ImMsgParams m = parsedMessage(xml, c.history, true);
            EXPECT_EQ(m.history, c.history ? 1 : 0);
            EXPECT_EQ(m.from, c.from);
            EXPECT_EQ(m.msgId, c.msgId);
            EXPECT_EQ(m.text, c.text);
            EXPECT_EQ(m.timestamp, c.timestamp);
            EXPECT_EQ(m.recipType, c.recipType);
            EXPECT_EQ(m.packetType, c.packetType);
            EXPECT_EQ(m.state, c.state);
            EXPECT_EQ(m.size, c.size);
            EXPECT_EQ(m.delivered, c.delivered);
            EXPECT_EQ(m.seen, c.seen);
            EXPECT_EQ(m.edited, c.edited);
            EXPECT_EQ(m.fileDeleted, c.fileDeleted);
            EXPECT_EQ(m.finished, c.finished);
            // ASSERT leaves the whole test at the first wrong kind, so the rows after it go
            // unchecked in that run.
            ASSERT_EQ(kindOf(m.context), c.context);
            if (m.context) {
                EXPECT_EQ(m.context->toXml(), c.contextXml);
            }
        }
    }
    // Every attribute of the first fixture lands in its field.
    const ImMsgParams m = parsedMessage(fixtureFile("events/message.xml"), false, true);
    EXPECT_EQ(m.name, "Anna Öberg");
    EXPECT_EQ(m.toRecipId, "305");
    EXPECT_EQ(m.toRecipName, "Bo");
    EXPECT_EQ(m.persistId, "p-77");
    EXPECT_EQ(m.did, "d-9");
    EXPECT_EQ(m.reqId, "r-5");
    EXPECT_EQ(parsedMessage(fixtureFile("events/messageHist.xml"), true, true).groupId, "g-4");
    const ImMsgParams group = parsedMessage(fixtureFile("events/message-file-group.xml"), false, true);
    // static_pointer_cast checks nothing at run time. It holds because the table above asserted
    // Kind::File for this same fixture, and a failed ASSERT would have left the test before this
    // line.
    EXPECT_EQ(std::static_pointer_cast<FileContext>(group.context)->contentSize, 4096);
    EXPECT_FALSE(std::static_pointer_cast<FileContext>(group.context)->deleted);
}

// The new format takes text and timestamp from the text element; the old one takes the string
// value of the whole message and the message's own timestamp. So loose text "a", a text element
// "b" and a room id "r" in a message with timestamp 5 read as "abr" and "5". If only the text
// element has a timestamp, the old format leaves the field empty. Packet types are matched
// exactly: "ptc_file" falls to the text path. For binary and conference packets the timestamp
// comes from the binary or conference element, and blanks inside it aren't taken as text.
TEST_F(ChatMessageEventTest, TextAndTimestampByFormat)
{
    const struct
    {
        const char* xml;
        bool newFormat;
        const char* text;
        const char* timestamp;
    } cases[] = {
        // Blanks, a line break, a comment or loose text before the element.
        {"<message>\n  <text timestamp=\"9\">hi</text></message>", true, "hi", "9"},
        {"<message> <!-- note --> <text timestamp=\"9\">hi</text></message>", true, "hi", "9"},
        {"<message>loose<text timestamp=\"9\">hi</text></message>", true, "hi", "9"},
        {"<message timestamp=\"5\">\n  only loose text\n</message>", true, "", ""},
        {"<message packetType=\"PTC_FILE\"><file contentSize=\"1\"/></message>", true, "", ""},
        // The old format reads the whole element, children included.
        {"<message timestamp=\"5\">a<text timestamp=\"9\">b</text><webchat><roomId>r</roomId></webchat></message>",
         false, "abr", "5"},
        {"<message>\n  <text timestamp=\"9\">hi</text>\n</message>", false, "\n  hi\n", ""},
        // Unknown or missing packet types take the text path.
        {"<message packetType=\"PTC_OTHER\"><text timestamp=\"1\">x</text></message>", true, "x", "1"},
        {"<message packetType=\"ptc_file\"><text timestamp=\"1\">x</text></message>", true, "x", "1"},
        // Binary and conference: only an element named "text" is their text.
        {"<message packetType=\"PTC_BINARY\"><binary timestamp=\"3\" contentState=\"IMS_BIN_READY\">\n"
         "  <text>doc.pdf</text></binary></message>",
         true, "doc.pdf", "3"},
        {"<message packetType=\"PTC_BINARY\"><binary timestamp=\"3\">\n  </binary></message>", true, "", "3"},
        {"<message packetType=\"PTC_BINARY\"><text timestamp=\"1\">x</text></message>", true, "", ""},
        {"<message packetType=\"PTC_CONF\"><conference timestamp=\"4\">\n  <text>ended</text></conference></message>",
         true, "ended", "4"},
        {"<message packetType=\"PTC_CONF\">\n  <text timestamp=\"1\">x</text></message>", true, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        const ImMsgParams m = parsedMessage(c.xml, false, c.newFormat);
        EXPECT_EQ(m.text, c.text);
        EXPECT_EQ(m.timestamp, c.timestamp);
    }
}

// delivered and seen are true unless the attribute is exactly "false", so a missing one, "FALSE"
// and "no" read as true. edited is the other way round: "true" sets it and "True" does not. seen
// also depends on delivered: with delivered="false" and seen="true" the record says not seen.
TEST_F(ChatMessageEventTest, DeliveredSeenAndEditedFlags)
{
    const struct
    {
        const char* attributes;
        bool delivered, seen, edited;
    } cases[] = {
        {"", true, true, false},
        {" delivered=\"false\" seen=\"true\"", false, false, false},
        {" delivered=\"true\" seen=\"false\"", true, false, false},
        {" delivered=\"FALSE\" seen=\"no\" edited=\"true\"", true, true, true},
        {" edited=\"True\"", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        const ImMsgParams m = parsedMessage(std::string("<message") + c.attributes + "/>", false, true);
        EXPECT_EQ(m.delivered, c.delivered);
        EXPECT_EQ(m.seen, c.seen);
        EXPECT_EQ(m.edited, c.edited);
    }
}

// An unmatched root leaves the record at its start values. delivered is false there, whereas a
// matched message without attributes has it true. The history field follows another rule: it is
// set once the text is well-formed and the event was made for history, even if the root doesn't
// match. So the namespaced message gives 1 with the flag, and text that is no XML gives 0. An
// unprefixed name in XPath 1.0 matches only elements in no namespace.
TEST_F(ChatMessageEventTest, UnreadableOrForeignMessagesGiveDefaults)
{
    const struct
    {
        std::string xml;
        bool history;
        int32_t historyField; // set only once the document is read
    } cases[] = {
        {"no xml at all", true, 0},
        {"", false, 0},
        {"<message from=\"1\">", false, 0},
        {"<message xmlns=\"urn:x\" from=\"1\"><text>hi</text></message>", false, 0},
        {"<message xmlns=\"urn:x\" from=\"1\"/>", true, 1},
        {"<messageHist from=\"1\"/>", false, 0},
        {"<message from=\"1\"/>", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        const ImMsgParams m = parsedMessage(c.xml, c.history, true);
        EXPECT_EQ(m.history, c.historyField);
        EXPECT_EQ(m.from, "");
        EXPECT_EQ(m.text, "");
        EXPECT_FALSE(m.delivered);
        EXPECT_EQ(m.context, nullptr);
    }
}

TEST_F(ChatMessageEventTest, ContextsAreSharedByCopiesAndFreedWithTheLastHolder)
{
    std::weak_ptr<ImContext> watched;
    std::unique_ptr<ImMsgParams> copy;
    {
        // The file context read first is replaced by the web chat's.
        ServerMessageEvent event(false, true);
        ASSERT_TRUE(event.parse(fixtureFile("events/message-file.xml")));
        watched = event.params().context;
        // This copy is kept outside the block, so it alone has to keep the context alive once the
        // event and the list are gone.
        copy.reset(new ImMsgParams(event.params()));
        std::vector<ImMsgParams> list{event.params(), *copy};
        EXPECT_EQ(list[0].context, list[1].context);
        // Four owners: the event's own record, the copy and the two list entries. The weak pointer
        // adds none, and the temporaries of the initializer list are gone once the vector is
        // built.
        EXPECT_EQ(watched.use_count(), 4);
    }
    EXPECT_FALSE(watched.expired());
    EXPECT_EQ(watched.use_count(), 1);
    copy.reset();
    EXPECT_TRUE(watched.expired());
}

TEST_F(ChatMessageEventTest, HistoryPageFromFixture)
{
    for (bool newFormat : {true, false}) {
        for (const auto& [label, xml] : bothForms("messageHistChunks.xml")) {
            SCOPED_TRACE(label + (newFormat ? " new format" : " old format"));
            ServerMessageHistoryEvent event(newFormat);
            ASSERT_TRUE(event.parse(xml));
            const ImMsgHistoryParams& page = event.params();
            EXPECT_EQ(page.recipId, "305");
            EXPECT_EQ(page.recipType, 2);
            EXPECT_EQ(page.fromIndex, 40);
            EXPECT_EQ(page.chunkSize, 3);
            EXPECT_EQ(page.totalCount, 42);
            // chunkSize 3, two messages: never padded.
            ASSERT_EQ(page.messages.size(), 2u);
            EXPECT_EQ(page.messages[0].msgId, "m-40");
            // The event takes no history flag, only the format, and still marks the messages of
            // the page as history.
            EXPECT_EQ(page.messages[0].history, 1);
            EXPECT_TRUE(page.messages[0].seen);
            EXPECT_EQ(page.messages[1].msgId, "m-41");
            EXPECT_EQ(page.messages[1].history, 1);
            EXPECT_FALSE(page.messages[1].delivered);
            EXPECT_FALSE(page.messages[1].seen);
            EXPECT_EQ(page.messages[1].size, 2048);
            EXPECT_EQ(kindOf(page.messages[1].context), Kind::File);
            if (newFormat) {
                EXPECT_EQ(page.messages[0].text, "first of the page");
                EXPECT_EQ(page.messages[0].timestamp, "1733800000000");
            } else {
                // The old format takes the timestamp from the message's own attribute, which gives
                // nothing here, while the new format finds one in the text element. The old text
                // isn't compared, as it can include the blanks of the indented form and so differ
                // between the two forms.
                EXPECT_EQ(page.messages[0].timestamp, "");
            }
        }
    }
}

// The page holds the smaller of chunkSize and the number of messages present, which is two here;
// zero and negative sizes give none. The size is read from its leading digits and clamped to 32
// bits: " 7x" reads as 7 and yields both messages, "99999999999" reads as INT32_MAX and also
// yields two, while "abc" or a missing attribute reads as 0 and yields an empty page.
TEST_F(ChatMessageEventTest, HistoryPageHoldsAtMostTheMessagesPresent)
{
    const std::string fixture = compactXml(fixtureFile("events/messageHistChunks.xml"));
    const std::string attribute = "chunkSize=\"3\"";
    // Every row replaces this attribute in its own copy of the fixture. If the text weren't there,
    // find would give npos and std::string::replace would throw, so the test stops here with a
    // clearer message.
    ASSERT_NE(fixture.find(attribute), std::string::npos);
    const struct
    {
        const char* chunkSize; // null: no attribute
        int32_t read;
        size_t messages;
    } cases[] = {
        {"1", 1, 1},
        {"2", 2, 2},
        {"0", 0, 0},
        {"-4", -4, 0},
        {"2147483647", INT32_MAX, 2},
        {"99999999999", INT32_MAX, 2},
        {"-99999999999", INT32_MIN, 0},
        {"abc", 0, 0},
        {" 7x", 7, 2},
        {nullptr, 0, 0},
    };
    for (const auto& c : cases) {
        std::string xml = fixture;
        xml.replace(xml.find(attribute), attribute.size(),
                    c.chunkSize ? std::string("chunkSize=\"") + c.chunkSize + "\"" : std::string());
        SCOPED_TRACE(xml);
        ServerMessageHistoryEvent event(true);
        ASSERT_TRUE(event.parse(xml));
        EXPECT_EQ(event.params().chunkSize, c.read);
        EXPECT_EQ(event.params().messages.size(), c.messages);
    }
}

TEST_F(ChatMessageEventTest, UnreadableHistoryPagesAreEmpty)
{
    for (const char* xml :
         {"no xml", "", "<messageHistChunks chunkSize=\"2\">",
          "<messageHistChunks xmlns=\"urn:x\" chunkSize=\"2\"><message from=\"1\"/></messageHistChunks>",
          "<other chunkSize=\"2\"><message from=\"1\"/></other>"}) {
        SCOPED_TRACE(xml);
        ServerMessageHistoryEvent event(true);
        EXPECT_TRUE(event.parse(xml));
        EXPECT_EQ(event.params().chunkSize, 0);
        EXPECT_EQ(event.params().recipId, "");
        EXPECT_TRUE(event.params().messages.empty());
    }
    // Ten matches the two well-formed documents, one in a namespace and one with another root,
    // each lacking the five attributes behind recipId, recipType, fromIndex, chunkSize and
    // totalCount. The three malformed texts add none.
    EXPECT_EQ(log.sink().count("Can't find attribute for node=/messageHistChunks"), 10u);
}

TEST_F(ChatMessageEventTest, AcknowledgementsOfEveryKindFromFixtures)
{
    // Which context an acknowledgement gets depends on its code and its recipient kind together.
    // State 8 with recipient kind 4 carries portal details, the same state with kind 2 carries
    // none; kind 3 has a web chat context with state 2 but none with state 3. checkContext is null
    // in rows that expect no context.
    const struct
    {
        const char* fixture;
        int32_t state, recipType, packetType;
        std::string toRecipId, timestamp;
        bool typing;
        std::string docName;
        int32_t size, uploadedSize, totalSize;
        Kind context;
        std::function<void(const ImContext&)> checkContext;
    } cases[] = {
        {"messageAck.xml", 2, 3, 2, "wc-17", "1733990402000", false, "", 0, 0, 0, Kind::WebChat,
         [](const ImContext& c) {
             EXPECT_EQ(c.toXml(), "<webchat><roomId>room-8</roomId><name>Visitor</name><callGroupName>Support"
                                  "</callGroupName><callGroupId>cg-2</callGroupId><cid>c-31</cid>"
                                  "<page>https://shop.example/</page></webchat>");
         }},
        // Typing to an SMS recipient: no context.
        {"messageAck-typing.xml", 8, 2, 0, "201", "1733990402100", true, "", 0, 0, 0, Kind::None, nullptr},
        {"messageAck-typing-extweb.xml", 8, 4, 0, "201", "1733990402150", false, "", 0, 0, 0, Kind::ExtWeb,
         [](const ImContext& c) {
             EXPECT_EQ(c.toXml(), "<extWeb><roomId>portal-3</roomId><name>Guest 😀</name></extWeb>");
         }},
        // Edited: its own context whatever the recipient kind says.
        {"messageAck-edited.xml", 5, 3, 0, "305", "1733990402200", false, "", 0, 0, 0, Kind::Edited,
         [](const ImContext& c) { EXPECT_EQ(static_cast<const EditedImContext&>(c).text, "Grüße, corrected 𐍈"); }},
        {"messageAck-download.xml", 7, 0, 2, "201", "1733990402300", false, "", 0, 0, 0, Kind::Download,
         [](const ImContext& c) { EXPECT_TRUE(static_cast<const FileDownloadReadyContext&>(c).statusOk); }},
        {"messageAck-binrequest.xml", 9, 0, 1, "305", "1733990402400", false, "scan.png", INT32_MAX, 0, 0, Kind::None,
         nullptr},
        {"messageAck-progress.xml", 14, 0, 1, "305", "1733990402500", false, "", 0, 1048576, 4194304, Kind::None,
         nullptr},
        // A code without extras reads no web details.
        {"messageAck-saved.xml", 3, 3, 0, "305", "1733990402600", false, "", 0, 0, 0, Kind::None, nullptr},
    };
    for (const auto& c : cases) {
        for (const auto& [label, xml] : bothForms(c.fixture)) {
            SCOPED_TRACE(label);
            ChatMsgAckEvent event;
            ASSERT_TRUE(event.parse(xml));
            const ImMsgAckParams& a = event.params();
            EXPECT_EQ(a.state, c.state);
            EXPECT_EQ(a.recipType, c.recipType);
            EXPECT_EQ(a.packetType, c.packetType);
            EXPECT_EQ(a.toRecipId, c.toRecipId);
            EXPECT_EQ(a.timestamp, c.timestamp);
            EXPECT_EQ(a.typing, c.typing);
            EXPECT_EQ(a.docName, c.docName);
            EXPECT_EQ(a.size, c.size);
            EXPECT_EQ(a.uploadedSize, c.uploadedSize);
            EXPECT_EQ(a.totalSize, c.totalSize);
            // This must be an ASSERT: the checks below dereference the context and static_cast it
            // to the expected class, which is only valid once its kind is confirmed.
            ASSERT_EQ(kindOf(a.context), c.context);
            if (c.checkContext)
                c.checkContext(*a.context);
        }
    }
    ChatMsgAckEvent first;
    ASSERT_TRUE(first.parse(fixtureFile("events/messageAck.xml")));
    EXPECT_EQ(first.params().msgId, "m-1002");
    EXPECT_EQ(first.params().persistId, "p-78");
    EXPECT_EQ(first.params().from, "201");
    EXPECT_EQ(first.params().name, "Anna");
    EXPECT_EQ(first.params().groupId, "g-77");
}

// Unlike messages and history pages, an acknowledgement that is not well-formed makes parse answer
// false. A well-formed document with a foreign root is still accepted and leaves start values.
TEST_F(ChatMessageEventTest, UnreadableAcknowledgementsFailForeignOnesReadEmpty)
{
    for (const char* xml : {"no xml", "", "<messageAck code=\"IMS_SEEN\""}) {
        ChatMsgAckEvent event;
        EXPECT_FALSE(event.parse(xml)) << xml;
    }
    // Each missing piece is logged once and reading goes on.
    ChatMsgAckEvent foreign;
    EXPECT_TRUE(foreign.parse("<messageAck xmlns=\"urn:x\" code=\"IMS_EDITED\"><text>x</text></messageAck>"));
    EXPECT_EQ(foreign.params().state, 0);
    EXPECT_EQ(foreign.params().context, nullptr);
    // Ten matches the fields state, recipType, packetType, toRecipId, timestamp, msgId, persistId,
    // from, name and groupId. The count has to come before the next event is parsed, because
    // attributes missing there could add lines to the same log.
    EXPECT_EQ(log.sink().count("Can't find attribute for node=/messageAck"), 10u);

    ChatMsgAckEvent bare;
    EXPECT_TRUE(bare.parse("<messageAck code=\"IMS_WC_RING\" ackType=\"WebChat\"/>"));
    // Code and recipient kind are enough to create the context; the absent webchat element only
    // leaves its fields empty. So the pointer is set although the written form is empty.
    ASSERT_EQ(kindOf(bare.params().context), Kind::WebChat);
    EXPECT_EQ(bare.params().context->toXml(), "");
    EXPECT_TRUE(log.sink().contains("Can't find value for node=/messageAck/webchat/roomId"));
}

// MsgFileParamsEvent reads only its own root, so a size under the other event's root gives 0. The
// number comes from the leading digits, which makes "12 MB" 12, and is clamped at INT32_MAX. Parse
// answers true in every row, so 0 can also mean a text that couldn't be read.
TEST_F(ChatMessageEventTest, FileSizeLimits)
{
    const struct
    {
        std::string xml;
        int32_t maxSize;
    } cases[] = {
        {compactXml(fixtureFile("events/MsgFileParamsEvent.xml")), 25},
        {"<MsgFileParamsEvent/>", 0},
        {"<MsgFileParamsEvent><maxSize>99999999999</maxSize></MsgFileParamsEvent>", INT32_MAX},
        {"<MsgFileParamsEvent><maxSize>12 MB</maxSize></MsgFileParamsEvent>", 12},
        {"<FileTransferParamsEvent><maxSize>25</maxSize></FileTransferParamsEvent>", 0}, // not its root
        {"no xml", 0},
    };
    for (const auto& c : cases) {
        MsgFileParamsEvent event;
        EXPECT_TRUE(event.parse(c.xml)) << c.xml;
        EXPECT_EQ(event.params().maxSize, c.maxSize) << c.xml;
    }
    for (const auto& [label, xml] : bothForms("FileTransferParamsEvent.xml")) {
        FileTransferParamsEvent event;
        EXPECT_TRUE(event.parse(xml)) << label;
        EXPECT_EQ(event.params().maxSize, 2048) << label;
    }
}

// Read from a fixture, written, read again: the same fields. The web
// contexts also come back through an acknowledgement.
TEST_F(ChatMessageEventTest, WebContextsRoundTrip)
{
    // make returns the base pointer type but builds the element's own class, so a webchat row
    // works on a WcInfo and covers its four extra fields.
    const struct
    {
        const char* fixture;
        const char* element;
        std::function<std::shared_ptr<ExtWebInfo>()> make;
    } cases[] = {
        {"message-file.xml", "webchat", [] { return std::make_shared<WcInfo>(); }},
        {"message-extweb.xml", "extWeb", [] { return std::make_shared<ExtWebInfo>(); }},
    };
    const auto fields = [](const ExtWebInfo& info) {
        std::vector<std::string> all{info.roomId, info.name};
        if (const auto* wc = dynamic_cast<const WcInfo*>(&info))
            all.insert(all.end(), {wc->cid, wc->page, wc->callGroupId, wc->callGroupName});
        return all;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const XmlDocument fixture(fixtureFile(std::string("events/") + c.fixture));
        const XPathObjectHolder node(std::string("/message/") + c.element, fixture.context());
        ASSERT_EQ(node.nodeCount(), 1);
        const auto original = c.make();
        original->parseNode(node.node(0));
        // Every field has to be filled in the fixture. An empty one is left out when written and
        // reads back empty, so the comparisons below would pass without showing that the field
        // survives.
        for (const std::string& field : fields(*original))
            EXPECT_FALSE(field.empty());

        const std::string written = original->toXml();
        ASSERT_TRUE(wellFormed(written)) << written;
        const XmlDocument again(written);
        const XPathObjectHolder root(std::string("/") + c.element, again.context());
        const auto reread = c.make();
        reread->parseNode(root.node(0));
        EXPECT_EQ(fields(*reread), fields(*original));

        // parseAck finds the element through the document's context instead of taking a node, so
        // the written text is wrapped in a messageAck root.
        const XmlDocument ack("<messageAck>" + written + "</messageAck>");
        const auto fromAck = c.make();
        fromAck->parseAck(ack.xpathContext());
        EXPECT_EQ(fields(*fromAck), fields(*original));
    }
}

// These kinds have nothing to write; what they read stays theirs.
TEST_F(ChatMessageEventTest, FileEditAndDownloadContextsWriteNothing)
{
    const ImMsgParams file = parsedMessage(fixtureFile("events/message-file-group.xml"), false, true);
    ASSERT_EQ(kindOf(file.context), Kind::File);
    EXPECT_EQ(file.context->toXml(), "");

    ChatMsgAckEvent edited;
    ASSERT_TRUE(edited.parse(fixtureFile("events/messageAck-edited.xml")));
    ASSERT_EQ(kindOf(edited.params().context), Kind::Edited);
    EXPECT_EQ(edited.params().context->toXml(), "");

    ChatMsgAckEvent download;
    ASSERT_TRUE(download.parse(fixtureFile("events/messageAck-download.xml")));
    ASSERT_EQ(kindOf(download.params().context), Kind::Download);
    EXPECT_EQ(download.params().context->toXml(), "");
}

TEST_F(ChatMessageEventTest, WrittenContextsAreWellFormedWhateverTheyHold)
{
    for (const HostileText& c : hostileTexts()) {
        SCOPED_TRACE(c.text);
        const std::string& value = c.text;
        WcInfo wc;
        wc.roomId = wc.name = wc.cid = wc.page = wc.callGroupId = wc.callGroupName = value;
        const std::string written = wc.toXml();
        ASSERT_TRUE(wellFormed(written)) << written;
        WcInfo reread;
        const XmlDocument doc(written);
        const XPathObjectHolder root("/webchat", doc.context());
        reread.parseNode(root.node(0));
        // The values are compared with readBack, not with the text put in. XML 1.0 can't carry
        // most control characters, so a value may come back changed, and the table of texts states
        // the expected result.
        for (const std::string* field :
             {&reread.roomId, &reread.name, &reread.cid, &reread.page, &reread.callGroupId, &reread.callGroupName})
            EXPECT_EQ(*field, c.readBack);

        ExtWebInfo ext;
        ext.roomId = value;
        // A context with no filled field writes an empty text, which wellFormed rejects, so this
        // line relies on the table holding no empty value.
        EXPECT_TRUE(wellFormed(ext.toXml())) << ext.toXml();
    }
}

TEST_F(ChatMessageEventTest, OnlyFilledFieldsAreWritten)
{
    WcInfo wc;
    // With no field set the outer element is left out as well, so the result is an empty string
    // and not an empty webchat element.
    EXPECT_EQ(wc.toXml(), "");
    wc.roomId = "r1";
    wc.cid = "7";
    EXPECT_EQ(wc.toXml(), "<webchat><roomId>r1</roomId><cid>7</cid></webchat>");
    EXPECT_EQ(wc.innerXml(), "<roomId>r1</roomId><cid>7</cid>");

    ExtWebInfo ext;
    EXPECT_EQ(ext.toXml(), "");
    ext.name = "a<b";
    EXPECT_EQ(ext.toXml(), "<extWeb><name>a&lt;b</name></extWeb>");
    // Written through the virtual inner part.
    const ExtWebInfo& asBase = wc;
    EXPECT_EQ(asBase.toXml(), "<webchat><roomId>r1</roomId><cid>7</cid></webchat>");
}
