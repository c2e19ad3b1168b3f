// Whole runs of the program on edited copies of an example, and the numeric
// output files they write, read back by their keys.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zorva::test {

// A folder holding a copy of an example's input files, for one run of the
// program on a few edited lines.
class RunFolder {
public:
    // The folder `name` below the working directory, with the inputs of
    // examples/<example> copied into it.
    RunFolder(const std::string& name, const std::string& example);
    std::filesystem::path path(const std::string& file) const { return dir / file; }
    std::string text(const std::string& file) const;
    void write(const std::string& file, const std::string& text) const;
    void append(const std::string& file, const std::string& text) const;
    // Replaces the one line of FILE that starts (after blanks) with FROM by
    // TO; throws when no line or several lines do.
    void replace_line(const std::string& file, const std::string& from, const std::string& to) const;
    // Runs the program in the folder; its exit status, the screen in
    // `screen`.
    int run();

    std::filesystem::path dir;
    std::string screen;
};

// The rows of a numeric output file (.1 to .9c, .hst): the first `nkeys`
// numbers of each line (periods, headings, mode indices) as its key, the
// rest as its values.  A first line that is not all numbers (a heading) is
// skipped.
using NumericFile = std::map<std::vector<double>, std::vector<double>>;
NumericFile read_numeric(const std::filesystem::path& file, int nkeys);
// Every line of FILE that starts with a number, as its numbers up to the
// first word that is none.
std::vector<std::vector<double>> numeric_rows(const std::filesystem::path& file);
// The number of keys of a numeric output file, by its extension: 2 for
// .hst, 4 for the drift files .8, .9, .9c and the body pressures .5p, 3
// for the others.
int numeric_keys(const std::filesystem::path& file);

// The worst difference between the rows of WANT (times `factor`) and those
// of GOT with the same key, over the value columns COLS, relative to the
// largest |value| of those columns in WANT (times `factor`).  Only rows whose
// key passes KEEP count; a row that one file leaves out is taken as zero
// (infinity when no row is kept).
double worst_difference(const NumericFile& got, const NumericFile& want, const std::vector<int>& cols,
                        const std::function<bool(const std::vector<double>&)>& keep = {}, double factor = 1.0);

// The worst difference of two runs' numeric output file FILE over every
// quantity it holds (added mass and damping each on its own scale; complex
// values by their real and imaginary parts on the scale of the largest).
double worst_file_difference(const std::filesystem::path& got, const std::filesystem::path& want);

}  // namespace zorva::test
