// The geometry step of the POTEN stage: panel tables and raw surface sums
// from the method's routine, then the volumes, centre of buoyancy,
// restoring matrix and tank coefficients of every body.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/fmtwrite.hpp"
#include "common/messages.hpp"
#include "geometry/model.hpp"
#include "main/config.hpp"
#include "main/fnames.hpp"
#include "panels/geom.hpp"
#include "panels/geomdata.hpp"

namespace zorva {

using namespace pnl;

namespace {

// A tank whose three volumes are all negative is panelled the wrong way
// round: its normals point into its fluid, which turns the signs of its
// restoring terms and of its fluid mass.  1 after the message of every such
// tank, else 0.
int tanks_reversed() {
    int bad = 0;
    for (int t = 1; t <= cfg::NTANKS && t <= cfg::VOLTANK.extent(2); ++t) {
        if (!(cfg::VOLTANK(1, t) < 0.0f && cfg::VOLTANK(2, t) < 0.0f && cfg::VOLTANK(3, t) < 0.0f)) continue;
        const int ib = cfg::ITANKB(t);
        const char* const how = cfg::ILOWHI == 0
                                    ? "its panels run the wrong way round (the vertices of each panel run "
                                      "anticlockwise seen from the tank fluid)"
                                    : "its patches are the wrong way round (the normal of each patch points out of "
                                      "the tank fluid)";
        ERRMSG("Error in GDF file " + fnames::GDFNAME(ib) + ", body " + std::to_string(ib) + ", tank " +
                   std::to_string(t) + ": tank volumes negative, " + how,
               0);
        bad = 1;
    }
    return bad;
}

// Spread check of body NB from its finished volumes V (VOLX, VOLY, VOLZ,
// the whole body's, F the number of images of the input surface).  The
// three volumes agree over a closed surface, but the sum of the normal
// does not see two openings that face each other (a tube without its
// ends): one volume is then 0 and the others are not.  A body standing on
// the sea bed without its bottom is closed by the bed, whose share of VOLZ
// (the area within the body's line on the bed, less what lies flat on it,
// times the depth) no panel or point carries.  Wavemaker bodies and bodies
// without a wetted surface of their own are judged on their volumes alone.
void spread_check(int NB, float F, const float* V) {
    const bool surface = SURFSUM.allocated() && NB <= SURFSUM.extent(2) && SURFSUM(1, NB) > 0.0;
    const bool judged = surface && !WAVEMAKERBODY(NB);
    float J[3] = {V[0], V[1], V[2]};
    const double bed = judged && model::HBOT > 0.0f ? SURFSUM(12, NB) - SURFSUM(11, NB) : 0.0;
    if (bed != 0.0) J[2] += F * model::HBOT * static_cast<float>(bed);
    const float vmin = std::min({J[0], J[1], J[2]}), vmax = std::max({J[0], J[1], J[2]});
    const bool spread = vmin > 1.0E-30f && vmin / vmax < 0.99f;
    // One volume 0 or negative: only when the others stand out from the
    // rounding of a surface without volume (a plate).
    bool open = false;
    if (judged && !(vmin > 1.0E-30f)) {
        const double aw = static_cast<double>(F) * SURFSUM(1, NB);
        open = static_cast<double>(vmax) > 1.0E-5 * aw * std::sqrt(aw);
    }
    if (!spread && !open) return;
    ERRMSG(" Warning: body volumes differ by > 1% for body N=", NB);
    if (!judged) return;
    const float L = model::ULEN(1), L3 = L * L * L;
    // Rounding left in a volume that is 0 is shown as 0 (and no "-0").
    const float big = std::max({std::fabs(J[0]), std::fabs(J[1]), std::fabs(J[2])});
    auto v = [L3, big](float a) { return fmt::num(std::fabs(a) < 1.0E-6f * big ? 0.0f : a * L3, 6); };
    const bool hi = cfg::ILOWHI != 0;
    ERRMSG(" Warning: GDF file " + fnames::GDFNAME(NB) + ", body " + std::to_string(NB) +
               ": its volumes (VOLX, VOLY, VOLZ) = (" + v(J[0]) + ", " + v(J[1]) + ", " + v(J[2]) + ")" +
               (bed != 0.0 ? ", VOLZ with the part the sea bed closes," : "") +
               " disagree: its surface is likely open at two openings that face each other (as a tube without its "
               "ends, whose openings cancel in the closure check), or its " +
               (hi ? "patches" : "panels") + " leave gaps or overlap",
           0);
}

}  // namespace

void GEOMSTAT(int NEQN, int IMODFL, int& IERR) {
    const int nb = cfg::NBODY, nmodt = model::NMODT;
    if (!XBUOY.allocate(3, nb) || !VOLXYZ.allocate(3, nb) || !CHYD.allocate(nmodt, nmodt) || !VOLB.allocate(nb) ||
        !WMPT.allocate(nmodt)) {
        ERRMSG(" RAM too small to allocate arrays in GEOMSTAT ", 0);
        IERR = 1;
        return;
    }
    SURFRESET(nb);
    if (cfg::ILOWHI == 0) {
        GEOMN(NEQN, IMODFL, IERR);
    } else {
        HYDSTC(cfg::XBODY, nb, IERR);
    }
    // A refused geometry has no volumes to report (the hand-over run of the
    // extra modes ends here too, after its closing message, and still
    // finishes its sums).
    if (IERR != 0 && IMODFL >= 0) return;

    const int sx = std::max(model::ISX, 0), sy = std::max(model::ISY, 0);
    const float F = static_cast<float>((sx + 1) * (sy + 1));
    const float ox = static_cast<float>(1 - sx), oy = static_cast<float>(1 - sy);
    const int ibw = cfg::IBODY_WAVEMAKER;
    for (int NB = 1; NB <= nb; ++NB) {
        const int m0 = model::IBMOD(NB);
        auto C = [m0](int j, int k) -> float& { return CHYD(m0 + j, m0 + k); };
        const float ZB = cfg::XBODY(3, NB);
        float& vx = VOLXYZ(1, NB);
        float& vy = VOLXYZ(2, NB);
        float& vz = VOLXYZ(3, NB);
        vx = -F * vx;
        vy = -F * vy;
        vz = -F * (vz + ZB * C(3, 3));
        const float V = std::min({std::max(vx, vy), std::max(vy, vz), std::max(vx, vz)});
        VOLB(NB) = V;

        float s = 1.0f;
        if (ibw == 0 || (ibw > 0 && NB < ibw)) {
            if (V >= 1.0E-30f)
                s = -F * 0.5f / V;
            else
                ERRMSG(" Warning: body volume less than 1.E-30 for body N=", NB);
        } else if (ibw > 0) {
            if (V > 1.0E-6f) ERRMSG(" Warning: Wavemaker volume > 1.E-6 for body N=", NB);
        }
        spread_check(NB, F, &VOLXYZ(1, NB));

        const float Xb = s * ox * XBUOY(1, NB), Yb = s * oy * XBUOY(2, NB), Zb = s * XBUOY(3, NB) - ZB;
        XBUOY(1, NB) = Xb;
        XBUOY(2, NB) = Yb;
        XBUOY(3, NB) = Zb;

        C(3, 3) = F * C(3, 3);
        C(3, 4) = F * oy * C(3, 4);
        C(4, 3) = C(3, 4);
        C(3, 5) = -F * ox * C(3, 5);
        C(5, 3) = C(3, 5);
        C(4, 4) = F * C(4, 4) + V * Zb;
        C(5, 5) = F * C(5, 5) + V * Zb;
        C(4, 5) = -F * ox * oy * C(4, 5);
        C(5, 4) = C(4, 5);
        C(4, 6) = -V * Xb;
        C(5, 6) = -V * Yb;
    }
    if (IERR == 0) BODYCHK(IERR);

    for (int t = 1; t <= cfg::NTANKS && t <= cfg::CTANK.extent(2); ++t) {
        for (int k = 1; k <= 3; ++k) cfg::VOLTANK(k, t) *= F;
        for (int k : {1, 6, 7, 9}) cfg::CTANK(k, t) *= F;
        if (model::ISX == 1) {
            cfg::CTANK(2, t) = cfg::CTANK(4, t) = cfg::CTANK(8, t) = 0.0f;
        } else {
            for (int k : {2, 4, 8}) cfg::CTANK(k, t) *= F;
        }
        if (model::ISY == 1) {
            cfg::CTANK(3, t) = cfg::CTANK(5, t) = cfg::CTANK(8, t) = 0.0f;
        } else {
            for (int k : {3, 5}) cfg::CTANK(k, t) *= F;
        }
    }
    if (tanks_reversed() != 0) IERR = 1;
}

}  // namespace zorva
