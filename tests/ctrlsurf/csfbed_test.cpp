// The bed under a body standing on it, cut out of a control surface's
// bottom on the bed: the body's footprint found from its wall panels on the
// bed, the bottom's points then keep only the bed outside it.  Their
// weights sum to the bottom's area less the footprint's, their first
// moments to the bottom's less the footprint's, and no point lies under the
// body, for the box of the examples (cells that its corners cut leave an
// L-shaped rest whose middle lies under it) and for footprints that are
// not convex: a U, and two hulls of one body (the point from which the
// footprint's area is summed lies outside them).  Expected values are sums
// of the rectangles that make each footprint.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "ctrlsurf/ctrlsurf.hpp"
#include "geometry/model.hpp"
#include "main/config.hpp"
#include "main/symmetry.hpp"
#include "panels/paneldata.hpp"
#include "tests/support/modules.hpp"
#include "tests/support/testdir.hpp"

namespace zorva::test {
namespace {

using P2 = std::array<double, 2>;

// A rectangle x0 <= x <= x1, y0 <= y <= y1.
struct Rect {
    double x0, y0, x1, y1;
    double area() const { return (x1 - x0) * (y1 - y0); }
};

class CsfBed : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        reset_modules();
    }
    void TearDown() override {
        reset_modules();
        TempDirTest::TearDown();
    }
};

constexpr double HBOT = 0.5;

// Body 1 at the origin, its hull the vertical walls from the bed to the
// free surface along the closed outlines LOOPS (one panel a side, in the
// order given).
void walls(const std::vector<std::vector<P2>>& loops) {
    int n = 0;
    for (const auto& l : loops) n += static_cast<int>(l.size());
    cfg::NBODY = 1;
    cfg::ILOWHI = 0;
    cfg::XBODY.allocate(4, 1);
    model::CSPHIB.allocate(2, 1);
    model::CSPHIB(1, 1) = 1.0f;
    model::HBOT = static_cast<float>(HBOT);
    model::NPANB.allocate(1);
    model::NPANB(1) = n;
    sym::NIMAGE = 1;
    sym::IMAGEID[1] = 1;
    pnl::PCENT.allocate(3, n);
    pnl::PAXES.allocate(3, 3, n);
    pnl::PNLARR5.allocate(4, n);
    pnl::PNLARR6.allocate(4, n);
    int p = 0;
    for (const auto& l : loops)
        for (std::size_t k = 0; k < l.size(); ++k) {
            ++p;
            const P2 &a = l[k], &b = l[(k + 1) % l.size()];
            const double len = std::hypot(b[0] - a[0], b[1] - a[1]);
            const double e1[3] = {(b[0] - a[0]) / len, (b[1] - a[1]) / len, 0}, e2[3] = {0, 0, 1};
            const double e3[3] = {e1[1], -e1[0], 0};
            const double c[3] = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, -HBOT / 2};
            const double v[4][3] = {{a[0], a[1], -HBOT}, {b[0], b[1], -HBOT}, {b[0], b[1], 0}, {a[0], a[1], 0}};
            for (int i = 0; i < 3; ++i) {
                pnl::PCENT(i + 1, p) = static_cast<float>(c[i]);
                pnl::PAXES(1, i + 1, p) = static_cast<float>(e1[i]);
                pnl::PAXES(2, i + 1, p) = static_cast<float>(e2[i]);
                pnl::PAXES(3, i + 1, p) = static_cast<float>(e3[i]);
            }
            for (int k2 = 0; k2 < 4; ++k2) {
                double u = 0, w = 0;
                for (int i = 0; i < 3; ++i) {
                    u += (v[k2][i] - c[i]) * e1[i];
                    w += (v[k2][i] - c[i]) * e2[i];
                }
                pnl::PNLARR6(k2 + 1, p) = static_cast<float>(u);
                pnl::PNLARR5(k2 + 1, p) = static_cast<float>(w);
            }
        }
}

// The bottom |x| <= 2, |y| <= 1.5 on the bed, in 13 x 10 cells (0.31 x
// 0.3: no cell side on a footprint's side), a point at each cell's middle.
csf::Points bottom() {
    csf::Points S;
    constexpr int NX = 13, NY = 10;
    const double hx = 4.0 / NX, hy = 3.0 / NY;
    const float vn[3] = {0, 0, -1};
    for (int i = 0; i < NX; ++i)
        for (int j = 0; j < NY; ++j) {
            const double x0 = -2 + i * hx, y0 = -1.5 + j * hy;
            const float x[3] = {static_cast<float>(x0 + hx / 2), static_cast<float>(y0 + hy / 2),
                                static_cast<float>(-HBOT)};
            const float cell[8] = {static_cast<float>(x0),      static_cast<float>(y0),
                                   static_cast<float>(x0 + hx), static_cast<float>(y0),
                                   static_cast<float>(x0 + hx), static_cast<float>(y0 + hy),
                                   static_cast<float>(x0),      static_cast<float>(y0 + hy)};
            S.add(x, vn, static_cast<float>(hx * hy), cell);
        }
    return S;
}

TEST_F(CsfBed, PointsKeepTheBedOutsideTheFootprint) {
    const struct {
        const char* what;
        std::vector<std::vector<P2>> loops;  // the footprint's outline (its turn as given)
        std::vector<Rect> parts;             // the footprint as rectangles
    } cases[] = {
        {"the box 2 x 1", {{{-1, -0.5}, {1, -0.5}, {1, 0.5}, {-1, 0.5}}}, {{-1, -0.5, 1, 0.5}}},
        {"the box 2 x 1 turned clockwise", {{{-1, -0.5}, {-1, 0.5}, {1, 0.5}, {1, -0.5}}}, {{-1, -0.5, 1, 0.5}}},
        {"a U open to +y",
         {{{-1, -0.5}, {1, -0.5}, {1, 0.5}, {0.5, 0.5}, {0.5, 0}, {-0.5, 0}, {-0.5, 0.5}, {-1, 0.5}}},
         {{-1, -0.5, -0.5, 0.5}, {0.5, -0.5, 1, 0.5}, {-0.5, -0.5, 0.5, 0}}},
        {"two hulls of one body",
         {{{-1, 0.3}, {1, 0.3}, {1, 0.7}, {-1, 0.7}}, {{-1, -0.7}, {1, -0.7}, {1, -0.3}, {-1, -0.3}}},
         {{-1, 0.3, 1, 0.7}, {-1, -0.7, 1, -0.3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset_modules();
        walls(c.loops);
        std::vector<csf::Foot> feet;
        int ierr = 0;
        CSFFEET(feet, ierr);
        ASSERT_EQ(ierr, 0);
        csf::Points S = bottom();
        CSFBEDCUT(1, feet, S);
        double area = 12, mx = 0, my = 0;
        for (const Rect& r : c.parts) {
            area -= r.area();
            mx -= r.area() * (r.x0 + r.x1) / 2;
            my -= r.area() * (r.y0 + r.y1) / 2;
        }
        double w = 0, wx = 0, wy = 0;
        int under = 0;
        for (int i = 0; i < S.n(); ++i) {
            const double x = S.x[3 * i], y = S.x[3 * i + 1], wi = S.w[i];
            w += wi;
            wx += wi * x;
            wy += wi * y;
            for (const Rect& r : c.parts)
                if (x > r.x0 - 1e-6 && x < r.x1 + 1e-6 && y > r.y0 - 1e-6 && y < r.y1 + 1e-6) ++under;
        }
        EXPECT_NEAR(w, area, 1e-5 * 12) << "weights";
        EXPECT_NEAR(wx, mx, 1e-5 * 12) << "first moment in x";
        EXPECT_NEAR(wy, my, 1e-5 * 12) << "first moment in y";
        EXPECT_EQ(under, 0) << "points under the body";
    }
}

}  // namespace
}  // namespace zorva::test
