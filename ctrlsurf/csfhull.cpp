// A control surface held to the bodies: every point of its body's hull
// below the free surface lies inside it, no point of another body does, and
// none lies on it.  The submerged part of the surface is taken from its
// outline (the panels of a low-order file, the flat faces over each
// sub-panel of a patch); closed by its mirror image in the free surface,
// which closes it whether the file gives the free-surface part or not,
// and by the sea bed where it stands on it, it bounds the fluid it
// encloses.  A point lies inside when the solid angle of that closed
// surface seen from it is about 4 pi (0 outside): a sum over the faces
// that small gaps at the seams of curved patches change only a little,
// whichever way the faces run.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "common/fmtwrite.hpp"
#include "common/messages.hpp"
#include "common/threads.hpp"
#include "ctrlsurf/ctrlsurf.hpp"
#include "force/fieldpt.hpp"
#include "geometry/closedhull.hpp"
#include "geometry/model.hpp"
#include "geometry/modelin.hpp"
#include "geometry/modelmore.hpp"
#include "main/config.hpp"
#include "main/symmetry.hpp"
#include "panels/paneldata.hpp"

namespace zorva {

namespace {

// Height below which a hull point lies under the free surface, and above
// which a panel of the surface lies on it (nondimensional).
constexpr float ZFS = 1.0e-4f;
// A hull point nearer to the surface than this fraction of the size of the
// panel there lies on the surface.
constexpr float TOUCH = 0.01f;
using V3 = std::array<float, 3>;

V3 sub(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 cross(const V3& a, const V3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// One triangle of the surface, global frame, with its box and the distance
// within which a hull point lies on it.
struct Tri {
    V3 a, b, c, lo, hi;
    float tol;
    bool bed;  // on the sea bed
};

// Distance from P to triangle T.
float distance(const V3& p, const Tri& t) {
    const V3 ab = sub(t.b, t.a), ac = sub(t.c, t.a), ap = sub(p, t.a);
    auto at = [&](const V3& q) { return std::sqrt(dot(sub(p, q), sub(p, q))); };
    auto on = [&](const V3& o, const V3& e, float s) { return V3{o[0] + s * e[0], o[1] + s * e[1], o[2] + s * e[2]}; };
    const float d1 = dot(ab, ap), d2 = dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) return at(t.a);
    const V3 bp = sub(p, t.b);
    const float d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) return at(t.b);
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return at(on(t.a, ab, d1 / (d1 - d3)));
    const V3 cp = sub(p, t.c);
    const float d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) return at(t.c);
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return at(on(t.a, ac, d2 / (d2 - d6)));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && d4 - d3 >= 0.0f && d5 - d6 >= 0.0f)
        return at(on(t.b, sub(t.c, t.b), (d4 - d3) / ((d4 - d3) + (d5 - d6))));
    const float den = 1.0f / (va + vb + vc);
    const float v = vb * den, w = vc * den;
    return at(V3{t.a[0] + ab[0] * v + ac[0] * w, t.a[1] + ab[1] * v + ac[1] * w, t.a[2] + ab[2] * v + ac[2] * w});
}

// Distance from P to the box of T (0 inside it).
float box_distance(const V3& p, const Tri& t) {
    float s = 0.0f;
    for (std::size_t c = 0; c < 3; ++c) {
        const float d = std::max({t.lo[c] - p[c], p[c] - t.hi[c], 0.0f});
        s += d * d;
    }
    return std::sqrt(s);
}

// Whether the low-order panel tables hold body JB.
bool low_hull(int JB) {
    using model::NPANB;
    long np = 0;
    for (int ib = 1; ib <= JB && NPANB.allocated() && ib <= NPANB.extent(1); ++ib) np += NPANB(ib);
    return NPANB.allocated() && NPANB.extent(1) >= JB && pnl::PCENT.allocated() && pnl::PCENT.extent(2) >= np &&
           pnl::PAXES.allocated() && pnl::PAXES.extent(3) >= np && pnl::PNLARR5.allocated() &&
           pnl::PNLARR5.extent(2) >= np && pnl::PNLARR6.allocated() && pnl::PNLARR6.extent(2) >= np;
}

// Whether the higher-order quadrature tables hold body JB.
bool high_hull(int JB) {
    using namespace model;
    if (!IPSTART.allocated() || IPSTART.extent(1) < JB || !NPATCHB.allocated() || NPATCHB.extent(1) < JB ||
        !XQP.allocated() || XQP.extent(2) < NQP || !IBPTH.allocated())
        return false;
    for (auto* a : {&NU, &NV, &IQUI, &IQVI, &IBPTH})
        if (a->extent(1) < NPATCHT) return false;
    return true;
}

// Calls F(k) for the quadrature points k of the hull patches of body JB
// (higher order).
template <class F>
void each_hull_point(int JB, F&& f) {
    using namespace model;
    const int lim = NPATCHLIM > 0 ? NPATCHLIM : NPATCHBD;
    long q = 0;
    for (int ip = 1; ip <= NPATCHT && ip <= IPSTART(JB) + NPATCHB(JB) - 1; ++ip) {
        const long n = static_cast<long>(NU(ip)) * NV(ip) * IQUI(ip) * IQVI(ip);
        const bool tank = ITANK.allocated() && ip <= ITANK.extent(1) && ITANK(ip) != 0;
        const bool hull = ip >= IPSTART(JB) && ip <= lim && IBPTH(ip) == JB &&
                          !(IFSPAT.allocated() && IFSPAT(ip) != 0) && !tank;
        for (long k = q + 1; hull && k <= q + n && k <= NQP; ++k) f(k);
        q += n;
    }
}

// The hull points of body JB below the free surface, with the symmetry
// images in the planes in which the surface of body IB is mirrored too (a
// wall's image lies beyond a surface that the file gives whole), each
// point with the number of its image (1 the point as given), global frame
// (false: the body's hull cannot be evaluated): the vertices of its hull
// panels (low order) or the quadrature points of its hull patches (higher
// order), which need no evaluation of the patches.
bool hull_points(int JB, int IB, std::vector<std::pair<V3, int>>& P) {
    P.clear();
    std::vector<V3> H;
    // A model without the body's panels or patches (their tables not set
    // up) leaves it unjudged.
    if (cfg::ILOWHI == 0) {
        if (!low_hull(JB)) return false;
        std::vector<HullQuad> Q;
        if (!HULLQUADS(JB, Q)) return false;
        for (const HullQuad& q : Q) H.insert(H.end(), q.begin(), q.end());
    } else {
        if (!high_hull(JB)) return false;
        each_hull_point(JB, [&](long k) {
            V3 x{model::XQP(1, k), model::XQP(2, k), model::XQP(3, k)};
            if (model::NWALL == 0) BODY2GLB(&model::XQP(1, k), x.data(), JB);
            H.push_back(x);
        });
    }
    for (const V3& v : H) {
        if (!(v[2] < -ZFS)) continue;
        for (int n = 1; n <= sym::NIMAGE; ++n) {
            const int g = sym::IMAGEID[static_cast<std::size_t>(n)];
            const int sx = sym::ISGNX(g), sy = sym::ISGNY(g);
            if ((sx < 0 && csf::ISCSF(1, IB) != 1) || (sy < 0 && csf::ISCSF(2, IB) != 1)) continue;
            P.push_back({{static_cast<float>(sx) * v[0], static_cast<float>(sy) * v[1], v[2]}, n});
        }
    }
    std::sort(P.begin(), P.end());
    auto same = [](const auto& a, const auto& b) { return a.first == b.first; };
    P.erase(std::unique(P.begin(), P.end(), same), P.end());
    return true;
}

// A hull point that the surface does not hold as it must.
struct Fault {
    V3 p;
    int image; // the number of its symmetry image
    bool on;   // on the surface (else on the wrong side of it)
    float d;   // its distance from the surface
    float tol; // the distance within which it lies on it
};

}  // namespace

void CSFHULL(int IB, const std::string& FILE, const csf::Outline& O, int& IERR) {
    // The submerged faces of the surface, global frame: as pieces of the
    // closed surface, and as triangles for the distance of a hull point.
    const float hbed = model::HBOT > 0.0f ? model::HBOT : 0.0f;
    auto on_bed = [&](float z) { return hbed > 0.0f && std::fabs(z + hbed) <= model::BEDTOL; };
    std::vector<fpin::Piece> pieces;
    std::vector<Tri> T;
    for (int f = 0; f < O.nf(); ++f) {
        V3 v[4];
        bool fs = true, bed = true;
        for (std::size_t m = 0; m < 4; ++m) {
            BODY2GLB(&O.v[12 * static_cast<std::size_t>(f) + 3 * m], v[m].data(), IB);
            fs = fs && !(v[m][2] < -ZFS);
            bed = bed && on_bed(v[m][2]);
        }
        if (fs) continue;
        float size = 0.0f;
        for (std::size_t m = 0; m < 4; ++m) {
            const V3 e = sub(v[(m + 1) % 4], v[m]);
            size = std::max(size, std::sqrt(dot(e, e)));
        }
        fpin::Piece q;
        for (std::size_t m = 0; m < 4; ++m) q.v[m] = v[m];
        q.tol = TOUCH * size;
        q.id = f + 1;
        pieces.push_back(q);
        for (const auto& [i, j, k] : {std::array<std::size_t, 3>{0, 1, 2}, std::array<std::size_t, 3>{0, 2, 3}}) {
            Tri t{v[i], v[j], v[k], {}, {}, TOUCH * size, bed};
            const V3 n = cross(sub(t.b, t.a), sub(t.c, t.a));
            if (!(dot(n, n) > 1.0e-12f * size * size * size * size)) continue;  // a corner of a three-sided panel
            for (std::size_t c = 0; c < 3; ++c) {
                t.lo[c] = std::min({t.a[c], t.b[c], t.c[c]});
                t.hi[c] = std::max({t.a[c], t.b[c], t.c[c]});
            }
            T.push_back(t);
        }
    }
    if (T.empty()) return;
    const fpin::Hull closed(std::move(pieces), {fpin::Image{}}, hbed);
    // Inside: a point on the bed is seen from just above it, where the
    // surface's bottom on the bed (or the bed) lies below it.
    auto inside = [&](const V3& p) {
        const float x[3] = {p[0], p[1], on_bed(p[2]) ? -hbed + 2.0f * model::BEDTOL : p[2]};
        return std::fabs(closed.winding(x)) > 6.2831853f;
    };

    auto nearest = [&](const V3& p, float& tol) {
        float d = 3.0e38f;
        const bool bed = on_bed(p[2]);
        for (const Tri& t : T) {
            if (bed && t.bed) continue;
            if (box_distance(p, t) >= d) continue;
            const float e = distance(p, t);
            if (e < d) d = e, tol = t.tol;
        }
        return d;
    };
    // The bodies in turn, this surface's own first.
    std::vector<std::pair<V3, int>> P;
    for (int k = 0; k < cfg::NBODY; ++k) {
        const int jb = k == 0 ? IB : (k < IB ? k : k + 1);
        if (!hull_points(jb, IB, P) || P.empty()) continue;
        // Each point on the surface or on the wrong side of it, judged on
        // the run's threads into a slot of its own.
        std::vector<char> on(P.size()), wrong(P.size());
        thr::parallel_for(static_cast<int>(P.size()), [&](int i, int) {
            const auto k = static_cast<std::size_t>(i);
            const V3& p = P[k].first;
            const bool bed = on_bed(p[2]);
            for (const Tri& t : T) {
                if (bed && t.bed) continue;
                if (box_distance(p, t) < t.tol && distance(p, t) < t.tol) {
                    on[k] = 1;
                    break;
                }
            }
            wrong[k] = on[k] != 0 || inside(p) != (jb == IB);
        });
        std::vector<Fault> F;
        for (std::size_t k = 0; k < P.size(); ++k)
            if (wrong[k] != 0) F.push_back({P[k].first, P[k].second, on[k] != 0, 0.0f, 0.0f});
        if (F.empty()) continue;
        // The point named: the farthest on the wrong side, else the nearest
        // on the surface; of points alike, one as the geometry file gives it.
        for (Fault& f : F) f.d = nearest(f.p, f.tol);
        const auto worst = std::min_element(F.begin(), F.end(), [](const Fault& a, const Fault& b) {
            if (a.on != b.on) return !a.on;
            if (std::fabs(a.d - b.d) > 1.0e-5f * std::max(a.d, b.d)) return a.on ? a.d < b.d : a.d > b.d;
            return a.image < b.image;
        });
        float xb[3];
        GLB2BODY(worst->p.data(), xb, jb);
        const float ulen = model::ULEN(1);
        const std::string b = std::to_string(IB), j = std::to_string(jb);
        std::string text = " Control surface file " + FILE + " of body " + b;
        if (worst->on)
            text += " meets the hull of body " + j + ":";
        else if (jb == IB)
            text += " does not enclose its body:";
        else
            text += " takes in part of body " + j + ":";
        text += " hull point (" + fmt::num(xb[0] * ulen, 6) + ", " + fmt::num(xb[1] * ulen, 6) + ", " +
                fmt::num(xb[2] * ulen, 6) + ") of body " + j + " (in its geometry file's frame) lies ";
        text += worst->on ? "on the surface" : jb == IB ? "outside the surface" : "inside the surface";
        text += ", " + fmt::num(worst->d * ulen, 4) + " from it";
        if (worst->on) text += " (less than " + fmt::num(worst->tol * ulen, 4) + ", a hundredth of its panel there)";
        text += "; " + std::to_string(F.size()) + " of the " + std::to_string(P.size()) + " hull points of body " + j +
                " below the free surface lie " +
                (jb == IB ? "outside or on the surface: it must enclose the whole body clear of its hull"
                          : "inside or on the surface: it must leave out every other body");
        ERRMSG(text, 0);
        IERR = 1;
        return;
    }
}

std::vector<char> CSFINHULL(int IB, const std::vector<float>& X) {
    const std::size_t n = X.size() / 3;
    std::vector<char> in(n, 1);
    std::vector<V3> P(n);
    for (std::size_t k = 0; k < n; ++k) BODY2GLB(&X[3 * k], P[k].data(), IB);
    // The run's symmetry images, and the mirror images of the surface: the
    // hull given in part where the surface is.
    std::vector<fpin::Image> images = {{}};
    auto add = [&](float sx, float sy) {
        for (const fpin::Image& m : images)
            if (m.sx == sx && m.sy == sy) return;
        images.push_back({sx, sy});
    };
    for (int m = 1; m <= sym::NIMAGE; ++m) {
        const int g = sym::IMAGEID[static_cast<std::size_t>(m)];
        add(static_cast<float>(sym::ISGNX(g)), static_cast<float>(sym::ISGNY(g)));
    }
    const bool mx = csf::ISCSF(1, IB) == 1, my = csf::ISCSF(2, IB) == 1;
    if (mx) add(-1.0f, 1.0f);
    if (my) add(1.0f, -1.0f);
    if (mx && my) add(-1.0f, -1.0f);
    if (cfg::ILOWHI == 0) {
        std::vector<HullQuad> Q;
        if (!low_hull(IB) || !HULLQUADS(IB, Q) || Q.empty()) return in;
        std::vector<fpin::Piece> pieces;
        for (const HullQuad& q : Q) {
            fpin::Piece p;
            p.v = q;
            float size = 0.0f, scale = 0.0f;
            for (std::size_t a = 0; a < 4; ++a) {
                const V3 e = sub(q[(a + 1) % 4], q[a]);
                size = std::max(size, std::sqrt(dot(e, e)));
                for (std::size_t c = 0; c < 3; ++c) scale = std::max(scale, std::fabs(q[a][c]));
            }
            p.tol = fpin::hull_tolerance(size, scale + size, p.why);
            pieces.push_back(p);
        }
        const fpin::Hull H(std::move(pieces), images, model::HBOT > 0.0f ? model::HBOT : 0.0f);
        for (std::size_t k = 0; k < n; ++k) in[k] = H.locate(P[k].data()).kind != 0 ? 1 : 0;
        return in;
    }
    // Higher order: the quadrature points of the hull patches with their
    // normals, the normals turned out of the body (their sum of (x - mean)
    // . n positive), and their symmetry images.
    if (!high_hull(IB) || !model::ENQP.allocated() || model::ENQP.extent(2) < model::NQP) return in;
    std::vector<std::pair<V3, V3>> H;
    each_hull_point(IB, [&](long k) {
        V3 x{model::XQP(1, k), model::XQP(2, k), model::XQP(3, k)};
        V3 v{model::ENQP(1, k), model::ENQP(2, k), model::ENQP(3, k)};
        if (model::NWALL == 0) {
            BODY2GLB(&model::XQP(1, k), x.data(), IB);
            BODY2GLBV(v.data(), IB);
        }
        for (const fpin::Image& m : images)
            H.push_back({{m.sx * x[0], m.sy * x[1], x[2]}, {m.sx * v[0], m.sy * v[1], v[2]}});
    });
    if (H.empty()) return in;
    V3 c{0.0f, 0.0f, 0.0f};
    for (const auto& h : H)
        for (std::size_t a = 0; a < 3; ++a) c[a] += h.first[a] / static_cast<float>(H.size());
    double turn = 0.0;
    for (const auto& h : H) turn += static_cast<double>(dot(sub(h.first, c), h.second));
    const float out = turn < 0.0 ? -1.0f : 1.0f;
    for (std::size_t k = 0; k < n; ++k) {
        float best = 3.0e38f;
        const std::pair<V3, V3>* near = nullptr;
        for (const auto& h : H) {
            const V3 d = sub(P[k], h.first);
            const float e = dot(d, d);
            if (e < best) best = e, near = &h;
        }
        in[k] = out * dot(sub(P[k], near->first), near->second) <= 0.0f ? 1 : 0;
    }
    return in;
}

}  // namespace zorva
