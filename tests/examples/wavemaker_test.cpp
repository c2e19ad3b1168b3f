// Whole runs with a wavemaker body, the program run as a user runs it on
// inputs in a temporary folder.
//
// The piston flap of examples/wavemaker against the potential of the waves
// it makes, computed here in double precision: a flap in the wall x = 0
// moving with normal velocity U is, with its image in the wall, a sheet of
// sources of strength 2U, so that at a point x of the fluid
//   phi(x) = -(1 / 2 pi) Int_flap U G(x; xi) dS,
//   G = 1/r + 1/r1 + nu Gw(nu R, -nu (z + zeta)) - 2 pi i nu e^(nu (z + zeta)) J0(nu R)
// (infinite depth, nu = w^2 L / g, r1 the distance to the image of xi in the
// free surface, Gw the regular wave part of tools/wgref.hpp), and the
// pressure per unit motion, in units of rho g, is nu phi.  The flap's mode
// has normal velocity 1 along the panel normals, which point into the wall:
// U = -1.
//
// A floating box beside a flap (the flap a wavemaker body after it): the
// force on the box from unit motion of the flap is nu A - i nu B of the
// added mass and damping of the box's modes in the flap's mode; the box's
// motions solve its equations of motion with that force on the right, the
// flap moving with amplitude 1, with its mass and restoring matrices known
// in closed form (volume 1, radii of gyration 0.35, 0.5, 0.5; C33 = 2,
// C44 = -0.09375, C55 = 0.40625).
#include <gtest/gtest.h>

#include <boost/math/special_functions/bessel.hpp>
#include <cmath>
#include <complex>
#include <fstream>
#include <map>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/linsolve.hpp"
#include "tests/support/panelsets.hpp"
#include "tests/support/runfolder.hpp"
#include "tests/support/testdir.hpp"
#include "tools/wgref.hpp"

namespace zorva::test {
namespace {

namespace fs = std::filesystem;
using cd = std::complex<double>;

// Int over the rectangle x = 0, y0 <= y <= y1, -d <= z <= 0 of G(p; xi),
// Gauss-Legendre on squares of side h.
cd flap_integral(const std::array<double, 3>& p, double nu, double y0, double y1, double d, double h) {
    static const double gx[4] = {-0.8611363115940526, -0.3399810435848563, 0.3399810435848563, 0.8611363115940526};
    static const double gw[4] = {0.3478548451374538, 0.6521451548625461, 0.6521451548625461, 0.3478548451374538};
    const double pi = std::numbers::pi;
    cd sum = 0.0;
    const int ny = static_cast<int>(std::lround((y1 - y0) / h)), nz = static_cast<int>(std::lround(d / h));
    for (int j = 0; j < ny; ++j)
        for (int k = 0; k < nz; ++k)
            for (int a = 0; a < 4; ++a)
                for (int b = 0; b < 4; ++b) {
                    const double eta = y0 + h * (j + 0.5 + 0.5 * gx[a]);
                    const double zeta = -h * (k + 0.5 + 0.5 * gx[b]);
                    const double w = gw[a] * gw[b] * h * h / 4.0;
                    const double dx = p[0], dy = p[1] - eta;
                    const double R = std::hypot(dx, dy);
                    const double r = std::sqrt(R * R + (p[2] - zeta) * (p[2] - zeta));
                    const double r1 = std::sqrt(R * R + (p[2] + zeta) * (p[2] + zeta));
                    const double dd = -nu * (p[2] + zeta);
                    const double re = 1.0 / r + 1.0 / r1 + nu * wgref::gw(nu * R, dd);
                    const double im = -2.0 * pi * nu * std::exp(-dd) * boost::math::cyl_bessel_j(0, nu * R);
                    sum += w * cd(re, im);
                }
    return sum;
}

class WavemakerRun : public TempDirTest {};

double nu_of(double T) {
    const double w = 2.0 * std::numbers::pi / T;
    return w * w / 9.80665;
}

TEST_F(WavemakerRun, FlapFieldPressureIsTheSourceIntegralOfTheGreenFunction) {
    copy_example("wavemaker");
    std::string out;
    ASSERT_EQ(run_program(dir, out), 0) << out;
    const auto rows = numeric_rows(dir / "flap.6");
    const std::vector<std::array<double, 3>> points = {{2.0, 0.0, -0.5}, {3.0, 1.0, -0.25}, {4.0, -2.0, -1.0}};
    ASSERT_EQ(rows.size(), 6u);  // two periods, three points
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 6u);
        const double nu = nu_of(row[0]);
        const int n = static_cast<int>(row[1]);
        ASSERT_TRUE(n >= 1 && n <= 3);
        // The whole flap, the half y < 0 being the image of the half given.
        const cd I = flap_integral(points[static_cast<std::size_t>(n - 1)], nu, -1.0, 1.0, 1.0, 0.25);
        const double U = -1.0;
        const cd want = nu * (-U / (2.0 * std::numbers::pi)) * I;
        const cd got(row[4], row[5]);
        EXPECT_LT(std::abs(got - want), 1.0e-3 * std::abs(want)) << "T " << row[0] << " point " << n << ": " << got
                                                                  << " against " << want;
        EXPECT_NEAR(row[2], std::abs(got), 1.0e-6 * std::abs(got));
    }
}

// A box 2 x 1 x 0.5 at x = 3 and a piston flap 2 x 1 in the wall x = 0, a
// global geometry file, the flap's motion one generalized mode of its .mod
// file.
void write_box_and_flap(const fs::path& d, int isolve, int ipoten, int iforce, bool newmds = true) {
    fs::create_directories(d);
    auto put = [&](const std::string& name, const std::string& text) { std::ofstream(d / name) << text; };
    put("box.gdf", gdf_text(box_panels(2.0, 1.0, 0.5, 0.25), -1, 0));
    PanelSet flap;
    for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 4; ++k) {
            const double y0 = -1.0 + 0.25 * j, y1 = y0 + 0.25, z0 = -0.25 * k, z1 = z0 - 0.25;
            flap.push_back({P3{0.0, y1, z0}, P3{0.0, y0, z0}, P3{0.0, y0, z1}, P3{0.0, y1, z1}});  // normal -x
        }
    put("flap.gdf", gdf_text(flap, -1, 0));
    std::string mod = "Piston flap\nnormal velocity 1 on every panel\n -1 0 32\n 1\n 1\n";
    for (int i = 0; i < 32; ++i) mod += " 1.\n";
    for (int i = 0; i < 7; ++i) mod += " 0. 0. 0. 0. 0. 0. 0.\n";
    put("flap.mod", mod);
    put("bf.gdf",
        std::string("Box beside a flap in the wall x = 0\n 0.\n 2\nbox.gdf\n 3. 0. 0. 0.\n 1 1 1 1 1 1\n") +
            "flap.gdf\n 0. 0. 0. 0.\n" + (newmds ? " 0 0 0 0 0 0\n" : " 1 0 0 0 0 0\n"));
    put("bf.pot", "Box beside a flap\n 0\n 0\n 0.0 0. 0. 0. 0.\n 0 0 0\n 0 -1\n 1 1 1 1 1 1\n 2\n 4. 6.\n 0\n");
    put("bf.cfg", "ILOWHI=0\nIPOTEN=" + std::to_string(ipoten) + "\nIFORCE=" + std::to_string(iforce) +
                      "\nIBODY_WAVEMAKER=2\n" + (newmds ? "NEWMDS(2)=1\n" : "") + "ISOLVE=" + std::to_string(isolve) + "\n");
    put("bf.frc",
        "Box beside a flap\n 1 1 0 1 0 1 1 0 0\n 0.00\n 0.35 0. 0.  0. 0.50 0.  0. 0. 0.50\n 0.00\n"
        " 0. 0. 0.  0. 0. 0.  0. 0. 0.\n 0\n 2\n 6. 0. -0.5\n 8. 3. -0.25\n");
    put("fnames.zrv", "bf.cfg\nbf.pot\nbf.gdf\nbf.frc\n");
}

// Rows of a numeric file by their keys (the numbers up to the last whole
// one), the values after them.
using Table = std::map<std::vector<double>, std::vector<double>>;
Table table(const fs::path& file, std::size_t nkeys) {
    Table t;
    for (const auto& row : numeric_rows(file)) {
        if (row.size() <= nkeys) continue;
        t[std::vector<double>(row.begin(), row.begin() + static_cast<long>(nkeys))] =
            std::vector<double>(row.begin() + static_cast<long>(nkeys), row.end());
    }
    return t;
}

TEST_F(WavemakerRun, BoxBesideAFlapBothSolversAndTheFlapsUnitMotion) {
    std::map<int, std::map<std::string, Table>> runs;
    for (int isolve : {0, 1}) {
        const fs::path d = dir / ("isolve" + std::to_string(isolve));
        write_box_and_flap(d, isolve, 1, 1);
        std::string out;
        ASSERT_EQ(run_program(d, out), 0) << out;
        EXPECT_EQ(out.find("Warning: rigid modes"), std::string::npos) << out;
        runs[isolve] = {{".1", table(d / "bf.1", 3)},
                        {".2", table(d / "bf.2", 3)},
                        {".4", table(d / "bf.4", 3)},
                        {".6", table(d / "bf.6", 2)},
                        {".7", table(d / "bf.7x", 3)}};
    }
    // The direct and the iterative solver: every value alike, within a
    // small part of the largest value of its file.
    for (const auto& [ext, t1] : runs[1]) {
        SCOPED_TRACE(ext);
        const Table& t0 = runs[0][ext];
        ASSERT_EQ(t0.size(), t1.size());
        ASSERT_FALSE(t1.empty());
        double big = 0.0;
        for (const auto& [k, v] : t1) big = std::max({big, std::abs(v[v.size() - 2]), std::abs(v.back())});
        for (const auto& [k, v] : t1) {
            ASSERT_EQ(t0.count(k), 1u);
            const auto& w = t0.at(k);
            for (std::size_t i = v.size() - 2; i < v.size(); ++i) EXPECT_NEAR(w[i], v[i], 2.0e-5 * big) << k[0];
        }
    }

    const Table& ab = runs[1][".1"];
    const Table& fex = runs[1][".2"];
    const Table& rao = runs[1][".4"];
    const double mass[6] = {1.0, 1.0, 1.0, 0.35 * 0.35, 0.25, 0.25};
    const double chyd[6] = {0.0, 0.0, 2.0, -0.09375, 0.40625, 0.0};
    for (double T : {4.0, 6.0}) {
        SCOPED_TRACE(T);
        const double nu = nu_of(T);
        // The force of unit flap motion (mode 13) on the box's modes.
        std::vector<cd> f(6);
        double fmax = 0.0;
        for (int i = 1; i <= 6; ++i) {
            const auto& a = ab.at({T, double(i), 13.0});
            f[static_cast<std::size_t>(i - 1)] = cd(nu * a[0], -nu * a[1]);
            fmax = std::max(fmax, std::abs(f[static_cast<std::size_t>(i - 1)]));
        }
        for (int i = 1; i <= 6; ++i) {
            const auto& x = fex.at({T, 1.0, double(i)});
            EXPECT_NEAR(x[2], f[static_cast<std::size_t>(i - 1)].real(), 2.0e-5 * fmax) << i;
            EXPECT_NEAR(x[3], f[static_cast<std::size_t>(i - 1)].imag(), 2.0e-5 * fmax) << i;
        }
        // The box's equations of motion with that force.
        std::vector<std::vector<cd>> Z(6, std::vector<cd>(6));
        for (int i = 1; i <= 6; ++i)
            for (int j = 1; j <= 6; ++j) {
                const auto& a = ab.at({T, double(i), double(j)});
                const double m = i == j ? mass[i - 1] : 0.0, c = i == j ? chyd[i - 1] : 0.0;
                Z[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)] =
                    cd(-nu * (a[0] + m) + c, nu * a[1]);
            }
        const std::vector<cd> x = solve_complex(Z, f);
        double xmax = 0.0;
        for (const cd& v : x) xmax = std::max(xmax, std::abs(v));
        ASSERT_GT(xmax, 1.0e-3);
        for (int i = 1; i <= 6; ++i) {
            const auto& r = rao.at({T, 1.0, double(i)});
            EXPECT_NEAR(r[2], x[static_cast<std::size_t>(i - 1)].real(), 1.0e-4 * xmax) << i;
            EXPECT_NEAR(r[3], x[static_cast<std::size_t>(i - 1)].imag(), 1.0e-4 * xmax) << i;
        }
    }
}

// The flap alone without its generalized mode has nothing to solve: its
// rigid modes are not used and its diffraction problem is switched off.  The
// run is refused before the first period, whatever the solver, with no
// .p2f file; the rigid modes the .pot file asks for are warned of.
TEST_F(WavemakerRun, FlapWithoutItsModeIsRefusedBeforeTheSolve) {
    struct Case {
        const char* what;
        int isolve;
        const char* irad_idiff;
        const char* headings;
    };
    const Case cases[] = {
        {"iterative solver", 0, " 1 -1", " 0"},
        {"direct solver", 1, " 1 -1", " 0"},
        {"block solver", 2, " 1 -1", " 0"},
        {"nothing solved, field points", -1, " 1 -1", " 0"},
        {"diffraction asked for, reset for the wavemaker", 0, " 1 1", " 1\n 0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path d = dir / ("isolve" + std::to_string(c.isolve) + (c.headings[2] ? "h" : ""));
        fs::create_directories(d);
        copy_example("wavemaker", d);
        std::ofstream(d / "flap.cfg") << "ILOWHI=0\nIBODY_WAVEMAKER=1\nISOLVE=" << c.isolve << "\n";
        std::ofstream(d / "flap.pot") << "Flap\n 0\n 0\n 0. 0. 0. 0. 0.\n 0 0 0\n"
                                      << c.irad_idiff << "\n 1 0 0 0 0 0\n 1\n 4.\n" << c.headings << "\n";
        std::string out;
        EXPECT_EQ(run_program(d, out), 1) << out;
        EXPECT_NE(out.find(" Warning: rigid modes (IRAD=1 or MODE 1) are not used for wavemaker body N=1\n"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find(" Error: no mode to solve and no diffraction problem, wavemaker body N=1\n"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("the motion of a wavemaker body is given as generalized modes (NEWMDS), with IRAD=0 or 1"),
                  std::string::npos)
            << out;
        EXPECT_EQ(out.find("Wave period (sec)"), std::string::npos) << out;
        EXPECT_FALSE(fs::exists(d / "flap.p2f"));
        EXPECT_FALSE(fs::exists(d / "flap.6"));
    }
}

// A box beside a flap whose .pot file asks rigid modes of the flap and that
// has no generalized mode: the box is solved, the flap warned of.
TEST_F(WavemakerRun, RigidModesOfAWavemakerAreWarnedOf) {
    write_box_and_flap(dir, 1, 1, 1, false);
    // No wavemaker column: the added mass and damping alone.
    write_file("bf.frc", "Box beside a flap\n 1 0 0 0 0 0 0 0 0\n 0.00\n 0.35 0. 0.  0. 0.50 0.  0. 0. 0.50\n 0.00\n"
                         " 0. 0. 0.  0. 0. 0.  0. 0. 0.\n 0\n 0\n");
    std::string out;
    ASSERT_EQ(run_program(dir, out), 0) << out;
    EXPECT_NE(out.find(" Warning: rigid modes (IRAD=1 or MODE 1) are not used for wavemaker body N=2\n"),
              std::string::npos)
        << out;
    EXPECT_NE(read_file((dir / "errorp.log").string()).find("its motion is given as generalized modes (NEWMDS)"),
              std::string::npos);
    // Modes 1 to 6 of the box and nothing of the flap.
    const Table ab = table(dir / "bf.1", 3);
    EXPECT_EQ(ab.size(), 2u * 36u);
    for (const auto& [k, v] : ab) EXPECT_LE(std::max(k[1], k[2]), 6.0);
}

// Nothing solved (ISOLVE=-1) with a body that is not a wavemaker: its field
// values would be those of the unsolved body, and the field options are
// reset as the others are.
TEST_F(WavemakerRun, NothingSolvedResetsTheFieldOptionsOfOtherBodies) {
    copy_example("box");
    write_file("box.cfg", "ILOWHI=0\nISOLVE=-1\n");
    std::string pot = read_file("box.pot");
    pot.replace(pot.find(" 1  1                IRAD IDIFF"), 7, " 1 -1  ");
    write_file("box.pot", pot);
    write_file("box.frc", "Box\n 0 0 0 0 0 1 1 0 0\n 0.00\n 0.35 0. 0.  0. 0.50 0.  0. 0. 0.50\n 0\n 1\n 3. 0. 0.\n");
    std::string out;
    ASSERT_EQ(run_program(dir, out), 0) << out;
    EXPECT_NE(out.find(" WARNING: IOPTN(I) reset to 0 for I=6\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" WARNING: IOPTN(I) reset to 0 for I=7\n"), std::string::npos) << out;
    EXPECT_EQ(read_file("box.6"), "");
    EXPECT_EQ(read_file("box.7x"), "");
}

// The wall of the flap given in the configuration (IWALLX0=1) in place of
// ISX = -1 in its geometry file.  A .mod file that keeps the geometry
// file's ISX = 0 is refused naming the file and the values; with the
// run's ISX = -1 it runs and gives the field pressure of the example, whose
// geometry file gives the wall.  A box beside a flap without a mode, and
// motions asked for without headings, is refused naming the force control
// file and the counts.
TEST_F(WavemakerRun, WallInTheConfigurationAndMissingModesAreNamed) {
    const fs::path ref = dir / "ref";
    fs::create_directories(ref);
    copy_example("wavemaker", ref);
    std::string out;
    ASSERT_EQ(run_program(ref, out), 0) << out;
    const struct {
        const char* what;
        const char* mod_isx;  // ISX ISY NPAN of flap.mod
        std::vector<std::string> says;  // empty: runs
    } rows[] = {
        {"the .mod file with the geometry file's ISX 0", "   0   1  16",
         {" Inconsistent integers in MOD and GDF files ",
          " Error in MOD file flap.mod, body N=1: ISX ISY NPAN = 0 1 16, but the run's geometry of the body has -1 1 "
          "16"}},
        {"the .mod file with the run's ISX -1", "  -1   1  16", {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const fs::path d = dir / std::to_string(&r - rows);
        fs::create_directories(d);
        copy_example("wavemaker", d);
        std::ofstream(d / "flap.cfg", std::ios::app) << "IWALLX0=1\n";
        std::string gdf = read_file((d / "flap.gdf").string()), mod = read_file((d / "flap.mod").string());
        gdf.replace(gdf.find("  -1  1      ISX  ISY"), 9, "   0  1  ");
        mod.replace(mod.find("  -1   1  16"), 12, r.mod_isx);
        std::ofstream(d / "flap.gdf") << gdf;
        std::ofstream(d / "flap.mod") << mod;
        const int rc = run_program(d, out);
        for (const std::string& line : r.says) EXPECT_NE(out.find(line + "\n"), std::string::npos) << line << "\n" << out;
        if (r.says.empty()) {
            ASSERT_EQ(rc, 0) << out;
            EXPECT_LT(worst_file_difference(d / "flap.6", ref / "flap.6"), 1e-5);
        } else {
            EXPECT_EQ(rc, 1) << out;
            EXPECT_FALSE(fs::exists(d / "flap.p2f"));
        }
    }
    const fs::path b = dir / "nomode";
    write_box_and_flap(b, 1, 1, 1, false);
    std::ofstream(b / "bf.frc") << "Box beside a flap\n 0 0 0 1 0 0 0 0 0\n 0.00\n 0.35 0. 0.  0. 0.50 0.  0. 0. 0.50\n"
                                   " 0.00\n 0. 0. 0.  0. 0. 0.  0. 0. 0.\n 0\n 0\n";
    EXPECT_EQ(run_program(b, out), 1) << out;
    EXPECT_NE(out.find(" Option 4 inconsistent with NBETA\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" Error in force control file bf.frc: option 4 = 1 gives the motions from the Haskind exciting "
                       "forces at the wave headings of the POTEN run, and it has none (NBETA = 0) and no mode of its "
                       "wavemaker bodies (IBODY_WAVEMAKER = 2: no generalized mode NEWMDS of body N=2 is solved) to "
                       "take their place: set option 4 to 0, or give the headings or the wavemaker's modes\n"),
              std::string::npos)
        << out;
    EXPECT_FALSE(fs::exists(b / "bf.p2f"));
}

// A box beside a flap with the direct solver: both stages in one run, and
// a POTEN-only run followed by a FORCE-only run on the same inputs, give the
// same outputs.
TEST_F(WavemakerRun, BoxBesideAFlapInOneRunAndInTwo) {
    const fs::path one = dir / "one", two = dir / "two";
    write_box_and_flap(one, 1, 1, 1);
    std::string out;
    ASSERT_EQ(run_program(one, out), 0) << out;
    write_box_and_flap(two, 1, 1, 0);
    ASSERT_EQ(run_program(two, out), 0) << out;
    ASSERT_TRUE(fs::exists(two / "bf.p2f"));
    ASSERT_FALSE(fs::exists(two / "bf.out"));
    write_box_and_flap(two, 1, 0, 1);
    ASSERT_EQ(run_program(two, out), 0) << out;
    static const std::regex date(R"(\d\d-[A-Z][a-z][a-z]-\d\d\d\d)"), time(R"(\d\d:\d\d:\d\d)");
    auto text = [](const fs::path& f) {
        std::ifstream in(f, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return std::regex_replace(std::regex_replace(ss.str(), date, "DD-Mon-YYYY"), time, "HH:MM:SS");
    };
    for (const char* f : {"bf.out", "bf.1", "bf.2", "bf.4", "bf.6", "bf.7x", "bf.7y", "bf.7z", "bf.hst", "bf.fpt"}) {
        SCOPED_TRACE(f);
        ASSERT_TRUE(fs::exists(one / f));
        EXPECT_EQ(text(two / f), text(one / f));
    }
}

}  // namespace
}  // namespace zorva::test
