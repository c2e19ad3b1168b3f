// The run's file names: the list file fnames.zrv, the prompts, the names
// derived from the base name, and the fixed tables of extensions and
// run-file names.  Names are held without trailing blanks and keep the case
// in which they were written (file systems tell Box.gdf from box.gdf);
// extensions are recognised without regard to case.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/farray.hpp"

namespace zorva::fnames {

// Extension table, numbered from 1 (EXTS[0] is unused).
inline constexpr std::array<std::string_view, 16> EXTS = {
    "",     ".gdf", ".pot", ".p2f", ".pre", ".mod", ".idf", ".spl", ".frc",
    ".out", ".cfg", ".bpi", ".bpo", ".csf", ".hst", ".rao"};
// Run-file names, numbered from 1.
inline constexpr std::array<std::string_view, 7> RUNFILES = {
    "", "zorvalog.txt", "rgkinitcsf.txt", "rgkinit.txt", "break.zrv", "fnames.zrv", "config.zrv"};
// The error logs of the POTEN and the FORCE stage.
inline constexpr std::string_view ERRLOGP = "errorp.log", ERRLOGF = "errorf.log";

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
// taken as written, case included); when its folder is held (an output's
// name in it accepted) and its name leads elsewhere since, the line says
// so and that the file is not read.
void name_unopened(std::string_view name);

// The name of the numeric output file of table name TABLE ("optn.5vx") in a
// run whose report is REPORT: the report's base name followed by the
// extension of the table name, at most 20 characters.
std::string NUMFILENAME(std::string_view REPORT, std::string_view TABLE);

// The report and .hst names that a FORCE stage run on FILEPOT gives its
// outputs when the user renames neither.
void REPORTNAMES(std::string& OUT, std::string& HST);
// The name of the .hst file of the report REPORT.
std::string HSTNAME(std::string_view REPORT);

// The files that the FORCE stage writes, one table read by the overwrite
// questions and by the check of the earlier outputs before the solve.
enum class Output {
    Report,   // the report (.out)
    Hst,      // the hydrostatic matrix file, named after the report
    Numeric,  // numeric file of entry N (1..NNUM, 15 excepted) of the table NUMNAME
    Panels,   // option-5 panel listing (.pnl) of body N
    Points,   // option-5 body-point listing (.bpo) of body N
};
struct OutputFile {
    Output kind;
    int n;  // table entry or body number; 0 for the report and the .hst file
    std::string name;
};
// What an output kind is, for messages ("the .hst file").
std::string_view output_kind(Output kind);
// The files of a FORCE stage whose report is REPORT: the report, its .hst
// file, and of the numeric files and the listings of the bodies named in
// GDFNAME those that WRITTEN (kind, n) selects; with no WRITTEN, every file
// that some options could select.  Numeric files take the report's base
// name (NUMFILENAME), or the table name with NUMNAM = 1; a listing takes
// the base name of its body's geometry file (a panel listing at most 20
// characters).
std::vector<OutputFile> FORCEFILES(std::string_view REPORT,
                                   const std::function<bool(Output, int)>& WRITTEN = {});
// The files that a run writes beside a body's geometry file, named after it
// (FNAMEXT with the suffix or extension), with what each is: the POTEN
// stage's low-order geometry, plot, free-surface and extra-mode files, the
// geometry-model library's low-order files and the control-surface files
// of the FORCE stage.  FIRST: only body 1's name is used.  The writers
// take their names from it (BESIDE), and the rule of the names that no
// output may take reads it beside FORCEFILES.  In the order of Beside.
enum class Beside { LowGdf, PatDat, PanDat, Idf, Pre, Ms2Gdf, Ms2Csf, LowCsf, CsfDat };
struct BodyFile {
    std::string_view suffix;
    std::string_view what;
    bool first;
};
inline constexpr std::array<BodyFile, 9> BODYFILES = {{
    {"_low.gdf", "an output of the POTEN stage (a low-order geometry file)", false},
    {"_pat.dat", "an output of the POTEN stage (a patch plot file)", true},
    {"_pan.dat", "an output of the POTEN stage (a panel plot file)", true},
    {EXTS[6], "an output of the POTEN stage (a free-surface panel file)", false},
    {EXTS[4], "an output of the POTEN stage (a panel file for the extra modes)", false},
    {"_ms2.gdf", "an output of the geometry-model library (a low-order geometry file)", false},
    {"_ms2.csf", "an output of the geometry-model library (a low-order control-surface file)", false},
    {"_low.csf", "an output of the FORCE stage (a low-order control-surface file)", false},
    {"_csf.dat", "an output of the FORCE stage (a control-surface plot file)", true},
}};
// The suffix or extension of the file K of BODYFILES.
constexpr std::string_view BESIDE(Beside K) { return BODYFILES[static_cast<std::size_t>(K)].suffix; }
// The log that the geometry-model library writes in the working folder.
inline constexpr std::string_view RGKLOG = "rgklog.txt";

// The input files that the force control file names (a body's own force
// control file, an external matrix file), as its reader met them: NAME and
// what it is.  The reader clears the list when it starts.
struct NamedInput {
    std::string name;
    std::string what;
};
extern std::vector<NamedInput> FRCINPUTS;

// The name of the numeric file of entry E in a run whose report is REPORT.
std::string NUMFILE(std::string_view REPORT, int E);
// The name of the option-5 listing of body IB: Output::Panels or Points.
std::string LISTNAME(Output kind, int IB);

// Whether NAME is of the names the run gives the outputs that it puts in
// place of earlier ones: its file's own name ends (in any case) with, or
// holds from its first "." on, as FNAMEXT writes it, the extension of the
// .p2f file, the report, the .hst file, a listing (.pnl,
// .bpo), a numeric file of the table NUMNAME, or the suffix of a control
// surface's low-order or plot file.  A journal entry of any other name is
// not undone.
bool OUTPUTNAME(std::string_view NAME);

// Why the existing file NAME can take no output: "is a device", "is a FIFO
// (a named pipe)", "is a socket"; "" for any other file or none.
std::string SPECIAL(const std::string& NAME);

// Why a file of the name NAME, in any folder, is no output of a run,
// whatever its inputs: "" when it may be one, else what it is: a log or a
// file of RUNFILES ("is the run log"), a temporary name or a name of the
// run's notes, or an input by its extension (the file's own name from its
// first "." on is ".gdf", ".pot", ".spl", ".frc", ".cfg", ".bpi" or
// ".csf", in any case, and not the suffix of a file of BODYFILES such as
// "_low.gdf").  One rule for the overwrite questions and for the undoing
// of a commit cut short.
std::string never_output(std::string_view NAME);

// Why NAME may not take the .p2f file (MODE 0) or the report (MODE 1) of
// the run, by the rule of the overwrite questions on the names known when
// it is called: "" when it may, else what NAME is ("is the FORCE stage's
// log").
std::string REFUSED(const std::string& NAME, int MODE);

// The question on the .p2f file asked again when the force control file,
// read since it was answered, names FILEP2F (an external matrix file, a
// body's own force control file): the name is refused, saying why, and
// another is asked for, as at the question.  IERR = 1 (message written)
// when the keyboard input ends first, else 0.
void P2FAGAIN(int KEYBOARD, int SCREEN, int& IERR);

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
// A name typed at a prompt is one word of at most 20 characters without a
// control character (else it is refused, saying why, its control
// characters shown as \xNN, and asked for again), taken without "."
// folders and "FOLDER/.." pairs.  A new output file (.p2f in mode 0, .out
// in mode 1) that already exists is overwritten only when the user agrees;
// otherwise a new name is asked for.  A name that no output may take is
// refused, saying why, and another is asked for: a directory, a device,
// FIFO or socket, a name ending with "/", a name whose way passes through
// a symbolic link of another user (or that is one), an input file of the
// run (those that the force control file names once it has been read),
// another of its outputs (those of FORCEFILES and BODYFILES; a report name
// whose .hst file would take a refused name, or whose file name begins
// with ".", so that the files named after it would be hidden), or a name
// that never_output refuses (a log, a file of RUNFILES, a temporary name,
// a name with the extension of an input).  A report name typed after the
// answer N whose report is not there but whose files named after it (the
// .hst and numeric files) are is refused too, naming them: they are an
// earlier run's.  EXTTABLE is the
// extension table (EXTS, numbered from 1).  When the keyboard input ends
// before an answer is given, one message is written and IERR = 1;
// otherwise IERR = 0.
void SETFNAMES(int LISTCHAN, int KEYBOARD, int SCREEN, std::string_view LISTNAME,
               std::span<const std::string_view> EXTTABLE, int MODE, int& IERR);

}  // namespace zorva::fnames
