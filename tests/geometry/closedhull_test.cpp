// Where a field point lies against a hull of flat pieces: on it (within a
// thousandth of the nearest panel's size), inside it (the hull closed by
// the free surface, the planes of symmetry and the sea bed) or in the
// fluid.  The bodies are built here from their closed forms; the solid
// angles the tree of boxes gives are held to the plain sum over every
// panel in double precision.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "geometry/closedhull.hpp"

namespace zorva::closedhull {
namespace {

using D3 = std::array<double, 3>;
using Quad = std::array<D3, 4>;
const double PI = 3.14159265358979323846;

D3 sub(const D3& a, const D3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
D3 cross(const D3& a, const D3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const D3& a, const D3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double norm(const D3& a) { return std::sqrt(dot(a, a)); }

// The vertex mean of a panel's distinct vertices: a point on the panel.
D3 mean(const Quad& q) {
    const int n = q[3] == q[2] ? 3 : 4;
    D3 c{};
    for (int k = 0; k < n; ++k)
        for (int d = 0; d < 3; ++d) c[static_cast<std::size_t>(d)] += q[static_cast<std::size_t>(k)][static_cast<std::size_t>(d)] / n;
    return c;
}
double size(const Quad& q) {
    double s = 0;
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b) s = std::max(s, norm(sub(q[static_cast<std::size_t>(a)], q[static_cast<std::size_t>(b)])));
    return s;
}
// Unit normal of a panel, by the turn of its vertices.
D3 normal(const Quad& q) {
    D3 n = cross(sub(q[2], q[0]), sub(q[3], q[1]));
    if (q[3] == q[2]) n = cross(sub(q[1], q[0]), sub(q[2], q[0]));
    const double l = norm(n);
    return {n[0] / l, n[1] / l, n[2] / l};
}

// Faceted hemisphere of radius 1 below z = 0: NAZI panels round, NPOL from
// the waterline to the pole (triangles there, a repeated vertex), all
// turning one way; with QUARTER only x >= 0, y >= 0.
std::vector<Quad> hemisphere(int nazi, int npol, bool quarter) {
    auto pt = [&](int i, int j) -> D3 {
        if (j == npol) return {0.0, 0.0, -1.0};
        const double phi = PI / 2 * j / npol, a = 2 * PI * i / nazi;
        return {std::cos(phi) * std::cos(a), std::cos(phi) * std::sin(a), j == 0 ? 0.0 : -std::sin(phi)};
    };
    std::vector<Quad> out;
    for (int j = 0; j < npol; ++j)
        for (int i = 0; i < (quarter ? nazi / 4 : nazi); ++i) out.push_back({pt(i, j), pt(i + 1, j), pt(i + 1, j + 1), pt(i, j + 1)});
    return out;
}

// The box [-1, 1] x [-0.5, 0.5] x [-0.5, 0], open at the top, panels of
// 0.25, outward normals; with BOTTOM its bottom; with QUARTER only x >= 0,
// y >= 0.
std::vector<Quad> box(bool bottom, bool quarter) {
    struct Face {
        D3 o, a, b;  // a x b outward
    };
    std::vector<Face> f = {{{1, -0.5, -0.5}, {0, 1, 0}, {0, 0, 0.5}},
                           {{-1, -0.5, -0.5}, {0, 0, 0.5}, {0, 1, 0}},
                           {{-1, 0.5, -0.5}, {0, 0, 0.5}, {2, 0, 0}},
                           {{-1, -0.5, -0.5}, {2, 0, 0}, {0, 0, 0.5}}};
    if (bottom) f.push_back({{-1, -0.5, -0.5}, {0, 1, 0}, {2, 0, 0}});
    std::vector<Quad> out;
    for (const Face& s : f) {
        const int na = static_cast<int>(std::lround(norm(s.a) / 0.25)), nb = static_cast<int>(std::lround(norm(s.b) / 0.25));
        auto at = [&](int i, int j) -> D3 {
            return {s.o[0] + s.a[0] * i / na + s.b[0] * j / nb, s.o[1] + s.a[1] * i / na + s.b[1] * j / nb,
                    s.o[2] + s.a[2] * i / na + s.b[2] * j / nb};
        };
        for (int j = 0; j < nb; ++j)
            for (int i = 0; i < na; ++i) {
                const Quad q = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
                const D3 c = mean(q);
                if (!quarter || (c[0] > 0 && c[1] > 0)) out.push_back(q);
            }
    }
    return out;
}

std::vector<Image> images(bool quarter) {
    if (!quarter) return {Image{}};
    return {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
}

// The hull of the panels, each numbered from 1 with the tolerance of its
// size.
Hull hull_of(const std::vector<Quad>& q, bool quarter, float hbed) {
    std::vector<Piece> p;
    for (std::size_t i = 0; i < q.size(); ++i) {
        Piece s;
        for (std::size_t k = 0; k < 4; ++k)
            for (std::size_t d = 0; d < 3; ++d) s.v[k][d] = static_cast<float>(q[i][k][d]);
        s.tol = hull_tolerance(static_cast<float>(size(q[i])), 1.0f, s.why);
        s.id = static_cast<int>(i) + 1;
        p.push_back(s);
    }
    return Hull(std::move(p), images(quarter), hbed);
}

Hull::Where at(const Hull& h, const D3& x) {
    const float f[3] = {static_cast<float>(x[0]), static_cast<float>(x[1]), static_cast<float>(x[2])};
    return h.locate(f);
}

// Points on the panels of a fine body are on its hull, each on its own
// panel, however rounding puts them; a thousandth of the panel's size is
// the tolerance: half of it off the panel is on the hull, twice it off is
// in the fluid outside and inside the body within.  The whole body and its
// quarter with the images of two planes of symmetry.
TEST(FieldInside, PointsOnTheHullWithinAThousandthOfThePanelSize) {
    const std::vector<Quad> whole = hemisphere(64, 16, false);
    for (bool quarter : {false, true}) {
        SCOPED_TRACE(quarter ? "quarter and images" : "whole body");
        const Hull h = hull_of(quarter ? hemisphere(64, 16, true) : whole, quarter, 0.0f);
        int wrong[5] = {};
        for (std::size_t i = 0; i < whole.size(); ++i) {
            const Quad& q = whole[i];
            const D3 c = mean(q), n = normal(q);
            // The outward normal: away from the sphere's centre.
            const double s = dot(n, c) > 0 ? 1.0 : -1.0, tol = 1e-3 * size(q);
            auto off = [&](double k) { return D3{c[0] + s * k * tol * n[0], c[1] + s * k * tol * n[1], c[2] + s * k * tol * n[2]}; };
            const Hull::Where w = at(h, c);
            wrong[0] += w.kind != 1 || (!quarter && w.id != static_cast<int>(i) + 1);
            wrong[1] += at(h, off(0.5)).kind != 1;
            wrong[2] += at(h, off(-0.5)).kind != 1;
            wrong[3] += at(h, off(2.0)).kind != 0;
            wrong[4] += at(h, off(-2.0)).kind != 2;
        }
        EXPECT_EQ(wrong[0], 0) << "at the centroids";
        EXPECT_EQ(wrong[1], 0) << "half the tolerance outside";
        EXPECT_EQ(wrong[2], 0) << "half the tolerance inside";
        EXPECT_EQ(wrong[3], 0) << "twice the tolerance outside";
        EXPECT_EQ(wrong[4], 0) << "twice the tolerance inside";
    }
}

// A box standing on the sea bed without its bottom is closed by the bed:
// points above the bed within its walls are inside, as they are in the box
// with its bottom; the quarter box with its images the same.
TEST(FieldInside, BedClosesABodyStandingOnIt) {
    // The place without the bottom and with it: on the bed within the
    // walls a point is inside the open box and on the bottom of the other.
    struct Pt {
        D3 x;
        int open, closed;
    };
    const std::vector<Pt> pts = {{{0, 0, -0.35}, 2, 2},    {{0.5, 0.2, -0.45}, 2, 2}, {{-0.9, -0.4, -0.499}, 2, 2},
                                 {{0.3, 0.1, -0.01}, 2, 2}, {{0, 0, -0.5}, 2, 1},     {{0.6, -0.3, -0.4999}, 2, 1},
                                 {{3, 0, -0.45}, 0, 0},     {{1.1, 0, -0.49}, 0, 0},   {{0, 0.6, -0.3}, 0, 0},
                                 {{1, 0.1, -0.3}, 1, 1},    {{1, 0.5, -0.5}, 1, 1}};
    for (bool bottom : {false, true})
        for (bool quarter : {false, true}) {
            SCOPED_TRACE(std::string(bottom ? "with" : "without") + " bottom, " + (quarter ? "quarter" : "whole"));
            const Hull h = hull_of(box(bottom, quarter), quarter, 0.5f);
            for (const Pt& p : pts)
                EXPECT_EQ(at(h, p.x).kind, bottom ? p.closed : p.open) << p.x[0] << " " << p.x[1] << " " << p.x[2];
        }
    // In deeper water the box with its bottom floats clear of the bed.
    const Hull h = hull_of(box(true, false), false, 2.0f);
    for (const Pt& p : pts) EXPECT_EQ(at(h, p.x).kind, p.closed) << p.x[0] << " " << p.x[1] << " " << p.x[2];
    EXPECT_EQ(at(h, {0, 0, -0.7}).kind, 0);
}

// Signed solid angle of the triangle A, B, C seen from X, double precision.
double tri(const D3& x, const D3& a, const D3& b, const D3& c) {
    const D3 p = sub(a, x), q = sub(b, x), r = sub(c, x);
    const double lp = norm(p), lq = norm(q), lr = norm(r);
    return 2 * std::atan2(dot(p, cross(q, r)), lp * lq * lr + dot(p, q) * lr + dot(p, r) * lq + dot(q, r) * lp);
}

// The tree of boxes gives the solid angle of every panel and its mirror in
// the free surface summed one by one: 4,096 panels (their quarter and the
// images), 2,000 points in and around the body.
TEST(FieldInside, TreeGivesTheSumOverEveryPanel) {
    const std::vector<Quad> whole = hemisphere(64, 64, false);
    const Hull h = hull_of(hemisphere(64, 64, true), true, 0.0f);
    std::uint32_t seed = 12345;
    auto rnd = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / 16777216.0;
    };
    double worst = 0;
    int wrong = 0;
    for (int n = 0; n < 2000; ++n) {
        const D3 x = {2.4 * rnd() - 1.2, 2.4 * rnd() - 1.2, -1.2 * rnd()};
        double w = 0;
        for (const Quad& q : whole)
            for (double m : {1.0, -1.0}) {
                // The mirror image seen from x is the panel seen from the
                // mirrored x.
                const D3 y = {x[0], x[1], m * x[2]};
                w += tri(y, q[0], q[1], q[2]) + tri(y, q[0], q[2], q[3]);
            }
        const float f[3] = {static_cast<float>(x[0]), static_cast<float>(x[1]), static_cast<float>(x[2])};
        worst = std::max(worst, std::fabs(static_cast<double>(h.winding(f)) - w));
        wrong += (at(h, x).kind == 2) != (std::fabs(w) > 2 * PI) && std::fabs(norm(x) - 1) > 0.01;
    }
    EXPECT_LT(worst, 1e-3);
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace zorva::closedhull
