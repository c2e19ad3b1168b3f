// Checks of the output options against the run of the .p2f file.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/fmtwrite.hpp"
#include "common/messages.hpp"
#include "geometry/model.hpp"
#include "geometry/modelmore.hpp"
#include "main/config.hpp"
#include "main/fnames.hpp"
#include "main/runparams.hpp"
#include "main/symmetry.hpp"
#include "p2f/forcedata.hpp"
#include "p2f/forceprep.hpp"
#include "panels/paneldata.hpp"

namespace zorva {

namespace {

// A body point within this distance of a wall plane (nondimensional) lies
// in the wall, as a wavemaker's panels do.
constexpr float INWALL = 1.0E-5f;

// The side of the wall through the plane coordinate C = 1 (x = 0) or 2
// (y = 0) where the fluid is: +1 or -1, that of the bodies' surface point
// farthest from the plane; when every point lies in the wall (a wavemaker
// alone), the side its normals, which point into the body, face away
// from; 0 when the tables hold no point.  Tank surfaces are left out.
int fluid_side(int C) {
    using namespace model;
    float far = 0.0f, nsum = 0.0f;
    auto take = [&](float x, float n) {
        if (std::fabs(x) > std::fabs(far)) far = x;
        nsum += n;
    };
    auto tank = [](int e) { return ITANK.allocated() && e <= ITANK.extent(1) && ITANK(e) > 0; };
    if (cfg::ILOWHI == 0) {
        const int n = std::min(pnl::PCENT.allocated() ? pnl::PCENT.extent(2) : 0,
                               pnl::PAXES.allocated() ? pnl::PAXES.extent(3) : 0);
        for (int g = 1; g <= n; ++g)
            if (!tank(g)) take(pnl::PCENT(C, g), pnl::PAXES(3, C, g));
    } else if (XQP.allocated() && ENQP.allocated()) {
        // With a wall the points and normals are in the global frame.
        long q = 0;
        for (int p = 1; p <= NPATCHT; ++p) {
            const long np = static_cast<long>(NU(p)) * NV(p) * IQUI(p) * IQVI(p);
            const int ib = IBPTH(p);
            const float c = NWALL == 0 ? CSPHIB(1, ib) : 1.0f, s = NWALL == 0 ? CSPHIB(2, ib) : 0.0f;
            for (long k = 1; k <= np && q < XQP.extent(2) && q < ENQP.extent(2); ++k) {
                ++q;
                if (IFSPAT(p) == -1 || tank(p)) continue;
                const float nx = ENQP(1, q), ny = ENQP(2, q);
                take(XQP(C, q), C == 1 ? nx * c - ny * s : nx * s + ny * c);
            }
        }
    }
    if (std::fabs(far) > INWALL) return far > 0.0f ? 1 : -1;
    return nsum < 0.0f ? 1 : nsum > 0.0f ? -1 : 0;
}

// Where field point N is, for its messages: its number and coordinates
// in the force control file.
std::string field_point(int N) {
    return "Error in force control file " + fnames::FILEFRC + ": field point N=" + std::to_string(N) + " (" +
           fmt::num(frc::XFIELD(1, N)) + ", " + fmt::num(frc::XFIELD(2, N)) + ", " + fmt::num(frc::XFIELD(3, N)) +
           ")";
}

}  // namespace

void CHKOPT(int& IERR) {
    using namespace model;
    auto& IOPTN = run::IOPTN;
    IERR = 0;
    auto fatal = [&IERR](std::string_view text, int n = 0) {
        ERRMSG(text, n);
        IERR = 1;
    };

    // Each option within its range.
    static const int lo[10] = {0, 0, 0, 0, -3, 0, 0, 0, 0, 0};
    static const int hi[10] = {0, 1, 1, 1, 2, 3, 2, 2, 2, 2};
    for (int i = 1; i <= 9; ++i)
        if (IOPTN[static_cast<std::size_t>(i)] < lo[i] || IOPTN[static_cast<std::size_t>(i)] > hi[i])
            fatal(" Illegal option index IOPTN(I), I=", i);
    // At least one output asked for.
    // Formed wide: an option that rule 1 refused may hold any integer.
    long long sum = 0LL + IOPTN[1] + IOPTN[2] + IOPTN[3] + std::max(IOPTN[4], 0);
    for (int i = 5; i <= 9; ++i) sum += IOPTN[static_cast<std::size_t>(i)];
    if (sum == 0) fatal(" All option indices IOPTN = 0");
    // The control-surface switch is off (0) or a surface count.
    if (cfg::ICTRSURF < 0) fatal(" Illegal value of ICTRSURF = ", cfg::ICTRSURF);
    // The options against the problems solved and the headings.
    if (IOPTN[1] == 1 && IRAD == -1) fatal(" Option 1 inconsistent with value of IRAD");
    if (IOPTN[2] == 1 && IRAD == -1) fatal(" Option 2 inconsistent with value of IRAD");
    // Option 2, and option 4 = 1 from its forces, without a heading or a
    // wavemaker mode to give them: the file, the option and the counts.
    auto no_headings = [&](int i) {
        fatal(" Option " + std::to_string(i) + " inconsistent with NBETA");
        const int iwm = cfg::IBODY_WAVEMAKER;
        ERRMSG("Error in force control file " + fnames::FILEFRC + ": option " + std::to_string(i) + " = 1 " +
                   (i == 2 ? "gives the Haskind exciting forces"
                           : "gives the motions from the Haskind exciting forces") +
                   " at the wave headings of the POTEN run, and it has none (NBETA = 0)" +
                   (iwm > 0 ? " and no mode of its wavemaker bodies (IBODY_WAVEMAKER = " + std::to_string(iwm) +
                                  ": no generalized mode NEWMDS of body N=" + std::to_string(iwm) +
                                  (cfg::NBODY > iwm ? " or after" : "") + " is solved) to take their place"
                              : std::string()) +
                   ": set option " + std::to_string(i) + " to 0, or give the headings" +
                   (iwm > 0 ? " or the wavemaker's modes" : ""),
               0);
    };
    if (IOPTN[2] == 1 && NBETA == 0 && frc::NMODWM == 0) no_headings(2);
    if (IOPTN[3] == 1 && IDIFF == -1) fatal(" Option 3 inconsistent with value of IDIFF");
    if (IOPTN[3] == 1 && NBETA == 0) fatal(" Option 3 inconsistent with NBETA");
    if (IOPTN[4] == 1 && IRAD == -1) fatal(" Option 4 inconsistent with value of IRAD");
    if (IOPTN[4] == 2 && IDIFF == -1) fatal(" Option 4 inconsistent with value of IDIFF");
    if (IOPTN[4] == 1 && NBETA == 0 && frc::NMODWM == 0) no_headings(4);
    // Diffraction set to 0 with symmetry components left out.
    if (sym::NSYMC < sym::NSYMF && IDIFF == 0 && *std::max_element(IOPTN.begin() + 5, IOPTN.end()) >= 1) {
        ERRMSG(" Warning : Non-physical setting of IDIFF for IOPTN(5:9) ", 0);
        ERRMSG("           See User Manual Section 10.1 ", 0);
    }
    // Field points, walls and the source formulation that some outputs need.
    if ((IOPTN[6] > 0 || IOPTN[7] > 0) && frc::NFIELD < 1) fatal("Options 6 or 7 require NFIELD greater than zero");
    if (IOPTN[8] > 0 && (ISX == -1 || ISY == -1)) fatal(" Momentum drift forces cannot be evaluated with walls");
    if (cfg::ILOWHI == 0 && cfg::ISOR == 0) {
        if (IOPTN[5] > 1) fatal("Velocity on body requires source method with ISOR=1");
        if (IOPTN[6] == 2) fatal("IOPTN(6)=2 requires source method with ISOR=1");
        if (IOPTN[7] == 2) fatal("IOPTN(7)=2 requires source method with ISOR=1");
        if (IOPTN[9] > 0) fatal("IOPTN(9) > 0 requires source method with ISOR=1");
    }
    // Pressure drift warnings, body by body.
    if (IOPTN[9] > 0) {
        int p0 = 0;  // panels of the earlier bodies
        for (int ib = 1; ib <= cfg::NBODY; ++ib) {
            if (cfg::NEWMDS.extent(1) >= ib && cfg::NEWMDS(ib) > 0)
                ERRMSG("Warning:pressure mean force skipped due to NEWMDS>0 for body=", ib);
            bool fs = false;
            if (cfg::ILOWHI == 0) {
                const int np = NPANB.extent(1) >= ib ? NPANB(ib) : 0;
                for (int i = p0 + 1; i <= p0 + np && i <= pnl::IPFLAG.extent(1); ++i) fs = fs || pnl::IPFLAG(i) == 1;
                p0 += np;
            } else if (IPSTART.extent(1) >= ib && NPATCHB.extent(1) >= ib) {
                for (int p = IPSTART(ib); p <= IPSTART(ib) + NPATCHB(ib) - 1; ++p)
                    fs = fs || (p >= 1 && p <= IFSPAT.extent(1) && IFSPAT(p) == 1);
            }
            if (fs) ERRMSG("Warning:pressure mean force skipped due to IFSPAT=1 on body=", ib);
        }
        if (cfg::IDIPOLE > 0) ERRMSG("Warning:Pressure mean force not physical with dipole patches", 0);
    }
    // Field points above the free surface, below the bottom or behind a
    // wall, where the images of the wall would give them the values of
    // their mirror points in the fluid.
    if (IOPTN[6] > 0 || IOPTN[7] > 0) {
        const float L = ULEN.extent(1) >= 1 ? ULEN(1) : 1.0f;
        const int side[2] = {ISX == -1 ? fluid_side(1) : 0, ISY == -1 ? fluid_side(2) : 0};
        for (int n = 1; n <= frc::NFIELD; ++n) {
            float z = frc::XFIELD(3, n) / L;
            const int t = frc::IFPTANK.extent(1) >= n ? frc::IFPTANK(n) : 0;
            const bool intank = cfg::NTANKS > 0 && t > 0 && t <= cfg::NTANKS;
            if (intank) z = z - cfg::ZTANKFS(t) - cfg::XBODY(3, cfg::ITANKB(t));
            if (z > 1.0E-4f) {
                fatal(" Field point above free surface, N=", n);
                fatal(field_point(n) + " lies " + fmt::num(z * L, 6) + " above the free surface" +
                      (intank ? " of tank " + std::to_string(t) : std::string(" z = 0")));
            }
            if (model::BELOWBED(z)) {
                fatal(" Field point below bottom, N=", n);
                fatal(field_point(n) + " lies " + fmt::num(-(z + HBOT) * L, 3) + " below the bottom (water depth HBOT = " +
                      fmt::num(HBOT * L, 6) + ")");
            }
            for (int c = 1; c <= 2 && !intank; ++c) {
                const int sd = side[c - 1];
                const float x = frc::XFIELD(c, n);
                if (sd == 0 || !(static_cast<float>(sd) * x / L < -1.0E-4f)) continue;
                const char* a = c == 1 ? "x" : "y";
                const float m[2] = {c == 1 ? -x : frc::XFIELD(1, n), c == 2 ? -x : frc::XFIELD(2, n)};
                fatal(field_point(n) + " lies behind the wall " + a + " = 0, " + fmt::num(std::fabs(x), 6) +
                      " from it, where there is no fluid (the bodies are on the side " + a + (sd > 0 ? " > 0" : " < 0") +
                      "): the wall's image would give it the values of the point (" + fmt::num(m[0]) + ", " +
                      fmt::num(m[1]) + ", " + fmt::num(frc::XFIELD(3, n)) + ")");
            }
        }
        if (IOPTN[6] == 2 && cfg::ILOWHI == 1) {
            ERRMSG(" WARNING:IOPTN(6)=2 illegal for ILOWHI=1 and reset to 1", 0);
            IOPTN[6] = 1;
        }
        if (IOPTN[7] == 2 && cfg::ILOWHI == 1) {
            ERRMSG(" WARNING:IOPTN(7)=2 illegal for ILOWHI=1 and reset to 1", 0);
            IOPTN[7] = 1;
        }
    }
    // Velocities on dipole patches.
    if (IOPTN[5] > 1 && cfg::IDIPOLE == 1) ERRMSG(" Warning: Fluid velocity on dipole patches is non-physical", 0);
    // Nothing was solved.  Field values come from the given motion of
    // wavemaker bodies alone, so they stay only when every body is one.
    if (cfg::ISOLVE == -1) {
        const bool field = cfg::IBODY_WAVEMAKER == 1;
        for (int i = 1; i <= 9; ++i) {
            if ((i == 6 || i == 7) && field) continue;
            if (IOPTN[static_cast<std::size_t>(i)] > 0) {
                ERRMSG(" WARNING: IOPTN(I) reset to 0 for I=", i);
                IOPTN[static_cast<std::size_t>(i)] = 0;
            }
        }
    }
}

}  // namespace zorva
