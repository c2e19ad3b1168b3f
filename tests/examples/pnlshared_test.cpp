// Panel listings of two bodies: one geometry file gives both bodies one
// listing name, and the run says which body's panels the file keeps; two
// files give two listings and no word.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/runfolder.hpp"
#include "tests/support/testdir.hpp"

namespace zorva::test {
namespace {

class PanelListing : public TempDirTest {};

TEST_F(PanelListing, BodiesOfOneGeometryFileAreWarnedAbout) {
    const std::string warning =
        "Warning: bodies 1 and 2 take one panel listing file box.pnl (one geometry file box.gdf): it holds the "
        "panels of body 2; give body 1 a copy of the geometry file under another name to keep its listing";
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "body 2 given by a copy" : "both bodies given by box.gdf");
        RunFolder f(copy ? "copy" : "one", "twoboxes");
        f.replace_line("twoboxes.frc", "1  1  1  1  0", " 1  1  1  1  1  0  0  0  0    IOPTN(1..9)");
        if (copy) {
            std::filesystem::copy_file(f.path("box.gdf"), f.path("box2.gdf"));
            f.replace_line("twoboxes.gdf", "2.5  0.  0.  0.", "  2.5  0.  0.  0.    XBODY YBODY ZBODY PHIBODY");
            // The second body's name line comes just before its position line.
            std::string g = f.text("twoboxes.gdf");
            const auto at = g.rfind("box.gdf");
            g.replace(at, 7, "box2.gdf");
            f.write("twoboxes.gdf", g);
        }
        ASSERT_EQ(f.run(), 0) << f.screen;
        EXPECT_EQ(f.text("errorf.log").find(warning) != std::string::npos, !copy) << f.text("errorf.log");
        // Body 1 lies at x < 0, body 2 at x > 0 (global centroids, column 3).
        auto xs = [&](const std::string& file) {
            int neg = 0, pos = 0;
            for (const auto& r : numeric_rows(f.path(file))) (r.at(2) < 0.0 ? neg : pos)++;
            return std::pair{neg, pos};
        };
        const auto [n1, p1] = xs("box.pnl");
        EXPECT_EQ(n1, copy ? 80 : 0);
        EXPECT_EQ(p1, copy ? 0 : 80);
        if (copy) {
            EXPECT_EQ(xs("box2.pnl"), (std::pair{0, 80}));
        }
    }
}

}  // namespace
}  // namespace zorva::test
