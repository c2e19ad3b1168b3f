// The parity of a generalized mode from NEWMODES under a plane of symmetry,
// at two points of a body with two panels, with the test-local routine of
// this folder: a mode 1 + a x + b IPOS against the 1.E-4 tolerance of its
// largest value, on each side of it, for a part a odd in x and for a part
// b that depends on the panel number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/model.hpp"
#include "main/config.hpp"
#include "panels/geom.hpp"
#include "tests/panels_stub/stubmodes.hpp"
#include "tests/support/panelsets.hpp"
#include "tests/support/testdir.hpp"

namespace zorva {
namespace {

using namespace test::stubmodes;

class GenmdsymTest : public test::TempDirTest {
protected:
    void TearDown() override {
        SHAPE = 0;
        ODDPART = POSPART = 0.0f;
        TempDirTest::TearDown();
    }
};

// Points at x = 1 (panel 1) and x = 0.5 (panel 2), plane x = 0 in use.
// Values by hand, with v = 1 + a x + b IPOS:
// - odd part a: at x = 1 the point and its image give 1 + a + b and
//   1 - a + b, an even departure 2a against 1.E-4 (1 + a + b);
// - panel part b: the image of each point with the other panel number
//   changes v by b, against 1.E-4 (1 + 2b).
// Each pair of rows sits at 0.8 and 1.25 times the tolerance.
TEST_F(GenmdsymTest, SmallPartOfOtherParityOrOfPanelNumberAgainstTolerance) {
    struct Case {
        float a, b;
        int ierr, imode;    // IMODE(7) after the call (1 as set up when refused)
        const char* words;  // of the refusal, "" none
    };
    const Case cases[] = {
        {4.0e-5f, 0.0f, 0, 3, ""},
        {6.25e-5f, 0.0f, 1, 1, "fits no symmetry class: its normal velocity is neither even nor odd about the plane "
                               "x = 0 (ISX=1)"},
        {0.0f, 8.0e-5f, 0, 3, ""},
        {0.0f, 1.25e-4f, 1, 1, "depends on the @ number: at the mirror image of a point it gives different normal "
                               "velocities for different @ numbers (IPOS), so its parity about the plane x = 0 (ISX=1) "
                               "cannot be found"},
    };
    const std::vector<ModePoint> pts = {{{1.0f, 0.5f, -0.25f}, {0.0f, 0.0f, 1.0f}, 1},
                                        {{0.5f, 0.25f, -0.5f}, {0.6f, 0.0f, 0.8f}, 2}};
    const float xo[3] = {0.0f, 0.0f, 0.0f};
    for (int lowhi : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE("ILOWHI " + std::to_string(lowhi) + ", a " + std::to_string(c.a) + ", b " +
                         std::to_string(c.b));
            test::Body body{test::box_panels(2, 1, 0.5, 0.5, true)};
            body.newmds = 1;
            body.igenmds = 1;
            test::setup_run({body}, 1, 0);
            cfg::ILOWHI = lowhi;
            SHAPE = -2;
            ODDPART = c.a;
            POSPART = c.b;
            screen.str("");
            int ierr = -1;
            EXPECT_FALSE(GENMDSYM(1, pts, xo, 2, ierr));
            EXPECT_EQ(ierr, c.ierr);
            EXPECT_EQ(model::IMODE(7), c.imode);
            std::string words = c.words;
            for (std::size_t at; (at = words.find('@')) != std::string::npos;)
                words.replace(at, 1, lowhi == 0 ? "panel" : "patch");
            if (words.empty())
                EXPECT_EQ(screen.str(), "");
            else
                EXPECT_NE(screen.str().find("Error: generalized mode 1 (mode 7) of body N=1 from NEWMODES " + words),
                          std::string::npos)
                    << screen.str();
        }
    }
}

}  // namespace
}  // namespace zorva
