// Run log stamps and the warning count of a stage's error log.
#pragma once

#include <string_view>

namespace zorva {

// Sets RUNDATE and RUNTIME from the clock and writes to the run log (unit 4)
// an empty line and the line TEXT, the date right-justified in 12 columns
// and the time right-justified in 9.
void RUNSTAMP(std::string_view TEXT);

// Counts the lines of the error log open on unit 1 (from its start, at most
// 99999) and sets FLAG = 1 when there are 4 or more: a clean log holds its
// header and one two-line completion message.  Otherwise FLAG is left as it
// is.  The unit is left at its end, so later messages are appended.
void LOGCOUNT(int& FLAG);

// At the start of the first stage that runs, once its error log is open: a
// warning naming each temporary file that a run which did not finish left
// in the working folder or in a folder of the run's files (none of them is
// used), and saying what it holds.
void WARNSTALE();

// First thing in the run: puts back the earlier outputs of a commit that a
// run did not finish, and says what was done.
void RECOVER();

}  // namespace zorva
