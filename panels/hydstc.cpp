// Hydrostatics of the higher-order method: Gauss points over every spline
// panel of every patch (the influence set and the force set with their
// per-patch knot, Gauss and basis tables), the raw surface sums of the
// volumes, centre of buoyancy, restoring matrix and tanks, and the
// restoring terms of the generalized modes.
#include <algorithm>
#include <string>
#include <vector>

#include "common/fmtwrite.hpp"
#include "common/messages.hpp"
#include "geometry/bspline.hpp"
#include "geometry/hogeom.hpp"
#include "geometry/model.hpp"
#include "geometry/modelin.hpp"
#include "geometry/modelmore.hpp"
#include "geometry/patchwhere.hpp"
#include "main/config.hpp"
#include "main/fnames.hpp"
#include "panels/geom.hpp"
#include "panels/geomdata.hpp"
#include "platform/zorva_userlib.h"

namespace zorva {

using namespace model;

namespace {

// The body's geometry-file name up to its first ".", 16 characters.
void set_modname(int NB) {
    // Only the body's geometry-file name is read; MODNAME gets a blank-padded copy of its stem.
    const std::string& gdf = fnames::GDFNAME(NB);
    // With no "." in the name, find gives npos and substr keeps the whole name.
    std::string name = gdf.substr(0, gdf.find('.'));
    // A stem longer than 16 characters is cut to 16, and a shorter one is padded with blanks, so
    // exactly 16 characters are copied and MODNAME must hold at least that many.
    name.resize(16, ' ');
    std::copy(name.begin(), name.end(), MODNAME.begin());
}

}  // namespace

// Every failure sets IERR nonzero and returns at once, so later stages run only if the earlier
// tables, mode set-ups and point loops all succeeded; the sums left in VOLXYZ, XBUOY, CHYD,
// VOLTANK and CTANK are raw and are scaled and signed by GEOMSTAT.
void HYDSTC(const Arr2<float>& XBODY, int NBODY, int& IERR) {
    IERR = 0;
    const int np = NPATCHT, nmodt = NMODT;
    // Logs the message and sets IERR to 1; "return nomem()" leaves HYDSTC with that error.
    auto nomem = [&] {
        ERRMSG(" RAM too small to allocate arrays in HYDSTC ", 0);
        IERR = 1;
    };
    // The squares are taken in long so that large spline orders cannot overflow int in the
    // allocation sizes.
    const long ku2 = static_cast<long>(MAXKU) * MAXKU, kv2 = static_cast<long>(MAXKV) * MAXKV;
    if (!HOTAB1.allocate(MAXKNU, np) || !HOTAB2.allocate(MAXKNV, np) || !XGUO.allocate(MXIQUO, np) ||
        !WGUO.allocate(MXIQUO, np) || !XGVO.allocate(MXIQVO, np) || !WGVO.allocate(MXIQVO, np) ||
        !HOTAB3.allocate(MAXQU, np) || !HOTAB4.allocate(MAXQU, np) || !HOTAB5.allocate(MAXQV, np) ||
        !HOTAB6.allocate(MAXQV, np) || !BASUQ.allocate(static_cast<long>(MAXKU) * MXIQUO, MAXNU, np) ||
        !BASVQ.allocate(static_cast<long>(MAXKV) * MXIQVO, MAXNV, np) || !HOTAB7.allocate(ku2, MAXNU, np) ||
        !HOTAB8.allocate(kv2, MAXNV, np) || !VNPT.allocate(nmodt) || WMPT.extent(1) < nmodt)
        return nomem();
    // WMPT is allocated by GEOMSTAT, not here; it is only checked to hold nmodt entries and then
    // cleared, so every entry that NEWMODES does not set stays 0.
    WMPT.fill(0.0f);

    // Set-up of the generalized modes of every body that has them.
    for (int NB = 1; NB <= NBODY; ++NB) {
        if (cfg::NEWMDS(NB) <= 0) continue;
        set_modname(NB);
        const float X0[3] = {0, 0, 0}, VN0[3] = {0, 0, 0};
        const int mode = -1, ipos = 1, iuext = 15, iuerr = IUERR, iulog = IULOG;
        // Arguments go by pointer, with the hidden length 16 of MODNAME after it; mode -1 and the
        // zero point and normal ask for set-up only.
        NEWMODES(X0, VN0, &IBMOD(1), &NB, &ipos, &cfg::NEWMDS(1), &cfg::IGENMDS(NB), &IMODE(1), &VNPT(1), &WMPT(1),
                 &mode, &iuext, MODNAME.data(), 16, &iuerr, &iulog, &IERR);
        if (IERR > 0) {
            ERRMSG(" Error calling NEWMODES from HYDSTC, BODY N=", NB);
            return;
        }
        // A zero or negative IERR from NEWMODES is not an error here and is cleared, so it does
        // not reach the next body.
        IERR = 0;
    }

    // Each patch has NU*NV spline panels, with IQUO*IQVO influence points or IQUI*IQVI force
    // points on each; for NU=4, NV=3 and a 2 by 2 rule that is 48 points.
    long nqo = 0, nqp = 0;
    for (int p = 1; p <= np; ++p) {
        const long spans = static_cast<long>(NU(p)) * NV(p);
        nqo += spans * IQUO(p) * IQVO(p);
        nqp += spans * IQUI(p) * IQVI(p);
    }
    if (!XQO.allocate(3, nqo) || !ENQO.allocate(3, nqo) || !VNQO.allocate(nmodt, nqo) || !XQP.allocate(3, nqp) ||
        !ENQP.allocate(3, nqp) || !VNQP.allocate(nmodt, nqp) || !WQP.allocate(nqp))
        return nomem();
    // NQP is set only once the force loop has finished, so an early return leaves it unchanged.
    NQO = static_cast<int>(nqo);

    // Gauss-Legendre abscissas and weights on [-1, 1], later mapped onto each knot span.
    auto gauss = [&](int n, float* x, float* w) {
        GAUSLE(-1.0f, 1.0f, x, w, n, IERR);
        if (IERR != 0) ERRMSG(" Error calling GAUSLE in HYDSTC", 0);
        return IERR == 0;
    };
    // Any BASEF failure is forced to IERR 1 before the caller returns.
    auto basis = [&](const float* t, int nb, int k, float x, int id, float* b, int ldb) {
        int intv = 0;
        BASEF(t, nb, k, x, id, 0, b, ldb, intv, IERR);
        if (IERR != 0) {
            ERRMSG(" Error calling BASEF in HYDSTC", 0);
            IERR = 1;
        }
        return IERR == 0;
    };
    // BODYGEOM in mode 2 also gives aj, the area factor of the point, which serves as the point's
    // surface weight; iglob selects the global frame.
    auto point = [&](float u, float v, int ib, int p, float* x, float* vn, float& aj, int iglob) {
        float xu[3], xv[3];
        BODYGEOM(u, v, ib, p, x, vn, xu, xv, aj, 2, iglob, IERR);
        if (IERR != 0) ERRMSG(" Error calling BODYGEOM in HYDSTC", 0);
        return IERR == 0;
    };

    // Influence set and the per-patch tables; with a plane of symmetry, the
    // points (body frame) at which the generalized modes are classed.
    const bool planes = ISX == 1 || ISY == 1;
    // Without a symmetry plane this stays empty, so the parity loop below runs no body.
    std::vector<std::vector<ModePoint>> modepts(planes ? static_cast<std::size_t>(NBODY) : 0);
    long n = 0;
    for (int p = 1; p <= np; ++p) {
        const int ib = IBPTH(p), ku = KU(p), kv = KV(p);
        if (cfg::NEWMDS(ib) > 0) set_modname(ib);
        KNOTVEC(NU(p), ku, 2, 0, &HOTAB1(1, p), IERR);
        if (IERR == 0) KNOTVEC(NV(p), kv, 2, 0, &HOTAB2(1, p), IERR);
        if (IERR != 0) return;
        if (!gauss(IQUO(p), &XGUO(1, p), &WGUO(1, p)) || !gauss(IQVO(p), &XGVO(1, p), &WGVO(1, p))) return;
        const float* tu = &HOTAB1(1, p);
        const float* tv = &HOTAB2(1, p);
        for (int i = 1; i <= NU(p); ++i) {
            // Span i lies between the knots tu[ku+i-2] and tu[ku+i-1]; a Gauss abscissa x maps to
            // m + x*h, so for knots 0 and 0.5 (m = h = 0.25) x = -0.577 lands at about 0.106.
            const float a = tu[ku + i - 2], b = tu[ku + i - 1], m = (a + b) / 2.0f, h = (b - a) / 2.0f;
            // At the span midpoint the basis is stored with ku-1 derivatives in HOTAB7; at each
            // Gauss point only the values, each point in its own block of MAXKU entries.
            if (!basis(tu, NBU(p), ku, m, ku - 1, &HOTAB7(1, i, p), ku)) return;
            for (int q = 1; q <= IQUO(p); ++q)
                if (!basis(tu, NBU(p), ku, m + XGUO(q, p) * h, 0, &BASUQ(1 + (q - 1) * MAXKU, i, p), MAXKU)) return;
        }
        for (int j = 1; j <= NV(p); ++j) {
            const float a = tv[kv + j - 2], b = tv[kv + j - 1], m = (a + b) / 2.0f, h = (b - a) / 2.0f;
            if (!basis(tv, NBV(p), kv, m, kv - 1, &HOTAB8(1, j, p), kv)) return;
            for (int q = 1; q <= IQVO(p); ++q)
                if (!basis(tv, NBV(p), kv, m + XGVO(q, p) * h, 0, &BASVQ(1 + (q - 1) * MAXKV, j, p), MAXKV)) return;
        }
        // Points are numbered v span, u span, v Gauss point, u Gauss point, innermost last, so n
        // ends at nqo.
        for (int j = 1; j <= NV(p); ++j) {
            const float vm = (tv[kv + j - 2] + tv[kv + j - 1]) / 2.0f, vh = (tv[kv + j - 1] - tv[kv + j - 2]) / 2.0f;
            for (int i = 1; i <= NU(p); ++i) {
                const float um = (tu[ku + i - 2] + tu[ku + i - 1]) / 2.0f,
                            uh = (tu[ku + i - 1] - tu[ku + i - 2]) / 2.0f;
                for (int qv = 1; qv <= IQVO(p); ++qv)
                    for (int qu = 1; qu <= IQUO(p); ++qu) {
                        ++n;
                        float aj = 0.0f;
                        const float u = um + XGUO(qu, p) * uh, v = vm + XGVO(qv, p) * vh;
                        // With walls (NWALL > 0) the point is global, and the next line turns its
                        // normal the same way.
                        if (!point(u, v, ib, p, &XQO(1, n), &ENQO(1, n), aj, NWALL)) return;
                        if (NWALL > 0) BODY2GLBV(&ENQO(1, n), ib);
                        // The current mode normals in VNPT are stored for this point.
                        std::copy(VNPT.begin(), VNPT.begin() + nmodt, &VNQO(1, n));
                        if (planes && cfg::NEWMDS(ib) > 0) {
                            float xb[3], nb[3], xu[3], xv[3];
                            // For the mode classing, the same parameters are taken again in the
                            // body frame; only the position is scaled by ULEN(1), the normal is
                            // kept as it is.
                            BODYGEOM(u, v, ib, p, xb, nb, xu, xv, aj, 1, 0, IERR);
                            if (IERR != 0) {
                                ERRMSG(" Error calling BODYGEOM in HYDSTC", 0);
                                return;
                            }
                            const float s = ULEN(1);
                            modepts[static_cast<std::size_t>(ib - 1)].push_back(
                                {{xb[0] * s, xb[1] * s, xb[2] * s}, {nb[0], nb[1], nb[2]}, IPRL(p)});
                        }
                    }
            }
        }
    }

    // Each generalized mode solved in the class of its parity.
    for (int NB = 1; NB <= static_cast<int>(modepts.size()); ++NB) {
        if (cfg::NEWMDS(NB) <= 0) continue;
        set_modname(NB);
        const float XO[3] = {0.0f, 0.0f, 0.0f};
        // A true return or a nonzero IERR from GENMDSYM ends the run.
        if (GENMDSYM(NB, modepts[static_cast<std::size_t>(NB - 1)], XO, NPATCH(NB), IERR)) {
            ERRMSG(" Error calling NEWMODES from HYDSTC, BODY N=", NB);
            return;
        }
        if (IERR != 0) return;
    }

    // Force set and the hydrostatic sums.
    const int sx = std::max(ISX, 0), sy = std::max(ISY, 0);
    n = 0;
    // The point deepest below the sea bed: its body, patch and depth.
    struct {
        int IB = 0, P = 0;
        float D = 0.0f;
    } below;
    for (int p = 1; p <= np; ++p) {
        // t is the patch's tank, 0 for the body's own wetted surface; m0 offsets the body's modes
        // in CHYD.
        const int ib = IBPTH(p), ku = KU(p), kv = KV(p), t = ITANK(p), m0 = IBMOD(ib);
        if (cfg::NEWMDS(ib) > 0) set_modname(ib);
        // Force-set abscissas go to HOTAB3 and HOTAB5, their weights to HOTAB4 and HOTAB6.
        if (!gauss(IQUI(p), &HOTAB3(1, p), &HOTAB4(1, p)) || !gauss(IQVI(p), &HOTAB5(1, p), &HOTAB6(1, p))) return;
        const float* tu = &HOTAB1(1, p);
        const float* tv = &HOTAB2(1, p);
        const float ZB = XBODY(3, ib);
        // A tank index outside ZTANKFS takes a free-surface level of 0.
        const float zt = t > 0 && t <= cfg::ZTANKFS.extent(1) ? cfg::ZTANKFS(t) : 0.0f;
        // Patches flagged -1 in IFSPAT, and dipole patches when IDIPOLE is 1, still get their
        // points in the tables but add to no sum.
        const bool sums = IFSPAT(p) != -1 && !(cfg::IDIPOLE == 1 && IDIPWM(p) != 0);
        auto C = [m0](int j, int k) -> float& { return pnl::CHYD(m0 + j, m0 + k); };
        for (int j = 1; j <= NV(p); ++j) {
            const float vm = (tv[kv + j - 2] + tv[kv + j - 1]) / 2.0f, vh = (tv[kv + j - 1] - tv[kv + j - 2]) / 2.0f;
            for (int i = 1; i <= NU(p); ++i) {
                const float um = (tu[ku + i - 2] + tu[ku + i - 1]) / 2.0f,
                            uh = (tu[ku + i - 1] - tu[ku + i - 2]) / 2.0f;
                for (int qv = 1; qv <= IQVI(p); ++qv)
                    for (int qu = 1; qu <= IQUI(p); ++qu) {
                        ++n;
                        // The sums take the point and normal in the body's
                        // frame; the tables keep them in the frame of the
                        // influence geometry (global with walls).
                        float X[3], N[3];
                        // The surface weight from BODYGEOM goes straight into WQP(n); iglob 0
                        // keeps X and N in the body frame.
                        if (!point(um + HOTAB3(qu, p) * uh, vm + HOTAB5(qv, p) * vh, ib, p, X, N, WQP(n), 0))
                            return;
                        std::copy(VNPT.begin(), VNPT.begin() + nmodt, &VNQP(1, n));
                        std::copy(N, N + 3, &ENQP(1, n));
                        if (NWALL > 0) {
                            BODY2GLB(X, &XQP(1, n), ib);
                            BODY2GLBV(&ENQP(1, n), ib);
                        } else {
                            std::copy(X, X + 3, &XQP(1, n));
                        }
                        const float x = X[0], y = X[1], z = X[2];
                        // A point below the bed is kept if it is the deepest
                        // so far, and adds to no sum.
                        if (const float zg = t == 0 ? z + ZB : z - zt; BELOWBED(zg)) {
                            // Its depth below the bed is -HBOT - zg: with HBOT = 10 and zg = -10.5
                            // it is 0.5, kept if deeper than any point found so far.
                            if (below.IB == 0 || -HBOT - zg > below.D) below = {ib, p, -HBOT - zg};
                            // The table entry is already written, but the sums and mode terms are
                            // skipped.
                            continue;
                        }
                        if (!sums) continue;
                        // The area element is both Gauss weights times both half-widths times the
                        // surface weight: weights 1 and 1, uh = vh = 0.25 and aj = 2 give 0.125.
                        const float dS = HOTAB4(qu, p) * HOTAB6(qv, p) * uh * vh * WQP(n);
                        if (t == 0) SURFADD(ib, static_cast<double>(dS), &ENQP(1, n), &XQP(1, n), z + ZB);
                        const float nx = N[0], ny = N[1], nz = N[2];
                        if (t == 0) {
                            // Each volume is the raw sum of one normal component times its
                            // coordinate; GEOMSTAT negates it, scales it by the image count and
                            // adds ZB times the heave sum to VOLZ, since z here is in the body
                            // frame.
                            pnl::VOLXYZ(1, ib) += nx * x * dS;
                            pnl::VOLXYZ(2, ib) += ny * y * dS;
                            pnl::VOLXYZ(3, ib) += nz * z * dS;
                            pnl::XBUOY(1, ib) += x * x * nx * dS;
                            pnl::XBUOY(2, ib) += y * y * ny * dS;
                            // Unlike the other two sums, the vertical moment uses the true height
                            // z + ZB.
                            pnl::XBUOY(3, ib) += (z + ZB) * (z + ZB) * nz * dS;
                            C(3, 3) += nz * dS;
                            C(3, 4) += y * nz * dS;
                            C(3, 5) += x * nz * dS;
                            C(4, 4) += y * y * nz * dS;
                            C(4, 5) += x * y * nz * dS;
                            C(5, 5) += x * x * nz * dS;
                        } else {
                            cfg::VOLTANK(1, t) += nx * x * dS;
                            cfg::VOLTANK(2, t) += ny * y * dS;
                            // Tank volumes and CTANK(6) measure height from the tank's free
                            // surface; CTANK(2) and CTANK(8) are summed with the opposite sign.
                            cfg::VOLTANK(3, t) += nz * (z - zt) * dS;
                            cfg::CTANK(1, t) += nz * dS;
                            cfg::CTANK(2, t) -= x * nz * dS;
                            cfg::CTANK(3, t) += y * nz * dS;
                            cfg::CTANK(4, t) += x * x * nx * dS;
                            cfg::CTANK(5, t) += y * y * ny * dS;
                            cfg::CTANK(6, t) += (z + zt) * (z - zt) * nz * dS;
                            cfg::CTANK(7, t) += x * x * nz * dS;
                            cfg::CTANK(8, t) -= x * y * nz * dS;
                            cfg::CTANK(9, t) += y * y * nz * dS;
                        }
                        const int ng = cfg::NEWMDS(ib);
                        if (ng <= 0) continue;
                        // Rows g1..gN are the body's generalized modes, 7 to 6+ng after its six
                        // rigid modes; columns run over all its modes with a nonzero IMODE, each
                        // term scaled by the symmetry factor of MODSYM.
                        const int g1 = m0 + 7, gN = m0 + 6 + ng;
                        for (int jj = g1; jj <= gN; ++jj)
                            for (int k = m0 + 1; k <= gN; ++k)
                                if (IMODE(k) != 0)
                                    pnl::CHYD(jj, k) += static_cast<float>(MODSYM(IMODE(jj), IMODE(k), sx, sy)) *
                                                        VNPT(k) * dS * WMPT(jj);
                        // Only heave (1), roll (y) and pitch (-x) have a nonzero weight, so rows
                        // 1, 2 and 6 get nothing from the loop below; these six entries are
                        // rewritten at every point.
                        WMPT(m0 + 1) = 0.0f;
                        WMPT(m0 + 2) = 0.0f;
                        WMPT(m0 + 3) = 1.0f;
                        WMPT(m0 + 4) = y;
                        WMPT(m0 + 5) = -x;
                        WMPT(m0 + 6) = 0.0f;
                        for (int jj = m0 + 1; jj <= m0 + 6; ++jj) {
                            if (IMODE(jj) == 0) continue;
                            for (int k = g1; k <= gN; ++k)
                                pnl::CHYD(jj, k) += static_cast<float>(MODSYM(IMODE(jj), IMODE(k), sx, sy)) *
                                                    VNPT(k) * dS * WMPT(jj);
                        }
                    }
            }
        }
    }
    NQP = static_cast<int>(nqp);
    // A point below the bed fails the run only after every point has been visited, so the deepest
    // one is reported.
    if (below.IB != 0) {
        ERRMSG(" Field point is below bottom on body  ", below.IB);
        ERRMSG("                           Patch      ", below.P);
        ERRMSG(" Error in GDF file, " + PATCHWHERE(below.IB, below.P) + ": point below the bottom (depth HBOT = " +
                   fmt::num(HBOT * ULEN(1), 6) + " in POT file " + fnames::FILEPOT + "), its deepest point " +
                   fmt::num(below.D * ULEN(1), 4) + " below it",
               0);
        IERR = 1;
        return;
    }

    // The bodies' waterlines, the patch sides on the free surface, and
    // their lines on the sea bed, the sides that lie on it: by eight-point
    // Gauss rules along each; positions in the global frame where walls
    // are (as the force set), so that a wall closes them.
    float gs[8], gw[8];
    // One eight-point rule serves every side of every patch.
    if (!gauss(8, gs, gw)) return;
    // Index 0 is unused; corners 1 to 4 of the parameter square are (1,-1), (1,1), (-1,1),
    // (-1,-1), and side k runs from corner k to corner NEXT[k].
    static constexpr float CU[5] = {0, 1, 1, -1, -1}, CV[5] = {0, -1, 1, 1, -1};
    static constexpr int NEXT[5] = {0, 2, 3, 4, 1};
    auto geom = [&](float u, float v, int ib, int p, float* X, float* VN, float* XU, float* XV, int iglob) {
        float aj = 0.0f;
        BODYGEOM(u, v, ib, p, X, VN, XU, XV, aj, 1, iglob, IERR);
        if (IERR != 0) ERRMSG(" Error calling BODYGEOM in HYDSTC", 0);
        // A global point takes its normal and tangents turned with it.
        if (IERR == 0 && iglob > 0)
            for (float* w : {VN, XU, XV}) BODY2GLBV(w, ib);
        return IERR == 0;
    };
    // Side K of patch P, each element a chord of its tangent about its
    // point, to SUM (SURFWL or SURFBED).
    auto side = [&](int p, int k, void (*SUM)(int, const float*, const float*, const float*)) {
        const int ib = IBPTH(p);
        // Half the change of u and v along the side, which is d(u,v)/ds for the Gauss abscissa s:
        // side 1 gives du = 0, dv = 1.
        const float du = (CU[NEXT[k]] - CU[k]) / 2.0f, dv = (CV[NEXT[k]] - CV[k]) / 2.0f;
        for (int q = 0; q < 8; ++q) {
            // a and b are the weights of the side's two ends at the Gauss point, each between 0
            // and 1.
            const float a = (1.0f - gs[q]) / 2.0f, b = (1.0f + gs[q]) / 2.0f;
            float X[3], VN[3], XU[3], XV[3];
            if (!geom(a * CU[k] + b * CU[NEXT[k]], a * CV[k] + b * CV[NEXT[k]], ib, p, X, VN, XU, XV, NWALL))
                return false;
            float A[3], B[3];
            for (int c = 0; c < 3; ++c) {
                // The element is a chord of length gw times the tangent along the side, centred on
                // the Gauss point.
                const float h = 0.5f * gw[q] * (XU[c] * du + XV[c] * dv);
                A[c] = X[c] - h;
                B[c] = X[c] + h;
            }
            SUM(ib, A, B, VN);
        }
        return true;
    };
    // Patches beyond IWTL's extent take no line sums.
    for (int p = 1; p <= np && p <= IWTL.extent(1); ++p) {
        if (ITANK(p) != 0 || IFSPAT(p) == -1 || (cfg::IDIPOLE == 1 && IDIPWM(p) != 0)) continue;
        const int ib = IBPTH(p);
        const float ZB = XBODY(3, ib);
        for (int k = 1; k <= 4; ++k) {
            // Bit k-1 of IWTL marks side k on the waterline: IWTL = 5 marks sides 1 and 3.
            if ((IWTL(p) & (1 << (k - 1))) != 0) {
                if (!side(p, k, SURFWL)) return;
                continue;
            }
            // With no positive depth no side is tried on the bed.
            if (!(HBOT > 0.0f)) continue;
            // On the sea bed only when the whole side is: a side that touches
            // the bed at a point, or at some of its Gauss points, is not.  The
            // side is tried at its Gauss points and at 33 points evenly spaced
            // from end to end.
            bool bed = true;
            for (int q = 0; q < 8 + 33 && bed; ++q) {
                // The first 8 tries are the Gauss points; the next 33 run t = 0, 1/32, ..., 1,
                // both ends included.
                const float t = q < 8 ? (1.0f + gs[q]) / 2.0f : static_cast<float>(q - 8) / 32.0f;
                float X[3], VN[3], XU[3], XV[3];
                if (!geom((1.0f - t) * CU[k] + t * CU[NEXT[k]], (1.0f - t) * CV[k] + t * CV[NEXT[k]], ib, p, X, VN, XU,
                          XV, 0))
                    return;
                // The body-frame height is raised by ZB before the bed test, and one point off the
                // bed ends the loop.
                bed = ONBED(X[2] + ZB);
            }
            if (bed && !side(p, k, SURFBED)) return;
        }
    }
}

}  // namespace zorva
