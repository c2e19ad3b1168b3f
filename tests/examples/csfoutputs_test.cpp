// The files a control-surface run writes of its surfaces, the low-order
// panels of each (NAME_low.csf, ILOWGDF) and the plot file of all of them
// (GDF_csf.dat, IPLTDAT), take the places of an earlier run's with the
// other outputs, all or none: a run refused after it has read the surfaces
// leaves the earlier ones as they were, and one that succeeds replaces them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/runfolder.hpp"
#include "tests/support/testdir.hpp"

namespace zorva::test {
namespace {

namespace fs = std::filesystem;

class CsfOutputs : public TempDirTest {};

TEST_F(CsfOutputs, ReplacedWithTheOtherOutputs) {
    RunFolder f("c", "boxcsf");
    f.append("box.cfg", "ILOWGDF=1\nIPLTDAT=1\n");
    ASSERT_EQ(f.run(), 0) << f.screen;
    const char* files[] = {"box_low.csf", "box_csf.dat"};
    // The files of the run: the surface's title first, and the first zone
    // of the plot file, the 7 x 4 points of the first flat patch.
    const std::string low = f.text("box_low.csf"), plot = f.text("box_csf.dat");
    ASSERT_EQ(low.rfind("Box 4 x 3 x 1.5 round the box, flat patches\n", 0), 0u) << low;
    ASSERT_EQ(plot.rfind("zone I=     7   J=     4  F=POINT\n", 0), 0u) << plot;
    // FORCE-only runs on the .p2f file of that run from here on.
    std::string force_only = f.text("box.cfg");
    force_only.replace(force_only.find("IPOTEN=1"), 8, "IPOTEN=0");
    const struct {
        const char* what;
        std::function<void()> edit;
        bool refused;
        const char* said;  // on the screen
    } cases[] = {
        {"motions to be read from a .rao file that is not there", [&] { f.append("box.cfg", "IREADRAO=2\n"); },
         true, ".rao can not be opened"},
        {"an output that cannot be replaced",
         [&] {
             fs::remove(f.path("box.9c"));
             fs::create_directory(f.path("box.9c"));
         },
         true, "box.9c"},
        {"a run that succeeds", [] {}, false, " ZORVA run completed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        f.write("box.cfg", force_only);
        fs::remove_all(f.path("box.9c"));
        for (const char* name : files) f.write(name, "earlier\n");
        c.edit();
        std::string screen;
        EXPECT_EQ(run_program(f.dir, screen, "Y\n"), c.refused ? 1 : 0) << screen;
        EXPECT_NE(screen.find(c.said), std::string::npos) << screen;
        EXPECT_TRUE(f.text("box_low.csf") == (c.refused ? "earlier\n" : low)) << "box_low.csf";
        EXPECT_TRUE(f.text("box_csf.dat") == (c.refused ? "earlier\n" : plot)) << "box_csf.dat";
        for (const auto& e : fs::directory_iterator(f.dir))
            EXPECT_EQ(e.path().filename().string().find(".zrvtmp"), std::string::npos) << e.path();
    }
}

}  // namespace
}  // namespace zorva::test
