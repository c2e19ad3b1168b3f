// Internal-tank hydrostatics and the external RAO file.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "common/channels.hpp"
#include "common/freeread.hpp"
#include "p2f/forceprep.hpp"
#include "tests/p2f/p2fmodel.hpp"
#include "tests/support/testdir.hpp"

namespace zorva::test {
namespace {

// Sets up two bodies with two tanks: tank 1 sits in body 1 with density 1 and tank coefficients 1
// to 9, and tank 2 sits in body 2 with density 2 and all coefficients 1. The tests below work
// their expected values out from these numbers.
class TankTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        reset_all();
        cfg::NBODY = 2;
        model::NMODT = 12;
        cfg::NEWMDS.allocate(2);
        cfg::IALTFRC = 3;  // one force control file per body, in layouts 1 and 2
        cfg::IALTFRCN.allocate(2);
        cfg::IALTFRCN(1) = 1;
        cfg::IALTFRCN(2) = 2;
        model::ULEN.allocate(2);
        model::ULEN(1) = 2.0f;
        pnl::CHYD.allocate(12, 12);
        pnl::VOLB.allocate(2);
        pnl::VOLB(1) = 8.0f;
        pnl::VOLB(2) = 5.0f;
        // Every added-matrix entry starts at 1, so an entry that changes shows the scaling and an
        // entry left at 1 shows a block that was not touched.
        frc::EXTMATND.allocate(3, 12, 12);
        frc::EXTMATND.fill(1.0f);
        frc::VMOMB.allocate(2, 2);
        frc::VMOMB(1, 1) = 4.0f;
        frc::CGBODY.allocate(3, 2);
        frc::CGBODY(3, 1) = -1.0f;
        frc::CGBODY(1, 2) = 7.0f;
        frc::CZ33.allocate(2);
        frc::CZ34.allocate(2);
        frc::CZ35.allocate(2);
        cfg::NTANKS = 2;
        cfg::ITANKB.allocate(2);
        cfg::ITANKB(1) = 1;
        cfg::ITANKB(2) = 2;
        cfg::RHOTANK.allocate(2);
        cfg::RHOTANK(1) = 1.0f;
        cfg::RHOTANK(2) = 2.0f;
        cfg::ZTANKFS.allocate(2);
        cfg::ZTANKFS(1) = 0.5f;
        cfg::CTANK.allocate(9, 2);
        for (int k = 1; k <= 9; ++k) {
            cfg::CTANK(k, 1) = static_cast<float>(k);
            cfg::CTANK(k, 2) = 1.0f;
        }
        cfg::VOLTANK.allocate(3, 2);
        cfg::VOLTANK(1, 1) = 1.0f;  // median of 1, 3, 2: 2
        cfg::VOLTANK(2, 1) = 3.0f;
        cfg::VOLTANK(3, 1) = 2.0f;
    }
};

// Body 1 (mass from its displacement 8) holds tank 1 (density 1, fluid
// mass 2): its mass block is scaled by 1 - 2/8; body 2 (second layout)
// holds tank 2.  Values worked out by hand from the tank coefficients.
TEST_F(TankTest, TermsOfEachBody) {
    int ierr = 0;
    // The second and third arguments are the two 2s used by the fixture, and the results land in
    // CHYD, EXTMATND, VMOMB, CGBODY and the CZ arrays.
    TANKHYD(2, 2, ierr);
    ASSERT_EQ(ierr, 0);
    auto C = [](int i, int j) { return pnl::CHYD(i, j); };
    EXPECT_FLOAT_EQ(C(3, 3), 1.0f);
    EXPECT_FLOAT_EQ(C(3, 4), 3.0f);
    EXPECT_FLOAT_EQ(C(4, 3), 3.0f);
    EXPECT_FLOAT_EQ(C(3, 5), 2.0f);
    EXPECT_FLOAT_EQ(C(5, 3), 2.0f);
    // (4,4): 9 - 6/2, plus ml zg with zg = ZCG / L = -0.5.
    EXPECT_FLOAT_EQ(C(4, 4), 6.0f - 1.0f);
    EXPECT_FLOAT_EQ(C(5, 5), 4.0f - 1.0f);
    EXPECT_FLOAT_EQ(C(4, 5), 8.0f);
    EXPECT_FLOAT_EQ(C(4, 6), 0.0f);
    EXPECT_FLOAT_EQ(C(5, 6), 0.0f);
    // Layout 1 row 2, column 5 of body 1 is scaled by 1 - 2/8 = 0.75. Body 2's block (7,7) and
    // layout 2 of body 1 keep the fill value 1.
    EXPECT_FLOAT_EQ(frc::EXTMATND(1, 2, 5), 0.75f);
    EXPECT_FLOAT_EQ(frc::EXTMATND(1, 7, 7), 1.0f);
    EXPECT_FLOAT_EQ(frc::EXTMATND(2, 1, 1), 1.0f);
    // The first moment 4 is halved to 2, and the second becomes -2.5. Dividing by the remaining
    // mass 8 - 2 = 6 and scaling by L = 2 gives the centre-of-gravity values checked next.
    EXPECT_FLOAT_EQ(frc::VMOMB(1, 1), 2.0f);
    EXPECT_FLOAT_EQ(frc::VMOMB(2, 1), -2.5f);
    EXPECT_FLOAT_EQ(frc::CGBODY(1, 1), 2.0f / 3.0f);   // 2 L / 6
    EXPECT_FLOAT_EQ(frc::CGBODY(2, 1), -5.0f / 6.0f);  // -2.5 L / 6
    EXPECT_FLOAT_EQ(frc::CZ35(1), 1.0f);
    EXPECT_FLOAT_EQ(frc::CZ33(1), -0.5f);
    EXPECT_FLOAT_EQ(frc::CZ34(1), -1.5f);
    // Body 2: density 2, all coefficients 1; c4, c5 into (4,6), (5,6).
    EXPECT_FLOAT_EQ(C(9, 9), 2.0f);
    EXPECT_FLOAT_EQ(C(10, 10), 1.0f);
    EXPECT_FLOAT_EQ(C(10, 12), 1.0f);
    EXPECT_FLOAT_EQ(C(11, 12), 1.0f);
    EXPECT_FLOAT_EQ(frc::CGBODY(1, 2), 7.0f);
    // No coupling between the bodies.
    for (int i = 1; i <= 6; ++i)
        for (int j = 7; j <= 12; ++j) EXPECT_EQ(C(i, j), 0.0f);
}

TEST_F(TankTest, TankHoldingTheWholeDisplacement) {
    // All three volumes are 8, so the median is 8 and the fluid mass is 8 × 1, which equals body
    // 1's displacement. The check refuses a mass that is not strictly less than the displacement.
    cfg::VOLTANK(1, 1) = cfg::VOLTANK(2, 1) = cfg::VOLTANK(3, 1) = 8.0f;
    int ierr = 0;
    TANKHYD(2, 2, ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(screen.str().find("Tank fluid mass not less than the displaced mass of body=1"), std::string::npos);
}

// The run has two periods, 10 and 0.5, one heading of 90 degrees, and six solution modes numbered
// 1 to 6. A file is expected to hold one record per period and mode.
class RaoTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        reset_all();
        fnames::FILEOUT = "run.out";
        model::NPER = 2;
        model::PER.allocate(2);
        model::PER(1) = 10.0f;
        model::PER(2) = 0.5f;
        model::NBETA = 1;
        model::BETA.allocate(1);
        model::BETA(1) = 90.0f;
        sym::NSOLC = 6;
        frc::MODNUM.allocate(6);
        for (int k = 1; k <= 6; ++k) frc::MODNUM(k) = k;
    }
    // Each record holds the period, the heading and the mode, followed by four fixed values. The
    // stream prints 0.5 as "0.5" and 10 as "10", and the tests below search for exactly that text.
    static std::string rec(float p, float b, int m) {
        std::ostringstream s;
        s << p << ' ' << b << ' ' << m << " 1.0 0.0 1.0 0.0\n";
        return s.str();
    }
    // The records come period by period with modes 1 to 6, 12 in all, and the heading can be
    // changed to test the tolerance.
    static std::string good(float b2 = 90.0f) {
        std::string t;
        for (float p : {10.0f, 0.5f})
            for (int m = 1; m <= 6; ++m) t += rec(p, b2, m);
        return t;
    }
    // Channel 45 is closed first, so each RDRAO call opens the newly written file again instead of
    // reading on from an earlier case.
    int rdrao(const std::string& text) {
        write_file("run.rao", text);
        screen.str("");
        chan::close(45);
        int ierr = 0;
        RDRAO(ierr);
        return ierr;
    }
    // The first character of each message line, its leading blank, is removed so the messages can
    // be compared as plain text.
    std::vector<std::string> messages() {
        std::vector<std::string> v;
        std::istringstream in(screen.str());
        for (std::string l; std::getline(in, l);)
            if (!l.empty()) v.push_back(l.substr(1));
        return v;
    }
};

TEST_F(RaoTest, ChecksAgainstTheRun) {
    using V = std::vector<std::string>;
    std::string missing4 = good();
    // The first " 4 " belongs to the record for period 10, mode 4. Replacing it lists mode 3 twice
    // and leaves mode 4 out.
    missing4.replace(missing4.find(" 4 "), 3, " 3 ");
    const std::string HDR = "ZORVA RAO file\n";
    struct Case {
        const char* name;
        int numhdr;
        std::string text;
        int ierr;
        V msgs;
    };
    // For the heading, 90.0008 differs by about 9e-6 relative and passes, while 90.002 differs by
    // about 2.2e-5 and fails.
    const std::vector<Case> cases = {
        {"good", 0, good(), 0, {}},
        {"good with header", 1, HDR + good(), 0, {}},
        {"heading within the relative bound", 0, good(90.0008f), 0, {}},
        {"header missing", 1, good(), 1, {"NUMHDR=1 but no header line in .rao"}},
        {"header not expected", 0, HDR + good(), 1,
         {"Error reading first line of .rao", "NUMHDR=0 but header line is in .rao, or ",
          "Incorrect format of numeric data in .rao"}},
        {"short file", 0, good().substr(0, good().rfind(rec(0.5f, 90, 6))), 1, {".rao data insufficient"}},
        {"unreadable record", 0, rec(10, 90, 1) + "10 90 x 1 0 1 0\n", 1, {"Incorrect format of numeric data in .rao"}},
        {"heading off", 0, good(90.002f), 1, {"Wave heading inconsistent with POT, heading 1"}},
        {"period off", 0, good().replace(good().find("0.5 90 1"), 3, "0.6"), 1,
         {"period inconsistent with POT, period 2"}},
        {"unknown mode", 0, good().replace(good().find("10 90 2"), 7, "10 90 7"), 1,
         {"Mode inconsistent with POT, mode 7"}},
        {"mode given twice, one missing", 0, missing4, 1, {"Mode is missing in .RAO file, mode 4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cfg::NUMHDR = c.numhdr;
        EXPECT_EQ(rdrao(c.text), c.ierr);
        EXPECT_EQ(messages(), c.msgs);
        // On success the header, if any, has been consumed. The next group read must therefore be
        // period 10, mode 1.
        if (c.ierr == 0) {
            // Left at the first data record.
            float p = 0, b = 0, v[4];
            int m = 0;
            EXPECT_EQ(fread::read_group(45, {fread::R(p), fread::R(b), fread::I(m), fread::R(v, 4)}), 0);
            EXPECT_EQ(p, 10.0f);
            EXPECT_EQ(m, 1);
        }
    }
    // A small heading is compared absolutely: 0.5 read as 0.500004 passes.
    model::BETA(1) = 0.5f;
    cfg::NUMHDR = 0;
    EXPECT_EQ(rdrao(good(0.500004f)), 0);

    // With a mode list, the modes switched off are not expected.
    frc::MODE.allocate(12);
    frc::MODE.fill(1);
    frc::MODE(6) = 0;
    std::string five;
    for (float p : {10.0f, 0.5f})
        for (int m = 1; m <= 5; ++m) five += rec(p, 0.5f, m);
    EXPECT_EQ(rdrao(five), 0);
    EXPECT_EQ(messages(), V({"WARNING: External RAO file used with fixed modes"}));

    chan::close(45);
    // Once the file is removed, the open itself fails, so the run is refused before any record is
    // read.
    std::filesystem::remove("run.rao");
    int ierr = 0;
    RDRAO(ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(screen.str().find(".rao can not be opened"), std::string::npos);
}

}  // namespace
}  // namespace zorva::test
