// Channel table, unformatted records and the clock.
#include "common/channels.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <chrono>
#include <complex>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/clock.hpp"
#include "common/messages.hpp"
#include "common/textline.hpp"
#include "common/unformatted.hpp"
#include "tests/support/testdir.hpp"

// The test's own rename and link (renameat and linkat too): the program's
// calls reach them in this test binary.  A rename fails onto a file whose
// own name is `fail_onto` (when set), as a file system might between the
// check and the rename, raises the signal `stop_signal` at the call
// numbered `stop_at` (from 1, counted in `renames`) before it is made, and
// passes every other call to the system.  A link fails, as on a file
// system without hard links, while `no_links` is set; a link to the name
// `taken_first` (when set) meets a file that another run made there just
// before.
namespace {
const char* fail_onto = nullptr;
int stop_at = 0;
int stop_signal = 0;
int renames = 0;
bool no_links = false;
const char* taken_first = nullptr;
}  // namespace
// at_rename, when set, is called before each rename, after_rename after
// it with its number, at_link before each link with the name it makes, and
// after_unlink after each unlink with the name removed (the seams at which
// a test swaps a folder).  The test's own
// renameat2 first makes a file of the name it renames to (with the text
// "planted"), while `plant` is set: another file taken that name between
// the check and the rename.
namespace {
std::function<void()> at_rename;
std::function<void(int)> after_rename;
std::function<void(const std::string&)> at_link;
std::function<void(const std::string&)> after_unlink;
bool plant = false;

int renamed_at(int olddir, const char* from, int newdir, const char* to) {
    if (at_rename) at_rename();
    if (++renames == stop_at && stop_signal != 0) ::raise(stop_signal);
    const char* slash = std::strrchr(to, '/');
    int r;
    if (fail_onto && std::string(slash ? slash + 1 : to) == fail_onto) {
        errno = EIO;
        r = -1;
    } else {
        r = static_cast<int>(::syscall(SYS_renameat2, olddir, from, newdir, to, 0));
    }
    const int err = errno;
    if (after_rename) after_rename(renames);
    errno = err;
    return r;
}
int linked_at(int olddir, const char* from, int newdir, const char* to, int flags) {
    if (at_link) at_link(to);
    if (taken_first && std::string(to) == taken_first) {
        const int fd = static_cast<int>(::syscall(SYS_openat, newdir, to, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600));
        if (fd >= 0) ::close(fd);
    }
    if (no_links) {
        errno = EPERM;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_linkat, olddir, from, newdir, to, flags));
}
}  // namespace
extern "C" int renameat2(int olddir, const char* from, int newdir, const char* to, unsigned int flags) {
    if (plant) {
        const int fd = ::openat(newdir, to, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0) {
            if (::write(fd, "planted\n", 8) != 8) ::_exit(9);
            ::close(fd);
        }
    }
    return static_cast<int>(::syscall(SYS_renameat2, olddir, from, newdir, to, flags));
}
extern "C" int rename(const char* from, const char* to) { return renamed_at(AT_FDCWD, from, AT_FDCWD, to); }
extern "C" int renameat(int olddir, const char* from, int newdir, const char* to) {
    return renamed_at(olddir, from, newdir, to);
}
extern "C" int link(const char* from, const char* to) { return linked_at(AT_FDCWD, from, AT_FDCWD, to, 0); }
extern "C" int linkat(int olddir, const char* from, int newdir, const char* to, int flags) {
    return linked_at(olddir, from, newdir, to, flags);
}
extern "C" int unlink(const char* name) {
    const int r = static_cast<int>(::syscall(SYS_unlinkat, AT_FDCWD, name, 0));
    const int err = errno;
    if (r == 0 && after_unlink) after_unlink(name);
    errno = err;
    return r;
}
// The test's own getrandom gives, while `foreseen` holds numbers, the
// first of them (taken from it) for a random number asked for: a test that
// takes ahead the names made of them stands for another user who foresaw
// the numbers.
namespace {
std::vector<unsigned long long> foreseen;
}  // namespace
extern "C" ssize_t getrandom(void* buf, size_t len, unsigned int flags) {
    if (!foreseen.empty() && len == sizeof foreseen[0]) {
        std::memcpy(buf, foreseen.data(), len);
        foreseen.erase(foreseen.begin());
        return static_cast<ssize_t>(len);
    }
    return static_cast<ssize_t>(::syscall(SYS_getrandom, buf, len, flags));
}
// The test's own open and openat call at_make, when set, before each open
// that may make a file, with the name given (the seam at which a test swaps
// a folder between the check of a staged file's folder and its making).
namespace {
std::function<void(const std::string&)> at_make;
int opened_at(int dir, const char* name, int flags, std::va_list ap) {
    const bool making = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    const int mode = making ? va_arg(ap, int) : 0;
    if ((flags & O_CREAT) != 0 && at_make) at_make(name);
    return static_cast<int>(::syscall(SYS_openat, dir, name, flags, mode));
}
}  // namespace
extern "C" int open(const char* name, int flags, ...) {
    std::va_list ap;
    va_start(ap, flags);
    const int fd = opened_at(AT_FDCWD, name, flags, ap);
    va_end(ap);
    return fd;
}
extern "C" int openat(int dir, const char* name, int flags, ...) {
    std::va_list ap;
    va_start(ap, flags);
    const int fd = opened_at(dir, name, flags, ap);
    va_end(ap);
    return fd;
}
// The test's own fsync records the file (inode, size and name) and how
// many renames came before it.
namespace {
struct Synced {
    ino_t ino;
    off_t size;
    int after;
    std::string name;
};
std::vector<Synced> synced;
}  // namespace
extern "C" int fsync(int fd) {
    struct stat sb;
    char name[4096] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), name, sizeof name - 1);
    if (::fstat(fd, &sb) == 0) synced.push_back({sb.st_ino, sb.st_size, renames, n > 0 ? name : ""});
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace zorva {
namespace {

namespace fs = std::filesystem;

using Channels = test::TempDirTest;

std::vector<std::string> read_all(int unit) {
    std::vector<std::string> out;
    std::string line;
    int s;
    while ((s = chan::read_line(unit, line)) == 0) out.push_back(line);
    EXPECT_EQ(s, -1);
    return out;
}

int count_entries(const fs::path& d) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(d)) ++n;
    return n;
}

TEST_F(Channels, OpenStatuses) {
    EXPECT_EQ(chan::open(12, "missing.pot", chan::Status::Old), 1);
    EXPECT_FALSE(chan::is_open(12));
    EXPECT_FALSE(chan::exists("missing.pot"));

    ASSERT_EQ(chan::open(8, "out.txt  ", chan::Status::Replace), 0);  // trailing blanks dropped
    EXPECT_EQ(chan::name(8), "out.txt");
    EXPECT_EQ(chan::write_line(8, "one"), 0);
    EXPECT_EQ(chan::write_text(8, "two"), 0);
    EXPECT_EQ(chan::write_line(8, ""), 0);
    chan::close(8);
    EXPECT_EQ(read_file("out.txt"), "one\ntwo\n");

    ASSERT_EQ(chan::open(8, "out.txt", chan::Status::Append), 0);
    EXPECT_EQ(chan::write_line(8, "three"), 0);
    chan::close(8);
    EXPECT_EQ(read_file("out.txt"), "one\ntwo\nthree\n");

    ASSERT_EQ(chan::open(12, "out.txt", chan::Status::Old), 0);
    EXPECT_EQ(read_all(12), (std::vector<std::string>{"one", "two", "three"}));

    // Opening a unit again closes the first file and keeps it.
    ASSERT_EQ(chan::open(12, "new.txt", chan::Status::Unknown), 0);
    EXPECT_TRUE(chan::exists("out.txt"));
    EXPECT_TRUE(chan::exists("new.txt"));

    ASSERT_EQ(chan::open(8, "out.txt", chan::Status::Replace), 0);
    chan::close(8);
    EXPECT_EQ(read_file("out.txt"), "");
    chan::close(12, true);
    EXPECT_FALSE(chan::exists("new.txt"));

    // Units that are not files, or out of range.
    for (int u : {-1, chan::KEYBOARD, chan::SCREEN, chan::MAXUNIT + 1})
        EXPECT_EQ(chan::open(u, "x.txt", chan::Status::Replace), 1) << u;
    std::string line;
    EXPECT_EQ(chan::read_line(30, line), 1);
    EXPECT_EQ(chan::write_line(30, "x"), 1);
    EXPECT_EQ(chan::rewind(30), 1);
    chan::close(30);  // nothing open: no effect
}

TEST_F(Channels, LineEndsAndLastLine) {
    write_file("in.txt", "a b\r\n\nlast without end");
    ASSERT_EQ(chan::open(11, "in.txt", chan::Status::Old), 0);
    EXPECT_EQ(read_all(11), (std::vector<std::string>{"a b", "", "last without end"}));
    std::string line;
    EXPECT_EQ(chan::read_line(11, line), -1);  // stays at the end
}

// Backspace steps back over the record read last, once; not after a rewind.
TEST_F(Channels, BackspaceRereadsTheLastRecord) {
    write_file("in.txt", "one\ntwo\nthree\n");
    ASSERT_EQ(chan::open(11, "in.txt", chan::Status::Old), 0);
    std::string line;
    EXPECT_EQ(chan::backspace(11), 1);  // nothing read yet
    ASSERT_EQ(chan::read_line(11, line), 0);
    ASSERT_EQ(chan::read_line(11, line), 0);
    EXPECT_EQ(chan::backspace(11), 0);
    EXPECT_EQ(chan::backspace(11), 1);  // only the one record
    ASSERT_EQ(chan::read_line(11, line), 0);
    EXPECT_EQ(line, "two");
    ASSERT_EQ(chan::read_line(11, line), 0);
    ASSERT_EQ(chan::rewind(11), 0);
    EXPECT_EQ(chan::backspace(11), 1);
    EXPECT_EQ(read_all(11), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(chan::backspace(30), 1);  // not open
}

TEST_F(Channels, WriteAfterReadOrRewindEndsTheFile) {
    ASSERT_EQ(chan::open(9, "s.txt", chan::Status::Replace), 0);
    for (const char* l : {"first line", "second line", "third line"}) chan::write_line(9, l);
    ASSERT_EQ(chan::rewind(9), 0);
    std::string line;
    ASSERT_EQ(chan::read_line(9, line), 0);
    EXPECT_EQ(line, "first line");
    // A write after a read replaces everything after the record read.
    ASSERT_EQ(chan::write_line(9, "2"), 0);
    ASSERT_EQ(chan::read_line(9, line), -1);
    ASSERT_EQ(chan::rewind(9), 0);
    EXPECT_EQ(read_all(9), (std::vector<std::string>{"first line", "2"}));
    // Rewind and write: the file holds the new record only, and a read
    // that needs more meets the end of file, not the old content.
    ASSERT_EQ(chan::rewind(9), 0);
    ASSERT_EQ(chan::write_line(9, "7"), 0);
    ASSERT_EQ(chan::rewind(9), 0);
    EXPECT_EQ(read_all(9), (std::vector<std::string>{"7"}));
    chan::close(9);
    EXPECT_EQ(read_file("s.txt"), "7\n");
}

TEST_F(Channels, ScratchFilesLeaveNothingBehind) {
    fs::create_directory("scr");
    const int before = count_entries(".");
    for (const char* path : {"", "scr"}) {
        SCOPED_TRACE(path);
        chan::set_scratch_path(path);
        EXPECT_EQ(chan::scratch_path(), path);
        ASSERT_EQ(chan::open_scratch(23), 0);
        ASSERT_EQ(chan::open_scratch(24, chan::Form::Unformatted), 0);
        EXPECT_EQ(chan::name(23), "");
        chan::write_line(23, "12 13");
        chan::write_line(23, "14");
        ASSERT_EQ(chan::rewind(23), 0);
        EXPECT_EQ(read_all(23), (std::vector<std::string>{"12 13", "14"}));
        const int v = 42;
        ASSERT_EQ(chan::write_record(24, &v, sizeof v), 0);
        ASSERT_EQ(chan::rewind(24), 0);
        std::vector<char> buf;
        ASSERT_EQ(chan::read_record(24, buf), 0);
        EXPECT_EQ(buf.size(), sizeof v);
        chan::close(23);
    }
    chan::reset();  // closes 24 and restores the scratch path
    EXPECT_EQ(chan::scratch_path(), "");
    EXPECT_EQ(count_entries("."), before);
    EXPECT_EQ(count_entries("scr"), 0);

    chan::set_scratch_path("no/such/dir");
    EXPECT_EQ(chan::open_scratch(25), 1);
    EXPECT_FALSE(chan::is_open(25));
}

// Staged outputs: the earlier files stay until commit, which renames the
// new ones over them (a unit open on one goes on writing to it); a name
// that is a directory is refused; a taken temporary name is passed over; a
// Staging that ends without commit, or a staged unit closed with deletion,
// leaves the earlier files and nothing else.
TEST_F(Channels, StagedOutputsReplaceEarlierFilesOnlyAtCommit) {
    write_file("a.out", "old a\n");
    write_file("b.1", "old b\n");
    write_file("d.3.zrvtmp", "a file of the user\n");
    fs::create_directory("c.2");
    auto listing = [] {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(".")) v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    };
    const std::vector<std::string> before = listing();
    {
        chan::Staging staging;
        ASSERT_EQ(chan::open(11, "a.out", chan::Status::Replace), 0);
        EXPECT_EQ(chan::name(11), "a.out");
        chan::write_line(11, "new a");
        ASSERT_EQ(chan::open(12, "b.1", chan::Status::Replace), 0);
        chan::write_line(12, "x");
        chan::close(12);
        EXPECT_TRUE(chan::exists("b.1"));
        ASSERT_EQ(chan::open(12, "b.1", chan::Status::Append), 0);
        chan::write_line(12, "y");
        chan::close(12);
        EXPECT_EQ(chan::open(13, "c.2", chan::Status::Replace), 1);
        ASSERT_EQ(chan::open(14, "d.3", chan::Status::Replace), 0);
        chan::write_line(14, "d");
        chan::close(14);
        ASSERT_EQ(chan::open(15, "e.4", chan::Status::Replace), 0);
        chan::close(15, true);
        EXPECT_FALSE(chan::exists("e.4"));
        chan::flush(11);
        EXPECT_EQ(read_file("a.out"), "old a\n");
        EXPECT_EQ(read_file("b.1"), "old b\n");
        EXPECT_FALSE(fs::exists("d.3"));
        std::string failed;
        std::vector<std::string> kept;
        ASSERT_EQ(staging.commit(failed, kept), 0);
        chan::write_line(11, "more");
        chan::close(11);
    }
    EXPECT_EQ(read_file("a.out"), "new a\nmore\n");
    EXPECT_EQ(read_file("b.1"), "x\ny\n");
    EXPECT_EQ(read_file("d.3"), "d\n");
    EXPECT_EQ(read_file("d.3.zrvtmp"), "a file of the user\n");
    std::vector<std::string> now = before;
    now.push_back("d.3");
    std::sort(now.begin(), now.end());
    EXPECT_EQ(listing(), now);

    {
        chan::Staging staging;
        ASSERT_EQ(chan::open(11, "a.out", chan::Status::Replace), 0);
        chan::write_line(11, "lost");
        ASSERT_EQ(chan::open(12, "e.4", chan::Status::Replace, chan::Form::Unformatted), 0);
    }
    EXPECT_FALSE(chan::is_open(11));
    EXPECT_EQ(read_file("a.out"), "new a\nmore\n");
    EXPECT_EQ(listing(), now);
}

// A commit puts every staged file in place or none: when one earlier file
// cannot be replaced (found so by the check before the first rename, or by
// a rename that fails on the way), every earlier file is as it was, the new
// contents are kept under the temporary names the commit returns, and no
// backup is left beside them.
TEST_F(Channels, CommitIsAllOrNone) {
    struct Case {
        const char* name;
        const char* dir;   // made a directory after the open (the check finds it)
        const char* fail;  // the rename onto this name fails
        const char* taken = nullptr;  // another run's commit takes this backup name first
        const char* why = nullptr;    // the reason begins so
    };
    const Case cases[] = {
        {"directory met by the check", "c.3", nullptr},
        {"second rename fails", nullptr, "b.2"},
        {"last rename fails", nullptr, "c.3"},
        {"a backup name taken by another run's commit", nullptr, nullptr, "b.2.zrvtmp101",
         "another run is putting its outputs in place at the same time (it took b.2.zrvtmp101, the name for the "
         "backup of its earlier file); run again once it has ended"},
    };
    const std::vector<std::string> names = {"a.1", "b.2", "c.3"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
        for (const std::string& n : {names[0], names[1]}) write_file(n, "earlier " + n + "\n");
        std::string failed;
        std::vector<std::string> kept;
        {
            chan::Staging staging;
            for (std::size_t k = 0; k < names.size(); ++k) {
                ASSERT_EQ(chan::open(20, names[k], chan::Status::Replace), 0);
                chan::write_line(20, "new " + names[k]);
                chan::close(20);
            }
            if (c.dir) fs::create_directory(c.dir);
            fail_onto = c.fail;
            taken_first = c.taken;
            EXPECT_EQ(staging.commit(failed, kept), 1);
            fail_onto = nullptr;
            taken_first = nullptr;
            if (c.why) {
                EXPECT_EQ(staging.why(), c.why);
            }
        }
        EXPECT_EQ(failed, c.dir ? c.dir : c.fail ? c.fail : "b.2");
        EXPECT_EQ(read_file("a.1"), "earlier a.1\n");
        EXPECT_EQ(read_file("b.2"), "earlier b.2\n");
        EXPECT_EQ(fs::exists("c.3"), c.dir != nullptr);
        const std::vector<std::string> temps = {"a.1.zrvtmp", "b.2.zrvtmp", "c.3.zrvtmp"};
        EXPECT_EQ(kept, temps);
        for (std::size_t k = 0; k < names.size(); ++k) EXPECT_EQ(read_file(temps[k]), "new " + names[k] + "\n");
        // No backup left; the list of the files that hold new results.
        EXPECT_EQ(count_entries("."), 6 + (c.dir || c.taken ? 1 : 0));
        EXPECT_TRUE(fs::exists("zorva.zrvtmpk"));
    }
}

// The files of the working folder, sorted by name.
std::vector<std::string> listing(const fs::path& d = ".") {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(d)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

// Stages new a.1, b.2 and c.3 over earlier a.1 and b.2 and commits them.
int stage_and_commit(std::string& failed, std::vector<std::string>& kept) {
    chan::Staging staging;
    for (const char* n : {"a.1", "b.2", "c.3"}) {
        if (chan::open(20, n, chan::Status::Replace) != 0) return 2;
        chan::write_line(20, std::string("new ") + n);
        chan::close(20);
    }
    return staging.commit(failed, kept);
}

// What a commit of one staged output ended with: its status (2 when the
// output could not be opened), the name it refused, why, and the files
// that keep the new results.
struct Committed {
    int status = 2;
    std::string failed, why;
    std::vector<std::string> kept;
};

// Stages NAME alone, holding the line LINE (nothing when LINE is empty),
// and commits it, once a directory is made under the name IN_THE_WAY when
// that is not empty (a directory in the place of the output makes the
// commit refused).  The Staging ends with the call.
Committed commit_one(const std::string& name, const std::string& line = "", const std::string& in_the_way = "") {
    Committed c;
    chan::Staging staging;
    if (chan::open(20, name, chan::Status::Replace) != 0) return c;
    if (!line.empty()) chan::write_line(20, line);
    chan::close(20);
    if (!in_the_way.empty()) fs::create_directory(in_the_way);
    c.status = staging.commit(c.failed, c.kept);
    c.why = staging.why();
    return c;
}

// In a fresh folder holding earlier a.1 and b.2, a child process sets up
// its seams with ARM (the rename count starts at 0), then stages and
// commits; the child's wait status (-1 when no child could be made).
int commit_in_child(const std::function<void()>& arm) {
    for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
    for (const char* n : {"a.1", "b.2"}) std::ofstream(n, std::ios::binary) << "earlier " << n << "\n";
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        renames = 0;
        arm();
        std::string failed;
        std::vector<std::string> kept;
        ::_exit(stage_and_commit(failed, kept));
    }
    int st = 0;
    return ::waitpid(pid, &st, 0) == pid ? st : -1;
}

// The new files are whole on the disk before the first rename (also one
// still open, its last lines not yet flushed), and the folder after the
// last.
TEST_F(Channels, NewFilesAreOnTheDiskBeforeTheFirstRename) {
    write_file("a.1", "earlier a.1\n");
    chan::Staging staging;
    ASSERT_EQ(chan::open(20, "a.1", chan::Status::Replace), 0);
    chan::write_line(20, "new a.1");
    chan::close(20);
    ASSERT_EQ(chan::open(21, "b.2", chan::Status::Replace), 0);
    chan::write_line(21, "new b.2, still open");
    struct stat a, b, here;
    ASSERT_EQ(::stat("a.1.zrvtmp", &a), 0);
    ASSERT_EQ(::stat("b.2.zrvtmp", &b), 0);
    ASSERT_EQ(::stat(".", &here), 0);
    synced.clear();
    renames = 0;
    std::string failed;
    std::vector<std::string> kept;
    ASSERT_EQ(staging.commit(failed, kept), 0);
    ASSERT_EQ(renames, 2);
    auto when = [](ino_t ino, off_t size) {
        int first = -1;
        for (const Synced& x : synced)
            if (x.ino == ino && x.size == size && first < 0) first = x.after;
        return first;
    };
    EXPECT_EQ(when(a.st_ino, 8), 0);
    EXPECT_EQ(when(b.st_ino, 20), 0);
    bool folder = false;
    for (const Synced& x : synced) folder = folder || (x.ino == here.st_ino && x.after == 2);
    EXPECT_TRUE(folder);
    // The journal too, whole, and the folder that holds it under its name.
    bool journal = false, placed = false;
    for (const Synced& x : synced) {
        journal = journal || (x.after == 0 && x.name.find("/zorva.zrvtmpj.") != std::string::npos &&
                              x.size > static_cast<off_t>(std::string("ZORVA commit journal\nend\n").size()));
        placed = placed || (journal && x.after == 0 && x.ino == here.st_ino);
    }
    EXPECT_TRUE(journal);
    EXPECT_TRUE(placed);
    chan::close(21);
}

// A run killed inside its commit (between any two renames, on a file system
// with hard links or without) leaves a journal; the next run puts the
// earlier files back from their backups, keeps the new ones under their
// temporary names, says so naming each, and leaves nothing else.  A file
// system without hard links makes five renames (two for each earlier
// file), one with them three.  A journal that was not written whole
// (before any rename) is kept and named: it may be all that names the new
// files, which are then no leftovers.
TEST_F(Channels, CommitCutShortIsPutBackByTheNextRun) {
    struct Case {
        bool links;
        int kill_at;  // the rename that the kill comes before
    };
    std::vector<Case> cases;
    for (int k = 1; k <= 3; ++k) cases.push_back({true, k});
    for (int k = 1; k <= 5; ++k) cases.push_back({false, k});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.links ? "links" : "no links") + ", killed before rename " +
                     std::to_string(c.kill_at));
        const int st = commit_in_child([&] {
            stop_at = c.kill_at;
            stop_signal = SIGKILL;
            no_links = !c.links;
        });
        ASSERT_NE(st, -1) << "no child process";
        ASSERT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL) << st;
        ASSERT_TRUE(fs::exists("zorva.zrvtmpj"));

        const std::vector<std::string> told = chan::recover_commits();
        EXPECT_EQ(read_file("a.1"), "earlier a.1\n");
        EXPECT_EQ(read_file("b.2"), "earlier b.2\n");
        EXPECT_EQ(read_file("a.1.zrvtmp"), "new a.1\n");
        EXPECT_EQ(read_file("b.2.zrvtmp"), "new b.2\n");
        EXPECT_EQ(read_file("c.3.zrvtmp"), "new c.3\n");
        EXPECT_EQ(listing(), (std::vector<std::string>{"a.1", "a.1.zrvtmp", "b.2", "b.2.zrvtmp", "c.3.zrvtmp",
                                                       "zorva.zrvtmpk"}));
        ASSERT_EQ(told.size(), 4u);
        EXPECT_NE(told[0].find("the earlier outputs are put back"), std::string::npos) << told[0];
        EXPECT_EQ(told[1], "  a.1: the earlier file is in place; the new one is kept as a.1.zrvtmp");
        EXPECT_EQ(told[2], "  b.2: the earlier file is in place; the new one is kept as b.2.zrvtmp");
        EXPECT_EQ(told[3], "  c.3: no earlier file; the new one is kept as c.3.zrvtmp");
        // The files the run just named are no leftovers to it; nothing more to do.
        EXPECT_EQ(chan::stale_temporaries(), std::vector<std::string>());
        EXPECT_EQ(chan::recover_commits(), std::vector<std::string>());
        chan::reset();
    }
    // A journal written in part (the run ended before its first rename)
    // is kept and named, and every file stays as it is.
    for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
    write_file("a.1", "earlier a.1\n");
    write_file("a.1.zrvtmp", "new a.1\n");
    write_file("zorva.zrvtmpj", "ZORVA commit journal\na.1\na.1.zrv");
    EXPECT_EQ(chan::recover_commits(),
              std::vector<std::string>{"WARNING: zorva.zrvtmpj cannot be read whole (it is of an earlier layout); it "
                                       "is left as it is (it lists a.1 a.1.zrv)"});
    EXPECT_EQ(read_file("a.1"), "earlier a.1\n");
    EXPECT_EQ(listing(), (std::vector<std::string>{"a.1", "a.1.zrvtmp", "zorva.zrvtmpj"}));
    EXPECT_EQ(chan::leftover("a.1.zrvtmp"), 0);
}

// A signal that comes during a commit waits for its end; when the commit
// then fails, the run that the signal ends keeps no new file (its note says
// its temporary files are removed) and every earlier file is as it was.
// The handler is the program's: remove the staged files, then end by the
// signal.
extern "C" void stop_like_the_program(int sig) {
    if (!chan::remove_staged_files(sig)) return;
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}
TEST_F(Channels, SignalDuringACommitThatFailsLeavesNoNewFile) {
    for (const char* fail : {"b.2", "c.3"}) {
        SCOPED_TRACE(fail);
        const int st = commit_in_child([&] {
            ::signal(SIGINT, stop_like_the_program);
            stop_at = 1;
            stop_signal = SIGINT;
            fail_onto = fail;
        });
        ASSERT_NE(st, -1) << "no child process";
        ASSERT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGINT) << st;
        EXPECT_EQ(read_file("a.1"), "earlier a.1\n");
        EXPECT_EQ(read_file("b.2"), "earlier b.2\n");
        EXPECT_EQ(listing(), (std::vector<std::string>{"a.1", "b.2"}));
    }
}

// An output that is a symbolic link stays one and leads to the new
// results: the file is staged and replaced where the link leads (a folder
// of results, by a relative or an absolute link, or through a chain of
// two links).  An output with a second hard link takes the new results
// under its name; the other link keeps the earlier ones, and the commit
// says which output had one.
TEST_F(Channels, OutputThatIsALinkGetsTheNewResults) {
    struct Case {
        const char* name;
        std::function<void()> make;  // makes box.1 over keep/box.1
        bool hard;
    };
    const std::string keep = (fs::current_path() / "keep" / "box.1").string();
    const Case cases[] = {
        {"relative symbolic link", [] { fs::create_symlink("keep/box.1", "box.1"); }, false},
        {"absolute symbolic link", [&] { fs::create_symlink(keep, "box.1"); }, false},
        {"chain of links",
         [] {
             fs::create_symlink("box.1", "keep/mid");
             fs::create_symlink("keep/mid", "box.1");
         },
         false},
        {"second hard link", [] { fs::create_hard_link("keep/box.1", "box.1"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
        fs::create_directory("keep");
        write_file("keep/box.1", "earlier\n");
        c.make();
        std::vector<std::string> linked;
        {
            chan::Staging staging;
            ASSERT_EQ(chan::open(20, "box.1", chan::Status::Replace), 0);
            chan::write_line(20, "new");
            std::string failed;
            std::vector<std::string> kept;
            ASSERT_EQ(staging.commit(failed, kept), 0);
            chan::write_line(20, "more");
            chan::close(20);
            linked = staging.linked();
        }
        EXPECT_EQ(read_file("box.1"), "new\nmore\n");
        EXPECT_EQ(fs::is_symlink("box.1"), !c.hard);
        EXPECT_EQ(read_file("keep/box.1"), c.hard ? "earlier\n" : "new\nmore\n");
        EXPECT_EQ(linked, c.hard ? std::vector<std::string>{"box.1"} : std::vector<std::string>());
        for (const std::string& f : listing("keep")) EXPECT_EQ(f.find(".zrvtmp"), std::string::npos) << f;
        EXPECT_EQ(listing(), (std::vector<std::string>{"box.1", "keep"}));
    }
}

// The stale-file scan names only a run's leftovers, in each folder it is
// given: not a directory of such a name, not a file that a live run holds
// (its staged file, or a backup its journal names while it commits), not
// the files that this run's refused commit said hold the new results.  The
// next run knows those for what they hold; a backup of an earlier output is
// known for one, with the output's name.
TEST_F(Channels, StaleTemporariesAreOnlyLeftovers) {
    fs::create_directory("sub");
    for (const char* f : {"box.1.zrvtmp", "box.3.zrvtmp101", "sub/box.2.zrvtmp", "live.1.zrvtmp",
                          "other.4.zrvtmp101", "other.4.zrvtmp"})
        write_file(f, "x");
    fs::create_directory("dir.1.zrvtmp");
    // Another run: a staged file it holds, and its commit under way.
    const int held = ::open("live.1.zrvtmp", O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    write_file("zorva.zrvtmpj", "ZORVA commit journal\nother.4\nother.4.zrvtmp\nother.4.zrvtmp101\nend\n");
    const int journal = ::open("zorva.zrvtmpj", O_RDONLY);
    ASSERT_EQ(::flock(journal, LOCK_EX), 0);
    // This run's refused commit: k.1 became a directory.
    {
        const Committed refused = commit_one("k.1", "", "k.1");
        ASSERT_EQ(refused.status, 1);
        ASSERT_EQ(refused.kept, std::vector<std::string>{"k.1.zrvtmp"});
        // What the run says of them.
        NOTREPLACED("Unable to replace the output file ", refused.failed, refused.kept);
        EXPECT_NE(screen.str().find(" Unable to replace the output file k.1\n\n  The new results are in k.1.zrvtmp; "
                                    "every earlier file is as it was"),
                  std::string::npos)
            << screen.str();
    }
    EXPECT_EQ(chan::stale_temporaries({".", "sub"}),
              (std::vector<std::string>{"box.1.zrvtmp", "box.3.zrvtmp101", "sub/box.2.zrvtmp"}));
    // The journal of a live run is left alone.
    EXPECT_EQ(chan::recover_commits(), std::vector<std::string>());
    EXPECT_TRUE(fs::exists("other.4.zrvtmp101"));
    ::close(held);
    ::close(journal);
    std::string name;
    // The next run names the files of the refused commit, for what they hold;
    // once they are gone, their list goes too.
    chan::reset();
    EXPECT_EQ(chan::stale_temporaries({"."}),
              (std::vector<std::string>{"box.1.zrvtmp", "box.3.zrvtmp101", "k.1.zrvtmp", "live.1.zrvtmp",
                                        "other.4.zrvtmp", "other.4.zrvtmp101"}));
    EXPECT_EQ(chan::kept_of("k.1.zrvtmp", name), 1);
    EXPECT_EQ(name, "k.1");
    EXPECT_EQ(chan::kept_of("box.1.zrvtmp", name), 0);
    fs::remove("k.1.zrvtmp");
    EXPECT_TRUE(fs::exists("zorva.zrvtmpk"));
    fs::remove("zorva.zrvtmpj");
    EXPECT_EQ(chan::recover_commits(), std::vector<std::string>());
    EXPECT_FALSE(fs::exists("zorva.zrvtmpk"));
    EXPECT_EQ(chan::backup_of("sub/box.3.zrvtmp101", name), 1);
    EXPECT_EQ(name, "sub/box.3");
    for (const char* f : {"box.1.zrvtmp", "box.1.zrvtmp2", "box.1.zrvtmp100", "box.1.zrvtmp1011"})
        EXPECT_EQ(chan::backup_of(f, name), 0) << f;
}

// What cannot take a new file: a directory, a file or a folder this user
// may not write; and the temporary files a run that did not finish left.
TEST_F(Channels, UnreplaceableAndStaleTemporaries) {
    fs::create_directory("d");
    write_file("plain", "x");
    write_file("d/inner", "x");
    EXPECT_EQ(chan::unreplaceable("plain"), "");
    EXPECT_EQ(chan::unreplaceable("new"), "");
    EXPECT_EQ(chan::unreplaceable("d"), "it is a directory");
    EXPECT_EQ(chan::unreplaceable("d/inner"), "");
    if (geteuid() != 0) {  // the superuser writes any file
        fs::permissions("plain", fs::perms::owner_read);
        EXPECT_EQ(chan::unreplaceable("plain"), "this user may not write it");
        fs::permissions("d", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(chan::unreplaceable("d/new"), "this user may not write its folder");
        fs::permissions("d", fs::perms::owner_all);
    }
    for (const char* f : {"box.1.zrvtmp", "box.out.zrvtmp12", "box.zrvtmpx", "box.zrvtmp.txt", ".zrvtmp"})
        write_file(f, "");
    EXPECT_EQ(chan::stale_temporaries(), (std::vector<std::string>{"box.1.zrvtmp", "box.out.zrvtmp12"}));
}

// Runs FN in a child process, as user UID when that is not this user, ended
// by SIGALRM should it take more than ten seconds; its wait status (-1
// when no child could be made).  The child's exit status is FN's value.
int in_child(const std::function<int()>& fn, uid_t uid = ::geteuid()) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::alarm(10);
        if (uid != ::geteuid() && (::setgid(uid) != 0 || ::setuid(uid) != 0)) ::_exit(126);
        ::_exit(fn());
    }
    int st = 0;
    return ::waitpid(pid, &st, 0) == pid ? st : -1;
}

// What recover_commits says, run in a child (as user UID), written to
// told.txt line by line; false when the child did not end normally.
bool recover_in_child(std::vector<std::string>& told, uid_t uid = ::geteuid()) {
    fs::remove("told.txt");
    const int st = in_child(
        [] {
            std::ofstream out("told.txt", std::ios::binary);
            for (const std::string& line : chan::recover_commits()) out << line << "\n";
            return out ? 0 : 1;
        },
        uid);
    std::ifstream in("told.txt", std::ios::binary);
    told.clear();
    for (std::string line; std::getline(in, line);) told.push_back(line);
    fs::remove("told.txt");
    return st != -1 && WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

constexpr uid_t kNobody = 65534;

// A file of the journal's name that is not a journal of this user's runs
// is never read (a FIFO does not make the run wait, a link to /dev/zero is
// not read without end, one that the group or others may write or that
// has another hard link may have been made or changed by another user): it
// is named in one warning with the reason (of a file of the user's own,
// that reason alone, not its owner) and left as it is, and nothing it
// names is moved.  Another user's journal in
// a shared sticky folder (naming a file of this user elsewhere and one of
// its own to take its place) is one of them, whether the run is the
// superuser's or an ordinary user's.
TEST_F(Channels, JournalsNotTheRunsOwnAreLeftAlone) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;  // makes zorva.zrvtmpj from a journal's text
        const char* why;
        bool others;  // needs a second user
        uid_t run_as;
    };
    const uid_t me = ::geteuid();
    const Case cases[] = {
        {"a FIFO", [](const std::string&) { ::mkfifo("zorva.zrvtmpj", 0666); }, "it is not a plain file", false, me},
        {"a link to /dev/zero", [](const std::string&) { fs::create_symlink("/dev/zero", "zorva.zrvtmpj"); },
         "it is a symbolic link", false, me},
        {"a link to a journal",
         [](const std::string& t) {
             write_file("j.txt", t);
             fs::create_symlink("j.txt", "zorva.zrvtmpj");
         },
         "it is a symbolic link", false, me},
        {"larger than a journal",
         [](const std::string& t) {
             write_file("zorva.zrvtmpj", t);
             fs::resize_file("zorva.zrvtmpj", 16 * 1024 * 1024 + 1);
         },
         "it is larger than any the program writes", false, me},
        {"writable by the group",
         [](const std::string& t) {
             write_file("zorva.zrvtmpj", t);
             ::chmod("zorva.zrvtmpj", 0620);
         },
         "the group or others may write it", false, me},
        {"writable by others",
         [](const std::string& t) {
             write_file("zorva.zrvtmpj", t);
             ::chmod("zorva.zrvtmpj", 0602);
         },
         "the group or others may write it", false, me},
        {"with another hard link",
         [](const std::string& t) {
             write_file("j.txt", t);
             ::chmod("j.txt", 0600);
             fs::create_hard_link("j.txt", "zorva.zrvtmpj");
         },
         "it has another hard link", false, me},
        {"another user's, planted for the superuser",
         [](const std::string& t) {
             write_file("zorva.zrvtmpj", t);
             ::chmod("zorva.zrvtmpj", 0666);
             ::chown("zorva.zrvtmpj", kNobody, kNobody);
         },
         "it belongs to another user (", true, me},
        {"the superuser's, met by an ordinary user", [](const std::string& t) { write_file("zorva.zrvtmpj", t); },
         "it belongs to another user (", true, kNobody},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.others && me != 0) continue;  // a second user needs the superuser
        for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
        ::chmod(".", 01777);
        fs::create_directory("elsewhere");
        const std::string secret = (fs::current_path() / "elsewhere" / "secret.txt").string();
        write_file(secret, "secret\n");
        write_file(secret + ".zrvtmp", "planted\n");
        write_file("evil.txt", "evil\n");
        // A journal whose identities are those of the files there now.
        c.make(test::journal_text({{secret, secret + ".zrvtmp", "evil.txt", secret + ".zrvtmp", "evil.txt"}}));
        std::vector<std::string> told;
        ASSERT_TRUE(recover_in_child(told, c.run_as)) << "the recovery did not end";
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].rfind(std::string("WARNING: zorva.zrvtmpj is left alone: ") + c.why, 0), 0u) << told[0];
        // Of a file of the user's own, the reason alone is given.
        EXPECT_TRUE(told[0].ends_with(c.others ? "; only this user's own journal of a commit is followed"
                                               : "; it is this user's own, but a run never writes its journal so, "
                                                 "and it is not followed"))
            << told[0];
        EXPECT_EQ(read_file(secret), "secret\n");
        EXPECT_EQ(read_file("evil.txt"), "evil\n");
        EXPECT_TRUE(fs::exists(fs::symlink_status("zorva.zrvtmpj")));
        ::chmod(".", 0755);
    }
}

// An entry of a journal of this user's is undone only when its output is
// a file below the working folder, reached through real folders (not a
// symbolic link, of whichever user), that is no input, its other files bear
// the output's own names and are the files its commit made (by device,
// inode, size and modification time: a file written since in the same
// inode is not).  Any other entry is left, each of its files as it was,
// named with the reason; the other entries are undone and the journal
// stays.  The working folder is w, below the test's own.
TEST_F(Channels, JournalEntriesThatAreNotACommitsAreLeft) {
    struct Case {
        const char* name;
        // name and text ("name/": a folder; a text "->T": a symbolic link to T)
        std::vector<std::pair<std::string, std::string>> files;
        test::JournalEntry entry;
        const char* why;
        std::function<void()> after = {};  // done once the journal is written
    };
    fs::create_directory("w");
    fs::current_path("w");
    const std::string secret = fs::current_path().parent_path().string() + "/elsewhere/secret.txt";
    const Case cases[] = {
        {"a path outside the folder",
         {{"../elsewhere/", ""}, {"../elsewhere/secret.txt", "secret\n"}, {"../elsewhere/secret.txt.zrvtmp", "planted\n"}},
         {secret, secret + ".zrvtmp", "", secret + ".zrvtmp", ""},
         "its output is outside the working folder"},
        {"a path above the folder",
         {},
         {"sub/../../outside.txt", "sub/../../outside.txt.zrvtmp", "", "", ""},
         "its output is outside the working folder"},
        {"a folder on its way that is a symbolic link",
         {{"../elsewhere/", ""}, {"../elsewhere/notes.txt", "notes\n"}, {"lnk", "->../elsewhere"}},
         {"lnk/notes.txt", "lnk/notes.txt.zrvtmp", "", "lnk/notes.txt", ""},
         "its folder lnk is a symbolic link"},
        {"a folder below on its way that is a symbolic link",
         {{"d/", ""}, {"real/", ""}, {"real/n.1", "mine\n"}, {"d/lnk", "->../real"}},
         {"d/lnk/n.1", "d/lnk/n.1.zrvtmp", "", "d/lnk/n.1", ""},
         "its folder d/lnk is a symbolic link"},
        {"an input",
         {{"box.gdf", "geometry\n"}, {"box.gdf.zrvtmp", "planted\n"}},
         {"box.gdf", "box.gdf.zrvtmp", "", "box.gdf.zrvtmp", ""},
         "its output is an input"},
        {"a folder", {{"d.1/", ""}, {"d.1.zrvtmp", "x\n"}}, {"d.1", "d.1.zrvtmp", "", "d.1.zrvtmp", ""},
         "its output is a folder"},
        {"another output's temporary file",
         {{"b.1", "earlier b.1\n"}, {"c.1.zrvtmp", "new c.1\n"}},
         {"b.1", "c.1.zrvtmp", "", "c.1.zrvtmp", ""},
         "its temporary file c.1.zrvtmp is not one of the output's own"},
        {"a backup of no backup's name",
         {{"b.1", "new b.1\n"}, {"b.1.zrvtmp5", "earlier b.1\n"}},
         {"b.1", "b.1.zrvtmp", "b.1.zrvtmp5", "b.1", "b.1.zrvtmp5"},
         "its backup b.1.zrvtmp5 is not one of the output's own"},
        {"files the commit did not make",
         {{"b.1", "a later run's b.1\n"}, {"b.1.zrvtmp101", "earlier b.1\n"}, {"other", "x"}},
         {"b.1", "b.1.zrvtmp", "b.1.zrvtmp101", "other", "b.1.zrvtmp101"},
         "its files are not those its commit made"},
        {"a backup that another file has taken the place of",
         {{"b.1", "new b.1\n"}, {"b.1.old", "earlier b.1\n"}, {"b.1.zrvtmp101", "a teammate's file\n"}},
         {"b.1", "b.1.zrvtmp", "b.1.zrvtmp101", "b.1", "b.1.old"},
         "its files are not those its commit made"},
        {"a file written since in the inode of the new one",
         {{"b.1", "new b.1\n"}},
         {"b.1", "b.1.zrvtmp", "", "b.1", ""},
         "its files are not those its commit made",
         [] { std::ofstream("b.1", std::ios::app) << "the user's own\n"; }},
    };
    auto rule = [](const std::string& name) {
        return name.ends_with(".gdf") ? std::string("is an input") : std::string();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
        // A commit cut short after its first rename: a.1 new, its earlier
        // file aside.
        write_file("a.1.zrvtmp101", "earlier a.1\n");
        write_file("a.1", "new a.1\n");
        for (const auto& [f, text] : c.files) {
            if (f.ends_with('/'))
                fs::create_directory(f);
            else if (text.starts_with("->"))
                fs::create_symlink(text.substr(2), f);
            else
                write_file(f, text);
        }
        const test::JournalEntry& bad = c.entry;
        std::map<std::string, std::string> files;
        write_file("zorva.zrvtmpj",
                   test::journal_text({{"a.1", "a.1.zrvtmp", "a.1.zrvtmp101", "a.1", "a.1.zrvtmp101"}, bad}));
        if (c.after) c.after();
        for (const auto& e : fs::recursive_directory_iterator(".."))
            if (e.is_regular_file()) files[e.path().string()] = read_file(e.path().string());
        const std::vector<std::string> told = chan::recover_commits(rule);
        ASSERT_EQ(told.size(), 3u);
        EXPECT_NE(told[0].find("not all of the earlier outputs could be put back (zorva.zrvtmpj keeps the list)"),
                  std::string::npos)
            << told[0];
        EXPECT_EQ(told[1], "  a.1: the earlier file is in place; the new one is kept as a.1.zrvtmp");
        EXPECT_EQ(told[2].rfind("  " + bad.target + ": left as it is: " + c.why, 0), 0u) << told[2];
        EXPECT_EQ(read_file("a.1"), "earlier a.1\n");
        EXPECT_EQ(read_file("a.1.zrvtmp"), "new a.1\n");
        for (const auto& [f, text] : files) {
            if (f.find("a.1") == std::string::npos && f.find("zorva.zrvtmp") == std::string::npos) {
                EXPECT_EQ(read_file(f), text) << f;
            }
        }
        EXPECT_TRUE(fs::exists("zorva.zrvtmpj"));
        // A file the kept journal names may hold new results: never one
        // that may be deleted.
        if (fs::exists(bad.temp)) {
            EXPECT_EQ(chan::leftover(bad.temp), 0) << bad.temp;
        }
        chan::reset();
    }
    fs::current_path("..");
}

// The journal of a commit cut before its third rename (a.1 and b.2
// replaced), saved again: with CR LF line ends or blanks after the names it
// is read as it was written.  One that cannot be read whole (without its
// end line, its last entry cut, a line repeated, emptied, or written in the
// earlier layout of four lines an entry) is kept and named, the folder as
// it is, since the outputs it names are in the middle of a commit (an
// emptied one names none, and is kept all the same).  Cut before any
// rename, a journal without its end line is kept and named too (it may be
// all that names the new files), and so is one with a line that cannot be
// read, and one whose end line counts an entry more than it holds (the
// line of the entry whose rename was made removed).  While a journal is
// kept, no file of the new set is called one that may be deleted.
TEST_F(Channels, DamagedJournalOfACommitCutShort) {
    struct Case {
        const char* name;
        int kill_at;
        std::function<std::string(std::string)> edit;
        int outcome;  // 0 put back, 1 kept and named, 3 kept and named (no rename shown)
        const char* why = "it is cut short, or a line of it is damaged or repeated";
        const char* lists = "b.2 c.3";  // the outputs a journal kept with no rename shown lists
    };
    auto each_line = [](const std::string& t, const std::string& end) {
        std::string out;
        std::istringstream in(t);
        for (std::string line; std::getline(in, line);) out += line + end;
        return out;
    };
    auto no_end = [](std::string t) { return t.substr(0, t.rfind("end ")); };
    auto repeated = [](std::string t) {
        const std::size_t second = t.find('\n') + 1, third = t.find('\n', second) + 1;
        const std::string line = t.substr(second, third - second);
        t.insert(second, line);
        return t;
    };
    // The same commit in the earlier layout: four lines an entry, the
    // device and inode of each file.
    auto earlier = [](std::string) {
        auto id = [](const std::string& f) {
            struct stat sb;
            return ::lstat(f.c_str(), &sb) == 0 ? std::to_string(sb.st_dev) + " " + std::to_string(sb.st_ino)
                                               : std::string("0 0");
        };
        std::string t = "ZORVA commit journal\n";
        t += "a.1\na.1.zrvtmp\na.1.zrvtmp101\n" + id("a.1") + " " + id("a.1.zrvtmp101") + "\n";
        t += "b.2\nb.2.zrvtmp\nb.2.zrvtmp101\n" + id("b.2") + " " + id("b.2.zrvtmp101") + "\n";
        t += "c.3\nc.3.zrvtmp\n\n" + id("c.3.zrvtmp") + " 0 0\n";
        return t + "end\n";
    };
    const Case cases[] = {
        {"CR LF line ends", 3, [&](std::string t) { return each_line(t, "\r\n"); }, 0},
        {"blanks after the names", 3, [&](std::string t) { return each_line(t, "  \n"); }, 0},
        {"no end line", 3, no_end, 1},
        {"no end line and the last entry cut", 3, [&](std::string t) { return no_end(t).substr(0, no_end(t).size() - 12); }, 1},
        {"an entry line repeated", 3, repeated, 1},
        {"emptied", 3, [](std::string) { return std::string(); }, 1, "it is empty"},
        {"of the earlier layout", 3, earlier, 1, "it is of an earlier layout"},
        {"no end line, no rename made", 1, no_end, 3, "it is cut short, or a line of it is damaged or repeated",
         "a.1 b.2 c.3"},
        {"a line damaged, no rename made", 1,
         [](std::string t) {
             const std::size_t second = t.find('\n') + 1;
             return t.replace(second, t.find('\n', second) - second, "entry \"a.1\" damaged");
         },
         3},
        {"the line of the entry renamed removed", 2,
         [](std::string t) {
             const std::size_t second = t.find('\n') + 1;
             return t.erase(second, t.find('\n', second) + 1 - second);
         },
         3, "its end line counts 3 entries, and it holds 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int st = commit_in_child([&] {
            stop_at = c.kill_at;
            stop_signal = SIGKILL;
        });
        ASSERT_TRUE(st != -1 && WIFSIGNALED(st)) << st;
        write_file("zorva.zrvtmpj", c.edit(read_file("zorva.zrvtmpj")));
        ::chmod("zorva.zrvtmpj", 0600);
        const std::vector<std::string> before = listing();
        const std::string a1 = read_file("a.1");
        const std::vector<std::string> told = chan::recover_commits();
        if (c.outcome == 0) {
            ASSERT_EQ(told.size(), 4u);
            EXPECT_NE(told[0].find("the earlier outputs are put back"), std::string::npos) << told[0];
            EXPECT_EQ(read_file("a.1"), "earlier a.1\n");
            EXPECT_EQ(read_file("b.2"), "earlier b.2\n");
            EXPECT_FALSE(fs::exists("zorva.zrvtmpj"));
        } else if (c.outcome == 1) {
            ASSERT_EQ(told.size(), 1u);
            const std::string head = std::string("WARNING: zorva.zrvtmpj cannot be read whole (") + c.why + ")";
            EXPECT_EQ(told[0].rfind(head, 0), 0u) << told[0];
            if (std::string(c.why) == "it is empty")
                EXPECT_EQ(told[0], head + "; it is left as it is");
            else
                EXPECT_NE(told[0].find(", and an output it names is in the middle of a commit; it is left as it is "
                                       "(it lists a.1"),
                          std::string::npos)
                    << told[0];
            EXPECT_EQ(listing(), before);
            EXPECT_EQ(read_file("a.1"), "new a.1\n");
        } else if (c.outcome == 3) {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0], std::string("WARNING: zorva.zrvtmpj cannot be read whole (") + c.why +
                                   "); it is left as it is (it lists " + c.lists + ")");
            EXPECT_EQ(listing(), before);
            EXPECT_EQ(read_file("a.1"), a1);
        }
        EXPECT_EQ(fs::exists("zorva.zrvtmpj"), c.outcome != 0);
        if (fs::exists("zorva.zrvtmpj")) {
            for (const std::string& f : listing()) {
                if (f.find(".zrvtmp") != std::string::npos && !f.starts_with("zorva.")) {
                    EXPECT_EQ(chan::leftover(f), 0) << f;
                }
            }
        }
        chan::reset();
    }
}

// A commit killed at its second rename, whose journal another process
// then holds locked for HOLD, as a run still in its commit would: that
// process's id (the test reaps it), or -1 with the test failed.
pid_t killed_and_held(std::chrono::milliseconds hold, const std::string& released = {}) {
    const int st = commit_in_child([] {
        stop_at = 2;
        stop_signal = SIGKILL;
    });
    if (st == -1 || !WIFSIGNALED(st)) {
        ADD_FAILURE() << "the commit was not killed: " << st;
        return -1;
    }
    return test::hold_lock("zorva.zrvtmpj", hold, released);
}

// The journal of a run that is still in its commit (it holds the lock) is
// waited for: once that run has ended without removing it, the commit is
// put back.  The holder leaves a mark as it lets go: the recovery, which
// waited, finds it there.
TEST_F(Channels, JournalOfARunStillCommittingIsWaitedFor) {
    const pid_t holder = killed_and_held(std::chrono::milliseconds(500), "released");
    ASSERT_GT(holder, 0);
    const std::vector<std::string> told = chan::recover_commits();
    EXPECT_TRUE(fs::exists("released"));
    ::waitpid(holder, nullptr, 0);
    ASSERT_EQ(told.size(), 4u);
    EXPECT_EQ(read_file("a.1"), "earlier a.1\n");
    EXPECT_FALSE(fs::exists("zorva.zrvtmpj"));
}

// The backups take the names that backup_name gives, the first one free,
// and only those are known for backups; a file of the user's with the
// first name stays as it is through a commit cut short and its recovery.
TEST_F(Channels, BackupNumbering) {
    std::string name;
    for (int k = 1; k <= 99; ++k) {
        EXPECT_EQ(chan::backup_of(chan::backup_name("sub/x.1", k), name), 1) << k;
        EXPECT_EQ(name, "sub/x.1");
        EXPECT_EQ(chan::backup_of(chan::temp_name("sub/x.1", k), name), 0) << k;
    }
    const int st = commit_in_child([] {
        std::ofstream(chan::backup_name("a.1", 1)) << "a file of the user\n";
        stop_at = 2;
        stop_signal = SIGKILL;
    });
    ASSERT_TRUE(st != -1 && WIFSIGNALED(st)) << st;
    const std::vector<std::string> journal = read_lines("zorva.zrvtmpj");
    ASSERT_GE(journal.size(), 2u);
    EXPECT_EQ(journal[1].rfind("entry \"a.1\" \"a.1.zrvtmp\" \"" + chan::backup_name("a.1", 2) + "\" ", 0), 0u)
        << journal[1];
    ASSERT_EQ(chan::recover_commits().size(), 4u);
    EXPECT_EQ(read_file("a.1"), "earlier a.1\n");
    EXPECT_EQ(read_file(chan::backup_name("a.1", 1)), "a file of the user\n");
    EXPECT_FALSE(fs::exists(chan::backup_name("a.1", 2)));
}

// The kept list is written under a private name made afresh, never through
// a link planted under the name it had or the one it will take, and is read
// only when it is this user's own.  The files it lists are known however
// their folder is spelled.
TEST_F(Channels, KeptListIsTheUsersOwn) {
    fs::create_directory("sub");
    write_file("mine.txt", "mine\n");
    write_file("sub/k.1.zrvtmp", "new k.1\n");
    write_file("zorva.zrvtmpk", "ZORVA kept results\nsub/k.1\nsub/k.1.zrvtmp\n");
    for (const std::string& n : {std::string("zorva.zrvtmpk.new"), "zorva.zrvtmpk." + std::to_string(::getpid()) + ".0"})
        fs::create_symlink("mine.txt", n);
    ASSERT_EQ(commit_one("./sub/n.1", "new n.1", "sub/n.1").status, 1);
    EXPECT_EQ(read_file("mine.txt"), "mine\n");
    std::string name;
    EXPECT_EQ(chan::kept_of("./sub/k.1.zrvtmp", name), 1);
    EXPECT_EQ(name, "sub/k.1");
    EXPECT_EQ(chan::kept_of("sub/n.1.zrvtmp", name), 1);
    EXPECT_EQ(name, "./sub/n.1");
    // This run's own are no leftovers to it, however the folder is spelled.
    EXPECT_EQ(chan::stale_temporaries({"sub/"}), std::vector<std::string>{"sub/k.1.zrvtmp"});
    if (::geteuid() == 0) {
        ::lchown("zorva.zrvtmpk", kNobody, kNobody);
        EXPECT_EQ(chan::kept_of("sub/k.1.zrvtmp", name), 0);
        const std::string list = read_file("zorva.zrvtmpk");
        chan::recover_commits();
        EXPECT_EQ(read_file("zorva.zrvtmpk"), list);
    }
}

// A file of the kept list's name that is not this user's own list (another
// user's, in a shared folder; one of this user's that the group may write
// or that has another hard link) is neither read nor replaced: the list of
// a refused commit goes under a name of the user's own, and a later run
// reads it there; the unfit list of the user's is named.  A temporary file
// is shown to be a leftover (one that may be deleted) only when it holds
// the same bytes as the file it would have replaced: not the new results
// kept, not another user's file, not a file of other bytes, whichever
// lists are there.
TEST_F(Channels, KeptListOfAnotherLeavesTheUsersOwn) {
    struct Case {
        const char* name;
        std::function<void()> make;  // makes zorva.zrvtmpk
        bool others;                 // needs a second user
        const char* told;            // what the recovery says of it ("" nothing)
    };
    const std::string own = "zorva.zrvtmpk.u" + std::to_string(::geteuid());
    const Case cases[] = {
        {"another user's",
         [] {
             write_file("zorva.zrvtmpk", "ZORVA kept results 2\n");
             ::chmod("zorva.zrvtmpk", 0644);
             ::chown("zorva.zrvtmpk", kNobody, kNobody);
         },
         true, ""},
        {"the user's own, writable by the group",
         [] {
             write_file("zorva.zrvtmpk", "ZORVA kept results 2\n");
             ::chmod("zorva.zrvtmpk", 0660);
         },
         false, "WARNING: zorva.zrvtmpk is left alone: the group or others may write it"},
        {"the user's own, with another hard link",
         [] {
             write_file("list.txt", "ZORVA kept results 2\n");
             ::chmod("list.txt", 0600);
             fs::create_hard_link("list.txt", "zorva.zrvtmpk");
         },
         false, "WARNING: zorva.zrvtmpk is left alone: it has another hard link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.others && ::geteuid() != 0) continue;  // a second user needs the superuser
        for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
        c.make();
        const std::string list = read_file("zorva.zrvtmpk");
        write_file("x.1.zrvtmp", "a leftover\n");
        write_file("x.1", "a leftover\n");
        write_file("y.1.zrvtmp", "a leftover of other bytes\n");
        write_file("y.1", "a leftover\n");
        {
            const Committed refused = commit_one("k.1", "new k.1", "k.1");
            ASSERT_EQ(refused.status, 1);
            EXPECT_EQ(refused.why, "it is a directory");
        }
        EXPECT_EQ(read_file("zorva.zrvtmpk"), list);
        ASSERT_TRUE(fs::exists(own));
        chan::reset();
        std::string name;
        EXPECT_EQ(chan::kept_of("k.1.zrvtmp", name), 1);
        EXPECT_EQ(name, "k.1");
        EXPECT_EQ(chan::leftover("k.1.zrvtmp"), 0);
        EXPECT_EQ(chan::leftover("x.1.zrvtmp"), 1);
        EXPECT_EQ(chan::leftover("y.1.zrvtmp"), 0);
        if (::geteuid() == 0) {
            ::chown("x.1.zrvtmp", kNobody, kNobody);
            EXPECT_EQ(chan::leftover("x.1.zrvtmp"), 0);
        }
        const std::vector<std::string> told = chan::recover_commits();
        if (*c.told) {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told[0].rfind(c.told, 0), 0u) << told[0];
        } else {
            EXPECT_EQ(told, std::vector<std::string>());
        }
        // Once its files are gone, the user's list goes; the other stays.
        fs::remove("k.1.zrvtmp");
        chan::recover_commits();
        EXPECT_FALSE(fs::exists(own));
        EXPECT_EQ(read_file("zorva.zrvtmpk"), list);
    }
    // Every name of the user's list taken (here by folders): no list could
    // name the new results of a refused commit, and no temporary file of
    // other bytes than its output's is shown to be a leftover.
    for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
    fs::create_directory("zorva.zrvtmpk");
    fs::create_directory(own);
    for (int k = 2; k <= 9; ++k) fs::create_directory(own + "." + std::to_string(k));
    write_file("x.1.zrvtmp", "new x.1\n");
    write_file("x.1", "earlier x.1\n");
    EXPECT_EQ(chan::leftover("x.1.zrvtmp"), 0);
}

// New results that a run named as such while no kept list could name them
// (here every name of the list is taken by a folder, as a full disk would
// refuse the list) are never shown to be leftovers by a later run, once a
// list could be written: not after a refused commit, nor after a commit cut
// short and put back.  They are made read-only, and say so.
TEST_F(Channels, KeptResultsWhoseListCouldNotBeWrittenAreNoLeftovers) {
    const std::string own = "zorva.zrvtmpk.u" + std::to_string(::geteuid());
    std::vector<std::string> names = {"zorva.zrvtmpk", own};
    for (int k = 2; k <= 9; ++k) names.push_back(own + "." + std::to_string(k));
    auto take = [&](bool on) {
        for (const std::string& n : names) on ? fs::create_directory(n) : fs::remove(n);
    };
    const char* const said = "the new files are made read-only, so that no later run calls them leftovers that may "
                             "be deleted";
    // A refused commit.
    take(true);
    {
        const Committed refused = commit_one("k.1", "new k.1", "k.1");
        ASSERT_EQ(refused.status, 1);
        EXPECT_EQ(refused.kept, std::vector<std::string>{"k.1.zrvtmp"});
        EXPECT_NE(refused.why.find("could not be written either"), std::string::npos) << refused.why;
        EXPECT_NE(refused.why.find(said), std::string::npos) << refused.why;
    }
    take(false);
    chan::reset();
    std::string name;
    EXPECT_EQ(chan::kept_of("k.1.zrvtmp", name), 0);
    EXPECT_EQ(chan::leftover("k.1.zrvtmp"), 0);
    EXPECT_EQ(read_file("k.1.zrvtmp"), "new k.1\n");

    // A commit cut short, put back by the next run.
    const int st = commit_in_child([] {
        stop_at = 2;
        stop_signal = SIGKILL;
    });
    ASSERT_TRUE(st != -1 && WIFSIGNALED(st)) << st;
    take(true);
    const std::vector<std::string> told = chan::recover_commits();
    ASSERT_FALSE(told.empty());
    EXPECT_NE(told.back().find(said), std::string::npos) << told.back();
    take(false);
    chan::reset();
    EXPECT_EQ(read_file("a.1"), "earlier a.1\n");
    for (const char* f : {"a.1.zrvtmp", "b.2.zrvtmp", "c.3.zrvtmp"}) {
        SCOPED_TRACE(f);
        EXPECT_EQ(chan::leftover(f), 0);
    }
    // A temporary file that holds the same bytes as its output is still
    // one; one of other bytes is not, though no note names it.
    write_file("x.1.zrvtmp", "a leftover\n");
    write_file("x.1", "a leftover\n");
    EXPECT_EQ(chan::leftover("x.1.zrvtmp"), 1);
    write_file("x.1", "the output since\n");
    EXPECT_EQ(chan::leftover("x.1.zrvtmp"), 0);
}

// The private names the notes are written under (the process number and a
// random number) taken ahead, as by another user who foresaw the random
// numbers the run draws first, by files and by a link to a file of the
// user's: the journal and the kept list of a refused commit each take the
// next name free, and no file taken ahead, nor the file the link leads to,
// changes.
TEST_F(Channels, NotesArePlacedWhateverNamesOthersTakeAhead) {
    const std::vector<unsigned long long> draws = {7, 18446744073709551615ULL, 4242424242ULL};
    std::vector<std::string> ahead;
    for (const char* base : {"zorva.zrvtmpj", "zorva.zrvtmpk"})
        for (const unsigned long long n : draws)
            ahead.push_back(std::string(base) + "." + std::to_string(::getpid()) + "." + std::to_string(n));
    write_file("mine.txt", "the user's own\n");
    for (std::size_t k = 0; k < ahead.size(); ++k)
        k % draws.size() == 1 ? fs::create_symlink("mine.txt", ahead[k]) : write_file(ahead[k], "taken\n");
    write_file("a.1", "earlier a.1\n");
    foreseen = draws;
    const Committed made = commit_one("a.1", "new a.1");
    EXPECT_TRUE(foreseen.empty());
    EXPECT_EQ(made.status, 0) << made.why;
    EXPECT_EQ(read_file("a.1"), "new a.1\n");
    foreseen = draws;
    const Committed refused = commit_one("k.1", "new k.1", "k.1");
    EXPECT_TRUE(foreseen.empty());
    foreseen.clear();
    ASSERT_EQ(refused.status, 1);
    EXPECT_EQ(refused.why, "it is a directory");
    std::string name;
    EXPECT_EQ(chan::kept_of("k.1.zrvtmp", name), 1);
    EXPECT_EQ(read_file("mine.txt"), "the user's own\n");
    for (std::size_t k = 0; k < ahead.size(); ++k) {
        EXPECT_EQ(fs::is_symlink(ahead[k]), k % draws.size() == 1) << ahead[k];
        EXPECT_EQ(read_file(ahead[k]), k % draws.size() == 1 ? "the user's own\n" : "taken\n") << ahead[k];
    }
}

// Every name of the journal taken, some by files of other users (which
// this user may not remove from a sticky folder): every output is refused
// at once, naming those users, before the run makes its results; only this
// user's own files there, or one name free, refuse nothing yet.
TEST_F(Channels, JournalNamesHeldByOthersRefuseEveryOutput) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser: files of another user";
    const std::string own = "zorva.zrvtmpj.u" + std::to_string(::geteuid());
    std::vector<std::string> names = {"zorva.zrvtmpj", own};
    for (int k = 2; k <= 9; ++k) names.push_back(own + "." + std::to_string(k));
    struct Case {
        const char* name;
        int others;  // how many of the names, from the first, hold files of user 65534
        int free;    // the name left free (-1 none)
        const char* whose;
    };
    const Case cases[] = {
        {"all another user's", 10, -1, "another user (" },
        {"some another user's, the rest this user's", 3, -1, ") and of this user"},
        {"all this user's", 0, -1, nullptr},
        {"one free", 9, 9, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
        for (int k = 0; k < 10; ++k) {
            if (k == c.free) continue;
            write_file(names[static_cast<std::size_t>(k)], "a teammate's notes\n");
            if (k < c.others) ::chown(names[static_cast<std::size_t>(k)].c_str(), kNobody, kNobody);
        }
        const std::string why = chan::unreplaceable("a.1");
        if (!c.whose) {
            EXPECT_EQ(why, "");
            continue;
        }
        EXPECT_EQ(why.rfind("its commit's journal has no name free in the working folder (zorva.zrvtmpj, " + own +
                                " and " + own + ".2 to " + own + ".9 are taken by files of ",
                            0),
                  0u)
            << why;
        EXPECT_NE(why.find(chan::user_name(kNobody)), std::string::npos) << why;
        EXPECT_NE(why.find(c.whose), std::string::npos) << why;
        const Committed refused = commit_one("a.1", "new a.1");
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.why.rfind(why, 0), 0u) << refused.why;
        EXPECT_FALSE(fs::exists("a.1"));
        chan::reset();
    }
}

// A temporary file's name that another file has taken before the end of the
// run (in a shared folder, another user's file renamed over it) is left to
// that file however the staged file goes: the Staging ending without a
// commit, its unit closed with the file deleted, a signal's handler.
TEST_F(Channels, TemporaryNameTakenByAnotherFileIsLeftToIt) {
    enum class End { NoCommit, Deleted, Signal };
    for (const End end : {End::NoCommit, End::Deleted, End::Signal}) {
        SCOPED_TRACE(static_cast<int>(end));
        for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
        {
            chan::Staging staging;
            ASSERT_EQ(chan::open(20, "a.1", chan::Status::Replace), 0);
            chan::write_line(20, "new a.1");
            chan::flush(20);
            ASSERT_TRUE(fs::exists("a.1.zrvtmp"));
            write_file("other.txt", "another file\n");
            fs::rename("other.txt", "a.1.zrvtmp");
            if (end == End::Deleted) chan::close(20, true);
            if (end == End::Signal) {
                EXPECT_TRUE(chan::remove_staged_files(SIGTERM));
            }
            chan::close(20);
        }
        EXPECT_EQ(listing(), std::vector<std::string>{"a.1.zrvtmp"});
        EXPECT_EQ(read_file("a.1.zrvtmp"), "another file\n");
        chan::reset();
    }
}

// An output that is a symbolic link of another user (or leads through one)
// is refused, naming the link and its owner, and no file is staged for it;
// the file it leads to stays as it was.
TEST_F(Channels, OutputLinkOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser: a link of another user";
    fs::create_directory("keep");
    write_file("keep/box.1", "mine\n");
    fs::create_symlink("keep/box.1", "box.1");
    fs::create_symlink("box.1", "keep/mid");
    fs::create_symlink("keep/mid", "box.2");
    for (const char* link : {"box.1", "keep/mid"}) ASSERT_EQ(::lchown(link, kNobody, kNobody), 0);
    const std::string owner = "uid " + std::to_string(kNobody) + "); no output is written through another user's link";
    const std::string why1 = chan::unreplaceable("box.1"), why2 = chan::unreplaceable("box.2");
    EXPECT_EQ(why1.rfind("it is a symbolic link of another user (", 0), 0u) << why1;
    EXPECT_TRUE(why1.ends_with(owner)) << why1;
    EXPECT_EQ(why2.rfind("it leads through keep/mid, a symbolic link of another user (", 0), 0u) << why2;
    chan::Staging staging;
    EXPECT_EQ(chan::open(20, "box.1", chan::Status::Replace), 1);
    EXPECT_EQ(read_file("keep/box.1"), "mine\n");
    EXPECT_EQ(listing("keep"), (std::vector<std::string>{"box.1", "mid"}));
}

// An output's folder held when its name was accepted (res), then renamed
// away by another user of a shared folder and replaced by a link of
// theirs, by a link, or by another folder of this user's (other): the
// output is refused at its staging when the swap came before it, and its
// commit is refused when the swap came after, saying why and naming the
// new results by the names the run gave them and where their folder is now.  A temporary file replaced by a link before the
// commit is refused too.  No file outside res is replaced, no earlier file
// is lost; with nothing swapped, the commit is made.
TEST_F(Channels, OutputFolderReplacedSinceItsNameWasAcceptedIsRefused) {
    struct Case {
        const char* name;
        bool staged_first;  // the swap comes between the staging and the commit
        std::function<void()> swap;
        std::string why;  // the start of the reason ("" when the commit is made)
        bool kept;        // the new results are named, in res.away
        bool others = false;
        bool held = true;  // the folder of res/box.1 is held (its name accepted)
    };
    auto away = [] { fs::rename("res", "res.away"); };
    auto foreign = [&] {
        away();
        fs::create_directory_symlink("other", "res");
        ASSERT_EQ(::lchown("res", kNobody, kNobody), 0);
    };
    const std::string by_link = "it leads through res, a symbolic link of another user (";
    const Case cases[] = {
        {"nothing swapped", true, [] {}, "", false},
        {"another user's link, before the staging", false, foreign, by_link, false, true},
        {"another user's link, after the staging", true, foreign, by_link, true, true},
        {"a link, before the staging", false,
         [&] {
             away();
             fs::create_directory_symlink("other", "res");
         },
         "its folder res is no longer the folder that was there when its name was accepted (it has been renamed or "
         "replaced since; res is now a symbolic link to other); no output is written in another folder's place",
         false},
        {"another folder, after the staging", true,
         [&] {
             away();
             fs::rename("other", "res");
         },
         "its folder res is no longer the folder that was there when its name was accepted", true},
        {"another folder, after the staging of a name not held", true,
         [&] {
             away();
             fs::rename("other", "res");
         },
         "its folder res is no longer the folder its new file was written in (it has been renamed or replaced since)",
         true, false, false},
        {"the new file replaced by a link", true,
         [] {
             fs::remove("res/box.1.zrvtmp");
             fs::create_symlink("../other/box.1", "res/box.1.zrvtmp");
         },
         "its new file res/box.1.zrvtmp is no longer the file this run wrote", false},
    };
    const std::string moved_to = (fs::current_path() / "res.away").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.others && ::geteuid() != 0) continue;  // a link of another user needs the superuser
        for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
        fs::create_directory("res");
        fs::create_directory("other");
        write_file("res/box.1", "earlier\n");
        write_file("other/box.1", "mine\n");
        if (c.held) chan::hold_folder("res/box.1");
        if (!c.staged_first) c.swap();
        Committed r;
        {
            chan::Staging staging;
            const int opened = chan::open(20, "res/box.1", chan::Status::Replace);
            if (!c.staged_first) {
                EXPECT_EQ(opened, 1);
                const std::string why = chan::unreplaceable("res/box.1");
                EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
            } else {
                ASSERT_EQ(opened, 0);
            }
            if (opened == 0) {
                chan::write_line(20, "new");
                chan::close(20);
                if (c.staged_first) c.swap();
                r.status = staging.commit(r.failed, r.kept);
                r.why = staging.why();
            }
        }
        // Each content where it may be: one earlier file and one of the
        // user's other folder, whatever their folders are called now.
        std::multiset<std::string> contents;
        for (const auto& e : fs::recursive_directory_iterator("."))
            if (e.is_regular_file() && !e.is_symlink() && !e.path().filename().string().starts_with("zorva.zrvtmp"))
                contents.insert(read_file(e.path().string()));
        EXPECT_EQ(contents.count("mine\n"), 1u);
        EXPECT_EQ(contents.count("earlier\n"), c.why.empty() ? 0u : 1u);
        if (!c.staged_first) {
            EXPECT_EQ(contents.count("new\n"), 0u);
        } else if (c.why.empty()) {
            EXPECT_EQ(r.status, 0) << r.why;
            EXPECT_EQ(read_file("res/box.1"), "new\n");
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.failed, "res/box.1");
            EXPECT_EQ(r.why.rfind(c.why, 0), 0u) << r.why;
            EXPECT_EQ(r.kept, c.kept ? std::vector<std::string>{"res/box.1.zrvtmp (the folder that was res when its "
                                                                "name was accepted; it is now " + moved_to + ")"}
                                     : std::vector<std::string>());
            if (c.kept) {
                EXPECT_EQ(read_file(moved_to + "/box.1.zrvtmp"), "new\n");
            }
        }
        chan::reset();
    }
}

// Each step of a commit of outputs in a held folder (res) goes through the
// folder their new files were written in, also when the folder's name is
// exchanged at that step for a link to the user's other project folder
// (other), which holds files of the same names, new results and a backup
// of its own (none of the name the exchanged step makes there): the making
// of a new file between the check of its folder and its creation, the
// backup of an earlier file, an output's own rename (which succeeds), the
// undo of the outputs put in place when a later one is refused, the
// failure branch of an output's own rename, the removal of the backups
// after a whole commit, and the reading of an output once it is in place.
// No file of the other folder changes; the real folder holds one whole
// set, the earlier files or the new ones, and no backup; a refused commit
// names the new results where they are.  With nobody acting, names typed
// through the user's own link to the folder (myres) are committed and read.
TEST_F(Channels, EachStepOfACommitStaysInTheHeldFolder) {
    enum class Step { None, Making, Backup, Rename, Undo, OwnRename, Backups, Read };
    struct Case {
        const char* name;
        Step step;
        const char* failed;  // the output refused ("" when the commit is made)
        const char* typed = "res";  // the folder part of the names typed
    };
    const Case cases[] = {
        {"the making of the last new file, after its folder was checked", Step::Making, "res/a.1"},
        {"the backup of an entry's earlier file", Step::Backup, "res/c.3"},
        {"an entry's own rename, which succeeds", Step::Rename, "res/b.2"},
        {"the undo of the entries already renamed", Step::Undo, "res/b.2"},
        {"the failure branch of an entry's own rename", Step::OwnRename, "res/a.1"},
        {"the removal of the backups", Step::Backups, ""},
        {"the reading of an output put in place", Step::Read, ""},
        {"nobody acting, through the user's own link", Step::None, "", "myres"},
    };
    // The exchange, by the system calls alone (the test's own rename would
    // count it and call the seams again).
    auto swap = [] {
        ASSERT_EQ(::syscall(SYS_renameat2, AT_FDCWD, "res", AT_FDCWD, "res.away", 0), 0);
        ASSERT_EQ(::symlink("other", "res"), 0);
    };
    const std::map<std::string, std::string> theirs = {{"a.1", "other a.1\n"},
                                                       {"b.2", "other b.2\n"},
                                                       {"c.3", "other c.3\n"},
                                                       {"a.1.zrvtmp", "other's new a.1\n"},
                                                       {"a.1.zrvtmp101", "other's earlier a.1\n"}};
    const std::vector<std::string> names = {"a.1", "b.2", "c.3"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
        fs::create_directory("res");
        fs::create_directory("other");
        fs::create_directory_symlink("res", "myres");
        for (const auto& [n, text] : theirs) write_file("other/" + n, text);
        for (const char* n : {"a.1", "b.2"}) write_file(std::string("res/") + n, std::string("earlier ") + n + "\n");
        const std::string typed = std::string(c.typed) + "/";
        chan::hold_folder(typed + "a.1");
        Committed r;
        bool restored = false;
        bool swapped = false;
        auto swap_once = [&] {
            if (!swapped) swap();
            swapped = true;
        };
        {
            chan::Staging staging;
            if (c.step == Step::Making)
                at_make = [&](const std::string& n) { if (n.ends_with("c.3.zrvtmp")) swap_once(); };
            for (const std::string& n : names) {
                EXPECT_EQ(chan::open(20, typed + n, chan::Status::Replace), 0) << n;
                chan::write_line(20, "new " + n);
                chan::close(20);
            }
            at_make = nullptr;
            renames = 0;
            if (c.step == Step::Backup)
                at_link = [&](const std::string& n) { if (n.ends_with("b.2.zrvtmp101")) swap_once(); };
            if (c.step == Step::Rename) at_rename = [&] { if (renames == 0) swap_once(); };
            if (c.step == Step::Undo) after_rename = [&](int n) { if (n == 1) swap(); };
            if (c.step == Step::OwnRename) {
                at_rename = [&] { if (renames == 0) swap(); };
                fail_onto = "a.1";
            }
            if (c.step == Step::Backups)
                after_unlink = [&](const std::string& n) { if (n.starts_with("zorva.zrvtmpj")) swap(); };
            r.status = staging.commit(r.failed, r.kept);
            r.why = staging.why();
            restored = staging.restored();
            at_rename = nullptr;
            after_rename = nullptr;
            at_link = nullptr;
            after_unlink = nullptr;
            fail_onto = nullptr;
        }
        EXPECT_EQ(swapped, c.step == Step::Making || c.step == Step::Backup || c.step == Step::Rename);
        if (c.step == Step::Read) {
            swap();
            EXPECT_EQ(chan::open(21, "res/a.1", chan::Status::Old), 1);
            EXPECT_FALSE(chan::is_open(21));
            EXPECT_FALSE(chan::exists("res/a.1"));
            EXPECT_EQ(chan::unreadable("res/a.1"),
                      "its folder res is no longer the folder that was there when its name was accepted (it has been "
                      "renamed or replaced since; res is now a symbolic link to other); no file is read in another "
                      "folder's place");
        }
        if (c.step == Step::None) {
            ASSERT_EQ(chan::open(21, typed + "a.1", chan::Status::Old), 0);
            EXPECT_EQ(read_all(21), std::vector<std::string>{"new a.1"});
            EXPECT_EQ(chan::unreadable(typed + "a.1"), "");
        }
        // The other folder as it was.
        std::map<std::string, std::string> there;
        for (const auto& e : fs::directory_iterator("other"))
            there[e.path().filename().string()] = read_file(e.path().string());
        EXPECT_EQ(there, theirs);
        EXPECT_FALSE(fs::exists("zorva.zrvtmpj"));
        // The real folder: one whole set.
        const std::string real = c.step == Step::None ? "res" : "res.away";
        if (*c.failed == '\0') {
            EXPECT_EQ(r.status, 0) << r.why;
            EXPECT_EQ(listing(real), names);
            for (const std::string& n : names) EXPECT_EQ(read_file(real + "/" + n), "new " + n + "\n");
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.failed, c.failed);
            EXPECT_TRUE(restored) << r.why;
            EXPECT_EQ(listing(real), (std::vector<std::string>{"a.1", "a.1.zrvtmp", "b.2", "b.2.zrvtmp", "c.3.zrvtmp"}));
            for (const char* n : {"a.1", "b.2"})
                EXPECT_EQ(read_file(real + "/" + n), std::string("earlier ") + n + "\n");
            const std::string at = (fs::current_path() / real).string();
            EXPECT_EQ(r.kept, (std::vector<std::string>{"res/a.1.zrvtmp", "res/b.2.zrvtmp",
                                                        "res/c.3.zrvtmp (the folder that was res when its name was "
                                                        "accepted; it is now " + at + ")"}));
        }
        chan::reset();
    }
}

// A commit refused after its first rename whose undo fails too (the new
// a.1 cannot be moved back to its temporary name) keeps its journal and
// does not say that every earlier file is as it was; the next run puts the
// earlier files back from it.
TEST_F(Channels, CommitThatCannotBeUndoneKeepsItsJournal) {
    std::ostringstream screen;
    chan::set_screen(&screen);
    Committed r;
    bool restored = true;
    for (const char* n : {"a.1", "b.2"}) write_file(n, std::string("earlier ") + n + "\n");
    {
        chan::Staging staging;
        for (const char* n : {"a.1", "b.2", "c.3"}) {
            ASSERT_EQ(chan::open(20, n, chan::Status::Replace), 0);
            chan::write_line(20, std::string("new ") + n);
            chan::close(20);
        }
        fail_onto = "b.2";
        after_rename = [](int) {
            if (fail_onto && std::string(fail_onto) == "b.2" && renames > 1) fail_onto = "a.1.zrvtmp";
        };
        renames = 0;
        r.status = staging.commit(r.failed, r.kept);
        r.why = staging.why();
        restored = staging.restored();
        fail_onto = nullptr;
        after_rename = nullptr;
        NOTREPLACED("Unable to replace the output file ", r.failed, r.kept, r.why, restored);
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.failed, "b.2");
    EXPECT_FALSE(restored);
    EXPECT_NE(r.why.find("; not every earlier file could be put back (zorva.zrvtmpj keeps the list"), std::string::npos)
        << r.why;
    EXPECT_EQ(screen.str().find("as it was"), std::string::npos) << screen.str();
    EXPECT_NE(screen.str().find(" The new results are in b.2.zrvtmp, c.3.zrvtmp\n"), std::string::npos) << screen.str();
    ASSERT_TRUE(fs::exists("zorva.zrvtmpj"));
    EXPECT_EQ(read_file("a.1"), "new a.1\n");
    chan::reset();
    chan::set_screen(&screen);
    const std::vector<std::string> told = chan::recover_commits();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told[0], "A run stopped while putting its outputs in place; the earlier outputs are put back:");
    for (const char* n : {"a.1", "b.2"}) {
        EXPECT_EQ(read_file(n), std::string("earlier ") + n + "\n");
        EXPECT_EQ(read_file(std::string(n) + ".zrvtmp"), std::string("new ") + n + "\n");
    }
    EXPECT_FALSE(fs::exists("zorva.zrvtmpj"));
    EXPECT_FALSE(fs::exists("a.1.zrvtmp101"));
    chan::set_screen(nullptr);
}

// A staged file is reached only in the folder it was made in: once the
// folder's name leads elsewhere, the output is not opened again (to write
// it anew, to add to it or to read it), and a signal that ends the run
// removes the staged file from its own folder, never a file of the same
// name where the folder's name leads now (here new results kept by an
// earlier run in the user's other folder).
TEST_F(Channels, StagedFilesAreReachedOnlyInTheirOwnFolder) {
    fs::create_directory("res");
    fs::create_directory("other");
    write_file("other/box.1.zrvtmp", "kept results\n");
    chan::Staging staging;
    ASSERT_EQ(chan::open(20, "res/box.1", chan::Status::Replace), 0);
    chan::write_line(20, "new");
    chan::close(20);
    fs::rename("res", "res.away");
    fs::create_directory_symlink("other", "res");
    for (const chan::Status st : {chan::Status::Replace, chan::Status::Append, chan::Status::Old})
        EXPECT_EQ(chan::open(20, "res/box.1", st), 1);
    EXPECT_EQ(read_file("other/box.1.zrvtmp"), "kept results\n");
    EXPECT_EQ(read_file("res.away/box.1.zrvtmp"), "new\n");
    EXPECT_TRUE(chan::remove_staged_files(SIGTERM));
    EXPECT_EQ(read_file("other/box.1.zrvtmp"), "kept results\n");
    EXPECT_TRUE(fs::is_empty("res.away"));
}

// A commit whose journal cannot be written (a working folder this user may
// not write, its outputs in a folder it may) replaces nothing: the earlier
// files stay, the new ones are kept under their temporary names.
TEST_F(Channels, CommitWithoutAJournalReplacesNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser: a second user to run the commit";
    fs::create_directory("sub");
    ::chmod("sub", 0777);
    write_file("sub/a.1", "earlier a.1\n");
    ::chmod("sub/a.1", 0666);
    const int st = in_child(
        [] {
            std::string failed;
            std::vector<std::string> kept;
            chan::Staging staging;
            for (const char* n : {"sub/a.1", "sub/b.2"}) {
                if (chan::open(20, n, chan::Status::Replace) != 0) return 2;
                chan::write_line(20, std::string("new ") + n);
                chan::close(20);
            }
            const std::vector<std::string> want = {"sub/a.1.zrvtmp", "sub/b.2.zrvtmp"};
            return staging.commit(failed, kept) == 1 && failed == "sub/a.1" && kept == want ? 0 : 3;
        },
        kNobody);
    ASSERT_TRUE(WIFEXITED(st)) << st;
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_EQ(read_file("sub/a.1"), "earlier a.1\n");
    EXPECT_EQ(read_file("sub/a.1.zrvtmp"), "new sub/a.1\n");
    EXPECT_EQ(read_file("sub/b.2.zrvtmp"), "new sub/b.2\n");
    EXPECT_EQ(listing("sub"), (std::vector<std::string>{"a.1", "a.1.zrvtmp", "b.2.zrvtmp"}));
    EXPECT_EQ(listing(), std::vector<std::string>{"sub"});
}

// Names of any bytes (one named "end", one holding a line end, a blank,
// '"' and '%', a C0 and a UTF-8 C1 control character) and a journal larger
// than 64 kB (names of 240 bytes, each written as three times that many
// characters): a commit cut short is put back whole, as the journal was
// written; the messages show each byte of a control character as \xNN.
TEST_F(Channels, JournalOfAnyNamesIsReadAsWritten) {
    std::vector<std::string> names = {"end", "two\nlines", "a b\"%c.1", std::string("bell\x07.2"), "csi\xc2\x9b.3"};
    std::string wide;
    for (int k = 0; k < 120; ++k) wide += "\xc3\xa9";
    for (int k = 0; k < 30; ++k) names.push_back(wide + "." + std::to_string(k));
    for (const std::string& n : names) write_file(n, "earlier " + n + "\n");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        renames = 0;
        stop_at = 3;
        stop_signal = SIGKILL;
        chan::Staging staging;
        for (const std::string& n : names) {
            if (chan::open(20, n, chan::Status::Replace) != 0) ::_exit(2);
            chan::write_line(20, "new " + n);
            chan::close(20);
        }
        std::string failed;
        std::vector<std::string> kept;
        ::_exit(staging.commit(failed, kept));
    }
    int st = 0;
    ASSERT_EQ(::waitpid(pid, &st, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(st)) << st;
    EXPECT_GT(read_file("zorva.zrvtmpj").size(), 64u * 1024u);
    EXPECT_EQ(read_file("end"), "new end\n");
    const std::vector<std::string> told = chan::recover_commits();
    ASSERT_EQ(told.size(), names.size() + 1);
    EXPECT_EQ(told[0], "A run stopped while putting its outputs in place; the earlier outputs are put back:");
    EXPECT_EQ(told[1], "  end: the earlier file is in place; the new one is kept as end.zrvtmp");
    EXPECT_EQ(told[2], "  two\\x0alines: the earlier file is in place; the new one is kept as two\\x0alines.zrvtmp");
    EXPECT_EQ(told[4], "  bell\\x07.2: the earlier file is in place; the new one is kept as bell\\x07.2.zrvtmp");
    EXPECT_EQ(told[5], "  csi\\xc2\\x9b.3: the earlier file is in place; the new one is kept as csi\\xc2\\x9b.3.zrvtmp");
    for (const std::string& n : names) {
        EXPECT_EQ(read_file(n), "earlier " + n + "\n") << n;
        EXPECT_EQ(read_file(n + ".zrvtmp"), "new " + n + "\n") << n;
    }
    EXPECT_FALSE(fs::exists("zorva.zrvtmpj"));
}

// A journal of the user's own whose name decodes to one holding a NUL
// (every system call would see the name cut there: here the user's
// mynotes.txt, given as the new file and the earlier one of an output
// mynotes.txt%00.1) or a '/' written as %2F (which no run escapes) cannot
// be read whole: it is kept and named, and every file stays as it is.
TEST_F(Channels, JournalNameWithANulOrAnEscapedSlashIsNotFollowed) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // made before the journal
        test::JournalEntry entry;
        std::pair<std::string, std::string> edit;  // a text of the journal replaced by another
    };
    const std::string nul("mynotes.txt\0.1", 14);
    const Case cases[] = {
        {"%00", {{"mynotes.txt", "my notes\n"}}, {nul, nul + ".zrvtmp", nul + ".zrvtmp101", "mynotes.txt", "mynotes.txt"}, {}},
        {"%2F",
         {{"d/n.1", "new d/n.1\n"}, {"d/n.1.zrvtmp101", "earlier d/n.1\n"}},
         {"d/n.1", "d/n.1.zrvtmp", "d/n.1.zrvtmp101", "d/n.1", "d/n.1.zrvtmp101"},
         {"d/n.1", "d%2Fn.1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
        fs::create_directory("d");
        for (const auto& [f, text] : c.files) write_file(f, text);
        std::string journal = test::journal_text({c.entry});
        if (!c.edit.first.empty())
            for (std::size_t at; (at = journal.find(c.edit.first)) != std::string::npos;)
                journal.replace(at, c.edit.first.size(), c.edit.second);
        write_file("zorva.zrvtmpj", journal);
        ::chmod("zorva.zrvtmpj", 0600);
        const std::vector<std::string> before = listing(), in_d = listing("d");
        const std::vector<std::string> told = chan::recover_commits();
        EXPECT_EQ(told, std::vector<std::string>{"WARNING: zorva.zrvtmpj cannot be read whole (a name in it holds a "
                                                 "NUL or an escaped \"/\", which no run writes); it is left as it is"});
        for (const auto& [f, text] : c.files) EXPECT_EQ(read_file(f), text) << f;
        EXPECT_EQ(read_file("zorva.zrvtmpj"), journal);
        EXPECT_EQ(listing(), before);
        EXPECT_EQ(listing("d"), in_d);
    }
}

// The recovery renames no file over another: a file that takes the name a
// rename goes to just before it is made stays, the rename is not made, and
// the journal stays with the files it names.
TEST_F(Channels, RecoveryRenamesNeverReplaceAFile) {
    const int st = commit_in_child([] {
        stop_at = 3;
        stop_signal = SIGKILL;
    });
    ASSERT_TRUE(st != -1 && WIFSIGNALED(st)) << st;
    plant = true;
    const std::vector<std::string> told = chan::recover_commits();
    plant = false;
    ASSERT_FALSE(told.empty());
    EXPECT_NE(told[0].find("not all of the earlier outputs could be put back"), std::string::npos) << told[0];
    // Every content is still there: the planted files, the new and the
    // earlier outputs.
    std::multiset<std::string> contents;
    for (const auto& e : fs::directory_iterator("."))
        if (e.path().filename().string().find("zorva.zrvtmp") != 0) contents.insert(read_file(e.path().string()));
    for (const char* text : {"new a.1\n", "new b.2\n", "new c.3\n", "earlier a.1\n", "earlier b.2\n"})
        EXPECT_EQ(contents.count(text), 1u) << text;
    EXPECT_GE(contents.count("planted\n"), 1u);
    EXPECT_TRUE(fs::exists("zorva.zrvtmpj"));
}

// The journal is held locked by the run that writes it, from before the
// first rename, and neither it nor the kept list may be written by the
// group or others (mode 0600, whatever the umask).
TEST_F(Channels, NotesAreLockedAndPrivate) {
    const mode_t mask = ::umask(0);
    write_file("a.1", "earlier a.1\n");
    bool looked = false, held = false;
    mode_t mode = 0;
    at_rename = [&] {
        if (looked) return;
        looked = true;
        const int fd = ::open("zorva.zrvtmpj", O_RDONLY | O_CLOEXEC);
        struct stat sb;
        held = fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) != 0;
        if (fd >= 0 && ::fstat(fd, &sb) == 0) mode = sb.st_mode & 07777;
        if (fd >= 0) ::close(fd);
    };
    EXPECT_EQ(commit_one("a.1", "new a.1").status, 0);
    at_rename = nullptr;
    EXPECT_TRUE(looked);
    EXPECT_TRUE(held);
    EXPECT_EQ(mode, 0600u);
    EXPECT_EQ(commit_one("k.1", "", "k.1").status, 1);
    struct stat sb;
    ASSERT_EQ(::stat("zorva.zrvtmpk", &sb), 0);
    EXPECT_EQ(sb.st_mode & 07777, 0600u);
    ::umask(mask);
}

// While another run holds a journal in the working folder (it is putting
// its outputs in place, or so it seems), the recovery waits a while and
// leaves it, every output is refused, saying why, and a commit is
// refused: the journal still tells its files.  Once the lock is gone, the
// commit it names is put back.
TEST_F(Channels, LockedJournalRefusesTheOutputs) {
    const pid_t holder = killed_and_held(std::chrono::seconds(30));
    ASSERT_GT(holder, 0);
    const std::vector<std::string> before = listing();
    const std::string a1 = read_file("a.1");
    EXPECT_EQ(chan::recover_commits(), std::vector<std::string>());
    EXPECT_EQ(listing(), before);
    const std::string why = "another run is putting its outputs in place in the working folder (it holds the "
                            "journal zorva.zrvtmpj); run again once it has ended";
    EXPECT_EQ(chan::unreplaceable("a.1"), why);
    EXPECT_EQ(chan::unreplaceable("new.1"), why);
    {
        const Committed refused = commit_one("n.1");
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.failed, "n.1");
        EXPECT_EQ(refused.why, why);
        fs::remove("n.1.zrvtmp");
    }
    EXPECT_EQ(read_file("a.1"), a1);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(chan::unreplaceable("a.1"), "");
    ASSERT_EQ(chan::recover_commits().size(), 4u);
    EXPECT_EQ(read_file("a.1"), "earlier a.1\n");
}

// A file of the journal's name that is no journal of this user's (a
// folder; another user's file, in a shared folder), held locked by another
// process as long as it likes, is no run of the user's: no output is
// refused for it, the commit's journal takes a name of the user's own, and
// the next run puts a commit cut short back from there while the other
// file is still held, leaving that file alone.
TEST_F(Channels, HeldFileOfTheJournalsNameIsNoRunOfTheUser) {
    struct Case {
        const char* name;
        bool others;  // needs a second user
        std::function<void()> make;
        const char* why;
    };
    const std::string own = "zorva.zrvtmpj.u" + std::to_string(::geteuid());
    const Case cases[] = {
        {"a folder", false, [] { fs::create_directory("zorva.zrvtmpj"); }, "it is not a plain file"},
        {"another user's file", true,
         [] {
             std::ofstream("zorva.zrvtmpj") << "a teammate's notes\n";
             ::chmod("zorva.zrvtmpj", 0644);
             ::chown("zorva.zrvtmpj", kNobody, kNobody);
         },
         "it belongs to another user ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.others && ::geteuid() != 0) continue;  // a second user needs the superuser
        const int st = commit_in_child([&] {
            c.make();
            const int held = ::open("zorva.zrvtmpj", O_RDONLY | O_CLOEXEC);
            if (held < 0 || ::flock(held, LOCK_EX) != 0) ::_exit(7);
            stop_at = 2;
            stop_signal = SIGKILL;
        });
        ASSERT_TRUE(st != -1 && WIFSIGNALED(st)) << "the commit was not made: " << st;
        ASSERT_TRUE(fs::exists(own));
        const pid_t holder = test::hold_lock("zorva.zrvtmpj", std::chrono::seconds(30));
        ASSERT_GT(holder, 0);
        EXPECT_EQ(chan::unreplaceable("a.1"), "");
        const std::vector<std::string> told = chan::recover_commits();
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
        ASSERT_EQ(told.size(), 5u);
        EXPECT_EQ(told[0].rfind(std::string("WARNING: zorva.zrvtmpj is left alone: ") + c.why, 0), 0u) << told[0];
        EXPECT_EQ(told[1], "A run stopped while putting its outputs in place; the earlier outputs are put back:");
        EXPECT_EQ(read_file("a.1"), "earlier a.1\n");
        EXPECT_EQ(read_file("a.1.zrvtmp"), "new a.1\n");
        EXPECT_FALSE(fs::exists(own));
        EXPECT_TRUE(fs::exists("zorva.zrvtmpj"));
        chan::reset();
    }
}

// A commit refused because its journal cannot be written says why: every
// name of the journal taken (here by folders), or a working folder that
// this user may not write.
TEST_F(Channels, CommitWithoutAJournalSaysWhy) {
    write_file("a.1", "earlier a.1\n");
    const std::string own = "zorva.zrvtmpj.u" + std::to_string(::geteuid());
    fs::create_directory("zorva.zrvtmpj");
    fs::create_directory(own);
    for (int k = 2; k <= 9; ++k) fs::create_directory(own + "." + std::to_string(k));
    const Committed refused = commit_one("a.1", "new a.1");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.failed, "a.1");
    EXPECT_EQ(refused.why,
              "the journal of the commit could not be written in the working folder (zorva.zrvtmpj and the names "
              "after it, to " + own + ".9, are all taken by files that are not this run's); without it no earlier "
              "file is replaced");
    NOTREPLACED("Unable to replace the output file ", refused.failed, refused.kept, refused.why);
    EXPECT_NE(screen.str().find(" Unable to replace the output file a.1: the journal of the commit could not be "
                                "written in the working folder (zorva.zrvtmpj and the names after it"),
              std::string::npos)
        << screen.str();
    EXPECT_NE(screen.str().find(" The new results are in a.1.zrvtmp; every earlier file is as it was"),
              std::string::npos)
        << screen.str();
    EXPECT_EQ(read_file("a.1"), "earlier a.1\n");
    EXPECT_EQ(read_file("a.1.zrvtmp"), "new a.1\n");
}

// An output that is an absolute symbolic link to a file inside the working
// folder is inside it: the journal names it by its place below the folder,
// and a journal that names it by its absolute name is followed as well.
TEST_F(Channels, AbsoluteNameInsideTheFolderIsPutBack) {
    const std::string keep = (fs::current_path() / "keep" / "box.1").string();
    for (int by_hand = 0; by_hand < 2; ++by_hand) {
        SCOPED_TRACE(by_hand ? "a journal naming it by its absolute name" : "the journal of the commit");
        const int st = commit_in_child([&] {
            fs::create_directory("keep");
            std::ofstream("keep/box.1") << "earlier box.1\n";
            fs::remove("a.1");
            fs::create_symlink(keep, "a.1");
            stop_at = 2;
            stop_signal = SIGKILL;
        });
        ASSERT_TRUE(st != -1 && WIFSIGNALED(st)) << st;
        ASSERT_EQ(read_file("keep/box.1"), "new a.1\n");
        const std::string journal = read_file("zorva.zrvtmpj");
        EXPECT_NE(journal.find("entry \"keep/box.1\" \"keep/box.1.zrvtmp\" \"keep/box.1.zrvtmp101\" "),
                  std::string::npos)
            << journal;
        if (by_hand)
            write_file("zorva.zrvtmpj", test::journal_text({{keep, keep + ".zrvtmp", keep + ".zrvtmp101", keep,
                                                             keep + ".zrvtmp101"},
                                                            {"b.2", "b.2.zrvtmp", "b.2.zrvtmp101", "b.2.zrvtmp", "b.2"},
                                                            {"c.3", "c.3.zrvtmp", "", "c.3.zrvtmp", ""}}));
        ::chmod("zorva.zrvtmpj", 0600);
        const std::vector<std::string> told = chan::recover_commits();
        ASSERT_EQ(told.size(), 4u);
        EXPECT_EQ(told[0], "A run stopped while putting its outputs in place; the earlier outputs are put back:");
        EXPECT_EQ(read_file("keep/box.1"), "earlier box.1\n");
        EXPECT_EQ(read_file("keep/box.1.zrvtmp"), "new a.1\n");
        EXPECT_TRUE(fs::is_symlink("a.1"));
        chan::reset();
    }
}

TEST_F(Channels, UnformattedRecords) {
    ASSERT_EQ(chan::open(13, "run.p2f", chan::Status::Replace, chan::Form::Unformatted), 0);
    const std::vector<char> a = {'a', 'b', 'c'}, empty;
    std::vector<char> big(70000, 'z');
    ASSERT_EQ(chan::write_record(13, a), 0);
    ASSERT_EQ(chan::write_record(13, empty), 0);
    ASSERT_EQ(chan::write_record(13, big), 0);
    chan::close(13);
    // 4-byte little-endian length before and after each record.
    std::string bytes = read_file("run.p2f");
    ASSERT_EQ(bytes.size(), (4 + 3 + 4) + (4 + 0 + 4) + (4 + 70000 + 4));
    EXPECT_EQ(bytes.substr(0, 11), std::string("\x03\0\0\0abc\x03\0\0\0", 11));

    ASSERT_EQ(chan::open(13, "run.p2f", chan::Status::Old, chan::Form::Unformatted), 0);
    std::vector<char> buf;
    ASSERT_EQ(chan::read_record(13, buf), 0);
    EXPECT_EQ(buf, a);
    ASSERT_EQ(chan::skip_record(13), 0);
    ASSERT_EQ(chan::read_record(13, buf), 0);
    EXPECT_EQ(buf, big);
    EXPECT_EQ(chan::read_record(13, buf), -1);  // clean end of file
    chan::close(13);

    // Broken files: cut inside the data, cut inside the trailing length,
    // cut inside the leading length, lengths that disagree, a length far
    // beyond the end of the file.
    const std::string good = bytes.substr(0, 11);
    const std::string broken[] = {
        good.substr(0, 6),
        good.substr(0, 9),
        good + std::string("\x05\0", 2),
        std::string("\x03\0\0\0abc\x04\0\0\0", 11),
        std::string("\xff\xff\xff\x7f", 4) + "abc",
        std::string("\x00\x00\x10\x00", 4) + "abc",
    };
    for (const std::string& b : broken) {
        write_file("bad.p2f", b);
        ASSERT_EQ(chan::open(13, "bad.p2f", chan::Status::Old, chan::Form::Unformatted), 0);
        int s = chan::read_record(13, buf);
        if (b.size() > 11) {  // the first record is whole
            EXPECT_EQ(s, 0);
            s = chan::read_record(13, buf);
        }
        EXPECT_EQ(s, 1) << b.size();
        chan::close(13);
    }
}

TEST_F(Channels, KeyboardAndScreen) {
    set_input("answer\nsecond");
    std::string line;
    ASSERT_EQ(chan::read_line(chan::KEYBOARD, line), 0);
    EXPECT_EQ(line, "answer");
    ASSERT_EQ(chan::read_line(chan::KEYBOARD, line), 0);
    EXPECT_EQ(line, "second");
    EXPECT_EQ(chan::read_line(chan::KEYBOARD, line), -1);
    EXPECT_EQ(chan::write_text(chan::SCREEN, " Enter name: "), 0);
    EXPECT_EQ(chan::write_line(chan::SCREEN, "x"), 0);
    EXPECT_EQ(screen.str(), " Enter name: x\n");
    EXPECT_TRUE(chan::is_open(chan::SCREEN));
}

// A UTF-8 byte-order mark before the first line is no part of it: dropped
// there, also when the first line is read again (rewind, backspace) and on
// the keyboard; anywhere else its bytes are data.  A file of the mark alone
// is empty, and the mark does not count against the line limit.
TEST_F(Channels, ByteOrderMarkBeforeTheFirstLineOnly) {
    const std::string BOM = "\xEF\xBB\xBF";
    const std::string longest(text::MAXLINE, 'x');
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {BOM + "a\nb\n", {"a", "b"}},
        {BOM + "a\r\n" + BOM + "b\n", {"a", BOM + "b"}},
        {"a" + BOM + "\n", {"a" + BOM}},
        {BOM + BOM + "x", {BOM + "x"}},
        {"\xEF\xBB" "x\n", {"\xEF\xBB" "x"}},
        {BOM, {}},
        {BOM + "\n", {""}},
        {BOM + longest + "\n", {longest}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 12));
        write_file("m.pot", c.text);
        ASSERT_EQ(chan::open(12, "m.pot", chan::Status::Old), 0);
        EXPECT_EQ(read_all(12), c.lines);
        chan::close(12);
    }
    // One character more than the limit after the mark is too long.
    write_file("m.pot", BOM + longest + "x\n");
    ASSERT_EQ(chan::open(12, "m.pot", chan::Status::Old), 0);
    std::string line;
    EXPECT_EQ(chan::read_line(12, line), 1);
    EXPECT_TRUE(chan::line_too_long(12));

    write_file("m.pot", BOM + "first\nsecond\n");
    ASSERT_EQ(chan::open(12, "m.pot", chan::Status::Old), 0);
    ASSERT_EQ(chan::read_line(12, line), 0);
    ASSERT_EQ(chan::backspace(12), 0);
    ASSERT_EQ(chan::read_line(12, line), 0);
    EXPECT_EQ(line, "first");
    ASSERT_EQ(chan::read_line(12, line), 0);
    EXPECT_EQ(line, "second");
    ASSERT_EQ(chan::rewind(12), 0);
    ASSERT_EQ(chan::read_line(12, line), 0);
    EXPECT_EQ(line, "first");
    chan::close(12);

    set_input(BOM + "answer\n" + BOM + "again\n");
    ASSERT_EQ(chan::read_line(chan::KEYBOARD, line), 0);
    EXPECT_EQ(line, "answer");
    ASSERT_EQ(chan::read_line(chan::KEYBOARD, line), 0);
    EXPECT_EQ(line, BOM + "again");

    // The shared reader keeps the mark of a line that does not start the file.
    std::stringbuf sb(BOM + "z\n");
    EXPECT_EQ(text::get_line(sb, line, text::At::Within), text::Got::Line);
    EXPECT_EQ(line, BOM + "z");
}

TEST_F(Channels, TypedRecordsRoundTrip) {
    ASSERT_EQ(chan::open(13, "t.p2f", chan::Status::Replace, chan::Form::Unformatted), 0);
    const float xs[3] = {1.5f, -2.f, 3.25f};
    ufmt::RecWriter w;
    w.put(7).put(std::complex<float>(0.5f, -1.f)).put_text("abc", 6).put(xs, 3);
    EXPECT_EQ(w.bytes().size(), 4u + 8u + 6u + 12u);
    ASSERT_EQ(w.write(13), 0);
    EXPECT_TRUE(w.bytes().empty());
    ASSERT_EQ(w.put_text("a long name", 4).write(13), 0);
    ASSERT_EQ(chan::rewind(13), 0);

    ufmt::RecReader r;
    ASSERT_EQ(r.read(13), 0);
    int n = 0;
    std::complex<float> c;
    std::string t;
    float ys[3] = {};
    EXPECT_TRUE(r.get(n));
    EXPECT_TRUE(r.get(c));
    EXPECT_TRUE(r.get_text(t, 6));
    EXPECT_TRUE(r.get(ys, 3));
    EXPECT_EQ(n, 7);
    EXPECT_EQ(c, std::complex<float>(0.5f, -1.f));
    EXPECT_EQ(t, "abc");  // trailing blanks removed
    EXPECT_EQ(ys[2], 3.25f);
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_TRUE(r.ok());
    // Taking more than the record holds fails and leaves the value alone.
    EXPECT_FALSE(r.get(n));
    EXPECT_EQ(n, 7);
    EXPECT_FALSE(r.ok());

    ASSERT_EQ(r.read(13), 0);  // a new record clears the failure
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.get_text(t, 4));
    EXPECT_EQ(t, "a lo");
    double d = 9;
    EXPECT_FALSE(r.get(d));
    EXPECT_EQ(d, 9);
    EXPECT_EQ(r.read(13), -1);
    EXPECT_FALSE(r.get_text(t, 1));
}

TEST(Clock, Texts) {
    const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int m = 1; m <= 12; ++m) {
        clock::DateTime t{2031, m, 9, 0, 0, 0};
        EXPECT_EQ(clock::date_text(t), std::string("09-") + months[m - 1] + "-2031");
    }
    EXPECT_EQ(clock::date_text({1999, 12, 31, 23, 59, 58}), "31-Dec-1999");
    EXPECT_EQ(clock::time_text({1999, 12, 31, 23, 59, 58}), "23:59:58");
    EXPECT_EQ(clock::time_text({2024, 3, 5, 9, 7, 3}), "09:07:03");
}

TEST_F(Channels, FixedAndSystemClock) {
    EXPECT_EQ(clock::date_text(clock::now()), "05-Mar-2024");
    EXPECT_EQ(clock::time_text(clock::now()), "09:07:03");
    clock::set_source({});
    clock::DateTime t = clock::now();
    EXPECT_GE(t.year, 2024);
    EXPECT_GE(t.month, 1);
    EXPECT_LE(t.month, 12);
}

}  // namespace
}  // namespace zorva
