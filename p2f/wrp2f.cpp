// Writer of the POTEN-to-FORCE file and of the period solution scratch.
#include <algorithm>
#include <cstring>
#include <map>
#include <span>

#include "common/channels.hpp"
#include "common/messages.hpp"
#include "common/unformatted.hpp"
#include "geometry/model.hpp"
#include "geometry/modelmore.hpp"
#include "main/config.hpp"
#include "main/fnames.hpp"
#include "main/runparams.hpp"
#include "main/symmetry.hpp"
#include "p2f/p2f.hpp"
#include "p2f/p2flayout.hpp"
#include "panels/geomdata.hpp"
#include "panels/paneldata.hpp"

namespace zorva {

namespace {
constexpr int ISCR = 21;    // period solutions
constexpr int IUHDR = 22;   // run summary
constexpr int IUGDFT = 28;  // data lines of the user geometry routine
constexpr int IURGK = 3;    // rgkinit.txt

// Pads with blanks or cuts to exactly len characters, matching the fixed widths 80 and 72 of the
// line records.
std::string fit(std::string s, std::size_t len) {
    s.resize(len, ' ');
    return s;
}

// Releases the tables that only the .p2f file needed.
void release_tables() {
    using namespace pnl;
    // Called only after every period record is written, just before the file is committed.
    for (auto* a : {&PCENT, &PNLARR6, &PNLARR5, &PNLARR4, &PNLARR3, &PPROP, &VNMODE, &PNLARR2}) a->deallocate();
    PAXES.deallocate();
    XVERG.deallocate();
    PNLARR1.deallocate();
    model::NGXLINE.deallocate();
    run::VELRAD.deallocate();
    run::VELDIF.deallocate();
}

// The array from which the scratch writer takes the values of a record of
// kind K.
std::span<const cplx> source(p2f::PerKind k, const Arr2<cplx>& XR, const Arr3<cplx>& XD) {
    // RAD and RADSRC both take XR, and DIF and DIFSRC both take XD. A source may hold more than
    // r.n values, and only its first r.n are used.
    switch (k) {
        case p2f::PerKind::RAD:
        case p2f::PerKind::RADSRC: return {XR.data(), XR.size()};
        case p2f::PerKind::DIF:
        case p2f::PerKind::DIFSRC: return {XD.data(), XD.size()};
        case p2f::PerKind::RADVEL: return {run::VELRAD.data(), run::VELRAD.size()};
        case p2f::PerKind::DIFVEL: return {run::VELDIF.data(), run::VELDIF.size()};
    }
    // An empty span makes any caller treat the record as short.
    return {};
}
}  // namespace

// Applies carried to the real and imaginary parts of the first r.n values of each record, the part
// WRSCR21 would write. Returns false at the first value that fails.
bool SOLCARRIED(int N, int M, int IRAD, int IDIFF, const Arr2<cplx>& XR, const Arr3<cplx>& XD, int ISRC, int IPFL) {
    for (const auto& r : p2f::scratch_layout(N, M, IRAD, IDIFF, ISRC, IPFL)) {
        const std::span<const cplx> v = source(r.kind, XR, XD);
        for (std::size_t k = 0; k < std::min(v.size(), static_cast<std::size_t>(r.n)); ++k)
            if (!carried(v[k].real()) || !carried(v[k].imag())) return false;
    }
    return true;
}

// Writes one scratch record per layout entry, each exactly r.n complex values. A short source is
// an error rather than a short record, because WRP2F refuses a record whose byte size differs.
void WRSCR21(int N, int M, int IRAD, int IDIFF, Arr2<cplx>& XR, Arr3<cplx>& XD, int ISRC, int IPFL, int& IERR) {
    IERR = 0;
    for (const auto& r : p2f::scratch_layout(N, M, IRAD, IDIFF, ISRC, IPFL)) {
        const std::span<const cplx> src = source(r.kind, XR, XD);
        auto n = static_cast<std::size_t>(r.n);
        if (src.size() < n || chan::write_record(ISCR, src.data(), n * sizeof(cplx)) != 0) {
            ERRMSG("Error writing solution scratch file, unit", ISCR);
            IERR = 1;
            return;
        }
    }
    if (ISRC == 1) {
        run::VELRAD.deallocate();
        run::VELDIF.deallocate();
    }
}

// Stores the run sizes in model, then writes the version, header, geometry lines, bulk, RGK lines,
// run summary and period records in the order the readers take them. Every exit goes through
// finish, which closes all the units.
void WRP2F(int IRAD, int IDIFF, int NPER, int NBETA, int NEQN, int& IERR) {
    using namespace model;
    IERR = 0;
    model::IRAD = IRAD;
    model::IDIFF = IDIFF;
    model::NPER = NPER;
    model::NBETA = NBETA;
    model::NEQN = NEQN;
    const int IUP2F = p2f::IUP2F;

    // The file is written under a temporary name and replaces a .p2f file
    // of an earlier run only once it is whole.
    chan::Staging staging;
    // With status 0 the file is closed and commit replaces the earlier file. Any other status
    // discards the partial file. Both paths set IERR to 1 on failure.
    auto finish = [&](int status) {
        std::string failed;
        std::vector<std::string> kept;
        if (status == 0) {
            chan::close(IUP2F);
            if (staging.commit(failed, kept) != 0) {
                NOTREPLACED("Unable to replace the .P2F file ", failed, kept, staging.why(), staging.restored());
                IERR = 1;
            } else {
                WARNLINKED(staging.linked());
            }
        } else {
            chan::close(IUP2F, true);  // a partial file must not pass for a whole one
            IERR = 1;
        }
        chan::close(IUHDR);
        chan::close(ISCR);
        chan::close(IUGDFT);
        chan::close(IURGK);
    };

    if (chan::open(IUP2F, fnames::FILEP2F, chan::Status::Replace, chan::Form::Unformatted) != 0) {
        const std::string why = chan::unreplaceable(fnames::FILEP2F);
        ERRMSG("Unable to open new .P2F file" + (why.empty() ? std::string() : " " + fnames::FILEP2F + ": " + why), 0);
        finish(1);
        return;
    }
    // The "*" appended to the summary, then the rewind, make the copy below end on the line that
    // P2FWHOLE looks for.
    bool summary = chan::is_open(IUHDR);
    if (summary) {
        chan::write_line(IUHDR, "*");
        chan::rewind(IUHDR);
    }
    // Rewound so that the period solutions are read back from the first record.
    chan::rewind(ISCR);

    p2f::Pass p(p2f::Pass::Dir::Write, IUP2F);
    auto failed = [&](std::string_view what) {
        ERRMSG(std::string("Error writing .P2F file, ") + std::string(what), 0);
        finish(1);
    };

    float ver = p2f::VERSION;
    p2f::lay_version(p, ver);
    p2f::lay_header(p);
    if (cfg::ILOWHI == 1) {
        p2f::lay_gxcounts(p);
        for (int ib = 1; ib <= cfg::NBODY && p.ok(); ++ib) {
            for (int k = 1; k <= NGXLINE(ib) && p.ok(); ++k) {
                std::string line;
                // A data line that cannot be read stops the writer at once, and finish discards
                // the file.
                if (chan::read_line(IUGDFT, line) != 0) return failed("data lines of the geometry routine");
                line = fit(line, 80);
                p2f::lay_line(p, "G5", line, 80);
            }
        }
    }
    p2f::lay_bulk(p);
    // One check covers the bulk and the loops above, which themselves stop once the pass has
    // failed.
    if (!p.ok()) return failed("record " + p.id());

    // The count written is NRGKLINES as it stands, the value RDP2FRGK sets when it reads a file.
    if (model::NRGKBODY > 0) {
        if (chan::open(IURGK, fnames::RUNFILES[3], chan::Status::Old) != 0) return failed("rgkinit.txt not found");
        p2f::lay_count(p, "K1", NRGKLINES);
        for (int k = 1; k <= NRGKLINES && p.ok(); ++k) {
            std::string line;
            if (chan::read_line(IURGK, line) != 0) return failed("lines of rgkinit.txt");
            line = fit(line, 80);
            p2f::lay_line(p, "K2", line, 80);
        }
        chan::close(IURGK);
        if (!p.ok()) return failed("record " + p.id());
    }

    // Run summary, ending with its "*" line.
    std::string line;
    if (summary) {
        // Lines are copied until a read fails at the end of the summary, whose last line is the
        // "*".
        while (p.ok() && chan::read_line(IUHDR, line) == 0) {
            line = fit(line, 72);
            p2f::lay_line(p, "T", line, 72);
        }
    } else {
        // Without a summary a lone "*" line is still written, so the file ends the way P2FWHOLE
        // expects.
        line = fit("*", 72);
        p2f::lay_line(p, "T", line, 72);
    }
    if (!p.ok()) return failed("run summary");

    // Period solutions, regrouped from the order of the scratch file.
    const int nbetam = std::max(NBETA, 1);
    std::vector<char> buf;
    for (int jper = 1; jper <= NPER; ++jper) {
        const int ipfl = IPERFL(jper);
        std::map<p2f::PerKind, std::vector<char>> held;
        std::vector<p2f::PerRec> stored;
        // The records expected in the scratch file for this period: the ISRC 0 layout, then the
        // ISRC 1 layout when ISOR is 1. With ISOLVE below 0 nothing is read.
        if (cfg::ISOLVE >= 0) {
            stored = p2f::scratch_layout(NEQN, nbetam, IRAD, IDIFF, 0, ipfl);
            if (cfg::ISOR == 1) {
                auto s2 = p2f::scratch_layout(NEQN, nbetam, IRAD, IDIFF, 1, ipfl);
                stored.insert(stored.end(), s2.begin(), s2.end());
            }
        }
        for (const auto& r : stored) {
            // Each record must have exactly the size its layout gives; a missing record or a wrong
            // size ends the write.
            if (chan::read_record(ISCR, buf) != 0 || buf.size() != static_cast<std::size_t>(r.n) * sizeof(cplx))
                return failed("solutions of period " + std::to_string(jper) + " missing from the scratch file");
            // Keyed by kind, so a later record of the same kind replaces an earlier one. The
            // cleared buffer is then reused.
            held[r.kind] = std::move(buf);
            buf.clear();
        }
        // Written in period_layout order, the order RDP2FPOT reads and P2FWHOLE checks. A held
        // record longer than the layout needs is cut to its first r.n values.
        for (const auto& r : p2f::period_layout(ipfl)) {
            auto bytes = static_cast<std::size_t>(r.n) * sizeof(cplx);
            auto it = held.find(r.kind);
            std::vector<char> out;
            if (it != held.end() && it->second.size() >= bytes) {
                out.assign(it->second.begin(), it->second.begin() + static_cast<std::ptrdiff_t>(bytes));
            } else if (it == held.end() && r.kind == p2f::PerKind::RAD && cfg::ISOLVE < 0) {
                out.assign(bytes, 0);  // nothing solved: zero potentials
            } else {
                return failed("solutions of period " + std::to_string(jper) + " missing from the scratch file");
            }
            if (chan::write_record(IUP2F, out) != 0) return failed("solutions of period " + std::to_string(jper));
        }
    }
    release_tables();
    finish(0);
}

}  // namespace zorva
