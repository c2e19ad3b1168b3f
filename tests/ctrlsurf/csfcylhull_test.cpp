// The cylinder and the prism that the program makes along a low-order
// body's waterline (NPATCSF 0), round hulls whose waterline panels are
// twisted (curved or flared sections), as the user runs them: the surface
// runs, and the heave and pitch drift of .9c agree with those of a ring of
// flat patches drawn on the hull's own waterline vertices, worked out here
// in double precision (for a trimmed and heeled hull, on the waterline as
// XTRIM sets it).  The hulls: curved and flared sections, the waterline on
// side 4, 1 or 2 of its panels; heeled and trimmed; two demihulls as two
// bodies; and the twisted hull as the second body of a run after a box.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/support/csfruns.hpp"
#include "tests/support/runfolder.hpp"
#include "tests/support/testdir.hpp"

namespace zorva::test {
namespace {

class CsfCylinderHull : public TempDirTest {};

using V = std::array<double, 3>;
using Quad = std::array<V, 4>;
constexpr double PI = 3.14159265358979;

std::string quads(const std::vector<Quad>& ps) {
    std::ostringstream o;
    o.precision(9);
    for (const Quad& p : ps) {
        for (const V& v : p) o << ' ' << v[0] << ' ' << v[1] << ' ' << v[2] << ' ';
        o << '\n';
    }
    return o.str();
}

// A hull 8 long whose waterline is y = 1 - (x / 5)^2, with flat ends at
// x = -4 and 4 (or, FINE, y = 1 - (x / 4)^2, pointed ends on the x axis),
// in panels 1 long between the levels Z (from the top; the waterline at
// z = 0 one of them), its half beam at level z that of the waterline times
// SECTION (z); the panels' vertices turned on by TURN places, so that the
// waterline is their side 4 - TURN; moved by DY across.
struct Hull {
    double (*section)(double);
    std::vector<double> z;
    int turn = 0;
    double dy = 0;
    bool fine = false;
    double beam(double x) const { return 1 - (x / (fine ? 4 : 5)) * (x / (fine ? 4 : 5)); }
};
double curved(double z) { return 1 - z * z; }
double flared(double z) { return 0.5 + 0.5 * (1 + z) * (1 + z); }
// Flared above the waterline, curved below it.
double freeboard(double z) { return z > 0 ? 1 + 0.5 * z : 1 - z * z; }

std::vector<Quad> hull_panels(const Hull& h) {
    std::vector<Quad> ps;
    auto turned = [&](const Quad& q) {
        Quad t;
        for (int k = 0; k < 4; ++k) t[static_cast<std::size_t>(k)] = q[static_cast<std::size_t>((k + h.turn) % 4)];
        ps.push_back(t);
    };
    for (std::size_t r = 0; r + 1 < h.z.size() && !h.fine; ++r) {
        const double z0 = h.z[r], z1 = h.z[r + 1], a = h.beam(4) * h.section(z0), c = h.beam(4) * h.section(z1);
        turned({V{4, -a + h.dy, z0}, V{4, -c + h.dy, z1}, V{4, c + h.dy, z1}, V{4, a + h.dy, z0}});
        turned({V{-4, a + h.dy, z0}, V{-4, c + h.dy, z1}, V{-4, -c + h.dy, z1}, V{-4, -a + h.dy, z0}});
    }
    for (int i = 0; i < 8; ++i) {
        const double x0 = -4 + i, x1 = x0 + 1;
        for (std::size_t r = 0; r + 1 < h.z.size(); ++r) {
            const double z0 = h.z[r], z1 = h.z[r + 1];
            const double a0 = h.beam(x0) * h.section(z0), a1 = h.beam(x1) * h.section(z0);
            const double c0 = h.beam(x0) * h.section(z1), c1 = h.beam(x1) * h.section(z1);
            for (const Quad& q : {Quad{V{x1, a1 + h.dy, z0}, V{x1, c1 + h.dy, z1}, V{x0, c0 + h.dy, z1}, V{x0, a0 + h.dy, z0}},
                                  Quad{V{x0, -a0 + h.dy, z0}, V{x0, -c0 + h.dy, z1}, V{x1, -c1 + h.dy, z1}, V{x1, -a1 + h.dy, z0}}})
                turned(q);
        }
        const double w0 = h.beam(x0) * h.section(h.z.back()), w1 = h.beam(x1) * h.section(h.z.back());
        const double zb = h.z.back();
        if (w0 + w1 > 0)
            ps.push_back({V{x0, -w0 + h.dy, zb}, V{x0, w0 + h.dy, zb}, V{x1, w1 + h.dy, zb}, V{x1, -w1 + h.dy, zb}});
    }
    return ps;
}

std::string gdf(const std::vector<Quad>& ps) {
    std::ostringstream o;
    o << "Hull 8 x 2\n 1.0 9.80665\n 0 0\n " << ps.size() << "\n";
    return o.str() + quads(ps);
}

// XTRIM's move of a point: heeled by H, trimmed by T (degrees), raised by DZ.
struct Trim {
    double dz = 0, trim = 0, heel = 0;
};
V trimmed(const V& p, const Trim& m) {
    const double t = m.trim * PI / 180, h = m.heel * PI / 180;
    const double zh = p[1] * std::sin(h) + p[2] * std::cos(h);
    return {p[0] * std::cos(t) + zh * std::sin(t), p[1] * std::cos(h) - p[2] * std::sin(h),
            -p[0] * std::sin(t) + zh * std::cos(t) + m.dz};
}

// The hull's waterline vertices, anticlockwise from the bow: where each
// station's line (its vertices at the levels, as moved by M) crosses the
// free surface.
std::vector<V> waterline(const Hull& h, const Trim& m) {
    std::vector<V> w;
    auto at = [&](double x, double side) {
        for (std::size_t r = 0; r + 1 < h.z.size(); ++r) {
            const V a = trimmed({x, side * h.beam(x) * h.section(h.z[r]) + h.dy, h.z[r]}, m);
            const V b = trimmed({x, side * h.beam(x) * h.section(h.z[r + 1]) + h.dy, h.z[r + 1]}, m);
            if (a[2] >= 0 && b[2] < 0) {
                const double s = a[2] / (a[2] - b[2]);
                w.push_back({a[0] + s * (b[0] - a[0]), a[1] + s * (b[1] - a[1]), 0});
                return;
            }
        }
        ADD_FAILURE() << "station " << x << " does not cross the free surface";
    };
    for (int j = 0; j <= 8; ++j) at(4 - j, 1);
    for (int j = 8; j >= 0; --j) at(4 - j, -1);
    return w;
}

// A ring of flat patches round the waterline IN (18 vertices,
// anticlockwise from the bow): an elliptic cylinder, half axes 8 and 4,
// 2 deep, its free-surface part's inner edge IN, in sub-panels of 0.5.
std::string ring(const std::vector<V>& in) {
    const std::size_t m = in.size(), n = m / 2;
    std::vector<V> out;
    for (std::size_t k = 0; k < m; ++k) {
        const bool port = k > n;
        const double t = std::acos(1 - 2.0 * static_cast<double>(port ? m - k : k) / static_cast<double>(n));
        out.push_back({8 * std::cos(t), (port ? -4 : 4) * std::sin(t), 0});
    }
    auto low = [](const V& v) { return V{v[0], v[1], -2}; };
    std::vector<Quad> ps;
    for (std::size_t k = 0; k < m; ++k) {
        const std::size_t k1 = (k + 1) % m;
        ps.push_back({out[k], out[k1], in[k1], in[k]});
        ps.push_back({out[k1], out[k], low(out[k]), low(out[k1])});
    }
    for (std::size_t k = 0; k < n; ++k)
        ps.push_back({low(out[k == 0 ? 0 : m - k]), low(out[m - k - 1]), low(out[k + 1]), low(out[k])});
    std::ostringstream o;
    o << "Ring on the hull's waterline\n 1\n 0  0\n " << ps.size() << "  0  0.5\n";
    return o.str() + quads(ps);
}

// The program's cylinder, radius R, or prism (the rectangle |x| <= 8,
// |y| <= B), 2 deep, with the free surface out to the body; N boundary
// lists LISTS after the cylinder, or after the prism's plan.
std::string cylinder(double r = 8, int n = 0, const std::string& lists = "") {
    std::ostringstream o;
    o << "Cylinder\n 1\n 0  0\n 0  0  0.5\n " << r << "  2.0\n " << n << "\n" << lists;
    return o.str();
}
std::string prism(double b, int n = 0, const std::string& lists = "") {
    std::ostringstream o;
    o << "Prism\n 1\n 0  0\n 0  0  0.5\n 0.0  2.0\n " << n + 1 << "\n 5\n";
    for (const auto& [x, y] : {std::pair{8.0, -b}, {8.0, b}, {-8.0, b}, {-8.0, -b}, {8.0, -b}}) o << ' ' << x << ' ' << y << '\n';
    return o.str() + lists;
}

// Two curved demihulls 12 apart as one body, the first panels those of the
// one at y = -6: two waterlines.  Their boundary lists split the free
// surface along the centreline: the first from (5, 0) to (-5, 0), round
// the first demihull anticlockwise, the second back.
const Hull demihull{curved, {0, -1}};
std::string catamaran() {
    Hull a = demihull, b = demihull;
    a.dy = -6, b.dy = 6;
    std::vector<Quad> ps = hull_panels(a), pb = hull_panels(b);
    ps.insert(ps.end(), pb.begin(), pb.end());
    return gdf(ps);
}
const std::string centreline = " 2\n 5 0\n -5 0\n 2\n -5 0\n 5 0\n";

// The inputs of one body (the boxcsf example's) on the hull GDF with the
// surface CSF and configuration lines CFG, at 4 s, the body held fixed.
void one_body_inputs(const RunFolder& f, const std::string& gdf, const std::string& csf, const std::string& cfg) {
    one_period(f, "box.pot");
    f.replace_line("box.pot", "2.                  PER (s)", " 4.                  PER (s)");
    f.replace_line("box.frc", "0  0  0  1  0  0  0  1  1    IOPTN(1..9)", " 1  0  0  0  0  0  0  1  1    IOPTN(1..9)");
    f.write("box.gdf", gdf);
    f.write("box.csf", csf);
    if (!cfg.empty()) f.append("box.cfg", cfg);
}

// The run of one body: its .9c.
NumericFile one_body(const std::string& name, const std::string& gdf, const std::string& csf, const std::string& cfg) {
    RunFolder f(name, "boxcsf");
    one_body_inputs(f, gdf, csf, cfg);
    const int rc = f.run();
    EXPECT_EQ(rc, 0) << name << "\n" << f.screen;
    return rc == 0 ? read_numeric(f.path("box.9c"), 4) : NumericFile{};
}

// The run of two bodies (the twoboxes example's inputs): body 1 the
// geometry A at (0, Y1), body 2 B at (0, Y2), each in its surface, at 4 s,
// held fixed: its .9c.
NumericFile two_bodies(const std::string& name, const std::string& a, const std::string& csfa, double y1,
                       const std::string& b, const std::string& csfb, double y2) {
    RunFolder f(name, "twoboxes");
    two_boxes(f);
    f.replace_line("twoboxes.pot", "2.                  PER (s)", " 4.                  PER (s)");
    f.replace_line("twoboxes.frc", "1  1  1  1  0  0  0  1  1    IOPTN(1..9)",
                   " 1  0  0  0  0  0  0  1  1    IOPTN(1..9)");
    std::ostringstream g;
    g << "Two bodies\n 0.\n 2\none.gdf\n 0. " << y1 << " 0. 0.\n 1 1 1 1 1 1\ntwo.gdf\n 0. " << y2
      << " 0. 0.\n 1 1 1 1 1 1\n";
    f.write("twoboxes.gdf", g.str());
    f.write("one.gdf", a);
    f.write("one.csf", csfa);
    f.write("two.gdf", b);
    f.write("two.csf", csfb);
    const int rc = f.run();
    EXPECT_EQ(rc, 0) << name << "\n" << f.screen;
    return rc == 0 ? read_numeric(f.path("twoboxes.9c"), 4) : NumericFile{};
}

// Row M of .9c (real part) at heading BETA, 0 when not there.
double row(const NumericFile& r, double beta, int m) {
    const auto it = r.find({4.0, beta, beta, static_cast<double>(m)});
    return it == r.end() ? 0.0 : it->second[2];
}

TEST_F(CsfCylinderHull, CylinderAndPrismRoundTwistedWaterlinePanelsAgreeWithARingOnTheHullsVertices) {
    const Hull curved1{curved, {0, -1}};
    const Hull flared2{flared, {0, -0.5, -1}, 3};  // the waterline on side 1
    const Hull high{freeboard, {0.5, 0, -1}};
    const Trim none, heeled{-0.25, 2, 3};
    // Rows of .9c compared: heave and pitch of the body (of body 2 when
    // it is the second body: 9 and 11).
    struct Case {
        const char* what;
        std::vector<NumericFile> runs;  // the ring's first
        int heave, pitch;
    };
    std::vector<Case> cases;
    for (const auto& [what, h, m, cfg] :
         {std::tuple{"curved in one row", curved1, none, std::string()},
          std::tuple{"fine-ended (pointed on the x axis), curved in two rows", Hull{curved, {0, -0.5, -1}, 0, 0, true},
                     none, std::string()},
          std::tuple{"flared in two rows, the waterline on side 1", flared2, none, std::string()},
          std::tuple{"heeled 3 and trimmed 2 degrees, sunk 0.25", high, heeled,
                     std::string("ITRIMWL=1\nXTRIM(1)=-0.25 2 3\n")}}) {
        const std::string g = gdf(hull_panels(h)), tag = std::to_string(cases.size());
        cases.push_back({what,
                         {one_body("ring" + tag, g, ring(waterline(h, m)), cfg), one_body("cyl" + tag, g, cylinder(), cfg),
                          one_body("prism" + tag, g, prism(4), cfg)},
                         3, 5});
    }
    {
        // Two demihulls 12 apart as two bodies, each in its own surface
        // (the cylinder of radius 5).
        const std::string g = gdf(hull_panels(curved1)), r = ring(waterline(curved1, none));
        cases.push_back({"two demihulls as two bodies",
                         {two_bodies("demiring", g, r, -6, g, r, 6), two_bodies("demicyl", g, cylinder(5), -6, g, cylinder(5), 6),
                          two_bodies("demiprism", g, prism(4), -6, g, prism(4), 6)},
                         9, 11});
    }
    {
        // The two demihulls as one body, in the cylinder and the prism with
        // a boundary list per waterline, against the two in rings of their
        // own as two bodies, the rows of both added (about the same axis
        // for heave and pitch).
        const std::string g = gdf(hull_panels(demihull)), r = ring(waterline(demihull, none));
        NumericFile rings = two_bodies("catring", g, r, -6, g, r, 6);
        for (auto& [key, v] : rings)
            if (key[3] == 3 || key[3] == 5) {
                const auto second = rings.find({key[0], key[1], key[2], key[3] + 6});
                if (second != rings.end()) v[2] += second->second[2];
            }
        cases.push_back({"two demihulls as one body",
                         {rings, one_body("catcyl", catamaran(), cylinder(9, 2, centreline), ""),
                          one_body("catprism", catamaran(), prism(10, 2, centreline), "")},
                         3, 5});
    }
    {
        // The flared hull, its waterline on side 2, as the second body of
        // a run whose first is the box of the example in its own surface.
        const Hull h{flared, {0, -0.5, -1}, 2};
        const std::string box = read_file(source_path("examples/boxcsf/box.gdf")),
                          boxcsf = read_file(source_path("examples/boxcsf/box.csf")), g = gdf(hull_panels(h));
        cases.push_back({"flared, the waterline on side 2, as the second body",
                         {two_bodies("tworing", box, boxcsf, -9, g, ring(waterline(h, none)), 2),
                          two_bodies("twocyl", box, boxcsf, -9, g, cylinder(), 2),
                          two_bodies("twoprism", box, boxcsf, -9, g, prism(4), 2)},
                         9, 11});
    }
    // Within 5 % of the row's largest value over the headings.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const int m : {c.heave, c.pitch}) {
            const double scale = std::max(std::fabs(row(c.runs[0], 0, m)), std::fabs(row(c.runs[0], 45, m)));
            EXPECT_GT(scale, 1e-3) << "row " << m;
            for (const double beta : {0.0, 45.0})
                for (std::size_t k = 1; k < c.runs.size(); ++k)
                    EXPECT_NEAR(row(c.runs[k], beta, m), row(c.runs[0], beta, m), 0.05 * scale)
                        << (k == 1 ? "cylinder" : "prism") << ", heading " << beta << ", row " << m;
        }
    }
}

// Round two waterlines the cylinder's arcs and the prism's plan each go
// round both: without a boundary list per waterline the surface is
// refused before the first period, saying what NBNDCSF gives and what to
// give.
TEST_F(CsfCylinderHull, TooFewBoundaryListsRoundTwoWaterlinesRefusedSayingWhatToGive) {
    const std::string have = " Error in control surface file box.csf, body 1: the body has 2 waterlines and NBNDCSF ",
                      lists = "one boundary list per waterline, in the order of the waterlines (that of their first "
                              "panels in the geometry file), each a count and that many lines x y that divide the "
                              "free surface round its waterline from the others'\n";
    for (const auto& [name, csf, msg] :
         {std::tuple{"prism1", prism(10), have + "1 gives the prism's plan alone, no boundary list: give NBNDCSF 3, the plan and then " + lists},
          std::tuple{"cyl0", cylinder(9), have + "0 gives the cylinder no boundary list: give NBNDCSF 2, " + lists},
          std::tuple{"cyl1", cylinder(9, 1, " 2\n 5 0\n -5 0\n"),
                     have + "1 gives the cylinder 1 boundary list: give NBNDCSF 2, " + lists}}) {
        SCOPED_TRACE(name);
        RunFolder f(name, "boxcsf");
        one_body_inputs(f, catamaran(), csf, "");
        EXPECT_EQ(f.run(), 1);
        EXPECT_NE(f.screen.find(msg), std::string::npos) << f.screen;
        EXPECT_NE(f.screen.find("box.csf refused before the first period is solved"), std::string::npos) << f.screen;
    }
}

}  // namespace
}  // namespace zorva::test
