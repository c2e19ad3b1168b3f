// Mode velocities from the user routine NEWMODES, with the test-local
// routine of this folder: it fails at a chosen panel, so that every call's
// status is seen to be tested.
#include <gtest/gtest.h>

#include "geometry/model.hpp"
#include "main/config.hpp"
#include "panels/geom.hpp"
#include "panels/geomdata.hpp"
#include "panels/paneldata.hpp"
#include "tests/panels_stub/stubmodes.hpp"
#include "tests/support/panelsets.hpp"
#include "tests/support/testdir.hpp"

namespace zorva {
namespace {

using namespace test::stubmodes;

class NewmdvelTest : public test::TempDirTest {};

TEST_F(NewmdvelTest, EveryCallIsChecked) {
    struct Case {
        int failpos, ierr, calls;
        float c77;  // sum of the panel areas before the failure
    };
    for (Case c : {Case{0, 0, 81, 5.0f}, Case{3, 3, 4, 0.125f}, Case{80, 3, 81, 4.9375f}}) {
        test::Body b{test::box_panels(2, 1, 0.5, 0.25)};
        b.newmds = 1;
        b.igenmds = 1;
        test::setup_run({b});
        SHAPE = 0;
        FAILPOS = c.failpos;
        CALLS = 0;
        int ierr = 0;
        GEOMSTAT(model::NEQN, 0, ierr);
        EXPECT_EQ(ierr, c.ierr) << c.failpos;
        EXPECT_EQ(CALLS, c.calls) << c.failpos;
        EXPECT_NEAR(pnl::CHYD(7, 7), c.c77, 1e-5f) << c.failpos;
    }
}

}  // namespace
}  // namespace zorva
