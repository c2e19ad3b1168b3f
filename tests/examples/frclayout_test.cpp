// The layouts of the force control file, run whole on boxes with an
// internal tank, whose hydrostatics follow the layout of each body's data:
// inputs that give the same body data in two ways give the same results
// (per-body layouts IALTFRCN beside one force control file for all bodies,
// ignored with a warning; the older form of layout 2, a 2 as the first
// number of line 2), and the report header of layout 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/boxtank.hpp"
#include "tests/support/runfolder.hpp"
#include "tests/support/testdir.hpp"

namespace zorva::test {
namespace {

namespace fs = std::filesystem;

class FrcLayout : public TempDirTest {};

// The text of an output with its clock times masked.
std::string untimed(const std::string& text) {
    static const std::regex time(R"(\d\d:\d\d:\d\d)");
    return std::regex_replace(text, time, "HH:MM:SS");
}

// A 6 x 6 matrix (first index fastest) that is diagonal: D1 for the
// translations, D4 D5 D6 for the rotations.
std::string diagonal(float d1, float d4, float d5, float d6) {
    const float d[6] = {d1, d1, d1, d4, d5, d6};
    std::string m;
    for (int j = 0; j < 6; ++j) {
        for (int i = 0; i < 6; ++i) m += ' ' + (i == j ? std::to_string(d[i]) : std::string("0."));
        m += "\n";
    }
    return m;
}

// The box's data in layout 2: density, centre of gravity at its centre of
// buoyancy and the mass matrix of the body without its tank fluid (the
// displaced 1025 kg less the tank's 0.15 m3 of sea water: 871.25 kg) with
// the radii of gyration of the examples (0.35, 0.5, 0.5) and the couplings
// of that mass at the centre of gravity, m ZCG in (1,5) and (5,1), -m ZCG
// in (2,4) and (4,2); no damping, no stiffness.  OLD puts the 2 of the older
// form on line 2.
std::string layout2_frc(bool old) {
    const float m = 871.25f;
    std::string mass = diagonal(m, m * 0.35f * 0.35f, m * 0.25f, m * 0.25f);
    // Numbers 5 and 25, 10 and 20 (number i + 6 (j-1) is M(j,i)): the zeros
    // of the diagonal matrix in those places.
    auto set = [&mass](int number, float v) {
        std::size_t at = 0;
        for (int k = 0; k < number; ++k) at = mass.find_first_not_of(" \n", mass.find_first_of(" \n", at));
        mass.replace(at, mass.find_first_of(" \n", at) - at, std::to_string(v));
    };
    set(5, m * -0.25f);
    set(25, m * -0.25f);
    set(10, m * 0.25f);
    set(20, m * 0.25f);
    return std::string("Box in layout 2\n") + (old ? " 2\n" : "") + " 1  1  1  1  0  0  0  0  0\n 1025.\n" +
           " 0. 0. -0.25\n 1\n" + mass + " 0\n 0\n 0\n 0\n";
}

// The box example with a tank (panels of 0.25) as body file FILE of the
// folder, and the configuration lines that make it one, with the direct
// solver (the iterations of the tank do not all converge).
std::string tank_lines(const RunFolder& f, const std::string& file, int body) {
    const BoxTank t = box_with_tank(0.25);
    f.write(file, t.gdf);
    return "ISOLVE = 1\nNPTANK(" + std::to_string(body) + ") = (" + std::to_string(BOX_PANELS + 1) + " " +
           std::to_string(BOX_PANELS + t.ntank) + ")\nRHOTANK = 1.0\n";
}

// Two ways of giving a run's body data, run whole: the same numeric results
// and report; the second way draws the warning WARN, the first none.
TEST_F(FrcLayout, BodyDataGivenTwoWaysGiveOneResult) {
    struct Way {
        std::string cfg;  // configuration lines added
        std::string frc;  // the force control file ("" the example's)
    };
    const std::string ignored = " WARNING: keyword IALTFRCN in line ";
    const struct {
        const char* what;
        const char* example;
        int tank_body;  // the body that holds the tank
        Way first, second;
        std::string warn;
    } cases[] = {
        // With IALTFRC 1 the body of layout 1 keeps its mass from its
        // displacement less its tank fluid, whatever IALTFRCN says.
        {"IALTFRC 1, IALTFRCN 2 for the body with the tank", "twoboxes", 2, {"", ""}, {"IALTFRCN = 1 2\n", ""},
         ignored + "9 of configuration file twoboxes.cfg ignored: with IALTFRC = 1 the one force control file "
                   "gives the data of every body"},
        {"IALTFRC 2, IALTFRCN 1", "box", 1, {"IALTFRC=2\n", layout2_frc(false)},
         {"IALTFRC=2\nIALTFRCN = 1\n", layout2_frc(false)},
         ignored + "10 of configuration file box.cfg ignored: with IALTFRC = 2 the one force control file gives "
                   "the data of every body"},
        // The older form of layout 2 is layout 2 for the tank too.
        {"old force control file with a 2 on line 2", "box", 1, {"IALTFRC=2\n", layout2_frc(false)},
         {"", layout2_frc(true)}, "WARNING: Old FRC format is deprecated, IALTFRC="},
        {"old force control file with a 2 on line 2, IALTFRCN 1", "box", 1, {"IALTFRC=2\n", layout2_frc(false)},
         {"IALTFRCN = 1\n", layout2_frc(true)},
         ignored + "9 of configuration file box.cfg ignored: with IALTFRC = 2 the one force control file gives "
                   "the data of every body"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string stem = std::string(c.example) == "box" ? "box" : "twoboxes";
        std::vector<RunFolder> runs;
        runs.reserve(2);
        for (const Way* w : {&c.first, &c.second}) {
            RunFolder& f = runs.emplace_back(std::to_string(&c - cases) + (w == &c.first ? "a" : "b"), c.example);
            std::string body = "box.gdf";
            if (c.tank_body == 2) {
                // The second body of its own file, with the tank.
                body = "box2.gdf";
                std::string gdf = f.text("twoboxes.gdf");
                gdf.replace(gdf.rfind("box.gdf"), 7, body);
                f.write("twoboxes.gdf", gdf);
            }
            f.append(stem + ".cfg", tank_lines(f, body, c.tank_body) + w->cfg);
            if (!w->frc.empty()) f.write(stem + ".frc", w->frc);
            ASSERT_EQ(f.run(), 0) << f.screen;
        }
        EXPECT_EQ(runs[0].screen.find("WARNING"), std::string::npos) << runs[0].screen;
        EXPECT_NE(runs[1].screen.find(c.warn), std::string::npos) << runs[1].screen;
        for (const char* ext : {".1", ".2", ".3", ".4", ".hst", ".out"}) {
            const std::string f = stem + ext;
            EXPECT_TRUE(untimed(runs[0].text(f)) == untimed(runs[1].text(f))) << f << " differs";
        }
    }
}

// The report header of layout 2: the density and the centre of gravity as
// given, neither radii of gyration (layout 1) nor the matrices that the
// body files of one force control file per body print.
TEST_F(FrcLayout, ReportHeaderOfLayout2) {
    RunFolder f("h", "box");
    std::string frc = layout2_frc(false);
    // A roll stiffness of 5000 N m/rad as well.
    frc.replace(frc.size() - std::string(" 0\n 0\n 0\n").size(), 3, " 1\n" + diagonal(0.f, 5000.f, 0.f, 0.f));
    f.write("box.frc", frc);
    f.append("box.cfg", "IALTFRC=2\n");
    ASSERT_EQ(f.run(), 0) << f.screen;
    const std::string out = f.text("box.out");
    for (const char* line : {" Water density:     1025.00000",
                             "\n Center of Gravity  (Xg,Yg,Zg):     0.000000     0.000000    -0.250000\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    for (const char* line : {"Radii of gyration", "Global body and external mass matrix",
                             "Global external damping matrix", "Global external stiffness matrix"})
        EXPECT_EQ(out.find(line), std::string::npos) << line << "\n" << out;
}

}  // namespace
}  // namespace zorva::test
