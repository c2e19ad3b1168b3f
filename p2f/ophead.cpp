// The head of the FORCE report: the POTEN run summary carried in the .p2f
// file, the run and body parameters with the hydrostatics, the tank tables
// and the FORCE banner.
#include <array>
#include <vector>

#include "common/channels.hpp"
#include "common/datetime.hpp"
#include "common/fmtwrite.hpp"
#include "common/messages.hpp"
#include "geometry/model.hpp"
#include "geometry/modelmore.hpp"
#include "main/config.hpp"
#include "main/fnames.hpp"
#include "main/symmetry.hpp"
#include "p2f/forcedata.hpp"
#include "p2f/forceprep.hpp"
#include "p2f/p2flayout.hpp"
#include "panels/geomdata.hpp"

namespace zorva {

namespace {
// The report unit; each line from the gravity line on also goes to the screen through out.
constexpr int IUOUT = 11;

// Lines from the gravity line on go to the screen and to the report.
void out(std::string_view f, std::initializer_list<fmt::Arg> args) {
    fmt::write(IUSCR, f, args);
    // The screen gets the line first, then the report, with the same format and the same values.
    fmt::write(IUOUT, f, args);
}

// Builds its index as k = 3*isx + isy + 4, so each of isx and isy in -1..1 picks one of nine
// texts; -1 is a wall and 1 a symmetry plane. For example, isx = -1, isy = 0 gives k = 1, "Wall:
// X=0", and isx = isy = 1 gives k = 8. Any k outside 0..8 falls back to T[4], "Symmetries: none".
const char* symtext(int isx, int isy) {
    static const char* const T[9] = {"     Walls:  X=0,Y=0    ", "      Wall:      X=0    ", "Wall: X=0  Symmetry: Y=0",
                                     "      Wall:      Y=0    ", "    Symmetries: none    ", "     Symmetry:   Y=0    ",
                                     "Symmetry: X=0  Wall: Y=0", "     Symmetry:   X=0    ", "Symmetries:  X=0,Y=0    "};
    int k = 3 * isx + isy + 4;
    return k >= 0 && k < 9 ? T[k] : T[4];
}

// Longer names are cut to n characters and shorter ones are filled with blanks, so each name fills
// its A20 field exactly.
std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}
}  // namespace

void OPHEAD(std::string& DATE, std::string& TIME, int& IERR) {
    using namespace model;
    // Run summary.
    p2f::Pass p(p2f::Pass::Dir::Read, p2f::IUP2F);
    // Copies the .p2f run summary to the report one line at a time, up to 72 characters each. A
    // line that starts with '*' ends the copy, except on the first line, which is always copied. A
    // failed read sets IERR to 1 and returns before anything else is written.
    for (bool first = true;; first = false) {
        std::string line;
        p2f::lay_line(p, "T", line, 72);
        if (!p.ok()) {
            ERRMSG("Error reading header from P2F file ", 0);
            IERR = 1;
            return;
        }
        if (!first && line.rfind('*', 0) == 0) break;
        chan::write_line(IUOUT, line);
    }

    // Nondimensional lengths are multiplied by L to print them, and volumes by L cubed.
    const float L = ULEN(1);
    // Depth, density, quadrature.
    const std::string depth = HBOT <= 0.0f ? std::string(" Water depth:        infinite")
                                           : fmt::format("(' Water depth: ',F15.5)", {HBOT * L})[0];
    // With run layout 1 no density is printed, so 30 blanks hold its place on the line.
    const std::string dens =
        FRCRUNLAYOUT() == 1 ? std::string(30, ' ') : fmt::format("(' Water density:',F15.5)", {frc::RHO})[0];
    out("(/,' Gravity:',F12.5,15X,' Length scale:',F15.5,/,A,6X,A,/,' Panel quadrature indices:       IQUAD =',I2,"
        "'   ILOG =',I2,'   IDIAG =',I2)",
        {GRAV, L, depth, dens, cfg::IQUAD, cfg::ILOG, cfg::IDIAG});
    // Solution indices.
    const std::string sym = symtext(ISX, ISY);
    const char* head4 =
        "(' Source formulation index:','                   ISOR =',I6,/,' Diffraction/scattering formulation "
        "index:',' ISCATT =',I6,/,' Number of blocks used in linear system:','   ISOLVE =',I6,/,' Number of "
        "unknowns in linear system:','        NEQN =',I6,/,/,";
    // The symmetry text goes on this heading only with several bodies and a wall. A single body
    // prints it on its own panel or patch line instead.
    if (cfg::NBODY == 1 || NWALL == 0)
        out(std::string(head4) + "' BODY PARAMETERS:',/)", {cfg::ISOR, cfg::ISCATT, cfg::ISOLVE, NEQN});
    else
        out(std::string(head4) + "50X,A,/,/,' BODY PARAMETERS:',/)", {cfg::ISOR, cfg::ISCATT, cfg::ISOLVE, NEQN, sym});

    // IRR for every body.
    if (cfg::ILOWHI == 1 && cfg::NBODY > 1 && cfg::IRR.extent(1) < cfg::NBODY) {
        // Grows IRR to NBODY entries so the per-body index below can be read; if that fails, the
        // allocation's error code is returned in IERR.
        int ierr = 0;
        cfg::GROWIRR(cfg::NBODY, ierr);
        if (ierr != 0) {
            ERRMSG("Error allocating IRR in OPHEAD ", 0);
            IERR = ierr;
            return;
        }
    }
    // Counts the images made by the symmetry planes: 1, 2 or 4. For example, ISX = 1 and ISY = 1
    // give 2 * 2 = 4. A single body's panel counts are multiplied by it so they cover the whole
    // reflected body.
    const int nimg = (1 + (ISX == 1 ? 1 : 0)) * (ISY == 1 ? 2 : 1);

    // Bodies.
    int o = 0, p1 = 1;
    for (int ib = 1; ib <= cfg::NBODY; ++ib) {
        // -1 when IRR does not reach this body, which prints as an unknown index.
        const int irr = cfg::IRR.extent(1) >= ib ? cfg::IRR(ib) : -1;
        if (cfg::ILOWHI == 0) {
            // When irr > 0, NPANB also counts the free-surface panels (printed below as NPANB -
            // NPANBG), so the body's own panels come from NPANBG.
            const int npan = irr < 1 ? NPANB(ib) : pnl::NPANBG(ib);
            const int f = cfg::NBODY == 1 ? nimg : 1;
            if (cfg::NBODY == 1)
                out("(' Total panels:',I8,2X,'Waterline panels:',I7,2X,A,/,' Irregular frequency index: IRR =',I4)",
                    {npan * f, NWLPANB(ib) * f, sym, irr});
            else
                out("(' Body number: N=',I2,6X,' Total panels:',I6,4X,'Waterline panels:',I5,/,20X,"
                    "' Irregular frequency index: IRR =',I4)",
                    {ib, npan, NWLPANB(ib), irr});
            if (cfg::IDIPOLE > 0) out("(' Dipole panels:',I8)", {NPAND(ib) * f});
            if (irr > 0) out("(' Free surface panels:',I8)", {(NPANB(ib) - pnl::NPANBG(ib)) * f});
        } else {
            // The index is left blank only when no stage of the run knows it.
            const bool noirr = irr < 0;
            if (cfg::NBODY == 1) {
                const std::string f = "(' NPATCH:',I6,4X,'           IGDEF:',I5,10X,A,/,' Irregular frequency index: IRR =',I4)";
                if (noirr) out(f, {NPATCHT, IGDEF(1), sym});
                else out(f, {NPATCHT, IGDEF(1), sym, irr});
            } else {
                const std::string f = "(' Body number: N=',I3,2X,' Body Patches after reflection:',I4,4X,'IGDEF:',I4,/,21X,"
                                      "' Irregular frequency index IRR=',I4)";
                if (noirr) out(f, {ib, NPATCHB(ib), IGDEF(ib)});
                else out(f, {ib, NPATCHB(ib), IGDEF(ib), irr});
            }
            const bool tanks = cfg::NTANKS > 0, dip = cfg::IDIPOLE > 0;
            out(dip ? (tanks ? "(12X,'Patch   NU  NV    KU  KV   IQUI IQVI IPATCHD ITANK')"
                             : "(12X,'Patch   NU  NV    KU  KV   IQUI IQVI IPATCHD')")
                    : (tanks ? "(12X,'Patch   NU  NV    KU  KV   IQUI IQVI  ITANK')"
                             : "(12X,'Patch   NU  NV    KU  KV   IQUI IQVI')"),
                {});
            const int np = NPATCHB(ib);
            for (int pt = p1; pt < p1 + np; ++pt) {
                std::vector<int> v = {pt, NU(pt), NV(pt), KU(pt), KV(pt), IQUI(pt), IQVI(pt)};
                // The dipole column is always added when dipoles are present, as 0 when IDIPWM
                // does not reach the patch. The tank number is added only for a tank patch, so on
                // other rows that field stays blank.
                if (dip) v.push_back(IDIPWM.extent(1) >= pt ? IDIPWM(pt) : 0);
                if (tanks && ITANK.extent(1) >= pt && ITANK(pt) != 0) v.push_back(ITANK(pt));
                out("(12X,I4,2X,2I4,2X,2I4,1X,2I5,1X,2I5,2I8)", {std::span<const int>(v)});
            }
            p1 += np;
        }
        const auto& XB = cfg::XBODY;
        out("(/,' XBODY =',F10.4,' YBODY =',F10.4,' ZBODY =',F10.4,' PHIBODY =',F6.1)",
            {XB(1, ib) * L, XB(2, ib) * L, XB(3, ib) * L, XB(4, ib)});
        const float L3 = L * L * L;
        out("(' Volumes (VOLX,VOLY,VOLZ):         ',3G13.6,/,' Center of Buoyancy (Xb,Yb,Zb):',3F13.6)",
            {pnl::VOLXYZ(1, ib) * L3, pnl::VOLXYZ(2, ib) * L3, pnl::VOLXYZ(3, ib) * L3, pnl::XBUOY(1, ib) * L,
             pnl::XBUOY(2, ib) * L, pnl::XBUOY(3, ib) * L});
        // Reads the body's 6-by-6 block of CHYD, offset by o.
        auto C = [&](int i, int j) { return pnl::CHYD(o + i, o + j); };
        out("(' Hydrostatic and gravitational restoring coefficients: ',/,' C(3,3),C(3,4),C(3,5):',3G13.5,/,"
            "' C(4,4),C(4,5),C(4,6):             ',3G13.5,/,'        C(5,5),C(5,6):                          ',2G13.5)",
            {C(3, 3), C(3, 4), C(3, 5), C(4, 4), C(4, 5), C(4, 6), C(5, 5), C(5, 6)});
        // Centre of gravity, radii of gyration and matrices as the body's
        // layout in the force control file gives them.
        const int layout = FRCBODYLAYOUT(ib);
        const auto& CG = frc::CGBODY;
        if (layout == 1) {
            out("(' Center of Gravity  (Xg,Yg,Zg):',3F13.6,/,' Radii of gyration:',3F13.6,2(/,19X,3F13.6),/)",
                {CG(1, ib), CG(2, ib), CG(3, ib), std::span<const float>(frc::XPRDCT.ptr(1, 1, ib), 9)});
        } else {
            out("(' Center of Gravity  (Xg,Yg,Zg):',3F13.6,/)", {CG(1, ib), CG(2, ib), CG(3, ib)});
        }
        // External matrices are printed only for a body given layout 2 inside a per-body (layout
        // 3) run; a matrix whose IMASSB flag is 0 or less is skipped.
        if (FRCRUNLAYOUT() == 3 && layout == 2) {
            static const char* const title[4] = {"", " Global body and external mass matrix:        ",
                                                 " Global external damping matrix      :        ",
                                                 " Global external stiffness matrix    :        "};
            for (int K = 1; K <= 3; ++K) {
                if (frc::IMASSB(K, ib) <= 0) continue;
                std::vector<float> blk;
                // j is the outer loop, so each printed line of six values holds one column of the
                // matrix.
                for (int j = 1; j <= 6; ++j)
                    for (int i = 1; i <= 6; ++i) blk.push_back(frc::EXTMAT(K, o + i, o + j));
                out("(A,6(/,1X,1P,6E12.4),/)", {std::string_view(title[K]), std::span<const float>(blk)});
            }
        }
        // Moves to the next body's modes: six rigid modes plus this body's NEWMDS generalized
        // modes.
        o += 6 + (cfg::NEWMDS.extent(1) >= ib ? cfg::NEWMDS(ib) : 0);
    }

    // Tanks.
    if (cfg::NTANKS > 0) {
        const float L3 = L * L * L;
        out("(' Tank parameters: ',/,'   NTANK    ZTANKFS',2X,'     VOLX         VOLY         VOLZ')", {});
        for (int t = 1; t <= cfg::NTANKS; ++t)
            out("(I6,4X,4G13.6)", {t, cfg::ZTANKFS(t), cfg::VOLTANK(1, t) * L3, cfg::VOLTANK(2, t) * L3,
                                   cfg::VOLTANK(3, t) * L3});
        out("(/,12X,'RHOTANK',6X,'-C(3,3)       C(3,4)       C(3,5) ')", {});
        for (int t = 1; t <= cfg::NTANKS; ++t)
            out("(I6,4X,4G13.6)", {t, cfg::RHOTANK(t), -cfg::CTANK(1, t), cfg::CTANK(3, t), cfg::CTANK(2, t)});
        // CTANK is freed once it has been printed.
        cfg::CTANK.deallocate();
    }

    // Banner.
    DATETIME(DATE, TIME);
    out("(/,1X,72('-'),/,28X,'Output from  ZORVA',/,1X,72('-'),/,' FORCE run date and starting time:  ',14X,A,"
        "' -- ',A,/,1X,72('-'),/,' I/O Filenames:  ',3A20,/,1X,A,/)",
        {DATE, TIME, pad(fnames::FILEFRC, 20), pad(fnames::FILEP2F, 20), pad(fnames::FILEOUT, 20), frc::HEADFRC});
    // Without an external RAO file (IREADRAO other than 2), an empty line is written in its place.
    if (cfg::IREADRAO == 2)
        out("(' External RAO Filename:  ',A20,/)", {pad(frc::FILERAO, 20)});
    else
        out("()", {});
}

}  // namespace zorva
