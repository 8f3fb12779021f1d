// A configuration file that declares an entity of 100 KB and refers to it
// 3000 times in each of two values (110 KB, 600 MB once expanded): loading it
// (refused), beside libxml2 alone reading the same bytes with their
// declarations. "resident_MiB" is the process's resident memory after the run.
#include "../LibxmlReadBaseline.h"
#include "../ResidentMemory.h"
#include "app/core/ConfigReader.h"
#include "protocol/xml/XmlHelpers.h"
#include "support/EntityExpansion.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

#include <string>

namespace {

const std::string& entityConfiguration()
{
    static const std::string text = "<?xml version=\"1.0\"?>\n" + entityDeclaration("configuration", 100 * 1024) +
                                    "<configuration><credentials><velkUrl>" + entityReferences(3000) +
                                    "</velkUrl></credentials><callAction><commandLine>" + entityReferences(3000) +
                                    "</commandLine></callAction></configuration>";
    return text;
}

void BM_LoadEntityConfiguration(benchmark::State& state)
{
    const QByteArray content = QByteArray::fromStdString(entityConfiguration());
    long applied = 0;
    for (auto _ : state) {
        ConfigReader reader(QStringLiteral("bench.xml"));
        applied += reader.loadContent(content) ? 1 : 0;
    }
    state.counters["applied"] = static_cast<double>(applied);
    state.counters["resident_MiB"] = bench::residentMiB();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(content.size()));
}
BENCHMARK(BM_LoadEntityConfiguration)->Unit(benchmark::kMicrosecond);

void BM_LoadEntityConfiguration_Baseline(benchmark::State& state)
{
    bench::libxmlReadBaseline(state, entityConfiguration());
}
BENCHMARK(BM_LoadEntityConfiguration_Baseline)->Unit(benchmark::kMicrosecond);

} // namespace
