// Polling the receiver on a loopback socket bound to an ephemeral port.
//
// The poll with a datagram waiting is measured as send+poll in one timed loop, and
// the send alone in another; their difference is the poll. Pausing the timer around
// each send instead would read the process CPU clock twice per iteration, which
// costs about as much as the poll itself.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>

#include "bench/micro/bench_datagrams.h"
#include "telemetry/gauge_receiver.h"
#include "tests/support/udp_sender.h"

namespace {

struct LoopbackReceiver {
    CAsyncSocket socket;
    std::uint16_t port = 0;

    bool Open() {
        std::u16string address;
        unsigned int boundPort = 0;
        if (!OpenGaugeReceiver(socket, 0) || !socket.GetSockName(address, boundPort)) {
            return false;
        }
        port = static_cast<std::uint16_t>(boundPort);
        return true;
    }

    // Empties the queue; yields how many datagrams it held.
    std::int64_t Drain() {
        std::u16string address;
        unsigned int senderPort = 0;
        std::int64_t drained = 0;
        while (PollGaugePacket(socket, address, senderPort).has_value()) {
            ++drained;
        }
        return drained;
    }
};

void BM_PollNothingWaiting(benchmark::State& state) {
    LoopbackReceiver receiver;
    if (!receiver.Open()) {
        state.SkipWithError("cannot open a loopback receiver");
        return;
    }
    std::u16string senderAddress;
    unsigned int senderPort = 0;
    for (auto _ : state) {
        std::optional<GaugePacket> packet =
            PollGaugePacket(receiver.socket, senderAddress, senderPort);
        benchmark::DoNotOptimize(packet);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PollNothingWaiting);

// Loopback delivery normally completes inside sendto, so each poll finds the
// datagram just sent; "empty_polls" shows the share of polls that did not.
void BM_SendAndPoll(benchmark::State& state) {
    const BenchDatagrams& set = SharedBenchDatagrams();
    LoopbackReceiver receiver;
    UdpSender sender;
    if (!receiver.Open() || !sender.IsOpen()) {
        state.SkipWithError("cannot open loopback sockets");
        return;
    }
    std::u16string senderAddress;
    unsigned int senderPort = 0;
    std::int64_t emptyPolls = 0;
    std::size_t index = 0;
    for (auto _ : state) {
        if (!sender.SendTo(receiver.port, set.datagrams[index])) {
            state.SkipWithError("sendto failed");
            break;
        }
        std::optional<GaugePacket> packet =
            PollGaugePacket(receiver.socket, senderAddress, senderPort);
        emptyPolls += packet.has_value() ? 0 : 1;
        benchmark::DoNotOptimize(packet);
        index = BenchDatagrams::NextIndex(index);
    }
    receiver.Drain();
    state.SetItemsProcessed(state.iterations());
    state.counters["empty_polls"] =
        benchmark::Counter(static_cast<double>(emptyPolls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SendAndPoll);

// The queue must be emptied now and then or the kernel would start dropping, a
// cheaper path than delivery. The timer is paused once per batch, which adds a
// sixty-fourth of a pause to each send. "lost" counts datagrams the drain missed.
void BM_SendOnly(benchmark::State& state) {
    constexpr std::int64_t kBatch = 64;  // well under the default receive buffer
    const BenchDatagrams& set = SharedBenchDatagrams();
    LoopbackReceiver receiver;
    UdpSender sender;
    if (!receiver.Open() || !sender.IsOpen()) {
        state.SkipWithError("cannot open loopback sockets");
        return;
    }
    std::int64_t queued = 0;
    std::int64_t lost = 0;
    std::size_t index = 0;
    for (auto _ : state) {
        if (!sender.SendTo(receiver.port, set.datagrams[index])) {
            state.SkipWithError("sendto failed");
            break;
        }
        index = BenchDatagrams::NextIndex(index);
        if (++queued == kBatch) {
            state.PauseTiming();
            lost += queued - receiver.Drain();
            queued = 0;
            state.ResumeTiming();
        }
    }
    lost += queued - receiver.Drain();
    state.SetItemsProcessed(state.iterations());
    state.counters["lost"] = static_cast<double>(lost);
}
BENCHMARK(BM_SendOnly);

}  // namespace
