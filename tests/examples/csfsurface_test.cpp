// The control surfaces of a run, as the user meets them: in a run of both
// stages a .csf file that the FORCE stage would refuse (its reader, or the
// checks of the surface's shape) stops the run before the first period is
// solved (no .p2f file), its message naming the file (and the line, or
// where an opening lies); and a surface that meets the free surface but leaves out
// the free surface between itself and the body, whose heave, roll and
// pitch drift in .9c then do not hold, is warned once per body.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/csfruns.hpp"
#include "tests/support/runfolder.hpp"
#include "tests/support/testdir.hpp"

namespace zorva::test {
namespace {

namespace fs = std::filesystem;

class CsfSurface : public TempDirTest {};

// Lines FROM to TO - 1 (from 0) of LINES, each with its end of line.
std::string joined(const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t k = from; k < to && k < lines.size(); ++k) out += lines[k] + "\n";
    return out;
}

TEST_F(CsfSurface, FaultyFileRefusedBeforeTheFirstPeriod) {
    // The surface of examples/boxcsf: lines 1 to 4, then the five flat
    // patches of the walls and the bottom (lines 5 to 9) and the four of
    // the free surface out to the box (lines 10 to 13).
    const std::vector<std::string> box = read_lines(source_path("examples/boxcsf/box.csf"));
    ASSERT_EQ(box.size(), 13u);
    const std::string head = joined(box, 0, 3);
    // Patch 2 with its third vertex 0.2 above the free surface.
    const std::string above = joined(box, 0, 5) + " -2.0 1.5 0.0   2.0 1.5 0.0   2.0 1.5 0.2   -2.0 1.5 -1.5\n" +
                              joined(box, 6, 13);
    // Patch 1 (the wall x = 2) given the other way round.
    const std::string turned =
        joined(box, 0, 4) + "  2.0 1.5 0.0   2.0 1.5 -1.5   2.0 -1.5 -1.5   2.0 -1.5 0.0\n" + joined(box, 5, 13);
    // The low-order surface of kinds/ (lines 1 to 4, then 576 panels a
    // line) without its last panel line, and with its first panel's first
    // vertex 0.1 above the free surface.
    const std::vector<std::string> low = read_lines(source_path("examples/boxcsf/kinds/panels.csf"));
    ASSERT_EQ(low.size(), 580u);
    const std::string panels = joined(low, 0, 579);
    const std::string raised =
        joined(low, 0, 4) + "  2.0 -1.125 0.1   2.0 -1.5 0.0   2.0 -1.5 -0.1875   2.0 -1.125 -0.1875\n" + joined(low, 5, 580);
    // That surface without the panels for which LEAVE holds (given the
    // mean x, y and z of its vertices), its count mended.
    auto without = [&](const std::function<bool(double, double, double, double)>& leave) {
        std::vector<std::string> kept;
        for (std::size_t k = 4; k < low.size(); ++k) {
            std::istringstream in(low[k]);
            double v[12] = {}, c[3] = {}, xmax = -1e9;
            for (int i = 0; i < 12; ++i) in >> v[i];
            for (int i = 0; i < 12; ++i) c[i % 3] += v[i] / 4;
            for (int i = 0; i < 12; i += 3) xmax = std::max(xmax, v[i]);
            if (!leave(c[0], c[1], c[2], xmax)) kept.push_back(low[k]);
        }
        return joined(low, 0, 3) + " " + std::to_string(kept.size()) + "   NPAN\n" + joined(kept, 0, kept.size());
    };
    // A wall panel 0.375 x 0.1875 at mid-depth and its twin on the
    // opposite wall: their area vectors cancel.
    const std::string twin = without([](double x, double y, double z, double) {
        return std::fabs(std::fabs(x) - 2) < 1e-9 && std::fabs(y - 0.1875) < 1e-9 && std::fabs(z + 0.84375) < 1e-9;
    });
    // The five free-surface panels of the ring next to the body's
    // waterline x = 1 from y = -0.25 to 0.375: open sides along x = 1.125
    // from y = -0.3125 to 0.46875 and the two ends, 1.0772 long.
    const std::string five = without([](double x, double y, double z, double xmax) {
        return z == 0.0 && x > 1.0 && xmax <= 1.125 && y > -0.25 && y < 0.38;
    });
    // The half x >= 0 of the box against the wall x = 0 (ISX=-1), its
    // drift through REFERENCE's cylinder closed by the free surface out to
    // the waterline, which ends on the wall; no momentum drift (option 8),
    // which walls refuse.
    std::vector<std::string> half;
    for (const std::string& l : read_lines(source_path("examples/boxcsf/box.gdf"))) {
        std::istringstream in(l);
        double v[12] = {}, cx = 0;
        for (int i = 0; i < 12 && in >> v[i]; ++i) cx += i % 3 == 0 ? v[i] / 4 : 0;
        if (in && cx > 0) half.push_back(l);
    }
    const std::string walled = "Half box against the wall x = 0\n 1.0  9.80665\n -1  0   ISX ISY\n " +
                               std::to_string(half.size()) + "   NPAN\n" + joined(half, 0, half.size());
    const std::string cylinder = "Cylinder radius 2, depth 1.5\n 1\n 0  0\n 0  0  0.25\n 2.0  1.5\n 0\n";
    const std::string frc = "Half box\n 0 0 0 1 0 0 0 0 1   IOPTN\n -0.25\n 0.35 0. 0.  0. 0.50 0.  0. 0. 0.50\n 0\n 0\n";
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // box.csf first
        const char* message;                                     // naming the file and line
        const char* file;                                        // the file refused
    } cases[] = {
        {"a patch vertex above the free surface", {{"box.csf", above}},
         " CSF vertex above free surface for patch 2: file box.csf, line 6", "box.csf"},
        {"a wall facing the other way", {{"box.csf", turned}},
         " Error: patch 1 of control surface file box.csf, body 1, faces the other way from its neighbours",
         "box.csf"},
        {"a panel above the free surface", {{"box.csf", raised}},
         " CSF above free surface  PANEL 1 / BODY 1: file box.csf, line 5", "box.csf"},
        {"a wall panel and its twin on the opposite wall left out", {{"box.csf", twin}},
         " Error: control surface file box.csf of body 1 is not closed: with the free surface inside it, it leaves an "
         "opening of 0.07031 (square units of the geometry file;",
         "box.csf"},
        {"a free-surface panel of the nine of box.csf left out", {{"box.csf", joined(box, 0, 3) + " 8  0  0.50\n" + joined(box, 4, 9) + joined(box, 10, 13)}},
         " Error: control surface file box.csf of body 1 is not closed on the free surface: its free-surface part "
         "leaves open sides 5.828 long about (1.757, 0, 0) (the geometry file's frame)",
         "box.csf"},
        {"five free-surface panels next to the body left out", {{"box.csf", five}},
         " Error: control surface file box.csf of body 1 is not closed on the free surface: its free-surface part "
         "leaves open sides 1.077 long about (1.108, 0.08136, 0) (the geometry file's frame) that lie neither on the "
         "body's waterline nor along the surface's walls",
         "box.csf"},
        {"a panel block one line short", {{"box.csf", panels}},
         " Error reading vertices from CSF for panel 576 / body 1: file box.csf, line 580 (past its end)", "box.csf"},
        // The fourth patch's line, the last of free.csf (line 8), ends
        // before its twelve numbers: the read runs past the end.
        {"the second file of an index cut short",
         {{"box.csf", "Box round the box in two files\n 2\nwalls.csf\nfree.csf\n"},
          {"walls.csf", head + " 5  0  0.50\n" + joined(box, 4, 9)},
          {"free.csf", head + " 4  0  0.50\n" + joined(box, 9, 12) + box[12].substr(0, 30) + "\n"}},
         " Error reading CSF file for patch 4: file free.csf, line 9 (past its end)", "free.csf"},
        {"the built-in cylinder round a body against a wall",
         {{"box.csf", cylinder}, {"box.gdf", walled}, {"box.frc", frc}},
         " Error in control surface file box.csf, body 1: the body meets the wall x = 0 and its waterline ends there, "
         "where the cylinder or prism that the program makes round the waterline cannot close the free surface: give "
         "the surface as flat patches cut at the wall, with ISCSF 1 0",
         "box.csf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunFolder f(std::string("r") + std::to_string(&c - cases), "boxcsf");
        for (const auto& [name, text] : c.files) f.write(name, text);
        EXPECT_EQ(f.run(), 1) << f.screen;
        EXPECT_EQ(count_in(f.screen, c.message), 1) << f.screen;
        EXPECT_EQ(f.screen.find("Waterline is not closed"), std::string::npos) << f.screen;
        EXPECT_EQ(count_in(f.screen, std::string(" Control surface file ") + c.file +
                                      " refused before the first period is solved; no .p2f file is written"),
                  1)
            << f.screen;
        // Nothing solved, nothing written.
        for (const char* out : {"box.p2f", "box.out", "box.9c"}) EXPECT_FALSE(fs::exists(f.path(out))) << out;
        EXPECT_EQ(f.screen.find("POTEN module run completed"), std::string::npos) << f.screen;
        EXPECT_EQ(f.screen.find("The solved potentials are kept"), std::string::npos) << f.screen;
    }
}

// A prism 4 x 3 and 1.5 deep round the box of examples/boxcsf: with
// NPATCSF 0 the program closes it with the free surface out to the body's
// waterline, with -1 it gives the walls and the bottom only.
std::string prism(int npatcsf) {
    return "Prism 4 x 3, depth 1.5\n 1\n 0  0\n " + std::to_string(npatcsf) +
           "  0  0.25\n 0.0  1.5\n 1\n 5\n  2.0  -1.5\n  2.0   1.5\n -2.0   1.5\n -2.0  -1.5\n  2.0  -1.5\n";
}

// With ICTRSURF=1 the free surface inside a control surface adds to the
// heave drift and to the roll and pitch moments only: without it surge,
// sway and yaw stay, heave and pitch change, and the run says so once for
// each body whose surface meets the free surface without it.  The
// examples' whole surfaces pass without a word.
TEST_F(CsfSurface, MissingFreeSurfacePartWarnedOncePerBody) {
    const std::string warning = " meets the free surface but gives no free-surface part between the surface and the body";
    // A run of both stages reads the surface twice (before the solve and
    // in the FORCE stage): one warning.
    RunFolder f("b", "boxcsf");
    one_period(f, "box.pot");
    f.write("box.csf", prism(-1));
    ASSERT_EQ(f.run(), 0) << f.screen;
    EXPECT_EQ(count_in(f.screen, warning), 1) << f.screen;
    EXPECT_EQ(count_in(f.screen, " WARNING: control surface file box.csf of body 1" + warning +
                                  ": its heave, roll and pitch drift in .9c (rows 3, 4, 5, -4 and -5) do not hold; "
                                  "surge, sway and yaw do"),
              1)
        << f.screen;
    EXPECT_EQ(count_in(f.text("errorf.log"), warning), 1);
    EXPECT_EQ(count_in(f.text("errorp.log"), warning), 0);
    const NumericFile open = read_numeric(f.path("box.9c"), 4);

    // The FORCE stage alone on that .p2f file, surface by surface.
    std::string cfg = f.text("box.cfg");
    cfg.replace(cfg.find("IPOTEN=1"), 8, "IPOTEN=0");
    f.write("box.cfg", cfg);
    auto kind = [](const char* name) { return read_file(source_path(std::string("examples/boxcsf/kinds/") + name)); };
    const struct {
        const char* what;
        std::string csf;
        bool warned;
    } cases[] = {
        {"the flat patches of the example", read_file(source_path("examples/boxcsf/box.csf")), false},
        {"its low-order panels", kind("panels.csf"), false},
        {"its B-spline patches", kind("bspline.csf"), false},
        {"the walls and the bottom of the user routine", kind("user.csf"), true},
        {"the prism closed by the free surface", prism(0), false},
        {"the prism without it", prism(-1), true},
    };
    NumericFile closed;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        f.write("box.csf", c.csf);
        std::string screen;
        ASSERT_EQ(run_program(f.dir, screen, "Y\n"), 0) << screen;
        EXPECT_EQ(count_in(screen, warning), c.warned ? 1 : 0) << screen;
        if (c.csf == prism(0)) closed = read_numeric(f.path("box.9c"), 4);
    }
    // 2 s, heading 0: surge alike (the prism's two forms place the same
    // points on the walls and the bottom), heave and pitch apart.
    auto at = [](const NumericFile& n, int i) { return n.at({2.0, 0.0, 0.0, static_cast<double>(i)})[2]; };
    EXPECT_NEAR(at(open, 1), at(closed, 1), 1e-3 * std::fabs(at(closed, 1)));
    EXPECT_GT(std::fabs(at(open, 3) - at(closed, 3)), 0.2 * std::fabs(at(closed, 3)));
    EXPECT_GT(std::fabs(at(open, 5) - at(closed, 5)), 0.2 * std::fabs(at(closed, 5)));

    // Two bodies, each round its own prism without the free surface: each
    // warned once, with its own rows of .9c.
    RunFolder t("t", "twoboxes");
    two_boxes(t);
    t.write("box.csf", prism(-1));
    ASSERT_EQ(t.run(), 0) << t.screen;
    EXPECT_EQ(count_in(t.screen, warning), 2) << t.screen;
    EXPECT_EQ(count_in(t.screen,
                       "of body 1" + warning + ": its heave, roll and pitch drift in .9c (rows 3, 4, 5, -4 and -5)"),
              1);
    EXPECT_EQ(count_in(t.screen,
                       "of body 2" + warning + ": its heave, roll and pitch drift in .9c (rows 9, 10, 11, -10 and -11)"),
              1);

    // The hemisphere in the cylinder the program closes with the free
    // surface (examples/hemicsf/kinds): no word.
    RunFolder h("h", "hemicsf");
    one_period(h, "hemi.pot");
    h.write("hemi.csf", read_file(source_path("examples/hemicsf/kinds/cylinder.csf")));
    ASSERT_EQ(h.run(), 0) << h.screen;
    EXPECT_EQ(h.screen.find("WARNING"), std::string::npos) << h.screen;
}

}  // namespace
}  // namespace zorva::test
