// FORCE-only input sets of the field-point benchmarks: the floating
// hemisphere of radius 1 in deep water, periods 6 s and 8 s, two headings,
// low-order panels (N of them, 64 round the body) or the exact geometry as
// 4 higher-order patches of 4 x 4 spline panels (N = 0), with a force
// control file of the caller's; the POTEN stage run once when the set is
// made, the configuration then asking for the FORCE stage alone.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/mainrun.hpp"
#include "common/threads.hpp"

namespace zorva::bench {

inline void put(const std::filesystem::path& name, const std::string& text) { std::ofstream(name) << text; }

// One run of the program in FOLDER, without the outputs of the run before
// (its inputs, control surfaces among them, and the .p2f file kept);
// whether it completed.
inline bool run_in(const std::filesystem::path& folder) {
    std::filesystem::current_path(folder);
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string ext = e.path().extension().string();
        if (ext != ".cfg" && ext != ".pot" && ext != ".gdf" && ext != ".spl" && ext != ".frc" && ext != ".zrv" &&
            ext != ".p2f" && ext != ".csf")
            std::filesystem::remove(e.path());
    }
    return run_main();
}

// The input set of N panels with the force control file text FRC, made in
// FOLDER; whether it could be made.
inline bool make_force_only(const std::filesystem::path& folder, int n, const std::string& frc) {
    if (n > 0) {
        const std::string cmd = "python3 '" ZORVA_BENCH_SOURCE "/tools/threadspeed.py' make '" + folder.string() +
                                "' --round 64 --down " + std::to_string(n / 64) + " > /dev/null";
        if (n % 64 != 0 || std::system(cmd.c_str()) != 0) return false;
        put(folder / "hemi.cfg", "ILOWHI=0\nIPOTEN=1\nIFORCE=0\n");
    } else {
        std::filesystem::create_directories(folder);
        put(folder / "hemi.pot", "H\n 0\n 0\n 0. 0. 0. 0. 0.\n 0 0 0\n 1 1\n 1 1 1 1 1 1\n 2\n 6. 8.\n 2\n 0. 45.\n");
        put(folder / "hemi.gdf", "H\n1. 9.80665\n0 0\n4 3\n1\nHEMISPHERE 1.0\n");
        std::string spl = "S\n";
        for (int p = 0; p < 4; ++p) spl += "4 4\n3 3\n2 2\n4 4\n";
        put(folder / "hemi.spl", spl);
        put(folder / "hemi.cfg", "ILOWHI=1\nIPOTEN=1\nIFORCE=0\n");
    }
    put(folder / "fnames.zrv", "hemi.cfg\nhemi.pot\nhemi.gdf\nhemi.frc\n");
    put(folder / "hemi.frc", frc);
    if (!run_in(folder)) return false;
    put(folder / "hemi.cfg", std::string(n > 0 ? "ILOWHI=0" : "ILOWHI=1") + "\nIPOTEN=0\nIFORCE=1\n");
    return true;
}

// The CPU time of this process so far, in seconds.
inline double cpu_seconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// STATE's runs of the input set FOLDER (none: skipped) on the thread count
// of its first argument, each timed; the counters give the threads used
// and, against the runs of the same set on one thread that the benchmark
// makes first, the wall time of a run (ratio) and the CPU time the process
// spends on it (cpu).
inline void runs_on_threads(benchmark::State& state, const std::filesystem::path& folder) {
    if (folder.empty()) {
        state.SkipWithError("no input set");
        return;
    }
    const int t = static_cast<int>(state.range(0));
    thr::set_count(t);
    const double c0 = cpu_seconds();
    const double per = time_runs(state, [&] { return run_in(folder); });
    const double cpu =
        (cpu_seconds() - c0) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    static std::map<std::filesystem::path, std::pair<double, double>> one;
    if (t == 1) one[folder] = {per, cpu};
    state.counters["threads"] = thr::count();
    if (const auto it = one.find(folder); it != one.end()) {
        if (it->second.first > 0.0) state.counters["ratio"] = per / it->second.first;
        if (it->second.second > 0.0) state.counters["cpu"] = cpu / it->second.second;
    }
    thr::set_count(0);
}

}  // namespace zorva::bench
