// Whole runs of examples brought to the sea bed: a body reaching below the
// bed, and a body standing on it without its bottom with its panels or
// patches the wrong way round (with and without the interior free surface
// of IRR=3, judged then before that surface is panelled), are refused
// before the solve with no .p2f; the same body in order runs.
#include <gtest/gtest.h>

#include <filesystem>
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

}  // namespace
}  // namespace zorva::test
