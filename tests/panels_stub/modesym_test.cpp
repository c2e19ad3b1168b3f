// Generalized modes from NEWMODES on bodies with planes of symmetry, run
// whole from the box examples with the test-local routine of this folder:
// a mode that copies a rigid mode has that mode's added mass, damping and
// exciting force, in both methods, as on the whole body; a mode with no
// symmetry class is refused before the solve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include "common/channels.hpp"
#include "main/drivers/mainprog.hpp"
#include "tests/drivers/fixture.hpp"
#include "tests/panels_stub/stubmodes.hpp"

namespace zorva {
namespace {

// The quarter of the higher-order box of examples/hobox (x >= 0, y >= 0):
// its bottom, side and end as flat patches, with spline panels of 0.5.
constexpr const char* HOQUARTER_GDF =
    "Box 2 x 1 x 0.5, quarter\n  1.0  9.80665\n  1  1\n  3  0\n"
    " 0.0 0.0 -0.5  0.0 0.5 -0.5  1.0 0.5 -0.5  1.0 0.0 -0.5\n"
    " 0.0 0.5 0.0  1.0 0.5 0.0  1.0 0.5 -0.5  0.0 0.5 -0.5\n"
    " 1.0 0.5 0.0  1.0 0.0 0.0  1.0 0.0 -0.5  1.0 0.5 -0.5\n";
constexpr const char* HOQUARTER_SPL =
    "Quarter box\n 1 2\n 3 3\n 3 3\n 4 4\n 2 1\n 3 3\n 3 3\n 4 4\n 1 1\n 3 3\n 3 3\n 4 4\n";

enum class Body { BoxQuarter, Box, HoQuarter, HoBox };

// Added mass and damping (period, i, j) and exciting force (period,
// heading, i) of the run's .1 and .2 files; entries the files leave out
// are 0.
struct Coeffs {
    std::map<std::tuple<int, int, int>, double> A, B;
    std::map<std::tuple<int, int, int>, std::complex<double>> F;
    double a(int per, int i, int j) const { return get(A, {per, i, j}); }
    double b(int per, int i, int j) const { return get(B, {per, i, j}); }
    std::complex<double> f(int per, int beta, int i) const {
        auto it = F.find({per, beta, i});
        return it == F.end() ? 0.0 : it->second;
    }
    static double get(const std::map<std::tuple<int, int, int>, double>& m, std::tuple<int, int, int> k) {
        auto it = m.find(k);
        return it == m.end() ? 0.0 : it->second;
    }
};

class ModeSymmetry : public test::DriverTest {
protected:
    static constexpr int PERIODS[] = {4, 6, 8};
    static constexpr int HEADINGS[] = {0, 45};

    void TearDown() override {
        test::stubmodes::POSPART = 0.0f;
        DriverTest::TearDown();
    }

    // Runs the body's example with one generalized mode of the given
    // shape (in place of the outputs of the run before); the program's exit
    // status into STATUS.
    Coeffs run(Body body, int shape, int& status) {
        const bool low = body == Body::BoxQuarter || body == Body::Box;
        const std::string base = body == Body::BoxQuarter ? "boxq" : low ? "box" : "hobox";
        for (const char* e : {".out", ".1", ".2", ".3", ".4", ".hst", ".p2f"}) std::remove((base + e).c_str());
        test::copy_example(body == Body::BoxQuarter ? "boxquarter" : low ? "box" : "hobox");
        if (body == Body::HoQuarter) {
            write_file("hobox.gdf", HOQUARTER_GDF);
            write_file("hobox.spl", HOQUARTER_SPL);
        }
        write_file(base + ".cfg", read_file(base + ".cfg") + "NEWMDS(1) = 1\nIGENMDS(1) = 1\n");
        test::stubmodes::SHAPE = shape;
        chan::reset();
        chan::set_keyboard(&keyboard);
        chan::set_screen(&screen);
        fresh();
        status = MAIN();
        Coeffs c;
        for (const auto& l : read_lines(base + ".1")) {
            std::istringstream in(l);
            double per, a, b;
            int i, j;
            if (in >> per >> i >> j >> a >> b) {
                c.A[{static_cast<int>(std::lround(per)), i, j}] = a;
                c.B[{static_cast<int>(std::lround(per)), i, j}] = b;
            }
        }
        for (const auto& l : read_lines(base + ".2")) {
            std::istringstream in(l);
            double per, beta, mod, pha, re, im;
            int i;
            if (in >> per >> beta >> i >> mod >> pha >> re >> im)
                c.F[{static_cast<int>(std::lround(per)), static_cast<int>(std::lround(beta)), i}] = {re, im};
        }
        return c;
    }
    Coeffs run(Body body, int shape) {
        int status = -1;
        Coeffs c = run(body, shape, status);
        EXPECT_EQ(status, 0) << screen.str();
        return c;
    }
    // Largest added mass, damping or exciting force of a period.
    template <class Map>
    static double largest(const Map& m, int per) {
        double big = 0.0;
        for (const auto& [k, v] : m)
            if (std::get<0>(k) == per) big = std::max(big, static_cast<double>(std::abs(v)));
        return big;
    }
};

// Mode 7 copies rigid mode r: its row and column of the added mass and
// damping are those of r, and its exciting force is r's, at every period
// and heading, with the mode solved in r's symmetry component.
TEST_F(ModeSymmetry, ModeThatCopiesARigidModeHasItsCoefficients) {
    struct Case {
        Body body;
        int r;  // the rigid mode copied: heave, sway, yaw (three classes)
    };
    for (Case c : {Case{Body::BoxQuarter, 3}, Case{Body::BoxQuarter, 2}, Case{Body::BoxQuarter, 6},
                   Case{Body::HoQuarter, 3}, Case{Body::HoQuarter, 2}, Case{Body::HoQuarter, 6}}) {
        const bool low = c.body == Body::BoxQuarter;
        SCOPED_TRACE(std::string(low ? "low order" : "higher order") + ", copy of mode " + std::to_string(c.r));
        const Coeffs k = run(c.body, c.r);
        ASSERT_GT(k.a(4, c.r, c.r), 0.01);
        for (int per : PERIODS) {
            const double ta = 1e-4 * largest(k.A, per), tb = 1e-4 * largest(k.B, per), tf = 1e-4 * largest(k.F, per);
            EXPECT_NEAR(k.a(per, 7, 7), k.a(per, c.r, c.r), ta) << per;
            EXPECT_NEAR(k.b(per, 7, 7), k.b(per, c.r, c.r), tb) << per;
            for (int j = 1; j <= 6; ++j) {
                EXPECT_NEAR(k.a(per, 7, j), k.a(per, c.r, j), ta) << per << " " << j;
                EXPECT_NEAR(k.a(per, j, 7), k.a(per, j, c.r), ta) << per << " " << j;
                EXPECT_NEAR(k.b(per, 7, j), k.b(per, c.r, j), tb) << per << " " << j;
            }
            for (int beta : HEADINGS) EXPECT_LE(std::abs(k.f(per, beta, 7) - k.f(per, beta, c.r)), tf) << per;
        }
    }
}

// The quarter body gives the whole body's coefficients of the mode: the
// same panels in low order (to rounding), in higher order the quarter's own
// spline panels of the same size (to discretisation).
TEST_F(ModeSymmetry, QuarterBodyAgreesWithWholeBody) {
    struct Case {
        Body quarter, whole;
        double tol;  // of the period's largest value
    };
    for (Case c : {Case{Body::BoxQuarter, Body::Box, 1e-4}, Case{Body::HoQuarter, Body::HoBox, 5e-3}}) {
        const Coeffs q = run(c.quarter, 3), w = run(c.whole, 3);
        for (int per : PERIODS) {
            const double ta = c.tol * largest(w.A, per), tb = c.tol * largest(w.B, per), tf = c.tol * largest(w.F, per);
            for (int j : {3, 5, 7}) {
                EXPECT_NEAR(q.a(per, 7, j), w.a(per, 7, j), ta) << per << " " << j;
                EXPECT_NEAR(q.b(per, 7, j), w.b(per, 7, j), tb) << per << " " << j;
            }
            // The whole body has no coupling with sway, roll and yaw, nor
            // with surge for a heave mode; the quarter solves none.
            for (int j : {1, 2, 4, 6}) EXPECT_NEAR(w.a(per, 7, j), 0.0, ta) << per << " " << j;
            for (int beta : HEADINGS) EXPECT_LE(std::abs(q.f(per, beta, 7) - w.f(per, beta, 7)), tf) << per;
        }
    }
}

// A mode of no symmetry class (surge plus heave: neither even nor odd about
// x = 0) stops the run before the solve, naming the body and the mode.
TEST_F(ModeSymmetry, ModeOfNoClassIsRefused) {
    const std::string head =
        " Error: generalized mode 1 (mode 7) of body N=1 from NEWMODES fits no symmetry class: its normal velocity "
        "is neither even nor odd about the plane x = 0 (ISX=1)";
    struct Case {
        Body body;
        const char* base;
        std::string remedy;
    };
    for (const Case& c :
         {Case{Body::BoxQuarter, "boxq",
               " Run the whole body without planes of symmetry, or give the mode's class in the ISYM record of a "
               ".mod file (IGENMDS=0)"},
          Case{Body::HoQuarter, "hobox", " Run the whole body without planes of symmetry"}}) {
        SCOPED_TRACE(c.base);
        int status = -1;
        run(c.body, -1, status);
        EXPECT_EQ(status, 1);
        const std::string log = read_file("errorp.log");
        EXPECT_NE(log.find(head + "\n\n" + c.remedy + "\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("Period"), std::string::npos);
        EXPECT_FALSE(chan::exists(std::string(c.base) + ".p2f"));
    }
}

// A mode whose values the routine looks up by panel number (1 + IPOS,
// whatever the point) looks even at the images of the points when they
// carry the panel number of their own panel; at the image, a second panel
// number gives another value, and the mode is refused before the solve.
TEST_F(ModeSymmetry, ModeLookedUpByPanelNumberIsRefused) {
    struct Case {
        Body body;
        const char* base;
        const char* pos;  // what IPOS numbers
        std::string remedy;
    };
    for (const Case& c :
         {Case{Body::BoxQuarter, "boxq", "panel",
               " Run the whole body without planes of symmetry, or give the mode's class in the ISYM record of a "
               ".mod file (IGENMDS=0)"},
          Case{Body::HoQuarter, "hobox", "patch", " Run the whole body without planes of symmetry"}}) {
        SCOPED_TRACE(c.base);
        const std::string pos = c.pos;
        test::stubmodes::POSPART = 1.0f;
        int status = -1;
        run(c.body, -2, status);
        EXPECT_EQ(status, 1);
        const std::string log = read_file("errorp.log");
        EXPECT_NE(log.find(" Error: generalized mode 1 (mode 7) of body N=1 from NEWMODES depends on the " + pos +
                           " number: at the mirror image of a point it gives different normal velocities for "
                           "different " + pos + " numbers (IPOS), so its parity about the planes x = 0 (ISX=1) and "
                           "y = 0 (ISY=1) cannot be found\n\n" + c.remedy + "\n"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("Period"), std::string::npos);
        EXPECT_FALSE(chan::exists(std::string(c.base) + ".p2f"));
    }
}

}  // namespace
}  // namespace zorva
