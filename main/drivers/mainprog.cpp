#include "common/threads.hpp"
#include "main/drivers/mainprog.hpp"

#include <string>
#include <vector>

#include "common/channels.hpp"
#include "common/messages.hpp"
#include "geometry/model.hpp"
#include "main/config.hpp"
#include "main/fnames.hpp"
#include "main/drivers/drivers.hpp"
#include "main/runlog.hpp"

namespace zorva {

namespace {
// The end of the run: every file is closed (so that the logs are complete
// on disk and scratch files vanish).
void stop() {
    for (int unit = 0; unit <= chan::MAXUNIT; ++unit)
        if (unit != IUKBD && unit != IUSCR && chan::is_open(unit)) chan::close(unit);
    chan::flush(IUSCR);
}

// The run log's stamp at the end of a stage: whether it completed or
// stopped, with the date and time.
void stage_stamp(const char* stage, int IERR) {
    RUNSTAMP(std::string(stage) + (IERR == 0 ? " run completed: " : " run stopped: "));
}

// The notes that close a run whose stages ended but whose results are not
// those of a clean run, each of one or more lines, on the screen and in the
// run log after an empty line; any note makes the exit status 2.
std::vector<std::vector<std::string>> closing_notes(const std::vector<Unconverged>& NOCONV, int NPERBRK) {
    std::vector<std::vector<std::string>> notes;
    if (!NOCONV.empty())
        notes.push_back({"  Solutions did not converge within MAXITT iterations: see ERRORP.LOG file",
                         UNCONVLINE(NOCONV),
                         "  A larger MAXITT may suffice; the direct solver (ISOLVE=1) always converges"});
    if (NPERBRK > 0) {
        const std::string brk(fnames::RUNFILES[4]), n = std::to_string(model::NPER);
        notes.push_back({"  Run cut short by " + brk + ": wave period" + (model::NPER == 1 ? " 1" : "s 1 to " + n) +
                         " of " + std::to_string(NPERBRK) + " solved. Remove " + brk + " to run them all"});
    }
    return notes;
}

// Where the solved potentials are kept: the .p2f file's name, or, when the
// name of its folder no longer leads to the folder held for it (renamed or
// replaced since its name was accepted), where that file is now, with the
// folder as the user gave it.
std::string p2f_place() {
    const std::string& name = fnames::FILEP2F;
    const std::string at = chan::held_place(name);
    if (at == name) return name;
    const std::string folder = chan::folder_of(name);
    return (at.empty() ? name.substr(name.find_last_of('/') + 1) : at) + " (in the folder given as " + folder +
           ", which that name no longer leads to)";
}
}  // namespace

int MAIN() {
    if (chan::open(IULOG, "zorvalog.txt", chan::Status::Replace) != 0) {
        chan::write_line(IUSCR, " Unable to open ZORVA log file, UNIT =   " + std::to_string(IULOG));
        return 1;
    }
    int IERR = 0, NWARNP = 0, NWARNF = 0, NPERBRK = 0;
    std::vector<Unconverged> NOCONV;
    // The linear algebra library works on one thread until a large
    // factorisation asks for the run's threads.
    thr::blas_for(1);
    RUNSTAMP("ZORVALOG.TXT file from ZORVA run: ");
    // Before any question: outputs that a run left half replaced.
    RECOVER();
    POTENRUN(IERR, &NOCONV, &NPERBRK);
    stage_stamp("POTEN", IERR);
    if (IERR == 0) {
        if (cfg::IPOTEN == 1) LOGCOUNT(NWARNP);
        const bool solved = cfg::IPOTEN == 1;
        if (IERR == 0 && cfg::IFORCE == 1) FORCERUN(IERR, &NOCONV);
        // What stopped the FORCE stage could not be told before the solve:
        // the solved potentials stay for a run of the FORCE stage alone.
        if (IERR != 0 && solved)
            ERRMSG(" The solved potentials are kept in " + p2f_place() +
                       ": a run with IPOTEN=0 computes the forces from it",
                   0);
    }
    stage_stamp("FORCE", IERR);
    if (IERR == 0) {
        ERRMSG(" ZORVA run completed", 0);
        if (cfg::IFORCE == 1) LOGCOUNT(NWARNF);
    }
    if (NWARNP > 0) ERRMSG(" See WARNING messages in ERRORP.LOG file ", 0);
    if (NWARNF > 0) ERRMSG(" See WARNING messages in ERRORF.LOG file ", 0);
    // A run whose solutions did not all converge, or that the break file
    // cut short, has results that are not those of a clean run: its last
    // lines on the screen say so and the exit status differs from that of a
    // clean run.
    const auto notes = IERR == 0 ? closing_notes(NOCONV, NPERBRK) : std::vector<std::vector<std::string>>();
    for (const auto& note : notes) {
        for (int unit : {IUSCR, IULOG}) {
            chan::write_line(unit, "");
            for (const std::string& line : note) chan::write_line(unit, line);
        }
    }
    stop();
    // A failed stage has reported itself; the exit status tells the caller.
    return IERR != 0 ? 1 : !notes.empty() ? 2 : 0;
}

}  // namespace zorva
