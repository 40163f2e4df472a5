// The first run of a hot path in a fresh process, beside the warm mean. A user
// runs a clustering, a map or an analysis once per command, so what they wait
// for is the run that meets untouched memory, an idle thread pool and cold
// caches, not the tenth run of a loop.
//
// timedRuns times the first run of the body in the process on the wall clock,
// inside the benchmark's own loop, and puts it on the benchmark as the counter
// first_ms: a process told to run one iteration reports that same cold run as
// its time. Only the first benchmark a process runs can carry the counter, so
// give each hot path its own process (--benchmark_filter=<one benchmark>).
// Within one benchmark Google Benchmark starts every run at one iteration and
// grows the count; a later run with one iteration belongs to another benchmark
// (or to a repetition, which then goes without the counter).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <type_traits>

namespace bench {

namespace detail {

struct FirstRun {
    bool taken = false;
    const void* owner = nullptr;  // the body that took it, while its benchmark runs
    double milliseconds = 0;
};

inline FirstRun& firstRun() {
    static FirstRun run;
    return run;
}

// One address per body type: every benchmark function has its own lambda.
template <class Body>
inline constexpr char kBodyTag = 0;

}  // namespace detail

template <class Body>
void timedRuns(benchmark::State& state, Body&& body) {
    detail::FirstRun& first = detail::firstRun();
    const void* tag = &detail::kBodyTag<std::decay_t<Body>>;
    bool timeThisOne = false;
    if (!first.taken) {
        first.taken = true;
        first.owner = tag;
        timeThisOne = true;
    } else if (first.owner != tag || state.max_iterations == 1) {
        first.owner = nullptr;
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
    if (first.owner == tag) state.counters["first_ms"] = first.milliseconds;
}

}  // namespace bench
