// Potential control file: the layouts the configuration selects (items left
// out because the configuration gave them, the multi-body list), period and
// heading series, and the messages of bad files.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/geometry/modeltest.hpp"

namespace zorva::test {
namespace {

using namespace model;

// Keys into cfg::CFGSET, passed to give(); each marks one switch as set in the configuration, so
// RDPOT expects that switch's item to be absent from the POT file. cfg::KEYXBODY plays the same
// part for the body position.
constexpr int KIDIAG = 1, KILOG = 3, KIQUAD = 5, KISOR = 10, KIRR = 48;

// One table row for PotLayouts. The loop resets the model, runs config, writes pot to run.pot,
// calls RDPOT on channel 12, and compares ierr. It then checks message when it is not empty, and
// calls check only when RDPOT returned 0.
struct PotCase {
    const char* what;
    // Runs after the one-body arrays are allocated, so it may write cfg::XBODY(1, 1) or
    // cfg::IRR(1) directly.
    std::function<void()> config;  // configuration values and given-flags
    const char* pot;
    int ierr;
    const char* message;           // expected on the screen ("" none)
    // Error rows pass an empty lambda, since it is never called for them.
    std::function<void()> check;
};

// Sets only the given-flag; the switch's own value must still be assigned in cfg when the case
// needs a particular one.
void give(int key) { cfg::CFGSET(key) = 1; }

// The values of the file "T / 0 / 0 / 5. 1. 2. 3. 4. / 1 0 1 / 0 -1 /
// 1 0 1 0 1 0 / 1 / 4. / 0" (ISOR, IRR, depth and body position, IQUAD ILOG
// IDIAG, IRAD IDIFF, MODE, one period, no heading), whatever layout or keys
// give them.
void plain_values() {
    EXPECT_EQ(cfg::ISOR, 0);
    EXPECT_EQ(cfg::IRR(1), 0);
    EXPECT_FLOAT_EQ(HBOT, 5.f);
    for (int k = 1; k <= 4; ++k) EXPECT_FLOAT_EQ(cfg::XBODY(k, 1), static_cast<float>(k)) << k;
    EXPECT_EQ(cfg::IQUAD, 1);
    EXPECT_EQ(cfg::ILOG, 0);
    EXPECT_EQ(cfg::IDIAG, 1);
    EXPECT_EQ(IRAD, 0);
    EXPECT_EQ(IDIFF, -1);
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(IMODERB(k), k % 2) << k;
    ASSERT_EQ(NPER, 1);
    EXPECT_FLOAT_EQ(PER(1), 4.f);
    EXPECT_EQ(NBETA, 0);
}

// Configuration values of the switches that plain_values expects.
void plain_switches() {
    // With these values, a switch taken from the configuration holds what the file line would have
    // given. plain_values can then check rows with keys given the same way as rows without them.
    cfg::ISOR = 0;
    cfg::IQUAD = 1;
    cfg::ILOG = 0;
    cfg::IDIAG = 1;
}

TEST_F(ModelTest, PotLayouts) {
    // The rows cover the single-body layout with and without given keys, the multi-body layout
    // (IALTPOT = 2) and IALTPOT = 3. Every other row expects ierr 1 and a screen message.
    const std::vector<PotCase> cases = {
        {"single-body layout, nothing given", [] {},
         "Title line\n1\n0\n100. 1. 2. 3. 30.\n1 0 1\n0 -1\n1 0 1 0 1 0\n-3\n5.0 1.0\n0\n", 0, "",
         [] {
             // The period count -3 with 5.0 1.0 makes a series: 5, 6, 7, so NPER is 3 and PER(3)
             // is 7. The ISOR line's 1 is taken because nothing is given.
             EXPECT_EQ(POTTITLE, "Title line");
             EXPECT_EQ(cfg::ISOR, 1);
             EXPECT_EQ(cfg::IRR(1), 0);
             EXPECT_FLOAT_EQ(HBOT, 100.f);
             EXPECT_FLOAT_EQ(cfg::XBODY(4, 1), 30.f);
             EXPECT_EQ(cfg::IQUAD, 1);
             EXPECT_EQ(cfg::ILOG, 0);
             EXPECT_EQ(cfg::IDIAG, 1);
             EXPECT_EQ(IRAD, 0);
             EXPECT_EQ(IDIFF, -1);
             EXPECT_EQ(IMODERB(5), 1);
             EXPECT_EQ(IMODERB(6), 0);
             ASSERT_EQ(NPER, 3);
             EXPECT_FLOAT_EQ(PER(3), 7.f);
             EXPECT_EQ(NBETA, 0);
         }},
        {"IQUAD given: item 5 holds ILOG IDIAG",
         [] {
             // With IQUAD given, the fifth item's line holds only ILOG and IDIAG, so 1 0 sets ILOG
             // 1 and IDIAG 0.
             give(KIQUAD);
             cfg::IQUAD = 1;
         },
         "T\n0\n0\n-1. 0 0 0 0\n1 0\n1 1\n1 1 1 1 1 1\n-1\n6.5 9.\n2\n0. 90.\n", 0, "",
         [] {
             EXPECT_EQ(cfg::IQUAD, 1);
             EXPECT_EQ(cfg::ILOG, 1);
             EXPECT_EQ(cfg::IDIAG, 0);
             // A period count of -1 with 6.5 9. yields just the first period, 6.5. The heading
             // count 2 lists 0 and 90 degrees, so SINBETA(2) is 1 and COSBETA(2) is 0.
             ASSERT_EQ(NPER, 1);
             EXPECT_FLOAT_EQ(PER(1), 6.5f);
             ASSERT_EQ(NBETA, 2);
             EXPECT_NEAR(SINBETA(2), 1.0f, 1e-6f);
             EXPECT_NEAR(COSBETA(2), 0.0f, 1e-6f);
         }},
        {"ISOR, IRR, XBODY, IQUAD, ILOG, IDIAG given: items 2, 3, 5 and the body position absent",
         [] {
             // With these six keys given, the file has no ISOR or IRR line, no IQUAD ILOG IDIAG
             // line and no position after the depth. After the title it runs: depth, IRAD IDIFF,
             // MODE, periods, headings.
             for (int k : {KISOR, KIRR, KIQUAD, KILOG, KIDIAG, cfg::KEYXBODY}) give(k);
             cfg::IRR(1) = 1;
             cfg::ILOG = 1;
             cfg::XBODY(1, 1) = 7.f;
         },
         "T\n50.   HBOT\n1 1\n1 1 0 0 0 1\n2\n3. 4.\n-3\n0. 30.\n", 0, "",
         [] {
             // The word HBOT after 50. on the depth line is ignored. The heading series -3 with 0.
             // 30. gives 0, 30, 60, so BETA(3) is 60.
             EXPECT_FLOAT_EQ(HBOT, 50.f);
             EXPECT_FLOAT_EQ(cfg::XBODY(1, 1), 7.f);  // the configuration's value stands
             EXPECT_EQ(IRAD, 1);
             EXPECT_EQ(IMODERB(6), 1);
             EXPECT_FLOAT_EQ(PER(2), 4.f);
             ASSERT_EQ(NBETA, 3);
             EXPECT_FLOAT_EQ(BETA(3), 60.f);
         }},
        {"multi-body layout (IALTPOT = 2)",
         [] { cfg::IALTPOT = 2; },
         "Two bodies\n0\n0.\n1 1\n1\n5.\n1\n0.\n2\n  a.gdf  more words\n1. 0. 0. 0.\n1 1 1 0 0 0\n0\n"
         "b.gdf\n-1. 2. 0. 90.\n0 0 0 1 1 1\n2\n",
         0, "",
         [] {
             // The name line "  a.gdf  more words" yields a.gdf alone. IMODERB holds 6 modes per
             // body, 12 in all. Index 10 is mode 4 of body 2, which is 1 on that body's 0 0 0 1 1
             // 1 line.
             EXPECT_EQ(cfg::NBODY, 2);
             EXPECT_EQ(fnames::GDFNAME(1), "a.gdf");
             EXPECT_EQ(fnames::GDFNAME(2), "b.gdf");
             EXPECT_FLOAT_EQ(cfg::XBODY(2, 2), 2.f);
             EXPECT_FLOAT_EQ(cfg::XBODY(4, 2), 90.f);
             ASSERT_EQ(IMODERB.extent(1), 12);
             EXPECT_EQ(IMODERB(3), 1);
             EXPECT_EQ(IMODERB(4), 0);
             EXPECT_EQ(IMODERB(10), 1);
             EXPECT_EQ(cfg::NEWMDS(1), 0);
             EXPECT_EQ(cfg::NEWMDS(2), 2);
             EXPECT_EQ(NMODT, 12);
             EXPECT_EQ(GDFTITLE.extent(1), 2);
         }},
        {"multi-body layout with one body keeps the one-body arrays",
         [] { cfg::IALTPOT = 2; },
         "One body\n0\n0.\n1 1\n1\n5.\n0\n1\nonly.gdf\n0. 0. 0. 0.\n1 1 1 1 1 1\n0\n", 0, "",
         [] {
             // One listed body leaves NBODY at 1 and GDFTITLE at its one-body extent, with 6 modes
             // in NMODT.
             EXPECT_EQ(cfg::NBODY, 1);
             EXPECT_EQ(fnames::GDFNAME(1), "only.gdf");
             EXPECT_EQ(GDFTITLE.extent(1), 1);
             EXPECT_EQ(NMODT, 6);
         }},
        {"IALTPOT = 3: neither single-body items nor a body list",
         [] { cfg::IALTPOT = 3; }, "T\n0\n20.\n1 1\n1\n5.\n0\n", 0, "",
         [] {
             // This layout stops after the heading list: HBOT and the one period are read, and
             // NBODY stays 1.
             EXPECT_FLOAT_EQ(HBOT, 20.f);
             EXPECT_EQ(NPER, 1);
             EXPECT_EQ(cfg::NBODY, 1);
         }},
        {"ISOR = 2 from the configuration", [] { give(KISOR); cfg::ISOR = 2; }, "T\n", 1,
         " Value of ISOR is illegal in CONFIG file: ISOR=2\n", [] {}},
        {"ISOR = 2 from the file", [] {}, "T\n2\n", 1, " Value of ISOR is illegal in POT file: ISOR=2\n", [] {}},
        {"IRR > 0 with ILOG = 0", [] {}, "T\n0\n1\n0. 0 0 0 0\n0 0 0\n", 1, " Set ILOG = 1, when IRR > 0\n",
         [] {}},
        {"IRAD = 2", [] {}, "T\n0\n0\n0. 0 0 0 0\n0 0 0\n2 1\n", 1,
         " Value of IRAD index is illegal in POT file\n", [] {}},
        {"IDIFF = -2", [] {}, "T\n0\n0\n0. 0 0 0 0\n0 0 0\n1 -2\n", 1,
         " Value of IDIFF index is illegal in POT file\n", [] {}},
        // A read error is followed by the line where the read stopped, the
        // item expected there and what the configuration took off the file.
        {"periods cut short", [] {}, "T\n0\n0\n0. 0 0 0 0\n0 0 0\n1 1\n1 1 1 1 1 1\n3\n4. 5.\n", 1,
         " Error reading POT file, array of periods PER\n\n  POT file run.pot, line 10 (past its end): PER(3) "
         "expected there; the configuration took no item off this line or the lines before it\n",
         [] {}},
        {"HBOT line without the body position", [] {}, "T\n0\n0\n0.\n", 1,
         " Error reading POT file, HBOT line\n\n  POT file run.pot, line 5 (past its end): XBODY expected there; "
         "the configuration took no item off this line or the lines before it\n",
         [] {}},
        {"ISOR line left out", [] {}, "T\n0     IRR\n0.0  0. 0. 0. 0.\n0 0 0\n", 1,
         " Error reading POT file, parameter IRR:\n\n  POT file run.pot, line 3: IRR expected there; the "
         "configuration took no item off this line or the lines before it\n",
         [] {}},
        {"a word among the MODE indices, ISOR given", [] { give(KISOR); },
         "T\n0\n0. 0 0 0 0\n\n0 0 0\n1 1\n1 1 x 1 1 1\n", 1,
         " Error reading POT file, MODE indices line\n\n  POT file run.pot, line 7: MODE(3) expected there; the "
         "configuration took no item off this line, and the line of ISOR off the file before it\n",
         [] {}},
        // XBODY given in the configuration, for any body, takes the body
        // position off the depth line: numbers left there are refused,
        // unless they are the position of body 1 as the run has it.
        {"XBODY given, the depth line still holding another position",
         [] {
             give(cfg::KEYXBODY);
             // The configured body-1 position is all zeros. The line's 0. 0. 0. 30. differs in its
             // fourth value, so the extra numbers are refused.
             cfg::XBODY.fill(0.f);
         },
         "T\n0\n0\n0.0  0. 0. 0. 30.   HBOT  XBODY YBODY ZBODY PHIBODY\n0 0 0\n", 1,
         " Error reading POT file run.pot, HBOT line: 5 numbers where HBOT (1) is expected; XBODY set in the "
         "configuration removes its values from that line: if it still holds them, remove them from run.pot, or XBODY "
         "from the configuration\n\n  POT file run.pot, line 4: HBOT expected there; the configuration took XBODY "
         "YBODY ZBODY PHIBODY off this line\n",
         [] {}},
        {"XBODY given, the depth line holding two of its numbers", [] { give(cfg::KEYXBODY); },
         "T\n0\n0\n0.0  0. 0.\n0 0 0\n", 1, " Error reading POT file run.pot, HBOT line: 3 numbers where HBOT (1) is",
         [] {}},
        {"XBODY given, the depth line holding body 1's own position",
         [] {
             // Here the configured position is 7 0 0 30. It equals what the depth line still holds
             // after 5., so the line is accepted and the position stays the configuration's.
             give(cfg::KEYXBODY);
             cfg::XBODY.fill(0.f);
             cfg::XBODY(1, 1) = 7.f;
             cfg::XBODY(4, 1) = 30.f;
         },
         "T\n0\n0\n5.  7 0 0 30\n0 0 0\n1 1\n1 1 1 1 1 1\n1\n4.\n0\n", 0, "",
         [] {
             EXPECT_FLOAT_EQ(HBOT, 5.f);
             EXPECT_FLOAT_EQ(cfg::XBODY(1, 1), 7.f);
             EXPECT_FLOAT_EQ(cfg::XBODY(4, 1), 30.f);
             // IRAD 1 comes from the 1 1 line, which shows that reading went on past the accepted
             // depth line.
             EXPECT_EQ(IRAD, 1);
         }},
        // ISOR or IRR given in the configuration removes its line; a file
        // that still holds it gives no shifted depth and body position.
        {"IRR given, its line removed", [] { give(KIRR); }, "T\n0\n5. 1 2 3 4\n0 0 0\n1 1\n1 1 1 1 1 1\n1\n4.\n0\n", 0,
         "", [] {
             // With IRR given, the lone 0 is ISOR and the next line is the depth and position,
             // giving HBOT 5 and XBODY(4, 1) = 4.
             EXPECT_FLOAT_EQ(HBOT, 5.f);
             EXPECT_FLOAT_EQ(cfg::XBODY(4, 1), 4.f);
         }},
        {"IRR given, its line still there", [] { give(KIRR); }, "T\n0\n0\n5. 0 0 0 0\n0 0 0\n", 1,
         " Error reading POT file run.pot, HBOT line: 1 number where HBOT XBODY YBODY ZBODY PHIBODY (5) are "
         "expected; IRR set in the configuration removes its line from the file: if it still holds it, remove that "
         "line from run.pot, or IRR from the configuration\n",
         [] {}},
        // A depth line after blank lines or split over several lines reads
        // as it does without the keys.
        {"ISOR given, its line removed, a blank line before the depth line",
         [] {
             // ISOR keeps its configured 0, which plain_values checks. The blank line before the
             // depth line is skipped.
             give(KISOR);
             plain_switches();
         },
         "T\n0\n\n5. 1. 2. 3. 4.   HBOT XBODY YBODY ZBODY PHIBODY\n1 0 1\n0 -1\n1 0 1 0 1 0\n1\n4.\n0\n", 0, "",
         plain_values},
        {"IRR given, its line removed, the depth alone on its line", [] { give(KIRR); },
         "T\n0\n5.\n1. 2. 3. 4.\n1 0 1\n0 -1\n1 0 1 0 1 0\n1\n4.\n0\n", 0, "", plain_values},
        {"IRR given, a depth of 0 written as an integer, alone on its line", [] { give(KIRR); },
         "T\n0\n0\n1. 2. 3. 4.\n1 0 1\n0 -1\n1 0 1 0 1 0\n1\n4.\n0\n", 0, "",
         [] {
             EXPECT_FLOAT_EQ(HBOT, 0.f);
             EXPECT_FLOAT_EQ(cfg::XBODY(4, 1), 4.f);
             EXPECT_EQ(IRAD, 0);
         }},
        {"ISOR and IRR given, the depth line split by commas, tabs and blank lines",
         [] {
             // The five depth and position numbers are spread over four lines with commas, tabs
             // and a blank line. They read as 5, 1, 2, 3, 4, and the trailing words are ignored.
             give(KISOR);
             give(KIRR);
             plain_switches();
         },
         "T\n\n 5.,\t1.,\n\n\t2. 3.\n4.  depth and body\n1 0 1\n0 -1\n1 0 1 0 1 0\n1\n4.\n0\n", 0, "",
         plain_values},
        {"ISOR and XBODY given, a blank line before the depth alone",
         [] {
             give(KISOR);
             give(cfg::KEYXBODY);
         },
         "T\n0\n\n7.\n1 0 1\n0 -1\n1 0 1 0 1 0\n1\n4.\n0\n", 0, "",
         [] {
             EXPECT_FLOAT_EQ(HBOT, 7.f);
             EXPECT_EQ(cfg::IDIAG, 1);
             EXPECT_EQ(IDIFF, -1);
         }},
        {"multi-body layout, IRR given, a blank line before the depth",
         [] {
             // The multi-body file here runs: title, depth, IRAD IDIFF, periods, headings, body
             // count, bodies. With IRR given, only a blank line separates the title from the depth
             // 6.
             cfg::IALTPOT = 2;
             give(KIRR);
         },
         "T\n\n6.\n0 -1\n1\n4.\n0\n1\na.gdf\n1. 2. 3. 4.\n1 0 1 0 1 0\n0\n", 0, "",
         [] {
             EXPECT_FLOAT_EQ(HBOT, 6.f);
             EXPECT_EQ(IDIFF, -1);
             // Body 1's position 1. 2. 3. 4. comes from its own block after a.gdf, not from the
             // depth line.
             EXPECT_FLOAT_EQ(cfg::XBODY(4, 1), 4.f);
             EXPECT_EQ(NMODT, 6);
         }},
        // The removed line still there, with its note, after a blank line.
        {"ISOR given, its line and note still there after a blank line",
         [] {
             // The file keeps the ISOR line. Its 0 then stands where the depth line should be, a
             // single number where five are expected, and the message names ISOR as the key that
             // removed the line.
             give(KISOR);
             cfg::ISOR = 0;
         },
         "T\n0   ISOR\n\n0   IRR\n5. 0. 0. 0. 0.   HBOT XBODY YBODY ZBODY PHIBODY\n1 0 1\n", 1,
         " Error reading POT file run.pot, HBOT line: 1 number where HBOT XBODY YBODY ZBODY PHIBODY (5) are "
         "expected; ISOR set in the configuration removes its line from the file: if it still holds it, remove that "
         "line from run.pot, or ISOR from the configuration\n",
         [] {}},
        {"IRR given, its line still there, the depth line split", [] { give(KIRR); },
         "T\n0\n\n0\n5. 0.\n\n0. 0. 0.\n1 0 1\n", 1, " Error reading POT file run.pot, HBOT line: 1 number where",
         [] {}},
        // Switches given for part of the IQUAD ILOG IDIAG line remove their
        // values from it: a line that still holds them is refused where it
        // differs from one of them.
        {"IQUAD and ILOG given, the line kept whole, ILOG differing",
         [] {
             give(KIQUAD);
             give(KILOG);
             cfg::IQUAD = 0;
             cfg::ILOG = 0;
         },
         "T\n0\n0\n5. 0 0 0 0\n0 1 1   IQUAD ILOG IDIAG\n1 1\n1 1 1 1 1 1\n1\n4.\n0\n", 1,
         " Error reading POT file run.pot, IQUAD,ILOG,IDIAG line: 3 numbers where IDIAG (1) is expected; IQUAD and "
         "ILOG set in the configuration remove their values from that line: if it still holds them, remove them "
         "from run.pot, or IQUAD and ILOG from the configuration\n",
         [] {}},
        // A line that still holds all three is taken where it holds the
        // configured values: the switches left take the values of their
        // own places on it, whatever a read by position would give them.
        {"IDIAG given, the line kept whole after a blank line, agreeing",
         [] {
             give(KIDIAG);
             cfg::IDIAG = 0;
         },
         "T\n0\n0\n5. 0 0 0 0\n\n1\t1,0\n1 -1\n1 1 1 1 1 1\n1\n4.\n0\n", 0, "",
         [] {
             EXPECT_EQ(cfg::IQUAD, 1);
             EXPECT_EQ(cfg::ILOG, 1);
             EXPECT_EQ(cfg::IDIAG, 0);
             EXPECT_EQ(IDIFF, -1);
         }},
        {"IQUAD given, the line 1 0 0 kept whole, agreeing",
         [] {
             // ILOG and IDIAG start at 7 so that the checks show both were overwritten from the
             // line, not left from the configuration.
             give(KIQUAD);
             cfg::IQUAD = 1;
             cfg::ILOG = cfg::IDIAG = 7;
         },
         "T\n0\n0\n5. 0 0 0 0\n1  0  0   IQUAD ILOG IDIAG\n1 -1\n1 1 1 1 1 1\n1\n4.\n0\n", 0, "",
         [] {
             EXPECT_EQ(cfg::IQUAD, 1);
             EXPECT_EQ(cfg::ILOG, 0);
             EXPECT_EQ(cfg::IDIAG, 0);
             EXPECT_EQ(IDIFF, -1);
         }},
        {"IQUAD given, the line 0 1 0 kept whole, agreeing: ILOG 1 from its own place", [] { give(KIQUAD); },
         "T\n0\n0\n5. 0 0 0 0\n0 1 0\n1 -1\n1 1 1 1 1 1\n1\n4.\n0\n", 0, "",
         [] {
             // The configured IQUAD stands at 0 and matches the line's first place. Reading by
             // position after removing IQUAD would take 0 1 as ILOG 0, IDIAG 1; instead ILOG reads
             // 1 and IDIAG reads 0 from their own places.
             EXPECT_EQ(cfg::IQUAD, 0);
             EXPECT_EQ(cfg::ILOG, 1);
             EXPECT_EQ(cfg::IDIAG, 0);
             EXPECT_EQ(IDIFF, -1);
         }},
        {"IQUAD given, the line 0 0 0 kept whole, IQUAD differing",
         [] {
             give(KIQUAD);
             cfg::IQUAD = 1;
         },
         "T\n0\n0\n5. 0 0 0 0\n0 0 0\n1 1\n1 1 1 1 1 1\n1\n4.\n0\n", 1,
         " Error reading POT file run.pot, IQUAD,ILOG,IDIAG line: 3 numbers where ILOG IDIAG (2) are expected; "
         "IQUAD set in the configuration removes its value from that line: if it still holds it, remove it from "
         "run.pot, or IQUAD from the configuration\n\n  POT file run.pot, line 5: ILOG IDIAG expected there; the "
         "configuration took IQUAD off this line\n",
         [] {}},
        {"ILOG given, the line kept whole over two lines", [] { give(KILOG); },
         "T\n0\n0\n5. 0 0 0 0\n0\n0 0\n1 1\n1 1 1 1 1 1\n1\n4.\n0\n", 1,
         " Error reading POT file run.pot, IQUAD,ILOG,IDIAG line: 3 numbers where IQUAD IDIAG (2) are expected",
         [] {}},
        {"IQUAD, ILOG and IDIAG given, their line still there after a blank line, other values",
         [] {
             // With all three given, the read skips to IRAD IDIFF. The leftover 0 0 0 line after
             // the blank line is met there as three numbers where two are expected.
             for (int k : {KIQUAD, KILOG, KIDIAG}) give(k);
             cfg::IQUAD = 1;  // the line's 0 0 0 differs
         },
         "T\n0\n0\n5. 0 0 0 0\n\n0 0 0\n1 1\n1 1 1 1 1 1\n1\n4.\n0\n", 1,
         " Error reading POT file run.pot, IRAD,IDIFF line: 3 numbers where IRAD IDIFF (2) are expected; IQUAD, "
         "ILOG and IDIAG set in the configuration remove their line from the file",
         [] {}},
        {"IQUAD, ILOG and IDIAG given, their line still there, other values",
         [] {
             // The same leftover line without a blank line before it. Here the full message is
             // checked, ending with the advice to remove the line or the three keys.
             for (int k : {KIQUAD, KILOG, KIDIAG}) give(k);
             cfg::IQUAD = 1;  // the line's 0 0 0 differs
         },
         "T\n0\n0\n5. 0 0 0 0\n0 0 0   IQUAD ILOG IDIAG\n1 1\n", 1,
         " Error reading POT file run.pot, IRAD,IDIFF line: 3 numbers where IRAD IDIFF (2) are expected; IQUAD, "
         "ILOG and IDIAG set in the configuration remove their line from the file: if it still holds it, remove that "
         "line from run.pot, or IQUAD, ILOG and IDIAG from the configuration\n",
         [] {}},
        {"ISOR and IRR given, both lines still there",
         [] {
             give(KISOR);
             give(KIRR);
         },
         "T\n0\n0\n5. 0 0 0 0\n0 0 0\n", 1,
         " Error reading POT file run.pot, HBOT line: 1 number where HBOT XBODY YBODY ZBODY PHIBODY (5) are "
         "expected; ISOR and IRR set in the configuration remove their lines from the file: if it still holds them, "
         "remove those lines from run.pot, or ISOR and IRR from the configuration\n\n  POT file run.pot, line 2: "
         "HBOT expected there; the configuration took no item off this line, and the lines of ISOR and IRR off the "
         "file before it\n",
         [] {}},
        {"empty file", [] {}, "", 1, " Error reading POT file, header line\n", [] {}},
        // Counts of a damaged file are refused before anything is
        // allocated for them: no huge allocation, no endless read.
        {"period count beyond any list", [] {}, "T\n0\n0\n0. 0 0 0 0\n0 0 0\n1 1\n1 1 1 1 1 1\n2147483647\n4.\n", 1,
         " Error reading POT file, parameter NPER\n", [] {}},
        {"period series count beyond any list", [] {},
         "T\n0\n0\n0. 0 0 0 0\n0 0 0\n1 1\n1 1 1 1 1 1\n-2147483648\n4. 1.\n", 1,
         " Error reading POT file, parameter NPER\n", [] {}},
        {"heading count beyond any list", [] {},
         "T\n0\n0\n0. 0 0 0 0\n0 0 0\n1 1\n1 1 1 1 1 1\n1\n4.\n-99999999\n0. 1.\n", 1,
         " Error reading POT file, parameter NBETA\n", [] {}},
        {"period series running out of the real range", [] {},
         "T\n0\n0\n0. 0 0 0 0\n0 0 0\n1 1\n1 1 1 1 1 1\n-3\n1e38 3e38\n", 1,
         " Error reading POT file, array of periods PER\n", [] {}},
        {"body count beyond any list", [] { cfg::IALTPOT = 2; }, "T\n0\n0.\n1 1\n0\n0\n99999999\n", 1,
         " Error reading POT file, number of bodies NBODY*****\n", [] {}},
        {"negative NEWMDS of a body", [] { cfg::IALTPOT = 2; },
         "T\n0\n0.\n1 1\n0\n0\n1\na.gdf\n0 0 0 0\n1 1 1 1 1 1\n-1\n", 1,
         " Error reading POT file, NEWMDS for body N=1\n", [] {}},
        {"second body's MODE line missing", [] { cfg::IALTPOT = 2; },
         "T\n0\n0.\n1 1\n0\n0\n2\na.gdf\n0 0 0 0\n1 1 1 1 1 1\n0\nb.gdf\n0 0 0 0\n", 1,
         " Error reading POT file, MODE indices for body N=2\n\n\n  POT file run.pot, line 14 (past its end): MODE(1) "
         "of body 2 expected there; the configuration took no item off this line or the lines before it\n",
         [] {}},
    };
    // Each row starts from fresh() with every per-body array sized for one body. The multi-body
    // rows check that RDPOT resizes them. The allocation comes before c.config(), which may write
    // into XBODY and IRR.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        cfg::IRR.allocate(1);
        cfg::XBODY.allocate(4, 1);
        cfg::NEWMDS.allocate(1);
        cfg::IGENMDS.allocate(1);
        GDFTITLE.allocate(1);
        NPANB.allocate(1);
        NWLPANB.allocate(1);
        ULEN.allocate(1);
        c.config();
        fnames::FILEPOT = "run.pot";
        write_file("run.pot", c.pot);
        // -9 matches neither expected result, so a return that leaves ierr untouched fails the
        // comparison.
        int ierr = -9;
        RDPOT(12, ierr);
        EXPECT_EQ(ierr, c.ierr) << screen.str();
        // An empty message means the row does not check the screen.
        if (*c.message) {
            EXPECT_TRUE(said(c.message)) << screen.str();
        }
        // Values are compared only after a read that reported success.
        if (ierr == 0) c.check();
        // Channel 12 must be closed after every row, success or error, before the next row opens
        // it again.
        EXPECT_FALSE(chan::is_open(12));
    }
}

TEST_F(ModelTest, PotFileMissing) {
    fnames::FILEPOT = "none.pot";
    int ierr = 0;
    // With no file named none.pot, the open fails, RDPOT sets ierr to 1 and prints the open error.
    RDPOT(12, ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_TRUE(said(" Error opening POT file \n"));
}

// Global geometry file variants: a body's own file named for the run, and
// the layout with per-body IRAD, IDIFF (IALTPOT = -1).
TEST_F(ModelTest, GlobalGeometryFile) {
    // The first call reads a body's own geometry file named in GDFNAME(1). It leaves one body with
    // the same name and prints nothing.
    cfg::XBODY.allocate(4, 1);
    cfg::NEWMDS.allocate(1);
    cfg::IGENMDS.allocate(1);
    fnames::GDFNAME(1) = "one.gdf";
    write_file("one.gdf", "A body\n1.0 9.81\n0 0\n0\n");
    int irad = 1, idiff = 0, ierr = -1;
    RDGLBGDF(11, irad, idiff, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(cfg::NBODY, 1);
    EXPECT_EQ(fnames::GDFNAME(1), "one.gdf");
    EXPECT_EQ(screen.str(), "");  // no summary line for a body file

    struct Case {
        const char* bodies;  // IRAD IDIFF of the three bodies
        int irad, idiff;
    };
    // The third body's IRAD IDIFF line varies between the two rows. IRAD 1 there gives irad 1,
    // while IRAD -1 gives irad 0; idiff comes out 1 in both rows.
    const Case cases[] = {{"1 1\n", 1, 1}, {"-1 1\n", 0, 1}};
    for (const auto& c : cases) {
        fresh();
        cfg::IALTPOT = -1;
        cfg::NEWMDS.allocate(1);
        cfg::IGENMDS.allocate(1);
        fnames::GDFNAME(1) = "all.gdf";
        write_file("all.gdf", std::string("Global\n0.\n3\na.gdf\n0 0 0 0\n1 1\n0 0 0 0 0 0\nb.gdf\n1 0 0 0\n1 1\n"
                                          "0 0 0 0 0 0\nc.gdf\n2 0 0 0\n") +
                                  c.bodies + "0 1 0 1 0 1\n");
        // irad and idiff are reset to 0 before each read, so the checked values come from the
        // file.
        irad = 0;
        idiff = 0;
        RDGLBGDF(11, irad, idiff, ierr);
        ASSERT_EQ(ierr, 0) << screen.str();
        EXPECT_EQ(irad, c.irad);
        EXPECT_EQ(idiff, c.idiff);
        EXPECT_EQ(cfg::NBODY, 3);
        EXPECT_EQ(NMODT, 18);
        EXPECT_EQ(IMODERB(1), 1);  // body IRAD 1 makes every mode 1
        // Six modes per body put body 3's modes at 13 to 18. The file's 0 1 0 1 0 1 there is
        // overridden: IRAD 1 turns 13 to 1, and IRAD -1 turns 14 to 0.
        EXPECT_EQ(IMODERB(13), c.irad == 1 ? 1 : 0);
        EXPECT_EQ(IMODERB(14), c.irad == 1 ? 1 : 0);  // body IRAD -1: every mode 0
        EXPECT_EQ(fnames::GDFNAME(3), "c.gdf");
        EXPECT_FLOAT_EQ(cfg::XBODY(1, 3), 2.f);
        EXPECT_EQ(cfg::NEWMDS.extent(1), 3);
        EXPECT_EQ(FILEGGDF, "all.gdf");
    }

    // A configuration that gives XBODY: no positions in the file.
    fresh();
    // With XBODY given for two bodies, each body's block holds only its name and MODE line.
    // IMODERB(9) is mode 3 of body 2, the 1 in 0 0 1 0 0 0.
    cfg::XBODY.allocate(4, 2);
    cfg::CFGSET(cfg::KEYXBODY) = 1;
    fnames::GDFNAME(1) = "all.gdf";
    write_file("all.gdf", "Global\n-1.\n2\na.gdf\n1 1 1 1 1 1\nb.gdf\n0 0 1 0 0 0\n");
    RDGLBGDF(11, irad, idiff, ierr);
    ASSERT_EQ(ierr, 0) << screen.str();
    EXPECT_EQ(IMODERB(9), 1);

    const struct {
        const char* text;
        const char* message;
    } bad[] = {
        {"G\n0.\n0\n", " Value of NBODY in global GDF is illegal:  NBODY=\n"},
        {"G\n0.\n2147483647\na.gdf\n", " Value of NBODY in global GDF is illegal:  NBODY=*****\n"},
        {"G\n0.\nx\n", " Error reading global GDF file:  parameter NBODY \n"},
        {"G\n0.\n1\na.gdf\n0 0 0\n", " Error reading XBODY coordinates in global GDF file for body N=1\n"},
        {"G\n0.\n1\na.gdf\n0 0 0 0\n1 1 1\n", " Error reading array MODE in global GDF file for body N=1\n"},
    };
    // Each damaged file must give ierr 1, its own message, and leave channel 11 closed.
    for (const auto& b : bad) {
        fresh();
        cfg::NEWMDS.allocate(1);
        cfg::IGENMDS.allocate(1);
        fnames::GDFNAME(1) = "g.gdf";
        write_file("g.gdf", b.text);
        RDGLBGDF(11, irad, idiff, ierr);
        EXPECT_EQ(ierr, 1);
        EXPECT_TRUE(said(b.message)) << screen.str();
        EXPECT_FALSE(chan::is_open(11));
    }
}

// A configuration that gives XBODY for fewer bodies than the global file
// lists stops with a message instead of reading past the positions given.
TEST_F(ModelTest, ConfiguredXbodyShorterThanBodyList) {
    copy_example("twoboxes");
    // The configuration's XBODY holds four values, a position for one body only.
    write_file("twoboxes.cfg", "ILOWHI=0\nXBODY = -2.5 0 0 0\n");
    // The depth line without the body position, which XBODY takes off it.
    std::vector<std::string> pot = read_lines("twoboxes.pot");
    // pot[3] is the file's fourth line, the depth line. It keeps only the depth, since the
    // configured XBODY removes the position from it.
    pot[3] = " 0.0   HBOT";
    std::string text;
    for (const std::string& l : pot) text += l + "\n";
    write_file("twoboxes.pot", text);
    // The global file lists two bodies with no positions. Body 2 therefore has no position from
    // either source, so getip returns 1 and names body 2.
    write_file("twoboxes.gdf", "Two boxes\n0.\n2\nbox.gdf\n1 1 1 1 1 1\nbox.gdf\n1 1 1 1 1 1\n");
    EXPECT_EQ(getip(), 1);
    EXPECT_TRUE(said(" XBODY is not given in the configuration file for body N=2\n")) << screen.str();
}

}  // namespace
}  // namespace zorva::test
