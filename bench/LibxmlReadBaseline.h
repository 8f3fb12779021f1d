#pragma once

#include "protocol/xml/XmlHelpers.h"
#include "ResidentMemory.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <cstdint>
#include <string>

namespace bench {

// The baseline of a hostile document: libxml2 alone reading the same bytes
// (entities left as they are), with the resident memory after it.
inline void libxmlReadBaseline(benchmark::State& state, const std::string& xml)
{
    ensureXmlInit();
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(xml.data(), int(xml.size()), "dummy.xml", nullptr, 0);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
    state.counters["resident_MiB"] = residentMiB();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
}

} // namespace bench
