// The kept list of the new results of a commit that could not be made, the
// classes of the files a run may find left (staged files, backups,
// leftovers), and the checks of what an output may replace.
#include "common/staging_parts.hpp"

#include <dirent.h>
#include <fcntl.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "common/staging_detail.hpp"

namespace zorva::chan {

namespace parts {

// The files this run has said hold new results (a refused commit, a
// commit cut short by an earlier run and undone), by place: not
// leftovers to this run.
std::set<Id> kept_here;

Mark mark_of(std::string_view file, std::string_view* base) {
    const std::size_t at = file.rfind(TMPMARK);
    if (at == std::string_view::npos || at == 0) return Mark::None;
    const std::string_view tail = file.substr(at + TMPMARK.size());
    if (!std::all_of(tail.begin(), tail.end(), [](char c) { return c >= '0' && c <= '9'; })) return Mark::None;
    if (base) *base = file.substr(0, at);
    if (tail.empty()) return Mark::Temp;
    const int n = tail.size() <= 3 && tail[0] != '0' ? std::stoi(std::string(tail)) : 0;
    if (n >= 2 && n <= 99) return Mark::Temp;
    if (n >= 101 && n <= 199) return Mark::Backup;
    return Mark::Other;
}

// The entries of the kept lists of this user's own (target, temp).
std::vector<Entry> read_kept() {
    std::vector<Entry> v;
    for (const std::string& name : own_names(KEPTLIST)) {
        std::string why;
        const int fd = open_own(name, why);
        if (fd < 0) continue;
        const std::vector<std::string> lines = note_lines(fd);
        ::close(fd);
        if (lines.empty()) continue;
        if (lines[0] == OLDKEPTHEAD) {
            for (std::size_t k = 1; k + 1 < lines.size(); k += 2) v.push_back(named(lines[k], lines[k + 1]));
        } else if (lines[0] == KEPTHEAD) {
            for (std::size_t k = 1; k < lines.size(); ++k) {
                std::istringstream in(lines[k]);
                std::string word, t, f, rest;
                Entry e;
                if (in >> word >> t >> f && !(in >> rest) && word == "kept" && unquoted(t, e.target) &&
                    unquoted(f, e.temp))
                    v.push_back(e);
            }
        }
    }
    return v;
}

// Rewrites the kept list with the entries of ENTRIES whose file is there
// (none: the list goes), under the first of its names that is free or
// this user's own list; the user's lists under its other names go.  A file
// of such a name that is not this user's own list is left alone.  The
// reason when the list could not be written, else "".
std::string write_kept(const std::vector<Entry>& entries) {
    std::string text(KEPTHEAD);
    text += '\n';
    std::set<std::string> listed;
    for (const Entry& e : entries)
        if (present(e.temp) && listed.insert(e.temp).second)
            text += "kept " + quoted(e.target) + ' ' + quoted(e.temp) + '\n';
    const bool any = !listed.empty();
    std::string why, placed;
    if (any) placed = place_note(KEPTLIST, own_names(KEPTLIST), text, true, why);
    for (const std::string& name : own_names(KEPTLIST))
        if ((!any || !placed.empty()) && name != placed && own_note(name)) ::unlink(name.c_str());
    return any && placed.empty() ? why : std::string();
}

// Adds the files of ENTRIES to the kept list, and to the files this run
// has said hold new results; the reason when the list could not be
// written, else "".
std::string note_kept(const std::vector<Entry>& entries) {
    std::vector<Entry> all = read_kept();
    for (const Entry& e : entries) {
        if (Id id; id_of(e.temp, id)) kept_here.insert(id);
        std::erase_if(all, [&e](const Entry& a) { return a.temp == e.temp; });
        all.push_back(e);
    }
    return write_kept(all);
}
void keep_unlisted(int fd) {
    struct stat sb;
    if (::fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode)) ::fchmod(fd, sb.st_mode & ~static_cast<mode_t>(0222));
}
}  // namespace parts

using namespace parts;

namespace {

// The file or folder PATH is marked immutable or append-only: no rename
// may replace it, or (a folder) take a file out of it, whoever runs the
// program.
bool marked_fixed(const std::string& path) {
#ifdef __linux__
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    int flags = 0;
    const bool fixed = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
    ::close(fd);
    return fixed;
#else
    (void)path;
    return false;
#endif
}
}  // namespace

std::string unreplaceable(std::string_view name) {
    const std::string given = detail::trimmed_name(name);
    // Another run's commit under way in the working folder: its journal
    // would no longer tell the files it made.
    if (const std::string j = held_journal(); !j.empty())
        return "another run is putting its outputs in place in the working folder (it holds the journal " + j +
               "); run again once it has ended";
    if (std::string why = journal_names_taken(); !why.empty()) return why;
    if (std::string why = through_foreign_link(given); !why.empty()) return why;
    if (std::string why = held_moved(given); !why.empty()) return why;
    // A symbolic link stays: the new file goes beside the file it leads to.
    const std::string path = link_target(given);
    const std::string folder = folder_of(path);
    struct stat sb;
    const bool there = ::stat(path.c_str(), &sb) == 0;
    if (there) {
        if (S_ISDIR(sb.st_mode)) return "it is a directory";
        if (marked_fixed(path)) return "it is marked immutable or append-only";
        if (::access(path.c_str(), W_OK) != 0) return "this user may not write it";
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return "this user may not write its folder";
    if (marked_fixed(folder))
        return "its folder is marked append-only or immutable (no file in it may be renamed or removed)";
    // In a sticky folder (mode 1777, as /tmp) only the owner of a file, or
    // of the folder, may rename another file over it.
    struct stat fb;
    const uid_t me = ::geteuid();
    if (there && me != 0 && ::lstat(path.c_str(), &sb) == 0 && ::stat(folder.c_str(), &fb) == 0 &&
        (fb.st_mode & S_ISVTX) != 0 && sb.st_uid != me && fb.st_uid != me)
        return "it belongs to another user and its folder is sticky (only the file's owner may replace it)";
    return {};
}

std::vector<std::string> stale_temporaries(const std::vector<std::string>& folders) {
    // The files of commits under way in other runs.
    std::set<Id> busy;
    for (const std::string& j : journals())
        if (live(j)) {
            for (const Entry& e : read_journal(j).entries)
                for (const std::string* f : {&e.temp, &e.backup})
                    if (Id id; id_of(*f, id)) busy.insert(id);
        }
    std::set<Id> seen;
    std::vector<std::string> found;
    for (const std::string& folder : folders) {
        const std::string dir = folder.empty() ? "." : folder;
        const std::string prefix = dir == "." ? std::string() : dir.back() == '/' ? dir : dir + "/";
        DIR* d = ::opendir(dir.c_str());
        if (!d) continue;
        // A folder named twice (".", "./", a link to it) is read once.
        struct stat fs;
        const bool again = ::fstat(::dirfd(d), &fs) != 0 || !seen.insert({fs.st_dev, fs.st_ino}).second;
        if (again) {
            ::closedir(d);
            continue;
        }
        std::vector<std::string> here;
        while (const dirent* e = ::readdir(d)) {
            if (mark_of(e->d_name) == Mark::None) continue;
            const std::string path = prefix + e->d_name;
            // Only a run's leftovers: a plain file that no live run holds
            // and that this run has not named as holding new results.
            struct stat sb;
            if (::lstat(path.c_str(), &sb) != 0 || !S_ISREG(sb.st_mode)) continue;
            const Id id{sb.st_dev, sb.st_ino};
            if (kept_here.count(id) || busy.count(id) || live(path)) continue;
            here.push_back(path);
        }
        ::closedir(d);
        std::sort(here.begin(), here.end());
        found.insert(found.end(), here.begin(), here.end());
    }
    return found;
}

int backup_of(std::string_view file, std::string& name) {
    std::string_view base;
    if (mark_of(file, &base) != Mark::Backup) return 0;
    name = std::string(base);
    return 1;
}

int kept_of(std::string_view file, std::string& name) {
    Id id;
    if (!id_of(std::string(file), id)) return 0;
    for (const Entry& e : read_kept())
        if (Id got; id_of(e.temp, got) && got == id) {
            name = e.target;
            return 1;
        }
    return 0;
}

int leftover(std::string_view file) {
    const std::string path(file);
    struct stat sb;
    std::string name;
    if (::lstat(path.c_str(), &sb) != 0 || !S_ISREG(sb.st_mode) || sb.st_uid != ::geteuid()) return 0;
    // New results that no list could name are read-only (keep_unlisted).
    if ((sb.st_mode & S_IWUSR) == 0) return 0;
    if (const Mark m = mark_of(path); m == Mark::None || m == Mark::Backup || kept_of(file, name) != 0) return 0;
    // A journal left in the working folder may name it: one of this
    // user's that cannot be read whole may name any file, a whole one
    // names the new files and the backups of its entries.  Such a file may
    // hold the only copy of the new results of its commit.
    const Id id{sb.st_dev, sb.st_ino};
    for (const std::string& j : journals()) {
        struct stat jb;
        if (::lstat(j.c_str(), &jb) != 0 || !S_ISREG(jb.st_mode) || jb.st_uid != ::geteuid()) continue;
        const Journal jr = read_journal(j);
        if (jr.read != Read::Whole) return 0;
        for (const Entry& e : jr.entries)
            for (const std::string* f : {&e.temp, &e.backup})
                if (Id got; !f->empty() && id_of(*f, got) && got == id) return 0;
    }
    // The kept list would name it: this user may write the working folder,
    // and a name of the list is free or the user's own list.
    if (::access(".", W_OK | X_OK) != 0) return 0;
    for (const std::string& n : own_names(KEPTLIST))
        if (own_note(n) || !present(n)) return 1;
    return 0;
}

}  // namespace zorva::chan
