// Earlier outputs that a run cannot replace, and names typed at the
// overwrite questions, in whole runs of the hemisphere example.
//
// An earlier output that the new file could not replace (a file this user
// may not write, one marked immutable or append-only, one in a folder
// marked append-only, one of another user in a sticky folder, a link that
// another user planted) is refused before the first period is solved, the .p2f file as
// well as the report's .hst file and a panel listing: the run ends with
// exit status 1, naming the file and why, writes no .p2f file and leaves the
// earlier file and no temporary file.  The cases of another user run the
// program as user 65534 in a child process (the tests run as root on the
// build machines); the immutable file is marked by the superuser.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/staging.hpp"
#include "tests/support/testdir.hpp"

namespace zorva::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

class EarlierOutput : public TempDirTest {
protected:
    // Runs the program in DIR with the lines of KEYS as the console's
    // answers, as user UID (the user of the test when UID is that of the
    // test); its exit status (-1 when it did not end normally) and its
    // screen in OUT.
    static int run_as(const fs::path& dir, uid_t uid, const std::string& keys, std::string& out) {
        write_file((dir / "keys.txt").string(), keys);
        const std::string exe = uid == ::geteuid() ? std::string(ZORVA_BINARY_DIR) + "/zorva" : program_for_others();
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(dir.c_str()) != 0) ::_exit(125);
            const int in = ::open("keys.txt", O_RDONLY);
            const int scr = ::open("screen.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in < 0 || scr < 0) ::_exit(125);
            ::dup2(in, 0);
            ::dup2(scr, 1);
            ::dup2(scr, 2);
            if (uid != ::geteuid() &&
                (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0))
                ::_exit(126);
            ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int st = 0;
        ::waitpid(pid, &st, 0);
        out = read_file((dir / "screen.txt").string());
        std::error_code ec;  // a folder marked append-only keeps it
        fs::remove(dir / "keys.txt", ec);
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    // A copy of the program and its libraries that another user may run:
    // the build tree may lie in a folder that only its owner may enter (a
    // clone in a folder of mode 0700).  Made on first use, in the system's
    // temporary folder, as bin/zorva and lib/ (the program finds its
    // libraries beside it); removed at the end of the test.
    static std::string program_for_others() {
        if (others_copy.empty()) {
            std::string tmpl = (fs::temp_directory_path() / "zorvaprog-XXXXXX").string();
            if (::mkdtemp(tmpl.data()) == nullptr) return {};
            others_copy = tmpl;
            const fs::path build(ZORVA_BINARY_DIR);
            fs::create_directory(others_copy / "bin");
            fs::copy(build / "lib", others_copy / "lib");
            fs::copy_file(fs::canonical(build / "zorva"), others_copy / "bin" / "zorva");
            for (const fs::path& d : {others_copy, others_copy / "bin", others_copy / "lib"}) ::chmod(d.c_str(), 0755);
        }
        return (others_copy / "bin" / "zorva").string();
    }
    void TearDown() override {
        if (!others_copy.empty()) fs::remove_all(others_copy);
        others_copy.clear();
        TempDirTest::TearDown();
    }
    static inline fs::path others_copy;
    // Marks the file or folder NAME with FLAG (FS_IMMUTABLE_FL,
    // FS_APPEND_FL) when ON, or clears the mark; false when the file system
    // or the user cannot.
    static bool mark(const fs::path& name, int flag, bool on) {
        const int fd = ::open(name.c_str(), O_RDONLY);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | flag : flags & ~flag;
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }
    static std::vector<std::string> temporaries(const fs::path& dir) {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().find(".zrvtmp") != std::string::npos) v.push_back(e.path().string());
        return v;
    }
    // A folder NAME holding the hemisphere example with option 5 (the panel
    // listing hemi.pnl) asked for.
    static fs::path example_folder(const std::string& name) {
        const fs::path dir = fs::current_path() / name;
        fs::create_directory(dir);
        copy_example("hemisphere", dir);
        std::vector<std::string> frc = read_lines((dir / "hemi.frc").string());
        frc[1] = " 1  1  1  1  1  0  0  0  0    IOPTN(1..9)";
        std::string t;
        for (const std::string& l : frc) t += l + "\n";
        write_file((dir / "hemi.frc").string(), t);
        return dir;
    }
};

TEST_F(EarlierOutput, ThatCannotBeReplacedIsRefusedBeforeTheSolve) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser: a second user to run the program, an immutable file";
    enum class How { ReadOnly, Sticky, Immutable, AppendOnly, AppendOnlyFolder, LinkedFolder, OthersLink, NotSelected };
    struct Case {
        const char* file;  // the earlier output
        How how;
        const char* why;   // nullptr: the run goes on and leaves the file alone
    };
    const char* const kReadOnly = "this user may not write it";
    const char* const kSticky =
        "it belongs to another user and its folder is sticky (only the file's owner may replace it)";
    const char* const kImmutable = "it is marked immutable or append-only";
    const Case cases[] = {
        {"hemi.p2f", How::ReadOnly, kReadOnly},   {"hemi.p2f", How::Immutable, kImmutable},
        {"hemi.p2f", How::Sticky, kSticky},       {"hemi.hst", How::ReadOnly, kReadOnly},
        {"hemi.hst", How::Sticky, kSticky},       {"hemi.pnl", How::Immutable, kImmutable},
        {"hemi.pnl", How::Sticky, kSticky},       {"hemi.3", How::Sticky, kSticky},
        // A link to a file this user may write, in a folder it may not:
        // the new file would be made beside the file the link leads to.
        {"hemi.3", How::LinkedFolder, "this user may not write its folder"},
        {"hemi.3", How::AppendOnly, kImmutable},
        {"hemi.out", How::AppendOnlyFolder, "its folder is marked append-only or immutable"},
        // A link that another user planted, to a file of this user's.
        {"hemi.3", How::OthersLink, "it is a symbolic link of another user ("},
        // An output the options do not select (IOPTN(6) = 0) is no output
        // of the run, whatever its file.
        {"hemi.6", How::NotSelected, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        const char* const hows[] = {"read-only",         "sticky",
                                    "immutable",         "append-only",
                                    "append-only folder", "a link into a folder this user may not write",
                                    "another user's link", "immutable, not selected"};
        const std::string how = hows[static_cast<int>(c.how)];
        SCOPED_TRACE(std::string(c.file) + ", " + how);
        const fs::path dir = example_folder("case" + std::to_string(++n));
        const fs::path file = dir / c.file;
        if (c.how == How::LinkedFolder || c.how == How::OthersLink) {
            fs::create_directory(dir / "keep");
            write_file((dir / "keep" / c.file).string(), "earlier output\n");
            ::chmod((dir / "keep" / c.file).c_str(), 0666);
            fs::create_symlink(fs::path("keep") / c.file, file);
            // The link is the user's own (65534, who runs the program), or
            // another user's (65534, beside the superuser who runs it).
            ::lchown(file.c_str(), kNobody, kNobody);
        } else {
            write_file(file.string(), "earlier output\n");
        }
        // The earlier file belongs to the superuser; the program runs as
        // user 65534 in a folder it may write (sticky or not), or as the
        // superuser beside an immutable file.
        uid_t uid = 0;
        const bool by_mark = c.how == How::Immutable || c.how == How::AppendOnly || c.how == How::AppendOnlyFolder ||
                             c.how == How::NotSelected;
        const fs::path marked = c.how == How::AppendOnlyFolder ? dir : file;
        const int flag = c.how == How::Immutable || c.how == How::NotSelected ? FS_IMMUTABLE_FL : FS_APPEND_FL;
        if (by_mark) {
            if (!mark(marked, flag, true)) {
                std::cout << "[ SKIPPED  ] the file system cannot mark " << marked << " " << how << "\n";
                continue;
            }
        } else if (c.how != How::OthersLink) {
            uid = kNobody;
            ::chmod(dir.c_str(), c.how == How::Sticky ? 01777 : 0777);
            if (c.how != How::LinkedFolder) ::chmod(file.c_str(), c.how == How::Sticky ? 0666 : 0444);
        }
        std::string screen;
        const int st = run_as(dir, uid, "Y\nY\n", screen);
        if (by_mark) mark(marked, flag, false);
        ASSERT_NE(st, 126) << "cannot run as user 65534";
        ASSERT_NE(st, 127) << "user 65534 cannot start the program " << others_copy;
        EXPECT_EQ(read_file(file.string()), "earlier output\n");
        if (!c.why) {
            EXPECT_EQ(st, 0) << screen;
            EXPECT_EQ(screen.find("cannot be replaced"), std::string::npos) << screen;
            continue;
        }
        EXPECT_EQ(st, 1) << screen;
        EXPECT_NE(screen.find(std::string(" Output file ") + c.file + " cannot be replaced: " + c.why),
                  std::string::npos)
            << screen;
        EXPECT_NE(screen.find(std::string(" Output file ") + c.file +
                              " refused before the first period is solved; no .p2f file is written"),
                  std::string::npos)
            << screen;
        EXPECT_EQ(read_file(file.string()), "earlier output\n");
        if (std::string(c.file) != "hemi.p2f") {
            EXPECT_FALSE(fs::exists(dir / "hemi.p2f"));
        }
        EXPECT_EQ(temporaries(dir), std::vector<std::string>());
    }
}

// Names refused at the overwrite questions of a whole run, each asked again
// until an ordinary name is given: the run then goes on with that name and
// leaves the refused files as they were.  The .p2f question refuses the
// FORCE stage's log, the break file and a temporary name, and the FORCE
// stage reads the .p2f file under its new name; the report's question, in a
// FORCE-only run, refuses the name of the .hst file, a temporary name and
// the run log, and the report, its .hst file and its numeric files take the
// new name.
TEST_F(EarlierOutput, RefusedNamesAtTheOverwriteQuestions) {
    copy_example("hemisphere");
    std::string screen;
    ASSERT_EQ(run_as(fs::current_path(), ::geteuid(), "", screen), 0) << screen;
    const std::string p2f = read_file("hemi.p2f"), hst = read_file("hemi.hst"), one = read_file("hemi.1");
    auto refused = [&](const std::string& name, const std::string& why) {
        return screen.find("\n     " + name + " " + why + ";\n     it cannot take the output.\n") != std::string::npos;
    };
    const std::string temp = "is a temporary name (one whose last extension begins with .zrvtmp)";

    // Both stages: the .p2f file under a new name, the report overwritten.
    ASSERT_EQ(run_as(fs::current_path(), ::geteuid(), "N\nerrorf.log\nbreak.zrv\nhemi.p2f.zrvtmp\nnew.p2f\nY\n", screen),
              0)
        << screen;
    EXPECT_TRUE(refused("errorf.log", "is the FORCE stage's log")) << screen;
    EXPECT_TRUE(refused("break.zrv", "is the break file (a file of that name stops the POTEN stage)")) << screen;
    EXPECT_TRUE(refused("hemi.p2f.zrvtmp", temp)) << screen;
    EXPECT_TRUE(read_file("hemi.p2f") == p2f);
    EXPECT_EQ(read_file("new.p2f").size(), p2f.size());
    const std::string report = read_file("hemi.out");
    EXPECT_NE(report.find(" I/O Filenames:  hemi.frc            new.p2f "), std::string::npos);
    EXPECT_EQ(read_file("errorf.log").rfind("Warning and error log from FORCE run: ", 0), 0u);
    EXPECT_FALSE(fs::exists("break.zrv"));
    EXPECT_TRUE(read_file("hemi.1") == one);

    // The FORCE stage alone: the report under a new name.
    write_file("hemi.cfg", "ILOWHI=0\nIPOTEN=0\nIFORCE=1\n");
    ASSERT_EQ(run_as(fs::current_path(), ::geteuid(), "N\nhemi.hst\nhemi.1.zrvtmp\nzorvalog.txt\nother.out\n", screen),
              0)
        << screen;
    EXPECT_TRUE(refused("hemi.hst", "is another output of this run (the .hst file)")) << screen;
    EXPECT_TRUE(refused("hemi.1.zrvtmp", temp)) << screen;
    EXPECT_TRUE(refused("zorvalog.txt", "is the run log")) << screen;
    EXPECT_TRUE(read_file("hemi.out") == report);
    EXPECT_TRUE(read_file("hemi.hst") == hst);
    EXPECT_TRUE(read_file("hemi.1") == one);
    EXPECT_TRUE(read_file("other.1") == one);
    EXPECT_TRUE(read_file("other.hst") == hst);
    EXPECT_NE(read_file("other.out").find(" Wave period (sec) ="), std::string::npos);
    EXPECT_EQ(read_file("zorvalog.txt").find(" Wave period (sec) ="), std::string::npos);
    EXPECT_NE(read_file("zorvalog.txt").find("ZORVALOG.TXT file from ZORVA run: "), std::string::npos);
    EXPECT_EQ(temporaries(fs::current_path()), std::vector<std::string>());
}

// Names that the overwrite question could not yet know are refused as soon
// as they are known, before anything is written: the .p2f name of a run of
// two bodies given the name of the bodies' geometry file (read after the
// question, from the global geometry file; named box.geo here, since a
// name with the extension of an input is refused at the question), before
// the solve; and the
// report of a FORCE-only run given the name of the panel listing (which
// takes the name of the geometry file that the .p2f file holds), before
// the report is written.  The file keeps its content.
TEST_F(EarlierOutput, NamesKnownAfterTheQuestionAreRefusedBeforeTheyAreWritten) {
    std::string screen;
    const fs::path two = fs::current_path() / "two";
    fs::create_directory(two);
    copy_example("twoboxes", two);
    fs::rename(two / "box.gdf", two / "box.geo");
    std::string global = read_file((two / "twoboxes.gdf").string());
    for (std::size_t at; (at = global.find("box.gdf")) != std::string::npos;) global.replace(at, 7, "box.geo");
    write_file((two / "twoboxes.gdf").string(), global);
    write_file((two / "twoboxes.p2f").string(), "earlier\n");
    const std::string gdf = read_file((two / "box.geo").string());
    EXPECT_EQ(run_as(two, ::geteuid(), "N\nbox.geo\nY\n", screen), 1) << screen;
    EXPECT_NE(screen.find(" Output file box.geo is an input file of this run (a geometry file); it cannot take the "
                          ".p2f file\n\n Output file box.geo refused before the first period is solved; no .p2f "
                          "file is written"),
              std::string::npos)
        << screen;
    EXPECT_TRUE(read_file((two / "box.geo").string()) == gdf);
    EXPECT_EQ(read_file((two / "twoboxes.p2f").string()), "earlier\n");
    EXPECT_EQ(temporaries(two), std::vector<std::string>());

    const fs::path hemi = example_folder("hemi");
    ASSERT_EQ(run_as(hemi, ::geteuid(), "", screen), 0) << screen;
    const std::string pnl = read_file((hemi / "hemi.pnl").string()), report = read_file((hemi / "hemi.out").string());
    ASSERT_FALSE(pnl.empty());
    write_file((hemi / "hemi.cfg").string(), "ILOWHI=0\nIPOTEN=0\nIFORCE=1\n");
    EXPECT_EQ(run_as(hemi, ::geteuid(), "N\nhemi.pnl\nY\n", screen), 1) << screen;
    EXPECT_NE(screen.find(" Output file hemi.pnl is another output of this run (a panel listing); it cannot take the "
                          "report"),
              std::string::npos)
        << screen;
    EXPECT_TRUE(read_file((hemi / "hemi.pnl").string()) == pnl);
    EXPECT_TRUE(read_file((hemi / "hemi.out").string()) == report);
    EXPECT_EQ(temporaries(hemi), std::vector<std::string>());
}

// In a sticky folder (mode 1777, as /tmp), files of a teammate under every
// name of the user's commit journal, which the user may not remove: the
// run is refused before the first period is solved, naming the teammate,
// ends with exit status 1 and never says it completed, and leaves no file
// of its own but its logs; once the names are free the run completes.
TEST_F(EarlierOutput, JournalNamesTakenByATeammateRefuseTheRunBeforeTheSolve) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser: a second user to run the program";
    const fs::path dir = example_folder("shared");
    ::chmod(dir.c_str(), 01777);
    const std::string own = "zorva.zrvtmpj.u" + std::to_string(kNobody);
    std::vector<fs::path> notes = {dir / "zorva.zrvtmpj", dir / own};
    for (int k = 2; k <= 9; ++k) notes.push_back(dir / (own + "." + std::to_string(k)));
    for (const fs::path& n : notes) write_file(n.string(), "a teammate's notes\n");
    std::string screen;
    const int st = run_as(dir, kNobody, "", screen);
    ASSERT_NE(st, 126) << "cannot run as user 65534";
    ASSERT_NE(st, 127) << "user 65534 cannot start the program " << others_copy;
    EXPECT_EQ(st, 1) << screen;
    EXPECT_NE(screen.find(" cannot be replaced: its commit's journal has no name free in the working folder "
                          "(zorva.zrvtmpj, " + own + " and " + own + ".2 to " + own +
                          ".9 are taken by files of another user (" + chan::user_name(0) + ")); without a journal "
                          "no output is put in place: ask their owner to remove them"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find(" refused before the first period is solved; no .p2f file is written"), std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("ZORVA run completed"), std::string::npos) << screen;
    EXPECT_FALSE(fs::exists(dir / "hemi.p2f"));
    for (const fs::path& n : notes) EXPECT_EQ(read_file(n.string()), "a teammate's notes\n") << n;
    for (const fs::path& n : notes) fs::remove(n);
    EXPECT_EQ(temporaries(dir), std::vector<std::string>());

    EXPECT_EQ(run_as(dir, kNobody, "", screen), 0) << screen;
    EXPECT_NE(screen.find("ZORVA run completed"), std::string::npos) << screen;
    EXPECT_TRUE(fs::exists(dir / "hemi.p2f"));
}

}  // namespace
}  // namespace zorva::test
