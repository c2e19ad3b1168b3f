// Field points that lie inside a body: there the sums over the body's
// panels or patches give its interior solution, not a value of the fluid.  A point
// below the free surface is inside a body when the body's wetted panels,
// closed by their mirror image in the free surface z = 0 (and by their
// symmetry images), wind once around it: their solid angle seen from the
// point is 4 pi, against 0 outside.  Higher-order patches are sampled as
// grids of flat quadrilaterals.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "common/fmtwrite.hpp"
#include "common/messages.hpp"
#include "force/fieldpt.hpp"
#include "geometry/hogeom.hpp"
#include "geometry/model.hpp"
#include "geometry/modelmore.hpp"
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

// The hull panels (patches) of a body that close its volume: those of its
// tanks and the dipole panels (thin plates) bound no part of it.
bool hull(int p) {
    if (model::ITANK.allocated() && p <= model::ITANK.extent(1) && model::ITANK(p) != 0) return false;
    return !(model::IDIPWM.allocated() && p <= model::IDIPWM.extent(1) && model::IDIPWM(p) != 0);
}

// A body's closed surface as flat quadrilaterals, vertices in the global
// frame, nondimensional, ordered so that their normals by the right-hand
// rule all point the same way (out of or into the body).
using Quad = HullQuad;

// Low order: the hull panels P0..P1 themselves.
std::vector<Quad> panel_quads(int p0, int p1) {
    std::vector<Quad> q;
    for (int p = p0; p <= p1; ++p) {
        if (!hull(p)) continue;
        Quad v;
        for (int k = 1; k <= 4; ++k)
            for (int c = 1; c <= 3; ++c)
                v[k - 1][c - 1] = pnl::PCENT(c, p) + pnl::PNLARR6(k, p) * pnl::PAXES(1, c, p) +
                                  pnl::PNLARR5(k, p) * pnl::PAXES(2, c, p);
        q.push_back(v);
    }
    return q;
}

// Higher order: each hull patch of body IB sampled on an N x N grid of its
// parameters, each cell turned to follow the patch's outward normal.  False
// when a patch cannot be evaluated (the body is then not judged).
bool patch_quads(int ib, std::vector<Quad>& q) {
    constexpr int N = 8;
    for (int ip = model::IPSTART(ib); ip < model::IPSTART(ib) + model::NPATCHB(ib); ++ip) {
        if (ip > model::NPATCHLIM || (model::IFSPAT.allocated() && model::IFSPAT(ip) != 0) || !hull(ip)) continue;
        float x[N + 1][N + 1][3], vn[3], xu[3], xv[3], aj = 0.0f;
        int ierr = 0;
        BODYGEOM(0.0f, 0.0f, ib, ip, x[0][0], vn, xu, xv, aj, 1, 1, ierr);
        if (ierr != 0) return false;
        const float c[3] = {xu[1] * xv[2] - xu[2] * xv[1], xu[2] * xv[0] - xu[0] * xv[2], xu[0] * xv[1] - xu[1] * xv[0]};
        const bool flip = c[0] * vn[0] + c[1] * vn[1] + c[2] * vn[2] < 0.0f;
        for (int i = 0; i <= N; ++i)
            for (int j = 0; j <= N; ++j) {
                const float u = -1.0f + 2.0f * static_cast<float>(i) / N, v = -1.0f + 2.0f * static_cast<float>(j) / N;
                BODYGEOM(u, v, ib, ip, x[i][j], vn, xu, xv, aj, 0, 1, ierr);
                if (ierr != 0) return false;
            }
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j) {
                const float* a[4] = {x[i][j], x[i + 1][j], x[i + 1][j + 1], x[i][j + 1]};
                Quad v;
                for (int k = 0; k < 4; ++k)
                    for (int d = 0; d < 3; ++d) v[static_cast<std::size_t>(k)][d] = a[flip ? 3 - k : k][d];
                q.push_back(v);
            }
    }
    return true;
}

// Solid angle of the quadrilateral V seen from X.
float quad_angle(const std::array<std::array<float, 3>, 4>& V, const float* x) {
    float v[4][3];
    for (int k = 0; k < 4; ++k)
        for (int c = 0; c < 3; ++c) v[k][c] = V[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)] - x[c];
    return tri_angle(v[0], v[1], v[2]) + tri_angle(v[0], v[2], v[3]);
}

// Whether X (global frame, nondimensional, z <= 0) lies inside the body of
// the surface Q: a box around the closed surface first, then its winding.
bool inside(const float* x, const std::vector<Quad>& Q) {
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (const Quad& v : Q)
        for (const auto& p : v)
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::min(lo[c], p[static_cast<std::size_t>(c)]);
                hi[c] = std::max(hi[c], p[static_cast<std::size_t>(c)]);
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
        for (const Quad& v : Q) w += quad_angle(v, xi) + quad_angle(v, xm);
    }
    return std::fabs(w) > 6.2831853f;
}

}  // namespace

bool HULLQUADS(int IB, std::vector<HullQuad>& Q) {
    Q.clear();
    if (cfg::ILOWHI != 0) {
        if (patch_quads(IB, Q)) return true;
        Q.clear();
        return false;
    }
    int p0 = 1;
    for (int ib = 1; ib < IB; ++ib) p0 += model::NPANB(ib);
    Q = panel_quads(p0, p0 + model::NPANB(IB) - 1);
    return true;
}

void FPINSIDE() {
    using namespace frc;
    if (run::IOPTN[6] < 1 && run::IOPTN[7] < 1) return;
    constexpr int NSAID = 20;  // points named one by one; the rest are counted
    std::vector<std::vector<Quad>> surf(static_cast<std::size_t>(cfg::NBODY));
    for (int ib = 1; ib <= cfg::NBODY; ++ib) {
        auto& q = surf[static_cast<std::size_t>(ib - 1)];
        if (!HULLQUADS(ib, q)) q.clear();
    }
    int nin = 0;
    for (int i = 1; i <= NFIELD; ++i) {
        if (IFPTANK.allocated() && i <= IFPTANK.extent(1) && IFPTANK(i) != 0) continue;  // a tank's own fluid
        const float x[3] = {XFIELD(1, i) * model::ULENI, XFIELD(2, i) * model::ULENI, XFIELD(3, i) * model::ULENI};
        for (int ib = 1; ib <= cfg::NBODY; ++ib) {
            if (!inside(x, surf[static_cast<std::size_t>(ib - 1)])) continue;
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
