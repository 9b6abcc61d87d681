/*
 * Records the CPU seconds per iteration of each benchmark function as each batch of runs is
 * reported, keeping repetitions and the library's median apart. It later answers with a median:
 * the library's own if present, otherwise one computed from the repetitions.
 */
#include "bench/micro/ratio_reporter.h"

#include <algorithm>

namespace {

double CpuSecondsOf(const benchmark::BenchmarkReporter::Run& run) {
    // Accumulated CPU time divided by iterations: 0.2 s over 1e6 iterations gives 2e-7 s.
    return run.cpu_accumulated_time / static_cast<double>(run.iterations);
}

// Newer Google Benchmark releases replaced Run::error_occurred with Run::skipped.
template <typename BenchmarkRun>
bool DidNotRun(const BenchmarkRun& run) {
    if constexpr (requires { run.skipped; }) {
        // A value-initialised skipped is the state of a run that was not skipped.
        return run.skipped != decltype(run.skipped){};
    } else {
        return run.error_occurred;
    }
}

}  // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& reports) {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
        // Failed, skipped and empty runs are left out, which also avoids dividing by zero
        // iterations.
        if (DidNotRun(run) || run.iterations <= 0) {
            continue;
        }
        // Runs are keyed by function name, so runs of one benchmark with different arguments share
        // one entry.
        Samples& samples = m_samples[run.run_name.function_name];
        if (run.run_type == Run::RT_Iteration) {
            samples.repetitions.push_back(CpuSecondsOf(run));
        } else if (run.aggregate_name == "median") {
            samples.median = CpuSecondsOf(run);
        }
    }
}

std::optional<double> RatioReporter::CpuSecondsPerIteration(std::string_view name) const {
    const auto found = m_samples.find(name);
    if (found == m_samples.end()) {
        return std::nullopt;
    }
    const Samples& samples = found->second;
    if (samples.median || samples.repetitions.empty()) {
        return samples.median;
    }
    std::vector<double> sorted = samples.repetitions;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t middle = sorted.size() / 2;
    // An even count averages the two middle values, so {1, 2, 3, 4} gives 2.5.
    return sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}
