// A signal that ends the run while a scratch file or a staged output's
// temporary file is being made leaves no such file behind: from the file's
// creation to the removal of its name (scratch) or its entry among the
// run's temporaries (staged) the signal waits, and then ends the run as it
// would have.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/channels.hpp"
#include "tests/support/testdir.hpp"

// The test's own mkstemp: the program's calls reach it in this test binary.
// Armed, it sends the process the signal `stop_with` as soon as the file
// exists under its name, the moment at which a stop would leave it.
namespace {
int stop_with = 0;
}
extern "C" int mkstemp(char* tmpl) {
    const int fd = ::mkostemp(tmpl, 0);
    if (stop_with != 0 && fd >= 0) ::kill(::getpid(), stop_with);
    return fd;
}
// The same for the lock that a staged file takes as soon as it exists.
int lock_stop_with = 0;
extern "C" int flock(int fd, int op) {
    const int r = static_cast<int>(::syscall(SYS_flock, fd, op));
    if (lock_stop_with != 0 && (op & LOCK_EX) != 0) ::kill(::getpid(), lock_stop_with);
    return r;
}

namespace zorva {
namespace {

namespace fs = std::filesystem;

// What the program's handler of a stop signal does with the files: remove
// the run's temporaries, unless the channel table keeps the signal for
// later, and end the run by the signal.
extern "C" void end_by_signal(int sig) {
    if (!chan::remove_staged_files(sig)) return;
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

std::vector<std::string> listing(const fs::path& d) {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(d)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

// Runs WORK in a child process that ends the run on SIG as the program
// does (the signal unblocked), exiting with what WORK returns; the child's
// wait status (-1 when no child could be made).
int in_child(int sig, const std::function<int()>& work) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        struct sigaction sa = {};
        sa.sa_handler = end_by_signal;
        sigemptyset(&sa.sa_mask);
        ::sigaction(sig, &sa, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::_exit(work());
    }
    int st = 0;
    return ::waitpid(pid, &st, 0) == pid ? st : -1;
}

using ScratchStop = test::TempDirTest;

// In a child process, the signal comes as a scratch file is made (in the
// working folder or the scratch folder, with or without a staged output
// open): the child ends by that signal, the scratch folder is as before
// and the staged output's temporary file is removed too, the earlier
// output as it was.
TEST_F(ScratchStop, SignalWhileTheNameExistsLeavesNoScratchFile) {
    struct Case {
        const char* path;  // SCRATCH_PATH ("" the working folder)
        int sig;
        bool staged;  // an output of the run is being written
    };
    const Case cases[] = {
        {"", SIGTERM, false},
        {"scr", SIGTERM, false},
        {"scr", SIGINT, true},
        {"", SIGPIPE, true},
    };
    fs::create_directory("scr");
    write_file("box.1", "earlier results\n");
    const std::vector<std::string> here = listing("."), scr = listing("scr");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.path + "' " + strsignal(c.sig) + (c.staged ? " staged" : ""));
        const int st = in_child(c.sig, [&] {
            chan::Staging staging;
            if (c.staged && (chan::open(11, "box.1", chan::Status::Replace) != 0 || chan::write_line(11, "new") != 0))
                return 2;
            chan::set_scratch_path(c.path);
            stop_with = c.sig;
            return chan::open_scratch(23) == 0 ? 0 : 3;  // reached only when the signal was lost
        });
        ASSERT_NE(st, -1) << "no child process";
        ASSERT_TRUE(WIFSIGNALED(st)) << (WIFEXITED(st) ? WEXITSTATUS(st) : -1);
        EXPECT_EQ(WTERMSIG(st), c.sig);
        EXPECT_EQ(listing("."), here);
        EXPECT_EQ(listing("scr"), scr);
        EXPECT_EQ(read_file("box.1"), "earlier results\n");
    }
}

// The signal comes as the temporary file of a staged output is made: the
// child ends by it, with no temporary file left and the earlier output as
// it was.
TEST_F(ScratchStop, SignalWhileAStagedFileIsMadeLeavesNoTemporary) {
    write_file("box.1", "earlier results\n");
    const std::vector<std::string> here = listing(".");
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        const int st = in_child(sig, [&] {
            chan::Staging staging;
            lock_stop_with = sig;
            return chan::open(11, "box.1", chan::Status::Replace) == 0 ? 0 : 3;  // reached only when the signal was lost
        });
        ASSERT_NE(st, -1) << "no child process";
        ASSERT_TRUE(WIFSIGNALED(st)) << (WIFEXITED(st) ? WEXITSTATUS(st) : -1);
        EXPECT_EQ(WTERMSIG(st), sig);
        EXPECT_EQ(listing("."), here);
        EXPECT_EQ(read_file("box.1"), "earlier results\n");
    }
}

}  // namespace
}  // namespace zorva
