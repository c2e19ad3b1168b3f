// Each example of examples/ run by the program in a temporary copy of its
// input files, against its expected outputs (examples/<case>/expected/,
// written by tools/mkexpected.py).  The layout must be the same character
// for character: the same lines, the same words at the same places; numbers
// agree within a tolerance.  Dates and times are masked.
//
// The expected files were checked by hand where a closed form exists: the
// box 2 x 1 x 0.5 (volume 1, centre of buoyancy at z = -0.25) has C33 = 2,
// the waterplane area, and with the centroid rule on its waterline strips
// of 0.25, C44 = 2 x 0.25 x 2 (0.125^2 + 0.375^2) - 0.25 = -0.09375 and
// C55 = 1 x 0.25 x 2 (0.125^2 + 0.375^2 + 0.625^2 + 0.875^2) - 0.25 =
// 0.40625 from the water, each plus the gravity term -V zG = 0.25 of its
// centre of gravity at z = -0.25: 0.15625 and 0.65625 (box.hst, boxq.hst,
// twoboxes.hst for each body).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/panelsets.hpp"
#include "tests/support/testdir.hpp"

namespace zorva::test {
namespace {

namespace fs = std::filesystem;

std::string mask(std::string s) {
    static const std::regex date(R"(\d\d-[A-Z][a-z][a-z]-\d\d\d\d)"), time(R"(\d\d:\d\d:\d\d)");
    s = std::regex_replace(s, date, "DD-Mon-YYYY");
    return std::regex_replace(s, time, "HH:MM:SS");
}

// How a produced file is compared with its expected text.  This is the
// tolerance rule for every expected output: expected files written anew
// must pass it under each kernel family of the linear algebra library,
// checked by hand with one-off commands (OPENBLAS_CORETYPE=X ctest
// --test-dir build -R Examples, for X in Prescott, Nehalem, Sandybridge,
// Haswell, Zen, SkylakeX, Cooperlake), and the rule must go on failing the
// real changes of ExamplesComparison below.
//
// Layout is exact: the same lines, the same words ending in the same
// columns, and words that are not numbers equal (dates and times masked).
// Whole numbers (indices, counts) are equal, except phases.
//
// What a number is comes from where it stands.  A numeric file holds
// numbers only (after a first heading line, if any); in each of its lines
// the words up to the last whole number are keys (period, headings, index)
// and the rest are values, where four values m p x y with m the modulus and
// p the phase in degrees of x + iy (to the printed digits) are modulus,
// phase, real and imaginary parts.  In the other files (the report, the
// logs) a whole number right after a number in exponent form is the phase
// of that modulus, and the other numbers with a decimal point are values.
//
// The noise scale S of a value comes from its own quantity, as its rounding
// arises.  A row of results is its mode indices and values under one period
// and heading: a line of a numeric file (the keys before the indices name
// its table), or a line of a report section's table (the rows between two
// other lines), the section known by its title.  The size of a row is its
// largest |value| (a modulus, or the larger of A and B).
// - Added mass and damping (.1, the report's ADDED-MASS table) and the
//   hydrostatic matrix (.hst): A(I,J) and B(I,J) come from the potential of
//   mode I taken over the normal of mode J, so S = sqrt(S_II S_JJ), S_II the
//   size of the row (I,I) of the same table.
// - Haskind exciting forces (.2, the report's HASKIND tables): S is the
//   largest modulus of the same table among the forces or among the
//   moments, a mode I counting as a force when (I - 1) mod 6 < 3 (a second
//   body's modes 7 to 12 alike; generalized modes beyond 6 count by the same
//   place).
// - Diffraction forces and motions (.3, .4, the report's DIFFRACTION and
//   RESPONSE tables): the pressure of one diffraction potential over every
//   normal, and motions solved from all modes together, so S is the largest
//   modulus of the same table, forces and moments together.
// - Drift forces (.8, .9, .9c, the report's DRIFT sections): their rounding
//   comes from products of first-order values that do not fall with the
//   drift at long periods, so S is the largest value of the file (of the
//   section in the report).  Where the geometry comes from a geometry-model
//   file (a geometry or control-surface file of kind 2 among the run's
//   inputs), drift forces were seen to round up to three quarters of the
//   allowance (measured below), and R and N count twice for them.
// - Pairs and Haskind forces are never judged against less than FLOOR times
//   the size of the table's largest row (the moments of a hemisphere about
//   its centre are rounding themselves).
// - Other numbers (keys, the report's header and other sections, the
//   logs, files such as .idf and the pressures and velocities .5p, .5v*, .6,
//   .7*, .fpt, .pnl; the wavemaker example writes .6, .7* and .fpt): S is
//   the largest value of its column (the same word place in lines of as
//   many words, over the expected file), for a value the largest such scale
//   among the values of its line.
// A value at or below N S is rounding noise: values that symmetry makes zero
// come out so, with any sign and any phase.  Outputs of a geometry given
// otherwise (a model of the geometry kernel in place of a panel file) round
// every value of a table at the level of its largest row: there pairs and
// Haskind forces take the table's scale.
//
// A number agrees when |got - want| <= R max(|got|, |want|) + N S + u, with
// R = 2e-5, N = 1e-5 and u half a unit in the last printed place of each of
// the two.  A phase agrees on the circle: the difference taken modulo 360
// is within (R + N S / m) radians plus u (1 degree between two whole-number
// phases), where m is the expected modulus and S its scale; the phase of a
// modulus that is noise (m <= N S) is not compared.  So the sign of a value
// that is not noise, and the fourth digit of a value above S / 7, count.
//
// Measured on the examples under those kernel families, as the share of
// its allowance that a word uses beyond u: at most 0.39 (a motion of .4);
// .1 0.25, .2 0.34, .3 0.36, .4 0.39, the report 0.34, .hst and the logs 0.
// Drift forces, as shares of the single allowance: boxcsf and hemicsf at
// most 0.09 (.8 0.02, .9 0.03, .9c 0.09, the report 0.08); the kernel's
// models run in place of the panels of boxcsf (KernelModels) 0.17;
// hoboxmodel, its hull and control surface from model files, .8 0.29, .9
// 0.62, .9c 0.72, the report 0.69, hence twice the allowance there.  The
// pairs' own scale matters: with the file's largest value, B(4,4) of the
// box at 4 s (3.2e-4) was allowed 3.8 %, now 0.22 %; and with twice the
// allowance for every drift file, the surge drift of boxcsf at 3 s (5.8e-5,
// its centre of gravity then at the waterline) passed changed by 14 %, now
// by at most 7 %.
constexpr double REL = 2e-5, NOISE = 1e-5, FLOOR = 1e-3;

struct Word {
    std::string text;
    std::size_t end;  // column after its last character
    bool number = false;
    bool whole = false;  // digits with an optional sign
    double value = 0.0;
    double half_unit = 0.0;  // half a unit in its last printed place
};

std::vector<Word> words(const std::string& line) {
    std::vector<Word> out;
    std::size_t i = 0;
    while (true) {
        i = line.find_first_not_of(' ', i);
        if (i == std::string::npos) break;
        std::size_t e = line.find(' ', i);
        if (e == std::string::npos) e = line.size();
        Word w{line.substr(i, e - i), e};
        // A number: sign, digits, a point and digits, an exponent.
        const std::string& t = w.text;
        std::size_t p = t[0] == '-' || t[0] == '+' ? 1 : 0;
        auto digits = [&] {
            const std::size_t b = p;
            while (p < t.size() && t[p] >= '0' && t[p] <= '9') ++p;
            return p - b;
        };
        const std::size_t lead = digits();
        const bool point = p < t.size() && t[p] == '.';
        std::size_t decimals = 0;
        if (point) {
            ++p;
            decimals = digits();
        }
        bool exponent = false, ok = lead + decimals > 0;
        if (ok && p < t.size() && (t[p] == 'E' || t[p] == 'e')) {
            exponent = true;
            if (++p < t.size() && (t[p] == '-' || t[p] == '+')) ++p;
            ok = digits() > 0;
        }
        if (ok && p == t.size()) {
            w.value = std::strtod(t.c_str(), nullptr);
            w.number = std::isfinite(w.value);
            w.whole = !point && !exponent;
            const double exp10 = exponent ? std::strtod(t.c_str() + t.find_first_of("eE") + 1, nullptr) : 0.0;
            w.half_unit = 0.5 * std::pow(10.0, exp10 - static_cast<double>(decimals));
        }
        out.push_back(w);
        i = e;
    }
    return out;
}

enum class Role { Text, Whole, Key, Value, Phase };

// Where the noise scale of a row of values comes from (see the rule above).
enum class Quantity { Column, Pair, Kind, Table, File };

// Where the noise of a run comes from: the kernels of the linear algebra
// library alone; those and a geometry read through the geometry kernel from
// a model file (its points rounded by the kernel); or a geometry given
// otherwise than the expected run's (a model in place of a panel file).
enum class Source { Kernels, Model, Geometry };

// The source of the noise of examples/<name>: its own inputs tell whether a
// geometry-model file gives its geometry.
Source example_source(const std::string& name) {
    return example_models(name).empty() ? Source::Kernels : Source::Model;
}

// The quantity of a numeric file, by its extension.
Quantity file_quantity(const std::string& name) {
    const std::string ext = name.substr(std::min(name.rfind('.'), name.size()));
    if (ext == ".1" || ext == ".hst") return Quantity::Pair;
    if (ext == ".2") return Quantity::Kind;
    if (ext == ".3" || ext == ".4") return Quantity::Table;
    if (ext == ".8" || ext == ".9" || ext == ".9c") return Quantity::File;
    return Quantity::Column;
}

// The quantity of a report section, by its title.
Quantity section_quantity(const std::string& title) {
    if (title.find("ADDED-MASS") != std::string::npos) return Quantity::Pair;
    if (title.find("HASKIND") != std::string::npos) return Quantity::Kind;
    if (title.find("DIFFRACTION EXCITING") != std::string::npos ||
        title.find("RESPONSE AMPLITUDE") != std::string::npos)
        return Quantity::Table;
    if (title.find("DRIFT") != std::string::npos) return Quantity::File;
    return Quantity::Column;
}

// A geometry rounded otherwise moves every value of a table by rounding of
// the table's largest value.
Quantity across(Quantity q, Source source) {
    return source == Source::Geometry && (q == Quantity::Pair || q == Quantity::Kind) ? Quantity::Table : q;
}

// A section title of the report: words without numbers, the first of at
// least four capitals.
bool title_line(const std::vector<Word>& w) {
    if (w.empty() || w[0].text.size() < 4) return false;
    for (const Word& x : w)
        if (x.number) return false;
    return std::all_of(w[0].text.begin(), w[0].text.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || c == '-' || c == ','; });
}

// The words of an expected file, what each is, and its scale.
struct Layout {
    struct Line {
        std::vector<Word> w;
        std::vector<Role> role;
        std::vector<std::size_t> modulus;  // for a phase, the place of its modulus
        std::vector<double> scale;
        double order = 1.0;  // 2 for drift forces of a geometry from a model file
    };
    std::vector<Line> lines;
};

bool exponent_form(const Word& w) { return w.number && w.text.find_first_of("eE") != std::string::npos; }

// A row of a table of results: its mode indices, the table it belongs to
// (one period and heading) and the group its whole-file scale is taken over.
struct Row {
    std::size_t line;
    Quantity q;
    std::vector<long> index;
    std::string table, group;
    double size;  // largest |value| of the row
};

Layout layout(const std::vector<std::string>& text, const std::string& name, Source source = Source::Kernels) {
    Layout out;
    for (const auto& t : text) out.lines.push_back({words(t), {}, {}, {}});
    bool numeric = true;
    for (std::size_t n = 1; n < out.lines.size(); ++n)
        for (const Word& w : out.lines[n].w) numeric = numeric && w.number;
    const bool report = name.ends_with(".out");
    std::vector<Row> rows;
    std::string title;
    std::size_t table = 0;  // report tables: runs of rows
    for (std::size_t n = 0; n < out.lines.size(); ++n) {
        auto& l = out.lines[n];
        const std::size_t nw = l.w.size();
        l.role.assign(nw, Role::Text);
        l.modulus.assign(nw, 0);
        const bool record = numeric && std::all_of(l.w.begin(), l.w.end(), [](const Word& w) { return w.number; });
        if (record) {
            std::size_t first = 0;  // first value: after the last whole number
            for (std::size_t k = 0; k < nw; ++k)
                if (l.w[k].whole) first = k + 1;
            for (std::size_t k = 0; k < nw; ++k)
                l.role[k] = k >= first ? Role::Value : l.w[k].whole ? Role::Whole : Role::Key;
            // A modulus and phase of x + iy; a real part below 5e-12 is
            // written with the phase +-90.
            auto modpha = [](double m, double p, double x, double y) {
                if (m < 0.0 || std::fabs(m - std::hypot(x, y)) > 3e-6 * m) return false;
                if (std::fabs(x) < 5e-12) return std::fabs(p) == 90.0;
                return std::fabs(std::remainder(p - std::atan2(y, x) * 180.0 / std::numbers::pi, 360.0)) <= 1e-3;
            };
            for (std::size_t k = first; k + 3 < nw;) {
                if (modpha(l.w[k].value, l.w[k + 1].value, l.w[k + 2].value, l.w[k + 3].value)) {
                    l.role[k + 1] = Role::Phase;
                    l.modulus[k + 1] = k;
                    k += 4;
                } else {
                    ++k;
                }
            }
            const Quantity q = across(file_quantity(name), source);
            if (q != Quantity::Column && first > 0 && first < nw && l.w[first - 1].whole) {
                Row r{n, q, {}, {}, {}, 0.0};
                for (std::size_t k = 0; k < first; ++k)
                    if (l.role[k] == Role::Key)
                        r.table += l.w[k].text + " ";
                    else
                        r.index.push_back(std::lround(l.w[k].value));
                rows.push_back(r);
            }
        } else {
            for (std::size_t k = 0; k < nw; ++k) {
                if (!l.w[k].number) continue;
                if (!l.w[k].whole) {
                    l.role[k] = Role::Value;
                } else if (k > 0 && exponent_form(l.w[k - 1])) {
                    l.role[k] = Role::Phase;
                    l.modulus[k] = k - 1;
                } else {
                    l.role[k] = Role::Whole;
                }
            }
            if (!report) continue;
            if (title_line(l.w)) title = text[n];
            // A row of a section's table: indices, then values.
            std::size_t first = 0;
            while (first < nw && l.role[first] == Role::Whole) ++first;
            const Quantity q = across(section_quantity(title), source);
            if (q == Quantity::Column || first == 0 || first == nw || l.role[first] != Role::Value) {
                ++table;
                continue;
            }
            Row r{n, q, {}, "#" + std::to_string(table), title, 0.0};
            for (std::size_t k = 0; k < first; ++k) r.index.push_back(std::lround(l.w[k].value));
            rows.push_back(r);
        }
    }
    // Column scales, then the scale of each line's values.
    std::map<std::pair<std::size_t, std::size_t>, double> colmax;  // (words in line, place) -> largest |value|
    for (const auto& l : out.lines)
        for (std::size_t k = 0; k < l.w.size(); ++k)
            if (l.role[k] == Role::Key || l.role[k] == Role::Value) {
                double& c = colmax[{l.w.size(), k}];
                c = std::max(c, std::fabs(l.w[k].value));
            }
    for (auto& l : out.lines) {
        const std::size_t nw = l.w.size();
        double values = 0.0;
        for (std::size_t k = 0; k < nw; ++k)
            if (l.role[k] == Role::Value) values = std::max(values, colmax[{nw, k}]);
        l.scale.assign(nw, 0.0);
        for (std::size_t k = 0; k < nw; ++k)
            l.scale[k] = l.role[k] == Role::Value ? values : l.role[k] == Role::Key ? colmax[{nw, k}] : 0.0;
    }
    // The values of a result row take the scale of their own quantity.
    auto kind = [](long i) { return (std::labs(i) - 1) % 6 < 3 ? 'F' : 'M'; };
    std::map<std::string, double> largest;  // table, table and kind, table and diagonal mode, group -> largest row
    auto raise = [&](const std::string& key, double v) {
        double& x = largest[key];
        x = std::max(x, v);
    };
    for (Row& r : rows) {
        const auto& l = out.lines[r.line];
        for (std::size_t k = 0; k < l.w.size(); ++k)
            if (l.role[k] == Role::Value) r.size = std::max(r.size, std::fabs(l.w[k].value));
        raise("T" + r.table, r.size);
        raise("K" + r.table + kind(r.index[0]), r.size);
        if (r.index.size() == 2 && r.index[0] == r.index[1]) raise("D" + r.table + std::to_string(r.index[0]), r.size);
        raise("F" + r.group, r.size);
    }
    for (const Row& r : rows) {
        const double t = largest["T" + r.table];
        double s = t;
        if (r.q == Quantity::Pair && r.index.size() == 2)
            s = std::max(std::sqrt(largest["D" + r.table + std::to_string(r.index[0])] *
                                   largest["D" + r.table + std::to_string(r.index[1])]),
                         FLOOR * t);
        else if (r.q == Quantity::Kind)
            s = std::max(largest["K" + r.table + kind(r.index[0])], FLOOR * t);
        else if (r.q == Quantity::File)
            s = largest["F" + r.group];
        auto& l = out.lines[r.line];
        for (std::size_t k = 0; k < l.w.size(); ++k)
            if (l.role[k] == Role::Value) l.scale[k] = s;
        if (r.q == Quantity::File && source != Source::Kernels) l.order = 2.0;
    }
    return out;
}

// The share of its allowance that a produced word uses beyond the rounding
// of the two printed numbers: at most 1 where it agrees, infinite where
// text or a whole number differs.
double used(const Layout::Line& l, std::size_t k, const Word& g) {
    constexpr double never = std::numeric_limits<double>::infinity();
    const Word& w = l.w[k];
    const double a = g.value, b = w.value, u = g.half_unit + w.half_unit, rel = l.order * REL, noise = l.order * NOISE;
    auto share = [&](double d, double allow) { return d <= u ? 0.0 : allow > 0.0 ? (d - u) / allow : never; };
    switch (l.role[k]) {
        case Role::Text: return g.text == w.text ? 0.0 : never;
        case Role::Whole: return g.whole && a == b ? 0.0 : never;
        case Role::Key:
        case Role::Value:
            return share(std::fabs(a - b), rel * std::max(std::fabs(a), std::fabs(b)) + noise * l.scale[k]);
        case Role::Phase: {
            const double m = l.w[l.modulus[k]].value, s = l.scale[l.modulus[k]];
            if (m <= noise * s) return 0.0;
            return share(std::fabs(std::remainder(a - b, 360.0)), (rel + noise * s / m) * 180.0 / std::numbers::pi);
        }
    }
    return never;
}

// The lines of a text (a last line without its newline counts).
std::vector<std::string> split_lines(const std::string& t) {
    std::vector<std::string> l;
    std::size_t p = 0;
    while (p < t.size()) {
        std::size_t e = t.find('\n', p);
        if (e == std::string::npos) e = t.size();
        l.push_back(t.substr(p, e - p));
        p = e + 1;
    }
    return l;
}

// The disagreements of a produced file with its expected text, at most
// five, each naming the file, line and word.
std::vector<std::string> differences(const std::string& name, const std::string& got_text,
                                     const std::string& want_text, Source source = Source::Kernels) {
    const std::vector<std::string> got = split_lines(mask(got_text)), want = split_lines(want_text);
    if (got.size() != want.size())
        return {name + ": " + std::to_string(got.size()) + " lines, expected " + std::to_string(want.size())};
    const Layout lay = layout(want, name, source);
    std::vector<std::string> out;
    for (std::size_t n = 0; n < want.size() && out.size() < 5; ++n) {
        const auto g = words(got[n]);
        const auto& l = lay.lines[n];
        const std::string where =
            name + " line " + std::to_string(n + 1) + ":\n  got  [" + got[n] + "]\n  want [" + want[n] + "]";
        if (g.size() != l.w.size()) {
            out.push_back(where);
            continue;
        }
        for (std::size_t k = 0; k < l.w.size(); ++k)
            if (g[k].end != l.w[k].end || g[k].number != l.w[k].number || used(l, k, g[k]) > 1.0) {
                out.push_back(where + "\n  word " + std::to_string(k + 1));
                break;
            }
    }
    return out;
}

void compare(const std::string& name, const std::string& got_text, const std::string& want_text,
             Source source = Source::Kernels) {
    for (const auto& d : differences(name, got_text, want_text, source)) ADD_FAILURE() << d;
}

// The comparison itself, on copies of expected files with one line changed:
// a real change of a result fails, rounding noise of other processors
// passes (the "pass" cases are outputs seen under other kernel families).
class ExamplesComparison : public TempDirTest {};

TEST_F(ExamplesComparison, FailsOnRealChangesAndPassesRoundingNoise) {
    struct Case {
        const char* file;  // below examples/
        int line;
        const char* from;
        const char* to;  // of the same width
        bool passes;
        const char* what;
    };
    const Case cases[] = {
        {"box/expected/box.1", 1, "4.058479E-01", "4.059479E-01", false, "fourth digit of A(1,1)"},
        {"box/expected/box.1", 5, "-2.744287E-02", " 2.744287E-02", false, "sign of A(1,5)"},
        {"box/expected/box.1", 1, "     1  4.05", "     2  4.05", false, "an index"},
        {"box/expected/box.2", 1, "3.233926E-01", "3.234926E-01", false, "fourth digit of an imaginary part"},
        {"box/expected/box.2", 1, "8.975621E+01", "8.985621E+01", false, "a phase by 0.1 degree"},
        {"box/expected/box.hst", 15, "2.000000E+00", "2.001000E+00", false, "fourth digit of C(3,3)"},
        {"boxcsf/expected/box.9", 1, " 5.020695E-02  1", "-5.020695E-02  1", false, "sign of a real part"},
        {"boxcsf/expected/box.9", 12, "1.744948E+00 -2", "1.745948E+00 -2", false, "fourth digit of a modulus"},
        {"boxcsf/expected/box.out", 113, "     0", "   180", false, "sign of a drift force"},
        {"boxcsf/expected/box.out", 33, "2.0000", "2.0010", false, "fourth digit of C(3,3) in the report"},
        {"boxcsf/expected/box.out", 26, "80", "81", false, "a count in the report"},
        {"hobox/expected/hobox.out", 311, "6.67843E-01", "6.67943E-01", false, "fourth digit of a motion"},
        {"hobox/expected/hobox.out", 311, "-90", "-92", false, "a phase by 2 degrees"},
        {"box/expected/box.1", 22, "3.218605E-04", "3.250791E-04", false, "B(4,4) at 4 s by 1 %"},
        {"box/expected/box.out", 81, "3.218603E-04", "3.250789E-04", false, "B(4,4) at 4 s by 1 % in the report"},
        {"box/expected/box.1", 73, "1.147838E-04", "1.205230E-04", false, "B(1,1) at 8 s by 5 %"},
        {"box/expected/box.1", 65, "3.713052E-05", "4.084357E-05", false, "B(5,5) at 6 s by 10 %"},
        {"hemisphere_irr0/expected/hemiq.2", 359, "3.982692E-04", "4.022519E-04", false, "pitch moment by 1 %"},
        {"hemisphere_irr0/expected/hemiq.2", 359, "1.280609E+02", "1.290609E+02", false, "its phase by 1 degree"},
        {"boxcsf/expected/box.8", 13, "1.166094E-04", "1.282703E-04", false, "surge drift at 3 s by 10 %"},
        {"boxcsf/expected/box.9c", 37, "1.147827E-04", "1.320001E-04", false, "surge drift at 3 s by 15 %"},
        {"hoboxmodel/expected/boxm.9c", 5, "1.150505E-01", "1.151505E-01", false,
         "fourth digit of a drift force of a geometry from model files"},
        {"boxcsf/expected/box.9", 12, "1.744948E+00 -2.102388E-07  1.744948E+00 -6.402843E-09",
         "1.744949E+00  2.148317E-07  1.744949E+00  3.958121E-09", true, "noise imaginary part of a real force"},
        {"boxcsf/expected/box.9", 38, "3.734175E-09  1.692191E+02 -3.668266E-09  6.984919E-10",
         "1.652035E-07 -1.798234E+02 -1.652027E-07 -5.093170E-10", true, "a force that is noise, all four words"},
        {"hobox/expected/hobox.out", 316, "5.33952E-02           -180", "5.33951E-02            180", true,
         "-180 and 180 degrees"},
        {"hobox/expected/hobox.out", 311, "-90", "-89", true, "a whole-number phase rounded the other way"},
        {"boxcsf/expected/box.out", 66, "4.67608E-07            108", "1.82327E-07            152", true,
         "the phase of a noise value"},
        {"hoboxmodel/expected/boxm.9c", 4, "3.552510E-07  0.000000E+00  3.552510E-07",
         "4.619387E-06  1.800000E+02 -4.619387E-06", true, "a roll drift that is noise, of a geometry from model files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " line " + std::to_string(c.line) + ": " + c.what);
        const std::string want = read_file(source_path(std::string("examples/") + c.file));
        std::vector<std::string> lines = split_lines(want);
        ASSERT_LE(c.line, static_cast<int>(lines.size()));
        std::string& l = lines[static_cast<std::size_t>(c.line - 1)];
        const std::size_t at = l.find(c.from);
        ASSERT_NE(at, std::string::npos) << l;
        ASSERT_EQ(std::string(c.from).size(), std::string(c.to).size());
        l.replace(at, std::string(c.from).size(), c.to);
        std::string got;
        for (const auto& x : lines) got += x + "\n";
        const Source source = example_source(std::string(c.file).substr(0, std::string(c.file).find('/')));
        EXPECT_TRUE(differences(c.file, want, want, source).empty());
        EXPECT_EQ(differences(c.file, got, want, source).empty(), c.passes) << l;
    }
}

// Box and hemisphere models of the geometry kernel, run through the low-order
// method on the panels the kernel exports for them (the geometry files name
// the model, IGDEF = 2): their numeric outputs are those of the flat-panel
// examples.  The quarter model with ISX = ISY = 0 exports its mirror images
// as well and gives the whole box.  With the control surface of boxcsf as
// kernel surfaces too (ICDEF = 2, the corners of its flat patches), the
// FORCE stage loads the kernel again, reads the surface through it and
// releases both.
class KernelModels : public TempDirTest {};

TEST_F(KernelModels, GiveTheResultsOfTheFlatPanelExamples) {
    const std::string box =
        "ZUZOVOZA MODEL 1\nUNITS m\n"
        "QUAD bottom -1 -0.5 -0.5  -1 0.5 -0.5  1 0.5 -0.5  1 -0.5 -0.5  div=4x8\n"
        "QUAD endp   -1 0.5 0  1 0.5 0  1 0.5 -0.5  -1 0.5 -0.5  div=8x2\n"
        "QUAD endm   1 -0.5 0  -1 -0.5 0  -1 -0.5 -0.5  1 -0.5 -0.5  div=8x2\n"
        "QUAD sidep  1 0.5 0  1 -0.5 0  1 -0.5 -0.5  1 0.5 -0.5  div=4x2\n"
        "QUAD sidem  -1 -0.5 0  -1 0.5 0  -1 0.5 -0.5  -1 -0.5 -0.5  div=4x2\n"
        "LIST Hull bottom endp endm sidep sidem\n";
    const std::string quarter =
        "ZUZOVOZA MODEL 1\nUNITS m\nSYMMETRY 1 1\nVAR T 0.5 0.1 2.0\n"
        "QUAD bottom 0 0 -$T  0 0.5 -$T  1 0.5 -$T  1 0 -$T  div=2x4\n"
        "QUAD side   1 0 -$T  1 0.5 -$T  1 0.5 0  1 0 0  div=2x2\n"
        "QUAD end    0 0.5 -$T  0 0.5 0  1 0.5 0  1 0.5 -$T  div=2x4\n"
        "LIST Hull bottom side end\n";
    // The zone's own front side (north x east) faces the centre.
    const std::string hemi = "ZUZOVOZA MODEL 1\nSPHERE hull 0 0 0 1 -90 0 0 360 div=4x16 orient=1\n";
    // The control surface 4 x 3 x 1.5 with its lid round the body; each
    // surface's front side faces away from the body.
    const std::string csf =
        "ZUZOVOZA MODEL 1\nUNITS m\n"
        "QUAD c1 2 -1.5 0  2 -1.5 -1.5  2 1.5 -1.5  2 1.5 0\n"
        "QUAD c2 2 1.5 0  2 1.5 -1.5  -2 1.5 -1.5  -2 1.5 0\n"
        "QUAD c3 -2 1.5 0  -2 1.5 -1.5  -2 -1.5 -1.5  -2 -1.5 0\n"
        "QUAD c4 -2 -1.5 0  -2 -1.5 -1.5  2 -1.5 -1.5  2 -1.5 0\n"
        "QUAD c5 -2 -1.5 -1.5  -2 1.5 -1.5  2 1.5 -1.5  2 -1.5 -1.5\n"
        "QUAD c6 2 1.5 0  1 0.5 0  1 -0.5 0  2 -1.5 0\n"
        "QUAD c7 -2 1.5 0  -1 0.5 0  1 0.5 0  2 1.5 0\n"
        "QUAD c8 -2 -1.5 0  -1 -0.5 0  -1 0.5 0  -2 1.5 0\n"
        "QUAD c9 2 -1.5 0  1 -0.5 0  -1 -0.5 0  -2 -1.5 0\n";
    struct Case {
        const char* example;
        const char* run;  // base name of the run's files
        std::string model, isxy, list, csfmodel;
        std::vector<const char*> outputs;
    };
    const std::vector<const char*> opt14 = {".1", ".2", ".3", ".4", ".hst"};
    const Case cases[] = {
        {"box", "box", box, "0 0", "Hull", "", opt14},
        {"boxquarter", "boxq", quarter, "1 1", "Hull", "", opt14},
        {"box", "box", quarter, "0 0", "Hull", "", opt14},
        {"hemisphere", "hemi", hemi, "0 0", "DEFAULT", "", opt14},
        {"boxcsf", "box", box, "0 0", "Hull", csf, {".4", ".8", ".9", ".9c", ".hst"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.example + std::string(" from ") + c.model.substr(c.model.find('\n', 20) + 1, 30));
        fs::path dir = fs::current_path() / "k";
        dir += std::to_string(&c - cases);
        fs::create_directory(dir);
        copy_example(c.example, dir);
        const std::string run = c.run;
        write_file((dir / (run + ".zmd")).string(), c.model);
        write_file((dir / (run + ".gdf")).string(), "Kernel model\n1.0 9.80665\n" + c.isxy + "\n0 2\n3\n" + run +
                                                         ".zmd\n" + c.list + "\n1 0 0\n");
        if (!c.csfmodel.empty()) {
            write_file((dir / "csf.zmd").string(), c.csfmodel);
            write_file((dir / (run + ".csf")).string(),
                       "Kernel control surface\n1\n0 0\n0 2 0.5\n3\ncsf.zmd\nDEFAULT\n1 0 0\n");
        }
        std::string screen;
        ASSERT_EQ(run_program(dir, screen), 0) << screen;
        EXPECT_TRUE(fs::exists(dir / (run + "_ms2.gdf")));
        const fs::path expected = source_path(std::string("examples/") + c.example + "/expected");
        for (const char* ext : c.outputs)
            compare(run + ext, read_file((dir / (run + ext)).string()), read_file((expected / (run + ext)).string()),
                    Source::Geometry);
        const std::string log = read_file((dir / "rgklog.txt").string());
        EXPECT_NE(log.find(", err = 0\n"), std::string::npos) << log;
        EXPECT_NE(log.find("\nExecuting RGKDONE at "), std::string::npos) << log;
        if (!c.csfmodel.empty()) {
            EXPECT_NE(log.find("Exiting RGKINITCSF at "), std::string::npos) << log;
            EXPECT_LT(log.find("\nExecuting RGKDONECSF at "), log.find("\nExecuting RGKDONE at ")) << log;
        }
    }
}

class ExampleRun : public TempDirTest {
protected:
    // The outputs of a run of example EX made in DIR against its expected
    // files: every text output has one, and each agrees.
    static void expect_expected_outputs(const std::string& ex, const fs::path& dir);
};

void ExampleRun::expect_expected_outputs(const std::string& ex, const fs::path& dir) {
    const fs::path expected = source_path("examples/" + ex + "/expected");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(expected)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_GE(names.size(), 10u);
    const auto in = example_inputs(ex);
    const Source source = example_source(ex);
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string f = e.path().filename().string();
        if (std::find(in.begin(), in.end(), f) != in.end() || f.ends_with(".p2f")) continue;
        EXPECT_TRUE(std::binary_search(names.begin(), names.end(), f)) << f << " has no expected file";
    }
    for (const auto& f : names) {
        SCOPED_TRACE(f);
        ASSERT_TRUE(fs::exists(dir / f)) << f << " not written";
        compare(ex + "/" + f, read_file((dir / f).string()), read_file((expected / f).string()), source);
    }
}

class Examples : public ExampleRun, public ::testing::WithParamInterface<const char*> {};

TEST_P(Examples, RunMatchesExpectedOutputs) {
    const std::string ex = GetParam();
    copy_example(ex);
    std::string screen;
    ASSERT_EQ(run_program(".", screen), 0) << screen;
    expect_expected_outputs(ex, ".");
}

INSTANTIATE_TEST_SUITE_P(Each, Examples,
                         ::testing::Values("box", "boxquarter", "twoboxes", "hemisphere", "hemisphere_irr0",
                                           "hemisphere_irr3", "hemicsf", "boxcsf", "hobox",
                                           "hoboxbs", "hohemi", "hohemideep", "hohemi_irr3", "hoboxmodel", "wavemaker"));

// Keys of the configuration that give the B-spline orders or quadrature
// orders of every patch remove those groups from the spline control file:
// hobox with its orders (3, 3 and 4) given so and the groups taken out of
// its .spl file (notes and blank lines after the last patch kept) gives the
// example's results.
class SplineKeys : public TempDirTest {};

TEST_F(SplineKeys, GiveTheResultsOfTheGroupsTheyRemove) {
    const char* counts[] = {"2 4", "4 1", "4 1", "2 1", "2 1"};
    struct Case {
        const char* what;
        const char* keys;
        const char* groups;  // the groups of each patch after its counts
    };
    const Case cases[] = {
        {"IQUADI", "IQUADI=4\n", "3 3  KU KV\n3 3  IQUO IQVO\n"},
        {"KSPLIN, IQUADO and IQUADI", "KSPLIN=3\nIQUADO=3\nIQUADI=4\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string sub = std::to_string(&c - cases);
        sub.insert(0, 1, 's');
        const fs::path dir = fs::current_path() / sub;
        fs::create_directory(dir);
        copy_example("hobox", dir);
        const std::string cfg = (dir / "hobox.cfg").string();
        write_file(cfg, read_file(cfg) + c.keys);
        std::string spl = "Box, spline panels of about 0.5\n";
        for (const char* nu : counts) spl += std::string(nu) + "  NU NV\n" + c.groups;
        write_file((dir / "hobox.spl").string(), spl + "\n  \nend of the spline data\n\n");
        std::string screen;
        ASSERT_EQ(run_program(dir, screen), 0) << screen;
        const fs::path expected = source_path("examples/hobox/expected");
        for (const char* ext : {".1", ".2", ".3", ".4", ".hst"}) {
            const std::string f = std::string("hobox") + ext;
            compare(f, read_file((dir / f).string()), read_file((expected / f).string()));
        }
    }
}

// Configuration keys that leave the box's results as they are: IALTFRC 0
// (one force control file per body, here the box's data in a body file),
// IQUAD given with the .pot switches line kept whole (agreeing with it),
// MAXMIT above 30 (taken as 30, with a warning) and XBODY of a
// body the run does not have with the depth line holding the position of
// body 1 (not used, with a warning).
TEST_F(ExampleRun, KeysThatKeepTheBoxResults) {
    struct Case {
        const char* what;
        const char* keys;
        std::vector<std::pair<const char*, const char*>> files;
        const char* warning;
    };
    const Case cases[] = {
        {"IALTFRC 0", "IALTFRC=0\n",
         {{"box.frc", "Box per body\n 1  1  1  1  0  0  0  0  0\n 1025.\n body1.frc\n 0\n 0\n"},
          {"body1.frc", "Body 1\n 1 1 1 1 0 0 0 0 0\n -0.25\n 0.35 0. 0.  0. 0.50 0.  0. 0. 0.50\n"}},
         ""},
        {"IQUAD with the switches line kept whole", "IQUAD=0\n", {}, ""},
        {"MAXMIT 31", "MAXMIT=31\n", {},
         " WARNING: keyword MAXMIT in line 6 of configuration file box.cfg: 31 passes of the angular integration "
         "taken as 30"},
        {"XBODY of a third body", "XBODY(3)=5 5 0 0\n", {},
         " WARNING: keyword XBODY(3) in line 6 of configuration file box.cfg not used: the run has 1 body; an XBODY "
         "line still leaves the body position out of the depth line of POT file box.pot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string sub = std::to_string(&c - cases);
        sub.insert(0, 1, 'k');
        const fs::path dir = fs::current_path() / sub;
        fs::create_directory(dir);
        copy_example("box", dir);
        const std::string cfg = (dir / "box.cfg").string();
        write_file(cfg, read_file(cfg) + c.keys);
        for (const auto& [name, text] : c.files) write_file((dir / name).string(), text);
        std::string screen;
        ASSERT_EQ(run_program(dir, screen), 0) << screen;
        EXPECT_NE(screen.find(c.warning), std::string::npos) << screen;
        const fs::path expected = source_path("examples/box/expected");
        for (const char* ext : {".1", ".2", ".3", ".4"}) {
            const std::string f = std::string("box") + ext;
            compare(f, read_file((dir / f).string()), read_file((expected / f).string()));
        }
    }
}

// The box with its sides raised to z = 0.25 (no deck), sunk 0.05 and
// pitched 3 degrees by waterline trimming: the run completes and writes the
// FORCE results, with the volume of the pitched section below the free
// surface times the beam, 2 x (0.5 + 0.05 / cos 3 deg) x 1.
TEST_F(ExampleRun, TrimmedBoxWithFreeboard) {
    copy_example("box");
    PanelSet box = box_panels(2, 1, 0.75, 0.25);
    for (auto& q : box)
        for (auto& v : q) v[2] += 0.25;
    write_file("box.gdf", gdf_text(box));
    write_file("box.cfg", read_file("box.cfg") + "ITRIMWL=1\nXTRIM=-0.05 3 0\n");
    std::string screen;
    ASSERT_EQ(run_program(".", screen), 0) << screen;
    EXPECT_TRUE(fs::exists("box.p2f"));
    for (const char* f : {"box.1", "box.2", "box.3", "box.4", "box.hst"})
        EXPECT_GT(read_lines(f).size(), 5u) << f;
    const std::string out = read_file("box.out");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(Volumes \(VOLX,VOLY,VOLZ\): +(\S+) +(\S+) +(\S+))"))) << out;
    const double v = 1.0 + 0.1 / std::cos(3.0 * std::numbers::pi / 180.0);
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(std::stod(m[k].str()), v, 2e-5) << m[0];
    EXPECT_EQ(read_file("errorp.log").find(" Warning:"), std::string::npos) << read_file("errorp.log");
}

// Editors put a UTF-8 byte-order mark before the first line of a file: with
// one before any input file of an example (each in turn), the run reads the
// file as without it and gives the expected outputs, logs and echoes of the
// inputs included (the configuration that asks for the higher-order method
// is read, not left to its defaults).
class ByteOrderMark : public ExampleRun {};

TEST_F(ByteOrderMark, BeforeAnyInputFileIsSkipped) {
    const std::pair<const char*, const char*> cases[] = {
        {"hobox", "fnames.zrv"},  {"hobox", "hobox.cfg"},     {"hobox", "hobox.pot"},
        {"hobox", "hobox.gdf"},   {"hobox", "hobox.spl"},     {"hobox", "hobox.frc"},
        {"boxcsf", "box.csf"},    {"hoboxmodel", "hull.zmd"}, {"hoboxmodel", "csf.zmd"},
        {"hoboxmodel", "boxm.csf"},
    };
    int n = 0;
    for (const auto& [ex, file] : cases) {
        SCOPED_TRACE(std::string(ex) + "/" + file);
        const fs::path dir = fs::current_path() / ("b" + std::to_string(++n));
        fs::create_directory(dir);
        copy_example(ex, dir);
        const std::string path = (dir / file).string();
        ASSERT_TRUE(fs::exists(path));
        write_file(path, "\xEF\xBB\xBF" + read_file(path));
        std::string screen;
        if (run_program(dir, screen) != 0) {
            ADD_FAILURE() << "the run failed:\n" << screen;
            continue;
        }
        expect_expected_outputs(ex, dir);
    }
}

}  // namespace
}  // namespace zorva::test
