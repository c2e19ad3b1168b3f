// The whole program on the control-surface examples (examples/hemicsf and
// examples/boxcsf): the control-surface drift beside momentum conservation
// and pressure integration, and the box's control surface given in every
// kind of file (examples/boxcsf/kinds).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "common/channels.hpp"
#include "common/threads.hpp"
#include "main/drivers/mainprog.hpp"
#include "tests/drivers/fixture.hpp"

namespace zorva {
namespace {

using test::drift_records;
using test::DriverTest;
using Records = std::map<std::pair<int, int>, std::complex<double>>;

class CsfExamples : public DriverTest {
protected:
    // The example's files, then the whole program; the records of the
    // momentum, pressure and control-surface drift files of the first
    // period (2 s).  With `csf`, the control-surface file of that name in
    // kinds/ takes the place of the example's, and the FORCE stage runs
    // alone on the .p2f file of the run before.  With `zcg` set, it takes
    // the place of the force control file's ZCG.
    std::string zcg;
    struct Run {
        Records mom, pi, cs;
    };
    Run run(const std::string& dir, const std::string& base, const std::string& csf = "") {
        for (const auto& e : std::filesystem::directory_iterator(test::source_path("examples/" + dir)))
            if (e.is_regular_file() && (csf.empty() || e.path().extension() != ".p2f")) std::filesystem::copy_file(e.path(), e.path().filename(),
                                                                std::filesystem::copy_options::overwrite_existing);
        if (!csf.empty())
            std::filesystem::copy_file(test::source_path("examples/" + dir + "/kinds/" + csf), base + ".csf",
                                       std::filesystem::copy_options::overwrite_existing);
        for (const char* e : {".out", ".8", ".9", ".9c", ".4", ".hst"}) std::remove((base + e).c_str());
        if (!zcg.empty()) {
            std::string frc = read_file(base + ".frc");
            const std::size_t end = frc.find("ZCG"), start = frc.rfind('\n', end) + 1;
            EXPECT_NE(end, std::string::npos) << frc;
            frc.replace(start, end - start, " " + zcg + "   ");
            write_file(base + ".frc", frc);
        }
        if (!csf.empty()) {
            std::string cfg = read_file(base + ".cfg");
            cfg.replace(cfg.find("IPOTEN=1"), 8, "IPOTEN=0");
            write_file(base + ".cfg", cfg);
        }
        chan::reset();
        chan::set_keyboard(&keyboard);
        chan::set_screen(&screen);
        fresh();
        EXPECT_EQ(MAIN(), 0);
        EXPECT_NE(screen.str().find("ZORVA run completed"), std::string::npos);
        auto first = [](const std::vector<std::string>& lines) {
            std::vector<std::string> out;
            for (const auto& l : lines)
                if (l.rfind("  0.200000E+01", 0) == 0) out.push_back(l);
            return drift_records(out);
        };
        return {first(read_lines(base + ".8")), first(read_lines(base + ".9")), first(read_lines(base + ".9c"))};
    }
};

// Hemisphere held in water of depth 5 (32 x 8 panels), control surface a
// cylinder of radius 2: within the few percent of its panels of the other
// two methods, at both headings.
TEST_F(CsfExamples, HemisphereHeld) {
    const Run r = run("hemicsf", "hemi");
    ASSERT_EQ(r.cs.size(), 18u);
    for (int b : {0, 45}) {
        SCOPED_TRACE(b);
        EXPECT_NEAR(r.cs.at({b, 1}).real() / r.mom.at({b, 1}).real(), 1.0, 0.08);
        EXPECT_NEAR(r.cs.at({b, 2}).real(), r.mom.at({b, 2}).real(), 0.08 * r.mom.at({b, 1}).real());
        EXPECT_NEAR(r.cs.at({b, 3}).real() / r.pi.at({b, 3}).real(), 1.0, 0.08);
        EXPECT_NEAR(r.cs.at({b, 6}).real(), 0.0, 1e-5);
    }
}

// The same hemisphere inside the built-in cylinder of radius 2 and depth 2
// (kinds/cylinder.csf: wall, bottom and the free surface out from the
// body's waterline made by the program).  Along the waves it gives the
// drift of the hand-panelled faceted surface within 2 %; the vertical drift
// that of pressure integration within 2 % (the exact cylinder does better
// there than the faceted one).  Both surfaces stay 5 % from the momentum
// drift on this body of 32 x 8 panels: the source field of its panels is
// that far from the far field.
TEST_F(CsfExamples, HemisphereInBuiltInCylinder) {
    const Run hand = run("hemicsf", "hemi");
    const Run r = run("hemicsf", "hemi", "cylinder.csf");
    ASSERT_EQ(r.cs.size(), 18u) << screen.str();
    for (int b : {0, 45}) {
        SCOPED_TRACE(b);
        const double ref = r.mom.at({b, 1}).real();
        EXPECT_NEAR(r.cs.at({b, 1}).real() / hand.cs.at({b, 1}).real(), 1.0, 0.02);
        EXPECT_NEAR(r.cs.at({b, 1}).real() / ref, 1.0, 0.06);
        EXPECT_NEAR(r.cs.at({b, 1}).real() / ref, hand.cs.at({b, 1}).real() / ref, 0.02);
        EXPECT_NEAR(r.cs.at({b, 2}).real(), hand.cs.at({b, 2}).real(), 0.02 * ref);
        EXPECT_NEAR(r.cs.at({b, 3}).real() / r.pi.at({b, 3}).real(), 1.0, 0.02);
        EXPECT_NEAR(r.cs.at({b, 6}).real(), 0.0, 1e-5);
    }
}

// The floating box: its control surface as flat patches (box.csf), as
// low-order panels, as B-spline patches (the same surface) and its walls
// and bottom from the user routine.  The horizontal drift is the momentum flux through
// any surface round the body; the flat and B-spline patches place the same
// points.  The bounds were taken with the centre of gravity at the
// waterline, where the box is near its pitch resonance at 2 s.
TEST_F(CsfExamples, BoxInEveryKind) {
    zcg = "0.0";
    const Run flat = run("boxcsf", "box");
    ASSERT_EQ(flat.cs.size(), 18u);
    for (const char* k : {"panels.csf", "bspline.csf", "user.csf"}) {
        SCOPED_TRACE(k);
        const Run r = run("boxcsf", "box", k);
        ASSERT_EQ(r.cs.size(), 18u);
        for (int b : {0, 45})
            for (int l : {1, 2}) {
                const double ref = flat.cs.at({b, 1}).real();
                EXPECT_NEAR(r.cs.at({b, l}).real(), flat.cs.at({b, l}).real(), 0.005 * ref) << b << ' ' << l;
            }
        if (std::string(k) == "bspline.csf") {
            for (const auto& [key, v] : flat.cs) EXPECT_NEAR(std::abs(r.cs.at(key) - v), 0.0, 1e-5 * (1 + std::abs(v)));
        }
    }
    // Against momentum conservation: the coarse body panels (0.25) leave the
    // source field a tenth off the far field.
    for (int b : {0, 45}) EXPECT_NEAR(flat.cs.at({b, 1}).real() / flat.mom.at({b, 1}).real(), 1.0, 0.15);
}

// The control-surface points are summed on the run's threads, each point
// apart from its neighbours: the drift through the surface is the same bit
// for bit on one thread and on three, in the low-order method (hemicsf)
// and the higher-order one (hoboxmodel).
TEST_F(CsfExamples, DriftTheSameOnAnyThreadCount) {
    const int saved = thr::count();
    for (const auto& [dir, base] : {std::pair<std::string, std::string>{"hemicsf", "hemi"}, {"hoboxmodel", "boxm"}}) {
        SCOPED_TRACE(dir);
        std::string text[2];
        for (int k = 0; k < 2; ++k) {
            thr::set_count(k == 0 ? 1 : 3);
            std::remove((base + ".p2f").c_str());
            run(dir, base);
            text[k] = read_file(base + ".9c");
        }
        EXPECT_FALSE(text[0].empty());
        EXPECT_TRUE(text[0] == text[1]);
    }
    thr::set_count(saved);
}

}  // namespace
}  // namespace zorva
