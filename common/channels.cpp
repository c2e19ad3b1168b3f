#include "common/channels.hpp"

#include <dirent.h>
#include <fcntl.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <set>

#include "common/textline.hpp"

namespace zorva::chan {

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

namespace {

struct Unit {
    std::unique_ptr<std::fstream> f;
    std::string name;  // as given to open
    std::string path;  // the file on disk: the name, or its staged file
    Form form = Form::Formatted;
    bool scratch = false;
    bool reading = false;  // last transfer was a read (a seek is needed to switch)
    int tfd = -1;          // descriptor of the same file, used to cut it short
    std::streampos last = -1;  // start of the record read last (for backspace)
    bool overlong = false;     // the last text read stopped at text::MAXLINE characters
    long lines = 0;            // text records read from the start of the file
    long lastlines = -1;       // the count before the record read last (for backspace)
};

// A file stream must be repositioned between a read and a write.
std::fstream& for_read(Unit& u) {
    if (!u.reading) {
        u.f->clear();
        u.f->seekg(u.f->tellp());
        u.reading = true;
    }
    return *u.f;
}
// A sequential write makes its record the last one of the file: what lay
// beyond the current position (records not yet read, or the old content
// after a rewind) is cut off, so that a later read meets the end of file
// there and never stale records.
std::fstream& for_write(Unit& u) {
    if (u.reading) {
        u.f->clear();
        std::streampos here = u.f->tellg();
        u.f->seekp(here);
        if (here >= 0 && u.tfd >= 0 && ::ftruncate(u.tfd, static_cast<off_t>(here)) != 0)
            u.f->setstate(std::ios::badbit);
        u.reading = false;
    }
    return *u.f;
}

std::array<Unit, MAXUNIT + 1> units;
std::istream* keyboard = nullptr;
bool keyboard_overlong = false;
bool keyboard_begun = false;  // a line has been read from the keyboard stream
std::ostream* screen = nullptr;
std::string scratch_dir;
const std::string empty;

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
// Temporary files this run has said hold new results (a refused commit, a
// commit cut short by an earlier run and undone): not leftovers to this run.
std::set<std::string> kept_here;

constexpr std::string_view TMPMARK = ".zrvtmp";
// The journal of a commit: a text file in the working folder, written and
// flushed before the first rename, removed once the commit is whole or
// wholly undone.  Its first line is JOURNALHEAD; then three lines for each
// file: the name replaced, the temporary file of its new content and the
// backup of its earlier file ("" when there was none); its last line is
// JOURNALEND.
constexpr std::string_view JOURNAL = "zorva.zrvtmpj";
constexpr std::string_view JOURNALHEAD = "ZORVA commit journal";
constexpr std::string_view JOURNALEND = "end";
// The list of files that hold the new results of a commit that could not
// be made (refused, or cut short and undone): a text file in the working
// folder, its first line KEPTHEAD, then two lines for each file: the name
// it was to replace and the file.  Each run drops the files no longer
// there, and the list with the last.
constexpr std::string_view KEPTLIST = "zorva.zrvtmpk";
constexpr std::string_view KEPTHEAD = "ZORVA kept results";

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

std::istream& kbd() { return keyboard ? *keyboard : std::cin; }
std::ostream& scr() { return screen ? *screen : std::cout; }

bool valid(int unit) { return unit >= 0 && unit <= MAXUNIT; }

std::string trim_name(std::string_view s) {
    std::size_t e = s.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

Unit* file_unit(int unit) {
    if (!valid(unit) || unit == KEYBOARD || unit == SCREEN) return nullptr;
    Unit& u = units[unit];
    return u.f ? &u : nullptr;
}

void put_u32(std::ostream& o, std::uint32_t v) {
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    o.write(reinterpret_cast<const char*>(b), 4);
}

// 0 ok, -1 clean end of file, 1 short
int get_u32(std::istream& in, std::uint32_t& v) {
    unsigned char b[4];
    in.read(reinterpret_cast<char*>(b), 4);
    std::streamsize got = in.gcount();
    if (got == 0 && in.eof()) return -1;
    if (got != 4) return 1;
    v = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    return 0;
}

const Staged* staged_for(const std::string& name) {
    for (const Staged& s : staged)
        if (s.name == name) return &s;
    return nullptr;
}

bool on_disk(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The file NAME stands for: NAME, or where the symbolic link NAME leads
// (through every link of a chain; a link that leads nowhere gives the name
// it leads to).
std::string link_target(const std::string& name) {
    std::string path = name;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat sb;
        if (::lstat(path.c_str(), &sb) != 0 || !S_ISLNK(sb.st_mode)) return path;
        std::vector<char> buf(static_cast<std::size_t>(sb.st_size > 0 ? sb.st_size : 255) + 1);
        const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) return path;
        std::string to(buf.data(), static_cast<std::size_t>(n));
        if (to[0] != '/' && path.find('/') != std::string::npos) to = folder_of(path) + "/" + to;
        path = to;
    }
    return path;
}

// Holds a lock on the file open on FD while this run lives; false when
// another run holds one (the file is live).
bool lock(int fd, bool exclusive) { return ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0; }

// Whether another run holds a lock on the file PATH (its live temporary
// file or journal).
bool live(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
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

// A new empty file beside TARGET for its staged content, locked on LOCKFD;
// "" when none can be made (a folder that is not there or not writable).
std::string new_temp(const std::string& target, int& lockfd) {
    std::string made;
    naming.store(true);
    for (int k = 1; k < 100; ++k) {
        std::string cand = target + std::string(TMPMARK) + (k > 1 ? std::to_string(k) : std::string());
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

// Closes the units open on the file PATH (keeping it).
void close_on(const std::string& path) {
    for (int i = 0; i <= MAXUNIT; ++i)
        if (units[i].f && units[i].path == path) close(i);
}

// Removes the staged files and forgets them.
void discard() {
    for (Staged& s : staged) {
        close_on(s.temp);
        std::remove(s.temp.c_str());
        untrack(s.temp);
        release(s);
    }
    staged.clear();
}

// A free name beside TARGET for a backup of its earlier file ("" when
// none is free).
std::string backup_name(const std::string& target) {
    for (int k = 1; k < 100; ++k) {
        const std::string cand = target + std::string(TMPMARK) + std::to_string(k + 100);
        struct stat sb;
        if (::lstat(cand.c_str(), &sb) != 0 && errno == ENOENT) return cand;
    }
    return {};
}

// The file PATH is marked immutable or append-only: no rename may replace
// it, whoever runs the program.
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

// Same file (a hard link of it).
bool same_file(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}
bool present(const std::string& path) {
    struct stat sb;
    return ::lstat(path.c_str(), &sb) == 0;
}

struct Entry {
    std::string target, temp, backup;
};

// Writes the journal of a commit of ENTRIES, on the disk before it returns,
// and locked on FD while the commit lasts: its name, "" when none could be
// written (the commit then goes on without one).
std::string write_journal(const std::vector<Entry>& entries, int& fd) {
    std::string text(JOURNALHEAD);
    text += '\n';
    for (const Entry& e : entries) text += e.target + '\n' + e.temp + '\n' + e.backup + '\n';
    text += JOURNALEND;
    text += '\n';
    for (int k = 1; k < 100; ++k) {
        const std::string cand = std::string(JOURNAL) + (k > 1 ? std::to_string(k) : std::string());
        fd = ::open(cand.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return {};
        }
        lock(fd, true);
        bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && to_disk(fd) &&
                  folder_to_disk(".");
        if (ok) return cand;
        ::close(fd);
        ::unlink(cand.c_str());
        fd = -1;
        return {};
    }
    return {};
}

// The entries of the journal PATH; false when it is not whole (a run that
// ended while writing it, before any rename).
bool read_journal(const std::string& path, std::vector<Entry>& entries) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || line != JOURNALHEAD) return false;
    Entry e;
    while (std::getline(in, e.target)) {
        if (e.target == JOURNALEND) return true;
        if (!std::getline(in, e.temp) || !std::getline(in, e.backup) || e.target.empty() || e.temp.empty())
            return false;
        entries.push_back(e);
    }
    return false;
}

// The entries of the kept list (target, temp; no backup).
std::vector<Entry> read_kept() {
    std::vector<Entry> v;
    std::ifstream in(std::string(KEPTLIST), std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || line != KEPTHEAD) return v;
    Entry e;
    while (std::getline(in, e.target) && std::getline(in, e.temp)) v.push_back(e);
    return v;
}

// Rewrites the kept list with the entries of ENTRIES whose file is there
// (none: the list goes).
void write_kept(const std::vector<Entry>& entries) {
    std::string text(KEPTHEAD);
    text += '\n';
    bool any = false;
    for (const Entry& e : entries)
        if (present(e.temp)) {
            text += e.target + '\n' + e.temp + '\n';
            any = true;
        }
    const std::string name(KEPTLIST);
    if (!any) {
        ::unlink(name.c_str());
        return;
    }
    const std::string temp = name + ".new";
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out || std::rename(temp.c_str(), name.c_str()) != 0) ::unlink(temp.c_str());
}

// Adds the files of ENTRIES to the kept list.
void note_kept(const std::vector<Entry>& entries) {
    std::vector<Entry> all = read_kept();
    for (const Entry& e : entries) {
        std::erase_if(all, [&e](const Entry& a) { return a.temp == e.temp; });
        all.push_back(e);
    }
    write_kept(all);
}

// The journals of the working folder.
std::vector<std::string> journals() {
    std::vector<std::string> found;
    DIR* d = ::opendir(".");
    if (!d) return found;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view n = e->d_name;
        if (n.substr(0, JOURNAL.size()) != JOURNAL) continue;
        const std::string_view tail = n.substr(JOURNAL.size());
        if (std::all_of(tail.begin(), tail.end(), [](char c) { return c >= '0' && c <= '9'; }))
            found.emplace_back(n);
    }
    ::closedir(d);
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

int open(int unit, std::string_view name, Status st, Form form) {
    if (!valid(unit) || unit == KEYBOARD || unit == SCREEN) return 1;
    close(unit);
    const std::string given = trim_name(name);
    if (given.empty()) return 1;
    std::string path = given;
    bool fresh = false;  // a staged file made by this open
    if (const Staged* s = staged_for(given)) {
        path = s->temp;
    } else if (staging && st == Status::Replace) {
        struct stat sb;
        if (::stat(given.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode)) return 1;
        // A symbolic link stays: the new file takes the place of the file
        // it leads to.
        Staged s;
        s.name = given;
        s.target = link_target(given);
        s.linked = ::lstat(s.target.c_str(), &sb) == 0 && S_ISREG(sb.st_mode) && sb.st_nlink > 1;
        path = new_temp(s.target, s.lock);
        if (path.empty()) return 1;
        s.temp = path;
        staged.push_back(std::move(s));
        fresh = true;
    }
    auto refuse = [&] {
        if (fresh) {
            std::remove(path.c_str());
            untrack(path);
            release(staged.back());
            staged.pop_back();
        }
        return 1;
    };
    std::ios::openmode m = std::ios::in | std::ios::out | std::ios::binary;
    switch (st) {
    case Status::Replace:
        m |= std::ios::trunc;
        break;
    case Status::Old:
        if (!on_disk(path)) return 1;
        break;
    case Status::Unknown:
    case Status::Append:
        if (!on_disk(path)) m |= std::ios::trunc;  // creates the file
        break;
    }
    auto f = std::make_unique<std::fstream>(path, m);
    if (!f->is_open()) {
        // An existing file without write permission may still be read.
        if (st == Status::Old) f = std::make_unique<std::fstream>(path, std::ios::in | std::ios::binary);
        if (!f->is_open()) return refuse();
    }
    if (st == Status::Append) f->seekp(0, std::ios::end);
    Unit& u = units[unit];
    u.f = std::move(f);
    u.tfd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);  // -1 for a read-only file: writes fail anyway
    u.name = given;
    u.path = path;
    u.form = form;
    u.scratch = false;
    u.reading = (st != Status::Append);
    u.lines = 0;
    u.lastlines = -1;
    return 0;
}

int open_scratch(int unit, Form form) {
    if (!valid(unit) || unit == KEYBOARD || unit == SCREEN) return 1;
    close(unit);
    std::string tmpl = (scratch_dir.empty() ? std::string(".") : scratch_dir) + "/zorvascrXXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    // The name is removed at once: the open stream keeps the file alive, and
    // nothing is left behind however the run ends.  A signal that ends the
    // run waits while the name exists.
    naming.store(true);
    const int fd = mkstemp(buf.data());
    std::unique_ptr<std::fstream> f;
    if (fd >= 0) {
        constexpr auto mode = std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc;
        try {
            f = std::make_unique<std::fstream>(buf.data(), mode);
        } catch (const std::bad_alloc&) {
        }
        ::unlink(buf.data());
    }
    naming.store(false);
    raise_deferred();
    if (fd < 0) return 1;
    if (!f || !f->is_open()) {
        ::close(fd);
        return 1;
    }
    Unit& u = units[unit];
    u.f = std::move(f);
    u.tfd = fd;
    u.name.clear();
    u.path.clear();
    u.form = form;
    u.scratch = true;
    u.reading = false;
    return 0;
}

void set_scratch_path(std::string_view path) { scratch_dir = trim_name(path); }
const std::string& scratch_path() { return scratch_dir; }

bool is_open(int unit) {
    if (unit == KEYBOARD || unit == SCREEN) return true;
    return file_unit(unit) != nullptr;
}

bool exists(std::string_view name) {
    std::string path = trim_name(name);
    if (const Staged* s = staged_for(path)) path = s->temp;
    return !path.empty() && on_disk(path);
}

const std::string& name(int unit) {
    Unit* u = file_unit(unit);
    return u ? u->name : empty;
}

int rewind(int unit) {
    Unit* u = file_unit(unit);
    if (!u) return 1;
    u->f->clear();
    u->f->seekg(0);
    u->f->seekp(0);
    u->reading = true;
    u->last = -1;
    u->lines = 0;
    u->lastlines = -1;
    return u->f->good() ? 0 : 1;
}

int backspace(int unit) {
    Unit* u = file_unit(unit);
    if (!u || !u->reading || u->last < 0) return 1;
    u->f->clear();
    u->f->seekg(u->last);
    u->last = -1;
    if (u->lastlines >= 0) u->lines = u->lastlines;
    u->lastlines = -1;
    return u->f->good() ? 0 : 1;
}

void close(int unit, bool del) {
    Unit* u = file_unit(unit);
    if (!u) return;
    u->f->close();
    if (u->tfd >= 0) ::close(u->tfd);
    u->tfd = -1;
    if (del && !u->scratch && !u->path.empty()) {
        std::remove(u->path.c_str());
        untrack(u->path);
        std::erase_if(staged, [u](Staged& s) {
            if (s.temp != u->path) return false;
            release(s);
            return true;
        });
    }
    u->f.reset();
    u->name.clear();
    u->path.clear();
    u->scratch = false;
}

int read_line(int unit, std::string& line) {
    std::istream* in;
    bool* overlong;
    long* lines = nullptr;
    text::At at = text::At::Within;
    if (unit == KEYBOARD) {
        in = &kbd();
        overlong = &keyboard_overlong;
        if (!keyboard_begun) at = text::At::Start;
        keyboard_begun = true;
    } else {
        Unit* u = file_unit(unit);
        if (!u) return 1;
        in = &for_read(*u);
        u->last = in->tellg();
        overlong = &u->overlong;
        u->lastlines = u->lines;
        lines = &u->lines;
        // The first record, also after a rewind or a backspace to it.
        if (u->last == std::streampos(0)) at = text::At::Start;
    }
    *overlong = false;
    line.clear();
    std::istream::sentry ok(*in, true);
    if (!ok) return in->eof() ? -1 : 1;
    switch (text::get_line(*in->rdbuf(), line, at)) {
    case text::Got::Line: break;
    case text::Got::Unended: in->setstate(std::ios::eofbit); break;
    case text::Got::End: in->setstate(std::ios::eofbit); return -1;
    case text::Got::TooLong:
        *overlong = true;
        in->setstate(std::ios::failbit);
        return 1;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (lines) ++*lines;
    return 0;
}

long lines_read(int unit) {
    const Unit* u = file_unit(unit);
    return u ? u->lines : 0;
}

bool line_too_long(int unit) {
    if (unit == KEYBOARD) return keyboard_overlong;
    const Unit* u = file_unit(unit);
    return u && u->overlong;
}

int write_text(int unit, std::string_view s) {
    std::ostream* out;
    if (unit == SCREEN) {
        out = &scr();
    } else {
        Unit* u = file_unit(unit);
        if (!u) return 1;
        out = &for_write(*u);
    }
    out->write(s.data(), static_cast<std::streamsize>(s.size()));
    if (unit == SCREEN) out->flush();
    return out->good() ? 0 : 1;
}

int write_line(int unit, std::string_view s) {
    if (write_text(unit, s) != 0) return 1;
    return write_text(unit, "\n");
}

int flush(int unit) {
    if (unit == SCREEN) {
        scr().flush();
        return 0;
    }
    Unit* u = file_unit(unit);
    if (!u) return 1;
    u->f->flush();
    return u->f->good() ? 0 : 1;
}

int write_record(int unit, const void* p, std::size_t n) {
    Unit* u = file_unit(unit);
    if (!u || n > 0x7fffffffu) return 1;
    auto len = static_cast<std::uint32_t>(n);
    std::fstream& out = for_write(*u);
    put_u32(out, len);
    if (n) out.write(static_cast<const char*>(p), static_cast<std::streamsize>(n));
    put_u32(out, len);
    return out.good() ? 0 : 1;
}

int write_record(int unit, const std::vector<char>& buf) { return write_record(unit, buf.data(), buf.size()); }

namespace {
// The length of the next record of unit U, its stream placed at the data.
int record_head(int unit, std::istream*& pin, std::uint32_t& head) {
    Unit* u = file_unit(unit);
    if (!u) return 1;
    std::istream& in = for_read(*u);
    pin = &in;
    int s = get_u32(in, head);
    if (s != 0) return s;
    if (head > 0x7fffffffu) return 1;
    // Do not trust a large length beyond the end of the file (a broken
    // length must not allocate gigabytes); a short one shows in the read.
    if (head > (1u << 16)) {
        std::streampos here = in.tellg();
        in.seekg(0, std::ios::end);
        std::streampos end = in.tellg();
        in.seekg(here);
        if (here < 0 || end < 0 || static_cast<std::uint64_t>(end - here) < static_cast<std::uint64_t>(head) + 4)
            return 1;
    }
    return 0;
}

// The trailing length of a record of length HEAD.
int record_tail(std::istream& in, std::uint32_t head) {
    std::uint32_t tail = 0;
    if (get_u32(in, tail) != 0 || tail != head) return 1;
    return 0;
}
}  // namespace

int read_record(int unit, std::vector<char>& buf) {
    std::istream* in = nullptr;
    std::uint32_t head = 0;
    if (const int s = record_head(unit, in, head); s != 0) return s;
    buf.resize(head);
    if (head) in->read(buf.data(), head);
    if (static_cast<std::uint32_t>(in->gcount()) != head && head) return 1;
    return record_tail(*in, head);
}

int read_record(int unit, void* dst, std::size_t cap, std::size_t& len) {
    std::istream* in = nullptr;
    std::uint32_t head = 0;
    len = 0;
    if (const int s = record_head(unit, in, head); s != 0) return s;
    len = head;
    const auto n = static_cast<std::streamsize>(std::min<std::size_t>(head, cap));
    if (n) {
        in->read(static_cast<char*>(dst), n);
        if (in->gcount() != n) return 1;
    }
    if (head > cap) {
        const auto rest = static_cast<std::streamsize>(head - static_cast<std::uint32_t>(n));
        in->ignore(rest);
        if (in->gcount() != rest) return 1;
    }
    return record_tail(*in, head);
}

int skip_record(int unit) {
    std::vector<char> buf;
    return read_record(unit, buf);
}

void set_keyboard(std::istream* in) {
    keyboard = in;
    keyboard_begun = false;
}
void set_screen(std::ostream* out) { screen = out; }

void reset() {
    discard();
    staging = false;
    kept_here.clear();
    for (int i = 0; i <= MAXUNIT; ++i) close(i);
    keyboard = nullptr;
    keyboard_begun = false;
    screen = nullptr;
    scratch_dir.clear();
}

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
        for (const Staged& s : staged) noted.push_back({s.target, s.temp, {}});
        if (!noted.empty()) note_kept(noted);
        for (Staged& s : staged) {
            kept.push_back(s.temp);
            kept_here.insert(s.temp);
            untrack(s.temp);
            release(s);
        }
        staged.clear();
        return 1;
    };
    for (const Staged& s : staged)
        if (!unreplaceable(s.target).empty()) {
            failed = s.name;
            return keep_new();
        }
    // The new files whole on the disk before any takes its place.
    for (const Staged& s : staged) {
        for (Unit& u : units)
            if (u.f && u.path == s.temp) u.f->flush();
        if (s.lock >= 0 && !to_disk(s.lock)) {
            failed = s.name;
            return keep_new();
        }
    }

    // The journal names every file and its backup before the first rename:
    // a run that ends inside the commit (killed, a power cut) leaves what
    // the next run needs to put the earlier files back.
    std::vector<Entry> plan(staged.size());
    std::set<std::string> folders;
    for (std::size_t k = 0; k < staged.size(); ++k) {
        plan[k] = {staged[k].target, staged[k].temp, {}};
        folders.insert(folder_of(staged[k].target));
        if (present(staged[k].target)) {
            plan[k].backup = backup_name(staged[k].target);
            if (plan[k].backup.empty()) {
                failed = staged[k].name;
                return keep_new();
            }
        }
    }
    committing.store(true);
    int jfd = -1;
    const std::string journal = write_journal(plan, jfd);

    std::vector<std::string> backup(staged.size());
    std::size_t k = 0;
    for (; k < staged.size(); ++k) {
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
            for (Unit& u : units)
                if (u.f && u.path == s.temp) u.path = s.target;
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
    // A symbolic link stays: the new file goes beside the file it leads to.
    const std::string path = link_target(trim_name(name));
    const std::string folder = folder_of(path);
    struct stat sb;
    const bool there = ::stat(path.c_str(), &sb) == 0;
    if (there) {
        if (S_ISDIR(sb.st_mode)) return "it is a directory";
        if (marked_fixed(path)) return "it is marked immutable or append-only";
        if (::access(path.c_str(), W_OK) != 0) return "this user may not write it";
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return "this user may not write its folder";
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
    std::set<std::string> busy;
    for (const std::string& j : journals())
        if (live(j)) {
            std::vector<Entry> entries;
            read_journal(j, entries);
            for (const Entry& e : entries) busy.insert({e.temp, e.backup});
        }
    std::set<std::string> seen;
    std::vector<std::string> found;
    for (const std::string& folder : folders) {
        const std::string dir = folder.empty() ? "." : folder;
        const std::string prefix = dir == "." ? std::string() : dir == "/" ? dir : dir + "/";
        DIR* d = ::opendir(dir.c_str());
        if (!d) continue;
        // A folder named twice (".", "./", a link to it) is read once.
        struct stat fs;
        const bool again = ::fstat(::dirfd(d), &fs) != 0 ||
                           !seen.insert(std::to_string(fs.st_dev) + ":" + std::to_string(fs.st_ino)).second;
        if (again) {
            ::closedir(d);
            continue;
        }
        std::vector<std::string> here;
        while (const dirent* e = ::readdir(d)) {
            const std::string_view n = e->d_name;
            const std::size_t at = n.rfind(TMPMARK);
            if (at == std::string_view::npos || at == 0) continue;
            const std::string_view tail = n.substr(at + TMPMARK.size());
            if (!std::all_of(tail.begin(), tail.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
            const std::string path = prefix + std::string(n);
            // Only a run's leftovers: a plain file that no live run holds
            // and that this run has not named as holding new results.
            struct stat sb;
            if (::lstat(path.c_str(), &sb) != 0 || !S_ISREG(sb.st_mode)) continue;
            if (kept_here.count(path) || busy.count(path) || live(path)) continue;
            here.push_back(path);
        }
        ::closedir(d);
        std::sort(here.begin(), here.end());
        found.insert(found.end(), here.begin(), here.end());
    }
    return found;
}

int backup_of(std::string_view file, std::string& name) {
    const std::size_t at = file.rfind(TMPMARK);
    if (at == std::string_view::npos) return 0;
    const std::string_view tail = file.substr(at + TMPMARK.size());
    if (tail.size() != 3 || tail[0] != '1' || tail == "100") return 0;
    name = std::string(file.substr(0, at));
    return 1;
}

int kept_of(std::string_view file, std::string& name) {
    for (const Entry& e : read_kept())
        if (e.temp == file) {
            name = e.target;
            return 1;
        }
    return 0;
}

std::vector<std::string> recover_commits() {
    std::vector<std::string> told;
    // The kept list: only the files still there.
    if (present(std::string(KEPTLIST))) write_kept(read_kept());
    for (const std::string& j : journals()) {
        const int fd = ::open(j.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) continue;
        if (!lock(fd, true)) {  // a commit under way in a live run
            ::close(fd);
            continue;
        }
        std::vector<Entry> entries;
        if (!read_journal(j, entries)) {
            // Written in part: the run ended before its first rename.
            ::unlink(j.c_str());
            ::close(fd);
            continue;
        }
        std::vector<std::string> lines;
        std::set<std::string> folders;
        bool undone = true;
        for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
            folders.insert(folder_of(e->target));
            std::string line = "  " + e->target + ": ";
            bool ok = true;
            // The new file back under its temporary name.
            if (!present(e->temp) && present(e->target) && (e->backup.empty() || !same_file(e->target, e->backup)))
                ok = std::rename(e->target.c_str(), e->temp.c_str()) == 0;
            // The earlier file back under its own.
            if (ok && !e->backup.empty() && present(e->backup)) {
                if (!present(e->target))
                    ok = std::rename(e->backup.c_str(), e->target.c_str()) == 0;
                else if (same_file(e->target, e->backup))
                    ok = ::unlink(e->backup.c_str()) == 0;
                else
                    ok = false;
            }
            if (!ok) {
                undone = false;
                line += "could not be put back; the earlier file is " +
                        (present(e->backup) ? e->backup : e->target) + ", the new one " +
                        (present(e->temp) ? e->temp : e->target);
            } else {
                line += e->backup.empty() ? "no earlier file" : "the earlier file is in place";
                line += present(e->temp) ? "; the new one is kept as " + e->temp : "; the new one is lost";
            }
            lines.push_back(line);
        }
        std::reverse(lines.begin(), lines.end());
        for (const std::string& f : folders) folder_to_disk(f);
        if (undone) {
            told.push_back("A run stopped while putting its outputs in place; the earlier outputs are put back:");
            for (const Entry& e : entries) kept_here.insert(e.temp);
            note_kept(entries);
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
