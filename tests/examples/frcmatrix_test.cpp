// The external matrices of the force control file, number by number: the
// box of the examples in layout 2 with one external damping or stiffness
// entry, whose motions (.4) must be those of the equations of motion solved
// here from the run's own added mass and damping (.1), pressure-integrated
// exciting forces (.3) and restoring matrix (.hst), with the entry at the
// element that the documented order gives.  Then the inputs of mass data no
// body can have, refused before the solve, and the runs that end as if all
// were well, which now say what they leave out.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/linsolve.hpp"
#include "tests/support/runfolder.hpp"
#include "tests/support/testdir.hpp"

namespace zorva::test {
namespace {

namespace fs = std::filesystem;
using cd = std::complex<double>;
using Mat = std::array<std::array<double, 6>, 6>;  // [row = equation][column = motion], from 0

class FrcMatrix : public TempDirTest {};

constexpr double RHO = 1025.0, G = 9.80665;
// The box (2 x 1 x 0.5 m, ULEN 1): displaced mass, centre of gravity at its
// centre of buoyancy (0, 0, -0.25), radii of gyration 0.35, 0.5, 0.5.
constexpr double MASS = RHO * 1.0, ZG = -0.25;

Mat box_mass() {
    Mat m{};
    for (int i = 0; i < 3; ++i) m[i][i] = MASS;
    m[3][3] = MASS * 0.35 * 0.35;
    m[4][4] = m[5][5] = MASS * 0.25;
    m[0][4] = m[4][0] = MASS * ZG;   // surge-pitch
    m[1][3] = m[3][1] = -MASS * ZG;  // sway-roll
    return m;
}

// NUMBERS, the 36 numbers of a matrix in the file's order, six to a line.
std::string lines_of(const std::array<double, 36>& numbers) {
    std::string t;
    for (int k = 0; k < 36; ++k) t += ' ' + std::to_string(numbers[static_cast<std::size_t>(k)]) + (k % 6 == 5 ? "\n" : "");
    return t;
}

// The numbers of the mass matrix as documented: number c + 6 (r - 1) is
// the element of equation r, motion c (so, row by row of the equations).
std::array<double, 36> numbers_of(const Mat& m) {
    std::array<double, 36> n{};
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) n[static_cast<std::size_t>(c + 6 * r)] = m[r][c];
    return n;
}

// The box's force control file in layout 2: added mass and damping (.1),
// pressure-integrated exciting forces (.3), motions from them (.4); the
// mass matrix MASS, then the damping and stiffness numbers given (none for
// an empty array).
std::string layout2(const std::string& mass, const std::string& damping, const std::string& stiffness,
                    const std::string& options = " 1 0 1 2 0 0 0 0 0\n") {
    auto group = [](const std::string& m) { return m.empty() ? std::string(" 0\n") : " 1\n" + m; };
    return "Box, layout 2\n" + options + " 1025.\n 0. 0. -0.25\n" + group(mass) + group(damping) + group(stiffness) +
           " 0\n 0\n";
}

// Two periods near the resonances, heading 45 degrees (every mode excited).
const char* const POT2 =
    "Box 2 x 1 x 0.5\n 0\n 0\n 0.0  0. 0. 0. 0.\n 0 0 0\n 1 1\n 1 1 1 1 1 1\n 2\n 1.5 1.9\n 1\n 45.\n";

// The worst difference, over the periods and modes of the run in folder F,
// between its .4 and the motions of the equations with the mass M, the
// external damping D and stiffness K (dimensional, [equation][motion]) and
// the run's own .1, .3 and .hst (with ULEN 1 the scale factors are powers
// of 1: A and C times rho, B times rho omega, C times g, X times rho g),
// relative to the largest motion of the period.  Mode HELD (1 to 6, 0
// none) is held: the motions are those of the other modes, and its line
// (mode -HELD) is the wave load on the hold, X - sum Z xi over the free
// modes, nondimensional as the exciting force, relative to |X| of the mode.
double worst_motion_error(const RunFolder& f, const Mat& M, const Mat& D, const Mat& K, int held = 0) {
    const NumericFile a = read_numeric(f.path("box.1"), 3), x = read_numeric(f.path("box.3"), 3),
                      rao = read_numeric(f.path("box.4"), 3), c = read_numeric(f.path("box.hst"), 2);
    auto at = [](const NumericFile& file, const std::vector<double>& key, std::size_t col) {
        const auto it = file.find(key);
        return it == file.end() ? 0.0 : it->second[col];
    };
    std::vector<int> free;
    for (int r = 0; r < 6; ++r)
        if (r + 1 != held) free.push_back(r);
    double worst = 0.0;
    for (const double T : {1.5, 1.9}) {
        const double w = 2.0 * std::numbers::pi / T;
        auto Z = [&](int r, int s) {
            const double A = RHO * at(a, {T, r + 1.0, s + 1.0}, 0), B = RHO * w * at(a, {T, r + 1.0, s + 1.0}, 1);
            const double C = RHO * G * at(c, {r + 1.0, s + 1.0}, 0);
            return cd(-w * w * (M[r][s] + A) + K[r][s] + C, w * (D[r][s] + B));
        };
        auto X = [&](int r) { return RHO * G * cd(at(x, {T, 45.0, r + 1.0}, 2), at(x, {T, 45.0, r + 1.0}, 3)); };
        auto line = [&](int I) { return cd(at(rao, {T, 45.0, double(I)}, 2), at(rao, {T, 45.0, double(I)}, 3)); };
        std::vector<std::vector<cd>> z(free.size(), std::vector<cd>(free.size()));
        std::vector<cd> b(free.size());
        for (std::size_t p = 0; p < free.size(); ++p) {
            for (std::size_t q = 0; q < free.size(); ++q) z[p][q] = Z(free[p], free[q]);
            b[p] = X(free[p]);
        }
        const std::vector<cd> want = solve_complex(z, b);
        double big = 0.0, diff = 0.0;
        for (std::size_t p = 0; p < free.size(); ++p) {
            big = std::max(big, std::abs(want[p]));
            diff = std::max(diff, std::abs(want[p] - line(free[p] + 1)));
        }
        worst = std::max(worst, diff / big);
        if (held > 0) {
            cd load = X(held - 1);
            for (std::size_t q = 0; q < free.size(); ++q) load -= Z(held - 1, free[q]) * want[q];
            worst = std::max(worst, std::abs(load / (RHO * G) - line(-held)) / std::abs(X(held - 1) / (RHO * G)));
        }
    }
    return worst;
}

// Each number of an external matrix fills the element that the documented
// order gives: number k = i + 6 (j - 1) is the coefficient, in the
// equation of mode j, of the motion in mode i.  The hand solve with the
// entry there matches .4; with the entry at the transposed place it does
// not (the row would pass whichever order the program took otherwise).
TEST_F(FrcMatrix, EachNumberFillsItsElementOfTheEquations) {
    struct Entry {
        int number;    // 1 to 36
        double value;  // dimensional (N/rad, N s/rad, ...)
        int eq, mode;  // the element it must fill: equation of mode eq, motion in mode
    };
    const struct {
        const char* what;
        bool damping;  // damping, else stiffness
        std::vector<Entry> entries;
    } rows[] = {
        // The surge force per radian of pitch, not the pitch moment per
        // metre of surge.
        {"stiffness, 5th number", false, {{5, 2942.0, 1, 5}}},
        {"stiffness, 10th number: sway force per radian of roll", false, {{10, 1500.0, 2, 4}}},
        {"damping, 5th number", true, {{5, 2000.0, 1, 5}}},
        // A symmetric pair is the same read either way.
        {"stiffness, 5th and 25th numbers equal", false, {{5, 2942.0, 1, 5}, {25, 2942.0, 5, 1}}},
    };
    const Mat M = box_mass();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        RunFolder f(std::to_string(&row - rows), "box");
        std::array<double, 36> numbers{};
        Mat ext{}, transposed{};
        bool symmetric = true;
        for (const Entry& e : row.entries) {
            numbers[static_cast<std::size_t>(e.number - 1)] = e.value;
            // The element from the number, by the documented order alone.
            ASSERT_EQ(e.number, e.mode + 6 * (e.eq - 1));
            ext[e.eq - 1][e.mode - 1] = e.value;
            transposed[e.mode - 1][e.eq - 1] = e.value;
        }
        for (int r = 0; r < 6; ++r)
            for (int s = 0; s < 6; ++s) symmetric = symmetric && ext[r][s] == ext[s][r];
        const std::string given = lines_of(numbers);
        f.write("box.frc", layout2(lines_of(numbers_of(M)), row.damping ? given : "", row.damping ? "" : given));
        f.write("box.pot", POT2);
        f.append("box.cfg", "IALTFRC=2\n");
        ASSERT_EQ(f.run(), 0) << f.screen;
        const Mat none{};
        EXPECT_LT(worst_motion_error(f, M, row.damping ? ext : none, row.damping ? none : ext), 2e-4);
        if (!symmetric) {
            EXPECT_GT(worst_motion_error(f, M, row.damping ? transposed : none, row.damping ? none : transposed),
                      0.05);
        }
    }
}

// The logged inertia matrix of a body of layout 1, given in layout 2 line
// after line (times rho L^3 ...: with ULEN 1, times rho), gives the motions
// of layout 1.
TEST_F(FrcMatrix, LoggedInertiaMatrixInLayout2GivesLayout1) {
    RunFolder one("one", "box");
    one.write("box.frc", "Box, layout 1\n 1 0 1 2 0 0 0 0 0\n -0.25\n 0.35 0. 0. 0. 0.5 0. 0. 0. 0.5\n 0\n 0\n");
    one.write("box.pot", POT2);
    ASSERT_EQ(one.run(), 0) << one.screen;
    const std::string log = one.text("zorvalog.txt");
    const std::size_t at = log.find("Nondimensional inertia matrix for body N =   1");
    ASSERT_NE(at, std::string::npos) << log;
    std::istringstream in(log.substr(log.find('\n', at)));
    std::string mass;
    for (int k = 0; k < 36; ++k) {
        double v = 0.0;
        ASSERT_TRUE(in >> v);
        mass += ' ' + std::to_string(v * RHO) + (k % 6 == 5 ? "\n" : "");
    }
    RunFolder two("two", "box");
    two.write("box.frc", layout2(mass, "", ""));
    two.write("box.pot", POT2);
    two.append("box.cfg", "IALTFRC=2\n");
    ASSERT_EQ(two.run(), 0) << two.screen;
    EXPECT_LT(worst_file_difference(two.path("box.4"), one.path("box.4")), 1e-5);
    // And both are the hand solve with the box's mass.
    EXPECT_LT(worst_motion_error(two, box_mass(), {}, {}), 2e-4);
}

// A mode held by the MODE list (option 4 = -2): the other modes move as
// the equations without it give, and the held mode's line is the wave load
// on the hold, X - sum Z xi.
TEST_F(FrcMatrix, HeldModeLineIsTheWaveLoadOnTheHold) {
    for (const int held : {5, 6}) {
        SCOPED_TRACE(held);
        RunFolder f("held" + std::to_string(held), "box");
        std::string mode = " 6\n";
        for (int r = 1; r <= 6; ++r) mode += r == held ? " 0" : " 1";
        f.write("box.frc", layout2(lines_of(numbers_of(box_mass())), "", "", " 1 0 1 -2 0 0 0 0 0\n" + mode + "\n"));
        f.write("box.pot", POT2);
        f.append("box.cfg", "IALTFRC=2\n");
        ASSERT_EQ(f.run(), 0) << f.screen;
        EXPECT_LT(worst_motion_error(f, box_mass(), {}, {}, held), 2e-4);
    }
}

// Inputs that a run must refuse before the solve (no .p2f), or that it
// runs with a warning, with the messages on the screen and in the run log.
TEST_F(FrcMatrix, RefusedOrWarnedInputs) {
    const std::string GYR = " 0.35 0. 0.  0. 0.50 0.  0. 0. 0.50    XPRDCT";
    const std::string L1 = "Box\n 1 1 1 1 0 0 0 0 0\n -0.25\n";
    auto mass_with = [](std::vector<std::pair<int, double>> set, int extra_after = 0) {
        std::array<double, 36> n = numbers_of(box_mass());
        for (const auto& [k, v] : set) n[static_cast<std::size_t>(k - 1)] = v;
        std::string t = lines_of(n);
        // A number too many at the end of line EXTRA_AFTER; with -EXTRA_AFTER,
        // the last number of that line left out.
        if (extra_after != 0) {
            std::size_t p = 0;
            for (int l = 0; l < std::abs(extra_after); ++l) p = t.find('\n', p) + 1;
            if (extra_after > 0)
                t.insert(p - 1, " 0.");
            else
                t.erase(t.rfind(' ', p - 1), p - 1 - t.rfind(' ', p - 1));
        }
        return t;
    };
    const struct {
        const char* what;
        const char* example;
        std::string cfg, frc, pot;  // added to the configuration, replacing the .frc / .pot ("" kept)
        bool refused;
        std::vector<std::string> says;
    } cases[] = {
        {"XPRDCT with a sign slip", "box", "", L1 + " 0.35 0. 0.2  0. 0.50 0.  -0.2 0. 0.50\n 0\n 0\n", "", true,
         {"Error in FRC file box.frc: radii of gyration XPRDCT of body N=1 not symmetric: k13 = -0.2 but k31 = 0.2"}},
        {"XPRDCT with a negative roll radius", "box", "", L1 + " -0.35 0. 0.  0. 0.50 0.  0. 0. 0.50\n 0\n 0\n", "",
         true, {"Error in FRC file box.frc: radius of gyration XPRDCT k11 = -0.35 of body N=1 is negative"}},
        {"XPRDCT over three lines, one 0 too many on the first", "box", "",
         L1 + " 0.35 0. 0. 0.\n 0. 0.50 0.\n 0. 0. 0.50\n 0\n 0\n", "", true,
         {"Error in FRC file box.frc, line 4: 4 numbers on a line of the radii of gyration XPRDCT, whose other lines "
          "hold 3 each"}},
        {"layout 2, one number too many on the first line of the mass matrix", "box", "IALTFRC=2\n",
         layout2(mass_with({}, 1), "", ""), "", true,
         {"Error in FRC file box.frc, line 6: 7 numbers on a line of the mass matrix, whose other lines hold 6 each"}},
        // One too few took the first number of the damping index: refused,
        // not run with warnings of a mass matrix shifted by one.
        {"layout 2, one number too few on the first line of the mass matrix", "box", "IALTFRC=2\n",
         layout2(mass_with({}, -1), "", ""), "", true,
         {"Error in FRC file box.frc, line 6: 5 numbers on a line of the mass matrix, whose other lines hold 6 each"}},
        {"layout 2, mass matrix not symmetric", "box", "IALTFRC=2\n", layout2(mass_with({{25, 256.25}}), "", ""), "",
         true,
         {"Error in FRC file box.frc: mass matrix of body N=1 not symmetric: M(1,5) = -256.25 (number 5) but "
          "M(5,1) = 256.25 (number 25)"}},
        {"layout 2, no mass matrix, motions solved", "box", "IALTFRC=2\n", layout2("", "", ""), "", true,
         {"Error in FRC file box.frc: no mass matrix of body N=1 (mass index 0), but the run solves its motion in "
          "surge"}},
        {"XPRDCT with a slash for a decimal point", "box", "", L1 + " 0.35 0/ 0.  0. 0.50 0.  0. 0. 0.50\n 0\n 0\n",
         "", true,
         {"Error in FRC file box.frc, line 4: a slash (/) ends the radii of gyration XPRDCT after 2 of its 9 "
          "numbers"}},
        // Run, with a word: a layout-2 mass matrix without the couplings of
        // its centre of gravity; rounding-level products of inertia pass.
        {"layout 2, a diagonal mass matrix", "box", "IALTFRC=2\n",
         layout2(mass_with({{5, 0.0}, {25, 0.0}, {10, 0.0}, {20, 0.0}}), "", ""), "", false,
         {"Warning: FRC file box.frc, mass matrix of body N=1: M(1,5) = 0 (number 5), M(2,4) = 0 (number 10) (and the "
          "elements symmetric to them) do not match the mass M(1,1) = 1025 at the centre of gravity (XCG,YCG,ZCG) = "
          "(0, 0, -0.25) of box.frc, which gives M(1,5) = -256.25, M(2,4) = 256.25"}},
        {"XPRDCT with rounding-level products", "box", "",
         L1 + " 0.35 1e-4 0.  -1e-4 0.50 0.  0. 0. 0.50\n 0\n 0\n", "", false, {}},
        // Accepted: a zero mass for a mode that the MODE list holds, and a
        // zero mass matrix in a run that solves no motions.
        {"layout 2, no yaw inertia with yaw held", "box", "IALTFRC=2\n",
         layout2(mass_with({{36, 0.0}}), "", "", " 1 0 1 -2 0 0 0 0 0\n 6\n 1 1 1 1 1 0\n"), "", false, {}},
        {"layout 2, zero mass without motions", "box", "IALTFRC=2\n",
         layout2(mass_with({{1, 0.0}, {8, 0.0}, {15, 0.0}}), "", "", " 1 0 1 0 0 0 0 0 0\n"), "", false, {}},
        {"NPER 0 followed by an empty line", "box", "", "",
         "Box\n 0\n 0\n 0.0  0. 0. 0. 0.\n 0 0 0\n 1 1\n 1 1 1 1 1 1\n 0\n\n 2\n 0. 45.\n", false,
         {" WARNING: no wave period given (NPER = 0 in POT file box.pot): nothing is solved and box.p2f holds no period",
          " WARNING: no wave period: box.p2f holds none; box.out lists no period and "
          "box.1, box.2, box.3, box.4 hold no results"}},
        {"body position on the depth line beside a global geometry file", "twoboxes", "", "",
         "Two boxes\n 0\n 0\n 0.0  0. 7. 0. 0.\n 0 0 0\n 1 1\n 1 1 1 1 1 1\n 1\n 4.\n 1\n 0.\n", false,
         {"WARNING: body position 0 7 0 0 (XBODY YBODY ZBODY PHIBODY) on the HBOT line, line 4 of POT file "
          "twoboxes.pot, is not used: the global geometry file twoboxes.gdf gives the position of each body"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunFolder f(std::to_string(&c - cases), c.example);
        const std::string stem = std::string(c.example);
        if (!c.cfg.empty()) f.append(stem + ".cfg", c.cfg);
        if (!c.frc.empty()) f.write(stem + ".frc", c.frc);
        if (!c.pot.empty()) f.write(stem + ".pot", c.pot);
        const int rc = f.run();
        if (c.refused) {
            EXPECT_NE(rc, 0) << f.screen;
            EXPECT_FALSE(fs::exists(f.path(stem + ".p2f"))) << "refused after the solve";
        } else {
            EXPECT_EQ(rc, 0) << f.screen;
        }
        const std::string log = f.text("zorvalog.txt");
        for (const std::string& s : c.says) {
            EXPECT_NE(f.screen.find(s), std::string::npos) << s << "\n" << f.screen;
            EXPECT_NE(log.find(s), std::string::npos) << s;
        }
        if (c.says.empty()) {
            EXPECT_EQ(f.screen.find("Error"), std::string::npos) << f.screen;
        }
    }
    // The example's own depth line, all zeros: no word.
    RunFolder f("zeros", "twoboxes");
    f.write("twoboxes.pot", "Two boxes\n 0\n 0\n 0.0  0. 0. 0. 0.\n 0 0 0\n 1 1\n 1 1 1 1 1 1\n 1\n 4.\n 1\n 0.\n");
    ASSERT_EQ(f.run(), 0) << f.screen;
    EXPECT_EQ(f.screen.find("is not used"), std::string::npos) << f.screen;
}

}  // namespace
}  // namespace zorva::test
