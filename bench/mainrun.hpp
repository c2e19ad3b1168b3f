// Whole runs of the program for a benchmark: MAIN in the working folder
// with an empty keyboard and its screen kept in memory, the program's
// modules and the channel table reset first; and the mean time of such runs.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <sstream>

#include "common/channels.hpp"
#include "main/drivers/mainprog.hpp"
#include "tests/support/modules.hpp"

namespace zorva::bench {

// The screen of the runs.
inline std::ostringstream& run_screen() {
    static std::ostringstream screen;
    return screen;
}

// One run of the program in the working folder; whether it completed.
inline bool run_main() {
    static std::istringstream keyboard;
    keyboard.clear();
    run_screen().str("");
    chan::reset();
    chan::set_keyboard(&keyboard);
    chan::set_screen(&run_screen());
    test::reset_modules();
    return MAIN() == 0;
}

// The mean time in seconds of STATE's iterations of RUN, a run that says
// whether it completed; the first that fails ends them with an error.
template <class Run>
double time_runs(benchmark::State& state, Run run) {
    double secs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!run()) {
            state.SkipWithError("the run failed");
            break;
        }
        secs += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    return secs / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

}  // namespace zorva::bench
