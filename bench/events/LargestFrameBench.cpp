// The largest event frame of each kind the framing lets through (a body of
// Frame::MaxBodySize bytes, 16 MiB) through the whole dispatch step
// (Connector::DispatchReceived: the "Async Response" step, the parse, the
// root lookup, the reader, the slot), each beside libxml2 alone reading a
// plain document of the same size:
//  - Text: a call id of 16 MiB, refused past libxml2's text limit.
//  - Elements: 4.2 million empty elements, refused at the node bound.
//  - Attributes: 1.4 million attributes on the root, refused at the tag's
//    bound.
//  - AtTheBounds: what still passes both bounds, filled to 16 MiB: tags of
//    XmlBounds::MaxAttributesPerTag attributes up to XmlBounds::MaxNodes
//    nodes, with long values.
//  - HiddenTag: a tag of 1.4 million attributes after a comment ending in
//    "--->", refused as not well-formed.
//  - Namespaces: 49,920 declarations nested 195 deep, then 48,640 prefixed
//    attributes, refused at the declaration bound.
//  - Ampersands: a call id of 16 MiB of '&', refused as not well-formed.
//  - Tis620: a call id of 16 MiB declared TIS-620, 48 MiB once decoded,
//    refused past XmlInputText::MaxDecodedBytes.
//  - Tis620UnderTheBound: 16 MiB declared TIS-620 that decode to just
//    under that bound, read.
//  - LongPrefixes: 32 prefixes of 150 bytes with a shared start, prefixed
//    elements nested 249 deep and 389 tags of prefixed attributes, refused
//    at the prefix bound; PrefixesAtTheBound: the same with prefixes of
//    XmlBounds::MaxNamespacePrefixBytes, read; UnprefixedDepth: the same
//    layout without prefixes, what those two compare with.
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
#include "protocol/xml/XmlInputText.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

// Declarations at their bound on the root, prefixed elements nested 249
// deep, then elements of prefixed attributes with long values at the
// bottom: libxml2 compares each prefix with the prefix of every ancestor.
// Prefixes of prefixBytes bytes that share all but their last three.
std::string prefixedDepthBody(size_t prefixBytes)
{
    // "p..." and a colon; none at all for 0.
    const auto prefix = [prefixBytes](size_t i) {
        if (prefixBytes == 0)
            return std::string();
        const std::string number = std::to_string(100 + i % XmlBounds::MaxNamespaceDeclarations);
        return std::string(prefixBytes - number.size(), 'p') + number + ":";
    };
    std::string body = "<DeliveredEvent";
    for (size_t i = 0; prefixBytes && i < XmlBounds::MaxNamespaceDeclarations; ++i)
        body += " xmlns:" + prefix(i).substr(0, prefixBytes) + "=\"urn:" + std::to_string(i) + "\"";
    body += ">" + kOpen.substr(16) + "1</callID></connection>";
    body.reserve(Frame::MaxBodySize);
    const size_t depth = 249;
    std::string closing;
    for (size_t d = 0; d < depth; ++d) {
        body += "<" + prefix(d) + "e>";
        closing = "</" + prefix(d) + "e>" + closing;
    }
    closing += "</DeliveredEvent>";
    const size_t perTag = XmlBounds::MaxAttributesPerTag - 1;
    const size_t tags = 389;
    const size_t value = (Frame::MaxBodySize - body.size() - closing.size()) / (tags * perTag) - prefixBytes - 12;
    for (size_t t = 0; t < tags; ++t) {
        body += "<x";
        for (size_t a = 0; a < perTag; ++a)
            body += " " + prefix(a) + "a" + std::to_string(a) + "=\"" + std::string(value, 'v') + "\"";
        body += "/>";
    }
    return padded(std::move(body), closing);
}

// The same layout without prefixes: what the two rows below compare with.
std::string unprefixedDepthBody()
{
    return prefixedDepthBody(0);
}

// Prefixes of 150 bytes: refused before libxml2 reads them.
std::string longPrefixesBody()
{
    return prefixedDepthBody(150);
}

// Prefixes at their bound: read.
std::string prefixesAtTheBoundBody()
{
    return prefixedDepthBody(XmlBounds::MaxNamespacePrefixBytes);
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

// Thai text in elements of 1 MiB among ASCII, 16 MiB declared TIS-620 that
// decode to just under XmlInputText::MaxDecodedBytes: what the frame, the
// decoded text, libxml2's copy and the tree take together.
std::string tis620UnderTheBoundBody()
{
    const size_t thai = (XmlInputText::MaxDecodedBytes - Frame::MaxBodySize) / 2 - 4096;
    std::string body = "<?xml version=\"1.0\" encoding=\"TIS-620\"?>" + kOpen + "1</callID></connection>";
    body.reserve(Frame::MaxBodySize);
    for (size_t done = 0; done < thai; done += 1 << 20)
        body += "<t>" + std::string(std::min<size_t>(1 << 20, thai - done), '\xA1') + "</t>";
    const size_t ascii = 1 << 20;
    const std::string closing = "</DeliveredEvent>";
    while (body.size() + ascii + 7 + closing.size() < Frame::MaxBodySize)
        body += "<t>" + std::string(ascii, 'x') + "</t>";
    return padded(std::move(body), closing);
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
        {"BM_Tis620UnderTheBoundFrame", tis620UnderTheBoundBody},
        {"BM_UnprefixedDepthFrame", unprefixedDepthBody},
        {"BM_LongPrefixesFrame", longPrefixesBody},
        {"BM_PrefixesAtTheBoundFrame", prefixesAtTheBoundBody},
    };
    for (const auto& row : rows) {
        benchmark::RegisterBenchmark(row.name, deliver, row.body)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string(row.name) + "_Baseline").c_str(), baseline)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
