// The force control file: its layouts, the mass matrix of a freely floating
// body and the nondimensional external matrices, the mass data a body must
// have, the field points, and every read error with its text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iomanip>
#include <tuple>
#include <sstream>

#include "common/channels.hpp"
#include "p2f/forceprep.hpp"
#include "tests/p2f/p2fmodel.hpp"
#include "tests/support/testdir.hpp"

namespace zorva::test {
namespace {

class FrcTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        reset_all();
        body_model(1);
    }
    // NB bodies of six modes, unit length scale, unit volume, zero
    // hydrostatics.
    static void body_model(int nb) {
        cfg::NBODY = nb;
        model::NMODT = 6 * nb;
        cfg::NEWMDS.allocate(nb);
        cfg::IALTFRCN.allocate(nb);
        cfg::IALTFRCN.fill(1);
        model::ULEN.allocate(nb);
        model::ULEN.fill(1.0f);
        model::ULENI = 1.0f;
        model::GRAV = 1.0f;
        pnl::VOLB.allocate(nb);
        pnl::VOLB.fill(1.0f);
        pnl::XBUOY.allocate(3, nb);
        pnl::CHYD.allocate(6 * nb, 6 * nb);
        model::NBETA = 1;
        model::BETA.allocate(1);
        model::SINBETA.allocate(1);
        model::COSBETA.allocate(1);
    }
    int rdfrc(const std::string& text) {
        write_file("run.frc", text);
        EXPECT_EQ(chan::open(12, "run.frc", chan::Status::Old), 0);
        int ierr = 0;
        RDFRC(12, model::ULENI, ierr);
        chan::close(12);
        return ierr;
    }
    // A fresh model of one body for a file of LAYOUT, the screen cleared.
    void fresh(int layout) {
        reset_all();
        body_model(1);
        cfg::IALTFRC = layout;
        screen.str("");
    }
    // The messages after the echoed header line "H".
    std::vector<std::string> said() {
        auto m = messages();
        if (!m.empty() && m.front() == "H") m.erase(m.begin());
        return m;
    }
    // The non-empty lines written to the screen (one blank of each
    // message's margin taken off).
    std::vector<std::string> messages() {
        std::vector<std::string> v;
        std::istringstream in(screen.str());
        for (std::string l; std::getline(in, l);)
            if (l.find_first_not_of(' ') != std::string::npos) v.push_back(l.substr(1));
        return v;
    }
};

const std::vector<std::string> NOTES = {"Note: if data is missing from the .frc file this",
                                        "may precede the line where the READ error occurs."};

std::vector<std::string> cat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST_F(FrcTest, ReadErrors) {
    using V = std::vector<std::string>;
    const std::string OPT = "H\n1 0 0 0 0 0 0 0 0\n";
    const std::string L1 = "0.0\n1 0 0 0 1 0 0 0 1\n";  // layout 1 body data
    const std::string L2 = "1025\n0 0 0\n";              // layout 2: density, centre of gravity
    struct Case {
        const char* name;
        int ialtfrc;
        std::string text;
        V msgs;  // after the echoed header line
    };
    const std::vector<Case> cases = {
        {"empty file", 1, "", cat({{"Error reading header in .FRC file"}, NOTES})},
        {"no line 2", 1, "H\n", cat({{"Error reading .FRC file, line 2"}, NOTES})},
        {"short option line", 1, "H\n1 0 0 0 0 0 0 0\n", cat({{"Error reading .FRC file, line 2"}, NOTES})},
        {"NDFR", 1, "H\n0 0 0 -1 0 0 0 0 0\nx\n",
         cat({{"Error reading .FRC file, number of degrees of freedom"}, NOTES})},
        {"NDFR not NMODT", 1, "H\n0 0 0 -1 0 0 0 0 0\n5\n",
         cat({{" Length of MODE array not equal to NDFR=6", "Error reading data in .FRC file"}, NOTES})},
        {"MODE", 1, "H\n0 0 0 -1 0 0 0 0 0\n6\n1 1 x\n",
         cat({{"Error reading .FRC file, array MODE of active modes"}, NOTES})},
        {"ZCG", 1, OPT + "x\n", cat({{"Error reading .FRC file, body c.g. data XCG,YCG,ZCG"}, NOTES})},
        {"XPRDCT", 1, OPT + "0.0\n1 2 3\n", cat({{"Error reading .FRC file, XPRDCT matrix"}, NOTES})},
        // Lengths beyond 1e6 length scales would overflow the mass matrix:
        // the limit is named, with the file, item and body, and no note of
        // missing data follows (more in LengthsBeyondTheLimit).
        {"ZCG huge", 1, OPT + "1e30\n",
         {"Error reading .FRC file, body c.g. data XCG,YCG,ZCG",
          "Error in FRC file run.frc: ZCG beyond 1.E6 x ULEN for body N=1"}},
        {"XPRDCT huge", 1, OPT + "0.0\n1 0 0 0 -1e30 0 0 0 1\n",
         {"Error reading .FRC file, XPRDCT matrix",
          "Error in FRC file run.frc: radius of gyration XPRDCT beyond 1.E6 x ULEN for body N=1"}},
        {"RHO", 2, OPT + "x\n", cat({{"Error reading .FRC file, fluid density RHO"}, NOTES})},
        {"RHO zero", 2, OPT + "0\n", cat({{"Error reading .FRC file, fluid density RHO"}, NOTES})},
        {"XCG", 2, OPT + "1025\n0 0\n", cat({{"Error reading .FRC file, body c.g. data XCG,YCG,ZCG"}, NOTES})},
        {"XCG huge", 2, OPT + "1025\n0 4e38 0\n", cat({{"Error reading .FRC file, body c.g. data XCG,YCG,ZCG"}, NOTES})},
        {"IMASS", 2, OPT + L2 + "x\n",
         cat({{"Error reading .FRC file, external force index, K=1", "  K=1,2,3 for mass, damping, stiffness matrix"},
              NOTES})},
        {"IMASS value", 2, OPT + L2 + "0\n3\n",
         cat({{" Illegal values of IMASS, IDAMP or ISTIF ", "Error reading data in .FRC file"}, NOTES})},
        {"matrix in the file", 2, OPT + L2 + "0\n0\n1\n1 2 3\n",
         cat({{"Error reading .FRC file, external force index, K=3", "  K=1,2,3 for mass, damping, stiffness matrix"},
              NOTES})},
        {"matrix file name", 2, OPT + L2 + "2\n",
         cat({{"Error reading .FRC file, external force filename K=1",
               "  K=1,2,3 for mass, damping, stiffness matrix"},
              NOTES})},
        {"matrix file missing", 2, OPT + L2 + "2\nnofile.mat\n",
         cat({{"nofile.mat           file cannot be opened"}, NOTES})},
        {"body file name", 3, OPT + "1025\n", cat({{"Error reading .FRC file, filename for body N=1"}, NOTES})},
        {"body file missing", 3, OPT + "1025\nbody1.frc\n", cat({{"body1.frc            file cannot be opened"}, NOTES})},
        {"NBETAH", 1, OPT + L1 + "x\n", cat({{"Error reading .FRC file, number of Haskind headings NBETAH"}, NOTES})},
        {"BETAH", 1, OPT + L1 + "2\n10\n", cat({{"Error reading .FRC file, Haskind headings BETAH"}, NOTES})},
        // Counts beyond any list are refused before anything is allocated.
        {"NBETAH beyond any list", 1, OPT + L1 + "2147483647\n10\n",
         cat({{"Error reading .FRC file, number of Haskind headings NBETAH"}, NOTES})},
        {"NFIELD beyond any list", 1, OPT + L1 + "0\n2147483647\n0 0 -1\n",
         cat({{"Error reading .FRC file, number of field points NFIELD"}, NOTES})},
        {"NBETAH with option 4 = 2", 1, "H\n0 0 0 2 0 0 0 0 0\n" + L1 + "1\n0\n",
         {" NBETAH > 0 is inconsistent with IOPTN(4) = 2"}},
        {"NFIELD", 1, OPT + L1 + "0\nx\n",
         cat({{"Error reading .FRC file, number of field points NFIELD"}, NOTES})},
        {"field point", 1, "H\n0 0 0 0 0 1 0 0 0\n" + L1 + "0\n1\n0 0\n",
         cat({{"Error reading .FRC file, field points XFIELD"}, NOTES})},
        {"options 6, 7 without points", 1, "H\n0 0 0 0 0 1 0 0 0\n" + L1 + "0\n0\n",
         cat({{" IOPTN(6) and IOPTN(7) >0 but NFIELD=0", "Error reading data in .FRC file"}, NOTES})},
        // Nothing is missing: the reason is said, and no note.
        {"points without options 6, 7", 1, OPT + L1 + "0\n2\n0 0 -1\n0 0 -2\n",
         {" IOPTN(6)=0 and IOPTN(7)=0 but NFIELD>0",
          "Error in FRC file run.frc: 2 field points are given, but neither option 6 (pressure) nor option 7 "
          "(velocity) asks for their values: set option 6 or 7, or give NFIELD = 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset_all();
        body_model(1);
        cfg::IALTFRC = c.ialtfrc;
        screen.str("");
        EXPECT_EQ(rdfrc(c.text), 1);
        auto m = messages();
        if (!c.text.empty() && !m.empty() && m.front() == "H") m.erase(m.begin());
        EXPECT_EQ(m, c.msgs);
    }
}

// Centres of gravity and radii of gyration are bounded by 1e6 x ULEN, as
// the geometry's coordinates are: a length at the limit is taken, one
// beyond it is refused naming the file (a body's own file in the third
// layout), the item, the body and the limit.  Here ULEN = 2.
TEST_F(FrcTest, LengthsBeyondTheLimit) {
    const std::string OPT = "H\n1 0 0 0 0 0 0 0 0\n";
    const std::string GYR = "1 0 0 0 1 0 0 0 1\n";
    struct Case {
        const char* name;
        int nbody, ialtfrc, ialtfrcn;  // layout, and the bodies' layout in their own files
        std::string text, body2;       // the .frc, and the file b2.frc of body 2
        const char* message;           // the line naming the limit; nullptr: accepted
    };
    const Case cases[] = {
        {"layout 1, ZCG at the limit", 1, 1, 1, OPT + "-2e6\n" + GYR + "0\n0\n", "", nullptr},
        {"layout 1, radius of gyration at the limit", 1, 1, 1, OPT + "0\n2e6 0 -2e6 0 1 0 -2e6 0 2e6\n0\n0\n", "",
         nullptr},
        {"layout 1, ZCG of body 2", 2, 1, 1, OPT + "0\n" + GYR + "-2.1e6\n",
         "", "Error in FRC file run.frc: ZCG beyond 1.E6 x ULEN for body N=2"},
        {"layout 1, radius of gyration of body 2", 2, 1, 1, OPT + "0\n" + GYR + "0\n1 0 0 0 1 0 0 0 -3e6\n", "",
         "Error in FRC file run.frc: radius of gyration XPRDCT beyond 1.E6 x ULEN for body N=2"},
        {"layout 2, XCG at the limit", 1, 2, 1, OPT + "1025\n2e6 -2e6 0\n0\n0\n0\n0\n0\n", "", nullptr},
        {"layout 2, YCG of body 2", 2, 2, 1, OPT + "1025\n0 0 0 0 2.1e6 0\n", "",
         "Error in FRC file run.frc: XCG,YCG,ZCG beyond 1.E6 x ULEN for body N=2"},
        {"layout 3, ZCG in the body's file", 2, 3, 1, OPT + "1025\nb1.frc\nb2.frc\n",
         "B2\n1 0 0 0 0 0 0 0 0\n1e7\n", "Error in FRC file b2.frc: ZCG beyond 1.E6 x ULEN for body N=2"},
        {"layout 3, XCG in the body's file", 2, 3, 2, OPT + "1025\nb1.frc\nb2.frc\n",
         "B2\n1 0 0 0 0 0 0 0 0\n1025\n-1e7 0 0\n",
         "Error in FRC file b2.frc: XCG,YCG,ZCG beyond 1.E6 x ULEN for body N=2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset_all();
        body_model(c.nbody);
        model::ULEN.fill(2.0f);
        model::ULENI = 0.5f;
        pnl::VOLB.fill(1.0f);
        cfg::IALTFRC = c.ialtfrc;
        cfg::IALTFRCN.fill(c.ialtfrcn);
        write_file("b1.frc", c.ialtfrcn == 1 ? "B1\n1 0 0 0 0 0 0 0 0\n0\n" + GYR
                                             : "B1\n1 0 0 0 0 0 0 0 0\n1025\n0 0 0\n0\n0\n0\n");
        write_file("b2.frc", c.body2);
        screen.str("");
        const int ierr = rdfrc(c.text);
        auto m = messages();
        if (!m.empty() && m.front() == "H") m.erase(m.begin());
        if (!c.message) {
            EXPECT_EQ(ierr, 0);
            EXPECT_TRUE(m.empty()) << screen.str();
            continue;
        }
        EXPECT_EQ(ierr, 1);
        ASSERT_FALSE(m.empty());
        EXPECT_EQ(m.back(), c.message);
        for (const auto& n : NOTES) EXPECT_EQ(std::count(m.begin(), m.end(), n), 0) << n;
    }
}

TEST_F(FrcTest, LayoutsAndOptions) {
    // Old layout: line 2 holds the layout, the options follow on line 3.
    // No mass matrix: the modes solved are rotations, warned of.
    EXPECT_EQ(rdfrc("Old\n2\n1 0 0 -2 0 0 0 0 0\n6\n0 0 0 0 0 1\n1025\n0 0 -1\n0\n0\n0\n0\n0\n"), 0);
    EXPECT_EQ(cfg::IALTFRC, 2);
    EXPECT_EQ(run::IOPTN[4], 2);  // -2 with a good mode list becomes 2
    EXPECT_EQ(frc::MODE(6), 1);
    EXPECT_EQ(frc::HEADFRC, "Old");
    EXPECT_FLOAT_EQ(frc::RHO, 1025.0f);
    EXPECT_NE(screen.str().find("WARNING: Old FRC format is deprecated, IALTFRC=2"), std::string::npos);
    // IMASS = 0 0 0: no matrix, no gravitational term.
    for (float v : pnl::CHYD) EXPECT_EQ(v, 0.0f);

    reset_all();
    body_model(1);
    EXPECT_EQ(rdfrc("New\n1 0 0 -3 0 0 0 0 0\n6\n1 1 1 1 1 1\n0\n1 0 0 0 1 0 0 0 1\n0\n0\n"), 0);
    EXPECT_EQ(cfg::IALTFRC, 1);
    EXPECT_EQ(run::IOPTN[4], -3);

    // Layout 1 with two bodies: two records each, no density; damping and
    // stiffness stay zero.
    reset_all();
    body_model(2);
    pnl::VOLB.fill(1.0f);
    EXPECT_EQ(rdfrc("Two\n1 0 0 0 0 0 0 0 0\n-0.5\n1 0 0 0 2 0 0 0 3\n-1\n2 0 0 0 2 0 0 0 2\n0\n0\n"), 0);
    EXPECT_FLOAT_EQ(frc::CGBODY(3, 2), -1.0f);
    EXPECT_FLOAT_EQ(frc::EXTMATND(1, 11, 11), 4.0f);  // body 2 pitch: m r|r| = 1*2*2
    EXPECT_FLOAT_EQ(frc::EXTMATND(1, 6, 6), 9.0f);
    for (int i = 1; i <= 12; ++i)
        for (int j = 1; j <= 12; ++j) {
            EXPECT_EQ(frc::EXTMATND(2, i, j), 0.0f);
            EXPECT_EQ(frc::EXTMATND(3, i, j), 0.0f);
        }

    // Haskind headings replace the heading tables.
    reset_all();
    body_model(1);
    EXPECT_EQ(rdfrc("H\n0 1 0 0 0 0 0 0 0\n0\n1 0 0 0 1 0 0 0 1\n3\n0 45 90\n0\n"), 0);
    EXPECT_EQ(frc::NBETAH, 3);
    EXPECT_EQ(model::BETA.extent(1), 3);
    EXPECT_FLOAT_EQ(model::BETA(3), 90.0f);
    EXPECT_EQ(model::SINBETA.extent(1), 3);
}

TEST_F(FrcTest, FieldPointsAndArrays) {
    cfg::ITANKFPT = 1;
    cfg::IFIELD_ARRAYS = 1;
    EXPECT_EQ(rdfrc("H\n0 0 0 0 0 1 0 0 0\n0\n1 0 0 0 1 0 0 0 1\n0\n1\n2 5 6 -7\n1\n3\n2 1.0 0.5\n1 2.0 9\n"
                    "3 -1.0 -0.25\n"),
              0);
    ASSERT_EQ(frc::NFIELD, 7);
    EXPECT_EQ(frc::IFPTANK(1), 2);
    EXPECT_FLOAT_EQ(frc::XFIELD(3, 1), -7.0f);
    // x innermost, then y, then z.
    const float want[6][3] = {{1, 2, -1}, {1.5f, 2, -1}, {1, 2, -1.25f}, {1.5f, 2, -1.25f}, {1, 2, -1.5f},
                              {1.5f, 2, -1.5f}};
    for (int n = 0; n < 6; ++n) {
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(frc::XFIELD(k + 1, n + 2), want[n][k]) << n;
        EXPECT_EQ(frc::IFPTANK(n + 2), 3);
    }
}

// Per-body files: the body's layout from the configuration unless the file
// gives an old-layout value; matrices from their own files.
TEST_F(FrcTest, PerBodyFiles) {
    reset_all();
    body_model(2);
    cfg::IALTFRC = 3;
    cfg::IALTFRCN(2) = 2;
    pnl::VOLB.fill(1.0f);
    write_file("b1.frc", "Body one\n1 0 0 0 0 0 0 0 0\n-0.25\n1 0 0 0 1 0 0 0 1\n");
    write_file("b2.frc", "Body two\n1 0 0 0 0 0 0 0 0\n999\n0 0 -0.5\n2\nmass.mat\n0\n0\n");
    std::ostringstream mass;
    mass << "Mass matrix\n";
    for (int j = 1; j <= 6; ++j)
        for (int i = 1; i <= 6; ++i) mass << (i == j ? 2.0 : 0.0) << ' ';
    write_file("mass.mat", mass.str() + "\n");
    ASSERT_EQ(rdfrc("H\n1 0 0 0 0 0 0 0 0\n1000\nb1.frc\nb2.frc\n0\n0\n"), 0) << screen.str();
    EXPECT_EQ(frc::HEADFRCB(2), "Body two");
    EXPECT_EQ(frc::HEADEXT[1], "Mass matrix");
    EXPECT_EQ(frc::FILEEXT[1], "mass.mat");
    EXPECT_EQ(frc::IMASSB(1, 2), 2);
    // Body 2's block sits at modes 7..12: 2 / RHO, the file's density ignored.
    EXPECT_FLOAT_EQ(frc::EXTMAT(1, 9, 9), 2.0f);
    EXPECT_FLOAT_EQ(frc::EXTMATND(1, 9, 9), 2.0f / 1000.0f);
    EXPECT_EQ(frc::EXTMATND(1, 3, 3), 1.0f);  // body 1 from MASSGYR
    // Gravitational term of body 2: C(4,4) -= ZCG m.
    EXPECT_FLOAT_EQ(pnl::CHYD(10, 10), 0.5f * 2.0f / 1000.0f);
}

// The mass rules of both layouts, on a body of unit volume (RHO 1025: a
// displaced mass of 1025) with its centre of gravity at (0, 0, -0.25): a
// translation the run solves needs a positive mass (none at all, a zero
// M(1,1), a body that displaces nothing), a rotation an inertia not
// negative; a zero inertia of a solved rotation is warned of, naming the
// mode, in both layouts; a wavemaker's motion is given and needs none.
TEST_F(FrcTest, MassRules) {
    using Row = std::array<float, 6>;
    using Mat = std::array<Row, 6>;  // [equation][motion]
    // The box's mass by hand: 1025 kg, radii of gyration 0.35, 0.5, 0.5,
    // the couplings m ZCG = -256.25 in (1,5) and (5,1), -m ZCG in (2,4), (4,2).
    const Mat BOX = {Row{1025, 0, 0, 0, -256.25f, 0}, Row{0, 1025, 0, 256.25f, 0, 0}, Row{0, 0, 1025, 0, 0, 0},
                     Row{0, 256.25f, 0, 125.5625f, 0, 0}, Row{-256.25f, 0, 0, 0, 256.25f, 0},
                     Row{0, 0, 0, 0, 0, 256.25f}};
    auto with = [&BOX](std::initializer_list<std::tuple<int, int, float>> set) {
        Mat m = BOX;
        for (const auto& [r, c, v] : set) m[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)] = v;
        return m;
    };
    // Layout 2 text: the options (and MODE list), density, centre of
    // gravity, the mass matrix row by row of the equations (none: index 0).
    auto layout2 = [](const std::string& options, const Mat* m) {
        std::ostringstream t;
        t << "H\n" << options << "1025\n0 0 -0.25\n";
        if (!m) {
            t << "0\n";
        } else {
            t << "1\n";
            for (const Row& r : *m) {
                for (float v : r) t << ' ' << v;
                t << '\n';
            }
        }
        t << "0\n0\n0\n0\n";
        return t.str();
    };
    const std::string SOLVE = "1 0 0 1 0 0 0 0 0\n", NONE = "1 0 0 0 0 0 0 0 0\n";
    const Mat no_roll = with({{4, 4, 0.0f}}), neg_roll = with({{4, 4, -1.0f}}), no_mass = with({{1, 1, 0.0f}});
    struct Case {
        const char* name;
        int layout, wavemaker;
        float volume;
        std::string text;
        int ierr;
        std::vector<std::string> says;  // every line said (after the header)
    };
    const std::vector<Case> cases = {
        {"layout 2, no mass matrix, motions solved", 2, 0, 1, layout2(SOLVE, nullptr), 1,
         {"Error in FRC file run.frc: no mass matrix of body N=1 (mass index 0), but the run solves its motion in "
          "surge",
          "A free body needs its mass: give the mass matrix (index 1 or 2), hold the mode with the MODE list, or set "
          "option 4 to 0"}},
        {"layout 2, no mass matrix, translations held: the rotations warned of", 2, 0, 1,
         layout2("1 0 0 -1 0 0 0 0 0\n6\n0 0 0 1 0 0\n", nullptr), 0,
         {"Warning: FRC file run.frc, no mass matrix of body N=1 (mass index 0) gives the body no inertia in roll, "
          "whose motion the run solves"}},
        {"layout 2, no mass matrix, no motions", 2, 0, 1, layout2(NONE, nullptr), 0, {}},
        {"layout 2, no mass matrix, a wavemaker", 2, 1, 1, layout2(SOLVE, nullptr), 0, {}},
        {"layout 2, zero mass, a wavemaker", 2, 1, 1, layout2(SOLVE, &no_mass), 0, {}},
        {"layout 2, zero mass", 2, 0, 1, layout2(SOLVE, &no_mass), 1,
         {"Error in FRC file run.frc: mass matrix of body N=1: diagonal M(1,1) = 0 (number 1) is not positive",
          "A free body's mass is positive and its moments of inertia are not negative; the 6 x 6 numbers run row by "
          "row (number i + 6(j-1) is M(j,i), the coefficient in the equation of mode j of the motion in mode i), and "
          "a number too many or too few shifts those after it"}},
        {"layout 2, the box", 2, 0, 1, layout2(SOLVE, &BOX), 0, {}},
        {"layout 2, zero roll inertia", 2, 0, 1, layout2(SOLVE, &no_roll), 0,
         {"Warning: FRC file run.frc, mass matrix of body N=1: M(4,4) = 0 (number 22) gives the body no inertia in "
          "roll, whose motion the run solves"}},
        {"layout 2, zero roll inertia, roll held", 2, 0, 1, layout2("1 0 0 -1 0 0 0 0 0\n6\n1 1 1 0 1 1\n", &no_roll),
         0, {}},
        {"layout 2, negative roll inertia", 2, 0, 1, layout2(SOLVE, &neg_roll), 1,
         {"Error in FRC file run.frc: mass matrix of body N=1: diagonal M(4,4) = -1 (number 22) is negative",
          "A free body's mass is positive and its moments of inertia are not negative; the 6 x 6 numbers run row by "
          "row (number i + 6(j-1) is M(j,i), the coefficient in the equation of mode j of the motion in mode i), and "
          "a number too many or too few shifts those after it"}},
        {"layout 1, zero roll radius", 1, 0, 1, "H\n" + SOLVE + "-0.25\n0 0 0 0 0.5 0 0 0 0.5\n0\n0\n", 0,
         {"Warning: FRC file run.frc, radii of gyration XPRDCT of body N=1: k11 = 0 gives the body no inertia in "
          "roll, whose motion the run solves"}},
        {"layout 1, zero radii, no motions", 1, 0, 1, "H\n" + NONE + "-0.25\n0 0 0 0 0 0 0 0 0\n0\n0\n", 0, {}},
        {"layout 1, a body that displaces nothing", 1, 0, 0, "H\n" + SOLVE + "-0.25\n0.35 0 0 0 0.5 0 0 0 0.5\n0\n0\n",
         1,
         {"Error in FRC file run.frc: body N=1 displaces no volume, so layout 1 gives it no mass, but the run solves "
          "its motion in surge",
          "Give its mass matrix in layout 2, hold the mode with the MODE list, or set option 4 to 0"}},
        {"layout 1, a wavemaker that displaces nothing", 1, 1, 0, "H\n" + SOLVE + "0\n0 0 0 0 0 0 0 0 0\n0\n0\n", 0,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh(c.layout);
        cfg::IBODY_WAVEMAKER = c.wavemaker;
        pnl::VOLB(1) = c.volume;
        EXPECT_EQ(rdfrc(c.text), c.ierr);
        EXPECT_EQ(said(), c.says);
    }
}

// Symmetry is judged against the size of the block: 1 part in 1000 of the
// largest radius of gyration (layout 1), or of the largest diagonal entry
// of the kinds of mode an element couples (layout 2: the box's 1025 for two
// translations, 256.25 for two rotations, their geometric mean 512.5 for a
// translation and a rotation).  A pair that differs by 0.96 of that is
// taken, one that differs by 1.04 of it refused, for several pairs of each
// kind; the rounding-level products of the radii 0.35, 0.5, 0.5,
// k12 = -1e-4 and k21 = 1e-4, are taken.
TEST_F(FrcTest, MassSymmetryToleranceAtBothEnds) {
    // Layout 1: radii 0.35, 0.5, 0.5 (tolerance 5e-4), klk = d/2, kkl = -d/2.
    const std::string OPT = "H\n1 0 0 1 0 0 0 0 0\n-0.25\n";
    auto gyr = [&OPT](int l, int k, double d) {
        double v[3][3] = {{0.35, 0, 0}, {0, 0.5, 0}, {0, 0, 0.5}};
        v[l - 1][k - 1] = d / 2;
        v[k - 1][l - 1] = -d / 2;
        std::ostringstream t;
        t << OPT;
        for (int col = 0; col < 3; ++col)
            for (int row = 0; row < 3; ++row) t << ' ' << v[row][col];
        return t.str() + "\n0\n0\n";
    };
    // Layout 2: the box's mass matrix with M(r,c) = base + d/2, M(c,r) = base - d/2.
    auto mat = [](int r, int c, double d) {
        double m[6][6] = {};
        for (int i = 0; i < 3; ++i) m[i][i] = 1025;
        m[3][3] = 125.5625;
        m[4][4] = m[5][5] = 256.25;
        m[0][4] = m[4][0] = -256.25;
        m[1][3] = m[3][1] = 256.25;
        m[r - 1][c - 1] += d / 2;
        m[c - 1][r - 1] -= d / 2;
        std::ostringstream t;
        t << std::setprecision(9) << "H\n1 0 0 1 0 0 0 0 0\n1025\n0 0 -0.25\n1\n";
        for (auto& row : m) {
            for (double v : row) t << ' ' << v;
            t << '\n';
        }
        return t.str() + "0\n0\n0\n0\n";
    };
    struct Case {
        std::string name;
        int layout;
        std::string text;
        bool taken;
    };
    std::vector<Case> cases = {{"k12 = -1e-4, k21 = 1e-4", 1, gyr(1, 2, -2e-4), true}};
    for (const auto& [l, k] : {std::pair{1, 2}, {1, 3}, {2, 3}})
        for (const double f : {0.96, 1.04}) {
            std::ostringstream n;
            n << 'k' << l << k << " at " << f;
            cases.push_back({n.str(), 1, gyr(l, k, f * 5e-4), f < 1});
        }
    const struct {
        int r, c;
        double size;
    } pairs[] = {{1, 2, 1025}, {2, 3, 1025}, {3, 6, 512.5}, {2, 4, 512.5}, {1, 5, 512.5}, {4, 6, 256.25},
                 {5, 6, 256.25}};
    for (const auto& p : pairs)
        for (const double f : {0.96, 1.04}) {
            std::ostringstream n;
            n << "M(" << p.r << ',' << p.c << ") at " << f;
            cases.push_back({n.str(), 2, mat(p.r, p.c, f * 1e-3 * p.size), f < 1});
        }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh(c.layout);
        const int ierr = rdfrc(c.text);
        EXPECT_EQ(ierr, c.taken ? 0 : 1) << screen.str();
        const bool said = screen.str().find(" not symmetric: ") != std::string::npos;
        EXPECT_EQ(said, !c.taken) << screen.str();
    }
}

// A layout-2 mass matrix is held against the body (it is taken as given):
// M(1,1) more than 1 % from the displaced mass (RHO x volume = 1025, by
// hand) is said with both values; couplings M(1,5), M(2,4), M(1,6), M(2,6),
// M(3,4), M(3,5) that disagree with M(1,1) at the centre of gravity of the
// same file are named with the values they would have (m ZCG, -m ZCG,
// -m YCG, m XCG, m YCG, -m XCG).
TEST_F(FrcTest, MassAgainstDisplacementAndCentreOfGravity) {
    auto text = [](const std::string& cg, float m, const std::vector<std::tuple<int, int, float>>& off) {
        float a[6][6] = {};
        for (int i = 0; i < 3; ++i) a[i][i] = m;
        for (int i = 3; i < 6; ++i) a[i][i] = m * 0.25f;
        for (const auto& [r, c, v] : off) a[r - 1][c - 1] = a[c - 1][r - 1] = v;
        std::ostringstream t;
        t << std::setprecision(9) << "H\n1 0 0 1 0 0 0 0 0\n1025\n" << cg << "\n1\n";
        for (auto& row : a) {
            for (float v : row) t << ' ' << v;
            t << '\n';
        }
        return t.str() + "0\n0\n0\n0\n";
    };
    const std::string W = "Warning: FRC file run.frc, mass matrix of body N=1: ";
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> says;
    } cases[] = {
        {"diagonal only, ZCG -0.25", text("0 0 -0.25", 1025, {}),
         {W + "M(1,5) = 0 (number 5), M(2,4) = 0 (number 10) (and the elements symmetric to them) do not match the "
              "mass M(1,1) = 1025 at the centre of gravity (XCG,YCG,ZCG) = (0, 0, -0.25) of run.frc, which gives "
              "M(1,5) = -256.25, M(2,4) = 256.25; the run takes the matrix as given (it adds no couplings of its "
              "own)"}},
        {"couplings of ZCG -0.25", text("0 0 -0.25", 1025, {{1, 5, -256.25f}, {2, 4, 256.25f}}), {}},
        {"XCG and YCG, one coupling wrong in sign",
         text("0.5 -0.2 0", 1025, {{1, 6, 205.0f}, {2, 6, 512.5f}, {3, 4, 205.0f}, {3, 5, -512.5f}}),
         {W + "M(3,4) = 205 (number 16) (and the elements symmetric to them) do not match the mass M(1,1) = 1025 "
              "at the centre of gravity (XCG,YCG,ZCG) = (0.5, -0.2, 0) of run.frc, which gives M(3,4) = -205; the "
              "run takes the matrix as given (it adds no couplings of its own)"}},
        {"a mass in tonnes", text("0 0 0", 1.025f, {}),
         {W + "the mass M(1,1) = 1.025 (number 1) differs by more than 1 % from the displaced mass 1025 (RHO times "
              "the displaced volume); a moored body may mean it"}},
        {"a mass 0.9 % above the displacement", text("0 0 0", 1034.225f, {}), {}},
        {"a mass 1.1 % below the displacement", text("0 0 0", 1013.725f, {}),
         {W + "the mass M(1,1) = 1013.725 (number 1) differs by more than 1 % from the displaced mass 1025 (RHO "
              "times the displaced volume); a moored body may mean it"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh(2);
        EXPECT_EQ(rdfrc(c.text), 0);
        EXPECT_EQ(said(), c.says);
    }
}

// A list of numbers that fills its lines (the radii of gyration, a matrix,
// in the force control file, a body's own file or a matrix file) is refused
// naming the file and the line when a slash cuts it short (the values after
// it would stay 0) or a number is left on the line of its last value (one
// too many shifts those after it); a note after the last value is no
// number, and a slash after it cuts nothing.  Numbers after NDFR on its
// line (the MODE list belongs on the next) are refused naming the line.
TEST_F(FrcTest, ListsCutShortOrOverfull) {
    const std::string OPT = "H\n1 0 0 1 0 0 0 0 0\n";
    const std::string GYR = "0.35 0 0 0 0.5 0 0 0 0.5";
    // A 6 x 6 matrix of the given diagonal, one row a line; LAST replaces
    // its last line.
    auto matrix = [](const std::string& d, const char* last = nullptr) {
        std::string t;
        for (int j = 0; j < 6; ++j) {
            std::string row;
            for (int i = 0; i < 6; ++i) row += ' ' + (i == j ? d : std::string("0"));
            t += (j == 5 && last ? std::string(last) : row) + "\n";
        }
        return t;
    };
    const std::string MASS = matrix("1025"), L2 = OPT + "1025\n0 0 0\n1\n" + MASS;
    auto slash = [](const std::string& at, const std::string& what, int given, int n) {
        return std::vector<std::string>{
            "Error in FRC file " + at + ": a slash (/) ends " + what + " after " + std::to_string(given) + " of its " +
                std::to_string(n) + " numbers",
            "A slash ends a list and leaves the numbers after it 0 (a slip for a decimal point?): give all " +
                std::to_string(n) + " numbers"};
    };
    auto extra = [](const std::string& at, const std::string& what, int left, int n) {
        return std::vector<std::string>{
            "Error in FRC file " + at + ": extra data: " + std::to_string(left) + (left == 1 ? " number" : " numbers") +
                " after the last of the " + std::to_string(n) + " numbers of " + what,
            "A number too many on a line shifts those after it: give exactly " + std::to_string(n) +
                " (a note after them is no number)"};
    };
    // A list written a row (or a column) to a line, one of whose lines
    // holds COUNT numbers where the others hold WIDTH.
    auto row = [](const std::string& at, const std::string& what, int count, int width, const std::string& end = "") {
        const std::string w = std::to_string(width);
        return std::vector<std::string>{
            "Error in FRC file " + at + ": " + std::to_string(count) + " numbers on a line of " + what +
                ", whose other lines hold " + w + " each" + end,
            "A number too many or too few on a line shifts those after it: give each line of " + what + " its " + w +
                " numbers (a note after them is no number)"};
    };
    // The numbers of TEXT joined PER lines a line (0: three numbers a line).
    auto joined = [](const std::string& text, int per) {
        std::istringstream in(text);
        std::string out, v;
        for (int k = 1; in >> v; ++k) {
            out += ' ' + v;
            if (per > 0 ? k % (6 * per) == 0 : k % 3 == 0) out += '\n';
        }
        return out;
    };
    const std::string XP = "the radii of gyration XPRDCT";
    struct Case {
        const char* name;
        int layout, body_layout;
        std::string text;
        std::vector<std::string> says;  // empty: taken without a word
    };
    const std::vector<Case> cases = {
        {"radii of gyration with a note", 1, 1, OPT + "-0.25\n" + GYR + "   XPRDCT\n0\n0\n", {}},
        {"radii of gyration, a slash after the last", 1, 1, OPT + "-0.25\n" + GYR + " /\n0\n0\n", {}},
        {"radii of gyration, one number too many", 1, 1, OPT + "-0.25\n" + GYR + " 0\n0\n0\n",
         extra("run.frc, line 4", XP, 1, 9)},
        {"radii of gyration over two lines, two too many on the second", 1, 1,
         OPT + "-0.25\n0.35 0 0 0\n0.5 0 0 0 0.5 1 2 note\n0\n0\n", extra("run.frc, line 5", XP, 2, 9)},
        {"radii of gyration, a slash for a decimal point", 1, 1, OPT + "-0.25\n0.35 0/ 0. 0 0.5 0 0 0 0.5\n0\n0\n",
         slash("run.frc, line 4", XP, 2, 9)},
        {"layout 2, the mass matrix", 2, 1, L2 + "0\n0\n0\n0\n", {}},
        // A row a line: the line that holds more or fewer numbers than the
        // others is named, not the line where the list happened to end
        // (the last, or the next item's line).
        {"layout 2, damping with a number too many on its fourth line", 2, 1,
         L2 + "1\n" + matrix("0", " 0 0 0 0 0 0").insert(39, " 50") + "0\n0\n0\n",
         row("run.frc, line 16", "the damping matrix", 7, 6)},
        {"layout 2, the mass matrix with a number too many on its first line", 2, 1,
         OPT + "1025\n0 0 0\n1\n" + MASS.substr(0, MASS.find('\n')) + " 0" + MASS.substr(MASS.find('\n')) +
             "0\n0\n0\n0\n",
         row("run.frc, line 6", "the mass matrix", 7, 6)},
        {"layout 2, the mass matrix with a number too few on its first line", 2, 1,
         OPT + "1025\n0 0 0\n1\n" + MASS.substr(0, MASS.find('\n') - 2) + MASS.substr(MASS.find('\n')) +
             "0\n0\n0\n0\n",
         row("run.frc, line 6", "the mass matrix", 5, 6)},
        {"layout 2, a number too few on the last line, the next item with a note", 2, 1,
         L2 + "1\n" + matrix("0", " 0 0 0 0 0") + "0   ISTIF\n0\n0\n", row("run.frc, line 18", "the damping matrix", 5, 6)},
        // Other layouts of the 36 numbers are read as before: all on one
        // line, three to a line, two rows to a line.
        {"layout 2, the mass matrix on one line", 2, 1, OPT + "1025\n0 0 0\n1\n" + joined(MASS, 6) + "0\n0\n0\n0\n", {}},
        {"layout 2, the mass matrix three to a line", 2, 1, OPT + "1025\n0 0 0\n1\n" + joined(MASS, 0) + "0\n0\n0\n0\n",
         {}},
        {"layout 2, the mass matrix two rows to a line", 2, 1,
         OPT + "1025\n0 0 0\n1\n" + joined(MASS, 2) + "0\n0\n0\n0\n", {}},
        {"layout 2, a row of the mass matrix over two lines", 2, 1,
         OPT + "1025\n0 0 0\n1\n" + MASS.substr(0, 25) + "\n" + MASS.substr(25) + "0\n0\n0\n0\n", {}},
        {"layout 2, the last row of the damping matrix over two lines", 2, 1,
         L2 + "1\n" + matrix("0", " 0 0 0\n0 0 0") + "0\n0\n0\n", {}},
        // Radii of gyration over three lines, a column a line.
        {"radii of gyration, a number too few on the second of three lines", 1, 1,
         OPT + "-0.25\n0.35 0 0\n0 0.5\n0 0 0.5\n0\n0\n", row("run.frc, line 5", XP, 2, 3)},
        // A note on a line the list goes on past is no number.
        {"layout 2, a note after the numbers of the first line of the mass matrix", 2, 1,
         OPT + "1025\n0 0 0\n1\n" + MASS.substr(0, MASS.find('\n')) + "   surge" + MASS.substr(MASS.find('\n')) +
             "0\n0\n0\n0\n",
         cat({{"Error in FRC file run.frc, line 6: \"surge\" stands where the mass matrix needs its number 7 of 36: a note "
               "is no number there; one may follow only the last number of the list",
               "Error reading .FRC file, external force index, K=1", "  K=1,2,3 for mass, damping, stiffness matrix"},
              NOTES})},
        {"layout 2, damping cut short by a slash", 2, 1, L2 + "1\n 0 0 0 0/ 0 0\n" + matrix("0") + "0\n0\n0\n",
         slash("run.frc, line 13", "the damping matrix", 4, 36)},
        {"layout 2, a stiffness file cut short by a slash", 2, 1, L2 + "0\n2\nk.mat\n0\n0\n",
         slash("k.mat, line 2", "the stiffness matrix", 1, 36)},
        {"layout 2, a mass file with a number too many", 2, 1, OPT + "1025\n0 0 0\n2\nm.mat\n0\n0\n0\n0\n",
         row("m.mat, line 7", "the mass matrix", 7, 6)},
        {"layout 2, a damping file a number short", 2, 1, L2 + "2\nd.mat\n0\n0\n0\n",
         row("d.mat, line 4", "the damping matrix", 5, 6, "; the file ends before its last number")},
        {"a body's own file, radii of gyration with a number too many", 3, 1, OPT + "1025\nb1.frc\n0\n0\n",
         extra("b1.frc, line 4", XP, 1, 9)},
        {"a body's own file, its mass matrix cut short", 3, 2, OPT + "1025\nb1.frc\n0\n0\n",
         slash("b1.frc, line 9", "the mass matrix", 21, 36)},
    };
    write_file("k.mat", "Stiffness\n200/ 0 0 0 0 0\n" + matrix("0"));
    write_file("m.mat", "Mass\n" + matrix("1025", " 0 0 0 0 0 1025 0"));
    write_file("d.mat", "Damping\n" + matrix("0").replace(28, 2, ""));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh(c.layout);
        cfg::IALTFRCN.fill(c.body_layout);
        // Body 1's own file: its radii of gyration with a tenth number, or
        // its mass matrix cut short by a slash after three lines and three
        // numbers.
        write_file("b1.frc", c.body_layout == 1
                                 ? "B1\n1 0 0 0 0 0 0 0 0\n-0.25\n" + GYR + " 0.5\n"
                                 : "B1\n1 0 0 0 0 0 0 0 0\n1025\n0 0 0\n1\n" + matrix("1025").substr(0, 48) +
                                       " 0 0 0 /\n0\n0\n");
        EXPECT_EQ(rdfrc(c.text), c.says.empty() ? 0 : 1);
        EXPECT_EQ(said(), c.says);
    }
    // Two bodies, the 12 x 12 matrix six numbers to a line (a row over two
    // lines), its second line with a seventh number.
    reset_all();
    body_model(2);
    cfg::IALTFRC = 2;
    screen.str("");
    std::string two;
    for (int j = 0; j < 12; ++j)
        for (int h = 0; h < 2; ++h) {
            for (int i = 6 * h; i < 6 * h + 6; ++i) two += i == j ? " 1025" : " 0";
            two += j == 0 && h == 1 ? " 0\n" : "\n";
        }
    EXPECT_EQ(rdfrc(OPT + "1025\n0 0 0 0 0 0\n1\n" + two + "0\n0\n0\n0\n"), 1);
    EXPECT_EQ(said(), row("run.frc, line 7", "the mass matrix", 7, 6));
    // NDFR and the MODE list on one line.
    fresh(1);
    EXPECT_EQ(rdfrc("H\n0 0 0 -1 0 0 0 0 0\n6 1 1 1 1 1 1\n-0.25\n" + GYR + "\n0\n0\n"), 1);
    EXPECT_EQ(said(), std::vector<std::string>{"Error in FRC file run.frc, line 3: numbers follow NDFR = 6 on its "
                                               "line; the MODE list goes on the next line"});
}

// The box 2 x 1 with draft 0.5 (volume 1, centre of buoyancy at z = -0.25,
// waterplane 2 x 1) with its centre of gravity at z = -0.25: the restoring
// coefficients in roll and pitch are the waterplane moments B^3 L / 12 =
// 1/6 and B L^3 / 12 = 2/3 (rho = g = 1).  The POTEN stage leaves the
// hydrostatic part C44 = 1/6 + V zb = -1/12 and C55 = 2/3 - 1/4 = 5/12.
TEST_F(FrcTest, BoxRestoringCoefficients) {
    for (int layout : {1, 2}) {
        SCOPED_TRACE(layout);
        reset_all();
        body_model(1);
        pnl::VOLB(1) = 1.0f;
        pnl::XBUOY(3, 1) = -0.25f;
        pnl::CHYD(3, 3) = 2.0f;
        pnl::CHYD(4, 4) = -1.0f / 12.0f;
        pnl::CHYD(5, 5) = 5.0f / 12.0f;
        cfg::IALTFRC = layout;
        if (layout == 1) {
            ASSERT_EQ(rdfrc("Box\n1 0 0 0 0 0 0 0 0\n-0.25\n0.3 0 0 0 0.6 0 0 0 0.6\n0\n0\n"), 0);
            EXPECT_FLOAT_EQ(frc::EXTMATND(1, 3, 3), 1.0f);
            EXPECT_FLOAT_EQ(frc::EXTMATND(1, 5, 5), 0.36f);
            EXPECT_FLOAT_EQ(frc::EXTMATND(1, 1, 5), -0.25f);
            EXPECT_FLOAT_EQ(frc::EXTMATND(1, 5, 1), -0.25f);
        } else {
            // Mass matrix of the body given in the file, density 1.
            ASSERT_EQ(rdfrc("Box\n1 0 0 0 0 0 0 0 0\n1.0\n0 0 -0.25\n1\n1 0 0 0 0 0  0 1 0 0 0 0  0 0 1 0 0 0"
                            "  0 0 0 1 0 0  0 0 0 0 1 0  0 0 0 0 0 1\n0\n0\n0\n0\n"),
                      0);
        }
        EXPECT_NEAR(pnl::CHYD(4, 4), 1.0f / 6.0f, 1e-6f);
        EXPECT_NEAR(pnl::CHYD(5, 5), 2.0f / 3.0f, 1e-6f);
        EXPECT_FLOAT_EQ(pnl::CHYD(3, 3), 2.0f);
    }
}

}  // namespace
}  // namespace zorva::test
