// The checks of a control surface's shape, the closure check (CSFCHECK)
// and the hull check (CSFHULL), on a closed cylinder of radius 1.5 and
// depth 1 in deep water, the free surface closing it, given as low-order
// panels of size S: its wall N = 2 pi 1.5 / S round, its bottom in rings S
// wide cut 3 N / 2 round, so that the wall's and the bottom's sides along
// their seam are chords of one circle cut in different places; the _free
// runs give it a free-surface part from radius 0.75 out to the wall, rings
// S wide cut 3 N / 2 round, whose inner edge is open (no body's waterline
// to lie on).  Argument: S in thousandths; the counter faces is the panel
// count (the complexity is fitted against it), peak_MB the most heap memory
// that a check holds at once beyond what it was given.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>

#include "common/threads.hpp"
#include "ctrlsurf/csfdata.hpp"
#include "ctrlsurf/ctrlsurf.hpp"
#include "geometry/model.hpp"
#include "main/config.hpp"
#include "tests/support/modules.hpp"

// The heap in use and its most since the last reset, counted by the
// program's allocations through new and delete.
std::atomic<long long> heap_now{0}, heap_peak{0};

namespace {

// Each block carries its size ahead of the part handed out.
constexpr std::size_t HEAD = alignof(std::max_align_t);

void* take(std::size_t n) {
    void* p = std::malloc(n + HEAD);
    if (p == nullptr) return nullptr;
    *static_cast<std::size_t*>(p) = n;
    const long long now = heap_now.fetch_add(static_cast<long long>(n)) + static_cast<long long>(n);
    long long peak = heap_peak.load();
    while (now > peak && !heap_peak.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(p) + HEAD;
}

void give(void* q) {
    if (q == nullptr) return;
    void* p = static_cast<char*>(q) - HEAD;
    heap_now.fetch_sub(static_cast<long long>(*static_cast<std::size_t*>(p)));
    std::free(p);
}

}  // namespace

void* operator new(std::size_t n) {
    if (void* p = take(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return take(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return take(n); }
void operator delete(void* p) noexcept { give(p); }
void operator delete[](void* p) noexcept { give(p); }
void operator delete(void* p, std::size_t) noexcept { give(p); }
void operator delete[](void* p, std::size_t) noexcept { give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { give(p); }

namespace {

using namespace zorva;

// The peak of the heap beyond its use now, from here on.
void peak_from_here() { heap_peak.store(heap_now.load()); }
double peak_mb(long long base) { return static_cast<double>(heap_peak.load() - base) / (1024.0 * 1024.0); }

void face(csf::Outline& O, const double (&q)[4][3]) {
    for (const auto& v : q)
        for (double x : v) O.v.push_back(static_cast<float>(x));
    O.file.push_back(0);
    O.item.push_back(static_cast<int>(O.item.size()) + 1);
    O.copy.push_back(0);
    O.nsub += 1.0;
}

csf::Outline cylinder(double s, bool free) {
    constexpr double PI = 3.14159265358979, R = 1.5, D = 1.0;
    const int n = static_cast<int>(std::ceil(2 * PI * R / s)), m = static_cast<int>(std::ceil(D / s));
    const int nb = 3 * n / 2, k = static_cast<int>(std::ceil(R / s));
    csf::Outline O;
    O.files = {"cylinder.csf"};
    O.patches = {0};
    auto at = [](double r, double t, double z, double (&x)[3]) {
        x[0] = r * std::cos(t), x[1] = r * std::sin(t), x[2] = z;
    };
    double q[4][3];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j) {
            const double t1 = 2 * PI * i / n, t2 = 2 * PI * (i + 1) / n, z1 = -D * j / m, z2 = -D * (j + 1) / m;
            at(R, t2, z1, q[0]), at(R, t1, z1, q[1]), at(R, t1, z2, q[2]), at(R, t2, z2, q[3]);
            face(O, q);
        }
    for (int i = 0; i < nb; ++i)
        for (int j = 0; j < k; ++j) {
            const double t1 = 2 * PI * i / nb, t2 = 2 * PI * (i + 1) / nb, r1 = R * j / k, r2 = R * (j + 1) / k;
            at(r1, t1, -D, q[0]), at(r1, t2, -D, q[1]), at(r2, t2, -D, q[2]), at(r2, t1, -D, q[3]);
            face(O, q);
        }
    for (int i = 0; free && i < nb; ++i)
        for (int j = 0; j < (k + 1) / 2; ++j) {
            const double t1 = 2 * PI * i / nb, t2 = 2 * PI * (i + 1) / nb;
            const double r1 = R / 2 + R / 2 * j / ((k + 1) / 2), r2 = R / 2 + R / 2 * (j + 1) / ((k + 1) / 2);
            at(r1, t2, 0, q[0]), at(r1, t1, 0, q[1]), at(r2, t1, 0, q[2]), at(r2, t2, 0, q[3]);
            face(O, q);
        }
    return O;
}

// The model of one body, unit length 1, in water 1 deep, holding no panels,
// at the origin unturned.
void one_body() {
    test::reset_modules();
    cfg::NBODY = 1;
    cfg::XBODY.allocate(4, 1);
    model::ULEN.allocate(1);
    model::ULEN(1) = 1.0f;
    model::HBOT = -1.0f;
    model::ULENI = 1.0f;
    model::CSPHIB.allocate(2, 1);
    model::CSPHIB(1, 1) = 1.0f;
    csf::ISCSF.allocate(2, 1);
}

// STATE's runs of CHECK (the outline, and IERR that it sets to refuse the
// surface) on the closed cylinder of the benchmark's sub-panel size; the
// counters give its faces and the most heap a run holds beyond its inputs.
template <class Check>
void check_runs(benchmark::State& state, Check check, bool free = false) {
    const csf::Outline O = cylinder(static_cast<double>(state.range(0)) / 1000.0, free);
    double peak = 0.0;
    for (auto _ : state) {
        int ierr = 0;
        const long long base = heap_now.load();
        peak_from_here();
        check(O, ierr);
        peak = std::max(peak, peak_mb(base));
        if (ierr != 0) {
            state.SkipWithError("the closed cylinder refused");
            break;
        }
    }
    state.counters["faces"] = O.nf();
    state.counters["peak_MB"] = peak;
    state.counters["threads"] = thr::count();
    state.SetComplexityN(O.nf());
    test::reset_modules();
}

void csfcheck_runs(benchmark::State& state, bool free) {
    one_body();
    check_runs(
        state,
        [](const csf::Outline& O, int& ierr) {
            bool onbed = false;
            CSFCHECK(1, O, 0.0, onbed, ierr);
        },
        free);
}

// The hull check builds the closed surface's tree of boxes and its
// triangles, and joins the free-surface part's sides into lines; the model
// holds no body's panels, so no hull point is judged.
void csfhull_runs(benchmark::State& state, bool free) {
    one_body();
    check_runs(state, [](const csf::Outline& O, int& ierr) { CSFHULL(1, "cylinder.csf", O, ierr); }, free);
}

void BM_csfcheck(benchmark::State& state) { csfcheck_runs(state, false); }
void BM_csfhull(benchmark::State& state) { csfhull_runs(state, false); }
void BM_csfcheck_free(benchmark::State& state) { csfcheck_runs(state, true); }
void BM_csfhull_free(benchmark::State& state) { csfhull_runs(state, true); }

BENCHMARK(BM_csfcheck)->Arg(80)->Arg(40)->Arg(20)->Arg(10)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_csfhull)->Arg(80)->Arg(40)->Arg(20)->Arg(10)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_csfcheck_free)->Arg(80)->Arg(40)->Arg(20)->Arg(10)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_csfhull_free)->Arg(80)->Arg(40)->Arg(20)->Arg(10)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
