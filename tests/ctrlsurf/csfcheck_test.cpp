// The checks of a control surface's shape on the surface of
// examples/boxcsf (a box 4 x 3 x 1.5: four walls, the bottom and the free
// surface in four pieces out to the body's waterline 2 x 1), as low-order
// panels, as flat patches, and as its quarter mirrored about both planes:
// the whole surface passes, and so does one standing on the sea bed with
// or without its bottom; each mistake a hand-written file makes is refused
// with the file, the body and the fault, openings whose area vectors
// cancel (opposite walls, a hole and its mirror image) among them, and
// slits and gaps at a mirror plane just wider than a fiftieth of the
// panels (one just thinner runs), and a notch whose short sides stand
// steeply on a long side; cylinders of ten chords to a circle and more run
// whatever the rows of their walls and the turn of their bottoms' rims, one
// of eight chords is refused, told that its chords turn more than ten to a
// circle allow; an opening is named by its own area
// (closed along the free surface or the bed), a surface facing into its
// fluid by its volume (both by hand).  In whole runs, a free-surface part
// stopping short of a wall's top edge by more than a fiftieth of the panels
// is refused before the first period is solved.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "common/channels.hpp"
#include "ctrlsurf/ctrlsurf.hpp"
#include "geometry/model.hpp"
#include "main/config.hpp"
#include "main/fnames.hpp"
#include "main/symmetry.hpp"
#include "p2f/forcedata.hpp"
#include "tests/ctrlsurf/csffixture.hpp"
#include "tests/support/csfruns.hpp"
#include "tests/support/runfolder.hpp"
#include "tests/support/modules.hpp"

namespace zorva {
namespace {

// A panel: four vertices x y z, in the order of the file's rule (normal
// out of the fluid between the body and the surface).
using Panel = std::array<std::array<double, 3>, 4>;

// The surface of examples/boxcsf: walls x = 2, y = 1.5, x = -2, y = -1.5,
// the bottom z = -1.5, then the free surface out to the box 2 x 1.
std::vector<Panel> box() {
    return {{{{2.0, 1.5, 0.0}, {2.0, -1.5, 0.0}, {2.0, -1.5, -1.5}, {2.0, 1.5, -1.5}}},
            {{{-2.0, 1.5, 0.0}, {2.0, 1.5, 0.0}, {2.0, 1.5, -1.5}, {-2.0, 1.5, -1.5}}},
            {{{-2.0, -1.5, 0.0}, {-2.0, 1.5, 0.0}, {-2.0, 1.5, -1.5}, {-2.0, -1.5, -1.5}}},
            {{{2.0, -1.5, 0.0}, {-2.0, -1.5, 0.0}, {-2.0, -1.5, -1.5}, {2.0, -1.5, -1.5}}},
            {{{2.0, -1.5, -1.5}, {-2.0, -1.5, -1.5}, {-2.0, 1.5, -1.5}, {2.0, 1.5, -1.5}}},
            {{{2.0, -1.5, 0.0}, {2.0, 1.5, 0.0}, {1.0, 0.5, 0.0}, {1.0, -0.5, 0.0}}},
            {{{2.0, 1.5, 0.0}, {-2.0, 1.5, 0.0}, {-1.0, 0.5, 0.0}, {1.0, 0.5, 0.0}}},
            {{{-2.0, 1.5, 0.0}, {-2.0, -1.5, 0.0}, {-1.0, -0.5, 0.0}, {-1.0, 0.5, 0.0}}},
            {{{-2.0, -1.5, 0.0}, {2.0, -1.5, 0.0}, {1.0, -0.5, 0.0}, {-1.0, -0.5, 0.0}}}};
}

// Its quarter x, y >= 0: the walls x = 2 and y = 1.5, the bottom, the
// free surface out to the quarter of the waterline.
std::vector<Panel> quarter() {
    return {{{{2.0, 1.5, 0.0}, {2.0, 0.0, 0.0}, {2.0, 0.0, -1.5}, {2.0, 1.5, -1.5}}},
            {{{0.0, 1.5, 0.0}, {2.0, 1.5, 0.0}, {2.0, 1.5, -1.5}, {0.0, 1.5, -1.5}}},
            {{{2.0, 0.0, -1.5}, {0.0, 0.0, -1.5}, {0.0, 1.5, -1.5}, {2.0, 1.5, -1.5}}},
            {{{2.0, 0.0, 0.0}, {2.0, 1.5, 0.0}, {1.0, 0.5, 0.0}, {1.0, 0.0, 0.0}}},
            {{{2.0, 1.5, 0.0}, {0.0, 1.5, 0.0}, {0.0, 0.5, 0.0}, {1.0, 0.5, 0.0}}}};
}

Panel turned(const Panel& p) { return {p[0], p[3], p[2], p[1]}; }

// The surface of box() with a square hole 0.2 across in the middle of its
// wall x = 2 (centred at y = 0, z = -0.75): the wall as four panels round
// the hole, and with FILL a fifth in it.
std::vector<Panel> holed(bool fill = false) {
    std::vector<Panel> ps = box();
    ps[0] = {{{2.0, -0.1, 0.0}, {2.0, -1.5, 0.0}, {2.0, -1.5, -1.5}, {2.0, -0.1, -1.5}}};
    ps.push_back({{{2.0, 1.5, 0.0}, {2.0, 0.1, 0.0}, {2.0, 0.1, -1.5}, {2.0, 1.5, -1.5}}});
    ps.push_back({{{2.0, 0.1, 0.0}, {2.0, -0.1, 0.0}, {2.0, -0.1, -0.65}, {2.0, 0.1, -0.65}}});
    ps.push_back({{{2.0, 0.1, -0.85}, {2.0, -0.1, -0.85}, {2.0, -0.1, -1.5}, {2.0, 0.1, -1.5}}});
    if (fill) ps.push_back({{{2.0, 0.1, -0.65}, {2.0, -0.1, -0.65}, {2.0, -0.1, -0.85}, {2.0, 0.1, -0.85}}});
    return ps;
}

// Panel P cut into N x M panels, N along its first side and M along its
// last, each in P's order.
std::vector<Panel> cut(const Panel& p, int n, int m) {
    auto at = [&](double u, double v) {
        std::array<double, 3> x;
        for (int c = 0; c < 3; ++c)
            x[c] = (1 - u) * (1 - v) * p[0][c] + u * (1 - v) * p[1][c] + u * v * p[2][c] + (1 - u) * v * p[3][c];
        return x;
    };
    std::vector<Panel> out;
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < n; ++i) {
            const double u0 = static_cast<double>(i) / n, u1 = static_cast<double>(i + 1) / n;
            const double v0 = static_cast<double>(j) / m, v1 = static_cast<double>(j + 1) / m;
            out.push_back({at(u0, v0), at(u1, v0), at(u1, v1), at(u0, v1)});
        }
    return out;
}

// The panels PS cut into panels whose first and last sides are at most
// SIZE long.
std::vector<Panel> fine(const std::vector<Panel>& ps, double size) {
    auto count = [&](const std::array<double, 3>& a, const std::array<double, 3>& b) {
        return static_cast<int>(std::ceil(std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]) / size - 1e-9));
    };
    std::vector<Panel> out;
    for (const Panel& p : ps)
        for (const Panel& q : cut(p, count(p[0], p[1]), count(p[0], p[3]))) out.push_back(q);
    return out;
}

// The surface of box() with a vertical slit W wide in its wall x = 2 from
// the free surface to the bottom (at y = 0): that wall in two panels.
std::vector<Panel> slit(double w) {
    std::vector<Panel> ps = box();
    ps[0] = {{{2.0, 1.5, 0.0}, {2.0, w / 2, 0.0}, {2.0, w / 2, -1.5}, {2.0, 1.5, -1.5}}};
    ps.push_back({{{2.0, -w / 2, 0.0}, {2.0, -1.5, 0.0}, {2.0, -1.5, -1.5}, {2.0, -w / 2, -1.5}}});
    return ps;
}

// The quarter() with its wall x = 2 starting G from the plane y = 0 (a
// gap of 2 G with its image), in panels of 0.25.
std::vector<Panel> quarter_gap(double g) {
    std::vector<Panel> ps = quarter();
    ps[0] = {{{2.0, 1.5, 0.0}, {2.0, g, 0.0}, {2.0, g, -1.5}, {2.0, 1.5, -1.5}}};
    return fine(ps, 0.25);
}

// The LINES of examples/hemicsf/hemi.csf (a cylinder of 32 sides, radius
// 2 and depth 2, round the hemisphere) with its first column of wall
// panels narrowed by W from the side at (2, 0): a slit W wide and 2 deep.
std::string hemi_slit(std::vector<std::string> lines, double w) {
    const double dx = 1.961571 - 2.0, dy = 0.390181, l = std::hypot(dx, dy);
    std::string out;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (k >= 4 && k < 12) {
            std::istringstream in(lines[k]);
            std::ostringstream o;
            o.precision(9);
            double v[12];
            for (double& x : v) in >> x;
            for (int m = 0; m < 4; ++m) {
                if (v[3 * m] == 2.0 && v[3 * m + 1] == 0.0) v[3 * m] += w * dx / l, v[3 * m + 1] += w * dy / l;
                o << ' ' << v[3 * m] << ' ' << v[3 * m + 1] << ' ' << v[3 * m + 2];
            }
            lines[k] = o.str();
        }
        out += lines[k] + "\n";
    }
    return out;
}

// The panels as a low-order file (ILOWHICSF 0) or flat patches (1) of
// sub-panels PSZ across.
std::string file(const std::vector<Panel>& ps, int kind, const char* sym = "0 0", double psz = 0.5) {
    std::ostringstream o;
    o << "Box round the box\n" << kind << "\n" << sym << "\n" << ps.size();
    if (kind != 0) o << " 0 " << psz;
    o << "\n";
    for (const Panel& p : ps) {
        for (const auto& v : p) o << v[0] << ' ' << v[1] << ' ' << v[2] << "  ";
        o << "\n";
    }
    return o.str();
}

// The surface of box() in panels of 0.25 (without its bottom unless
// BOTTOM) without the panel of its wall x = 2 at y = 0.125 and height -1.375
// (the lowest row).
std::vector<Panel> wall_hole(bool bottom) {
    const double z = -1.375;
    std::vector<Panel> ps = box();
    if (!bottom) ps.erase(ps.begin() + 4);
    std::vector<Panel> out;
    for (const Panel& p : fine(ps, 0.25)) {
        double c[3] = {0, 0, 0};
        for (const auto& v : p)
            for (int k = 0; k < 3; ++k) c[k] += v[k] / 4;
        if (!(std::fabs(c[0] - 2) < 1e-9 && std::fabs(c[1] - 0.125) < 1e-9 && std::fabs(c[2] - z) < 1e-9))
            out.push_back(p);
    }
    return out;
}

// The surface of box() with a notch in the foot of its wall x = 2: a
// triangle B wide on the bottom's side there (centred at y = 0) whose
// sides rise at 45 degrees to its top B / 2 above the bottom.  The wall is
// a panel above the notch's top and two beside the notch below it, each
// of those with a side of the notch.
std::vector<Panel> notched(double b) {
    const double z = -1.5 + b / 2;
    std::vector<Panel> ps = box();
    ps[0] = {{{2.0, 1.5, 0.0}, {2.0, -1.5, 0.0}, {2.0, -1.5, z}, {2.0, 1.5, z}}};
    ps.push_back({{{2.0, 1.5, z}, {2.0, 0.0, z}, {2.0, b / 2, -1.5}, {2.0, 1.5, -1.5}}});
    ps.push_back({{{2.0, 0.0, z}, {2.0, -1.5, z}, {2.0, -1.5, -1.5}, {2.0, -b / 2, -1.5}}});
    return ps;
}

// A low-order cylinder of radius 2 and depth 2 (as round the hemisphere of
// examples/hemicsf): its wall N chords round in ROWS rows, its bottom a fan
// of N chords whose rim, of radius RIM, is turned PHI degrees against the
// wall's vertices, its free surface 4 N panels round from radius 1 out to
// the wall's circle.  The wall's foot and the bottom's rim are chords of
// one circle cut in different places, and so are the wall's top and the
// free surface's outer edge.
std::vector<Panel> cylinder(int n, int rows, double phi, double rim = 2.0) {
    const double pi = 3.14159265358979323846;
    auto at = [](double r, double t, double z) { return std::array<double, 3>{r * std::cos(t), r * std::sin(t), z}; };
    const double step = 2 * pi / n, turn = phi * pi / 180;
    std::vector<Panel> ps;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < rows; ++i) {
            const double z0 = -2.0 * i / rows, z1 = -2.0 * (i + 1) / rows;
            ps.push_back({at(2, step * (j + 1), z0), at(2, step * j, z0), at(2, step * j, z1),
                          at(2, step * (j + 1), z1)});
        }
    for (int j = 0; j < n; ++j)
        ps.push_back({at(0, 0, -2), at(0, 0, -2), at(rim, step * (j + 1) + turn, -2), at(rim, step * j + turn, -2)});
    for (int j = 0; j < 4 * n; ++j)
        ps.push_back({at(1, step * j / 4, 0), at(2, step * j / 4, 0), at(2, step * (j + 1) / 4, 0),
                      at(1, step * (j + 1) / 4, 0)});
    return ps;
}

class CsfCheck : public test::CsfFixture {
protected:
    // Each read from the modules as they are at the start of a test, in
    // water HBOT deep (0: infinite).
    int read(const std::string& text, float hbot = 0.0f) {
        chan::reset();
        test::reset_modules();
        SetUp();
        if (hbot > 0.0f) model::HBOT = hbot;
        screen.str("");
        chan::set_screen(&screen);
        return CsfFixture::read(text);
    }
};

TEST_F(CsfCheck, EachMistakeRefusedNamingFileBodyAndFault) {
    const std::vector<Panel> b = box(), q = quarter();
    auto with = [](std::vector<Panel> ps, std::initializer_list<int> turn, std::initializer_list<int> drop = {}) {
        for (int k : turn) ps[static_cast<std::size_t>(k)] = turned(ps[static_cast<std::size_t>(k)]);
        for (auto k = std::rbegin(drop); k != std::rend(drop); ++k) ps.erase(ps.begin() + *k);
        return ps;
    };
    const std::string neighbours = " of control surface file box.csf, body 1, ";
    const std::string open = " Error: control surface file box.csf of body 1 is not closed: with the free surface "
                             "inside it, it leaves an opening of ";
    const struct {
        const char* what;
        std::string csf;
        const char* message;  // "" for none
        float hbot = 0.0f;    // depth of the sea bed (0: infinite)
    } cases[] = {
        {"the whole surface as panels", file(b, 0), ""},
        {"the whole surface as flat patches", file(b, 1), ""},
        {"its quarter mirrored about both planes", file(q, 0, "1 1"), ""},
        {"walls and bottom only: the free surface closes them", file(with(b, {}, {5, 6, 7, 8}), 0), ""},
        {"one wall facing the other way", file(with(b, {0}), 0), " Error: panel 1"},
        {"walls and bottom facing the other way", file(with(b, {0, 1, 2, 3, 4}), 0),
         " Error: panels 1, 2, 3, 4 and 5"},
        {"a wall patch facing the other way", file(with(b, {1}), 1), " Error: patch 2"},
        {"a wall of the quarter facing the other way", file(with(q, {1}), 0, "1 1"), " Error: panel 2"},
        {"the free-surface panels facing down", file(with(b, {5, 6, 7, 8}), 0),
         " Error: Free surface normal reversed in CSF, panel= 6: file box.csf, body 1\n"},
        // Walls and bottom alone, every one the other way round: they agree
        // with one another, but enclose a volume of -4 x 3 x 1.5.
        {"walls and bottom alone all facing the other way", file(with(b, {0, 1, 2, 3, 4}, {5, 6, 7, 8}), 0),
         " Error: control surface file box.csf of body 1 faces into the fluid it encloses (enclosed volume -18)"},
        {"the bottom left out (4 x 3)", file(with(b, {}, {4}), 0), "12 (square units"},
        {"one wall left out (3 x 1.5)", file(with(b, {}, {0}), 0), "4.5 (square units"},
        {"the bottom patch left out", file(with(b, {}, {4}), 1), "12 (square units"},
        {"the quarter's bottom left out", file(with(q, {}, {2}), 0, "1 1"), "12 (square units"},
        // Openings whose area vectors cancel: two opposite walls, a wall of
        // the quarter and its image in x = 0.
        {"two opposite walls left out", file(with(b, {}, {0, 2}), 0), "4.5 (square units"},
        {"the quarter's wall x = 2 left out, cancelling its image", file(with(q, {}, {0}), 0, "1 1"),
         "4.5 (square units"},
        {"the same as patches", file(with(q, {}, {0}), 1, "1 1"), "4.5 (square units"},
        // An opening a tenth of the panels' size: the square hole of 0.2
        // (the panels' mean area 42.96 / 12).
        {"a square hole 0.2 across in a wall", file(holed(), 0),
         "0.04 (square units of the geometry file; its panels 1.892 across), its open sides 0.8 long about (2, 0, "
         "-0.75)"},
        {"the wall round that hole with the hole filled", file(holed(true), 0), ""},
        // A notch 0.22 wide at the foot of a wall, its sides short and
        // steep (45 degrees) on the bottom's long side, which they do not
        // cover however near they end to it: its triangle's area 0.22 x
        // 0.11 / 2, its open sides 0.22 (1 + sqrt 2) long (the panels'
        // mean area 42.99 / 11).
        {"a notch at the foot of a wall, its sides at 45 degrees to the bottom", file(notched(0.22), 0),
         "0.0121 (square units of the geometry file; its panels 1.977 across), its open sides 0.5311 long about (2, 0, "},
        // Slits in panels of 0.25 (the panels' mean area 43 / 864, 0.2231
        // across): the banks of a slit run apart by its width where both
        // end, so do not cover each other as the chords of one curve do;
        // a slit is an opening when wider than a fiftieth of the panels
        // (0.00446).  Its area the width times the depth 1.5.
        {"a slit 0.02 wide through a wall", file(fine(slit(0.02), 0.25), 0), "0.03 (square units"},
        {"a slit 0.012 wide", file(fine(slit(0.012), 0.25), 0), "0.018 (square units"},
        {"a slit 0.005 wide", file(fine(slit(0.005), 0.25), 0), "0.0075 (square units"},
        {"a slit 0.004 wide, thinner than the seams' slivers", file(fine(slit(0.004), 0.25), 0), ""},
        {"a wall in two flat patches 0.01 apart (sub-panels 0.25)", file(slit(0.01), 1, "0 0", 0.25),
         "0.015 (square units"},
        // Against the mirror images: the quarter's wall 0.005 from the
        // plane y = 0, 0.01 from its image; 0.001 from it is a seam.
        {"a quarter's wall 0.005 from a mirror plane", file(quarter_gap(0.005), 0, "1 1"), "0.015 (square units"},
        {"a quarter's wall 0.001 from a mirror plane", file(quarter_gap(0.001), 0, "1 1"), ""},
        // A slit 0.02 wide and 2 deep in the cylinder of examples/hemicsf:
        // its own area, closed along the free surface.
        {"a slit 0.02 wide in the cylinder of 32 sides",
         hemi_slit(read_lines(test::source_path("examples/hemicsf/hemi.csf")), 0.02), "0.04 (square units"},
        // Cylinders of ten chords to a circle and more: the wall's foot
        // and the bottom's rim turned against it cross (its chords turn by
        // up to 36 degrees and run inside one another by up to 8 % of
        // their length, more than the rows 0.125 high are wide), and the
        // free surface's outer edge, four chords to each of the wall's,
        // runs outside the wall's top by as much.  Eight chords turn by
        // more: the bottom's rim then runs outside the foot by more than a
        // circle's height over it: its open sides are the rim's eight
        // chords, 8 x 4 sin 22.5 degrees long, told so.  A rim of ten
        // chords drawn 0.02 inside the wall's foot leaves an opening.
        {"ten chords, rows 0.125 high, the rim turned 3 degrees", file(cylinder(10, 16, 3.0), 0), ""},
        {"ten chords, rows 0.25 high, the rim turned 18 degrees", file(cylinder(10, 8, 18.0), 0), ""},
        {"ten chords, rows 0.5 high, the rim turned 13 degrees", file(cylinder(10, 4, 13.0), 0), ""},
        {"twelve chords, rows 0.125 high, the rim turned 15 degrees", file(cylinder(12, 16, 15.0), 0), ""},
        {"sixteen chords, rows 0.125 high, the rim turned 9 degrees", file(cylinder(16, 16, 9.0), 0), ""},
        {"eight chords, the rim turned 22.5 degrees", file(cylinder(8, 16, 22.5), 0),
         " Error: control surface file box.csf of body 1 is not closed: its open sides, 12.25 long about (0, 0, -2) "
         "(the geometry file's frame), are chords of one curve cut in different places that turn by more than ten "
         "chords to a circle allow (36 degrees a chord): they do not cover each other\n"},
        {"ten chords, the rim turned 18 degrees and drawn 0.02 inside the foot", file(cylinder(10, 8, 18.0, 1.98), 0),
         " Error: control surface file box.csf of body 1 is not closed: with the free surface inside it, it leaves an "
         "opening of "},
        // On the sea bed 1.5 deep the bed closes the surface: the bottom
        // on it, or left out; walls ending above it leave an opening.
        {"the whole surface on the sea bed", file(b, 0), "", 1.5f},
        {"walls and free surface to the sea bed, no bottom", file(with(b, {}, {4}), 0), "", 1.5f},
        {"walls alone to the sea bed", file(with(b, {}, {4, 5, 6, 7, 8}), 0), "", 1.5f},
        {"patches to the sea bed, no bottom", file(with(b, {}, {4}), 1), "", 1.5f},
        {"walls ending 0.5 above the sea bed, no bottom", file(with(b, {}, {4}), 0), "12 (square units", 2.0f},
        // A wall panel 0.25 x 0.25 left out at the bed that closes the
        // surface, and the same hole above the bed: the hole's own area,
        // closed along the bed.
        {"a wall panel left out at the sea bed, no bottom", file(wall_hole(false), 0), "0.0625 (square units", 1.5f},
        {"the same panel left out above the bottom", file(wall_hole(true), 0), "0.0625 (square units"},
        // A wall left out down to the bed that closes the surface: its two
        // sides joined along the bed and the free surface.
        {"one wall left out on the sea bed, no bottom", file(with(b, {}, {0, 4}), 0), "4.5 (square units", 1.5f},
        {"the same without the free-surface part", file(with(b, {}, {0, 4, 5, 6, 7, 8}), 0), "4.5 (square units",
         1.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int ierr = read(c.csf, c.hbot);
        const std::string m = c.message;
        if (m.empty()) {
            EXPECT_EQ(ierr, 0);
            EXPECT_EQ(screen.str().find("Error"), std::string::npos) << screen.str();
            continue;
        }
        EXPECT_EQ(ierr, 1);
        std::string want = m;
        if (m.rfind(" Error: pa", 0) == 0)
            want += neighbours + (m.find(',') != std::string::npos || m.find(" and ") != std::string::npos
                                      ? "face the other way from their neighbours\n"
                                      : "faces the other way from its neighbours\n");
        else if (m.find("square units") != std::string::npos)
            want = open + m;

        EXPECT_NE(screen.str().find(want), std::string::npos) << want << "\n" << screen.str();
    }
}

// The flat patches of examples/boxcsf in sub-panels of 0.25 (0.23 across
// on the mean, a fiftieth 0.0046), the free-surface patch at x = 2 stopping
// G short of that wall's top edge along its whole 3 m: a gap G wide and 3
// long between the free-surface part and the wall, refused as any opening
// before the first period is solved when wider than a fiftieth of the
// panels, as a gap at the body's waterline is (0.005); 0.004 runs.
class CsfGap : public test::TempDirTest {};

TEST_F(CsfGap, FreeSurfacePartShortOfAWallsTopEdge) {
    for (const double g : {0.004, 0.005, 0.006, 0.01, 0.012}) {
        SCOPED_TRACE(g);
        test::RunFolder f("gap" + std::to_string(g), "boxcsf");
        test::one_period(f, "box.pot");
        std::string csf = f.text("box.csf");
        csf.replace(csf.find("0.50 "), 4, "0.25");
        std::ostringstream x;
        x.precision(6);
        x << std::fixed << 2 - g << "  -1.500000   0.000000  " << 2 - g << "   1.500000";
        const std::string edge = "2.000000  -1.500000   0.000000   2.000000   1.500000";
        const std::size_t at = csf.find(edge);
        ASSERT_NE(at, std::string::npos);
        csf.replace(at, edge.size(), x.str());
        f.write("box.csf", csf);
        const int status = f.run();
        if (g < 0.0046) {
            EXPECT_EQ(status, 0) << f.screen;
            EXPECT_EQ(test::count_in(f.screen, "Error"), 0) << f.screen;
            continue;
        }
        EXPECT_EQ(status, 1) << f.screen;
        EXPECT_EQ(test::count_in(f.screen, " Error: control surface file box.csf of body 1 is not closed on the free "
                                           "surface: its free-surface part leaves open sides "),
                  1)
            << f.screen;
        EXPECT_EQ(test::count_in(f.screen, " Control surface file box.csf refused before the first period is solved"), 1)
            << f.screen;
    }
}

}  // namespace
}  // namespace zorva
