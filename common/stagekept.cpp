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
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <sstream>
#include <thread>

#include "common/messages.hpp"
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

namespace {

// A kept list as read: its name, the entries it gives, and why it cannot
// be read whole ("" when it can).
struct KeptList {
    std::string path;
    std::vector<Entry> entries;
    std::string why;
};

// The kept list of the lines LINES.  Whole: of the earlier layout (two
// lines a file), or of KEPTHEAD with a "kept" line for each file, each
// after the "in" line of its folder, and the end line counting them (a
// list written before those lines were added has "kept" lines alone).
// A list that names no file is written by no run.
KeptList parse_kept(const std::vector<std::string>& lines) {
    KeptList l;
    if (std::all_of(lines.begin(), lines.end(), [](const std::string& t) { return t.empty(); })) {
        l.why = "it is empty";
        return l;
    }
    bool bad = false;
    if (lines[0] == OLDKEPTHEAD) {
        for (std::size_t k = 1; k + 1 < lines.size(); k += 2) l.entries.push_back(named(lines[k], lines[k + 1]));
        bad = lines.size() % 2 == 0;
    } else if (lines[0] == KEPTHEAD) {
        bool in = false, ended = false, marked = false;  // an "in" line waits; the end line read; a line of either
        Id dir;
        for (std::size_t k = 1; k < lines.size(); ++k) {
            std::istringstream line(lines[k]);
            std::string word, t, f, rest;
            line >> word;
            bad = bad || ended;
            if (word == "in") {
                unsigned long long dev = 0, ino = 0;
                bad = bad || in || !(line >> dev >> ino) || static_cast<bool>(line >> rest);
                dir = {static_cast<dev_t>(dev), static_cast<ino_t>(ino)};
                in = marked = true;
            } else if (word == KEPTEND) {
                std::size_t n = 0;
                bad = bad || in || !(line >> n) || static_cast<bool>(line >> rest) || n != l.entries.size();
                ended = marked = true;
            } else if (Entry e; word == "kept" && line >> t >> f && !(line >> rest) && unquoted(t, e.target) &&
                                unquoted(f, e.temp)) {
                e.dir = dir;
                e.dirknown = in;
                in = false;
                l.entries.push_back(e);
            } else {
                bad = true;
            }
        }
        bad = bad || in || (marked && !ended);
    } else {
        bad = true;
    }
    if (bad || l.entries.empty()) l.why = "it is cut short, or a line of it is damaged";
    return l;
}

// The name NAME of a note of the folder AT ("" the working folder), as
// the run reaches it.
std::string rooted(const std::string& at, const std::string& name) {
    return at.empty() || name.starts_with('/') ? name : at + "/" + name;
}

// The kept lists read while a KeptReading lives, by the folder they are
// in, and the entries of the working folder's: each read once.
int readings = 0;
std::map<std::string, std::vector<KeptList>> lists_read;
std::vector<Entry> entries_read;
bool entries_known = false;

// The kept lists of this user's own in the folder AT ("" the working
// folder).
const std::vector<KeptList>& kept_lists(const std::string& at = {}) {
    if (readings == 0) lists_read.clear();
    if (const auto f = lists_read.find(at); f != lists_read.end()) return f->second;
    std::vector<KeptList> v;
    for (const std::string& name : own_names(KEPTLIST)) {
        std::string why;
        const int fd = open_own(rooted(at, name), why);
        if (fd < 0) continue;
        KeptList l = parse_kept(note_lines(fd));
        ::close(fd);
        l.path = rooted(at, name);
        v.push_back(std::move(l));
    }
    return lists_read[at] = std::move(v);
}

// The entries of the working folder's kept lists, as read_kept gives them.
const std::vector<Entry>& kept_entries() {
    if (readings == 0 || !entries_known) {
        entries_read = read_kept();
        entries_known = readings > 0;
    }
    return entries_read;
}

// The lists are written: what was read of them is read again.
void lists_changed() {
    lists_read.clear();
    entries_read.clear();
    entries_known = false;
}

// The lock of the working folder's kept lists, held on the folder itself
// (flock) from the reading of the lists to their rewriting, so that two
// runs never write over what the other has just added.  Another run holds
// it only for that while: it is waited for LOCKWAIT.  A file system
// without such locks, or a folder that cannot be opened to read, leaves
// the lists unlocked, as they were.
class ListLock {
public:
    ListLock() {
        fd_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return;
        const auto until = std::chrono::steady_clock::now() + LOCKWAIT;
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK) return;
            if (std::chrono::steady_clock::now() >= until) {
                busy_ = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~ListLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;
    // Another run held the lock all the while.
    bool busy() const { return busy_; }

private:
    int fd_ = -1;
    bool busy_ = false;
};
inline constexpr std::string_view LISTBUSY =
    "another run held the list of the files that hold new results for longer than a run takes to write it";

// Where the file of the kept entry E of this folder's list is now.
enum class Seen { There, Gone, Away };
// There: in the folder it was written in, under its name; Gone: the name
// of that folder leads to it, and it holds no file of that name; Away:
// not known now, WHY says why (the folder cannot be opened, or its name
// leads to another folder).  An entry that does not give its folder (of
// an earlier list) takes that of its file, when its file is there.
Seen seen(Entry& e, std::string* why = nullptr) {
    const std::string folder = folder_of(e.temp), leaf = e.temp.substr(e.temp.find_last_of('/') + 1);
    const int d = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat db, sb;
    const bool open = d >= 0 && ::fstat(d, &db) == 0;
    const Id dir{open ? db.st_dev : 0, open ? db.st_ino : 0};
    const bool same = open && (!e.dirknown || e.dir == dir);
    const bool there = same && ::fstatat(d, leaf.c_str(), &sb, AT_SYMLINK_NOFOLLOW) == 0;
    // Only "no such file" shows the file gone: a folder that may not be
    // searched now (its mode changed for a while) tells nothing.
    const int err = errno;
    const bool gone = same && !there && err == ENOENT;
    if (d >= 0) ::close(d);
    if (there && !e.dirknown) {
        e.dir = dir;
        e.dirknown = true;
    }
    if (!same && why)
        *why = "its folder " + folder +
               (open ? " is no longer the folder it was written in (it has been renamed or replaced since)"
                     : " cannot be opened now");
    else if (same && !there && !gone && why)
        *why = "its folder " + folder + " cannot be looked into now (" + error_text(err) + ")";
    return there ? Seen::There : gone ? Seen::Gone : Seen::Away;
}

// The folders that may hold notes naming the file PATH besides the
// working folder's: the folder PATH is in, as the system finds it, and
// each folder above it, but the working folder.
std::vector<std::string> other_note_folders(const std::string& path) {
    std::vector<std::string> v;
    struct stat here, sb;
    char* real = ::realpath(folder_of(path).c_str(), nullptr);
    if (!real || ::stat(".", &here) != 0) {
        std::free(real);
        return v;
    }
    for (std::string f = real; !f.empty();) {
        if (::stat(f.c_str(), &sb) == 0 && !(sb.st_dev == here.st_dev && sb.st_ino == here.st_ino)) v.push_back(f);
        if (f == "/") break;
        f = folder_of(f);
    }
    std::free(real);
    return v;
}

}  // namespace

// The entries of the kept lists of this user's own (target, temp, and the
// folder when the list gives it), those that cannot be read whole too.
std::vector<Entry> read_kept() {
    std::vector<Entry> v;
    for (const KeptList& l : kept_lists()) v.insert(v.end(), l.entries.begin(), l.entries.end());
    return v;
}

// Rewrites the kept list with the entries of ENTRIES whose file is not
// gone (none: the list goes), under the first of its names that is free
// or this user's own list that can be read whole; the user's other whole
// lists go.  A file of such a name that is not this user's own list, and a
// list that cannot be read whole, are left alone.  The reason when the
// list could not be written, else "".
std::string write_kept(const std::vector<Entry>& entries) {
    std::set<std::string> unread;
    for (const KeptList& l : kept_lists())
        if (!l.why.empty()) unread.insert(l.path);
    std::string text(KEPTHEAD);
    text += '\n';
    // A file is listed once: by its name and the folder it was written in
    // (two folders of one name, one renamed since, each keep theirs).
    std::set<std::tuple<std::string, bool, Id>> listed;
    for (Entry e : entries) {
        if (seen(e) == Seen::Gone || !listed.insert({e.temp, e.dirknown, e.dirknown ? e.dir : Id{}}).second) continue;
        if (e.dirknown)
            text += "in " + std::to_string(static_cast<unsigned long long>(e.dir.dev)) + ' ' +
                    std::to_string(static_cast<unsigned long long>(e.dir.ino)) + '\n';
        text += "kept " + quoted(e.target) + ' ' + quoted(e.temp) + '\n';
    }
    text += std::string(KEPTEND) + ' ' + std::to_string(listed.size()) + '\n';
    const bool any = !listed.empty();
    std::vector<std::string> names;
    for (const std::string& name : own_names(KEPTLIST))
        if (!unread.count(name)) names.push_back(name);
    std::string why, placed;
    if (any) placed = place_note(KEPTLIST, names, text, true, why);
    for (const std::string& name : names)
        if ((!any || !placed.empty()) && name != placed && own_note(name)) ::unlink(name.c_str());
    lists_changed();
    return any && placed.empty() ? why : std::string();
}

// Adds the files of ENTRIES to the kept list, and to the files this run
// has said hold new results (by the identity of the new file where the
// entry gives it); the reason when the list could not be written, else "".
std::string note_kept(const std::vector<Entry>& entries) {
    const ListLock held;
    std::vector<Entry> all = read_kept();
    // The folder of each entry whose file is there, so that an entry of a
    // folder of the same name, renamed since, is told from the new ones.
    for (Entry& a : all) seen(a);
    for (Entry e : entries) {
        if (e.known)
            kept_here.insert({static_cast<dev_t>(e.made.dev), static_cast<ino_t>(e.made.ino)});
        else if (Id id; id_of(e.temp, id))
            kept_here.insert(id);
        if (struct stat sb; !e.dirknown && ::stat(folder_of(e.temp).c_str(), &sb) == 0) {
            e.dir = {sb.st_dev, sb.st_ino};
            e.dirknown = true;
        }
        std::erase_if(all, [&e](const Entry& a) {
            return a.temp == e.temp && a.dirknown == e.dirknown && (!a.dirknown || a.dir == e.dir);
        });
        all.push_back(e);
    }
    if (held.busy()) return std::string(LISTBUSY);
    return write_kept(all);
}

std::vector<std::string> review_kept() {
    std::vector<std::string> told;
    // A list of this user's that is not fit to be read is named.
    for (const std::string& n : own_names(KEPTLIST)) {
        std::string why;
        struct stat sb;
        if (const int fd = open_own(n, why); fd >= 0)
            ::close(fd);
        else if (!why.empty() && ::lstat(n.c_str(), &sb) == 0 && sb.st_uid == ::geteuid())
            told.push_back("WARNING: " + n + " is left alone: " + why +
                           "; it is this user's own, but a run never writes its list of kept results so, and it is "
                           "not read");
    }
    // The lists read and rewritten under their lock: a refused commit of
    // another run adds its files before or after, never in between.
    const ListLock held;
    const std::vector<KeptList> lists = kept_lists();
    for (const KeptList& l : lists)
        if (!l.why.empty()) {
            std::string line = "WARNING: ";
            line += l.path;
            line += ", a list of the files that hold new results, cannot be read whole (" + l.why +
                    "); it is left as it is, and while it is there no temporary file is taken for a leftover of a run";
            if (!l.entries.empty()) {
                line += " (it lists";
                for (const Entry& e : l.entries) (line += ' ') += shown(e.temp);
                line += ")";
            }
            told.push_back(line);
        }
    if (!lists.empty() && !held.busy())
        if (const std::string no = write_kept(read_kept()); !no.empty())
            told.push_back("WARNING: the list of the files that hold new results (" + std::string(KEPTLIST) +
                           ") could not be written: " + no);
    return told;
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
    // Every name its new file could take is another file's (the new
    // results of earlier refused commits, most often): the open would fail
    // only once the run has solved.  A name this run has staged has its own.
    if (detail::staged_temp(given).empty()) {
        int k = 1;
        while (k < 100 && present(temp_name(path, k))) ++k;
        if (k == 100) {
            std::string list(KEPTLIST);
            for (const std::string& n : own_names(KEPTLIST))
                if (own_note(n)) {
                    list = n;
                    break;
                }
            return "every name its new file could take is taken: " + temp_name(path, 1) + " and " +
                   temp_name(path, 2) + " to " + temp_name(path, 99) +
                   " are all there (the list of kept results " + list +
                   " names those that hold the new results of a run whose outputs could not be put in place); put "
                   "in place or remove those that are no longer needed, and run again";
        }
    }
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
    // The folders of the files the kept lists name too, wherever they are;
    // a file whose folder cannot be looked at now, or whose folder's name
    // leads to another folder, by the name the list gives it.
    std::vector<std::string> dirs = folders, away;
    for (Entry e : kept_entries()) {
        const Seen s = seen(e);
        if (s == Seen::Away && std::find(away.begin(), away.end(), e.temp) == away.end()) away.push_back(e.temp);
        if (s == Seen::There) dirs.push_back(folder_of(e.temp));
    }
    std::set<Id> seen_dirs;
    std::vector<std::string> found;
    for (const std::string& folder : dirs) {
        const std::string dir = folder.empty() ? "." : folder;
        const std::string prefix = dir == "." ? std::string() : dir.back() == '/' ? dir : dir + "/";
        DIR* d = ::opendir(dir.c_str());
        if (!d) continue;
        // A folder named twice (".", "./", a link to it) is read once.
        struct stat fs;
        const bool again = ::fstat(::dirfd(d), &fs) != 0 || !seen_dirs.insert({fs.st_dev, fs.st_ino}).second;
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
    for (const std::string& a : away)
        if (std::find(found.begin(), found.end(), a) == found.end()) found.push_back(a);
    return found;
}

int backup_of(std::string_view file, std::string& name) {
    std::string_view base;
    if (mark_of(file, &base) != Mark::Backup) return 0;
    name = std::string(base);
    return 1;
}

int kept_of(std::string_view file, std::string& name, std::string* where) {
    const std::string path(file);
    if (where) where->clear();
    // Known by the folder it is in and its own name, or, for an entry that
    // does not give its folder, by its identity.
    const std::string leaf = path.substr(path.find_last_of('/') + 1);
    struct stat fb;
    const bool folder = ::stat(folder_of(path).c_str(), &fb) == 0;
    Id id;
    const bool there = id_of(path, id);
    auto names = [&](const std::string& at, const Entry& e) {
        if (e.dirknown) return folder && e.dir == Id{fb.st_dev, fb.st_ino} && leaf == e.temp.substr(e.temp.find_last_of('/') + 1);
        Id got;
        return there && id_of(rooted(at, e.temp), got) && got == id;
    };
    for (const Entry& e : kept_entries())
        if (names({}, e)) {
            name = e.target;
            return 1;
        }
    // The list of another folder the file is in (another project's, reached
    // through a link): the file's name without its mark.
    for (const std::string& at : other_note_folders(path))
        for (const KeptList& l : kept_lists(at))
            for (const Entry& e : l.entries)
                if (std::string_view base; names(at, e) && mark_of(path, &base) != Mark::None) {
                    name = std::string(base);
                    return 1;
                }
    // A file of this list whose folder cannot be looked at now, named as
    // the list names it.
    for (Entry e : kept_entries())
        if (std::string why; e.temp == path && seen(e, &why) == Seen::Away) {
            name = e.target;
            if (where) *where = "; " + why;
            return 1;
        }
    return 0;
}

namespace {
// The file open on A and the file open on B hold the same bytes.
bool same_bytes(int a, int b) {
    struct stat sa, sb;
    if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0 || !S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) ||
        sa.st_size != sb.st_size)
        return false;
    std::vector<char> x(64 * 1024), y(64 * 1024);
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(a, x.data(), x.size(), at), m = ::pread(b, y.data(), y.size(), at);
        if (n < 0 || n != m) return false;
        if (n == 0) return true;
        if (!std::equal(x.begin(), x.begin() + n, y.begin())) return false;
        at += n;
    }
}
}  // namespace

int leftover(std::string_view file, std::string* same) {
    const std::string path(file);
    std::string_view base;
    std::string name;
    // A backup, and the new results a list names, are never leftovers.
    if (const Mark m = mark_of(path, &base); m == Mark::None || m == Mark::Backup || kept_of(file, name) != 0) return 0;
    // A file of this user's, shown to hold nothing that is not elsewhere:
    // the same bytes as the file it would have replaced, there under its
    // own name (a plain file, not a link, which may lead to this very file).
    const std::string target(base);
    if (struct stat sb; ::lstat(path.c_str(), &sb) != 0 || sb.st_uid != ::geteuid()) return 0;
    const int t = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const int o = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const bool copy = t >= 0 && o >= 0 && same_bytes(t, o);
    if (t >= 0) ::close(t);
    if (o >= 0) ::close(o);
    if (copy && same) *same = target;
    return copy ? 1 : 0;
}

KeptReading::KeptReading() { ++readings; }
KeptReading::~KeptReading() {
    if (--readings == 0) lists_changed();
}

}  // namespace zorva::chan
