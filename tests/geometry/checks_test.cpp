// Input consistency checks, the period conversion, the block layout of the
// solver and the mode list.  Reference values of the period conversion are
// computed here in double precision from the closed forms
// nu = 4 pi^2 L / (g T^2) and T = 2 pi / sqrt(g nu / L).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/geometry/modeltest.hpp"

namespace zorva::test {
namespace {

using namespace model;

// One CHKPOT case: set changes the shared baseline, and the five ints are passed to CHKPOT. ierr
// is the expected result, every listed message must appear on the screen, and an empty list means
// the screen stays empty. check receives the idiff and the tolerance that CHKPOT returned.
struct ChkCase {
    const char* what;
    std::function<void()> set;
    int irad, idiff, nbeta, imodfl, neqn;
    int ierr;
    std::vector<const char*> messages;  // each must appear
    std::function<void(int idiff, float tol)> check;
};

// CHKPOT chooses the solver tolerance, bounds MAXSCR and refuses bad switch combinations. The
// tolerance is the tight 1e-6 when every IRR is 0 and the loose 1e-4 once a body has IRR 1. With
// ISOLVE 0 and MAXSCR 2, MAXSCR drops to 1 for one unknown and stays 2 for 500; ISOLVE 1 sets it
// to the 500 unknowns, and ISOLVE 3 sets it to the block size, 167.
TEST_F(ModelTest, ChkpotRules) {
    auto none = [](int, float) {};
    const std::vector<ChkCase> cases = {
        {"all IRR 0: the tight tolerance", [] {}, 1, 1, 1, 0, 10, 0, {},
         [](int, float tol) { EXPECT_EQ(tol, 1.0E-6f); }},
        {"one body with IRR 1: the loose tolerance", [] { cfg::IRR(2) = 1; }, 1, 1, 1, 0, 10, 0, {},
         [](int, float tol) { EXPECT_EQ(tol, 1.0E-4f); }},
        {"ISOLVE = -1 with IDIFF = -1, ISOR = 0: only the wavemaker warning", [] { cfg::ISOLVE = -1; }, 1, -1, 1, 0,
         10, 0, {" Warning: ISOLVE=-1 is used only for wavemakers \n"}, none},
        {"ISOLVE = -1 with IDIFF = 1 and ISOR = 1", [] { cfg::ISOLVE = -1; cfg::ISOR = 1; }, 1, 1, 1, 0, 10, 1,
         {" Value of IDIFF is illegal : IDIFF=1\n", " Set IDIFF=-1 \n", " Value of ISOR is illegal : ISOR=1\n",
          " Set ISOR=0 \n"},
         none},
        {"ISOLVE < -1", [] { cfg::ISOLVE = -2; }, 1, 1, 1, 0, 10, 1,
         {" Value of ISOLVE is illegal In CONFIG file: ISOLVE=    -2\n"}, none},
        {"ISOLVE 0, MAXSCR 2, one unknown: MAXSCR 1", [] {}, 1, 1, 1, 0, 1, 0, {},
         [](int, float) { EXPECT_EQ(cfg::MAXSCR, 1); }},
        {"ISOLVE 0, MAXSCR 2, 500 unknowns: MAXSCR stays", [] {}, 1, 1, 1, 0, 500, 0, {},
         [](int, float) { EXPECT_EQ(cfg::MAXSCR, 2); }},
        {"ISOLVE 1: MAXSCR = NEQN", [] { cfg::ISOLVE = 1; }, 1, 1, 1, 0, 500, 0, {},
         [](int, float) { EXPECT_EQ(cfg::MAXSCR, 500); }},
        {"ISOLVE 3: MAXSCR = block size", [] { cfg::ISOLVE = 3; NBLKSZ = 167; }, 1, 1, 1, 0, 500, 0, {},
         [](int, float) { EXPECT_EQ(cfg::MAXSCR, 167); }},
        {"every rule is checked: symmetry and IQUAD together", [] { ISX = 2; cfg::IQUAD = 2; }, 1, 1, 1, 0, 10, 1,
         {" Value of a symmetry index is illegal\n", " Value of IQUAD index is illegal \n"}, none},
        {"IMODFL = -1, every mode fixed and IRAD = 0: no mode error", [] { IMODE.fill(0); }, 0, 1, 1, -1, 10, 0,
         {}, none},
        {"IRAD = 1, IDIFF = 0, every mode fixed", [] { IMODE.fill(0); }, 1, 0, 1, 0, 10, 1,
         {" Error return: IDIFF=0 and all mode indices IMODE(I)=0\n"},
         [](int, float) {}},
        {"IRAD = 0 and every mode fixed", [] { IMODE.fill(0); }, 0, 1, 1, 0, 10, 1,
         {" IRAD=0 and all mode indices IMODE(I)=0\n"}, none},
        {"both problems off", [] {}, -1, -1, 1, 0, 10, 1, {" Error return: both IRAD=-1 and IDIFF=-1\n"}, none},
        {"no headings for diffraction", [] {}, 1, 0, 0, 0, 10, 1,
         {" No wave headings specified for diffraction problem\n"}, none},
        {"IRR 2 and 2 in the higher-order method: one message",
         [] {
             // Two bodies with IRR 2 under ILOWHI 1 still give the IRR message only once, which is
             // checked below.
             cfg::ILOWHI = 1;
             cfg::IRR(1) = 2;
             cfg::IRR(2) = 2;
             cfg::ILOG = 1;
             cfg::IDIAG = 1;
         },
         1, 1, 1, 0, 10, 1, {" IRR = 2 is illegal with ILOWHI=1 \n", " Warning: IDIAG is ignored with ILOWHI=1 \n"},
         [](int, float) { EXPECT_EQ(cfg::MAXSCR, 10); }},
        {"IRR above 3", [] { cfg::IRR(1) = 4; }, 1, 1, 1, 0, 10, 1, {" IRR > 3 is illegal  \n"}, none},
        {"low-order dipoles with ISCATT 0: ISCATT becomes 1", [] { cfg::IDIPOLE = 1; }, 1, 1, 1, 0, 10, 0,
         {" WARNING: ISCATT=0 may be inaccurate for DIPOLE PANELS\n", "          ISCATT is set to ISCATT=1 \n"},
         [](int, float) { EXPECT_EQ(cfg::ISCATT, 1); }},
        {"switches out of their ranges: every one named",
         [] {
             // Both out-of-range switches must be named, so the check does not stop at the first
             // one.
             cfg::ISCATT = 2;
             cfg::IBODY_WAVEMAKER = -1;
         },
         1, 1, 1, 0, 10, 1,
         {" Value of ISCATT is illegal In CONFIG file: ISCATT=2\n",
          " Value of IBODY_WAVEMAKER is illegal In CONFIG file: IBODY_WAVEMAKER=    -1\n"},
         none},
        {"wavemaker body beyond the bodies", [] { cfg::IBODY_WAVEMAKER = 3; }, 1, -1, 1, 0, 10, 1,
         {" Value of IBODY_WAVEMAKER is illegal In CONFIG file: IBODY_WAVEMAKER=3\n"}, none},
        {"wavemaker body beyond the bodies, with diffraction: nothing reset after the refusal",
         [] { cfg::IBODY_WAVEMAKER = 3; }, 1, 1, 1, 0, 10, 1,
         {" Value of IBODY_WAVEMAKER is illegal In CONFIG file: IBODY_WAVEMAKER=3\n"},
         [this](int idiff, float) {
             // The refusal leaves idiff at 1, and the screen holds nothing but the refusal
             // message, so no wavemaker reset followed it.
             EXPECT_EQ(idiff, 1);
             EXPECT_EQ(screen.str(), "\n Value of IBODY_WAVEMAKER is illegal In CONFIG file: IBODY_WAVEMAKER=3\n\n");
         }},
        {"dipoles with ISOR 1", [] { cfg::IDIPOLE = 1; cfg::ISOR = 1; }, 1, 1, 1, 0, 10, 1,
         {" Set ISOR=0 if dipole panels are used in GDF\n"}, none},
        {"wavemaker bodies after a physical one: IDIFF reset",
         [] {
             // With NBODY 2 above IBODY_WAVEMAKER 1 the check warns about body order and resets
             // IDIFF to -1, yet ierr stays 0.
             cfg::IBODY_WAVEMAKER = 1;
         },
         1, 1, 1, 0, 10, 0,
         {" IDIFF=-1 reset for wavetank \n", " WARNING: NBODY>IBODYW.  Check that physical \n",
          "          bodies precede wavemakers\n"},
         [](int idiff, float) { EXPECT_EQ(idiff, -1); }},
        // The wavemaker's rigid modes are off (the mode list leaves them 0):
        // with its diffraction problem reset, nothing is left to solve.
        {"wavemaker bodies only, no generalized mode, IDIFF reset: nothing to solve",
         [] {
             cfg::IBODY_WAVEMAKER = 1;
             IMODE.fill(0);
         },
         1, 1, 1, 0, 10, 1,
         {" IDIFF=-1 reset for wavetank \n",
          " Error: no mode to solve and no diffraction problem, wavemaker body N=1\n",
          "        the motion of a wavemaker body is given as generalized modes (NEWMDS), with IRAD=0 or 1\n"},
         [](int idiff, float) { EXPECT_EQ(idiff, -1); }},
        {"wavemaker body 2 without generalized modes, IDIFF -1 as read: nothing to solve",
         [] {
             cfg::IBODY_WAVEMAKER = 2;
             IMODE.fill(0);
         },
         1, -1, 0, 0, 10, 1, {" Error: no mode to solve and no diffraction problem, wavemaker body N=2\n"}, none},
        {"diffraction only, reset for the wavemaker: nothing to solve", [] { cfg::IBODY_WAVEMAKER = 2; }, -1, 1, 1,
         0, 10, 1, {" Error: no mode to solve and no diffraction problem, wavemaker body N=2\n"}, none},
        {"wavemaker with a generalized mode",
         [] {
             cfg::IBODY_WAVEMAKER = 2;
             IMODE.fill(0);
             // Freeing mode 12 leaves a mode to solve, so the call succeeds with IRAD 0 and IDIFF
             // -1.
             IMODE(12) = 1;
         },
         0, -1, 0, 0, 10, 0, {}, none},
        {"wavemaker bodies only, extra modes not yet known: no mode error",
         [] {
             cfg::IBODY_WAVEMAKER = 1;
             // With IMODFL -1 the absent modes are not an error, and only the body-order warning
             // is printed.
             IMODE.fill(0);
         },
         1, -1, 0, -1, 10, 0, {" WARNING: NBODY>IBODYW.  Check that physical \n"}, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from fresh() and the same baseline: two bodies and twelve free modes.
        fresh();
        cfg::NBODY = 2;
        cfg::IRR.allocate(2);
        NMODT = 12;
        IMODE.allocate(12);
        // This sets modes 1 to 6 for each body: m = 7 gives 1 and m = 12 gives 6.
        for (int m = 1; m <= 12; ++m) IMODE(m) = (m - 1) % 6 + 1;
        c.set();
        // idiff is a copy that CHKPOT may change, as the wavemaker cases reset it to -1. ierr
        // starts at -1 so that success must be written by the call.
        int idiff = c.idiff, ierr = -1;
        float tol = 0.f;
        // 1.0E-6 and 1.0E-4 are the tight and loose tolerances that tol is chosen from.
        CHKPOT(c.irad, idiff, 3, c.nbeta, c.imodfl, c.neqn, 1.0E-6f, 1.0E-4f, tol, ierr);
        EXPECT_EQ(ierr, c.ierr) << screen.str();
        for (const char* m : c.messages) EXPECT_TRUE(said(m)) << m << "\n" << screen.str();
        if (c.messages.empty()) {
            EXPECT_EQ(screen.str(), "");
        }
        const std::string all = screen.str();
        // For the case named one message, the first and last positions of the IRR text must agree,
        // which shows it was printed once.
        if (std::string(c.what).find("one message") != std::string::npos) {
            EXPECT_EQ(all.find("IRR = 2 is illegal"), all.rfind("IRR = 2 is illegal"));
        }
        c.check(idiff, tol);
    }
}

// Per-body keys of the configuration for bodies beyond those of the model
// are warned of by the checks, naming the line; the run goes on.
TEST_F(ModelTest, ChkpotWarnsOfKeysForBodiesBeyondTheModel) {
    copy_example("twoboxes");
    write_file("twoboxes.cfg", "ILOWHI=0\nXTRIM(2) = 0 0 0\nNEWMDS(4) = 0\nXTRIM(3) = 0 0 1\n");
    ASSERT_EQ(getip(), 0) << screen.str();
    ASSERT_EQ(cfg::NBODY, 2);
    // The output from reading the input is cleared, so only CHKPOT's warnings are compared.
    screen.str("");
    int idiff = IDIFF, ierr = -1;
    float tol = 0.f;
    CHKPOT(IRAD, idiff, NPER, NBETA, IMODFL, NEQN, 1.0E-6f, 1.0E-4f, tol, ierr);
    EXPECT_EQ(ierr, 0) << screen.str();
    EXPECT_EQ(screen.str(),
              "\n  WARNING: keyword NEWMDS(4) in line 3 of configuration file twoboxes.cfg ignored: the run has 2 "
              "bodies\n"
              "\n  WARNING: keyword XTRIM(3) in line 4 of configuration file twoboxes.cfg ignored: the run has 2 "
              "bodies\n");
}

TEST_F(ModelTest, PeriodConversion) {
    struct Case {
        const char* what;
        int iperio;
        float hbot, ulen;
        float p;
        float per, nu;  // expected (nu < -0.5: infinite; per = 0: zero period)
        int iperfl;
    };
    const double g = 9.80665, pi = M_PI;
    auto nu_of = [&](double T, double L) { return static_cast<float>(4 * pi * pi * L / (g * T * T)); };
    auto T_of = [&](double nu, double L) { return static_cast<float>(2 * pi / std::sqrt(g * nu / L)); };
    const Case cases[] = {
        {"period in seconds", 1, 0, 1, 4.f, 4.f, nu_of(4, 1), 0},
        {"period with a length scale of 2", 1, 0, 2, 6.f, 6.f, nu_of(6, 2), 0},
        {"radian frequency", 2, 0, 1, static_cast<float>(2 * pi / 4), 4.f, nu_of(4, 1), 0},
        {"infinite-depth wavenumber", 3, 0, 1, 0.5f, T_of(0.5, 1), 0.5f, 0},
        {"finite-depth wavenumber, depth 2", 4, 2, 1, 1.f, T_of(std::tanh(2.0), 1),
         static_cast<float>(std::tanh(2.0)), 0},
        {"IPERIO 4 in infinite depth: nu L", 4, 0, 1, 1.f, T_of(1, 1), 1.f, 0},
        {"zero period", 2, 0, 1, 0.5e-6f, 0.f, 0.f, 2},
        {"negative: infinite period", 1, 0, 1, -3.f, -1.f, -1.f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        cfg::IPERIO = c.iperio;
        HBOT = c.hbot;
        ULEN.allocate(1);
        ULEN(1) = c.ulen;
        ULENI = 1.f / c.ulen;
        GRAV = 9.80665f;
        NPER = 1;
        PER.allocate(1);
        WNUMNU.allocate(1);
        IPERFL.allocate(1);
        // A radian frequency of 0.5e-6 counts as a zero period: PER and nu become 0, IPERFL 2 and
        // IPERSPC 1. A negative period becomes -1 for both, with IPERFL 1.
        PER(1) = c.p;
        PERCONV();
        // The bound is relative, so the expected zeros of the zero-period case must match exactly.
        EXPECT_NEAR(PER(1), c.per, 2e-6f * std::fabs(c.per));
        EXPECT_NEAR(WNUMNU(1), c.nu, 2e-6f * std::fabs(c.nu));
        EXPECT_EQ(IPERFL(1), c.iperfl);
        EXPECT_EQ(IPERSPC, c.iperfl == 2 ? 1 : 0);
        // A positive depth is divided by ULEN, giving 2 / 1 = 2 in the depth case, while a zero
        // depth becomes -1.
        EXPECT_EQ(HBOT, c.hbot > 0 ? c.hbot / c.ulen : -1.f);
    }
}

// ISOLVE is the number of blocks for NEQN = 10 unknowns, and the block size is ceil(10 / ISOLVE).
// So 4 blocks give size 3 and a last block of 1, and 3 blocks give 4, 4 and 2. Asking for 7 blocks
// gives size 2, which needs only 5 blocks, so ISOLVE is reset to 5 with a warning. Ten or more
// blocks give size 1 and ISOLVE 0, and ISOLVE 1 leaves NBLKSZ at 0.
TEST_F(ModelTest, BlockLayout) {
    struct Case {
        int neqn, isolve;
        int nblksz, isolve_out, nblklast;
        const char* warning;
    };
    const Case cases[] = {
        {10, 4, 3, 4, 1, ""},
        {10, 3, 4, 3, 2, ""},
        {10, 5, 2, 5, 2, ""},
        {10, 7, 2, 5, 2, " WARNING: Number of blocks is reset to 5\n"},
        {10, 10, 1, 0, 0, " WARNING: Block size = 1 ; ISOLVE is reset to =\n"},
        {10, 12, 1, 0, 0, " WARNING: Block size = 1 ; ISOLVE is reset to =\n"},
        {80, 2147483647, 1, 0, 0, " WARNING: Block size = 1 ; ISOLVE is reset to =\n"},  // no wrap-around
        {10, 1, 0, 1, 0, ""},  // one block: no layout
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.isolve);
        fresh();
        NEQN = c.neqn;
        cfg::ISOLVE = c.isolve;
        BLKLAYOUT();
        EXPECT_EQ(NBLKSZ, c.nblksz);
        EXPECT_EQ(cfg::ISOLVE, c.isolve_out);
        // The last block's size is checked only where blocks hold more than one unknown.
        if (c.nblksz > 1) {
            EXPECT_EQ(NBLKLAST, c.nblklast);
        }
        // An empty warning means the screen must stay empty.
        if (*c.warning) {
            EXPECT_TRUE(said(c.warning)) << screen.str();
        } else {
            EXPECT_EQ(screen.str(), "");
        }
    }
}

// ALLMODE builds IMODE from IMODERB, six switches per body, followed by each body's NEWMDS
// generalized modes. A free mode holds its rigid-mode number, or 1 for a generalized mode, and a
// fixed mode holds 0. With NEWMDS {2, 0} and body 2 as the wavemaker, NMODT is 6 + 2 + 6 = 14, and
// body 2's rigid modes are left at 0 with a warning.
TEST_F(ModelTest, ModeList) {
    struct Case {
        const char* what;
        std::vector<int> moderb;
        std::vector<int> newmds;
        int irad, idiff, wavemaker;
        std::vector<int> imode;
        int irad_out, idiff_out, ierr;
        bool warns = false;  // rigid modes asked for the wavemaker body 2
    };
    const Case cases[] = {
        {"all ones with IRAD = IDIFF = 0", {1, 1, 1, 1, 1, 1}, {0}, 0, 0, 0, {1, 2, 3, 4, 5, 6}, 1, 1, 0},
        {"some modes", {1, 0, 1, 0, 1, 0}, {0}, 0, 1, 0, {1, 0, 3, 0, 5, 0}, 0, 1, 0},
        {"IRAD = 1 frees every mode", {0, 0, 0, 0, 0, 0}, {0}, 1, 0, 0, {1, 2, 3, 4, 5, 6}, 1, 0, 0},
        {"IRAD = -1 with IDIFF = 1", {0, 0, 1, 0, 0, 0}, {0}, -1, 1, 0, {1, 2, 3, 4, 5, 6}, -1, 1, 0},
        {"generalized modes and a wavemaker second body",
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
         {2, 0},
         0,
         0,
         2,
         {1, 2, 3, 4, 5, 6, 1, 1, 0, 0, 0, 0, 0, 0},
         1,
         1,
         0,
         true},
        {"IRAD = 1 asks rigid modes of the wavemaker", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 1}, 1, -1, 2,
         {1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0, 1}, 1, -1, 0, true},
        {"one MODE index 1 of the wavemaker", {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0}, {0, 1}, 0, -1, 2,
         {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 0, -1, 0, true},
        {"wavemaker given by its generalized mode only", {1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0}, {0, 1}, 0, -1, 2,
         {1, 0, 3, 0, 5, 0, 0, 0, 0, 0, 0, 0, 1}, 0, -1, 0},
        {"illegal index", {1, 2, 0, 0, 0, 0}, {0}, 0, 1, 0, {}, 0, 1, 1},
        // The largest integer a file can hold is refused, not summed.
        {"huge index", {2147483647, 1, 1, 1, 1, 1}, {0}, 0, 1, 0, {}, 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        // Every per-body array is sized from the number of NEWMDS entries.
        const int nb = static_cast<int>(c.newmds.size());
        cfg::NBODY = nb;
        cfg::NEWMDS.allocate(nb);
        for (int ib = 1; ib <= nb; ++ib) cfg::NEWMDS(ib) = c.newmds[static_cast<std::size_t>(ib - 1)];
        cfg::IBODY_WAVEMAKER = c.wavemaker;
        IMODERB.allocate(6 * nb);
        for (int i = 1; i <= 6 * nb; ++i) IMODERB(i) = c.moderb[static_cast<std::size_t>(i - 1)];
        int irad = c.irad, idiff = c.idiff, ierr = -1;
        // irad and idiff are passed in and come back out: with both at 0 and every mode switched
        // on, both return as 1.
        ALLMODE(irad, idiff, ierr);
        EXPECT_EQ(ierr, c.ierr);
        if (ierr != 0) {
            // Both refused indices, 2 and the largest int, name body 1 and leave nothing else to
            // check.
            EXPECT_TRUE(said(" Value of MODE index is illegal for body N=1\n")) << screen.str();
            continue;
        }
        ASSERT_EQ(NMODT, static_cast<int>(c.imode.size()));
        for (int m = 1; m <= NMODT; ++m) EXPECT_EQ(IMODE(m), c.imode[static_cast<std::size_t>(m - 1)]) << m;
        // IBMOD of the second body is the offset of its first mode: 6 rigid modes plus body 1's
        // generalized modes, giving 8 for NEWMDS {2, 0}. With one body it is 0.
        EXPECT_EQ(IBMOD(nb), nb == 2 ? 6 + c.newmds[0] : 0);
        EXPECT_EQ(irad, c.irad_out);
        EXPECT_EQ(idiff, c.idiff_out);
        // ALLMODE releases IMODERB once IMODE is built.
        EXPECT_FALSE(IMODERB.allocated());
        EXPECT_EQ(said(" Warning: rigid modes (IRAD=1 or MODE 1) are not used for wavemaker body N=2\n"), c.warns)
            << screen.str();
    }
}

}  // namespace
}  // namespace zorva::test
