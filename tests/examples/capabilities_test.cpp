// Each capability run whole, as a user runs it: a few lines of a shipped
// example changed in a copy, both stages run by the program, and the
// outputs held to physics or to a second route through the program (the
// same body given another way, a quantity that symmetry or a closed form
// fixes), never to an earlier output of the program.
//
// Tolerances: two routes through the same panels agree to 1e-4 of the
// largest value of their quantity; two discretisations of one body to 2 %;
// closed forms to the figure of their row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/moonpool.hpp"
#include "tests/support/panelsets.hpp"
#include "tests/support/runfolder.hpp"
#include "tests/support/testdir.hpp"

namespace zorva::test {
namespace {

namespace fs = std::filesystem;

constexpr double SAME = 1e-4, DISCRETE = 0.02;

using Key = std::vector<double>;

// A figure of a row: printed, and held to its tolerance.
void figure(const std::string& what, double worst, double tol) {
    std::cout << "  " << what << ": " << worst << " (allowed " << tol << ")\n";
    EXPECT_LE(worst, tol) << what;
}

// Runs the folder; false (and a failure) when the run does not complete.
bool solved(RunFolder& f) {
    const int rc = f.run();
    if (rc != 0) ADD_FAILURE() << f.dir.filename() << ": exit status " << rc << "\n" << f.screen;
    return rc == 0;
}

// The numeric files STEM + EXTS of two runs agree to TOL.
void same_outputs(const RunFolder& got, const RunFolder& want, const std::string& stem,
                  const std::vector<std::string>& exts, double tol, const std::string& what,
                  const std::string& want_stem = "") {
    for (const auto& e : exts)
        figure(what + " " + e,
               worst_file_difference(got.path(stem + e), want.path((want_stem.empty() ? stem : want_stem) + e)), tol);
}

std::string read_file_at(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

NumericFile numeric(const RunFolder& f, const std::string& file) {
    return read_numeric(f.path(file), numeric_keys(f.path(file)));
}

// Keeps the rows whose mode indices (the keys from place `from` on) are all
// in MODES.
std::function<bool(const Key&)> modes_in(std::vector<int> modes, std::size_t from) {
    return [modes, from](const Key& k) {
        for (std::size_t i = from; i < k.size(); ++i)
            if (std::find(modes.begin(), modes.end(), static_cast<int>(k[i])) == modes.end()) return false;
        return true;
    };
}

const std::vector<std::string> FIRST_ORDER = {".1", ".2", ".3", ".4"};

// ---------------------------------------------------------------------------
// Rows.

// The source formulation solved beside the potential one (ISOR=1) leaves
// the potentials' results as they are.
void source_formulation() {
    RunFolder a("isor0", "box"), b("isor1", "box");
    b.replace_line("box.pot", "0                   ISOR", " 1                   ISOR");
    if (solved(a) && solved(b)) same_outputs(b, a, "box", FIRST_ORDER, SAME, "ISOR=1 against ISOR=0");
}

// Frequencies (IPERIO=2) in place of the periods give the same results.
void frequencies() {
    RunFolder a("per", "box"), b("freq", "box");
    const double w = 2 * std::numbers::pi;
    b.replace_line(
        "box.pot", "4.  6.  8.",
        std::to_string(w / 4) + " " + std::to_string(w / 6) + " " + std::to_string(w / 8) + "   frequencies");
    b.append("box.cfg", "IPERIO=2\n");
    if (solved(a) && solved(b)) same_outputs(b, a, "box", FIRST_ORDER, SAME, "IPERIO=2 against periods");
}

// The block-iterative solver (ISOLVE=2) and the iterative one give the
// direct solver's results.
void solvers() {
    RunFolder d("direct", "box"), it("iterative", "box"), blk("block", "box");
    d.append("box.cfg", "ISOLVE=1\n");
    it.append("box.cfg", "ISOLVE=0\n");
    blk.append("box.cfg", "ISOLVE=2\n");
    if (!solved(d) || !solved(it) || !solved(blk)) return;
    same_outputs(it, d, "box", FIRST_ORDER, SAME, "ISOLVE=0 against ISOLVE=1");
    same_outputs(blk, d, "box", FIRST_ORDER, SAME, "ISOLVE=2 against ISOLVE=1");
}

// The scattered potential solved in place of the diffraction potential
// (ISCATT=1) gives the same coefficients, Haskind forces and motions; its
// diffraction forces are another discretisation of the same forces, which
// meet as the panels are refined (0.37 % apart with these panels, 0.12 %
// with panels of half their side).
void scattered() {
    RunFolder a("diff", "box"), b("scat", "box");
    b.append("box.cfg", "ISCATT=1\n");
    if (solved(a) && solved(b)) {
        same_outputs(b, a, "box", {".1", ".2", ".4"}, SAME, "ISCATT=1 against ISCATT=0");
        same_outputs(b, a, "box", {".3"}, DISCRETE, "ISCATT=1 against ISCATT=0");
    }
}

// A higher-order geometry file of flat patches (ULEN 1).
std::string patch_gdf(const PanelSet& patches, int isx = 0, int isy = 0) {
    std::string t = gdf_text(patches, isx, isy);
    const std::string count = " " + std::to_string(patches.size()) + "   NPAN\n";
    t.replace(t.find(count), count.size(), " " + std::to_string(patches.size()) + " 0   NPATCH IGDEF\n");
    return t;
}

// The panels of side 0.25 of the box 2 x 1 x 0.5 with x >= 0.
PanelSet half_box_panels() {
    PanelSet out;
    for (const auto& q : box_panels(2, 1, 0.5, 0.25)) {
        double cx = 0;
        for (const auto& v : q) cx += v[0] / 4;
        if (cx > 0) out.push_back(q);
    }
    return out;
}

// The flat patches of the box 2 x 1 x 0.5 (one a face) with x >= xlo and
// y >= ylo, xlo 0 or -1, ylo 0 or -0.5.
PanelSet box_patches(double xlo, double ylo) {
    PanelSet p = {{{{xlo, ylo, -.5}, {xlo, .5, -.5}, {1, .5, -.5}, {1, ylo, -.5}}},
                  {{{xlo, .5, 0}, {1, .5, 0}, {1, .5, -.5}, {xlo, .5, -.5}}},
                  {{{1, .5, 0}, {1, ylo, 0}, {1, ylo, -.5}, {1, .5, -.5}}}};
    if (ylo < 0) p.push_back({{{1, -.5, 0}, {xlo, -.5, 0}, {xlo, -.5, -.5}, {1, -.5, -.5}}});
    if (xlo < 0) p.push_back({{{-1, ylo, 0}, {-1, .5, 0}, {-1, .5, -.5}, {-1, ylo, -.5}}});
    return p;
}

// Higher-order runs whose spline panels of 0.5, B-spline orders and
// quadrature orders come from the configuration alone.
const char* const HO_KEYS = "PANEL_SIZE=0.5\nKSPLIN=3\nIQUADO=3\nIQUADI=4\n";

// The single-body layout of the potential control file given as a list of
// bodies (IALTPOT=2) of one body.
void body_list_of_one() {
    RunFolder a("single", "hobox"), b("list", "hobox");
    b.append("hobox.cfg", "IALTPOT=2\n");
    b.write("hobox.pot",
            "Box in the list layout\n 0   IRR\n 0.0   HBOT\n 1 1   IRAD IDIFF\n 3\n 4. 6. 8.\n 2\n 0. 45.\n"
            " 1   NBODY\nhobox.gdf\n 0. 0. 0. 0.\n 1 1 1 1 1 1\n 0   NEWMDS\n");
    if (solved(a) && solved(b)) same_outputs(b, a, "hobox", FIRST_ORDER, SAME, "IALTPOT=2 with one body");
}

// Two higher-order boxes side by side (IALTPOT=2), mirror images of each
// other about y = 0 in head seas: each mode of one body has the same
// coefficients, exciting force and motion as that of the other.
void higher_order_bodies() {
    RunFolder f("two", "hobox");
    f.append("hobox.cfg", "IALTPOT=2\n");
    f.write("hobox.frc",
            "Two boxes\n 1 1 1 1 0 0 0 0 0\n 0.\n 0.35 0 0 0 0.5 0 0 0 0.5\n 0.\n"
            " 0.35 0 0 0 0.5 0 0 0 0.5\n 0\n 0\n");
    f.write("hobox.pot",
            "Two boxes\n 0   IRR\n 0.0   HBOT\n 1 1   IRAD IDIFF\n 2\n 4. 6.\n 1\n 0.\n 2   NBODY\n"
            "hobox.gdf\n 0. -1.5 0. 0.\n 1 1 1 1 1 1\n 0\nhobox.gdf\n 0. 1.5 0. 0.\n 1 1 1 1 1 1\n 0\n");
    if (!solved(f)) return;
    // Modes of body 2 (7 to 12) against those of body 1; the mirror
    // changes the sign of sway, roll and yaw.
    auto mirrored = [](const NumericFile& in, std::size_t first_mode, bool pairs) {
        NumericFile out;
        for (const auto& [k, v] : in) {
            Key m = k;
            double sign = 1;
            bool body1 = true;
            for (std::size_t i = first_mode; i < k.size(); ++i) {
                body1 = body1 && k[i] <= 6;
                if (k[i] == 2 || k[i] == 4 || k[i] == 6) sign = -sign;
                m[i] = k[i] + 6;
            }
            if (!body1) continue;
            std::vector<double> w = v;
            if (pairs) {
                for (auto& x : w) x *= sign;
            } else if (sign < 0) {
                w[1] += 180;
                w[2] = -w[2], w[3] = -w[3];
            }
            out[m] = w;
        }
        return out;
    };
    const NumericFile a = numeric(f, "hobox.1"), x = numeric(f, "hobox.2"), r = numeric(f, "hobox.4");
    const std::vector<int> body2 = {7, 8, 9, 10, 11, 12};
    const auto keep1 = modes_in(body2, 1), keep2 = modes_in(body2, 2);
    figure("body 2 against body 1 mirrored, .1 added mass", worst_difference(a, mirrored(a, 1, true), {0}, keep1),
           SAME);
    figure("body 2 against body 1 mirrored, .1 damping", worst_difference(a, mirrored(a, 1, true), {1}, keep1), SAME);
    figure("body 2 against body 1 mirrored, .2", worst_difference(x, mirrored(x, 2, false), {2, 3}, keep2), SAME);
    figure("body 2 against body 1 mirrored, .4", worst_difference(r, mirrored(r, 2, false), {2, 3}, keep2), SAME);
}

// The text with every clock time hh:mm:ss and date dd-Mon-yyyy blanked (a
// .p2f file carries the date and times of its run's summary).
std::string without_clock(std::string t) {
    auto is = [&](std::size_t i, const char* form) {
        for (std::size_t k = 0; form[k]; ++k) {
            const char c = t[i + k];
            const bool ok = form[k] == '9'   ? c >= '0' && c <= '9'
                            : form[k] == 'a' ? (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')
                                             : c == form[k];
            if (!ok) return false;
        }
        return true;
    };
    for (const char* form : {"99:99:99", "99-aaa-9999"}) {
        const std::size_t n = std::char_traits<char>::length(form);
        for (std::size_t i = 0; i + n <= t.size(); ++i)
            if (is(i, form)) t.replace(i, n, n, ' ');
    }
    return t;
}

// Haskind headings (NBETAH) in place of the POTEN headings: heading 0 of
// the list gives the exciting forces and motions of the POTEN heading 0,
// and the .p2f file is that of the run without them.  Both stages in one
// run and a FORCE-only run on its .p2f give the same outputs, number for
// number.
void haskind_headings() {
    RunFolder a("poten", "box"), b("haskind", "box");
    for (RunFolder* f : {&a, &b}) f->append("box.cfg", "ISOLVE=1\n");
    b.replace_line("box.frc", "0                            NBETAH", " 2   NBETAH\n 30. 0.");
    if (!solved(a) || !solved(b)) return;
    auto heading0 = [](const Key& k) { return k[1] == 0.0; };
    for (const char* e : {"box.2", "box.4"})
        figure(std::string("NBETAH heading 0 against the POTEN heading 0, ") + e,
               worst_difference(numeric(b, e), numeric(a, e), {2, 3}, heading0), SAME);
    figure("NBETAH, .1", worst_file_difference(b.path("box.1"), a.path("box.1")), SAME);
    // The POTEN stage solves the POTEN headings whatever the force control
    // file holds (its check before the solve restores them).
    EXPECT_TRUE(without_clock(b.text("box.p2f")) == without_clock(a.text("box.p2f"))) << "the .p2f depends on NBETAH";

    RunFolder c("forceonly", "box");
    for (const auto& e : fs::directory_iterator(b.dir))
        fs::copy_file(e.path(), c.dir / e.path().filename(), fs::copy_options::overwrite_existing);
    c.append("box.cfg", "IPOTEN=0\n");
    for (const char* e : {"box.out", "box.1", "box.2", "box.4", "box.hst"}) fs::remove(c.path(e));
    if (!solved(c)) return;
    for (const char* e : {"box.1", "box.2", "box.4", "box.hst"}) EXPECT_EQ(c.text(e), b.text(e)) << e;
}

// A wall in the plane x = 0 (ISX=-1 in a low-order geometry file, or the
// key IWALLX0 with ISX=0 in either method): the half body against it has
// half the sway, heave and roll coefficients of the whole body (the same
// half given with ISX=1).  Its beam-sea exciting forces in those modes are
// those of the whole body: the wave meets its mirror image in the wall,
// which doubles it.
void walls() {
    for (const bool higher : {false, true}) {
        SCOPED_TRACE(higher ? "higher order" : "low order");
        const std::string ex = higher ? "hobox" : "box", tag = higher ? "ho" : "lo";
        const PanelSet half = higher ? box_patches(0, -0.5) : half_box_panels();
        auto gdf = [&](int isx) { return higher ? patch_gdf(half, isx) : gdf_text(half, isx); };
        RunFolder whole(tag + "whole", ex), key(tag + "key", ex);
        std::vector<RunFolder*> runs = {&whole, &key};
        std::optional<RunFolder> wall;
        if (!higher) runs.push_back(&wall.emplace(tag + "wall", ex));
        for (RunFolder* f : runs) {
            f->replace_line(ex + ".pot", "2                   NBETA", " 1\n 90.");
            f->replace_line(ex + ".pot", "0.  45.", "");
            if (higher) f->append(ex + ".cfg", HO_KEYS);
            f->write(ex + ".gdf", gdf(f == &whole ? 1 : f == &key ? 0 : -1));
        }
        key.append(ex + ".cfg", "IWALLX0=1\n");
        if (!std::all_of(runs.begin(), runs.end(), [](RunFolder* f) { return solved(*f); })) continue;
        const auto keep1 = modes_in({2, 3, 4}, 1), keep2 = modes_in({2, 3, 4}, 2);
        const NumericFile a = numeric(whole, ex + ".1"), aw = numeric(key, ex + ".1");
        figure(tag + " wall added mass, half the whole", worst_difference(aw, a, {0}, keep1, 0.5), SAME);
        figure(tag + " wall damping, half the whole", worst_difference(aw, a, {1}, keep1, 0.5), SAME);
        for (const char* e : {".2", ".3"})
            figure(tag + " wall exciting forces " + e + ", those of the whole",
                   worst_difference(numeric(key, ex + e), numeric(whole, ex + e), {2, 3}, keep2), SAME);
        if (wall) same_outputs(*wall, key, ex, FIRST_ORDER, SAME, tag + " ISX=-1 against IWALLX0");
    }
}

// Two higher-order boxes off the wall x = 0 (one at x = 3, y = 0.5 turned
// by 30 degrees, one at x = 2.5, y = -2) against the boxes and their
// mirror images (x = -3 turned by -30 degrees, x = -2.5) without the wall:
// the wall's image is the mirrored pair moving as the mirror image of the
// first, and the wave of heading 30 meets its reflection, the wave of
// heading 150.  So the wall run's added mass and damping of the pair of
// modes (i, j) are those of (i, j) of the four bodies plus, with the
// mirror's sign of mode j (surge, pitch and yaw change sign), those of
// (i, j + 12); its exciting forces are those at heading 30 plus those at
// heading 150, and so are its diffraction pressure and velocity at a
// field point.  Both the Haskind forces and the pressure-integrated ones
// meet these, number for number.
void bodies_off_a_wall() {
    RunFolder wall("wall", "hobox"), four("mirror", "hobox");
    const std::string mass = " 0.\n 0.35 0 0 0 0.5 0 0 0 0.5\n";
    auto body = [](const char* at) { return std::string("hobox.gdf\n ") + at + "\n 1 1 1 1 1 1\n 0\n"; };
    for (RunFolder* f : {&wall, &four}) {
        const bool w = f == &wall;
        f->append("hobox.cfg", std::string(HO_KEYS) + "IALTPOT=2\n" + (w ? "IWALLX0=1\n" : ""));
        f->write("hobox.frc", "Boxes off a wall\n 1 1 1 0 0 1 1 0 0\n" + mass + mass + (w ? "" : mass + mass) +
                                  " 0\n 1\n 5. 2. -0.3\n");
        f->write("hobox.pot", "Boxes off a wall\n 0   IRR\n 0.0   HBOT\n 1 1   IRAD IDIFF\n 1\n 6.\n" +
                                  std::string(w ? " 1\n 30.\n 2   NBODY\n" : " 2\n 30. 150.\n 4   NBODY\n") +
                                  body("3. 0.5 0. 30.") + body("2.5 -2. 0. 0.") +
                                  (w ? "" : body("-3. 0.5 0. -30.") + body("-2.5 -2. 0. 0.")));
    }
    if (!solved(wall) || !solved(four)) return;

    constexpr double MIRROR[7] = {0, -1, 1, 1, 1, -1, -1};
    NumericFile a;
    for (const auto& [k, v] : numeric(four, "hobox.1")) {
        if (k[1] > 12) continue;
        const int j = static_cast<int>(k[2]);
        const double s = j > 12 ? MIRROR[(j - 13) % 6 + 1] : 1.0;
        auto& w = a[{k[0], k[1], static_cast<double>(j > 12 ? j - 12 : j)}];
        w.resize(2);
        w[0] += s * v[0], w[1] += s * v[1];
    }
    figure("wall added mass, the mirrored pair's", worst_difference(numeric(wall, "hobox.1"), a, {0}), SAME);
    figure("wall damping, the mirrored pair's", worst_difference(numeric(wall, "hobox.1"), a, {1}), SAME);
    for (const char* e : {"hobox.2", "hobox.3", "hobox.6", "hobox.7x", "hobox.7y", "hobox.7z"}) {
        NumericFile x;
        for (const auto& [k, v] : numeric(four, e)) {
            if (k[2] > 12) continue;
            auto& w = x[{k[0], 30.0, k[2]}];
            w.resize(4);
            w[2] += v[2], w[3] += v[3];
        }
        figure(std::string("wall exciting forces and field values, the mirrored pair's, ") + e,
               worst_difference(numeric(wall, e), x, {2, 3}), SAME);
    }
}

// Free higher-order boxes (each of BODIES "x y z heading") at the period
// PER and the headings BETAS ("count\n list"), with the mean drift by
// pressure integration (option 9 = OPT9) and through a prism 2.8 x 2 and 1
// deep round each box, closed by the free surface out to the hull (.9c,
// ICTRSURF in CFG), and the configuration lines CFG.
void drifting_boxes(RunFolder& f, const std::vector<std::string>& bodies, const std::string& per,
                    const std::string& betas, int opt9, const std::string& cfg) {
    std::string frc = "Free boxes\n 1 1 1 1 0 0 0 0 " + std::to_string(opt9) + "\n",
                pot = "Free boxes\n 0   IRR\n 0.0   HBOT\n 1 1   IRAD IDIFF\n 1\n " + per + "\n" + betas + "\n " +
                      std::to_string(bodies.size()) + "   NBODY\n";
    for (const auto& b : bodies) {
        frc += " -0.25\n 0.35 0 0 0 0.5 0 0 0 0.5\n";
        pot += "hobox.gdf\n " + b + "\n 1 1 1 1 1 1\n 0\n";
    }
    f.write("hobox.frc", frc + " 0\n 0\n");
    f.write("hobox.pot", pot);
    f.write("hobox.csf", "Prism round the box\n 1   ILOWHICSF\n 0  0   ISCSF\n 0  0  0.5   NPATCSF ICDEF PSZCSF\n"
                         " 0.0  1.0   RCSFCYL DCSFCYL\n 1   NBNDCSF\n 5   NVERTCSF\n 1.4 -1.\n 1.4 1.\n -1.4 1.\n"
                         " -1.4 -1.\n 1.4 -1.\n");
    f.append("hobox.cfg", std::string(HO_KEYS) + "IALTPOT=2\n" + cfg);
}

// A shift along an infinite wall changes only the phases of the
// first-order quantities of a body beside it, not its mean drift: a box
// 3 off the wall y = 0 at x = 0 and at x = 5, in waves of heading 45,
// has the same .9 and .9c (the second formulation, which takes the hull's
// waterline).
void drift_along_a_wall() {
    RunFolder a("at0", "hobox"), b("at5", "hobox");
    drifting_boxes(a, {"0. 3. 0. 0."}, "6.", " 1\n 45.", 1, "IWALLY0=1\nICTRSURF=2\n");
    drifting_boxes(b, {"5. 3. 0. 0."}, "6.", " 1\n 45.", 1, "IWALLY0=1\nICTRSURF=2\n");
    if (solved(a) && solved(b)) same_outputs(b, a, "hobox", {".9", ".9c"}, SAME, "drift at x = 5 against x = 0");
}

// A box turned by 30 degrees 2 off the wall x = 0, in head seas, against
// the box and its mirror image (x = -2 turned by -30 degrees) without the
// wall in the waves of headings 0 and 180 together (the wave and its
// reflection, equal at the wall).  The drift of the two waves together is
// D(0, 0) + D(180, 180) + 2 Re D(0, 180) of the pairs of headings of
// option 9 = 2; the box's rows of .9 and .9c in the wall run are those.
void drift_off_a_wall_mirrored() {
    RunFolder wall("wall", "hobox"), pair("mirror", "hobox");
    drifting_boxes(wall, {"2. 0. 0. 30."}, "4.", " 1\n 0.", 1, "ICTRSURF=1\nIWALLX0=1\n");
    drifting_boxes(pair, {"2. 0. 0. 30.", "-2. 0. 0. -30."}, "4.", " 2\n 0. 180.", 2, "ICTRSURF=1\n");
    if (!solved(wall) || !solved(pair)) return;
    for (const char* e : {"hobox.9", "hobox.9c"}) {
        NumericFile both;
        for (const auto& [k, v] : numeric(pair, e)) {
            if (std::abs(k[3]) > 6) continue;
            auto& w = both[{k[0], 0.0, 0.0, k[3]}];
            w.resize(4);
            const bool cross = k[1] != k[2];
            w[2] += (cross ? 2 : 1) * v[2];
            if (!cross) w[3] += v[3];
        }
        figure(std::string("drift off the wall, the mirrored pair's in both waves, ") + e,
               worst_difference(numeric(wall, e), both, {2, 3}), SAME);
    }
}

// A higher-order quarter box with both planes of symmetry against the whole
// box of examples/hobox.
void higher_order_quarter() {
    RunFolder whole("whole", "hobox"), quarter("quarter", "hobox");
    for (RunFolder* f : {&whole, &quarter}) f->append("hobox.cfg", HO_KEYS);
    quarter.write("hobox.gdf", patch_gdf(box_patches(0, 0), 1, 1));
    if (solved(whole) && solved(quarter))
        same_outputs(quarter, whole, "hobox", FIRST_ORDER, DISCRETE, "quarter against whole");
}

// The open tank x -0.5 to 0.5, y -0.25 to 0.25, z -0.4 to -0.1 made of the
// panels or patches BOX of the box 2 x 1 x 0.5, its vertices turned to run
// anticlockwise seen from the tank fluid.
PanelSet tank_of(PanelSet box) {
    for (auto& q : box) {
        for (auto& v : q) v = {0.5 * v[0], 0.5 * v[1], -0.1 + 0.6 * v[2]};
        std::swap(q[1], q[3]);
    }
    return box;
}

PanelSet joined(PanelSet a, const PanelSet& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The tank fluid (RHOTANK relative to the sea) heaves with the body as a
// rigid mass: its heave force is w^2 RHOTANK V (tank volume V).  The
// hydrostatic matrix takes the tank's free surface (area A) off C33, so the
// heave added mass gains RHOTANK (V - A / K), K = w^2/g, in both methods.
// A quarter body with its quarter tank gives the whole body's results, and
// the tank's free-surface level given (ZTANKFS) the results of the level
// found from its panels.
void internal_tanks() {
    constexpr double rhot = 0.8, V = 0.15, A = 0.5;
    for (const bool higher : {true, false}) {
        SCOPED_TRACE(higher ? "higher order" : "low order");
        const std::string ex = higher ? "hobox" : "box", tag = higher ? "ho" : "lo";
        const PanelSet hull = higher ? box_patches(-1, -0.5) : box_panels(2, 1, 0.5, 0.25);
        const PanelSet tank = tank_of(higher ? box_patches(-1, -0.5) : box_panels(2, 1, 0.5, 0.5));
        RunFolder bare(tag + "bare", ex), tanked(tag + "tank", ex);
        const std::string range = "NPTANK(1) = (" + std::to_string(hull.size() + 1) + " " +
                                  std::to_string(hull.size() + tank.size()) + ")\nRHOTANK = " + std::to_string(rhot) +
                                  "\n";
        for (RunFolder* f : {&bare, &tanked}) {
            const PanelSet body = f == &bare ? hull : joined(hull, tank);
            f->write(ex + ".gdf", higher ? patch_gdf(body) : gdf_text(body));
            if (higher) f->append(ex + ".cfg", HO_KEYS);
        }
        tanked.append(ex + ".cfg", range);
        if (!solved(bare) || !solved(tanked)) continue;
        const NumericFile a0 = numeric(bare, ex + ".1"), a1 = numeric(tanked, ex + ".1");
        double worst = 0;
        for (const double T : {4.0, 6.0, 8.0}) {
            const double K = std::pow(2 * std::numbers::pi / T, 2) / 9.80665, want = rhot * (V - A / K);
            const double got = a1.at({T, 3, 3})[0] - a0.at({T, 3, 3})[0];
            worst = std::max(worst, std::abs(got - want) / std::abs(want));
        }
        figure(tag + " tank heave added-mass shift against RHOTANK (V - A/K)", worst, 0.01);
        const double c33 = read_numeric(tanked.path(ex + ".hst"), 2).at({3, 3})[0];
        figure(tag + " tank C33 against 2 - RHOTANK A", std::abs(c33 - (2 - rhot * A)) / 2, SAME);
        if (higher) continue;

        RunFolder given("given", ex), quarter("quarter", "boxquarter");
        given.write("box.gdf", tanked.text("box.gdf"));
        given.append("box.cfg", range + "ZTANKFS = -0.1\n");
        const PanelSet qhull = box_panels(2, 1, 0.5, 0.25, true), qtank = tank_of(box_panels(2, 1, 0.5, 0.5, true));
        quarter.write("boxq.gdf", gdf_text(joined(qhull, qtank), 1, 1));
        quarter.append("boxq.cfg", "NPTANK(1) = (" + std::to_string(qhull.size() + 1) + " " +
                                       std::to_string(qhull.size() + qtank.size()) +
                                       ")\nRHOTANK = " + std::to_string(rhot) + "\n");
        if (!solved(given) || !solved(quarter)) continue;
        same_outputs(given, tanked, "box", FIRST_ORDER, SAME, "ZTANKFS given against found");
        same_outputs(quarter, tanked, "boxq", {".2", ".3", ".4"}, SAME, "quarter body with tank against whole", "box");
        const NumericFile qa = numeric(quarter, "boxq.1");
        auto before8 = [](const Key& k) { return k[0] < 7; };
        figure("quarter body with tank against whole, added mass to 6 s", worst_difference(qa, a1, {0}, before8), SAME);
        figure("quarter body with tank against whole, damping to 6 s", worst_difference(qa, a1, {1}, before8), SAME);
        // At 8 s the tank's potential is mostly its constant part 1/K
        // (16 times the rest), which the single-precision solution carries:
        // the damping the tank takes off the hull's (none, exactly) comes
        // out as -0.0040 to -0.0058 whichever planes of symmetry are used,
        // 0.6 % of B33 there, and A33 -4.9513 to -4.9522.
        figure("quarter body with tank against whole, added mass at 8 s", worst_difference(qa, a1, {0}), 0.005);
        figure("quarter body with tank against whole, damping at 8 s", worst_difference(qa, a1, {1}), 0.005);
    }
}

// Four panels of side 0.25 in the plane y = 0, x from xlo to 0.5, z from
// -0.55 to -0.8: a fin under the box.
PanelSet fin(double xlo) {
    PanelSet out;
    for (double x = xlo; x < 0.5 - 1e-9; x += 0.25)
        out.push_back({{{x, 0, -0.55}, {x + 0.25, 0, -0.55}, {x + 0.25, 0, -0.8}, {x, 0, -0.8}}});
    return out;
}

// The geometry file of HULL followed by a count and the dipole panels FIN.
std::string with_dipoles(const PanelSet& hull, const PanelSet& fins, int isx = 0, int isy = 0) {
    std::string t = gdf_text(joined(hull, fins), isx, isy);
    const std::string count = " " + std::to_string(hull.size() + fins.size()) + "   NPAN\n";
    t.replace(t.find(count), count.size(), " " + std::to_string(hull.size()) + "   NPAN\n");
    std::size_t at = t.size();
    for (std::size_t i = 0; i <= fins.size(); ++i) at = t.rfind('\n', at - 1);
    return t.insert(at + 1, " " + std::to_string(fins.size()) + "   dipole panels\n");
}

// Dipole panels given by the count after the panels of the geometry file
// or by NPDIPOLE give the same results, as does the quarter body with the
// quarter fin in its plane of symmetry y = 0.  Dipole patches likewise:
// the quarter higher-order box with its quarter fin against the whole.
void dipoles() {
    const PanelSet hull = box_panels(2, 1, 0.5, 0.25);
    RunFolder bare("bare", "box"), count("count", "box"), key("key", "box"), quarter("quarter", "boxquarter");
    count.write("box.gdf", with_dipoles(hull, fin(-0.5)));
    key.write("box.gdf", gdf_text(joined(hull, fin(-0.5))));
    key.append("box.cfg", "NPDIPOLE(1) = (81 84)\n");
    quarter.write("boxq.gdf", with_dipoles(box_panels(2, 1, 0.5, 0.25, true), fin(0), 1, 1));
    RunFolder hwhole("howhole", "hobox"), hquarter("hoquarter", "hobox");
    const Panel4 hfin = {{{-0.5, 0, -0.55}, {0.5, 0, -0.55}, {0.5, 0, -0.8}, {-0.5, 0, -0.8}}};
    const Panel4 hqfin = {{{0, 0, -0.55}, {0.5, 0, -0.55}, {0.5, 0, -0.8}, {0, 0, -0.8}}};
    hwhole.write("hobox.gdf", patch_gdf(joined(box_patches(-1, -0.5), {hfin})));
    hwhole.append("hobox.cfg", std::string(HO_KEYS) + "NPDIPOLE(1) = 6\n");
    hquarter.write("hobox.gdf", patch_gdf(joined(box_patches(0, 0), {hqfin}), 1, 1));
    hquarter.append("hobox.cfg", std::string(HO_KEYS) + "NPDIPOLE(1) = 4\n");
    if (solved(bare) && solved(count) && solved(key) && solved(quarter)) {
        same_outputs(key, count, "box", FIRST_ORDER, SAME, "NPDIPOLE against the count in the file");
        same_outputs(quarter, count, "boxq", FIRST_ORDER, SAME, "quarter body and fin against whole", "box");
        // The fin adds to the sway added mass of the box.
        EXPECT_GT(numeric(count, "box.1").at({4, 2, 2})[0], 1.05 * numeric(bare, "box.1").at({4, 2, 2})[0]);
    }
    if (solved(hwhole) && solved(hquarter))
        same_outputs(hquarter, hwhole, "hobox", FIRST_ORDER, DISCRETE,
                     "higher-order quarter body and fin against whole");
}

// A .mod file giving one generalized mode that copies heave (symmetry
// class 3, the panels' vertical normals, heave's hydrostatic row).
std::string heave_mod(const PanelSet& panels, int isx, int isy) {
    std::ostringstream t;
    t << "Heave again\nas a generalized mode\n " << isx << ' ' << isy << ' ' << panels.size() << "\n 1\n 3\n";
    for (const auto& q : panels) {
        const P3 a = {q[2][0] - q[0][0], q[2][1] - q[0][1], q[2][2] - q[0][2]};
        const P3 b = {q[3][0] - q[1][0], q[3][1] - q[1][1], q[3][2] - q[1][2]};
        const double nx = a[1] * b[2] - a[2] * b[1], ny = a[2] * b[0] - a[0] * b[2], nz = a[0] * b[1] - a[1] * b[0];
        t << ' ' << -nz / std::sqrt(nx * nx + ny * ny + nz * nz) << '\n';
    }
    t << " 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n 0 0 0 0 0 0 2\n 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
      << " 0 0 2 0 0 0 2\n";
    return t.str();
}

// A generalized mode that copies heave, from a .mod file or from the
// sample NEWMODES routine, with and without planes of symmetry: its added
// mass, damping and coupling with heave are heave's, its Haskind force the
// heave force.
void generalized_modes() {
    struct Case {
        const char* name;
        bool quarter, routine;
    };
    for (const Case c : {Case{"mod", false, false}, Case{"modquarter", true, false}, Case{"newmodes", false, true},
                         Case{"newmodesquarter", true, true}}) {
        SCOPED_TRACE(c.name);
        const std::string ex = c.quarter ? "boxquarter" : "box", stem = c.quarter ? "boxq" : "box";
        RunFolder f(c.name, ex);
        f.append(stem + ".cfg", c.routine ? "NEWMDS(1) = 1\nIGENMDS(1) = 1\n" : "NEWMDS(1) = 1\n");
        f.replace_line(stem + ".frc", "1  1  1  1  0", " 1 1 1 0 0 0 0 0 0   IOPTN");
        if (c.routine)
            f.write(stem + ".nmd", "HEAVE\n");
        else
            f.write(stem + ".mod", heave_mod(box_panels(2, 1, 0.5, 0.25, c.quarter), c.quarter, c.quarter));
        if (!solved(f)) continue;
        const NumericFile a = numeric(f, stem + ".1"), x = numeric(f, stem + ".2");
        NumericFile heave, heave_force;
        for (const auto& [k, v] : a)
            if (k[1] == 3 && k[2] == 3)
                for (const Key& m : {Key{k[0], 7, 7}, Key{k[0], 3, 7}, Key{k[0], 7, 3}}) heave[m] = v;
        for (const auto& [k, v] : x)
            if (k[2] == 3) heave_force[{k[0], k[1], 7}] = v;
        auto pair7 = [](const Key& k) {
            return (k[1] == 7 || k[1] == 3) && (k[2] == 7 || k[2] == 3) && k[1] + k[2] > 6;
        };
        figure(std::string(c.name) + " A77, A37, A73 against A33", worst_difference(a, heave, {0}, pair7), SAME);
        figure(std::string(c.name) + " B77, B37, B73 against B33", worst_difference(a, heave, {1}, pair7), SAME);
        figure(std::string(c.name) + " F7 against F3",
               worst_difference(x, heave_force, {2, 3}, [](const Key& k) { return k[2] == 7; }), SAME);
    }
}

// The box's mass matrix (1025 kg/m^3, volume 1, radii of gyration 0.35,
// 0.5, 0.5 about the centre of gravity at the origin), first index fastest.
std::string box_mass() {
    const double d[6] = {1025, 1025, 1025, 1025 * 0.35 * 0.35, 1025 * 0.25, 1025 * 0.25};
    std::string t;
    for (int j = 0; j < 6; ++j) {
        for (int i = 0; i < 6; ++i) t += ' ' + std::to_string(i == j ? d[i] : 0.0);
        t += '\n';
    }
    return t;
}

// A matrix of the box's modes whose one nonzero entry is heave's.
std::string heave_only(double v) {
    std::string t;
    for (int k = 0; k < 36; ++k) t += k == 14 ? " " + std::to_string(v) : " 0";
    return t + "\n";
}

const char* const FRC_HEAD = "Box, matrices given\n 1  1  1  1  0  0  0  0  0\n";
const char* const FRC_TAIL = " 0   NBETAH\n 0   NFIELD\n";

// The mass matrix given in the force control file (IALTFRC=2, IMASS 1),
// in a file of its own (IMASS 2) or in a body's own force control file
// (IALTFRC=3) gives the motions of the mass from the displaced volume and
// the radii of gyration (layout 1), as does a body file in layout 1.  With
// external damping D and stiffness K in heave (IDAMP 1, ISTIF 2), the heave
// motion is |F3| / |C33 + K - nu (m + A33) + i nu (B33 + D / w)|, from the
// run's own coefficients, hydrostatics and Haskind force.
void force_control_layouts() {
    RunFolder one("layout1", "box"), inl("imass1", "box"), file("imass2", "box"), body("ialtfrc3", "box"),
        body1("ialtfrc3layout1", "box"), ext("external", "box");
    inl.write("box.frc", std::string(FRC_HEAD) + " 1025.\n 0. 0. 0.\n 1\n" + box_mass() + " 0\n 0\n" + FRC_TAIL);
    file.write("box.frc", std::string(FRC_HEAD) + " 1025.\n 0. 0. 0.\n 2\nmass.mat\n 0\n 0\n" + FRC_TAIL);
    file.write("mass.mat", "Mass of the box\n" + box_mass());
    body.write("box.frc", std::string(FRC_HEAD) + " 1025.\nbody1.frc\n" + FRC_TAIL);
    body.write("body1.frc",
               std::string("Body 1\n 2\n 1 1 1 1 0 0 0 0 0\n 1025.\n 0. 0. 0.\n 1\n") + box_mass() + " 0\n 0\n");
    body1.write("box.frc", std::string(FRC_HEAD) + " 1025.\nbody1.frc\n" + FRC_TAIL);
    body1.write("body1.frc", "Body 1\n 1 1 1 1 0 0 0 0 0\n 0.\n 0.35 0. 0.  0. 0.50 0.  0. 0. 0.50\n");
    constexpr double D = 0.3, K = 0.5, rho = 1025, g = 9.80665;
    ext.write("box.frc", std::string(FRC_HEAD) + " 1025.\n 0. 0. 0.\n 1\n" + box_mass() + " 1\n" + heave_only(D * rho) +
                             " 2\nstiff.mat\n" + FRC_TAIL);
    ext.write("stiff.mat", "Heave spring\n" + heave_only(K * rho * g));
    // Every layout here puts the centre of gravity at the origin.
    one.replace_line("box.frc", "-0.25", " 0.00   ZCG");
    for (RunFolder* f : {&inl, &file, &ext}) f->append("box.cfg", "IALTFRC=2\n");
    for (RunFolder* f : {&body, &body1}) f->append("box.cfg", "IALTFRC=3\n");
    if (!solved(one)) return;
    for (RunFolder* f : {&inl, &file, &body, &body1})
        if (solved(*f)) same_outputs(*f, one, "box", {".4"}, SAME, f->dir.filename().string() + " against layout 1");
    if (!solved(ext)) return;
    const NumericFile a = numeric(ext, "box.1"), x = numeric(ext, "box.2"), r = numeric(ext, "box.4");
    const double c33 = read_numeric(ext.path("box.hst"), 2).at({3, 3})[0];
    NumericFile want;
    for (const auto& [k, v] : x) {
        if (k[2] != 3) continue;
        const double T = k[0], w = 2 * std::numbers::pi / T, nu = w * w / g;
        const auto& ab = a.at({T, 3, 3});
        const double re = c33 + K - nu * (1 + ab[0]), im = nu * (ab[1] + D / w);
        want[k] = {v[0] / std::hypot(re, im)};
    }
    figure("heave motion with external damping and stiffness", worst_difference(r, want, {0}, modes_in({3}, 2)), SAME);
}

// Motions read from a .rao file written from the .4 file of a run
// (IREADRAO=2) give that run's motions and drift forces; IREADRAO=1 gives
// its coefficients, forces and motions.
void motions_read() {
    RunFolder solved_run("solved", "box"), read("read", "box"), cut("cut", "box");
    for (RunFolder* f : {&solved_run, &read, &cut})
        f->replace_line("box.frc", "1  1  1  1  0", " 1 1 1 1 0 0 0 1 0   IOPTN");
    read.append("box.cfg", "IREADRAO=2\n");
    cut.append("box.cfg", "IREADRAO=1\n");
    if (!solved(solved_run)) return;
    read.write("box.rao", solved_run.text("box.4"));
    if (solved(read)) same_outputs(read, solved_run, "box", {".4", ".8"}, SAME, "IREADRAO=2 against solved");
    if (solved(cut)) same_outputs(cut, solved_run, "box", FIRST_ORDER, SAME, "IREADRAO=1 against solved");
}

// Body points (.bpi, IPNLBPT=1) on the bottom, an end and a side of the
// box, at centroids of the low-order panels: the body pressures of the
// two methods agree to 2 %.  Field points at (3, 0, 0) and far off at
// (100, 0, 0), where the waves the box makes have faded and the pressure
// and velocity at z = 0 are the incident wave's to 1 %; a field array
// (IFIELD_ARRAYS) whose last point is (3, 0, 0) gives there the single
// point's pressure and velocity.
void body_and_field_points() {
    RunFolder lo("lo", "box"), ho("ho", "hobox");
    for (RunFolder* f : {&lo, &ho}) {
        const std::string stem = f == &lo ? "box" : "hobox";
        f->replace_line(stem + ".frc", "1  1  1  1  0", " 1 1 1 1 1 1 1 0 0   IOPTN");
        f->replace_line(stem + ".frc", "0                            NFIELD",
                        " 2   NFIELD\n 3. 0. 0.\n 100. 0. 0.\n 1   field arrays\n 0\n 3 2. 0.5\n 1 0. 0.\n 1 0. 0.");
        f->append(stem + ".cfg", "IPNLBPT=1\nIFIELD_ARRAYS=1\n");
        f->write(stem + ".bpi", "Three points\n 3\n 0.125 0.125 -0.5\n 1.0 0.125 -0.125\n 0.125 0.5 -0.375\n");
    }
    if (!solved(lo) || !solved(ho)) return;
    figure("body-point pressures, higher order against low order",
           worst_file_difference(ho.path("hobox.5p"), lo.path("box.5p")), DISCRETE);
    for (RunFolder* f : {&lo, &ho}) {
        const NumericFile p = numeric(*f, f == &lo ? "box.6" : "hobox.6");
        const std::string tag = f == &lo ? "lo" : "ho";
        NumericFile single, far, incident;
        for (const auto& [k, v] : p) {
            if (k[2] == 1) single[{k[0], k[1], 5}] = v;
            if (k[2] == 2) far[k] = v, incident[k] = {1.0};
        }
        figure(tag + " field array point against the single point",
               worst_difference(p, single, {2, 3}, [](const Key& k) { return k[2] == 5; }), SAME);
        figure(tag + " far field pressure against the incident wave", worst_difference(far, incident, {0}), 0.01);
        // The incident wave's velocity at z = 0 in units of g A / (w L):
        // nu (cos beta, sin beta, i) with nu = w^2 L / g.
        for (int c = 0; c < 3; ++c) {
            const std::string file = (f == &lo ? "box.7" : "hobox.7") + std::string(1, "xyz"[c]);
            const NumericFile v = numeric(*f, file);
            NumericFile at_single, want;
            for (const auto& [k, x] : v) {
                if (k[2] == 1) at_single[{k[0], k[1], 5}] = x;
                if (k[2] != 2) continue;
                const double nu = std::pow(2 * std::numbers::pi / k[0], 2) / 9.80665, b = k[1] * std::numbers::pi / 180;
                want[k] = {nu * std::abs(c == 0 ? std::cos(b) : c == 1 ? std::sin(b) : 1.0)};
            }
            figure(tag + " " + file + " field array point against the single point",
                   worst_difference(v, at_single, {2, 3}, [](const Key& k) { return k[2] == 5; }), SAME);
            figure(tag + " " + file + " far field velocity against the incident wave",
                   worst_difference(v, want, {0}, [](const Key& k) { return k[2] == 2; }), 0.01);
        }
    }
    figure(
        "field pressure at (3, 0, 0), higher order against low order",
        worst_difference(numeric(ho, "hobox.6"), numeric(lo, "box.6"), {2, 3}, [](const Key& k) { return k[2] == 1; }),
        DISCRETE);
}

// The interior free surface that removes irregular frequencies: the lid
// the mesher writes for IRR=3 (the .idf file), given as panels with IRR=1,
// gives the IRR=3 run's results: the same panels, to 1e-4 (the hemisphere
// at K a = 1, 2.4 near its first irregular frequency, and 4).  IRR=2 lays the box's bottom
// panels, turned over, in its waterplane: the lid given so with IRR=1
// gives its results, and away from the irregular frequencies (near T = 1 s
// for this box) those of the box without a lid, to 2 %.
void irregular_frequencies() {
    RunFolder mesher("irr3", "hemisphere_irr3");
    mesher.replace_line("hemiq.pot", "60                  NPER", " 3\n 1.0 2.4 4.0");
    for (const char* l : {"0.1 ", "1.1 ", "2.1 ", "3.1 ", "4.1 ", "5.1 "}) mesher.replace_line("hemiq.pot", l, "");
    if (solved(mesher)) {
        RunFolder lid("irr1", "hemisphere_irr3");
        lid.write("hemiq.pot", mesher.text("hemiq.pot"));
        lid.replace_line("hemiq.pot", "3                   IRR", " 1                   IRR");
        lid.write("hemiq.gdf", mesher.text("hemiq.idf"));
        if (solved(lid))
            same_outputs(lid, mesher, "hemiq", FIRST_ORDER, SAME, "IRR=1 with the mesher's lid against IRR=3");
    }
    PanelSet hull = box_panels(2, 1, 0.5, 0.25), top;
    for (const auto& q : hull)
        if (q[0][2] == -0.5 && q[1][2] == -0.5 && q[2][2] == -0.5)
            top.push_back(
                {{{q[3][0], q[3][1], 0}, {q[2][0], q[2][1], 0}, {q[1][0], q[1][1], 0}, {q[0][0], q[0][1], 0}}});
    RunFolder none("irr0", "box"), projected("irr2", "box"), given("irr1box", "box");
    projected.replace_line("box.pot", "0                   IRR", " 2                   IRR");
    given.replace_line("box.pot", "0                   IRR", " 1                   IRR");
    given.write("box.gdf", gdf_text(joined(hull, top)));
    for (RunFolder* f : {&projected, &given})
        f->replace_line("box.pot", "0  0  0             IQUAD", " 0 1 0   IQUAD ILOG IDIAG");
    if (!solved(none) || !solved(projected) || !solved(given)) return;
    same_outputs(projected, given, "box", FIRST_ORDER, SAME, "IRR=2 against IRR=1 with the lid given");
    same_outputs(projected, none, "box", FIRST_ORDER, DISCRETE, "IRR=2 against IRR=0");
}

// A floating cylinder of radius R 1 and draft 1 with a moonpool of radius
// r 0.3 through its axis (672 panels), heaving in a sweep of frequencies
// round the moonpool's piston resonance, without (IRR=0) and with (IRR=2)
// the interior free surface, which lids the annulus between the walls and
// leaves the moonpool open (a lid over the moonpool too takes the
// resonance away); both with ILOG=1, which IRR=2 needs.  Both have the waterplane stiffness of the
// annulus: C33 the area of the two 32-sided polygons, (N/2) sin(2 pi/N)
// (R^2 - r^2), to 1e-4, pi (R^2 - r^2) to the faceting (0.64 %).  Both
// show the resonance as a sharp peak of the heave damping, near 2.81 rad/s
// by hand, and put it at the same frequency to 0.5 %: 2.8256 and 2.8343
// rad/s with these panels, 0.31 % apart (0.9 % with 16 panels round, the
// two discretisations meeting as the panels are refined).
void moonpool() {
    constexpr double R = 1.0, r = 0.3, step = 0.005;
    constexpr int NTH = 32, NW = 11;
    std::string sweep;
    for (int i = 0; i < NW; ++i) sweep += ' ' + std::to_string(2.805 + step * i);
    RunFolder open("irr0", "box"), lid("irr2", "box");
    for (RunFolder* f : {&open, &lid}) {
        f->write("box.gdf", moonpool_gdf(R, r, 1.0, NTH));
        f->write("box.pot", std::string("Moonpool\n 0   ISOR\n ") + (f == &open ? "0" : "2") +
                                "   IRR\n 0. 0. 0. 0. 0.\n 0 1 0   IQUAD ILOG IDIAG\n 0 -1   IRAD IDIFF\n"
                                " 0 0 1 0 0 0\n " + std::to_string(NW) + "\n" + sweep + "\n 1\n 0.\n");
        f->replace_line("box.frc", "1  1  1  1  0", " 1 0 0 0 0 0 0 0 0   IOPTN");
        f->append("box.cfg", "IPERIO=2\nISOLVE=1\n");
    }
    if (!solved(open) || !solved(lid)) return;
    const double pi = std::numbers::pi, polygon = NTH / 2.0 * std::sin(2 * pi / NTH) * (R * R - r * r);
    std::vector<double> c33s, peaks;
    for (RunFolder* f : {&open, &lid}) {
        const std::string tag = f == &open ? "IRR=0" : "IRR=2";
        const double c33 = c33s.emplace_back(read_numeric(f->path("box.hst"), 2).at({3, 3})[0]);
        figure(tag + " C33 against the polygons' area", std::abs(c33 - polygon) / polygon, SAME);
        figure(tag + " C33 against pi (R^2 - r^2)", std::abs(c33 / (pi * (R * R - r * r)) - 1), 0.01);
        // B33 by ascending frequency (the keys are the periods).
        std::vector<double> w, b;
        for (const auto& [k, v] : numeric(*f, "box.1"))
            if (k[1] == 3 && k[2] == 3) w.insert(w.begin(), 2 * pi / k[0]), b.insert(b.begin(), v[1]);
        ASSERT_EQ(w.size(), static_cast<std::size_t>(NW)) << tag;
        // The peak inside the sweep and well above both of its ends; the
        // parabola through the largest sample and its neighbours puts it
        // between samples.
        const auto m = static_cast<std::size_t>(std::max_element(b.begin(), b.end()) - b.begin());
        ASSERT_TRUE(m > 0 && m + 1 < b.size()) << tag << ": the damping peaks at an end of the sweep, " << w[m];
        EXPECT_GT(b[m], 3 * std::max(b.front(), b.back())) << tag << ": no resonance";
        const double h = w[m + 1] - w[m];
        peaks.push_back(w[m] + h / 2 * (b[m - 1] - b[m + 1]) / (b[m - 1] - 2 * b[m] + b[m + 1]));
        std::cout << "  " << tag << " piston resonance: " << peaks.back() << " rad/s\n";
    }
    figure("C33, IRR=2 against IRR=0", std::abs(c33s[1] / c33s[0] - 1), SAME);
    figure("piston resonance, IRR=2 against IRR=0", std::abs(peaks[1] / peaks[0] - 1), 0.005);
}

// The higher-order box exported as low-order panels (ILOWGDF, IPLTDAT):
// the written _low.gdf run back as a low-order body agrees with the
// higher-order run to 2 %.
void low_order_export() {
    RunFolder ho("ho", "hobox");
    ho.append("hobox.cfg", "ILOWGDF=4\nIPLTDAT=1\n");
    if (!solved(ho)) return;
    ASSERT_TRUE(fs::exists(ho.path("hobox_low.gdf"))) << ho.screen;
    EXPECT_TRUE(fs::exists(ho.path("hobox_pan.dat")) || fs::exists(ho.path("hobox_pat.dat"))) << ho.screen;
    RunFolder lo("lo", "box");
    lo.write("box.gdf", ho.text("hobox_low.gdf"));
    if (solved(lo))
        same_outputs(lo, ho, "box", FIRST_ORDER, DISCRETE, "_low.gdf run in low order against higher order", "hobox");
}

// The drift forces through a control surface closed on the free surface
// between the hull and itself (a cylinder of radius 2 and depth 2 round the
// higher-order hemisphere, its free-surface part bounded by the body's
// waterline, panels of 0.5), floating in head seas of 2 s, in deep water:
// the first formulation (ICTRSURF=1)
// gives the momentum drift to 1e-4; the second (ICTRSURF=2), which takes
// the hull's waterline and the free surface's horizontal sums in place of
// the control surface's waterline, to 2 %.
void control_surface_drift() {
    RunFolder first("ctrsurf1", "hohemi"), second("ctrsurf2", "hohemi");
    for (RunFolder* f : {&first, &second}) {
        f->replace_line("hohemi.frc", "1  1  1  1  0", " 0 0 0 1 0 0 0 1 1   IOPTN");
        f->replace_line("hohemi.pot", "3                   NPER", " 1\n 2.");
        f->replace_line("hohemi.pot", "4.  6.  8.", "");
        f->replace_line("hohemi.pot", "2                   NBETA", " 1\n 0.");
        f->replace_line("hohemi.pot", "0.  45.", "");
        f->replace_line("hohemi.pot", "5.0  0. 0. 0. 0.", " 0.0  0. 0. 0. 0.   HBOT XBODY YBODY ZBODY PHIBODY");
        f->write("hohemi.csf", read_file_at(source_path("examples/hemicsf/kinds/cylinder.csf")));
        f->replace_line("hohemi.csf", "0  0  0.25", " 0  0  0.5   NPATCSF ICDEF PSZCSF");
        f->append("hohemi.cfg", f == &first ? "ISOLVE=1\nICTRSURF=1\n" : "ISOLVE=1\nICTRSURF=2\n");
    }
    if (!solved(first) || !solved(second)) return;
    const auto horizontal = modes_in({1, 2, 6}, 3);
    const NumericFile momentum = numeric(first, "hohemi.8");
    figure("ICTRSURF=1 against the momentum drift",
           worst_difference(numeric(first, "hohemi.9c"), momentum, {2, 3}, horizontal), SAME);
    figure("ICTRSURF=2 against the momentum drift",
           worst_difference(numeric(second, "hohemi.9c"), momentum, {2, 3}, horizontal), DISCRETE);
}

// A box 2 x 1 of draft 0.5 with a freeboard of 0.3 (panels of 0.1), heeled
// and trimmed (XTRIM), floating freely in head and bow seas of 2 s inside
// the cylinder of radius 2 and depth 1.5 that the program makes, closed by
// the free surface out to the trimmed waterline.  The trim cuts that
// waterline through the row of panels at z = 0 close by the corners,
// leaving sides far shorter than the panels: 7e-4 long at trim 2 and heel
// 5, 2e-5 at trim 1 and heel 1.  The drift through the surface (.9c) meets
// the momentum drift (.8) in surge and in sway, each to 5 % of its largest
// value (another discretisation of the same drift: at most 2.1 % apart at
// trim 2 and heel 5, 0.8 % at trim 1 and heel 1).
void heeled_and_trimmed_box_in_a_cylinder() {
    PanelSet hull = box_panels(2, 1, 0.8, 0.1);
    for (auto& q : hull)
        for (auto& v : q) v[2] += 0.3;
    const struct {
        const char *name, *trim;
    } cases[] = {{"trim2heel5", "0 2 5"}, {"trim1heel1", "0 1 1"}};
    for (const auto& [name, trim] : cases) {
        SCOPED_TRACE(name);
        RunFolder f(name, "boxcsf");
        f.write("box.gdf", gdf_text(hull));
        f.write("box.csf",
                "Cylinder radius 2, depth 1.5, closed by the free surface out to the box\n 1\n 0  0\n"
                " 0  0  0.25   NPATCSF ICDEF PSZCSF\n 2.0  1.5   RCSFCYL DCSFCYL\n 0   NBNDCSF\n");
        f.append("box.cfg", std::string("ITRIMWL=1\nXTRIM(1) = ") + trim + "\n");
        f.replace_line("box.pot", "3                   NPER", " 1\n 2.");
        f.replace_line("box.pot", "2.  2.5  3.", "");
        if (!solved(f)) continue;
        const NumericFile momentum = numeric(f, "box.8"), surface = numeric(f, "box.9c");
        for (const int mode : {1, 2})
            figure(std::string("XTRIM ") + trim + (mode == 1 ? ", surge" : ", sway") +
                       " drift through the cylinder against .8",
                   worst_difference(surface, momentum, {2, 3}, modes_in({mode}, 3)), 0.05);
    }
}

// The half x >= 0 of the box 2 x 1 x 0.5, symmetric about the wall x = 0
// that it stands against (ISX=-2), in beam and bow seas of 2 s: the drift
// through the half of the cylinder of radius 2 and depth 1.5 that the
// program makes, closed by the free surface out to the half waterline, and
// through the flat patches of a box 4 x 3 x 1.5 cut at the wall (both
// ISCSF 1 0, the other half their mirror image).  Two discretisations of
// one drift: .9c to 2 % of its largest value (0.95 % apart here).
void half_cylinder_at_a_wall() {
    const std::string frc = "Half box\n 0 0 0 1 0 0 0 0 1   IOPTN\n -0.25\n 0.35 0 0 0 0.5 0 0 0 0.5\n 0\n 0\n";
    const std::string head = "Round the half box\n 1\n 1  0   ISCSF\n";
    RunFolder cylinder("cylinder", "boxcsf"), flat("flat", "boxcsf");
    cylinder.write("box.csf", head + " 0  0  0.25\n 2.0  1.5\n 0\n");
    flat.write("box.csf", head + " 7  0  0.25\n"
                                 " 2.0 1.5 0.0  2.0 -1.5 0.0  2.0 -1.5 -1.5  2.0 1.5 -1.5\n"
                                 " 0.0 1.5 0.0  2.0 1.5 0.0  2.0 1.5 -1.5  0.0 1.5 -1.5\n"
                                 " 2.0 -1.5 0.0  0.0 -1.5 0.0  0.0 -1.5 -1.5  2.0 -1.5 -1.5\n"
                                 " 2.0 -1.5 -1.5  0.0 -1.5 -1.5  0.0 1.5 -1.5  2.0 1.5 -1.5\n"
                                 " 2.0 -1.5 0.0  2.0 1.5 0.0  1.0 0.5 0.0  1.0 -0.5 0.0\n"
                                 " 2.0 1.5 0.0  0.0 1.5 0.0  0.0 0.5 0.0  1.0 0.5 0.0\n"
                                 " 0.0 -1.5 0.0  2.0 -1.5 0.0  1.0 -0.5 0.0  0.0 -0.5 0.0\n");
    for (RunFolder* f : {&cylinder, &flat}) {
        f->write("box.gdf", gdf_text(half_box_panels(), -2));
        f->write("box.frc", frc);
        f->replace_line("box.pot", "3                   NPER", " 1\n 2.");
        f->replace_line("box.pot", "2.  2.5  3.", "");
        f->replace_line("box.pot", "0.  45.", " 90. 45.");
    }
    if (solved(cylinder) && solved(flat))
        same_outputs(cylinder, flat, "box", {".9c"}, DISCRETE, "half cylinder against flat patches at the wall");
}

}  // namespace

struct Row {
    const char* name;
    void (*check)();
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

class Capabilities : public TempDirTest, public ::testing::WithParamInterface<Row> {};

TEST_P(Capabilities, AgreeWithASecondRouteOrPhysics) { GetParam().check(); }

INSTANTIATE_TEST_SUITE_P(
    Rows, Capabilities,
    ::testing::Values(Row{"SourceFormulation", source_formulation}, Row{"Frequencies", frequencies},
                      Row{"Solvers", solvers}, Row{"ScatteredPotential", scattered},
                      Row{"BodyListOfOne", body_list_of_one}, Row{"HigherOrderBodies", higher_order_bodies},
                      Row{"HaskindHeadings", haskind_headings}, Row{"Walls", walls},
                      Row{"BodiesOffAWall", bodies_off_a_wall}, Row{"DriftAlongAWall", drift_along_a_wall},
                      Row{"DriftOffAWallMirrored", drift_off_a_wall_mirrored},
                      Row{"HigherOrderQuarter", higher_order_quarter}, Row{"InternalTanks", internal_tanks},
                      Row{"Dipoles", dipoles}, Row{"GeneralizedModes", generalized_modes},
                      Row{"ForceControlLayouts", force_control_layouts}, Row{"MotionsRead", motions_read},
                      Row{"BodyAndFieldPoints", body_and_field_points},
                      Row{"IrregularFrequencies", irregular_frequencies}, Row{"Moonpool", moonpool},
                      Row{"LowOrderExport", low_order_export},
                      Row{"ControlSurfaceDrift", control_surface_drift},
                      Row{"HeeledAndTrimmedBoxInACylinder", heeled_and_trimmed_box_in_a_cylinder},
                      Row{"HalfCylinderAtAWall", half_cylinder_at_a_wall}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace zorva::test
