// Readers of the POTEN-to-FORCE file: header, model records, kernel lines
// and the potentials of each period.
#include <cmath>
#include <string>
#include <vector>

#include "common/channels.hpp"
#include "common/messages.hpp"
#include "geometry/model.hpp"
#include "geometry/modelmore.hpp"
#include "main/config.hpp"
#include "main/fnames.hpp"
#include "main/runparams.hpp"
#include "main/symmetry.hpp"
#include "p2f/forcedata.hpp"
#include "p2f/p2f.hpp"
#include "p2f/p2flayout.hpp"
#include "platform/zorva_userlib.h"

namespace zorva {

namespace {
constexpr int IUGX = 2;    // data lines handed to the user geometry routine
constexpr int IURGK = 3;   // rgkinit.txt
constexpr int IUWHOLE = 94;  // the .p2f file, walked record by record

// What a failed pass met in the file: the record and item that a damaged
// or foreign file fails on.
void fault_line(const p2f::Pass& p) { ERRMSG(" File " + fnames::FILEP2F + ", " + p.fault(), 0); }

// The reader's message, with what it met.
void read_error(int n, int& IERR, const p2f::Pass& p) {
    // The number shown with the message tells the stage that failed: the header reader passes 1
    // and RDP2F passes 2.
    ERRMSG(" Error reading .P2F file, subroutine RDP2F", n);
    fault_line(p);
    IERR = 1;
}
}  // namespace

// Reads the version record and then the header through one read pass on IUNIT. IERR is written
// only on failure, where it becomes 1, so a success leaves the caller's value as it was.
void RDP2FH(int IUNIT, int& IERR) {
    p2f::Pass p(p2f::Pass::Dir::Read, IUNIT);
    float ver = 0.0f;
    // The same lay_ routines serve WRP2F with a write pass, so the reader and the writer follow
    // one record order.
    p2f::lay_version(p, ver);
    if (!p.ok()) return read_error(1, IERR, p);
    // A file written with this program's VERSION compares equal within the tolerance. For example,
    // a file that holds 6.1 differs by 0.1 and is refused.
    if (std::fabs(p2f::VERSION - ver) > 1.0E-4f) {
        // The version times 100 truncated, formed without rounding the
        // product to single precision (6.2 held as 6.1999998 shows 619).
        const double v100 = static_cast<double>(ver) * 100.0;
        // A NaN, an infinity or a value too large for an int is shown as 0, because converting
        // such a double to int is undefined.
        const int iv = std::isfinite(v100) && std::fabs(v100) < 2.0e9 ? static_cast<int>(v100) : 0;
        ERRMSG(" Different version from P2F: VER=", iv);
        // Marks VER of record "1" as the failed item, so that the fault_line call inside
        // read_error names it.
        p.check(false, "1", "VER", "not the version of this program");
        return read_error(1, IERR, p);
    }
    p2f::lay_header(p);
    // The header's values are judged only once the header has read, so a short file is not also
    // judged on values it never supplied.
    if (p.ok()) p2f::header_sane(p);
    if (!p.ok()) return read_error(1, IERR, p);
}

// Reads the records that the writer puts straight after the header: for ILOWHI 1, the per-body
// counts and the data lines; then the bulk records. On failure IERR becomes 1, except on the
// GEOMXACT path below.
void RDP2F(int IUNIT, int& IERR) {
    using namespace model;
    p2f::Pass p(p2f::Pass::Dir::Read, IUNIT);
    if (cfg::ILOWHI == 1) {
        p2f::lay_gxcounts(p);
        if (!p.ok()) return read_error(2, IERR, p);
        for (int ib = 1; ib <= cfg::NBODY; ++ib) {
            const int nl = NGXLINE(ib);
            // A body with IGDEF outside 0..2 needs its data lines passed to the user geometry
            // routine. The lines of other bodies are still read, which keeps the pass in step with
            // the file.
            const bool user = IGDEF(ib) < 0 || IGDEF(ib) > 2;
            if (user && chan::open_scratch(IUGX) != 0) {
                p.check(false, "G5", "", "scratch file of the data lines cannot be opened");
                return read_error(2, IERR, p);
            }
            for (int k = 1; k <= nl; ++k) {
                std::string line;
                p2f::lay_line(p, "G5", line, 80);
                if (!p.ok()) return read_error(2, IERR, p);
                if (user) {
                    // Padded to the 80 columns the writer stored, so every scratch line has the
                    // same width.
                    line.resize(80, ' ');
                    chan::write_line(IUGX, line);
                }
            }
            if (!user) continue;
            // Rewound so that the routine reads this body's lines from the first one, through the
            // unit given in IUDAT.
            chan::rewind(IUGX);
            float U = 0.0f, V = 0.0f, X[3] = {}, XU[3] = {}, XV[3] = {};
            int IPATCH = 0, IRR0 = 0, IUDAT = IUGX, ierr = 0;
            GEOMXACT(&U, &V, &ib, &IPATCH, IS.ptr(1, ib), NPATCH.ptr(ib), &IRR0, X, XU, XV, IGDEF.data(), &IUDAT,
                     &ierr);
            // IERR takes the routine's code even when it is 0, which clears any earlier value.
            IERR = ierr;
            if (ierr != 0) {
                ERRMSG(" Error reading .P2F file, data in GDF file", 2);
                IERR = 1;
                return;
            }
            // Closed before the next user body opens the scratch unit again.
            chan::close(IUGX);
        }
    }
    p2f::lay_bulk(p);
    if (!p.ok()) return read_error(2, IERR, p);
    // Without the POTEN stage of this run the bodies' IRR of a higher-order
    // file come from the patch tables it holds.
    if (cfg::ILOWHI == 1 && cfg::IPOTEN == 0 && !p2f::irr_from_patches()) {
        IERR = 1;
        return;
    }
}

// Copies the K1 count and the K2 lines from the file into rgkinit.txt (RUNFILES[3]). The output
// unit is closed on every path once it has opened.
void RDP2FRGK(int IUNIT, int& IERR) {
    p2f::Pass p(p2f::Pass::Dir::Read, IUNIT);
    auto bad = [&IERR, &p] {
        ERRMSG(" Error reading .P2F file, data in RGKINIT file", 0);
        fault_line(p);
        IERR = 1;
    };
    if (chan::open(IURGK, fnames::RUNFILES[3], chan::Status::Replace) != 0) {
        ERRMSG("Unable to open rgkinit.txt", 0);
        IERR = 1;
        return;
    }
    int n = 0;
    p2f::lay_count(p, "K1", n);
    if (!p.ok()) {
        chan::close(IURGK);
        return bad();
    }
    // Set before the lines are read, so WRP2F later writes this same count back as K1.
    model::NRGKLINES = n;
    for (int k = 1; k <= n; ++k) {
        std::string line;
        p2f::lay_line(p, "K2", line, 80);
        if (!p.ok()) {
            chan::close(IURGK);
            return bad();
        }
        chan::write_line(IURGK, line);
    }
    chan::close(IURGK);
}

// Reads the records of one period, in period_layout(IFLAG) order, into the frc arrays. Each record
// is framed by begin and end, and the first failure ends the loop and is reported once.
void RDP2FPOT(int IUNIT, int IFLAG, int& IERR) {
    using namespace frc;
    const long n = model::NEQN;
    const int nsolc = sym::NSOLC, nsymc = sym::NSYMC, nbeta = NBETA0;
    // The velocity records are kept only when option entry 5 or 9 is set; otherwise each is freed
    // right after it is read.
    const bool keepvel = run::IOPTN[5] != 0 || run::IOPTN[9] != 0;
    p2f::Pass p(p2f::Pass::Dir::Read, IUNIT);
    for (const auto& r : p2f::period_layout(IFLAG)) {
        // VDIFP is allocated once, with room for NBETAP times the larger of NSYMF and NSYMC. With
        // NBETAP 4, NSYMF 2 and NSYMC 1 that is 8 columns, of which the read below fills
        // NBETA0*NSYMC.
        if (r.kind == p2f::PerKind::DIFVEL && !VDIFP.allocated())
            p.alloc(VDIFP, {n, 3, static_cast<long>(NBETAP) * std::max(sym::NSYMF, nsymc)});
        if (!p.begin("S")) break;
        switch (r.kind) {
            case p2f::PerKind::RAD: p.arr(RADPOT, {n, nsolc}, "RADPOT"); break;
            case p2f::PerKind::RADSRC: p.arr(RADSRC, {n, nsolc}, "RADSRC"); break;
            case p2f::PerKind::RADVEL: p.arr(RADVEL, {n, 3, nsolc}, "RADVEL"); break;
            case p2f::PerKind::DIF: p.arr(DIFPOT, {n, nbeta, nsymc}, "DIFPOT"); break;
            case p2f::PerKind::DIFSRC: p.arr(DIFSRC, {n, nbeta, nsymc}, "DIFSRC"); break;
            case p2f::PerKind::DIFVEL: p.arr(VDIFP, {n, 3, static_cast<long>(nbeta) * nsymc}, "VDIFP"); break;
        }
        if (!p.end()) break;
        if (r.kind == p2f::PerKind::RADVEL && !keepvel) RADVEL.deallocate();
        if (r.kind == p2f::PerKind::DIFVEL && !keepvel) VDIFP.deallocate();
    }
    if (!p.ok()) {
        ERRMSG("Unable to read potentials in .P2F file", 0);
        fault_line(p);
        IERR = 1;
    }
}

// Walks the whole .p2f file on its own unit, keeping each record's length and first byte. It then
// checks that the file ends with the run summary's "*" line followed by exactly the period
// records. IERR is written only on failure.
void P2FWHOLE(int& IERR) {
    const std::string& name = fnames::FILEP2F;
    // The length and first character of every record, to the end of the
    // file.
    std::vector<std::size_t> len;
    std::vector<char> head;
    if (chan::open(IUWHOLE, name, chan::Status::Old, chan::Form::Unformatted) != 0) {
        ERRMSG("Unable to open .P2F input file", 0);
        IERR = 1;
        return;
    }
    int st = 0;
    for (;;) {
        char c = ' ';
        std::size_t n = 0;
        // Asks for one byte. n is compared below with whole record sizes, so it must carry the
        // record's full length.
        st = chan::read_record(IUWHOLE, &c, 1, n);
        if (st != 0) break;
        len.push_back(n);
        // An empty record keeps a blank, so it can never pass for the summary's "*" line.
        head.push_back(n > 0 ? c : ' ');
    }
    chan::close(IUWHOLE);
    auto cut = [&](const std::string& what) {
        ERRMSG(" Error reading .P2F file: the file is not whole (a copy cut short?); no output file is replaced", 0);
        ERRMSG(" File " + name + what, 0);
        IERR = 1;
    };
    // A status of -1 is the clean end of the file; any other status means the last record is
    // broken. With 10 records read, the message names record 11.
    if (st != -1)
        return cut(", record " + std::to_string(len.size() + 1) + ": the file ends inside it or its frame is broken");

    // The records of the periods, from the end of the file back.
    std::vector<std::size_t> want;
    // Expected byte sizes of every period record, period 1 first, each of r.n values of
    // sizeof(cplx) bytes.
    for (int j = 1; j <= model::NPER; ++j)
        for (const auto& r : p2f::period_layout(model::IPERFL(j)))
            want.push_back(static_cast<std::size_t>(r.n) * sizeof(cplx));
    // The count must be strictly greater, because the summary line must come before the period
    // records.
    bool whole = len.size() > want.size();
    for (std::size_t k = 0; whole && k < want.size(); ++k) whole = len[len.size() - want.size() + k] == want[k];
    // Before them the closing line of the run summary.
    if (whole) {
        // With 50 records and 12 expected, the period records are the last 12, and index 37 (the
        // 38th record) must be the summary's last line.
        const std::size_t star = len.size() - want.size() - 1;
        // 72 bytes because WRP2F writes every summary line at width 72, and the last of them is
        // "*".
        whole = len[star] == 72 && head[star] == '*';
    }
    if (!whole)
        return cut(": its records end without the potentials of its " + std::to_string(model::NPER) + " wave periods");
}

}  // namespace zorva
