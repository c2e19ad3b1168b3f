// The warning of the files left at a run's start, with 594 new results of
// refused commits listed (every temporary name of six outputs but the
// first taken): each list read once, whatever the number of files.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "bench/workdir.hpp"
#include "common/channels.hpp"
#include "main/fnames.hpp"
#include "main/runlog.hpp"

namespace {

void BM_warnstale(benchmark::State& state) {
    zorva::bench::WorkDir work("zorvabench_keptwarn");
    std::filesystem::create_directory("res");
    struct stat sb;
    ::stat("res", &sb);
    std::ostringstream list;
    list << "ZORVA kept results 2\n";
    int n = 0;
    for (const char* o : {"box.out", "box.hst", "box.1", "box.2", "box.3", "box.4"})
        for (int k = 2; k <= 100; ++k, ++n) {
            const std::string t = "res/" + std::string(o) + ".zrvtmp" + std::to_string(k);
            std::ofstream(t) << "new " << o << ' ' << k << '\n';
            list << "in " << sb.st_dev << ' ' << sb.st_ino << "\nkept \"res/" << o << "\" \"" << t << "\"\n";
        }
    list << "end " << n << '\n';
    std::ofstream("zorva.zrvtmpk") << list.str();
    ::chmod("zorva.zrvtmpk", 0600);
    std::ofstream("fnames.zrv") << "res/box.pot\n";
    std::ostringstream screen;
    for (auto _ : state) {
        zorva::chan::reset();
        zorva::chan::set_screen(&screen);
        zorva::fnames::reset();
        screen.str("");
        zorva::WARNSTALE();
        benchmark::DoNotOptimize(screen.str().size());
    }
    zorva::chan::reset();
}

}  // namespace

BENCHMARK(BM_warnstale)->Name("WARNSTALE_594_kept")->Unit(benchmark::kMillisecond);
