// The force control file: output options, mode list, body mass data and
// external matrices, Haskind headings and field points.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/channels.hpp"
#include "common/fmtwrite.hpp"
#include "common/freeread.hpp"
#include "common/messages.hpp"
#include "geometry/model.hpp"
#include "geometry/modelin.hpp"
#include "main/config.hpp"
#include "main/fnames.hpp"
#include "main/runparams.hpp"
#include "p2f/forcedata.hpp"
#include "p2f/forceprep.hpp"
#include "panels/geomdata.hpp"

namespace zorva {

namespace {

using fread::I;
using fread::R;

int nmodes(int ib) { return 6 + (cfg::NEWMDS.extent(1) >= ib ? cfg::NEWMDS(ib) : 0); }

// Body lengths (c.g. coordinates, radii of gyration) are bounded as the
// geometry's coordinates are (COORDSOK): beyond that the mass matrix leaves
// single precision.
bool lengths_ok(const float* v, int n) { return COORDSOK(v, n, model::ULENI); }

void notes() {
    ERRMSG("Note: if data is missing from the .frc file this", 0);
    ERRMSG("may precede the line where the READ error occurs.", 0);
}

// A failure with its message (and value), the note lines and status 1.
bool fail(int& IERR, std::string_view text, int value = 0) {
    ERRMSG(text, value);
    notes();
    IERR = 1;
    return false;
}
bool fail2(int& IERR, std::string_view text, int value, std::string_view second) {
    ERRMSG(text, value);
    ERRMSG(second, 0);
    notes();
    IERR = 1;
    return false;
}
// Body lengths beyond the limit: the reader's message for the record (none
// inside a body file), then the file, the item, the body and the limit.  No
// note: the values were read, nothing is missing.
bool too_far(int& IERR, std::string_view text, const std::string& file, std::string_view item, int ib) {
    if (!text.empty()) ERRMSG(text, 0);
    ERRMSG("Error in FRC file " + file + ": " + std::string(item) + " beyond 1.E6 x ULEN for body N=", ib);
    IERR = 1;
    return false;
}
// The first body of the XCG,YCG,ZCG record (three values a body) with a
// length beyond the limit.
int far_body(const float* cg, int nb) {
    for (int ib = 1; ib <= nb; ++ib)
        if (!lengths_ok(cg + 3 * (ib - 1), 3)) return ib;
    return 0;
}

// Failures inside a body or matrix file: the screen only, then the notes.
bool file_fail(int& IERR, std::string_view name, bool open) {
    const std::string n = fmt::A(name.substr(0, std::min<std::size_t>(name.size(), 20)), -1);
    std::string padded = n;
    padded.resize(20, ' ');
    SCRLINE(" ");
    SCRLINE(open ? " " + padded + " file cannot be opened" : " Unable to read data in file     " + padded);
    notes();
    IERR = 1;
    return false;
}

// The header line and the layout value of line 2 (0 when line 2 is the
// option line).  The unit is left at the option line.
int header(int unit, std::string& head, int& old, bool main, int& IERR) {
    if (fread::read_text(unit, head, 72) != 0) return fail(IERR, "Error reading header in .FRC file"), 1;
    if (main) SCRLINE(" " + head);
    int first = 0;
    if (fread::read_group(unit, {I(first)}) != 0) return fail(IERR, "Error reading .FRC file, line 2"), 1;
    old = 0;
    if (first >= 2) {
        old = first;
        return 0;
    }
    chan::rewind(unit);
    if (fread::read_text(unit, head, 72) != 0) return fail(IERR, "Error reading header in .FRC file"), 1;
    return 0;
}

// The line of a list that breaks the list's own layout.  A list of N
// numbers in rows of ROW, written in lines of W numbers each (a row to a
// line, or a row over ROW / W whole lines), is wrong when a row ends
// inside a line, a number is left after its last or the file ends inside
// it (FAULT), or the last line it took numbers from holds one number and
// starts inside its last row: one number too few takes the first number of
// the next item's line, and looks so (a last row split before its last
// number alone is read as given).  Then
// the first of its N / W lines that holds more or fewer than W numbers is
// the line to name, provided most of those lines hold W.  A row before
// the last over lines that end where it ends is read as given.  FIRST is
// the line before the list, TAKEN the lines it took numbers from and their
// places after FIRST.  The line, its count and W, with the number of such
// lines; line 0 when there is none.
struct OddLine {
    long line = 0;
    long long count = 0, width = 0;
    std::size_t odd = 0;  // the lines of the N / W that do not hold W
};
OddLine odd_line(const fread::Taken& taken, long first, int row, int n, bool fault) {
    const std::size_t k = taken.records.size();
    std::vector<long long> counts(k);
    long long before = 0;
    for (std::size_t i = 0; i < k; ++i) {
        counts[i] = fread::count_numbers(taken.records[i]);
        // The first row end past the numbers before this line.
        const long long end = (before / row + 1) * row;
        if (end < before + counts[i] && end <= n) fault = true;
        if (i + 1 == k && before > n - row && counts[i] == 1) fault = true;
        before += counts[i];
    }
    if (!fault) return {};
    for (int w = row; w >= 1; --w) {
        if (row % w != 0) continue;
        const std::size_t lines = static_cast<std::size_t>(n / w);
        if (k < lines) continue;
        std::size_t same = 0, odd = lines;
        for (std::size_t i = 0; i < lines; ++i) {
            if (counts[i] == w)
                ++same;
            else if (odd == lines)
                odd = i;
        }
        if (2 * same > lines && odd < lines) return {first + taken.at[odd], counts[odd], w, lines - same};
    }
    return {};
}

// N reals into V as one group from UNIT, a list that fills its lines, ROW
// numbers a row: the read status, or 2 when a slash cut the list short
// (the values after it would stay 0), a number is left on the line of its
// last value (one too many shifts those after it), or, in a list written a
// row to a line, a line holds more or fewer numbers than the others (one
// too few takes the first number of the next item), after a message
// naming the file, the line and WHAT.  A value that is no number (a note
// on a line the list goes on past) is named before the read status 1.
int read_list(int unit, float* v, int n, int row, std::string_view what) {
    fread::Taken taken;
    const long first = fread::line_number(unit);
    const int st = fread::read_group(unit, {R(v, n)}, taken);
    const std::string at = "Error in FRC file " + chan::name(unit) + ", line ";
    const std::string count = std::to_string(n), list(what);
    if (st == 1) {
        if (!taken.records.empty() && !chan::line_too_long(unit))
            ERRMSG(at + std::to_string(fread::stop_line(unit, st)) + ": \"" +
                       std::string(fread::first_word(taken.records.back())) + "\" stands where " + list +
                       " needs its number " + std::to_string(taken.values + 1) + " of " + count +
                       ": a note is no number there; one may follow only the last number of the list",
                   0);
        return st;
    }
    if (taken.slash) {
        ERRMSG(at + std::to_string(fread::line_number(unit)) + ": a slash (/) ends " + list + " after " +
                   std::to_string(taken.values) + " of its " + count + " numbers",
               0);
        ERRMSG("A slash ends a list and leaves the numbers after it 0 (a slip for a decimal point?): give all " +
                   count + " numbers",
               0);
        return 2;
    }
    const long long left = st == 0 ? fread::numbers_left(taken) : 0;
    if (const OddLine odd = odd_line(taken, first, row, n, st != 0 || left > 0); odd.line != 0) {
        const std::string w = std::to_string(odd.width);
        ERRMSG(at + std::to_string(odd.line) + ": " + std::to_string(odd.count) + " numbers on a line of " + list +
                   (odd.odd == 1 ? ", whose other lines hold " : ", where most of its lines hold ") + w + " each" +
                   (st != 0 ? "; the file ends before its last number" : ""),
               0);
        ERRMSG("A number too many or too few on a line shifts those after it: give each line of " + list + " its " +
                   w + " numbers (a note after them is no number)",
               0);
        return 2;
    }
    if (st != 0) return st;
    if (left > 0) {
        ERRMSG(at + std::to_string(fread::line_number(unit)) + ": extra data: " + std::to_string(left) +
                   (left == 1 ? " number" : " numbers") + " after the last of the " + count + " numbers of " + list,
               0);
        ERRMSG("A number too many on a line shifts those after it: give exactly " + count +
                   " (a note after them is no number)",
               0);
        return 2;
    }
    return 0;
}

// Mass data a body cannot have.  Two entries of a matrix that must be
// symmetric agree when they differ by no more than SYMTOL of the larger or
// of SCALE, the size of the block they belong to: a slip is refused,
// rounding is not.
constexpr float SYMTOL = 1.0E-3f;
bool agree(float a, float b, float scale) {
    return std::fabs(a - b) <= SYMTOL * std::max({std::fabs(a), std::fabs(b), scale});
}

const char* const MODENAME[7] = {"", "surge", "sway", "heave", "roll", "pitch", "yaw"};

// Mode r (1 to 6) of body IB (mode offset IOFF) is one whose motion the
// run solves: motions asked for, the body no wavemaker (its motion is
// given), the mode not held by the MODE list.
bool solved_mode(int ib, int ioff, int r) {
    const bool wavemaker = cfg::IBODY_WAVEMAKER > 0 && ib >= cfg::IBODY_WAVEMAKER;
    const bool held = frc::MODE.allocated() && frc::MODE(ioff + r) == 0;
    return run::IOPTN[4] != 0 && !wavemaker && !held;
}

bool mass_fail(int& IERR, const std::string& file, const std::string& text, std::string_view hint) {
    ERRMSG("Error in FRC file " + file + ": " + text, 0);
    ERRMSG(hint, 0);
    IERR = 1;
    return false;
}

// The radii of gyration XPRDCT of body IB (layout 1, mode offset IOFF):
// the diagonal radii are lengths (the run squares them, a negative one
// would give a negative inertia), and klk and kkl are one product of
// inertia.  The body's mass is its displacement: a body that displaces
// nothing has none to solve a translation with; a zero radius leaves a
// solved rotation without inertia, which is said.
bool gyration_ok(const std::string& file, int ib, int ioff, int& IERR) {
    auto k = [ib](int l, int m) { return frc::XPRDCT(l, m, ib); };
    auto item = [k](int l, int m) {
        std::string t = "k";
        t += static_cast<char>('0' + l);
        t += static_cast<char>('0' + m);
        return t + " = " + fmt::num(k(l, m));
    };
    const std::string body = " of body N=" + std::to_string(ib);
    for (int l = 1; l <= 3; ++l)
        if (k(l, l) < 0.0f)
            return mass_fail(IERR, file, "radius of gyration XPRDCT " + item(l, l) + body + " is negative",
                             "A radius of gyration is a length: give it without sign (the sign of a product of "
                             "inertia goes with the radii off the diagonal)");
    const float scale = std::max({k(1, 1), k(2, 2), k(3, 3)});
    for (int l = 1; l <= 3; ++l)
        for (int m = l + 1; m <= 3; ++m)
            if (!agree(k(l, m), k(m, l), scale))
                return mass_fail(IERR, file,
                                 "radii of gyration XPRDCT" + body + " not symmetric: " + item(l, m) + " but " +
                                     item(m, l),
                                 "klk and kkl give the same product of inertia and must be equal; the nine values "
                                 "are read column after column, k11 k21 k31 k12 k22 k32 k13 k23 k33, and a number "
                                 "too many on a line shifts those after it");
    for (int r = 1; r <= 3; ++r)
        if (solved_mode(ib, ioff, r) && !(pnl::VOLB(ib) > 0.0f))
            return mass_fail(IERR, file,
                             "body N=" + std::to_string(ib) + " displaces no volume, so layout 1 gives it no mass, "
                                 "but the run solves its motion in " + MODENAME[r],
                             "Give its mass matrix in layout 2, hold the mode with the MODE list, or set option 4 "
                             "to 0");
    for (int l = 1; l <= 3; ++l)
        if (solved_mode(ib, ioff, 3 + l) && k(l, l) == 0.0f)
            ERRMSG("Warning: FRC file " + file + ", radii of gyration XPRDCT" + body + ": " + item(l, l) +
                       " gives the body no inertia in " + MODENAME[3 + l] + ", whose motion the run solves",
                   0);
    return true;
}

// The rigid-body block of the mass matrix (layout 2, as read; all 0 when
// GIVEN is false, the mass index 0) of body IB, modes IOFF + 1 .. IOFF + 6.
// For a mode the motions solve (solved_mode) a translation needs a
// positive mass and a rotation an inertia not negative (none is said);
// the block must be symmetric.  Then, for a body that is no wavemaker,
// the mass M(1,1) is held against the displaced mass and, when the motions
// are solved, the couplings of the centre of gravity against M(1,1) and
// the body's XCG YCG ZCG (CGFILE gives them): a difference is said, and the
// matrix taken as given.  Generalized modes and the blocks coupling bodies
// are left as given.  The file gave the matrix as N x N numbers whose first
// row and column are mode IOFF - FIRST + 1 (the run's NMODT and 0, or a
// body file's own block).
bool mass_block_ok(const std::string& file, const std::string& cgfile, bool given, int ib, int ioff, int N,
                   int first, int& IERR) {
    // Element (r, c) of the body's block: in the equation of its mode r, the
    // coefficient of the motion in its mode c; named by the modes and the
    // number as the file counts them.
    auto M = [ioff, given](int r, int c) { return given ? frc::EXTMAT(1, ioff + c, ioff + r) : 0.0f; };
    const int o = ioff - first;
    auto element = [o](int r, int c) { return "M(" + std::to_string(o + r) + "," + std::to_string(o + c) + ")"; };
    auto item = [&](int r, int c) {
        return element(r, c) + " = " + fmt::num(M(r, c)) + " (number " + std::to_string(o + c + N * (o + r - 1)) +
               ")";
    };
    const std::string body = " of body N=" + std::to_string(ib);
    const std::string n = std::to_string(N);
    const std::string order = "; the " + n + " x " + n + " numbers run row by row (number i + " + n +
                              "(j-1) is M(j,i), the coefficient in the equation of mode j of the motion in mode i), "
                              "and a number too many or too few shifts those after it";
    for (int r = 1; r <= 6; ++r) {
        if (!solved_mode(ib, ioff, r)) continue;
        if (!given && r <= 3)
            return mass_fail(IERR, file,
                             "no mass matrix" + body + " (mass index 0), but the run solves its motion in " +
                                 MODENAME[r],
                             "A free body needs its mass: give the mass matrix (index 1 or 2), hold the mode with the "
                             "MODE list, or set option 4 to 0");
        if (given && (r <= 3 ? !(M(r, r) > 0.0f) : !(M(r, r) >= 0.0f)))
            return mass_fail(IERR, file,
                             "mass matrix" + body + ": diagonal " + item(r, r) +
                                 (r <= 3 ? " is not positive" : " is negative"),
                             "A free body's mass is positive and its moments of inertia are not negative" + order);
    }
    for (int r = 4; r <= 6; ++r)
        if (solved_mode(ib, ioff, r) && M(r, r) == 0.0f)
            ERRMSG("Warning: FRC file " + file + (given ? ", mass matrix" + body + ": " + item(r, r)
                                                        : ", no mass matrix" + body + " (mass index 0)") +
                       " gives the body no inertia in " + MODENAME[r] + ", whose motion the run solves",
                   0);
    if (!given) return true;
    // The size of the block for an element: the largest diagonal entry of
    // the kind of its row's mode and of its column's (a mass, a moment of
    // inertia), or their geometric mean where a translation meets a rotation.
    const float big[2] = {std::max({std::fabs(M(1, 1)), std::fabs(M(2, 2)), std::fabs(M(3, 3))}),
                          std::max({std::fabs(M(4, 4)), std::fabs(M(5, 5)), std::fabs(M(6, 6))})};
    auto size = [&big](int r, int c) { return std::sqrt(big[r > 3 ? 1 : 0] * big[c > 3 ? 1 : 0]); };
    for (int r = 1; r <= 6; ++r)
        for (int c = r + 1; c <= 6; ++c)
            if (!agree(M(r, c), M(c, r), size(r, c)))
                return mass_fail(IERR, file, "mass matrix" + body + " not symmetric: " + item(r, c) + " but " + item(c, r),
                                 "The mass matrix of a body is symmetric" + order);
    if (cfg::IBODY_WAVEMAKER > 0 && ib >= cfg::IBODY_WAVEMAKER) return true;
    // The displaced mass, less the fluid of the body's tanks (which the run
    // adds itself), dimensional.
    const float L = 1.0f / model::ULENI;
    float vol = pnl::VOLB(ib);
    if (cfg::NTANKS > 0 && cfg::VOLTANK.extent(2) >= cfg::NTANKS && cfg::RHOTANK.extent(1) >= cfg::NTANKS &&
        cfg::ITANKB.extent(1) >= cfg::NTANKS)
        vol -= std::max(TANKMASS(ib), 0.0f);
    const float displaced = frc::RHO * vol * L * L * L;
    if (std::fabs(M(1, 1) - displaced) > 0.01f * std::fabs(displaced))
        ERRMSG("Warning: FRC file " + file + ", mass matrix" + body + ": the mass " + item(1, 1) +
                   " differs by more than 1 % from the displaced mass " + fmt::num(displaced, 6) +
                   (vol != pnl::VOLB(ib) ? " (less the tank fluid)" : "") +
                   " (RHO times the displaced volume); a moored body may mean it",
               0);
    // The couplings of the mass M(1,1) at the centre of gravity: element
    // (r, c) and the factor of M(1,1) it takes.
    const float xg = frc::CGBODY(1, ib), yg = frc::CGBODY(2, ib), zg = frc::CGBODY(3, ib);
    const struct {
        int r, c;
        float arm;
    } couplings[] = {{1, 5, zg}, {2, 4, -zg}, {1, 6, -yg}, {2, 6, xg}, {3, 4, yg}, {3, 5, -xg}};
    std::string wrong, want;
    for (const auto& e : couplings) {
        if (!solved_mode(ib, ioff, e.r) && !solved_mode(ib, ioff, e.c)) continue;
        const float w = M(1, 1) * e.arm;
        if (agree(M(e.r, e.c), w, size(e.r, e.c))) continue;
        wrong += (wrong.empty() ? "" : ", ") + item(e.r, e.c);
        want += (want.empty() ? "" : ", ") + element(e.r, e.c) + " = " + fmt::num(w, 6);
    }
    if (!wrong.empty())
        ERRMSG("Warning: FRC file " + file + ", mass matrix" + body + ": " + wrong + " (and the elements symmetric "
                   "to them) do not match the mass " + element(1, 1) + " = " + fmt::num(M(1, 1)) +
                   " at the centre of gravity (XCG,YCG,ZCG) = (" + fmt::num(xg) + ", " + fmt::num(yg) + ", " +
                   fmt::num(zg) + ") of " + cgfile + ", which gives " + want +
                   "; the run takes the matrix as given (it adds no couplings of its own)",
               0);
    return true;
}

const char* const GYRATION = "the radii of gyration XPRDCT";
const char* const MATRIXNAME[4] = {"", "the mass matrix", "the damping matrix", "the stiffness matrix"};

// A square block of EXTMAT(K, ...): rows and columns i0+1 .. i0+n, first
// index fastest.  The status of read_list (2: refused, said).
int read_block(int unit, int K, int i0, int n) {
    std::vector<float> v(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
    int st = read_list(unit, v.data(), n * n, n, MATRIXNAME[K]);
    if (st != 0) return st;
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i)
            frc::EXTMAT(K, i0 + i, i0 + j) = v[static_cast<std::size_t>((j - 1) * n + (i - 1))];
    return 0;
}

// A matrix in a file of its own, on unit IU0 + K (IU0 the unit of a
// body's own force control file).
bool matrix_file(int IU0, const std::string& name, int K, int i0, int n, int& IERR) {
    const int unit = IU0 + K;
    fnames::FRCINPUTS.push_back({name, "an external matrix file"});
    if (chan::open(unit, name, chan::Status::Old) != 0) return file_fail(IERR, name, true);
    std::string head;
    const int st = fread::read_text(unit, head, 72) == 0 ? read_block(unit, K, i0, n) : 1;
    chan::close(unit);
    if (st == 2) return IERR = 1, false;
    if (st != 0) return file_fail(IERR, name, false);
    frc::HEADEXT[static_cast<std::size_t>(K)] = head;
    return true;
}

// The force control file of body IB, open on unit U.
bool body_file(int u, int ib, int ioff, int& IERR) {
    using namespace frc;
    const std::string& name = FILEFRCB(ib);
    std::string head;
    int old = 0;
    // Errors inside a body file name the file on the screen.
    auto bad = [&] { return file_fail(IERR, name, false); };
    // A list that read_list refused has been said.
    auto bad_list = [&](int st) { return st == 2 ? (IERR = 1, false) : bad(); };
    if (fread::read_text(u, head, 72) != 0) return bad();
    int first = 0;
    if (fread::read_group(u, {I(first)}) != 0) return bad();
    if (first >= 2) {
        old = first;
        cfg::IALTFRCN(ib) = old;
        ERRMSG("WARNING: Old FRC format is deprecated, IALTFRC=", cfg::IALTFRC);
    } else {
        chan::rewind(u);
        if (fread::read_text(u, head, 72) != 0) return bad();
    }
    HEADFRCB(ib) = head;
    int skip[9];
    if (fread::read_group(u, {I(skip, 9)}) != 0) return bad();
    auto far = [&](std::string_view item) { return too_far(IERR, "", name, item, ib); };
    if (FRCBODYLAYOUT(ib) == 1) {
        if (fread::read_group(u, {R(CGBODY(3, ib))}) != 0) return bad();
        if (!lengths_ok(&CGBODY(3, ib), 1)) return far("ZCG");
        if (const int st = read_list(u, XPRDCT.ptr(1, 1, ib), 9, 3, GYRATION); st != 0) return bad_list(st);
        if (!lengths_ok(XPRDCT.ptr(1, 1, ib), 9)) return far("radius of gyration XPRDCT");
        if (!gyration_ok(name, ib, ioff, IERR)) return false;
        MASSGYR(model::NMODT, model::ULENI, ib, ioff);
        return true;
    }
    float dens = 0.0f;
    if (fread::read_group(u, {R(dens)}) != 0) return bad();
    if (fread::read_group(u, {R(CGBODY.ptr(1, ib), 3)}) != 0) return bad();
    if (!lengths_ok(CGBODY.ptr(1, ib), 3)) return far("XCG,YCG,ZCG");
    const int n = nmodes(ib);
    for (int K = 1; K <= 3; ++K) {
        int& im = IMASSB(K, ib);
        if (fread::read_group(u, {I(im)}) != 0) return bad();
        if (im < 0 || im > 2)
            return fail2(IERR, " Illegal values of IMASS, IDAMP, or ISTIF ", 0, "Error reading data in .FRC file");
        if (const int st = im == 1 ? read_block(u, K, ioff, n) : 0; st != 0) return bad_list(st);
        if (im == 2) {
            std::string fn;
            if (fread::read_fname(u, fn) != 0) return bad();
            FILEEXT[static_cast<std::size_t>(K)] = fn;
            if (!matrix_file(u, fn, K, ioff, n, IERR)) return false;
        }
    }
    if (!mass_block_ok(IMASSB(1, ib) == 2 ? FILEEXT[1] : name, name, IMASSB(1, ib) != 0, ib, ioff, n, ioff, IERR))
        return false;
    SCALEXM(model::NMODT, RHO, model::GRAV, model::ULENI, ib, ib, ioff);
    return true;
}
}  // namespace

int FRCRUNLAYOUT() { return cfg::IALTFRC == 1 || cfg::IALTFRC == 2 ? cfg::IALTFRC : 3; }

int FRCBODYLAYOUT(int IB) {
    const int run = FRCRUNLAYOUT();
    if (run != 3) return run;
    return cfg::IALTFRCN.extent(1) < IB || cfg::IALTFRCN(IB) == 1 ? 1 : 2;
}

void ALLXFLD(int NEW, int& IERR) {
    if (!frc::XFIELD.resize_keep(3, NEW) || !frc::IFPTANK.resize_keep(NEW)) {
        ERRMSG("Insufficient memory to allocate XFIELD array", 0);
        IERR = 1;
    }
}

void MASSGYR(int NMODT, float ULENI, int IB, int IOFF) {
    (void)NMODT;
    using frc::EXTMATND;
    const float m = pnl::VOLB(IB);
    const float L = model::ULEN(1);
    const float xb = pnl::XBUOY(1, IB), yb = pnl::XBUOY(2, IB);
    const float zg = frc::CGBODY(3, IB) * ULENI;
    frc::CGBODY(1, IB) = xb * L;
    frc::CGBODY(2, IB) = yb * L;
    const int o = IOFF;
    auto M = [&](int i, int j) -> float& { return EXTMATND(1, o + i, o + j); };
    M(1, 1) = M(2, 2) = M(3, 3) = m;
    for (int l = 1; l <= 3; ++l)
        for (int k = 1; k <= 3; ++k) {
            const float r = frc::XPRDCT(l, k, IB);
            M(3 + l, 3 + k) = m * r * std::fabs(r) * ULENI * ULENI;
        }
    M(1, 5) = m * zg;
    M(1, 6) = -m * yb;
    M(2, 4) = -m * zg;
    M(2, 6) = m * xb;
    M(3, 4) = m * yb;
    M(3, 5) = -m * xb;
    for (int l = 1; l <= 3; ++l)
        for (int k = 1; k <= 3; ++k) M(3 + l, k) = M(k, 3 + l);
    auto C = [&](int i, int j) -> float& { return pnl::CHYD(o + i, o + j); };
    C(4, 4) += -m * zg;
    C(5, 5) += -m * zg;
    C(4, 6) = 0.0f;
    C(5, 6) = 0.0f;
}

void SCALEXM(int NMODT, float RHO, float GRAV, float ULENI, int IB1, int IB2, int IOFF) {
    (void)NMODT;
    using frc::EXTMAT;
    using frc::EXTMATND;
    if (IB2 < IB1) return;
    // Global mode and local index of every mode of the bodies in range.
    std::vector<int> glob, loc;
    std::vector<int> first;  // offset of each body
    int o = IOFF;
    for (int ib = IB1; ib <= IB2; ++ib) {
        first.push_back(o);
        for (int l = 1; l <= nmodes(ib); ++l) {
            glob.push_back(o + l);
            loc.push_back(l);
        }
        o += nmodes(ib);
    }
    const float s0 = ULENI * ULENI * ULENI / RHO;
    for (std::size_t a = 0; a < glob.size(); ++a)
        for (std::size_t b = 0; b < glob.size(); ++b) {
            float s = s0;
            if (loc[a] >= 4 && loc[a] <= 6) s *= ULENI;
            if (loc[b] >= 4 && loc[b] <= 6) s *= ULENI;
            const int i = glob[a], j = glob[b];
            EXTMATND(1, i, j) = EXTMAT(1, i, j) * s;
            EXTMATND(2, i, j) = EXTMAT(2, i, j) * s;
            EXTMATND(3, i, j) = EXTMAT(3, i, j) * s / (GRAV * ULENI);
        }
    for (int ib = IB1; ib <= IB2; ++ib) {
        const int b = first[static_cast<std::size_t>(ib - IB1)];
        const float m = EXTMATND(1, b + 3, b + 3) * ULENI;
        pnl::CHYD(b + 4, b + 4) -= frc::CGBODY(3, ib) * m;
        pnl::CHYD(b + 5, b + 5) -= frc::CGBODY(3, ib) * m;
        pnl::CHYD(b + 4, b + 6) += frc::CGBODY(1, ib) * m;
        pnl::CHYD(b + 5, b + 6) += frc::CGBODY(2, ib) * m;
    }
}

void RDFRC(int IUNIT, float ULENI, int& IERR, int IUFIRST) {
    using namespace frc;
    auto& IOPTN = run::IOPTN;
    const int nb = cfg::NBODY, nm = model::NMODT;
    const int u = IUNIT;
    model::ULENI = ULENI;
    fnames::FRCINPUTS.clear();
    if (!EXTMAT.allocate(3, nm, nm) || !EXTMATND.allocate(3, nm, nm) ||
        (!CGBODY.allocated() && !CGBODY.allocate(3, nb)) || (!XPRDCT.allocated() && !XPRDCT.allocate(3, 3, nb)) ||
        (!IMASSB.allocated() && !IMASSB.allocate(3, nb)) || (!FILEFRCB.allocated() && !FILEFRCB.allocate(nb)) ||
        (!HEADFRCB.allocated() && !HEADFRCB.allocate(nb))) {
        ERRMSG("Insufficient RAM to allocate .FRC inputs ", 0);
        IERR = 1;
        return;
    }
    if (cfg::IALTFRCN.extent(1) < nb && !cfg::IALTFRCN.resize_keep_fill(1, nb)) {
        ERRMSG("Insufficient RAM to allocate .FRC inputs ", 0);
        IERR = 1;
        return;
    }

    // Header, layout, options.
    int old = 0;
    if (header(u, HEADFRC, old, true, IERR) != 0) return;
    if (old >= 2) {
        cfg::IALTFRC = old;
        ERRMSG("WARNING: Old FRC format is deprecated, IALTFRC=", old);
    }
    // The run's layout is now known: per-body layouts given for a run of
    // one force control file are ignored, with a word.
    cfg::warn_ialtfrcn();
    if (fread::read_group(u, {I(&IOPTN[1], 9)}) != 0) return (void)fail(IERR, "Error reading .FRC file, line 2");

    // Mode list.
    if (IOPTN[4] < 0) {
        int ndfr = 0;
        fread::Taken taken;
        if (fread::read_group(u, {I(ndfr)}, taken) != 0)
            return (void)fail(IERR, "Error reading .FRC file, number of degrees of freedom");
        if (fread::numbers_left(taken) > 0) {
            ERRMSG("Error in FRC file " + chan::name(u) + ", line " + std::to_string(fread::line_number(u)) +
                       ": numbers follow NDFR = " + std::to_string(ndfr) +
                       " on its line; the MODE list goes on the next line",
                   0);
            IERR = 1;
            return;
        }
        if (ndfr != nm)
            return (void)fail2(IERR, " Length of MODE array not equal to NDFR=", nm, "Error reading data in .FRC file");
        if (!MODE.allocate(nm)) {
            ERRMSG("Insufficient RAM to allocate .FRC inputs ", 0);
            IERR = 1;
            return;
        }
        if (nm > 0 && fread::read_group(u, {I(MODE.data(), nm)}) != 0)
            return (void)fail(IERR, "Error reading .FRC file, array MODE of active modes");
        if (IOPTN[4] == -1 || IOPTN[4] == -2) IOPTN[4] = -IOPTN[4];
    }

    // Body data.
    const int alt = FRCRUNLAYOUT();
    if (alt == 1) {
        int o = 0;
        for (int ib = 1; ib <= nb; ++ib) {
            if (fread::read_group(u, {R(CGBODY(3, ib))}) != 0)
                return (void)fail(IERR, "Error reading .FRC file, body c.g. data XCG,YCG,ZCG");
            if (!lengths_ok(&CGBODY(3, ib), 1))
                return (void)too_far(IERR, "Error reading .FRC file, body c.g. data XCG,YCG,ZCG", chan::name(u),
                                     "ZCG", ib);
            if (const int st = read_list(u, XPRDCT.ptr(1, 1, ib), 9, 3, GYRATION); st == 2)
                return (void)(IERR = 1);
            else if (st != 0)
                return (void)fail(IERR, "Error reading .FRC file, XPRDCT matrix");
            if (!lengths_ok(XPRDCT.ptr(1, 1, ib), 9))
                return (void)too_far(IERR, "Error reading .FRC file, XPRDCT matrix", chan::name(u),
                                     "radius of gyration XPRDCT", ib);
            if (!gyration_ok(chan::name(u), ib, o, IERR)) return;
            MASSGYR(nm, ULENI, ib, o);
            o += nmodes(ib);
        }
    } else {
        if (fread::read_group(u, {R(RHO)}) != 0 || !(RHO > 0.0f))
            return (void)fail(IERR, "Error reading .FRC file, fluid density RHO");
        if (alt == 2) {
            if (fread::read_group(u, {R(CGBODY.data(), 3 * nb)}) != 0)
                return (void)fail(IERR, "Error reading .FRC file, body c.g. data XCG,YCG,ZCG");
            if (const int ib = far_body(CGBODY.data(), nb); ib != 0)
                return (void)too_far(IERR, "Error reading .FRC file, body c.g. data XCG,YCG,ZCG", chan::name(u),
                                     "XCG,YCG,ZCG", ib);
            for (int K = 1; K <= 3; ++K) {
                int& im = IMASS[static_cast<std::size_t>(K)];
                if (fread::read_group(u, {I(im)}) != 0)
                    return (void)fail2(IERR, "Error reading .FRC file, external force index, K=", K,
                                       "  K=1,2,3 for mass, damping, stiffness matrix");
                if (im < 0 || im > 2)
                    return (void)fail2(IERR, " Illegal values of IMASS, IDAMP or ISTIF ", 0,
                                       "Error reading data in .FRC file");
                if (const int st = im == 1 ? read_block(u, K, 0, nm) : 0; st == 2)
                    return (void)(IERR = 1);
                else if (st != 0)
                    return (void)fail2(IERR, "Error reading .FRC file, external force index, K=", K,
                                       "  K=1,2,3 for mass, damping, stiffness matrix");
                if (im == 2) {
                    std::string fn;
                    if (fread::read_fname(u, fn) != 0)
                        return (void)fail2(IERR, "Error reading .FRC file, external force filename K=", K,
                                           "  K=1,2,3 for mass, damping, stiffness matrix");
                    FILEEXT[static_cast<std::size_t>(K)] = fn;
                    if (!matrix_file(IUFIRST, fn, K, 0, nm, IERR)) return;
                }
            }
            const std::string file = IMASS[1] == 2 ? FILEEXT[1] : chan::name(u);
            for (int ib = 1, o = 0; ib <= nb; o += nmodes(ib), ++ib)
                if (!mass_block_ok(file, chan::name(u), IMASS[1] != 0, ib, o, nm, 0, IERR)) return;
            SCALEXM(nm, RHO, model::GRAV, ULENI, 1, nb, 0);
        } else {
            int o = 0;
            for (int ib = 1; ib <= nb; ++ib) {
                std::string fn;
                if (fread::read_fname(u, fn) != 0 || fn.empty())
                    return (void)fail(IERR, "Error reading .FRC file, filename for body N=", ib);
                FILEFRCB(ib) = fn;
                fnames::FRCINPUTS.push_back({fn, "the force control file of body " + std::to_string(ib)});
                if (chan::open(IUFIRST, fn, chan::Status::Old) != 0) return (void)file_fail(IERR, fn, true);
                ECHOINP(fn, IUFIRST, 0);
                const bool ok = body_file(IUFIRST, ib, o, IERR);
                chan::close(IUFIRST);
                if (!ok) return;
                o += nmodes(ib);
            }
        }
    }

    // Haskind headings.
    if (fread::read_group(u, {I(NBETAH)}) != 0 || NBETAH < 0 || NBETAH > fread::MAXITEMS)
        return (void)fail(IERR, "Error reading .FRC file, number of Haskind headings NBETAH");
    if (NBETAH > 0) {
        if (IOPTN[4] == 2) {
            ERRMSG(" NBETAH > 0 is inconsistent with IOPTN(4) = 2", 0);
            IERR = 1;
            return;
        }
        if (!model::BETA.allocate(NBETAH) || !model::SINBETA.allocate(NBETAH) || !model::COSBETA.allocate(NBETAH)) {
            ERRMSG("Insufficient RAM to allocate .FRC inputs ", 0);
            IERR = 1;
            return;
        }
        if (fread::read_group(u, {R(model::BETA.data(), NBETAH)}) != 0)
            return (void)fail(IERR, "Error reading .FRC file, Haskind headings BETAH");
    }

    // Field points and field arrays.
    if (fread::read_group(u, {I(NFIELD)}) != 0 || NFIELD < 0 || NFIELD > fread::MAXITEMS)
        return (void)fail(IERR, "Error reading .FRC file, number of field points NFIELD");
    if (!XFIELD.allocate(3, NFIELD) || !IFPTANK.allocate(NFIELD)) {
        ERRMSG("Insufficient RAM to allocate .FRC inputs ", 0);
        IERR = 1;
        return;
    }
    for (int n = 1; n <= NFIELD; ++n) {
        int st = cfg::ITANKFPT == 0 ? fread::read_group(u, {R(XFIELD.ptr(1, n), 3)})
                                    : fread::read_group(u, {I(IFPTANK(n)), R(XFIELD.ptr(1, n), 3)});
        if (st != 0) return (void)fail(IERR, "Error reading .FRC file, field points XFIELD");
    }
    if (cfg::IFIELD_ARRAYS > 0) {
        auto bad = [&] { return (void)fail(IERR, "Error reading .FRC file, field points XFIELD"); };
        int narr = 0;
        if (fread::read_group(u, {I(narr)}) != 0 || narr < 0) return bad();
        for (int a = 1; a <= narr; ++a) {
            int tank = 0, nx = 0, ny = 0, nz = 0;
            float x0 = 0, dx = 0, y0 = 0, dy = 0, z0 = 0, dz = 0;
            if (fread::read_group(u, {I(tank)}) != 0 || fread::read_group(u, {I(nx), R(x0), R(dx)}) != 0 ||
                fread::read_group(u, {I(ny), R(y0), R(dy)}) != 0 || fread::read_group(u, {I(nz), R(z0), R(dz)}) != 0)
                return bad();
            if (nx < 0 || ny < 0 || nz < 0) return bad();
            const long add = static_cast<long>(nx) * ny * nz;
            if (add > (1L << 26)) return bad();
            const int n0 = NFIELD;
            ALLXFLD(n0 + static_cast<int>(add), IERR);
            if (IERR == 1) return;
            NFIELD = n0 + static_cast<int>(add);
            int n = n0;
            for (int iz = 1; iz <= nz; ++iz)
                for (int iy = 1; iy <= ny; ++iy)
                    for (int ix = 1; ix <= nx; ++ix) {
                        ++n;
                        XFIELD(1, n) = x0 + static_cast<float>(ix - 1) * dx;
                        XFIELD(2, n) = y0 + static_cast<float>(iy - 1) * dy;
                        XFIELD(3, n) = z0 + static_cast<float>(iz - 1) * dz;
                        IFPTANK(n) = tank;
                    }
        }
    }

    // Field points and field options.
    if ((IOPTN[6] != 0 || IOPTN[7] != 0) && NFIELD == 0)
        return (void)fail2(IERR, " IOPTN(6) and IOPTN(7) >0 but NFIELD=0", 0, "Error reading data in .FRC file");
    // Nothing is missing here: the points would give nothing.
    if (IOPTN[6] == 0 && IOPTN[7] == 0 && NFIELD > 0) {
        ERRMSG(" IOPTN(6)=0 and IOPTN(7)=0 but NFIELD>0", 0);
        ERRMSG("Error in FRC file " + chan::name(u) + ": " + std::to_string(NFIELD) +
                   (NFIELD == 1 ? " field point is given, but neither option 6 (pressure) nor option 7 (velocity) "
                                  "asks for its values"
                                : " field points are given, but neither option 6 (pressure) nor option 7 (velocity) "
                                  "asks for their values") +
                   ": set option 6 or 7, or give NFIELD = 0",
               0);
        IERR = 1;
    }
}

}  // namespace zorva
