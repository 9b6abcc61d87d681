#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The console table, plus the CPU time per iteration of every benchmark that ran,
// so that figures can be compared within one run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    using benchmark::ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& reports) override;

    // CPU seconds per iteration of benchmark `name`: the median over repetitions,
    // or nothing if it did not run or failed.
    std::optional<double> CpuSecondsPerIteration(std::string_view name) const;

private:
    struct Samples {
        std::vector<double> repetitions;
        std::optional<double> median;  // the library's own, when it computed one
    };
    std::map<std::string, Samples, std::less<>> m_samples;
};
