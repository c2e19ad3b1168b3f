// The FORCE stage: set-up from the .p2f and force control files, then the
// results of each stored period in a fixed order, as the output options ask.
#include <optional>
#include <string>
#include <vector>

#include "common/channels.hpp"
#include "common/datetime.hpp"
#include "common/messages.hpp"
#include "ctrlsurf/ctrlsurf.hpp"
#include "geometry/model.hpp"
#include "geometry/rgklink.hpp"
#include "kernels/wgsetup.hpp"
#include "main/config.hpp"
#include "main/drivers/drivers.hpp"
#include "main/fnames.hpp"
#include "main/runlog.hpp"
#include "main/runparams.hpp"
#include "main/symmetry.hpp"
#include "force/bodyprs.hpp"
#include "force/drftpi.hpp"
#include "force/fieldpt.hpp"
#include "force/force.hpp"
#include "force/forceres.hpp"
#include "p2f/forcedata.hpp"
#include "p2f/forceprep.hpp"
#include "p2f/p2f.hpp"

namespace zorva {

namespace {
// These are the units on which FRCSETUP opens the report and the .p2f file.
constexpr int IUOUT = 11;  // .out report
constexpr int IUP2F = 13;  // .p2f file
}  // namespace

void FORCERUN(int& IERR, const std::vector<Unconverged>* NOCONV) {
    using namespace model;
    using cfg::ICTRSURF;
    using cfg::INUMOPT5;
    using cfg::INUMOPT6;
    using cfg::INUMOPT7;
    IERR = 0;

    // The error log opens first so that the held configuration warnings and every later message
    // reach it. A failure ends the stage at once.
    ERRLOGOPEN(fnames::ERRLOGF, "FORCE", RUNDATE, RUNTIME, IERR);
    if (IERR == 1) return;
    cfg::warn_file();  // those of a run without the POTEN stage
    if (cfg::IPOTEN != 1) WARNSTALE();
    // The outputs stay under temporary names until the last period is
    // written: a stop before (a failure, a signal) leaves the earlier ones.
    std::optional<chan::Staging> staging;
    FRCSETUP(IERR, staging);
    if (IERR == 1) return;
    CHKOPT(IERR);
    if (IERR == 1) return;
    // A nonzero FPONPLATE ends the stage with IERR 1, and FPINSIDE runs only when that check
    // passes.
    if (FPONPLATE() != 0) {
        IERR = 1;
        return;
    }
    FPINSIDE();

    const auto& IOPTN = run::IOPTN;
    const auto& IUNUM = run::IUNUM;
    const auto& NAME = run::NUMNAME;
    // The output-suppression flag defaults to 1 for an option beyond the extent of NOOUT.
    auto noout = [](int k) { return cfg::NOOUT.extent(1) >= k ? cfg::NOOUT(k) : 1; };
    const int* NSYMRHS = &sym::NSYMRHS[1];

    const int nper = NPER;
    // With no period, the warning also names the numeric files the options select (file 15
    // excluded), which end up empty.
    if (nper == 0) {
        std::string files;
        for (int e = 1; e <= run::NNUM; ++e)
            if (e != 15 && NUMSELECTED(e)) files += (files.empty() ? "" : ", ") + fnames::NUMFILE(fnames::FILEOUT, e);
        ERRMSG(" WARNING: no wave period: " + fnames::FILEP2F + " holds none; " +
                   fnames::FILEOUT + " lists no period" + (files.empty() ? "" : " and " + files + " hold no results"),
               0);
    }
    for (int JPER = 1; JPER <= nper; ++JPER) {
        const float per = PER(JPER);
        const int iperfl = IPERFL(JPER);
        // A failure of the field points, the control surface or the pressure
        // drift ends the loop after the period's outputs; the first failure
        // of the period stands, a later success does not clear it.
        int ierrp = 0;
        // Only the first nonzero status of the period is recorded.
        auto keep = [&ierrp](int st) {
            if (ierrp == 0 && st != 0) ierrp = st;
        };

        SETMODFAC(per, iperfl);
        // The period's potentials are read before its header is written. A read failure returns at
        // once, so it does not wait for the kept-failure break below.
        RDP2FPOT(IUP2F, iperfl, IERR);
        if (IERR == 1) return;
        WRPERHDR(per, WNUMK(JPER), IUOUT);
        WRUNCONVP(JPER, NOCONV, IUOUT);
        // HGRN00 runs only at finite depth, at IPERFL 0, and when field points or control surfaces
        // are asked for. The wavenumber it returns is discarded.
        if (HBOT > 0.0f && iperfl == 0 && (IOPTN[6] != 0 || IOPTN[7] != 0 || ICTRSURF != 0)) {
            float wnumk = 0.0f;
            HGRN00(WNUMNU(JPER), wnumk, per, IERR);
            if (IERR == 1) return;
        }
        // Added mass and damping are also made whenever option 4 asks for motions, even when
        // option 1 does not print them.
        if (IOPTN[1] == 1 || IOPTN[4] > 0) {
            AMDPINT();
            if (IOPTN[1] == 1) {
                OUTADMS(frc::AMAT, frc::BMAT, per, IUOUT, noout(1), IUNUM[1], NAME[1], iperfl, IERR);
                if (IERR == 1) return;
            }
        }

        // Exciting forces and motions, ordinary periods only.
        if (iperfl <= 0) {
            // Haskind forces serve option 2 or IOPTN[4] = 1, and diffraction forces serve option 3
            // or IOPTN[4] = 2. RAOSOL takes whichever set matches IOPTN[4].
            if (IOPTN[2] == 1 || IOPTN[4] == 1) {
                EXFHASK(WNUMNU(JPER), WNUMK(JPER));
                if (IOPTN[2] == 1) OUTHASK(frc::FEXH, per, IUOUT, noout(2), IUNUM[2], NAME[2], IERR);
                if (IERR == 1) return;
            }
            if (IOPTN[3] == 1 || IOPTN[4] == 2) {
                FRCACC();
                if (IOPTN[3] == 1) OUTDIFF(frc::FEXD, per, IUOUT, noout(3), IUNUM[3], NAME[3], IERR);
                if (IERR == 1) return;
            }
            if (IOPTN[4] == 1 || IOPTN[4] == 2) {
                RAOSOL(WNUMNU(JPER), per, IOPTN[4] == 1 ? frc::FEXH : frc::FEXD, IERR);
                if (IERR == 1) return;
            }
            if (IOPTN[4] > 0) {
                OUTRAO(frc::RAO, per, IUOUT, noout(4), IUNUM[4], NAME[4], IERR);
                if (IERR == 1) return;
            }
            // With IREADRAO = 1 the period ends after the motions, and the body, field and drift
            // outputs below are skipped.
            if (cfg::IREADRAO == 1) continue;
        }

        // With no motions and a single solution column, the body and field outputs also run at
        // periods with nonzero IPERFL.
        const bool nsolc1 = IOPTN[4] == 0 && sym::NSOLC == 1;
        // Body surface.
        if (iperfl == 0 || INUMOPT5 == 1 || nsolc1) {
            if (IOPTN[5] > 0 || IOPTN[9] > 0) {
                int ierr = 0;
                // Any nonzero status from BPBVDRV becomes IERR and ends the stage, unlike the kept
                // failures below.
                BPBVDRV(WNUMNU(JPER), WNUMK(JPER), iperfl, ierr);
                if (ierr != 0) {
                    IERR = ierr;
                    return;
                }
            }
            // IOPTN[5] of 1 or 3 writes pressures and 2 or more writes velocities, so 3 writes
            // both. Velocities use the numeric units from entry 12 on.
            if (IOPTN[5] == 1 || IOPTN[5] == 3) {
                OUTBPRS(per, IUOUT, noout(5), IUNUM[5], NAME[5], IERR);
                if (IERR == 1) return;
            }
            if (IOPTN[5] >= 2) {
                OUTBVEL(per, IUOUT, noout(5), &IUNUM[12], &NAME[12], IERR);
                if (IERR == 1) return;
            }
            // The coefficient sums are written only with ILOWHI 1, IPNLBPT 0 and option 5 on.
            if (cfg::ILOWHI == 1 && cfg::IPNLBPT == 0 && IOPTN[5] > 0) {
                CoefSets cs;
                BPVSUM(WNUMNU(JPER), iperfl, cs);
                OUT5PB(per, WNUMK(JPER), WNUMNU(JPER), iperfl, IUNUM[17], NAME[17], cs, IERR);
                if (IERR == 1) return;
            }
        }

        // Field points.
        if ((IOPTN[6] > 0 || IOPTN[7] > 0) && (iperfl == 0 || INUMOPT6 == 1 || INUMOPT7 == 1 || nsolc1)) {
            int ierr = 0;
            // A field-point failure is kept, not returned, so the field pressures and velocities
            // are still written before the loop stops.
            FIELDPT(WNUMNU(JPER), WNUMK(JPER), NSYMRHS, iperfl, ierr);
            keep(ierr);
        }
        if (IOPTN[6] > 0 && (iperfl == 0 || INUMOPT6 == 1 || nsolc1)) {
            OUTFPRS(per, IUOUT, IUNUM[6], NAME[6], IERR);
            if (IERR == 1) return;
        }
        if (IOPTN[7] > 0 && (iperfl == 0 || INUMOPT7 == 1 || nsolc1)) {
            OUTFVEL(per, IUOUT, &IUNUM[7], &NAME[7], IERR);
            if (IERR == 1) return;
        }

        // Drift forces, ordinary periods only.
        if (iperfl == 0) {
            if (IOPTN[8] > 0) {
                MOMDRIFT(WNUMNU(JPER), WNUMK(JPER), IOPTN[8], per);
                OUTDRIFT(frc::DRIFTM, frc::DRIFTS, per, IUOUT, noout(8), IUNUM[10], NAME[10], 0, IOPTN[8], 0, IERR);
                if (IERR == 1) return;
            }
            if (IOPTN[9] > 0) {
                int ierr = 0;
                // ierr is cleared between CSFPT and DRFTPI so that each status is kept on its own.
                // Because only the first failure is kept, a CSFPT failure still stands after a
                // DRFTPI success.
                if (ICTRSURF != 0) {
                    CSFPT(WNUMNU(JPER), WNUMK(JPER), NSYMRHS, iperfl, ierr);
                    keep(ierr);
                }
                ierr = 0;
                DRFTPI(WNUMNU(JPER), IOPTN[9], ierr);
                keep(ierr);
                OUTDRIFT(frc::DRIFTM, frc::DRIFTS, per, IUOUT, noout(9), IUNUM[11], NAME[11], cfg::NBODY, IOPTN[9], 0,
                         IERR);
                if (IERR == 1) return;
                if (ICTRSURF != 0) {
                    // With control surfaces, a second drift output writes DRIFTCM and DRIFTCS to
                    // numeric entry 18.
                    OUTDRIFT(frc::DRIFTCM, frc::DRIFTCS, per, IUOUT, noout(9), IUNUM[18], NAME[18], cfg::NBODY, IOPTN[9],
                             ICTRSURF, IERR);
                    if (IERR == 1) return;
                }
            }
        }
        // Once all of the period's outputs are written, a kept failure sets IERR 1 and no later
        // period is processed.
        if (ierrp != 0) {
            IERR = 1;
            break;
        }
    }

    // The geometry kernel is released once the loop ends, whether or not a kept failure ended it.
    if (model::NRGKBODY > 0) RGKDONE();
    // On any error, or with nothing staged, nothing is committed and the files of an earlier run
    // keep their places.
    if (IERR != 0 || !staging) return;
    // The report is whole on disk before it takes the earlier one's place.
    if (chan::flush(IUOUT) != 0) {
        ERRMSG("Error writing output file " + chan::name(IUOUT) + ", UNIT=", IUOUT);
        IERR = 1;
        return;
    }
    std::string failed;
    std::vector<std::string> kept;
    // On failure, commit names the file it could not place in failed and fills kept. NOTREPLACED
    // reports both together with the staging's reason and what was restored.
    if (staging->commit(failed, kept) != 0) {
        NOTREPLACED("Unable to replace the output file ", failed, kept, staging->why(), staging->restored());
        IERR = 1;
    } else {
        WARNLINKED(staging->linked());
    }
}

}  // namespace zorva
