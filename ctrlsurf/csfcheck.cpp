// Checks of a control surface's own shape, made once the surface is read
// and before any drift is summed.  Each surface of a body leaves its
// outline: its low-order panels, or two by two flat faces over each
// sub-panel of its patches, with the mirror images that the file asks for.
// On the body's whole outline: low-order panels on the free surface face
// up, as patches there must; every panel or patch faces the way of its
// neighbours (their common sides run opposite ways); the surface leaves no
// opening (every side of its faces is covered by sides of other faces, but
// on the sea bed and on the free surface, which close it; a free-surface
// part given in the file is open only along the body's waterline); and it
// faces out of the fluid it encloses (its enclosed volume, with the bed
// where it closes the surface, is positive).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "common/messages.hpp"
#include "common/threads.hpp"
#include "ctrlsurf/csfchord.hpp"
#include "ctrlsurf/ctrlsurf.hpp"
#include "geometry/model.hpp"
#include "main/config.hpp"

namespace zorva {

namespace {

using D3 = std::array<double, 3>;

D3 sub(const D3& a, const D3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
D3 cross(const D3& a, const D3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const D3& a, const D3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double norm(const D3& a) { return std::sqrt(dot(a, a)); }

// Face Q (4 vertices) and its images in x (MX), then in y of all so far
// (MY), onto O; an image keeps its side by running the other way round.
void add_face(csf::Outline& O, const float (&Q)[4][3], int FILE, int ITEM, int MX, int MY) {
    int copy = 0;
    for (int sy = 0; sy <= MY; ++sy)
        for (int sx = 0; sx <= MX; ++sx, ++copy) {
            const float fx = sx == 1 ? -1.0f : 1.0f, fy = sy == 1 ? -1.0f : 1.0f;
            const bool turn = (sx + sy) % 2 == 1;
            for (int m = 0; m < 4; ++m) {
                const int k = turn ? (4 - m) % 4 : m;
                O.v.push_back(fx * Q[k][0]);
                O.v.push_back(fy * Q[k][1]);
                O.v.push_back(Q[k][2]);
            }
            O.file.push_back(FILE);
            O.item.push_back(ITEM);
            O.copy.push_back(copy);
        }
}

// Rounding of heights on the free surface (nondimensional).
constexpr double ZTOL = 1.0e-4;
// Sides run parallel when the cosine of their angle is at least PARALLEL
// (2.6 degrees); a side lies along another when its middle lies within
// ALONG of their size from it.
constexpr double PARALLEL = 0.999;
constexpr double ALONG = 0.01;
// The sides of curved faces cut in different places are chords of one
// curve, each turning by at most CHORDTURN.  Over a chord of length l the
// curve rises at s along it by at most BEND s (l - s) / l (its slope at the
// chord's ends, BEND l / 4 = COVER l at the middle), and two chords whose
// spans overlap turn from each other by less than CHORDTURN (the cosine
// SEAM).
const double BEND = std::tan(CHORDTURN / 2);
const double COVER = BEND / 4;
const double SEAM = std::cos(CHORDTURN);
// A face reaches across the sliver between two chords when its direction
// from its side turns from the sliver's by less than 60 degrees.
constexpr double REACH = 0.5;
// An opening: open sides joined end to end longer than OPEN times the size
// of the panels, and wider on the mean than WIDE times it.
constexpr double OPEN = 0.05;
constexpr double WIDE = 0.02;

std::string num(double x) {
    std::ostringstream o;
    o.precision(4);
    o << x;
    return o.str();
}

// Parity union-find over the panels and patches: the parity of a node is
// 0 when it faces as the root of its set does, 1 when the other way.
struct Sides {
    std::vector<int> up, par;
    bool clash = false;
    explicit Sides(int n) : up(static_cast<std::size_t>(n)), par(static_cast<std::size_t>(n), 0) {
        for (int i = 0; i < n; ++i) up[static_cast<std::size_t>(i)] = i;
    }
    int find(int a, int& p) {
        p = 0;
        int r = a;
        while (up[static_cast<std::size_t>(r)] != r) {
            p ^= par[static_cast<std::size_t>(r)];
            r = up[static_cast<std::size_t>(r)];
        }
        // Point the path at the root, each with its parity to it.
        int q = p;
        while (up[static_cast<std::size_t>(a)] != a) {
            const int next = up[static_cast<std::size_t>(a)], pa = par[static_cast<std::size_t>(a)];
            up[static_cast<std::size_t>(a)] = r;
            par[static_cast<std::size_t>(a)] = q;
            q ^= pa;
            a = next;
        }
        return r;
    }
    void join(int a, int b, int rel) {
        int pa = 0, pb = 0;
        const int ra = find(a, pa), rb = find(b, pb);
        if (ra == rb) {
            if ((pa ^ pb) != rel) clash = true;
            return;
        }
        up[static_cast<std::size_t>(ra)] = rb;
        par[static_cast<std::size_t>(ra)] = pa ^ pb ^ rel;
    }
};

// The outline's faces: each face's area vector (normal out of the fluid,
// by the file's rule) and the part of the enclosed volume under it (down
// from the free surface at ZFS), from its two triangles; their total area
// and its square root L, the surface's size.
struct Faces {
    const csf::Outline& O;
    double zfs;
    std::vector<D3> area;
    std::vector<double> size, vol;  // size: the area's length
    double atot = 0.0, L = 0.0;
    Faces(const csf::Outline& o, double z) : O(o), zfs(z) {
        const int nf = O.nf();
        area.resize(static_cast<std::size_t>(nf));
        size.resize(static_cast<std::size_t>(nf));
        vol.resize(static_cast<std::size_t>(nf));
        for (int f = 0; f < nf; ++f) {
            const D3 p[4] = {vert(f, 0), vert(f, 1), vert(f, 2), vert(f, 3)};
            D3 a = {0, 0, 0};
            double v = 0.0;
            for (int t = 1; t <= 2; ++t) {
                const D3 at = cross(sub(p[t], p[0]), sub(p[t + 1], p[t]));
                for (int c = 0; c < 3; ++c) a[c] += at[c] / 2;
                v += at[2] / 2 * ((p[0][2] + p[t][2] + p[t + 1][2]) / 3 - zfs);
            }
            area[static_cast<std::size_t>(f)] = a;
            size[static_cast<std::size_t>(f)] = norm(a);
            vol[static_cast<std::size_t>(f)] = v;
            atot += size[static_cast<std::size_t>(f)];
        }
        L = std::sqrt(atot);
    }
    D3 vert(int f, int m) const {
        const std::size_t o = 12 * static_cast<std::size_t>(f) + 3 * static_cast<std::size_t>(m);
        return D3{O.v[o], O.v[o + 1], O.v[o + 2]};
    }
    // The middle of face F.
    D3 centre(int f) const {
        D3 c = {0, 0, 0};
        for (int m = 0; m < 4; ++m)
            for (int n = 0; n < 3; ++n) c[n] += vert(f, m)[n] / 4;
        return c;
    }
};

// A part of side M of face F, as the face runs it.
struct Piece {
    D3 a, b;
    int f, m = 0;
};

// The sides of the faces; a side of one panel or patch lies along a side
// of a neighbouring one when the middle of either lies on the other (to
// 1 % of the longer side, or of a face's width across it) and the two run
// parallel (to 2.6 degrees): the two face the same way when the sides run
// opposite ways.  Each such pair joins the panels or patches (NODE of each
// face: its panel or patch, per image) in WEB, AGAINST counting those that
// face the other way.  A side is closed where the sides of other faces that
// run along it cover it; what no side covers is OPEN.  Side s is side
// s % 4 of face s / 4, taken from the outline when it is wanted.
void cover_sides(const Faces& F, const std::vector<int>& node, Sides& web, int& against, std::vector<Piece>& open) {
    struct Side {
        D3 a, b, d;
        double len;
        int f;
    };
    const int nf = F.O.nf();
    const std::size_t ns = 4 * static_cast<std::size_t>(nf);
    auto side = [&](std::size_t s) {
        const int f = static_cast<int>(s / 4), m = static_cast<int>(s % 4);
        Side e{F.vert(f, m), F.vert(f, (m + 1) % 4), {}, 0.0, f};
        e.d = sub(e.b, e.a);
        e.len = norm(e.d);
        if (e.len > 0.0)
            for (double& c : e.d) c /= e.len;
        return e;
    };
    // The direction across side E into its face.
    auto into = [&](const Side& e) {
        D3 w = sub(F.centre(e.f), e.a);
        const double along = dot(w, e.d);
        for (int n = 0; n < 3; ++n) w[n] -= along * e.d[n];
        const double l = norm(w);
        if (l > 0.0)
            for (double& x : w) x /= l;
        return w;
    };
    // The sides long enough to count, and the longest.
    double lmax = 0.0;
    std::vector<std::uint32_t> order;
    order.reserve(ns);
    for (std::size_t s = 0; s < ns; ++s) {
        const Side e = side(s);
        if (!(e.len > 1.0e-6 * F.L)) continue;
        lmax = std::max(lmax, e.len);
        order.push_back(static_cast<std::uint32_t>(s));
    }
    if (!(lmax > 0.0)) return;
    // Each side held once, in the cell of its middle, in one of four
    // grids by its length: grid k of cells lmax / 2^k holds the sides
    // longer than half that (the shortest all in the last), so that a
    // side's neighbours lie in the few cells round it in each grid.
    // The sides in the order of their grids and cells, their cells
    // beside them.
    constexpr int GRIDS = 4;
    auto grid_of = [&](double len) {
        int k = 0;
        while (k + 1 < GRIDS && len <= lmax / static_cast<double>(2 << k)) ++k;
        return k;
    };
    auto csize = [&](int k) { return lmax / static_cast<double>(1 << k); };
    auto index = [](double x, double c) { return static_cast<long long>(std::floor(x / c)); };
    auto key = [](int k, long long i, long long j, long long l) {
        return (static_cast<std::uint64_t>(k) << 60) | (static_cast<std::uint64_t>(i & 0xFFFFF) << 40) |
               (static_cast<std::uint64_t>(j & 0xFFFFF) << 20) | static_cast<std::uint64_t>(l & 0xFFFFF);
    };
    std::vector<std::uint64_t> cellkey(order.size());
    {
        std::vector<std::uint64_t> keys(ns, 0);
        for (const std::uint32_t s : order) {
            const Side e = side(s);
            const int k = grid_of(e.len);
            const double c = csize(k);
            keys[s] = key(k, index((e.a[0] + e.b[0]) / 2, c), index((e.a[1] + e.b[1]) / 2, c),
                          index((e.a[2] + e.b[2]) / 2, c));
        }
        std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
            return keys[x] != keys[y] ? keys[x] < keys[y] : x < y;
        });
        for (std::size_t n = 0; n < order.size(); ++n) cellkey[n] = keys[order[n]];
    }
    int used = 0;  // the grids that hold sides
    for (const std::uint64_t k : cellkey) used |= 1 << static_cast<int>(k >> 60);
    // A side whose ends another side, and only one, runs the other
    // way between exactly (as the pieces of one sub-panel, or panels
    // given with the same vertices, meet) is covered by it, and the two
    // faces face the same way; the others are sought in the cells.
    using Ends = std::array<float, 6>;
    auto ends = [&](std::uint32_t s, bool back) {
        const std::size_t f = s / 4, m = s % 4, n = (m + 1) % 4;
        const float* p = &F.O.v[12 * f + 3 * (back ? n : m)];
        const float* q = &F.O.v[12 * f + 3 * (back ? m : n)];
        return Ends{p[0], p[1], p[2], q[0], q[1], q[2]};
    };
    std::vector<std::uint32_t> byends(order);
    std::sort(byends.begin(), byends.end(), [&](std::uint32_t x, std::uint32_t y) {
        const Ends a = ends(x, false), b = ends(y, false);
        return a != b ? a < b : x < y;
    });
    auto only = [&](const Ends& x) -> std::size_t {
        auto it = std::lower_bound(byends.begin(), byends.end(), x,
                                   [&](std::uint32_t s, const Ends& v) { return ends(s, false) < v; });
        if (it == byends.end() || ends(*it, false) != x) return ns;
        const std::size_t k = *it;
        return ++it != byends.end() && ends(*it, false) == x ? ns : k;
    };
    // Each side is judged on the run's threads; what it finds (its
    // neighbours with their relation, and its open parts) goes to its
    // thread's lists with the side's number, and the lists are then
    // taken in the order of the sides.
    struct Join {
        std::uint32_t s;
        int node, rel;  // rel 1 when facing the other way
    };
    struct Open {
        std::uint32_t s;
        Piece p;
    };
    const auto nt = static_cast<std::size_t>(std::max(thr::count(), 1));
    std::vector<std::vector<Join>> joins(nt);
    std::vector<std::vector<Open>> opens(nt);
    std::vector<std::vector<std::pair<double, double>>> covers(nt);
    thr::parallel_for(static_cast<int>(order.size()), [&](int at, int tid) {
        const std::uint32_t se = order[static_cast<std::size_t>(at)];
        auto& J = joins[static_cast<std::size_t>(tid)];
        auto& cover = covers[static_cast<std::size_t>(tid)];
        const Side e = side(se);
        const int ne = node[static_cast<std::size_t>(e.f)];
        {
            const std::size_t tw = only(ends(se, true));
            if (tw < ns && static_cast<int>(tw / 4) != e.f && only(ends(se, false)) == se) {
                const int nw = node[tw / 4];
                if (nw != ne) J.push_back({se, nw, 0});
                return;
            }
        }
        const D3 mid = {(e.a[0] + e.b[0]) / 2, (e.a[1] + e.b[1]) / 2, (e.a[2] + e.b[2]) / 2};
        const double we = F.size[static_cast<std::size_t>(e.f)] / e.len;
        const D3 ie = into(e);
        cover.clear();
        auto judge = [&](std::uint32_t sg) {
            // Sides turning from E by more than SEAM's angle (less than
            // PARALLEL's) left at once, before G is made.
            const int fg = static_cast<int>(sg / 4), mg = static_cast<int>(sg % 4);
            Side g{F.vert(fg, mg), F.vert(fg, (mg + 1) % 4), {}, 0.0, fg};
            g.d = sub(g.b, g.a);
            const double cg = dot(e.d, g.d), l2 = dot(g.d, g.d);
            if (cg * cg < SEAM * SEAM * (1.0 - 1.0e-9) * l2) return;
            g.len = std::sqrt(l2);
            for (double& x : g.d) x /= g.len;
            const double c = dot(e.d, g.d);
            if (std::fabs(c) < SEAM) return;
            // Within a hundredth of the longer side, and of the width
            // of either face across its side: the slanting end of a
            // thin strip runs close to its own long side, not along it.
            const double wg = F.size[static_cast<std::size_t>(g.f)] / g.len;
            const double width = std::min(we, wg);
            const double size = std::min(std::max(e.len, g.len), width);
            const double tol = ALONG * size + 1.0e-6 * F.L;
            const int ng = node[static_cast<std::size_t>(g.f)];
            if (ng != ne && std::fabs(c) >= PARALLEL) {
                const double t = std::clamp(dot(sub(mid, g.a), g.d), 0.0, g.len);
                const D3 foot = {g.a[0] + t * g.d[0], g.a[1] + t * g.d[1], g.a[2] + t * g.d[2]};
                if (norm(sub(mid, foot)) <= tol) J.push_back({se, ng, c > 0.0 ? 1 : 0});
            }
            // The part of E that G runs along.  Chords of one curve cut
            // in different places: where either ends, on the curve, the
            // other runs inside it by the curve's height over that chord
            // there (BEND s (l - s) / l at s along a chord of length l),
            // to the rounding of their ends (a hundredth of their size)
            // where both end together.  Where each ends within the other's
            // span they cross between; where one lies within the other's
            // span it runs outside it at both its ends, and a face reaches
            // across the sliver between them or the sliver is no wider
            // than COVER of four times the narrower face's width across
            // them (else it is a row of faces left out).  The opposite
            // banks of a slit, a side and its image across a gap at a
            // mirror plane, or a wall's top and a free-surface part
            // stopping short of it run apart the same way at both ends of
            // their overlap, each face on its own side of the gap: open.
            const double ta = dot(sub(g.a, e.a), e.d), tb = dot(sub(g.b, e.a), e.d);
            const double lo = std::min(ta, tb), hi = std::max(ta, tb);
            const double t0 = std::max(0.0, lo), t1 = std::min(e.len, hi);
            if (!(t1 > t0)) return;
            // At an end of the overlap, the chord that ends there (on the
            // curve) and how far the other chord's line runs from it (Q,
            // from E to G, square to the other chord), against the curve's
            // height H over the other chord there.
            auto at_end = [&](bool of_g, const D3& x, double& o, double& h) {
                const Side& other = of_g ? e : g;
                const double t = dot(sub(x, other.a), other.d);
                D3 q = sub(x, other.a);
                for (int n = 0; n < 3; ++n) q[n] = (q[n] - t * other.d[n]) * (of_g ? 1.0 : -1.0);
                o = norm(q);
                h = BEND * std::max(0.0, t * (other.len - t) / other.len);
                return q;
            };
            double o0 = 0.0, o1 = 0.0, h0 = 0.0, h1 = 0.0;
            const D3 q0 = at_end(lo > 0.0, lo > 0.0 ? (ta < tb ? g.a : g.b) : e.a, o0, h0);
            const D3 q1 = at_end(hi < e.len, hi < e.len ? (ta < tb ? g.b : g.a) : e.b, o1, h1);
            // How far each face reaches across the sliver between them:
            // the cosine of its direction across its side with the
            // sliver's (from E to G for E's face, back for G's).
            // (G's, only where it can decide.)
            const bool same = o0 > tol && o1 > tol && dot(q0, q1) >= 0.0;
            const bool fits = o0 <= h0 + tol && o1 <= h1 + tol;
            // Chords of one curve that cross.
            if (!same) {
                if (fits) cover.emplace_back(t0, t1);
                return;
            }
            const D3 q = {q0[0] + q1[0], q0[1] + q1[1], q0[2] + q1[2]};
            const bool narrow = std::max(o0, o1) <= width;
            if (!fits && !(narrow && dot(q, ie) > 0.0)) return;
            const double qn = std::max(norm(q), 1.0e-300);
            const double re = dot(q, ie) / qn;
            if (!fits && !(re > REACH)) return;
            const double rg = -dot(q, into(g)) / qn;
            // Faces that overlap, both reaching across the sliver: covered
            // where it is narrower than both.
            if (re > REACH && rg > REACH && narrow) {
                cover.emplace_back(t0, t1);
                return;
            }
            if (!fits) return;
            // Chords of one curve, one face reaching across the sliver while
            // the other does not run away from it (as a free-surface part
            // drawn out to the curve over a wall's coarser chord).
            if ((re > REACH && rg > -REACH) || (rg > REACH && re > -REACH)) {
                cover.emplace_back(t0, t1);
                return;
            }
            if ((lo > 0.0) != (hi < e.len)) return;
            const double near = COVER * 4.0 * width + tol;
            if (o0 <= near && o1 <= near) cover.emplace_back(t0, t1);
        };
        for (int k = 0; k < GRIDS; ++k) {
            if ((used & (1 << k)) == 0) continue;
            // G's middle lies within half G's length (at most half the
            // cell) and COVER and ALONG of the longer from E.
            const double c = csize(k);
            const double pad = c / 2 + (COVER + ALONG) * std::max(e.len, c) + 1.0e-6 * F.L;
            long long lo[3], hi[3];
            for (int n = 0; n < 3; ++n) {
                lo[n] = index(std::min(e.a[n], e.b[n]) - pad, c);
                hi[n] = index(std::max(e.a[n], e.b[n]) + pad, c);
            }
            // The cells of a column (i, j) follow each other in CELLKEY
            // but where their third index wraps: one search for each run.
            for (long long i = lo[0]; i <= hi[0]; ++i)
                for (long long j = lo[1]; j <= hi[1]; ++j)
                    for (long long l = lo[2]; l <= hi[2];) {
                        long long m = l;
                        while (m < hi[2] && ((m + 1) & 0xFFFFF) != 0) ++m;
                        const std::uint64_t last = key(k, i, j, m);
                        for (auto it = std::lower_bound(cellkey.begin(), cellkey.end(), key(k, i, j, l));
                             it != cellkey.end() && *it <= last; ++it) {
                            const std::uint32_t s = order[static_cast<std::size_t>(it - cellkey.begin())];
                            if (static_cast<int>(s / 4) != e.f) judge(s);
                        }
                        l = m + 1;
                    }
        }
        std::sort(cover.begin(), cover.end());
        double reach = 0.0;
        auto gap = [&](double t0, double t1) {
            if (t1 - t0 <= 1.0e-6 * F.L) return;
            Piece p{{}, {}, e.f, static_cast<int>(se % 4)};
            for (int n = 0; n < 3; ++n) {
                p.a[n] = e.a[n] + t0 * e.d[n];
                p.b[n] = e.a[n] + t1 * e.d[n];
            }
            opens[static_cast<std::size_t>(tid)].push_back({se, p});
        };
        for (const auto& [t0, t1] : cover) {
            if (t0 > reach) gap(reach, t0);
            reach = std::max(reach, t1);
        }
        gap(reach, e.len);
    });
    // The lists in the order of the sides (a side's own entries, all of
    // one thread, in the order found).
    std::vector<Join> all;
    for (auto& J : joins) {
        all.insert(all.end(), J.begin(), J.end());
        std::vector<Join>().swap(J);
    }
    std::stable_sort(all.begin(), all.end(), [](const Join& x, const Join& y) { return x.s < y.s; });
    for (const Join& j : all) {
        against += j.rel;
        web.join(node[j.s / 4], j.node, j.rel);
    }
    std::vector<Open> pieces;
    for (const auto& P : opens) pieces.insert(pieces.end(), P.begin(), P.end());
    std::stable_sort(pieces.begin(), pieces.end(), [](const Open& x, const Open& y) { return x.s < y.s; });
    for (const Open& p : pieces) open.push_back(p.p);
}

// The planes that close the surface: the free surface at ZFS and the sea
// bed at ZBED.
struct Planes {
    double zfs, zbed;
    bool top(const D3& x) const { return std::fabs(x[2] - zfs) <= static_cast<double>(ZTOL); }
    bool bed(const D3& x) const { return model::ONBED(static_cast<float>(x[2] - zfs)); }
};

// An opening: the length of its open sides, their mean point, half the sum
// of x cross dx round it (x from the point of the free surface above the
// origin) and the sum of dx along its sides (non-zero for a chain left
// open), and its pieces.
struct Opening {
    double len = 0.0;
    D3 mean{}, vec{}, run{};
    std::vector<std::size_t> pieces;
};

// The chains of pieces P joined end to end (to a thousandth of the panels'
// size H): the longest opening.
Opening worst_opening(const std::vector<Piece>& P, double h, const Planes& W) {
    const std::size_t n = P.size();
    std::vector<std::size_t> up(n);
    for (std::size_t k = 0; k < n; ++k) up[k] = k;
    auto find = [&](std::size_t k) {
        while (up[k] != k) k = up[k] = up[up[k]];
        return k;
    };
    const double eps = 1.0e-3 * h;
    std::unordered_map<long long, std::vector<std::size_t>> ends;
    auto cell = [&](const D3& x, int di, int dj, int dk) {
        const long long i = static_cast<long long>(std::floor(x[0] / eps)) + di,
                        j = static_cast<long long>(std::floor(x[1] / eps)) + dj,
                        k = static_cast<long long>(std::floor(x[2] / eps)) + dk;
        return ((i & 0x1FFFFF) << 42) | ((j & 0x1FFFFF) << 21) | (k & 0x1FFFFF);
    };
    for (std::size_t k = 0; k < n; ++k)
        for (const D3* x : {&P[k].a, &P[k].b}) {
            for (int di = -1; di <= 1; ++di)
                for (int dj = -1; dj <= 1; ++dj)
                    for (int dk = -1; dk <= 1; ++dk) {
                        const auto it = ends.find(cell(*x, di, dj, dk));
                        if (it == ends.end()) continue;
                        for (std::size_t o : it->second) up[find(o)] = find(k);
                    }
            ends[cell(*x, 0, 0, 0)].push_back(k);
        }
    // The free ends of each chain, those that no other piece meets: a
    // start (a piece's first end) and a finish of an open chain.
    auto alone = [&](std::size_t k, const D3& x) {
        for (int di = -1; di <= 1; ++di)
            for (int dj = -1; dj <= 1; ++dj)
                for (int dk = -1; dk <= 1; ++dk) {
                    const auto it = ends.find(cell(x, di, dj, dk));
                    if (it == ends.end()) continue;
                    for (std::size_t o : it->second) {
                        if (o != k && (norm(sub(P[o].a, x)) <= 2.0 * eps || norm(sub(P[o].b, x)) <= 2.0 * eps))
                            return false;
                        if (o == k && norm(sub(P[o].a, P[o].b)) <= 2.0 * eps) return false;
                    }
                }
        return true;
    };
    struct End {
        D3 x;
        std::size_t k;  // its piece
        int plane;      // 1 on the free surface, 2 on the sea bed, 0 on neither
    };
    auto plane = [&](const D3& x) { return W.top(x) ? 1 : W.bed(x) ? 2 : 0; };
    std::vector<End> starts, finishes;
    for (std::size_t k = 0; k < n; ++k) {
        if (alone(k, P[k].a)) starts.push_back({P[k].a, k, plane(P[k].a)});
        if (alone(k, P[k].b)) finishes.push_back({P[k].b, k, plane(P[k].b)});
    }
    std::map<std::size_t, std::array<int, 2>> loose;  // starts and finishes of each chain
    for (const End& e : starts) ++loose[find(e.k)][0];
    for (const End& e : finishes) ++loose[find(e.k)][1];
    // The free surface and the sea bed close the openings that reach
    // them: each finish there joined to the nearest start on the same
    // plane (of its own chain or of another, as the two sides of a wall
    // left out down to the bed); failing that, to the start of its own
    // chain when that has one start and one finish.  The straight sides
    // from the finishes to those starts close the chains.
    std::vector<std::pair<std::size_t, std::pair<D3, D3>>> shut;  // piece, finish and start
    {
        const bool across = starts.size() <= 4096;
        std::vector<char> taken(starts.size(), 0);
        for (const End& f : finishes) {
            const std::size_t rf = find(f.k);
            const bool single = loose[rf][0] == 1 && loose[rf][1] == 1;
            std::size_t best = starts.size();
            double bd = 0.0;
            for (int pass = 0; pass < 2 && best == starts.size(); ++pass)
                for (std::size_t k = 0; k < starts.size(); ++k) {
                    if (taken[k] != 0) continue;
                    const bool own = find(starts[k].k) == rf;
                    if (pass == 0 ? !(f.plane != 0 && starts[k].plane == f.plane && (across || own))
                                  : !(own && single))
                        continue;
                    const double d = norm(sub(starts[k].x, f.x));
                    if (best == starts.size() || d < bd) best = k, bd = d;
                }
            if (best == starts.size()) continue;
            taken[best] = 1;
            up[find(starts[best].k)] = rf;
            shut.push_back({f.k, {f.x, starts[best].x}});
        }
    }
    std::map<std::size_t, std::array<double, 10>> chains;  // length, mean x 3, x cross dx 3, dx 3
    for (std::size_t k = 0; k < n; ++k) {
        auto& c = chains[find(k)];
        D3 a = P[k].a, b = P[k].b;
        const double l = norm(sub(b, a));
        a[2] -= W.zfs;
        b[2] -= W.zfs;
        const D3 d = sub(b, a), x = cross(a, d);
        c[0] += l;
        for (int m = 0; m < 3; ++m) {
            c[1 + static_cast<std::size_t>(m)] += l * (a[m] + b[m]) / 2;
            c[4 + static_cast<std::size_t>(m)] += x[m] / 2;
            c[7 + static_cast<std::size_t>(m)] += d[m];
        }
    }
    for (const auto& [k, gap] : shut) {
        auto& c = chains[find(k)];
        D3 a = gap.first, b = gap.second;
        a[2] -= W.zfs;
        b[2] -= W.zfs;
        const D3 d = sub(b, a), x = cross(a, d);
        for (int m = 0; m < 3; ++m) {
            c[4 + static_cast<std::size_t>(m)] += x[m] / 2;
            c[7 + static_cast<std::size_t>(m)] += d[m];
        }
    }
    // An opening: a chain longer than OPEN and wider on the mean than
    // WIDE times the panels' size (its area about its middle over half
    // its length: a slit's width): the seams of curved patches leave
    // slivers.
    Opening worst;
    std::size_t root = n;
    for (const auto& [r, c] : chains) {
        D3 m, v, d;
        for (int k = 0; k < 3; ++k) {
            m[k] = c[1 + static_cast<std::size_t>(k)] / c[0];
            v[k] = c[4 + static_cast<std::size_t>(k)];
            d[k] = c[7 + static_cast<std::size_t>(k)];
        }
        const D3 md = cross(m, d);
        const D3 about = {v[0] - md[0] / 2, v[1] - md[1] / 2, v[2] - md[2] / 2};
        if (c[0] > worst.len && c[0] > OPEN * h && norm(about) > WIDE * h * c[0] / 2) {
            worst = {c[0], m, v, d, {}};
            worst.mean[2] += W.zfs;
            root = r;
        }
    }
    for (std::size_t k = 0; k < n && root < n; ++k)
        if (find(k) == root) worst.pieces.push_back(k);
    return worst;
}

// Whether the open sides of opening OP among pieces P are chords of a curve
// cut coarser than ten to a circle: at the end of each, the side that runs
// on from it (of the sides of other faces starting there, the one turning
// least from it) turns by more than CHORDTURN, and by less than twice it
// (not a corner).
bool coarse_chords(const Faces& F, const std::vector<Piece>& P, const Opening& op) {
    using Point = std::array<float, 3>;
    const csf::Outline& O = F.O;
    auto point = [&](int f, int m) {
        const std::size_t o = 12 * static_cast<std::size_t>(f) + 3 * static_cast<std::size_t>(m % 4);
        return Point{O.v[o], O.v[o + 1], O.v[o + 2]};
    };
    std::map<Point, std::vector<int>> from;  // the sides starting at each vertex
    for (int f = 0; f < O.nf(); ++f)
        for (int m = 0; m < 4; ++m) from[point(f, m)].push_back(4 * f + m);
    auto dir = [&](int f, int m) {
        const Point a = point(f, m), b = point(f, m + 1);
        D3 d;
        for (std::size_t n = 0; n < 3; ++n) d[n] = static_cast<double>(b[n]) - static_cast<double>(a[n]);
        const double l = norm(d);
        if (l > 0.0)
            for (double& x : d) x /= l;
        return d;
    };
    const double low = std::cos(CHORDTURN), high = std::cos(2.0 * CHORDTURN);
    for (const std::size_t k : op.pieces) {
        const Piece& p = P[k];
        const D3 d = dir(p.f, p.m);
        double best = -2.0;  // the cosine of the least turn
        const auto it = from.find(point(p.f, p.m + 1));
        if (it != from.end())
            for (const int s : it->second)
                if (s / 4 != p.f) best = std::max(best, dot(d, dir(s / 4, s % 4)));
        if (!(best < low - 1.0e-4 && best > high)) return false;
    }
    return !op.pieces.empty();
}

// Where panels and patches joined in WEB disagree: in each set of them, the
// faces of one side turned would give a positive enclosed volume, the
// others are the ones given the wrong way round (failing that, the smaller
// side).  The message naming those of the first file among them (NAMED: the
// file and item of each node of NODE).
std::string wrong_way(int IB, const Faces& F, const std::vector<int>& node,
                      const std::vector<std::pair<int, int>>& named, Sides& web, const std::string& what) {
    const csf::Outline& O = F.O;
    const double L = F.L;
    std::map<int, std::array<double, 4>> sets;  // root: volume and area of sides 0 and 1
    std::vector<int> root(named.size()), par(named.size());
    for (std::size_t n = 0; n < named.size(); ++n) root[n] = web.find(static_cast<int>(n), par[n]);
    for (int f = 0; f < O.nf(); ++f) {
        const auto n = static_cast<std::size_t>(node[static_cast<std::size_t>(f)]);
        auto& s = sets[root[n]];
        s[static_cast<std::size_t>(par[n])] += F.vol[static_cast<std::size_t>(f)];
        s[2 + static_cast<std::size_t>(par[n])] += norm(F.area[static_cast<std::size_t>(f)]);
    }
    std::vector<std::pair<int, int>> wrong;
    for (std::size_t n = 0; n < named.size(); ++n) {
        const auto& s = sets[root[n]];
        if (s[2] == 0.0 || s[3] == 0.0) continue;
        const double w = s[0] - s[1];
        const int bad = w > 1.0e-9 * L * L * L ? 1 : w < -1.0e-9 * L * L * L ? 0 : (s[3] <= s[2] ? 1 : 0);
        if (par[n] == bad) wrong.push_back(named[n]);
    }
    std::sort(wrong.begin(), wrong.end());
    wrong.erase(std::unique(wrong.begin(), wrong.end()), wrong.end());
    if (wrong.empty())
        return what + ": its panels or patches face two ways round and no side can be told the wrong one";
    const int file = wrong.front().first;
    std::vector<int> items;
    for (const auto& w : wrong)
        if (w.first == file) items.push_back(w.second);
    const bool patch = O.patches[static_cast<std::size_t>(file)] != 0;
    std::string list = std::string(patch ? "patch" : "panel") + (items.size() > 1 ? (patch ? "es " : "s ") : " ");
    const std::size_t shown = std::min<std::size_t>(items.size(), 8);
    for (std::size_t k = 0; k < shown; ++k)
        list += (k == 0 ? "" : k + 1 == shown && shown == items.size() ? " and " : ", ") + std::to_string(items[k]);
    if (shown < items.size()) list += " and " + std::to_string(items.size() - shown) + " more";
    return list + " of control surface file " + O.files[static_cast<std::size_t>(file)] + ", body " +
           std::to_string(IB) + ", " + (items.size() > 1 ? "face" : "faces") + " the other way from " +
           (items.size() > 1 ? "their" : "its") + " neighbours";
}

}  // namespace

void CSFOUTL(int IB, int NPAN, int NPATCSF, const std::vector<float>& G, csf::Outline& O) {
    using namespace csf;
    const int f = static_cast<int>(O.files.size());
    O.files.push_back(FILECSF);
    O.patches.push_back(NPATCSF > 0 ? 1 : 0);
    const int mx = ISCSF(1, IB) == 1 ? 1 : 0, my = ISCSF(2, IB) == 1 ? 1 : 0;
    const double images = (1.0 + mx) * (1.0 + my);
    float Q[4][3];
    if (NPATCSF <= 0) {
        for (int k = 1; k <= NPAN; ++k) {
            for (int m = 0; m < 4; ++m)
                for (int c = 0; c < 3; ++c) Q[m][c] = XVERC(m + 1, c + 1, k);
            add_face(O, Q, f, k, mx, my);
        }
        O.nsub += images * std::max(NPAN, 0);
        return;
    }
    // The points of a sub-panel at u, v = -1, 0, 1 from its 3 x 3
    // quadrature points: the quadratic through the three points of each row
    // and column (exact for flat and bilinear patches).
    double lag[3][3];
    for (int e = 0; e < 3; ++e) {
        const double s = static_cast<double>(e - 1);
        for (int l = 1; l <= 3; ++l) {
            double w = 1.0;
            for (int q = 1; q <= 3; ++q)
                if (q != l) w *= (s - static_cast<double>(XGCSF[q])) / static_cast<double>(XGCSF[l] - XGCSF[q]);
            lag[e][l - 1] = w;
        }
    }
    std::size_t at = 0;
    for (int ip = 1; ip <= NPATCSF; ++ip) {
        for (int j = 1; j <= NVC(ip); ++j)
            for (int i = 1; i <= NUC(ip); ++i) {
                if (at + 27 > G.size()) return;
                double X[3][3][3];  // node (a, b) at u = a - 1, v = b - 1
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b)
                        for (int c = 0; c < 3; ++c) {
                            double x = 0.0;
                            for (int m = 0; m < 3; ++m)
                                for (int l = 0; l < 3; ++l)
                                    x += lag[a][l] * lag[b][m] *
                                         static_cast<double>(G[at + 3 * static_cast<std::size_t>(3 * m + l) +
                                                               static_cast<std::size_t>(c)]);
                            X[a][b][c] = x;
                        }
                at += 27;
                // Corners (u, v) low-low, low-high, high-high, high-low: a
                // panel's order, its normal dx/dv x dx/du.
                for (int a = 0; a < 2; ++a)
                    for (int b = 0; b < 2; ++b) {
                        const int cu[4] = {a, a, a + 1, a + 1}, cv[4] = {b, b + 1, b + 1, b};
                        for (int k = 0; k < 4; ++k)
                            for (int c = 0; c < 3; ++c) Q[k][c] = static_cast<float>(X[cu[k]][cv[k]][c]);
                        add_face(O, Q, f, ip, mx, my);
                    }
            }
        O.nsub += images * NUC(ip) * NVC(ip);
    }
}

void CSFCHECK(int IB, const csf::Outline& O, double BEDOPEN, bool& ONBED, int& IERR) {
    ONBED = false;
    const int nf = O.nf();
    if (nf == 0) return;
    const double zfs = -static_cast<double>(cfg::XBODY(3, IB));
    const double ul = model::ULEN.allocated() ? static_cast<double>(model::ULEN(1)) : 1.0;
    std::string what = "control surface file";
    if (O.files.size() > 1) what += "s";
    for (std::size_t k = 0; k < O.files.size(); ++k)
        what += (k == 0 ? " " : k + 1 == O.files.size() ? " and " : ", ") + O.files[k];
    what += " of body " + std::to_string(IB);
    auto refuse = [&](const std::string& text) {
        ERRMSG(" Error: " + text, 0);
        IERR = 1;
    };
    const Faces F(O, zfs);
    if (!(F.atot > 0.0)) return;
    const double L = F.L;

    // No face lies wholly below the sea bed (a bottom given below it): said
    // so here, before the hull on the bed is found to touch it.
    for (int f = 0; f < nf; ++f) {
        bool below = true;
        for (int m = 0; m < 4; ++m) below = below && model::BELOWBED(static_cast<float>(F.vert(f, m)[2] - zfs));
        if (!below) continue;
        ERRMSG(" Control surface below bottom for body " + std::to_string(IB) + ": file " +
                   O.files[static_cast<std::size_t>(O.file[static_cast<std::size_t>(f)])],
               0);
        IERR = 1;
        return;
    }

    // A low-order panel on the free surface faces up, as a patch there must.
    for (int f = 0; f < nf; ++f) {
        if (O.patches[static_cast<std::size_t>(O.file[static_cast<std::size_t>(f)])] != 0 ||
            O.copy[static_cast<std::size_t>(f)] != 0)
            continue;
        const D3& a = F.area[static_cast<std::size_t>(f)];
        const double an = norm(a);
        if (an > 0.0 && a[2] < -0.9999 * an && F.centre(f)[2] - zfs > -1.0e-4)
            return refuse("Free surface normal reversed in CSF, panel= " +
                          std::to_string(O.item[static_cast<std::size_t>(f)]) + ": file " +
                          O.files[static_cast<std::size_t>(O.file[static_cast<std::size_t>(f)])] + ", body " +
                          std::to_string(IB));
    }

    // Each face's panel or patch (per image), and their neighbours.
    std::map<std::tuple<int, int, int>, int> ids;
    std::vector<int> node(static_cast<std::size_t>(nf));
    std::vector<std::pair<int, int>> named;  // (file, item) of each node
    for (int f = 0; f < nf; ++f) {
        const auto uf = static_cast<std::size_t>(f);
        const auto key = std::make_tuple(O.file[uf], O.item[uf], O.copy[uf]);
        auto it = ids.find(key);
        if (it == ids.end()) {
            it = ids.emplace(key, static_cast<int>(named.size())).first;
            named.emplace_back(O.file[uf], O.item[uf]);
        }
        node[uf] = it->second;
    }
    Sides web(static_cast<int>(named.size()));
    int against = 0;
    std::vector<Piece> open;
    cover_sides(F, node, web, against, open);
    if (against > 0 || web.clash) return refuse(wrong_way(IB, F, node, named, web, what));

    // Closed: the open parts of the sides lie on the sea bed, which closes
    // the surface there, or on the free surface; there, where the file
    // gives a free-surface part, they are its own sides along the body's
    // waterline (the walls' sides meet the free-surface part).  Open parts
    // elsewhere, joined end to end, bound an opening: refused when longer
    // and wider than the rounding and the seams of the panels leave.
    const double h = std::sqrt(F.atot / std::max(O.nsub, 1.0));
    const float ztop = static_cast<float>(zfs);
    const Planes W{zfs, model::HBOT > 0.0f ? -static_cast<double>(model::HBOT) + zfs : -1.0e30};
    bool given = false;  // a free-surface part given
    std::vector<char> top(static_cast<std::size_t>(nf), 0);
    for (int f = 0; f < nf; ++f) {
        bool t = true;
        for (int m = 0; m < 4; ++m) t = t && W.top(F.vert(f, m));
        top[static_cast<std::size_t>(f)] = t ? 1 : 0;
        given = given || t;
    }
    std::vector<Piece> hole, shore, bed;
    std::vector<float> probe;  // beside each open side of the free-surface part, below it
    for (const Piece& p : open) {
        if (W.bed(p.a) && W.bed(p.b)) {
            bed.push_back(p);
        } else if (!(W.top(p.a) && W.top(p.b))) {
            hole.push_back(p);
        } else if (given) {
            shore.push_back(p);
            // Across the side from its face, a fiftieth of the face's width
            // (twice the distance of its middle from the side), and as far
            // below the free surface; at least as far as a chord of the
            // waterline cut elsewhere (as the body's own) may run inside
            // the side, COVER of its length, but no farther than WIDE of
            // the panels' size, a gap wider than that being an opening.
            const D3 c = F.centre(p.f);
            const D3 mid = {(p.a[0] + p.b[0]) / 2, (p.a[1] + p.b[1]) / 2, zfs};
            D3 d = sub(p.b, p.a), out = sub(mid, c);
            out[2] = 0.0;
            const double ld = norm(d);
            for (double& x : d) x /= ld;
            const double along = dot(out, d);
            for (int n = 0; n < 3; ++n) out[n] -= along * d[n];
            const double lo = norm(out);
            const double step =
                std::max(lo > 0.0 ? 0.04 * lo : 0.02 * std::sqrt(norm(F.area[static_cast<std::size_t>(p.f)])),
                         std::min(COVER * ld, WIDE * h));
            for (int n = 0; n < 2; ++n)
                probe.push_back(static_cast<float>(mid[n] + (lo > 0.0 ? step * out[n] / lo : 0.0)));
            probe.push_back(ztop - static_cast<float>(step));
        }
    }
    if (!shore.empty()) {
        // The free-surface part's own sides lie on the waterline where the
        // point beside them lies in the body (or on its hull).
        const std::vector<char> in = CSFINHULL(IB, probe);
        std::vector<Piece> keep;
        for (std::size_t k = 0; k < shore.size(); ++k)
            if (!top[static_cast<std::size_t>(shore[k].f)] || (k < in.size() && !in[k])) keep.push_back(shore[k]);
        shore.swap(keep);
    }
    auto place = [&](const D3& x) {
        std::string t = "(";
        // Rounding below a millionth of the surface's size is shown as 0.
        for (int m = 0; m < 3; ++m) t += num(std::fabs(x[m]) > 1.0e-6 * L ? x[m] * ul : 0.0) + (m < 2 ? ", " : ")");
        return t;
    };
    const Opening hole_worst = worst_opening(hole, h, W);
    if (hole_worst.len > 0.0) {
        const D3 &vec = hole_worst.vec, &run = hole_worst.run;
        // Its area: half the sum of x cross dx round it, x from a point of
        // the free surface, closed between its ends on the free surface or
        // the bed; of an opening whose sides make an open chain still, the
        // area seen from the side (its horizontal area vector), the
        // vertical part depending on the point.
        const double opening = norm(run) > 1.0e-4 * L ? std::hypot(vec[0], vec[1]) : norm(vec);
        if (coarse_chords(F, hole, hole_worst))
            return refuse(what + " is not closed: its open sides, " + num(hole_worst.len * ul) + " long about " +
                          place(hole_worst.mean) +
                          " (the geometry file's frame), are chords of one curve cut in different places that turn "
                          "by more than ten chords to a circle allow (36 degrees a chord): they do not cover each "
                          "other");
        return refuse(what + " is not closed: with the free surface inside it, it leaves an opening of " +
                      num(opening * ul * ul) + " (square units of the geometry file; its panels " + num(h * ul) +
                      " across), its open sides " + num(hole_worst.len * ul) + " long about " + place(hole_worst.mean) +
                      " (the geometry file's frame)");
    }
    const Opening shore_worst = worst_opening(shore, h, W);
    if (shore_worst.len > 0.0)
        return refuse(what + " is not closed on the free surface: its free-surface part leaves open sides " +
                      num(shore_worst.len * ul) + " long about " + place(shore_worst.mean) +
                      " (the geometry file's frame) that lie neither on the body's waterline nor along the "
                      "surface's walls (its panels " + num(h * ul) + " across)");

    // Faces out of the fluid it encloses, the sea bed closing it where it
    // leaves its bottom out (the bed's part of the volume from its sides
    // there, the bed running them the other way).
    double volume = 0.0, cap = 0.0;
    for (const Piece& p : bed) cap -= (p.a[0] * p.b[1] - p.a[1] * p.b[0]) / 2;
    ONBED = std::fabs(cap) - BEDOPEN > 0.25 * h * h;
    volume += cap * (W.zbed - zfs);
    for (double v : F.vol) volume += v;
    if (!(volume > 0.0))
        return refuse(what + " faces into the fluid it encloses (enclosed volume " + num(volume * ul * ul * ul) +
                      "): its normals must point away from the body and up on the free surface");
}

}  // namespace zorva
