#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "common/channels.hpp"
#include "common/fmtwrite.hpp"
#include "common/fnamext.hpp"
#include "common/freeread.hpp"
#include "common/messages.hpp"
#include "main/config.hpp"
#include "main/fnames.hpp"
#include "main/runparams.hpp"

namespace zorva::fnames {

namespace {

// Places of the extensions used here in the extension table.
constexpr int KGDF = 1, KPOT = 2, KP2F = 3, KFRC = 8, KCFG = 10;

// Damaged: the list holds a line too long for any name (its message is
// written).
enum class Found { Yes, No, NoFile, Damaged };

std::string trimmed(std::string_view s) {
    std::size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    std::size_t e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

bool same_ext(std::string_view tail, std::string_view ext) {
    if (tail.size() != ext.size()) return false;
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(tail[i])) != std::tolower(static_cast<unsigned char>(ext[i])))
            return false;
    return true;
}

// Search of the list file for a name with extension EXT, from the top.
Found search(int chan, bool listopen, std::string_view ext, std::string& var) {
    if (!listopen) return Found::NoFile;
    chan::rewind(chan);
    std::string name;
    int idot = 0, istat = 0;
    for (;;) {
        RDFNLINE(chan, name, idot, istat);
        if (istat == 1) return chan::line_too_long(chan) ? Found::Damaged : Found::No;
        if (idot > 0 && same_ext(std::string_view(name).substr(static_cast<std::size_t>(idot - 1)), ext)) {
            var = name;
            note_listed(name, chan::name(chan));
            return Found::Yes;
        }
    }
}

// NAME with "." folders and "FOLDER/.." pairs taken out and repeated "/"
// made one, as the system reads it: a FOLDER that is a symbolic link keeps
// its "..", which leads out of the folder the link leads to.  A name that
// ends with "/" keeps it; "" and "." stay as they are.
std::string normalised(const std::string& name) {
    namespace fs = std::filesystem;
    if (name.empty()) return name;
    const bool root = name.front() == '/';
    std::vector<std::string> parts;
    auto joined = [&] {
        std::string s = root ? "/" : "";
        for (std::size_t i = 0; i < parts.size(); ++i) s += (i == 0 ? "" : "/") + parts[i];
        return s;
    };
    for (std::size_t b = 0; b <= name.size();) {
        std::size_t e = name.find('/', b);
        if (e == std::string::npos) e = name.size();
        const std::string part = name.substr(b, e - b);
        b = e + 1;
        if (part.empty() || part == ".") continue;
        if (part == ".." && root && parts.empty()) continue;
        if (part == ".." && !parts.empty() && parts.back() != "..") {
            std::error_code ec;
            if (!fs::is_symlink(fs::symlink_status(joined(), ec))) {
                parts.pop_back();
                continue;
            }
        }
        parts.push_back(part);
    }
    std::string out = joined();
    if (out.empty()) return root ? "/" : ".";
    if (name.back() == '/' && out.back() != '/') out += '/';
    return out;
}

// A name typed at a prompt: blanks around it are dropped, and it is taken
// normalised.  "" when it is taken (ANSWER then holds the name), else why
// not: a name is one word of at most 20 characters, without a control
// character.
std::string typed(std::string& answer) {
    std::replace(answer.begin(), answer.end(), '\t', ' ');
    answer = trimmed(answer);
    for (std::size_t i = 0; i < answer.size(); ++i)
        if (control_at(std::string_view(answer).substr(i)) != 0) return "holds a control character";
    if (answer.find(' ') != std::string::npos) return "holds a blank";
    if (answer.size() > 20) return "is longer than the 20 characters of a file name";
    answer = normalised(answer);
    return {};
}

// Reads one typed name into ANSWER (see typed), after PROMPT, until one is
// taken; a name refused is named with the reason (its control characters
// shown as \xNN) and the prompt is written again.  Returns the keyboard's
// status (not 0: the input has ended).
int read_name(int kbd, int scr, std::string_view prompt, std::string& answer) {
    for (;;) {
        chan::write_text(scr, prompt);
        const int st = fread::read_line(kbd, answer);
        if (st != 0) return st;
        const std::string why = typed(answer);
        if (why.empty()) return 0;
        chan::write_line(scr, "");
        chan::write_line(scr, "     " + shown(answer) + " " + why + ";");
        chan::write_line(scr, why == "holds a control character"
                                  ? "     a file name holds no control character (shown here as \\x and its code)."
                                  : "     a file name is one word of at most 20 characters.");
    }
}

// Asks for a missing name.  Returns false (message written) when the
// keyboard input has ended.
bool ask(int kbd, int scr, std::string_view listname, std::string_view prompt, std::string& var) {
    std::string head = fmt::ljust(listname, 20);
    head.insert(0, 1, ' ');
    head += "file cannot be opened or is incomplete;";
    chan::write_line(scr, "");
    chan::write_line(scr, head);
    chan::write_line(scr, "");
    std::string answer;
    const int st = read_name(kbd, scr, fmt::rjust(prompt, 60), answer);
    chan::write_line(scr, "");
    if (st != 0) {
        ERRMSG(" Keyboard input ended without an answer to: " + trimmed(prompt), 0);
        return false;
    }
    var = answer;
    chan::write_line(scr, "");
    chan::write_line(scr, "");
    return true;
}

// A file of the run that no output may take, and what it is.
struct Taken {
    std::string name;
    std::string what;  // "an input file of this run (its geometry file)"
};

// NAME and FILE are one file: the same name, the same name once "./" and
// "a/.." are taken out, or (both existing) the same file under another
// spelling.
bool same_file(const std::string& name, const std::string& file) {
    namespace fs = std::filesystem;
    if (file.empty()) return false;
    if (name == file || fs::path(name).lexically_normal() == fs::path(file).lexically_normal()) return true;
    std::error_code ec;
    return fs::equivalent(name, file, ec);
}

// The file's own name of NAME: its part after the last "/".
std::string_view own_name(std::string_view name) {
    const std::size_t slash = name.find_last_of('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// Why NAME is a temporary name: the last extension of the file's name
// begins with ".zrvtmp" (the files a run writes before they take their own
// names, and its backups), or the name begins "zorva.zrvtmp" (the run's
// notes on its outputs and their work files).  "" when it is none.
std::string temporary(std::string_view name) {
    const std::string_view file = own_name(name);
    if (file.starts_with(chan::NOTESMARK))
        return "is a name of the run's notes on its outputs (one beginning " + std::string(chan::NOTESMARK) + ")";
    const std::size_t dot = file.find_last_of('.');
    if (dot != std::string_view::npos && file.substr(dot).starts_with(chan::TMPMARK))
        return "is a temporary name (one whose last extension begins with " + std::string(chan::TMPMARK) + ")";
    return {};
}

// Why no output may be written under NAME for the symbolic links met on
// the way to it: "" when none belongs to another user (chan::foreign_link).
std::string foreign_link(const std::string& name) {
    uid_t owner = 0;
    const std::string link = chan::foreign_link(name, owner);
    if (link.empty()) return {};
    const std::string of = " of another user (" + chan::user_name(owner) + ")";
    return (link == name ? "is a symbolic link" + of : "leads through " + link + ", a symbolic link" + of) +
           ": no output is written through another user's link";
}

// The names that no output of any run may take, whatever its inputs.
std::vector<Taken> run_files() {
    return {{std::string(RUNFILES[1]), "the run log"},
            {std::string(ERRLOGP), "the POTEN stage's log"},
            {std::string(ERRLOGF), "the FORCE stage's log"},
            {std::string(RUNFILES[4]), "the break file (a file of that name stops the POTEN stage)"},
            {std::string(RUNFILES[5]), "the list file of the run's file names"},
            {std::string(RUNFILES[6]), "a configuration file"},
            {std::string(RUNFILES[2]), "a work file of the geometry-model bodies"},
            {std::string(RUNFILES[3]), "a work file of the geometry-model bodies"},
            {std::string(RGKLOG), "the log of the geometry-model library"}};
}

// Why NAME may not take an output file: "" when it may, else what NAME is
// ("is a directory", "is the FORCE stage's log").  FILES: the inputs and
// the other outputs of the run.
std::string refused(const std::string& name, const std::vector<Taken>& files) {
    std::error_code ec;
    if (std::filesystem::is_directory(name, ec)) return "is a directory";
    if (own_name(name).empty()) return "ends with \"/\": it names no file";
    if (std::string why = foreign_link(name); !why.empty()) return why;
    if (std::string why = SPECIAL(name); !why.empty()) return why;
    if (std::string why = temporary(name); !why.empty()) return why;
    for (const Taken& t : run_files())
        if (same_file(name, t.name)) return "is " + t.what;
    for (const Taken& t : files)
        if (same_file(name, t.name)) return "is " + t.what;
    return never_output(name);
}

// The input files of the run as they are known, named by what each is:
// the configuration, the potential control file (or the run name), the
// geometry files and the companion files beside them that are there, the
// force control file and, with P2F, the .p2f file.
std::vector<Taken> inputs(bool p2f) {
    std::vector<Taken> files;
    auto add = [&](const std::string& name, const char* what) {
        if (!name.empty()) files.push_back({name, std::string("an input file of this run (") + what + ")"});
    };
    add(FILECFG, "its configuration file");
    add(FILEPOT, "its potential control file");
    const std::pair<std::string_view, const char*> companions[] = {{EXTS[5], "a file of extra modes"},
                                                                   {EXTS[7], "a spline control file"},
                                                                   {EXTS[11], "a body-point file"},
                                                                   {EXTS[13], "a control-surface file"}};
    for (int ib = 1; ib <= GDFNAME.extent(1); ++ib) {
        if (GDFNAME(ib).empty()) continue;
        add(GDFNAME(ib), "a geometry file");
        for (const auto& [ext, what] : companions) {
            std::string name;
            FNAMEXT(GDFNAME(ib), name, ext);
            if (chan::exists(name)) add(name, what);
        }
    }
    add(FILEFRC, "its force control file");
    for (const NamedInput& f : FRCINPUTS) add(f.name, f.what.c_str());
    if (p2f) add(FILEP2F, "its .p2f file");
    return files;
}

// The files of BODYFILES of the bodies named in GDFNAME.
void add_body_outputs(std::vector<Taken>& files) {
    for (int ib = 1; ib <= GDFNAME.extent(1); ++ib) {
        if (GDFNAME(ib).empty()) continue;
        for (const BodyFile& f : BODYFILES) {
            if (f.first && ib > 1) continue;
            std::string name;
            FNAMEXT(GDFNAME(ib), name, f.suffix);
            files.push_back({name, std::string(f.what)});
        }
    }
}

// The outputs of a FORCE stage whose report is REPORT, with REPORT the
// report itself.
void add_force_outputs(std::vector<Taken>& files, std::string_view report, bool with_report) {
    for (const OutputFile& f : FORCEFILES(report))
        if (with_report || f.kind != Output::Report)
            files.push_back({f.name, "another output of this run (" + std::string(output_kind(f.kind)) + ")"});
}

// Asks for another name for the output file.  Returns false (message
// written) when the keyboard input has ended.  A blank answer is no file
// name: it is asked for again.
bool ask_new_name(int kbd, int scr, std::string& name) {
    std::string answer;
    for (;;) {
        chan::write_line(scr, "");
        if (read_name(kbd, scr, " Enter new filename for output file:    ", answer) != 0) {
            chan::write_line(scr, "");
            ERRMSG(" Keyboard input ended; old output file not overwritten: " + name, 0);
            return false;
        }
        if (!answer.empty()) break;
    }
    name = answer;
    return true;
}

// The files named after the report REPORT (its .hst file and, unless they
// take the names of the table, its numeric files) that are there: those of
// an earlier run that the new ones would replace.
std::vector<std::string> earlier_named_after(const std::string& report) {
    std::vector<std::string> there;
    for (const OutputFile& f : FORCEFILES(report)) {
        if (f.kind != Output::Hst && (f.kind != Output::Numeric || cfg::NUMNAM == 1)) continue;
        std::error_code ec;
        if (f.name == report || !std::filesystem::exists(std::filesystem::symlink_status(f.name, ec))) continue;
        if (std::find(there.begin(), there.end(), f.name) == there.end()) there.push_back(f.name);
    }
    return there;
}

// Takes the output name NAME, holding its folder; true.
bool taken(const std::string& name) {
    chan::hold_folder(name);
    return true;
}

// Guards an output file that the run would create: while a file of that
// name exists, the user either agrees to overwrite it or gives another
// name.  The old file stays until the run writes its replacement (a run
// refused before then leaves it as it was).  A name that WHY refuses (what
// the name is, "" when it may take the output) is never offered for
// overwriting: the dialogue says why and asks for another name.  A new
// name typed for a report that is not there is refused too when files
// named after it are there (AFTER: the report's files that are there):
// they are an earlier run's, which only the answer Y to the question on
// their report replaces.  Returns false (message written) when the
// keyboard input has ended: the old file is then left alone.  The folder
// of the name taken is held from then on: the output, and the files named
// after it, are written only in that folder (chan::hold_folder).
bool check_old(int kbd, int scr, std::string& name, const std::function<std::string(const std::string&)>& why,
               const std::function<std::vector<std::string>(const std::string&)>& after = {}) {
    for (bool asked = false;; asked = true) {
        if (const std::string what = why(name); !what.empty()) {
            chan::write_line(scr, "");
            chan::write_line(scr, "     " + name + " " + what + ";");
            chan::write_line(scr, "     it cannot take the output.");
            if (!ask_new_name(kbd, scr, name)) return false;
            continue;
        }
        if (!chan::exists(name)) {
            const std::vector<std::string> earlier = asked && after ? after(name) : std::vector<std::string>();
            if (earlier.empty()) return taken(name);
            std::string text = name + " would replace files of an earlier run with the files named after it (its name "
                                      "up to the first dot, and their own extensions):";
            for (std::size_t i = 0; i < earlier.size(); ++i)
                text += " " + earlier[i] + (i + 1 < earlier.size() ? "," : ";");
            chan::write_line(scr, "");
            // Written in lines of at most 78 columns, broken at blanks.
            while (!text.empty()) {
                std::size_t cut = text.size();
                if (5 + cut > 78) {
                    cut = text.rfind(' ', 73);
                    if (cut == std::string::npos || cut == 0) cut = std::min(text.find(' '), text.size());
                }
                chan::write_line(scr, "     " + text.substr(0, cut));
                text.erase(0, std::min(cut + 1, text.size()));
            }
            chan::write_line(scr, "     it cannot take the output.");
            if (!ask_new_name(kbd, scr, name)) return false;
            continue;
        }
        chan::write_line(scr, "");
        chan::write_line(scr, "     WARNING!");
        chan::write_line(scr, "");
        chan::write_line(scr, "     An old output file exists with the specified filename " + name);
        chan::write_line(scr, "     Options: overwrite old file or rename new file:");
        chan::write_line(scr, "");
        chan::write_text(scr, "     Overwrite old file?  (Y/N) :");
        std::string answer;
        if (fread::read_line(kbd, answer) != 0) {
            chan::write_line(scr, "");
            ERRMSG(" Keyboard input ended; old output file not overwritten: " + name, 0);
            return false;
        }
        if (!answer.empty() && (answer[0] == 'Y' || answer[0] == 'y')) return taken(name);
        if (!ask_new_name(kbd, scr, name)) return false;
    }
}

}  // namespace

std::string never_output(std::string_view NAME) {
    const std::string_view file = own_name(NAME);
    for (const Taken& t : run_files())
        if (file == t.name) return "is " + t.what;
    if (std::string why = temporary(file); !why.empty()) return why;
    // An input by its extension: the file's own name from its first "."
    // on is that of a geometry, potential control, spline control, force
    // control, configuration, body-point or control-surface file, as the
    // list file knows them.  A file written beside a geometry file keeps
    // its suffix ("box_low.gdf").
    const std::size_t dot = file.find('.');
    if (dot == std::string_view::npos) return {};
    const std::string_view ext = file.substr(dot);
    for (const BodyFile& f : BODYFILES)
        if (const std::size_t d = f.suffix.find('.'); d != std::string_view::npos && d <= dot &&
                                                       same_ext(ext, f.suffix.substr(d)) &&
                                                       same_ext(file.substr(dot - d, d), f.suffix.substr(0, d)))
            return {};
    for (const int k : {1, 2, 7, 8, 10, 11, 13})
        if (same_ext(ext, EXTS[static_cast<std::size_t>(k)]))
            return "is an input by its extension (" + std::string(ext) + ")";
    return {};
}

void RDFNLINE(int CHAN, std::string& NAME, int& IDOT, int& ISTAT) {
    IDOT = 0;
    ISTAT = 0;
    std::string line;
    if (fread::read_line(CHAN, line) != 0) {
        NAME.clear();
        ISTAT = 1;
        return;
    }
    LJUST20(line);
    NAME = line;
    if (NAME.empty()) {
        ISTAT = 1;
        return;
    }
    std::size_t d = NAME.find('.');
    IDOT = d == std::string::npos ? 0 : static_cast<int>(d) + 1;
}

std::string NUMFILENAME(std::string_view REPORT, std::string_view TABLE) {
    // The report's name up to the first "." (or blank) of its file's own name.
    std::string root(REPORT);
    const std::size_t file = root.find_last_of('/');
    root = root.substr(0, root.find_first_of(". ", file == std::string::npos ? 0 : file + 1));
    std::string ext(TABLE.substr(std::min(TABLE.find('.'), TABLE.size())));
    ext = ext.substr(0, 4);
    std::string out;
    FNAMEXT(root, out, ext);
    if (out.size() > 20) out.resize(20);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

void REPORTNAMES(std::string& OUT, std::string& HST) {
    FNAMEXT(FILEPOT, OUT, EXTS[9]);
    HST = HSTNAME(OUT);
}

std::string HSTNAME(std::string_view REPORT) {
    std::string hst;
    FNAMEXT(std::string(REPORT), hst, EXTS[14]);
    return hst;
}

std::string_view output_kind(Output kind) {
    switch (kind) {
    case Output::Report: return "the report";
    case Output::Hst: return "the .hst file";
    case Output::Numeric: return "a numeric output file";
    case Output::Panels: return "a panel listing";
    case Output::Points: return "a body-point listing";
    }
    return {};
}

std::string NUMFILE(std::string_view REPORT, int E) {
    const std::string& table = run::NUMNAME[static_cast<std::size_t>(E)];
    return cfg::NUMNAM == 1 ? table : NUMFILENAME(REPORT, table);
}

std::string LISTNAME(Output kind, int IB) {
    std::string name;
    FNAMEXT(GDFNAME(IB), name, kind == Output::Panels ? ".pnl" : EXTS[12]);
    if (kind == Output::Panels && name.size() > 20) name.resize(20);
    return name;
}

std::vector<OutputFile> FORCEFILES(std::string_view REPORT, const std::function<bool(Output, int)>& WRITTEN) {
    auto written = [&](Output kind, int n) { return !WRITTEN || WRITTEN(kind, n); };
    std::vector<OutputFile> out = {{Output::Report, 0, std::string(REPORT)}, {Output::Hst, 0, HSTNAME(REPORT)}};
    for (int e = 1; e <= run::NNUM; ++e)
        if (e != 15 && written(Output::Numeric, e)) out.push_back({Output::Numeric, e, NUMFILE(REPORT, e)});
    for (int ib = 1; ib <= GDFNAME.extent(1); ++ib) {
        if (GDFNAME(ib).empty()) continue;
        for (Output kind : {Output::Panels, Output::Points})
            if (written(kind, ib)) out.push_back({kind, ib, LISTNAME(kind, ib)});
    }
    return out;
}

std::string SPECIAL(const std::string& NAME) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::status(NAME, ec);
    if (fs::is_character_file(st) || fs::is_block_file(st)) return "is a device";
    if (fs::is_fifo(st)) return "is a FIFO (a named pipe)";
    if (fs::is_socket(st)) return "is a socket";
    return {};
}

std::string REFUSED(const std::string& NAME, int MODE) {
    std::vector<Taken> files = inputs(MODE == 1);
    add_body_outputs(files);
    if (MODE == 0) {
        // No output of the FORCE stage, under the names it gives them
        // unless the user renames its report, may take the .p2f file.
        std::string report, hst;
        REPORTNAMES(report, hst);
        add_force_outputs(files, report, true);
        return refused(NAME, files);
    }
    // Neither the report nor the .hst file named after it may take an input
    // of the run, another of its outputs or a name that no output may take.
    const std::vector<Taken> in = files;
    add_force_outputs(files, NAME, false);
    std::string what = refused(NAME, files);
    const std::string hst = HSTNAME(NAME);
    // The files named after the report take its name up to the first "."
    // of the file's own name: with nothing there they would be hidden.
    if (what.empty() && own_name(NAME).starts_with('.'))
        what = "would give the files named after it hidden names such as " + hst;
    if (what.empty() && hst != NAME) {
        const std::string h = refused(hst, in);
        if (!h.empty()) what = "would give the .hst file the name " + hst + ", which " + h;
    }
    return what;
}

void P2FAGAIN(int KEYBOARD, int SCREEN, int& IERR) {
    IERR = 0;
    if (std::none_of(FRCINPUTS.begin(), FRCINPUTS.end(),
                     [](const NamedInput& f) { return same_file(FILEP2F, f.name); }))
        return;
    if (!check_old(KEYBOARD, SCREEN, FILEP2F, [](const std::string& n) { return REFUSED(n, 0); })) IERR = 1;
}

void name_unopened(std::string_view name) {
    const std::string list = listed_in(name);
    const std::string file = " File " + std::string(name) + (list.empty() ? "" : ", named in list file " + list + ",");
    // Its folder, held since an output's name in it was accepted, swapped
    // since.
    if (const std::string why = chan::unreadable(name); !why.empty()) return ERRMSG(file + " is not read: " + why, 0);
    ERRMSG(file + " cannot be opened" + (list.empty() ? "" : " (names are taken as written, case included)"), 0);
}

void SETFNAMES(int LISTCHAN, int KEYBOARD, int SCREEN, std::string_view LISTNAME,
               std::span<const std::string_view> EXTTABLE, int MODE, int& IERR) {
    IERR = 0;
    const bool listopen = chan::open(LISTCHAN, LISTNAME, chan::Status::Old) == 0;
    auto ext = [&](int k) { return EXTTABLE[static_cast<std::size_t>(k)]; };
    // Search, and ask when the list does not give the name.
    auto get = [&](int k, std::string& var, std::string_view prompt) {
        const Found f = search(LISTCHAN, listopen, ext(k), var);
        if (f == Found::Yes || f == Found::Damaged) return f == Found::Yes;
        return ask(KEYBOARD, SCREEN, LISTNAME, prompt, var);
    };
    auto fail = [&] {
        IERR = 1;
        chan::close(LISTCHAN);
    };

    if (MODE == -1) {
        switch (search(LISTCHAN, listopen, ext(KCFG), FILECFG)) {
        case Found::Yes:
            break;
        case Found::No:
            FILECFG = RUNFILES[6];
            break;
        case Found::Damaged:
            return fail();
        case Found::NoFile:
            if (!ask(KEYBOARD, SCREEN, LISTNAME, " Enter full name of configuration file (CFG): ", FILECFG))
                return fail();
            break;
        }
    } else if (MODE == 0) {
        if (!get(KPOT, FILEPOT, " Enter full name of potential control file (POT): ")) return fail();
        if (cfg::IALTPOT <= 1) {
            if (GDFNAME.size() < 1 && !GDFNAME.resize_keep(1)) {
                ERRMSG(" Insufficient memory to allocate GDFNAME array", 0);
                return fail();
            }
            if (!get(KGDF, GDFNAME(1), " Enter full name of geometric data file (GDF): ")) return fail();
        }
        FNAMEXT(FILEPOT, FILEP2F, ext(KP2F));
        // The force control file that the FORCE stage will read is an input
        // of the run too.
        std::string frc;
        if (search(LISTCHAN, listopen, ext(KFRC), frc) != Found::Yes) frc.clear();
        // The name the FORCE stage will find (empty: it will ask).
        FILEFRC = frc;
        if (!check_old(KEYBOARD, SCREEN, FILEP2F, [](const std::string& n) { return REFUSED(n, 0); })) return fail();
    } else if (MODE == 1) {
        if (!get(KPOT, FILEPOT, " Enter RUNID (name of POT or P2F data file): ")) return fail();
        if (!get(KFRC, FILEFRC, " Enter full name of force control file (FRC): ")) return fail();
        // The .p2f file is an input here.  When the POTEN stage of this run
        // has named it (the user may have renamed it at the overwrite
        // prompt), FORCE reads that file and no other.
        if (FILEP2F.empty()) FNAMEXT(FILEPOT, FILEP2F, ext(KP2F));
        REPORTNAMES(FILEOUT, FILEHST);
        if (!check_old(KEYBOARD, SCREEN, FILEOUT, [](const std::string& n) { return REFUSED(n, 1); },
                       earlier_named_after))
            return fail();
        FILEHST = HSTNAME(FILEOUT);
    }
    chan::close(LISTCHAN);
}

}  // namespace zorva::fnames
