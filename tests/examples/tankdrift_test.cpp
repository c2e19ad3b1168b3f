// Mean drift of the floating box with an open internal tank, run whole from
// its input files.  The fluid of a closed tank keeps a periodic momentum,
// so it exerts no mean horizontal force on its body: the surge drift by
// pressure integration stays at that of the box without the tank, however
// finely the tank is panelled, and agrees with the momentum drift of the
// same run, which the tank does not enter.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/boxtank.hpp"
#include "tests/support/testdir.hpp"

namespace zorva::test {
namespace {

namespace fs = std::filesystem;

class TankDrift : public TempDirTest {
protected:
    // The surge drift (real part) of the first record of a drift file:
    // period 4 s, heading 0, mode 1.
    static double surge(const fs::path& file) {
        const std::vector<std::string> lines = read_lines(file.string());
        if (lines.empty()) {
            ADD_FAILURE() << "no records in " << file;
            return 0.0;
        }
        std::istringstream in(lines[0]);
        double per = 0, b1 = 0, b2 = 0, mod = 0, pha = 0, re = 0;
        int mode = 0;
        in >> per >> b1 >> b2 >> mode >> mod >> pha >> re;
        EXPECT_EQ(mode, 1) << lines[0];
        EXPECT_DOUBLE_EQ(per, 4.0) << lines[0];
        return re;
    }

    // The box of examples/box at the period 4 s and heading 0, with the
    // source method, both drift options and a tank of panel side H (none
    // for H = 0): its pressure drift F9 and momentum drift F8 in surge.
    void run(double h, double& f9, double& f8) {
        const fs::path d = fs::current_path() / ("h" + std::to_string(static_cast<int>(h * 100)));
        fs::create_directory(d);
        copy_example("box", d);
        std::vector<std::string> pot = read_lines((d / "box.pot").string());
        ASSERT_GE(pot.size(), 11u);
        pot[1] = " 1   ISOR";
        pot[7] = " 1   NPER";
        pot[8] = " 4.  PER (s)";
        pot[9] = " 1   NBETA";
        pot[10] = " 0.  BETA (degrees)";
        std::string text;
        for (const std::string& l : pot) text += l + "\n";
        write_file((d / "box.pot").string(), text);
        std::vector<std::string> frc = read_lines((d / "box.frc").string());
        frc[1] = " 1  1  1  1  0  0  0  1  1    IOPTN(1..9)";
        text.clear();
        for (const std::string& l : frc) text += l + "\n";
        write_file((d / "box.frc").string(), text);
        std::string cfg = read_file((d / "box.cfg").string()) + "ISOLVE = 1\n";
        if (h > 0.0) {
            const BoxTank t = box_with_tank(h);
            write_file((d / "box.gdf").string(), t.gdf);
            cfg += "NPTANK(1) = (" + std::to_string(BOX_PANELS + 1) + " " + std::to_string(BOX_PANELS + t.ntank) +
                   ")\nRHOTANK = 1.0\n";
        }
        write_file((d / "box.cfg").string(), cfg);
        std::string screen;
        ASSERT_EQ(run_program(d, screen), 0) << screen;
        f9 = surge(d / "box.9");
        f8 = surge(d / "box.8");
    }
};

TEST_F(TankDrift, SurgeDriftAsWithoutTheTank) {
    double f9 = 0, f8 = 0;
    run(0.0, f9, f8);
    const double free9 = f9;
    for (const double h : {0.25, 0.1}) {
        SCOPED_TRACE("tank panel side " + std::to_string(h));
        run(h, f9, f8);
        EXPECT_NEAR(f9, free9, 2.0e-4);
        EXPECT_NEAR(f9, f8, 2.0e-5);
    }
}

}  // namespace
}  // namespace zorva::test
