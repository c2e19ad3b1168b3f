// A control surface held to the bodies, as the user meets it: a surface
// that cuts through its body's hull, whose bottom lies above the keel or on
// it, or that takes in part of another body is refused before the first
// period is solved, its message naming the file, the body, the hull point
// and its distance from the surface; so is one whose free-surface part
// reaches across the body's waterline, naming the point and how far; a
// low-order file with lines after its last panel (or a panel count short
// of the panels it gives) is refused as "extra data".  A surface just clear
// of the hull, or given as its half, and free-surface parts that end on the
// waterline, coarser or finer than it, run (those that cut into the
// waterplane, warned once).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/csfruns.hpp"
#include "tests/support/panelsets.hpp"
#include "tests/support/runfolder.hpp"
#include "tests/support/testdir.hpp"

namespace zorva::test {
namespace {

namespace fs = std::filesystem;

class CsfHull : public TempDirTest {};

using V = std::array<double, 3>;

// The quadrilaterals PS, one a line of 12 numbers.
// The panels PS, one a line, their points written to DECIMALS (0: the
// stream's 6 digits).
std::string quads(const std::vector<std::array<V, 4>>& ps, int decimals = 0) {
    std::ostringstream o;
    if (decimals > 0) o << std::fixed << std::setprecision(decimals);
    for (const auto& p : ps) {
        for (const V& v : p) o << ' ' << v[0] << ' ' << v[1] << ' ' << v[2] << ' ';
        o << '\n';
    }
    return o.str();
}

std::string patches(const std::vector<std::array<V, 4>>& ps, int isx = 0, double psz = 0.5) {
    std::ostringstream o;
    o << "Box round the box\n 1\n " << isx << "  0\n " << ps.size() << "  0  " << psz << "\n";
    return o.str() + quads(ps);
}

// A box |x| <= A, |y| <= B, -D <= z <= 0 of flat patches round the box of
// examples/boxcsf (2 x 1, draft 0.5), in the vertex order of that
// example's surface: four walls and the bottom, with LID the free surface
// between the walls and the body's waterline, its inner edge the rectangle
// |x| <= WA, |y| <= WB (BOTTOM false: the bottom left out; RING: the
// bottom only round the body's footprint 2 x 1, or round the rectangle GAP
// wider on each side), in patches of sub-panels PSZ, or (N > 0) as
// low-order panels, each patch cut into N x N.
std::string box(double a, double b, double d, bool lid, bool bottom = true, bool ring = false, double psz = 0.5,
                int n = 0, double gap = 0, double wa = 1, double wb = 0.5) {
    std::vector<std::array<V, 4>> p = {
        {V{a, b, 0}, V{a, -b, 0}, V{a, -b, -d}, V{a, b, -d}},
        {V{-a, b, 0}, V{a, b, 0}, V{a, b, -d}, V{-a, b, -d}},
        {V{-a, -b, 0}, V{-a, b, 0}, V{-a, b, -d}, V{-a, -b, -d}},
        {V{a, -b, 0}, V{-a, -b, 0}, V{-a, -b, -d}, V{a, -b, -d}}};
    if (bottom && !ring) p.push_back({V{a, -b, -d}, V{-a, -b, -d}, V{-a, b, -d}, V{a, b, -d}});
    if (bottom && ring) {
        const double x = 1 + gap, y = 0.5 + gap;
        p.push_back({V{a, -b, -d}, V{-a, -b, -d}, V{-x, -y, -d}, V{x, -y, -d}});
        p.push_back({V{-a, -b, -d}, V{-a, b, -d}, V{-x, y, -d}, V{-x, -y, -d}});
        p.push_back({V{-a, b, -d}, V{a, b, -d}, V{x, y, -d}, V{-x, y, -d}});
        p.push_back({V{a, b, -d}, V{a, -b, -d}, V{x, -y, -d}, V{x, y, -d}});
    }
    if (lid) {
        p.push_back({V{a, -b, 0}, V{a, b, 0}, V{wa, wb, 0}, V{wa, -wb, 0}});
        p.push_back({V{a, b, 0}, V{-a, b, 0}, V{-wa, wb, 0}, V{wa, wb, 0}});
        p.push_back({V{-a, b, 0}, V{-a, -b, 0}, V{-wa, -wb, 0}, V{-wa, wb, 0}});
        p.push_back({V{-a, -b, 0}, V{a, -b, 0}, V{wa, -wb, 0}, V{-wa, -wb, 0}});
    }
    if (n < 1) return patches(p, 0, psz);
    std::ostringstream o;
    o << "Box round the box, low-order panels\n 0\n 0  0\n " << p.size() * n * n << "\n";
    for (const auto& q : p)
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                for (const auto& [s, t] : {std::pair{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}}) {
                    const double u = static_cast<double>(s) / n, v = static_cast<double>(t) / n;
                    for (std::size_t c = 0; c < 3; ++c)
                        o << ' ' << (1 - u) * (1 - v) * q[0][c] + u * (1 - v) * q[1][c] + u * v * q[2][c] +
                                        (1 - u) * v * q[3][c];
                }
                o << '\n';
            }
    return o.str();
}

// The half x >= 0 of that box with its free surface (ISCSF 1 0), the inner
// edge of the free surface at x = WA and y = -WB, WB.
std::string half_box(double a, double b, double d, double wa = 1, double wb = 0.5) {
    return patches({{V{a, b, 0}, V{a, -b, 0}, V{a, -b, -d}, V{a, b, -d}},
                    {V{0, b, 0}, V{a, b, 0}, V{a, b, -d}, V{0, b, -d}},
                    {V{a, -b, 0}, V{0, -b, 0}, V{0, -b, -d}, V{a, -b, -d}},
                    {V{a, -b, -d}, V{0, -b, -d}, V{0, b, -d}, V{a, b, -d}},
                    {V{a, -b, 0}, V{a, b, 0}, V{wa, wb, 0}, V{wa, -wb, 0}},
                    {V{a, b, 0}, V{0, b, 0}, V{0, wb, 0}, V{wa, wb, 0}},
                    {V{0, -b, 0}, V{a, -b, 0}, V{wa, -wb, 0}, V{0, -wb, 0}}},
                   1);
}

// The low-order surface of REFERENCE round the box of examples/boxcsf
// (walls and bottom 4 x 3 x 1.5), its free surface in eight panels whose
// inner edge cuts the corners of the waterline: from (1, 0.3) to (0.8, 0.5)
// and so round, 0.2 / sqrt 2 = 0.1414 inside each corner.
std::string cut_corners() {
    const std::vector<std::array<V, 4>> ps = {
        {V{2, 1.5, 0}, V{2, -1.5, 0}, V{2, -1.5, -1.5}, V{2, 1.5, -1.5}},
        {V{-2, 1.5, 0}, V{2, 1.5, 0}, V{2, 1.5, -1.5}, V{-2, 1.5, -1.5}},
        {V{-2, -1.5, 0}, V{-2, 1.5, 0}, V{-2, 1.5, -1.5}, V{-2, -1.5, -1.5}},
        {V{2, -1.5, 0}, V{-2, -1.5, 0}, V{-2, -1.5, -1.5}, V{2, -1.5, -1.5}},
        {V{2, -1.5, -1.5}, V{-2, -1.5, -1.5}, V{-2, 1.5, -1.5}, V{2, 1.5, -1.5}},
        {V{2, -1.5, 0}, V{2, 1.5, 0}, V{1, 0.3, 0}, V{1, -0.3, 0}},
        {V{2, 1.5, 0}, V{0.8, 0.5, 0}, V{1, 0.3, 0}, V{1, 0.3, 0}},
        {V{2, 1.5, 0}, V{-2, 1.5, 0}, V{-0.8, 0.5, 0}, V{0.8, 0.5, 0}},
        {V{-2, 1.5, 0}, V{-1, 0.3, 0}, V{-0.8, 0.5, 0}, V{-0.8, 0.5, 0}},
        {V{-2, 1.5, 0}, V{-2, -1.5, 0}, V{-1, -0.3, 0}, V{-1, 0.3, 0}},
        {V{-2, -1.5, 0}, V{-0.8, -0.5, 0}, V{-1, -0.3, 0}, V{-1, -0.3, 0}},
        {V{-2, -1.5, 0}, V{2, -1.5, 0}, V{0.8, -0.5, 0}, V{-0.8, -0.5, 0}},
        {V{2, -1.5, 0}, V{1, -0.3, 0}, V{0.8, -0.5, 0}, V{0.8, -0.5, 0}}};
    std::ostringstream o;
    o << "Box round the box, its free surface cutting the corners\n 0\n 0  0\n " << ps.size() << "\n";
    return o.str() + quads(ps);
}

// A vertical cylinder of 40 sides, radius 1 and draft 1, as low-order
// panels: four rows on the wall, three rings on the bottom.
std::string cylinder_gdf() {
    constexpr double PI = 3.14159265358979;
    constexpr int N = 40;
    std::ostringstream o;
    o << "Cylinder R 1, draft 1, 40 sides\n 1.0 9.80665  ULEN GRAV\n 0 0  ISX ISY\n " << N * 7 << "  NPAN\n";
    o.precision(9);
    for (int k = 0; k < N; ++k) {
        const double t1 = 2 * PI * k / N, t2 = 2 * PI * (k + 1) / N;
        auto at = [&](double r, double t, double z) {
            o << ' ' << r * std::cos(t) << ' ' << r * std::sin(t) << ' ' << z << ' ';
        };
        for (int r = 0; r < 4; ++r) {
            const double z1 = -r / 4.0, z2 = -(r + 1) / 4.0;
            at(1, t1, z1), at(1, t1, z2), at(1, t2, z2), at(1, t2, z1);
            o << '\n';
        }
        for (int g = 0; g < 3; ++g) {
            const double r1 = g / 3.0, r2 = (g + 1) / 3.0;
            at(r1, t2, -1), at(r2, t2, -1), at(r2, t1, -1), at(r1, t1, -1);
            o << '\n';
        }
    }
    return o.str();
}

// A low-order cylinder of N sides, radius 2 and depth 1.6, with its bottom
// and the free surface out to the chords of N sides whose vertices lie on
// the circle of radius R, the first at the angle PHASE (radians) from the
// x axis: round the cylinder of cylinder_gdf, whose waterline is the
// 40-gon with vertices on r = 1, the first at angle 0.  Each chord in
// FACES faces, cut at equal steps, the cuts moved DENT inside the chord
// (towards the axis); the points written to DECIMALS (0: 9 digits).
std::string ring(int n, double r, double phase, int faces = 1, int decimals = 0, double dent = 0) {
    constexpr double PI = 3.14159265358979;
    std::ostringstream o;
    o << "Cylinder round the cylinder, " << n << " sides\n 0\n 0  0\n " << (2 + faces) * n << "\n";
    if (decimals > 0)
        o << std::fixed << std::setprecision(decimals);
    else
        o.precision(9);
    for (int k = 0; k < n; ++k) {
        const double t1 = phase + 2 * PI * k / n, t2 = phase + 2 * PI * (k + 1) / n;
        auto at = [&](double rr, double t, double z) {
            o << ' ' << rr * std::cos(t) << ' ' << rr * std::sin(t) << ' ' << z << ' ';
        };
        at(2, t2, 0), at(2, t1, 0), at(2, t1, -1.6), at(2, t2, -1.6);
        o << '\n';
        at(0, t1, -1.6), at(0, t2, -1.6), at(2, t2, -1.6), at(2, t1, -1.6);
        o << '\n';
        // The point S of the way along the chord of radius RR, moved IN
        // towards the axis.
        auto cut = [&](double rr, double s, double in) {
            const double x = rr * ((1 - s) * std::cos(t1) + s * std::cos(t2)) - in * std::cos((t1 + t2) / 2);
            const double y = rr * ((1 - s) * std::sin(t1) + s * std::sin(t2)) - in * std::sin((t1 + t2) / 2);
            o << ' ' << x << ' ' << y << " 0 ";
        };
        for (int i = 0; i < faces; ++i) {
            const double s0 = static_cast<double>(i) / faces, s1 = static_cast<double>(i + 1) / faces;
            cut(r, s0, i == 0 ? 0 : dent), cut(2, s0, 0), cut(2, s1, 0), cut(r, s1, i + 1 == faces ? 0 : dent);
            o << '\n';
        }
    }
    return o.str();
}

// The box of examples/boxcsf (2 x 1, draft 0.5) with a freeboard of 0.3
// and a deck, as low-order panels 0.25 long and 0.2 high on its sides: a
// body that a heel or trim turns without opening it.
std::string decked_panels() {
    std::vector<std::array<V, 4>> ps;
    // Panels of the parallelogram from O along U (NU panels) and V (NV),
    // their normal U x V.
    auto grid = [&](V o, V u, V v, int nu, int nv) {
        for (int i = 0; i < nu; ++i)
            for (int j = 0; j < nv; ++j) {
                auto at = [&](double a, double b) {
                    return V{o[0] + a * u[0] + b * v[0], o[1] + a * u[1] + b * v[1], o[2] + a * u[2] + b * v[2]};
                };
                const double a0 = static_cast<double>(i) / nu, a1 = static_cast<double>(i + 1) / nu;
                const double b0 = static_cast<double>(j) / nv, b1 = static_cast<double>(j + 1) / nv;
                ps.push_back({at(a0, b0), at(a1, b0), at(a1, b1), at(a0, b1)});
            }
    };
    grid({-1, -0.5, -0.5}, {0, 1, 0}, {2, 0, 0}, 4, 8);
    grid({1, -0.5, -0.5}, {0, 1, 0}, {0, 0, 0.8}, 4, 4);
    grid({-1, -0.5, -0.5}, {0, 0, 0.8}, {0, 1, 0}, 4, 4);
    grid({-1, 0.5, -0.5}, {0, 0, 0.8}, {2, 0, 0}, 4, 8);
    grid({-1, -0.5, -0.5}, {2, 0, 0}, {0, 0, 0.8}, 8, 4);
    grid({-1, -0.5, 0.3}, {2, 0, 0}, {0, 1, 0}, 8, 4);
    std::ostringstream o;
    o << "Box 2 x 1, draft 0.5, freeboard 0.3\n 1.0 9.80665\n 0 0\n " << ps.size() << "\n";
    return o.str() + quads(ps);
}

// The LINES of the geometry-model surface of examples/hoboxmodel (csf.zmd)
// with the inner edge of its free-surface part the rectangle |x| <= WA,
// |y| <= WB.
std::string model_lids(const std::vector<std::string>& lines, double wa, double wb) {
    std::string out;
    auto v = [](double x, double y) { return "  " + std::to_string(x) + " " + std::to_string(y) + " 0"; };
    for (const std::string& l : lines) {
        if (l.rfind("QUAD lid_xp", 0) == 0)
            out += "QUAD lid_xp  2 1.5 0" + v(wa, wb) + v(wa, -wb) + "  2 -1.5 0\n";
        else if (l.rfind("QUAD lid_yp", 0) == 0)
            out += "QUAD lid_yp  -2 1.5 0" + v(-wa, wb) + v(wa, wb) + "  2 1.5 0\n";
        else if (l.rfind("QUAD lid_xm", 0) == 0)
            out += "QUAD lid_xm  -2 -1.5 0" + v(-wa, -wb) + v(-wa, wb) + "  -2 1.5 0\n";
        else if (l.rfind("QUAD lid_ym", 0) == 0)
            out += "QUAD lid_ym  2 -1.5 0" + v(wa, -wb) + v(-wa, -wb) + "  -2 -1.5 0\n";
        else
            out += l + "\n";
    }
    return out;
}

// The surface bounded by the body's waterline: a prism over the rectangle
// |x| <= A, |y| <= 1.5, 1.5 deep, closed by the free surface.
std::string prism(double a) {
    std::ostringstream o;
    o << "Prism\n 1\n 0  0\n 0  0  0.25\n 0.0  1.5\n 1\n 5\n  " << a << "  -1.5\n  " << a << "   1.5\n -" << a
      << "   1.5\n -" << a << "  -1.5\n  " << a << "  -1.5\n";
    return o.str();
}

// LINES, each line's numbers passed through F from line FROM (counted
// from 1) on.
std::string edited(const std::vector<std::string>& lines, std::size_t from, double (*f)(int, double)) {
    std::string out;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (k + 1 < from) {
            out += lines[k] + "\n";
            continue;
        }
        std::istringstream in(lines[k]);
        std::ostringstream o;
        double v = 0;
        for (int i = 0; in >> v; ++i) o << ' ' << f(i, v);
        out += o.str() + "\n";
    }
    return out;
}

// The quarter box of examples/boxquarter (ISX = ISY = 1) with the
// control-surface drift.
void quarter_box(const RunFolder& q) {
    q.append("boxq.cfg", "ICTRSURF=1\n");
    q.replace_line("boxq.pot", "0                   ISOR", " 1                   ISOR");
    q.replace_line("boxq.frc", "1  1  1  1  0  0  0  0  0", " 1  1  1  1  0  0  0  1  1    IOPTN(1..9)");
}

TEST_F(CsfHull, SurfaceNotHoldingItsBodyRefusedBeforeTheFirstPeriod) {
    const std::string own = " Control surface file box.csf of body 1 does not enclose its body: hull point (";
    const std::string frame = " (in its geometry file's frame) lies ";
    // A free-surface part reaching across the waterline, and by how much.
    auto across = [](const std::string& file, const std::string& by) {
        return " Control surface file " + file + " of body 1 reaches into body 1 on the free surface: its "
               "free-surface part reaches " + by + " across the waterline of body 1 at (";
    };
    const std::string beyond = "), more than the waterline's tolerance there of ";
    std::string heeled;
    for (const std::string& l : read_lines(source_path("examples/boxcsf/box.cfg"))) heeled += l + "\n";
    heeled += "ITRIMWL=1\nXTRIM(1)=0 0 5\n";
    // The low-order surface of boxcsf/kinds, 1.5 deep, raised to 0.3.
    const std::string shallow_panels = edited(read_lines(source_path("examples/boxcsf/kinds/panels.csf")), 5,
                                              [](int i, double v) { return i % 3 == 2 ? v * 0.2 : v; });
    // The geometry-model surface of hoboxmodel, 1.5 deep, raised to 0.3.
    std::string model;
    for (const std::string& l : read_lines(source_path("examples/hoboxmodel/csf.zmd"))) {
        if (l.rfind("QUAD", 0) != 0) {
            model += l + "\n";
            continue;
        }
        std::istringstream in(l);
        std::string word, name;
        in >> word >> name;
        model += word + " " + name;
        double v = 0;
        for (int i = 0; in >> v; ++i) model += " " + std::to_string(i % 3 == 2 ? v * 0.2 : v);
        model += "\n";
    }
    const struct {
        const char* what;
        const char* example;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> said;  // parts of the one message
        const char* file;               // the .csf file refused
    } cases[] = {
        {"walls through the hull (x = 0.8, the hull to 1)", "boxcsf", {{"box.csf", box(0.8, 1.5, 1.5, false)}},
         {own, "of body 1" + frame + "outside the surface, 0.2 from it; "}, "box.csf"},
        {"the bottom above the keel (0.3 deep, draft 0.5)", "boxcsf", {{"box.csf", box(2, 1.5, 0.3, true)}},
         {own + "-1, -0.5, -0.5) of body 1" + frame + "outside the surface, 0.2 from it; "}, "box.csf"},
        {"the bottom on the keel", "boxcsf", {{"box.csf", box(2, 1.5, 0.5, true)}},
         {" Control surface file box.csf of body 1 meets the hull of body 1: hull point (",
          ", -0.5) of body 1" + frame + "on the surface, 0 from it (less than "},
         "box.csf"},
        {"low-order panels above the keel", "boxcsf", {{"box.csf", shallow_panels}},
         {own + "-1, -0.5, -0.5) of body 1" + frame + "outside the surface, 0.2 from it; "}, "box.csf"},
        {"a geometry-model surface above a geometry-model hull's keel", "hoboxmodel", {{"csf.zmd", model}},
         {" Control surface file boxm.csf of body 1 does not enclose its body: hull point (",
          "of body 1" + frame + "outside the surface, "},
         "boxm.csf"},
        {"a quarter prism, mirrored, above the keel of a quarter body", "boxquarter",
         {{"boxq.csf", "Prism quarter\n 1\n 1  1\n 0  0  0.25\n 0.0  0.3\n 1\n 3\n 2.0 0.0\n 2.0 1.5\n 0.0 1.5\n"}},
         {" Control surface file boxq.csf of body 1 does not enclose its body: hull point (",
          "of body 1" + frame + "outside the surface, 0.2 from it; "},
         "boxq.csf"},
        {"a surface taking in part of the other body", "twoboxes", {{"box.csf", prism(4.5)}},
         {" Control surface file box.csf of body 1 takes in part of body 2: hull point (-1, ",
          "of body 2" + frame + "inside the surface, 0.5 from it; "},
         "box.csf"},
        // The free-surface part of flat patches round a straight waterline,
        // whose chords allow no more than the rounding across it: 1e-4 and
        // a thousandth of the hull's panels there (0.25, on the geometry
        // model's waterline its chords of 0.125).
        {"the free-surface part 0.05 inside the waterline", "boxcsf",
         {{"box.csf", box(2, 1.5, 1.5, true, true, false, 0.5, 0, 0, 0.95, 0.45)}}, {across("box.csf", "0.05"), beyond + "0.00035"},
         "box.csf"},
        {"the free-surface part 0.02 inside the waterline", "boxcsf",
         {{"box.csf", box(2, 1.5, 1.5, true, true, false, 0.5, 0, 0, 0.98, 0.48)}}, {across("box.csf", "0.02"), beyond + "0.00035"},
         "box.csf"},
        {"a half surface (ISCSF 1 0), its free-surface part 0.001 inside", "boxcsf",
         {{"box.csf", half_box(2, 1.5, 1.5, 0.999, 0.499)}}, {across("box.csf", "0.001"), beyond + "0.00035"},
         "box.csf"},
        {"low-order free-surface panels cutting the waterline's corners", "boxcsf", {{"box.csf", cut_corners()}},
         {across("box.csf", "0.1414"), beyond + "0.00035"}, "box.csf"},
        {"a geometry-model surface reaching 0.05 into a geometry-model hull", "hoboxmodel",
         {{"csf.zmd", model_lids(read_lines(source_path("examples/hoboxmodel/csf.zmd")), 0.95, 0.45)}},
         {across("boxm.csf", "0.05"), beyond + "0.000225"},
         "boxm.csf"},
        // The box with freeboard heeled by 5 degrees: its waterline reaches
        // to |y| = 0.5 / cos 5 = 0.50191 in the free surface, named with the
        // heel.
        {"the free surface drawn for the box upright, round it heeled by 5 degrees", "boxcsf",
         {{"box.gdf", decked_panels()}, {"box.cfg", heeled}, {"box.csf", box(2, 1.5, 1.5, true)}},
         {" Control surface file box.csf of body 1 reaches into body 1 on the free surface: its free-surface part "
          "reaches 0.0019",
          beyond + "0.00035; the waterline of body 1 as XTRIM = 0 0 5 sets the body (heeled about the x axis, then "
                   "trimmed about the y axis, then raised), where it meets the free surface, passes nearest at (",
          "0.50191, 0): the inner edge"},
         "box.csf"},
        // Chords of 1/20 of the circle on r = 0.995 round the 40-gon on r = 1.
        {"a ring of 20 chords 0.005 inside a waterline of 40", "boxcsf",
         {{"box.gdf", cylinder_gdf()}, {"box.csf", ring(20, 0.995, 0.0)}}, {across("box.csf", "0.01725"), beyond},
         "box.csf"},
        // Its chords in 2 faces, the cut 0.002 inside, beyond the rounding
        // of points: each face a chord of its own, ending where the
        // 40-gon's vertex halfway along lies under it, 1 - cos 9 degrees
        // + 0.002 deep.
        {"20 chords, each in 2 faces, the cut 0.002 inside", "boxcsf",
         {{"box.gdf", cylinder_gdf()}, {"box.csf", ring(20, 1.0, 0.0, 2, 0, 0.002)}}, {across("box.csf", "0.01431"), beyond},
         "box.csf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunFolder f(std::string("r") + std::to_string(&c - cases), c.example);
        if (std::string(c.example) == "twoboxes") two_boxes(f);
        if (std::string(c.example) == "boxquarter") quarter_box(f);
        for (const auto& [name, text] : c.files) f.write(name, text);
        EXPECT_EQ(f.run(), 1) << f.screen;
        EXPECT_EQ(count_in(f.screen, " Control surface file " + std::string(c.file) + " of body "), 1) << f.screen;
        for (const std::string& s : c.said) EXPECT_EQ(count_in(f.screen, s), 1) << s << "\n" << f.screen;
        EXPECT_EQ(count_in(f.screen, std::string(" Control surface file ") + c.file +
                                      " refused before the first period is solved; no .p2f file is written"),
                  1)
            << f.screen;
        EXPECT_FALSE(fs::exists(f.path(std::string(c.file).substr(0, std::string(c.file).size() - 4) + ".p2f")));
    }
}

// The FORCE stage alone takes the hull from the .p2f file and refuses the
// surface the same way; surfaces just clear of the hull and a half surface
// mirrored by its symmetry index run without a word.
TEST_F(CsfHull, HullFromTheP2fFileAndSurfacesThatHoldIt) {
    const std::string said = " Control surface file box.csf of body 1 ";
    RunFolder f("b", "boxcsf");
    one_period(f, "box.pot");
    // 0.01 clear of the ends of the hull and of its keel.
    f.write("box.csf", box(1.01, 1.5, 0.51, true));
    ASSERT_EQ(f.run(), 0) << f.screen;
    EXPECT_EQ(count_in(f.screen, said), 0) << f.screen;
    EXPECT_EQ(f.screen.find("WARNING"), std::string::npos) << f.screen;
    RunFolder g("c", "boxcsf");
    one_period(g, "box.pot");
    g.write("box.csf", half_box(2, 1.5, 1.5));
    ASSERT_EQ(g.run(), 0) << g.screen;
    EXPECT_EQ(count_in(g.screen, said), 0) << g.screen;
    EXPECT_EQ(g.screen.find("WARNING"), std::string::npos) << g.screen;

    std::string cfg = f.text("box.cfg");
    cfg.replace(cfg.find("IPOTEN=1"), 8, "IPOTEN=0");
    f.write("box.cfg", cfg);
    f.write("box.csf", box(2, 1.5, 0.3, true));
    std::string screen;
    EXPECT_EQ(run_program(f.dir, screen, "Y\n"), 1) << screen;
    EXPECT_EQ(count_in(screen, said + "does not enclose its body: hull point (-1, -0.5, -0.5) of body 1"), 1) << screen;

    // The higher-order hull of hoboxmodel from its .p2f file.
    RunFolder h("h", "hoboxmodel");
    one_period(h, "boxm.pot");
    ASSERT_EQ(h.run(), 0) << h.screen;
    cfg = h.text("boxm.cfg");
    cfg.replace(cfg.find("IPOTEN=1"), 8, "IPOTEN=0");
    h.write("boxm.cfg", cfg);
    h.write("boxm.csf", box(2, 1.5, 0.3, true));
    EXPECT_EQ(run_program(h.dir, screen, "Y\n"), 1) << screen;
    EXPECT_EQ(count_in(screen, " Control surface file boxm.csf of body 1 does not enclose its body: hull point ("), 1)
        << screen;
}

// The box of folder F (geometry file NAME.gdf, one panel a line) without
// its bottom panels, all of whose vertices lie at z = -0.5: the panels
// kept.
int open_held(const RunFolder& f, const std::string& name) {
    std::vector<std::string> gdf;
    std::istringstream text(f.text(name + ".gdf"));
    for (std::string l; std::getline(text, l);) gdf.push_back(l);
    std::string kept;
    int n = 0;
    for (std::size_t k = 4; k < gdf.size(); ++k) {
        std::istringstream in(gdf[k]);
        std::vector<double> v(12);
        for (double& x : v) in >> x;
        if (!in || (v[2] == -0.5 && v[5] == -0.5 && v[8] == -0.5 && v[11] == -0.5)) continue;
        kept += gdf[k] + "\n";
        ++n;
    }
    f.write(name + ".gdf", gdf[0] + "\n" + gdf[1] + "\n" + gdf[2] + "\n " + std::to_string(n) + "\n" + kept);
    return n;
}

// The drift of the run of F (files NAME.8, .9, .9c) at 2 s, headings 0
// and 45: heave and pitch through the surface within NEAR of pressure
// integration, surge, sway and yaw within 8 % of the momentum drift (of
// its largest over the headings).
void near_drift(const RunFolder& f, const std::string& name, double near) {
    const NumericFile pressure = read_numeric(f.path(name + ".9"), 4), surface = read_numeric(f.path(name + ".9c"), 4),
                      momentum = read_numeric(f.path(name + ".8"), 4);
    for (const double beta : {0.0, 45.0}) {
        SCOPED_TRACE(beta);
        for (const int mode : {3, 5}) {
            const std::vector<double> key = {2.0, beta, beta, static_cast<double>(mode)};
            ASSERT_TRUE(pressure.count(key) && surface.count(key)) << mode;
            EXPECT_NEAR(surface.at(key)[2], pressure.at(key)[2], near) << "mode " << mode;
        }
        for (const int mode : {1, 2, 6}) {
            double largest = 0.0;
            for (const double b : {0.0, 45.0})
                if (const auto r = momentum.find({2.0, b, b, static_cast<double>(mode)}); r != momentum.end())
                    largest = std::max(largest, std::fabs(r->second[2]));
            const std::vector<double> key = {2.0, beta, beta, static_cast<double>(mode)};
            ASSERT_TRUE(momentum.count(key) && surface.count(key)) << mode;
            EXPECT_NEAR(surface.at(key)[2], momentum.at(key)[2], 0.08 * largest) << "mode " << mode;
        }
    }
}

// Surfaces that the bed closes, round the box of examples/boxcsf standing
// on the sea bed 0.5 deep, run: the cylinder the program makes down to the
// bed, flat patches with their bottom on the bed or without it (warned:
// the heave, roll and pitch drift then miss the bed's part); one whose
// bottom goes below the bed, or lies above the keel, is refused.  Round
// the box given without its bottom and held, whose wetted hull is
// vertical, the bed under the box is no part of the fluid: a bottom that
// covers it, one that stops at it (not warned: one that stops 0.1 short of
// it leaves the bed round the box out, and is) or one whose sub-panels it
// cuts gives the heave and pitch drift of pressure integration (.9) within
// 0.02 (0.05 of low-order panels, one point each; a sub-panel cut by the
// footprint's edge but counted whole or not at all is 0.03 to 0.06 off),
// and surge, sway and yaw within 8 % of the momentum drift (.8).  A
// curved surface round a curved body (the cylinder of radius 2.2 and depth
// 1.6 in sub-panels of 0.17 round a cylinder of 40 sides, radius 1 and
// draft 1) runs, its surge drift through the surface within 5 % of the
// momentum drift at 3 s.
TEST_F(CsfHull, SurfacesOnTheSeaBedAndRoundCurvedBodiesRun) {
    const std::string bare = " WARNING: control surface file box.csf of body 1 stands on the sea bed without a bottom "
                             "there: its heave, roll and pitch drift in .9c (rows 3, 4, 5, -4 and -5) leave out the "
                             "bed's part";
    const struct {
        const char* what;
        std::string csf;
        const char* refused;  // the message, "" for none
        bool bare = false;    // warned of the bottom left out
        bool open = false;    // round the box without its bottom, held
        double near = 0.02;   // and the heave and pitch drift within this of .9
    } bed[] = {
        {"the program's cylinder to the bed", "Cylinder\n 1\n 0 0\n 0 0 0.25\n 2.0 0.5\n 0\n", ""},
        {"the cylinder to the bed without the free surface", "Cylinder\n 1\n 0 0\n -1 0 0.25\n 2.0 0.5\n 0\n", ""},
        {"flat patches with the bottom on the bed", box(2, 1.5, 0.5, true), ""},
        {"flat patches to the bed, no bottom", box(2, 1.5, 0.5, true, false), "", true},
        {"the bottom 0.01 below the bed", box(2, 1.5, 0.51, true), " Control surface below bottom for body 1: file box.csf"},
        {"the bottom 2e-4 below the bed", box(2, 1.5, 0.5002, true),
         " Control surface below bottom for body 1: file box.csf"},
        {"the bottom 0.05 above the bed and the keel", box(2, 1.5, 0.45, true),
         " Control surface file box.csf of body 1 does not enclose its body: hull point ("},
        {"the program's cylinder round the open box", "Cylinder\n 1\n 0 0\n 0 0 0.25\n 2.0 0.5\n 0\n", "", false, true},
        {"a whole bottom round the open box", box(2, 1.5, 0.5, true), "", false, true},
        {"a bottom only round the open box's footprint", box(2, 1.5, 0.5, true, true, true), "", false, true},
        {"a bottom round the footprint 0.1 wider (warned)", box(2, 1.5, 0.5, true, true, true, 0.5, 0, 0.1), "", true},
        {"a whole bottom in sub-panels 0.3 that the footprint cuts", box(2, 1.5, 0.5, true, true, false, 0.3), "",
         false, true},
        {"its half x >= 0, mirrored", half_box(2, 1.5, 0.5), "", false, true},
        // One point a panel: within 0.03 of .9 in panels 0.17 x 0.02 on the walls.
        {"low-order panels with a whole bottom", box(2, 1.5, 0.5, true, true, false, 0.5, 24), "", false, true, 0.05},
    };
    for (const auto& c : bed) {
        SCOPED_TRACE(c.what);
        RunFolder f(std::string("bed") + std::to_string(&c - bed), "boxcsf");
        one_period(f, "box.pot");
        f.replace_line("box.pot", "0.0  0. 0. 0. 0.   HBOT", " 0.5  0. 0. 0. 0.   HBOT XBODY YBODY ZBODY PHIBODY");
        f.write("box.csf", c.csf);
        if (c.open) {
            ASSERT_EQ(open_held(f, "box"), 48);
            f.replace_line("box.frc", "0  0  0  1  0  0  0  1  1    IOPTN(1..9)",
                           " 0  0  0 -1  0  0  0  1  1    IOPTN(1..9)\n 6\n 0 0 0 0 0 0");
        }
        const std::string refused = c.refused;
        EXPECT_EQ(f.run(), refused.empty() ? 0 : 1) << f.screen;
        if (refused.empty()) {
            EXPECT_EQ(count_in(f.screen, "Error"), 0) << f.screen;
            EXPECT_EQ(count_in(f.screen, bare), c.bare ? 1 : 0) << f.screen;
            EXPECT_TRUE(fs::exists(f.path("box.9c")));
        } else {
            EXPECT_EQ(count_in(f.screen, refused), 1) << f.screen;
        }
        if (c.open) near_drift(f, "box", c.near);
    }
    // The quarter box of examples/boxquarter (ISX = ISY = 1) on the bed
    // without its bottom, held, in a quarter surface (ISCSF 1 1) of
    // sub-panels 0.3 that the footprint's edge cuts: the run's images
    // complete the footprint.
    {
        SCOPED_TRACE("the quarter box");
        RunFolder q("quarter", "boxquarter");
        quarter_box(q);
        one_period(q, "boxq.pot");
        q.replace_line("boxq.pot", "0.0  0. 0. 0. 0.   HBOT", " 0.5  0. 0. 0. 0.   HBOT XBODY YBODY ZBODY PHIBODY");
        q.replace_line("boxq.frc", "1  1  1  1  0  0  0  1  1    IOPTN(1..9)",
                       " 0  0  0 -1  0  0  0  1  1    IOPTN(1..9)\n 6\n 0 0 0 0 0 0");
        ASSERT_EQ(open_held(q, "boxq"), 12);
        const double a = 2, b = 1.5, d = 0.5;
        std::string quarter = patches({{V{a, b, 0}, V{a, 0, 0}, V{a, 0, -d}, V{a, b, -d}},
                                       {V{0, b, 0}, V{a, b, 0}, V{a, b, -d}, V{0, b, -d}},
                                       {V{a, 0, -d}, V{0, 0, -d}, V{0, b, -d}, V{a, b, -d}},
                                       {V{a, 0, 0}, V{a, b, 0}, V{1, 0.5, 0}, V{1, 0, 0}},
                                       {V{a, b, 0}, V{0, b, 0}, V{0, 0.5, 0}, V{1, 0.5, 0}}},
                                      1, 0.3);
        quarter.replace(quarter.find(" 1  0\n"), 6, " 1  1\n");
        q.write("boxq.csf", quarter);
        ASSERT_EQ(q.run(), 0) << q.screen;
        EXPECT_EQ(count_in(q.screen, "WARNING: control surface"), 0) << q.screen;
        near_drift(q, "boxq", 0.02);
    }
    RunFolder f("curved", "boxcsf");
    one_period(f, "box.pot");
    f.replace_line("box.pot", "2.                  PER (s)", " 3.                  PER (s)");
    f.replace_line("box.frc", "-0.25                        ZCG", " -0.5                         ZCG");
    f.write("box.gdf", cylinder_gdf());
    f.write("box.csf", "Cylinder R 2.2, depth 1.6\n 1\n 0 0\n 0 0 0.17\n 2.2 1.6\n 0\n");
    ASSERT_EQ(f.run(), 0) << f.screen;
    const NumericFile momentum = read_numeric(f.path("box.8"), 4), surface = read_numeric(f.path("box.9c"), 4);
    for (const double beta : {0.0, 45.0}) {
        SCOPED_TRACE(beta);
        const std::vector<double> key = {3.0, beta, beta, 1.0};
        ASSERT_TRUE(momentum.count(key) && surface.count(key));
        const double m = momentum.at(key)[2], s = surface.at(key)[2];
        EXPECT_GT(std::fabs(m), 1e-4);
        EXPECT_NEAR(s, m, 0.05 * std::fabs(m));
    }
}

// The box round the box of examples/boxcsf of box(2, 1.5, 0.5, true), its
// bottom in nine patches whose inner edges run 0.01 outside the body's
// footprint (2 x 1), so that the cells of the sub-panels next to its
// corners reach 0.01 past them.
std::string corners_cut() {
    const double a = 2, b = 1.5, d = 0.5, xs[] = {-a, -1.01, 1.01, a}, ys[] = {-b, -0.51, 0.51, b};
    std::vector<std::array<V, 4>> p = {
        {V{a, b, 0}, V{a, -b, 0}, V{a, -b, -d}, V{a, b, -d}},
        {V{-a, b, 0}, V{a, b, 0}, V{a, b, -d}, V{-a, b, -d}},
        {V{-a, -b, 0}, V{-a, b, 0}, V{-a, b, -d}, V{-a, -b, -d}},
        {V{a, -b, 0}, V{-a, -b, 0}, V{-a, -b, -d}, V{a, -b, -d}},
        {V{a, -b, 0}, V{a, b, 0}, V{1, 0.5, 0}, V{1, -0.5, 0}},
        {V{a, b, 0}, V{-a, b, 0}, V{-1, 0.5, 0}, V{1, 0.5, 0}},
        {V{-a, b, 0}, V{-a, -b, 0}, V{-1, -0.5, 0}, V{-1, 0.5, 0}},
        {V{-a, -b, 0}, V{a, -b, 0}, V{1, -0.5, 0}, V{-1, -0.5, 0}}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            p.push_back({V{xs[i + 1], ys[j], -d}, V{xs[i], ys[j], -d}, V{xs[i], ys[j + 1], -d},
                         V{xs[i + 1], ys[j + 1], -d}});
    return patches(p);
}

// The higher-order box of examples/hobox standing on the sea bed 0.5 deep
// with its bottom patch flat on the bed, held, round which the surface's
// bottom covers the bed: the points of the bottom's sub-panels that the
// footprint's edge cuts stand clear of the footprint, off the bottom
// patch (also those whose cells a corner of the footprint cuts, what is
// left of them L-shaped, its middle under the body), and the run gives
// the heave and pitch drift of pressure integration (.9) within 0.05,
// surge, sway and yaw within 8 % of the momentum drift (.8).
TEST_F(CsfHull, SurfacesRoundAHigherOrderBodyWithItsBottomOnTheSeaBed) {
    const struct {
        const char* what;
        std::string csf;
    } cases[] = {
        {"the program's cylinder to the bed", "Cylinder\n 1\n 0 0\n 0 0 0.25\n 2.0 0.5\n 0\n"},
        {"flat patches, a bottom whose sub-panels the footprint's corners cut", corners_cut()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunFolder f(std::string("hobed") + std::to_string(&c - cases), "hobox");
        one_period(f, "hobox.pot");
        f.replace_line("hobox.pot", "0.0  0. 0. 0. 0.   HBOT", " 0.5  0. 0. 0. 0.   HBOT XBODY YBODY ZBODY PHIBODY");
        f.replace_line("hobox.frc", "1  1  1  1  0  0  0  0  0    IOPTN(1..9)",
                       " 0  0  0 -1  0  0  0  1  1    IOPTN(1..9)\n 6\n 0 0 0 0 0 0");
        f.append("hobox.cfg", "ICTRSURF=1\n");
        f.write("hobox.csf", c.csf);
        ASSERT_EQ(f.run(), 0) << f.screen;
        EXPECT_EQ(count_in(f.screen, "Error"), 0) << f.screen;
        near_drift(f, "hobox", 0.05);
    }
}

// Bodies standing on the sea bed 0.5 deep without their bottom, free in
// surge, sway and yaw (MODE 1 1 0 0 0 1), round which the surface's bottom
// covers the bed or only its ring round the body: as the body slides, its
// line on the bed uncovers and covers bed, whose pressure the fixed
// bottom does not see.  The higher-order box of examples/hobox without its
// bottom patch takes that part at its line on the bed, and its heave, roll
// and pitch drift through the surface (rows 3, 4, 5, -4 and -5 of .9c) lie
// within 0.1 of pressure integration (.9) at 2 and 4 s, heading 45.  The
// low-order box in panels 0.25 (those of examples/boxcsf) takes the
// pressure of its lines on the bed and on the waterline at its panels'
// middle, 0.125 from them, and its heave lies 0.15 off at 2 s: those rows
// are left out of its .9c, surge, sway and yaw kept, and the run says why
// once.  Held (the force control file's MODE list all 0), it keeps them,
// within 0.1 of .9.
TEST_F(CsfHull, BodiesSlidingOnTheSeaBed) {
    const std::string cylinder = "Cylinder\n 1\n 0 0\n 0 0 0.25\n 2.0 0.5\n 0\n";
    const std::string warning =
        " WARNING: body 1 stands on the sea bed and moves over it (free in surge, sway, roll, pitch or yaw): its heave, "
        "roll and pitch drift through the control surface (rows 3, 4, 5, -4 and -5) are left out of .9c";
    const struct {
        const char* what;
        const char* example;
        std::string csf;
        bool held, left;  // held by the force control file; rows 3 to 5 left out
    } cases[] = {
        {"the low-order box, a whole bottom", "boxcsf", box(2, 1.5, 0.5, true), false, true},
        {"the low-order box, the bed's ring round it", "boxcsf", box(2, 1.5, 0.5, true, true, true), false, true},
        {"the low-order box held, the bed's ring round it", "boxcsf", box(2, 1.5, 0.5, true, true, true), true, false},
        {"the higher-order box, the program's cylinder", "hobox", cylinder, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = std::string(c.example) == "hobox" ? "hobox" : "box";
        RunFolder f(std::string("slide") + std::to_string(&c - cases), c.example);
        std::string pot = f.text(name + ".pot");
        const std::size_t at = pot.find(" 0.0  0. 0. 0. 0.   HBOT");
        ASSERT_NE(at, std::string::npos);
        pot = pot.substr(0, at) +
              " 0.5  0. 0. 0. 0.   HBOT\n 0  0  0             IQUAD ILOG IDIAG\n 1  1                IRAD IDIFF\n"
              " 1  1  0  0  0  1    MODE\n 2                   NPER\n 2.  4.              PER (s)\n"
              " 1                   NBETA\n 45.                 BETA (degrees)\n";
        f.write(name + ".pot", pot);
        f.write(name + ".csf", c.csf);
        if (name == "box") {
            f.write("box.gdf", gdf_text(panels_where(box_panels(2, 1, 0.5, 0.25),
                                                     [](double, double, double z) { return z > -0.49; })));
            if (c.held)
                f.replace_line("box.frc", "0  0  0  1  0  0  0  1  1    IOPTN(1..9)",
                               " 0  0  0 -1  0  0  0  1  1    IOPTN(1..9)\n 6\n 0 0 0 0 0 0");
        } else {
            // Without the bottom patch (the first).
            std::vector<std::string> gdf = read_lines(f.path("hobox.gdf").string()),
                                     spl = read_lines(f.path("hobox.spl").string());
            gdf[3] = "4 0";
            gdf.erase(gdf.begin() + 4);
            spl.erase(spl.begin() + 1, spl.begin() + 5);
            std::string g, s;
            for (const auto& l : gdf) g += l + "\n";
            for (const auto& l : spl) s += l + "\n";
            f.write("hobox.gdf", g);
            f.write("hobox.spl", s);
            f.replace_line("hobox.frc", "1  1  1  1  0  0  0  0  0    IOPTN(1..9)", " 0  0  0  1  0  0  0  1  1    IOPTN(1..9)");
            f.append("hobox.cfg", "ICTRSURF=1\n");
        }
        ASSERT_EQ(f.run(), 0) << f.screen;
        EXPECT_EQ(count_in(f.screen, "Error"), 0) << f.screen;
        EXPECT_EQ(count_in(f.screen, "WARNING: control surface"), 0) << f.screen;
        EXPECT_EQ(count_in(f.screen, warning), c.left ? 1 : 0) << f.screen;
        EXPECT_EQ(count_in(f.text("errorf.log"), warning), c.left ? 1 : 0);
        const NumericFile pressure = read_numeric(f.path(name + ".9"), 4),
                          surface = read_numeric(f.path(name + ".9c"), 4);
        double worst = 0.0;
        for (const double per : {2.0, 4.0}) {
            for (const int mode : {1, 2, 6, -6}) EXPECT_TRUE(surface.count({per, 45.0, 45.0, static_cast<double>(mode)}));
            for (const int mode : {3, 4, 5, -4, -5}) {
                const std::vector<double> key = {per, 45.0, 45.0, static_cast<double>(mode)};
                ASSERT_TRUE(pressure.count(key)) << per << " s, mode " << mode;
                EXPECT_EQ(surface.count(key), c.left ? 0u : 1u) << per << " s, mode " << mode;
                if (surface.count(key)) worst = std::max(worst, std::fabs(surface.at(key)[2] - pressure.at(key)[2]));
            }
        }
        std::printf("  %s: .9c rows 3 to 5 at most %.4f from .9\n", c.what, worst);
        EXPECT_LE(worst, 0.1);
    }
}

// The LINES of examples/hemicsf/hemi.csf (the cylinder of radius 2 and
// depth 2 round the hemisphere of radius 1, 32 panels round) with its
// free-surface part remade as NA panels round by NB bands from the circle
// R0 out to the wall, their vertices on the circles.
std::string hemi_ring(const std::vector<std::string>& lines, int na, int nb, double r0) {
    constexpr double PI = 3.14159265358979;
    std::vector<std::string> kept;
    for (std::size_t k = 4; k < lines.size(); ++k) {
        std::istringstream in(lines[k]);
        double v[12] = {};
        for (double& x : v) in >> x;
        if (v[2] != 0 || v[5] != 0 || v[8] != 0 || v[11] != 0) kept.push_back(lines[k]);
    }
    std::ostringstream o;
    o.precision(9);
    o << lines[0] << "\n" << lines[1] << "\n" << lines[2] << "\n " << kept.size() + na * nb << "\n";
    for (const std::string& l : kept) o << l << "\n";
    auto at = [&](double r, int j) { o << ' ' << r * std::cos(2 * PI * j / na) << ' ' << r * std::sin(2 * PI * j / na) << " 0 "; };
    for (int j = 0; j < na; ++j)
        for (int i = 0; i < nb; ++i) {
            const double r1 = r0 + (2 - r0) * i / nb, r2 = r0 + (2 - r0) * (i + 1) / nb;
            at(r1, j), at(r2, j), at(r2, j + 1), at(r1, j + 1);
            o << "\n";
        }
    return o.str();
}

// The free-surface part of the surface round the hemisphere (its
// waterline 32 panels round) given finer than the waterline, 64 round by
// 16 bands from the waterline's circle: its sides there lie on the body's
// waterline as chords of one curve cut in different places and it runs,
// its surge and heave drift within 1 % of those with 64 by 8.  Stopping 0.006 short of the waterline, it leaves a gap round the
// body wider than a fiftieth of its panels (0.0035): refused.
TEST_F(CsfHull, FreeSurfacePartsRoundACurvedWaterline) {
    const std::vector<std::string> hemi = read_lines(source_path("examples/hemicsf/hemi.csf"));
    const struct {
        const char* what;
        std::string csf;
        const char* refused;  // "" for none
    } cases[] = {
        {"64 by 8", hemi_ring(hemi, 64, 8, 1.0), ""},
        {"64 by 16 from the waterline's circle", hemi_ring(hemi, 64, 16, 1.0), ""},
        {"64 by 16 stopping 0.006 short of it", hemi_ring(hemi, 64, 16, 1.006),
         " Error: control surface file hemi.csf of body 1 is not closed on the free surface: its free-surface part "
         "leaves open sides 6.3"},
    };
    std::vector<NumericFile> ran;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunFolder f(std::string("ring") + std::to_string(&c - cases), "hemicsf");
        one_period(f, "hemi.pot");
        f.write("hemi.csf", c.csf);
        const std::string refused = c.refused;
        EXPECT_EQ(f.run(), refused.empty() ? 0 : 1) << f.screen;
        if (!refused.empty()) {
            EXPECT_EQ(count_in(f.screen, refused), 1) << f.screen;
            continue;
        }
        EXPECT_EQ(count_in(f.screen, "Error"), 0) << f.screen;
        ran.push_back(read_numeric(f.path("hemi.9c"), 4));
    }
    ASSERT_EQ(ran.size(), 2u);
    for (const double beta : {0.0, 45.0})
        for (const double i : {1.0, 3.0}) {
            SCOPED_TRACE(beta * 10 + i);
            const std::vector<double> key = {2.0, beta, beta, i};
            ASSERT_TRUE(ran[0].count(key) && ran[1].count(key));
            EXPECT_NEAR(ran[1].at(key)[2], ran[0].at(key)[2], 0.01 * std::fabs(ran[0].at(key)[2]));
        }
}

// Free-surface parts that end on the waterline run: on a straight
// waterline within the rounding of the points, and on the waterline of the
// box heeled (in the free surface, not in the body's plane z = 0); round the 40-gon of a
// cylinder's waterline, chords of the circle through it cut in other
// places, coarser (20, straight across a vertex of the 40-gon or turned by
// half its side, or cut into faces within the rounding of their points) or
// finer (80); and round two boxes, one moved and turned.
TEST_F(CsfHull, FreeSurfacePartsEndingOnTheWaterlineRun) {
    constexpr double PI = 3.14159265358979;
    const struct {
        const char* what;
        std::string gdf;  // "" the box of examples/boxcsf
        std::string csf;
        const char* cfg = "";  // added to the configuration
    } cases[] = {
        {"the box's free surface 5e-5 inside its waterline", "", box(2, 1.5, 1.5, true, true, false, 0.5, 0, 0, 0.99995, 0.49995)},
        {"the box heeled by 5 degrees, its free surface to the heeled waterline", decked_panels(),
         box(2, 1.5, 1.5, true, true, false, 0.5, 0, 0, 1, 0.5 / std::cos(5 * PI / 180)), "ITRIMWL=1\nXTRIM(1)=0 0 5\n"},
        {"20 chords round the 40-gon", cylinder_gdf(), ring(20, 1.0, 0.0)},
        {"20 chords turned by half a side of the 40-gon", cylinder_gdf(), ring(20, 1.0, PI / 40)},
        {"80 chords round the 40-gon", cylinder_gdf(), ring(80, 1.0, PI / 80)},
        // Chords cut into faces 0.1 long join within the rounding of
        // points written to 3 decimals (0.0014 across the line through
        // two others), far more than a thousandth of the sides.
        {"20 chords, each in 3 faces, written to 3 decimals", cylinder_gdf(), ring(20, 1.0, 0.0, 3, 3)},
        {"20 chords, each in 2 faces, the cut 0.001 inside", cylinder_gdf(), ring(20, 1.0, 0.0, 2, 0, 0.001)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunFolder f(std::string("w") + std::to_string(&c - cases), "boxcsf");
        one_period(f, "box.pot");
        if (!c.gdf.empty()) {
            f.replace_line("box.frc", "-0.25                        ZCG", " -0.5                         ZCG");
            f.write("box.gdf", c.gdf);
        }
        f.append("box.cfg", c.cfg);
        f.write("box.csf", c.csf);
        ASSERT_EQ(f.run(), 0) << f.screen;
        EXPECT_EQ(count_in(f.screen, "Error"), 0) << f.screen;
        EXPECT_EQ(count_in(f.screen, " Control surface file box.csf"), 0) << f.screen;
        EXPECT_TRUE(fs::exists(f.path("box.9c")));
    }
    // Two boxes, the second moved off the x axis and turned by 30 degrees,
    // each round its free surface to its own waterline.
    RunFolder t("two", "twoboxes");
    two_boxes(t);
    t.replace_line("twoboxes.gdf", "2.5  0.  0.  0.    XBODY", "  2.5  0.3  0.  30.   XBODY YBODY ZBODY PHIBODY");
    t.write("box.csf", box(1.4, 1.2, 1.0, true));
    ASSERT_EQ(t.run(), 0) << t.screen;
    EXPECT_EQ(count_in(t.screen, " Control surface file box.csf"), 0) << t.screen;
    EXPECT_TRUE(fs::exists(t.path("twoboxes.9c")));
}

// A ship 100 x 10 x 6 (geometry unit metres) whose waterline is the
// parabola y = 5 (1 - (x / 50)^2), as low-order panels 2 long (one row on
// each side, one across the bottom): its waterline turns by 0.008 at each
// vertex.  Or (ROWS > 0) its sections curved, y (1 - (z / 6)^2), in ROWS
// rows of panels PANEL long, no bottom; the points written to DECIMALS (0:
// 9 digits), with ULEN.
double ship_beam(double x) { return 5 * (1 - (x / 50) * (x / 50)); }

std::string ship_gdf(int rows = 0, double panel = 2, int decimals = 0, const char* ulen = "1.0") {
    std::vector<std::array<V, 4>> ps;
    const int n = static_cast<int>(std::lround(100 / panel));
    for (int i = 0; i < n; ++i) {
        const double x0 = -50 + panel * i, x1 = x0 + panel, b0 = ship_beam(x0), b1 = ship_beam(x1);
        if (rows == 0) {
            ps.push_back({V{x1, b1, 0}, V{x1, b1, -6}, V{x0, b0, -6}, V{x0, b0, 0}});
            ps.push_back({V{x0, -b0, 0}, V{x0, -b0, -6}, V{x1, -b1, -6}, V{x1, -b1, 0}});
            ps.push_back({V{x0, -b0, -6}, V{x0, b0, -6}, V{x1, b1, -6}, V{x1, -b1, -6}});
        }
        for (int r = 0; r < rows; ++r) {
            const double z0 = -6.0 * r / rows, z1 = -6.0 * (r + 1) / rows;
            const double s0 = 1 - z0 * z0 / 36, s1 = 1 - z1 * z1 / 36;
            ps.push_back({V{x1, b1 * s0, z0}, V{x1, b1 * s1, z1}, V{x0, b0 * s1, z1}, V{x0, b0 * s0, z0}});
            ps.push_back({V{x0, -b0 * s0, z0}, V{x0, -b0 * s1, z1}, V{x1, -b1 * s1, z1}, V{x1, -b1 * s0, z0}});
        }
    }
    std::ostringstream o;
    o << "Ship 100 x 10 x 6\n " << ulen << " 9.80665\n 0 0\n " << ps.size() << "\n";
    return o.str() + quads(ps, decimals);
}

// Flat patches of an elliptic cylinder, half axes 80 and 30, 30 deep, round
// the ship, in sub-panels of 8, written to DECIMALS: its free-surface
// part's inner edge a ring of chords CHORD long (100 / CHORD to a side)
// with every vertex on the ship's waterline (ON > 0: on its vertices
// written to ON decimals), or moved INSET into the ship across it; one
// face a chord, or (SPLIT) the chords cut where the hull's vertices lie (x
// even).
std::string ship_ring(double chord, double inset = 0, bool split = false, int decimals = 3, int on = 0) {
    const int n = static_cast<int>(std::lround(100 / chord));
    // The inner edge's points along y >= 0 from x = 50 to -50, each with
    // the x of the waterline point it was drawn from.
    std::vector<std::array<double, 3>> in;
    auto point = [&](double x) {
        const double s = -x / 1250;  // slope of the waterline
        const double l = std::hypot(s, 1.0);
        const double scale = std::pow(10.0, on), y = on > 0 ? std::round(ship_beam(x) * scale) / scale : ship_beam(x);
        std::array<double, 3> p{x + inset * s / l, y - inset / l, x};
        if (std::fabs(x) == 50) p = {x - std::copysign(inset, x), 0, x};
        return p;
    };
    for (int j = 0; j <= n; ++j) {
        const double x = 50 - 100.0 * j / n;
        if (split && j > 0) {
            const auto a = in.back(), b = point(x);
            for (double h = std::floor(a[2] / 2) * 2; h > b[2] + 0.1; h -= 2)
                if (h < a[2] - 0.1) {
                    const double t = (a[2] - h) / (a[2] - b[2]);
                    in.push_back({a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), h});
                }
        }
        in.push_back(point(x));
    }
    for (std::size_t k = in.size() - 2; k >= 1; --k) in.push_back({in[k][0], -in[k][1], in[k][2]});
    const std::size_t m = in.size(), up = m / 2 + 1;
    std::vector<V> out(m);
    for (std::size_t k = 0; k < m; ++k) {
        const double t = std::acos(std::clamp(in[k][2] / 50, -1.0, 1.0));
        out[k] = {80 * std::cos(t), (k < up ? 30 : -30) * std::sin(t), 0};
    }
    std::vector<std::array<V, 4>> ps;
    auto low = [](const V& v) { return V{v[0], v[1], -30}; };
    for (std::size_t k = 0; k < m; ++k) {
        const std::size_t k1 = (k + 1) % m;
        ps.push_back({out[k], out[k1], V{in[k1][0], in[k1][1], 0}, V{in[k][0], in[k][1], 0}});
        ps.push_back({out[k1], out[k], low(out[k]), low(out[k1])});
    }
    for (std::size_t k = 0; k + 1 < up; ++k)
        ps.push_back({low(out[m - k == m ? 0 : m - k]), low(out[m - k - 1]), low(out[k + 1]), low(out[k])});
    std::ostringstream o;
    o << "Ellipse round the ship\n 1\n 0 0\n " << ps.size() << " 0 8\n";
    return o.str() + quads(ps, decimals);
}

// The box example's run set up for the ship: one period of 8 s, its
// centre of gravity and radii of gyration.
void ship_period(RunFolder& f) {
    one_period(f, "box.pot");
    f.replace_line("box.pot", "2.                  PER (s)", " 8.                  PER (s)");
    f.replace_line("box.frc", "-0.25                        ZCG", " -3.                         ZCG");
    f.replace_line("box.frc", "0.35 0. 0.  0. 0.50 0.  0. 0. 0.50    XPRDCT", " 4. 0. 0.  0. 25. 0.  0. 0. 25.    XPRDCT");
}

// What the refusal of a ring that reaches into the ship says before the
// depth.
const std::string SHIP_REACHES =
    " Control surface file box.csf of body 1 reaches into body 1 on the free surface: its free-surface part reaches ";

// Rings round the ship's gently curved waterline, coarser than it, run as
// REFERENCE's chord rule has it (a chord parting from the hull's polygon by
// the turn of the waterline within it times a b / c): chords of 10, one
// face each, and chords of 6.25 cut into faces 0.5 and 2 long where the
// hull's vertices lie (their points rounded to 3 decimals), with the heave
// drift of .9c within 2 % of the ring on the hull's own vertices.  Rings
// drawn inside the waterline are refused, told how deep the hull's
// vertices lie under the free-surface part: 4 long, 0.01 inside, the
// vertex halfway along a chord 0.008 (the parabola's 5 / 2500 a b, a = b =
// 2) + 0.01 deep (rounding: 0.0005); 0.005 inside, 0.013, beyond the 0.012
// that the chord's turn (0.0077) and the rounding (0.0041) allow.
TEST_F(CsfHull, RingsRoundAGentlyCurvedWaterline) {
    const struct {
        const char* what;
        std::string csf;
        double deep;  // told how deep (within 0.0006), 0: runs
    } cases[] = {
        {"chords of 2 on the hull's vertices", ship_ring(2), 0},
        {"chords of 10", ship_ring(10), 0},
        {"chords of 6.25 cut where the hull's vertices lie", ship_ring(6.25, 0, true), 0},
        {"chords of 4 drawn 0.01 inside", ship_ring(4, 0.01), 0.018},
        {"chords of 4 drawn 0.005 inside", ship_ring(4, 0.005), 0.013},
    };
    std::vector<NumericFile> ran;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunFolder f(std::string("ship") + std::to_string(&c - cases), "boxcsf");
        ship_period(f);
        f.write("box.gdf", ship_gdf());
        f.write("box.csf", c.csf);
        if (c.deep == 0) {
            ASSERT_EQ(f.run(), 0) << f.screen;
            EXPECT_EQ(count_in(f.screen, " Control surface file box.csf"), 0) << f.screen;
            ran.push_back(read_numeric(f.path("box.9c"), 4));
            continue;
        }
        EXPECT_EQ(f.run(), 1) << f.screen;
        const std::size_t at = f.screen.find(SHIP_REACHES);
        ASSERT_NE(at, std::string::npos) << f.screen;
        EXPECT_NEAR(std::stod(f.screen.substr(at + SHIP_REACHES.size())), c.deep, 6e-4) << f.screen;
    }
    ASSERT_EQ(ran.size(), 3u);
    for (const double beta : {0.0, 45.0}) {
        const std::vector<double> key = {8.0, beta, beta, 3.0};
        ASSERT_TRUE(ran[0].count(key) && ran[1].count(key) && ran[2].count(key));
        const double heave = ran[0].at(key)[2];
        EXPECT_GT(std::fabs(heave), 0.1);
        for (std::size_t k = 1; k < 3; ++k) EXPECT_NEAR(ran[k].at(key)[2], heave, 0.02 * std::fabs(heave)) << beta;
    }
}

// Rings within the rounding of the hull, the ship given with ULEN 50 (the
// rounding of the points against the waterline 1e-4 x 50 = 0.005 and a
// thousandth of the hull's panel), their chords 100 / 83 = 1.2 long: three
// such chords lie within the rounding of one line, and the depth told is
// measured to the sides the file gives.  Its sections curved, in 6 rows of
// panels 2 long, written to 2 decimals, the ring on the true waterline (9
// digits; every vertex within 0.005 of the hull's polygon) runs, its heave
// drift in .9c within 1 % of the ring on the hull's rounded vertices; moved
// 0.03 inside it is refused, told 0.0327 across at the hull's vertex
// (6, 4.93), written 0.002 out of the curve's 4.928: 0.03, that 0.002 and
// the chord's part from the curve there, against the two sides beside it
// (in double precision); the same ship to 6 digits, told 0.0307 at its
// vertex (0, 5): 0.03 and the chord's part from the curve, (100 / 83)^2 /
// 8 x 0.004, on the steep twisted panels of its fine ends its waterline as
// the file gives it too.  Round the ship of vertical sides in panels 1
// long, the ring moved 0.005 inside reaches 0.0057 into the waterplane
// (the hull's vertex (0, 5) against its side), within the rounding and
// 0.0014: no warning.
TEST_F(CsfHull, RingsWithinTheRoundingOfAShipWrittenTo2Decimals) {
    const std::string curved = ship_gdf(6, 2, 2, "50.0"), vertical = ship_gdf(0, 1, 0, "50.0");
    const double chord = 100.0 / 83;
    const struct {
        const char* what;
        std::string gdf, csf;
        double deep;     // told how deep (within 3e-4), 0: runs
        const char* at;  // and where, as the file writes the point
    } cases[] = {
        {"on the hull's rounded vertices", curved, ship_ring(2, 0, false, 7, 2), 0, ""},
        {"on the true curve", curved, ship_ring(chord, 0, false, 7), 0, ""},
        {"on the true curve moved 0.03 inside", curved, ship_ring(chord, 0.03, false, 7), 0.03272, "6, 4.93, 0)"},
        {"0.005 inside, vertical sides", vertical, ship_ring(chord, 0.005, false, 7), 0, ""},
        {"0.03 inside, the hull to 6 digits", ship_gdf(6, 2, 0, "50.0"), ship_ring(chord, 0.03, false, 7), 0.030726,
         "at (0, 5, 0)"},
    };
    std::vector<NumericFile> ran;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunFolder f(std::string("ship2d") + std::to_string(&c - cases), "boxcsf");
        ship_period(f);
        f.write("box.gdf", c.gdf);
        f.write("box.csf", c.csf);
        if (c.deep == 0) {
            const int rc = f.run();
            EXPECT_EQ(rc, 0) << f.screen;
            if (rc != 0) continue;
            EXPECT_EQ(count_in(f.screen, " Control surface file box.csf"), 0) << f.screen;
            EXPECT_EQ(count_in(f.screen, " WARNING: control surface file box.csf"), 0) << f.screen;
            if (c.gdf == curved) ran.push_back(read_numeric(f.path("box.9c"), 4));
            continue;
        }
        EXPECT_EQ(f.run(), 1) << f.screen;
        const std::size_t at = f.screen.find(SHIP_REACHES);
        ASSERT_NE(at, std::string::npos) << f.screen;
        EXPECT_NEAR(std::stod(f.screen.substr(at + SHIP_REACHES.size())), c.deep, 3e-4) << f.screen;
        // The deepest point is the hull's vertex as the file writes it (at
        // x = 6 or its twin at -6), not a corner of its flat panel.
        EXPECT_NE(f.screen.find(std::string(c.at) + " (in the geometry file's frame of body 1)"), std::string::npos)
            << f.screen;
    }
    ASSERT_EQ(ran.size(), 2u);
    for (const double beta : {0.0, 45.0}) {
        const std::vector<double> key = {8.0, beta, beta, 3.0};
        ASSERT_TRUE(ran[0].count(key) && ran[1].count(key));
        const double heave = ran[0].at(key)[2];
        EXPECT_GT(std::fabs(heave), 0.01);
        EXPECT_NEAR(ran[1].at(key)[2], heave, 0.01 * std::fabs(heave)) << beta;
    }
}

// A hull 8 long, 2 wide and 1 deep whose waterline is y = 1 - (x / 4)^2,
// in low-order panels 1 long, in ROWS rows down its sides, its sections
// y (z) given by SECTION of the waterline's half beam and z (one panel
// across the bottom where the sections leave it a width).
std::string wigley_gdf(double (*section)(double, double), int rows) {
    auto beam = [](double x) { return 1 - (x / 4) * (x / 4); };
    std::vector<std::array<V, 4>> ps;
    for (int i = 0; i < 8; ++i) {
        const double x0 = -4 + i, x1 = x0 + 1;
        for (int r = 0; r < rows; ++r) {
            const double z0 = -static_cast<double>(r) / rows, z1 = -static_cast<double>(r + 1) / rows;
            const double a0 = section(beam(x0), z0), a1 = section(beam(x1), z0);
            const double c0 = section(beam(x0), z1), c1 = section(beam(x1), z1);
            ps.push_back({V{x1, a1, z0}, V{x1, c1, z1}, V{x0, c0, z1}, V{x0, a0, z0}});
            ps.push_back({V{x0, -a0, z0}, V{x0, -c0, z1}, V{x1, -c1, z1}, V{x1, -a1, z0}});
        }
        const double w0 = section(beam(x0), -1), w1 = section(beam(x1), -1);
        if (w0 + w1 > 0) ps.push_back({V{x0, -w0, -1}, V{x0, w0, -1}, V{x1, w1, -1}, V{x1, -w1, -1}});
    }
    std::ostringstream o;
    o << "Wigley hull 8 x 2 x 1\n 1.0 9.80665\n 0 0\n " << ps.size() << "\n";
    o.precision(9);
    return o.str() + quads(ps);
}
double vertical(double b, double) { return b; }
double curved(double b, double z) { return b * (1 - z * z); }
double flared(double b, double z) { return b * (0.5 + 0.5 * (1 + z) * (1 + z)); }

// Flat patches of an elliptic cylinder, half axes 8 and 4, 2 deep, round
// that hull, in sub-panels of 1: its free-surface part's inner edge N
// chords a side with its vertices on the hull's waterline (at x = 4 - 8 j
// / N), or moved INSET into the waterplane across it.
std::string wigley_ring(int n, double inset = 0) {
    std::vector<V> in, out;
    for (int j = 0; j <= n; ++j) {
        const double x = 4 - 8.0 * j / n, y = 1 - (x / 4) * (x / 4), s = -x / 8;  // s the waterline's slope
        const double l = std::hypot(s, 1.0);
        in.push_back(std::fabs(x) == 4 ? V{x - std::copysign(inset, x), 0, 0} : V{x + inset * s / l, y - inset / l, 0});
    }
    for (int j = n - 1; j >= 1; --j) in.push_back({in[j][0], -in[j][1], 0});
    const std::size_t m = in.size();
    // The outer edge: the ellipse's points at the waterline's parameter.
    for (std::size_t k = 0; k < m; ++k) {
        const bool port = k > static_cast<std::size_t>(n);
        const double t = std::acos(1 - 2.0 * static_cast<double>(port ? m - k : k) / n);
        out.push_back({8 * std::cos(t), (port ? -4 : 4) * std::sin(t), 0});
    }
    std::vector<std::array<V, 4>> ps;
    auto low = [](const V& v) { return V{v[0], v[1], -2}; };
    for (std::size_t k = 0; k < m; ++k) {
        const std::size_t k1 = (k + 1) % m;
        ps.push_back({out[k], out[k1], in[k1], in[k]});
        ps.push_back({out[k1], out[k], low(out[k]), low(out[k1])});
    }
    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k)
        ps.push_back({low(out[k == 0 ? 0 : m - k]), low(out[m - k - 1]), low(out[k + 1]), low(out[k])});
    return patches(ps, 0, 1);
}

// Rings round hulls whose waterline curves, with vertical, curved
// (1 - z^2, in one row of panels or three) and flared sections, whose
// waterline panels are flat or twisted: the waterline is the hull's as
// given.  A ring on its vertices runs without a word; one of chords twice
// as long (its vertices on every other vertex of the hull's) runs, as
// REFERENCE's chord rule lets it (it cuts 0.0625 into the waterline, the
// curve's 1 / 8 a b, a = b = 1), with one warning naming the file, the body
// and how deep, on the screen and in the FORCE log; the ring on the
// vertices moved 0.1 inside (the rule and rounding allow 0.017 there) is
// refused before the solve naming the file.
TEST_F(CsfHull, RingsRoundHullsWithCurvedSections) {
    const struct {
        const char* what;
        double (*section)(double, double);
        int rows;
    } hulls[] = {{"vertical", vertical, 1}, {"curved in one row", curved, 1}, {"curved in three rows", curved, 3},
                 {"flared", flared, 2}};
    const struct {
        const char* what;
        std::string csf;
        int verdict;  // 0 runs, 1 runs warned, 2 refused
    } rings[] = {{"on the hull's vertices", wigley_ring(8), 0},
                 {"chords of two panels", wigley_ring(4), 1},
                 {"on the vertices moved 0.1 inside", wigley_ring(8, 0.1), 2}};
    const std::string warning =
        " WARNING: control surface file box.csf of body 1 cuts into the waterplane of body 1: the inner edge of its "
        "free-surface part runs up to ";
    for (const auto& h : hulls)
        for (const auto& r : rings) {
            SCOPED_TRACE(std::string(h.what) + ", " + r.what);
            RunFolder f(std::string("wig") + std::to_string(&h - hulls) + std::to_string(&r - rings), "boxcsf");
            one_period(f, "box.pot");
            f.write("box.gdf", wigley_gdf(h.section, h.rows));
            f.write("box.csf", r.csf);
            const int rc = f.run();
            if (r.verdict == 2) {
                EXPECT_EQ(rc, 1) << f.screen;
                EXPECT_EQ(count_in(f.screen, " Control surface file box.csf of body 1 "), 1) << f.screen;
                EXPECT_EQ(count_in(f.screen, " Control surface file box.csf refused before the first period is solved"), 1)
                    << f.screen;
                continue;
            }
            EXPECT_EQ(rc, 0) << f.screen;
            if (rc != 0) continue;
            EXPECT_EQ(count_in(f.screen, " Control surface file box.csf"), 0) << f.screen;
            EXPECT_EQ(count_in(f.screen, warning), r.verdict) << f.screen;
            EXPECT_EQ(count_in(f.text("errorf.log"), warning), r.verdict);
            const std::size_t at = f.screen.find(warning);
            if (at != std::string::npos) {
                EXPECT_NEAR(std::stod(f.screen.substr(at + warning.size())), 0.0625, 0.002) << f.screen;
            }
        }
}

// A body 2 long, 0.5 deep, whose waterline pinches in: |y| = 0.3 + 0.2 x^2
// for |x| <= 1, ends flat at x = -1 and 1, as low-order panels 0.25 long
// (0.25 high, its ends and bottom 4 across): its waterline is concave, each
// of its sides turning by about 0.1 from the next.
double waist(double x) { return 0.3 + 0.2 * x * x; }

std::string waisted_gdf() {
    std::vector<std::array<V, 4>> ps;
    for (int r = 0; r < 2; ++r) {
        const double z0 = -0.25 * r, z1 = z0 - 0.25;
        for (int i = 0; i < 8; ++i) {
            const double x0 = -1 + 0.25 * i, x1 = x0 + 0.25, b0 = waist(x0), b1 = waist(x1);
            ps.push_back({V{x1, b1, z0}, V{x1, b1, z1}, V{x0, b0, z1}, V{x0, b0, z0}});
            ps.push_back({V{x0, -b0, z0}, V{x0, -b0, z1}, V{x1, -b1, z1}, V{x1, -b1, z0}});
        }
        for (int j = 0; j < 4; ++j) {
            const double y0 = -0.5 + 0.25 * j, y1 = y0 + 0.25;
            ps.push_back({V{1, y0, z0}, V{1, y0, z1}, V{1, y1, z1}, V{1, y1, z0}});
            ps.push_back({V{-1, y1, z0}, V{-1, y1, z1}, V{-1, y0, z1}, V{-1, y0, z0}});
        }
    }
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j) {
            const double x0 = -1 + 0.25 * i, x1 = x0 + 0.25, s0 = -1 + 0.5 * j, s1 = s0 + 0.5;
            ps.push_back({V{x0, s0 * waist(x0), -0.5}, V{x0, s1 * waist(x0), -0.5}, V{x1, s1 * waist(x1), -0.5},
                          V{x1, s0 * waist(x1), -0.5}});
        }
    std::ostringstream o;
    o << "Body with a waist\n 1.0 9.80665\n 0 0\n " << ps.size() << "\n";
    o.precision(9);
    return o.str() + quads(ps);
}

// The flat patches of box(2, 1.5, 1.5) round that body, their free-surface
// part's inner edge along its waist in 16 chords a side, twice as fine as
// its hull: the edge's vertices halfway between the hull's lie up to 0.2 x
// 0.125^2 = 0.0031 inside the hull's polygon, as the curve itself does.
std::string waisted_csf() {
    const double a = 2, b = 1.5, d = 1.5;
    std::vector<std::array<V, 4>> p = {
        {V{a, b, 0}, V{a, -b, 0}, V{a, -b, -d}, V{a, b, -d}},
        {V{-a, b, 0}, V{a, b, 0}, V{a, b, -d}, V{-a, b, -d}},
        {V{-a, -b, 0}, V{-a, b, 0}, V{-a, b, -d}, V{-a, -b, -d}},
        {V{a, -b, 0}, V{-a, -b, 0}, V{-a, -b, -d}, V{a, -b, -d}},
        {V{a, -b, -d}, V{-a, -b, -d}, V{-a, b, -d}, V{a, b, -d}},
        {V{a, -b, 0}, V{a, b, 0}, V{1, 0.5, 0}, V{1, -0.5, 0}},
        {V{-a, b, 0}, V{-a, -b, 0}, V{-1, -0.5, 0}, V{-1, 0.5, 0}}};
    for (int i = 0; i < 16; ++i) {
        const double x0 = -1 + 0.125 * i, x1 = x0 + 0.125;
        p.push_back({V{2 * x1, b, 0}, V{2 * x0, b, 0}, V{x0, waist(x0), 0}, V{x1, waist(x1), 0}});
        p.push_back({V{2 * x0, -b, 0}, V{2 * x1, -b, 0}, V{x1, -waist(x1), 0}, V{x0, -waist(x0), 0}});
    }
    return patches(p);
}

// Free-surface parts against the waterline in the run's images, a concave
// waterline and a waterline left open: round the half x >= 0 of the box of
// examples/boxcsf at the wall x = 0 (ISX = -1), a whole surface whose
// free-surface part reaches 0.05 into the wall's image of the box is
// refused as one reaching into the body given; round a body whose
// waterline pinches in between two corners, a free-surface part following
// its curve, finer than its hull, runs; round the box of
// examples/boxcsf a free-surface part stopping 0.01 short of the
// waterline along its sides (sub-panels about 0.25 wide, 0.25 to 0.5 long:
// the gap wider than a fiftieth of their size and than a twenty-fifth of
// their half width) is refused as an opening.
TEST_F(CsfHull, FreeSurfacePartsAgainstImagedConcaveAndMissedWaterlines) {
    std::string imaged = box(2, 1.5, 1.5, true);
    for (const char* v : {" -1 0.5 0 ", " -1 -0.5 0 "})
        for (std::size_t at; (at = imaged.find(v)) != std::string::npos;)
            imaged.replace(at, 3, " -0.95");
    // The half x >= 0 of the box of examples/boxcsf at the wall x = 0.
    const std::vector<std::string> whole = read_lines(source_path("examples/boxcsf/box.gdf"));
    std::string half;
    int n = 0;
    for (std::size_t k = 4; k < whole.size(); ++k) {
        std::istringstream in(whole[k]);
        bool right = true;
        double v[12] = {};
        for (int i = 0; i < 12 && in >> v[i]; ++i) right = right && (i % 3 != 0 || v[i] >= 0);
        if (right && in) half += whole[k] + "\n", ++n;
    }
    half = whole[0] + "\n" + whole[1] + "\n -1  0\n " + std::to_string(n) + "\n" + half;
    const struct {
        const char* what;
        std::string gdf;  // "" the example's own
        std::string csf;
        const char* refused;  // "" runs
    } cases[] = {
        {"a whole surface reaching 0.05 into the wall's image of a half box", half, imaged,
         " Control surface file box.csf of body 1 reaches into body 1 on the free surface: its free-surface part "
         "reaches 0.05 across the waterline of body 1 at (-0.95, "},
        {"a free-surface part along a waist twice as fine as the hull", waisted_gdf(), waisted_csf(), ""},
        {"a free-surface part 0.01 short of the waterline", "",
         box(2, 1.5, 1.5, true, true, false, 0.5, 0, 0, 1.01, 0.51),
         " Error: control surface file box.csf of body 1 is not closed on the free surface: its free-surface part "
         "leaves open sides "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunFolder f(std::string("wl") + std::to_string(&c - cases), "boxcsf");
        one_period(f, "box.pot");
        // Momentum drift is not had at a wall.
        f.replace_line("box.frc", "0  0  0  1  0  0  0  1  1    IOPTN(1..9)", " 0  0  0  1  0  0  0  0  1    IOPTN(1..9)");
        if (!c.gdf.empty()) f.write("box.gdf", c.gdf);
        f.write("box.csf", c.csf);
        const std::string refused = c.refused;
        EXPECT_EQ(f.run(), refused.empty() ? 0 : 1) << f.screen;
        if (refused.empty()) {
            EXPECT_EQ(count_in(f.screen, " Control surface file"), 0) << f.screen;
            EXPECT_TRUE(fs::exists(f.path("box.9c")));
        } else {
            EXPECT_EQ(count_in(f.screen, refused), 1) << f.screen;
        }
    }
}

// A low-order file with a line after its last panel, or whose panel count
// leaves panels unread, is refused as a geometry file is.
TEST_F(CsfHull, LowOrderFileWithDataAfterItsPanelsRefused) {
    const std::vector<std::string> low = read_lines(source_path("examples/boxcsf/kinds/panels.csf"));
    ASSERT_EQ(low.size(), 580u);
    std::string whole;
    for (const std::string& l : low) whole += l + "\n";
    std::string short_count = whole;
    short_count.replace(short_count.find(" 576 "), 5, " 500 ");
    const struct {
        const char* what;
        std::string csf;
        const char* message;
    } cases[] = {
        {"a line after the last panel", whole + "\n  1.0  2.0  3.0\n",
         " Error in CSF file: extra data at end of file for body N=1: file box.csf, line 582, after the 576 panels of "
         "its panel count"},
        {"a count of 500 for 576 panels", short_count,
         " Error in CSF file: extra data at end of file for body N=1: file box.csf, line 505, after the 500 panels of "
         "its panel count"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunFolder f(std::string("x") + std::to_string(&c - cases), "boxcsf");
        f.write("box.csf", c.csf);
        EXPECT_EQ(f.run(), 1) << f.screen;
        EXPECT_EQ(count_in(f.screen, c.message), 1) << f.screen;
        EXPECT_EQ(count_in(f.screen, " Control surface file box.csf refused before the first period is solved"), 1)
            << f.screen;
    }
    // Blank lines after the panels are no data.
    RunFolder f("ok", "boxcsf");
    one_period(f, "box.pot");
    f.write("box.csf", whole + "\n   \n");
    ASSERT_EQ(f.run(), 0) << f.screen;
}

}  // namespace
}  // namespace zorva::test
