// Low-order bodies that reach, stand or lie on the sea bed, through the
// geometry step of a run: a vertex below the bed refuses the body, a body
// that the bed closes is judged reversed on the volumes the bed leaves
// meaningful, a body lying on the bed along a line is closed, the closure
// warning of a half or quarter body gives the waterplane's normal sum with
// its sign, and a lid given the other way round is told to be reversed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/channels.hpp"
#include "geometry/model.hpp"
#include "main/config.hpp"
#include "panels/geom.hpp"
#include "panels/geomdata.hpp"
#include "panels/paneldata.hpp"
#include "tests/support/panelsets.hpp"
#include "tests/support/testdir.hpp"

namespace zorva {
namespace {

using test::Body;
using test::P3;
using test::Panel4;
using test::PanelSet;

const double PI = std::acos(-1.0);

// The panel with its vertices ordered so that its normal (P1+P2-P3-P4) x
// (P1+P4-P2-P3) points along `inward`, into the body.
Panel4 inward(Panel4 q, const P3& in) {
    P3 a, b;
    for (std::size_t c = 0; c < 3; ++c) {
        a[c] = q[0][c] + q[1][c] - q[2][c] - q[3][c];
        b[c] = q[0][c] + q[3][c] - q[1][c] - q[2][c];
    }
    const P3 n = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    if (n[0] * in[0] + n[1] * in[1] + n[2] * in[2] < 0) std::swap(q[1], q[3]);
    return q;
}

// Every panel turned over (vertices 1, 4, 3, 2).
PanelSet reversed(PanelSet s) {
    for (auto& q : s) std::swap(q[1], q[3]);
    return s;
}

// Prism of length L along x whose cross-section is the triangle with the
// corners (y, z) = (-B/2, 0), (B/2, 0) and the keel (0, -T): its two sides
// and two ends, open at z = 0.
PanelSet vprism(double L, double B, double T) {
    const double x0 = -L / 2, x1 = L / 2, b = B / 2;
    return {
        inward({P3{x0, -b, 0}, P3{x1, -b, 0}, P3{x1, 0, -T}, P3{x0, 0, -T}}, {0, 1, 0}),
        inward({P3{x0, b, 0}, P3{x1, b, 0}, P3{x1, 0, -T}, P3{x0, 0, -T}}, {0, -1, 0}),
        inward({P3{x1, -b, 0}, P3{x1, b, 0}, P3{x1, 0, -T}, P3{x1, 0, -T}}, {-1, 0, 0}),
        inward({P3{x0, -b, 0}, P3{x0, b, 0}, P3{x0, 0, -T}, P3{x0, 0, -T}}, {1, 0, 0}),
    };
}

// Closed cylinder of radius R and length L along x, its axis at height ZC,
// N panels round it (one along its length; the first vertex of each ring
// the lowest), its ends fans of triangles.
PanelSet lying_cylinder(double R, double L, double ZC, int N) {
    PanelSet s;
    auto ring = [&](int j, double x) {
        const double t = 2 * PI * j / N - PI / 2;
        return P3{x, R * std::cos(t), ZC + R * std::sin(t)};
    };
    for (int j = 0; j < N; ++j) {
        const double t = 2 * PI * (j + 0.5) / N - PI / 2;
        s.push_back(inward({ring(j, -L / 2), ring(j, L / 2), ring(j + 1, L / 2), ring(j + 1, -L / 2)},
                           {0, -std::cos(t), -std::sin(t)}));
        for (double x : {-L / 2, L / 2}) {
            const P3 c = {x, 0, ZC};
            s.push_back(inward({c, ring(j, x), ring(j + 1, x), c}, {-x, 0, 0}));
        }
    }
    return s;
}

// Vertical cylinder of radius R and draft T without its bottom, N panels
// round it; quarter: only those of x >= 0, y >= 0.
PanelSet open_cylinder(double R, double T, int N, bool quarter) {
    PanelSet s;
    for (int j = 0; j < (quarter ? N / 4 : N); ++j) {
        const double a = 2 * PI * j / N, b = 2 * PI * (j + 1) / N, m = (a + b) / 2;
        const P3 A = {R * std::cos(a), R * std::sin(a), 0}, B = {R * std::cos(b), R * std::sin(b), 0};
        s.push_back(inward({A, B, P3{B[0], B[1], -T}, P3{A[0], A[1], -T}}, {-std::cos(m), -std::sin(m), 0}));
    }
    return s;
}

class SeaBedTest : public test::TempDirTest {
protected:
    // Sets up the run of one body (symmetry ISX, ISY; depth HBOT, -1
    // infinite), runs the geometry step with an open error log and returns
    // its status; the log in `log`.
    int run(const Body& b, int isx, int isy, float hbot) {
        const int ierr = test::run_geomstat(b, isx, isy, hbot);
        log = read_file("errorp.log");
        return ierr;
    }
    // One body placed at XBODY (no plane of symmetry but ISY) in water HBOT deep.
    struct Placed {
        const char* name;
        PanelSet panels;
        std::array<float, 4> xbody;
        int isy;
        float hbot;
        std::string refusal;  // empty: the body runs
    };
    int run(const Placed& c) {
        Body b{c.panels};
        b.xbody = c.xbody;
        return run(b, 0, c.isy, c.hbot);
    }
    // Where the text of the message after the one at AT starts in the log.
    std::size_t next_message(std::size_t at) const { return log.find_first_not_of("\n ", log.find('\n', at)); }
    std::string log;
};

// Box 2 x 1 x 0.5 in panels of 0.25: its walls alone, and their half y > 0.
const PanelSet BOX = test::box_panels(2, 1, 0.5, 0.25);
const PanelSet BOTTOMLESS = test::panels_where(BOX, [](double, double, double z) { return z > -0.5; });
const PanelSet HALF = test::panels_where(BOTTOMLESS, [](double, double y, double) { return y > 0; });

TEST_F(SeaBedTest, AVertexBelowTheBedRefusesTheBody) {
    const std::string at = " Error in GDF file body.gdf, body 1, panel 1: its vertex 1 lies ";
    const std::string then = " below the sea bed (depth HBOT = ";
    const Placed cases[] = {
        // The pole of the hemisphere of radius 1 0.03 below the bed; its
        // first panels are the triangles at the pole, centroids above it.
        {"hemisphere", test::hemisphere_panels(1.0, 16, 4), {0, 0, 0, 0}, 0, 0.97f, at + "0.03" + then + "0.97 in POT "},
        // The walls reach 0.1 below the bed, their centroids 0.025 above it.
        {"bottomless box", BOTTOMLESS, {0, 0, 0, 0}, 0, 0.4f, at + "0.1" + then + "0.4 in POT "},
        {"box on the bed", BOX, {0, 0, 0, 0}, 0, 0.5f, ""},
        {"bottomless box on the bed", BOTTOMLESS, {0, 0, 0, 0}, 0, 0.5f, ""},
        // Sunk by 0.2, moved and turned: its walls reach -0.7.
        {"sunk box", BOTTOMLESS, {0, 0, -0.2f, 0}, 0, 0.65f, at + "0.05" + then + "0.65 in POT "},
        {"sunk, moved and turned box", BOTTOMLESS, {3, -2, -0.2f, 30}, 0, 0.65f, at + "0.05" + then + "0.65"},
        {"sunk box on the bed", BOTTOMLESS, {3, -2, -0.2f, 30}, 0, 0.7f, ""},
        {"half box", HALF, {0, 0, 0, 0}, 1, 0.45f, at + "0.05" + then + "0.45 in POT "},
        // The tolerance of a point on the bed, 1.E-4: within it and beyond.
        {"box 5.E-5 below", BOTTOMLESS, {0, 0, -5.0e-5f, 0}, 0, 0.5f, ""},
        {"box 2.E-4 below", BOTTOMLESS, {0, 0, -2.0e-4f, 0}, 0, 0.5f, at + "0.0002" + then + "0.5 in POT "},
        // The keel of a V-shaped prism 0.02 below the bed, and within the
        // tolerance.  Its first panel, ordered to face into the body, runs
        // (-1, -0.5, 0), (-1, 0, -T), (1, 0, -T), (1, -0.5, 0): the keel is
        // its vertices 2 and 3.
        {"V prism", vprism(2, 1, 0.52), {0, 0, 0, 0}, 0, 0.5f,
         " Error in GDF file body.gdf, body 1, panel 1: its vertex 2 lies 0.02" + then + "0.5 in POT "},
        {"V prism 5.E-5 below", vprism(2, 1, 0.50005), {0, 0, 0, 0}, 0, 0.5f, ""},
        // The box with its bottom: the bottom's centroids are held to the
        // same tolerance, 1.E-5 below the bed within it, 2.E-4 beyond it.
        {"box, its bottom 1.E-5 below", BOX, {0, 0, 0, 0}, 0, 0.49999f, ""},
        {"box, its bottom 5.E-5 above", BOX, {0, 0, 0, 0}, 0, 0.50005f, ""},
        {"box, its bottom 2.E-4 below", BOX, {0, 0, 0, 0}, 0, 0.4998f,
         "panel 1: the field point named above is the panel's centroid, 0.0002 below the bottom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int ierr = run(c);
        if (c.refusal.empty()) {
            EXPECT_EQ(ierr, 0);
            EXPECT_EQ(log.find(" below the sea bed"), std::string::npos) << log;
            EXPECT_EQ(log.find("below bottom"), std::string::npos) << log;
        } else {
            EXPECT_EQ(ierr, 1);
            EXPECT_NE(log.find(c.refusal), std::string::npos) << log;
            // One refusal, naming the body: no list of panels, no volumes.
            EXPECT_EQ(log.find("Panels listed above"), std::string::npos) << log;
            EXPECT_EQ(log.find("volume"), std::string::npos) << log;
        }
    }
}

// Wall panels of BOTTOMLESS along the bed, by their place in it.
std::vector<std::size_t> along_bed() {
    std::vector<std::size_t> low;
    for (std::size_t p = 0; p < BOTTOMLESS.size(); ++p)
        for (const auto& v : BOTTOMLESS[p])
            if (v[2] == -0.5 && (low.empty() || low.back() != p)) low.push_back(p);
    return low;
}

// Panel P of S with its vertices turned so that one on the bed z = -0.5 is
// vertex K, lowered by D.
PanelSet lowered(PanelSet s, std::size_t p, int k, double d) {
    Panel4 q = s[p];
    int on = 0;
    while (q[static_cast<std::size_t>(k - 1)][2] != -0.5 && on++ < 4) std::rotate(q.begin(), q.begin() + 1, q.end());
    q[static_cast<std::size_t>(k - 1)][2] -= d;
    s[p] = q;
    return s;
}

// The panel whose vertex K (3 or 4) is the body's deepest below the bed is
// named with that vertex, not the first panel found below it: the walls of
// the box on the bed, two of their panels along the bed each with the
// vertex on the bed that their order puts at K lowered by a depth.
TEST_F(SeaBedTest, TheDeepestVertexOfTheBodyIsNamed) {
    const std::vector<std::size_t> low = along_bed();
    ASSERT_GE(low.size(), 6u);
    const std::size_t a = low[1], b = low[5];
    auto named = [](std::size_t p, int k, const char* d) {
        return " Error in GDF file body.gdf, body 1, panel " + std::to_string(p + 1) + ": its vertex " +
               std::to_string(k) + " lies " + d + " below the sea bed";
    };
    const struct {
        const char* name;
        PanelSet panels;
        std::string refusal;
    } cases[] = {
        {"vertex 3", lowered(BOTTOMLESS, a, 3, 0.01), named(a, 3, "0.01")},
        {"vertex 4", lowered(BOTTOMLESS, a, 4, 0.01), named(a, 4, "0.01")},
        {"vertex 4 of the deeper, later panel", lowered(lowered(BOTTOMLESS, a, 3, 0.01), b, 4, 0.02),
         named(b, 4, "0.02")},
        {"vertex 3 of the deeper, earlier panel", lowered(lowered(BOTTOMLESS, a, 3, 0.02), b, 4, 0.01),
         named(a, 3, "0.02")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(Body{c.panels}, 0, 0, 0.5f), 1);
        EXPECT_NE(log.find(c.refusal), std::string::npos) << log;
        EXPECT_EQ(log.find(" below the sea bed"), log.rfind(" below the sea bed")) << log;
    }
}

// A body within the tolerance of the bed stands on it: the box's bottom
// 5.E-5 above or 1.E-5 below the bed is put on it (its panels' centroids at
// the bed's height, its volume that of the box reaching the bed); 2.E-4
// above, the water beneath it stays.
TEST_F(SeaBedTest, ABodyWithinTheToleranceStandsOnTheBed) {
    for (const float hbot : {0.5f, 0.50005f, 0.49999f, 0.5002f}) {
        SCOPED_TRACE(hbot);
        ASSERT_EQ(run(Body{BOX}, 0, 0, hbot), 0) << log;
        const bool on = hbot < 0.5001f;
        const double bottom = on ? -static_cast<double>(hbot) : -0.5;
        for (int g = 1; g <= 32; ++g) EXPECT_NEAR(pnl::PCENT(3, g), bottom, 1e-7) << g;
        EXPECT_NEAR(pnl::VOLXYZ(1, 1), 2.0 * -bottom, 1e-6);
    }
}

// Vertices put on the bed from within its tolerance leave one note per
// body: how many, and the one moved farthest with its distance.  Vertices
// at the bed's height to rounding (also of a body moved and turned) are
// not counted; a body farther above the bed is not moved.
TEST_F(SeaBedTest, VerticesPutOnTheBedAreNoted) {
    const std::vector<std::size_t> low = along_bed();
    ASSERT_GE(low.size(), 6u);
    const std::size_t a = low[1], b = low[5];
    const std::string note = " Note: GDF file body.gdf, body 1: ";
    const Placed cases[] = {
        {"box on the bed", BOX, {0, 0, 0, 0}, 0, 0.5f, ""},
        {"sunk, moved and turned box on the bed", BOTTOMLESS, {3, -2, -0.2f, 30}, 0, 0.7f, ""},
        // -0.5 - 0.33 in single precision is 6.E-8 off the bed at 0.83.
        {"sunk box on the bed, its height rounded", BOTTOMLESS, {0, 0, -0.33f, 0}, 0, 0.83f, ""},
        {"box 2.E-4 above the bed", BOX, {0, 0, 0, 0}, 0, 0.5002f, ""},
        // Two wall vertices 2.E-5 and 3.E-5 below the bed.
        {"two vertices", lowered(lowered(BOTTOMLESS, a, 3, 2.0e-5), b, 4, 3.0e-5), {0, 0, 0, 0}, 0, 0.5f,
         note + "2 vertices of its panels lie within 1.E-4 x ULEN of the sea bed and are put on it (depth HBOT = "
                "0.5); vertex 4 of panel " + std::to_string(b + 1) + " moved farthest, by 3e-05"},
        // By hand: the bottom's 32 panels of 4 vertices and the lower row
        // of the walls, 2 x 8 + 2 x 4 panels of 2 vertices on the bed.
        {"box 1.E-5 above the bed", BOX, {0, 0, 0, 0}, 0, 0.49999f,
         note + "176 vertices of its panels lie within 1.E-4 x ULEN of the sea bed and are put on it (depth HBOT = "
                "0.49999); vertex "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(run(c), 0) << log;
        if (c.refusal.empty()) {
            EXPECT_EQ(log.find("Note:"), std::string::npos) << log;
        } else {
            EXPECT_NE(log.find(c.refusal), std::string::npos) << log;
            EXPECT_EQ(log.find("Note:"), log.rfind("Note:")) << log;
            // Every vertex of the box's bottom row moved by as much.
            if (c.hbot == 0.49999f)
                EXPECT_NE(log.find(" moved farthest, by 1e-05", log.find("Note:")), std::string::npos) << log;
        }
    }
}

// A panel whose centroid is below the bottom keeps its message, and the
// next line says that the point is the panel's centroid and how deep.
TEST_F(SeaBedTest, ACentroidBelowTheBottomIsNamedSo) {
    EXPECT_EQ(run(Body{BOX}, 0, 0, 0.45f), 1);
    const std::string first = " Field point is below bottom on panel ";
    const std::string second = "Error in GDF file body.gdf, body 1, panel 1: the field point named above is the "
                               "panel's centroid, 0.05 below the bottom (depth HBOT = 0.45 in POT file ";
    ASSERT_NE(log.find(first), std::string::npos) << log;
    EXPECT_EQ(log.find(second), next_message(log.find(first))) << log;
}

// The box without its bottom standing on the bed has VOLZ 0 (the bed
// closes it); panels reversed, VOLX = VOLY = -1 tell of the order.
TEST_F(SeaBedTest, AReversedBodyOnTheBedIsRefused) {
    const std::string refusal =
        " Error in GDF file body.gdf, body 1: its volumes (VOLX,VOLY) = (-1, -1) are negative (VOLZ, which leaves out "
        "the sea bed that closes the body, is not judged): the vertex order of its panels is reversed";
    const Placed cases[] = {
        {"reversed", reversed(BOTTOMLESS), {0, 0, 0, 0}, 0, 0.5f, refusal},
        {"reversed, sunk, moved and turned", reversed(BOTTOMLESS), {3, -2, -0.2f, 30}, 0, 0.7f, refusal},
        {"reversed half", reversed(HALF), {0, 0, 0, 0}, 1, 0.5f, refusal},
        // Put on the bed: its walls 0.49995 high.
        {"reversed, 5.E-5 below the bed", reversed(BOTTOMLESS), {0, 0, -5.0e-5f, 0}, 0, 0.5f,
         "its volumes (VOLX,VOLY) = (-0.9999, -0.9999) are negative"},
        {"in order", BOTTOMLESS, {3, -2, -0.2f, 30}, 0, 0.7f, ""},
        {"in order, half", HALF, {0, 0, 0, 0}, 1, 0.5f, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c), c.refusal.empty() ? 0 : 1);
        EXPECT_EQ(log.find(c.refusal.empty() ? refusal : c.refusal) != std::string::npos, !c.refusal.empty()) << log;
    }
}

TEST_F(SeaBedTest, ClosureOfBodiesOnTheBedAndOfQuarterBodies) {
    // Waterplane of the quarter of a 64-sided polygon of radius 1:
    // 16 triangles of area sin(2 pi / 64) / 2 = 0.0490086, 0.784137 in all;
    // a facet's normal sums to -(cos, sin) of its middle times its chord
    // 2 sin(pi / 64) times the draft 0.5: -0.5 in x and y over the quarter.
    struct {
        const char* name;
        PanelSet panels;
        int isx, isy;
        float hbot;
        std::string warning;  // empty: none
    } cases[] = {
        // Closed cylinders lying on the bed along their lowest row of
        // vertices: the panels beside the line do not lie flat on it.
        {"lying cylinder, 256 panels round", lying_cylinder(0.5, 4, -1.5, 256), 0, 0, 2.0f, ""},
        {"lying cylinder, 64 panels round", lying_cylinder(0.5, 4, -1.5, 64), 0, 0, 2.0f, ""},
        {"quarter open cylinder", open_cylinder(1, 0.5, 64, true), 1, 1, -1.0f,
         "not to (-0.5, -0.5, 0.7841) as over a closed surface within its waterline"},
        {"open cylinder", open_cylinder(1, 0.5, 64, false), 0, 0, -1.0f,
         "not to (0, 0, 3.137) as over a closed surface within its waterline"},
        // Its wall y = 0.5 (area 1) alone sums in y; the plane y = 0 closes it.
        {"half bottomless box, off the bed", HALF, 0, 1, 0.6f, "not to (0, -1, 1) as over a closed surface"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(Body{c.panels}, c.isx, c.isy, c.hbot), 0);
        if (c.warning.empty())
            EXPECT_EQ(log.find("not closed"), std::string::npos) << log;
        else
            EXPECT_NE(log.find(c.warning), std::string::npos) << log;
    }
}

// Panels facing up in the free surface of a body with IRR = 1 are most
// likely its lid given the other way round: the warnings say to reverse it
// (with IRR = 0 or 2 the body has no lid of panels of its own).
TEST_F(SeaBedTest, AnUpwardLidIsToldToBeReversed) {
    PanelSet up = BOX;
    for (int i = 0; i < 32; ++i) {  // the bottom panels lifted: facing up
        Panel4 q = BOX[static_cast<std::size_t>(i)];
        for (auto& v : q) v[2] = 0.0;
        up.push_back(q);
    }
    const std::string hint = "Warning: GDF file body.gdf, body 1: its 32 panels in the free surface run anticlockwise "
                             "seen from below and are taken as part of the body; if they are meant as the interior "
                             "free-surface lid, reverse the vertex order of each (a lid panel's vertices run "
                             "anticlockwise seen from above)";
    for (int irr : {0, 1, 2}) {
        SCOPED_TRACE(irr);
        Body b{up};
        b.irr = irr;
        EXPECT_EQ(run(b, 0, 0, -1.0f), 0);
        const std::size_t w = log.find(" Warning: Physical panel in free surface for body=");
        ASSERT_NE(w, std::string::npos) << log;
        if (irr != 1)  // no lid of panels of its own
            EXPECT_EQ(log.find(hint), std::string::npos) << log;
        else
            EXPECT_EQ(log.find(hint), next_message(w)) << log;
    }
}

// The lid of IRR=1 over the box (its bottom panels lifted to z = 0 and
// turned over) is taken as the lid while its panels lie within 1.E-4 of
// the free surface and their normals within 1.E-4 of the vertical
// (|nz| >= 0.9999): the body keeps its 80 panels and the lid's 32 are
// flagged; beyond either, they are panels of the body.
TEST_F(SeaBedTest, ThresholdsOfTheLid) {
    // The lid at the height Z, each panel tilted about its own line along
    // x so that its normal's vertical part is NZ.
    auto lidded = [](double z, double nz) {
        const double slope = std::sqrt(1.0 / (nz * nz) - 1.0);
        PanelSet s = BOX;
        for (std::size_t i = 0; i < 32; ++i) {
            Panel4 q = reversed({BOX[i]})[0];
            double yc = 0;
            for (const auto& v : q) yc += v[1] / 4;
            for (auto& v : q) v[2] = z + slope * (v[1] - yc);
            s.push_back(q);
        }
        return s;
    };
    const struct {
        double z, nz;
        bool lid;
    } cases[] = {
        {0.0, 1.0, true}, {-0.00009, 1.0, true}, {-0.00011, 1.0, false}, {0.0, 0.99992, true}, {0.0, 0.99988, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.z) + " " + std::to_string(c.nz));
        Body b{lidded(c.z, c.nz)};
        b.irr = 1;
        EXPECT_EQ(run(b, 0, 0, -1.0f), 0) << log;
        EXPECT_EQ(pnl::NPANBG(1), c.lid ? 80 : 112);
        int flagged = 0;
        for (int g = 81; g <= 112; ++g) flagged += pnl::IPFLAG(g) == -1 ? 1 : 0;
        EXPECT_EQ(flagged, c.lid ? 32 : 0);
    }
}

// The open-surface warning: the floating box with one bottom panel shrunk
// about its centre, leaving a gap; warned when the gap exceeds 1.E-3 of the
// wetted area (about 5: 0.005).
TEST_F(SeaBedTest, ThresholdOfTheOpenSurfaceWarning) {
    for (const double gap : {0.0045, 0.0055}) {
        SCOPED_TRACE(gap);
        PanelSet s = BOX;
        Panel4& q = s[0];
        P3 c = {0, 0, 0};
        for (const auto& v : q)
            for (std::size_t k = 0; k < 3; ++k) c[k] += v[k] / 4;
        const double f = std::sqrt((0.0625 - gap) / 0.0625);
        for (auto& v : q)
            for (std::size_t k = 0; k < 3; ++k) v[k] = c[k] + f * (v[k] - c[k]);
        EXPECT_EQ(run(Body{s}, 0, 0, -1.0f), 0);
        EXPECT_EQ(log.find("not closed") != std::string::npos, gap > 0.005) << log;
    }
}

}  // namespace
}  // namespace zorva
