// Extra modes of low-order bodies: the .pre file and the notice of the
// first run, the .mod file read back with its checks, and the mode
// velocities from the sample user routine NEWMODES.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "common/channels.hpp"
#include "geometry/model.hpp"
#include "geometry/modfile.hpp"
#include "main/config.hpp"
#include "main/fnames.hpp"
#include "panels/geom.hpp"
#include "panels/geomdata.hpp"
#include "panels/paneldata.hpp"
#include "tests/support/panelsets.hpp"
#include "tests/support/testdir.hpp"

namespace zorva {
namespace {

using pnl::CHYD;
using test::Body;

// Fixture over a temporary directory: model_input repeats the model-input hand-over to RDMODF,
// numbers parses lines of the .pre file, and mod_file builds .mod text for the 80-panel box, with
// each part of it changeable so one part can be broken.
class ExtraModesTest : public test::TempDirTest {
protected:
    // The hand-over step of the model input for every body with modes
    // from files; returns IMODFL.
    int model_input() {
        // Channel 22 is opened as scratch before any body is handled, because every RDMODF call is
        // given 22 as one of its channels.
        chan::open_scratch(22);
        // Stays 0 when no body qualifies; the tests expect -1 after a .pre file is written and 1
        // after a .mod file is read.
        int imodfl = 0;
        // Bodies are numbered from 1, and only those whose modes come from files (NEWMDS > 0 and
        // IGENMDS == 0) reach RDMODF.
        for (int ib = 1; ib <= cfg::NBODY; ++ib)
            if (cfg::NEWMDS(ib) > 0 && cfg::IGENMDS(ib) == 0)
                RDMODF(14, fnames::EXTS, 22, 6, imodfl, cfg::NEWMDS(ib), ib, {model::IS(1, ib), model::IS(2, ib)},
                       model::NPANB(ib), model::NMODT, "05-Mar-2024", "09:07:03");
        return imodfl;
    }
    // Reads whitespace-separated numbers until the first token that is not one, so " -8.75000E-01
    // ..." yields each value in order.
    static std::vector<double> numbers(const std::string& line) {
        std::istringstream in(line);
        std::vector<double> v;
        double x;
        while (in >> x) v.push_back(x);
        return v;
    }
    // A .mod file for the 80-panel box with one generalized mode.
    static std::string mod_file(const std::string& counts = "0 0 80", const std::string& nm = "1",
                                const std::string& isym = "3", int npanels = 80) {
        // Layout: two title lines, the ISX ISY NPAN line, the NEWMDS line, the ISYM line, one
        // velocity per panel, then seven matrix rows.
        std::string s = "Extra modes of the box\nwritten for the test\n" + counts + "\n" + nm + "\n" + isym + "\n";
        // Panel i gets 0.5 i, so panel 1 reads 0.5 and panel 80 reads 40, as checked through
        // VNMODE.
        for (int i = 1; i <= npanels; ++i) s += std::to_string(0.5 * i) + "\n";
        // The last number of row r is 10 r, read back as CHYD(r, 7).
        for (int r = 1; r <= 6; ++r) s += "9 9 9 9 9 9 " + std::to_string(10 * r) + "\n";
        s += "1, 2, 3, 4, 5, 6, 7\n";
        return s;
    }
};

// Body 2 asks for one extra mode, but no barge.mod exists, so the run writes barge.pre, marks
// NEWMDS(2) as -1 and stops with status 1.
TEST_F(ExtraModesTest, FirstRunWritesThePreFileAndStops) {
    // A 2 x 1 x 0.5 box in 0.25 panels gives 32 + 16 + 16 + 8 + 8 = 80 panels, matching the header
    // "0 0 80".
    Body plain{test::box_panels(2, 1, 0.5, 0.25)}, modes = plain;
    modes.newmds = 1;
    modes.gdfname = "barge.gdf";
    test::setup_run({plain, modes});
    const int imodfl = model_input();
    EXPECT_EQ(imodfl, -1);
    EXPECT_EQ(cfg::NEWMDS(2), -1);
    EXPECT_EQ(fnames::GDFNAME(2), "barge.pre");
    int ierr = 0;
    GEOMSTAT(model::NEQN, imodfl, ierr);
    EXPECT_EQ(ierr, 1);
    const std::string out = screen.str();
    EXPECT_NE(out.find(" PRE file completed for body NBDY=2"), std::string::npos) << out;
    EXPECT_NE(out.find(" POTEN run 1 completed -- now run NORMIX"), std::string::npos) << out;

    // barge.pre is read back only after its channel 14 is closed.
    chan::close(14);
    auto lines = read_lines("barge.pre");
    // Two header lines and then two lines for each of the 80 panels.
    ASSERT_EQ(lines.size(), 2u + 160u);
    EXPECT_EQ(lines[0], " NORMIX Input,  Filename: barge.pre               05-Mar-2024  09:07:03");
    EXPECT_EQ(lines[1], "       0       0      80      13");
    // First panel: bottom cell at x in (-1, -0.75), y in (-0.5, -0.25).
    ASSERT_EQ(lines[2].size(), 78u);
    ASSERT_EQ(lines[3].size(), 57u);
    EXPECT_EQ(lines[2].substr(0, 13), " -8.75000E-01");
    // The first line starts with the centroid (-0.875, -0.375, -0.5) and the area 0.25 x 0.25 =
    // 0.0625.
    const double a[6] = {-0.875, -0.375, -0.5, 0.0625, 0, 0}, b[5] = {1, -0.375, 0.875, 0, 0};
    auto va = numbers(lines[2]), vb = numbers(lines[3]);
    ASSERT_EQ(va.size(), 6u);
    ASSERT_EQ(vb.size(), 5u);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(va[static_cast<std::size_t>(k)], a[k], 1e-6) << k;
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(vb[static_cast<std::size_t>(k)], b[k], 1e-6) << k;
}

// With box.mod beside box.gdf, the file is read instead of a .pre file being written, and IMODFL
// becomes 1.
TEST_F(ExtraModesTest, SecondRunReadsTheModFile) {
    Body b{test::box_panels(2, 1, 0.5, 0.25)};
    b.newmds = 1;
    b.gdfname = "box.gdf";
    write_file("box.mod", mod_file());
    test::setup_run({b});
    const int imodfl = model_input();
    EXPECT_EQ(imodfl, 1);
    EXPECT_EQ(fnames::GDFNAME(1), "box.mod");
    EXPECT_NE(screen.str().find(" Input from Extra Mode MOD File:         box.mod\n Extra modes of the box\n"
                                " written for the test\n\n"),
              std::string::npos)
        << screen.str();
    int ierr = 0;
    GEOMSTAT(model::NEQN, imodfl, ierr);
    EXPECT_EQ(ierr, 0);
    // Mode 7 is the first past the six rigid modes, and its class 3 comes from the ISYM line.
    EXPECT_EQ(model::IMODE(7), 3);
    EXPECT_FLOAT_EQ(pnl::VNMODE(7, 1), 0.5f);
    EXPECT_FLOAT_EQ(pnl::VNMODE(7, 80), 40.0f);
    for (int r = 1; r <= 6; ++r) EXPECT_FLOAT_EQ(CHYD(r, 7), 10.0f * r);
    for (int k = 1; k <= 7; ++k) EXPECT_FLOAT_EQ(CHYD(7, k), static_cast<float>(k));
    // C33 = waterplane area 2 x 1 = 2.
    EXPECT_NEAR(CHYD(3, 3), 2.0f, 2e-6f);  // the rigid block is finished as usual
}

TEST_F(ExtraModesTest, BadModFilesStopWithTheirMessage) {
    struct Case {
        std::string text, message;
    };
    // The "0 1 80" text appears twice so that both the short message and the full one naming the
    // file, body and counts are checked.
    const Case cases[] = {
        {mod_file("0 0 80", "2"), "Error reading MOD file, NEWMDS line "},
        {mod_file("0 1 80"), "Inconsistent integers in MOD and GDF files "},
        {mod_file("0 1 80"), "Error in MOD file box.mod, body N=1: ISX ISY NPAN = 0 1 80, but the run's geometry of the "
                             "body has 0 0 80"},
        {mod_file("0 0 79"), "Inconsistent integers in MOD and GDF files "},
        {mod_file("-1 0 80"), "ISX ISY NPAN = -1 0 80, but the run's geometry of the body has 0 0 80"},
        {mod_file("0 0 80", "1", "7"), "Error in MOD file, ISYM line: symmetry class not in 0..6, value =7"},
        {mod_file("0 0 80", "1", "-1"), "Error in MOD file, ISYM line: symmetry class not in 0..6, value =    -1"},
        {mod_file("0 0 80", "1", "3", 79).substr(0, mod_file("0 0 80", "1", "3", 79).find("9 9")),
         "Error reading MOD file, modes VEL of panel N=80"},
        {"only one line\n", "Error reading MOD file, header lines of body N=1"},
        {mod_file().substr(0, mod_file().rfind("1, 2")), "Error reading MOD file, matrix C, line =7"},
    };
    // Each case rewrites box.mod and sets up a new run; the screen is cleared so a message can
    // only come from this case.
    for (const Case& c : cases) {
        Body b{test::box_panels(2, 1, 0.5, 0.25)};
        b.newmds = 1;
        b.gdfname = "box.gdf";
        write_file("box.mod", c.text);
        test::setup_run({b});
        screen.str("");
        const int imodfl = model_input();
        int ierr = 0;
        GEOMSTAT(model::NEQN, imodfl, ierr);
        EXPECT_EQ(ierr, 1) << c.message;
        EXPECT_NE(screen.str().find(c.message), std::string::npos) << c.message << "\n" << screen.str();
        // After each stop the channels are reset and the screen is attached again, so the next
        // case starts from the same state.
        chan::reset();
        chan::set_screen(&screen);
    }
}

// The sample routine reads box.nmd for both passes; the quarter pass declares both planes of
// symmetry and uses a quarter of the panels.
TEST_F(ExtraModesTest, UserModeEqualToHeaveReproducesC33) {
    write_file("box.nmd", "HEAVE   ! the rigid heave mode\n");
    for (bool quarter : {false, true}) {
        Body b{test::box_panels(2, 1, 0.5, 0.25, quarter)};
        b.newmds = 1;
        b.igenmds = 1;
        b.gdfname = "box.gdf";
        test::setup_run({b}, quarter, quarter);
        // With no .mod file, the class of mode 7 is set here before GEOMSTAT.
        model::IMODE(7) = 3;  // the heave symmetry class
        // Starting at -1 shows that GEOMSTAT writes the status itself.
        int ierr = -1;
        GEOMSTAT(model::NEQN, 0, ierr);
        EXPECT_EQ(ierr, 0) << screen.str();
        EXPECT_NEAR(CHYD(3, 3), 2.0f, 2e-6f);
        EXPECT_NEAR(CHYD(7, 7), 2.0f, 2e-6f) << quarter;
        EXPECT_NEAR(CHYD(7, 3), 2.0f, 2e-6f) << quarter;
        EXPECT_NEAR(CHYD(3, 7), 2.0f, 2e-6f) << quarter;
        EXPECT_NEAR(CHYD(7, 5), 0.0f, 1e-6f) << quarter;
        // The normal velocity of the user heave mode equals rigid heave on every panel, which is
        // why C77, C37 and C73 all repeat C33.
        for (int i = 1; i <= model::NEQN; ++i) EXPECT_FLOAT_EQ(pnl::VNMODE(7, i), pnl::VNMODE(3, i));
    }
}

TEST_F(ExtraModesTest, FailedUserSetUpEndsTheRun) {
    Body b{test::box_panels(2, 1, 0.5, 0.25)};
    b.newmds = 1;
    b.igenmds = 1;
    // With no mode file for the routine to read, the set-up fails and GEOMSTAT must return a
    // nonzero status.
    b.gdfname = "nofile.gdf";  // the sample routine finds no nofile.nmd
    test::setup_run({b});
    int ierr = 0;
    GEOMSTAT(model::NEQN, 0, ierr);
    EXPECT_NE(ierr, 0);
}

// The expectations show a result of 1, 2 or 4 (or 0) as zero, one or two of the last two arguments
// are 1, and 0 when a class lies outside 1..6.
TEST(ModSym, FactorsOfTheSymmetryClasses) {
    EXPECT_EQ(MODSYM(1, 5, 0, 0), 1);
    EXPECT_EQ(MODSYM(2, 3, 0, 0), 1);
    EXPECT_EQ(MODSYM(1, 5, 1, 0), 2);
    EXPECT_EQ(MODSYM(2, 4, 1, 0), 2);
    EXPECT_EQ(MODSYM(1, 2, 1, 0), 0);
    EXPECT_EQ(MODSYM(1, 3, 0, 1), 2);
    EXPECT_EQ(MODSYM(4, 6, 0, 1), 2);
    EXPECT_EQ(MODSYM(1, 2, 0, 1), 0);
    EXPECT_EQ(MODSYM(3, 3, 1, 1), 4);
    EXPECT_EQ(MODSYM(2, 4, 1, 1), 4);
    EXPECT_EQ(MODSYM(1, 5, 1, 1), 4);
    EXPECT_EQ(MODSYM(3, 5, 1, 1), 0);
    EXPECT_EQ(MODSYM(6, 1, 1, 1), 0);
    EXPECT_EQ(MODSYM(0, 3, 0, 0), 0);
    EXPECT_EQ(MODSYM(3, 7, 0, 0), 0);
}

}  // namespace
}  // namespace zorva
