// Decoding and formatting, per datagram, against the C library's formatting of the
// same texts. Every benchmark walks the shared datagram set in the same order.
#include <benchmark/benchmark.h>

#include "bench/micro/bench_datagrams.h"
#include "readout/gauge_readout.h"
#include "telemetry/gauge_packet.h"
#include "tests/support/c_locale_printf.h"

namespace {

void BM_Decode(benchmark::State& state) {
    const BenchDatagrams& set = SharedBenchDatagrams();
    std::size_t index = 0;
    for (auto _ : state) {
        std::optional<GaugePacket> packet = DecodeGaugePacket(set.datagrams[index]);
        benchmark::DoNotOptimize(packet);
        index = BenchDatagrams::NextIndex(index);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Decode);

void BM_Format(benchmark::State& state) {
    const BenchDatagrams& set = SharedBenchDatagrams();
    std::size_t index = 0;
    for (auto _ : state) {
        GaugeReadout readout = FormatGaugeReadout(set.packets[index]);
        benchmark::DoNotOptimize(readout);
        index = BenchDatagrams::NextIndex(index);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Format);

void BM_DecodeAndFormat(benchmark::State& state) {
    const BenchDatagrams& set = SharedBenchDatagrams();
    std::size_t index = 0;
    for (auto _ : state) {
        // Every 92-byte datagram decodes, so value() never throws here.
        GaugeReadout readout = FormatGaugeReadout(DecodeGaugePacket(set.datagrams[index]).value());
        benchmark::DoNotOptimize(readout);
        index = BenchDatagrams::NextIndex(index);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeAndFormat);

// The yardstick: snprintf writes the twelve texts, widened into twelve fresh
// std::u16string as FormatGaugeReadout returns them.
void BM_SnprintfReference(benchmark::State& state) {
    const BenchDatagrams& set = SharedBenchDatagrams();
    const ScopedCLocale cLocale;
    std::size_t index = 0;
    for (auto _ : state) {
        auto texts = PrintfReadoutTexts(set.packets[index]);
        benchmark::DoNotOptimize(texts);
        index = BenchDatagrams::NextIndex(index);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SnprintfReference);

// snprintf alone into reused char buffers: the difference to BM_SnprintfReference
// is the widening and the twelve string allocations.
void BM_SnprintfCharBuffers(benchmark::State& state) {
    const BenchDatagrams& set = SharedBenchDatagrams();
    const ScopedCLocale cLocale;
    PrintfTexts texts;
    std::size_t index = 0;
    for (auto _ : state) {
        FormatWithPrintf(set.packets[index], texts);
        benchmark::DoNotOptimize(texts);
        benchmark::ClobberMemory();
        index = BenchDatagrams::NextIndex(index);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SnprintfCharBuffers);

}  // namespace
