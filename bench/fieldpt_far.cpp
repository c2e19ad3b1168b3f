// The field points far from the body on one thread and on two: a FORCE-only
// run of the floating hemisphere of radius 1 (4,096 low-order panels, 64
// round the body) in deep water, periods 6 s and 8 s, two headings, with
// 10,000 field points 3 to 6 from its hull (option 6 only): 25 distances
// from the centre, 4 to 7, times 40 azimuths times 10 polar angles below
// the free surface.  The POTEN stage runs once, before the timings.
//   BM_far_run: the whole FORCE-only run.  Argument: threads.
// The counter ratio is the time over that of the run on one thread (2
// threads should take at most 0.6 of it).  Give the program the cores
// free of other work: taskset -c 4-7 build/bench/bench_fieldpt_far
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include "bench/forceonly.hpp"
#include "bench/mainrun.hpp"
#include "bench/workdir.hpp"
#include "common/threads.hpp"

namespace {

using namespace zorva;

std::string frc() {
    std::ostringstream f;
    f << "Hemisphere radius 1: field points 3 to 6 from its hull\n 0 0 0 0 0 1 0 0 0    IOPTN(1..9)\n 0.00  ZCG\n"
         " 0.50 0. 0.  0. 0.50 0.  0. 0. 0.50    XPRDCT\n 0  NBETAH\n 10000  NFIELD\n";
    const double pi = std::acos(-1.0);
    for (int a = 0; a < 25; ++a)
        for (int b = 0; b < 40; ++b)
            for (int c = 0; c < 10; ++c) {
                const double r = 4.0 + 3.0 * (a + 0.5) / 25, th = 2.0 * pi * (b + 0.5) / 40,
                             ph = 0.5 * pi * (c + 0.5) / 10;
                f << r * std::sin(ph) * std::cos(th) << ' ' << r * std::sin(ph) * std::sin(th) << ' '
                  << -r * std::cos(ph) << '\n';
            }
    return f.str();
}

std::filesystem::path inputs() {
    static const bench::WorkDir dir("zorva_bench_far");
    static const std::filesystem::path folder = std::filesystem::current_path() / "hemi4096";
    static const bool made = bench::make_force_only(folder, 4096, frc());
    return made ? folder : std::filesystem::path();
}

void BM_far_run(benchmark::State& state) { bench::runs_on_threads(state, inputs()); }

}  // namespace

BENCHMARK(BM_far_run)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
