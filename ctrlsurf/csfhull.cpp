// A control surface held to the bodies: every point of its body's hull
// below the free surface lies inside it, no point of another body does, and
// none lies on it.  The submerged part of the surface is kept as flat
// quadrilaterals while it is read (the panels of a low-order file, the
// sub-panel grid of each patch); closed by the free surface above it, it
// bounds the fluid it encloses.  A point lies inside when a ray from it
// going down (tilted a little off the vertical) crosses the surface an odd
// number of times: the ray never meets the free surface that closes it, so
// the test holds whether the file gives the free-surface part or not, and
// whichever way the panels face.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "common/fmtwrite.hpp"
#include "common/messages.hpp"
#include "ctrlsurf/ctrlsurf.hpp"
#include "force/fieldpt.hpp"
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
// Directions of the rays, each a little off the vertical; a ray that
// grazes an edge or a corner of the surface is replaced by the next.
constexpr float TILT[3][2] = {{0.0123f, 0.0071f}, {-0.0097f, 0.0139f}, {0.0059f, -0.0113f}};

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

// Crossings of the ray from P along D (D[2] = -1) with the surface: their
// parity, or -1 when the ray passes too near an edge or corner to tell.
int crossings(const V3& p, const V3& d, const std::vector<Tri>& T) {
    constexpr float EDGE = 1.0e-5f;
    int n = 0;
    for (const Tri& t : T) {
        if (p[2] < t.lo[2]) continue;
        const float drop = p[2] - t.lo[2];
        bool miss = false;
        for (std::size_t c = 0; c < 2 && !miss; ++c) {
            const float a = p[c] + std::min(0.0f, d[c] * drop), b = p[c] + std::max(0.0f, d[c] * drop);
            miss = b < t.lo[c] || a > t.hi[c];
        }
        if (miss) continue;
        const V3 e1 = sub(t.b, t.a), e2 = sub(t.c, t.a), h = cross(d, e2);
        const float det = dot(e1, h);
        const float scale = std::sqrt(dot(e1, e1) * dot(e2, e2));
        if (!(std::fabs(det) > 1.0e-7f * scale)) continue;  // the ray runs along the triangle's plane
        const V3 s = sub(p, t.a), q = cross(s, e1);
        const float u = dot(s, h) / det, v = dot(d, q) / det, w = dot(e2, q) / det;
        if (u < -EDGE || v < -EDGE || u + v > 1.0f + EDGE || w < 0.0f) continue;
        if (u < EDGE || v < EDGE || u + v > 1.0f - EDGE) return -1;
        ++n;
    }
    return n % 2;
}

// Whether P lies inside the surface T (rays that graze an edge are
// replaced; after the last, the majority of the rays that could tell).
bool inside(const V3& p, const std::vector<Tri>& T) {
    int in = 0, out = 0;
    for (const auto& tilt : TILT) {
        const int k = crossings(p, V3{tilt[0], tilt[1], -1.0f}, T);
        if (k == 1) ++in;
        if (k == 0) ++out;
        if (k >= 0 && in + out == 1) return k == 1;
    }
    return in > out;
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
    using model::NPANB;
    if (cfg::ILOWHI == 0) {
        long np = 0;
        for (int ib = 1; ib <= JB && NPANB.allocated() && ib <= NPANB.extent(1); ++ib) np += NPANB(ib);
        if (!NPANB.allocated() || NPANB.extent(1) < JB || !pnl::PCENT.allocated() || pnl::PCENT.extent(2) < np ||
            !pnl::PAXES.allocated() || pnl::PAXES.extent(3) < np || !pnl::PNLARR5.allocated() ||
            pnl::PNLARR5.extent(2) < np || !pnl::PNLARR6.allocated() || pnl::PNLARR6.extent(2) < np)
            return false;
        std::vector<HullQuad> Q;
        if (!HULLQUADS(JB, Q)) return false;
        for (const HullQuad& q : Q) H.insert(H.end(), q.begin(), q.end());
    } else {
        using namespace model;
        if (!IPSTART.allocated() || IPSTART.extent(1) < JB || !NPATCHB.allocated() || NPATCHB.extent(1) < JB ||
            !XQP.allocated() || XQP.extent(2) < NQP || !IBPTH.allocated())
            return false;
        for (auto* a : {&NU, &NV, &IQUI, &IQVI, &IBPTH})
            if (a->extent(1) < NPATCHT) return false;
        const int lim = NPATCHLIM > 0 ? NPATCHLIM : NPATCHBD;
        long q = 0;
        for (int ip = 1; ip <= NPATCHT && ip <= IPSTART(JB) + NPATCHB(JB) - 1; ++ip) {
            const long n = static_cast<long>(NU(ip)) * NV(ip) * IQUI(ip) * IQVI(ip);
            const bool tank = ITANK.allocated() && ip <= ITANK.extent(1) && ITANK(ip) != 0;
            const bool hull = ip >= IPSTART(JB) && ip <= lim && IBPTH(ip) == JB &&
                              !(IFSPAT.allocated() && IFSPAT(ip) != 0) && !tank;
            for (long k = q + 1; hull && k <= q + n && k <= NQP; ++k) {
                V3 x{XQP(1, k), XQP(2, k), XQP(3, k)};
                if (NWALL == 0) BODY2GLB(&XQP(1, k), x.data(), JB);
                H.push_back(x);
            }
            q += n;
        }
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

void CSFMESHL(int N, csf::Mesh& M) {
    for (int k = 1; k <= N; ++k) {
        std::array<float, 12> q{};
        for (int m = 1; m <= 4; ++m)
            for (int c = 1; c <= 3; ++c) q[static_cast<std::size_t>(3 * (m - 1) + c - 1)] = csf::XVERC(m, c, k);
        M.quads.push_back(q);
    }
}

void CSFMESHP(int IP, const csf::Points& S, int FIRST, csf::Mesh& M) {
    using csf::XGCSF;
    const int nu = csf::NUC(IP), nv = csf::NVC(IP);
    if (S.n() - FIRST != 9 * nu * nv) return;
    // Lagrange weights of the three Gauss points at the sub-panel's edges
    // and middle (-1, 0, 1).
    float L[3][3];
    for (int e = 0; e < 3; ++e) {
        const float t = static_cast<float>(e - 1);
        for (int l = 0; l < 3; ++l) {
            float w = 1.0f;
            for (int k = 0; k < 3; ++k)
                if (k != l) w *= (t - XGCSF[k + 1]) / (XGCSF[l + 1] - XGCSF[k + 1]);
            L[e][l] = w;
        }
    }
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            const std::size_t p0 = static_cast<std::size_t>(FIRST + 9 * (j * nu + i));
            float X[3][3][3];  // node (a, b) at u = a - 1, v = b - 1 of the sub-panel
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b)
                    for (std::size_t c = 0; c < 3; ++c) {
                        float x = 0.0f;
                        for (int m = 0; m < 3; ++m)
                            for (int l = 0; l < 3; ++l)
                                x += L[a][l] * L[b][m] * S.x[3 * (p0 + static_cast<std::size_t>(3 * m + l)) + c];
                        X[a][b][c] = x;
                    }
            for (int a = 0; a < 2; ++a)
                for (int b = 0; b < 2; ++b) {
                    const float* v[4] = {X[a][b], X[a][b + 1], X[a + 1][b + 1], X[a + 1][b]};
                    std::array<float, 12> q{};
                    for (std::size_t m = 0; m < 4; ++m)
                        for (std::size_t c = 0; c < 3; ++c) q[3 * m + c] = v[m][c];
                    M.quads.push_back(q);
                }
        }
}

void CSFMESHSYM(int IB, const csf::Mesh& M, csf::Mesh& OUT) {
    const std::size_t n0 = OUT.quads.size();
    OUT.quads.insert(OUT.quads.end(), M.quads.begin(), M.quads.end());
    std::size_t c = M.quads.size();
    for (int k = 0; k < 2; ++k) {
        if (csf::ISCSF(k + 1, IB) != 1) continue;
        for (std::size_t j = 0; j < c; ++j) {
            std::array<float, 12> q = OUT.quads[n0 + j];
            const auto c0 = static_cast<std::size_t>(k);
            for (std::size_t m = 0; m < 4; ++m) q[3 * m + c0] = -q[3 * m + c0];
            OUT.quads.push_back(q);
        }
        c *= 2;
    }
}

void CSFHULL(int IB, const std::string& FILE, const csf::Mesh& M, int& IERR) {
    // The submerged part of the surface as triangles, global frame.
    std::vector<Tri> T;
    for (const auto& q : M.quads) {
        V3 v[4];
        bool fs = true;
        for (std::size_t m = 0; m < 4; ++m) {
            BODY2GLB(&q[3 * m], v[m].data(), IB);
            fs = fs && !(v[m][2] < -ZFS);
        }
        if (fs) continue;
        float size = 0.0f;
        for (std::size_t m = 0; m < 4; ++m) {
            const V3 e = sub(v[(m + 1) % 4], v[m]);
            size = std::max(size, std::sqrt(dot(e, e)));
        }
        for (const auto& [i, j, k] : {std::array<std::size_t, 3>{0, 1, 2}, std::array<std::size_t, 3>{0, 2, 3}}) {
            Tri t{v[i], v[j], v[k], {}, {}, TOUCH * size};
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

    auto nearest = [&](const V3& p, float& tol) {
        float d = 3.0e38f;
        for (const Tri& t : T) {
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
        std::vector<Fault> F;
        for (const auto& [p, image] : P) {
            bool on = false;
            for (const Tri& t : T) {
                if (box_distance(p, t) < t.tol && distance(p, t) < t.tol) {
                    on = true;
                    break;
                }
            }
            if (on || inside(p, T) != (jb == IB)) F.push_back({p, image, on, 0.0f, 0.0f});
        }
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

}  // namespace zorva
