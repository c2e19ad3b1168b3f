// The model's hulls as flat pieces: a body's low-order panels, or flat
// pieces over the spline panels of its higher-order patches, refined until
// they depart from the patch by less than its on-hull tolerance; and the
// sides of those pieces on which the body stands on the sea bed.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <vector>

#include "common/threads.hpp"
#include "geometry/hogeom.hpp"
#include "geometry/hullpieces.hpp"
#include "geometry/model.hpp"
#include "geometry/modelin.hpp"
#include "geometry/modelmore.hpp"
#include "main/config.hpp"
#include "panels/geom.hpp"
#include "panels/paneldata.hpp"

namespace zorva {

namespace closedhull {

namespace {

// A lid panel, by the rule that marks them (the FORCE stage may not keep
// the marks): in the free surface, facing down.  A lid is no hull: the
// mirror image in the free surface closes the body there as it does.
bool lid(int p) { return LIDCAND(pnl::PAXES(3, 3, p), pnl::PCENT(3, p)); }

float dist(const Vec& a, const Vec& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}
float size4(const std::array<Vec, 4>& v) {
    float s = 0.0f;
    for (std::size_t a = 0; a < 4; ++a)
        for (std::size_t b = a + 1; b < 4; ++b) s = std::max(s, dist(v[a], v[b]));
    return s;
}
float magnitude(const Vec& v) { return std::max({std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2])}); }

}  // namespace

std::array<Vec, 4> flat_corners(int p) {
    std::array<Vec, 4> v;
    for (int k = 1; k <= 4; ++k)
        for (int c = 1; c <= 3; ++c)
            v[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(c - 1)] =
                pnl::PCENT(c, p) + pnl::PNLARR6(k, p) * pnl::PAXES(1, c, p) + pnl::PNLARR5(k, p) * pnl::PAXES(2, c, p);
    return v;
}

bool hull_part(int p) {
    if (model::ITANK.allocated() && p <= model::ITANK.extent(1) && model::ITANK(p) != 0) return false;
    return !(model::IDIPWM.allocated() && p <= model::IDIPWM.extent(1) && model::IDIPWM(p) != 0);
}

std::vector<Piece> panel_pieces(int p0, int p1) {
    std::vector<Piece> out;
    for (int p = p0; p <= p1; ++p) {
        if (!hull_part(p) || lid(p)) continue;
        Piece q;
        q.v = flat_corners(p);
        const float s = size4(q.v);
        q.tol = hull_tolerance(s, magnitude(q.v[0]) + s, q.why);
        q.id = p - p0 + 1;
        out.push_back(q);
    }
    return out;
}

// Higher order: patch IP of body IB as flat pieces, the cells of a grid of
// its parameters that divides each spline panel into equal parts, turned
// to follow the patch's normal.  A spline panel's parts are refined until
// the patch departs from them, at the middles of their sides and at their
// centres, by at most three quarters of the panel's on-hull tolerance; at
// most MAXPART parts a side, a panel that still departs more has its
// tolerance raised to twice the departure.  False when the patch cannot be evaluated.
bool patch_pieces(int ib, int ip, std::vector<Piece>& out) {
    using namespace model;
    constexpr int MAXPART = 64;
    // The departure allowed, against the tolerance: a point farther than the
    // tolerance from the pieces lies on their side of the patch.
    constexpr float TARGET = 0.75f;
    float vn[3], xu[3], xv[3], aj = 0.0f, x0[3];
    int ierr = 0;
    BODYGEOM(0.0f, 0.0f, ib, ip, x0, vn, xu, xv, aj, 1, 1, ierr);
    if (ierr != 0) return false;
    const float cr[3] = {xu[1] * xv[2] - xu[2] * xv[1], xu[2] * xv[0] - xu[0] * xv[2], xu[0] * xv[1] - xu[1] * xv[0]};
    const bool flip = cr[0] * vn[0] + cr[1] * vn[1] + cr[2] * vn[2] < 0.0f;
    const int nu = NU(ip), nv = NV(ip);
    std::vector<float> ub(static_cast<std::size_t>(nu) + 1), vb(static_cast<std::size_t>(nv) + 1);
    for (int i = 0; i <= nu; ++i) ub[static_cast<std::size_t>(i)] = HOTAB1(KU(ip) + i, ip);
    for (int j = 0; j <= nv; ++j) vb[static_cast<std::size_t>(j)] = HOTAB2(KV(ip) + j, ip);
    // The points of the grid U x V into X, the rows on the run's threads.
    auto grid = [&](const std::vector<float>& U, const std::vector<float>& V, std::vector<Vec>& X) {
        X.resize(U.size() * V.size());
        std::atomic<int> failed{0};
        thr::parallel_for(static_cast<int>(V.size()), [&](int j, int) {
            float y[3], n[3], tu[3], tv[3], jac = 0.0f;
            for (std::size_t i = 0; i < U.size(); ++i) {
                int e = 0;
                BODYGEOM(U[i], V[static_cast<std::size_t>(j)], ib, ip, y, n, tu, tv, jac, 0, 1, e);
                if (e != 0) failed = 1;
                X[static_cast<std::size_t>(j) * U.size() + i] = {y[0], y[1], y[2]};
            }
        });
        return failed.load() == 0;
    };
    // Tolerance of each spline panel by its size.
    std::vector<float> tol(static_cast<std::size_t>(nu * nv));
    std::vector<Tolerance> why(tol.size());
    {
        std::vector<Vec> c;
        if (!grid(ub, vb, c)) return false;
        for (int j = 0; j < nv; ++j)
            for (int i = 0; i < nu; ++i) {
                auto at = [&](int a, int b) { return c[static_cast<std::size_t>((j + b) * (nu + 1) + i + a)]; };
                const std::array<Vec, 4> v = {at(0, 0), at(1, 0), at(1, 1), at(0, 1)};
                const float s = size4(v);
                const auto k = static_cast<std::size_t>(j * nu + i);
                tol[k] = hull_tolerance(s, magnitude(v[0]) + s, why[k]);
            }
    }
    std::vector<int> mu(static_cast<std::size_t>(nu), 2), mv(static_cast<std::size_t>(nv), 2);
    std::vector<float> U, V;        // the grid at half the parts' steps
    std::vector<int> su, sv;        // spline panel of each part
    std::vector<Vec> G;
    auto halves = [](const std::vector<float>& b, const std::vector<int>& m, std::vector<float>& t, std::vector<int>& s) {
        t.clear();
        s.clear();
        for (std::size_t i = 0; i + 1 < b.size(); ++i)
            for (int k = 0; k < 2 * m[i]; ++k) {
                t.push_back(b[i] + (b[i + 1] - b[i]) * static_cast<float>(k) / static_cast<float>(2 * m[i]));
                if (k % 2 == 0) s.push_back(static_cast<int>(i));
            }
        t.push_back(b.back());
    };
    for (int pass = 0;; ++pass) {
        halves(ub, mu, U, su);
        halves(vb, mv, V, sv);
        const std::size_t nU = U.size();
        if (!grid(U, V, G)) return false;
        auto g = [&](std::size_t i, std::size_t j) -> const Vec& { return G[j * nU + i]; };
        // The worst departure over the panel's tolerance, per column and
        // row of spline panels.
        std::vector<float> ru(static_cast<std::size_t>(nu), 0.0f), rv(static_cast<std::size_t>(nv), 0.0f);
        std::vector<float> dep(static_cast<std::size_t>(nu * nv), 0.0f);
        for (std::size_t b = 0; b < sv.size(); ++b)
            for (std::size_t a = 0; a < su.size(); ++a) {
                Piece q;
                q.v = {g(2 * a, 2 * b), g(2 * a + 2, 2 * b), g(2 * a + 2, 2 * b + 2), g(2 * a, 2 * b + 2)};
                auto off = [&](std::size_t i, std::size_t j) { return distance(q, g(i, j).data()); };
                const float du = std::max(off(2 * a + 1, 2 * b), off(2 * a + 1, 2 * b + 2));
                const float dv = std::max(off(2 * a, 2 * b + 1), off(2 * a + 2, 2 * b + 1));
                const float dc = off(2 * a + 1, 2 * b + 1);
                const int iu = su[a], iv = sv[b];
                const float t = TARGET * tol[static_cast<std::size_t>(iv * nu + iu)];
                ru[static_cast<std::size_t>(iu)] = std::max(ru[static_cast<std::size_t>(iu)], std::max(du, dc) / t);
                rv[static_cast<std::size_t>(iv)] = std::max(rv[static_cast<std::size_t>(iv)], std::max(dv, dc) / t);
                float& d = dep[static_cast<std::size_t>(iv * nu + iu)];
                d = std::max({d, du, dv, dc});
            }
        bool more = false;
        auto refine = [&](std::vector<int>& m, const std::vector<float>& r) {
            for (std::size_t i = 0; i < m.size(); ++i)
                if (r[i] > 1.0f && m[i] < MAXPART) {
                    m[i] = std::min(MAXPART, static_cast<int>(std::ceil(static_cast<float>(m[i]) * std::sqrt(r[i]) * 1.05f)));
                    more = true;
                }
        };
        refine(mu, ru);
        refine(mv, rv);
        if (more && pass < 6) continue;
        for (std::size_t b = 0; b < sv.size(); ++b)
            for (std::size_t a = 0; a < su.size(); ++a) {
                const std::size_t k = static_cast<std::size_t>(sv[b] * nu + su[a]);
                Piece q;
                const Vec* c[4] = {&g(2 * a, 2 * b), &g(2 * a + 2, 2 * b), &g(2 * a + 2, 2 * b + 2), &g(2 * a, 2 * b + 2)};
                for (std::size_t n = 0; n < 4; ++n) q.v[n] = *c[flip ? 3 - n : n];
                q.tol = std::max(tol[k], 2.0f * dep[k]);
                q.why = q.tol > tol[k] ? Tolerance::Curvature : why[k];
                q.id = ip;
                q.dep = dep[k];
                q.uv = {U[2 * a], U[2 * a + 2], V[2 * b], V[2 * b + 2]};
                out.push_back(q);
            }
        return true;
    }
}

}  // namespace closedhull

namespace {

// Panel P (its flat quadrilateral V) as the geometry file gives it, its
// side K (from 0) in the free surface.  The flat panel is the given one
// moved along its normal N onto the plane through the mean of its corners
// parallel to both diagonals: the corners alternately by +h and -h, which
// keeps the middles of the sides.  Its side in the free surface lay in it:
// h is what brings that side's ends back to the height of its middle.  A
// panel too steep to tell (its normal's vertical part below SLOPE), or
// whose corners moved less than the rounding, is left as it is.
void as_given(int p, std::size_t k, HullQuad& V) {
    constexpr double SLOPE = 1.0e-3;
    const double n[3] = {pnl::PAXES(3, 1, p), pnl::PAXES(3, 2, p), pnl::PAXES(3, 3, p)};
    if (!(std::fabs(n[2]) >= SLOPE)) return;
    const auto &a = V[k], &b = V[(k + 1) % 4];
    const double mid = 0.5 * (static_cast<double>(a[2]) + static_cast<double>(b[2])),
                 half = 0.5 * (static_cast<double>(a[2]) - static_cast<double>(b[2]));
    // The heights of the flat corners are rounded by about 1e-7 of the
    // panel's size and depth: the centre that all four share, with the
    // rounding of its distance from the origin, drops out of their
    // difference.  No floor of the model's unit: on a steep panel of a
    // hull far larger than the unit, a twist that moves the corners
    // sideways by a thousandth of the panel changes their heights by
    // less than 1e-6.
    double size = 0.0;
    for (std::size_t m = 0; m < 4; ++m)
        for (std::size_t c = 0; c < 3; ++c) size = std::max(size, std::fabs(static_cast<double>(V[m][c]) - static_cast<double>(V[k][c])));
    const double round = 1.0e-6 * (size + std::fabs(mid));
    if (!(std::fabs(half) > round)) return;
    // Corner K moves by -half / n_z along N, the others alternately.
    const double h = -half / n[2];
    for (std::size_t m = 0; m < 4; ++m) {
        const double e = (m + 4 - k) % 2 == 0 ? h : -h;
        for (std::size_t c = 0; c < 3; ++c) V[m][c] = static_cast<float>(static_cast<double>(V[m][c]) + e * n[c]);
    }
    V[k][2] = V[(k + 1) % 4][2] = static_cast<float>(mid);
}

}  // namespace

HullQuad WLQUAD(int P, int K) {
    HullQuad v = closedhull::flat_corners(P);
    if (K >= 1 && K <= 4) as_given(P, static_cast<std::size_t>(K - 1), v);
    return v;
}

bool HULLQUADS(int IB, std::vector<HullQuad>& Q) {
    Q.clear();
    if (cfg::ILOWHI != 0) return false;
    int p0 = 1;
    for (int ib = 1; ib < IB; ++ib) p0 += model::NPANB(ib);
    // The side of each panel in the free surface (from 1; 0 none), as the
    // geometry file gives it.
    std::vector<int> top(static_cast<std::size_t>(std::max(model::NPANB(IB), 0)) + 1, 0);
    if (model::NWLPANB.allocated() && model::NWLPANB.extent(1) >= IB && model::IWLPAN.allocated() &&
        model::IWLSIDE.allocated()) {
        int w0 = 1;
        for (int ib = 1; ib < IB; ++ib) w0 += model::NWLPANB(ib);
        for (int w = w0; w < w0 + model::NWLPANB(IB) && w <= model::IWLPAN.extent(1) && w <= model::IWLSIDE.extent(1); ++w)
            if (model::IWLPAN(w) >= 1 && model::IWLPAN(w) < static_cast<int>(top.size()))
                top[static_cast<std::size_t>(model::IWLPAN(w))] = model::IWLSIDE(w);
    }
    for (const closedhull::Piece& q : closedhull::panel_pieces(p0, p0 + model::NPANB(IB) - 1)) {
        const int k = q.id < static_cast<int>(top.size()) ? top[static_cast<std::size_t>(q.id)] : 0;
        Q.push_back(k >= 1 && k <= 4 ? WLQUAD(p0 + q.id - 1, k) : q.v);
    }
    return true;
}

bool HULLBED(int IB, std::vector<BedSide>& E) {
    using closedhull::Piece;
    using closedhull::Vec;
    E.clear();
    if (!(model::HBOT > 0.0f)) return true;
    std::vector<Piece> q;
    // A model without the body's panels or patches has no line on the bed.
    if (cfg::ILOWHI == 0) {
        if (!model::NPANB.allocated() || model::NPANB.extent(1) < IB || !pnl::PCENT.allocated()) return true;
        int p0 = 1;
        for (int ib = 1; ib < IB; ++ib) p0 += model::NPANB(ib);
        q = closedhull::panel_pieces(p0, p0 + model::NPANB(IB) - 1);
    } else {
        using namespace model;
        if (!IPSTART.allocated() || IPSTART.extent(1) < IB || !NPATCHB.allocated() || !HOTAB1.allocated() ||
            !HOTAB2.allocated() || !KU.allocated() || !KV.allocated() || !NU.allocated() || !NV.allocated())
            return true;
        for (int ip = IPSTART(IB); ip < IPSTART(IB) + NPATCHB(IB); ++ip) {
            if (ip > NPATCHLIM || ip > NU.extent(1) || (IFSPAT.allocated() && IFSPAT(ip) != 0) ||
                !closedhull::hull_part(ip))
                continue;
            // A patch that meets the bed has a corner, the middle of a
            // side or its middle on it.
            bool near = false;
            for (int k = 0; k < 9 && !near; ++k) {
                float x[3], vn[3], xu[3], xv[3], aj = 0.0f;
                int e = 0;
                BODYGEOM(static_cast<float>(k % 3 - 1), static_cast<float>(k / 3 - 1), IB, ip, x, vn, xu, xv, aj, 0, 1, e);
                if (e != 0) return false;
                near = ONBED(x[2]);
            }
            if (near && !closedhull::patch_pieces(IB, ip, q)) return false;
        }
    }
    auto on = [](const Vec& v) { return model::ONBED(v[2]); };
    for (const Piece& p : q) {
        if (on(p.v[0]) && on(p.v[1]) && on(p.v[2]) && on(p.v[3])) continue;
        for (std::size_t k = 0; k < 4; ++k) {
            const Vec &a = p.v[k], &b = p.v[(k + 1) % 4];
            if (on(a) && on(b) && (a[0] != b[0] || a[1] != b[1])) E.push_back({a, b});
        }
    }
    return true;
}

}  // namespace zorva
