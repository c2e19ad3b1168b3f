// The check of the field points against the bodies (on a hull, inside a
// body) beside the FORCE-only run that it belongs to.  The floating
// hemisphere of radius 1 in deep water, periods 6 s and 8 s, two headings:
// low-order panels (N of them, 64 round the body) or the exact geometry as
// 4 higher-order patches of 4 x 4 spline panels (N = 0).  10,000 field
// points fill the body's box [-1, 1] x [-1, 1] x [-1, 0] (25 x 25 x 16, about
// half of them inside the body); option 6 only.  The POTEN stage runs once
// per input set, before the timings.
//   BM_force_run: the whole FORCE-only run (IPOTEN=0), the check included.
//   BM_inside: the check alone (FPINSIDE), on the data the run left.
// Arguments: N, threads (0: the run's own choice).  The counter share of
// BM_inside is its time over that of BM_force_run with the same arguments.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "bench/forceonly.hpp"
#include "bench/mainrun.hpp"
#include "bench/workdir.hpp"
#include "common/threads.hpp"
#include "force/fieldpt.hpp"

namespace {

using namespace zorva;

std::string frc() {
    std::ostringstream f;
    f << "Hemisphere radius 1: field points in the body's box\n 0 0 0 0 0 1 0 0 0    IOPTN(1..9)\n 0.00  ZCG\n"
         " 0.50 0. 0.  0. 0.50 0.  0. 0. 0.50    XPRDCT\n 0  NBETAH\n 10000  NFIELD\n";
    for (int k = 0; k < 16; ++k)
        for (int j = 0; j < 25; ++j)
            for (int i = 0; i < 25; ++i)
                f << -1.0 + 2.0 * (i + 0.5) / 25 << ' ' << -1.0 + 2.0 * (j + 0.5) / 25 << ' '
                  << -(k + 0.5) / 16 << '\n';
    return f.str();
}

// The FORCE-only input set of N panels (0: higher order), its .p2f made
// once; empty when it cannot be made.
std::filesystem::path inputs(int n) {
    static const bench::WorkDir dir("zorva_bench_inside");
    static const std::filesystem::path base = std::filesystem::current_path();
    static std::map<int, std::filesystem::path> made;
    auto it = made.find(n);
    if (it != made.end()) return it->second;
    const auto folder = base / ("hemi" + std::to_string(n));
    if (!bench::make_force_only(folder, n, frc())) return {};
    return made[n] = folder;
}

std::map<std::pair<int, int>, double> force_time;

void BM_force_run(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0)), t = static_cast<int>(state.range(1));
    const auto folder = inputs(n);
    if (folder.empty()) {
        state.SkipWithError("no input set");
        return;
    }
    thr::set_count(t);
    force_time[{n, t}] = bench::time_runs(state, [&] { return bench::run_in(folder); });
    state.counters["threads"] = thr::count();
    thr::set_count(0);
}

void BM_inside(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0)), t = static_cast<int>(state.range(1));
    const auto folder = inputs(n);
    // The data of a FORCE-only run, left in the modules.
    if (folder.empty() || !bench::run_in(folder)) {
        state.SkipWithError("no input set");
        return;
    }
    thr::set_count(t);
    double secs = 0;
    for (auto _ : state) {
        bench::run_screen().str("");
        const auto t0 = std::chrono::steady_clock::now();
        FPINSIDE();
        secs += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const double per = secs / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["threads"] = thr::count();
    if (force_time.count({n, t}) && force_time[{n, t}] > 0) state.counters["share"] = per / force_time[{n, t}];
    thr::set_count(0);
}

}  // namespace

BENCHMARK(BM_force_run)->Args({1024, 1})->Args({1024, 4})->Args({4096, 1})->Args({4096, 4})->Args({0, 1})
    ->Args({0, 4})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_inside)->Args({1024, 1})->Args({1024, 4})->Args({4096, 1})->Args({4096, 4})->Args({0, 1})
    ->Args({0, 4})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
