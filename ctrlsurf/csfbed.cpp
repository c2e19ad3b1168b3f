// The sea bed under a body that stands on it: no water lies there, so the
// part of a control surface's bottom on the bed that lies under a body
// adds nothing to the drift through the surface.  Each body's footprint
// is the area within the line along which its hull stands on the bed; a
// point of a bottom on the bed stands for a cell of the bed, and the part
// of that cell within a footprint is cut off: the point moves to the middle
// of what is left and its weight shrinks to that part's area (a cell wholly
// under a body loses its point).  What is left of a cell that a corner of
// a footprint cuts (or a bend of its line) is not convex, and its middle
// may lie under the body, on its hull: such a cell is quartered, and each
// quarter taken the same way, so that every point stands clear of the
// footprints.  The area within a footprint is summed as a fan of
// triangles from a point of the footprint to each side of its line, each
// clipped to the cell and counted with the sign of its turn, so
// that a footprint of any shape, and a cell that its line crosses, are
// taken exactly (in double: the triangles of the fan, large against a
// cell, cancel one another).
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "common/messages.hpp"
#include "ctrlsurf/ctrlsurf.hpp"
#include "geometry/hullpieces.hpp"
#include "geometry/model.hpp"
#include "main/config.hpp"
#include "main/symmetry.hpp"

namespace zorva {

namespace {

using P2 = csf::Foot::P2;

double cross(const P2& o, const P2& a, const P2& b) { return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]); }

// Signed area of polygon P and its first moment (the integral of x and y).
void moments(const std::vector<P2>& p, double& a, P2& m) {
    a = 0.0;
    m = {0.0, 0.0};
    for (std::size_t k = 0; k < p.size(); ++k) {
        const P2 &u = p[k], &v = p[(k + 1) % p.size()];
        const double c = u[0] * v[1] - v[0] * u[1];
        a += c / 2;
        m[0] += (u[0] + v[0]) * c / 6;
        m[1] += (u[1] + v[1]) * c / 6;
    }
}

// The box LO, HI of polygon P.
void box(const std::vector<P2>& p, P2& lo, P2& hi) {
    lo = hi = p[0];
    for (const P2& v : p)
        for (std::size_t d = 0; d < 2; ++d) lo[d] = std::min(lo[d], v[d]), hi[d] = std::max(hi[d], v[d]);
}

// The part of polygon P on the left of the line from A to B.
std::vector<P2> clip(const std::vector<P2>& p, const P2& a, const P2& b) {
    std::vector<P2> out;
    for (std::size_t k = 0; k < p.size(); ++k) {
        const P2 &u = p[k], &v = p[(k + 1) % p.size()];
        const double su = cross(a, b, u), sv = cross(a, b, v);
        if (su >= 0.0) out.push_back(u);
        if ((su < 0.0) != (sv < 0.0)) {
            const double t = su / (su - sv);
            out.push_back({u[0] + t * (v[0] - u[0]), u[1] + t * (v[1] - u[1])});
        }
    }
    return out;
}

// The area of the anticlockwise cell C (box LO, HI) that lies within the
// footprint F, and its first moment.
void within(const csf::Foot& F, const std::vector<P2>& c, const P2& lo, const P2& hi, double& A, P2& M) {
    A = 0.0;
    M = {0.0, 0.0};
    if (hi[0] < F.lo[0] || lo[0] > F.hi[0] || hi[1] < F.lo[1] || lo[1] > F.hi[1]) return;
    for (const auto& [a, b] : F.side) {
        if (std::max({F.o[0], a[0], b[0]}) < lo[0] || std::min({F.o[0], a[0], b[0]}) > hi[0] ||
            std::max({F.o[1], a[1], b[1]}) < lo[1] || std::min({F.o[1], a[1], b[1]}) > hi[1])
            continue;
        const double turn = cross(F.o, a, b);
        if (turn == 0.0) continue;
        const P2 &p = turn > 0.0 ? a : b, &q = turn > 0.0 ? b : a;
        std::vector<P2> part = clip(clip(clip(c, F.o, p), p, q), q, F.o);
        if (part.size() < 3) continue;
        double a1 = 0.0;
        P2 m1;
        moments(part, a1, m1);
        const double s = turn > 0.0 ? 1.0 : -1.0;
        A += s * a1;
        M[0] += s * m1[0];
        M[1] += s * m1[1];
    }
}

// Cell CELL (x y of four corners, body frame of body IB) in the global
// frame, turned anticlockwise, with its box.
std::vector<P2> global_cell(int IB, const float* CELL, P2& lo, P2& hi) {
    const double c = model::CSPHIB(1, IB), s = model::CSPHIB(2, IB);
    std::vector<P2> p(4);
    for (std::size_t k = 0; k < 4; ++k) {
        const double x = CELL[2 * k], y = CELL[2 * k + 1];
        p[k] = {c * x - s * y + static_cast<double>(cfg::XBODY(1, IB)), s * x + c * y + static_cast<double>(cfg::XBODY(2, IB))};
    }
    double a = 0.0;
    P2 m;
    moments(p, a, m);
    if (a < 0.0) std::reverse(p.begin(), p.end());
    box(p, lo, hi);
    return p;
}

// The area of cell C (anticlockwise, box LO, HI) within the footprints
// FEET, and its first moment.
void covered(const std::vector<csf::Foot>& FEET, const std::vector<P2>& c, const P2& lo, const P2& hi, double& A,
             P2& M) {
    A = 0.0;
    M = {0.0, 0.0};
    for (const csf::Foot& F : FEET) {
        double a = 0.0;
        P2 mf;
        within(F, c, lo, hi, a, mf);
        A += a;
        M[0] += mf[0];
        M[1] += mf[1];
    }
}

// Whether point P lies outside every footprint of FEET and farther than
// TOL from its line.
bool clear_of(const std::vector<csf::Foot>& FEET, const P2& p, double tol) {
    for (const csf::Foot& F : FEET) {
        if (F.side.empty() || p[0] < F.lo[0] - tol || p[0] > F.hi[0] + tol || p[1] < F.lo[1] - tol ||
            p[1] > F.hi[1] + tol)
            continue;
        int winding = 0;
        for (const auto& [a, b] : F.side) {
            const double ex = b[0] - a[0], ey = b[1] - a[1], l2 = ex * ex + ey * ey;
            const double t = l2 > 0.0 ? std::clamp(((p[0] - a[0]) * ex + (p[1] - a[1]) * ey) / l2, 0.0, 1.0) : 0.0;
            const double dx = a[0] + t * ex - p[0], dy = a[1] + t * ey - p[1];
            if (dx * dx + dy * dy <= tol * tol) return false;
            if (a[1] <= p[1]) {
                if (b[1] > p[1] && cross(a, b, p) > 0.0) ++winding;
            } else if (b[1] <= p[1] && cross(a, b, p) < 0.0) {
                --winding;
            }
        }
        if (winding != 0) return false;
    }
    return true;
}

// A part of a cell outside the footprints: its area and its middle
// (global frame).
struct Part {
    double area;
    P2 mid;
};

// Times a cell is quartered at most: a part still not clear of the
// footprints then (less than 4^-MAXQUARTER of the cell) is left out.
constexpr int MAXQUARTER = 5;

void outside(const std::vector<csf::Foot>& FEET, const std::vector<P2>& c, double tol, int depth,
             std::vector<Part>& parts);

// The part of the anticlockwise quadrilateral C outside the footprints
// onto PARTS, C's area A and first moment M and those of its part within
// the footprints AIN, MIN given: whole with its middle when that middle
// stands clear of them by TOL, else as the parts of its quarters, DEPTH
// times at most.
void outside(const std::vector<csf::Foot>& FEET, const std::vector<P2>& c, double A, const P2& m, double Ain,
             const P2& Min, double tol, int depth, std::vector<Part>& parts) {
    const double rest = A - Ain;
    if (rest <= 1.0e-6 * A) return;
    const P2 mid = {(m[0] - Min[0]) / rest, (m[1] - Min[1]) / rest};
    if (clear_of(FEET, mid, tol)) {
        parts.push_back({rest, mid});
        return;
    }
    if (depth == 0) return;
    auto half = [](const P2& a, const P2& b) { return P2{(a[0] + b[0]) / 2, (a[1] + b[1]) / 2}; };
    const P2 e0 = half(c[0], c[1]), e1 = half(c[1], c[2]), e2 = half(c[2], c[3]), e3 = half(c[3], c[0]);
    const P2 o = half(e0, e2);
    for (const std::vector<P2>& q : {std::vector<P2>{c[0], e0, o, e3}, std::vector<P2>{e0, c[1], e1, o},
                                     std::vector<P2>{o, e1, c[2], e2}, std::vector<P2>{e3, o, e2, c[3]}})
        outside(FEET, q, tol, depth - 1, parts);
}

// The same, the areas and moments found here.
void outside(const std::vector<csf::Foot>& FEET, const std::vector<P2>& c, double tol, int depth,
             std::vector<Part>& parts) {
    P2 lo, hi;
    box(c, lo, hi);
    double A = 0.0, Ain = 0.0;
    P2 m, Min;
    moments(c, A, m);
    if (!(A > 0.0)) return;
    covered(FEET, c, lo, hi, Ain, Min);
    outside(FEET, c, A, m, Ain, Min, tol, depth, parts);
}

}  // namespace

void CSFFEET(std::vector<csf::Foot>& FEET, int& IERR) {
    FEET.assign(static_cast<std::size_t>(std::max(cfg::NBODY, 0)), csf::Foot{});
    if (!(model::HBOT > 0.0f)) return;
    for (int ib = 1; ib <= cfg::NBODY; ++ib) {
        std::vector<BedSide> E;
        if (!HULLBED(ib, E)) {
            ERRMSG(" Error calling BODYGEOM for the line on the sea bed of body ", ib);
            IERR = 1;
            return;
        }
        if (E.empty()) continue;
        csf::Foot& F = FEET[static_cast<std::size_t>(ib - 1)];
        // The run's images (of its planes of symmetry and its walls, round
        // which a mirrored surface stands too), each side of a mirror image
        // run the other way.
        for (int n = 1; n <= sym::NIMAGE; ++n) {
            const int g = sym::IMAGEID[static_cast<std::size_t>(n)];
            const double sx = sym::ISGNX(g), sy = sym::ISGNY(g);
            F.image.push_back({sx, sy});
            for (const BedSide& e : E) {
                const P2 a = {sx * static_cast<double>(e[0][0]), sy * static_cast<double>(e[0][1])};
                const P2 b = {sx * static_cast<double>(e[1][0]), sy * static_cast<double>(e[1][1])};
                F.side.push_back(sx * sy > 0.0 ? std::array<P2, 2>{a, b} : std::array<P2, 2>{b, a});
            }
        }
        F.lo = F.hi = F.side[0][0];
        P2 o = {0.0, 0.0};
        double area = 0.0;
        for (const auto& [a, b] : F.side) {
            for (std::size_t d = 0; d < 2; ++d) {
                F.lo[d] = std::min({F.lo[d], a[d], b[d]});
                F.hi[d] = std::max({F.hi[d], a[d], b[d]});
                o[d] += (a[d] + b[d]) / (2.0 * static_cast<double>(F.side.size()));
            }
            area += (a[0] * b[1] - b[0] * a[1]) / 2;
        }
        // Turned anticlockwise round the area it encloses; a line that
        // encloses none (a body lying on the bed along a line) has no
        // footprint.
        const double size = std::max(F.hi[0] - F.lo[0], F.hi[1] - F.lo[1]);
        if (!(std::fabs(area) > 1.0e-6 * size * size)) {
            F = csf::Foot{};
            continue;
        }
        if (area < 0.0)
            for (auto& s : F.side) std::swap(s[0], s[1]);
        F.o = o;
        F.area = std::fabs(area);
    }
}

void CSFBEDCUT(int IB, const std::vector<csf::Foot>& FEET, csf::Points& S) {
    if (S.bed.empty()) return;
    const double c = model::CSPHIB(1, IB), s = model::CSPHIB(2, IB);
    const double xb = cfg::XBODY(1, IB), yb = cfg::XBODY(2, IB);
    // Per point cut: its first part in PARTS and their number, its cell's
    // area and the place (global) from which it moves to each part's middle.
    struct Cut {
        int first = -1, count = 0;
        double area = 0.0;
        P2 from{};
    };
    std::vector<Cut> cuts(static_cast<std::size_t>(S.n()));
    std::vector<Part> parts;
    bool cut = false;
    for (std::size_t k = 0; k < S.bed.size(); ++k) {
        const auto i = static_cast<std::size_t>(S.bed[k]);
        P2 lo, hi;
        const std::vector<P2> cell = global_cell(IB, &S.cell[8 * k], lo, hi);
        double A = 0.0, Ain = 0.0;
        P2 m, Min;
        moments(cell, A, m);
        if (!(A > 0.0)) continue;
        covered(FEET, cell, lo, hi, Ain, Min);
        // Within the rounding of the cell's corners, wholly outside or
        // wholly under a body.
        if (Ain <= 1.0e-6 * A) continue;
        cut = true;
        Cut& u = cuts[i];
        u.first = static_cast<int>(parts.size());
        u.area = A;
        if (A - Ain <= 1.0e-6 * A) continue;
        const double size = std::max(hi[0] - lo[0], hi[1] - lo[1]);
        // Clear of the footprints by a ten-thousandth of the cell's size.
        outside(FEET, cell, A, m, Ain, Min, 1.0e-4 * size, MAXQUARTER, parts);
        u.count = static_cast<int>(parts.size()) - u.first;
        // The point moves from where it stands, from its cell's middle when
        // it stands there within the rounding (a panel's point; a patch's
        // Gauss point stands off the middle of its share of the sub-panel).
        const float* x = &S.x[3 * i];
        const P2 g = {c * static_cast<double>(x[0]) - s * static_cast<double>(x[1]) + xb,
                      s * static_cast<double>(x[0]) + c * static_cast<double>(x[1]) + yb};
        u.from = {m[0] / A, m[1] / A};
        if (std::hypot(g[0] - u.from[0], g[1] - u.from[1]) > 1.0e-3 * size) u.from = g;
    }
    S.bed.clear();
    S.cell.clear();
    if (!cut) return;
    csf::Points out;
    for (std::size_t i = 0; i < static_cast<std::size_t>(S.n()); ++i) {
        const float* x = &S.x[3 * i];
        const float* vn = &S.vn[3 * i];
        const Cut& u = cuts[i];
        if (u.first < 0) {
            out.add(x, vn, S.w[i]);
            continue;
        }
        // Each part's point at its middle, in the body's axes, its weight
        // the point's times the part's share of the cell.
        for (int j = u.first; j < u.first + u.count; ++j) {
            const Part& q = parts[static_cast<std::size_t>(j)];
            const double dx = q.mid[0] - u.from[0], dy = q.mid[1] - u.from[1];
            const float p[3] = {x[0] + static_cast<float>(c * dx + s * dy), x[1] + static_cast<float>(-s * dx + c * dy),
                                x[2]};
            out.add(p, vn, static_cast<float>(static_cast<double>(S.w[i]) * q.area / u.area));
        }
    }
    S.x = std::move(out.x);
    S.vn = std::move(out.vn);
    S.w = std::move(out.w);
}

double CSFBEDOPEN(int IB, const std::vector<csf::Foot>& FEET, const csf::Outline& O) {
    if (IB < 1 || static_cast<std::size_t>(IB) > FEET.size()) return 0.0;
    const csf::Foot& F = FEET[static_cast<std::size_t>(IB - 1)];
    if (!(F.area > 0.0) || F.image.empty()) return 0.0;
    // The images that lie within the surface: those in the planes in which
    // its file asks it to be mirrored, each an equal share of the area.
    double share = 0.0;
    for (const P2& m : F.image)
        if ((m[0] > 0.0 || csf::ISCSF(1, IB) == 1) && (m[1] > 0.0 || csf::ISCSF(2, IB) == 1)) share += 1.0;
    share /= static_cast<double>(F.image.size());
    const double zb = cfg::XBODY(3, IB);
    double covered = 0.0;
    for (int f = 0; f < O.nf(); ++f) {
        const float* v = &O.v[12 * static_cast<std::size_t>(f)];
        bool bed = true;
        for (std::size_t m = 0; m < 4; ++m)
            bed = bed && model::ONBED(static_cast<float>(static_cast<double>(v[3 * m + 2]) + zb));
        if (!bed) continue;
        const float cell[8] = {v[0], v[1], v[3], v[4], v[6], v[7], v[9], v[10]};
        P2 lo, hi, m;
        const std::vector<P2> c = global_cell(IB, cell, lo, hi);
        double a = 0.0;
        within(F, c, lo, hi, a, m);
        covered += a;
    }
    return std::max(share * F.area - covered, 0.0);
}

}  // namespace zorva
