/*
 * Prepares one quadrature point of a patch (its body, dipole class, weight, and global position
 * and normal) and sums the patch's B-spline potential there from a coefficient column, using the
 * stored basis tables BASQU and BASQV.
 */
#include "force/hopoints.hpp"

#include <algorithm>

#include "force/forceres.hpp"
#include "geometry/modelin.hpp"
#include "main/config.hpp"

namespace zorva::fho {

void setup_point(Point& q) {
    using namespace model;
    const int p = q.p, ib = IBPTH(p);
    q.ib = ib;
    // The class is 0 unless dipoles are on and IDIPWM covers the patch.
    q.cls = cfg::IDIPOLE != 0 && IDIPWM.allocated() && p <= IDIPWM.extent(1) ? IDIPWM(p) : 0;
    const int ku = KU(p), kv = KV(p);
    // Half-widths of knot spans a and b, times the Gauss weights and WQP, give the point's weight.
    const float hu = 0.5f * (HOTAB1(ku + q.a, p) - HOTAB1(ku + q.a - 1, p));
    const float hv = 0.5f * (HOTAB2(kv + q.b, p) - HOTAB2(kv + q.b - 1, p));
    q.w = hu * hv * HOTAB6(q.qv, p) * HOTAB4(q.qu, p) * WQP(q.pt);
    // The stored point and normal are global already when the run has
    // walls.
    const float xs[3] = {XQP(1, q.pt), XQP(2, q.pt), XQP(3, q.pt)};
    const float nx = ENQP(1, q.pt), ny = ENQP(2, q.pt);
    // Without walls the point is placed by BODY2GLB and the normal is turned by the body's CSPHIB
    // pair; its z component is never rotated.
    if (NWALL > 0) {
        std::copy(xs, xs + 3, q.x);
        q.n[0] = nx;
        q.n[1] = ny;
    } else {
        BODY2GLB(xs, q.x, ib);
        const float c = CSPHIB(1, ib), s = CSPHIB(2, ib);
        q.n[0] = nx * c - ny * s;
        q.n[1] = nx * s + ny * c;
    }
    q.n[2] = ENQP(3, q.pt);
}

cplx potential(const Point& q, const cplx* col) {
    using namespace model;
    const int p = q.p, nbu = NBU(p);
    cplx phi{};
    for (int kv = 1; kv <= KV(p); ++kv) {
        const float bv = frc::BASQV(kv + (q.qv - 1) * MAXKV, q.b, p);
        const int iv = q.b + kv - 1;
        for (int ku = 1; ku <= KU(p); ++ku) {
            const int iu = q.a + ku - 1;
            // The coefficient index is q.coff + (iu-1) + (iv-1)*NBU over the KU by KV unknowns of
            // the span.
            phi += frc::BASQU(ku + (q.qu - 1) * MAXKU, q.a, p) * bv * col[q.coff + iu - 1 + (iv - 1) * nbu];
        }
    }
    return phi;
}

}  // namespace zorva::fho
