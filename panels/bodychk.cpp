// Checks of each body's wetted surface before the solve: a body whose
// three volumes are negative has its panels the wrong way round and is
// refused; a surface that is open below the waterline is warned about.
// The method routines (GEOMN, HYDSTC) gather the sums of SURFSUM while they
// go over the panels or quadrature points; BODYCHK judges them once the
// volumes are finished.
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
#include "panels/irrfs.hpp"

namespace zorva {

using namespace pnl;

void SURFRESET(int NBODY) {
    if (SURFSUM.allocate(NSURF, std::max(NBODY, 1))) {
        SURFSUM.fill(0.0);
        for (int ib = 1; ib <= NBODY; ++ib) {
            SURFSUM(6, ib) = SURFSUM(8, ib) = 1.0E30;
            SURFSUM(7, ib) = SURFSUM(9, ib) = -1.0E30;
        }
    }
}

void SURFADD(int NB, double dS, const float* N, const float* X) {
    if (!SURFSUM.allocated() || NB > SURFSUM.extent(2)) return;
    SURFSUM(1, NB) += dS;
    for (int c = 0; c < 3; ++c) SURFSUM(2 + c, NB) += dS * static_cast<double>(N[c]);
    SURFSUM(6, NB) = std::min(SURFSUM(6, NB), static_cast<double>(X[0]));
    SURFSUM(7, NB) = std::max(SURFSUM(7, NB), static_cast<double>(X[0]));
    SURFSUM(8, NB) = std::min(SURFSUM(8, NB), static_cast<double>(X[1]));
    SURFSUM(9, NB) = std::max(SURFSUM(9, NB), static_cast<double>(X[1]));
}

void SURFWL(int NB, const float* A, const float* B, const float* N) {
    if (!SURFSUM.allocated() || NB > SURFSUM.extent(2)) return;
    // x dy along the waterline taken with the body on its left, so that a
    // closed contour adds the area it encloses and a moonpool's contour
    // takes its water away.  The horizontal part of N points into the body.
    const double dx = static_cast<double>(B[0]) - static_cast<double>(A[0]),
                 dy = static_cast<double>(B[1]) - static_cast<double>(A[1]);
    const double side = -static_cast<double>(N[0]) * dy + static_cast<double>(N[1]) * dx;
    SURFSUM(10, NB) += std::hypot(dx, dy);
    if (side == 0.0) return;
    const double xm = 0.5 * (static_cast<double>(A[0]) + static_cast<double>(B[0]));
    SURFSUM(5, NB) += (side > 0.0 ? 1.0 : -1.0) * xm * dy;
}

void BODYCHK(int& IERR) {
    if (!SURFSUM.allocated()) return;
    const int nb = std::min(cfg::NBODY, static_cast<int>(SURFSUM.extent(2)));
    const int ibw = cfg::IBODY_WAVEMAKER;
    const int isx = model::ISX, isy = model::ISY;
    const float F = static_cast<float>((std::max(isx, 0) + 1) * (std::max(isy, 0) + 1));
    const float L = model::ULEN(1);
    for (int NB = 1; NB <= nb; ++NB) {
        // Wavemaker bodies and bodies of dipole panels alone enclose no volume.
        if (ibw < 0 || (ibw > 0 && NB >= ibw)) continue;
        const double aw = SURFSUM(1, NB);
        if (!(aw > 0.0)) continue;
        const std::string where = " Error in GDF file " + fnames::GDFNAME(NB) + ", body " + std::to_string(NB) + ": ";
        const float v1 = VOLXYZ(1, NB), v2 = VOLXYZ(2, NB), v3 = VOLXYZ(3, NB);
        const float lim = -1.0E-4f * F * static_cast<float>(aw);
        if (v1 < lim && v2 < lim && v3 < lim) {
            const float L3 = L * L * L;
            ERRMSG(where + "its volumes (VOLX,VOLY,VOLZ) = (" + fmt::num(v1 * L3, 6) + ", " + fmt::num(v2 * L3, 6) +
                       ", " + fmt::num(v3 * L3, 6) +
                       ") are negative: the vertex order of its panels is reversed (a panel's vertices must run "
                       "anticlockwise seen from the water)",
                   0);
            IERR = 1;
            continue;
        }

        // A body that does not reach the free surface is not judged here.
        if (!(SURFSUM(10, NB) > 0.0)) continue;
        // Over a closed wetted surface the normal's horizontal components
        // sum to zero (but across a plane of symmetry or a wall) and its
        // vertical one to the area within the waterline.
        const double tol = 1.0E-3 * aw;
        const bool openx = isx == 0 && std::fabs(SURFSUM(2, NB)) > tol;
        const bool openy = isy == 0 && std::fabs(SURFSUM(3, NB)) > tol;
        const bool openz = std::fabs(std::fabs(SURFSUM(4, NB)) - std::fabs(SURFSUM(5, NB))) > tol;
        if (!openx && !openy && !openz) continue;
        // A missing plane of symmetry: the surface lies on one side of the
        // plane and reaches it.
        const double ext = std::max({SURFSUM(7, NB) - SURFSUM(6, NB), SURFSUM(9, NB) - SURFSUM(8, NB), 1.0E-30});
        auto touches = [&](double lo, double hi) {
            const double t = 1.0E-3 * ext;
            return (lo > -t && std::fabs(lo) < t) || (hi < t && std::fabs(hi) < t);
        };
        const bool px = openx && touches(SURFSUM(6, NB), SURFSUM(7, NB));
        const bool py = openy && touches(SURFSUM(8, NB), SURFSUM(9, NB));
        std::string text = " Warning: GDF file " + fnames::GDFNAME(NB) + ", body " + std::to_string(NB) +
                           ": the wetted surface is not closed below the waterline; ";
        if (px && py && !openz) {
            text += "it is open in the planes x = 0 and y = 0 (planes of symmetry not given? ISX = 1 and ISY = 1 "
                    "declare them)";
        } else if ((px && !openy && !openz) || (py && !openx && !openz)) {
            text += std::string("it is open in the plane ") + (px ? "x" : "y") +
                    " = 0 (a plane of symmetry not given? " + (px ? "ISX" : "ISY") + " = 1 declares it)";
        } else {
            const double L2 = static_cast<double>(L * L);
            auto v = [L2](double a) { return fmt::num(static_cast<float>(a * L2), 4); };
            const double sz = SURFSUM(4, NB), wz = std::copysign(std::fabs(SURFSUM(5, NB)), sz);
            text += "the normal integrates over it to (" + v(SURFSUM(2, NB)) + ", " + v(SURFSUM(3, NB)) + ", " +
                    v(sz) + "), not to (" + v(isx == 0 ? 0.0 : SURFSUM(2, NB)) + ", " +
                    v(isy == 0 ? 0.0 : SURFSUM(3, NB)) + ", " + v(wz) +
                    ") as over a closed surface within its waterline";
        }
        ERRMSG(text, 0);
    }
}

bool INPOLY(const Polygon2& POLY, float X, float Y) {
    bool in = false;
    for (std::size_t a = 0, b = POLY.size() - 1; a < POLY.size(); b = a++) {
        const float xa = POLY[a][0], ya = POLY[a][1], xb = POLY[b][0], yb = POLY[b][1];
        if ((ya > Y) != (yb > Y) && X < xa + (Y - ya) * (xb - xa) / (yb - ya)) in = !in;
    }
    return in;
}

int INNERWL(const std::vector<Polygon2>& POLYS, const std::vector<std::array<float, 2>>& INSIDE) {
    const std::size_t n = POLYS.size();
    for (std::size_t j = 0; j < n && n > 1; ++j)
        for (std::size_t i = 0; i < n; ++i)
            if (i != j && POLYS[i].size() > 2 && INPOLY(POLYS[i], INSIDE[j][0], INSIDE[j][1]))
                return static_cast<int>(j);
    return -1;
}

void INNERWLMSG(int IB, float X, float Y) {
    const float L = model::ULEN(1);
    ERRMSG(" Error in GDF file " + fnames::GDFNAME(IB) + ", body " + std::to_string(IB) +
               ": its waterline through (x, y) = (" + fmt::num(X * L, 6) + ", " + fmt::num(Y * L, 6) +
               ") lies inside another waterline of the body and bounds open water (a moonpool), which the "
               "interior free surface of IRR=3 would cover: use IRR=2, or IRR=1 with a lid of your own panels "
               "that leaves the moonpool open",
           0);
}

}  // namespace zorva
