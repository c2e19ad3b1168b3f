// The output option checks as a table: run and options in, messages,
// status and options out.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "common/channels.hpp"
#include "p2f/forceprep.hpp"
#include "tests/p2f/p2fmodel.hpp"
#include "tests/support/testdir.hpp"

namespace zorva::test {
namespace {

using V = std::vector<std::string>;
using Opt = std::array<int, 10>;

struct Case {
    const char* name;
    Opt in;
    // Applied after default_run and before the options are set. It can therefore change any global
    // that default_run fills.
    std::function<void()> run;  // changes to the default run
    // The status CHKOPT must return: 0 for the rows that only warn or reset, 1 for the rows that
    // refuse something.
    int ierr;
    // The expected non-empty screen lines, in order. Each line has its first printed character
    // removed before the comparison.
    V msgs;
    // Left all zero, the check expects IOPTN to come out equal to in. Rows where CHKOPT resets
    // options give the full result here.
    Opt out;  // {} : as in
};

// The fixture adds nothing to TempDirTest; every case lives in the Table test.
class ChkoptTest : public TempDirTest {};

// Default run: one low-order body of two panels, source formulation,
// radiation and diffraction, two headings, infinite depth, one field point.
void default_run() {
    // Clears every global first, so nothing set by an earlier row reaches the next one.
    reset_all();
    cfg::NBODY = 1;
    model::IRAD = 1;
    model::IDIFF = 1;
    model::NBETA = 2;
    // A negative HBOT is the infinite depth of the default run. The "depth 0 is infinite" row
    // shows that 0 is taken the same way.
    model::HBOT = -1.0f;
    cfg::ISOR = 1;
    cfg::ISOLVE = 1;
    cfg::ILOWHI = 0;
    sym::NSYMC = sym::NSYMF = 1;
    model::ULEN.allocate(1);
    // Field depths are divided by this length: XFIELD(3, 1) = -1 gives z = -0.5.
    model::ULEN(1) = 2.0f;
    cfg::NEWMDS.allocate(1);
    // Both default panels belong to body 1, so per-panel flags such as IPFLAG(2) are read as body
    // 1's unless a row changes NPANB.
    model::NPANB.allocate(1);
    model::NPANB(1) = 2;
    pnl::IPFLAG.allocate(2);
    frc::NFIELD = 1;
    frc::XFIELD.allocate(3, 1);
    frc::XFIELD(3, 1) = -1.0f;
    frc::IFPTANK.allocate(1);
    // The messages that start "Error in force control file" quote this name.
    fnames::FILEFRC = "box.frc";
}

// Field points (x, y, z) for the wall cases.
void points(std::vector<std::array<float, 3>> x) {
    // Resizes NFIELD, XFIELD and IFPTANK together, so they always agree. Any tank flag must be set
    // after this call, as the wall y = 0 row does.
    frc::NFIELD = static_cast<int>(x.size());
    frc::XFIELD.allocate(3, frc::NFIELD);
    frc::IFPTANK.allocate(frc::NFIELD);
    // XFIELD is indexed from 1 while x is indexed from 0, hence the n - 1 and c - 1.
    for (int n = 1; n <= frc::NFIELD; ++n)
        for (int c = 1; c <= 3; ++c) frc::XFIELD(c, n) = x[static_cast<std::size_t>(n - 1)][static_cast<std::size_t>(c - 1)];
}

// The two low-order panels of the default run at (x, y, -0.5) (global,
// nondimensional) with the inward normal (nx, ny, 0).
void panels(float x, float y, float nx, float ny) {
    pnl::PCENT.allocate(3, 2);
    pnl::PAXES.allocate(3, 3, 2);
    for (int g = 1; g <= 2; ++g) {
        pnl::PCENT(1, g) = x;
        // The second panel sits 1 further along y than the first, so both lie on the same side of
        // a wall x = 0.
        pnl::PCENT(2, g) = y + static_cast<float>(g - 1);
        pnl::PCENT(3, g) = -0.5f;
        // Only the x and y parts of the third axis are written, giving the in-plane normal the
        // wall cases need.
        pnl::PAXES(3, 1, g) = nx;
        pnl::PAXES(3, 2, g) = ny;
    }
}

TEST_F(ChkoptTest, Table) {
    // Builds a change that replaces the field points by points whose depths only are given. The
    // messages show their x and y as 0, e.g. "(0, 0, 1)".
    auto field = [](std::vector<float> z) {
        return [z] {
            frc::NFIELD = static_cast<int>(z.size());
            frc::XFIELD.allocate(3, frc::NFIELD);
            frc::IFPTANK.allocate(frc::NFIELD);
            for (int n = 1; n <= frc::NFIELD; ++n) frc::XFIELD(3, n) = z[static_cast<std::size_t>(n - 1)];
        };
    };
    // The change for rows that keep the default run as it is.
    auto none = [] {};
    // The rows run in order within the one test. Every row starts from a fresh default run, so
    // their order does not matter.
    const std::vector<Case> cases = {
        {"accepted", {0, 1, 1, 1, 1, 3, 1, 1, 1, 1}, none, 0, {}, {}},
        {"only a mode list for option 4", {0, 0, 0, 0, -1, 0, 0, 0, 0, 0}, none, 1,
         {" All option indices IOPTN = 0"}, {}},
        {"ranges: -3 accepted, -4 refused", {0, 2, 0, 0, -4, 4, 3, 0, 0, 3}, none, 1,
         {" Illegal option index IOPTN(I), I=1", " Illegal option index IOPTN(I), I=4",
          " Illegal option index IOPTN(I), I=5", " Illegal option index IOPTN(I), I=6",
          " Illegal option index IOPTN(I), I=9"},
         {}},
        {"negative control-surface switch refused", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, [] { cfg::ICTRSURF = -1; }, 1,
         {" Illegal value of ICTRSURF =     -1"}, {}},
        {"mode list -3 accepted", {0, 1, 0, 0, -3, 0, 0, 0, 0, 0}, none, 0, {}, {}},
        {"largest integers refused, not summed", {0, 2147483647, 0, 0, 0, 2147483647, 0, 0, 0, 0}, none, 1,
         {" Illegal option index IOPTN(I), I=1", " Illegal option index IOPTN(I), I=5"}, {}},
        {"option 2 without radiation or headings", {0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
         [] { model::IRAD = -1; model::NBETA = 0; }, 1,
         {" Option 2 inconsistent with value of IRAD", " Option 2 inconsistent with NBETA",
          "Error in force control file box.frc: option 2 = 1 gives the Haskind exciting forces at the wave headings of "
          "the POTEN run, and it has none (NBETA = 0): set option 2 to 0, or give the headings"},
         {}},
        {"option 2, no headings, wavemaker modes", {0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
         [] { model::IRAD = -1; model::NBETA = 0; frc::NMODWM = 6; }, 1,
         {" Option 2 inconsistent with value of IRAD"}, {}},
        {"option 3 without headings even with wavemaker modes", {0, 0, 0, 1, 0, 0, 0, 0, 0, 0},
         [] { model::NBETA = 0; frc::NMODWM = 6; }, 1, {" Option 3 inconsistent with NBETA"}, {}},
        {"options 1, 3, 4 against the switches", {0, 1, 0, 1, 1, 0, 0, 0, 0, 0},
         [] { model::IRAD = -1; model::IDIFF = -1; }, 1,
         {" Option 1 inconsistent with value of IRAD", " Option 3 inconsistent with value of IDIFF",
          " Option 4 inconsistent with value of IRAD"},
         {}},
        {"option 4 = 2 never meets the heading test", {0, 0, 0, 0, 2, 0, 0, 0, 0, 0},
         [] { model::NBETA = 0; model::IDIFF = -1; }, 1, {" Option 4 inconsistent with value of IDIFF"}, {}},
        {"option 4 = 1 without headings", {0, 0, 0, 0, 1, 0, 0, 0, 0, 0}, [] { model::NBETA = 0; }, 1,
         {" Option 4 inconsistent with NBETA",
          "Error in force control file box.frc: option 4 = 1 gives the motions from the Haskind exciting forces at the "
          "wave headings of the POTEN run, and it has none (NBETA = 0): set option 4 to 0, or give the headings"},
         {}},
        {"option 4 = 1 without headings, wavemakers from body 2 without modes", {0, 0, 0, 0, 1, 0, 0, 0, 0, 0},
         [] {
             // With no headings, the message names the wavemaker bodies from IBODY_WAVEMAKER = 2
             // onward, out of the three bodies.
             model::NBETA = 0;
             cfg::IBODY_WAVEMAKER = 2;
             cfg::NBODY = 3;
         },
         1,
         {" Option 4 inconsistent with NBETA",
          "Error in force control file box.frc: option 4 = 1 gives the motions from the Haskind exciting forces at the "
          "wave headings of the POTEN run, and it has none (NBETA = 0) and no mode of its wavemaker bodies "
          "(IBODY_WAVEMAKER = 2: no generalized mode NEWMDS of body N=2 or after is solved) to take their place: set "
          "option 4 to 0, or give the headings or the wavemaker's modes"},
         {}},
        {"non-physical IDIFF", {0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, [] { model::IDIFF = 0; sym::NSYMF = 2; }, 0,
         {" Warning : Non-physical setting of IDIFF for IOPTN(5:9) ", "           See User Manual Section 10.1 "},
         {}},
        {"field options without points", {0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, [] { frc::NFIELD = 0; }, 1,
         {"Options 6 or 7 require NFIELD greater than zero"}, {}},
        {"momentum drift with a wall", {0, 0, 0, 0, 0, 0, 0, 0, 1, 0}, [] { model::ISY = -1; }, 1,
         {" Momentum drift forces cannot be evaluated with walls"}, {}},
        {"potential formulation refuses the velocity options", {0, 0, 0, 0, 0, 2, 2, 2, 0, 1},
         [] { cfg::ISOR = 0; }, 1,
         {"Velocity on body requires source method with ISOR=1", "IOPTN(6)=2 requires source method with ISOR=1",
          "IOPTN(7)=2 requires source method with ISOR=1", "IOPTN(9) > 0 requires source method with ISOR=1"},
         {}},
        {"pressure drift warnings per body", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
         [] {
             // Two bodies with one panel each put panel 2 on body 2. So IPFLAG(2) = 1 warns for
             // body 2, while NEWMDS(1) = 1 warns for body 1.
             cfg::NBODY = 2;
             cfg::NEWMDS.allocate(2);
             cfg::NEWMDS(1) = 1;
             model::NPANB.allocate(2);
             model::NPANB(1) = 1;
             model::NPANB(2) = 1;
             pnl::IPFLAG(2) = 1;
             // Dipole patches add a third warning. All three are warnings, so the status stays 0.
             cfg::IDIPOLE = 1;
         },
         0,
         {"Warning:pressure mean force skipped due to NEWMDS>0 for body=1",
          "Warning:pressure mean force skipped due to IFSPAT=1 on body=2",
          "Warning:Pressure mean force not physical with dipole patches"},
         {}},
        {"higher-order interior free-surface patch", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
         [] {
             cfg::ILOWHI = 1;
             // Body 1 owns patches 1 and 2, starting at IPSTART(1) = 1. The free-surface flag on
             // patch 2 is therefore reported as body 1's.
             model::IPSTART.allocate(1);
             model::IPSTART(1) = 1;
             model::NPATCHB.allocate(1);
             model::NPATCHB(1) = 2;
             model::IFSPAT.allocate(2);
             model::IFSPAT(2) = 1;
         },
         0, {"Warning:pressure mean force skipped due to IFSPAT=1 on body=1"}, {}},
        // Depth value z = XFIELD(3) / ULEN(1), ULEN(1) = 2.
        {"field point on the bound is accepted", {0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, field({2.0e-4f}), 0, {}, {}},
        {"two bad field points", {0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, field({1.0f, -1.0f, 0.5f}), 1,
         {" Field point above free surface, N=1", "Error in force control file box.frc: field point N=1 (0, 0, 1) lies 1 "
          "above the free surface z = 0", " Field point above free surface, N=3",
          "Error in force control file box.frc: field point N=3 (0, 0, 0.5) lies 0.5 above the free surface z = 0"},
         {}},
        {"finite depth 10: -10.00005 accepted, -10.001 refused", {0, 0, 0, 0, 0, 0, 0, 1, 0, 0},
         [&] {
             // Calls the built change at once. Nondimensional depths are -10.00005, 0.00005 below
             // the bottom and accepted, and -10.001, refused. The message scales the depth by
             // ULEN: HBOT = 20 and 0.002.
             field({-20.0001f, -20.002f})();
             model::HBOT = 10.0f;
         },
         1,
         {" Field point below bottom, N=2", "Error in force control file box.frc: field point N=2 (0, 0, -20.002) lies "
          "0.002 below the bottom (water depth HBOT = 20)"},
         {}},
        {"depth 0 is infinite", {0, 0, 0, 0, 0, 0, 0, 1, 0, 0},
         [&] {
             // -1e6 / 2 is far below any finite bottom, yet it is accepted because HBOT = 0 means
             // infinite depth.
             field({-1.0e6f})();
             model::HBOT = 0.0f;
         },
         0, {}, {}},
        {"field point in a tank", {0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
         [&] {
             // The point is at z = -0.4 / 2 = -0.2 and the tank surface at -0.5, so it is 0.3
             // above it. Times ULEN = 2, that is the 0.6 in the expected message.
             field({-0.4f})();
             frc::IFPTANK(1) = 1;
             cfg::NTANKS = 1;
             cfg::ZTANKFS.allocate(1);
             cfg::ZTANKFS(1) = -0.5f;
             cfg::ITANKB.allocate(1);
             cfg::ITANKB(1) = 1;
             // The tank is in body 1, and the body's XBODY entries are left as allocated.
             cfg::XBODY.allocate(4, 1);
         },
         1,
         {" Field point above free surface, N=1",
          "Error in force control file box.frc: field point N=1 (0, 0, -0.4) lies 0.6 above the free surface of tank 1"},
         {}},
        // Walls, ULEN(1) = 2: a point behind the wall farther than 1e-4 x
        // ULEN is refused, one on the wall or within that is accepted.
        {"behind the wall x = 0, bodies at x > 0", {0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
         [] {
             model::ISX = -1;
             panels(1.5f, 0.0f, 1.0f, 0.0f);
             // Points 2 and 3 are on the wall or within 2e-4 of it and are accepted. Point 4, at
             // -3e-4, is refused. Point 5 is on the fluid side. The message for each refused point
             // mirrors it across x = 0.
             points({{-1.0f, 0.0f, -0.25f}, {0.0f, 1.0f, -0.25f}, {-1.5e-4f, 0.0f, -1.0f}, {-3.0e-4f, 2.0f, -1.0f},
                     {5.0f, -3.0f, -1.0f}});
         },
         1,
         {"Error in force control file box.frc: field point N=1 (-1, 0, -0.25) lies behind the wall x = 0, 1 from it, "
          "where there is no fluid (the bodies are on the side x > 0): the wall's image would give it the values of "
          "the point (1, 0, -0.25)",
          "Error in force control file box.frc: field point N=4 (-3e-04, 2, -1) lies behind the wall x = 0, 0.0003 "
          "from it, where there is no fluid (the bodies are on the side x > 0): the wall's image would give it the "
          "values of the point (3e-04, 2, -1)"},
         {}},
        {"bodies at x < 0 put the fluid there", {0, 0, 0, 0, 0, 0, 0, 1, 0, 0},
         [] {
             model::ISX = -1;
             // Centroids at x = -1.5 put the fluid on the negative side, so the point at x = +1 is
             // now the one refused.
             panels(-1.5f, 0.0f, -1.0f, 0.0f);
             points({{-1.0f, 0.0f, -0.25f}, {1.0f, 0.0f, -0.25f}});
         },
         1,
         {"Error in force control file box.frc: field point N=2 (1, 0, -0.25) lies behind the wall x = 0, 1 from it, "
          "where there is no fluid (the bodies are on the side x < 0): the wall's image would give it the values of "
          "the point (-1, 0, -0.25)"},
         {}},
        {"wall y = 0 only; a point in a tank is not held to it", {0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
         [] {
             model::ISY = -1;
             panels(-4.0f, 1.0f, 0.0f, 1.0f);
             // Points 1 and 3 are the same. Only point 1 is refused, because IFPTANK(3) marks
             // point 3 as in a tank.
             points({{-1.0f, -2.0f, -0.25f}, {-1.0f, 2.0f, -0.25f}, {-1.0f, -2.0f, -0.25f}});
             // Set after points(), which reallocates IFPTANK.
             frc::IFPTANK(3) = 1;
             cfg::NTANKS = 1;
             cfg::ZTANKFS.allocate(1);
             cfg::ITANKB.allocate(1);
             cfg::ITANKB(1) = 1;
             cfg::XBODY.allocate(4, 1);
         },
         1,
         {"Error in force control file box.frc: field point N=1 (-1, -2, -0.25) lies behind the wall y = 0, 2 from it, "
          "where there is no fluid (the bodies are on the side y > 0): the wall's image would give it the values of "
          "the point (-1, 2, -0.25)"},
         {}},
        {"a wavemaker alone in the wall faces the fluid", {0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
         [] {
             model::ISX = -1;
             // The centroid lies only 5e-6 from the wall. The expected message puts the fluid at x
             // > 0, opposite the inward normal (-1, 0), so (-2, 0, -0.5) is refused.
             panels(5.0e-6f, 0.0f, -1.0f, 0.0f);
             points({{2.0f, 0.0f, -0.5f}, {-2.0f, 0.0f, -0.5f}});
         },
         1,
         {"Error in force control file box.frc: field point N=2 (-2, 0, -0.5) lies behind the wall x = 0, 2 from it, "
          "where there is no fluid (the bodies are on the side x > 0): the wall's image would give it the values of "
          "the point (2, 0, -0.5)"},
         {}},
        {"no wall: every side is fluid", {0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
         [] {
             // No ISX or ISY is set, so the point at (-1, -1) is accepted on whichever side it
             // lies.
             panels(1.5f, 1.5f, 1.0f, 1.0f);
             points({{-1.0f, -1.0f, -0.25f}});
         },
         0, {}, {}},
        // A higher-order wavemaker patch turned by 90 degrees: its normal
        // (0, 1, 0) in the body's axes points along -x in the global ones.
        {"higher-order wavemaker turned into the wall", {0, 0, 0, 0, 0, 0, 1, 0, 0, 0},
         [] {
             cfg::ILOWHI = 1;
             model::ISX = -1;
             model::NPATCHT = 1;
             // One higher-order patch with each count and index set to 1. IFSPAT is then cleared
             // so the patch is not a free-surface one.
             for (auto* a : {&model::NU, &model::NV, &model::IQUI, &model::IQVI, &model::IBPTH, &model::IFSPAT}) {
                 a->allocate(1);
                 (*a)(1) = 1;
             }
             model::IFSPAT(1) = 0;
             // The pair (0, 1) here, together with ENQP's normal (0, 1, 0), is what the row's
             // comment reads as a turn into the wall facing -x.
             model::CSPHIB.allocate(2, 1);
             model::CSPHIB(1, 1) = 0.0f;
             model::CSPHIB(2, 1) = 1.0f;
             model::XQP.allocate(3, 1);
             // The patch point is at depth -0.5. Its x and y are left as allocated, which places
             // it on the wall.
             model::XQP(3, 1) = -0.5f;
             model::ENQP.allocate(3, 1);
             model::ENQP(2, 1) = 1.0f;
             points({{-2.0f, 0.0f, -0.5f}, {2.0f, 0.0f, -0.5f}});
         },
         1,
         {"Error in force control file box.frc: field point N=1 (-2, 0, -0.5) lies behind the wall x = 0, 2 from it, "
          "where there is no fluid (the bodies are on the side x > 0): the wall's image would give it the values of "
          "the point (2, 0, -0.5)"},
         {}},
        {"higher order resets the source options", {0, 0, 0, 0, 0, 0, 2, 2, 0, 0}, [] { cfg::ILOWHI = 1; }, 0,
         {" WARNING:IOPTN(6)=2 illegal for ILOWHI=1 and reset to 1",
          " WARNING:IOPTN(7)=2 illegal for ILOWHI=1 and reset to 1"},
         {0, 0, 0, 0, 0, 0, 1, 1, 0, 0}},
        {"low order refuses IOPTN(6)=2 without sources", {0, 0, 0, 0, 0, 0, 2, 0, 0, 0}, [] { cfg::ISOR = 0; }, 1,
         {"IOPTN(6)=2 requires source method with ISOR=1"}, {}},
        {"velocity on dipole patches", {0, 0, 0, 0, 0, 2, 0, 0, 0, 0}, [] { cfg::IDIPOLE = 1; }, 0,
         {" Warning: Fluid velocity on dipole patches is non-physical"}, {}},
        {"nothing solved, every body a wavemaker", {0, 1, 0, 0, 1, 0, 1, 1, 0, 0},
         [] {
             // With nothing solved and body 1, the only body, as wavemaker, options 1 and 4 are
             // reset to 0. Options 6 and 7 keep their 1.
             cfg::ISOLVE = -1;
             cfg::IBODY_WAVEMAKER = 1;
         },
         0, {" WARNING: IOPTN(I) reset to 0 for I=1", " WARNING: IOPTN(I) reset to 0 for I=4"},
         {0, 0, 0, 0, 0, 0, 1, 1, 0, 0}},
        {"nothing solved, a body before the wavemaker", {0, 1, 0, 0, -1, 0, 1, 1, 0, 0},
         [] {
             // Body 1 comes before wavemaker body 2, so options 1, 6 and 7 are reset. Option 4's
             // mode list -1 is kept.
             cfg::ISOLVE = -1;
             cfg::NBODY = 2;
             cfg::IBODY_WAVEMAKER = 2;
         },
         0,
         {" WARNING: IOPTN(I) reset to 0 for I=1", " WARNING: IOPTN(I) reset to 0 for I=6",
          " WARNING: IOPTN(I) reset to 0 for I=7"},
         {0, 0, 0, 0, -1, 0, 0, 0, 0, 0}},
        {"nothing solved, no wavemaker", {0, 0, 0, 0, -2, 0, 1, 0, 0, 0}, [] { cfg::ISOLVE = -1; }, 0,
         {" WARNING: IOPTN(I) reset to 0 for I=6"}, {0, 0, 0, 0, -2, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // Names the row in any failure. EXPECT is used rather than ASSERT, so later rows still
        // run.
        SCOPED_TRACE(c.name);
        default_run();
        c.run();
        // Set last, after the reset and the row's changes, so neither can replace it.
        run::IOPTN = c.in;
        // Empties the captured screen, so only this call's output is compared.
        screen.str("");
        // Starts at -1, so a call that never sets ierr fails against both 0 and 1.
        int ierr = -1;
        CHKOPT(ierr);
        EXPECT_EQ(ierr, c.ierr);
        V got;
        std::istringstream in(screen.str());
        // Blank lines are skipped, and the first character of each remaining line is dropped, to
        // match the expected text.
        for (std::string l; std::getline(in, l);)
            if (!l.empty()) got.push_back(l.substr(1));
        EXPECT_EQ(got, c.msgs);
        // Checks the options CHKOPT left behind, which includes any it reset to 0 or 1.
        EXPECT_EQ(run::IOPTN, c.out == Opt{} ? c.in : c.out);
    }
}

}  // namespace
}  // namespace zorva::test
