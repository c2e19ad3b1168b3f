/*
 * Builds throwaway run folders from copies of an example's inputs, edits their text files in
 * place, runs the program there, and compares numeric output files between runs. Every RunFolder
 * edit goes through text and write, so append and replace_line read and rewrite the whole file.
 * run hands the folder to run_program_in and keeps the screen output in the member. The comparison
 * side reads each output file into a map keyed by its leading numbers, taking the key count from
 * the file's extension. worst_file_difference reduces two such maps to one relative error through
 * worst_difference.
 */
#include "tests/support/runfolder.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "tests/support/testdir.hpp"

namespace zorva::test {

namespace fs = std::filesystem;

// dir is fixed from the working directory at construction, so a later change of directory does not
// move it; an existing folder is kept and its inputs overwritten.
RunFolder::RunFolder(const std::string& name, const std::string& example) : dir(fs::current_path() / name) {
    fs::create_directories(dir);
    copy_example(example, dir);
}

std::string RunFolder::text(const std::string& file) const {
    std::ifstream f(path(file), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void RunFolder::write(const std::string& file, const std::string& text) const {
    std::ofstream f(path(file), std::ios::binary);
    f << text;
}

// A missing file reads as empty, so appending to it writes just MORE.
void RunFolder::append(const std::string& file, const std::string& more) const { write(file, text(file) + more); }

void RunFolder::replace_line(const std::string& file, const std::string& from, const std::string& to) const {
    std::istringstream in(text(file));
    std::string out, line;
    int found = 0;
    while (std::getline(in, line)) {
        const std::size_t b = line.find_first_not_of(" \t");
        // Leading blanks and tabs are skipped before the prefix test, so "  abc 1" matches FROM
        // "abc"; an all-blank line never matches.
        if (b != std::string::npos && line.compare(b, from.size(), from) == 0) {
            ++found;
            out += to + "\n";
        } else {
            out += line + "\n";
        }
    }
    // Every line is counted before failing, so the message gives 0 or the exact number of
    // duplicates, and the file is left unwritten.
    if (found != 1)
        throw std::runtime_error(file + ": " + std::to_string(found) + " lines start with \"" + from + "\"");
    write(file, out);
}

int RunFolder::run() { return run_program_in(dir, screen); }

NumericFile read_numeric(const fs::path& file, int nkeys) {
    NumericFile rows;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ss(line);
        std::vector<double> v;
        std::string w;
        bool numbers = true;
        while (ss >> w) {
            char* end = nullptr;
            const double x = std::strtod(w.c_str(), &end);
            // A word counts only if strtod takes all of it: "1.5e2" passes, "1.5a" drops the line.
            if (end == w.c_str() || *end != '\0') {
                numbers = false;
                break;
            }
            v.push_back(x);
        }
        // Lines with no value beyond the key are dropped too; a repeated key keeps its last line.
        if (!numbers || static_cast<int>(v.size()) <= nkeys) continue;
        rows[std::vector<double>(v.begin(), v.begin() + nkeys)] = std::vector<double>(v.begin() + nkeys, v.end());
    }
    return rows;
}

std::vector<std::vector<double>> numeric_rows(const fs::path& file) {
    std::vector<std::vector<double>> rows;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::istringstream ss(line);
        std::vector<double> row;
        // Extraction stops at the first word that is not a number, keeping the numbers before it.
        for (double x; ss >> x;) row.push_back(x);
        if (!row.empty()) rows.push_back(row);
    }
    return rows;
}

int numeric_keys(const fs::path& file) {
    const std::string ext = file.extension().string();
    if (ext == ".hst") return 2;
    if (ext == ".8" || ext == ".9" || ext == ".9c" || ext == ".5p") return 4;
    return 3;
}

double worst_difference(const NumericFile& got, const NumericFile& want, const std::vector<int>& cols,
                        const std::function<bool(const std::vector<double>&)>& keep, double factor) {
    // A row that one file leaves out (a pair that symmetry makes zero) is
    // taken as zero.
    auto value = [&](const NumericFile& f, const std::vector<double>& key, int c, double s) {
        const auto r = f.find(key);
        return r == f.end() ? 0.0 : s * r->second.at(c);
    };
    std::vector<std::vector<double>> keys;
    // WANT's keys come first and GOT's only when WANT lacks them, so each kept key is visited
    // once.
    for (const auto* f : {&want, &got})
        for (const auto& [key, v] : *f)
            if ((!keep || keep(key)) && (f == &want || !want.contains(key))) keys.push_back(key);
    if (keys.empty()) return std::numeric_limits<double>::infinity();
    double scale = 0.0, worst = 0.0;
    for (const auto& key : keys)
        for (int c : cols) {
            const double w = value(want, key, c, factor);
            scale = std::max(scale, std::abs(w));
            // GOT is never multiplied by factor; only WANT is.
            worst = std::max(worst, std::abs(value(got, key, c, 1.0) - w));
        }
    // Example: WANT 10 and -4 against GOT 10.5 and -4 gives 0.5 / 10 = 0.05; when every WANT value
    // is zero the plain absolute difference is returned.
    return scale > 0.0 ? worst / scale : worst;
}

double worst_file_difference(const fs::path& got, const fs::path& want) {
    const int nk = numeric_keys(want);
    const NumericFile g = read_numeric(got, nk), w = read_numeric(want, nk);
    if (w.empty()) return std::numeric_limits<double>::infinity();
    // The value count is taken from WANT's first row.
    const std::size_t nv = w.begin()->second.size();
    if (nv == 4) return worst_difference(g, w, {2, 3});  // modulus, phase, real and imaginary parts
    double worst = 0.0;
    // Each column gets its own scale; the result is the largest of the per-column errors.
    for (std::size_t c = 0; c < nv; ++c) worst = std::max(worst, worst_difference(g, w, {static_cast<int>(c)}));
    return worst;
}

}  // namespace zorva::test
