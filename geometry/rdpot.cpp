// Reader of the potential control file (.pot): title, depth, solution
// switches the configuration did not give, periods, headings and, in the
// multi-body layout (IALTPOT = 2), the list of bodies.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/channels.hpp"
#include "common/freeread.hpp"
#include "common/messages.hpp"
#include "geometry/hogeom.hpp"
#include "geometry/model.hpp"
#include "geometry/modelin.hpp"
#include "main/config.hpp"
#include "main/fnames.hpp"

namespace zorva {

using namespace model;
namespace fr = fread;

namespace {

// Places of the keywords in the configuration table (given-flags CFGSET).
constexpr int KEYIDIAG = 1, KEYILOG = 3, KEYIQUAD = 5, KEYISOR = 10, KEYIRR = 48;

bool given(int key) { return cfg::CFGSET.allocated() && cfg::CFGSET(key) == 1; }

// Fails after the messages and closes the file.
void fail(int IU, int& IERR) {
    chan::close(IU);
    IERR = 1;
}

// Fails with the message and closes the file.
void fail(int IU, const char* text, int value, int& IERR) {
    ERRMSG(text, value);
    fail(IU, IERR);
}

// The numbers of the records a group read from.
long long numbers_of(const fr::Taken& t) {
    long long n = 0;
    for (const std::string& r : t.records) n = std::min(n + fr::count_numbers(r), 1LL << 60);
    return n;
}

// What the configuration took off the file, for the line that follows a
// read error: the lines of keys it took off before the item being read
// (ISOR, IRR, the three switches) and the items it took off the item's own
// line.
struct Off {
    std::vector<std::string> lines;
    std::string here;
};

// "A", "A and B", "A, B and C".
std::string listed(const std::vector<std::string>& names) {
    std::string t;
    for (std::size_t i = 0; i < names.size(); ++i)
        t += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return t;
}

// The line that follows a read error: the file, the LINE where the read
// stopped (PAST: after the last line of the file), the ITEM expected there
// and what the configuration took off that line and the lines before it.
void at_line(long line, bool past, const std::string& item, const Off& off) {
    std::string took;
    const std::string lines = off.lines.empty() ? std::string()
                              : (off.lines.size() == 1 ? "the line of " : "the lines of ") + listed(off.lines);
    if (off.here.empty() && lines.empty())
        took = "the configuration took no item off this line or the lines before it";
    else if (off.here.empty())
        took = "the configuration took no item off this line, and " + lines + " off the file before it";
    else if (lines.empty())
        took = "the configuration took " + off.here + " off this line";
    else
        took = "the configuration took " + off.here + " off this line, and " + lines + " off the file before it";
    ERRMSG(" POT file " + fnames::FILEPOT + ", line " + std::to_string(line) + (past ? " (past its end)" : "") +
               ": " + item + " expected there; " + took,
           0);
}

// The same after a read of the file that ended with status ST.
void at_stop(int IU, int st, const std::string& item, const Off& off) {
    const long line = fr::stop_line(IU, st);
    at_line(line, line > fr::line_number(IU), item, off);
}

// What configuration keys remove from the file: one line (of one key or
// of several), a line of each key, or the value or the values of one key
// from a line.
enum class Removed { Line, Lines, Values, AllValues };

// Refuses the LINE of the file that holds N numbers where WANT, after
// configuration KEYS (one or several) removed what they give from the
// file, which most likely still holds it.
void line_left(int IU, const std::string& line, long long n, const std::string& want, const std::string& keys,
               bool several, Removed what, long at, const std::string& item, const Off& off, int& IERR) {
    std::string rule;
    switch (what) {
    case Removed::Line:
        rule = several ? "their line from the file: if it still holds it, remove that line"
                       : "its line from the file: if it still holds it, remove that line";
        break;
    case Removed::Lines:
        rule = "their lines from the file: if it still holds them, remove those lines";
        break;
    case Removed::Values:
        rule = several ? "their values from that line: if it still holds them, remove them"
                       : "its value from that line: if it still holds it, remove it";
        break;
    case Removed::AllValues:
        rule = "its values from that line: if it still holds them, remove them";
        break;
    }
    ERRMSG("Error reading POT file " + fnames::FILEPOT + ", " + line + " line: " + std::to_string(n) +
               (n == 1 ? " number" : " numbers") + " where " + want + " expected; " + keys +
               " set in the configuration " + (several ? "remove " : "removes ") + rule + " from " +
               fnames::FILEPOT + ", or " + keys + " from the configuration",
           0);
    at_line(at, false, item, off);
    fail(IU, IERR);
}

// n values into A(1..|n|) (n > 0) or the first value and an increment
// (n < 0).  Returns the read status.
int read_series(int IU, int n, Arr1<float>& A, fr::Taken& taken) {
    if (n > 0) return fr::read_group(IU, {fr::R(A.data(), n)}, taken);
    if (n < 0) {
        float first = 0.0f, step = 0.0f;
        int st = fr::read_group(IU, {fr::R(first), fr::R(step)}, taken);
        if (st != 0) return st;
        A(1) = first;
        for (int i = 2; i <= -n; ++i) {
            A(i) = A(i - 1) + step;
            // A series that runs out of the real range is no list of values.
            if (!std::isfinite(A(i))) {
                taken.values = 1;
                return 1;
            }
        }
    }
    return 0;
}

// The value K (from 0) of a series of N as read_series reads it.
std::string series_item(const char* name, int n, long k) {
    if (n < 0) return k == 0 ? std::string(name) + "(1)" : "the increment of " + std::string(name);
    return std::string(name) + "(" + std::to_string(std::min<long>(k, n - 1) + 1) + ")";
}

// The value K (from 0) of a group of the NAMES.
// A line that still holds all three switches IQUAD ILOG IDIAG: the group
// read is one line of three integers, which AT receives.
bool kept_switches(const fr::Taken& taken, int (&at)[3]) {
    return taken.records.size() == 1 && fr::count_numbers(taken.records.front()) == 3 &&
           fr::parse_group(taken.records.front(), {fr::I(at, 3)}) == 0;
}

std::string item_of(std::initializer_list<const char*> names, long k) {
    return *(names.begin() + std::min<long>(k, static_cast<long>(names.size()) - 1));
}

}  // namespace

void RDPOT(int IU, int& IERR) {
    IERR = 0;
    if (!IMODERB.allocate(6)) {
        ERRMSG("Insufficient memory to allocate .pot file arrays", 0);
        IERR = 1;
        return;
    }
    // The configuration makes the one-body arrays; a run without one (a
    // missing configuration file) still has them.
    bool ok = true;
    if (!cfg::IRR.allocated() || cfg::IRR.extent(1) < 1) ok = cfg::IRR.resize_keep_fill(0, 1);
    if (ok && (!cfg::XBODY.allocated() || cfg::XBODY.extent(2) < 1)) ok = cfg::XBODY.resize_keep(4, 1);
    if (ok && (!cfg::NEWMDS.allocated() || cfg::NEWMDS.extent(1) < 1)) ok = cfg::NEWMDS.resize_keep(1);
    if (ok && (!cfg::IGENMDS.allocated() || cfg::IGENMDS.extent(1) < 1)) ok = cfg::IGENMDS.resize_keep(1);
    if (!ok) {
        ERRMSG("Insufficient memory to allocate .pot file arrays", 0);
        IERR = 1;
        return;
    }

    if (chan::open(IU, fnames::FILEPOT, chan::Status::Old) != 0) {
        ERRMSG("Error opening POT file ", 0);
        fnames::name_unopened(fnames::FILEPOT);
        IERR = 1;
        return;
    }
    ECHOINP(fnames::FILEPOT, IU, 0);

    const bool single = cfg::IALTPOT <= 1;
    Off off;
    // A read error: its message, then the line where the read stopped.
    auto failed = [&](int st, const char* text, int value, const std::string& item) {
        ERRMSG(text, value);
        at_stop(IU, st, item, off);
        fail(IU, IERR);
    };
    // A value read but refused: its message, then the line that holds it.
    auto refused = [&](const char* text, int value, const std::string& item) {
        ERRMSG(text, value);
        at_line(fr::line_number(IU), false, item, off);
        fail(IU, IERR);
    };

    if (const int st = fr::read_text(IU, POTTITLE, 72); st != 0)
        return failed(st, "Error reading POT file, header line", 0, "the title");

    const bool isor_read = single && !given(KEYISOR);
    if (isor_read) {
        if (const int st = fr::read_group(IU, {fr::I(cfg::ISOR)}); st != 0)
            return failed(st, "Error reading POT file, parameter ISOR", 0, "ISOR");
    } else if (single) {
        off.lines.push_back("ISOR");
    }
    if (cfg::ISOR != 0 && cfg::ISOR != 1)
        return fail(IU,
                    isor_read ? "Value of ISOR is illegal in POT file: ISOR="
                              : "Value of ISOR is illegal in CONFIG file: ISOR=",
                    cfg::ISOR, IERR);

    if (!given(KEYIRR)) {
        if (const int st = fr::read_group(IU, {fr::I(cfg::IRR(1))}); st != 0)
            return failed(st, "Error reading POT file, parameter IRR:", 0, "IRR");
    } else {
        off.lines.push_back("IRR");
    }

    // ISOR and IRR given in the configuration remove their lines from the
    // file.  A file that still holds such a line gives its lone integer as
    // the depth: the read stops at the note after it, or goes on to the
    // depth line as the body position and leaves numbers of it unread.
    // Such a read is refused when keys removed lines before the depth; a
    // depth line split over several lines, or after blank lines, reads as
    // it stands.  XBODY given in the configuration, for any body, removes
    // the body position from the depth line: a line that still holds
    // numbers after the depth is refused, unless they are the position of
    // body 1 as the run has it.
    const bool xbody_read = single && !given(cfg::KEYXBODY);
    if (single && !xbody_read) off.here = "XBODY YBODY ZBODY PHIBODY";
    {
        const long start = fr::line_number(IU);
        fr::Taken taken;
        int st;
        if (xbody_read)
            st = fr::read_group(IU, {fr::R(HBOT), fr::R(cfg::XBODY.ptr(1, 1), 4)}, taken);
        else
            st = fr::read_group(IU, {fr::R(HBOT)}, taken);
        const bool isor_gone = single && given(KEYISOR), irr_gone = given(KEYIRR);
        if ((isor_gone || irr_gone) && xbody_read && !taken.records.empty()) {
            const std::string& first = taken.records.front();
            int value = 0;
            const bool lone = fr::count_numbers(first) == 1 && fr::parse_group(first, {fr::I(value)}) == 0;
            const bool stopped = st == 1 && taken.records.size() == 1;
            const bool left = st == 0 && taken.records.size() > 1 && fr::count_numbers(taken.rest) > 0;
            if (lone && (stopped || left)) {
                const bool both = isor_gone && irr_gone;
                return line_left(IU, "HBOT", 1, "HBOT XBODY YBODY ZBODY PHIBODY (5) are",
                                 both ? "ISOR and IRR" : isor_gone ? "ISOR" : "IRR", both,
                                 both ? Removed::Lines : Removed::Line, start + taken.at.front(), "HBOT", off, IERR);
            }
        }
        if (st != 0)
            return failed(st, "Error reading POT file, HBOT line", 0,
                          item_of({"HBOT", "XBODY", "YBODY", "ZBODY", "PHIBODY"}, taken.values));
        LINEHBOT = fr::line_number(IU);
        if (single && !xbody_read && fr::count_numbers(taken.rest) > 0) {
            float at[4] = {};
            bool same = fr::count_numbers(taken.rest) == 4 && fr::parse_group(taken.rest, {fr::R(at, 4)}) == 0;
            for (int c = 1; same && c <= 4; ++c) same = at[c - 1] == cfg::XBODY(c, 1);
            if (!same) {
                line_left(IU, "HBOT", numbers_of(taken), "HBOT (1) is", "XBODY", false, Removed::AllValues,
                          fr::line_number(IU), "HBOT", off, IERR);
                for (int ib = 1; ib <= cfg::XBODY.extent(2); ++ib) cfg::name_given("XBODY", ib);
                return;
            }
        }
    }
    off.here.clear();

    // IQUAD, ILOG and IDIAG given in the configuration remove their values
    // from their line (all three, the whole line).  A line that still holds
    // all three (one line of three integers) is taken when each value it
    // holds for a configured switch is the configuration's: the switches
    // left take theirs from their own places on it.  A line that differs
    // from a configured switch is refused, naming the line and the key;
    // other numbers left over are refused as well.
    const bool switches_gone = single && given(KEYIQUAD) && given(KEYILOG) && given(KEYIDIAG);
    const struct {
        int key;
        int* value;
        const char* name;
    } switches[3] = {{KEYIQUAD, &cfg::IQUAD, "IQUAD"}, {KEYILOG, &cfg::ILOG, "ILOG"}, {KEYIDIAG, &cfg::IDIAG, "IDIAG"}};
    // The configured switches whose values the line kept whole (AT) does
    // not hold.
    auto clashing = [&](const int (&at)[3]) {
        std::vector<const char*> keys;
        for (int i = 0; i < 3; ++i)
            if (given(switches[i].key) && at[i] != *switches[i].value) keys.push_back(switches[i].name);
        return keys;
    };
    if (single) {
        fr::Item items[3];
        std::string want, keys[3];
        const char* names[3] = {};
        int n = 0, ngiven = 0;
        for (const auto& sw : switches) {
            if (given(sw.key)) {
                keys[ngiven++] = sw.name;
                off.here += (off.here.empty() ? "" : " ") + std::string(sw.name);
                continue;
            }
            names[n] = sw.name;
            items[n++] = fr::I(*sw.value);
            want += (want.empty() ? "" : " ") + std::string(sw.name);
        }
        if (n > 0) {
            fr::Taken taken;
            if (const int st = fr::read_group(IU, std::span<const fr::Item>(items, static_cast<std::size_t>(n)), taken);
                st != 0)
                return failed(st, "Error reading POT file, IQUAD,ILOG,IDIAG line", 0,
                              names[std::min<long>(taken.values, n - 1)]);
            int at[3] = {};
            const bool whole = ngiven > 0 && kept_switches(taken, at);
            const std::vector<const char*> clash = whole ? clashing(at) : std::vector<const char*>();
            if (ngiven > 0 && fr::count_numbers(taken.rest) > 0 && (!whole || !clash.empty())) {
                const long line = fr::line_number(IU);
                line_left(IU, "IQUAD,ILOG,IDIAG", numbers_of(taken),
                          want + " (" + std::to_string(n) + (n == 1 ? ") is" : ") are"),
                          ngiven == 1 ? keys[0] : keys[0] + " and " + keys[1], ngiven > 1, Removed::Values,
                          line, want, off, IERR);
                // Each configured key the line differs from, with the two values.
                for (int i = 0; i < 3; ++i) {
                    if (std::find(clash.begin(), clash.end(), switches[i].name) == clash.end()) continue;
                    std::string why = ": line ";
                    why += std::to_string(line) + " of POT file " + fnames::FILEPOT + " still holds " +
                           switches[i].name + " as " + std::to_string(at[i]) + ", which differs from the configured " +
                           std::to_string(*switches[i].value);
                    cfg::name_given(switches[i].name, 0, why);
                }
                return;
            }
            // The line kept whole: the switches left take the values of
            // their own places on it.
            if (whole)
                for (int i = 0; i < 3; ++i)
                    if (!given(switches[i].key)) *switches[i].value = at[i];
        }
        off.here.clear();
    }
    bool switches_off = switches_gone;
    if (switches_off) off.lines.push_back("IQUAD ILOG IDIAG");
    if (cfg::ILOG == 0) {
        for (long i = 1; i <= cfg::IRR.extent(1); ++i)
            if (cfg::IRR(i) > 0) {
                // Either may come from the configuration file.
                ERRMSG("Set ILOG = 1, when IRR > 0", 0);
                cfg::name_given("ILOG");
                cfg::name_given("IRR", static_cast<int>(i));
                return fail(IU, IERR);
            }
    }

    {
        fr::Taken taken;
        auto read_irad = [&] {
            taken = {};
            const int st = fr::read_group(IU, {fr::I(IRAD), fr::I(IDIFF)}, taken);
            if (st != 0)
                failed(st, "Error reading POT file, IRAD,IDIFF line", 0, item_of({"IRAD", "IDIFF"}, taken.values));
            return st == 0;
        };
        if (!read_irad()) return;
        // With all three switches given, a line of them still in the file
        // is read here, its third number left over.  It is taken, as one
        // with fewer switches given, when its three values are the
        // switches' own in order: IRAD and IDIFF then follow on the next
        // line.  One that differs is refused, naming the keys it differs
        // from.
        int at[3] = {};
        const bool whole = switches_gone && kept_switches(taken, at);
        const std::vector<const char*> clash = whole ? clashing(at) : std::vector<const char*>();
        if (whole && clash.empty()) {
            switches_off = false;
            off.lines.pop_back();
            if (!read_irad()) return;
        }
        if (switches_off && fr::count_numbers(taken.rest) > 0) {
            line_left(IU, "IRAD,IDIFF", numbers_of(taken), "IRAD IDIFF (2) are", "IQUAD, ILOG and IDIAG", true,
                      Removed::Line, fr::line_number(IU), "IRAD IDIFF", off, IERR);
            for (const char* key : clash) cfg::name_given(key);
            return;
        }
    }
    if (IRAD < -1 || IRAD > 1) return fail(IU, "Value of IRAD index is illegal in POT file", 0, IERR);
    if (IDIFF < -1 || IDIFF > 1) return fail(IU, "Value of IDIFF index is illegal in POT file", 0, IERR);

    if (single) {
        fr::Taken taken;
        if (const int st = fr::read_group(IU, {fr::I(IMODERB.data(), 6)}, taken); st != 0)
            return failed(st, "Error reading POT file, MODE indices line", 0, series_item("MODE", 6, taken.values));
    }

    int n = 0;
    if (const int st = fr::read_group(IU, {fr::I(n)}); st != 0)
        return failed(st, "Error reading POT file, parameter NPER", 0, "NPER");
    if (n < -fr::MAXITEMS || n > fr::MAXITEMS) return refused("Error reading POT file, parameter NPER", 0, "NPER");
    NPER = std::abs(n);
    if (!PER.allocate(NPER) || !WNUMNU.allocate(NPER) || !WNUMK.allocate(NPER) || !IPERFL.allocate(NPER))
        return fail(IU, "Insufficient memory to allocate .pot file arrays", 0, IERR);
    {
        fr::Taken taken;
        if (const int st = read_series(IU, n, PER, taken); st != 0)
            return failed(st, "Error reading POT file, array of periods PER", 0, series_item("PER", n, taken.values));
    }

    int m = 0;
    if (const int st = fr::read_group(IU, {fr::I(m)}); st != 0)
        return failed(st, "Error reading POT file, parameter NBETA", 0, "NBETA");
    if (m < -fr::MAXITEMS || m > fr::MAXITEMS) return refused("Error reading POT file, parameter NBETA", 0, "NBETA");
    NBETA = std::abs(m);
    if (!BETA.allocate(NBETA) || !SINBETA.allocate(NBETA) || !COSBETA.allocate(NBETA))
        return fail(IU, "Insufficient memory to allocate .pot file arrays", 0, IERR);
    {
        fr::Taken taken;
        if (const int st = read_series(IU, m, BETA, taken); st != 0)
            return failed(st, "Error reading POT file, array of heading angles BETA", 0,
                          series_item("BETA", m, taken.values));
    }
    for (int i = 1; i <= NBETA; ++i) {
        // The reports print a heading as a whole number of degrees in five
        // places.
        if (!(std::fabs(BETA(i)) <= MAXANGLE))
            return fail(IU, "Error in POT file: heading BETA beyond 10000 degrees, heading number ", i, IERR);
        SINBETA(i) = std::sin(BETA(i) * 0.017453292f);
        COSBETA(i) = std::cos(BETA(i) * 0.017453292f);
    }

    if (cfg::IALTPOT == 2) {
        if (const int st = fr::read_group(IU, {fr::I(cfg::NBODY)}); st != 0)
            return failed(st, "Error reading POT file, number of bodies NBODY", 0, "NBODY");
        if (cfg::NBODY < 1 || cfg::NBODY > fr::MAXITEMS)
            return refused("Error reading POT file, number of bodies NBODY", cfg::NBODY, "NBODY");
        const int nb = cfg::NBODY;
        if (nb > 1) {
            int ierr = 0;
            if (!GDFTITLE.allocate(nb) || !fnames::GDFNAME.allocate(nb) || !NPANB.allocate(nb) ||
                !NWLPANB.allocate(nb) || !ULEN.allocate(nb) || !cfg::XBODY.allocate(4, nb))
                return fail(IU, "Insufficient memory to allocate .pot file arrays", 0, IERR);
            if (!cfg::NEWMDS.allocated() || cfg::NEWMDS.extent(1) < nb) cfg::GROWGENM(nb, ierr);
            if (ierr != 0) return fail(IU, "Insufficient memory to allocate .pot file arrays", 0, IERR);
        }
        int c = 0;
        for (int ib = 1; ib <= nb; ++ib) {
            const std::string body = " of body " + std::to_string(ib);
            if (const int st = fr::read_fname(IU, fnames::GDFNAME(ib)); st != 0)
                return failed(st, "Error reading POT file, name of GDF of body N=", ib,
                              "the name of the geometry file" + body);
            fr::Taken taken;
            if (const int st = fr::read_group(IU, {fr::R(cfg::XBODY.ptr(1, ib), 4)}, taken); st != 0)
                return failed(st, "Error reading POT file, XBODY for body N=", ib,
                              item_of({"XBODY", "YBODY", "ZBODY", "PHIBODY"}, taken.values) + body);
            if (ib > 1) {
                int ierr = 0;
                GROWMDRB(c + 6, ierr);
                if (ierr != 0) {
                    chan::close(IU);
                    IERR = 1;
                    return;
                }
            }
            if (const int st = fr::read_group(IU, {fr::I(IMODERB.ptr(c + 1), 6)}, taken); st != 0)
                return failed(st, "Error reading POT file, MODE indices for body N=", ib,
                              series_item("MODE", 6, taken.values) + body);
            if (const int st = fr::read_group(IU, {fr::I(cfg::NEWMDS(ib))}); st != 0)
                return failed(st, "Error reading POT file, NEWMDS for body N=", ib, "NEWMDS" + body);
            if (cfg::NEWMDS(ib) < 0 || cfg::NEWMDS(ib) > fr::MAXITEMS)
                return refused("Error reading POT file, NEWMDS for body N=", ib, "NEWMDS" + body);
            c += 6;
        }
        NMODT = c;
    }
    chan::close(IU);
}

}  // namespace zorva
