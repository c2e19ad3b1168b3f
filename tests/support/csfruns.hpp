// Edits of a copy of an example for whole runs with a control surface: the
// run at one wave period, and the two boxes of examples/twoboxes with the
// control-surface drift.
#pragma once

#include <string>

#include "tests/support/runfolder.hpp"

namespace zorva::test {

// The run of folder F's potential control file POT at the one wave period
// of 2 s.
inline void one_period(const RunFolder& f, const std::string& pot) {
    std::string t = f.text(pot);
    const std::size_t at = t.rfind('\n', t.find("NPER")) + 1, end = t.find('\n', t.find("PER (s)"));
    t.replace(at, end - at, " 1                   NPER\n 2.                  PER (s)");
    f.write(pot, t);
}

// Two boxes of examples/twoboxes (at x = -2.5 and 2.5, each 2 long), each
// round its own copy of box.csf (the caller's), at one period with the
// control-surface drift (ICTRSURF=1, ISOR 1, options 8 and 9).
inline void two_boxes(const RunFolder& t) {
    one_period(t, "twoboxes.pot");
    t.append("twoboxes.cfg", "ICTRSURF=1\n");
    std::string pot = t.text("twoboxes.pot"), frc = t.text("twoboxes.frc");
    pot.replace(pot.find(" 0                   ISOR"), 2, " 1");
    frc.replace(frc.find(" 0  0    IOPTN"), 5, " 1  1");
    t.write("twoboxes.pot", pot);
    t.write("twoboxes.frc", frc);
}

}  // namespace zorva::test
