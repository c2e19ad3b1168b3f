// Points held to a body that the body cannot give a value for: body points
// far from every panel, field points on a hull, inside a body (one closed
// by the sea bed, one of curved higher-order patches) or behind a wall,
// body points asked for without a .bpi file, and one .bpi file read by two
// bodies.  Each a whole run of two periods on a copy of an example: the
// warnings name the point and the results still come, or the run is
// refused before its solve.
#include <gtest/gtest.h>

#include <functional>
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
             std::string g = f.text("hoboxbs.gdf");
             // The bottom and the side y = 0.5 are the file's first two
             // patches, eight lines each after the four of its head.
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
             PanelSet p = box_panels(2, 1, 0.5, 0.25);
             for (int i = 0; i < 8; ++i)
                 for (int j = 0; j < 4; ++j) {
                     const double x = -1 + 0.25 * i, y = -0.5 + 0.25 * j;
                     p.push_back({P3{x, y, 0}, P3{x + 0.25, y, 0}, P3{x + 0.25, y + 0.25, 0}, P3{x, y + 0.25, 0}});
                 }
             f.write("box.gdf", gdf_text(p));
             f.replace_line("box.pot", "0                   IRR", " 1                   IRR");
             f.replace_line("box.pot", "0  0  0             IQUAD", " 0  1  0             IQUAD ILOG IDIAG");
             field_points(f, "box.frc", " 3  NFIELD\n -0.75 -0.25 0\n -1 -0.5 0\n 0.25 0.5 0");
         },
         0,
         {"Warning: field point N=1 (-0.75, -0.25, 0) of force control file box.frc lies inside body 1",
          "Warning: field point N=2 (-1, -0.5, 0) of force control file box.frc lies on the hull of body 1",
          "Warning: field point N=3 (0.25, 0.5, 0) of force control file box.frc lies on the hull of body 1"},
         {"Rankine"},
         "box.6",
         2 * 2 * 3},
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

}  // namespace
}  // namespace zorva::test
