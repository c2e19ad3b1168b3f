// The run's file names: the list file fnames.zrv, the prompts, the names
// derived from the base name, and the fixed tables of extensions and
// run-file names.  Names are held without trailing blanks and keep the case
// in which they were written (file systems tell Box.gdf from box.gdf);
// extensions are recognised without regard to case.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "common/farray.hpp"

namespace zorva::fnames {

// Extension table, numbered from 1 (EXTS[0] is unused).
inline constexpr std::array<std::string_view, 16> EXTS = {
    "",     ".gdf", ".pot", ".p2f", ".pre", ".mod", ".idf", ".spl", ".frc",
    ".out", ".cfg", ".bpi", ".bpo", ".csf", ".hst", ".rao"};
// Run-file names, numbered from 1.
inline constexpr std::array<std::string_view, 7> RUNFILES = {
    "", "zorvalog.txt", "rgkinitcsf.txt", "rgkinit.txt", "break.zrv", "fnames.zrv", "config.zrv"};

extern std::string FILECFG;   // configuration file
extern std::string FILEPOT;   // potential control file (POTEN) or run name (FORCE)
extern std::string FILEP2F;   // POTEN-to-FORCE file
extern std::string FILEFRC;   // force control file
extern std::string FILEOUT;   // report
extern std::string FILEHST;   // hydrostatic matrix file
// Geometry file name of each body (entry 1 may come from the list file or
// a prompt; the model readers grow the array and fill the rest).
extern Arr1<std::string> GDFNAME;

void reset();

// Names that the list file LIST gave, and the list file that gave NAME
// ("" when none did).
void note_listed(std::string_view name, std::string_view list);
std::string listed_in(std::string_view name);

// After the message of an input file that cannot be opened: the line that
// names the file and, when the list file gave the name, says so (names are
// taken as written, case included).
void name_unopened(std::string_view name);

// The name of the numeric output file of table name TABLE ("optn.5vx") in a
// run whose report is REPORT: the report's base name followed by the
// extension of the table name, at most 20 characters.
std::string NUMFILENAME(std::string_view REPORT, std::string_view TABLE);

// The report and .hst names that a FORCE stage run on FILEPOT gives its
// outputs when the user renames neither.
void REPORTNAMES(std::string& OUT, std::string& HST);

// A .p2f name that no output of the run may take: a FORCE stage run on
// FILEPOT and GDFNAME(1) would write its report, .hst file, any numeric
// file or an option-5 listing under that name.
bool force_output(const std::string& name);

// Reads one line of the list file on CHAN into NAME: only its first 20
// characters count, leading blanks are dropped and the name ends at its
// first blank.  IDOT = position (from 1) of the first "." in NAME, 0 if
// none.  ISTAT = 1 at end of file or on an all-blank line (either ends the
// list), else 0.
void RDFNLINE(int CHAN, std::string& NAME, int& IDOT, int& ISTAT);

// Sets the run's file names for one stage step, from the list file
// LISTNAME (read on LISTCHAN) or else by asking on KEYBOARD / SCREEN:
//   MODE -1: FILECFG (list without a .cfg line: "config.zrv");
//   MODE  0: FILEPOT, GDFNAME(1) (when IALTPOT <= 1), FILEP2F, and FILEFRC
//            when the list gives it (else empty);
//   MODE  1: FILEPOT (run name), FILEFRC, FILEP2F, FILEOUT, FILEHST.
// A new output file (.p2f in mode 0, .out in mode 1) that already exists
// is overwritten only when the user agrees; otherwise a new name is asked
// for.  EXTTABLE is the extension table (EXTS, numbered from 1).  When the
// keyboard input ends before an answer is given, one message is written
// and IERR = 1; otherwise IERR = 0.
void SETFNAMES(int LISTCHAN, int KEYBOARD, int SCREEN, std::string_view LISTNAME,
               std::span<const std::string_view> EXTTABLE, int MODE, int& IERR);

}  // namespace zorva::fnames
