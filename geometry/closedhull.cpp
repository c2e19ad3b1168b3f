// Where a point lies against a body's hull: on it (within the
// tolerance of its nearest piece), inside it, or in the fluid.
//
// Inside is decided by the solid angle of the closed hull seen from the
// point: 4 pi inside, 0 outside.  The pieces sit in a tree of boxes.  Seen
// from a point outside the box of a group of pieces, the group's solid
// angle equals that of the fan from the box's centre over the group's
// boundary edges (the edges of its pieces that no other piece of the group
// shares): the two surfaces have one boundary, and together they close on
// a volume within the box.  A group far from the point thus costs its
// boundary, not its pieces; only the groups whose boxes hold the point are
// opened.  The hull seen through the free surface (the point's mirror image
// above z = 0) lies wholly outside the boxes and costs its waterline.
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>

#include "geometry/closedhull.hpp"
#include "geometry/model.hpp"

namespace zorva::closedhull {

namespace {

constexpr int LEAF = 8;               // pieces of a box that is not divided
constexpr float TWOPI = 6.2831853f;

// Signed solid angle of the triangle A, B, C seen from the origin, their
// lengths LA, LB, LC given.
float tri_angle_len(const float* a, float la, const float* b, float lb, const float* c, float lc) {
    auto dot = [](const float* u, const float* v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
    const float bc[3] = {b[1] * c[2] - b[2] * c[1], b[2] * c[0] - b[0] * c[2], b[0] * c[1] - b[1] * c[0]};
    const float num = dot(a, bc);
    const float den = la * lb * lc + dot(a, b) * lc + dot(a, c) * lb + dot(b, c) * la;
    return 2.0f * std::atan2(num, den);
}

// The same, the lengths found here.
float tri_angle(const float* a, const float* b, const float* c) {
    auto len = [](const float* u) { return std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]); };
    return tri_angle_len(a, len(a), b, len(b), c, len(c));
}

// The same with the vertices and the eye given in one frame.
float tri_angle_from(const Vec& a, const Vec& b, const Vec& c, const float* y) {
    const float pa[3] = {a[0] - y[0], a[1] - y[1], a[2] - y[2]};
    const float pb[3] = {b[0] - y[0], b[1] - y[1], b[2] - y[2]};
    const float pc[3] = {c[0] - y[0], c[1] - y[1], c[2] - y[2]};
    return tri_angle(pa, pb, pc);
}

float quad_angle(const Piece& q, const float* y) {
    return tri_angle_from(q.v[0], q.v[1], q.v[2], y) + tri_angle_from(q.v[0], q.v[2], q.v[3], y);
}

// Squared distance from P to the triangle A, B, C.
float tri_dist2(const float* p, const Vec& a, const Vec& b, const Vec& c) {
    auto sub = [](const float* u, const float* v, float* w) {
        for (int k = 0; k < 3; ++k) w[k] = u[k] - v[k];
    };
    auto dot = [](const float* u, const float* v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
    float ab[3], ac[3], ap[3], bp[3], cp[3], q[3];
    sub(b.data(), a.data(), ab);
    sub(c.data(), a.data(), ac);
    sub(p, a.data(), ap);
    auto at = [&](const Vec& o, float s, const float* d1, float t, const float* d2) {
        for (int k = 0; k < 3; ++k) q[k] = o[static_cast<std::size_t>(k)] + s * d1[k] + t * d2[k];
        float d[3];
        sub(p, q, d);
        return dot(d, d);
    };
    const float d1 = dot(ab, ap), d2 = dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) return at(a, 0.0f, ab, 0.0f, ac);
    sub(p, b.data(), bp);
    const float d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) return at(b, 0.0f, ab, 0.0f, ac);
    const float vc = d1 * d4 - d3 * d2;
    // A side of no length (two corners of a three-sided panel given as
    // four) is left to the other sides.
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f && d1 > d3) return at(a, d1 / (d1 - d3), ab, 0.0f, ac);
    sub(p, c.data(), cp);
    const float d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) return at(c, 0.0f, ab, 0.0f, ac);
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f && d2 > d6) return at(a, 0.0f, ab, d2 / (d2 - d6), ac);
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f && (d4 - d3) + (d5 - d6) > 0.0f) {
        const float w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        float bc[3];
        sub(c.data(), b.data(), bc);
        return at(b, w, bc, 0.0f, ac);
    }
    // A triangle of no area whose sides all fall through: its nearest corner.
    if (!(va + vb + vc > 0.0f))
        return std::min({at(a, 0.0f, ab, 0.0f, ac), at(b, 0.0f, ab, 0.0f, ac), at(c, 0.0f, ab, 0.0f, ac)});
    const float den = 1.0f / (va + vb + vc);
    return at(a, vb * den, ab, vc * den, ac);
}

float quad_dist(const Piece& q, const float* p) {
    return std::sqrt(std::min(tri_dist2(p, q.v[0], q.v[1], q.v[2]), tri_dist2(p, q.v[0], q.v[2], q.v[3])));
}

// Distance from P to the box LO, HI (0 inside it).
float box_dist(const Vec& lo, const Vec& hi, const float* p) {
    float s = 0.0f;
    for (std::size_t k = 0; k < 3; ++k) {
        const float d = std::max({lo[k] - p[k], 0.0f, p[k] - hi[k]});
        s += d * d;
    }
    return std::sqrt(s);
}

bool outside(const Vec& lo, const Vec& hi, const float* p) {
    for (std::size_t k = 0; k < 3; ++k)
        if (p[k] < lo[k] || p[k] > hi[k]) return true;
    return false;
}

using EdgeList = std::vector<std::pair<int, int>>;

// The directed edges of E that are not cancelled by the same edge run the
// other way, in the order of their vertex numbers.
EdgeList net_edges(const EdgeList& e) {
    std::vector<std::pair<std::pair<int, int>, int>> s;
    s.reserve(e.size());
    for (const auto& [a, b] : e)
        if (a != b) s.push_back({{std::min(a, b), std::max(a, b)}, a < b ? 1 : -1});
    std::sort(s.begin(), s.end());
    EdgeList out;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t j = i;
        int n = 0;
        for (; j < s.size() && s[j].first == s[i].first; ++j) n += s[j].second;
        for (int k = 0; k < std::abs(n); ++k)
            out.push_back(n > 0 ? s[i].first : std::make_pair(s[i].first.second, s[i].first.first));
        i = j;
    }
    return out;
}

}  // namespace

float distance(const Piece& q, const float* x) { return quad_dist(q, x); }

float hull_tolerance(float size, float scale, Tolerance& why) {
    const float t = 1.0e-3f * size, r = 32.0f * FLT_EPSILON * scale;
    why = r > t ? Tolerance::Rounding : Tolerance::Size;
    return std::max(t, r);
}

Hull::Hull(std::vector<Piece> pieces, std::vector<Image> images, float hbed, Exact exact)
    : pieces_(std::move(pieces)), images_(std::move(images)), exact_(std::move(exact)), hbed_(hbed) {
    if (pieces_.empty()) return;
    // One vertex for the vertices within rounding of each other: the pieces
    // of a closed hull then share their edges exactly.
    float scale = 0.0f;
    lo_ = {FLT_MAX, FLT_MAX, FLT_MAX};
    hi_ = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (const Piece& q : pieces_)
        for (const Vec& v : q.v)
            for (std::size_t k = 0; k < 3; ++k) {
                scale = std::max(scale, std::fabs(v[k]));
                lo_[k] = std::min(lo_[k], v[k]);
                hi_[k] = std::max(hi_[k], v[k]);
            }
    for (std::size_t k = 0; k < 3; ++k) scale = std::max(scale, hi_[k] - lo_[k]);
    const float eps = 32.0f * FLT_EPSILON * scale;
    // The vertices, and those of each cell in the order made: the cell's
    // first and last, and each vertex's next in its cell (-1 the last).
    std::vector<Vec>& verts = verts_;
    std::vector<int> next;
    std::unordered_map<std::uint64_t, std::array<int, 2>> cells;
    auto cell = [&](long long i, long long j, long long k) {
        return (static_cast<std::uint64_t>(i & 0x1FFFFF) << 42) | (static_cast<std::uint64_t>(j & 0x1FFFFF) << 21) |
               static_cast<std::uint64_t>(k & 0x1FFFFF);
    };
    auto weld = [&](const Vec& v) {
        const long long c[3] = {static_cast<long long>(std::floor(v[0] / eps)),
                                static_cast<long long>(std::floor(v[1] / eps)),
                                static_cast<long long>(std::floor(v[2] / eps))};
        for (long long i = c[0] - 1; i <= c[0] + 1; ++i)
            for (long long j = c[1] - 1; j <= c[1] + 1; ++j)
                for (long long k = c[2] - 1; k <= c[2] + 1; ++k) {
                    auto it = cells.find(cell(i, j, k));
                    if (it == cells.end()) continue;
                    for (int n = it->second[0]; n >= 0; n = next[static_cast<std::size_t>(n)]) {
                        const Vec& w = verts[static_cast<std::size_t>(n)];
                        if (std::fabs(w[0] - v[0]) <= eps && std::fabs(w[1] - v[1]) <= eps &&
                            std::fabs(w[2] - v[2]) <= eps)
                            return n;
                    }
                }
        const int n = static_cast<int>(verts.size());
        verts.push_back(v);
        next.push_back(-1);
        auto [it, fresh] = cells.try_emplace(cell(c[0], c[1], c[2]), std::array<int, 2>{n, n});
        if (!fresh) {
            next[static_cast<std::size_t>(it->second[1])] = n;
            it->second[1] = n;
        }
        return n;
    };
    std::vector<std::array<int, 4>> ids(pieces_.size());  // welded vertex numbers of each piece
    for (std::size_t p = 0; p < pieces_.size(); ++p)
        for (std::size_t k = 0; k < 4; ++k) {
            const int n = weld(pieces_[p].v[k]);
            ids[p][k] = n;
            pieces_[p].v[k] = verts[static_cast<std::size_t>(n)];
        }
    std::unordered_map<std::uint64_t, std::array<int, 2>>().swap(cells);
    std::vector<int>().swap(next);
    // The box of the closed surface holds the hull's mirror image above the
    // free surface.
    hi_[2] = std::max(hi_[2], -lo_[2]);

    // The tree of boxes, and the boundary edges of each box's pieces: a
    // box's edges are kept only until its parent has taken them in.
    nodes_.reserve(2 * pieces_.size() / LEAF + 2);
    std::vector<int> order(pieces_.size());
    for (std::size_t p = 0; p < order.size(); ++p) order[p] = static_cast<int>(p);
    std::vector<EdgeList> bound;
    auto centre = [&](int p, std::size_t k) {
        const Piece& q = pieces_[static_cast<std::size_t>(p)];
        return q.v[0][k] + q.v[1][k] + q.v[2][k] + q.v[3][k];
    };
    std::function<int(int, int)> make = [&](int first, int count) {
        const int n = static_cast<int>(nodes_.size());
        nodes_.emplace_back();
        bound.emplace_back();
        Node nd;
        nd.first = first;
        nd.count = count;
        nd.lo = {FLT_MAX, FLT_MAX, FLT_MAX};
        nd.hi = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
        Vec clo = nd.lo, chi = nd.hi;
        for (int i = first; i < first + count; ++i) {
            const Piece& q = pieces_[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])];
            nd.maxtol = std::max(nd.maxtol, q.tol + q.dep);
            for (std::size_t k = 0; k < 3; ++k) {
                for (const Vec& v : q.v) {
                    nd.lo[k] = std::min(nd.lo[k], v[k]);
                    nd.hi[k] = std::max(nd.hi[k], v[k]);
                }
                const float c = centre(order[static_cast<std::size_t>(i)], k);
                clo[k] = std::min(clo[k], c);
                chi[k] = std::max(chi[k], c);
            }
        }
        // The mean of the vertices lies within the pieces' convex hull, as
        // does every fan from it over their edges; the hull lies within the
        // box and within the slab along the pieces' mean normal.
        double c[3] = {}, a[3] = {};
        for (int i = first; i < first + count; ++i) {
            const Piece& q = pieces_[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])];
            const Vec d1 = {q.v[2][0] - q.v[0][0], q.v[2][1] - q.v[0][1], q.v[2][2] - q.v[0][2]};
            const Vec d2 = {q.v[3][0] - q.v[1][0], q.v[3][1] - q.v[1][1], q.v[3][2] - q.v[1][2]};
            a[0] += static_cast<double>(d1[1] * d2[2] - d1[2] * d2[1]);
            a[1] += static_cast<double>(d1[2] * d2[0] - d1[0] * d2[2]);
            a[2] += static_cast<double>(d1[0] * d2[1] - d1[1] * d2[0]);
            for (const Vec& v : q.v)
                for (std::size_t k = 0; k < 3; ++k) c[k] += static_cast<double>(v[k]);
        }
        for (std::size_t k = 0; k < 3; ++k) nd.c[k] = static_cast<float>(c[k] / (4.0 * count));
        const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        if (la > 0.0)
            for (std::size_t k = 0; k < 3; ++k) nd.nrm[k] = static_cast<float>(a[k] / la);
        nd.smin = FLT_MAX;
        nd.smax = -FLT_MAX;
        for (int i = first; i < first + count; ++i)
            for (const Vec& v : pieces_[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])].v) {
                const float s = nd.nrm[0] * v[0] + nd.nrm[1] * v[1] + nd.nrm[2] * v[2];
                nd.smin = std::min(nd.smin, s);
                nd.smax = std::max(nd.smax, s);
            }
        // The mean vertex lies in the slab but for rounding: widen it.
        const float cs = nd.nrm[0] * nd.c[0] + nd.nrm[1] * nd.c[1] + nd.nrm[2] * nd.c[2];
        nd.smin = std::min(nd.smin, cs);
        nd.smax = std::max(nd.smax, cs);
        for (std::size_t k = 0; k < 3; ++k) {
            nd.lo[k] = std::min(nd.lo[k], nd.c[k]);
            nd.hi[k] = std::max(nd.hi[k], nd.c[k]);
        }
        EdgeList e;
        if (count <= LEAF) {
            for (int i = first; i < first + count; ++i) {
                const auto& id = ids[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])];
                for (std::size_t k = 0; k < 4; ++k) e.push_back({id[k], id[(k + 1) % 4]});
            }
        } else {
            std::size_t ax = 0;
            for (std::size_t k = 1; k < 3; ++k)
                if (chi[k] - clo[k] > chi[ax] - clo[ax]) ax = k;
            const int half = count / 2;
            std::nth_element(order.begin() + first, order.begin() + first + half, order.begin() + first + count,
                             [&](int a, int b) { return centre(a, ax) < centre(b, ax); });
            nd.left = make(first, half);
            nd.right = make(first + half, count - half);
            EdgeList& l = bound[static_cast<std::size_t>(nd.left)];
            EdgeList& r = bound[static_cast<std::size_t>(nd.right)];
            e.reserve(l.size() + r.size());
            e.insert(e.end(), l.begin(), l.end());
            e.insert(e.end(), r.begin(), r.end());
            EdgeList().swap(l);
            EdgeList().swap(r);
        }
        EdgeList& own = bound[static_cast<std::size_t>(n)];
        own = net_edges(e);
        EdgeList().swap(e);
        // Its edges by their vertices' places in its list of vertices.
        nd.e0 = static_cast<int>(links_.size());
        nd.ne = static_cast<int>(own.size());
        nd.v0 = static_cast<int>(ends_.size());
        std::unordered_map<int, int> place;
        auto at = [&](int v) {
            auto [it, fresh] = place.try_emplace(v, static_cast<int>(place.size()));
            if (fresh) ends_.push_back(v);
            return it->second;
        };
        for (const auto& [a, b] : own) links_.push_back({at(a), at(b)});
        nd.nv = static_cast<int>(place.size());
        nodes_[static_cast<std::size_t>(n)] = nd;
        return n;
    };
    make(0, static_cast<int>(pieces_.size()));
    std::vector<EdgeList>().swap(bound);
    // The pieces in the order of the tree, put in place cycle by cycle.
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] < 0) continue;
        const Piece first = pieces_[i];
        std::size_t j = i;
        while (true) {
            const auto from = static_cast<std::size_t>(order[j]);
            order[j] = -1;
            if (from == i) {
                pieces_[j] = first;
                break;
            }
            pieces_[j] = pieces_[from];
            j = from;
        }
    }

    // The edges of the hull that stand on the sea bed and that no other
    // piece shares: the bed closes the hull along them.
    if (hbed_ > 0.0f) {
        auto on_bed = [&](int n) { return std::fabs(verts[static_cast<std::size_t>(n)][2] + hbed_) <= model::BEDTOL; };
        EdgeList e;
        for (const auto& id : ids)
            for (std::size_t k = 0; k < 4; ++k)
                if (on_bed(id[k]) && on_bed(id[(k + 1) % 4])) e.push_back({id[k], id[(k + 1) % 4]});
        for (const auto& [a, b] : net_edges(e)) bed_.push_back({verts[static_cast<std::size_t>(a)], verts[static_cast<std::size_t>(b)]});
        // The fans of the bed start on the planes of symmetry, which the
        // images leave in place.
        bedc_ = {images_.size() > 1 ? 0.0f : 0.5f * (lo_[0] + hi_[0]), images_.size() > 1 ? 0.0f : 0.5f * (lo_[1] + hi_[1]),
                 -hbed_};
    }
}

// Whether Y lies outside the slab of node N.
bool Hull::apart(const Node& n, const float* y) {
    const float s = n.nrm[0] * y[0] + n.nrm[1] * y[1] + n.nrm[2] * y[2];
    return s < n.smin || s > n.smax;
}

float Hull::wind_surface(const float* y, std::vector<float>& work) const {
    float w = 0.0f;
    int stack[64], top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const Node& n = nodes_[static_cast<std::size_t>(stack[--top])];
        if (n.ne < 2 * n.count && (outside(n.lo, n.hi, y) || apart(n, y))) {
            // The fan: each vertex seen from Y once, with its distance.
            work.resize(4 * static_cast<std::size_t>(n.nv));
            for (int k = 0; k < n.nv; ++k) {
                const Vec& p = verts_[static_cast<std::size_t>(ends_[static_cast<std::size_t>(n.v0 + k)])];
                float* d = &work[4 * static_cast<std::size_t>(k)];
                d[0] = p[0] - y[0];
                d[1] = p[1] - y[1];
                d[2] = p[2] - y[2];
                d[3] = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            }
            const float c[3] = {n.c[0] - y[0], n.c[1] - y[1], n.c[2] - y[2]};
            const float lc = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
            for (int e = n.e0; e < n.e0 + n.ne; ++e) {
                const auto& g = links_[static_cast<std::size_t>(e)];
                const float* a = &work[4 * static_cast<std::size_t>(g[0])];
                const float* b = &work[4 * static_cast<std::size_t>(g[1])];
                w += tri_angle_len(c, lc, a, a[3], b, b[3]);
            }
        } else if (n.left < 0) {
            for (int i = n.first; i < n.first + n.count; ++i) w += quad_angle(pieces_[static_cast<std::size_t>(i)], y);
        } else {
            stack[top++] = n.right;
            stack[top++] = n.left;
        }
    }
    return w;
}

// The bed under the hull, turned to close it, seen from Y.
float Hull::cap(const float* y) const {
    float w = 0.0f;
    for (const Edge& g : bed_) w -= tri_angle_from(bedc_, g.a, g.b, y);
    return w;
}

float Hull::winding(const float* x) const {
    if (nodes_.empty()) return 0.0f;
    // A point on the bed is taken just above it, where the bed's fans are
    // seen from the fluid's side.
    const float z = bed_.empty() ? x[2] : std::max(x[2], -hbed_ + 2.0f * model::BEDTOL);
    float w = 0.0f;
    std::vector<float> work;
    for (const Image& m : images_) {
        const float xi[3] = {m.sx * x[0], m.sy * x[1], z}, xm[3] = {m.sx * x[0], m.sy * x[1], -z};
        w += wind_surface(xi, work) + wind_surface(xm, work) + cap(xi) + cap(xm);
    }
    return w;
}

Hull::Where Hull::locate(const float* x) const {
    Where r;
    if (nodes_.empty()) return r;
    // On the hull: the nearest piece of those within their tolerance; a
    // piece of a curved surface is a candidate within its tolerance and its
    // departure, and the point is judged by its distance to the surface.
    float best = FLT_MAX;
    bool near = false;
    for (std::size_t im = 0; im < images_.size(); ++im) {
        const Image& m = images_[im];
        const float xi[3] = {m.sx * x[0], m.sy * x[1], x[2]};
        near = near || !outside(lo_, hi_, xi);
        int stack[64], top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Node& n = nodes_[static_cast<std::size_t>(stack[--top])];
            if (box_dist(n.lo, n.hi, xi) > n.maxtol) continue;
            if (n.left >= 0) {
                stack[top++] = n.right;
                stack[top++] = n.left;
                continue;
            }
            for (int i = n.first; i < n.first + n.count; ++i) {
                const Piece& q = pieces_[static_cast<std::size_t>(i)];
                float d = quad_dist(q, xi), u = 0.0f, v = 0.0f;
                if (d > q.tol + q.dep) continue;
                if (q.uv[0] < q.uv[1] && exact_) {
                    float e = 0.0f;
                    u = 0.5f * (q.uv[0] + q.uv[1]);
                    v = 0.5f * (q.uv[2] + q.uv[3]);
                    if (exact_(q, xi, e, u, v)) d = e;
                }
                if (d <= q.tol && (d < best || (d == best && q.id < r.id))) {
                    best = d;
                    r = {1, q.id, d, q.tol, q.why, static_cast<int>(im), u, v};
                }
            }
        }
    }
    if (r.kind == 1 || !near) return r;
    if (std::fabs(winding(x)) > TWOPI) r.kind = 2;
    return r;
}

}  // namespace zorva::closedhull
