// Quadrature points of a control-surface patch: 3 x 3 Gauss points on each
// of its sub-panels (free-surface or submerged), 3 Gauss points along each
// sub-panel side that lies on the free surface (waterline), and the
// sub-panel counts of the patches from the panel size or the .csp file.
#include <algorithm>
#include <cmath>

#include "common/channels.hpp"
#include "common/freeread.hpp"
#include "common/messages.hpp"
#include "ctrlsurf/ctrlsurf.hpp"
#include "geometry/model.hpp"
#include "geometry/modelin.hpp"
#include "main/config.hpp"

namespace zorva {

namespace {
// Sub-panels of one patch beyond this make the point count overflow.
constexpr long MAXSUB = fread::MAXITEMS / 9;

// Euclidean length of a 3-vector. Applied to a surface tangent, it gives the arc-length factor of
// a waterline point's weight.
float length(const float* a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

// Shared failure path for every CSFGEOM error in CSFFSCHK and CSFWLCHK: one message naming the
// body, then IERR = 1.
void csfgeom_failed(int IB, int& IERR) {
    ERRMSG("Error return from subroutine CSFGEOM for body ", IB);
    IERR = 1;
}
}  // namespace

// Sets the sub-panel counts NUC, NVC of each patch. With PSZ > 0 they come from the patch side
// lengths divided by PSZ. With PSZ < 0 they are read as one pair per patch from the CSP file,
// after an 80-character header. PSZ = 0 is an error.
void RDCSFSPL(int IB, float PSZ, int NPATCSF, const std::string& CSPNAME, int& IERR) {
    using namespace csf;
    // A negative patch count is treated as zero, so the arrays are empty and no patch is visited.
    const int np = std::max(NPATCSF, 0);
    if (!NUC.allocate(np) || !NVC.allocate(np)) {
        ERRMSG(" Allocation error for NUC,NVC in RDCSFSPL", 0);
        IERR = 1;
        return;
    }
    auto too_many = [&](int ip) {
        ERRMSG(" Error: too many sub-panels in CSF for patch ", ip);
        IERR = 1;
    };
    // Checked after allocation, so NUC and NVC exist even when this error returns.
    if (PSZ == 0.0f) {
        ERRMSG(" Error: panel size PSZCSF is 0 in CSF for body ", IB);
        IERR = 1;
        return;
    }
    if (PSZ > 0.0f) {
        float SL[6];
        for (int ip = 1; ip <= np; ++ip) {
            PSIDLENC(ip, IB, SL, IERR);
            if (IERR != 0) {
                ERRMSG(" Error calling PSIDLENC in RDCSFSPL ", 0);
                IERR = 1;
                return;
            }
            // NUC follows the longest of the odd-indexed sides and NVC the longest of the
            // even-indexed ones. Example: those longest sides 2.5 and 1.2 with PSZ = 0.5 give nu =
            // 5.0 and nv = 2.4.
            const float nu = std::max({SL[1], SL[3], SL[5]}) / PSZ, nv = std::max({SL[0], SL[2], SL[4]}) / PSZ;
            // Tested in float before any int conversion, so an oversized value is never cast. A
            // NaN also fails the test, because !(NaN < x) is true.
            if (!(nu < static_cast<float>(MAXSUB)) || !(nv < static_cast<float>(MAXSUB))) return too_many(ip);
            // Truncates toward zero and lifts anything below 1 to 1. A patch smaller than one
            // panel still gets a single sub-panel; nv = 2.4 becomes 2.
            NUC(ip) = std::max(static_cast<int>(nu), 1);
            NVC(ip) = std::max(static_cast<int>(nv), 1);
            // Each count may pass alone while their product does not, so it is formed in long.
            // MAXSUB is MAXITEMS / 9, so 9 Gauss points per sub-panel stay within MAXITEMS.
            if (static_cast<long>(NUC(ip)) * NVC(ip) > MAXSUB) return too_many(ip);
        }
        // Sizes from the panel size never touch the CSP file.
        return;
    }
    if (chan::open(IUCSP, CSPNAME, chan::Status::Old) != 0) {
        ERRMSG(" Error -- cannot open CSP file ", 0);
        IERR = 1;
        return;
    }
    std::string head;
    if (fread::read_text(IUCSP, head, 80) != 0) {
        ERRMSG(" Error reading header in CSP file ", 0);
        chan::close(IUCSP);
        IERR = 1;
        return;
    }
    for (int ip = 1; ip <= np; ++ip) {
        const int st = fread::read_group(IUCSP, {fread::I(NUC(ip)), fread::I(NVC(ip))});
        if (st == -1) {
            ERRMSG(" Insufficient data in CSP file ", 0);
            ERRMSG(" Total number of control surface patches =", NPATCSF);
        } else if (st != 0) {
            ERRMSG(" Error reading panel data in CSP file ", 0);
        } else if (NUC(ip) < 1 || NVC(ip) < 1) {
            ERRMSG(" Error: sub-panel counts below 1 in CSP file for patch ", ip);
        } else if (static_cast<long>(NUC(ip)) * NVC(ip) > MAXSUB) {
            ERRMSG(" Error: too many sub-panels in CSP file for patch ", ip);
        } else {
            // Only a valid pair reaches the next patch. Every failure branch falls through to
            // close the file and set IERR.
            continue;
        }
        chan::close(IUCSP);
        IERR = 1;
        return;
    }
    // The file is echoed only after every patch has been read without error.
    ECHOINP(CSPNAME, IUCSP, 0);
    chan::close(IUCSP);
}

// Places NG x NG points in every sub-panel and sorts them: free-surface points into F, submerged
// ones into S, sea-bed ones into S with their cell. When G is given, it gets the coordinates of
// every point. The DU, DV, DU2, DV2 it returns are the values CSFWLCHK takes.
void CSFFSCHK(int IB, int IP, int NG, float& DU, float& DV, float& DU2, float& DV2, int& IFS, csf::Points& S,
              csf::Points& F, int& IERR, std::vector<float>* G) {
    using namespace csf;
    // CSFGEOM gives z relative to the body, so zb is added wherever a height is compared with Z =
    // 0.
    const float zb = cfg::XBODY(3, IB);
    float X[3], N[3], XU[3], XV[3], AJ;
    auto fail = [&] { csfgeom_failed(IB, IERR); };
    // Evaluated at the patch centre (0, 0). The centre alone decides whether the patch is
    // free-surface.
    CSFGEOM(0.0f, 0.0f, IB, IP, X, N, XU, XV, AJ, 1, IERR);
    if (IERR != 0) return fail();
    const float zc = X[2] + zb;
    if (zc > 1.0e-6f) {
        ERRMSG(" Error: Free surface patch above Z=0 in CSF, patch= ", IP);
        IERR = 1;
        return;
    }
    // The patch counts as free-surface when its centre lies within 1e-4 below Z = 0.
    IFS = zc > -1.0e-4f ? 1 : 0;
    if (IFS == 1 && N[2] > 0.9999f) {
        ERRMSG(" Error: Free surface normal reversed in CSF, patch= ", IP);
        IERR = 1;
        return;
    }
    // The parameter range [-1, 1] has width 2 and is split evenly. Example: NUC = 4 gives DU =
    // 0.5, DU2 = 0.25, and the first sub-panel is centred at u = -0.75.
    DU = 2.0f / static_cast<float>(NUC(IP));
    DV = 2.0f / static_cast<float>(NVC(IP));
    DU2 = DU / 2;
    DV2 = DV / 2;
    // The cell of each Gauss point within its sub-panel: the sub-panel's
    // interval [-1, 1] cut in the ratio of the weights.
    float cut[4] = {-1.0f, 1.0f, 1.0f, 1.0f};
    // Running sums of the weights. If WGCSF holds the 3-point Gauss weights 5/9, 8/9, 5/9, cut
    // becomes -1, -4/9, 4/9, 1. cut[3] is never overwritten and stays 1.
    for (int k = 1; k < NG && k < 3; ++k) cut[k] = cut[k - 1] + WGCSF[k];
    for (int j = 1; j <= NVC(IP); ++j)
        for (int i = 1; i <= NUC(IP); ++i) {
            const float uc = static_cast<float>(i - 1) * DU - 1 + DU2, vc = static_cast<float>(j - 1) * DV - 1 + DV2;
            for (int m = 1; m <= NG; ++m)
                for (int l = 1; l <= NG; ++l) {
                    // Maps the Gauss abscissa from [-1, 1] into the sub-panel centred at (uc, vc).
                    CSFGEOM(DU2 * XGCSF[l] + uc, DV2 * XGCSF[m] + vc, IB, IP, X, N, XU, XV, AJ, 1, IERR);
                    if (IERR != 0) return fail();
                    if (G != nullptr) G->insert(G->end(), X, X + 3);
                    // Every stored normal is the negated CSFGEOM normal.
                    const float nn[3] = {-N[0], -N[1], -N[2]};
                    // Gauss weights times the half-widths DU2, DV2 (the scale of the map onto the
                    // sub-panel) times the surface Jacobian AJ.
                    const float w = WGCSF[l] * WGCSF[m] * DU2 * DV2 * AJ;
                    // A point goes to F only if its normal points straight down and the patch
                    // centre, not the point itself, is at the free surface.
                    if (N[2] < -0.9999f && zc > -1.0e-4f) {
                        F.add(X, nn, w);
                    } else if (std::fabs(N[2]) > 0.9999f && model::ONBED(X[2] + zb)) {
                        // On the sea bed: the point stands for the cell of
                        // the bed about it, the tangents across its share
                        // of the sub-panel.
                        float cell[8];
                        // Offsets in u and v from the point to the edges of its cut cell. cu and
                        // cv list the corners in order (a0,b0), (a1,b0), (a1,b1), (a0,b1). Only x
                        // and y are kept, so cell holds 4 corners x 2 values.
                        const float a[2] = {DU2 * (cut[l - 1] - XGCSF[l]), DU2 * (cut[l] - XGCSF[l])};
                        const float b[2] = {DV2 * (cut[m - 1] - XGCSF[m]), DV2 * (cut[m] - XGCSF[m])};
                        const int cu[4] = {0, 1, 1, 0}, cv[4] = {0, 0, 1, 1};
                        for (int c = 0; c < 4; ++c)
                            for (int d = 0; d < 2; ++d)
                                cell[2 * c + d] = X[d] + a[cu[c]] * XU[d] + b[cv[c]] * XV[d];
                        S.add(X, nn, w, cell);
                    } else {
                        S.add(X, nn, w);
                    }
                }
        }
}

// Finds which of the four patch sides lie on Z = 0. Along each such side it places NG points per
// bordering sub-panel, weighted by arc length. NUC, NVC and the step sizes must already be set.
void CSFWLCHK(int IB, int IP, int NG, float DU, float DV, float DU2, float DV2, csf::Points& W, int& IERR) {
    using namespace csf;
    const float zb = cfg::XBODY(3, IB);
    float X[3], N[3], XU[3], XV[3], AJ;
    auto fail = [&] { csfgeom_failed(IB, IERR); };
    float SL[6];
    PSIDLENC(IP, IB, SL, IERR);
    if (IERR != 0) return fail();
    // Side k runs from corner k to corner k+1: side 0 is u = 1, side 1 is v = 1, side 2 is u = -1,
    // side 3 is v = -1. MU, MV hold each side's midpoint.
    const float CU[5] = {1, 1, -1, -1, 1}, CV[5] = {-1, 1, 1, -1, -1};  // corners C1..C4, C5 = C1
    const float MU[4] = {1, 0, -1, 0}, MV[4] = {0, 1, 0, -1};           // side middles
    float zc[5];
    for (int k = 0; k < 4; ++k) {
        CSFGEOM(CU[k], CV[k], IB, IP, X, N, XU, XV, AJ, 0, IERR);
        if (IERR != 0) return fail();
        zc[k] = X[2];
    }
    zc[4] = zc[0];
    // The tolerance on corner heights scales with the longest side, 1e-4 of it.
    const float tol = 1.0e-4f * *std::max_element(SL, SL + 6);
    bool on[4] = {};
    int count = 0;
    for (int k = 0; k < 4; ++k) {
        CSFGEOM(MU[k], MV[k], IB, IP, X, N, XU, XV, AJ, 0, IERR);
        if (IERR != 0) return fail();
        // A side is on the waterline when its end corners share a height within tol, its midpoint
        // and first corner are within 1e-4 of global Z = 0, and its length SL[k] is not
        // negligible.
        on[k] = std::fabs(zc[k] - zc[k + 1]) < tol && std::fabs(X[2] + zb) < 1.0e-4f &&
                std::fabs(zc[k] + zb) < 1.0e-4f && SL[k] >= 1.0e-4f;
        count += on[k] ? 1 : 0;
    }
    // Only a warning: every flagged side still gets points.
    if (count > 2) {
        ERRMSG(" Warning: >2 vertices on free surface, NPATCH =", IP);
        ERRMSG("                                 CSF for body =", IB);
    }
    for (int k = 0; k < 4; ++k) {
        if (!on[k]) continue;
        // Sides 0 and 2 are lines of constant u, so their points run along v.
        const bool alongv = k == 0 || k == 2;
        for (int j = 1; j <= NVC(IP); ++j)
            for (int i = 1; i <= NUC(IP); ++i) {
                // Keeps only the sub-panels that border side k, e.g. the last column i = NUC for
                // side 0.
                if ((k == 0 && i != NUC(IP)) || (k == 1 && j != NVC(IP)) || (k == 2 && i != 1) || (k == 3 && j != 1))
                    continue;
                const float uc = static_cast<float>(i - 1) * DU - 1 + DU2, vc = static_cast<float>(j - 1) * DV - 1 + DV2;
                for (int m = 1; m <= NG; ++m) {
                    const float u = alongv ? MU[k] : DU2 * XGCSF[m] + uc, v = alongv ? DV2 * XGCSF[m] + vc : MV[k];
                    CSFGEOM(u, v, IB, IP, X, N, XU, XV, AJ, 1, IERR);
                    if (IERR != 0) return fail();
                    // Arc-length element of the side: tangent length along the side times Gauss
                    // weight times half-width.
                    const float w = alongv ? length(XV) * WGCSF[m] * DV2 : length(XU) * WGCSF[m] * DU2;
                    const float g = 1.0f - N[2] * N[2];
                    if (g <= 1.0e-5f) {
                        // A horizontal surface along the waterline has no
                        // horizontal normal to give the waterline point.
                        ERRMSG(" Error: horizontal CSF patch side on the free surface, patch= ", IP);
                        ERRMSG("                                               body= ", IB);
                        IERR = 1;
                        return;
                    }
                    // Dividing by r = sqrt(1 - Nz^2) makes the horizontal part of the reversed
                    // normal unit length when N is a unit vector. Example: N = (0.6, 0, -0.8)
                    // gives r = 0.6 and nn = (-1, 0, 1.333).
                    const float r = std::sqrt(g), nn[3] = {-N[0] / r, -N[1] / r, -N[2] / r};
                    W.add(X, nn, w);
                }
            }
    }
}

// Reads each patch's spline data from IUCSF: interval counts, orders, two knot vectors and
// 3-component coefficients. Knots go into one column per patch, coefficients are appended to
// XCOEFC, and each patch gets a midpoint/half-width map of its parameter range.
void RDCSFBSP(int NPATCSF, int& IERR) {
    using namespace csf;
    using fread::I;
    using fread::R;
    const int np = std::max(NPATCSF, 0);
    auto fail = [&](const char* msg, int v) {
        ERRMSG(msg, v);
        IERR = 1;
    };
    bool ok = true;
    // Allocation is tried first, so every array is attempted even after one fails.
    for (auto* a : {&NUCG, &NVCG, &KUCG, &KVCG, &NBUCG, &NBVCG}) ok = a->allocate(np) && ok;
    ok = UPARC.allocate(2, np) && VPARC.allocate(2, np) && ok;
    if (!ok) return fail(" Allocation error for NUCG in RDCSF", 0);
    // Reset so the coefficients and knot sizes of a previous call do not carry over.
    MAXKUC = MAXKVC = 0;
    MKNOTC = NCOEFC = 0;
    XCOEFC.deallocate();
    for (int ip = 1; ip <= np; ++ip) {
        if (fread::read_group(IUCSF, {I(NUCG(ip)), I(NVCG(ip))}) != 0)
            return fail(" Error reading NU & NV from CSF for patch ", ip);
        if (fread::read_group(IUCSF, {I(KUCG(ip)), I(KVCG(ip))}) != 0)
            return fail(" Error reading KU & KV from CSF for patch ", ip);
        // Orders and interval counts that make no spline, or more knots or
        // control points than any file can hold, cannot be read.
        const long nu0 = NUCG(ip), nv0 = NVCG(ip), ku = KUCG(ip), kv = KVCG(ip);
        // Written in long to avoid int overflow. The knot counts NU + 2K - 1 and the coefficient
        // count (NU + K - 1)(NV + K - 1) are kept within MAXITEMS.
        if (nu0 < 1 || nv0 < 1 || ku < 1 || kv < 1 || nu0 + 2 * ku > fread::MAXITEMS ||
            nv0 + 2 * kv > fread::MAXITEMS || (nu0 + ku) * (nv0 + kv) > fread::MAXITEMS)
            return fail(" Error reading NU & NV from CSF for patch ", ip);
        MAXKUC = std::max(MAXKUC, KUCG(ip));
        MAXKVC = std::max(MAXKVC, KVCG(ip));
        // Number of basis functions. Example: NU = 4, KU = 4 gives NBUCG = 7 and a knot vector of
        // 11.
        NBUCG(ip) = NUCG(ip) + KUCG(ip) - 1;
        NBVCG(ip) = NVCG(ip) + KVCG(ip) - 1;
        const int nu = NBUCG(ip) + KUCG(ip), nv = NBVCG(ip) + KVCG(ip), m = std::max(nu, nv);
        // Knot columns are grown to the longest vector so far. resize_keep keeps the earlier
        // patches' columns.
        if (ip == 1 || m > MKNOTC) {
            if (ip == 1) {
                if (!UKNOTC.allocate(m, np) || !VKNOTC.allocate(m, np))
                    return fail(" Allocation error for VKNTUCG in RDCSF", 0);
            } else if (!UKNOTC.resize_keep(m, np) || !VKNOTC.resize_keep(m, np)) {
                return fail(" Allocation error for VKNTUCG in RDCSF", 0);
            }
            MKNOTC = m;
        }
        if (fread::read_group(IUCSF, {R(UKNOTC.ptr(1, ip), nu)}) != 0 ||
            fread::read_group(IUCSF, {R(VKNOTC.ptr(1, ip), nv)}) != 0)
            return fail(" Error reading knot vector from CSF for patch ", ip);
        if (!COORDSOK(UKNOTC.ptr(1, ip), nu, 1.0f) || !COORDSOK(VKNOTC.ptr(1, ip), nv, 1.0f))
            return fail(" Error in CSF file: knot beyond 1.E6 for patch ", ip);
        // Coefficient columns run from NCOEFC + 1 to NCOEFC + n, after those of the earlier
        // patches.
        const int n = NBUCG(ip) * NBVCG(ip);
        if (!XCOEFC.resize_keep(3, NCOEFC + n)) return fail(" Allocation error in RDCSF, XCOEFC", 0);
        for (int k = NCOEFC + 1; k <= NCOEFC + n; ++k)
            if (fread::read_group(IUCSF, {R(XCOEFC.ptr(1, k), 3)}) != 0)
                return fail(" Error reading XCOEF from CSF for patch ", ip);
            else if (!COORDSOK(XCOEFC.ptr(1, k), 3, model::ULENI))
                return fail(" Error in CSF file: XCOEF beyond 1.E6 x ULEN for patch ", ip);
        NCOEFC += n;
        // The valid parameter range runs from knot KU to knot NBU + 1. UPARC(1) is its half-width
        // and UPARC(2) its midpoint. Example: u0 = 0, u1 = 1 gives 0.5 and 0.5.
        const float u0 = UKNOTC(KUCG(ip), ip), u1 = UKNOTC(NBUCG(ip) + 1, ip);
        const float v0 = VKNOTC(KVCG(ip), ip), v1 = VKNOTC(NBVCG(ip) + 1, ip);
        UPARC(1, ip) = (u1 - u0) / 2;
        UPARC(2, ip) = (u0 + u1) / 2;
        VPARC(1, ip) = (v1 - v0) / 2;
        VPARC(2, ip) = (v0 + v1) / 2;
    }
}

}  // namespace zorva
