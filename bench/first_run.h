// The first run of a hot path in a fresh process, beside the warm mean. A user
// runs a clustering, a map or an analysis once per command, so what they wait
// for is the run that meets untouched memory, an idle thread pool and cold
// caches, not the tenth run of a loop.
//
// timedRuns times the first run of the body in the process on the wall clock,
// inside the benchmark's own loop, and puts it on the benchmark as the counter
// first_ms: a process told to run one iteration reports that same cold run as
// its time. The counter belongs to the first benchmark in the process that
// calls timedRuns. A benchmark run before it that does not call timedRuns
// leaves the counter to it but warms the thread pool, the heap and the caches
// first, so its first_ms is no cold run any more: give each hot path its own
// process (--benchmark_filter=<one benchmark>).
// Within one benchmark Google Benchmark starts every run at one iteration and
// grows the count; a later run with one iteration belongs to another benchmark
// (or to a repetition, which then goes without the counter).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

namespace bench {

namespace detail {

struct FirstRun {
    bool taken = false;
    bool carrying = false;  // while the benchmark that took it runs
    double milliseconds = 0;
};

inline FirstRun& firstRun() {
    static FirstRun run;
    return run;
}

}  // namespace detail

template <class Body>
void timedRuns(benchmark::State& state, Body&& body) {
    detail::FirstRun& first = detail::firstRun();
    bool timeThisOne = false;
    if (!first.taken) {
        first.taken = true;
        first.carrying = true;
        timeThisOne = true;
    } else if (state.max_iterations == 1) {
        first.carrying = false;
    }
    for (auto _ : state) {
        if (!timeThisOne) {
            body();
            continue;
        }
        const auto start = std::chrono::steady_clock::now();
        body();
        first.milliseconds =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        timeThisOne = false;
    }
    if (first.carrying) state.counters["first_ms"] = first.milliseconds;
}

}  // namespace bench
