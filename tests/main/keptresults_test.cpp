// The new results of a refused commit, kept under their temporary names:
// what the later runs say of them at their start (the recovery and the
// warning of the files left), whatever became of their folder, their list
// or the folder a name leads to.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/channels.hpp"
#include "common/messages.hpp"
#include "main/fnames.hpp"
#include "main/runlog.hpp"
#include "tests/support/testdir.hpp"

namespace zorva {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
const std::vector<std::string> kOutputs = {"box.out", "box.hst", "box.1", "box.2", "box.3", "box.4"};

class KeptResults : public test::TempDirTest {
protected:
    // A later run's start: the recovery, then the warning of the files
    // left; what it says.
    std::string later_run() {
        chan::reset();
        chan::set_screen(&screen);
        fnames::reset();
        screen.str("");
        RECOVER();
        WARNSTALE();
        return screen.str();
    }
    // A run that writes the six outputs in the folder AT ("" the working
    // folder), their names accepted (their folders held), and whose
    // commit is refused: by AT_COMMIT, or by every backup name of box.out
    // taken.  What it says.
    std::string refused_run(const std::string& at, const std::function<void()>& at_commit) {
        chan::reset();
        chan::set_screen(&screen);
        screen.str("");
        const std::string in = at.empty() ? "" : at + "/";
        if (!at_commit) {
            write_file(in + "box.out", "earlier box.out\n");
            for (int k = 1; k < 100; ++k) write_file(chan::backup_name(in + "box.out", k), "taken\n");
        }
        std::string failed;
        std::vector<std::string> kept;
        chan::Staging staging;
        for (const std::string& o : kOutputs) {
            chan::hold_folder(in + o);
            EXPECT_EQ(chan::open(20, in + o, chan::Status::Replace), 0) << o;
            chan::write_line(20, "new " + o);
            chan::close(20);
        }
        if (at_commit) at_commit();
        EXPECT_EQ(staging.commit(failed, kept), 1);
        EXPECT_EQ(kept.size(), kOutputs.size());
        NOTREPLACED("Unable to replace the output file ", failed, kept, staging.why(), staging.restored());
        return screen.str();
    }
};

// TOLD without the warnings of the backups taken (for the messages of a
// failure).
std::string brief(const std::string& told) {
    std::string out;
    std::istringstream in(told);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line.find("kept aside") == std::string::npos) out += line + "\n";
    return out;
}

void exchange(const char* a, const char* b) { ASSERT_EQ(::renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE), 0); }

void cut_list(const std::function<std::string(std::string)>& edit) {
    std::string text;
    {
        std::ifstream f("zorva.zrvtmpk", std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        text = ss.str();
    }
    ASSERT_FALSE(text.empty());
    std::ofstream("zorva.zrvtmpk", std::ios::binary | std::ios::trunc) << edit(text);
}

// The six new files of a refused commit are named by each of the next two
// runs, and none is called one that may be deleted; a temporary file of no
// list is named as one that may hold new results, and only a copy of the
// file it would have replaced is called one that may be deleted (a list
// that cannot be read whole is named and kept as it is):
// - names `res/box.pot` ... in fnames.zrv, or the report typed as
//   `res/box.out`: the folder res away (renamed) for one run, then back;
// - names `sub/box.pot` ... in a group folder, where a teammate exchanged
//   sub for their link lnk to the user's other project before the commit,
//   and exchanged the two back after it;
// - the user's other project vother, whose own refused commit its list
//   names, or whose journal of a commit killed there names (the run in
//   vother not yet followed by another), reached through the link
//   sub -> ../vother;
// - the list emptied, a quote of it removed, or cut in half;
// - an ordinary refused commit, its list as the program writes it or as
//   an earlier version wrote it (without the folders and the end line).
TEST_F(KeptResults, NamedByLaterRunsAndNeverCalledDeletable) {
    struct Case {
        const char* name;
        const char* folder;  // the folder part of the names
        const char* list;    // fnames.zrv
        std::function<void()> at_commit = nullptr;
        std::vector<std::function<void()>> before = {[] {}, [] {}};  // before each later run
        bool damaged = false;                                        // the list cannot be read whole
        bool teammate = false;
        std::function<void()> other = nullptr;  // the notes of the other project, made there
    };
    const char* const listed_res = "res/box.pot\nres/box.gdf\nres/box.frc\n";
    const char* const listed_sub = "sub/box.pot\nsub/box.gdf\nsub/box.frc\n";
    const char* const here = "box.pot\nbox.gdf\nbox.frc\n";
    auto away = [] { fs::rename("res", "res.away"); };
    auto back = [] { fs::rename("res.away", "res"); };
    auto edited = [](std::function<std::string(std::string)> edit) {
        return std::vector<std::function<void()>>{[edit] { cut_list(edit); }, [] {}};
    };
    const Case cases[] = {
        {.name = "its folder away for one run, names in fnames.zrv", .folder = "res", .list = listed_res,
         .before = {away, back}},
        {.name = "its folder away for one run, the report typed", .folder = "res", .list = here,
         .before = {away, back}},
        {.name = "a teammate's exchange before the commit, exchanged back", .folder = "sub", .list = listed_sub,
         .at_commit = [] { exchange("sub", "lnk"); }, .before = {[] { exchange("sub", "lnk"); }, [] {}},
         .teammate = true},
        {.name = "another project's list, through the user's link", .folder = "sub", .list = listed_sub,
         .other = [this] { refused_run("", nullptr); }},
        {.name = "another project's journal, through the user's link", .folder = "sub", .list = listed_sub,
         .other =
             [] {
                 std::vector<test::JournalEntry> entries;
                 for (const std::string& o : kOutputs) {
                     write_file(o + ".zrvtmp", "new " + o + "\n");
                     entries.push_back({o, o + ".zrvtmp", "", o + ".zrvtmp", ""});
                 }
                 write_file("zorva.zrvtmpj", test::journal_text(entries));
                 ::chmod("zorva.zrvtmpj", 0600);
             }},
        {.name = "the list emptied", .folder = "res", .list = listed_res,
         .before = edited([](std::string) { return std::string(); }), .damaged = true},
        {.name = "a quote of the list removed", .folder = "res", .list = listed_res,
         .before = edited([](std::string t) { return t.erase(t.rfind('"'), 1); }), .damaged = true},
        {.name = "the list cut in half", .folder = "res", .list = listed_res,
         .before = edited([](std::string t) { return t.substr(0, t.size() / 2); }), .damaged = true},
        {.name = "an ordinary refused commit", .folder = "res", .list = listed_res},
        {.name = "the list as an earlier version wrote it", .folder = "res", .list = listed_res,
         .before = edited([](std::string t) {
             std::istringstream in(t);
             std::string out;
             for (std::string line; std::getline(in, line);)
                 if (!line.starts_with("in ") && !line.starts_with("end ")) out += line + "\n";
             return out;
         })},
    };
    const fs::path top = fs::current_path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.teammate && ::geteuid() != 0) continue;  // another user's link needs the superuser
        fs::current_path(top);
        for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
        fs::create_directories("w");
        fs::create_directories("vother");
        fs::current_path("w");
        const std::string folder = c.folder;
        write_file("fnames.zrv", c.list);
        write_file("stray.1.zrvtmp", "a leftover of no list\n");
        write_file("copy.1.zrvtmp", "a copy\n");
        write_file("copy.1", "a copy\n");
        if (c.other) {
            fs::current_path("../vother");
            c.other();
            fs::current_path("../w");
            fs::create_directory_symlink("../vother", "sub");
        } else {
            fs::create_directory(folder);
            if (c.teammate) {
                ::chmod(".", 02770);
                fs::create_directory_symlink("../vother", "lnk");
                ASSERT_EQ(::lchown("lnk", kNobody, kNobody), 0);
            }
            const std::string said = refused_run(folder, c.at_commit);
            // Named by the names the run gave them.
            EXPECT_NE(said.find(" The new results are in " + folder + "/box.out.zrvtmp, " + folder + "/box.hst.zrvtmp"),
                      std::string::npos)
                << said;
        }
        EXPECT_EQ(read_file("zorva.zrvtmpk").find("lnk"), std::string::npos) << read_file("zorva.zrvtmpk");
        const std::string list = read_file("zorva.zrvtmpk");
        for (std::size_t run = 0; run < c.before.size(); ++run) {
            SCOPED_TRACE(run);
            c.before[run]();
            const std::string damaged = read_file("zorva.zrvtmpk");
            const std::string told = later_run();
            for (const std::string& o : kOutputs)
                EXPECT_NE(told.find(" WARNING: " + folder + "/" + o + ".zrvtmp "), std::string::npos) << o << "\n" << brief(told);
            EXPECT_EQ(test::count_in(told, "may be deleted"), 1) << brief(told);
            EXPECT_NE(told.find(" WARNING: copy.1.zrvtmp is a temporary file left by a run that did not finish; it "
                                "is not used and may be deleted: it holds the same bytes as copy.1\n"),
                      std::string::npos)
                << brief(told);
            EXPECT_NE(told.find(" WARNING: stray.1.zrvtmp is a temporary file that no list of kept results names; "
                                "it is not used, and it may hold the only copy of the new results of a run whose "
                                "outputs could not be put in place\n"),
                      std::string::npos)
                << brief(told);
            if (c.damaged) {
                EXPECT_NE(told.find("WARNING: zorva.zrvtmpk, a list of the files that hold new results, cannot be "
                                    "read whole"),
                          std::string::npos)
                    << brief(told);
                EXPECT_EQ(read_file("zorva.zrvtmpk"), damaged);
                EXPECT_NE(damaged, list);
            }
        }
        for (const std::string& o : kOutputs) EXPECT_EQ(read_file(folder + "/" + o + ".zrvtmp"), "new " + o + "\n");
    }
    fs::current_path(top);
}

// Runs FN in a child process, as another user (nobody) when the test runs
// as the superuser, so that the modes of files and folders bind it: the
// faults FN found ("" none).
std::string in_child(const std::function<std::string()>& fn) {
    int out[2];
    if (::pipe(out) != 0) return "no pipe to hear from the child";
    std::fflush(nullptr);
    const pid_t p = ::fork();
    if (p == 0) {
        ::close(out[0]);
        std::string r;
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            r = "the child could not become another user";
        } else {
            try {
                r = fn();
            } catch (const std::exception& e) {
                r = e.what();
            }
        }
        for (std::size_t at = 0; at < r.size();) {
            const ssize_t n = ::write(out[1], r.data() + at, r.size() - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(out[1]);
    std::string r;
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) r.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    int st = 0;
    if (p < 0 || ::waitpid(p, &st, 0) != p || !WIFEXITED(st) || WEXITSTATUS(st) != 0) r += "\nthe child did not end";
    return r;
}

// The new files of a refused commit in FOLDER.
std::vector<std::string> six(const std::string& folder) {
    std::vector<std::string> v;
    for (const std::string& o : kOutputs) v.push_back(folder + "/" + o + ".zrvtmp");
    return v;
}

// The new results of refused commits, whatever became of their folder or
// their list, stay named and as they are, and none is called one that may
// be deleted, by each of the next two runs; a temporary file left by hand
// is named as one that may hold new results:
// - the results folder renamed for good and a new one made of its name,
//   where a second refused commit takes the same temporary names;
// - the user's list made group-writable, given a second hard link,
//   replaced by a symbolic link to it, made unreadable, replaced by a
//   directory (each named as left alone);
// - a refused commit while another run's start-of-run review has read the
//   list and not yet written it back (holding the list's lock);
// - the results folder not searchable for one run (mode 000, or 600);
// - another project's refused commit in a results folder both write into.
// Each case runs as another user than the superuser, so that the modes
// bind.
TEST_F(KeptResults, StayNamedAndAreNeverCalledDeletableWhateverBecameOfThem) {
    struct Case {
        const char* name;
        std::function<void()> make;  // the refused commits and what befell them, in w
        std::vector<std::string> files;          // their new results
        bool kept;                               // named as the only copy (else by no list)
        std::vector<std::function<void()>> before = {[] {}, [] {}};  // before each later run
        const char* runs_in = "w";               // where the later runs are (w or p2)
        const char* list = "res/box.pot\nres/box.gdf\nres/box.frc\n";  // their fnames.zrv
        const char* said = "";                   // what each later run says besides
    };
    auto refused = [this](const char* folder) {
        return [this, folder] {
            fs::create_directory(folder);
            refused_run(folder, nullptr);
        };
    };
    auto then = [](std::function<void()> first, std::function<void()> next) {
        return [first, next] {
            first();
            next();
        };
    };
    const std::vector<std::string> res = six("res");
    std::vector<std::string> both = six("res.moved");
    both.insert(both.end(), res.begin(), res.end());
    std::vector<std::string> with_old = six("old");
    with_old.insert(with_old.end(), res.begin(), res.end());
    const Case cases[] = {
        {.name = "the folder renamed for good, a second refused commit in a new one of its name",
         .make = then(refused("res"),
                      [this] {
                          fs::rename("res", "res.moved");
                          fs::create_directory("res");
                          refused_run("res", nullptr);
                      }),
         .files = both, .kept = true, .list = "res.moved/box.pot\nres.moved/box.gdf\nres.moved/box.frc\n"},
        {.name = "the list made group-writable", .make = then(refused("res"), [] { ::chmod("zorva.zrvtmpk", 0660); }),
         .files = res, .kept = false, .said = "WARNING: zorva.zrvtmpk is left alone: the group or others may write it"},
        {.name = "the list given a second hard link",
         .make = then(refused("res"), [] { fs::create_hard_link("zorva.zrvtmpk", "list.bak"); }), .files = res,
         .kept = false, .said = "WARNING: zorva.zrvtmpk is left alone: it has another hard link"},
        {.name = "the list replaced by a symbolic link to it",
         .make = then(refused("res"),
                      [] {
                          fs::rename("zorva.zrvtmpk", "mine.lst");
                          fs::create_symlink("mine.lst", "zorva.zrvtmpk");
                      }),
         .files = res, .kept = false, .said = "WARNING: zorva.zrvtmpk is left alone: it is a symbolic link"},
        {.name = "the list made unreadable", .make = then(refused("res"), [] { ::chmod("zorva.zrvtmpk", 0); }),
         .files = res, .kept = false,
         .said = "WARNING: zorva.zrvtmpk is left alone: it cannot be opened (Permission denied)"},
        {.name = "the list replaced by a directory",
         .make = then(refused("res"),
                      [] {
                          fs::remove("zorva.zrvtmpk");
                          fs::create_directory("zorva.zrvtmpk");
                      }),
         .files = res, .kept = false},
        {.name = "a refused commit while another run's review holds the list",
         .make = then(refused("old"),
                      [this] {
                          // The other run reads the list under its lock,
                          // and writes what it read back once this run's
                          // commit is refused (or after a while, this run
                          // waiting for the lock).
                          fs::create_directory("res");
                          int ready[2], done[2];
                          if (::pipe(ready) != 0 || ::pipe(done) != 0) throw std::runtime_error("no pipe");
                          const pid_t review = ::fork();
                          if (review == 0) {
                              const int fd = ::open(".", O_RDONLY | O_DIRECTORY);
                              const std::string text = read_file("zorva.zrvtmpk");
                              const char c = fd >= 0 && ::flock(fd, LOCK_EX) == 0 && !text.empty() ? 'y' : 'n';
                              if (::write(ready[1], &c, 1) != 1) ::_exit(1);
                              pollfd wait{done[0], POLLIN, 0};
                              ::poll(&wait, 1, 1500);
                              write_file("zorva.zrvtmpk.review", text);
                              ::rename("zorva.zrvtmpk.review", "zorva.zrvtmpk");
                              ::_exit(0);
                          }
                          char c = 'n';
                          if (review < 0 || ::read(ready[0], &c, 1) != 1 || c != 'y')
                              throw std::runtime_error("the other run could not hold the list");
                          refused_run("res", nullptr);
                          if (::write(done[1], &c, 1) != 1) throw std::runtime_error("no word to the other run");
                          ::waitpid(review, nullptr, 0);
                      }),
         .files = with_old, .kept = true},
        {.name = "the folder not searchable for one run (000)", .make = refused("res"), .files = res, .kept = true,
         .before = {[] { ::chmod("res", 0); }, [] { ::chmod("res", 0755); }}},
        {.name = "the folder not searchable for one run (600)", .make = refused("res"), .files = res, .kept = true,
         .before = {[] { ::chmod("res", 0600); }, [] { ::chmod("res", 0755); }}},
        {.name = "another project's refused commit in a results folder both write into",
         .make = refused("../results"), .files = six("../results"), .kept = false, .runs_in = "p2",
         .list = "../results/box.pot\n../results/box.gdf\n../results/box.frc\n"},
    };
    const fs::path top = fs::current_path();
    ::chmod(".", 0777);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::current_path(top);
        const std::string at = "case" + std::to_string(++n);
        fs::create_directory(at);
        ::chmod(at.c_str(), 0777);
        const std::string faults = in_child([&]() -> std::string {
            fs::current_path(at);
            fs::create_directory("w");
            fs::create_directory("p2");
            fs::current_path("w");
            c.make();
            fs::current_path(top / at / c.runs_in);
            write_file("fnames.zrv", c.list);
            write_file("stray.1.zrvtmp", "a file left by hand\n");
            std::string f;
            for (int run = 0; run < 2; ++run) {
                c.before[static_cast<std::size_t>(run)]();
                const std::string told = later_run();
                const std::string in = "run " + std::to_string(run) + ": ";
                for (const std::string& file : c.files) {
                    const std::string named =
                        " WARNING: " + file +
                        (c.kept ? " holds the new " : " is a temporary file that no list of kept results names");
                    if (told.find(named) == std::string::npos) f += in + file + " not named so:" + named + "\n";
                }
                if (test::count_in(told, "may be deleted") != 0) f += in + "a file called one that may be deleted\n";
                if (told.find(" WARNING: stray.1.zrvtmp is a temporary file that no list of kept results names; it "
                              "is not used, and it may hold the only copy of the new results of a run whose "
                              "outputs could not be put in place\n") == std::string::npos)
                    f += in + "stray.1.zrvtmp not named\n";
                if (told.find(c.said) == std::string::npos) f += in + "not said: " + c.said + "\n";
                if (!f.empty()) return f + brief(told);
            }
            for (const std::string& file : c.files) {
                const std::string leaf = file.substr(file.rfind('/') + 1);
                if (read_file(file) != "new " + leaf.substr(0, leaf.size() - 7) + "\n") f += file + " changed\n";
            }
            return f;
        });
        EXPECT_EQ(faults, "");
    }
    fs::current_path(top);
}

}  // namespace
}  // namespace zorva
