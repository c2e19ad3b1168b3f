// The fixture of a control-surface read: one body (geometry file box.gdf)
// at the origin, of unit length, in water of infinite depth, one heading, no
// planes of symmetry and ICTRSURF 1, in a fresh working folder with the
// program's modules and the channel table reset before and after each test.
// read writes TEXT as box.csf and reads it with RDCSF.
#pragma once

#include <string>

#include "common/channels.hpp"
#include "ctrlsurf/ctrlsurf.hpp"
#include "geometry/model.hpp"
#include "main/config.hpp"
#include "main/fnames.hpp"
#include "main/symmetry.hpp"
#include "p2f/forcedata.hpp"
#include "tests/support/modules.hpp"
#include "tests/support/testdir.hpp"

namespace zorva::test {

class CsfFixture : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        reset_modules();
        cfg::NBODY = 1;
        cfg::XBODY.allocate(4, 1);
        fnames::GDFNAME.allocate(1);
        fnames::GDFNAME(1) = "box.gdf";
        model::IS.allocate(2, 1);
        model::CSPHIB.allocate(2, 1);
        model::CSPHIB(1, 1) = 1.0f;
        model::ULEN.allocate(1);
        model::ULEN(1) = 1.0f;
        model::ULENI = 1.0f;
        model::HBOT = -1.0f;
        frc::NBETAF = 1;
        sym::NSYMF = sym::NSYMC = 1;
        cfg::ICTRSURF = 1;
    }
    void TearDown() override {
        chan::reset();
        reset_modules();
        TempDirTest::TearDown();
    }
    // The status of RDCSF on TEXT as box.csf.
    int read(const std::string& text) {
        write_file("box.csf", text);
        int ierr = -1;
        RDCSF(ierr);
        return ierr;
    }
};

}  // namespace zorva::test
