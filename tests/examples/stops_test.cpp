// What the next run makes of what a stopped run left: a commit of the
// outputs cut short (put back before any question), and temporary files
// left in the folder where the run's outputs go; and the files of an
// earlier run that a name typed at the report question would replace.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/testdir.hpp"

namespace zorva::test {
namespace {

namespace fs = std::filesystem;

using StopLeft = TempDirTest;

std::set<std::string> listing() {
    std::set<std::string> v;
    for (const auto& e : fs::directory_iterator(".")) v.insert(e.path().filename().string());
    return v;
}

// The box example's outputs, then the folder a run killed in the middle of
// its commit leaves: box.1 already replaced (its earlier file only as a
// backup), box.2 linked to its backup but not yet replaced, box.3 not yet
// reached, and the journal.  The next run says first, before its first
// question, that it put the earlier box.1 and box.2 back and where the new
// ones are; a run that stops at that question leaves the earlier outputs
// and the new files under their temporary names (and their list), nothing
// else.  A run that
// goes on does not call those files leftovers that may be deleted.
TEST_F(StopLeft, CommitCutShortIsPutBackBeforeAnyQuestion) {
    copy_example("box");
    std::string screen;
    ASSERT_EQ(run_program(fs::current_path(), screen), 0) << screen;
    const std::string one = read_file("box.1"), two = read_file("box.2"), three = read_file("box.3");
    ASSERT_FALSE(one.empty() || two.empty() || three.empty());
    const std::set<std::string> outputs = listing();
    struct Case {
        const char* keys;  // the answers at the overwrite questions
        int status;
    };
    for (const Case c : {Case{"", 1}, Case{"Y\nY\n", 0}}) {
        SCOPED_TRACE(c.status);
        write_file("box.1", one);
        write_file("box.2", two);
        write_file("box.3", three);
        fs::rename("box.1", "box.1.zrvtmp101");
        write_file("box.1", "new box.1\n");
        fs::create_hard_link("box.2", "box.2.zrvtmp101");
        write_file("box.2.zrvtmp", "new box.2\n");
        write_file("box.3.zrvtmp", "new box.3\n");
        write_file("zorva.zrvtmpj", journal_text({{"box.1", "box.1.zrvtmp", "box.1.zrvtmp101", "box.1", "box.1.zrvtmp101"},
                                                   {"box.2", "box.2.zrvtmp", "box.2.zrvtmp101", "box.2.zrvtmp", "box.2"},
                                                   {"box.3", "box.3.zrvtmp", "box.3.zrvtmp101", "box.3.zrvtmp", "box.3"}}));
        EXPECT_EQ(run_program(fs::current_path(), screen, c.keys), c.status) << screen;
        const std::size_t told = screen.find(
            " A run stopped while putting its outputs in place; the earlier outputs are put back:\n"
            "  box.1: the earlier file is in place; the new one is kept as box.1.zrvtmp\n"
            "  box.2: the earlier file is in place; the new one is kept as box.2.zrvtmp\n"
            "  box.3: the earlier file is in place; the new one is kept as box.3.zrvtmp\n");
        EXPECT_NE(told, std::string::npos) << screen;
        EXPECT_LT(told, screen.find("Overwrite old file?")) << screen;
        EXPECT_NE(read_file("zorvalog.txt").find("  box.1: the earlier file is in place"), std::string::npos);
        EXPECT_EQ(screen.find("may be deleted"), std::string::npos) << screen;
        EXPECT_EQ(read_file("box.1.zrvtmp"), "new box.1\n");
        EXPECT_EQ(read_file("box.2.zrvtmp"), "new box.2\n");
        EXPECT_EQ(read_file("box.3.zrvtmp"), "new box.3\n");
        std::set<std::string> want = outputs;
        want.insert({"box.1.zrvtmp", "box.2.zrvtmp", "box.3.zrvtmp", "zorva.zrvtmpk"});
        EXPECT_EQ(listing(), want);
        if (c.status == 1) {
            EXPECT_EQ(read_file("box.1"), one);
            EXPECT_EQ(read_file("box.2"), two);
            EXPECT_EQ(read_file("box.3"), three);
        }
        for (const char* f : {"box.1.zrvtmp", "box.2.zrvtmp", "box.3.zrvtmp"}) fs::remove(f);
    }
}

// A run that meets the journal of a commit held by a live process (another
// run still putting its outputs in place, or so it seems) waits a while,
// then refuses its outputs before the first period is solved, saying so,
// and leaves the journal and the files it names as they are.  Once the
// lock is gone, the next run puts the earlier outputs back.
TEST_F(StopLeft, JournalHeldByAnotherRunRefusesTheRun) {
    copy_example("box");
    std::string screen;
    ASSERT_EQ(run_program(fs::current_path(), screen), 0) << screen;
    const std::string one = read_file("box.1");
    fs::rename("box.1", "box.1.zrvtmp101");
    write_file("box.1", "new box.1\n");
    write_file("zorva.zrvtmpj",
               journal_text({{"box.1", "box.1.zrvtmp", "box.1.zrvtmp101", "box.1", "box.1.zrvtmp101"}}));
    ::chmod("zorva.zrvtmpj", 0600);
    const pid_t holder = hold_lock("zorva.zrvtmpj", std::chrono::seconds(60));
    ASSERT_GT(holder, 0);
    const std::set<std::string> before = listing();
    const int status = run_program(fs::current_path(), screen, "Y\nY\n");
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(status, 1) << screen;
    EXPECT_NE(screen.find("cannot be replaced: another run is putting its outputs in place in the working folder (it "
                          "holds the journal zorva.zrvtmpj); run again once it has ended"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("refused before the first period is solved"), std::string::npos) << screen;
    std::set<std::string> after = listing();
    after.erase("screen.txt");
    std::set<std::string> want = before;
    want.erase("screen.txt");
    EXPECT_EQ(after, want);
    EXPECT_EQ(read_file("box.1"), "new box.1\n");
    EXPECT_EQ(run_program(fs::current_path(), screen, ""), 1) << screen;
    EXPECT_NE(screen.find("  box.1: the earlier file is in place"), std::string::npos) << screen;
    EXPECT_EQ(read_file("box.1"), one);
}

// The files that hold the new results of a commit that could not be made
// (here one cut short and put back) are named by a later run for what they
// hold, never as files to delete.
TEST_F(StopLeft, NewResultsKeptAreNamedForWhatTheyHold) {
    copy_example("box");
    write_file("box.1.zrvtmp", "new box.1\n");
    write_file("zorva.zrvtmpj", journal_text({{"box.1", "box.1.zrvtmp", "", "box.1.zrvtmp", ""}}));
    std::string screen;
    EXPECT_EQ(run_program(fs::current_path(), screen, ""), 0) << screen;
    EXPECT_NE(screen.find("  box.1: no earlier file; the new one is kept as box.1.zrvtmp"), std::string::npos)
        << screen;
    ASSERT_EQ(run_program(fs::current_path(), screen, "Y\nY\n"), 0) << screen;
    EXPECT_NE(screen.find(" WARNING: box.1.zrvtmp holds the new box.1 of a run whose outputs could not be put in "
                          "place; it is the only copy of those results"),
              std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("may be deleted"), std::string::npos) << screen;
    EXPECT_EQ(read_file("box.1.zrvtmp"), "new box.1\n");
}

// The six new files of a refused commit (names res/box.pot ... in
// fnames.zrv, every backup name of res/box.out taken) stay named by a
// later run after a run that started while res was away (renamed), and
// none is called one that may be deleted.
TEST_F(StopLeft, KeptResultsStayNamedAfterTheirFolderWasAwayForARun) {
    fs::create_directory("res");
    copy_example("box", "res");
    write_file("fnames.zrv", "res/box.cfg\nres/box.pot\nres/box.gdf\nres/box.frc\n");
    std::string screen;
    ASSERT_EQ(run_program(fs::current_path(), screen), 0) << screen;
    for (int k = 101; k <= 199; ++k) write_file("res/box.out.zrvtmp" + std::to_string(k), "taken\n");
    EXPECT_EQ(run_program(fs::current_path(), screen, "Y\nY\n"), 1) << screen;
    ASSERT_NE(screen.find(" The new results are in res/box.out.zrvtmp, "), std::string::npos) << screen;
    const char* const kept[] = {"out", "hst", "1", "2", "3", "4"};
    std::vector<std::string> content;
    for (const char* x : kept) content.push_back(read_file(std::string("res/box.") + x + ".zrvtmp"));
    fs::rename("res", "res.away");
    run_program(fs::current_path(), screen, "Y\nY\n");
    fs::rename("res.away", "res");
    run_program(fs::current_path(), screen, "Y\nY\n");
    for (const char* x : kept)
        EXPECT_NE(screen.find(std::string(" WARNING: res/box.") + x + ".zrvtmp holds the new res/box." + x + " of a run"),
                  std::string::npos)
            << x << "\n" << screen;
    EXPECT_EQ(screen.find("may be deleted"), std::string::npos) << screen;
    std::size_t k = 0;
    for (const char* x : kept) EXPECT_EQ(read_file(std::string("res/box.") + x + ".zrvtmp"), content[k++]) << x;
}

// A journal kept because it cannot be read whole (here cut short, of a
// commit cut right after its rename onto box.1) may be all that tells that
// box.2.zrvtmp and box.3.zrvtmp hold the rest of the new results: a later
// run keeps it, says so, and names those files as possibly the only copy
// of new results, never as files that may be deleted.
TEST_F(StopLeft, FilesAKeptJournalMayNameAreNeverCalledDeletable) {
    copy_example("box");
    std::string screen;
    ASSERT_EQ(run_program(fs::current_path(), screen), 0) << screen;
    fs::rename("box.1", "box.1.zrvtmp101");
    write_file("box.1", "new box.1\n");
    write_file("box.2.zrvtmp", "new box.2\n");
    write_file("box.3.zrvtmp", "new box.3\n");
    const std::string whole =
        journal_text({{"box.1", "box.1.zrvtmp", "box.1.zrvtmp101", "box.1", "box.1.zrvtmp101"},
                      {"box.2", "box.2.zrvtmp", "box.2.zrvtmp101", "box.2.zrvtmp", "box.2"},
                      {"box.3", "box.3.zrvtmp", "box.3.zrvtmp101", "box.3.zrvtmp", "box.3"}});
    write_file("zorva.zrvtmpj", whole.substr(0, whole.rfind("end ")));
    ::chmod("zorva.zrvtmpj", 0600);
    ASSERT_EQ(run_program(fs::current_path(), screen, "Y\nY\n"), 0) << screen;
    EXPECT_NE(screen.find(" WARNING: zorva.zrvtmpj cannot be read whole ("), std::string::npos) << screen;
    for (const std::string f : {"box.2.zrvtmp", "box.3.zrvtmp"}) {
        EXPECT_NE(screen.find(" WARNING: " + f +
                              " is a temporary file that no list of kept results names; it is not used, and it may "
                              "hold the only copy of the new results"),
                  std::string::npos)
            << f << "\n" << screen;
        EXPECT_EQ(read_file(f), "new " + f.substr(0, 5) + "\n");
    }
    EXPECT_EQ(screen.find("may be deleted"), std::string::npos) << screen;
    EXPECT_TRUE(fs::exists("zorva.zrvtmpj"));
}

// A journal that is not the user's own, or whose entries are not a
// commit's outputs, moves nothing: another user's journal planted in a
// shared sticky folder (naming a file of the user's elsewhere and its own
// file to take its place), and the user's own journal, edited, naming the
// box's geometry file, a file above the working folder and a file of the
// user's with its identity, of no name the run gives its outputs.  The run names
// what it leaves, and goes on to its results.
TEST_F(StopLeft, JournalsThatAreNoCommitsMoveNothing) {
    struct Case {
        const char* name;
        bool others;  // the journal belongs to another user
        std::vector<const char*> told;
    };
    const Case cases[] = {
        {"another user's journal", true, {" WARNING: zorva.zrvtmpj is left alone: it belongs to another user ("}},
        {"the user's own journal, edited",
         false,
         {"  box.gdf: left as it is: its output is an input by its extension (.gdf)",
          "  ../outside.txt: left as it is: its output is outside the working folder",
          "  mynotes.txt: left as it is: its output is none of the names the run gives its outputs"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.others && ::geteuid() != 0) continue;  // a second user needs the superuser
        for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
        fs::create_directory("w");
        copy_example("box", "w");
        ::chmod("w", 01777);
        const std::string secret = (fs::current_path() / "secret.txt").string();
        write_file(secret, "secret\n");
        write_file("outside.txt", "outside\n");
        write_file("outside.txt.zrvtmp", "planted\n");
        write_file("w/evil.txt", "evil\n");
        write_file("w/box.gdf.zrvtmp", "planted\n");
        write_file("w/mynotes.txt", "my notes\n");
        const std::string gdf = read_file("w/box.gdf");
        fs::current_path("w");
        const std::string journal =
            c.others ? journal_text({{secret, secret + ".zrvtmp", "evil.txt", "", "evil.txt"}})
                     : journal_text({{"box.gdf", "box.gdf.zrvtmp", "", "box.gdf.zrvtmp", ""},
                                     {"../outside.txt", "../outside.txt.zrvtmp", "", "../outside.txt.zrvtmp", ""},
                                     {"mynotes.txt", "mynotes.txt.zrvtmp", "", "mynotes.txt", ""}});
        write_file("zorva.zrvtmpj", journal);
        fs::current_path("..");
        if (c.others) {
            ::chmod("w/zorva.zrvtmpj", 0666);
            ASSERT_EQ(::chown("w/zorva.zrvtmpj", 65534, 65534), 0);
        }
        std::string screen;
        EXPECT_EQ(run_program("w", screen), 0) << screen;
        for (const char* line : c.told) EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
        EXPECT_EQ(read_file(secret), "secret\n");
        EXPECT_EQ(read_file("outside.txt"), "outside\n");
        EXPECT_EQ(read_file("outside.txt.zrvtmp"), "planted\n");
        EXPECT_EQ(read_file("w/evil.txt"), "evil\n");
        EXPECT_EQ(read_file("w/box.gdf"), gdf);
        EXPECT_EQ(read_file("w/mynotes.txt"), "my notes\n");
        EXPECT_FALSE(fs::exists("w/mynotes.txt.zrvtmp"));
        EXPECT_EQ(read_file("w/zorva.zrvtmpj"), journal);
        EXPECT_FALSE(read_file("w/box.1").empty());
    }
}

// An output that is a symbolic link to a results folder stays one and
// leads to the new results; an output with a second hard link takes the
// new results, the run warning that the other link keeps the earlier ones.
TEST_F(StopLeft, OutputsThatAreLinks) {
    copy_example("box");
    std::string screen;
    ASSERT_EQ(run_program(fs::current_path(), screen), 0) << screen;
    const std::string one = read_file("box.1"), two = read_file("box.2");
    fs::create_directory("keep");
    write_file("keep/box.1", "earlier\n");
    fs::remove("box.1");
    fs::create_symlink("keep/box.1", "box.1");
    write_file("box.2", "earlier\n");
    fs::create_hard_link("box.2", "other.2");
    ASSERT_EQ(run_program(fs::current_path(), screen, "Y\nY\n"), 0) << screen;
    EXPECT_TRUE(fs::is_symlink("box.1"));
    EXPECT_EQ(read_file("keep/box.1"), one);
    EXPECT_EQ(read_file("box.2"), two);
    EXPECT_EQ(read_file("other.2"), "earlier\n");
    EXPECT_NE(screen.find(" WARNING: Output file box.2 had another hard link; box.2 holds the new results, the "
                          "other link keeps the earlier ones"),
              std::string::npos)
        << screen;
    std::set<std::string> keep;
    for (const auto& e : fs::directory_iterator("keep")) keep.insert(e.path().filename().string());
    EXPECT_EQ(keep, std::set<std::string>{"box.1"});
}

// With its files in a folder below the working one (named so in
// fnames.zrv), a run names a temporary file left there, and one in the
// working folder; a directory of such a name is no leftover.  Only a
// temporary file that holds the same bytes as its file is called one that
// may be deleted.
TEST_F(StopLeft, TemporaryFilesWhereTheOutputsGoAreNamed) {
    fs::create_directory("sub");
    copy_example("box", "sub");
    write_file("fnames.zrv", "sub/box.cfg\nsub/box.pot\nsub/box.gdf\nsub/box.frc\n");
    write_file("sub/box.1.zrvtmp", "partial");
    write_file("box.out.zrvtmp", "partial");
    write_file("sub/box.pot.zrvtmp", read_file("sub/box.pot"));
    write_file("sub/box.4.zrvtmp101", "earlier");
    fs::create_directory("sub/box.3.zrvtmp");
    std::string screen;
    ASSERT_EQ(run_program(fs::current_path(), screen), 0) << screen;
    // Partial files, of other bytes than the outputs: the run cannot show
    // they hold nothing that is not elsewhere, and never advises deleting
    // them.
    for (const char* f : {"sub/box.1.zrvtmp", "box.out.zrvtmp"})
        EXPECT_NE(screen.find(std::string(" WARNING: ") + f +
                              " is a temporary file that no list of kept results names; it is not used, and it may "
                              "hold the only copy of the new results of a run whose outputs could not be put in place"),
                  std::string::npos)
            << f << screen;
    // A copy of the file it would have replaced is shown to be one.
    EXPECT_NE(screen.find(" WARNING: sub/box.pot.zrvtmp is a temporary file left by a run that did not finish; it is "
                          "not used and may be deleted: it holds the same bytes as sub/box.pot\n"),
              std::string::npos)
        << screen;
    EXPECT_EQ(count_in(screen, "may be deleted"), 1) << screen;
    EXPECT_NE(screen.find(" WARNING: sub/box.4.zrvtmp101 is the earlier sub/box.4, kept aside by a run that did not "
                          "finish; it may be the only copy of those results"),
              std::string::npos)
        << screen;
    EXPECT_EQ(screen.find("box.3.zrvtmp"), std::string::npos) << screen;
    EXPECT_FALSE(read_file("sub/box.1").empty());
}

// Every temporary name of the report taken (as 99 refused commits in a row
// leave them): the next run says so, naming them and the list, before the
// first period is solved, and leaves them as they are.
TEST_F(StopLeft, EveryTemporaryNameOfTheReportTakenIsSaidBeforeTheSolve) {
    copy_example("box");
    std::string screen;
    ASSERT_EQ(run_program(fs::current_path(), screen), 0) << screen;
    for (int k = 1; k < 100; ++k)
        write_file("box.out.zrvtmp" + (k == 1 ? std::string() : std::to_string(k)), "new box.out " + std::to_string(k));
    EXPECT_EQ(run_program(fs::current_path(), screen, "Y\nY\n"), 1) << screen;
    EXPECT_NE(screen.find(" Output file box.out cannot be replaced: every name its new file could take is taken: "
                          "box.out.zrvtmp and box.out.zrvtmp2 to box.out.zrvtmp99 are all there (the list of kept "
                          "results zorva.zrvtmpk names those that hold the new results of a run whose outputs could "
                          "not be put in place); put in place or remove those that are no longer needed, and run "
                          "again\n"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("refused before the first period is solved"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Unable to open new .OUT file"), std::string::npos) << screen;
    EXPECT_EQ(read_file("box.out.zrvtmp99"), "new box.out 99");
}

// The box example run again, Y to the .p2f question, N to the report's:
// a typed report name whose files named after it take the earlier run's
// names (box.v2.out gives box.1 .. box.4, run.2.out run.1) is refused,
// naming them, and asked again; the
// run goes on under the next name, and every file of the earlier run but
// the .p2f file agreed to stays as it was.
TEST_F(StopLeft, TypedReportNameMayNotReplaceAnEarlierRunsFiles) {
    copy_example("box");
    std::string screen;
    ASSERT_EQ(run_program(fs::current_path(), screen), 0) << screen;
    write_file("run.1", "earlier run.1\n");
    std::set<std::string> earlier;
    for (const std::string& f : listing())
        if (f != "box.p2f" && f != "zorvalog.txt" && !f.ends_with(".log") && f != "screen.txt") earlier.insert(f);
    std::vector<std::string> content;
    for (const std::string& f : earlier) content.push_back(read_file(f));
    ASSERT_EQ(run_program(fs::current_path(), screen, "Y\nN\nbox.v2.out\nrun.2.out\nv2.out\n"), 0) << screen;
    std::string joined = screen;
    for (std::size_t at; (at = joined.find("\n     ")) != std::string::npos;) joined.replace(at, 6, " ");
    for (const auto& [name, files] : {std::pair<std::string, std::string>{"box.v2.out", "box.1, box.2, box.3, box.4"},
                                      {"run.2.out", "run.1"}})
        EXPECT_NE(joined.find(" " + name + " would replace files of an earlier run with the files named after it (its "
                              "name up to the first dot, and their own extensions): " + files +
                              "; it cannot take the output."),
                  std::string::npos)
            << name << "\n" << screen;
    std::size_t k = 0;
    for (const std::string& f : earlier) EXPECT_EQ(read_file(f), content[k++]) << f;
    for (const char* f : {"v2.out", "v2.hst", "v2.1", "v2.2", "v2.3", "v2.4"}) EXPECT_TRUE(fs::exists(f)) << f;
    for (const char* f : {"box.hstout", "box.v2.out", "run.2.out"}) EXPECT_FALSE(fs::exists(f)) << f;
}

}  // namespace
}  // namespace zorva::test
