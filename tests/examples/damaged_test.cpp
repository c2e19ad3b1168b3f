// Damaged inputs of the newer formats end the run with a message and exit
// status 1: each case makes one change to a copy of an example (a count out
// of range, a coordinate far out, a patch given twice, a geometry model
// without surfaces, a file that never ends, a patch stretched past what the
// subdivision of the influence integrals holds, a spline control file that
// still holds groups a configuration key removes or gives a line twice, a
// potential control file that still holds switches the configuration gives,
// a configuration value the run cannot take) and runs the program on it.
// Geometry or a depth that the POTEN-to-FORCE file could not carry, and wave
// periods beyond what the run can solve or report, are refused before any
// period is solved, with no .p2f file written; a period whose solution is not finite
// stops the run naming the period, again with no .p2f file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/boxtank.hpp"
#include "tests/support/deckedbox.hpp"
#include "tests/support/moonpool.hpp"
#include "tests/support/testdir.hpp"

namespace zorva::test {
namespace {

namespace fs = std::filesystem;

// A geometry file for a geometry-model body named MODEL, its surfaces in
// the list LIST.
std::string model_gdf(const std::string& model, const std::string& list) {
    return "Kernel model\n1.0 9.80665\n0 0\n0 2\n3\n" + model + "\n" + list + "\n1 0 0\n";
}

// A low-order geometry file, given by its LINES, with every coordinate
// times F.
std::string gdf_times(const std::vector<std::string>& lines, float f) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i < 4) {
            text += lines[i] + "\n";
            continue;
        }
        std::istringstream in(lines[i]);
        std::ostringstream out;
        for (float v = 0.0f; in >> v;) out << ' ' << v * f;
        text += out.str() + "\n";
    }
    return text;
}

// A geometry file of four-vertex lines, given by its LINES, with every
// panel's or patch's vertices in the reverse order (1, 4, 3, 2).
std::string gdf_reversed(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::istringstream in(lines[i]);
        std::vector<std::string> v;
        for (std::string w; in >> w;) v.push_back(w);
        if (i < 4 || v.size() != 12) {
            text += lines[i] + "\n";
            continue;
        }
        for (int k : {0, 3, 2, 1})
            for (int c = 0; c < 3; ++c) text += ' ' + v[static_cast<std::size_t>(3 * k + c)];
        text += "\n";
    }
    return text;
}

// Text of a further file that stands for a link to /dev/zero.
const std::string ENDLESS = "(endless)";

// A geometry model that does not load: the kernel's code, and the pointer to
// its log, which gives the reason.
const char* const NOLOAD =
    "Error return from subroutine RGKINIT, error code = 3\n\n\n"
    "  The reason is in rgklog.txt, the log of the geometry-model library SURFLINK\n";

// The spline control file of the decked box (the box of hobox with sides
// raised to z = 0.3 and a deck there: the deck's spline panels added).
const char* const DECKED_SPL =
    "Decked box\n2 4\n3 3\n3 3\n4 4\n4 1\n3 3\n3 3\n4 4\n4 1\n3 3\n3 3\n4 4\n"
    "2 1\n3 3\n3 3\n4 4\n2 1\n3 3\n3 3\n4 4\n4 2\n3 3\n3 3\n4 4\n";

// A potential control file asking for the interior free surface of IRR=3
// (with ILOG 1), one period and one heading.
const char* const IRR3_POT = "IRR=3\n 0\n 3\n 0. 0. 0. 0. 0.\n 0 1 0\n 1 1\n 1 1 1 1 1 1\n 1\n 2.0\n 1\n 0.\n";

struct Case {
    const char* name;
    const char* example;
    const char* file;  // the file damaged
    int line;          // 1-based; 0: the whole file
    enum Op { Double, Replace, FirstValue, Text, DevZero } op;
    std::string value;  // the new line, first value or whole text
    const char* message;
    std::vector<std::pair<const char*, std::string>> extra = {};  // further files written
    bool before_solve = false;  // refused before the first period, no .p2f file
    bool no_p2f = false;        // no .p2f file
    bool last = false;          // the message ends the output
};

class DamagedInputs : public TempDirTest {};

TEST_F(DamagedInputs, EndTheRunWithAMessage) {
    const std::string hull = "ZUZOVOZA MODEL 1\nUNITS m\n";
    const Case cases[] = {
        {"NPATCH 0 (ISX ISY line doubled)", "hobox", "hobox.gdf", 3, Case::Double, "",
         "Error in GDF file: NPATCH outside 1 to 16777216 for body N=1"},
        {"low-order NPAN 0 (ISX ISY line of a model body doubled)", "box", "box.gdf", 0, Case::Text,
         "Kernel model\n1.0 9.80665\n0 0\n0 0\n0 2\n3\nbox.zmd\nHull\n1 0 0\n",
         "Error in GDF file: no panels (NPAN = 0) for body N=1"},
        {"NPATCH negative", "hohemi", "hohemi.gdf", 4, Case::Replace, "  -5  3      NPATCH IGDEF",
         "Error in GDF file: NPATCH outside 1 to 16777216 for body N=1"},
        {"model without surfaces", "hobox", "hobox.gdf", 0, Case::Text, model_gdf("box.zmd", "DEFAULT"),
         "Error: no patches or too many in the geometry model, body 1", {{"box.zmd", hull}}},
        {"B-spline coefficient far out", "hoboxbs", "hoboxbs.gdf", 10, Case::FirstValue, "99999999",
         "Error in GDF file: coefficient XCOEF beyond 1.E6 x ULEN for body N=1"},
        {"model sphere centred at 1e30", "hobox", "hobox.gdf", 0, Case::Text, model_gdf("s.zmd", "DEFAULT"),
         NOLOAD,
         {{"s.zmd", hull + "SPHERE hull 1e30 0 0 1 -90 0 0 360 orient=1\n"}}},
        {"model sphere centred at 1e10", "hobox", "hobox.gdf", 0, Case::Text, model_gdf("s.zmd", "DEFAULT"),
         "Error: patch point beyond 1.E6 x ULEN or not finite, NPATCH=1",
         {{"s.zmd", hull + "SPHERE hull 1e10 0 0 1 -90 0 0 360 orient=1\n"}}},
        {"low-order control-surface vertex", "hemicsf", "hemi.csf", 636, Case::FirstValue, "2147483648",
         "Error in CSF file: vertex beyond 1.E6 x ULEN for panel 632"},
        {"control-surface cylinder radius", "hemicsf", "hemi.csf", 0, Case::Text,
         "Cylinder\n1\n0 0\n0 0 0.25\n1e38 2.0\n0\n",
         "Error in CSF file: radius or depth beyond 1.E6 x ULEN"},
        {"control-surface flat-patch vertex", "boxcsf", "box.csf", 5, Case::FirstValue, "1e38",
         "Error in CSF file: vertex beyond 1.E6 x ULEN for patch 1"},
        {".pot XBODY", "hohemi", "hohemi.pot", 4, Case::Replace, " 5.0  1e38 0. 0. 0.",
         "Error in POT file: XBODY beyond 1.E6 x ULEN or 10000 degrees for body N=1"},
        {"configuration XBODY", "hobox", "hobox.cfg", 6, Case::Replace, "ISOLVE=1\nXBODY(1) = 0 -3E6 0 0",
         "Error in CONFIG file: XBODY beyond 1.E6 x ULEN or 10000 degrees for body N=1\n\n\n"
         "  Configuration file hobox.cfg, line 7, keyword XBODY: value \"0 -3E6 0 0\" not accepted\n",
         {{"hobox.pot", "Box\n 0\n 0\n 0.0   HBOT\n 0  0  0\n 1  1\n 1 1 1 1 1 1\n 1\n 4.\n 0\n"}}},
        // Configuration values the run cannot take: refused when read, or
        // where the model shows them wrong, naming the line that gave them.
        {"configuration B-spline order above the largest", "hobox", "hobox.cfg", 0, Case::Text,
         "ILOWHI=1\nKSPLIN=17\n",
         "  KSPLIN above the largest B-spline order (16): KSPLIN=17\n\n\n  Error reading input file CONFIG.ZRV\n"
         "\n  Configuration file hobox.cfg, line 2, keyword KSPLIN: value \"17\" not accepted\n",
         {}, true},
        {"configuration wavemaker beyond the bodies", "box", "box.cfg", 0, Case::Text,
         "ILOWHI=0\nIBODY_WAVEMAKER = 2\n",
         " Value of IBODY_WAVEMAKER is illegal In CONFIG file: IBODY_WAVEMAKER=2\n\n"
         "\n  Configuration file box.cfg, line 2, keyword IBODY_WAVEMAKER: value \"2\" not accepted\n",
         {}, true, false, true},
        {"configuration tank of a body beyond the bodies", "box", "box.cfg", 0, Case::Text,
         "ILOWHI=0\nNPTANK(2) = (1 4)\n",
         " Error in CONFIG file: tank ranges NPTANK of a body beyond the bodies of the run, body N=2\n\n"
         "\n  Configuration file box.cfg, line 2, keyword NPTANK: value \"(1 4)\" not accepted\n",
         {}, true, false, true},
        // Switches outside their values, of either stage: refused in the
        // first pass over the file, before the solve.
        {"configuration FORCE switch 2", "box", "box.cfg", 0, Case::Text, "ILOWHI=0\nIFORCE=2\n",
         "  Illegal value of IFORCE = 2\n\n\n  Error reading input file CONFIG.ZRV\n"
         "\n  Configuration file box.cfg, line 2, keyword IFORCE: value \"2\" not accepted\n",
         {}, true, false, true},
        {"configuration wall switch -1", "box", "box.cfg", 0, Case::Text, "ILOWHI=0\nIWALLY0=-1\n",
         "  Illegal value of IWALLY0 =     -1\n\n\n  Error reading input file CONFIG.ZRV\n"
         "\n  Configuration file box.cfg, line 2, keyword IWALLY0: value \"-1\" not accepted\n",
         {}, true, false, true},
        // IALTFRC 0 asks for one force control file per body: the box's
        // one-file force control file does not fit, and the check of the
        // force control file refuses it before the solve.
        {"configuration force control layout 0", "box", "box.cfg", 0, Case::Text, "ILOWHI=0\nIALTFRC=0\n",
         " Error reading .FRC file, fluid density RHO\n\n Note: if data is missing from the .frc file this\n\n may "
         "precede the line where the READ error occurs.\n\n Force control file box.frc refused before the first "
         "period is solved; no .p2f file is written",
         {}, true, false, true},
        {"configuration ISCATT=1 with the higher-order method", "hobox", "hobox.cfg", 0, Case::Text,
         "ILOWHI=1\nISCATT=1\n",
         " ISCATT=1 is illegal with ILOWHI=1 \n"
         "\n  Configuration file hobox.cfg, line 2, keyword ISCATT: value \"1\" not accepted\n",
         {}, true},
        {"wave heading", "hohemi", "hohemi.pot", 11, Case::Replace, " 0.  1e38",
         "Error in POT file: heading BETA beyond 10000 degrees, heading number 2"},
        {"flat patch given twice", "hobox", "hobox.gdf", 8, Case::Double, "",
         "Error: two patches with the same centre, NPATCH =4"},
        {"flat-patch vertex", "hobox", "hobox.gdf", 5, Case::FirstValue, "99999999",
         "Error in GDF file: vertex coordinate beyond 1.E6 x ULEN for panel N=1"},
        {"flat patch stretched past what the subdivision holds", "hobox", "hobox.gdf", 8, Case::Replace,
         "  1.0 0.5 0.0  1.0 -0.5 0.0  1e4 -0.5 -0.5  1.0 0.5 -0.5",
         " Number of subdivisions exceeds MAXSQR=2048: body 1 (hobox.gdf), patch 4\n"},
        // Without the example's control surface, which the stretched hull
        // would leave (refused before the solve).
        {"model surface stretched past what the subdivision holds", "hoboxmodel", "hull.zmd", 7, Case::Replace,
         "QUAD end_xp   1 -0.5 0  1e6 -0.5 -0.5  1 0.5 -0.5  1 0.5 0",
         " Number of subdivisions exceeds MAXSQR=2048: body 1 (boxm.gdf), patch 4 of its geometry model\n",
         {{"boxm.cfg", "ILOWHI=1\nIPOTEN=1\nIFORCE=1\nISOLVE=1\n"}}},
        {"spline order", "hobox", "hobox.spl", 3, Case::Replace, "  3  17      KU KV",
         "Error reading KU,KV in .spl file for body N=1"},
        // A key set in the configuration removes a group from each patch of
        // the .spl file; the unchanged file of the example still holds it,
        // one group for each of the 5 patches left over at the end.
        {"IQUADI=4 with the .spl file unchanged", "hobox", "hobox.cfg", 6, Case::Replace, "ISOLVE=1\nIQUADI=4",
         "Error in .spl file hobox.spl for body N=1: 10 numbers on 5 lines left over after its 5 patches: as many as "
         "the IQUI IQVI group takes in each patch, which IQUADI set in the configuration removes from the file: the "
         "file still holds that group, so values were read out of place. Remove the IQUI IQVI group of each patch "
         "from hobox.spl, or IQUADI from the configuration\n", {}, true},
        {"KSPLIN=3 with the .spl file unchanged", "hobox", "hobox.cfg", 6, Case::Replace, "ISOLVE=1\nKSPLIN=3",
         "Error in .spl file hobox.spl for body N=1: 10 numbers on 5 lines left over after its 5 patches: as many as "
         "the KU KV group takes in each patch, which KSPLIN set in the configuration removes from the file: the file "
         "still holds that group, so values were read out of place. Remove the KU KV group of each patch from "
         "hobox.spl, or KSPLIN from the configuration\n", {}, true},
        // Two keys, and a file that gives one of their groups: 5 groups left
        // over, fewer than the 10 the keys remove.
        {"KSPLIN=3 and IQUADO=3 with the KU KV lines alone taken out of the .spl file", "hobox", "hobox.cfg", 6,
         Case::Replace, "ISOLVE=1\nKSPLIN=3\nIQUADO=3",
         "Error in .spl file hobox.spl for body N=1: 10 numbers on 5 lines left over after its 5 patches; KSPLIN and "
         "IQUADO set in the configuration remove the groups KU KV and IQUO IQVO from every patch of the file: if it "
         "still holds those groups, remove the KU KV and IQUO IQVO groups of each patch from hobox.spl, or KSPLIN "
         "and IQUADO from the configuration\n",
         {{"hobox.spl", "Box\n2 4\n3 3\n4 4\n4 1\n3 3\n4 4\n4 1\n3 3\n4 4\n2 1\n3 3\n4 4\n2 1\n3 3\n4 4\n"}},
         true},
        // Without keys, a line given twice leaves one group over at the end.
        {"line of the .spl file doubled", "hobox", "hobox.spl", 2, Case::Double, "",
         "Error in .spl file hobox.spl for body N=1: 2 numbers on 1 line left over after its 5 patches, not whole "
         "patches of 8 numbers each (the groups NU NV, KU KV, IQUO IQVO and IQUI IQVI): a line too many or missing "
         "in the file shifts every value read after it\n", {}, true},
        {"IQUAD=0 and ILOG=0 with the switches line 0 1 1 kept", "box", "box.cfg", 5, Case::Replace,
         "IFORCE=1\nIQUAD=0\nILOG=0",
         "Error reading POT file box.pot, IQUAD,ILOG,IDIAG line: 3 numbers where IDIAG (1) is expected; IQUAD and "
         "ILOG set in the configuration remove their values from that line: if it still holds them, remove them "
         "from box.pot, or IQUAD and ILOG from the configuration\n",
         {{"box.pot", "Box\n 0\n 0\n 0.0  0. 0. 0. 0.\n 0  1  1   IQUAD ILOG IDIAG\n 1  1\n 1 1 1 1 1 1\n 1\n 4.\n 0\n"}},
         true},
        // The line kept whole differs from the configured IQUAD: the last
        // line names both values.
        {"IQUAD=1 with the switches line 0 0 0 kept", "box", "box.cfg", 5, Case::Replace, "IFORCE=1\nIQUAD=1",
         "Configuration file box.cfg, line 6, keyword IQUAD: value \"1\" not accepted: line 5 of POT file box.pot "
         "still holds IQUAD as 0, which differs from the configured 1\n",
         {}, true, false, true},
        {"low-order vertex at 1e6 (within the coordinate limit): a panel too large for its tables", "hemisphere",
         "hemi.gdf", 19, Case::Replace,
         "  0.923880  -0.382683   0.000000   0.707107  -0.707107   0.000000   0.653281   1e6  -0.382683   0.853553  "
         "-0.353553  -0.382683",
         "Error in GDF file hemi.gdf, body 1, panel 15: area or area moments beyond 1.E10 or not finite", {}, true},
        // Panels of 0.25 x 310 = 77.5 on a side: the fourth moments of a
        // square panel of side a about its centroid are a^6 / 21.33 (by
        // hand), 1.02E10 here (75 on a side would give 8.3E9).
        {"box scaled by 310: panels 77.5 x ULEN on a side", "box", "box.gdf", 0, Case::Text,
         gdf_times(read_lines(source_path("examples/box/box.gdf")), 310.0f),
         "Error in GDF file box.gdf, body 1, panel 1: area or area moments beyond 1.E10 or not finite (area moments "
         "beyond 1.E10 in units of ULEN, as of a square panel more than about 75 x ULEN on a side: give a larger ULEN "
         "or smaller panels)",
         {}, true},
        {"a number of a flat patch doubled: a corner above the free surface", "hobox", "hobox.gdf", 5, Case::Replace,
         " -1.000000  -0.500000  -0.500000  -0.500000  -1.000000   0.500000  -0.500000   1.000000   0.500000  "
         "-0.500000   1.000000  -0.500000  -0.500000",
         "Error in GDF file, body 1 (hobox.gdf), patch 1: point above the free surface or below the bottom", {}, true},
        // The box, 0.5 deep, lifted 0.6 by the waterline trimming, and
        // lifted to leave its bottom 5.E-6 deep, in the free surface.
        {"low-order body trimmed out of the water", "box", "box.cfg", 0, Case::Text,
         "ILOWHI=0\nITRIMWL=1\nXTRIM=0.6 0 0\n",
         "Error in GDF file box.gdf, body 1: every panel of the body is above the free surface (none reaches 1.E-5 x "
         "ULEN below it) after waterline trimming (XTRIM = 0.6 0 0): check the sign of the sinkage (a positive "
         "sinkage in XTRIM lifts the body) and the freeboard", {}, true},
        {"low-order body trimmed to its bottom", "box", "box.cfg", 0, Case::Text,
         "ILOWHI=0\nITRIMWL=1\nXTRIM=0.499995 0 0\n",
         "Error in GDF file box.gdf, body 1: every panel of the body is above the free surface (none reaches 1.E-5 x "
         "ULEN below it) after waterline trimming (XTRIM = 0.499995 0 0)", {}, true},
        // The box, open at z = 0, pitched 1 degree: the rim dips at x > 0,
        // first on panel 42 (sin 1 deg x 0.25 deep at its end x = 0.25); the
        // quarter box heeled 3 degrees: the image about y = 0 of its panel
        // 10 dips sin 3 deg x 0.5 at y = -0.5.
        {"lidless box trimmed", "box", "box.cfg", 0, Case::Text, "ILOWHI=0\nITRIMWL=1\nXTRIM=0 1 0\n",
         "Error in GDF file box.gdf, body 1: panel 42 has an open edge, from (0, 0.5, 0) to (0.25, 0.5, 0), that no "
         "other panel shares, and waterline trimming (XTRIM = 0 1 0) puts it 0.0043631 below the free surface: the "
         "body is open under water. A body to be trimmed needs freeboard (its panels must reach above the waterline "
         "it will have: a deck, or sides high enough), or a smaller trim or sinkage\n", {}, true},
        {"lidless quarter box heeled", "boxquarter", "boxq.cfg", 0, Case::Text, "ILOWHI=0\nITRIMWL=1\nXTRIM=0 0 3\n",
         "Error in GDF file boxq.gdf, body 1: the mirror image about y = 0 of panel 10 has an open edge, from (0, "
         "-0.5, 0) to (0.25, -0.5, 0), that no other panel shares, and waterline trimming (XTRIM = 0 0 3) puts it "
         "0.026168 below", {}, true},
        // Wave periods beyond the run's limits, each with the limit in the
        // kind of value the file gives (worked by hand: the run summary
        // prints periods up to 99999 s; nu x ULEN = 1000 is the period 2 pi
        // sqrt(ULEN / 1000 g) = 0.0634482 s; 99999 s is the frequency 2 pi /
        // 99999 = 6.28325e-05 rad/s; at depth 5, nu x depth = 1e-5 is the
        // period 2 pi / sqrt(2e-6 g) = 1418.75 s and the finite-depth
        // wavenumber of K tanh(5 K) = 2e-6, K = 6.32457e-4).
        {"a period longer than the run summary prints", "box", "box.pot", 9, Case::Replace, " 4.  6.  1.e5",
         "Error in POT file box.pot: wave period out of range, period number 3: period 1e+05 s beyond the limit "
         "99999 s, set by the longest period the run summary prints (99999 s)", {}, true},
        {"a frequency that long (IPERIO = 2)", "box", "box.pot", 9, Case::Replace, " 1.5  1.  5e-5",
         "Error in POT file box.pot: wave period out of range, period number 3: frequency 5e-05 rad/s beyond the "
         "limit 6.28325e-05 rad/s, set by the longest period the run summary prints (99999 s)",
         {{"box.cfg", "ILOWHI=0\nIPERIO=2\n"}}, true},
        {"a frequency whose period squared is lost below the smallest float (IPERIO = 2)", "box", "box.pot", 9,
         Case::Replace, " 1.5  1.  1e30",
         "Error in POT file box.pot: wave period out of range, period number 3: frequency 1e+30 rad/s beyond the "
         "limit 99.0285 rad/s, set by the largest deep-water wavenumber x ULEN the solution takes (1000)",
         {{"box.cfg", "ILOWHI=0\nIPERIO=2\n"}}, true},
        {"a period too short for the solution", "box", "box.pot", 9, Case::Replace, " 4.  6.  0.01",
         "Error in POT file box.pot: wave period out of range, period number 3: period 0.01 s beyond the limit "
         "0.0634482 s, set by the largest deep-water wavenumber x ULEN the solution takes (1000)", {}, true},
        {"a period too long for the finite-depth Green function", "hemisphere", "hemi.pot", 9, Case::Replace,
         " 4.  6.  2000.",
         "Error in POT file hemi.pot: wave period out of range, period number 3: period 2000 s beyond the limit "
         "1418.75 s, set by the least deep-water wavenumber x depth the finite-depth wave Green function takes "
         "(1e-05)", {}, true},
        {"a finite-depth wavenumber that small (IPERIO = 4)", "hemisphere", "hemi.pot", 9, Case::Replace,
         " 4.  1e-4  1.",
         "Error in POT file hemi.pot: wave period out of range, period number 2: wavenumber K x ULEN 1e-04 beyond "
         "the limit 0.000632457, set by the least deep-water wavenumber x depth the finite-depth wave Green "
         "function takes (1e-05)", {{"hemi.cfg", "ILOWHI=0\nIPERIO=4\n"}}, true},
        // The box given a length scale of 0.01 m: nu x ULEN is 403 at 0.01 s,
        // within the limit, but the waves are 6 mm long on a body of 2 m and
        // the solution of that period is not finite.
        {"a period whose solution is not finite", "box", "box.gdf", 2, Case::Replace,
         "  0.01  9.80665      ULEN GRAV",
         "Error: solution of wave period number 3 (period 0.01 s) not finite or beyond 1.E10; no .p2f file is "
         "written", {{"box.pot", "Box\n0\n0\n0. 0. 0. 0. 0.\n0 0 0\n1 1\n1 1 1 1 1 1\n3\n4. 6. 0.01\n2\n0. 45.\n"}},
         false, true},
        {"a gravity the .p2f file cannot carry", "box", "box.gdf", 2, Case::Replace, "  1.0  1e11      ULEN GRAV",
         "Error in GDF file: ULEN or GRAV not positive or beyond 1.E10 for body N=1\n\n\n  Error in GDF file box.gdf, "
         "body 1, line 2: ULEN = 1, GRAV = 1e+11\n",
         {}, true},
        // An XBODY line of a body the run does not have still takes the
        // body position off the depth line: a depth line that holds one is
        // refused, naming both lines.
        {"XBODY of a third body with a heading on the depth line", "box", "box.cfg", 0, Case::Text,
         "ILOWHI=0\nXBODY(3)= 5 5 0 0\n",
         "Error reading POT file box.pot, HBOT line: 5 numbers where HBOT (1) is expected; XBODY set in the "
         "configuration removes its values from that line: if it still holds them, remove them from box.pot, or XBODY "
         "from the configuration\n\n  POT file box.pot, line 4: HBOT expected there; the configuration took XBODY "
         "YBODY ZBODY PHIBODY off this line\n\n  Configuration file box.cfg, line 2, keyword XBODY: value \"5 5 0 0\" "
         "not accepted\n",
         {{"box.pot", "Box\n 0\n 0\n 0.0  0. 0. 0. 30.\n 0  0  0\n 1  1\n 1 1 1 1 1 1\n 1\n 4.\n 0\n"}}, true},
        // The ISOR line left out: the IRR read meets the depth line.
        {"the ISOR line left out", "box", "box.cfg", 0, Case::Text, "ILOWHI=0\n",
         "Error reading POT file, parameter IRR:\n\n  POT file box.pot, line 3: IRR expected there; the configuration "
         "took no item off this line or the lines before it\n",
         {{"box.pot", "Box\n 0   IRR\n 0.0  0. 0. 0. 0.\n 0  0  0\n 1  1\n 1 1 1 1 1 1\n 1\n 4.\n 0\n"}}, true},
        // A depth of 1e11 x ULEN, which the period of 5000 s leaves within
        // the finite-depth limits (nu x depth = 1.6e4 by hand): the .p2f
        // file carries the depth in units of ULEN only up to 1e10.
        {"a depth the .p2f file cannot carry", "box", "box.pot", 0, Case::Text,
         "Box\n0\n0\n1.e11 0. 0. 0. 0.\n0 0 0\n1 1\n1 1 1 1 1 1\n1\n5000.\n2\n0. 45.\n",
         "Error in POT file box.pot: water depth HBOT beyond 1.E10 x ULEN or not finite", {}, true},
        // Waterline trimming: the boxes of hobox and hoboxbs have no deck and
        // their top edge at the free surface, so that any trim puts part of
        // it under water, open; a grid the trimming cannot hold; a body
        // lifted clear of the water.
        {"open B-spline box trimmed 1 degree", "hoboxbs", "hoboxbs.cfg", 0, Case::Text,
         "ILOWHI=1\nIPOTEN=1\nIFORCE=1\nISOLVE=1\nITRIMWL=1\nXTRIM=0 1 0\n",
         "Error in GDF file, body 1 (hoboxbs.gdf), patch 2: with the trim XTRIM an open edge of the patch lies under "
         "water, where no other patch closes the wetted surface; a body whose top edge lies at the free surface "
         "cannot be trimmed: give it freeboard, or a smaller trim", {}, true},
        {"open flat-patch box trimmed 30 degrees", "hobox", "hobox.cfg", 0, Case::Text,
         "ILOWHI=1\nIPOTEN=1\nIFORCE=1\nISOLVE=1\nITRIMWL=1\nXTRIM=0 30 0\n",
         "Error in GDF file, body 1 (hobox.gdf), patch 2: with the trim XTRIM an open edge of the patch lies under "
         "water", {}, true},
        {"trimming grid too fine", "hobox", "hobox.cfg", 0, Case::Text,
         "ILOWHI=1\nIPOTEN=1\nIFORCE=1\nISOLVE=1\nITRIMWL=2000\nXTRIM=0.4 6 0\n",
         "Error in CONFIG file hobox.cfg: ITRIMWL outside 0 to 1000 (intervals a side of the waterline-trimming grid "
         "of each patch), ITRIMWL=2000\n\n  Configuration file hobox.cfg, line 5, keyword ITRIMWL: value \"2000\" "
         "not accepted", {}, true},
        {"box lifted clear of the water", "hobox", "hobox.cfg", 0, Case::Text,
         "ILOWHI=1\nIPOTEN=1\nIFORCE=1\nISOLVE=1\nITRIMWL=1\nXTRIM=0.6 0 0\n",
         "Error in GDF file, body 1 (hobox.gdf): with the trim XTRIM = 0.6 0 0 no point of the body lies more than "
         "1.E-4 x ULEN below the free surface, nothing is wet", {}, true},
        // The box 0.5 deep lifted by its draft: its bottom in the free
        // surface; the B-spline box lifted to 9.E-5 below its draft, with
        // ILOG=1 as a bottom there would ask (its line of the .pot file giving
        // IQUAD and IDIAG only).
        {"box lifted by its draft", "hobox", "hobox.cfg", 0, Case::Text,
         "ILOWHI=1\nIPOTEN=1\nIFORCE=1\nISOLVE=1\nITRIMWL=1\nXTRIM=0.5 0 0\n",
         "Error in GDF file, body 1 (hobox.gdf): with the trim XTRIM = 0.5 0 0 no point of the body lies more than "
         "1.E-4 x ULEN below the free surface, nothing is wet", {}, true, false, true},
        {"B-spline box lifted to 9.E-5 below its draft", "hoboxbs", "hoboxbs.cfg", 0, Case::Text,
         "ILOWHI=1\nIPOTEN=1\nIFORCE=1\nISOLVE=1\nILOG=1\nITRIMWL=1\nXTRIM=0.49991 0 0\n",
         "Error in GDF file, body 1 (hoboxbs.gdf): with the trim XTRIM = 0.49991 0 0 no point of the body lies more "
         "than 1.E-4 x ULEN below the free surface, nothing is wet",
         {{"hoboxbs.pot", "B-spline box, ILOG in the configuration\n 0\n 0\n 0.0  0. 0. 0. 0.\n 0  0   IQUAD IDIAG\n"
                          " 1  1\n 1  1  1  1  1  1\n 3\n 4.  6.  8.\n 2\n 0.  45.\n"}},
         true, false, true},
        // The decked box sunk to leave one corner of its bottom 5.E-4 above
        // the waterline and the next 2.6E-3 below it: the end x = -1 keeps
        // a sliver too thin for the integrals beside it.
        {"decked box trimmed to a sliver", "hobox", "hobox.cfg", 0, Case::Text,
         "ILOWHI=1\nIPOTEN=1\nIFORCE=1\nISOLVE=1\nITRIMWL=1\nXTRIM=0.3586 7.8 0.18\n",
         "Number of subdivisions exceeds MAXSQR=2048: body 1 (hobox.gdf), patch 1, which the waterline trimming "
         "(ITRIMWL=1, XTRIM = 0.3586 7.8 0.18) cuts: the cut leaves a part of the wetted surface too thin for the "
         "integration", {{"hobox.gdf", DECKED_BOX}, {"hobox.spl", DECKED_SPL}}, true},
        // Bodies panelled the wrong way round: the 2 x 1 x 0.5 box has the
        // volume 1, here -1.
        {"box with every panel's vertices reversed", "box", "box.gdf", 0, Case::Text,
         gdf_reversed(read_lines(source_path("examples/box/box.gdf"))),
         "Error in GDF file box.gdf, body 1: its volumes (VOLX,VOLY,VOLZ) = (-1, -1, -1) are negative: the vertex "
         "order of its panels is reversed (a panel's vertices must run anticlockwise seen from the water)", {}, true},
        {"flat-patch box with every patch's vertices reversed", "hobox", "hobox.gdf", 0, Case::Text,
         gdf_reversed(read_lines(source_path("examples/hobox/hobox.gdf"))),
         "Error in GDF file hobox.gdf, body 1: its volumes (VOLX,VOLY,VOLZ) = (-1, -1, -1) are negative", {}, true},
        // The same with the interior free surface of IRR=3 asked for: the
        // body is judged before its free surface is panelled.
        {"box with every panel's vertices reversed, IRR=3", "box", "box.gdf", 0, Case::Text,
         gdf_reversed(read_lines(source_path("examples/box/box.gdf"))),
         "Error in GDF file box.gdf, body 1: its volumes (VOLX,VOLY,VOLZ) = (-1, -1, -1) are negative: the vertex "
         "order of its panels is reversed (a panel's vertices must run anticlockwise seen from the water)",
         {{"box.pot", IRR3_POT}}, true, false, true},
        {"flat-patch box with every patch's vertices reversed, IRR=3", "hobox", "hobox.gdf", 0, Case::Text,
         gdf_reversed(read_lines(source_path("examples/hobox/hobox.gdf"))),
         "Error in GDF file hobox.gdf, body 1: its volumes (VOLX,VOLY,VOLZ) = (-1, -1, -1) are negative",
         {{"hobox.pot", IRR3_POT}}, true, false, true},
        // A cylinder with a moonpool of radius 0.3: the interior free surface
        // would lid the moonpool, with either construction of panels and with
        // patches (16 around: the inner waterline's first corner at 22.5
        // degrees, 0.3 (cos, sin) 22.5 deg = (0.277164, 0.114805)).
        {"moonpool with IRR=3, ISOR=0", "hemisphere_irr3", "hemiq.pot", 2, Case::Replace, " 0   ISOR",
         "Error in GDF file hemiq.gdf, body 1: its waterline through (x, y) = (0.3, 0) lies inside another waterline "
         "of the body and bounds open water (a moonpool), which the interior free surface of IRR=3 would cover: use "
         "IRR=2, or IRR=1 with a lid of your own panels that leaves the moonpool open",
         {{"hemiq.gdf", moonpool_gdf()}}, true, false, true},
        {"moonpool with IRR=3, ISOR=1", "hemisphere_irr3", "hemiq.pot", 2, Case::Replace, " 1   ISOR",
         "Error in GDF file hemiq.gdf, body 1: its waterline through (x, y) = (0.3, 0) lies inside another waterline",
         {{"hemiq.gdf", moonpool_gdf()}}, true},
        {"moonpool of flat patches with IRR=3", "hobox", "fnames.zrv", 0, Case::Text, "m.cfg\nm.pot\nm.gdf\n",
         "Error in GDF file m.gdf, body 1: its waterline through (x, y) = (0.277164, 0.114805) lies inside another "
         "waterline of the body",
         {{"m.cfg", "ILOWHI=1\nIPOTEN=1\nIFORCE=0\nISOLVE=1\nPANEL_SIZE=0.5\n"},
          {"m.pot", "Moonpool\n 0\n 3\n 0. 0. 0. 0. 0.\n 0 1 0\n 1 1\n 1 1 1 1 1 1\n 1\n 2.0\n 1\n 0.\n"},
          {"m.gdf", moonpool_gdf(1.0, 0.3, 1.0, 16, 2, 2, true)}},
         true},
        // The moonpool given as its quarter: each waterline is closed
        // through the planes of symmetry before one is found inside the
        // other.
        {"quarter moonpool with IRR=3", "box", "fnames.zrv", 0, Case::Text, "m.cfg\nm.pot\nm.gdf\n",
         "Error in GDF file m.gdf, body 1: its waterline through (x, y) = (0.3, 0) lies inside another waterline",
         {{"m.cfg", "ILOWHI=0\nIPOTEN=1\nIFORCE=0\n"}, {"m.pot", IRR3_POT}, {"m.gdf", moonpool_gdf(1.0, 0.3, 1.0, 32, 4, 2, false, true)}},
         true, false, true},
        {"quarter moonpool of flat patches with IRR=3", "hobox", "fnames.zrv", 0, Case::Text, "m.cfg\nm.pot\nm.gdf\n",
         "Error in GDF file m.gdf, body 1: its waterline through (x, y) = (",
         {{"m.cfg", "ILOWHI=1\nIPOTEN=1\nIFORCE=0\nISOLVE=1\nPANEL_SIZE=0.5\n"},
          {"m.pot", IRR3_POT},
          {"m.gdf", moonpool_gdf(1.0, 0.3, 1.0, 16, 2, 2, true, true)}},
         true},
        // Water 0.3 deep under bodies 0.5 deep.
        {"box deeper than the water", "box", "box.pot", 4, Case::Replace,
         " 0.3  0. 0. 0. 0.   HBOT  XBODY YBODY ZBODY PHIBODY",
         "Error in GDF file box.gdf, body 1, panel 1: the field point named above is the panel's centroid, 0.2 below "
         "the bottom (depth HBOT = 0.3 in POT file box.pot)", {}, true, false, true},
        {"flat-patch box deeper than the water", "hobox", "hobox.pot", 4, Case::Replace,
         " 0.3  0. 0. 0. 0.   HBOT  XBODY YBODY ZBODY PHIBODY",
         "Error in GDF file, body 1 (hobox.gdf), patch 1: point below the bottom (depth HBOT = 0.3 in POT file "
         "hobox.pot)", {}, true, false, true},
        // What the FORCE stage of the run would refuse in its configuration
        // pass, force control file or option checks.
        {"control-surface drift with ISOR=0", "boxcsf", "box.pot", 2, Case::Replace, " 0   ISOR",
         " IOPTN(9) > 0 requires source method with ISOR=1\n\n Force control file box.frc refused before the first "
         "period is solved; no .p2f file is written", {}, true},
        {"field arrays asked for, none in the .frc file", "box", "box.cfg", 0, Case::Text,
         "ILOWHI=0\nIFIELD_ARRAYS=1\n",
         " Error reading .FRC file, field points XFIELD\n\n Note: if data is missing from the .frc file this\n\n may "
         "precede the line where the READ error occurs.\n\n Force control file box.frc refused before the first "
         "period is solved; no .p2f file is written", {}, true},
        {"a body's own force control file missing", "box", "box.cfg", 0, Case::Text, "ILOWHI=0\nIALTFRC=3\n",
         " body1.frc            file cannot be opened\n\n Note: if data is missing from the .frc file this\n\n "
         "may precede the line where the READ error occurs.\n\n Force control file box.frc refused",
         {{"box.frc", "Box\n 1 1 1 1 0 0 0 0 0\n 1025.\n body1.frc\n 0\n 0\n"}}, true},
        {"tanks without their fluid density", "box", "box.cfg", 0, Case::Text, "ILOWHI=0\nNPTANK=(1 4)\n",
         " RHOTANK not in CONFIG.ZRV, NTANKS=1\n\n\n Configuration file box.cfg refused before the first period is "
         "solved; no .p2f file is written", {}, true},
        // A tank panelled the other way round (normals into its fluid), and
        // a tank density in kg/m**3, which leaves the body no mass of its own.
        {"tank panelled the other way round", "box", "box.cfg", 0, Case::Text,
         "ILOWHI=0\nNPTANK(1) = (81 100)\nRHOTANK = 1.0\n",
         "Error in GDF file box.gdf, body 1, tank 1: tank volumes negative, its panels run the wrong way round (the "
         "vertices of each panel run anticlockwise seen from the tank fluid)",
         {{"box.gdf", box_with_tank(0.25, true).gdf}}, true, false, true},
        {"tank fluid density in kg/m**3", "box", "box.cfg", 0, Case::Text,
         "ILOWHI=0\nNPTANK(1) = (81 100)\nRHOTANK = 1025.\n",
         "  WARNING: keyword RHOTANK in line 3 of configuration file box.cfg, value \"1025.\": a tank fluid more than "
         "20 times as dense as sea water; RHOTANK is the density of the tank fluid relative to sea water (1.0 for sea "
         "water), not in kg/m**3\n Box 2 x 1 x 0.5: added mass, damping, exciting forces, motions\n\n Tank fluid mass "
         "not less than the displaced mass of body=1\n\n\n  Configuration file box.cfg, line 3, keyword RHOTANK: value "
         "\"1025.\" not accepted\n\n Configuration file box.cfg refused before the first period is solved; no .p2f "
         "file is written",
         {{"box.gdf", box_with_tank(0.25).gdf}}, true, false, true},
        {"one huge line", "hobox", "hobox.gdf", 0, Case::Text, std::string(1500000, '1'),
         "Error: line longer than 1000000 characters in file hobox.gdf"},
        {"endless .gdf", "hohemi", "hohemi.gdf", 0, Case::DevZero, "",
         "Error: line longer than 1000000 characters in file hohemi.gdf"},
        {"endless .spl", "hohemi", "hohemi.spl", 0, Case::DevZero, "",
         "Error: line longer than 1000000 characters in file hohemi.spl"},
        {"endless .pot", "hohemi", "hohemi.pot", 0, Case::DevZero, "",
         "Error: line longer than 1000000 characters in file hohemi.pot"},
        {"endless list file", "hohemi", "fnames.zrv", 0, Case::DevZero, "",
         "Error: line longer than 1000000 characters in file fnames.zrv"},
        {"endless .csf", "boxcsf", "box.csf", 0, Case::DevZero, "",
         "Error: line longer than 1000000 characters in file box.csf"},
        {"endless model file", "hobox", "hobox.gdf", 0, Case::Text, model_gdf("z.zmd", "DEFAULT"),
         NOLOAD, {{"z.zmd", ENDLESS}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string sub = std::to_string(&c - cases);
        sub.insert(0, 1, 'd');
        const fs::path dir = fs::current_path() / sub;
        fs::create_directory(dir);
        copy_example(c.example, dir);
        const fs::path file = dir / c.file;
        for (const auto& [name, text] : c.extra) {
            if (text == ENDLESS)
                fs::create_symlink("/dev/zero", dir / name);
            else
                write_file((dir / name).string(), text);
        }
        if (c.op == Case::DevZero) {
            fs::remove(file);
            fs::create_symlink("/dev/zero", file);
        } else if (c.op == Case::Text) {
            write_file(file.string(), c.value);
        } else {
            std::vector<std::string> lines = read_lines(file.string());
            ASSERT_LE(c.line, static_cast<int>(lines.size()));
            std::string& l = lines[static_cast<std::size_t>(c.line - 1)];
            if (c.op == Case::Double) {
                lines.insert(lines.begin() + c.line - 1, l);
            } else if (c.op == Case::Replace) {
                l = c.value;
            } else {
                const std::size_t b = l.find_first_not_of(' '), e = l.find(' ', b);
                l = " " + c.value + l.substr(e);
            }
            std::string text;
            for (const std::string& s : lines) text += s + "\n";
            write_file(file.string(), text);
        }
        std::string screen;
        EXPECT_EQ(run_program(dir, screen), 1) << screen;
        EXPECT_NE(screen.find(c.message), std::string::npos) << screen;
        if (c.last) {  // nothing but blanks after the (last) line of the message
            const std::string m = c.message;
            const std::size_t at = screen.rfind(m);
            const std::size_t end = at == std::string::npos ? at : screen.find('\n', at + std::max<std::size_t>(m.size(), 1) - 1);
            EXPECT_TRUE(end == std::string::npos || screen.find_first_not_of(" \n", end) == std::string::npos)
                << screen;
        }
        if (c.before_solve) {
            // No period line (period, then the time of day) and no .p2f file.
            EXPECT_FALSE(std::regex_search(screen, std::regex(R"(\n +[0-9.]+ +[0-9]{2}:[0-9]{2}:[0-9]{2} )"))) << screen;
        }
        if (c.before_solve || c.no_p2f) {
            for (const auto& f : fs::directory_iterator(dir)) EXPECT_NE(f.path().extension(), ".p2f");
        }
        fs::remove_all(dir);
    }
}

// A refused run leaves every output of an earlier run as it was, the
// report and the .p2f file too, also when the user has agreed to overwrite
// them: the FORCE stage alone with a field point above the free surface,
// an illegal option or a body-point file that gives no point count (refused
// by its set-up), or on a .p2f file cut short (2/3 or 95 % of its length,
// or without its last record); both stages with the control-surface drift
// asked for without the source method, with field arrays the force control
// file does not hold (refused before the first period is solved), or with
// a break file and no console (a break before the first period); both
// stages with a body-point file that gives no point count (the FORCE
// set-up refuses it after the solve).  No temporary file is left behind.
class EarlierOutputs : public TempDirTest {
protected:
    // Start of each record of an unformatted file (4-byte little-endian
    // length before and after its data), and last where the walk ended.
    static std::vector<std::size_t> record_starts(const std::string& b) {
        std::vector<std::size_t> at;
        std::size_t p = 0;
        while (p + 4 <= b.size()) {
            const auto* u = reinterpret_cast<const unsigned char*>(b.data() + p);
            const std::size_t n = u[0] | u[1] << 8 | u[2] << 16 | static_cast<std::size_t>(u[3]) << 24;
            at.push_back(p);
            p += n + 8;
        }
        at.push_back(p);
        return at;
    }
    static std::vector<std::string> temporaries() {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator("."))
            if (e.path().filename().string().find(".zrvtmp") != std::string::npos) v.push_back(e.path().string());
        return v;
    }
};

TEST_F(EarlierOutputs, StayAfterARefusedRun) {
    copy_example("boxcsf");
    std::string screen;
    ASSERT_EQ(run_program(fs::current_path(), screen), 0) << screen;
    std::map<std::string, std::string> before;
    for (const char* f : {"box.p2f", "box.out", "box.4", "box.8", "box.9", "box.9c", "box.hst"}) {
        before[f] = read_file(f);
        ASSERT_FALSE(before[f].empty()) << f;
    }
    const std::string cfg = read_file("box.cfg"), frc = read_file("box.frc"), pot = read_file("box.pot");
    const std::string p2f = before["box.p2f"];
    auto with = [](std::string text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::string IOPTN = " 0  0  0  1  0  0  0  1  1";
    const std::vector<std::size_t> rec = record_starts(p2f);
    ASSERT_EQ(rec.back(), p2f.size());
    const std::size_t last = rec[rec.size() - 2];  // start of the last record
    const std::string CUT = "Error reading .P2F file: the file is not whole (a copy cut short?); no output file is "
                            "replaced\n\n  File box.p2f";
    struct Case {
        const char* name;
        std::string cfg;  // added to the configuration
        std::string pot;  // the potential control file
        std::string frc;  // the force control file
        std::string p2f;  // the .p2f file the run finds
        std::string message;
        bool solved = false;  // the run solves and writes its .p2f file before it stops
    };
    const std::vector<Case> cases = {
        {"field point above the free surface", "IPOTEN=0\n", pot,
         with(with(frc, IOPTN, " 0  0  0  1  0  1  0  1  1"), " 0                            NFIELD", " 1\n 0. 0. 0.5"),
         p2f, " Field point above free surface, N=1"},
        {"illegal option", "IPOTEN=0\n", pot, with(frc, IOPTN, " 0  5  0  1  0  0  0  1  1"), p2f,
         " Illegal option index IOPTN(I), I=2"},
        {"body-point file without a count", "IPOTEN=0\nIPNLBPT=1\n", pot,
         with(frc, IOPTN, " 0  0  0  1  1  0  0  1  1"), p2f,
         " Error reading the number of points (record 2) of body-point file box.bpi"},
        {"body-point file without a count, both stages", "IPNLBPT=1\n", pot,
         with(frc, IOPTN, " 0  0  0  1  1  0  0  1  1"), p2f,
         " Error reading the number of points (record 2) of body-point file box.bpi", true},
        {".p2f cut to 2/3", "IPOTEN=0\n", pot, frc, p2f.substr(0, p2f.size() * 2 / 3), CUT + ", record "},
        {".p2f cut to 95 %", "IPOTEN=0\n", pot, frc, p2f.substr(0, p2f.size() * 95 / 100), CUT + ", record "},
        {".p2f without its last record", "IPOTEN=0\n", pot, frc, p2f.substr(0, last),
         CUT + ": its records end without the potentials of its 3 wave periods"},
        {"drift without the source method", "", with(pot, " 1                   ISOR", " 0  ISOR"), frc, p2f,
         " IOPTN(9) > 0 requires source method with ISOR=1"},
        {"field arrays not in the force control file", "IFIELD_ARRAYS=1\n", pot, frc, p2f,
         " Force control file box.frc refused before the first period is solved; no .p2f file is written"},
        {"break before the first period", "", pot, frc, p2f,
         " Run stopped by break.zrv before the first of 3 wave periods was solved; no .p2f file is written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("box.cfg", cfg + c.cfg);
        write_file("box.pot", c.pot);
        write_file("box.frc", c.frc);
        write_file("box.p2f", c.p2f);
        write_file("box.bpi", "Body points\nnone\n");
        if (c.message.find("break.zrv") != std::string::npos) write_file("break.zrv", "");
        // The user agrees to overwrite the .p2f file and the report.
        EXPECT_EQ(run_program(fs::current_path(), screen, "Y\nY\n"), 1) << screen;
        EXPECT_NE(screen.find(c.message), std::string::npos) << screen;
        EXPECT_NE(screen.find("Overwrite old file?"), std::string::npos) << screen;
        for (const auto& [f, text] : before) {
            if (f != "box.p2f") {
                EXPECT_EQ(read_file(f), text) << f;
            }
        }
        if (c.solved)
            EXPECT_NE(screen.find(" The solved potentials are kept in box.p2f"), std::string::npos) << screen;
        else
            EXPECT_EQ(read_file("box.p2f"), c.p2f);
        EXPECT_EQ(temporaries(), std::vector<std::string>());
        fs::remove("break.zrv");
    }
}

// A run that succeeds over the outputs of an earlier one leaves the files
// a run in an empty folder leaves, with the same numeric results, and no
// temporary file: the .p2f file and the report overwritten, the numeric
// files under the names NUMNAM=1 gives, and a .p2f file given a new name at
// the prompt (the FORCE stage of the run reads that one; the old file
// stays).
TEST_F(EarlierOutputs, ReplacedWholeByARunThatSucceeds) {
    copy_example("box");
    std::string screen;
    ASSERT_EQ(run_program(fs::current_path(), screen), 0) << screen;
    std::set<std::string> fresh;
    for (const auto& e : fs::directory_iterator(".")) fresh.insert(e.path().filename().string());
    std::map<std::string, std::string> results;
    for (const char* f : {"box.1", "box.2", "box.3", "box.4", "box.hst"}) results[f] = read_file(f);
    const std::string cfg = read_file("box.cfg"), p2f = read_file("box.p2f");
    struct Case {
        const char* name;
        const char* cfg;
        const char* keys;
        std::map<std::string, std::string> renamed;  // output name: name it has in this run
    };
    const Case cases[] = {
        {"overwritten", "", "Y\nY\n", {}},
        {"numeric files named by option", "NUMNAM=1\n", "Y\nY\n",
         {{"box.1", "optn.1"}, {"box.2", "optn.2"}, {"box.3", "optn.3"}, {"box.4", "optn.4"}}},
        {".p2f file under a new name", "", "N\nnew.p2f\nY\n", {{"box.p2f", "new.p2f"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file("box.cfg", cfg + c.cfg);
        ASSERT_EQ(run_program(fs::current_path(), screen, c.keys), 0) << screen;
        std::set<std::string> files;
        for (const auto& e : fs::directory_iterator(".")) files.insert(e.path().filename().string());
        std::set<std::string> want = fresh;
        for (const auto& [from, to] : c.renamed) want.insert(to);
        EXPECT_EQ(files, want);
        for (const auto& [f, text] : results) {
            const auto r = c.renamed.find(f);
            EXPECT_EQ(read_file(r == c.renamed.end() ? f : r->second), text) << f;
        }
        EXPECT_EQ(read_file("box.p2f").size(), p2f.size());
        for (const auto& [from, to] : c.renamed) fs::remove(to);
    }
}

// A FORCE stage that stops inside its period loop, by a signal or a write
// error, leaves every output of the earlier run byte-identical and no
// temporary file.  The earlier run: the hemisphere with 12 periods and 8
// headings, options 1 to 5 and 8.  The run that stops: the FORCE stage
// alone with another ZCG, its report echoed to the screen (MONITR=1, some
// 50 kB a period), read through a pipe.  Once the second period's banner
// has come (the first period is written) the test stops reading: the
// program blocks on the full pipe and cannot finish before the signal.
class StoppedForce : public EarlierOutputs {
protected:
    void SetUp() override {
        EarlierOutputs::SetUp();
        copy_example("hemisphere");
        std::string pot;
        for (const std::string& l : read_lines("hemi.pot")) {
            std::string line = l;
            if (l.find("NPER") != std::string::npos) line = " 12    NPER";
            if (l.find("PER (s)") != std::string::npos) line = " 2.0 2.5 3.0 3.5 4.0 4.5 5.0 5.5 6.0 6.5 7.0 7.5";
            if (l.find("NBETA") != std::string::npos) line = " 8    NBETA";
            if (l.find("BETA (deg") != std::string::npos) line = " 0. 22.5 45. 67.5 90. 112.5 135. 157.5";
            pot += line + "\n";
        }
        write_file("hemi.pot", pot);
        frc = read_lines("hemi.frc");
        frc[1] = " 1  1  1  1  1  0  0  1  0    IOPTN(1..9)";
        write_frc();
        std::string screen;
        ASSERT_EQ(run_program(fs::current_path(), screen), 0) << screen;
        for (const char* f : {"hemi.p2f", "hemi.out", "hemi.hst", "hemi.1", "hemi.2", "hemi.3", "hemi.4", "hemi.5p",
                              "hemi.8", "hemi.pnl"}) {
            before[f] = read_file(f);
            ASSERT_FALSE(before[f].empty()) << f;
        }
        // The run that stops: FORCE alone, another centre of gravity.
        write_file("hemi.cfg", "ILOWHI=0\nIPOTEN=0\nIFORCE=1\n");
        frc[2] = " 0.10    ZCG";
        write_frc();
        write_file("keys.txt", "Y\n");
    }
    void write_frc() {
        std::string t;
        for (const std::string& l : frc) t += l + "\n";
        write_file("hemi.frc", t);
    }
    // Starts the program in the working folder, its screen on a pipe, with
    // FSIZE as its largest file size (0: no limit); the pipe's reading end
    // in `out`.  Its error output goes to the pipe too, or to the
    // descriptor ERR (closed here); the signal IGNORED (0: none) it inherits
    // ignored, as from nohup or the shell of a script.  No core file.
    static pid_t start(int& out, rlim_t fsize = 0, int ignored = 0, int err = -1) {
        int p[2];
        if (::pipe(p) != 0) return -1;
        const std::string exe = std::string(ZORVA_BINARY_DIR) + "/zorva";
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int in = ::open("keys.txt", O_RDONLY);
            ::dup2(in, 0);
            ::dup2(p[1], 1);
            ::dup2(err >= 0 ? err : p[1], 2);
            ::close(p[0]);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGABRT}) ::signal(s, SIG_DFL);
            if (ignored != 0) ::signal(ignored, SIG_IGN);
            const rlimit nocore = {0, 0};
            ::setrlimit(RLIMIT_CORE, &nocore);
            if (fsize > 0) {
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit r = {fsize, fsize};
                ::setrlimit(RLIMIT_FSIZE, &r);
            }
            ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(p[1]);
        if (err >= 0) ::close(err);
        out = p[0];
        return pid;
    }
    // Reads OUT until TEXT has come (true) or the pipe ends.
    static bool read_until(int out, const std::string& text, std::string& got) {
        char buf[4096];
        for (;;) {
            if (got.find(text) != std::string::npos) return true;
            const ssize_t n = ::read(out, buf, sizeof buf);
            if (n <= 0) return false;
            got.append(buf, static_cast<std::size_t>(n));
        }
    }
    void expect_earlier_outputs() {
        for (const auto& [f, text] : before) EXPECT_EQ(read_file(f), text) << f;
        EXPECT_EQ(temporaries(), std::vector<std::string>());
    }
    std::vector<std::string> frc;
    std::map<std::string, std::string> before;
};

TEST_F(StoppedForce, BySignalAfterItsFirstPeriod) {
    // The error output on the screen's pipe, or on a pipe whose reader has
    // gone: the note then cannot be written, and the run still ends by the
    // signal it met.
    for (const bool gone : {false, true})
        for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT}) {
            SCOPED_TRACE(std::string(strsignal(sig)) + (gone ? ", error output gone" : ""));
            write_file("hemi.cfg", "ILOWHI=0\nIPOTEN=0\nIFORCE=1\nMONITR=1\n");
            int err = -1;
            if (gone) {
                int e[2];
                ASSERT_EQ(::pipe(e), 0);
                ::close(e[0]);
                err = e[1];
            }
            int out = -1;
            const pid_t pid = start(out, 0, 0, err);
            ASSERT_GT(pid, 0);
            std::string got;
            const bool first = read_until(out, " Wave period (sec) =  2.500000E+00", got);
            ::kill(pid, sig);
            int st = 0;
            ::waitpid(pid, &st, 0);
            ::close(out);
            ASSERT_TRUE(first) << got.substr(0, 2000);
            ASSERT_TRUE(WIFSIGNALED(st)) << got.substr(got.size() - std::min<std::size_t>(got.size(), 2000));
            EXPECT_EQ(WTERMSIG(st), sig);
            expect_earlier_outputs();
        }
}

// A reader of the screen that goes away (a pager quit early, `zorva |
// head`) ends the run by SIGPIPE as a signal does: every earlier output as
// it was, no temporary file.  Its note goes to the error output where that
// is not the closed pipe, and the run does not wait on the pipe where it is.
TEST_F(StoppedForce, ByAScreenClosedAfterItsFirstPeriod) {
    write_file("hemi.cfg", "ILOWHI=0\nIPOTEN=0\nIFORCE=1\nMONITR=1\n");
    for (const char* errfile : {"err.txt", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(errfile ? errfile : "error output on the screen's pipe");
        int out = -1;
        const pid_t pid = start(out, 0, 0, errfile ? ::open(errfile, O_WRONLY | O_CREAT | O_TRUNC, 0666) : -1);
        ASSERT_GT(pid, 0);
        std::string got;
        const bool first = read_until(out, " Wave period (sec) =  2.500000E+00", got);
        ::close(out);
        int st = 0;
        ::waitpid(pid, &st, 0);
        ASSERT_TRUE(first) << got.substr(0, 2000);
        ASSERT_TRUE(WIFSIGNALED(st)) << (WIFEXITED(st) ? WEXITSTATUS(st) : -1);
        EXPECT_EQ(WTERMSIG(st), SIGPIPE);
        if (errfile) {
            EXPECT_EQ(read_file(errfile), "\n ZORVA run stopped by a signal; its temporary files are removed\n");
            fs::remove(errfile);
        }
        expect_earlier_outputs();
    }
}

// A stop signal that the caller has the program ignore (nohup for SIGHUP,
// the shell of a script for a job it starts in the background: SIGINT and
// SIGQUIT) stays ignored: the signal comes after the first period, and the
// run goes on to its end with exit status 0 and the outputs of a run that
// met no signal.  The same with SIGPIPE ignored and the screen closed after
// the first period: the writes to it fail, and the run goes on to its end.
TEST_F(StoppedForce, SignalIgnoredByTheCallerStaysIgnored) {
    write_file("hemi.cfg", "ILOWHI=0\nIPOTEN=0\nIFORCE=1\nMONITR=1\n");
    std::string screen;
    ASSERT_EQ(run_program(fs::current_path(), screen, "Y\n"), 0) << screen;
    write_file("keys.txt", "Y\n");
    // The outputs of the run; the report without its line of the start time.
    const auto outputs = [] {
        std::map<std::string, std::string> m;
        for (const char* f : {"hemi.out", "hemi.hst", "hemi.1", "hemi.2", "hemi.3", "hemi.4", "hemi.5p", "hemi.8",
                              "hemi.pnl"}) {
            m[f] = read_file(f);
            if (const auto at = m[f].find(" FORCE run date and starting time:"); at != std::string::npos)
                m[f].erase(at, m[f].find('\n', at) - at);
        }
        return m;
    };
    const std::map<std::string, std::string> whole = outputs();
    ASSERT_NE(whole.at("hemi.4"), before.at("hemi.4"));  // the other ZCG shows in the motions
    for (const int sig : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE}) {
        SCOPED_TRACE(strsignal(sig));
        for (const auto& [f, text] : before) write_file(f, text);
        fs::remove("zorvalog.txt");
        int out = -1;
        const pid_t pid = start(out, 0, sig);
        ASSERT_GT(pid, 0);
        std::string got;
        const bool first = read_until(out, " Wave period (sec) =  2.500000E+00", got);
        if (sig == SIGPIPE) {
            ::close(out);
        } else {
            ::kill(pid, sig);
            read_until(out, "\x01", got);  // the rest of the screen, to the end
            ::close(out);
        }
        int st = 0;
        ::waitpid(pid, &st, 0);
        ASSERT_TRUE(first) << got.substr(0, 2000);
        ASSERT_TRUE(WIFEXITED(st)) << strsignal(WTERMSIG(st));
        EXPECT_EQ(WEXITSTATUS(st), 0) << got.substr(got.size() - std::min<std::size_t>(got.size(), 2000));
        if (sig != SIGPIPE) {
            EXPECT_NE(got.find("ZORVA run completed"), std::string::npos);
        }
        EXPECT_NE(read_file("zorvalog.txt").find("FORCE run completed"), std::string::npos);
        EXPECT_EQ(outputs(), whole);
        EXPECT_EQ(temporaries(), std::vector<std::string>());
    }
}

// A write that fails in the period loop (a file size limit standing for a
// full disk: the report passes it in the fourth period) ends the run with
// its message and exit status 1, the earlier outputs as they were.
TEST_F(StoppedForce, ByAWriteErrorInItsPeriodLoop) {
    int out = -1;
    const pid_t pid = start(out, 200000);
    ASSERT_GT(pid, 0);
    std::string got;
    read_until(out, "\x01", got);  // the whole screen, to the end
    int st = 0;
    ::waitpid(pid, &st, 0);
    ::close(out);
    ASSERT_TRUE(WIFEXITED(st)) << got;
    EXPECT_EQ(WEXITSTATUS(st), 1) << got;
    EXPECT_NE(got.find(" Error writing output file hemi."), std::string::npos) << got;
    EXPECT_NE(got.find(" Wave period (sec) =  3.500000E+00"), std::string::npos) << got;
    expect_earlier_outputs();
}

// An earlier output that cannot be replaced (here a directory of its name)
// is refused before the first period is solved, naming it: in a run of
// both stages no .p2f file is written; the FORCE stage alone leaves every
// earlier output as it was.
TEST_F(EarlierOutputs, UnreplaceableOutputRefusedBeforeTheSolve) {
    copy_example("hemisphere");
    std::string screen;
    fs::create_directory("hemi.3");
    EXPECT_EQ(run_program(fs::current_path(), screen), 1) << screen;
    EXPECT_NE(screen.find(" Output file hemi.3 cannot be replaced: it is a directory"), std::string::npos) << screen;
    EXPECT_NE(screen.find(" Output file hemi.3 refused before the first period is solved; no .p2f file is written"),
              std::string::npos)
        << screen;
    EXPECT_FALSE(fs::exists("hemi.p2f"));
    fs::remove("hemi.3");
    ASSERT_EQ(run_program(fs::current_path(), screen), 0) << screen;
    std::map<std::string, std::string> before;
    for (const char* f : {"hemi.p2f", "hemi.out", "hemi.hst", "hemi.1", "hemi.2", "hemi.4"}) before[f] = read_file(f);
    fs::remove("hemi.3");
    fs::create_directory("hemi.3");
    write_file("hemi.cfg", "ILOWHI=0\nIPOTEN=0\nIFORCE=1\n");
    EXPECT_EQ(run_program(fs::current_path(), screen, "Y\n"), 1) << screen;
    EXPECT_NE(screen.find(" Output file hemi.3 cannot be replaced: it is a directory"), std::string::npos) << screen;
    for (const auto& [f, text] : before) EXPECT_EQ(read_file(f), text) << f;
    EXPECT_EQ(temporaries(), std::vector<std::string>());
}

// A temporary file that a killed run left is named by the next run, which
// leaves it alone; a FORCE stage that finds only the temporary file of its
// .p2f file says so.
TEST_F(EarlierOutputs, TemporaryOfAKilledRunIsNamed) {
    copy_example("hemisphere");
    write_file("hemi.1.zrvtmp", "partial");
    std::string screen;
    ASSERT_EQ(run_program(fs::current_path(), screen), 0) << screen;
    // A partial file: the run cannot show it holds nothing that is not
    // elsewhere, and never advises deleting it.
    EXPECT_NE(screen.find(" WARNING: hemi.1.zrvtmp is a temporary file that no list of kept results names; it is not "
                          "used, and it may hold the only copy of the new results of a run whose outputs could not be "
                          "put in place"),
              std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("may be deleted"), std::string::npos) << screen;
    EXPECT_NE(read_file("errorp.log").find("hemi.1.zrvtmp"), std::string::npos);
    EXPECT_EQ(read_file("hemi.1.zrvtmp"), "partial");
    fs::remove("hemi.1.zrvtmp");
    fs::rename("hemi.p2f", "hemi.p2f.zrvtmp");
    write_file("hemi.cfg", "ILOWHI=0\nIPOTEN=0\nIFORCE=1\n");
    EXPECT_EQ(run_program(fs::current_path(), screen, "Y\n"), 1) << screen;
    EXPECT_NE(screen.find(" WARNING: hemi.p2f.zrvtmp is a temporary file"), std::string::npos) << screen;
    EXPECT_NE(screen.find(" Unable to open .P2F input file\n\n  File hemi.p2f is not there; hemi.p2f.zrvtmp is a "
                          "temporary file of a run that did not finish"),
              std::string::npos)
        << screen;
    // Listed as the new results of a commit that could not be made: the
    // only copy, named so.
    write_file("zorva.zrvtmpk", "ZORVA kept results\nhemi.p2f\nhemi.p2f.zrvtmp\n");
    EXPECT_EQ(run_program(fs::current_path(), screen, "Y\n"), 1) << screen;
    EXPECT_NE(screen.find("  File hemi.p2f is not there; hemi.p2f.zrvtmp holds the new hemi.p2f of a run whose "
                          "outputs could not be put in place; it is the only copy of those results"),
              std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("may be deleted"), std::string::npos) << screen;
}

// The box of hobox (2 x 1 x 0.5, no deck) lifted by 0.4 and trimmed 6
// degrees bow down (XTRIM = 0.4 6 0): its top edge stays above water, its
// stern end x = -1 leaves it, and the wetted part runs through FORCE to the
// results.  By hand, with s = sin 6, c = cos 6: a point (x, z) of the box
// lies at height -s x + c z + 0.4, so the wet depth of the box at x is
// h(x) = 0.5 + (s x - 0.4) / c (from x0 = -0.93047 on, where it is 0), the
// wetted volume is the integral of h (width 1), and the waterline on each
// side runs from (x0, -0.5) to (1, (s - 0.4) / c), whose horizontal extent
// c x + s z is the waterplane length (C33 in units of rho g ULEN^2).  The
// trim keeps the plane y = 0 of symmetry: no added mass or damping between
// the modes symmetric in y (1, 3, 5) and the others (2, 4, 6); it breaks
// the fore-and-aft symmetry: surge and heave are coupled, as heave and
// surge, the same coupling both ways.  The panel listing (option 5) covers
// the wetted surface: the two sides (the volume each), the bottom from x0
// and the end x = 1 to the depth h(1).
class TrimmedRun : public TempDirTest {};

TEST_F(TrimmedRun, BoxTrimmedSixDegreesRunsToResults) {
    copy_example("hobox");
    write_file("hobox.cfg", "ILOWHI=1\nIPOTEN=1\nIFORCE=1\nISOLVE=1\nITRIMWL=1\nXTRIM=0.4 6 0\n");
    std::vector<std::string> frc = read_lines("hobox.frc");
    ASSERT_GE(frc.size(), 2u);
    frc[1] = " 1  1  1  1  1  0  0  0  0    IOPTN(1..9)";
    std::string text;
    for (const std::string& l : frc) text += l + "\n";
    write_file("hobox.frc", text);
    std::string screen;
    ASSERT_EQ(run_program(fs::current_path(), screen), 0) << screen;
    EXPECT_NE(screen.find("ZORVA run completed"), std::string::npos) << screen;
    EXPECT_TRUE(fs::exists("hobox.p2f"));

    const double s = std::sin(6.0 * M_PI / 180), c = std::cos(6.0 * M_PI / 180);
    const double a = 0.5 - 0.4 / c, b = s / c, x0 = -a / b;
    const double volume = a * (1 - x0) + b * (1 - x0 * x0) / 2;
    const double awp = (c * 1 + s * (s - 0.4) / c) - (c * x0 - s * 0.5);
    const std::string out = read_file("hobox.out");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(Volumes \(VOLX,VOLY,VOLZ\): +(\S+) +(\S+) +(\S+))")));
    EXPECT_NEAR(std::stod(m[3]) / volume, 1.0, 1e-4) << m[0];
    ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(C\(3,3\),C\(3,4\),C\(3,5\): +(\S+))")));
    EXPECT_NEAR(std::stod(m[1]) / awp, 1.0, 1e-3) << m[0];
    double area = 0;
    int panels = 0;
    for (const std::string& line : read_lines("hobox.pnl")) {
        std::istringstream in(line);
        int k = 0, j = 0;
        double x[3], ap = 0;
        if (!(in >> k >> j >> x[0] >> x[1] >> x[2] >> ap)) continue;
        EXPECT_LE(x[2], 1e-6) << line;
        area += ap, ++panels;
    }
    EXPECT_GT(panels, 0);
    EXPECT_NEAR(area / (2 * volume + (1 - x0) + (a + b)), 1.0, 1e-2);

    // Added mass and damping of each period: "period i j A B".
    std::map<double, double> A[7][7], B[7][7];
    int rows = 0;
    for (const std::string& line : read_lines("hobox.1")) {
        std::istringstream in(line);
        double per = 0, av = 0, bv = 0;
        int i = 0, j = 0;
        if (!(in >> per >> i >> j >> av >> bv) || i < 1 || i > 6 || j < 1 || j > 6) continue;
        A[i][j][per] = av, B[i][j][per] = bv;
        ++rows;
    }
    ASSERT_EQ(rows, 3 * 36);
    for (const auto& [per, a33] : A[3][3]) {
        SCOPED_TRACE(per);
        double big = 0;
        for (int i = 1; i <= 6; ++i) big = std::max({big, std::fabs(A[i][i][per]), std::fabs(B[i][i][per])});
        for (int i = 1; i <= 6; ++i)
            for (int j = 1; j <= 6; ++j) {
                if (i % 2 == j % 2) continue;
                EXPECT_LT(std::fabs(A[i][j][per]), 1e-5 * big) << i << " " << j;
                EXPECT_LT(std::fabs(B[i][j][per]), 1e-5 * big) << i << " " << j;
            }
        EXPECT_GT(std::fabs(A[1][3][per]), 0.05 * std::sqrt(A[1][1][per] * a33));
        EXPECT_NEAR(A[1][3][per] / A[3][1][per], 1.0, 0.02);
        EXPECT_NEAR(B[1][3][per] / B[3][1][per], 1.0, 0.02);
    }
}

}  // namespace
}  // namespace zorva::test
