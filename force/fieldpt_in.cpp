// Field points that lie inside a body (low-order panels): there the panel
// sums give the body's interior solution, not a value of the fluid.  A point
// below the free surface is inside a body when the body's wetted panels,
// closed by their mirror image in the free surface z = 0 (and by their
// symmetry images), wind once around it: their solid angle seen from the
// point is 4 pi, against 0 outside.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/fmtwrite.hpp"
#include "common/messages.hpp"
#include "force/fieldpt.hpp"
#include "geometry/model.hpp"
#include "main/config.hpp"
#include "main/fnames.hpp"
#include "main/runparams.hpp"
#include "main/symmetry.hpp"
#include "p2f/forcedata.hpp"
#include "panels/paneldata.hpp"

namespace zorva {

namespace {

// Signed solid angle of the triangle A, B, C seen from the origin.
float tri_angle(const float* a, const float* b, const float* c) {
    auto dot = [](const float* u, const float* v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
    const float bc[3] = {b[1] * c[2] - b[2] * c[1], b[2] * c[0] - b[0] * c[2], b[0] * c[1] - b[1] * c[0]};
    const float la = std::sqrt(dot(a, a)), lb = std::sqrt(dot(b, b)), lc = std::sqrt(dot(c, c));
    const float num = dot(a, bc);
    const float den = la * lb * lc + dot(a, b) * lc + dot(a, c) * lb + dot(b, c) * la;
    return 2.0f * std::atan2(num, den);
}

// Solid angle of panel P (its four vertices in its own plane) seen from X.
float panel_angle(int p, const float* x) {
    float v[4][3];
    for (int k = 1; k <= 4; ++k)
        for (int c = 1; c <= 3; ++c)
            v[k - 1][c - 1] = pnl::PCENT(c, p) + pnl::PNLARR6(k, p) * pnl::PAXES(1, c, p) +
                              pnl::PNLARR5(k, p) * pnl::PAXES(2, c, p) - x[c - 1];
    return tri_angle(v[0], v[1], v[2]) + tri_angle(v[0], v[2], v[3]);
}

// The hull panels of a body that close its volume: those of its tanks and
// the dipole panels (thin plates) bound no part of it.
bool hull(int p) {
    if (model::ITANK.allocated() && p <= model::ITANK.extent(1) && model::ITANK(p) != 0) return false;
    return !(model::IDIPWM.allocated() && p <= model::IDIPWM.extent(1) && model::IDIPWM(p) != 0);
}

// Whether X (global frame, nondimensional, z <= 0) lies inside the body of
// panels P0..P1: a box around the closed surface first, then its winding.
bool inside(const float* x, int p0, int p1) {
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (int p = p0; p <= p1; ++p) {
        if (!hull(p)) continue;
        for (int k = 1; k <= 4; ++k)
            for (int c = 1; c <= 3; ++c) {
                const float v = pnl::PCENT(c, p) + pnl::PNLARR6(k, p) * pnl::PAXES(1, c, p) +
                                pnl::PNLARR5(k, p) * pnl::PAXES(2, c, p);
                lo[c - 1] = std::min(lo[c - 1], v);
                hi[c - 1] = std::max(hi[c - 1], v);
            }
    }
    hi[2] = std::max(hi[2], -lo[2]);
    bool near = false;
    for (int n = 1; n <= sym::NIMAGE; ++n) {
        const int a = sym::IMAGEID[static_cast<std::size_t>(n)];
        const float xi[3] = {static_cast<float>(sym::ISGNX(a)) * x[0], static_cast<float>(sym::ISGNY(a)) * x[1], x[2]};
        bool in = true;
        for (int c = 0; c < 3; ++c) in = in && xi[c] >= lo[c] && xi[c] <= hi[c];
        near = near || in;
    }
    if (!near) return false;
    // The surface and its images, each mirror keeping the outward normals:
    // the solid angle of a mirrored panel seen from X is that of the panel
    // seen from the mirrored X.
    float w = 0.0f;
    for (int n = 1; n <= sym::NIMAGE; ++n) {
        const int a = sym::IMAGEID[static_cast<std::size_t>(n)];
        const float sx = static_cast<float>(sym::ISGNX(a)), sy = static_cast<float>(sym::ISGNY(a));
        const float xi[3] = {sx * x[0], sy * x[1], x[2]}, xm[3] = {sx * x[0], sy * x[1], -x[2]};
        for (int p = p0; p <= p1; ++p)
            if (hull(p)) w += panel_angle(p, xi) + panel_angle(p, xm);
    }
    return std::fabs(w) > 6.2831853f;
}

}  // namespace

void FPINSIDE() {
    using namespace frc;
    if (cfg::ILOWHI != 0 || (run::IOPTN[6] < 1 && run::IOPTN[7] < 1)) return;
    constexpr int NSAID = 20;  // points named one by one; the rest are counted
    int nin = 0;
    for (int i = 1; i <= NFIELD; ++i) {
        if (IFPTANK.allocated() && i <= IFPTANK.extent(1) && IFPTANK(i) != 0) continue;  // a tank's own fluid
        const float x[3] = {XFIELD(1, i) * model::ULENI, XFIELD(2, i) * model::ULENI, XFIELD(3, i) * model::ULENI};
        for (int ib = 1, p0 = 1; ib <= cfg::NBODY; p0 += model::NPANB(ib), ++ib) {
            if (!inside(x, p0, p0 + model::NPANB(ib) - 1)) continue;
            if (++nin <= NSAID) {
                const std::string gdf = ib <= fnames::GDFNAME.extent(1) ? " (" + fnames::GDFNAME(ib) + ")" : "";
                ERRMSG(" Warning: field point N=" + std::to_string(i) + " (" + fmt::num(XFIELD(1, i)) + ", " +
                           fmt::num(XFIELD(2, i)) + ", " + fmt::num(XFIELD(3, i)) + ") of force control file " +
                           fnames::FILEFRC + " lies inside body " + std::to_string(ib) + gdf +
                           ": its pressure and velocity are the body's interior solution, not values of the fluid",
                       0);
            }
            break;
        }
    }
    if (nin > NSAID)
        ERRMSG(" Warning: " + std::to_string(nin - NSAID) + " more field points of force control file " +
                   fnames::FILEFRC + " lie inside a body",
               0);
}

}  // namespace zorva
