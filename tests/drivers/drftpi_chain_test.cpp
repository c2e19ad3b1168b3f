// The mean drift by pressure integration against the drift by momentum
// conservation, both from the potentials and velocities of the real POTEN
// stage (source method) on faceted hemispheres of two panel sizes, the body
// held and floating freely, a few headings.  The floating body's drift is
// small (its motions nearly cancel the waves' reflection) and the sum of
// large terms of opposite sign in the pressure integration (waterline,
// motion, rotation, velocity squared), so it shows any fault of a single
// term or of the body velocities at once.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "main/drivers/drivers.hpp"
#include "tests/drivers/fixture.hpp"
#include "tests/force/refsolver.hpp"
#include "tests/support/panelsets.hpp"

namespace zorva {
namespace {

using test::DriverTest;
using test::drift_records;

constexpr int HEADINGS[] = {0, 30, 90};

// Drift along the waves per heading: momentum and pressure integration.
struct Along {
    double mom, pi;
};

class DriftChain : public DriverTest {
protected:
    // POTEN on a hemisphere of radius 1 with nt panels from the bottom to
    // the waterline, then two FORCE runs on its .p2f file: the body held
    // (first) and floating freely (centre of gravity 0.5 below the
    // waterline, radii of gyration 0.6).  Symmetric about every vertical
    // plane through its axis, the body has no drift across the waves and
    // no yaw moment.
    std::array<std::map<int, Along>, 2> drift(int nt) {
        const double nu = 0.6, per = 2.0 * M_PI / std::sqrt(nu * 9.80665);
        std::ostringstream pot;
        pot.precision(9);
        pot << "Drift test\n0\n0. 0. 0. 0. 0.\n0 0 0\n1 1\n1 1 1 1 1 1\n1\n" << per << "\n3\n";
        for (int b : HEADINGS) pot << b << ' ';
        pot << '\n';
        const std::string gdf = test::gdf_of(test::hemisphere(1.0, nt, 4 * nt));
        fresh();
        std::remove("run.p2f");
        config("ISOR = 1\nISOLVE = 1\n", pot.str(), gdf);
        poten_file();
        std::array<std::map<int, Along>, 2> out;
        for (int m = 0; m < 2; ++m) {
            const auto [mom, pi] = force(pot.str(), gdf,
                                         std::string("Force control of the drift test\n 0 0 0 ") + (m == 0 ? "0" : "1") +
                                             " 0 0 0 1 1\n-0.5\n0.6 0 0  0 0.6 0  0 0 0.6\n0\n0\n");
            EXPECT_EQ(mom.size(), 9u);
            EXPECT_EQ(pi.size(), 27u);
            if (mom.size() != 9u || pi.size() != 27u) return out;
            for (int b : HEADINGS) {
                const double br = b * M_PI / 180.0, c = std::cos(br), s = std::sin(br);
                const double fx = mom.at({b, 1}).real(), fy = mom.at({b, 2}).real();
                const double px = pi.at({b, 1}).real(), py = pi.at({b, 2}).real();
                out[static_cast<std::size_t>(m)][b] = {fx * c + fy * s, px * c + py * s};
                EXPECT_NEAR(-fx * s + fy * c, 0.0, 1e-5) << b;
                EXPECT_NEAR(-px * s + py * c, 0.0, 1e-5) << b;
                EXPECT_NEAR(pi.at({b, 6}).real(), 0.0, 1e-5) << b;
            }
        }
        return out;
    }
    // A FORCE run on the .p2f file of the last POTEN run, with the force
    // control file `frc`: the records of .8 and .9.
    std::array<std::map<std::pair<int, int>, std::complex<double>>, 2> force(const std::string& pot,
                                                                              const std::string& gdf,
                                                                              const std::string& frc) {
        fresh();
        std::remove("run.out");
        config("ISOR = 1\nISOLVE = 1\nIPOTEN = 0\n", pot, gdf);
        write_file("run.frc", frc);
        int ierr = -1;
        FORCERUN(ierr);
        EXPECT_EQ(ierr, 0);
        chan::close(1);
        std::array<std::map<std::pair<int, int>, std::complex<double>>, 2> out = {
            drift_records(read_lines("run.8")), drift_records(read_lines("run.9"))};
        chan::reset();
        chan::set_keyboard(&keyboard);
        chan::set_screen(&screen);
        return out;
    }
};

TEST_F(DriftChain, PressureIntegrationAgainstMomentumHeldAndFloating) {
    const int NT[2] = {9, 12};  // 324 and 576 panels
    std::array<std::map<int, Along>, 2> held, floating;
    for (int m = 0; m < 2; ++m) {
        SCOPED_TRACE(NT[m]);
        const auto r = drift(NT[m]);
        held[static_cast<std::size_t>(m)] = r[0];
        floating[static_cast<std::size_t>(m)] = r[1];
    }
    for (int b : HEADINGS) {
        SCOPED_TRACE(b);
        const Along h0 = held[0][b], h1 = held[1][b], f0 = floating[0][b], f1 = floating[1][b];
        // Held: the pressure integration approaches the momentum drift as
        // the panels shrink (the waterline elevation is taken half a panel
        // below the waterline, an error of the order of the panel size).
        EXPECT_NEAR(h1.pi / h1.mom, 1.0, 0.15);
        EXPECT_LT(std::fabs(h1.pi - h1.mom), 0.85 * std::fabs(h0.pi - h0.mom));
        // Floating without damping: no energy is absorbed, so the momentum
        // drift is positive (the radiated and scattered waves carry the
        // momentum of the reflected energy), about a hundredth of the held
        // body's; the pressure integration agrees within a few percent on
        // the finer panels, and the gap shrinks with the panel size.
        EXPECT_GT(f1.mom, 0.0);
        EXPECT_LT(f1.mom, 0.02 * h1.mom);
        EXPECT_NEAR(f1.pi, f1.mom, 0.05 * f1.mom);
        EXPECT_LT(std::fabs(f1.pi - f1.mom), 0.6 * std::fabs(f0.pi - f0.mom));
    }
}

// A floating barge 4 x 2 x 1 in water 5 deep, head seas, at 2.7 s where it
// heaves and pitches strongly, its bottom edges and vertical corners rounded
// to 0.25 (quarter meshes, square panels of 0.25 and 0.125).  Its pitch
// moves the hull through the water ((alpha x r).n is not 0, as it is on a
// hemisphere), so every rotation term of the pressure integration counts;
// with no sharp edge the pressure integration approaches the momentum drift
// at first order in the panel size, as on a held body.  (On the same barge
// with sharp edges the gap shrinks only by a third for each halving: the
// flow round the edges is singular.)
TEST_F(DriftChain, RoundedBargeFloatingApproachesMomentumDrift) {
    const double per = 2.7;
    std::ostringstream pot;
    pot << "Rounded barge\n0\n5.0 0. 0. 0. 0.\n0 0 0\n1 1\n1 1 1 1 1 1\n1\n" << per << "\n1\n0.\n";
    const std::string frc = "Force control of the barge\n 0 0 0 1 0 0 0 1 1\n-0.5\n0.7 0 0  0 1 0  0 0 1\n0\n0\n";
    double gap[2] = {0.0, 0.0};
    for (int m = 0; m < 2; ++m) {
        const std::string gdf = test::gdf_text(test::rounded_box_panels(4.0, 2.0, 1.0, 0.25, 0.25 / (1 << m)), 1, 1);
        fresh();
        std::remove("run.p2f");
        config("ISOR = 1\nISOLVE = 1\n", pot.str(), gdf);
        poten_file();
        const auto [mom, pi] = force(pot.str(), gdf, frc);
        ASSERT_EQ(mom.count({0, 1}), 1u);
        ASSERT_EQ(pi.count({0, 1}), 1u);
        const double fm = mom.at({0, 1}).real(), fp = pi.at({0, 1}).real();
        EXPECT_GT(fm, 0.3) << m;  // near the peak of the drift
        gap[m] = fp / fm - 1.0;
    }
    EXPECT_LT(std::fabs(gap[1]), 0.2);
    EXPECT_LT(std::fabs(gap[1]), 0.6 * std::fabs(gap[0]));
}

}  // namespace
}  // namespace zorva
