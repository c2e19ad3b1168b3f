// Field points that lie on a body's hull or inside a body.  On the hull
// (within a thousandth of the nearest panel's size) the panel sums give
// half the body's value on the panel itself, and the fluid's or the
// interior solution just beside it; inside a body they give its interior
// solution, not a value of the fluid.  A point below the free surface is
// inside a body when the body's wetted panels, closed by their mirror image
// in the free surface z = 0, by their symmetry images and, where they stand
// on the sea bed, by the bed, wind once around it (geometry/closedhull.cpp).
// Higher-order patches are taken as flat pieces over their spline panels,
// fine enough that they depart from the patch by less than the on-hull
// tolerance; a point near them is on the hull by its distance to the patch
// itself, and takes half the body's values at the patch's point nearest
// to it (force/fieldpt_hi.cpp).
#include <algorithm>
#include <array>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "common/fmtwrite.hpp"
#include "common/messages.hpp"
#include "common/threads.hpp"
#include "force/fieldpt.hpp"
#include "geometry/closedhull.hpp"
#include "geometry/hogeom.hpp"
#include "geometry/model.hpp"
#include "geometry/modelin.hpp"
#include "geometry/modelmore.hpp"
#include "geometry/patchwhere.hpp"
#include "main/config.hpp"
#include "main/fnames.hpp"
#include "main/runparams.hpp"
#include "main/symmetry.hpp"
#include "p2f/forcedata.hpp"
#include "panels/geom.hpp"
#include "panels/paneldata.hpp"

namespace zorva {

namespace {

using fpin::Piece;
using fpin::Vec;

// The hull panels (patches) of a body: those of its tanks and the dipole
// panels (thin plates) bound no part of it.
bool hull(int p) {
    if (model::ITANK.allocated() && p <= model::ITANK.extent(1) && model::ITANK(p) != 0) return false;
    return !(model::IDIPWM.allocated() && p <= model::IDIPWM.extent(1) && model::IDIPWM(p) != 0);
}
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

// Low order: the hull panels P0..P1 themselves, numbered within the body,
// each with the tolerance of its size.
std::vector<Piece> panel_pieces(int p0, int p1) {
    std::vector<Piece> out;
    for (int p = p0; p <= p1; ++p) {
        if (!hull(p) || lid(p)) continue;
        Piece q;
        for (int k = 1; k <= 4; ++k)
            for (int c = 1; c <= 3; ++c)
                q.v[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(c - 1)] =
                    pnl::PCENT(c, p) + pnl::PNLARR6(k, p) * pnl::PAXES(1, c, p) + pnl::PNLARR5(k, p) * pnl::PAXES(2, c, p);
        const float s = size4(q.v);
        q.tol = fpin::hull_tolerance(s, magnitude(q.v[0]) + s, q.why);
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
    std::vector<fpin::Tolerance> why(tol.size());
    {
        std::vector<Vec> c;
        if (!grid(ub, vb, c)) return false;
        for (int j = 0; j < nv; ++j)
            for (int i = 0; i < nu; ++i) {
                auto at = [&](int a, int b) { return c[static_cast<std::size_t>((j + b) * (nu + 1) + i + a)]; };
                const std::array<Vec, 4> v = {at(0, 0), at(1, 0), at(1, 1), at(0, 1)};
                const float s = size4(v);
                const auto k = static_cast<std::size_t>(j * nu + i);
                tol[k] = fpin::hull_tolerance(s, magnitude(v[0]) + s, why[k]);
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
                auto off = [&](std::size_t i, std::size_t j) { return fpin::distance(q, g(i, j).data()); };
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
                q.why = q.tol > tol[k] ? fpin::Tolerance::Curvature : why[k];
                q.id = ip;
                q.dep = dep[k];
                q.uv = {U[2 * a], U[2 * a + 2], V[2 * b], V[2 * b + 2]};
                out.push_back(q);
            }
        return true;
    }
}

// The point of the patch of piece Q (body IB) nearest to X (global frame,
// nondimensional): Newton's method on the squared distance, from the middle
// of the piece's parameters, kept within the patch.  Its distance and
// parameters; false when the patch cannot be evaluated there.
bool nearest_on_patch(int ib, const Piece& q, const float* x, float& dist, float& u, float& v) {
    constexpr int MAXIT = 12;
    float uu = 0.5f * (q.uv[0] + q.uv[1]), vv = 0.5f * (q.uv[2] + q.uv[3]);
    dist = FLT_MAX;
    for (int it = 0; it < MAXIT; ++it) {
        float X[3], n[3], xu[3], xv[3], aj = 0.0f;
        int e = 0;
        BODYGEOM(uu, vv, ib, q.id, X, n, xu, xv, aj, 1, 1, e);
        if (e != 0) return dist < FLT_MAX;
        BODY2GLBV(xu, ib);
        BODY2GLBV(xv, ib);
        double r[3], a = 0.0, b = 0.0, c = 0.0, gu = 0.0, gv = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double tu = static_cast<double>(xu[k]), tv = static_cast<double>(xv[k]);
            r[k] = static_cast<double>(X[k]) - static_cast<double>(x[k]);
            a += tu * tu;
            b += tu * tv;
            c += tv * tv;
            gu += r[k] * tu;
            gv += r[k] * tv;
        }
        const float d = static_cast<float>(std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]));
        if (d < dist) dist = d, u = uu, v = vv;
        const double det = a * c - b * b;
        if (!(det > 1.0e-12 * a * c)) break;  // the tangents have collapsed (a pole)
        const float un = std::clamp(uu - static_cast<float>((c * gu - b * gv) / det), -1.0f, 1.0f);
        const float vn = std::clamp(vv - static_cast<float>((a * gv - b * gu) / det), -1.0f, 1.0f);
        if (std::fabs(un - uu) <= 1.0e-7f && std::fabs(vn - vv) <= 1.0e-7f) break;
        uu = un, vv = vn;
    }
    return true;
}

// The images of the geometry in the planes of symmetry, the first the
// geometry itself.
std::vector<fpin::Image> run_images() {
    std::vector<fpin::Image> images;
    for (int n = 1; n <= sym::NIMAGE; ++n) {
        const int a = sym::IMAGEID[static_cast<std::size_t>(n)];
        images.push_back({static_cast<float>(sym::ISGNX(a)), static_cast<float>(sym::ISGNY(a))});
    }
    return images;
}

// The nearest point of a higher-order body's patch, for the distances of a hull.
fpin::Exact on_patch(int ib) {
    return [ib](const Piece& p, const float* x, float& d, float& u, float& v) {
        return nearest_on_patch(ib, p, x, d, u, v);
    };
}

// The hulls of the bodies; a body whose patches cannot be evaluated has
// none (it is not judged).
std::vector<fpin::Hull> hulls() {
    const std::vector<fpin::Image> images = run_images();
    const float hbed = model::HBOT > 0.0f ? model::HBOT : 0.0f;
    std::vector<fpin::Hull> out;
    for (int ib = 1, p0 = 1; ib <= cfg::NBODY; ++ib) {
        std::vector<Piece> q;
        if (cfg::ILOWHI == 0) {
            q = panel_pieces(p0, p0 + model::NPANB(ib) - 1);
            p0 += model::NPANB(ib);
        } else {
            for (int ip = model::IPSTART(ib); ip < model::IPSTART(ib) + model::NPATCHB(ib); ++ip) {
                if (ip > model::NPATCHLIM || (model::IFSPAT.allocated() && model::IFSPAT(ip) != 0) || !hull(ip)) continue;
                if (!patch_pieces(ib, ip, q)) {
                    q.clear();
                    break;
                }
            }
        }
        out.emplace_back(std::move(q), images, hbed, cfg::ILOWHI != 0 ? on_patch(ib) : fpin::Exact{});
    }
    return out;
}

}  // namespace

bool HULLQUADS(int IB, std::vector<HullQuad>& Q) {
    Q.clear();
    if (cfg::ILOWHI != 0) return false;
    int p0 = 1;
    for (int ib = 1; ib < IB; ++ib) p0 += model::NPANB(ib);
    for (const Piece& q : panel_pieces(p0, p0 + model::NPANB(IB) - 1)) Q.push_back(q.v);
    return true;
}

bool HULLBED(int IB, std::vector<BedSide>& E) {
    E.clear();
    const float hbed = model::HBOT;
    if (!(hbed > 0.0f)) return true;
    std::vector<Piece> q;
    // A model without the body's panels or patches has no line on the bed.
    if (cfg::ILOWHI == 0) {
        if (!model::NPANB.allocated() || model::NPANB.extent(1) < IB || !pnl::PCENT.allocated()) return true;
        int p0 = 1;
        for (int ib = 1; ib < IB; ++ib) p0 += model::NPANB(ib);
        q = panel_pieces(p0, p0 + model::NPANB(IB) - 1);
    } else {
        using namespace model;
        if (!IPSTART.allocated() || IPSTART.extent(1) < IB || !NPATCHB.allocated() || !HOTAB1.allocated() ||
            !HOTAB2.allocated() || !KU.allocated() || !KV.allocated() || !NU.allocated() || !NV.allocated())
            return true;
        for (int ip = IPSTART(IB); ip < IPSTART(IB) + NPATCHB(IB); ++ip) {
            if (ip > NPATCHLIM || ip > NU.extent(1) || (IFSPAT.allocated() && IFSPAT(ip) != 0) || !hull(ip)) continue;
            // A patch that meets the bed has a corner, the middle of a
            // side or its middle on it.
            bool near = false;
            for (int k = 0; k < 9 && !near; ++k) {
                float x[3], vn[3], xu[3], xv[3], aj = 0.0f;
                int e = 0;
                BODYGEOM(static_cast<float>(k % 3 - 1), static_cast<float>(k / 3 - 1), IB, ip, x, vn, xu, xv, aj, 0, 1, e);
                if (e != 0) return false;
                near = std::fabs(x[2] + hbed) <= BEDTOL;
            }
            if (near && !patch_pieces(IB, ip, q)) return false;
        }
    }
    auto on = [&](const Vec& v) { return std::fabs(v[2] + hbed) <= model::BEDTOL; };
    for (const Piece& p : q) {
        if (on(p.v[0]) && on(p.v[1]) && on(p.v[2]) && on(p.v[3])) continue;
        for (std::size_t k = 0; k < 4; ++k) {
            const Vec &a = p.v[k], &b = p.v[(k + 1) % 4];
            if (on(a) && on(b) && (a[0] != b[0] || a[1] != b[1])) E.push_back({a, b});
        }
    }
    return true;
}

int FPONPLATE() {
    using namespace frc;
    if (cfg::ILOWHI == 0 || (run::IOPTN[6] < 1 && run::IOPTN[7] < 1) || NFIELD < 1 || !model::IDIPWM.allocated())
        return 0;
    const std::vector<fpin::Image> images = run_images();
    const float hbed = model::HBOT > 0.0f ? model::HBOT : 0.0f;
    const float L = model::ULEN.allocated() ? model::ULEN(1) : 1.0f;
    for (int ib = 1; ib <= cfg::NBODY; ++ib) {
        // The body's dipole patches (thin plates), as flat pieces.
        std::vector<Piece> q;
        bool whole = true;
        for (int ip = model::IPSTART(ib); ip < model::IPSTART(ib) + model::NPATCHB(ib); ++ip) {
            if (ip > model::NPATCHLIM || ip > model::IDIPWM.extent(1) || model::IDIPWM(ip) == 0 ||
                (model::IFSPAT.allocated() && model::IFSPAT(ip) != 0))
                continue;
            if (!patch_pieces(ib, ip, q)) whole = false;
        }
        if (q.empty() || !whole) continue;
        const fpin::Hull plates(std::move(q), images, hbed, on_patch(ib));
        for (int i = 1; i <= NFIELD; ++i) {
            if (IFPTANK.allocated() && i <= IFPTANK.extent(1) && IFPTANK(i) != 0) continue;
            const float x[3] = {XFIELD(1, i) * model::ULENI, XFIELD(2, i) * model::ULENI, XFIELD(3, i) * model::ULENI};
            const fpin::Hull::Where w = plates.locate(x);
            // Within the rounding of the plate's points: there the integrals
            // over the plate cannot be taken (a point a millionth of its
            // panel's size away can).
            if (w.kind != 1 || w.dist > 1.0e-3f * w.tol) continue;
            ERRMSG(" Error: field point N=" + std::to_string(i) + " (" + fmt::num(XFIELD(1, i)) + ", " +
                       fmt::num(XFIELD(2, i)) + ", " + fmt::num(XFIELD(3, i)) + ") of force control file " +
                       fnames::FILEFRC + " lies on the dipole patch (thin plate) of " + PATCHWHERE(ib, w.id) + ", " +
                       fmt::num(w.dist * L, 6) +
                       " from it: the potential jumps across a thin plate and has no value on it; move the point off "
                       "the plate",
                   0);
            return 1;
        }
    }
    return 0;
}

void FPINSIDE() {
    using namespace frc;
    if (run::IOPTN[6] < 1 && run::IOPTN[7] < 1) return;
    constexpr int NSAID = 20;  // points named one by one of each kind; the rest are counted
    const std::vector<fpin::Hull> H = hulls();
    // Each point against each body, on the run's threads; the body and the
    // place per point.
    std::vector<fpin::Hull::Where> where(static_cast<std::size_t>(std::max(NFIELD, 0)));
    std::vector<int> body(where.size(), 0);
    thr::parallel_for(NFIELD, [&](int k, int) {
        const int i = k + 1;
        if (IFPTANK.allocated() && i <= IFPTANK.extent(1) && IFPTANK(i) != 0) return;  // a tank's own fluid
        const float x[3] = {XFIELD(1, i) * model::ULENI, XFIELD(2, i) * model::ULENI, XFIELD(3, i) * model::ULENI};
        // On a hull first: a point on the hull of one body and inside another
        // is named on the hull.
        fpin::Hull::Where in;
        int bin = 0;
        for (int ib = 1; ib <= cfg::NBODY; ++ib) {
            const fpin::Hull::Where w = H[static_cast<std::size_t>(ib - 1)].locate(x);
            if (w.kind == 1) {
                where[static_cast<std::size_t>(k)] = w;
                body[static_cast<std::size_t>(k)] = ib;
                return;
            }
            if (w.kind == 2 && bin == 0) {
                in = w;
                bin = ib;
            }
        }
        where[static_cast<std::size_t>(k)] = in;
        body[static_cast<std::size_t>(k)] = bin;
    });
    // A point on a higher-order hull takes half the body's values at the
    // patch's point nearest to it: the patch, the image and the parameters.
    if (cfg::ILOWHI != 0 && IFPHULL.allocate(2, std::max(NFIELD, 1)) && UVFPHULL.allocate(2, std::max(NFIELD, 1))) {
        IFPHULL.fill(0);
        UVFPHULL.fill(0.0f);
        for (int i = 1; i <= NFIELD; ++i) {
            const fpin::Hull::Where& w = where[static_cast<std::size_t>(i - 1)];
            if (w.kind != 1) continue;
            IFPHULL(1, i) = w.id;
            IFPHULL(2, i) = sym::IMAGEID[static_cast<std::size_t>(w.image + 1)];
            UVFPHULL(1, i) = w.u;
            UVFPHULL(2, i) = w.v;
        }
    }
    const float L = model::ULEN.allocated() ? model::ULEN(1) : 1.0f;
    int nin = 0, non = 0;
    for (int i = 1; i <= NFIELD; ++i) {
        const fpin::Hull::Where& w = where[static_cast<std::size_t>(i - 1)];
        const int ib = body[static_cast<std::size_t>(i - 1)];
        if (w.kind == 0) continue;
        const std::string point = " Warning: field point N=" + std::to_string(i) + " (" + fmt::num(XFIELD(1, i)) + ", " +
                                  fmt::num(XFIELD(2, i)) + ", " + fmt::num(XFIELD(3, i)) + ") of force control file " +
                                  fnames::FILEFRC;
        const std::string gdf = ib <= fnames::GDFNAME.extent(1) ? " (" + fnames::GDFNAME(ib) + ")" : "";
        if (w.kind == 2 && ++nin <= NSAID)
            ERRMSG(point + " lies inside body " + std::to_string(ib) + gdf +
                       ": its pressure and velocity are the body's interior solution, not values of the fluid",
                   0);
        if (w.kind == 1 && ++non <= NSAID) {
            const std::string at = cfg::ILOWHI == 0 ? "body " + std::to_string(ib) + gdf + ": " + fmt::num(w.dist * L, 6) +
                                                          " from its panel " + std::to_string(w.id)
                                                    : PATCHWHERE(ib, w.id) + ": " + fmt::num(w.dist * L, 6) + " from it";
            const char* why = w.why == fpin::Tolerance::Rounding ? "the rounding of the coordinates there"
                              : w.why == fpin::Tolerance::Curvature
                                  ? "twice the departure of the flat pieces that stand for the curved patch there"
                              : cfg::ILOWHI == 0 ? "a thousandth of the panel's size"
                                                 : "a thousandth of the size of the spline panel there";
            ERRMSG(point + " lies on the hull of " + at + ", within " + fmt::num(w.tol * L, 6) + " (" + why +
                       "): its pressure and velocity are half the body's on the hull, and the fluid's or the interior "
                       "solution just beside it, not the hull's; body points (.bpi) give the hull's pressure",
                   0);
        }
    }
    if (non > NSAID)
        ERRMSG(" Warning: " + std::to_string(non - NSAID) + " more field points of force control file " +
                   fnames::FILEFRC + " lie on the hull of a body",
               0);
    if (nin > NSAID)
        ERRMSG(" Warning: " + std::to_string(nin - NSAID) + " more field points of force control file " +
                   fnames::FILEFRC + " lie inside a body",
               0);
}

}  // namespace zorva
