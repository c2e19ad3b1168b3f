// Checks of each body's wetted surface before the solve: a body whose
// three volumes are negative has its panels the wrong way round and is
// refused; a surface that is open (below the waterline, or anywhere on a
// submerged body) is warned about.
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

namespace {

// Number of images of the input surface: 1, 2 or 4.
float images() { return static_cast<float>((std::max(model::ISX, 0) + 1) * (std::max(model::ISY, 0) + 1)); }

// Refusal of body NB whose finished volumes V (nondimensional) are
// negative beyond a small part of its wetted area AW: all three, or, for a
// body that the sea bed closes (BED), VOLX and VOLY alone, since its VOLZ
// leaves out the bed's share and so tells nothing of the panels' order.
// 1 after the message, else 0.
int reversed(int NB, const float* V, double AW, bool BED) {
    const float lim = -1.0E-4f * images() * static_cast<float>(AW);
    if (!(V[0] < lim && V[1] < lim && (BED || V[2] < lim))) return 0;
    const float L = model::ULEN(1), L3 = L * L * L;
    const std::string vols = BED ? "its volumes (VOLX,VOLY) = (" + fmt::num(V[0] * L3, 6) + ", " +
                                       fmt::num(V[1] * L3, 6) +
                                       ") are negative (VOLZ, which leaves out the sea bed that closes the body, is "
                                       "not judged)"
                                 : "its volumes (VOLX,VOLY,VOLZ) = (" + fmt::num(V[0] * L3, 6) + ", " +
                                       fmt::num(V[1] * L3, 6) + ", " + fmt::num(V[2] * L3, 6) + ") are negative";
    ERRMSG(" Error in GDF file " + fnames::GDFNAME(NB) + ", body " + std::to_string(NB) + ": " + vols +
               ": the vertex order of its panels is reversed (a panel's vertices must run "
               "anticlockwise seen from the water)",
           0);
    return 1;
}

// Area within a horizontal line of the surface, into SURFSUM(K, NB): x dy
// along the side from A to B taken with the body on its left, so that a
// closed contour adds the area it encloses and a moonpool's contour takes
// its water away.  The horizontal part of N points into the body.
void line_area(int K, int NB, const float* A, const float* B, const float* N) {
    const double dx = static_cast<double>(B[0]) - static_cast<double>(A[0]),
                 dy = static_cast<double>(B[1]) - static_cast<double>(A[1]);
    const double side = -static_cast<double>(N[0]) * dy + static_cast<double>(N[1]) * dx;
    if (side == 0.0) return;
    const double xm = 0.5 * (static_cast<double>(A[0]) + static_cast<double>(B[0]));
    SURFSUM(K, NB) += (side > 0.0 ? 1.0 : -1.0) * xm * dy;
}

bool summing(int NB) { return SURFSUM.allocated() && NB <= SURFSUM.extent(2); }

}  // namespace

void SURFRESET(int NBODY) {
    if (SURFSUM.allocate(NSURF, std::max(NBODY, 1))) {
        SURFSUM.fill(0.0);
        for (int ib = 1; ib <= NBODY; ++ib) {
            SURFSUM(6, ib) = SURFSUM(8, ib) = 1.0E30;
            SURFSUM(7, ib) = SURFSUM(9, ib) = -1.0E30;
        }
    }
}

bool WAVEMAKERBODY(int NB) {
    const int ibw = cfg::IBODY_WAVEMAKER;
    return ibw < 0 || (ibw > 0 && NB >= ibw);
}

bool BEDSIDE(float ZA, float ZB) { return model::ONBED(ZA) && model::ONBED(ZB); }

bool BEDCLOSED(int NB) { return summing(NB) && SURFSUM(12, NB) != 0.0; }

bool LIDREAD(int G, float ZB) {
    using model::XVER;
    // The area vector (X3 - X1) x (X4 - X2) points into the water; the
    // panel's normal out of the fluid is its opposite.
    double d1[3], d2[3], zc = 0.0;
    for (int c = 0; c < 3; ++c) {
        d1[c] = static_cast<double>(XVER(3, c + 1, G)) - static_cast<double>(XVER(1, c + 1, G));
        d2[c] = static_cast<double>(XVER(4, c + 1, G)) - static_cast<double>(XVER(2, c + 1, G));
    }
    const double a[3] = {d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2], d1[0] * d2[1] - d1[1] * d2[0]};
    const double A = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    if (!(A > 0.0)) return false;
    for (int k = 1; k <= 4; ++k) zc += (static_cast<double>(XVER(k, 3, G)) + static_cast<double>(ZB)) / 4.0;
    return LIDCAND(static_cast<float>(-a[2] / A), static_cast<float>(zc));
}

void SURFADD(int NB, double dS, const float* N, const float* X, float Z) {
    if (!summing(NB)) return;
    SURFSUM(1, NB) += dS;
    for (int c = 0; c < 3; ++c) SURFSUM(2 + c, NB) += dS * static_cast<double>(N[c]);
    SURFSUM(6, NB) = std::min(SURFSUM(6, NB), static_cast<double>(X[0]));
    SURFSUM(7, NB) = std::max(SURFSUM(7, NB), static_cast<double>(X[0]));
    SURFSUM(8, NB) = std::min(SURFSUM(8, NB), static_cast<double>(X[1]));
    SURFSUM(9, NB) = std::max(SURFSUM(9, NB), static_cast<double>(X[1]));
    if (std::fabs(N[2]) > 0.9999f && model::ONBED(Z)) SURFSUM(11, NB) += dS * static_cast<double>(N[2]);
}

void SURFWL(int NB, const float* A, const float* B, const float* N) {
    if (!summing(NB)) return;
    SURFSUM(10, NB) += std::hypot(static_cast<double>(B[0]) - static_cast<double>(A[0]),
                                  static_cast<double>(B[1]) - static_cast<double>(A[1]));
    line_area(5, NB, A, B, N);
}

void SURFBED(int NB, const float* A, const float* B, const float* N) {
    if (summing(NB)) line_area(12, NB, A, B, N);
}

void BODYCHK(int& IERR) {
    if (!SURFSUM.allocated()) return;
    const int nb = std::min(cfg::NBODY, static_cast<int>(SURFSUM.extent(2)));
    const int isx = model::ISX, isy = model::ISY;
    const float L = model::ULEN(1);
    for (int NB = 1; NB <= nb; ++NB) {
        // Wavemaker bodies and bodies of dipole panels alone enclose no volume.
        if (WAVEMAKERBODY(NB)) continue;
        const double aw = SURFSUM(1, NB);
        if (!(aw > 0.0)) continue;
        // The bed closes the body where its surface meets the bed along a
        // line that encloses an area.
        if (reversed(NB, &VOLXYZ(1, NB), aw, BEDCLOSED(NB)) != 0) {
            IERR = 1;
            continue;
        }

        // Over a closed surface the normal's horizontal components sum to
        // zero (but across a plane of symmetry or a wall) and its vertical
        // one to the area within the waterline, less the area within the
        // surface's line on the sea bed, where the bed closes it, and
        // with what lies flat on the bed.
        const bool floating = SURFSUM(10, NB) > 0.0, onbed = BEDCLOSED(NB) || SURFSUM(11, NB) != 0.0;
        const double ez = SURFSUM(5, NB) - SURFSUM(12, NB) + SURFSUM(11, NB);
        const double tol = 1.0E-3 * aw;
        const bool openx = isx == 0 && std::fabs(SURFSUM(2, NB)) > tol;
        const bool openy = isy == 0 && std::fabs(SURFSUM(3, NB)) > tol;
        const bool openz = std::fabs(std::fabs(SURFSUM(4, NB)) - std::fabs(ez)) > tol;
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
                           (floating ? ": the wetted surface is not closed below the waterline; "
                                     : ": the surface of the submerged body is not closed; ");
        if (px && py && !openz) {
            text += "it is open in the planes x = 0 and y = 0 (planes of symmetry not given? ISX = 1 and ISY = 1 "
                    "declare them)";
        } else if ((px && !openy && !openz) || (py && !openx && !openz)) {
            text += std::string("it is open in the plane ") + (px ? "x" : "y") +
                    " = 0 (a plane of symmetry not given? " + (px ? "ISX" : "ISY") + " = 1 declares it)";
        } else {
            const double L2 = static_cast<double>(L * L);
            auto v = [L2](double a) { return fmt::num(static_cast<float>(a * L2), 4); };
            // ez already has the sign of the normal's vertical sum over a
            // closed surface (the normal points into the body), also for a
            // half or quarter body, whose sz alone may come out of rounding
            // either side of 0.
            const double sz = SURFSUM(4, NB), wz = ez;
            text += "the normal integrates over it to (" + v(SURFSUM(2, NB)) + ", " + v(SURFSUM(3, NB)) + ", " +
                    v(sz) + "), not to (" + v(isx == 0 ? 0.0 : SURFSUM(2, NB)) + ", " +
                    v(isy == 0 ? 0.0 : SURFSUM(3, NB)) + ", " + v(wz) + ") as over a closed surface" +
                    (floating ? (onbed ? " within its waterline and its line on the sea bed" : " within its waterline")
                              : (onbed ? " within its line on the sea bed" : ""));
        }
        ERRMSG(text, 0);
    }
}

void BODYREV(int& IERR) {
    using model::XVER;
    const int nb = cfg::NBODY;
    int ipan0 = 1;
    for (int NB = 1; NB <= nb; ++NB) {
        const int np = model::NPANB(NB);
        const float ZB = cfg::XBODY(3, NB);
        double v[3] = {0.0, 0.0, 0.0}, aw = 0.0;
        bool bed = false;
        for (int g = ipan0; g < ipan0 + np && !WAVEMAKERBODY(NB); ++g) {
            if ((g <= model::ITANK.extent(1) && model::ITANK(g) != 0) ||
                (g <= model::IDIPWM.extent(1) && model::IDIPWM(g) != 0))
                continue;
            // The panel as the triangles 1-2-3 and 1-3-4: their area vectors
            // (vertices anticlockwise seen from the water, so pointing into
            // it) and centroids give each volume exactly.
            auto P = [&](int k, int c) { return static_cast<double>(XVER(k, c + 1, g)); };
            double at[2][3], ct[2][3], a[3] = {0.0, 0.0, 0.0};
            for (int t = 0; t < 2; ++t) {
                const int k2 = 2 + t, k3 = 3 + t;
                double d1[3], d2[3];
                for (int c = 0; c < 3; ++c) {
                    d1[c] = P(k2, c) - P(1, c);
                    d2[c] = P(k3, c) - P(1, c);
                    ct[t][c] = (P(1, c) + P(k2, c) + P(k3, c)) / 3.0;
                }
                at[t][0] = 0.5 * (d1[1] * d2[2] - d1[2] * d2[1]);
                at[t][1] = 0.5 * (d1[2] * d2[0] - d1[0] * d2[2]);
                at[t][2] = 0.5 * (d1[0] * d2[1] - d1[1] * d2[0]);
                for (int c = 0; c < 3; ++c) a[c] += at[t][c];
            }
            const double A = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
            if (!(A > 0.0)) continue;
            // A lid over the interior free surface is no part of the hull.
            if (LIDREAD(g, ZB)) continue;
            // A side on the sea bed: the bed closes the body there.
            for (int k = 1; k <= 4; ++k) bed = bed || BEDSIDE(XVER(k, 3, g) + ZB, XVER(k % 4 + 1, 3, g) + ZB);
            aw += A;
            for (int t = 0; t < 2; ++t) {
                v[0] += at[t][0] * ct[t][0];
                v[1] += at[t][1] * ct[t][1];
                v[2] += at[t][2] * (ct[t][2] + static_cast<double>(ZB));
            }
        }
        ipan0 += np;
        if (!(aw > 0.0)) continue;
        const float F = images();
        const float V[3] = {F * static_cast<float>(v[0]), F * static_cast<float>(v[1]), F * static_cast<float>(v[2])};
        if (reversed(NB, V, aw, bed) != 0) IERR = 1;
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
