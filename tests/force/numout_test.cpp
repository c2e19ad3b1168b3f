// Numeric output files: selection, names, header lines, the field-point
// list, refused name clashes, creation and write failures; the
// modulus-and-phase form.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "common/fmtwrite.hpp"
#include "common/messages.hpp"
#include "tests/force/forcefix.hpp"

namespace zorva {
namespace {

using test::ForceTest;

// Each case gives the complex input, its modulus, its phase in degrees and the rounded phase; for
// 3+4i that is 5, atan2(4,3) = 53.13 degrees and 53. The rounded phase goes to the nearest integer
// on both sides of zero: 179.6 gives 180, -0.6 gives -1 and 0.4 gives 0.
TEST(ModPha, ModulusPhaseAndRoundedPhase) {
    struct Case {
        cplx x;
        float mod, pha;
        int ipha;
    };
    const Case cases[] = {
        {{3e-12f, -1.0f}, 1.0f, -90.0f, -90},  // real part below 5e-12: +-90
        {{0.0f, 0.0f}, 0.0f, 90.0f, 90},       // zero: +90
        {{-4e-12f, 2.0f}, 2.0f, 90.0f, 90},
        {{3.0f, 4.0f}, 5.0f, 53.130102f, 53},
        {{-1.0f, 0.0f}, 1.0f, 180.0f, 180},
        {{-1.0f, 0.00698126f}, 1.0000244f, 179.6f, 180},    // 179.6 -> 180
        {{-1.0f, -0.00698126f}, 1.0000244f, -179.6f, -180},
        {{1.0f, -0.01047259f}, 1.0000548f, -0.6f, -1},       // -0.6 -> -1
        {{1.0f, 0.00698126f}, 1.0000244f, 0.4f, 0},
    };
    for (const auto& c : cases) {
        float m, p, xr, xi;
        int ip;
        // MODPHA hands back the modulus, the phase, both parts and the rounded phase through its
        // reference arguments, and the parts must come back exactly equal to the input's.
        MODPHA(c.x, m, p, xr, xi, ip);
        // The tolerance is relative, with 1e-12 added so that the zero-modulus case still has a
        // positive bound.
        EXPECT_NEAR(m, c.mod, 1e-5f * c.mod + 1e-12f);
        EXPECT_NEAR(p, c.pha, 2e-4f);
        EXPECT_EQ(ip, c.ipha) << c.pha;
        EXPECT_EQ(xr, c.x.real());
        EXPECT_EQ(xi, c.x.imag());
    }
    // A value that is not a number has no phase: the rounded phase is 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (cplx x : {cplx(nan, 1.0f), cplx(1.0f, nan), cplx(nan, nan)}) {
        float m, p, xr, xi;
        // Starting at -1 means a call that leaves the rounded phase unset fails the check below.
        int ip = -1;
        MODPHA(x, m, p, xr, xi, ip);
        EXPECT_TRUE(std::isnan(m));
        EXPECT_EQ(ip, 0);
    }
}

// The fixture names the report run1.out, so the numeric files take the stem run1. made() lists the
// files in the working folder that start with run1. or optn., sorted so they can be compared with
// a fixed expected list.
class NumOut : public ForceTest {
protected:
    void SetUp() override {
        ForceTest::SetUp();
        fnames::FILEOUT = "run1.out";
    }
    // Element k of the ten switches selects file k: with {0,1,0,0,1,0,0,0,1,0} the files are
    // run1.1, run1.4 and run1.8.
    static void opts(std::array<int, 10> o) { run::IOPTN = o; }
    static std::vector<std::string> made() {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator("."))
            if (e.path().filename().string().rfind("run1.", 0) == 0 || e.path().filename().string().rfind("optn.", 0) == 0)
                out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// The value of a switch picks the form. A 2 at element 1 makes no .1 file, yet a 2 at elements 4
// and 8 still does. Element 5 at 1 gives one pressure file and at 2 three velocity files. Element
// 7 at 1 adds the point list run1.fpt, element 6 at 2 does not, and NUMNAM 1 changes the stem to
// optn.
TEST_F(NumOut, SelectionAndNames) {
    using V = std::vector<std::string>;
    struct Case {
        const char* name;
        std::array<int, 10> ioptn;
        int numnam, ictrsurf;
        V files;
    };
    const std::vector<Case> cases = {
        {"run name", {0, 1, 0, 0, 1, 0, 0, 0, 1, 0}, 0, 0, {"run1.1", "run1.4", "run1.8"}},
        {"table names", {0, 1, 0, 0, 1, 0, 0, 0, 1, 0}, 1, 0, {"optn.1", "optn.4", "optn.8"}},
        {"option 1 = 2 makes nothing", {0, 2, 1, 1, 2, 0, 0, 0, 2, 0}, 0, 0, {"run1.2", "run1.3", "run1.4", "run1.8"}},
        {"body pressure only", {0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, 0, 0, {"run1.5p"}},
        {"body velocity only", {0, 0, 0, 0, 0, 2, 0, 0, 0, 0}, 0, 0, {"run1.5vx", "run1.5vy", "run1.5vz"}},
        {"field pressure 2: no point list", {0, 0, 0, 0, 0, 0, 2, 0, 0, 0}, 0, 0, {"run1.6"}},
        {"field velocity: point list", {0, 0, 0, 0, 0, 0, 0, 1, 0, 0}, 0, 0, {"run1.7x", "run1.7y", "run1.7z", "run1.fpt"}},
        {"no control surface: no 9c", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 0, 0, {"run1.9"}},
        {"control surface", {0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, 0, 1, {"run1.9", "run1.9c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case's files are removed so the listing shows only this call's files.
        for (const auto& f : made()) std::filesystem::remove(f);
        run::reset();
        fnames::FILEOUT = "run1.out";
        opts(c.ioptn);
        cfg::NUMNAM = c.numnam;
        cfg::ICTRSURF = c.ictrsurf;
        int ierr = -1;
        OPNUMOUT(ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(made(), c.files);
    }
    // The last case left ICTRSURF at 1, so it is put back to 0.
    cfg::ICTRSURF = 0;
}

// With NUMHDR 1 each file opens with a one-line header naming it. The field-point list then gives
// each point's number followed by its three coordinates.
TEST_F(NumOut, HeaderAndFieldPointList) {
    opts({0, 1, 0, 0, 0, 0, 1, 0, 0, 0});
    frc::NFIELD = 2;
    frc::XFIELD.allocate(3, 2);
    const float xf[6] = {1.5f, -2.0f, -3.25f, 10.0f, 0.0f, -0.5f};
    // The values are copied in storage order and the first three come out as point 1, so XFIELD
    // holds one point per column.
    std::copy(xf, xf + 6, frc::XFIELD.data());
    cfg::NUMHDR = 1;
    int ierr = 0;
    OPNUMOUT(ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(read_lines("run1.1"),
              std::vector<std::string>({" ZORVA Numeric Output -- Filename  run1.1                05-Mar-2024  09:07:03"}));
    EXPECT_EQ(read_lines("run1.fpt"),
              std::vector<std::string>({" ZORVA Numeric Output -- Filename  run1.fpt              05-Mar-2024  09:07:03",
                                        "         1  0.150000E+01 -0.200000E+01 -0.325000E+01",
                                        "         2  0.100000E+02  0.000000E+00 -0.500000E+00"}));
    // Without the header switch the files start empty.
    cfg::NUMHDR = 0;
    // A second open with the header off recreates run1.1 empty, replacing the header written
    // above.
    run::reset();
    opts({0, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    OPNUMOUT(ierr);
    EXPECT_EQ(read_file("run1.1"), "");
}

// Element 5 at 1 with ILOWHI 1 makes run1.5pb: a header, then 22 records of the run. For example,
// the patch's KU, KV, NU and NV (3, 2, 4, 5) appear in record 17, and the two headings 0 and 45
// appear in the last record.
TEST_F(NumOut, RunSummaryOfTheCoefficientFile) {
    test::ForceTest::model1({{{0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -1.0f}, 1.0f}}, {0.0f, 45.0f}, 8.0f, 0.06f,
                            {0, 0, 0, 0, 0, 1, 0, 0, 0, 0});
    fnames::FILEOUT = "run1.out";
    frc::NBETA0 = 2;
    cfg::ILOWHI = 1;
    model::NPATCHT = 1;
    for (auto* a : {&model::KU, &model::KV, &model::NU, &model::NV, &model::IBPTH, &model::IFSPAT}) a->allocate(1);
    model::KU(1) = 3;
    model::KV(1) = 2;
    model::NU(1) = 4;
    model::NV(1) = 5;
    model::IBPTH(1) = 1;
    model::IFSPAT(1) = 0;
    model::IBMOD.allocate(1);
    model::IBMOD(1) = 0;
    model::ULEN.allocate(1);
    model::ULEN(1) = 2.5f;
    cfg::XBODY.allocate(4, 1);
    cfg::XBODY.fill(0.0f);
    model::CSPHIB.allocate(2, 1);
    model::CSPHIB(1, 1) = 1.0f;
    model::CSPHIB(2, 1) = 0.0f;
    int ierr = 0;
    OPNUMOUT(ierr);
    ASSERT_EQ(ierr, 0);
    const auto rec = read_lines("run1.5pb");
    // Header (always), then 22 records.
    ASSERT_EQ(rec.size(), 23u);
    EXPECT_EQ(rec[0], " ZORVA Numeric Output -- Filename  run1.5pb              05-Mar-2024  09:07:03");
    EXPECT_EQ(rec[1], "           0           0");
    EXPECT_EQ(rec[2], "  2.50000000E+00");
    EXPECT_EQ(rec[17], "           3           2           4           5");
    EXPECT_EQ(rec[22], "  0.00000000E+00  4.50000000E+01");
    // fmt::list writes a complex value in parentheses, with both parts in E format to eight
    // decimals.
    EXPECT_EQ(fmt::list({cplx(1.0f, -2.0f)}), " (1.00000000E+00,-2.00000000E+00)");
}

// Only run1.1 is selected, so it is recreated empty, while run1.2 keeps its old content.
TEST_F(NumOut, SecondRunOverwritesOnlyItsFiles) {
    write_file("run1.1", "old\n");
    write_file("run1.2", "old\n");
    opts({0, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    int ierr = 0;
    OPNUMOUT(ierr);
    EXPECT_EQ(read_file("run1.1"), "");
    EXPECT_EQ(read_file("run1.2"), "old\n");
}

// Names longer than 20 characters are cut. A 21-character stem cuts .1 and .2 alike to
// abcdefghijklmnopqrst, and the 17-character stem cuts .5vx, .5vy and .5vz to the same .5v name,
// so both calls are refused. A report named like a numeric file it would make is refused too.
TEST_F(NumOut, LongReportNamesThatWouldShareAFileAreRefused) {
    struct Case {
        const char* out;
        std::array<int, 10> ioptn;
        int ierr;
    };
    const Case cases[] = {
        {"abcdefghijklmnopqrstu.out", {0, 1, 1, 0, 0, 0, 0, 0, 0, 0}, 1},  // both cut to 20 characters
        {"abcdefghijklmnopq.out", {0, 1, 1, 0, 0, 0, 0, 0, 0, 0}, 0},      // .1 and .2 still fit
        {"abcdefghijklmnopq.out", {0, 0, 0, 0, 0, 2, 0, 0, 0, 0}, 1},      // .5vx, .5vy, .5vz cut to .5v
        {"abcdefghijklmnopq.out", {0, 0, 0, 0, 0, 2, 0, 0, 0, 0}, 0},      // table names
        {"abcdefghijklmnopq.4", {0, 0, 0, 0, 1, 0, 0, 0, 0, 0}, 1},        // the report's own name
    };
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        run::reset();
        fnames::FILEOUT = c.out;
        opts(c.ioptn);
        // Only the fourth case, where k reaches 4, sets NUMNAM 1 and so gets the short optn. stem.
        cfg::NUMNAM = ++k == 4 ? 1 : 0;
        screen.str("");
        int ierr = 0;
        OPNUMOUT(ierr);
        EXPECT_EQ(ierr, c.ierr);
        if (c.ierr == 1) {
            EXPECT_TRUE(screen.str().find("numeric output files would share the name") != std::string::npos ||
                        screen.str().find("Numeric output file would overwrite the report abcdefghijklmnopq.4") !=
                            std::string::npos);
            // The refusal comes before any file is made, so neither cut name exists.
            EXPECT_FALSE(chan::exists("abcdefghijklmnopqrst"));
            EXPECT_FALSE(chan::exists("abcdefghijklmnopq.5v"));
        }
    }
}

// A folder named run1.4 makes creating that file fail. run1.1, made before it, exists, while
// run1.8, which comes after it, is never made. The message names that file's unit, 28.
TEST_F(NumOut, CreationFailureStopsAtThatFile) {
    std::filesystem::create_directory("run1.4");
    opts({0, 1, 0, 0, 1, 0, 0, 0, 1, 0});
    int ierr = 0;
    OPNUMOUT(ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_TRUE(chan::exists("run1.1"));
    EXPECT_FALSE(chan::exists("run1.8"));
    EXPECT_NE(screen.str().find(" Error opening numeric output file UNIT=28"), std::string::npos);
}

// A numeric file whose folder (held since the report's name was accepted)
// is exchanged for a link to another folder after its creation is not
// opened again there: the message names the folder and why.
TEST_F(NumOut, ReopenInASwappedFolderSaysWhy) {
    namespace fs = std::filesystem;
    fs::create_directory("res");
    fs::create_directory("other");
    write_file("other/run1.1", "the other project's\n");
    fnames::FILEOUT = "res/run1.out";
    // The report's folder is held here, before the numeric files are made in it.
    chan::hold_folder(fnames::FILEOUT);
    opts({0, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    chan::Staging staging;
    int ierr = 0;
    OPNUMOUT(ierr);
    ASSERT_EQ(ierr, 0);
    // res is moved away and replaced by a link to other, so reopening res/run1.1 would land in
    // other.
    fs::rename("res", "res.away");
    fs::create_directory_symlink("other", "res");
    screen.str("");
    OPNAPND(25, "res/run1.1", ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(screen.str().find(" Error opening numeric output file res/run1.1, UNIT=25\n"), std::string::npos);
    EXPECT_NE(screen.str().find(" Output file res/run1.1 cannot be replaced: its folder res is no longer the folder "
                                "that was there when its name was accepted (it has been renamed or replaced since; "
                                "res is now a symbolic link to other); no output is written in another folder's "
                                "place\n"),
              std::string::npos)
        << screen.str();
    EXPECT_EQ(read_file("other/run1.1"), "the other project's\n");
}

TEST_F(NumOut, WriterFailuresStopWithAMessage) {
    test::ForceTest::model1({{{0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -1.0f}, 1.0f}}, {0.0f}, 8.0f, 0.06f,
                            {0, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(chan::open(11, "run1.out", chan::Status::Replace), 0);
    // The numeric file has gone: the re-open fails.
    int ierr = 0;
    // No numeric file was made in this test, so OUTADMS cannot reopen run1.1 on unit 25 and sets
    // ierr to 1.
    OUTADMS(frc::AMAT, frc::BMAT, 8.0f, 11, 1, 25, "run1.1", 0, ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(screen.str().find(" Error opening numeric output file run1.1, UNIT=25"), std::string::npos);
    // A file whose writes fail.
    if (chan::exists("/dev/full")) {
        std::filesystem::create_symlink("/dev/full", "run1.1");
        ierr = 0;
        OUTADMS(frc::AMAT, frc::BMAT, 8.0f, 11, 1, 25, "run1.1", 0, ierr);
        EXPECT_EQ(ierr, 1);
        EXPECT_NE(screen.str().find(" Error writing output file run1.1, UNIT=25"), std::string::npos);
    }
}

}  // namespace
}  // namespace zorva
