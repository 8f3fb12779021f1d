// An event frame that declares an entity of 100 KB and refers to it 3000
// times in its call id (109 KB on the wire, 300 MB once expanded): the whole
// dispatch step that refuses it, beside libxml2 alone reading the same bytes
// with their declarations. "delivered" counts frames that reached the slot
// (none should); "resident_MiB" is the process's resident memory after the run.
#include "../LibxmlReadBaseline.h"
#include "../ResidentMemory.h"
#include "protocol/connector/Connector.h"
#include "protocol/connector/Frame.h"
#include "protocol/xml/XmlHelpers.h"
#include "support/EntityExpansion.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const std::string& entityEvent()
{
    static const std::string text = entityDeclaration("DeliveredEvent", 100 * 1024) +
                                    "<DeliveredEvent><monitorCrossRefID>17</monitorCrossRefID><connection><callID>" +
                                    entityReferences(3000) + "</callID></connection></DeliveredEvent>";
    return text;
}

void BM_DeliverEntityFrame(benchmark::State& state)
{
    const std::string frame = MakeFrame(entityEvent(), Frame::EventInvokeId);
    ensureXmlInit();
    long delivered = 0;
    CstaHandlerTable table;
    table.slot<EventSlot::Delivered>() = [&](const CallParams& call) {
        benchmark::DoNotOptimize(call.callID.size());
        ++delivered;
    };
    Connector connector("127.0.0.1:1", false, table, false);
    for (auto _ : state) {
        std::string received = frame;
        connector.DispatchReceived(std::move(received));
    }
    state.counters["delivered"] = static_cast<double>(delivered);
    state.counters["resident_MiB"] = bench::residentMiB();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}
BENCHMARK(BM_DeliverEntityFrame)->Unit(benchmark::kMicrosecond);

void BM_DeliverEntityFrame_Baseline(benchmark::State& state)
{
    bench::libxmlReadBaseline(state, entityEvent());
}
BENCHMARK(BM_DeliverEntityFrame_Baseline)->Unit(benchmark::kMicrosecond);

} // namespace
