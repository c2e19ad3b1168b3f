/*
 * Holds the run's file-name globals and a record of which list file gave each name, and decides
 * whether a path carries an extension of the outputs that a run puts in place of earlier ones.
 * reset empties every name and the record and leaves GDFNAME one entry long. A static object calls
 * reset at load. LISTED keeps the latest list file noted for each name.
 */
#include "main/fnames.hpp"

#include <algorithm>
#include <cctype>
#include <map>

#include "main/runparams.hpp"

namespace zorva::fnames {

std::string FILECFG, FILEPOT, FILEP2F, FILEFRC, FILEOUT, FILEHST;
Arr1<std::string> GDFNAME;
std::vector<NamedInput> FRCINPUTS;
// The names the list file gave, and the list file.
std::map<std::string, std::string, std::less<>> LISTED;

void reset() {
    FILECFG.clear();
    FILEPOT.clear();
    FILEP2F.clear();
    FILEFRC.clear();
    FILEOUT.clear();
    FILEHST.clear();
    GDFNAME.allocate(1);
    LISTED.clear();
    FRCINPUTS.clear();
}

void note_listed(std::string_view name, std::string_view list) { LISTED[std::string(name)] = std::string(list); }

std::string listed_in(std::string_view name) {
    const auto it = LISTED.find(name);
    return it == LISTED.end() ? std::string() : it->second;
}

bool OUTPUTNAME(std::string_view NAME) {
    // With no "/", find_last_of gives npos and npos + 1 wraps to 0, so the whole name is used.
    const std::string_view file = NAME.substr(NAME.find_last_of('/') + 1);
    auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    };
    // A name ends with the extension as typed, or holds it from its first
    // "." on as FNAMEXT writes it over a longer one (run.alt.pot gives
    // run.out.pot).
    const std::size_t dot = file.find('.');
    auto ends = [&](std::string_view tail) {
        // A file that is only the tail, or that starts with its first ".", never matches. Example:
        // "run.out.pot" matches ".out" by its text from the dot at 3.
        return (file.size() > tail.size() && same(file.substr(file.size() - tail.size()), tail)) ||
               (dot != std::string_view::npos && dot > 0 && file.size() - dot >= tail.size() &&
                same(file.substr(dot, tail.size()), tail));
    };
    // Entries 3, 9, 12 and 14 are .p2f, .out, .bpo and .hst.
    for (const std::size_t k : {3, 9, 12, 14})
        if (ends(EXTS[k])) return true;
    for (const std::string_view tail : {std::string_view(".pnl"), BESIDE(Beside::LowCsf), BESIDE(Beside::CsfDat)})
        if (ends(tail)) return true;
    // A table name such as "optn.5vx" contributes ".5vx". A table name without a "." adds nothing.
    for (const std::string& table : run::NUMNAME)
        if (const std::size_t dot = table.find('.'); dot != std::string::npos && ends(table.substr(dot))) return true;
    return false;
}

namespace {
struct Init {
    Init() { reset(); }
} init;
}  // namespace

}  // namespace zorva::fnames
