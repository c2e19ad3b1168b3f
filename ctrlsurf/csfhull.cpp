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
// whichever way the faces run.  The surface's free-surface part ends on
// its body's waterline: it may reach across the waterline of no body,
// into the body, farther than the chords of one curve cut in different
// places part (a ring finer or coarser than the hull's waterline polygon)
// and the rounding of the points allow.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/fmtwrite.hpp"
#include "common/messages.hpp"
#include "common/threads.hpp"
#include "ctrlsurf/csfchord.hpp"
#include "ctrlsurf/ctrlsurf.hpp"
#include "geometry/closedhull.hpp"
#include "geometry/hogeom.hpp"
#include "geometry/hullpieces.hpp"
#include "geometry/model.hpp"
#include "geometry/modelin.hpp"
#include "geometry/modelmore.hpp"
#include "geometry/trimlow.hpp"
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

// The depth of the sea bed (0 at infinite depth).
float bed_depth() { return model::HBOT > 0.0f ? model::HBOT : 0.0f; }

// One triangle of the surface, global frame, with the distance within
// which a hull point lies on it.
struct Tri {
    V3 a, b, c;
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
        const float lo = std::min({t.a[c], t.b[c], t.c[c]}), hi = std::max({t.a[c], t.b[c], t.c[c]});
        const float d = std::max({lo - p[c], p[c] - hi, 0.0f});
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

// Whether patch IP is one of the hull patches of body JB (higher order):
// not an interior free-surface patch nor a tank's.
bool hull_patch(int JB, int IP) {
    using namespace model;
    const int lim = NPATCHLIM > 0 ? NPATCHLIM : NPATCHBD;
    const bool tank = ITANK.allocated() && IP <= ITANK.extent(1) && ITANK(IP) != 0;
    return IP >= IPSTART(JB) && IP <= lim && IP <= NPATCHT && IBPTH(IP) == JB &&
           !(IFSPAT.allocated() && IFSPAT(IP) != 0) && !tank;
}

// Calls F(k) for the quadrature points k of the hull patches of body JB
// (higher order).
template <class F>
void each_hull_point(int JB, F&& f) {
    using namespace model;
    long q = 0;
    for (int ip = 1; ip <= NPATCHT && ip <= IPSTART(JB) + NPATCHB(JB) - 1; ++ip) {
        const long n = static_cast<long>(NU(ip)) * NV(ip) * IQUI(ip) * IQVI(ip);
        const bool hull = hull_patch(JB, ip);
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

// ---- The free-surface part against the bodies' waterlines ----------------

using P2 = std::array<float, 2>;

// A waterline point on the free surface lies within ONFS of it.
constexpr float ONFS = ZFS;
// Rounding of the free surface's points against the waterline: a free-surface
// point this far inside a straight waterline, and the on-hull tolerance of
// the hull's panel there (a thousandth of it, at least the rounding of its
// coordinates), lies on it.
constexpr float ROUND = 1.0e-4f;
// The most a chord of a smooth waterline turns over its length: at least ten
// chords to a circle.  A waterline that turns more within a chord of the
// free-surface part's edge has a corner there, through which the edge must
// pass.
constexpr float TURN = static_cast<float>(CHORDTURN);
// Points written to 3 decimals (in the geometry file's units) lie within
// 0.0005 of their places in x and in y, so within 0.0005 (|cos| + |sin|) <=
// 0.000707 of their places across a line; a point of a line so written lies
// within twice that, DECIMALS3, of the line through two others so written,
// however near they lie.
constexpr float DECIMALS3 = 1.4143e-3f;

float dist2(const P2& a, const P2& b) { return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]); }

// Distance from P to the segment A-B, with the place T (0 at A, 1 at B) of
// its foot.
float seg_distance(const P2& p, const P2& a, const P2& b, float& t) {
    const float dx = b[0] - a[0], dy = b[1] - a[1], l2 = dx * dx + dy * dy;
    t = l2 > 0.0f ? std::clamp(((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / l2, 0.0f, 1.0f) : 0.0f;
    return std::sqrt(dist2(p, {a[0] + t * dx, a[1] + t * dy}));
}

// Whether a ray from P along +x crosses the segment A-B.
bool crosses(const P2& p, const P2& a, const P2& b) {
    return (a[1] > p[1]) != (b[1] > p[1]) && p[0] < a[0] + (p[1] - a[1]) / (b[1] - a[1]) * (b[0] - a[0]);
}

// Points made one when they lie within a tolerance of each other, each
// with its number, in the order first met.
class Weld {
public:
    explicit Weld(float tol) : tol_(tol) {}
    int id(const P2& p) {
        const long long i = cell(p[0]), j = cell(p[1]);
        for (long long a = i - 1; a <= i + 1; ++a)
            for (long long b = j - 1; b <= j + 1; ++b) {
                const auto it = cells_.find(key(a, b));
                if (it == cells_.end()) continue;
                for (int k : it->second)
                    if (dist2(pts[static_cast<std::size_t>(k)], p) <= tol_ * tol_) return k;
            }
        pts.push_back(p);
        const int k = static_cast<int>(pts.size()) - 1;
        cells_[key(i, j)].push_back(k);
        return k;
    }
    std::vector<P2> pts;

private:
    long long cell(float x) const { return static_cast<long long>(std::floor(x / (2.0f * tol_))); }
    static long long key(long long i, long long j) { return (i & 0xFFFFFFF) << 28 | (j & 0xFFFFFFF); }
    float tol_;
    std::map<long long, std::vector<int>> cells_;
};

// The waterline of a body in the global free surface: its segments, their
// welded ends, and at each end how much the waterline turns there (0 where
// it does not continue through two segments) and the longer of the two.
struct Waterline {
    std::vector<std::array<int, 2>> seg;
    std::vector<P2> v;
    std::vector<float> turn, len;
    P2 lo{3.0e38f, 3.0e38f}, hi{-3.0e38f, -3.0e38f};

    // Whether P lies inside the waterline's loops (a ray along +x crosses
    // them an odd number of times).
    bool inside(const P2& p) const {
        bool in = false;
        for (const auto& s : seg) {
            if (crosses(p, v[static_cast<std::size_t>(s[0])], v[static_cast<std::size_t>(s[1])])) in = !in;
        }
        return in;
    }
    // Distance from P to the waterline, the vertices of the segment there
    // (NEAR the nearer to P) and the waterline's point FOOT nearest to P.
    float distance(const P2& p, int& near, int& other, P2& foot) const {
        float d = 3.0e38f;
        near = other = -1;
        for (const auto& s : seg) {
            float t = 0.0f;
            const P2 &a = v[static_cast<std::size_t>(s[0])], &b = v[static_cast<std::size_t>(s[1])];
            const float e = seg_distance(p, a, b, t);
            if (e < d) {
                d = e, near = s[t < 0.5f ? 0 : 1], other = s[t < 0.5f ? 1 : 0];
                foot = {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])};
            }
        }
        return d;
    }
};

// The waterline of body JB (false: its hull cannot be had): the sides of
// its low-order hull panels that lie in the free surface, or the sides of
// its higher-order hull patches that the geometry marks as waterline sides
// (each as chords of 4 to a spline interval, at least 8), with the run's
// symmetry images; global frame.
bool waterline(int JB, Waterline& W) {
    std::vector<std::array<P2, 2>> S;
    if (cfg::ILOWHI == 0) {
        std::vector<HullQuad> Q;
        if (!low_hull(JB) || !HULLQUADS(JB, Q)) return false;
        for (const HullQuad& q : Q)
            for (std::size_t m = 0; m < 4; ++m) {
                const auto &a = q[m], &b = q[(m + 1) % 4];
                if (std::fabs(a[2]) <= ONFS && std::fabs(b[2]) <= ONFS && (a[0] != b[0] || a[1] != b[1]))
                    S.push_back({P2{a[0], a[1]}, P2{b[0], b[1]}});
            }
    } else {
        using namespace model;
        if (!high_hull(JB) || !IWTL.allocated()) return false;
        constexpr float CU[5] = {0, 1, 1, -1, -1}, CV[5] = {0, -1, 1, 1, -1};
        constexpr int NEXT[5] = {0, 2, 3, 4, 1};
        for (int ip = IPSTART(JB); ip <= IPSTART(JB) + NPATCHB(JB) - 1; ++ip) {
            if (!hull_patch(JB, ip) || ip > IWTL.extent(1) ||
                (cfg::IDIPOLE == 1 && IDIPWM.allocated() && ip <= IDIPWM.extent(1) && IDIPWM(ip) != 0))
                continue;
            for (int k = 1; k <= 4; ++k) {
                if (((IWTL(ip) >> (k - 1)) & 1) == 0) continue;
                const int n = std::max(8, 4 * (k % 2 == 1 ? NV(ip) : NU(ip)));
                P2 prev{};
                for (int i = 0; i <= n; ++i) {
                    const float t = static_cast<float>(i) / static_cast<float>(n);
                    float x[3], vn[3], xu[3], xv[3], aj = 0.0f;
                    int ierr = 0;
                    BODYGEOM((1 - t) * CU[k] + t * CU[NEXT[k]], (1 - t) * CV[k] + t * CV[NEXT[k]], JB, ip, x, vn, xu,
                             xv, aj, 0, 1, ierr);
                    if (ierr != 0) return false;
                    const P2 p{x[0], x[1]};
                    if (i > 0 && (p[0] != prev[0] || p[1] != prev[1])) S.push_back({prev, p});
                    prev = p;
                }
            }
        }
    }
    // The run's symmetry images, each once.
    std::vector<std::array<float, 2>> images;
    for (int n = 1; n <= sym::NIMAGE; ++n) {
        const int g = sym::IMAGEID[static_cast<std::size_t>(n)];
        const std::array<float, 2> m{static_cast<float>(sym::ISGNX(g)), static_cast<float>(sym::ISGNY(g))};
        if (std::find(images.begin(), images.end(), m) == images.end()) images.push_back(m);
    }
    if (images.empty()) images.push_back({1.0f, 1.0f});
    float scale = 0.0f;
    for (const auto& s : S)
        for (const P2& p : s) scale = std::max({scale, std::fabs(p[0]), std::fabs(p[1])});
    Weld weld(1.0e-5f * (1.0f + scale));
    std::set<std::array<int, 2>> seen;
    for (const auto& m : images)
        for (const auto& s : S) {
            int a = weld.id({m[0] * s[0][0], m[1] * s[0][1]}), b = weld.id({m[0] * s[1][0], m[1] * s[1][1]});
            if (a == b) continue;
            // A side met twice (in a plane of symmetry, or a panel's side and
            // its image) is one side.
            if (!seen.insert({std::min(a, b), std::max(a, b)}).second) continue;
            W.seg.push_back({a, b});
        }
    W.v = weld.pts;
    const std::size_t nv = W.v.size();
    std::vector<std::vector<int>> at(nv);
    for (const auto& s : W.seg) {
        at[static_cast<std::size_t>(s[0])].push_back(s[1]);
        at[static_cast<std::size_t>(s[1])].push_back(s[0]);
    }
    W.turn.assign(nv, 0.0f);
    W.len.assign(nv, 0.0f);
    for (std::size_t k = 0; k < nv; ++k) {
        const P2& o = W.v[k];
        for (int j : at[k]) W.len[k] = std::max(W.len[k], std::sqrt(dist2(o, W.v[static_cast<std::size_t>(j)])));
        for (std::size_t c = 0; c < 2; ++c) {
            W.lo[c] = std::min(W.lo[c], o[c]);
            W.hi[c] = std::max(W.hi[c], o[c]);
        }
        if (at[k].size() != 2) continue;
        const P2 &a = W.v[static_cast<std::size_t>(at[k][0])], &b = W.v[static_cast<std::size_t>(at[k][1])];
        const double ax = a[0] - o[0], ay = a[1] - o[1], bx = b[0] - o[0], by = b[1] - o[1];
        // The turn: pi less the angle between the two segments at the vertex.
        W.turn[k] = static_cast<float>(3.141592653589793 - std::fabs(std::atan2(ax * by - ay * bx, ax * bx + ay * by)));
    }
    return true;
}

// The free-surface part of a surface, global frame: its faces, their sides,
// the straight lines that the sides run along end to end, and its edges
// (the stretches of those lines along which faces lie on one side only).
struct FreePart {
    std::vector<std::array<P2, 4>> face;
    struct Side {
        P2 a, b;
        int line;
    };
    std::vector<Side> side;  // four a face
    struct Line {
        P2 o, d;            // a point of it and its direction
        float t0, t1;       // its stretch along D from O
        float bend = -1.0f; // the waterline's turn within it (below 0: not yet found)
        float face = 0.0f;  // the side of it its faces lie on (to the left of D above 0)
    };
    std::vector<Line> line;
    struct Edge {
        P2 a, b;
        int line;
    };
    std::vector<Edge> edge;
};

// The edges of F: along each line, the stretches that its sides run along
// in one direction more often than in the other (the two banks of a seam
// between faces run opposite ways and cancel), stretches shorter than TOL
// left out; each edge the part of a side that lies along such a stretch,
// as the file gives the side (a line of several sides runs through their
// points only within the rounding).
void free_edges(FreePart& F, const std::vector<P2>& dir, float tol) {
    std::vector<std::vector<std::pair<float, int>>> ends(F.line.size());
    std::vector<std::vector<std::size_t>> sides(F.line.size());
    // Where along line L the ends of side E lie.
    auto along = [](const FreePart::Line& L, const FreePart::Side& e) {
        return std::array<float, 2>{(e.a[0] - L.o[0]) * L.d[0] + (e.a[1] - L.o[1]) * L.d[1],
                                    (e.b[0] - L.o[0]) * L.d[0] + (e.b[1] - L.o[1]) * L.d[1]};
    };
    for (std::size_t s = 0; s < F.side.size(); ++s) {
        const FreePart::Side& e = F.side[s];
        if (e.line < 0) continue;
        const FreePart::Line& L = F.line[static_cast<std::size_t>(e.line)];
        const int way = dir[s][0] * L.d[0] + dir[s][1] * L.d[1] > 0.0f ? 1 : -1;
        const auto [ta, tb] = along(L, e);
        ends[static_cast<std::size_t>(e.line)].push_back({std::min(ta, tb), way});
        ends[static_cast<std::size_t>(e.line)].push_back({std::max(ta, tb), -way});
        sides[static_cast<std::size_t>(e.line)].push_back(s);
    }
    for (std::size_t l = 0; l < ends.size(); ++l) {
        auto& E = ends[l];
        std::sort(E.begin(), E.end());
        const FreePart::Line& L = F.line[l];
        int net = 0;
        float from = 0.0f;  // where the open stretch began
        bool open = false;
        std::vector<std::array<float, 2>> stretch;
        for (std::size_t k = 0; k < E.size();) {
            // The ends within TOL of each other are one.
            const float t = E[k].first;
            for (; k < E.size() && E[k].first <= t + tol; ++k) net += E[k].second;
            if (net != 0 && !open) {
                from = t, open = true;
            } else if (net == 0 && open) {
                if (t - from > tol) stretch.push_back({from, t});
                open = false;
            }
        }
        for (const std::size_t s : sides[l]) {
            const FreePart::Side& e = F.side[s];
            const auto [ta, tb] = along(L, e);
            // The point of the side at T along the line: its end within TOL.
            auto at = [&](float t) {
                if (std::fabs(t - ta) <= tol) return e.a;
                if (std::fabs(t - tb) <= tol) return e.b;
                const float u = (t - ta) / (tb - ta);
                return P2{e.a[0] + u * (e.b[0] - e.a[0]), e.a[1] + u * (e.b[1] - e.a[1])};
            };
            for (const auto& [t0, t1] : stretch) {
                const float u0 = std::max(t0, std::min(ta, tb)), u1 = std::min(t1, std::max(ta, tb));
                if (u1 - u0 > tol) F.edge.push_back({at(u0), at(u1), static_cast<int>(l)});
            }
        }
    }
}

void free_part(std::vector<std::array<P2, 4>> faces, FreePart& F) {
    F.face = std::move(faces);
    float scale = 0.0f;
    for (const auto& f : F.face)
        for (const P2& p : f) scale = std::max({scale, std::fabs(p[0]), std::fabs(p[1])});
    Weld weld(1.0e-5f * (1.0f + scale));
    const std::size_t ns = 4 * F.face.size();
    std::vector<std::array<int, 2>> ends(ns);
    std::vector<P2> dir(ns);
    F.side.resize(ns);
    for (std::size_t f = 0; f < F.face.size(); ++f)
        for (std::size_t m = 0; m < 4; ++m) {
            const std::size_t s = 4 * f + m;
            const P2 &a = F.face[f][m], &b = F.face[f][(m + 1) % 4];
            F.side[s] = {a, b, -1};
            ends[s] = {weld.id(a), weld.id(b)};
            const float l = std::sqrt(dist2(a, b));
            dir[s] = l > 0.0f ? P2{(b[0] - a[0]) / l, (b[1] - a[1]) / l} : P2{0.0f, 0.0f};
        }
    // Sides that share an end run on in one line, and join, when every point
    // of the two lines that they have joined lies within the rounding of
    // the line through the farthest two: ROUND and a thousandth of the
    // longer side, at least DECIMALS3 however short the sides (their points
    // rounded in the file).  The pairs most nearly in line join first (their
    // common end nearest the line through their other ends), so that the
    // faces of one chord join before a chord's side and its neighbour's,
    // which turn from each other.
    const float written = DECIMALS3 * model::ULENI;
    std::vector<int> up(ns);
    std::vector<std::array<P2, 2>> span(ns);  // the two ends of the line a side has joined
    std::vector<int> ring(ns);                // the sides of that line, round in a ring
    for (std::size_t s = 0; s < ns; ++s) {
        up[s] = static_cast<int>(s), span[s] = {F.side[s].a, F.side[s].b};
        ring[s] = static_cast<int>(s);
    }
    auto find = [&](int s) {
        while (up[static_cast<std::size_t>(s)] != s) {
            const int next = up[static_cast<std::size_t>(up[static_cast<std::size_t>(s)])];
            up[static_cast<std::size_t>(s)] = next;
            s = next;
        }
        return s;
    };
    // Distance of P from the line through O and Q times their distance L.
    auto off = [](const P2& p, const P2& o, const P2& q) {
        return std::fabs((p[0] - o[0]) * (q[1] - o[1]) - (p[1] - o[1]) * (q[0] - o[0]));
    };
    std::vector<std::vector<int>> at(weld.pts.size());
    for (std::size_t s = 0; s < ns; ++s)
        if (ends[s][0] != ends[s][1])
            for (int e : ends[s]) at[static_cast<std::size_t>(e)].push_back(static_cast<int>(s));
    // The rounding within which sides SI and SJ join.
    auto rounding = [&](std::size_t si, std::size_t sj) {
        return ROUND + std::max(written, 1.0e-3f * std::sqrt(std::max(dist2(F.side[si].a, F.side[si].b),
                                                                        dist2(F.side[sj].a, F.side[sj].b))));
    };
    struct Pair {
        float d;  // the common end's distance from the line through the other ends
        int si, sj;
    };
    std::vector<Pair> pairs;
    for (std::size_t w = 0; w < at.size(); ++w)
        for (std::size_t i = 0; i < at[w].size(); ++i)
            for (std::size_t j = i + 1; j < at[w].size(); ++j) {
                const auto si = static_cast<std::size_t>(at[w][i]), sj = static_cast<std::size_t>(at[w][j]);
                const P2& c = ends[si][0] == static_cast<int>(w) ? F.side[si].a : F.side[si].b;
                const P2& o = ends[si][0] == static_cast<int>(w) ? F.side[si].b : F.side[si].a;
                const P2& q = ends[sj][0] == static_cast<int>(w) ? F.side[sj].b : F.side[sj].a;
                // Three points within TOL of one line make a triangle no
                // higher than 2 TOL over its longest side: sides that turn
                // more never join.
                const float longest = std::sqrt(std::max({dist2(c, o), dist2(c, q), dist2(o, q)}));
                if (off(c, o, q) > 2.02f * rounding(si, sj) * longest) continue;
                const float l = std::sqrt(dist2(o, q));
                pairs.push_back({l > 0.0f ? off(c, o, q) / l : 3.0e38f, at[w][i], at[w][j]});
            }
    std::sort(pairs.begin(), pairs.end(), [](const Pair& x, const Pair& y) {
        return x.d != y.d ? x.d < y.d : x.si != y.si ? x.si < y.si : x.sj < y.sj;
    });
    for (const Pair& pr : pairs) {
        const auto si = static_cast<std::size_t>(pr.si), sj = static_cast<std::size_t>(pr.sj);
        const auto ri = static_cast<std::size_t>(find(pr.si)), rj = static_cast<std::size_t>(find(pr.sj));
        if (ri == rj) continue;
        const std::array<P2, 4> e = {span[ri][0], span[ri][1], span[rj][0], span[rj][1]};
        std::array<std::size_t, 2> far{0, 1};
        for (std::size_t a = 0; a < 4; ++a)
            for (std::size_t b = a + 1; b < 4; ++b)
                if (dist2(e[a], e[b]) > dist2(e[far[0]], e[far[1]])) far = {a, b};
        const float tol = rounding(si, sj);
        const P2 &o = e[far[0]], &q = e[far[1]];
        const float l = std::sqrt(dist2(o, q));
        bool near = l > 0.0f;
        for (const std::size_t r : {ri, rj}) {
            std::size_t k = r;
            do {
                near = near && off(F.side[k].a, o, q) <= tol * l && off(F.side[k].b, o, q) <= tol * l;
                k = static_cast<std::size_t>(ring[k]);
            } while (near && k != r);
        }
        if (!near) continue;
        up[ri] = static_cast<int>(rj);
        span[rj] = {o, q};
        std::swap(ring[ri], ring[rj]);
    }
    std::map<int, int> number;
    for (std::size_t s = 0; s < ns; ++s) {
        if (ends[s][0] == ends[s][1]) continue;
        const int r = find(static_cast<int>(s));
        auto it = number.find(r);
        if (it == number.end()) {
            it = number.emplace(r, static_cast<int>(F.line.size())).first;
            // Its direction from one end to the other.
            const auto& [o, q] = span[static_cast<std::size_t>(r)];
            const float l = std::sqrt(dist2(o, q));
            F.line.push_back({o, l > 0.0f ? P2{(q[0] - o[0]) / l, (q[1] - o[1]) / l} : P2{0.0f, 0.0f}, 0.0f, 0.0f});
        }
        FreePart::Line& L = F.line[static_cast<std::size_t>(it->second)];
        F.side[s].line = it->second;
        for (const P2& p : {F.side[s].a, F.side[s].b}) {
            const float t = (p[0] - L.o[0]) * L.d[0] + (p[1] - L.o[1]) * L.d[1];
            L.t0 = std::min(L.t0, t);
            L.t1 = std::max(L.t1, t);
        }
    }
    free_edges(F, dir, 1.0e-5f * (1.0f + scale));
}

// The rounding of the points at P, NEAR its nearest waterline vertex: ROUND
// and the on-hull tolerance of the hull's panel there.  (A cut into the
// waterline is told beyond this and DECIMALS3, the surface's points
// written to 3 decimals.)
float rounding(const P2& p, const Waterline& W, int near) {
    if (near < 0) return ROUND;
    const float len = W.len[static_cast<std::size_t>(near)];
    closedhull::Tolerance why = closedhull::Tolerance::Size;
    return ROUND + closedhull::hull_tolerance(len, std::fabs(p[0]) + std::fabs(p[1]) + len, why);
}

// How far a point P of line L of the free-surface part may lie inside
// waterline W: a chord of one curve with the waterline's, it parts from the
// waterline's polygon by at most the waterline's turn within it times
// a b / c (a, b the distances of P from its ends, c its length), where the
// waterline turns by less than TURN there (at a corner it must pass
// through the corner); and a point of the curve lies inside the polygon,
// where the waterline is concave, by at most the polygon's own part from
// the curve, an eighth of the turn at its nearest vertex NEAR times the
// longer side there (of the turns below TURN at NEAR and at OTHER, the far
// end of the nearest side, the larger: beside a corner the curve's turn is
// that at the side's other end).  The two add, with the rounding of the
// points: the chord's part along the chord, the vertex's all along it.
float allowed(FreePart& F, int L, const P2& p, const Waterline& W, int near, int other = -1) {
    float a = rounding(p, W, near);
    if (near >= 0) {
        const float len = W.len[static_cast<std::size_t>(near)];
        float turn = 0.0f;
        for (const int k : {near, other})
            if (k >= 0 && W.turn[static_cast<std::size_t>(k)] < TURN) turn = std::max(turn, W.turn[static_cast<std::size_t>(k)]);
        a += 0.125f * turn * len;
    }
    if (L < 0) return a;
    FreePart::Line& l = F.line[static_cast<std::size_t>(L)];
    const float c = l.t1 - l.t0;
    if (!(c > 0.0f)) return a;
    if (l.bend < 0.0f) {
        // The turn of the waterline at its vertices beside the chord, their
        // feet within it (its ends left out: there the chord meets them), on
        // the side of its faces (the stretch of waterline that it cuts off;
        // across the waterplane lies another stretch).
        float bend = 0.0f;
        for (std::size_t k = 0; k < W.v.size(); ++k) {
            const float x = W.v[k][0] - l.o[0], y = W.v[k][1] - l.o[1];
            const float t = x * l.d[0] + y * l.d[1], left = l.d[0] * y - l.d[1] * x;
            if (t > l.t0 + 1.0e-3f * c && t < l.t1 - 1.0e-3f * c && std::fabs(left) <= 0.25f * c &&
                !(l.face * left < 0.0f && std::fabs(left) > ROUND))
                bend += W.turn[k];
        }
        l.bend = bend;
    }
    if (l.bend < TURN) {
        const float t = (p[0] - l.o[0]) * l.d[0] + (p[1] - l.o[1]) * l.d[1];
        const float u = std::clamp(t - l.t0, 0.0f, c), w = std::clamp(l.t1 - t, 0.0f, c);
        a += l.bend * u * w / c;
    }
    return a;
}

// A point where the free-surface part reaches across a waterline: P and
// how far, D, with the tolerance there; P is a point of the free-surface
// part inside the waterline, whose nearest waterline point is Q, or (ON)
// a point of the waterline under the free-surface part, whose nearest
// point of the part's edge is Q.
struct Across {
    P2 p, q;
    float d, tol;
    bool on;
};

// The deepest point, beyond what the chords allow, where the free-surface
// part F reaches across waterline W: a vertex of its faces inside the
// waterline, by its distance from it; or a vertex of the waterline under
// a face of F, by its distance from the edges of F.  False when there is
// none.  CUT: the deepest such point beyond the rounding of the points
// alone, the hull's and DECIMALS3 of the surface's (its tolerance that
// rounding), kept when deeper than CUT.d.
bool across(FreePart& F, const Waterline& W, Across& worst, Across& cut) {
    for (FreePart::Line& l : F.line) l.bend = -1.0f, l.face = 0.0f;  // found anew for this waterline
    for (std::size_t s = 0; s < F.side.size(); ++s) {
        if (F.side[s].line < 0) continue;
        FreePart::Line& l = F.line[static_cast<std::size_t>(F.side[s].line)];
        const auto& f = F.face[s / 4];
        const float x = 0.25f * (f[0][0] + f[1][0] + f[2][0] + f[3][0]) - l.o[0];
        const float y = 0.25f * (f[0][1] + f[1][1] + f[2][1] + f[3][1]) - l.o[1];
        l.face += l.d[0] * y - l.d[1] * x > 0.0f ? 1.0f : -1.0f;
    }
    bool found = false;
    auto keep = [&](const Across& a, float round) {
        round += DECIMALS3 * model::ULENI;
        if (a.d > round && a.d > cut.d) cut = a, cut.tol = round;
        if (!(a.d > a.tol)) return;
        if (!found || a.d > worst.d) worst = a, found = true;
    };
    if (W.seg.empty()) return false;
    for (std::size_t f = 0; f < F.face.size(); ++f)
        for (std::size_t m = 0; m < 4; ++m) {
            const P2& p = F.face[f][m];
            if (p[0] < W.lo[0] || p[0] > W.hi[0] || p[1] < W.lo[1] || p[1] > W.hi[1] || !W.inside(p)) continue;
            int near = -1, other = -1;
            P2 q{};
            const float d = W.distance(p, near, other, q);
            // Of the two lines through the vertex, the one that allows more.
            const int l1 = F.side[4 * f + m].line, l2 = F.side[4 * f + (m + 3) % 4].line;
            keep({p, q, d, std::max(allowed(F, l1, p, W, near, other), allowed(F, l2, p, W, near, other)), false},
                 rounding(p, W, near));
        }
    // The faces that reach over the waterline's box.
    std::vector<std::size_t> over;
    for (std::size_t f = 0; f < F.face.size(); ++f) {
        bool lo0 = true, hi0 = true, lo1 = true, hi1 = true;
        for (const P2& p : F.face[f]) {
            lo0 = lo0 && p[0] < W.lo[0];
            hi0 = hi0 && p[0] > W.hi[0];
            lo1 = lo1 && p[1] < W.lo[1];
            hi1 = hi1 && p[1] > W.hi[1];
        }
        if (!(lo0 || hi0 || lo1 || hi1)) over.push_back(f);
    }
    for (std::size_t k = 0; k < W.v.size(); ++k) {
        const P2& h = W.v[k];
        const bool under = std::any_of(over.begin(), over.end(), [&](std::size_t f) {
            bool in = false;
            for (std::size_t m = 0; m < 4; ++m)
                if (crosses(h, F.face[f][m], F.face[f][(m + 1) % 4])) in = !in;
            return in;
        });
        if (!under) continue;
        // How deep under the free-surface part: the distance to its edges,
        // not to the seams between its faces; beyond a corner of its edge,
        // how far the edges that meet there must move out to pass it.
        float d = 3.0e38f, end = 0.0f;
        P2 foot{};
        int line = -1;
        for (const FreePart::Edge& e : F.edge) {
            float t = 0.0f;
            const float g = seg_distance(h, e.a, e.b, t);
            if (g < d) d = g, line = e.line, end = t, foot = {e.a[0] + t * (e.b[0] - e.a[0]), e.a[1] + t * (e.b[1] - e.a[1])};
        }
        if (line < 0) continue;
        if (end <= 0.0f || end >= 1.0f) {
            const float tol = 1.0e-5f * (1.0f + std::max(std::fabs(foot[0]), std::fabs(foot[1])));
            float out = 0.0f;
            for (const FreePart::Edge& e : F.edge) {
                if (dist2(e.a, foot) > tol * tol && dist2(e.b, foot) > tol * tol) continue;
                const float l = std::sqrt(dist2(e.a, e.b));
                out = std::max(out, std::fabs((h[0] - e.a[0]) * (e.b[1] - e.a[1]) - (h[1] - e.a[1]) * (e.b[0] - e.a[0])) / l);
            }
            d = out;
        }
        keep({h, foot, d, allowed(F, line, foot, W, static_cast<int>(k)), true}, rounding(foot, W, static_cast<int>(k)));
    }
    return found;
}

// The area of the waterplane inside waterline W that the faces of F cover:
// the waterline's loops, each clipped to the triangles of each face, with
// the loops inside an odd number of others taken away.
double covered(const FreePart& F, const Waterline& W) {
    using D2 = std::array<double, 2>;
    const std::size_t nv = W.v.size();
    std::vector<std::vector<int>> at(nv);
    for (const auto& s : W.seg) {
        at[static_cast<std::size_t>(s[0])].push_back(s[1]);
        at[static_cast<std::size_t>(s[1])].push_back(s[0]);
    }
    // The closed loops, walked from vertex to vertex.
    std::vector<std::vector<D2>> loops;
    std::vector<char> used(nv, 0);
    for (std::size_t k = 0; k < nv; ++k) {
        if (used[k] != 0 || at[k].size() != 2) continue;
        std::vector<D2> L;
        std::size_t prev = k, cur = k;
        bool closed = false;
        while (used[cur] == 0 && at[cur].size() == 2) {
            used[cur] = 1;
            L.push_back({W.v[cur][0], W.v[cur][1]});
            const auto a = static_cast<std::size_t>(at[cur][0]), b = static_cast<std::size_t>(at[cur][1]);
            const std::size_t next = a != prev || L.size() == 1 ? a : b;
            prev = cur, cur = next;
            closed = cur == k;
        }
        if (closed && L.size() >= 3) loops.push_back(std::move(L));
    }
    auto area = [](const std::vector<D2>& P) {
        double a = 0.0;
        for (std::size_t i = 0; i < P.size(); ++i) {
            const D2 &p = P[i], &q = P[(i + 1) % P.size()];
            a += p[0] * q[1] - p[1] * q[0];
        }
        return 0.5 * a;
    };
    auto inside = [](const D2& p, const std::vector<D2>& P) {
        bool in = false;
        for (std::size_t i = 0; i < P.size(); ++i) {
            const D2 &a = P[i], &b = P[(i + 1) % P.size()];
            if ((a[1] > p[1]) != (b[1] > p[1]) && p[0] < a[0] + (p[1] - a[1]) / (b[1] - a[1]) * (b[0] - a[0])) in = !in;
        }
        return in;
    };
    std::vector<double> sign(loops.size(), 1.0);
    for (std::size_t i = 0; i < loops.size(); ++i)
        for (std::size_t j = 0; j < loops.size(); ++j)
            if (j != i && inside(loops[i][0], loops[j])) sign[i] = -sign[i];
    // The part of polygon P inside the triangle T (counterclockwise), P
    // clipped to each side of T in turn.
    auto clip = [](std::vector<D2> P, const std::array<D2, 3>& T) {
        for (std::size_t e = 0; e < 3 && !P.empty(); ++e) {
            const D2 &a = T[e], &b = T[(e + 1) % 3];
            auto side = [&](const D2& p) { return (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]); };
            std::vector<D2> Q;
            for (std::size_t i = 0; i < P.size(); ++i) {
                const D2 &p = P[i], &q = P[(i + 1) % P.size()];
                const double sp = side(p), sq = side(q);
                if (sp >= 0.0) Q.push_back(p);
                if ((sp >= 0.0) != (sq >= 0.0)) {
                    const double t = sp / (sp - sq);
                    Q.push_back({p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1])});
                }
            }
            P.swap(Q);
        }
        return P;
    };
    double sum = 0.0;
    for (const auto& f : F.face) {
        const std::array<D2, 4> q = {D2{f[0][0], f[0][1]}, D2{f[1][0], f[1][1]}, D2{f[2][0], f[2][1]}, D2{f[3][0], f[3][1]}};
        auto cr = [&](std::size_t a, std::size_t b, std::size_t c) {
            return (q[b][0] - q[a][0]) * (q[c][1] - q[a][1]) - (q[b][1] - q[a][1]) * (q[c][0] - q[a][0]);
        };
        // Two triangles along the diagonal that lies inside the face.
        const bool d02 = cr(0, 1, 2) * cr(0, 2, 3) >= 0.0;
        const std::array<std::array<std::size_t, 3>, 2> tris =
            d02 ? std::array<std::array<std::size_t, 3>, 2>{{{0, 1, 2}, {0, 2, 3}}}
                : std::array<std::array<std::size_t, 3>, 2>{{{1, 2, 3}, {1, 3, 0}}};
        for (const auto& t : tris) {
            std::array<D2, 3> T = {q[t[0]], q[t[1]], q[t[2]]};
            const double c = cr(t[0], t[1], t[2]);
            if (c == 0.0) continue;
            if (c < 0.0) std::swap(T[1], T[2]);
            for (std::size_t i = 0; i < loops.size(); ++i) sum += sign[i] * std::fabs(area(clip(loops[i], T)));
        }
    }
    return sum;
}

// A hull point that the surface does not hold as it must.
struct Fault {
    V3 p;
    int image; // the number of its symmetry image
    bool on;   // on the surface (else on the wrong side of it)
    float d;   // its distance from the surface
    float tol; // the distance within which it lies on it
};

// The hull points of the bodies held to the submerged faces T (as the
// closed surface's PIECES) of the surface of body IB, read from FILE.
void hold_hulls(int IB, const std::string& FILE, const std::vector<Tri>& T, std::vector<closedhull::Piece> pieces,
                int& IERR) {
    const float hbed = bed_depth();
    const closedhull::Hull closed(std::move(pieces), {closedhull::Image{}}, hbed);
    // Inside: a point on the bed is seen from just above it, where the
    // surface's bottom on the bed (or the bed) lies below it.
    auto inside = [&](const V3& p) {
        const float x[3] = {p[0], p[1], model::ONBED(p[2]) ? -hbed + 2.0f * model::BEDTOL : p[2]};
        return std::fabs(closed.winding(x)) > 6.2831853f;
    };

    auto nearest = [&](const V3& p, float& tol) {
        float d = 3.0e38f;
        const bool bed = model::ONBED(p[2]);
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
            const bool bed = model::ONBED(p[2]);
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

}  // namespace

void CSFHULL(int IB, const std::string& FILE, const csf::Outline& O, int& IERR, std::string* CUT) {
    if (CUT != nullptr) CUT->clear();
    // The submerged faces of the surface, global frame: as pieces of the
    // closed surface, and as triangles for the distance of a hull point.
    std::vector<closedhull::Piece> pieces;
    std::vector<Tri> T;
    std::vector<std::array<P2, 4>> top;  // the faces of its free-surface part
    pieces.reserve(static_cast<std::size_t>(std::max(O.nf(), 0)));
    T.reserve(2 * static_cast<std::size_t>(std::max(O.nf(), 0)));
    for (int f = 0; f < O.nf(); ++f) {
        V3 v[4];
        bool fs = true, bed = true;
        for (std::size_t m = 0; m < 4; ++m) {
            BODY2GLB(&O.v[12 * static_cast<std::size_t>(f) + 3 * m], v[m].data(), IB);
            fs = fs && !(v[m][2] < -ZFS);
            bed = bed && model::ONBED(v[m][2]);
        }
        if (fs) {
            top.push_back({P2{v[0][0], v[0][1]}, P2{v[1][0], v[1][1]}, P2{v[2][0], v[2][1]}, P2{v[3][0], v[3][1]}});
            continue;
        }
        float size = 0.0f;
        for (std::size_t m = 0; m < 4; ++m) {
            const V3 e = sub(v[(m + 1) % 4], v[m]);
            size = std::max(size, std::sqrt(dot(e, e)));
        }
        closedhull::Piece q;
        for (std::size_t m = 0; m < 4; ++m) q.v[m] = v[m];
        q.tol = TOUCH * size;
        q.id = f + 1;
        pieces.push_back(q);
        for (const auto& [i, j, k] : {std::array<std::size_t, 3>{0, 1, 2}, std::array<std::size_t, 3>{0, 2, 3}}) {
            const Tri t{v[i], v[j], v[k], TOUCH * size, bed};
            const V3 n = cross(sub(t.b, t.a), sub(t.c, t.a));
            if (!(dot(n, n) > 1.0e-12f * size * size * size * size)) continue;  // a corner of a three-sided panel
            T.push_back(t);
        }
    }
    if (!T.empty()) hold_hulls(IB, FILE, T, std::move(pieces), IERR);
    if (IERR != 0 || top.empty()) return;

    // The free-surface part ends on the waterline of its body and reaches
    // into no body across its waterline, but by what the chords of the
    // waterline allow.
    FreePart F;
    free_part(std::move(top), F);
    const float ulen = model::ULEN(1);
    // A point of the free surface in the geometry file's frame of body IB
    // (rounding below a millionth of its distance from the origin shown as
    // 0).
    auto where = [&](const P2& p) {
        const float xg[3] = {p[0], p[1], 0.0f};
        float xb[3];
        GLB2BODY(xg, xb, IB);
        for (float& x : xb)
            if (std::fabs(x) <= 1.0e-6f * (std::fabs(xb[0]) + std::fabs(xb[1]))) x = 0.0f;
        return "(" + fmt::num(xb[0] * ulen, 6) + ", " + fmt::num(xb[1] * ulen, 6) + ", 0)";
    };
    // A body that XTRIM heels, trims or raises meets the free surface along
    // another waterline than its plane z = 0.
    auto waterline_of = [](int jb) {
        const std::string j = std::to_string(jb);
        const bool moved = cfg::ITRIMWL >= 1 && cfg::XTRIM.allocated() && cfg::XTRIM.extent(2) >= jb &&
                           std::fabs(cfg::XTRIM(1, jb)) + std::fabs(cfg::XTRIM(2, jb)) + std::fabs(cfg::XTRIM(3, jb)) > 0.0f;
        return moved ? "the waterline of body " + j + " as " + TRIMTEXT(jb) +
                           " sets the body (heeled about the x axis, then trimmed about the y axis, then raised), where "
                           "it meets the free surface,"
                     : std::string("the waterline");
    };
    // The deepest cut into a waterline within what the chords allow, its
    // body and the waterplane area the free-surface part covers there.
    Across deepest{};
    int cutby = 0;
    double area = 0.0;
    for (int k = 0; k < cfg::NBODY; ++k) {
        const int jb = k == 0 ? IB : (k < IB ? k : k + 1);
        Waterline W;
        Across a{}, cut{};
        if (!waterline(jb, W)) continue;
        const bool refused = across(F, W, a, cut);
        if (!refused) {
            if (cut.d > deepest.d) deepest = cut, cutby = jb, area = covered(F, W);
            continue;
        }
        const std::string b = std::to_string(IB), j = std::to_string(jb);
        const std::string line = waterline_of(jb);
        const std::string there = a.on ? "; the point lies on " + line +
                                             " under the free-surface part, whose inner edge passes nearest at " + where(a.q)
                                       : "; " + line + " passes nearest at " + where(a.q);
        ERRMSG(" Control surface file " + FILE + " of body " + b + " reaches into body " + j +
                   " on the free surface: its free-surface part reaches " + fmt::num(a.d * ulen, 4) +
                   " across the waterline of body " + j + " at " + where(a.p) + " (in the geometry file's frame of body " +
                   b + "), more than the waterline's tolerance there of " + fmt::num(a.tol * ulen, 4) + there +
                   ": the inner edge of the free-surface part must lie on the body's waterline",
               0);
        IERR = 1;
        return;
    }
    if (CUT == nullptr || cutby == 0) return;
    // Within what the chords allow: the caller warns of it.  The free
    // surface adds to heave, roll and pitch (ICTRSURF 1), or to every row.
    const std::string b = std::to_string(IB), j = std::to_string(cutby);
    auto row = [&](int k) { return std::to_string(6 * (IB - 1) + k); };
    std::string line = waterline_of(cutby);
    if (line == "the waterline") line += " of body " + j;
    if (line.back() == ',') line.pop_back();
    *CUT = " WARNING: control surface file " + FILE + " of body " + b + " cuts into the waterplane of body " + j +
           ": the inner edge of its free-surface part runs up to " + fmt::num(deepest.d * ulen, 4) + " inside " + line +
           " (more than the rounding of the points, " +
           fmt::num(deepest.tol * ulen, 4) + "), deepest at " + where(deepest.p) +
           " (in the geometry file's frame of body " + b + "), and covers " +
           fmt::num(static_cast<float>(area) * ulen * ulen, 4) +
           " of the waterplane (square units of the geometry file): " +
           (cfg::ICTRSURF == 2 ? std::string("its drift in .9c (every row of body ") + b + ") depends"
                               : "its heave, roll and pitch drift in .9c (rows " + row(3) + ", " + row(4) + ", " + row(5) +
                                     ", -" + row(4) + " and -" + row(5) + ") depend") +
           " on that cut; for them, put a vertex of the edge on every vertex of the body's waterline";
}


std::vector<char> CSFINHULL(int IB, const std::vector<float>& X) {
    const std::size_t n = X.size() / 3;
    std::vector<char> in(n, 1);
    std::vector<V3> P(n);
    for (std::size_t k = 0; k < n; ++k) BODY2GLB(&X[3 * k], P[k].data(), IB);
    // The run's symmetry images, and the mirror images of the surface: the
    // hull given in part where the surface is.
    std::vector<closedhull::Image> images = {{}};
    auto add = [&](float sx, float sy) {
        for (const closedhull::Image& m : images)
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
        std::vector<closedhull::Piece> pieces;
        for (const HullQuad& q : Q) {
            closedhull::Piece p;
            p.v = q;
            float size = 0.0f, scale = 0.0f;
            for (std::size_t a = 0; a < 4; ++a) {
                const V3 e = sub(q[(a + 1) % 4], q[a]);
                size = std::max(size, std::sqrt(dot(e, e)));
                for (std::size_t c = 0; c < 3; ++c) scale = std::max(scale, std::fabs(q[a][c]));
            }
            p.tol = closedhull::hull_tolerance(size, scale + size, p.why);
            pieces.push_back(p);
        }
        const closedhull::Hull H(std::move(pieces), images, bed_depth());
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
        for (const closedhull::Image& m : images)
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
