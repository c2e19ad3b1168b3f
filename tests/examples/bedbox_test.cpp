// The higher-order box standing on the sea bed with its bottom patch runs
// as the low-order box on the bed does: the bottom's image in the bed lies
// on the bottom itself.  Its results are held to two routes that do not
// share its bottom: the same box without its bottom (the bottom adds
// nothing to surge: its normal has no x part, and the dipoles of a patch
// flat on the bed cancel with their images), and the low-order box of
// panels 0.125 on the bed, a second discretisation of the same body.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/panelsets.hpp"
#include "tests/support/runfolder.hpp"
#include "tests/support/testdir.hpp"

namespace zorva::test {
namespace {

using Key = std::vector<double>;

class BedBoxTest : public TempDirTest {};

// Keeps the rows whose mode indices (the keys from place FROM on) are all
// in MODES.
std::function<bool(const Key&)> modes_in(std::vector<int> modes, std::size_t from) {
    return [modes, from](const Key& k) {
        for (std::size_t i = from; i < k.size(); ++i)
            if (std::find(modes.begin(), modes.end(), static_cast<int>(k[i])) == modes.end()) return false;
        return true;
    };
}

// A figure: printed, and held to its tolerance.
void figure(const std::string& what, double worst, double tol) {
    std::cout << "  " << what << ": " << worst << " (allowed " << tol << ")\n";
    EXPECT_LE(worst, tol) << what;
}

NumericFile numeric(const RunFolder& f, const std::string& file) {
    return read_numeric(f.path(file), numeric_keys(f.path(file)));
}

TEST_F(BedBoxTest, HigherOrderBoxWithItsBottomOnTheBed) {
    const std::string bed = " 0.5  0. 0. 0. 0.   HBOT  XBODY YBODY ZBODY PHIBODY";
    RunFolder full("full", "hobox"), open("open", "hobox"), low("low", "box");
    for (RunFolder* f : {&full, &open}) f->replace_line("hobox.pot", "0.0  0. 0. 0. 0.", bed);
    low.replace_line("box.pot", "0.0  0. 0. 0. 0.", bed);
    low.write("box.gdf", gdf_text(box_panels(2, 1, 0.5, 0.125)));
    // Without the bottom patch (the first).
    {
        std::vector<std::string> gdf, spl;
        std::string t = open.text("hobox.gdf"), s = open.text("hobox.spl");
        std::size_t a = 0;
        for (std::size_t b; (b = t.find('\n', a)) != std::string::npos; a = b + 1) gdf.push_back(t.substr(a, b - a));
        a = 0;
        for (std::size_t b; (b = s.find('\n', a)) != std::string::npos; a = b + 1) spl.push_back(s.substr(a, b - a));
        gdf[3] = "4 0";
        gdf.erase(gdf.begin() + 4);
        spl.erase(spl.begin() + 1, spl.begin() + 5);
        t.clear();
        s.clear();
        for (const auto& l : gdf) t += l + "\n";
        for (const auto& l : spl) s += l + "\n";
        open.write("hobox.gdf", t);
        open.write("hobox.spl", s);
    }
    for (RunFolder* f : {&full, &open, &low}) {
        const int rc = f->run();
        ASSERT_EQ(rc, 0) << f->dir.filename() << "\n" << f->screen;
        EXPECT_EQ(f->screen.find("Error"), std::string::npos) << f->screen;
    }

    // Surge: added mass and damping (keys period, i, j), exciting force
    // (period, heading, mode; real and imaginary parts).
    const auto surge1 = modes_in({1}, 1), surge2 = modes_in({1}, 2);
    for (int col : {0, 1})
        figure("surge .1 column " + std::to_string(col) + " without the bottom",
               worst_difference(numeric(full, "hobox.1"), numeric(open, "hobox.1"), {col}, surge1), 1e-4);
    figure("surge .2 without the bottom",
           worst_difference(numeric(full, "hobox.2"), numeric(open, "hobox.2"), {2, 3}, surge2), 1e-4);

    // Surge, heave and pitch against the low-order box: the diagonal added
    // mass and damping, the exciting forces.
    const auto diag = [](const Key& k) { return k[1] == k[2] && (k[1] == 1 || k[1] == 3 || k[1] == 5); };
    const double tol = 0.04;
    for (int col : {0, 1})
        figure(".1 column " + std::to_string(col) + " against the low-order box",
               worst_difference(numeric(full, "hobox.1"), numeric(low, "box.1"), {col}, diag), tol);
    figure(".2 against the low-order box",
           worst_difference(numeric(full, "hobox.2"), numeric(low, "box.2"), {2, 3}, modes_in({1, 3, 5}, 2)), tol);
}

}  // namespace
}  // namespace zorva::test
