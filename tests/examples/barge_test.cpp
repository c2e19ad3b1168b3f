// A new case written from the reference alone: the barge 4 x 2 x 1 (the
// box of examples/box scaled by 2, panels of 0.5 in the same pattern), its
// geometry, potential control, force control and configuration files made
// here, run by the program as a user runs it (both stages, no console).
// Its length scale ULEN is 2 and its periods are sqrt(2) times the box's,
// so every nondimensional result must equal the box's: Froude scaling of
// the same body shape, its centre of gravity and radii of gyration twice
// the box's.  The box itself is run alongside from its example.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/runfolder.hpp"
#include "tests/support/testdir.hpp"

namespace zorva::test {
namespace {

namespace fs = std::filesystem;

using Vec = std::array<double, 3>;

// Panels of side h covering the rectangle from corner P along the edges A
// and B (lengths multiples of h).  Vertices run P, P+a, P+a+b, P+b, so the
// normal a x b points into the water when A x B does: anticlockwise seen
// from the water.
void face(std::ostringstream& out, int& count, Vec p, Vec a, Vec b, double h) {
    auto len = [](const Vec& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); };
    const int na = static_cast<int>(std::lround(len(a) / h)), nb = static_cast<int>(std::lround(len(b) / h));
    for (int i = 0; i < na; ++i)
        for (int j = 0; j < nb; ++j) {
            Vec c[4];
            const double u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
            for (int k = 0; k < 4; ++k)
                for (int d = 0; d < 3; ++d) c[k][d] = p[d] + (i + u[k]) * a[d] / na + (j + v[k]) * b[d] / nb;
            for (const Vec& q : c)
                for (double x : q) out << ' ' << x;
            out << '\n';
            ++count;
        }
}

// The barge's wetted surface: bottom, the two sides, the two ends.
std::string barge_gdf() {
    const double L = 4, B = 2, T = 1, h = 0.5;
    std::ostringstream panels;
    int n = 0;
    face(panels, n, {-L / 2, -B / 2, -T}, {0, B, 0}, {L, 0, 0}, h);   // bottom, normal -z
    face(panels, n, {-L / 2, B / 2, 0}, {L, 0, 0}, {0, 0, -T}, h);    // side y = +1, normal +y
    face(panels, n, {L / 2, -B / 2, 0}, {-L, 0, 0}, {0, 0, -T}, h);   // side y = -1, normal -y
    face(panels, n, {L / 2, B / 2, 0}, {0, -B, 0}, {0, 0, -T}, h);    // end x = +2, normal +x
    face(panels, n, {-L / 2, -B / 2, 0}, {0, B, 0}, {0, 0, -T}, h);   // end x = -2, normal -x
    return "Barge 4 x 2 x 1, panels 0.5\n 2.0 9.80665   ULEN GRAV\n 0 0   ISX ISY\n " + std::to_string(n) +
           "   NPAN\n" + panels.str();
}

class Barge : public TempDirTest {};

TEST_F(Barge, WrittenFromTheReferenceMatchesTheBoxByFroudeScaling) {
    const fs::path box = fs::current_path() / "box", barge = fs::current_path() / "barge";
    fs::create_directory(box);
    fs::create_directory(barge);
    copy_example("box", box);
    // The box's ZCG, the first number of the third line of its force
    // control file.
    std::istringstream frc(read_file((box / "box.frc").string()));
    std::string line;
    for (int i = 0; i < 3; ++i) std::getline(frc, line);
    double zcg = 0.0;
    ASSERT_TRUE(std::istringstream(line) >> zcg) << line;
    std::ostringstream barge_zcg;
    barge_zcg << ' ' << 2 * zcg;

    const double s = std::sqrt(2.0);
    std::ostringstream per;
    per.precision(9);
    per << 4 * s << ' ' << 6 * s << ' ' << 8 * s;
    write_file((barge / "fnames.zrv").string(), "barge.cfg\nbarge.pot\nbarge.gdf\nbarge.frc\n");
    write_file((barge / "barge.cfg").string(), "ILOWHI = 0\n");
    write_file((barge / "barge.gdf").string(), barge_gdf());
    write_file((barge / "barge.pot").string(),
               "Barge 4 x 2 x 1, infinite depth\n"
               " 0              ISOR\n"
               " 0              IRR\n"
               " 0  0 0 0 0     HBOT XBODY YBODY ZBODY PHIBODY\n"
               " 0 0 0          IQUAD ILOG IDIAG\n"
               " 1 1            IRAD IDIFF\n"
               " 1 1 1 1 1 1    MODE\n"
               " 3              NPER\n " +
                   per.str() +
                   "\n"
                   " 2              NBETA\n"
                   " 0 45           BETA\n");
    write_file((barge / "barge.frc").string(), "Barge 4 x 2 x 1\n"
                                               " 1 1 1 1 0 0 0 0 0   IOPTN\n" +
                                                   barge_zcg.str() +
                                                   "   ZCG\n"
                                                   " 0.7 0 0  0 1.0 0  0 0 1.0   XPRDCT\n"
                                                   " 0                   NBETAH\n"
                                                   " 0                   NFIELD\n");

    std::string screen;
    ASSERT_EQ(run_program(box, screen), 0) << screen;
    ASSERT_EQ(run_program(barge, screen), 0) << screen;

    // Per file: the number of key columns (period first, then headings and
    // mode numbers); the values after them must agree to 1e-4 of the
    // largest value of their column.  Phases (column 2 of the four complex
    // columns) are left out: they are noise where the modulus is 0.
    struct File {
        const char* ext;
        int keys;
        bool complex;
    };
    for (const File f : {File{".1", 3, false}, File{".2", 3, true}, File{".3", 3, true}, File{".4", 3, true},
                         File{".hst", 2, false}}) {
        SCOPED_TRACE(f.ext);
        const auto a = numeric_rows(box / (std::string("box") + f.ext));
        const auto b = numeric_rows(barge / (std::string("barge") + f.ext));
        ASSERT_EQ(a.size(), b.size());
        ASSERT_FALSE(a.empty());
        std::vector<double> big(a[0].size(), 0.0);
        for (const auto& r : a)
            for (std::size_t c = 0; c < r.size() && c < big.size(); ++c) big[c] = std::max(big[c], std::fabs(r[c]));
        for (std::size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(a[i].size(), b[i].size()) << "line " << i + 1;
            for (std::size_t c = 0; c < a[i].size(); ++c) {
                if (f.complex && c == static_cast<std::size_t>(f.keys) + 1) continue;
                if (c == 0 && f.ext != std::string(".hst")) {
                    EXPECT_NEAR(b[i][0], s * a[i][0], 1e-5 * b[i][0]) << "period, line " << i + 1;
                } else if (static_cast<int>(c) < f.keys) {
                    EXPECT_EQ(b[i][c], a[i][c]) << "key column " << c + 1 << ", line " << i + 1;
                } else {
                    EXPECT_NEAR(b[i][c], a[i][c], 1e-4 * big[c] + 1e-12) << "column " << c + 1 << ", line " << i + 1;
                }
            }
        }
    }
}

}  // namespace
}  // namespace zorva::test
