// The stage drivers of a run and the services that only they use.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/channels.hpp"

namespace zorva {

// A period whose solutions stopped at MAXITT iterations without converging:
// its number in the run and its period (s; within 1e-6 of 0 the zero-period
// limit, below that the infinite-period limit).
struct Unconverged {
    int JPER;
    float PER;
};

// The POTEN stage: set-up, period loop and the .p2f file.  IERR 0, or 1
// after a failure (its message already written).  NOCONV (when given)
// receives, in order, every period with a solution that stopped at MAXITT
// iterations without converging (the stage goes on; the solver has written
// its warning, each followed by a line naming the period).  A break asked
// for by the break file keeps the periods solved before it (NPER is
// reduced to them, and NPERBRK, when given, set to the periods the run
// asked for); a break before the first period ends the stage with IERR 1
// and no .p2f file.
void POTENRUN(int& IERR, std::vector<Unconverged>* NOCONV = nullptr, int* NPERBRK = nullptr);

// The FORCE stage: set-up and period loop over the periods of the .p2f file.
// NOCONV (in a run of both stages) lists the periods whose solutions did
// not converge: their sections of the report say so.
void FORCERUN(int& IERR, const std::vector<Unconverged>* NOCONV = nullptr);

// The line that names a period in the messages of the run, e.g.
// "period JPER=2, wave period (sec) =  3.110000E+00".
std::string PERNAME(int JPER, float PER);

// The closing line of a run that names the periods of NOCONV (the first
// eight, and how many more).
std::string UNCONVLINE(const std::vector<Unconverged>& NOCONV);

// In the report's section of period JPER, after its banner: a line saying
// that its solutions did not converge when NOCONV lists it (to IUOUT and the
// screen).
void WRUNCONVP(int JPER, const std::vector<Unconverged>* NOCONV, int IUOUT);

// The FORCE set-up before the period loop (file names, .p2f and force
// control files, arrays, report header, numeric output files).  IERR 1
// after a message.  The outputs are written under temporary names from the
// report on: STAGING holds them until the caller commits it.
void FRCSETUP(int& IERR, std::optional<chan::Staging>& STAGING);

// In a run of both stages, before the first period is solved: the FORCE
// stage's configuration pass, its force control file (when the list file
// names it) and the option checks, read and made as the FORCE stage will
// make them on the model at hand.  Nothing is said and nothing changes
// when they pass; IERR 1 after their messages and a line saying that no
// period is solved.
void CHKFRC(int& IERR);

// Progress line of a POTEN period: reads the clock into RUNDATE / RUNTIME
// and writes the period, the time and the largest iteration counts of the
// radiation and diffraction solves (NITER) and of the source-strength
// solves (NITERS, with ISOR = 1) to the run summary (channel 22) and the
// screen.  No line when both counts of NITER are 0.
void WRHEAD(const int* NITER, const int* NITERS, float PER, std::string& RUNDATE, std::string& RUNTIME);

// Symmetry components and solution order of the modes (main/symmetry.hpp)
// from the run's symmetry indices and the per-mode classes IMODE.
void ALLOCPOTW(int NMODT, int IDIFF);

}  // namespace zorva
