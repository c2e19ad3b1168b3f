// The control-surface points on one thread and on two: a FORCE-only run of
// examples/hemicsf (the held hemisphere of radius 1, 256 low-order panels,
// water depth 5, periods 2, 2.5 and 3 s, two headings) inside the cylinder
// of radius 2 and depth 2 that the program makes, its sub-panels of 0.15
// (their points), drift through it (option 9).  The POTEN stage runs
// once, before the timings.
//   BM_csf_run: the whole FORCE-only run.  Argument: threads.
// Counters: ratio, the time over that of the run on one thread; cpu, the
// processor time of the program's threads over that of the run on one
// thread (2 threads should take at most 1.15 of it: the threads that sum
// neighbouring points do not share their memory).  Give the program the
// cores free of other work: taskset -c 4-7 build/bench/bench_csfpt_threads
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/forceonly.hpp"
#include "bench/mainrun.hpp"
#include "bench/workdir.hpp"
#include "common/threads.hpp"

namespace {

using namespace zorva;

std::string text(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::filesystem::path inputs() {
    static const bench::WorkDir dir("zorva_bench_csf");
    static const std::filesystem::path folder = std::filesystem::current_path() / "hemicsf";
    static const bool made = [] {
        const std::filesystem::path src = ZORVA_BENCH_SOURCE "/examples/hemicsf";
        std::filesystem::create_directories(folder);
        for (const char* f : {"hemi.pot", "hemi.gdf", "hemi.frc", "fnames.zrv"})
            std::filesystem::copy_file(src / f, folder / f);
        std::string csf = text(src / "kinds/cylinder.csf");
        const std::string size = " 0  0  0.25          NPATCSF";
        const std::size_t at = csf.find(size);
        if (at == std::string::npos) return false;
        csf.replace(at, size.size(), " 0  0  0.15          NPATCSF");
        bench::put(folder / "hemi.csf", csf);
        bench::put(folder / "hemi.cfg", "ILOWHI=0\nIPOTEN=1\nIFORCE=0\nICTRSURF=1\n");
        if (!bench::run_in(folder)) return false;
        bench::put(folder / "hemi.cfg", "ILOWHI=0\nIPOTEN=0\nIFORCE=1\nICTRSURF=1\n");
        return true;
    }();
    return made ? folder : std::filesystem::path();
}

void BM_csf_run(benchmark::State& state) { bench::runs_on_threads(state, inputs()); }

}  // namespace

BENCHMARK(BM_csf_run)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
