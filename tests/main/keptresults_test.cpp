// The new results of a refused commit, kept under their temporary names:
// what the later runs say of them at their start (the recovery and the
// warning of the files left), whatever became of their folder, their list
// or the folder a name leads to.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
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

}  // namespace
}  // namespace zorva
