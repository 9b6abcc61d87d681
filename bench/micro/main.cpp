// Runs the micro-benchmarks, then prints the figures that compare them: each is
// computed from this run's CPU times, so it holds for this machine and build.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>

#include "bench/micro/bench_datagrams.h"
#include "bench/micro/ratio_reporter.h"
#include "readout/gauge_readout.h"
#include "tests/support/c_locale_printf.h"

namespace {

// The formatter and the snprintf reference must write the same texts for the
// set, or the ratio would compare different work.
bool ReferenceMatchesReadout(const BenchDatagrams& set) {
    // cLocale stays alive for the whole loop, so every reference text is written under it.
    const ScopedCLocale cLocale;
    for (std::size_t i = 0; i < set.packets.size(); ++i) {
        // The check stops at the first datagram that differs and reports its index.
        if (PrintfReadoutTexts(set.packets[i]) != FormatGaugeReadout(set.packets[i]).Texts) {
            std::fprintf(stderr, "datagram %zu: the readout and the snprintf reference differ\n",
                         i);
            return false;
        }
    }
    return true;
}

void PrintRatio(const RatioReporter& reporter, const char* label, const char* numerator,
                const char* denominator) {
    const auto top = reporter.CpuSecondsPerIteration(numerator);
    const auto bottom = reporter.CpuSecondsPerIteration(denominator);
    if (top && bottom) {
        // A ratio of 2.00 means the numerator took twice the CPU time per iteration of the
        // denominator.
        std::printf("%s = %.2f\n", label, *top / *bottom);
    } else {
        std::printf("%s: not measured (run %s and %s)\n", label, numerator, denominator);
    }
}

void PrintDifference(const RatioReporter& reporter, const char* label, const char* minuend,
                     const char* subtrahend) {
    const auto whole = reporter.CpuSecondsPerIteration(minuend);
    const auto part = reporter.CpuSecondsPerIteration(subtrahend);
    if (whole && part) {
        // Seconds are turned into nanoseconds: 1.5e-6 s minus 1.0e-6 s prints 500 ns.
        std::printf("%s = %.0f ns\n", label, (*whole - *part) * 1e9);
    } else {
        std::printf("%s: not measured (run %s and %s)\n", label, minuend, subtrahend);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Arguments that the library did not consume end the run with status 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // The check runs before any timing, so a mismatch prints no figures at all.
    if (!ReferenceMatchesReadout(SharedBenchDatagrams())) {
        return 1;
    }
    // Colour is used only when stdout is a terminal, so redirected output carries no escape codes.
    RatioReporter reporter(isatty(STDOUT_FILENO) != 0 ? benchmark::ConsoleReporter::OO_Color
                                                      : benchmark::ConsoleReporter::OO_None);
    // The reporter collects CPU times as runs finish; the figures below read them only after all
    // benchmarks are done.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n");
    // A figure whose benchmarks were filtered out or skipped prints "not measured" instead of a
    // value.
    PrintRatio(reporter, "decode+format / snprintf reference", "BM_DecodeAndFormat",
               "BM_SnprintfReference");
    PrintRatio(reporter, "format / snprintf reference", "BM_Format", "BM_SnprintfReference");
    PrintDifference(reporter, "poll with one datagram waiting (send+poll - send)", "BM_SendAndPoll",
                    "BM_SendOnly");
    return 0;
}
