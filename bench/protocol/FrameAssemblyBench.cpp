// Frame assembly: bytes as they come from the socket in, complete frames out.
// The baseline slices the same frames out with nothing but header reads.
// Without a log and with the program's file log (assembly writes no line
// for a good frame, so the two should match).
#include "ProgramFileLog.h"
#include "protocol/connector/Frame.h"
#include "protocol/connector/FrameAssembler.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

// Bytes handed over per append. Frames do not line up with this size, so one may begin in one
// chunk and end in the next.
constexpr size_t ReadSize = 16384;

// bodySize is the padding alone: 100 gives a body of 133 characters with its tags, and 1000 such
// frames need at least nine reads.
std::string eventStream(int frames, size_t bodySize)
{
    std::string stream;
    for (int i = 0; i < frames; ++i)
        stream += MakeFrame("<DeliveredEvent>" + std::string(bodySize, 'x') + "</DeliveredEvent>", 9999);
    return stream;
}

void BM_FrameAssembly(benchmark::State& state, bool withLog)
{
    const bench::ProtocolLogFor log(withLog);
    const std::string stream = eventStream(1000, static_cast<size_t>(state.range(0)));
    // Kept across iterations: the stream ends on a frame boundary, so each pass starts with no
    // bytes left over from the last.
    FrameAssembler assembler;
    std::string frame;
    for (auto _ : state) {
        size_t frames = 0;
        for (size_t offset = 0; offset < stream.size(); offset += ReadSize) {
            assembler.append(stream.data() + offset, std::min(ReadSize, stream.size() - offset));
            // One chunk can complete many frames or none, so it is drained before the next append.
            while (assembler.next(frame) == FrameAssembler::FrameReady)
                ++frames;
        }
        benchmark::DoNotOptimize(frames);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK_CAPTURE(BM_FrameAssembly, NoLog, false)->Arg(100)->Arg(1000);
BENCHMARK_CAPTURE(BM_FrameAssembly, FileLog, true)->Arg(100)->Arg(1000);

void BM_FrameAssembly_Baseline(benchmark::State& state)
{
    const std::string stream = eventStream(1000, static_cast<size_t>(state.range(0)));
    std::string buffer;
    std::string frame;
    for (auto _ : state) {
        size_t frames = 0;
        size_t start = 0;
        for (size_t offset = 0; offset < stream.size(); offset += ReadSize) {
            buffer.append(stream.data() + offset, std::min(ReadSize, stream.size() - offset));
            while (buffer.size() - start >= 4) {
                const auto* header = reinterpret_cast<const unsigned char*>(buffer.data() + start);
                // The length is 24 bits, high byte first, and counts the header too: bytes 00 04
                // 11 (hex) give 4 * 256 + 17 = 1041 for the whole frame.
                const size_t length = (size_t(header[1]) << 16) | (size_t(header[2]) << 8) | header[3];
                if (buffer.size() - start < length)
                    break;
                frame.assign(buffer, start, length);
                start += length;
                ++frames;
            }
            // Consumed frames are cut off once per chunk, not once per frame, so the unfinished
            // rest is moved only once. That rest is then at the front, hence start goes back to 0.
            buffer.erase(0, start);
            start = 0;
        }
        benchmark::DoNotOptimize(frames);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FrameAssembly_Baseline)->Arg(100)->Arg(1000);

} // namespace
