// The box of examples/box (2 x 1 x 0.5, 80 panels) with an open internal
// tank after its panels: the tank x -0.5 to 0.5, y -0.25 to 0.25, z -0.4 up
// to its free surface at -0.1, panels of side about H.  Its panels run as a
// tank's should (vertices anticlockwise seen from the tank fluid, normals
// out of it) or, with REVERSED, the other way round.  Panels lying on the
// free surface start with those two vertices, as the hull's do.
#pragma once

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/testdir.hpp"

namespace zorva::test {

inline constexpr int BOX_PANELS = 80;

// Number of tank panels and the geometry file text.
struct BoxTank {
    int ntank = 0;
    std::string gdf;
};

inline BoxTank box_with_tank(double h, bool reversed = false) {
    using P = std::array<double, 3>;
    using Q = std::array<P, 4>;
    const double x0 = -0.5, x1 = 0.5, y0 = -0.25, y1 = 0.25, zb = -0.4, zt = -0.1;
    const int nx = static_cast<int>(std::lround((x1 - x0) / h)), ny = static_cast<int>(std::lround((y1 - y0) / h));
    const int nz = std::max(1, static_cast<int>(std::lround((zt - zb) / h)));
    auto at = [](double a, double b, int n, int i) { return a + (b - a) * i / n; };
    std::vector<Q> tank;
    // The quadrilateral with its normal ((P1+P2-P3-P4) x (P1+P4-P2-P3)) along OUT.
    auto add = [&](Q q, P out) {
        if (reversed)
            for (double& c : out) c = -c;
        P a, b;
        for (int k = 0; k < 3; ++k) {
            a[static_cast<std::size_t>(k)] = q[0][k] + q[1][k] - q[2][k] - q[3][k];
            b[static_cast<std::size_t>(k)] = q[0][k] + q[3][k] - q[1][k] - q[2][k];
        }
        const P n = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        if (n[0] * out[0] + n[1] * out[1] + n[2] * out[2] < 0) q = {q[0], q[3], q[2], q[1]};
        for (int r = 0; r < 4; ++r) {
            const Q s = {q[static_cast<std::size_t>(r)], q[static_cast<std::size_t>((r + 1) % 4)],
                         q[static_cast<std::size_t>((r + 2) % 4)], q[static_cast<std::size_t>((r + 3) % 4)]};
            if (std::fabs(s[0][2] - zt) < 1e-12 && std::fabs(s[1][2] - zt) < 1e-12) {
                q = s;
                break;
            }
        }
        tank.push_back(q);
    };
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            const double xa = at(x0, x1, nx, i), xb = at(x0, x1, nx, i + 1);
            const double ya = at(y0, y1, ny, j), yb = at(y0, y1, ny, j + 1);
            add({P{xa, ya, zb}, P{xa, yb, zb}, P{xb, yb, zb}, P{xb, ya, zb}}, {0, 0, -1});
        }
    for (const double y : {y1, y0})
        for (int i = 0; i < nx; ++i)
            for (int k = 0; k < nz; ++k) {
                const double xa = at(x0, x1, nx, i), xb = at(x0, x1, nx, i + 1);
                const double za = at(zb, zt, nz, k), zc = at(zb, zt, nz, k + 1);
                add({P{xa, y, za}, P{xb, y, za}, P{xb, y, zc}, P{xa, y, zc}}, {0, y > 0 ? 1.0 : -1.0, 0});
            }
    for (const double x : {x1, x0})
        for (int j = 0; j < ny; ++j)
            for (int k = 0; k < nz; ++k) {
                const double ya = at(y0, y1, ny, j), yb = at(y0, y1, ny, j + 1);
                const double za = at(zb, zt, nz, k), zc = at(zb, zt, nz, k + 1);
                add({P{x, ya, za}, P{x, yb, za}, P{x, yb, zc}, P{x, ya, zc}}, {x > 0 ? 1.0 : -1.0, 0, 0});
            }

    // The example's file with the panel count raised and the tank appended.
    std::ifstream in(source_path("examples/box/box.gdf"));
    BoxTank out;
    out.ntank = static_cast<int>(tank.size());
    std::string line;
    for (int i = 0; std::getline(in, line); ++i)
        out.gdf += (i == 3 ? "  " + std::to_string(BOX_PANELS + out.ntank) + "      NPAN" : line) + "\n";
    char buf[64];
    for (const Q& q : tank) {
        for (const P& p : q)
            for (double c : p) {
                std::snprintf(buf, sizeof buf, " %.6f", c);
                out.gdf += buf;
            }
        out.gdf += "\n";
    }
    return out;
}

}  // namespace zorva::test
