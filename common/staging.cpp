#include "common/staging.hpp"

#include <dirent.h>
#include <fcntl.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <thread>

#include "common/channels.hpp"
#include "common/staging_detail.hpp"

namespace zorva::chan {

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string temp_name(std::string_view target, int k) {
    return std::string(target) + std::string(TMPMARK) + (k > 1 ? std::to_string(k) : std::string());
}
std::string backup_name(std::string_view target, int k) {
    return std::string(target) + std::string(TMPMARK) + std::to_string(100 + k);
}

namespace {

// The open Staging, and the files it has staged: the name, the file the
// commit replaces (the name, or where a symbolic link of that name leads),
// the temporary file written for it beside that file, and a descriptor of
// the temporary file that holds a lock on it while the run lives (other
// runs then know it for a live file, not a leftover).
bool staging = false;
struct Staged {
    std::string name, target, temp;
    int lock = -1;
    bool linked = false;  // the earlier file has another hard link
};
std::vector<Staged> staged;
// The staged files of the moment as C strings, for a signal handler that
// removes them: a slot is filled while it is marked unused and marked used
// after, so that a handler, in whichever thread, reads only whole names.
// Only the program's main thread changes the table.
constexpr int NSLOT = 128;
constexpr std::size_t SLOTLEN = 1024;
struct Slot {
    std::atomic<bool> used{false};
    char path[SLOTLEN] = {};
};
Slot slots[NSLOT];
// Set while commit() puts the files in place; a signal met then is kept in
// `deferred` and raised again at the end of the commit.
std::atomic<bool> committing{false};
std::atomic<int> deferred{0};
// Set from the creation of a scratch file to the removal of its name, and
// from the creation of a staged file to its entry in the slots: a signal
// met then is kept in `deferred` too and raised again once the name is gone
// or tracked, so that the handler leaves no such file however the run ends.
std::atomic<bool> naming{false};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// Raises again the signal kept while a step could not be cut short.
void raise_deferred() {
    if (const int sig = deferred.exchange(0); sig != 0) std::raise(sig);
}

// A name too long for a slot, or more files than slots, goes untracked: the
// next run names what a signal left.
void track(const std::string& path) {
    if (path.size() >= SLOTLEN) return;
    for (Slot& s : slots)
        if (!s.used.load(std::memory_order_acquire)) {
            std::memcpy(s.path, path.c_str(), path.size() + 1);
            s.used.store(true, std::memory_order_release);
            return;
        }
}
void untrack(const std::string& path) {
    for (Slot& s : slots)
        if (s.used.load(std::memory_order_acquire) && path == s.path) {
            s.used.store(false, std::memory_order_release);
            return;
        }
}


// A file's identity: the device and inode that lstat gives.
struct Id {
    dev_t dev = 0;
    ino_t ino = 0;
    auto operator<=>(const Id&) const = default;
};
bool id_of(const std::string& path, Id& id) {
    struct stat sb;
    if (::lstat(path.c_str(), &sb) != 0) return false;
    id = {sb.st_dev, sb.st_ino};
    return true;
}
bool present(const std::string& path) {
    struct stat sb;
    return ::lstat(path.c_str(), &sb) == 0;
}
// PATH is there and is the file ID.
bool is_file(const std::string& path, const Id& id) {
    Id got;
    return id_of(path, got) && got == id;
}

// The files this run has said hold new results (a refused commit, a
// commit cut short by an earlier run and undone), by identity: not
// leftovers to this run.
std::set<Id> kept_here;

// The journal of a commit: a text file in the working folder, in place
// (written, synced and renamed from a private name) before the first
// rename, removed once the commit is whole or wholly undone.  Its first
// line is JOURNALHEAD; then four lines for each file: the name replaced,
// the temporary file of its new content, the backup of its earlier file
// ("" when there was none), and the device and inode of the new file and
// of the earlier one ("0 0" when none); its last line is JOURNALEND.
constexpr std::string_view JOURNAL = "zorva.zrvtmpj";
constexpr std::string_view JOURNALHEAD = "ZORVA commit journal";
constexpr std::string_view JOURNALEND = "end";
// The list of files that hold the new results of a commit that could not
// be made (refused, or cut short and undone): a text file in the working
// folder, its first line KEPTHEAD, then two lines for each file: the name
// it was to replace and the file.  Each run drops the files no longer
// there, and the list with the last.
constexpr std::string_view KEPTLIST = "zorva.zrvtmpk";
static_assert(JOURNAL.starts_with(NOTESMARK) && KEPTLIST.starts_with(NOTESMARK));
constexpr std::string_view KEPTHEAD = "ZORVA kept results";
// No journal or kept list of the program comes near this size: a larger
// file of such a name is none of them.
constexpr off_t MAXNOTE = 64 * 1024;
// How long a run waits for another run's commit under way to end.
constexpr auto LOCKWAIT = std::chrono::seconds(3);

// What a file name carries after its last ".zrvtmp": the staged file
// (nothing, or 2 to 99), a backup (101 to 199), other digits, or nothing
// of the kind (None).  BASE: the name before the mark.
enum class Mark { None, Temp, Backup, Other };
Mark mark_of(std::string_view file, std::string_view* base = nullptr) {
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

// The open Staging's file of NAME.
const Staged* staged_for(const std::string& name) {
    for (const Staged& s : staged)
        if (s.name == name) return &s;
    return nullptr;
}

std::string user_name(uid_t uid) {
    struct passwd pw, *found = nullptr;
    char buf[1024];
    const std::string n = "uid " + std::to_string(uid);
    if (::getpwuid_r(uid, &pw, buf, sizeof buf, &found) == 0 && found) return std::string(found->pw_name) + ", " + n;
    return n;
}

// The file NAME stands for: NAME, or where the symbolic link NAME leads
// (through every link of a chain; a link that leads nowhere gives the name
// it leads to).  FOREIGN: the first link of the chain that belongs to
// another user than this one ("" when none), OWNER its owner.
std::string link_target(const std::string& name, std::string* foreign = nullptr, uid_t* owner = nullptr) {
    std::string path = name;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat sb;
        if (::lstat(path.c_str(), &sb) != 0 || !S_ISLNK(sb.st_mode)) return path;
        if (foreign && foreign->empty() && sb.st_uid != ::geteuid()) {
            *foreign = path;
            if (owner) *owner = sb.st_uid;
        }
        std::vector<char> buf(static_cast<std::size_t>(sb.st_size > 0 ? sb.st_size : 255) + 1);
        const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) return path;
        std::string to(buf.data(), static_cast<std::size_t>(n));
        if (to[0] != '/' && path.find('/') != std::string::npos) to = folder_of(path) + "/" + to;
        path = to;
    }
    return path;
}

// Why no output is written through the name NAME: "" when none of the
// links it leads through belongs to another user.
std::string foreign_link(const std::string& name) {
    std::string foreign;
    uid_t owner = 0;
    link_target(name, &foreign, &owner);
    if (foreign.empty()) return {};
    return (foreign == name ? std::string("it is a symbolic link") : "it leads through " + foreign + ", a symbolic link") +
           " of another user (" + user_name(owner) + "); no output is written through another user's link";
}

// Holds a lock on the file open on FD while this run lives; false when
// another run holds one (the file is live).
bool lock(int fd, bool exclusive) { return ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0; }

// The same, waiting a while for a run that holds the lock.
bool lock_waiting(int fd) {
    const auto until = std::chrono::steady_clock::now() + LOCKWAIT;
    while (!lock(fd, true)) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Whether another run holds a lock on the file PATH (its live temporary
// file or journal).
bool live(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    const bool held = !lock(fd, false);
    ::close(fd);
    return held;
}

// Writes the file open on FD to the disk.
bool to_disk(int fd) { return ::fsync(fd) == 0; }
bool folder_to_disk(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // a folder some file systems cannot flush
    ::close(fd);
    return ok;
}

// Renames FROM to TO only where TO is not there.
bool rename_free(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    // A file system without it: a hard link is made only on a free name.
    if (::link(from.c_str(), to.c_str()) == 0) return ::unlink(from.c_str()) == 0;
    if (errno == EEXIST || present(to)) return false;
    return std::rename(from.c_str(), to.c_str()) == 0;
}

// A new empty file beside TARGET for its staged content, locked on LOCKFD;
// "" when none can be made (a folder that is not there or not writable).
std::string new_temp(const std::string& target, int& lockfd) {
    std::string made;
    naming.store(true);
    for (int k = 1; k < 100; ++k) {
        std::string cand = temp_name(target, k);
        const int fd = ::open(cand.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
        if (fd >= 0) {
            lock(fd, true);
            lockfd = fd;
            track(cand);
            made = std::move(cand);
            break;
        }
        if (errno != EEXIST) break;
    }
    naming.store(false);
    raise_deferred();
    return made;
}

void release(Staged& s) {
    if (s.lock >= 0) ::close(s.lock);
    s.lock = -1;
}

// Removes the staged files and forgets them.
void discard() {
    for (Staged& s : staged) {
        detail::close_units(s.temp);
        std::remove(s.temp.c_str());
        untrack(s.temp);
        release(s);
    }
    staged.clear();
}

// A free name beside TARGET for a backup of its earlier file ("" when
// none is free).
std::string free_backup(const std::string& target) {
    for (int k = 1; k < 100; ++k) {
        std::string cand = backup_name(target, k);
        struct stat sb;
        if (::lstat(cand.c_str(), &sb) != 0 && errno == ENOENT) return cand;
    }
    return {};
}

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

// Moves the earlier file NAME aside to BACKUP, keeping it under NAME too
// where a hard link can be made.
bool back_up(const std::string& name, const std::string& backup) {
    if (::link(name.c_str(), backup.c_str()) == 0) return true;
    if (errno == EEXIST) return false;
    // No link on this file system or for this file: rename it aside.
    return std::rename(name.c_str(), backup.c_str()) == 0;
}

struct Entry {
    std::string target, temp, backup;
    Id made, earlier;    // the new file and the earlier one
    bool known = false;  // the identities were read
};

// Opens the file PATH for reading when it may be one of this run's notes
// (journal, kept list): a plain file of this user, not a link, of a note's
// size.  Its descriptor, or -1 with the reason in WHY ("" when PATH is not
// there).  Neither a FIFO nor a device is opened.
int open_own(const std::string& path, std::string& why) {
    why.clear();
    struct stat sb;
    if (::lstat(path.c_str(), &sb) != 0) return -1;
    if (S_ISLNK(sb.st_mode))
        why = "it is a symbolic link";
    else if (!S_ISREG(sb.st_mode))
        why = "it is not a plain file";
    else if (sb.st_uid != ::geteuid())
        why = "it belongs to another user (" + user_name(sb.st_uid) + ")";
    else if (sb.st_size > MAXNOTE)
        why = "it is larger than any the program writes (" + std::to_string(sb.st_size) + " bytes)";
    if (!why.empty()) return -1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat fb;
    if (fd < 0 || ::fstat(fd, &fb) != 0 || !S_ISREG(fb.st_mode) || fb.st_dev != sb.st_dev || fb.st_ino != sb.st_ino) {
        if (fd >= 0) ::close(fd);
        why = "it changed while it was opened";
        return -1;
    }
    return fd;
}

// The lines of the file open on FD (at most MAXNOTE bytes), each without
// its line end (LF or CR LF) and its trailing blanks.
std::vector<std::string> note_lines(int fd) {
    std::string text;
    char buf[4096];
    off_t at = 0;
    while (at <= MAXNOTE) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
        at += n;
    }
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const std::size_t e = line.find_last_not_of(" \t\r");
        lines.push_back(e == std::string::npos ? std::string() : line.substr(0, e + 1));
    }
    return lines;
}

// How much of a journal was read.
enum class Read { Whole, Cut, Foreign };

// The entries of the journal lines LINES: Whole with its end line, Cut
// without (the last entry may lack its later lines), Foreign when its
// first line is not the journal's.
Read parse_journal(const std::vector<std::string>& lines, std::vector<Entry>& entries) {
    if (lines.empty()) return Read::Cut;
    if (lines[0] != JOURNALHEAD)
        return lines.size() == 1 && JOURNALHEAD.starts_with(lines[0]) ? Read::Cut : Read::Foreign;
    std::size_t k = 1;
    while (k < lines.size()) {
        if (lines[k] == JOURNALEND) return Read::Whole;
        Entry e;
        e.target = lines[k];
        if (k + 1 < lines.size()) e.temp = lines[k + 1];
        if (k + 2 < lines.size()) e.backup = lines[k + 2];
        if (k + 3 < lines.size()) {
            std::istringstream ids(lines[k + 3]);
            unsigned long long d1 = 0, i1 = 0, d2 = 0, i2 = 0;
            std::string rest;
            e.known = static_cast<bool>(ids >> d1 >> i1 >> d2 >> i2) && !(ids >> rest);
            e.made = {static_cast<dev_t>(d1), static_cast<ino_t>(i1)};
            e.earlier = {static_cast<dev_t>(d2), static_cast<ino_t>(i2)};
        }
        entries.push_back(e);
        k += 4;
    }
    return Read::Cut;
}

// The journal PATH, if it is one this run may read: its entries.
Read read_journal(const std::string& path, std::vector<Entry>& entries) {
    std::string why;
    const int fd = open_own(path, why);
    if (fd < 0) return Read::Foreign;
    const Read r = parse_journal(note_lines(fd), entries);
    ::close(fd);
    return r;
}

// Writes TEXT to a new file of a private name beginning with NAME, synced
// to the disk, and renames it to NAME: with REPLACE over an earlier file
// of this user's of that name (the kept list), else to the first of NAME,
// NAME2, ... that is free (the journal).  The name it took ("" when it
// could not be written), and in FD, when FD is given, its descriptor
// holding a lock on it.
std::string place_note(std::string_view name, const std::string& text, bool replace, int* fd = nullptr) {
    std::string priv;
    int pfd = -1;
    for (int k = 0; k < 100 && pfd < 0; ++k) {
        priv = std::string(name) + "." + std::to_string(::getpid()) + "." + std::to_string(k);
        pfd = ::open(priv.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (pfd < 0 && errno != EEXIST) return {};
    }
    if (pfd < 0) return {};
    std::string placed;
    if (lock(pfd, true) && ::write(pfd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
        to_disk(pfd)) {
        if (replace) {
            std::string why;
            const int old = open_own(std::string(name), why);
            if (old >= 0) ::close(old);
            if (why.empty() && std::rename(priv.c_str(), std::string(name).c_str()) == 0) placed = name;
        } else {
            for (int k = 1; k < 100 && placed.empty(); ++k) {
                const std::string cand = std::string(name) + (k > 1 ? std::to_string(k) : std::string());
                if (rename_free(priv, cand)) placed = cand;
                else if (errno != EEXIST) break;
            }
        }
    }
    if (placed.empty() || !folder_to_disk(".")) {
        if (!placed.empty() && !replace) ::unlink(placed.c_str());
        ::unlink(priv.c_str());
        ::close(pfd);
        return {};
    }
    if (fd)
        *fd = pfd;
    else
        ::close(pfd);
    return placed;
}

// The journal of a commit of ENTRIES, in place and on the disk before it
// returns, and locked on FD while the commit lasts: its name, "" when it
// could not be written.
std::string write_journal(const std::vector<Entry>& entries, int& fd) {
    std::string text(JOURNALHEAD);
    text += '\n';
    for (const Entry& e : entries) {
        text += e.target + '\n' + e.temp + '\n' + e.backup + '\n';
        text += std::to_string(e.made.dev) + ' ' + std::to_string(e.made.ino) + ' ' + std::to_string(e.earlier.dev) +
                ' ' + std::to_string(e.earlier.ino) + '\n';
    }
    text += JOURNALEND;
    text += '\n';
    return place_note(JOURNAL, text, false, &fd);
}

// The entries of the kept list (target, temp), when it is this user's own.
std::vector<Entry> read_kept() {
    std::vector<Entry> v;
    std::string why;
    const int fd = open_own(std::string(KEPTLIST), why);
    if (fd < 0) return v;
    const std::vector<std::string> lines = note_lines(fd);
    ::close(fd);
    if (lines.empty() || lines[0] != KEPTHEAD) return v;
    for (std::size_t k = 1; k + 1 < lines.size(); k += 2) v.push_back({lines[k], lines[k + 1], {}, {}, {}, false});
    return v;
}

// Rewrites the kept list with the entries of ENTRIES whose file is there
// (none: the list goes).  A file of that name that is not this user's own
// list is left alone.
void write_kept(const std::vector<Entry>& entries) {
    std::string why;
    if (const int fd = open_own(std::string(KEPTLIST), why); fd >= 0) ::close(fd);
    if (!why.empty()) return;
    std::string text(KEPTHEAD);
    text += '\n';
    bool any = false;
    for (const Entry& e : entries)
        if (present(e.temp)) {
            text += e.target + '\n' + e.temp + '\n';
            any = true;
        }
    if (!any)
        ::unlink(std::string(KEPTLIST).c_str());
    else
        place_note(KEPTLIST, text, true);
}

// Adds the files of ENTRIES to the kept list, and to the files this run
// has said hold new results.
void note_kept(const std::vector<Entry>& entries) {
    std::vector<Entry> all = read_kept();
    for (const Entry& e : entries) {
        if (Id id; id_of(e.temp, id)) kept_here.insert(id);
        std::erase_if(all, [&e](const Entry& a) { return a.temp == e.temp; });
        all.push_back(e);
    }
    write_kept(all);
}

// The journals of the working folder (NAME, NAME2, ...), and with PRIVATE
// the private files a run writes them and the kept list under.
std::vector<std::string> journals(bool priv = false) {
    std::vector<std::string> found;
    DIR* d = ::opendir(".");
    if (!d) return found;
    auto digits = [](std::string_view t, std::string_view also) {
        return std::all_of(t.begin(), t.end(), [&](char c) { return (c >= '0' && c <= '9') || also.find(c) != also.npos; });
    };
    while (const dirent* e = ::readdir(d)) {
        const std::string_view n = e->d_name;
        if (!priv) {
            if (n.substr(0, JOURNAL.size()) == JOURNAL && digits(n.substr(JOURNAL.size()), "")) found.emplace_back(n);
            continue;
        }
        for (const std::string_view base : {JOURNAL, KEPTLIST})
            if (n.size() > base.size() + 1 && n.substr(0, base.size() + 1) == std::string(base) + "." &&
                digits(n.substr(base.size() + 1), "."))
                found.emplace_back(n);
    }
    ::closedir(d);
    std::sort(found.begin(), found.end());
    return found;
}

// Why the journal entry E may not be undone: "" when it may.  Its output
// is a file below the working folder that NOT_OUTPUT does not refuse, its
// other files bear the output's own names, and each of its files that is
// there is the one the commit made (the new file or the earlier one).
std::string refused_entry(const Entry& e, const std::function<std::string(const std::string&)>& not_output) {
    if (e.target.empty()) return "it names no output";
    if (e.target[0] == '/' || e.target == ".." || e.target.starts_with("../") ||
        e.target.find("/../") != std::string::npos || e.target.ends_with("/.."))
        return "its output is outside the working folder";
    struct stat sb;
    if (e.target.back() == '/' || (::lstat(e.target.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode)))
        return "its output is a folder";
    const std::size_t slash = e.target.find_last_of('/');
    if (e.target.substr(slash == std::string::npos ? 0 : slash + 1).starts_with(NOTESMARK))
        return "its output is a file of the program's own";
    if (not_output)
        if (const std::string why = not_output(e.target); !why.empty()) return "its output " + why;
    std::string_view base;
    if (mark_of(e.temp, &base) != Mark::Temp || base != e.target)
        return "its temporary file " + e.temp + " is not one of the output's own";
    if (!e.backup.empty() && (mark_of(e.backup, &base) != Mark::Backup || base != e.target))
        return "its backup " + e.backup + " is not one of the output's own";
    if (!e.known) return "its line of file identities is missing or damaged";
    const bool ok = (!present(e.temp) || is_file(e.temp, e.made)) &&
                    (e.backup.empty() || !present(e.backup) || is_file(e.backup, e.earlier)) &&
                    (!present(e.target) || is_file(e.target, e.made) || (!e.backup.empty() && is_file(e.target, e.earlier)));
    if (!ok) return "its files are not those its commit made (another run has made or replaced one since)";
    return {};
}

// A rename of the entry E was made: its output is the new file, or its
// earlier file was moved aside (an entry cut before its identities shows
// none).
bool renamed(const Entry& e) {
    return e.known && (is_file(e.target, e.made) ||
                       (!e.backup.empty() && is_file(e.backup, e.earlier) && !present(e.target)));
}

// Puts back the earlier file of the entry E and the new one under its
// temporary name, the names checked free first; the line that says how.
bool undo(const Entry& e, std::string& line) {
    bool ok = true;
    if (!present(e.temp) && is_file(e.target, e.made)) ok = rename_free(e.target, e.temp);
    if (ok && !e.backup.empty() && present(e.backup)) {
        if (!present(e.target))
            ok = rename_free(e.backup, e.target);
        else if (is_file(e.target, e.earlier))
            ok = ::unlink(e.backup.c_str()) == 0;
        else
            ok = false;
    }
    if (!ok) {
        line += "could not be put back; the earlier file is " + (present(e.backup) ? e.backup : e.target) +
                ", the new one " + (present(e.temp) ? e.temp : e.target);
    } else {
        line += e.backup.empty() ? "no earlier file" : "the earlier file is in place";
        line += present(e.temp) ? "; the new one is kept as " + e.temp : "; the new one is lost";
    }
    return ok;
}

}  // namespace

namespace detail {
std::string staged_temp(const std::string& name) {
    const Staged* s = staged_for(name);
    return s ? s->temp : std::string();
}
int stage(const std::string& name, std::string& path) {
    if (!staging) return -1;
    struct stat sb;
    if (::stat(name.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode)) return 1;
    if (!foreign_link(name).empty()) return 1;
    // A symbolic link stays: the new file takes the place of the file it
    // leads to.
    Staged s;
    s.name = name;
    s.target = link_target(name);
    s.linked = ::lstat(s.target.c_str(), &sb) == 0 && S_ISREG(sb.st_mode) && sb.st_nlink > 1;
    path = new_temp(s.target, s.lock);
    if (path.empty()) return 1;
    s.temp = path;
    staged.push_back(std::move(s));
    return 0;
}
void unstage(const std::string& path) {
    untrack(path);
    std::erase_if(staged, [&path](Staged& s) {
        if (s.temp != path) return false;
        release(s);
        return true;
    });
}
void naming_begin() { naming.store(true); }
void naming_end() {
    naming.store(false);
    raise_deferred();
}
void end_staging() {
    discard();
    staging = false;
    kept_here.clear();
}
}  // namespace detail

Staging::Staging() { staging = true; }

Staging::~Staging() {
    discard();
    staging = false;
}

int Staging::commit(std::string& failed, std::vector<std::string>& kept) {
    kept.clear();
    linked_.clear();
    for (const Staged& s : staged)
        if (s.linked) linked_.push_back(s.name);
    // The new files stay under their temporary names, the earlier ones
    // under their own.
    auto keep_new = [&] {
        std::vector<Entry> noted;
        for (const Staged& s : staged) noted.push_back({s.target, s.temp, {}, {}, {}, false});
        if (!noted.empty()) note_kept(noted);
        for (Staged& s : staged) {
            kept.push_back(s.temp);
            untrack(s.temp);
            release(s);
        }
        staged.clear();
        return 1;
    };
    for (const Staged& s : staged)
        if (!unreplaceable(s.name).empty()) {
            failed = s.name;
            return keep_new();
        }
    // The new files whole on the disk before any takes its place.
    for (const Staged& s : staged) {
        detail::flush_units(s.temp);
        if (s.lock >= 0 && !to_disk(s.lock)) {
            failed = s.name;
            return keep_new();
        }
    }

    // The journal names every file, its backup and the identities of both
    // before the first rename: a run that ends inside the commit (killed, a
    // power cut) leaves what the next run needs to put the earlier files
    // back, and only those.
    std::vector<Entry> plan(staged.size());
    std::set<std::string> folders;
    for (std::size_t k = 0; k < staged.size(); ++k) {
        Entry& e = plan[k];
        e = {staged[k].target, staged[k].temp, {}, {}, {}, true};
        folders.insert(folder_of(e.target));
        struct stat sb;
        if (::fstat(staged[k].lock, &sb) != 0) {
            failed = staged[k].name;
            return keep_new();
        }
        e.made = {sb.st_dev, sb.st_ino};
        if (id_of(e.target, e.earlier)) {
            e.backup = free_backup(e.target);
            if (e.backup.empty()) {
                failed = staged[k].name;
                return keep_new();
            }
        }
    }
    committing.store(true);
    int jfd = -1;
    const std::string journal = write_journal(plan, jfd);
    // Without a journal no file is replaced.
    std::size_t k = 0;
    std::vector<std::string> backup(staged.size());
    for (; k < staged.size() && !journal.empty(); ++k) {
        const std::string& target = plan[k].target;
        if (!plan[k].backup.empty()) {
            if (!back_up(target, plan[k].backup)) break;
            backup[k] = plan[k].backup;
        }
        if (std::rename(staged[k].temp.c_str(), target.c_str()) != 0) {
            // The earlier file back under its name (a link leaves it there).
            if (!backup[k].empty()) {
                if (present(target))
                    std::remove(backup[k].c_str());
                else
                    std::rename(backup[k].c_str(), target.c_str());
            }
            break;
        }
    }
    const bool whole = k == staged.size();
    if (!whole) {
        // Every file replaced so far goes back to its temporary name and
        // its earlier file back to its own.
        failed = staged[k].name;
        while (k-- > 0) {
            std::rename(plan[k].target.c_str(), plan[k].temp.c_str());
            if (!backup[k].empty()) std::rename(backup[k].c_str(), plan[k].target.c_str());
        }
        for (const std::string& f : folders) folder_to_disk(f);
        // A run that a signal ends now keeps no new file: the earlier files
        // are all as they were, as the signal's note says.
        if (deferred.load() != 0) discard();
        keep_new();
    } else {
        for (const std::string& f : folders) folder_to_disk(f);
        for (Staged& s : staged) {
            detail::repoint_units(s.temp, s.target);
            untrack(s.temp);
            release(s);
        }
        staged.clear();
    }
    // The commit is whole or wholly undone: the journal goes, then the
    // backups of a whole one.
    if (!journal.empty()) {
        ::unlink(journal.c_str());
        folder_to_disk(".");
        ::close(jfd);
    }
    if (whole)
        for (const std::string& b : backup)
            if (!b.empty()) std::remove(b.c_str());
    committing.store(false);
    raise_deferred();
    return whole ? 0 : 1;
}

std::string unreplaceable(std::string_view name) {
    const std::string given = detail::trimmed_name(name);
    if (std::string why = foreign_link(given); !why.empty()) return why;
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
            std::vector<Entry> entries;
            read_journal(j, entries);
            for (const Entry& e : entries)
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
        if (is_file(e.temp, id)) {
            name = e.target;
            return 1;
        }
    return 0;
}

std::vector<std::string> recover_commits() { return recover_commits({}); }

std::vector<std::string> recover_commits(const std::function<std::string(const std::string&)>& not_output) {
    std::vector<std::string> told;
    // What a run left of the notes it was writing (none of them in place,
    // so no rename made after them).
    for (const std::string& p : journals(true)) {
        std::string why;
        const int fd = open_own(p, why);
        if (fd < 0) continue;
        if (lock(fd, true)) ::unlink(p.c_str());
        ::close(fd);
    }
    // The kept list: only the files still there.
    if (present(std::string(KEPTLIST))) write_kept(read_kept());
    for (const std::string& j : journals()) {
        std::string why;
        const int fd = open_own(j, why);
        if (fd < 0) {
            if (!why.empty())
                told.push_back("WARNING: " + j + " is left alone: " + why +
                               "; only this user's own journal of a commit is followed");
            continue;
        }
        // A commit under way in a live run is waited for; one that goes on
        // longer is left to that run, and so is a journal that run removed.
        Id now, held;
        struct stat sb;
        if (!lock_waiting(fd) || ::fstat(fd, &sb) != 0 || !id_of(j, now) || !(now == (held = {sb.st_dev, sb.st_ino}))) {
            ::close(fd);
            continue;
        }
        std::vector<Entry> entries;
            const Read r = parse_journal(note_lines(fd), entries);
        if (r != Read::Whole) {
            // Cut short: written by no run of this kind (a journal is whole
            // before it takes its name), or damaged.  It goes only when no
            // entry shows a rename.
            const bool any = std::any_of(entries.begin(), entries.end(), renamed);
            if (r == Read::Cut && !any) {
                ::unlink(j.c_str());
            } else {
                std::string line = "WARNING: " + j +
                                   (r == Read::Foreign ? " is not a journal of a commit"
                                                       : " is a journal of a commit cut short, and a rename it lists "
                                                         "was made");
                line += "; it is left as it is";
                if (!entries.empty()) {
                    line += " (it lists";
                    for (const Entry& e : entries) line += " " + e.target;
                    line += ")";
                }
                told.push_back(line);
            }
            ::close(fd);
            continue;
        }
        // Every entry checked before any rename.
        std::vector<std::string> why_not;
        for (const Entry& e : entries) why_not.push_back(refused_entry(e, not_output));
        std::vector<std::string> lines(entries.size());
        std::set<std::string> folders;
        std::vector<Entry> undone_entries;
        bool undone = true;
        for (std::size_t k = entries.size(); k-- > 0;) {
            const Entry& e = entries[k];
            lines[k] = "  " + e.target + ": ";
            if (!why_not[k].empty()) {
                lines[k] += "left as it is: " + why_not[k];
                if (present(e.temp)) lines[k] += "; its new file is " + e.temp;
                if (!e.backup.empty() && present(e.backup)) lines[k] += "; its earlier file is " + e.backup;
                undone = false;
                continue;
            }
            folders.insert(folder_of(e.target));
            if (undo(e, lines[k]))
                undone_entries.push_back(e);
            else
                undone = false;
        }
        for (const std::string& f : folders) folder_to_disk(f);
        note_kept(undone_entries);
        if (undone) {
            told.push_back("A run stopped while putting its outputs in place; the earlier outputs are put back:");
            ::unlink(j.c_str());
            folder_to_disk(".");
        } else {
            told.push_back("WARNING: A run stopped while putting its outputs in place; not all of the earlier "
                           "outputs could be put back (" + j + " keeps the list):");
        }
        told.insert(told.end(), lines.begin(), lines.end());
        ::close(fd);
    }
    return told;
}

bool remove_staged_files(int sig) noexcept {
    if (committing.load()) {
        deferred.store(sig);
        return false;
    }
    // The signal waits for open_scratch to remove the name of its file, or
    // for a staged file to enter the slots.  A handler on another thread
    // looks again after leaving the signal: once that is done, the other
    // thread may have missed it, and the handler goes on.
    if (naming.load()) {
        deferred.store(sig);
        if (naming.load()) return false;
    }
    for (Slot& s : slots)
        if (s.used.load(std::memory_order_acquire)) ::unlink(s.path);
    return true;
}

}  // namespace zorva::chan
