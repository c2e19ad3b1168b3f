// Whole runs of examples brought to the sea bed: a body reaching below the
// bed, and a body standing on it without its bottom with its panels or
// patches the wrong way round (with and without the interior free surface
// of IRR=3, judged then before that surface is panelled), are refused
// before the solve with no .p2f; the same body in order runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/runfolder.hpp"
#include "tests/support/testdir.hpp"

namespace zorva::test {
namespace {

// A geometry file of four-vertex lines (LINES) without its panels or
// patches that lie wholly at the height Z, the rest with their vertices
// in the order 1, 4, 3, 2 when REVERSE; the count on line 4 follows.
std::string gdf_without(const std::vector<std::string>& lines, const std::string& z, bool reverse) {
    std::vector<std::string> keep;
    for (std::size_t i = 4; i < lines.size(); ++i) {
        std::istringstream in(lines[i]);
        std::vector<std::string> v;
        for (std::string w; in >> w;) v.push_back(w);
        if (v.size() != 12) continue;
        if (v[2] == z && v[5] == z && v[8] == z && v[11] == z) continue;
        std::string line;
        for (int k : reverse ? std::vector<int>{0, 3, 2, 1} : std::vector<int>{0, 1, 2, 3})
            for (int c = 0; c < 3; ++c) line += ' ' + v[static_cast<std::size_t>(3 * k + c)];
        keep.push_back(line);
    }
    std::istringstream count(lines[3]);
    std::string first, rest;
    count >> first;
    std::getline(count, rest);
    std::string text = lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n " + std::to_string(keep.size()) + rest + "\n";
    for (const auto& l : keep) text += l + "\n";
    return text;
}

// The box's geometry file (LINES) with a lid of IRR=1: its bottom panels
// (at the height Z) lifted to z = 0 with their vertices in the order 1, 4,
// 3, 2, anticlockwise seen from above.
std::string gdf_with_lid(const std::vector<std::string>& lines, const std::string& z) {
    std::vector<std::string> lid;
    for (std::size_t i = 4; i < lines.size(); ++i) {
        std::istringstream in(lines[i]);
        std::vector<std::string> v;
        for (std::string w; in >> w;) v.push_back(w);
        if (v.size() != 12 || v[2] != z || v[5] != z || v[8] != z || v[11] != z) continue;
        std::string line;
        for (int k : {0, 3, 2, 1}) line += ' ' + v[static_cast<std::size_t>(3 * k)] + ' ' + v[static_cast<std::size_t>(3 * k + 1)] + " 0.0";
        lid.push_back(line);
    }
    std::istringstream count(lines[3]);
    long n = 0;
    count >> n;
    std::string text = lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n " + std::to_string(n + static_cast<long>(lid.size())) + "\n";
    for (std::size_t i = 4; i < lines.size(); ++i) text += lines[i] + "\n";
    for (const auto& l : lid) text += l + "\n";
    return text;
}

class SeaBedRuns : public TempDirTest {};

TEST_F(SeaBedRuns, RefusedBeforeTheSolve) {
    const std::string box = read_file(source_path("examples/box/box.gdf"));
    const std::string hobox = read_file(source_path("examples/hobox/hobox.gdf"));
    auto lines = [](const std::string& t) {
        std::vector<std::string> v;
        std::istringstream in(t);
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    };
    // The spline control file of hobox without the group of its bottom
    // patch, the first.
    std::string spl;
    {
        const auto l = lines(read_file(source_path("examples/hobox/hobox.spl")));
        for (std::size_t i = 0; i < l.size(); ++i)
            if (i == 0 || i > 4) spl += l[i] + "\n";
    }
    const std::string reversed =
        "its volumes (VOLX,VOLY) = (-1, -1) are negative (VOLZ, which leaves out the sea bed that closes the body, is "
        "not judged): the vertex order of its panels is reversed";
    struct {
        const char* name;
        const char* example;
        const char* stem;  // of the example's files
        std::string gdf;   // the new geometry file ("" kept)
        int irr;
        const char* hbot;
        std::string refusal;  // empty: the run goes through
    } cases[] = {
        // The pole of the hemisphere of radius 1, 0.03 below the bed.
        {"hemisphere in water 0.97 deep", "hemisphere", "hemi", "", 0, "0.97",
         "Error in GDF file hemi.gdf, body 1, panel 49: its vertex 2 lies 0.03 below the sea bed (depth HBOT = 0.97 "
         "in POT file hemi.pot)"},
        {"bottomless box reversed on the bed", "box", "box", gdf_without(lines(box), "-0.500000", true), 0, "0.5",
         "Error in GDF file box.gdf, body 1: " + reversed},
        {"bottomless box reversed on the bed, IRR=3", "box", "box", gdf_without(lines(box), "-0.500000", true), 3,
         "0.5", "Error in GDF file box.gdf, body 1: " + reversed},
        {"bottomless box on the bed, IRR=3", "box", "box", gdf_without(lines(box), "-0.500000", false), 3, "0.5", ""},
        {"bottomless flat-patch box reversed on the bed", "hobox", "hobox", gdf_without(lines(hobox), "-0.500000", true),
         0, "0.5", "Error in GDF file hobox.gdf, body 1: " + reversed},
        {"bottomless flat-patch box reversed on the bed, IRR=3", "hobox", "hobox",
         gdf_without(lines(hobox), "-0.500000", true), 3, "0.5", "Error in GDF file hobox.gdf, body 1: " + reversed},
        // A lid of panels is the body's with IRR=1; IRR=2 and 3 make their own.
        {"box with a lid of panels, IRR=1", "box", "box", gdf_with_lid(lines(box), "-0.500000"), 1, "0", ""},
        {"box with a lid of panels, IRR=2", "box", "box", gdf_with_lid(lines(box), "-0.500000"), 2, "0",
         "Error in GDF file box.gdf, body 1: its 32 panels in the free surface, facing down, form an interior "
         "free-surface lid, and IRR=2 adds the program's own lid beside it (two lids): remove those panels for IRR=2, "
         "or give IRR=1 to take them as the lid"},
        {"box with a lid of panels, IRR=3", "box", "box", gdf_with_lid(lines(box), "-0.500000"), 3, "0",
         "Error in GDF file box.gdf, body 1: its 32 panels in the free surface, facing down, form an interior "
         "free-surface lid, and IRR=3 adds"},
        // The box's bottom 2.E-4 below the bed, beyond the tolerance of a
        // point on the bed; the flat-patch box's likewise.
        {"box 2.E-4 deeper than the water", "box", "box", "", 0, "0.4998",
         "Error in GDF file box.gdf, body 1, panel 1: the field point named above is the panel's centroid, 0.0002 "
         "below the bottom (depth HBOT = 0.4998 in POT file box.pot)"},
        {"flat-patch box 2.E-4 deeper than the water", "hobox", "hobox", "", 0, "0.4998",
         "point below the bottom (depth HBOT = 0.4998 in POT file hobox.pot), its deepest point 0.0002 below it"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunFolder f("run" + std::to_string(++n), c.example);
        const std::string stem = c.stem;
        if (!c.gdf.empty()) f.write(stem + ".gdf", c.gdf);
        if (stem == "hobox" && !c.gdf.empty()) f.write("hobox.spl", spl);
        // IRR (line 3), the depth (line 4), ILOG = 1 for IRR=3 (line 5);
        // the POTEN stage alone.
        auto pot = lines(f.text(stem + ".pot"));
        pot[2] = " " + std::to_string(c.irr) + "   IRR";
        pot[3] = std::string(" ") + c.hbot + "  0. 0. 0. 0.   HBOT  XBODY YBODY ZBODY PHIBODY";
        pot[4] = c.irr > 0 ? " 0  1  0" : " 0  0  0";
        std::string text;
        for (const auto& l : pot) text += l + "\n";
        f.write(stem + ".pot", text);
        f.replace_line(stem + ".cfg", "IFORCE=1", "IFORCE=0");
        const int rc = f.run();
        const std::string log = f.text("errorp.log");
        if (c.refusal.empty()) {
            EXPECT_EQ(rc, 0) << f.screen;
            EXPECT_EQ(log.find("negative"), std::string::npos) << log;
            EXPECT_TRUE(std::filesystem::exists(f.path(stem + ".p2f")));
        } else {
            EXPECT_EQ(rc, 1) << f.screen;
            EXPECT_NE(log.find(c.refusal), std::string::npos) << log;
            EXPECT_FALSE(std::filesystem::exists(f.path(stem + ".p2f")));
        }
    }
}

// A box within 1.E-4 of the bed stands on it: its bottom 5.E-5 above the
// bed (where a film of water that thin beneath it has no solution) or
// 1.E-5 below it runs as with its bottom on the bed, with results that
// differ from those by what the depth's change makes.  1.E-3 above, the
// film beneath it stays and its heave added mass grows as that of a thin
// film squeezed out from under it does (by hand: A(3,3) of about
// L B^3 / (12 h) = 167 for the box 2 x 1 at the gap h = 1.E-3, more with
// its ends).
TEST_F(SeaBedRuns, ABoxWithinTheToleranceStandsOnTheBed) {
    std::vector<std::unique_ptr<RunFolder>> runs;
    for (const char* hbot : {"0.5", "0.50005", "0.49999", "0.501"}) {
        runs.push_back(std::make_unique<RunFolder>(std::string("h") + hbot, "box"));
        RunFolder& f = *runs.back();
        f.replace_line("box.pot", "0.0  0. 0. 0. 0.", std::string(" ") + hbot + "  0. 0. 0. 0.   HBOT");
        ASSERT_EQ(f.run(), 0) << hbot << "\n" << f.screen;
    }
    for (std::size_t i : {1, 2})
        for (const char* file : {"box.1", "box.2", "box.4"})
            EXPECT_LT(worst_file_difference(runs[i]->path(file), runs[0]->path(file)), 1e-3)
                << runs[i]->dir << " " << file;
    const NumericFile on = read_numeric(runs[0]->path("box.1"), 3), film = read_numeric(runs[3]->path("box.1"), 3);
    ASSERT_EQ(on.count({4, 3, 3}), 1u);
    ASSERT_EQ(film.count({4, 3, 3}), 1u);
    EXPECT_LT(on.at({4, 3, 3})[0], 2.0);
    EXPECT_GT(film.at({4, 3, 3})[0], 150.0);
}

}  // namespace
}  // namespace zorva::test
