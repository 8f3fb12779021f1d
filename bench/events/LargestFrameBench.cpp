// The largest event frame of each kind the framing lets through (a body of
// Frame::MaxBodySize bytes, 16 MiB) through the whole dispatch step
// (Connector::DispatchReceived: the "Async Response" step, the parse, the
// root lookup, the reader, the slot), each beside libxml2 alone reading a
// plain document of the same size:
//  - Text: a call id of 16 MiB (read, and cut at XmlContent::MaxTextBytes).
//  - Elements: 4.2 million empty elements, refused at the node bound.
//  - Attributes: 1.4 million attributes on the root, refused at the tag's
//    bound.
//  - AtTheBounds: what still passes both bounds, filled to 16 MiB: tags of
//    XmlBounds::MaxAttributesPerTag attributes up to XmlBounds::MaxNodes
//    nodes, with long values.
//  - HiddenTag: a tag of 1.4 million attributes after a comment ending in
//    "--->", refused as a comment holding "--".
//  - Namespaces: 49,920 declarations nested 195 deep, then 48,640 prefixed
//    attributes, refused at the declaration bound.
//  - Ampersands: a call id of 16 MiB of '&', where libxml2 stops at the
//    first one.
//  - Tis620: a call id of 16 MiB declared TIS-620, 48 MiB once decoded,
//    read (and cut) like the text frame.
// "delivered" counts frames that reached the slot; "peak_MiB" is the
// process's highest resident memory during the run (the frame and its copy
// included), "added_MiB" that peak above the resident memory before the run,
// "resident_MiB" the resident memory after it.
#include "../LibxmlReadBaseline.h"
#include "../ResidentMemory.h"
#include "protocol/connector/Connector.h"
#include "protocol/connector/Frame.h"
#include "protocol/xml/XmlBounds.h"
#include "protocol/xml/XmlHelpers.h"

#include <benchmark/benchmark.h>

#include <string>
#include <utility>

namespace {

const std::string kOpen = "<DeliveredEvent><monitorCrossRefID>17</monitorCrossRefID><connection><callID>";
const std::string kClose = "</callID></connection></DeliveredEvent>";

// text, then c up to the frame's body bound less closing, then closing.
std::string padded(std::string text, const std::string& closing, char c = ' ')
{
    text.append(Frame::MaxBodySize - text.size() - closing.size(), c);
    return text + closing;
}

// text followed by as much of piece as fills the body, then closing.
std::string filled(std::string text, const std::string& piece, const std::string& closing)
{
    text.reserve(Frame::MaxBodySize);
    while (text.size() + piece.size() + closing.size() <= Frame::MaxBodySize)
        text += piece;
    return padded(std::move(text), closing);
}

// A call id of c up to the body bound, after head.
std::string callIdOf(char c, const std::string& head = std::string())
{
    return padded(head + kOpen, kClose, c);
}

// body followed by as many empty attributes as fill the frame's body, then
// closing.
std::string withAttributes(std::string body, const std::string& closing)
{
    body.reserve(Frame::MaxBodySize);
    for (size_t i = 0;; ++i) {
        const std::string attribute = " a" + std::to_string(i) + "=\"\"";
        if (body.size() + attribute.size() + closing.size() > Frame::MaxBodySize)
            break;
        body += attribute;
    }
    return padded(std::move(body), closing);
}

std::string textBody()
{
    return callIdOf('x');
}

std::string elementsBody()
{
    return filled(kOpen + "1</callID></connection>", "<e/>", "</DeliveredEvent>");
}

std::string attributesBody()
{
    std::string body = "<DeliveredEvent";
    const std::string closing = ">" + kOpen.substr(16) + "1" + kClose;
    return withAttributes(std::move(body), closing);
}

std::string atTheBoundsBody()
{
    const size_t perTag = XmlBounds::MaxAttributesPerTag;
    const size_t tags = (XmlBounds::MaxNodes - 16) / (perTag + 1);
    const std::string closing = "</e>" + kClose;
    // Values long enough that the tags fill the body.
    const size_t value = (Frame::MaxBodySize - kOpen.size() - closing.size()) / (tags * perTag) - 16;
    std::string body = kOpen;
    body.reserve(Frame::MaxBodySize);
    for (size_t t = 0; t < tags; ++t) {
        body += "<e";
        for (size_t a = 0; a < perTag; ++a)
            body += " a" + std::to_string(a) + "=\"" + std::string(value, 'v') + "\"";
        body += "/>";
    }
    body += "<e>";
    return padded(std::move(body), closing, 'x');
}

// A tag hidden from a check that ends a comment at its first "-->": libxml2
// 2.9 reads "--->" two dashes at a time and takes the CDATA section's
// opening for text, so the tag's attributes would be compared pair by pair.
std::string hiddenTagBody()
{
    std::string body = "<DeliveredEvent><!--a---><![CDATA[--><x";
    const std::string closing = "/>]]></DeliveredEvent>";
    return withAttributes(std::move(body), closing);
}

// Declarations nested deep, then prefixed attributes: libxml2 looks each
// prefix up through every declaration in scope.
std::string namespacesBody()
{
    const size_t perTag = XmlBounds::MaxAttributesPerTag;
    std::string body = kOpen + "1</callID></connection>";
    body.reserve(Frame::MaxBodySize);
    const size_t depth = 195;
    for (size_t d = 0; d < depth; ++d) {
        body += "<n";
        for (size_t a = 0; a < perTag; ++a)
            body += " xmlns:p" + std::to_string(a) + "=\"u" + std::to_string(d) + "\"";
        body += ">";
    }
    std::string closing;
    for (size_t d = 0; d < depth; ++d)
        closing += "</n>";
    closing += "</DeliveredEvent>";
    for (size_t t = 0; t < 190; ++t) {
        body += "<x";
        for (size_t a = 0; a < perTag; ++a)
            body += " p" + std::to_string(a) + ":a=\"\"";
        body += "/>";
    }
    return padded(std::move(body), closing);
}

std::string ampersandsBody()
{
    return callIdOf('&');
}

// Each byte of the text is three bytes of UTF-8 once decoded.
std::string tis620Body()
{
    return callIdOf('\xA1', "<?xml version=\"1.0\" encoding=\"TIS-620\"?>");
}

// libxml2 alone on a document of the same size: one element of text.
std::string plainDocument()
{
    return padded("<DeliveredEvent>", "</DeliveredEvent>", 'x');
}

void deliver(benchmark::State& state, std::string (*makeBody)())
{
    std::string body = makeBody();
    if (body.size() != Frame::MaxBodySize) {
        state.SkipWithError("the body is not at the frame bound");
        return;
    }
    const std::string frame = MakeFrame(body, Frame::EventInvokeId);
    std::string().swap(body);
    ensureXmlInit();
    long delivered = 0;
    CstaHandlerTable table;
    table.slot<EventSlot::Delivered>() = [&](const CallParams& call) {
        benchmark::DoNotOptimize(call.callID.size());
        ++delivered;
    };
    Connector connector("127.0.0.1:1", false, table, false);
    bench::resetPeakResident();
    const double before = bench::residentMiB();
    for (auto _ : state) {
        std::string received = frame;
        connector.DispatchReceived(std::move(received));
    }
    state.counters["delivered"] = static_cast<double>(delivered);
    state.counters["peak_MiB"] = bench::peakResidentMiB();
    state.counters["added_MiB"] = bench::peakResidentMiB() - before;
    state.counters["resident_MiB"] = bench::residentMiB();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}

void baseline(benchmark::State& state)
{
    const std::string document = plainDocument();
    bench::resetPeakResident();
    const double before = bench::residentMiB();
    bench::libxmlReadBaseline(state, document);
    state.counters["peak_MiB"] = bench::peakResidentMiB();
    state.counters["added_MiB"] = bench::peakResidentMiB() - before;
}

// Each row beside the baseline, registered once for the binary's run.
const bool registered = [] {
    const struct
    {
        const char* name;
        std::string (*body)();
    } rows[] = {
        {"BM_LargestTextFrame", textBody},
        {"BM_LargestElementsFrame", elementsBody},
        {"BM_LargestAttributesFrame", attributesBody},
        {"BM_LargestFrameAtTheBounds", atTheBoundsBody},
        {"BM_HiddenTagFrame", hiddenTagBody},
        {"BM_NamespacesFrame", namespacesBody},
        {"BM_AmpersandsFrame", ampersandsBody},
        {"BM_Tis620Frame", tis620Body},
    };
    for (const auto& row : rows) {
        benchmark::RegisterBenchmark(row.name, deliver, row.body)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string(row.name) + "_Baseline").c_str(), baseline)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
