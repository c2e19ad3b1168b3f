// Panel listing of option 5 (low-order method): per body, one .pnl file
// with the centroid, area and rigid-mode normals of every output panel,
// dimensional and in the global frame, repeated for each symmetric copy.
#include <string>

#include "common/channels.hpp"
#include "common/datetime.hpp"
#include "common/fmtwrite.hpp"
#include "common/fnamext.hpp"
#include "common/messages.hpp"
#include "force/bodypts.hpp"
#include "geometry/model.hpp"
#include "geometry/modelin.hpp"
#include "geometry/modelmore.hpp"
#include "p2f/forcedata.hpp"
#include "main/config.hpp"
#include "main/fnames.hpp"
#include "main/symmetry.hpp"
#include "panels/paneldata.hpp"

namespace zorva {

namespace {
// Unit number of the .pnl file. open_pnl opens it and close_pnl closes it, once per body.
constexpr int IU = 39;
// Sign factors indexed by the symmetry copy g (1..4); index 0 is unused. SX multiplies x, SY
// multiplies y, and SO equals SX*SY in every entry (copy 2: -1*1 = -1).
constexpr float SX[5] = {0, 1, -1, -1, 1}, SY[5] = {0, 1, 1, -1, -1}, SO[5] = {0, 1, -1, 1, -1};

// Opens the .pnl file of body IB and writes its header; false after a
// message when it cannot be opened.
bool open_pnl(int ib, std::string& name, int& st, int& IERR) {
    name = PNLNAME(ib);
    // Bodies given by one geometry file share its listing name: the file
    // keeps the last of them, which the run says.
    if (const int jb = SHAREDLIST(fnames::Output::Panels, ib); jb > 0)
        ERRMSG(" Warning: bodies " + std::to_string(jb) + " and " + std::to_string(ib) +
                   " take one panel listing file " + name + " (one geometry file " + fnames::GDFNAME(ib) +
                   "): it holds the panels of body " + std::to_string(ib) +
                   "; give body " + std::to_string(jb) + " a copy of the geometry file under another name to keep its listing",
               0);
    // A failed open reports the body, sets IERR to 1 and returns false, so the caller stops
    // writing.
    if (chan::open(IU, name, chan::Status::Replace) != 0) {
        ERRMSG("Error opening .PNL file for body IB=", ib);
        IERR = 1;
        return false;
    }
    // The header line is written only when NUMHDR == 1, with the name padded or cut to 20
    // characters. Its write status is OR'd into st.
    if (cfg::NUMHDR == 1) {
        std::string n20 = name;
        n20.resize(20, ' ');
        st |= fmt::write(IU, "(1X,'ZORVA Numeric Output -- Filename  ',A,2X,A,2X,A)",
                         {std::string_view(n20), std::string_view(RUNDATE), std::string_view(RUNTIME)});
    }
    return true;
}

// st collects the OR of every write status plus the flush status. The unit is closed in every
// case, and any nonzero status reports an error and sets IERR to 1.
bool close_pnl(int ib, const std::string& name, int st, int& IERR) {
    st |= chan::flush(IU);
    chan::close(IU);
    if (st != 0) {
        ERRMSG("Error writing .PNL file " + name + " for body IB=", ib);
        IERR = 1;
        return false;
    }
    return true;
}

// Input panels of the patches (higher order): one file per body with
// several bodies, else one file with a block per symmetric copy.
void wrpnl_hi(int& IERR) {
    using namespace model;
    using namespace frc;
    // L scales the output: coordinates and moment normals are multiplied by L, areas by L squared.
    const float L = ULEN(1);
    // ib == 0 marks the single-body file: x and y are mirrored by copy g before BODY2GLB, which
    // then uses body 1's frame. Otherwise g is 1 and the frame of body ib is used.
    auto line = [&](int& st, int k, int j, int n, int g, int m0, int ib) {
        float xb[3] = {XPCT(1, n), XPCT(2, n), XPCT(3, n)}, xg[3];
        if (ib == 0) xb[0] *= SX[g], xb[1] *= SY[g];
        BODY2GLB(xb, xg, ib == 0 ? 1 : ib);
        auto vn = [&](int i) { return VNPCT(m0 + i - 1, n); };
        // Factors for normals 1 to 6; the moment components 4 to 6 also carry L.
        const float f[7] = {0, SX[g], SY[g], 1, SY[g] * L, SX[g] * L, SO[g] * L};
        st |= fmt::write(IU, "(I4,I6,1P,10E13.5)",
                         {k, j, xg[0] * L, xg[1] * L, xg[2] * L, APCT(n) * L * L, vn(1) * f[1], vn(2) * f[2],
                          vn(3) * f[3], vn(4) * f[4], vn(5) * f[5], vn(6) * f[6]});
    };
    // Number of sub-panels in patch p, summed over its NU by NV grid. It is 0 for a patch with
    // IFSPAT == -1 or NV == 0.
    auto count = [](int p) {
        int c = 0;
        if (IFSPAT(p) == -1 || NV(p) == 0) return 0;
        for (int iv = 1; iv <= NV(p); ++iv)
            for (int iu = 1; iu <= NU(p); ++iu) c += NSUBPCT(iu, iv, p);
        return c;
    };
    // With several bodies, n indexes the panels across all bodies without restarting, while j
    // restarts at 1 for each body. M0 is the first mode row of each body and advances by 6 +
    // NEWMDS(ib). Example: with NEWMDS = {2,0}, body 1 starts at 1 and body 2 at 9.
    if (cfg::NBODY > 1) {
        int n = 0, M0 = 1;
        for (int ib = 1; ib <= cfg::NBODY; ++ib) {
            std::string name;
            int st = 0;
            if (!open_pnl(ib, name, st, IERR)) return;
            int j = 0;
            for (int p = IPSTART(ib); p < IPSTART(ib) + NPATCHB(ib); ++p)
                for (int c = count(p); c > 0; --c) line(st, 1, ++j, ++n, 1, M0, ib);
            M0 += 6 + (cfg::NEWMDS.allocated() ? cfg::NEWMDS(ib) : 0);
            if (!close_pnl(ib, name, st, IERR)) return;
        }
        return;
    }
    std::string name;
    int st = 0;
    if (!open_pnl(1, name, st, IERR)) return;
    // With one body, the same panels are written once per symmetry copy in ISYMF, and n restarts
    // for each copy.
    for (int k = 1; k <= sym::NSYMF; ++k) {
        const int g = sym::ISYMF[static_cast<std::size_t>(k)];
        int n = 0;
        for (int p = IPSTART(1); p < IPSTART(1) + NPATCHB(1); ++p)
            for (int c = count(p); c > 0; --c) ++n, line(st, k, n, n, g, 1, 0);
    }
    close_pnl(1, name, st, IERR);
}
}  // namespace

std::string PNLNAME(int ib) { return fnames::LISTNAME(fnames::Output::Panels, ib); }

// Searches the earlier bodies from IB-1 down to 1 and returns the nearest one with the same
// listing name, or 0 if there is none. Example: if bodies 1 and 3 share a name, SHAREDLIST(KIND,3)
// is 1.
int SHAREDLIST(fnames::Output KIND, int IB) {
    const std::string name = fnames::LISTNAME(KIND, IB);
    for (int jb = IB - 1; jb >= 1; --jb)
        if (fnames::LISTNAME(KIND, jb) == name) return jb;
    return 0;
}

void WRPNL(int& IERR) {
    // A nonzero ILOWHI takes the patch listing; otherwise the low-order panels of NPANB follow.
    if (cfg::ILOWHI != 0) return wrpnl_hi(IERR);
    const float L = model::ULEN(1);
    int IFIRST = 1, M0 = 1;
    for (int ib = 1; ib <= cfg::NBODY; ++ib) {
        // The panel range and the first mode row of body ib are fixed, and the counters advanced,
        // before the file is opened.
        const int first = IFIRST, last = IFIRST + model::NPANB(ib) - 1, m0 = M0;
        IFIRST += model::NPANB(ib);
        M0 += 6 + (cfg::NEWMDS.allocated() ? cfg::NEWMDS(ib) : 0);
        std::string name;
        int st = 0;
        if (!open_pnl(ib, name, st, IERR)) return;
        for (int k = 1; k <= sym::NSYMF; ++k) {
            const int g = sym::ISYMF[static_cast<std::size_t>(k)];
            for (int p = first; p <= last; ++p) {
                // Panels with IPFLAG == -1 are skipped, but numbering stays p-first+1, so the
                // listing keeps gaps where they were.
                if (pnl::IPFLAG.allocated() && pnl::IPFLAG(p) == -1) continue;
                auto n = [&](int j) { return pnl::VNMODE(m0 + j - 1, p); };
                // The z coordinate and the third normal are never sign-flipped, since only x, y
                // and their moments change with the symmetry copy.
                st |= fmt::write(IU, "(I4,I6,1P,10E13.5)",
                                 {k, p - first + 1, pnl::PCENT(1, p) * SX[g] * L, pnl::PCENT(2, p) * SY[g] * L,
                                  pnl::PCENT(3, p) * L, pnl::PPROP(1, p) * L * L, n(1) * SX[g], n(2) * SY[g], n(3),
                                  n(4) * SY[g] * L, n(5) * SX[g] * L, n(6) * SO[g] * L});
            }
        }
        if (!close_pnl(ib, name, st, IERR)) return;
    }
}

}  // namespace zorva
