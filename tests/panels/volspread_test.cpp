// The three volume estimates of a body judged against each other: a surface
// open between two openings that face each other (a tube without its ends)
// has one volume 0 and is warned about, naming the file, the body and the
// volumes; a closed body, or one closed by the sea bed it stands on, is
// not; planes of symmetry do not change the judgement.  Higher-order patch
// sides count as on the sea bed only when the whole side is.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "common/channels.hpp"
#include "geometry/model.hpp"
#include "main/config.hpp"
#include "panels/geom.hpp"
#include "panels/geomdata.hpp"
#include "tests/geometry/modeltest.hpp"
#include "tests/support/panelsets.hpp"
#include "tests/support/testdir.hpp"

namespace zorva {
namespace {

using test::P3;
using test::Panel4;
using test::PanelSet;

const std::string PART = " Warning: body volumes differ by > 1% for body N=1";

// The three volumes that the warning of body 1 in file GDF lists, or an
// empty list when LOG holds no such warning.
std::vector<double> warned_volumes(const std::string& log, const std::string& gdf) {
    const std::string head = " Warning: GDF file " + gdf + ", body 1: its volumes (VOLX, VOLY, VOLZ) = (";
    const std::size_t at = log.find(head);
    if (at == std::string::npos) return {};
    std::string list = log.substr(at + head.size(), log.find(')', at) - at - head.size());
    for (char& c : list)
        if (c == ',') c = ' ';
    std::istringstream in(list);
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    return v;
}

// The panel with its vertices ordered so that its normal points along
// INWARD (into the body, out of the fluid), as the panel sets of the tests.
Panel4 oriented(Panel4 q, const P3& inward) {
    P3 a, b;
    for (int c = 0; c < 3; ++c) {
        a[c] = q[0][c] + q[1][c] - q[2][c] - q[3][c];
        b[c] = q[0][c] + q[3][c] - q[1][c] - q[2][c];
    }
    const P3 n = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    if (n[0] * inward[0] + n[1] * inward[1] + n[2] * inward[2] < 0) std::swap(q[1], q[3]);
    return q;
}

// The wall of a cylinder of radius R without its ends: NPHI panels around
// from angle 0 to PHI1, NL along its axis from A0 to A1.  AXIS 2: vertical,
// a point (R cos f, R sin f, a); AXIS 0: along x through (0, 0, ZC), a
// point (a, R cos f, ZC + R sin f).
PanelSet tube(double R, double phi1, int nphi, double a0, double a1, int nl, int axis, double zc = 0.0) {
    auto pt = [&](int i, int j) {
        const double f = phi1 * i / nphi, a = a0 + (a1 - a0) * j / nl;
        return axis == 2 ? P3{R * std::cos(f), R * std::sin(f), a} : P3{a, R * std::cos(f), zc + R * std::sin(f)};
    };
    PanelSet s;
    for (int j = 0; j < nl; ++j)
        for (int i = 0; i < nphi; ++i) {
            const double f = phi1 * (i + 0.5) / nphi;
            const P3 in = axis == 2 ? P3{-std::cos(f), -std::sin(f), 0} : P3{0, -std::cos(f), -std::sin(f)};
            s.push_back(oriented({pt(i, j), pt(i + 1, j), pt(i + 1, j + 1), pt(i, j + 1)}, in));
        }
    return s;
}

// Area of the regular N-gon inscribed in a circle of radius R.
double ngon(double R, int n) { return 0.5 * n * R * R * std::sin(2 * std::numbers::pi / n); }

class VolumeSpreadTest : public test::TempDirTest {
protected:
    int run() { return test::run_geomstat(); }
};

// Low-order bodies.  Expected volumes: the box 2 x 1 x 0.5 encloses 1;
// the cylinders the inscribed polygon's area times their length.
TEST_F(VolumeSpreadTest, OpenBetweenFacingOpeningsIsWarned) {
    const PanelSet box = test::box_panels(2, 1, 0.5, 0.25);
    auto part = [](const PanelSet& from, auto keep) {
        return test::panels_where(from, [&](double x, double y, double z) { return keep(P3{x, y, z}); });
    };
    // The box closed by a top at z = 0 facing up out of the body.
    PanelSet closed = box;
    for (int i = 0; i < 32; ++i) {
        Panel4 q = box[static_cast<std::size_t>(i)];
        for (auto& v : q) v[2] = 0.0;
        std::swap(q[1], q[3]);
        closed.push_back(q);
    }
    const PanelSet noends = part(closed, [](const P3& c) { return std::fabs(std::fabs(c[0]) - 1.0) > 1e-9; });
    const PanelSet bottomless = part(box, [](const P3& c) { return c[2] > -0.5; });
    const PanelSet capped = part(closed, [](const P3& c) { return c[2] > -0.5; });
    // End faces moved out to x = +-1.02 (the Part's own spread).
    PanelSet longer = box;
    for (auto& q : longer) {
        const bool end = q[0][0] == q[2][0] && std::fabs(q[0][0]) == 1.0;
        for (auto& v : q)
            if (end) v[0] *= 1.02;
    }
    const double pi = std::numbers::pi;
    const int n = 32;
    // Horizontal cylinder R 0.5, length 2, axis at z = -1, without end caps.
    const PanelSet hcyl = tube(0.5, 2 * pi, n, -1.0, 1.0, 4, 0, -1.0);
    const double vh = ngon(0.5, n) * 2.0;
    // Vertical cylinder R 1, draft 1, without its bottom: whole, half and quarter.
    const PanelSet vcyl = tube(1.0, 2 * pi, n, -1.0, 0.0, 4, 2), vhalf = tube(1.0, pi, n / 2, -1.0, 0.0, 4, 2),
                   vquarter = tube(1.0, pi / 2, n / 4, -1.0, 0.0, 4, 2);
    const double vv = ngon(1.0, n);
    struct {
        const char* name;
        const PanelSet& panels;
        int isx, isy;
        float zb, hbot;            // the body's height; the depth (-1 infinite)
        std::vector<double> warn;  // the volumes warned of; empty: no warning
    } cases[] = {
        {"submerged box without its end faces", noends, 0, 0, -1, -1, {0, 1, 1}},
        {"submerged closed box", closed, 0, 0, -1, -1, {}},
        {"submerged cylinder without end caps", hcyl, 0, 0, 0, -1, {0, vh, vh}},
        {"box longer at its ends", longer, 0, 0, 0, -1, {1.02, 1, 1}},
        {"floating closed box", box, 0, 0, 0, -1, {}},
        // Standing on the bed, which closes it; cut off 0.1 above the bed.
        {"bottomless box on the bed", bottomless, 0, 0, 0, 0.5f, {}},
        {"box on the bed", box, 0, 0, 0, 0.5f, {}},
        {"bottomless box above the bed", bottomless, 0, 0, 0, 0.6f, {1, 1, 0}},
        // Submerged with its top: VOLZ -0.4 from the top at -0.2, 1.4 the bed's.
        {"box with its top, without its bottom, on the bed", capped, 0, 0, -0.2f, 0.7f, {}},
        {"the same 0.1 above the bed", capped, 0, 0, -0.2f, 0.8f, {1, 1, -0.4}},
        {"cylinder on the bed", vcyl, 0, 0, 0, 1.0f, {}},
        {"half cylinder on the bed", vhalf, 0, 1, 0, 1.0f, {}},
        {"quarter cylinder on the bed", vquarter, 1, 1, 0, 1.0f, {}},
        {"cylinder above the bed", vcyl, 0, 0, 0, 2.0f, {vv, vv, 0}},
        {"half cylinder above the bed", vhalf, 0, 1, 0, 2.0f, {vv, vv, 0}},
        {"quarter cylinder above the bed", vquarter, 1, 1, 0, 2.0f, {vv, vv, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::Body b{c.panels};
        b.gdfname = "open.gdf";
        b.xbody[2] = c.zb;
        ASSERT_EQ(test::run_geomstat(b, c.isx, c.isy, c.hbot), 0);
        const std::string log = read_file("errorp.log");
        const std::vector<double> got = warned_volumes(log, "open.gdf");
        if (c.warn.empty()) {
            EXPECT_EQ(log.find("volumes differ"), std::string::npos) << log;
            EXPECT_TRUE(got.empty()) << log;
            continue;
        }
        EXPECT_NE(log.find(PART), std::string::npos) << log;
        ASSERT_EQ(got.size(), 3u) << log;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], c.warn[k], 1e-4) << k << log;
        EXPECT_NE(log.find("disagree: its surface is likely open at two openings that face each other"),
                  std::string::npos)
            << log;
    }
    // The judgement leaves the volumes as they are: the bed's share of a
    // bottomless body on the bed is in no output.
    test::setup_run({test::Body{bottomless}});
    model::HBOT = 0.5f;
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(pnl::VOLXYZ(3, 1), 0.0f);
    EXPECT_NEAR(pnl::VOLB(1), 1.0f, 2e-6f);
}

// Higher-order bodies from the box examples.
class HigherVolumeSpreadTest : public test::ModelHydroTest {
protected:
    static void write_lines(const std::string& file, const std::vector<std::string>& lines) {
        std::string t;
        for (const auto& l : lines) t += l + "\n";
        write_file(file, t);
    }
    // The example's box without its bottom (the first patch).
    static void bottomless(const std::string& ex) {
        std::vector<std::string> gdf = read_lines(ex + ".gdf"), spl = read_lines(ex + ".spl");
        const bool bs = ex == "hoboxbs";
        gdf[3] = bs ? "4 1" : "4 0";
        gdf.erase(gdf.begin() + 4, gdf.begin() + (bs ? 12 : 5));
        spl.erase(spl.begin() + 1, spl.begin() + 5);
        write_lines(ex + ".gdf", gdf);
        write_lines(ex + ".spl", spl);
    }
};

// The end walls x = +-1 of the B-spline box (its last two patches) given
// as cubic B-splines in u whose lower side is an arch over the bed at
// z = -0.5: the control heights -0.5, -0.4, -0.4, -0.55, -0.4, -0.4, -0.5
// on the knots 0 0 0 0 .25 .5 .75 1 1 1 1 put the side on the bed at its
// two ends and its middle only (the middle knot (-0.4 - 2.2 - 0.4) / 6),
// up to 0.089 above it between them.
std::vector<std::string> arched_end(double x, double ys) {
    const double zs[7] = {-0.5, -0.4, -0.4, -0.55, -0.4, -0.4, -0.5};
    const double g[7] = {0, 1.0 / 12, 3.0 / 12, 6.0 / 12, 9.0 / 12, 11.0 / 12, 1};  // Greville abscissae
    std::vector<std::string> l = {"4 1", "4 2", "0 0 0 0 .25 .5 .75 1 1 1 1", "0. 0. 1. 1."};
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 7; ++i) {
            std::ostringstream s;
            s.precision(9);
            s << x << ' ' << ys * (g[i] - 0.5) << ' ' << (row == 0 ? 0.0 : zs[i]);
            l.push_back(s.str());
        }
    return l;
}

TEST_F(HigherVolumeSpreadTest, OpenBodiesAndPatchSidesOnTheBed) {
    struct {
        const char* name;
        const char* example;
        bool bottom, arched;       // the bottom patch kept; the end walls arched
        const char* hbot_zb;       // HBOT and ZBODY
        std::vector<double> warn;  // the volumes warned of; empty: none
        bool closed;               // the surface check finds it closed
    } cases[] = {
        {"hobox", "hobox", true, false, "0. 0. 0. 0. 0.", {}, true},
        {"bottomless hobox submerged", "hobox", false, false, "0.7 0. 0. -0.1 0.", {1, 1, 0}, true},
        {"bottomless hobox on the bed", "hobox", false, false, "0.5 0. 0. 0. 0.", {}, true},
        {"bottomless B-spline box on the bed", "hoboxbs", false, false, "0.5 0. 0. 0. 0.", {}, true},
        // The arched sides touch the bed at three points only: the bed
        // closes nothing there.
        {"bottomless B-spline box on arches", "hoboxbs", false, true, "0.5 0. 0. 0. 0.", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        test::reset_modules();
        copy_example(c.example);
        const std::string ex = c.example;
        if (!c.bottom) bottomless(ex);
        if (c.arched) {
            std::vector<std::string> gdf = read_lines(ex + ".gdf");
            gdf.resize(4 + 2 * 8);  // the header and the two long walls, 8 lines each
            for (const auto& l : arched_end(1.0, 1.0)) gdf.push_back(l);
            for (const auto& l : arched_end(-1.0, -1.0)) gdf.push_back(l);
            write_lines(ex + ".gdf", gdf);
        }
        set_line(ex + ".pot", 4, c.hbot_zb);
        ASSERT_EQ(hydro(), 0) << screen.str();
        const std::vector<double> got = warned_volumes(screen.str(), ex + ".gdf");
        if (c.warn.empty() && !c.arched) {
            EXPECT_FALSE(said("volumes differ")) << screen.str();
            EXPECT_TRUE(got.empty()) << screen.str();
        } else if (!c.warn.empty()) {
            EXPECT_TRUE(said(PART)) << screen.str();
            ASSERT_EQ(got.size(), 3u) << screen.str();
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], c.warn[k], 1e-4) << k << screen.str();
        }
        if (c.closed) {
            EXPECT_FALSE(said("not closed")) << screen.str();
        } else {
            EXPECT_TRUE(said("body 1: the wetted surface is not closed below the waterline; the normal integrates "
                             "over it to ("))
                << screen.str();
            // Its volumes: no bed's share of VOLZ.
            ASSERT_EQ(got.size(), 3u) << screen.str();
            EXPECT_EQ(got[2], 0.0) << screen.str();
        }
    }
}

}  // namespace
}  // namespace zorva
