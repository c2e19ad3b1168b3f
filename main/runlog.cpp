#include "main/runlog.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "common/channels.hpp"
#include "common/datetime.hpp"
#include "common/fmtwrite.hpp"
#include "common/messages.hpp"
#include "main/fnames.hpp"

namespace zorva {

void RUNSTAMP(std::string_view TEXT) {
    DATETIME(RUNDATE, RUNTIME);
    std::string line(TEXT);
    line += fmt::rjust(RUNDATE, 12);
    line += fmt::rjust(RUNTIME, 9);
    chan::write_line(IULOG, "");
    chan::write_line(IULOG, line);
    chan::flush(IULOG);
}

void LOGCOUNT(int& FLAG) {
    constexpr int MAXREC = 99999;
    if (chan::rewind(IUERR) != 0) return;
    std::string rec;
    int n = 0;
    while (n < MAXREC && chan::read_line(IUERR, rec) == 0) ++n;
    // A log that reached the limit is read on to its end without counting:
    // the next message must go after the last line, not into the middle.
    if (n >= MAXREC)
        while (chan::read_line(IUERR, rec) == 0) {
        }
    if (n >= 4) FLAG = 1;
}

namespace {
// Where the run's files are: the working folder, the folders of the names
// the list file gives and those of the run's names known so far.
std::vector<std::string> run_folders() {
    std::vector<std::string> v = {"."};
    auto add = [&v](const std::string& name) {
        if (name.empty()) return;
        const std::string f = chan::folder_of(name);
        if (std::find(v.begin(), v.end(), f) == v.end()) v.push_back(f);
    };
    int unit = chan::MAXUNIT;
    while (unit > 0 && chan::is_open(unit)) --unit;
    if (unit > 0 && chan::open(unit, fnames::RUNFILES[5], chan::Status::Old) == 0) {
        std::string name;
        int idot = 0, istat = 0;
        for (;;) {
            fnames::RDFNLINE(unit, name, idot, istat);
            if (istat != 0) break;
            add(name);
        }
        chan::close(unit);
    }
    for (const std::string* n : {&fnames::FILEPOT, &fnames::FILEP2F, &fnames::FILEFRC, &fnames::FILEOUT,
                                 &fnames::FILEHST})
        add(*n);
    return v;
}
}  // namespace

void WARNSTALE() {
    // The names are read from the folders: their control characters are
    // shown as \xNN, never sent to the screen as they are.
    const chan::KeptReading once;
    for (const std::string& file : chan::stale_temporaries(run_folders())) {
        std::string name, where;
        const std::string f = shown(file);
        if (chan::kept_of(file, name, &where) != 0)
            ERRMSG(" WARNING: " + f + " holds the new " + shown(name) +
                       " of a run whose outputs could not be put in place; it is the only copy of those results" +
                       shown(where),
                   0);
        else if (chan::backup_of(file, name) != 0)
            ERRMSG(" WARNING: " + f + " is the earlier " + shown(name) +
                       ", kept aside by a run that did not finish; it may be the only copy of those results",
                   0);
        else if (chan::leftover(file, &name) != 0)
            ERRMSG(" WARNING: " + f +
                       " is a temporary file left by a run that did not finish; it is not used and may be deleted: "
                       "it holds the same bytes as " +
                       shown(name),
                   0);
        else
            ERRMSG(" WARNING: " + f +
                       " is a temporary file that no list of kept results names; it is not used, and it may hold the "
                       "only copy of the new results of a run whose outputs could not be put in place",
                   0);
    }
}

void RECOVER() {
    // An entry is undone only for a name of the run's outputs: not one the
    // overwrite questions refuse (a log, an input by its extension), and
    // one of the names the run gives its outputs.
    std::string text;
    auto rule = [](const std::string& name) {
        if (std::string why = fnames::never_output(name); !why.empty()) return why;
        return fnames::OUTPUTNAME(name) ? std::string() : std::string("is none of the names the run gives its outputs");
    };
    for (const std::string& line : chan::recover_commits(rule)) text += (text.empty() ? "" : "\n") + line;
    if (!text.empty()) ERRMSG(text, 0);
}

}  // namespace zorva
