// A floating vertical cylinder with a vertical moonpool through its axis,
// as the text of a low-order geometry file: outer radius R, moonpool radius
// r, draft T; NTH panels around, NWALL rows on each wall and NBOT annular
// rings on the bottom (NTH x (2 NWALL + NBOT) panels; the defaults give
// 672).  Each panel's vertices run anticlockwise seen from the water.
// PATCHES: the same quadrilaterals as the flat patches of a higher-order
// file (the count line then gives IGDEF 0 too).  QUARTER: only the quarter
// x, y >= 0 (NTH / 4 panels around), given with ISX = ISY = 1.
#pragma once

#include <cmath>
#include <sstream>
#include <string>

namespace zorva::test {

inline std::string moonpool_gdf(double R = 1.0, double r = 0.3, double T = 1.0, int NTH = 32, int NWALL = 8,
                                int NBOT = 5, bool PATCHES = false, bool QUARTER = false) {
    const double pi = std::acos(-1.0);
    std::ostringstream o;
    o.precision(9);
    const int NAROUND = QUARTER ? NTH / 4 : NTH;
    o << "Cylinder R " << R << " draft " << T << " with a moonpool of radius " << r << "\n1.0 9.80665\n"
      << (QUARTER ? "1 1\n" : "0 0\n") << NAROUND * (2 * NWALL + NBOT) << (PATCHES ? " 0\n" : "\n");
    auto pt = [&](double rad, int j, double z) {
        const double a = 2.0 * pi * j / NTH;
        o << ' ' << rad * std::cos(a) << ' ' << rad * std::sin(a) << ' ' << z;
    };
    for (int j = 0; j < NAROUND; ++j) {
        for (int i = 0; i < NWALL; ++i) {
            const double z0 = -T * i / NWALL, z1 = -T * (i + 1) / NWALL;
            // Outer wall, seen from outside.
            pt(R, j, z0), pt(R, j, z1), pt(R, j + 1, z1), pt(R, j + 1, z0);
            o << '\n';
            // Moonpool wall, seen from the moonpool's axis.
            pt(r, j, z0), pt(r, j + 1, z0), pt(r, j + 1, z1), pt(r, j, z1);
            o << '\n';
        }
        // Bottom rings, seen from below.
        for (int k = 0; k < NBOT; ++k) {
            const double r0 = r + (R - r) * k / NBOT, r1 = r + (R - r) * (k + 1) / NBOT;
            pt(r0, j, -T), pt(r0, j + 1, -T), pt(r1, j + 1, -T), pt(r1, j, -T);
            o << '\n';
        }
    }
    return o.str();
}

}  // namespace zorva::test
