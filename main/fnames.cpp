#include "main/fnames.hpp"

#include <map>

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

namespace {
struct Init {
    Init() { reset(); }
} init;
}  // namespace

}  // namespace zorva::fnames
