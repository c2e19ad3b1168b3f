// Points held to a body that the body cannot give a value for: body points
// far from every panel, field points on a hull, inside a body (one closed
// by the sea bed, one of curved higher-order patches) or behind a wall,
// body points asked for without a .bpi file, and one .bpi file read by two
// bodies.  Each a whole run of two periods on a copy of an example: the
// warnings name the point and the results still come, or the run is
// refused before its solve.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/panelsets.hpp"
#include "tests/support/runfolder.hpp"
#include "tests/support/testdir.hpp"

namespace zorva::test {
namespace {

class HeldPoints : public TempDirTest {};

// Two periods of the example, options 1 to 4 and OPTION 5 or 6 (ISOR etc.
// as the example has them).
void two_periods(RunFolder& f, const std::string& base, const std::string& frc, int option) {
    f.replace_line(base + ".pot", "3                   NPER", " 2                   NPER");
    f.replace_line(base + ".pot", "4.  6.  8.", " 4.  6.          PER (s)");
    f.replace_line(frc, "1  1  1  1  0", option == 5 ? " 1  1  1  1  1  0  0  0  0    IOPTN(1..9)"
                                                     : " 1  1  1  1  0  1  0  0  0    IOPTN(1..9)");
}

void field_points(RunFolder& f, const std::string& frc, const std::string& points) {
    f.replace_line(frc, "0                            NFIELD", points);
}

// The edit of a run of two periods of BASE with option 6 at the field
// points POINTS (the NFIELD line and the points' lines), nothing else.
std::function<void(RunFolder&)> at_field_points(const std::string& base, const std::string& points) {
    return [base, points](RunFolder& f) {
        two_periods(f, base, base + ".frc", 6);
        field_points(f, base + ".frc", points);
    };
}

// The B-spline box of hoboxbs with its side y = 0.5 bent in to y = 0.4 +
// 0.1 x^2 (the control point of its middle at y = 0.3), the bottom's edge
// with it.
void concave_side(RunFolder& f) {
    std::string g = f.text("hoboxbs.gdf");
    // The bottom and the side y = 0.5 are the file's first two patches,
    // eight lines each after the four of its head.
    std::size_t a = 0;
    for (int n = 0; n < 4; ++n) a = g.find('\n', a) + 1;
    std::size_t b = a;
    for (int n = 0; n < 16; ++n) b = g.find('\n', b) + 1;
    g.replace(a, b - a,
              " 1 1\n 2 3\n 0. 0. 1. 1.\n 0. 0. 0. 1. 1. 1.\n -1 0.5 -0.5\n -1 -0.5 -0.5\n 0 0.3 -0.5\n"
              " 0 -0.5 -0.5\n 1 0.5 -0.5\n 1 -0.5 -0.5\n"
              " 1 1\n 3 2\n 0. 0. 0. 1. 1. 1.\n 0. 0. 1. 1.\n 1 0.5 0\n 0 0.3 0\n -1 0.5 0\n 1 0.5 -0.5\n"
              " 0 0.3 -0.5\n -1 0.5 -0.5\n");
    f.write("hoboxbs.gdf", g);
}

// The box with a lid of IRR=1: 32 panels of 0.25 in z = 0, anticlockwise
// seen from above, with ILOG=1.
void lidded_box(RunFolder& f) {
    PanelSet p = box_panels(2, 1, 0.5, 0.25);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j) {
            const double x = -1 + 0.25 * i, y = -0.5 + 0.25 * j;
            p.push_back({P3{x, y, 0}, P3{x + 0.25, y, 0}, P3{x + 0.25, y + 0.25, 0}, P3{x, y + 0.25, 0}});
        }
    f.write("box.gdf", gdf_text(p));
    f.replace_line("box.pot", "0                   IRR", " 1                   IRR");
    f.replace_line("box.pot", "0  0  0             IQUAD", " 0  1  0             IQUAD ILOG IDIAG");
}

// The half of the higher-order box x >= 0 as 4 flat patches, mirrored in
// x = 0 (ISX=1): the whole box 2 x 1 x 0.5 about the origin.
void half_hobox(RunFolder& f) {
    f.write("hobox.gdf",
            "Half box 1 x 1 x 0.5 (x >= 0), mirrored in x = 0\n 1.0  9.80665  ULEN GRAV\n 1  0  ISX  ISY\n"
            " 4  0  NPATCH IGDEF\n"
            " 0 -0.5 -0.5  0 0.5 -0.5  1 0.5 -0.5  1 -0.5 -0.5\n"
            " 0 0.5 0  1 0.5 0  1 0.5 -0.5  0 0.5 -0.5\n"
            " 1 -0.5 0  0 -0.5 0  0 -0.5 -0.5  1 -0.5 -0.5\n"
            " 1 0.5 0  1 -0.5 0  1 -0.5 -0.5  1 0.5 -0.5\n");
    std::string spl = "Half box, spline panels of 0.5\n";
    for (const char* n : {" 2  2", " 2  1", " 2  1", " 2  1"})
        spl += std::string(n) + "  NU NV\n 3  3  KU KV\n 3  3  IQUO IQVO\n 4  4  IQUI IQVI\n";
    f.write("hobox.spl", spl);
}

struct Case {
    const char* name;
    const char* example;
    std::function<void(RunFolder&)> edit;
    int status;                         // the run's exit status
    std::vector<std::string> said;      // texts of errorf.log (screen when refused)
    std::vector<std::string> unsaid;    // texts that must not be there
    const char* output;                 // numeric file that still comes (refused: nothing)
    int rows;                           // its rows
};

// Distances and sizes by hand: the box's panels are squares of 0.25 m
// (size, the diagonal, 0.353553 m).  The nearest centroids: to (100, 0,
// -0.25) on the end x = 1 at (1, +-0.125, -0.125), sqrt(99^2 + 2 x 0.125^2) =
// 99.000158; to (0, 0, 5) on a side at (+-0.125, +-0.5, -0.125),
// sqrt(0.125^2 + 0.5^2 + 5.125^2) = 5.150849; to (0, 0, -50) on the bottom at
// (+-0.125, +-0.125, -0.5), sqrt(2 x 0.125^2 + 49.5^2) = 49.500316.  In two
// boxes, (3.5, 0, -0.25) lies at (6, 0, -0.25) in the axes of body 1 (at x =
// -2.5), sqrt(5^2 + 2 x 0.125^2) = 5.003124 from its end panels.
const std::vector<Case>& cases() {
    static const std::vector<Case> c = {
        {"BodyPointsFarFromTheBody", "box",
         [](RunFolder& f) {
             two_periods(f, "box", "box.frc", 5);
             f.append("box.cfg", "IPNLBPT=1\n");
             f.write("box.bpi", "points\n4\n100 0 -0.25\n0 0 5\n0 0 -50\n1 0 -0.25\n");
         },
         0,
         {"Warning: body point 1 (100, 0, -0.25) of box.bpi lies 99.0002 from the centroid of its nearest panel ",
          "Warning: body point 2 (0, 0, 5) of box.bpi lies 5.15085 from the centroid of its nearest panel ",
          "Warning: body point 3 (0, 0, -50) of box.bpi lies 49.5003 from the centroid of its nearest panel ",
          " of body 1, more than the panel's size 0.353553: it takes that panel's values, not those of the body's "
          "surface at the point"},
         {"body point 4 "},
         "box.5p",
         2 * 2 * 4},
        {"ManyBodyPointsFar", "box",
         [](RunFolder& f) {
             two_periods(f, "box", "box.frc", 5);
             f.append("box.cfg", "IPNLBPT=1\n");
             std::string bpi = "points\n22\n";
             for (int i = 1; i <= 22; ++i) bpi += std::to_string(i) + " 5 -0.25\n";
             f.write("box.bpi", bpi);
         },
         0,
         {"Warning: body point 20 (20, 5, -0.25) of box.bpi lies ",
          "Warning: 2 more points of box.bpi, body 1, lie farther from their nearest panel than its size; box.bpo gives each "
          "point's distance"},
         {"body point 21 "},
         "box.5p",
         2 * 2 * 22},
        {"FieldPointsInsideTheBox", "box",
         at_field_points("box", " 4  NFIELD\n 0 0 -0.25\n 3 0 -0.25\n 0.9 0.4 -0.45\n 0 0 -0.55"),
         0,
         {"Warning: field point N=1 (0, 0, -0.25) of force control file box.frc lies inside body 1 (box.gdf): its "
          "pressure and velocity are the body's interior solution, not values of the fluid",
          "Warning: field point N=3 (0.9, 0.4, -0.45) of force control file box.frc lies inside body 1"},
         {"field point N=2 ", "field point N=4 "},
         "box.6",
         2 * 2 * 4},
        {"FieldPointsInsideTheQuarterBoxImages", "boxquarter",
         at_field_points("boxq", " 3  NFIELD\n -0.9 -0.4 -0.45\n 0.9 0.6 -0.25\n 0.9 -0.4 -0.05"),
         0,
         {"Warning: field point N=1 (-0.9, -0.4, -0.45) of force control file boxq.frc lies inside body 1",
          "Warning: field point N=3 (0.9, -0.4, -0.05) of force control file boxq.frc lies inside body 1"},
         {"field point N=2 "},
         "boxq.6",
         2 * 2 * 3},
        {"FieldPointsInsideEachOfTwoBodies", "twoboxes",
         at_field_points("twoboxes", " 3  NFIELD\n 0 0 -0.25\n -2.5 0 -0.25\n 3.4 0.4 -0.1"),
         0,
         {"Warning: field point N=2 (-2.5, 0, -0.25) of force control file twoboxes.frc lies inside body 1",
          "Warning: field point N=3 (3.4, 0.4, -0.1) of force control file twoboxes.frc lies inside body 2"},
         {"field point N=1 "},
         "twoboxes.6",
         2 * 2 * 3},
        {"FieldPointsInsideHigherOrderBox", "hobox",
         at_field_points("hobox", " 3  NFIELD\n 0 0 -0.25\n 3 0 -0.25\n 0.9 0.4 -0.45"),
         0,
         {"Warning: field point N=1 (0, 0, -0.25) of force control file hobox.frc lies inside body 1",
          "Warning: field point N=3 (0.9, 0.4, -0.45) of force control file hobox.frc lies inside body 1"},
         {"field point N=2 "},
         "hobox.6",
         2 * 2 * 3},
        // The exact hemisphere of radius 1: inside where x^2 + y^2 + z^2 < 1.
        {"FieldPointsInsideHigherOrderHemisphere", "hohemi",
         at_field_points("hohemi", " 4  NFIELD\n 0.69 0.69 -0.1\n 0.72 0.72 -0.1\n 0 0 -0.98\n 0 0 -1.02"),
         0,
         {"Warning: field point N=1 (0.69, 0.69, -0.1) of force control file hohemi.frc lies inside body 1",
          "Warning: field point N=3 (0, 0, -0.98) of force control file hohemi.frc lies inside body 1"},
         {"field point N=2 ", "field point N=4 "},
         "hohemi.6",
         2 * 2 * 4},
        // Within a thousandth of the panel's size (0.000353553) of a panel
        // a point is on the hull: at the centroids of an end, a side and the
        // bottom, and 0.0002 below the bottom (0.0001999 in single
        // precision); 0.001 off the end it is in the fluid or inside.
        {"FieldPointsOnTheHull", "box",
         at_field_points("box",
                         " 5  NFIELD\n 1 0.125 -0.125\n 0.375 0.5 -0.375\n 0.125 -0.125 -0.5002\n 1.001 0.1 -0.3\n"
                         " 0.999 0.1 -0.3"),
         0,
         {"Warning: field point N=1 (1, 0.125, -0.125) of force control file box.frc lies on the hull of body 1 "
          "(box.gdf): 0 from its panel ",
          "Warning: field point N=2 (0.375, 0.5, -0.375) of force control file box.frc lies on the hull of body 1 "
          "(box.gdf): 0 from its panel ",
          "Warning: field point N=3 (0.125, -0.125, -0.5002) of force control file box.frc lies on the hull of body 1 "
          "(box.gdf): 0.0001999",
          ", within 0.000353553 (a thousandth of the panel's size): its pressure and velocity are half the body's on "
          "the hull, and the fluid's or the interior solution just beside it, not the hull's; body points (.bpi) give "
          "the hull's pressure",
          "Warning: field point N=5 (0.999, 0.1, -0.3) of force control file box.frc lies inside body 1"},
         {"field point N=4 ", "N=1 (1, 0.125, -0.125) of force control file box.frc lies inside",
          "N=2 (0.375, 0.5, -0.375) of force control file box.frc lies inside"},
         "box.6",
         2 * 2 * 5},
        // The box standing on the bed (depth 0.5) without its bottom: the bed
        // closes it.
        {"FieldPointsInsideABoxOnTheBed", "box",
         [](RunFolder& f) {
             two_periods(f, "box", "box.frc", 6);
             f.replace_line("box.pot", "0.0  0. 0. 0. 0.", " 0.5  0. 0. 0. 0.   HBOT  XBODY YBODY ZBODY PHIBODY");
             f.write("box.gdf", gdf_text(panels_where(box_panels(2, 1, 0.5, 0.25),
                                                      [](double, double, double z) { return z > -0.49; })));
             field_points(f, "box.frc", " 3  NFIELD\n 0 0 -0.35\n 0.5 0.2 -0.45\n 3 0 -0.45");
         },
         0,
         {"Warning: field point N=1 (0, 0, -0.35) of force control file box.frc lies inside body 1 (box.gdf)",
          "Warning: field point N=2 (0.5, 0.2, -0.45) of force control file box.frc lies inside body 1 (box.gdf)"},
         {"field point N=3 "},
         "box.6",
         2 * 2 * 3},
        // The exact hemisphere of radius 1: points 0.005 and 0.002 inside its
        // surface are inside, 0.002 outside in the fluid.
        {"FieldPointsJustInsideHigherOrderHemisphere", "hohemi",
         at_field_points("hohemi", " 6  NFIELD\n 0.597 0 -0.796\n 0 0.796 -0.597\n 0.4776 0.6368 -0.597\n"
                         " 0.47904 0.63872 -0.5988\n 0.6012 0 -0.8016\n 0.48096 0.64128 -0.6012"),
         0,
         {"Warning: field point N=1 (0.597, 0, -0.796) of force control file hohemi.frc lies inside body 1",
          "Warning: field point N=2 (0, 0.796, -0.597) of force control file hohemi.frc lies inside body 1",
          "Warning: field point N=3 (0.4776, 0.6368, -0.597) of force control file hohemi.frc lies inside body 1",
          "Warning: field point N=4 (0.47904, 0.63872, -0.5988) of force control file hohemi.frc lies inside body 1"},
         {"field point N=5 ", "field point N=6 "},
         "hohemi.6",
         2 * 2 * 6},
        // A concave side: the side y = 0.5 bent in to y = 0.4 + 0.1 x^2 (and
        // the bottom's edge with it).  Points 0.0012 outside and inside the
        // side, where it is farthest from a chord of an eighth of its length.
        {"FieldPointsBesideAConcaveHigherOrderSide", "hoboxbs",
         [](RunFolder& f) {
             two_periods(f, "hoboxbs", "hoboxbs.frc", 6);
             concave_side(f);
             field_points(f, "hoboxbs.frc",
                          " 4  NFIELD\n -0.125 0.4027625 -0.25\n -0.125 0.4003625 -0.25\n 0 0.4012 -0.3\n 0 0.3988 -0.3");
         },
         0,
         {"Warning: field point N=2 (-0.125, 0.4003625, -0.25) of force control file hoboxbs.frc lies inside body 1",
          "Warning: field point N=4 (0, 0.3988, -0.3) of force control file hoboxbs.frc lies inside body 1"},
         {"field point N=1 ", "field point N=3 "},
         "hoboxbs.6",
         2 * 2 * 4},
        // The quarter hemisphere with the lid of IRR=3: points on the lid
        // and just under it, within the waterline, are inside the body, not
        // on its hull.
        {"FieldPointsOverALid", "hemisphere_irr3",
         [](RunFolder& f) {
             std::string pot = f.text("hemiq.pot");
             const std::size_t a = pot.find(" 60 "), b = pot.find(" 1                   NBETA");
             pot.replace(a, b - a, " 2                   NPER\n 1.0 2.0\n");
             f.write("hemiq.pot", pot);
             f.replace_line("hemiq.frc", "1  1  1  1  0", " 1  1  1  1  0  1  0  0  0    IOPTN(1..9)");
             field_points(f, "hemiq.frc", " 3  NFIELD\n 0.3 0.2 0\n -0.3 0.2 -0.0001\n 1.5 0 -0.3");
         },
         0,
         {"Warning: field point N=1 (0.3, 0.2, 0) of force control file hemiq.frc lies inside body 1",
          "Warning: field point N=2 (-0.3, 0.2, -1e-04) of force control file hemiq.frc lies inside body 1"},
         {"on the hull", "field point N=3 "},
         "hemiq.6",
         2 * 1 * 3},
        // The box with a lid of IRR=1 (32 panels of 0.25 in z = 0, anticlockwise
        // seen from above), the pressure alone so that the free-surface image
        // takes the logarithmic part: points at vertices of the lid, within
        // the waterline and on it, take the values their neighbours close in
        // on, with the warnings of points inside the body and on its hull.
        {"FieldPointsAtVerticesOfALid", "box",
         [](RunFolder& f) {
             two_periods(f, "box", "box.frc", 6);
             lidded_box(f);
             field_points(f, "box.frc", " 3  NFIELD\n -0.75 -0.25 0\n -1 -0.5 0\n 0.25 0.5 0");
         },
         0,
         {"Warning: field point N=1 (-0.75, -0.25, 0) of force control file box.frc lies inside body 1",
          "Warning: field point N=2 (-1, -0.5, 0) of force control file box.frc lies on the hull of body 1",
          "Warning: field point N=3 (0.25, 0.5, 0) of force control file box.frc lies on the hull of body 1"},
         {"Rankine"},
         "box.6",
         2 * 2 * 3},
        // Points exactly on the patches of the higher-order box: on the
        // faces, an edge and the waterline corner.  They take half the
        // body's values on the hull (below) and the run goes on.
        {"FieldPointsOnHigherOrderPatches", "hobox",
         at_field_points("hobox", " 4  NFIELD\n 1 0.1 -0.3\n 0.5 0.5 -0.25\n 0 0 -0.5\n 1 0.5 -0.5"),
         0,
         {"Warning: field point N=1 (1, 0.1, -0.3) of force control file hobox.frc lies on the hull of body 1",
          "Warning: field point N=2 (0.5, 0.5, -0.25) of force control file hobox.frc lies on the hull of body 1",
          "Warning: field point N=3 (0, 0, -0.5) of force control file hobox.frc lies on the hull of body 1",
          "Warning: field point N=4 (1, 0.5, -0.5) of force control file hobox.frc lies on the hull of body 1"},
         {"Error", "exceeds", "inside"},
         "hobox.6",
         2 * 2 * 4},
        // The half of the higher-order box x >= 0 (4 flat patches, ISX=1) at
        // x = 0.5: the run makes the mirror image's patches, whose parameters
        // turn the other way round.  Points inside the whole box, on its
        // plane of symmetry and in each half, and one in the fluid.
        {"FieldPointsInsideAHigherOrderHalfAndItsImage", "hobox",
         [](RunFolder& f) {
             two_periods(f, "hobox", "hobox.frc", 6);
             half_hobox(f);
             f.replace_line("hobox.pot", "0.0  0. 0. 0. 0.", " 0.0  0.5 0. 0. 0.   HBOT  XBODY YBODY ZBODY PHIBODY");
             field_points(f, "hobox.frc", " 4  NFIELD\n 0.5 0 -0.25\n 1.4 0.4 -0.45\n -0.4 0.4 -0.45\n 3.5 0 -0.25");
         },
         0,
         {"Warning: field point N=1 (0.5, 0, -0.25) of force control file hobox.frc lies inside body 1",
          "Warning: field point N=2 (1.4, 0.4, -0.45) of force control file hobox.frc lies inside body 1",
          "Warning: field point N=3 (-0.4, 0.4, -0.45) of force control file hobox.frc lies inside body 1"},
         {"field point N=4 "},
         "hobox.6",
         2 * 2 * 4},
        // A thin plate (dipole patch) below the higher-order box: a point in
        // its plane, where the plate's integrals cannot be taken, is refused
        // before the solve; one a millionth of a metre off it is not.
        {"FieldPointOnAHigherOrderThinPlate", "hobox",
         [](RunFolder& f) {
             two_periods(f, "hobox", "hobox.frc", 6);
             std::string g = f.text("hobox.gdf");
             g.replace(g.find(" 5  0      NPATCH"), 17, " 6  0      NPATCH");
             f.write("hobox.gdf", g + " -0.5 0 -0.55  0.5 0 -0.55  0.5 0 -0.8  -0.5 0 -0.8\n");
             f.write("hobox.spl", f.text("hobox.spl") + " 2  1  NU NV\n 3  3  KU KV\n 3  3  IQUO IQVO\n 4  4  IQUI IQVI\n");
             f.append("hobox.cfg", "NPDIPOLE(1) = 6\n");
             field_points(f, "hobox.frc", " 2  NFIELD\n 0.2 1e-6 -0.7\n 0.2 0 -0.7");
         },
         1,
         {"Error: field point N=2 (0.2, 0, -0.7) of force control file hobox.frc lies on the dipole patch (thin "
          "plate) of body 1 (hobox.gdf), patch 6,",
          "has no value on it; move the point off the plate",
          "Force control file hobox.frc refused before the first period is solved"},
         {"field point N=1 "},
         nullptr,
         0},
        {"BodyPointsWithoutBpiFile", "box",
         [](RunFolder& f) {
             two_periods(f, "box", "box.frc", 5);
             f.append("box.cfg", "IPNLBPT=1\n");
         },
         1,
         {"Option 5 with IPNLBPT = 1 gives the body pressure and velocity at the points of the bodies' .bpi files, "
          "and there is none: file box.bpi cannot be opened",
          "Option 5 at the body points of box.bpi refused before the first period is solved; no .p2f file is "
          "written"},
         {},
         nullptr,
         0},
        // The box 3 from the wall x = 0: the fluid is on the side x > 0.
        {"FieldPointBehindAWall", "box",
         [](RunFolder& f) {
             two_periods(f, "box", "box.frc", 6);
             f.replace_line("box.pot", "0.0  0. 0. 0. 0.", " 0.0  3. 0. 0. 0.   HBOT  XBODY YBODY ZBODY PHIBODY");
             f.append("box.cfg", "IWALLX0=1\n");
             field_points(f, "box.frc", " 2  NFIELD\n -1 0 -0.25\n 1 0 -0.25");
         },
         1,
         {"Error in force control file box.frc: field point N=1 (-1, 0, -0.25) lies behind the wall x = 0, 1 from "
          "it, where there is no fluid (the bodies are on the side x > 0): the wall's image would give it the values "
          "of the point (1, 0, -0.25)",
          "Force control file box.frc refused before the first period is solved; no .p2f file is written"},
         {"field point N=2 "},
         nullptr,
         0},
        {"OneBpiFileForTwoBodies", "twoboxes",
         [](RunFolder& f) {
             two_periods(f, "twoboxes", "twoboxes.frc", 5);
             // Global axes: the points lie on body 2, far from body 1.
             f.append("twoboxes.cfg", "IPNLBPT=-1\n");
             f.write("box.bpi", "points on body 2\n2\n3.5 0 -0.25\n2.5 0 -0.5\n");
         },
         0,
         {"Warning: bodies 1 and 2 take one body-point file box.bpi and one report box.bpo (one geometry file "
          "box.gdf): each body takes the points of box.bpi, and the report holds the lines of body 2; give body 1 a "
          "copy of the geometry file under another name to give it points and a report of its own",
          "Warning: body point 1 (3.5, 0, -0.25) of box.bpi lies 5.00312 from the centroid of its nearest panel ",
          " of body 1, more than"},
         {" of body 2, more than"},
         "twoboxes.5p",
         2 * 2 * 4},
    };
    return c;
}

TEST_F(HeldPoints, WarnedOrRefused) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        RunFolder f(c.name, c.example);
        c.edit(f);
        ASSERT_EQ(f.run(), c.status) << f.screen;
        const std::string log = c.status == 0 ? f.text("errorf.log") : f.screen;
        for (const std::string& s : c.said) EXPECT_NE(log.find(s), std::string::npos) << s << "\n" << log;
        for (const std::string& s : c.unsaid) EXPECT_EQ(log.find(s), std::string::npos) << s << "\n" << log;
        if (c.output == nullptr) {
            EXPECT_FALSE(std::filesystem::exists(f.path(std::string(c.example) + ".p2f")));
            EXPECT_NE(f.text("errorp.log").find("refused before the first period is solved"), std::string::npos);
            continue;
        }
        EXPECT_EQ(numeric_rows(f.path(c.output)).size(), static_cast<std::size_t>(c.rows));
    }
}

// A point exactly on a higher-order patch: the panel sums there give the
// mean of the fluid's value and the interior solution, which is 0 for the
// potentials of the run, so half the fluid's value as the point closes in
// on the hull from outside.  Each point on the hull against that limit,
// taken linearly from two points 0.002 and 0.004 off it along the normal:
// the box's end and side (pressure and velocity), and the exact
// hemisphere, a point of its surface and its pole.
TEST_F(HeldPoints, OnAHigherOrderHullHalfTheFluidValue) {
    struct Body {
        const char* example;
        const char* base;
        bool velocity;
        std::vector<std::array<double, 3>> on, normal;  // points on the hull and outward normals
    };
    const std::vector<Body> bodies = {
        {"hobox", "hobox", true, {{1, 0.1, -0.3}, {0.5, 0.5, -0.25}, {0.3, 0.1, -0.5}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}},
        {"hohemi", "hohemi", false, {{0.6, 0, -0.8}, {0, 0, -1}}, {{0.6, 0, -0.8}, {0, 0, -1}}},
    };
    for (const Body& b : bodies) {
        SCOPED_TRACE(b.example);
        RunFolder f(std::string("half_") + b.example, b.example);
        two_periods(f, b.base, std::string(b.base) + ".frc", 6);
        if (b.velocity)
            f.replace_line(std::string(b.base) + ".frc", "1  1  1  1  0  1  0  0  0",
                           " 1  1  1  1  0  1  1  0  0    IOPTN(1..9)");
        std::string pts = " " + std::to_string(3 * b.on.size()) + "  NFIELD\n";
        for (std::size_t n = 0; n < b.on.size(); ++n)
            for (double h : {0.0, 0.002, 0.004}) {
                char line[96];
                std::snprintf(line, sizeof line, " %.6f %.6f %.6f\n", b.on[n][0] + h * b.normal[n][0],
                              b.on[n][1] + h * b.normal[n][1], b.on[n][2] + h * b.normal[n][2]);
                pts += line;
            }
        field_points(f, std::string(b.base) + ".frc", pts);
        ASSERT_EQ(f.run(), 0) << f.screen;
        // Rows: period, heading, point, modulus, phase, real, imaginary.  The
        // velocity on the hull comes from the derivatives of the B-spline
        // potential, the fluid's from the sums: the scale of a velocity
        // component is the largest component there, and it is held to 1 %.
        std::vector<std::vector<std::vector<double>>> files;
        for (const char* ext : {".6", ".7x", ".7y", ".7z"})
            if (b.velocity || std::string(ext) == ".6") {
                files.push_back(numeric_rows(f.path(std::string(b.base) + ext)));
                ASSERT_EQ(files.back().size(), 2 * 2 * 3 * b.on.size()) << ext;
            }
        for (std::size_t n = 0; n < files.size(); ++n) {
            SCOPED_TRACE(n == 0 ? "pressure" : "velocity component " + std::to_string(n));
            const auto& rows = files[n];
            for (std::size_t r = 0; r < rows.size(); r += 3) {
                double scale = 0.0;
                for (std::size_t m = n == 0 ? 0 : 1; m < (n == 0 ? 1 : files.size()); ++m)
                    for (std::size_t k = r; k < r + 3; ++k) scale = std::max(scale, files[m][k][3]);
                for (std::size_t c : {5, 6}) {
                    const double limit = 2 * rows[r + 1][c] - rows[r + 2][c];
                    EXPECT_NEAR(rows[r][c], 0.5 * limit, (n == 0 ? 3e-3 : 1e-2) * scale)
                        << "period " << rows[r][0] << ", heading " << rows[r][1] << ", point " << rows[r][2];
                }
            }
        }
    }
}

// The distance that the warning of a point on a higher-order hull gives is
// the distance to the patch, and a point is on the hull by it: the concave
// side y = 0.4 + 0.1 x^2 of the box (tolerance 0.00078, the flat pieces
// that stand for it within 0.00035 of it on the fluid's side) and the
// exact hemisphere of radius 1.  Points along the normal of the side at a
// distance of 0.0005 (on the hull) and 0.001 (in the fluid) by hand; on
// the hemisphere 0.0002 and 0.0003 inside its surface.
TEST_F(HeldPoints, OnAHigherOrderHullByTheDistanceToThePatch) {
    struct Pt {
        double x, y, z, dist;  // dist < 0: not on the hull
    };
    auto side = [](double x1, double d) {
        const double nx = -0.2 * x1, l = std::sqrt(1 + nx * nx);
        return Pt{x1 + d * nx / l, 0.4 + 0.1 * x1 * x1 + d / l, -0.25, d <= 0.0005 ? d : -1};
    };
    auto sphere = [](double d) { return Pt{0.6 * (1 - d), 0, -0.8 * (1 - d), d}; };
    const std::vector<Pt> concave = {side(-0.125, 0.0005), side(0, 0.0005), side(0.5, 0.0005),
                                     side(-0.125, 0.001),  side(0, 0.001),  side(0.5, 0.001)};
    const std::vector<Pt> hemi = {sphere(0.0002), sphere(0.0003)};
    for (const bool box : {true, false}) {
        SCOPED_TRACE(box ? "concave side" : "hemisphere");
        const std::string base = box ? "hoboxbs" : "hohemi";
        const std::vector<Pt>& pts = box ? concave : hemi;
        RunFolder f(box ? "concave" : "hemisphere", base);
        two_periods(f, base, base + ".frc", 6);
        if (box) concave_side(f);
        std::string text = " " + std::to_string(pts.size()) + "  NFIELD\n";
        for (const Pt& p : pts) {
            char line[96];
            std::snprintf(line, sizeof line, " %.9f %.9f %.9f\n", p.x, p.y, p.z);
            text += line;
        }
        field_points(f, base + ".frc", text);
        ASSERT_EQ(f.run(), 0) << f.screen;
        const std::string log = f.text("errorf.log");
        for (std::size_t n = 0; n < pts.size(); ++n) {
            const std::string said = "field point N=" + std::to_string(n + 1) + " (";
            const std::size_t at = log.find(said);
            if (pts[n].dist < 0) {
                EXPECT_EQ(at, std::string::npos) << said << "\n" << log;
                continue;
            }
            ASSERT_NE(at, std::string::npos) << said << "\n" << log;
            const std::size_t from = log.find(": ", log.find("lies on the hull of body 1", at));
            ASSERT_NE(from, std::string::npos) << log;
            EXPECT_NEAR(std::stod(log.substr(from + 2)), pts[n].dist, 2e-6) << log.substr(at, 200);
        }
    }
}

// Free-surface points just outside the waterline of the lidded box, where
// the free-surface images of the side's top panels are taken with the
// logarithmic part of the wave term: a point's pressure is the same whether
// its velocity is asked for or not.  The run with options 6 and 7 is the
// second route; the pressure alone, and the pressure beside the velocity
// of the source representation (option 7 = 2, with ISOR=1), are held to it
// within a thousandth of the largest pressure, at 8 s (the pressures about
// 1, the incident wave's) and headings 0 and 45.  Points 0.001, 0.0001 and
// 0.00001 off the side y = 0.5 at a vertex line of its panels, and 0.0001
// off the end x = 1 in the middle of a panel.
TEST_F(HeldPoints, PressureBesideALiddedWaterlineWithOrWithoutTheVelocity) {
    struct Options {
        const char* name;
        const char* line;
        bool sources;  // ISOR=1
    };
    const std::vector<Options> runs = {
        {"velocity", " 1  1  1  1  0  1  1  0  0    IOPTN(1..9)", false},
        {"pressure alone", " 1  1  1  1  0  1  0  0  0    IOPTN(1..9)", false},
        {"velocity from the sources", " 1  1  1  1  0  1  2  0  0    IOPTN(1..9)", true},
    };
    std::vector<std::vector<double>> ref;
    double scale = 0.0;
    for (const Options& o : runs) {
        SCOPED_TRACE(o.name);
        RunFolder f(o.name, "box");
        f.replace_line("box.pot", "3                   NPER", " 1                   NPER");
        f.replace_line("box.pot", "4.  6.  8.", " 8.          PER (s)");
        if (o.sources) f.replace_line("box.pot", "0                   ISOR", " 1                   ISOR");
        f.replace_line("box.frc", "1  1  1  1  0", o.line);
        lidded_box(f);
        field_points(f, "box.frc", " 4  NFIELD\n 0.25 0.501 0\n 0.25 0.5001 0\n 0.25 0.50001 0\n 1.0001 0.125 0");
        ASSERT_EQ(f.run(), 0) << f.screen;
        const auto rows = numeric_rows(f.path("box.6"));
        ASSERT_EQ(rows.size(), 2u * 4u);
        if (ref.empty()) {
            ref = rows;
            for (const auto& r : ref) scale = std::max(scale, r[3]);
            continue;
        }
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c : {5, 6})
                EXPECT_NEAR(rows[r][c], ref[r][c], 1e-3 * scale)
                    << "heading " << ref[r][1] << ", point " << ref[r][2] << ", column " << c;
    }
}

// A point on the hull of a higher-order body on a copy of it that the run
// makes or moves: on the mirror image of a half given with a plane of
// symmetry, and on a body turned about the vertical.  Such a point takes
// half the body's values at the patch's point nearest to it, as a point on
// the copy given where it stands, and its pressure is held to that of the
// same place of the body by a second route: on the image half, the point
// mirrored onto the given half in the waves mirrored with it (heading 180
// less the heading); on the turned box (by 90 degrees: its patches' axes
// are then the body's turned a quarter round), the point turned back on the
// unturned box in the waves turned back with it.  Points on an end, a side
// and the bottom, each named on the hull; the pressure held within 1e-4 of
// the largest of its runs.
TEST_F(HeldPoints, OnAHigherOrderHullOfAMirrorImageOrATurnedBody) {
    struct Pair {
        int a;
        double ha;  // point and heading of run A
        int b;
        double hb;  // and of run B, the second route
    };
    struct Row {
        const char* name;
        std::function<void(RunFolder&)> a, b;  // run B: none for pairs within run A
        std::vector<Pair> pairs;
    };
    auto headings = [](RunFolder& f, const char* h) { f.replace_line("hobox.pot", "0.  45.", h); };
    const std::vector<Row> rows = {
        {"ImageHalf",
         [&](RunFolder& f) {
             half_hobox(f);
             headings(f, " 0.  180.          BETA (degrees)");
             field_points(f, "hobox.frc",
                          " 6  NFIELD\n 0.6 0.5 -0.2\n -0.6 0.5 -0.2\n 1 0.1 -0.3\n -1 0.1 -0.3\n 0.3 -0.2 -0.5\n"
                          " -0.3 -0.2 -0.5");
         },
         nullptr,
         {{2, 0, 1, 180}, {2, 180, 1, 0}, {4, 0, 3, 180}, {4, 180, 3, 0}, {6, 0, 5, 180}, {6, 180, 5, 0}}},
        {"TurnedBody",
         [&](RunFolder& f) {
             f.replace_line("hobox.pot", "0.0  0. 0. 0. 0.", " 0.0  0. 0. 0. 90.   HBOT  XBODY YBODY ZBODY PHIBODY");
             headings(f, " 90.  135.          BETA (degrees)");
             field_points(f, "hobox.frc", " 3  NFIELD\n -0.1 1 -0.3\n -0.5 0.5 -0.25\n -0.1 0.3 -0.5");
         },
         [&](RunFolder& f) { field_points(f, "hobox.frc", " 3  NFIELD\n 1 0.1 -0.3\n 0.5 0.5 -0.25\n 0.3 0.1 -0.5"); },
         {{1, 90, 1, 0}, {1, 135, 1, 45}, {2, 90, 2, 0}, {2, 135, 2, 45}, {3, 90, 3, 0}, {3, 135, 3, 45}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Rows: period, heading, point, modulus, phase, real, imaginary.
        std::map<std::array<double, 3>, std::vector<double>> got[2];
        double scale = 0.0;
        for (int r = 0; r < (row.b ? 2 : 1); ++r) {
            RunFolder f(std::string(row.name) + (r == 0 ? "_a" : "_b"), "hobox");
            two_periods(f, "hobox", "hobox.frc", 6);
            (r == 0 ? row.a : row.b)(f);
            ASSERT_EQ(f.run(), 0) << f.screen;
            const std::string log = f.text("errorf.log");
            for (const auto& v : numeric_rows(f.path("hobox.6"))) {
                got[r][{v[0], v[1], v[2]}] = v;
                scale = std::max(scale, v[3]);
                // Each point named on the hull, none inside.
                const std::size_t at = log.find("field point N=" + std::to_string(static_cast<int>(v[2])) + " (");
                EXPECT_TRUE(at != std::string::npos && log.find('\n', at) > log.find("lies on the hull of", at))
                    << "point " << v[2] << "\n" << log;
            }
        }
        const auto& b = got[row.b ? 1 : 0];
        for (double per : {4.0, 6.0})
            for (const Pair& p : row.pairs) {
                const auto ia = got[0].find({per, p.ha, static_cast<double>(p.a)});
                const auto ib = b.find({per, p.hb, static_cast<double>(p.b)});
                ASSERT_TRUE(ia != got[0].end() && ib != b.end()) << "period " << per << ", point " << p.a;
                for (std::size_t c : {5, 6})
                    EXPECT_NEAR(ia->second[c], ib->second[c], 1e-4 * scale)
                        << "period " << per << ", point " << p.a << " at " << p.ha << " against " << p.b << " at "
                        << p.hb << ", column " << c;
            }
    }
}

}  // namespace
}  // namespace zorva::test
