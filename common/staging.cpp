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
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "common/channels.hpp"
#include "common/messages.hpp"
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

std::string user_name(uid_t uid) {
    struct passwd pw, *found = nullptr;
    char buf[1024];
    const std::string n = "uid " + std::to_string(uid);
    if (::getpwuid_r(uid, &pw, buf, sizeof buf, &found) == 0 && found) return std::string(found->pw_name) + ", " + n;
    return n;
}

namespace {
// What the symbolic link PATH holds, into TO; false when it cannot be read
// whole (or is empty).
bool read_link(const std::string& path, std::string& to) {
    std::vector<char> buf(4097);
    const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) return false;
    to.assign(buf.data(), static_cast<std::size_t>(n));
    return true;
}
}  // namespace

std::string foreign_link(const std::string& name, uid_t& owner) {
    std::vector<std::string> rest;  // the parts still to follow, the next one last
    auto push_parts = [&rest](std::string_view path) {
        std::vector<std::string> parts;
        for (std::size_t b = 0; b <= path.size();) {
            std::size_t e = path.find('/', b);
            if (e == std::string_view::npos) e = path.size();
            if (e > b) parts.emplace_back(path.substr(b, e - b));
            b = e + 1;
        }
        rest.insert(rest.end(), parts.rbegin(), parts.rend());
    };
    std::string at = name.starts_with('/') ? "/" : "";  // the folder reached
    push_parts(name);
    const uid_t me = ::geteuid();
    for (int links = 0; !rest.empty();) {
        const std::string part = rest.back();
        rest.pop_back();
        const std::string path = at.empty() ? part : at == "/" ? "/" + part : at + "/" + part;
        struct stat sb;
        if (part == "." || ::lstat(path.c_str(), &sb) != 0) {
            if (part != ".") return {};  // not there: no link further on
            continue;
        }
        if (!S_ISLNK(sb.st_mode)) {
            at = path;
            continue;
        }
        if (sb.st_uid != me && (rest.empty() || sb.st_uid != 0)) {
            owner = sb.st_uid;
            return path;
        }
        if (++links > 40) return {};
        std::string to;
        if (!read_link(path, to)) return {};
        if (to.starts_with('/')) at = "/";
        push_parts(to);
    }
    return {};
}

namespace {

// The open Staging, and the files it has staged: the name, the file the
// commit replaces (the name, or where a symbolic link of that name leads),
// the temporary file written for it beside that file, and a descriptor of
// the temporary file that holds a lock on it while the run lives (other
// runs then know it for a live file, not a leftover).  The folder of the
// temporary file is held open from its making: the commit puts the file in
// place only while the folder's name still leads there and the temporary
// name still holds the file the run wrote.
bool staging = false;
struct Staged {
    std::string name, target, temp;
    int lock = -1;
    bool linked = false;  // the earlier file has another hard link
    int dir = -1;         // the folder of the temporary file
    std::string leaf;     // the temporary file's own name in it
    dev_t dirdev = 0, tempdev = 0;
    ino_t dirino = 0, tempino = 0;
};
std::vector<Staged> staged;
// The staged files of the moment as C strings, for a signal handler that
// removes them from the folders they were made in (open on DIR, the file's
// own name from LEAF on): a slot is filled while it is marked unused and
// marked used after, so that a handler, in whichever thread, reads only
// whole names.  Only the program's main thread changes the table.
constexpr int NSLOT = 128;
constexpr std::size_t SLOTLEN = 1024;
struct Slot {
    std::atomic<bool> used{false};
    int dir = AT_FDCWD;
    std::size_t leaf = 0;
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
void track(const std::string& path, int dir) {
    if (path.size() >= SLOTLEN) return;
    for (Slot& s : slots)
        if (!s.used.load(std::memory_order_acquire)) {
            std::memcpy(s.path, path.c_str(), path.size() + 1);
            s.dir = dir;
            s.leaf = path.find_last_of('/') + 1;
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


// A file's place: the device and inode that lstat gives.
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

// A file's identity in a journal: its device and inode, and, so that a
// new file given the inode of one removed since is not taken for it, its
// size and its modification time to the nanosecond (a rename or a new
// hard link changes neither).  LOOSE: only the device and inode are known
// (a journal of the earlier layout).
struct FileId {
    unsigned long long dev = 0, ino = 0, size = 0;
    long long sec = 0, nsec = 0;
    bool operator==(const FileId&) const = default;
};
FileId file_id(const struct stat& sb) {
    return {static_cast<unsigned long long>(sb.st_dev), static_cast<unsigned long long>(sb.st_ino),
            static_cast<unsigned long long>(sb.st_size), static_cast<long long>(sb.st_mtim.tv_sec),
            static_cast<long long>(sb.st_mtim.tv_nsec)};
}
// The file LEAF of the folder open on DIR (AT_FDCWD: the working folder),
// not followed when it is a link.
bool fid_at(int dir, const std::string& leaf, FileId& id) {
    struct stat sb;
    if (::fstatat(dir, leaf.c_str(), &sb, AT_SYMLINK_NOFOLLOW) != 0) return false;
    id = file_id(sb);
    return true;
}
bool present_at(int dir, const std::string& leaf) {
    struct stat sb;
    return ::fstatat(dir, leaf.c_str(), &sb, AT_SYMLINK_NOFOLLOW) == 0;
}
// LEAF is there and is the file ID (with LOOSE by device and inode only).
bool is_at(int dir, const std::string& leaf, const FileId& id, bool loose = false) {
    FileId got;
    if (!fid_at(dir, leaf, got)) return false;
    return loose ? got.dev == id.dev && got.ino == id.ino : got == id;
}

// The files this run has said hold new results (a refused commit, a
// commit cut short by an earlier run and undone), by place: not
// leftovers to this run.
std::set<Id> kept_here;

// The journal of a commit: a text file in the working folder under the
// first of the user's names for it that is free (own_names: JOURNAL, then
// JOURNAL.uUID and on), in place (written, synced and renamed from a
// private name) before the first rename, removed once the commit is whole
// or wholly undone.  Its first line is JOURNALHEAD, which carries the
// layout's number; then one line for each file: "entry", the name
// replaced, the temporary file of its new content and the backup of its
// earlier file ("" when there was none), each in quotes and escaped
// (quoted()), and the identity of the new file and of the earlier one
// (device, inode, size, modification time in seconds and nanoseconds; all
// 0 when none); its last line is JOURNALEND and the number of entries.  Whatever bytes the names hold, each entry
// is one line and no name can pass for the end.  A journal of the earlier
// layout (head line OLDHEAD, four lines an entry) is read only for the
// names it lists.
constexpr std::string_view JOURNAL = "zorva.zrvtmpj";
constexpr std::string_view JOURNALHEAD = "ZORVA commit journal 2";
constexpr std::string_view OLDHEAD = "ZORVA commit journal";
constexpr std::string_view JOURNALEND = "end";
// The list of files that hold the new results of a commit that could not
// be made (refused, or cut short and undone): a text file in the working
// folder, its first line KEPTHEAD, then one line for each file: "kept",
// the name it was to replace and the file, quoted as in the journal (a
// list of the earlier layout, OLDKEPTHEAD, has two lines for each).  Each
// run drops the files no longer there, and the list with the last.  A
// file of the list's name that is not this user's own list (another
// user's, in a shared folder) leaves the list to a name of the user's own
// (own_names(KEPTLIST)).
constexpr std::string_view KEPTLIST = "zorva.zrvtmpk";
static_assert(JOURNAL.starts_with(NOTESMARK) && KEPTLIST.starts_with(NOTESMARK));
constexpr std::string_view KEPTHEAD = "ZORVA kept results 2";
constexpr std::string_view OLDKEPTHEAD = "ZORVA kept results";
// The largest journal or kept list the program writes (a longer one is
// not written: the commit is refused) and reads: a larger file of such a
// name is none of them.
constexpr off_t MAXNOTE = 16 * 1024 * 1024;
// How long a run waits for another run's commit under way to end.
constexpr auto LOCKWAIT = std::chrono::seconds(3);

// NAME in quotes, every byte that is no printable ASCII character, and
// the blank, '"' and '%', as '%' and two hexadecimal digits.
std::string quoted(std::string_view name) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7f || c == '"' || c == '%') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out + '"';
}
// The name that quoted() gave as TOKEN; false when TOKEN is none.  A name
// holding a NUL (which would end it at every system call) or a '/' written
// as %2F (quoted() never escapes one: the name would lead into a folder
// that it does not show) is none either, and sets UNSAFE.
bool unquoted(std::string_view token, std::string& name, bool* unsafe = nullptr) {
    name.clear();
    if (token.size() < 2 || token.front() != '"' || token.back() != '"') return false;
    auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    for (std::size_t k = 1; k + 1 < token.size(); ++k) {
        char c = token[k];
        if (c == '"') return false;
        if (c == '%') {
            if (k + 3 >= token.size() || digit(token[k + 1]) < 0 || digit(token[k + 2]) < 0) return false;
            c = static_cast<char>(digit(token[k + 1]) * 16 + digit(token[k + 2]));
            k += 2;
            if (c == '/') {
                if (unsafe) *unsafe = true;
                return false;
            }
        }
        if (c == '\0') {
            if (unsafe) *unsafe = true;
            return false;
        }
        name += c;
    }
    return true;
}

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

// The file NAME stands for: NAME, or where the symbolic link NAME leads
// (through every link of a chain; a link that leads nowhere gives the name
// it leads to).
std::string link_target(const std::string& name) {
    std::string path = name;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat sb;
        if (::lstat(path.c_str(), &sb) != 0 || !S_ISLNK(sb.st_mode)) return path;
        std::string to;
        if (!read_link(path, to)) return path;
        if (to[0] != '/' && path.find('/') != std::string::npos) to = folder_of(path) + "/" + to;
        path = to;
    }
    return path;
}

// Why no output is written through the name NAME: "" when it leads
// through no symbolic link of another user.
std::string through_foreign_link(const std::string& name) {
    uid_t owner = 0;
    const std::string link = foreign_link(name, owner);
    if (link.empty()) return {};
    return (link == name ? std::string("it is a symbolic link") : "it leads through " + link + ", a symbolic link") +
           " of another user (" + user_name(owner) + "); no output is written through another user's link";
}

// The folders held for the outputs, by the spelling of their folder part
// (hold_folder), with the device and inode of each.
std::map<std::string, std::pair<dev_t, ino_t>> held_folders;

// SB, the folder FOLDER as it is now, is the folder held for it (or none
// is held).
bool held_there(const std::string& folder, const struct stat& sb) {
    const auto h = held_folders.find(folder);
    return h == held_folders.end() || h->second == std::pair(sb.st_dev, sb.st_ino);
}

// Why FOLDER, which the name of an output leads through, is not the folder
// WHICH: it has been renamed or replaced since (by a link, named, or by
// another folder).
std::string folder_changed(const std::string& folder, const std::string& which) {
    std::string why = "its folder " + folder + " is no longer " + which + " (it has been renamed or replaced since";
    struct stat sb;
    if (::lstat(folder.c_str(), &sb) == 0 && S_ISLNK(sb.st_mode)) {
        std::string to;
        why += "; " + folder + " is now a symbolic link" + (read_link(folder, to) ? " to " + to : std::string());
    }
    return why + "); no output is written in another folder's place";
}

// Why the folder part of NAME no longer leads to the folder held for it:
// "" when it does, or when none is held.
std::string held_moved(const std::string& name) {
    const std::string folder = folder_of(name);
    if (held_folders.find(folder) == held_folders.end()) return {};
    struct stat sb;
    if (::stat(folder.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode) && held_there(folder, sb)) return {};
    return folder_changed(folder, "the folder that was there when its name was accepted");
}

// The temporary file of S is still under its name in its folder.
bool still_there(const Staged& s) {
    struct stat sb;
    return s.dir >= 0 && ::fstatat(s.dir, s.leaf.c_str(), &sb, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(sb.st_mode) &&
           sb.st_dev == s.tempdev && sb.st_ino == s.tempino;
}

// Why the staged file S may not be put in place now: the name of its
// folder no longer leads to the folder it was written in, or its temporary
// name no longer holds the file the run wrote there; "" when it may.
std::string moved(const Staged& s) {
    const std::string folder = folder_of(s.temp);
    struct stat sb;
    if (::stat(folder.c_str(), &sb) != 0 || sb.st_dev != s.dirdev || sb.st_ino != s.dirino)
        return folder_changed(folder, "the folder its new file was written in");
    if (::lstat(s.temp.c_str(), &sb) != 0 || !S_ISREG(sb.st_mode) || sb.st_dev != s.tempdev || sb.st_ino != s.tempino)
        return "its new file " + s.temp +
               " is no longer the file this run wrote (another file has taken its name, or it has been moved)";
    return {};
}

// Where the new file of S is now, for the messages and the kept list: its
// temporary name, or, when the name of its folder leads elsewhere (the
// folder renamed or replaced since), the place of the folder it was written
// in as the system knows it now; "" when its temporary name there no longer
// holds it.
std::string kept_at(const Staged& s) {
    if (s.dir < 0) return s.temp;
    if (!still_there(s)) return {};
    struct stat sb;
    if (::stat(folder_of(s.temp).c_str(), &sb) == 0 && sb.st_dev == s.dirdev && sb.st_ino == s.dirino) return s.temp;
    std::string now;
    if (!read_link("/proc/self/fd/" + std::to_string(s.dir), now) || now[0] != '/') return s.temp;
    if (now.ends_with(" (deleted)")) return {};
    return (now == "/" ? "" : now) + "/" + s.leaf;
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

// Renames FROM to TO, both in the folder open on DIR (AT_FDCWD: the
// working folder), only where TO is not there: never over a file.
bool rename_free_at(int dir, const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    // A file system without it: a hard link is made only on a free name.
    if (::linkat(dir, from.c_str(), dir, to.c_str(), 0) == 0) return ::unlinkat(dir, from.c_str(), 0) == 0;
    if (errno == EEXIST || present_at(dir, to)) return false;
    // Nor with hard links: the name looked at just before.
    return ::renameat(dir, from.c_str(), dir, to.c_str()) == 0;
}
bool rename_free(const std::string& from, const std::string& to) { return rename_free_at(AT_FDCWD, from, to); }

// A new empty file beside TARGET for its staged content, made in the
// folder open on DIR (TARGET's), locked on LOCKFD; "" when none can be made
// (a folder that is not writable).
std::string new_temp(const std::string& target, int dir, int& lockfd) {
    std::string made;
    naming.store(true);
    for (int k = 1; k < 100; ++k) {
        std::string cand = temp_name(target, k);
        const std::string leaf = cand.substr(cand.find_last_of('/') + 1);
        const int fd = ::openat(dir, leaf.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            lock(fd, true);
            lockfd = fd;
            track(cand, dir);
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
    if (s.dir >= 0) ::close(s.dir);
    s.lock = s.dir = -1;
}

// Removes the temporary file of S from the folder it was made in, when it
// is still the file the run wrote.
void remove_temp(const Staged& s) {
    if (still_there(s)) ::unlinkat(s.dir, s.leaf.c_str(), 0);
}

// Removes the staged files and forgets them.
void discard() {
    for (Staged& s : staged) {
        detail::close_units(s.temp);
        remove_temp(s);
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
    FileId made, earlier;  // the new file and the earlier one
    bool known = false;    // the identities were read
    bool loose = false;    // of them only the device and inode (the earlier layout)
};

// The entry of the output TARGET and its temporary file TEMP alone.
Entry named(const std::string& target, const std::string& temp) {
    Entry e;
    e.target = target;
    e.temp = temp;
    return e;
}

// Opens the file PATH for reading when it may be one of this run's notes
// (journal, kept list): a plain file of this user, not a link, that
// neither the group nor others may write, with no other hard link, of a
// note's size.  Its descriptor, or -1 with the reason in WHY ("" when PATH
// is not there).  Neither a FIFO nor a device is opened.
int open_own(const std::string& path, std::string& why) {
    why.clear();
    auto unfit = [](const struct stat& sb) -> std::string {
        if (S_ISLNK(sb.st_mode)) return "it is a symbolic link";
        if (!S_ISREG(sb.st_mode)) return "it is not a plain file";
        if (sb.st_uid != ::geteuid()) return "it belongs to another user (" + user_name(sb.st_uid) + ")";
        if ((sb.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "the group or others may write it";
        if (sb.st_nlink > 1) return "it has another hard link";
        if (sb.st_size > MAXNOTE)
            return "it is larger than any the program writes (" + std::to_string(sb.st_size) + " bytes)";
        return {};
    };
    struct stat sb;
    if (::lstat(path.c_str(), &sb) != 0) return -1;
    why = unfit(sb);
    if (!why.empty()) return -1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat fb;
    if (fd < 0 || ::fstat(fd, &fb) != 0 || fb.st_dev != sb.st_dev || fb.st_ino != sb.st_ino) {
        if (fd >= 0) ::close(fd);
        why = "it changed while it was opened";
        return -1;
    }
    // As it is now that it is open.
    why = unfit(fb);
    if (!why.empty()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The lines of the file open on FD (at most MAXNOTE bytes), each without
// its line end (LF or CR LF) and its trailing blanks.
std::vector<std::string> note_lines(int fd) {
    std::string text;
    std::vector<char> buf(64 * 1024);
    off_t at = 0;
    while (at <= MAXNOTE) {
        const ssize_t n = ::pread(fd, buf.data(), buf.size(), at);
        if (n <= 0) break;
        text.append(buf.data(), static_cast<std::size_t>(n));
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

// How a journal was read: whole; not whole (empty, cut short, a line
// damaged or repeated, of the earlier layout), with the names it lists;
// or no journal at all (Foreign: its first line is no journal's).
enum class Read { Whole, Damaged, Foreign };
struct Journal {
    Read read = Read::Foreign;
    std::vector<Entry> entries;      // the entries that could be read
    std::vector<std::string> names;  // every name it lists (not whole: each line that may be one)
    std::string why;                 // not whole: why
    bool unread = false;             // a line of it could not be read (the names it lists may be more)
    bool unsafe = false;             // a name of it holds a NUL or an escaped '/'
    bool lost = false;               // its end line does not count the entries it holds: one may be lost
};

// The entry of the journal line LINE; false when it is none (UNSAFE set
// when a name of it holds a NUL or an escaped '/').
bool parse_entry(const std::string& line, Entry& e, bool* unsafe = nullptr) {
    std::istringstream in(line);
    std::string word, t, n, b;
    if (!(in >> word >> t >> n >> b) || word != "entry" || !unquoted(t, e.target, unsafe) ||
        !unquoted(n, e.temp, unsafe) || !unquoted(b, e.backup, unsafe))
        return false;
    for (FileId* id : {&e.made, &e.earlier})
        if (!(in >> id->dev >> id->ino >> id->size >> id->sec >> id->nsec)) return false;
    std::string rest;
    e.known = !(in >> rest);
    return e.known;
}

// The journal of the lines LINES.
Journal parse_journal(const std::vector<std::string>& lines) {
    Journal j;
    if (std::all_of(lines.begin(), lines.end(), [](const std::string& l) { return l.empty(); })) {
        j.read = Read::Damaged;
        j.why = "it is empty";
        return j;
    }
    if (lines[0] == OLDHEAD) {
        // The earlier layout: four lines an entry (the output, its new file,
        // the backup, the devices and inodes of the new and the earlier
        // file), then "end".  Read for the names it lists, never followed.
        j.read = Read::Damaged;
        j.why = "it is of an earlier layout";
        for (std::size_t k = 1; k < lines.size(); ++k)
            if (!lines[k].empty() && lines[k] != JOURNALEND) j.names.push_back(lines[k]);
        for (std::size_t k = 1; k < lines.size() && lines[k] != JOURNALEND; k += 4) {
            Entry e;
            e.target = lines[k];
            if (k + 1 < lines.size()) e.temp = lines[k + 1];
            if (k + 2 < lines.size()) e.backup = lines[k + 2];
            if (k + 3 < lines.size()) {
                std::istringstream ids(lines[k + 3]);
                std::string rest;
                e.known = static_cast<bool>(ids >> e.made.dev >> e.made.ino >> e.earlier.dev >> e.earlier.ino) &&
                          !(ids >> rest);
                e.loose = true;
            }
            j.entries.push_back(e);
        }
        return j;
    }
    if (lines[0] != JOURNALHEAD) {
        j.read = lines.size() == 1 && JOURNALHEAD.starts_with(lines[0]) ? Read::Damaged : Read::Foreign;
        j.why = "it is cut short";
        return j;
    }
    // Each line an entry but the last, which is the end line with the
    // number of entries; no name given twice.
    bool whole = false, bad = false;
    std::set<std::string> seen;
    std::string counted;  // the end line's number as it is written ("" no end line)
    for (std::size_t k = 1; k < lines.size(); ++k) {
        if (lines[k].starts_with(JOURNALEND)) {
            std::istringstream in(lines[k].substr(JOURNALEND.size()));
            std::size_t n = 0;
            std::string rest;
            const bool read = static_cast<bool>(in >> n) && !(in >> rest) && lines[k].size() > JOURNALEND.size() &&
                              lines[k][JOURNALEND.size()] == ' ';
            counted = read ? std::to_string(n) : "?";
            whole = !bad && k + 1 == lines.size() && read && n == j.entries.size();
            bad = bad || !whole;
            continue;
        }
        Entry e;
        if (!parse_entry(lines[k], e, &j.unsafe)) j.unread = true;
        if (!e.known || !seen.insert(e.target).second) bad = true;
        if (e.known) {
            j.entries.push_back(e);
            j.names.push_back(e.target);
        }
    }
    j.read = whole && !bad ? Read::Whole : Read::Damaged;
    // An end line that does not count the names of the entries it closes
    // (a line repeated counts once) tells of an entry lost, maybe one
    // whose rename was made.
    j.lost = !counted.empty() && counted != std::to_string(seen.size());
    if (j.unsafe)
        j.why = "a name in it holds a NUL or an escaped \"/\", which no run writes";
    else if (j.lost && !j.unread)
        j.why = counted == "?" ? "its end line is damaged"
                               : "its end line counts " + counted + " entries, and it holds " +
                                     std::to_string(seen.size());
    else if (j.read == Read::Damaged)
        j.why = "it is cut short, or a line of it is damaged or repeated";
    return j;
}

// The journal PATH, if it is one this run may read.
Journal read_journal(const std::string& path) {
    std::string why;
    const int fd = open_own(path, why);
    if (fd < 0) return {};
    Journal j = parse_journal(note_lines(fd));
    ::close(fd);
    return j;
}

// The message text of the system error ERR.
std::string error_text(int err) {
    char buf[256];
    const char* t = ::strerror_r(err, buf, sizeof buf);
    return t ? t : "error " + std::to_string(err);
}

// Writes TEXT to a new file of a private name (BASE, the run's process
// number and a count), mode 0600, synced to the disk and locked, and gives
// it the first of the names NAMES that it may take: one that is not there,
// or, with REPLACE, a note of this user's own (open_own).  The name it
// took, "" when it could not be written (the reason in WHY); in FD, when
// FD is given, its descriptor holding the lock.
std::string place_note(std::string_view base, const std::vector<std::string>& names, const std::string& text,
                       bool replace, std::string& why, int* fd = nullptr) {
    why.clear();
    if (text.size() > static_cast<std::size_t>(MAXNOTE)) {
        why = "it would be larger than any the program reads (" + std::to_string(text.size()) + " bytes)";
        return {};
    }
    std::string priv;
    int pfd = -1;
    for (int k = 0; k < 100 && pfd < 0; ++k) {
        priv = std::string(base) + "." + std::to_string(::getpid()) + "." + std::to_string(k);
        pfd = ::open(priv.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (pfd < 0 && errno != EEXIST) {
            why = error_text(errno);
            return {};
        }
    }
    if (pfd < 0) {
        why = "no private name is free for it";
        return {};
    }
    std::string placed;
    if (!lock(pfd, true) || ::fchmod(pfd, 0600) != 0 ||
        ::write(pfd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || !to_disk(pfd)) {
        why = error_text(errno);
    } else {
        for (const std::string& name : names) {
            struct stat sb;
            bool moved = false;
            if (::lstat(name.c_str(), &sb) != 0) {
                moved = rename_free(priv, name);
            } else if (replace) {
                std::string unfit;
                const int old = open_own(name, unfit);
                if (old < 0) continue;
                ::close(old);
                moved = std::rename(priv.c_str(), name.c_str()) == 0;
            } else {
                continue;
            }
            if (moved) {
                placed = name;
                break;
            }
            // Taken since it was looked at: the next name; any other
            // failure would meet every name.
            if (errno != EEXIST) {
                why = error_text(errno);
                break;
            }
        }
        if (placed.empty() && why.empty())
            why = names.size() == 1 ? names[0] + " is taken"
                                    : names.front() + " and the names after it, to " + names.back() +
                                          ", are all taken by files that are not this run's";
    }
    if (placed.empty() || !folder_to_disk(".")) {
        if (!placed.empty()) {
            why = "the working folder could not be synced to the disk";
            if (!replace) ::unlink(placed.c_str());
        }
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

// The names a note of BASE (journal, kept list) of this user may take:
// BASE, and, while that name is another's (another user's file, a folder,
// this user's note kept from an earlier run), names of the user's own:
// BASE.uUID, then .2 to .9 after it.
std::vector<std::string> own_names(std::string_view base) {
    const std::string own = std::string(base) + ".u" + std::to_string(::geteuid());
    std::vector<std::string> v = {std::string(base), own};
    for (int k = 2; k <= 9; ++k) v.push_back(own + "." + std::to_string(k));
    return v;
}

// NAME as a name below the working folder: NAME itself when it is
// relative; when it is absolute and inside the working folder (whose own
// path getcwd gives without links), the part after it; else "".
std::string inside_name(const std::string& name) {
    if (name.empty() || name[0] != '/') return name;
    std::vector<char> buf(4096);
    while (!::getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE || buf.size() > (1u << 20)) return {};
        buf.resize(buf.size() * 2);
    }
    std::string cwd = buf.data();
    if (cwd != "/") cwd += '/';
    return name.size() > cwd.size() && name.starts_with(cwd) ? name.substr(cwd.size()) : std::string();
}

// The journal of a commit of ENTRIES, in place and on the disk before it
// returns, and locked on FD while the commit lasts: its name, "" when it
// could not be written (the reason in WHY).  A name inside the working
// folder given by its absolute path is written relative to it.
std::string write_journal(const std::vector<Entry>& entries, int& fd, std::string& why) {
    std::string text(JOURNALHEAD);
    text += '\n';
    auto id = [](const FileId& i) {
        return std::to_string(i.dev) + ' ' + std::to_string(i.ino) + ' ' + std::to_string(i.size) + ' ' +
               std::to_string(i.sec) + ' ' + std::to_string(i.nsec);
    };
    for (const Entry& e : entries) {
        std::string t = e.target, n = e.temp, b = e.backup;
        if (const std::string in = inside_name(t); !in.empty() && in != t) {
            const std::size_t cut = t.size() - in.size();
            t = in;
            n = n.substr(cut);
            if (!b.empty()) b = b.substr(cut);
        }
        text += "entry " + quoted(t) + ' ' + quoted(n) + ' ' + quoted(b) + ' ' + id(e.made) + ' ' + id(e.earlier) + '\n';
    }
    text += std::string(JOURNALEND) + ' ' + std::to_string(entries.size()) + '\n';
    return place_note(JOURNAL, own_names(JOURNAL), text, false, why, &fd);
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
    bool any = false;
    std::set<std::string> listed;
    for (const Entry& e : entries)
        if (present(e.temp) && listed.insert(e.temp).second) {
            text += "kept " + quoted(e.target) + ' ' + quoted(e.temp) + '\n';
            any = true;
        }
    std::string why, placed;
    if (any) placed = place_note(KEPTLIST, own_names(KEPTLIST), text, true, why);
    for (const std::string& name : own_names(KEPTLIST)) {
        if (name == placed) continue;
        std::string unfit;
        if (const int fd = open_own(name, unfit); fd >= 0) {
            ::close(fd);
            if (!any || !placed.empty()) ::unlink(name.c_str());
        }
    }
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

// The journals of the working folder: those of this user's names
// (own_names), and those an earlier version of the program named
// zorva.zrvtmpj2 and on; with PRIVATE, the private files a run writes them
// and the kept list under.
std::vector<std::string> journals(bool priv = false) {
    const std::vector<std::string> own = own_names(JOURNAL);
    std::vector<std::string> found;
    DIR* d = ::opendir(".");
    if (!d) return found;
    auto digits = [](std::string_view t, std::string_view also) {
        return std::all_of(t.begin(), t.end(), [&](char c) { return (c >= '0' && c <= '9') || also.find(c) != also.npos; });
    };
    while (const dirent* e = ::readdir(d)) {
        const std::string_view n = e->d_name;
        if (!priv) {
            if ((n.substr(0, JOURNAL.size()) == JOURNAL && digits(n.substr(JOURNAL.size()), "")) ||
                std::find(own.begin(), own.end(), n) != own.end())
                found.emplace_back(n);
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

// The journal of a commit that a live run of this user holds in the
// working folder (it is putting its outputs in place): its name, "" when
// there is none.  A file of a journal's name that is not this user's own
// journal (another user's file, a folder) is no run of the user's, whoever
// holds it: the run's own journal takes another name.
std::string held_journal() {
    for (const std::string& j : journals()) {
        std::string why;
        const int fd = open_own(j, why);
        if (fd < 0) continue;
        const bool held = !lock(fd, false);
        ::close(fd);
        if (held) return j;
    }
    return {};
}

// Opens the folder of the output PATH of a journal entry, one folder at a
// time from the working folder, none of them followed when it is a
// symbolic link: its descriptor, and the output's own name in LEAF; -1
// with the reason in WHY when PATH is not a file below the working folder
// through real folders (an absolute name inside it counts as below it).
int open_folder(const std::string& path, std::string& leaf, std::string& why) {
    const std::string rel = inside_name(path);
    if (rel.empty()) {
        why = "its output is outside the working folder";
        return -1;
    }
    std::vector<std::string> parts;
    for (std::size_t at = 0; at <= rel.size();) {
        const std::size_t slash = std::min(rel.find('/', at), rel.size());
        const std::string part = rel.substr(at, slash - at);
        if (part == "..") {
            why = "its output is outside the working folder";
            return -1;
        }
        if (!part.empty() && part != ".") parts.push_back(part);
        at = slash + 1;
    }
    if (parts.empty() || rel.back() == '/') {
        why = "its output is a folder";
        return -1;
    }
    int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        why = "the working folder cannot be opened";
        return -1;
    }
    std::string walked;
    for (std::size_t k = 0; k + 1 < parts.size(); ++k) {
        walked += (walked.empty() ? "" : "/") + parts[k];
        const int next = ::openat(dir, parts[k].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            struct stat sb;
            why = ::fstatat(dir, parts[k].c_str(), &sb, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(sb.st_mode)
                      ? "its folder " + shown(walked) +
                            " is a symbolic link (an output is put back only through real folders)"
                      : "its folder " + shown(walked) + " cannot be opened";
            ::close(dir);
            return -1;
        }
        ::close(dir);
        dir = next;
    }
    leaf = parts.back();
    return dir;
}

// Why the journal entry E may not be undone: "" when it may, with the
// folder of its output open on DIR and the output's own name in LEAF.  Its
// output is a file below the working folder through real folders, that
// NOT_OUTPUT does not refuse, its other files bear the output's own names,
// and each of its files that is there is the one the commit made (the new
// file or the earlier one).
std::string refused_entry(const Entry& e, const std::function<std::string(const std::string&)>& not_output, int& dir,
                          std::string& leaf) {
    dir = -1;
    if (e.target.empty()) return "it names no output";
    std::string why;
    const int d = open_folder(e.target, leaf, why);
    if (d < 0) return why;
    struct stat sb;
    if (::fstatat(d, leaf.c_str(), &sb, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(sb.st_mode))
        why = "its output is a folder";
    else if (leaf.starts_with(NOTESMARK))
        why = "its output is a file of the program's own";
    else if (not_output)
        if (const std::string no = not_output(e.target); !no.empty()) why = "its output " + no;
    std::string_view base;
    if (why.empty() && (mark_of(e.temp, &base) != Mark::Temp || base != e.target))
        why = "its temporary file " + shown(e.temp) + " is not one of the output's own";
    if (why.empty() && !e.backup.empty() && (mark_of(e.backup, &base) != Mark::Backup || base != e.target))
        why = "its backup " + shown(e.backup) + " is not one of the output's own";
    if (why.empty()) {
        const std::string temp = leaf + e.temp.substr(e.target.size());
        const std::string backup = e.backup.empty() ? std::string() : leaf + e.backup.substr(e.target.size());
        const bool ok = (!present_at(d, temp) || is_at(d, temp, e.made)) &&
                        (backup.empty() || !present_at(d, backup) || is_at(d, backup, e.earlier)) &&
                        (!present_at(d, leaf) || is_at(d, leaf, e.made) || (!backup.empty() && is_at(d, leaf, e.earlier)));
        if (!ok)
            why = "its files are not those its commit made (another run or the user has made or replaced one since)";
    }
    if (!why.empty()) {
        ::close(d);
        return why;
    }
    dir = d;
    return {};
}

// The output NAME of a journal that cannot be read whole is in the middle
// of a commit: its earlier file is aside (a backup of it is there that is
// not the output's own file), or the
// entry E, when its identities are known, shows a rename made (its output
// is the new file, or its earlier file was moved aside).
bool in_cut_state(const std::string& name, const Entry* e = nullptr) {
    // A backup that is a hard link of the output leaves the earlier file
    // in its place.
    Id output, aside;
    const bool there = id_of(name, output);
    for (int k = 1; k < 100; ++k)
        if (!name.empty() && id_of(backup_name(name, k), aside) && !(there && aside == output)) return true;
    if (!e || !e->known) return false;
    const bool made = is_at(AT_FDCWD, e->target, e->made, e->loose);
    return made || (!e->backup.empty() && is_at(AT_FDCWD, e->backup, e->earlier, e->loose) && !present(e->target));
}

// Puts back the earlier file of the entry E and the new one under its
// temporary name, in the folder open on DIR where the output's own name
// is LEAF, never over a file; the line that says how.
bool undo(const Entry& e, int dir, const std::string& leaf, std::string& line) {
    const std::string temp = leaf + e.temp.substr(e.target.size());
    const std::string backup = e.backup.empty() ? std::string() : leaf + e.backup.substr(e.target.size());
    bool ok = true;
    if (!present_at(dir, temp) && is_at(dir, leaf, e.made)) ok = rename_free_at(dir, leaf, temp);
    if (ok && !backup.empty() && present_at(dir, backup)) {
        if (!present_at(dir, leaf))
            ok = rename_free_at(dir, backup, leaf);
        else if (is_at(dir, leaf, e.earlier))
            ok = ::unlinkat(dir, backup.c_str(), 0) == 0;
        else
            ok = false;
    }
    if (!ok) {
        line += "could not be put back; the earlier file is " + shown(present_at(dir, backup) ? e.backup : e.target) +
                ", the new one " + shown(present_at(dir, temp) ? e.temp : e.target);
    } else {
        line += e.backup.empty() ? "no earlier file" : "the earlier file is in place";
        line += present_at(dir, temp) ? "; the new one is kept as " + shown(e.temp) : "; the new one is lost";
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
    if (!through_foreign_link(name).empty() || !held_moved(name).empty()) return 1;
    // A symbolic link stays: the new file takes the place of the file it
    // leads to.
    Staged s;
    s.name = name;
    s.target = link_target(name);
    s.linked = ::lstat(s.target.c_str(), &sb) == 0 && S_ISREG(sb.st_mode) && sb.st_nlink > 1;
    // The new file is made in the folder opened here, which must be the one
    // held for its name.
    const std::string folder = folder_of(s.target);
    s.dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (s.dir >= 0 && ::fstat(s.dir, &sb) == 0 && held_there(folder, sb)) {
        s.dirdev = sb.st_dev;
        s.dirino = sb.st_ino;
        path = new_temp(s.target, s.dir, s.lock);
    }
    s.temp = path;
    s.leaf = path.substr(path.find_last_of('/') + 1);
    if (path.empty() || ::fstat(s.lock, &sb) != 0) {
        if (!path.empty()) ::unlinkat(s.dir, s.leaf.c_str(), 0);
        untrack(path);
        release(s);
        path.clear();
        return 1;
    }
    s.tempdev = sb.st_dev;
    s.tempino = sb.st_ino;
    staged.push_back(std::move(s));
    return 0;
}
bool staged_is(const std::string& path, int fd) {
    struct stat sb;
    for (const Staged& s : staged)
        if (s.temp == path)
            return fd < 0 ? moved(s).empty()
                          : ::fstat(fd, &sb) == 0 && sb.st_dev == s.tempdev && sb.st_ino == s.tempino;
    return false;
}
bool unstage(const std::string& path) {
    untrack(path);
    return std::erase_if(staged, [&path](Staged& s) {
               if (s.temp != path) return false;
               remove_temp(s);
               release(s);
               return true;
           }) > 0;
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
    held_folders.clear();
}
}  // namespace detail

void hold_folder(std::string_view name) {
    const std::string given = detail::trimmed_name(name);
    if (given.find('/') == std::string::npos) return;
    const std::string folder = folder_of(given);
    struct stat sb;
    if (::stat(folder.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode))
        held_folders.emplace(folder, std::pair(sb.st_dev, sb.st_ino));
}

Staging::Staging() { staging = true; }

Staging::~Staging() {
    discard();
    staging = false;
}

int Staging::commit(std::string& failed, std::vector<std::string>& kept) {
    kept.clear();
    linked_.clear();
    why_.clear();
    for (const Staged& s : staged)
        if (s.linked) linked_.push_back(s.name);
    // The new files stay under their temporary names, the earlier ones
    // under their own; the list of them kept, each where it is now (a
    // folder renamed since is named by its new place; a new file no longer
    // under its name is not listed).
    auto keep_new = [&] {
        std::vector<Entry> noted;
        for (const Staged& s : staged)
            if (const std::string at = kept_at(s); !at.empty()) noted.push_back(named(s.target, at));
        if (!noted.empty())
            if (const std::string no = note_kept(noted); !no.empty())
                why_ += "; the list of the files that hold the new results (" + std::string(KEPTLIST) +
                        ") could not be written either: " + no;
        for (const Entry& e : noted) kept.push_back(e.temp);
        for (Staged& s : staged) {
            untrack(s.temp);
            release(s);
        }
        staged.clear();
        return 1;
    };
    auto refuse = [&](const Staged& s, const std::string& why) {
        failed = s.name;
        why_ = why;
        return keep_new();
    };
    for (const Staged& s : staged) {
        if (const std::string why = unreplaceable(s.name); !why.empty()) return refuse(s, why);
        if (const std::string why = moved(s); !why.empty()) return refuse(s, why);
    }
    // The new files whole on the disk before any takes its place.
    for (const Staged& s : staged) {
        detail::flush_units(s.temp);
        if (s.lock >= 0 && !to_disk(s.lock)) return refuse(s, "its new file could not be written to the disk: " + error_text(errno));
    }

    // The journal names every file, its backup and the identities of both
    // before the first rename: a run that ends inside the commit (killed, a
    // power cut) leaves what the next run needs to put the earlier files
    // back, and only those.
    std::vector<Entry> plan(staged.size());
    std::set<std::string> folders;
    for (std::size_t k = 0; k < staged.size(); ++k) {
        Entry& e = plan[k];
        e = named(staged[k].target, staged[k].temp);
        e.known = true;
        folders.insert(folder_of(e.target));
        struct stat sb;
        if (::fstat(staged[k].lock, &sb) != 0)
            return refuse(staged[k], "its new file cannot be looked at: " + error_text(errno));
        e.made = file_id(sb);
        if (::lstat(e.target.c_str(), &sb) == 0) {
            e.earlier = file_id(sb);
            e.backup = free_backup(e.target);
            if (e.backup.empty())
                return refuse(staged[k], "no name is free for the backup of its earlier file (" +
                                             backup_name(e.target, 1) + " to " + backup_name(e.target, 99) +
                                             " are all taken)");
        }
    }
    committing.store(true);
    int jfd = -1;
    std::string jwhy;
    const std::string journal = write_journal(plan, jfd, jwhy);
    if (journal.empty())
        why_ = "the journal of the commit could not be written in the working folder (" + jwhy +
               "); without it no earlier file is replaced";
    // Without a journal no file is replaced.
    std::size_t k = 0;
    std::vector<std::string> backup(staged.size());
    for (; k < staged.size() && !journal.empty(); ++k) {
        // Its folder and its new file as they were staged, just before its
        // renames: another user of a shared folder may have put a link or
        // a file of theirs in the place of either.
        if (why_ = moved(staged[k]); !why_.empty()) break;
        const std::string& target = plan[k].target;
        if (!plan[k].backup.empty()) {
            if (!back_up(target, plan[k].backup)) {
                // The backup's name, free when it was chosen, taken since:
                // by another run's commit of the same outputs.
                why_ = errno == EEXIST ? "another run is putting its outputs in place at the same time (it took " +
                                             plan[k].backup + ", the name for the backup of its earlier file); run "
                                             "again once it has ended"
                                       : "its earlier file could not be moved aside to " + plan[k].backup + ": " +
                                             error_text(errno);
                break;
            }
            backup[k] = plan[k].backup;
        }
        if (std::rename(staged[k].temp.c_str(), target.c_str()) != 0) {
            why_ = "its new file could not be renamed to it: " + error_text(errno);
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
    // Another run's commit under way in the working folder: its journal
    // would no longer tell the files it made.
    if (const std::string j = held_journal(); !j.empty())
        return "another run is putting its outputs in place in the working folder (it holds the journal " + j +
               "); run again once it has ended";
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
    if (mark_of(path) == Mark::None || mark_of(path) == Mark::Backup || kept_of(file, name) != 0) return 0;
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
    for (const std::string& n : own_names(KEPTLIST)) {
        std::string why;
        const int fd = open_own(n, why);
        if (fd >= 0) ::close(fd);
        if (fd >= 0 || !present(n)) return 1;
    }
    return 0;
}

std::vector<std::string> recover_commits() { return recover_commits({}); }

std::vector<std::string> recover_commits(const std::function<std::string(const std::string&)>& not_output) {
    std::vector<std::string> told;
    const uid_t me = ::geteuid();
    // What a run left of the notes it was writing (none of them in place,
    // so no rename made after them).
    for (const std::string& p : journals(true)) {
        std::string why;
        const int fd = open_own(p, why);
        if (fd < 0) continue;
        if (lock(fd, true)) ::unlink(p.c_str());
        ::close(fd);
    }
    // The kept lists: only the files still there.  A list of this user's
    // that is not fit to be read is named.
    bool lists = false;
    for (const std::string& n : own_names(KEPTLIST)) {
        std::string why;
        struct stat sb;
        if (const int fd = open_own(n, why); fd >= 0) {
            ::close(fd);
            lists = true;
        } else if (!why.empty() && ::lstat(n.c_str(), &sb) == 0 && sb.st_uid == me)
            told.push_back("WARNING: " + n + " is left alone: " + why +
                           "; it is this user's own, but a run never writes its list of kept results so, and it is "
                           "not read");
    }
    if (lists)
        if (const std::string no = write_kept(read_kept()); !no.empty())
            told.push_back("WARNING: the list of the files that hold new results (" + std::string(KEPTLIST) +
                           ") could not be written: " + no);
    for (const std::string& j : journals()) {
        std::string why;
        const int fd = open_own(j, why);
        if (fd < 0) {
            // Of the user's own, the reason alone: it is no journal as a
            // run writes one.
            struct stat sb;
            const bool own = ::lstat(j.c_str(), &sb) == 0 && sb.st_uid == me;
            if (!why.empty())
                told.push_back("WARNING: " + j + " is left alone: " + why +
                               (own ? "; it is this user's own, but a run never writes its journal so, and it is not "
                                      "followed"
                                    : "; only this user's own journal of a commit is followed"));
            continue;
        }
        // A commit under way in a live run is waited for; one that goes on
        // longer is left to that run (the run is refused before the solve
        // while it holds it), and so is a journal that run removed.
        Id now, held;
        struct stat sb;
        if (!lock_waiting(fd) || ::fstat(fd, &sb) != 0 || !id_of(j, now) || !(now == (held = {sb.st_dev, sb.st_ino}))) {
            ::close(fd);
            continue;
        }
        const Journal jr = parse_journal(note_lines(fd));
        const std::vector<Entry>& entries = jr.entries;
        if (jr.read != Read::Whole) {
            // Not whole: written by no run of this kind (a journal is whole
            // before it takes its name), damaged, or of the earlier layout.
            // It goes only when it lists names, each line read, and none
            // of them is in the middle of a commit.
            bool cut = false;
            for (const std::string& n : jr.names) cut = cut || in_cut_state(n);
            for (const Entry& e : entries) cut = cut || in_cut_state(e.target, &e);
            if (jr.read == Read::Damaged && !jr.names.empty() && !jr.unread && !jr.lost && !cut) {
                ::unlink(j.c_str());
            } else {
                std::string line = "WARNING: " + j;
                if (jr.read == Read::Foreign)
                    line += " is not a journal of a commit";
                else
                    line += " cannot be read whole (" + jr.why + ")" +
                            (cut ? ", and an output it names is in the middle of a commit" : "");
                line += "; it is left as it is";
                if (!jr.names.empty()) {
                    line += " (it lists";
                    for (const std::string& n : jr.names) line += " " + shown(n);
                    line += ")";
                }
                told.push_back(line);
            }
            ::close(fd);
            continue;
        }
        // Every entry checked before any rename.
        std::vector<std::string> why_not;
        std::vector<int> dirs(entries.size(), -1);
        std::vector<std::string> leaves(entries.size());
        for (std::size_t k = 0; k < entries.size(); ++k)
            why_not.push_back(refused_entry(entries[k], not_output, dirs[k], leaves[k]));
        std::vector<std::string> lines(entries.size());
        std::vector<Entry> undone_entries;
        bool undone = true;
        for (std::size_t k = entries.size(); k-- > 0;) {
            const Entry& e = entries[k];
            lines[k] = "  " + shown(e.target) + ": ";
            if (!why_not[k].empty()) {
                lines[k] += "left as it is: " + why_not[k];
                if (present(e.temp)) lines[k] += "; its new file is " + shown(e.temp);
                if (!e.backup.empty() && present(e.backup)) lines[k] += "; its earlier file is " + shown(e.backup);
                undone = false;
                continue;
            }
            if (undo(e, dirs[k], leaves[k], lines[k]))
                undone_entries.push_back(e);
            else
                undone = false;
        }
        for (const int d : dirs)
            if (d >= 0) {
                ::fsync(d);
                ::close(d);
            }
        const std::string unlisted = note_kept(undone_entries);
        if (undone) {
            told.push_back("A run stopped while putting its outputs in place; the earlier outputs are put back:");
            ::unlink(j.c_str());
            folder_to_disk(".");
        } else {
            told.push_back("WARNING: A run stopped while putting its outputs in place; not all of the earlier "
                           "outputs could be put back (" + j + " keeps the list):");
        }
        told.insert(told.end(), lines.begin(), lines.end());
        if (!unlisted.empty())
            told.push_back("WARNING: the list of the files that hold new results (" + std::string(KEPTLIST) +
                           ") could not be written: " + unlisted);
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
        if (s.used.load(std::memory_order_acquire)) ::unlinkat(s.dir, s.path + s.leaf, 0);
    return true;
}

}  // namespace zorva::chan
