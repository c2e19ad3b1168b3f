#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/channels.hpp"
#include "main/config.hpp"
#include "main/fnames.hpp"
#include "tests/support/testdir.hpp"

namespace zorva::fnames {
namespace {

class SetFnames : public test::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        fnames::reset();
        cfg::reset();
    }
    int run(int mode) {
        int ierr = -1;
        SETFNAMES(11, 5, 6, RUNFILES[5], EXTS, mode, ierr);
        EXPECT_FALSE(chan::is_open(11));
        EXPECT_FALSE(chan::is_open(14));
        return ierr;
    }
    static int count(const std::string& hay, const std::string& needle) {
        int n = 0;
        for (std::size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
        return n;
    }
};

const std::string kNoList = "\n fnames.zrv          file cannot be opened or is incomplete;\n\n";

// Screen text of one prompt: the notice, the prompt text after PAD blanks
// (right-justified in 60 columns), the answer's line end and two empty lines.
std::string prompted(int pad, const char* text) {
    std::string s = kNoList;
    s.append(static_cast<std::size_t>(pad), ' ');
    s.append(text);
    s.append("\n\n\n");
    return s;
}

// Names from the list file: any order, leading blanks and trailing words
// dropped, extensions matched without regard to case, names kept as written.
TEST_F(SetFnames, NamesFromList) {
    write_file("fnames.zrv",
               "run.alt.pot\n"        // first "." does not start ".pot"
               "noextension\n"
               "  Hull.GDF  geometry of the hull\n"
               "  Model.POT extra words\n"
               "abcdefghijklmnop.frc\n"
               "other.pot\n");
    EXPECT_EQ(run(0), 0);
    EXPECT_EQ(FILEPOT, "Model.POT");
    EXPECT_EQ(GDFNAME(1), "Hull.GDF");
    EXPECT_EQ(FILEP2F, "Model.p2f");
    EXPECT_EQ(screen.str(), "");

    // The .cfg search finds nothing in an existing list: the default, no prompt.
    EXPECT_EQ(run(-1), 0);
    EXPECT_EQ(FILECFG, "config.zrv");

    EXPECT_EQ(run(1), 0);
    EXPECT_EQ(FILEFRC, "abcdefghijklmnop.frc");
    EXPECT_EQ(FILEOUT, "Model.out");
    EXPECT_EQ(FILEHST, "Model.hst");
    EXPECT_EQ(screen.str(), "");
}

TEST_F(SetFnames, ConfigurationFromListOrPrompt) {
    write_file("fnames.zrv", "a.pot\nrun.CFG\n");
    EXPECT_EQ(run(-1), 0);
    EXPECT_EQ(FILECFG, "run.CFG");

    // A typed name holding a blank is refused with the reason and asked
    // for again; blanks around a name are dropped.
    std::filesystem::remove("fnames.zrv");
    set_input("   My Run.cfg\n  My.cfg  \n");
    EXPECT_EQ(run(-1), 0);
    EXPECT_EQ(FILECFG, "My.cfg");
    const std::string prompt = std::string(14, ' ') + " Enter full name of configuration file (CFG): ";
    EXPECT_EQ(screen.str(), kNoList + prompt +
                                "\n     My Run.cfg holds a blank;\n"
                                "     a file name is one word of at most 20 characters.\n" +
                                prompt + "\n\n\n");
}

// An empty first line ends the list: every name is asked for; typed names
// keep their case.
TEST_F(SetFnames, EmptyFirstLineAsksForAll) {
    write_file("fnames.zrv", "\nmodel.pot\nmodel.gdf\n");
    set_input("Ship.POT\n ship.gdf\n");
    EXPECT_EQ(run(0), 0);
    EXPECT_EQ(FILEPOT, "Ship.POT");
    EXPECT_EQ(GDFNAME(1), "ship.gdf");
    EXPECT_EQ(FILEP2F, "Ship.p2f");
    EXPECT_EQ(screen.str(), prompted(10, " Enter full name of potential control file (POT): ") +
                                prompted(13, " Enter full name of geometric data file (GDF): "));
}

TEST_F(SetFnames, AlternativePotentialFileNeedsNoGeometryName) {
    cfg::IALTPOT = 2;
    set_input("a.pot\n");
    EXPECT_EQ(run(0), 0);
    EXPECT_EQ(FILEPOT, "a.pot");
    EXPECT_EQ(GDFNAME(1), "");
    EXPECT_EQ(count(screen.str(), "(GDF)"), 0);
}

TEST_F(SetFnames, ForceNamesFromPrompts) {
    set_input("run\nrun.frc\n");
    EXPECT_EQ(run(1), 0);
    EXPECT_EQ(FILEPOT, "run");
    EXPECT_EQ(FILEFRC, "run.frc");
    EXPECT_EQ(FILEP2F, "run.p2f");
    EXPECT_EQ(FILEOUT, "run.out");
    EXPECT_EQ(FILEHST, "run.hst");
    EXPECT_EQ(count(screen.str(), " Enter RUNID (name of POT or P2F data file): "), 1);
    EXPECT_EQ(count(screen.str(), " Enter full name of force control file (FRC): "), 1);
}

// At the end of the keyboard input a prompt fails with a message instead
// of waiting.
TEST_F(SetFnames, EndOfInputAtPrompt) {
    struct Case {
        int mode;
        const char* input;
        const char* prompt;
    };
    const Case cases[] = {
        {-1, "", "Enter full name of configuration file (CFG):"},
        {0, "", "Enter full name of potential control file (POT):"},
        {0, "a.pot\n", "Enter full name of geometric data file (GDF):"},
        {1, "run\n", "Enter full name of force control file (FRC):"},
    };
    for (const Case& c : cases) {
        set_input(c.input);
        screen.str("");
        EXPECT_EQ(run(c.mode), 1) << c.prompt;
        EXPECT_EQ(count(screen.str(), std::string("\n  Keyboard input ended without an answer to: ") + c.prompt + "\n"), 1)
            << screen.str();
    }
}

const std::string kOld =
    "\n"
    "     WARNING!\n"
    "\n"
    "     An old output file exists with the specified filename ";
const std::string kAsk =
    "     Options: overwrite old file or rename new file:\n"
    "\n"
    "     Overwrite old file?  (Y/N) :";

TEST_F(SetFnames, OldOutputOverwrite) {
    write_file("fnames.zrv", "a.pot\na.gdf\n");
    write_file("a.p2f", "old results");
    set_input("y\n");
    EXPECT_EQ(run(0), 0);
    EXPECT_EQ(FILEP2F, "a.p2f");
    // The old file stays until the run writes its replacement.
    EXPECT_EQ(read_file("a.p2f"), "old results");
    EXPECT_EQ(screen.str(), kOld + "a.p2f\n" + kAsk);
}

// Declining leads to a new name, which is checked in turn; blank names are
// asked for again.
TEST_F(SetFnames, OldOutputRename) {
    write_file("fnames.zrv", "a.pot\na.frc\n");
    write_file("a.out", "old report");
    write_file("b.out", "another old report");
    set_input("N\n  \nb.out\nno\nNew.out\n");
    EXPECT_EQ(run(1), 0);
    EXPECT_EQ(FILEOUT, "New.out");
    EXPECT_EQ(FILEHST, "New.hst");
    EXPECT_EQ(FILEP2F, "a.p2f");
    EXPECT_EQ(read_file("a.out"), "old report");
    EXPECT_EQ(read_file("b.out"), "another old report");
    EXPECT_EQ(count(screen.str(), "\n Enter new filename for output file:    "), 3);
    EXPECT_EQ(count(screen.str(), kOld + "b.out\n" + kAsk), 1);
}

TEST_F(SetFnames, OldOutputEndOfInputKeepsFile) {
    write_file("fnames.zrv", "a.pot\na.gdf\n");
    write_file("a.p2f", "old results");
    for (const char* input : {"", "n\n"}) {
        set_input(input);
        screen.str("");
        EXPECT_EQ(run(0), 1) << "input '" << input << "'";
        EXPECT_EQ(read_file("a.p2f"), "old results");
        EXPECT_EQ(count(screen.str(), "\n  Keyboard input ended; old output file not overwritten: a.p2f\n"), 1);
    }
}

// One rule at every overwrite question: a name that no output may take is
// never offered for overwriting; the dialogue says why and asks for another
// name, and the file stays as it was.  Refused: a name that is not one
// word of at most 20 characters, a directory, a device or FIFO, an input
// file of the run (under another spelling too, and those the force control
// file names), another of its outputs (the .p2f file may take none of the
// FORCE stage's nor of the files written beside a body's geometry file;
// the report neither a numeric file nor a listing named after it, nor the
// name of the .hst file named after it), the logs, the run files of the
// working folder, and temporary names and the names of the run's notes.  A
// report name whose .hst file would take a refused name, or whose files
// would be hidden, is refused too.  An ordinary name is accepted after
// them.
TEST_F(SetFnames, NewNameMayNotBeAnInputOrADirectory) {
    struct Case {
        int mode;
        const char* old;     // old output file
        const char* answer;  // the refused name
        const char* input;   // file that must stay
        std::string why;     // what the dialogue says of the name
    };
    const std::string in = "is an input file of this run (", out = "is another output of this run (";
    const std::string kTemp = "is a temporary name (one whose last extension begins with .zrvtmp)";
    const std::string kNotes = "is a name of the run's notes on its outputs (one beginning zorva.zrvtmp)";
    const Case cases[] = {
        {0, "a.p2f", "a.gdf", "a.gdf", (in + "a geometry file)")},
        {0, "a.p2f", "a.pot", "a.pot", (in + "its potential control file)")},
        {0, "a.p2f", "fnames.zrv", "fnames.zrv", "is the list file of the run's file names"},
        {0, "a.p2f", "run.cfg", "run.cfg", (in + "its configuration file)")},
        {0, "a.p2f", "sub/../a.gdf", "a.gdf", (in + "a geometry file)")},
        {0, "a.p2f", "a.frc", "a.frc", (in + "its force control file)")},
        {0, "a.p2f", "sub", "sub/keep", "is a directory"},
        {1, "a.out", "a.p2f", "a.p2f", (in + "its .p2f file)")},
        {1, "a.out", "a.frc", "a.frc", (in + "its force control file)")},
        {1, "a.out", "sub", "sub/keep", "is a directory"},
        {0, "a.p2f", "a.1", "a.p2f", (out + "a numeric output file)")},
        {0, "a.p2f", "a.out", "a.p2f", (out + "the report)")},
        {0, "a.p2f", "a.hst", "a.p2f", (out + "the .hst file)")},
        {0, "a.p2f", "a.5vx", "a.p2f", (out + "a numeric output file)")},
        {0, "a.p2f", "a.9c", "a.p2f", (out + "a numeric output file)")},
        {0, "a.p2f", "a.pnl", "a.p2f", (out + "a panel listing)")},
        {0, "a.p2f", "a.bpo", "a.p2f", (out + "a body-point listing)")},
        // The logs, the run files and the temporary names.
        {0, "a.p2f", "errorf.log", "errorf.log", "is the FORCE stage's log"},
        {0, "a.p2f", "errorp.log", "errorp.log", "is the POTEN stage's log"},
        {0, "a.p2f", "zorvalog.txt", "zorvalog.txt", "is the run log"},
        {0, "a.p2f", "./zorvalog.txt", "zorvalog.txt", "is the run log"},
        {0, "a.p2f", "rgklog.txt", "rgklog.txt", "is the log of the geometry-model library"},
        {1, "a.out", "rgklog.txt", "rgklog.txt", "is the log of the geometry-model library"},
        {0, "a.p2f", "break.zrv", "a.p2f", "is the break file (a file of that name stops the POTEN stage)"},
        {0, "a.p2f", "config.zrv", "a.p2f", "is a configuration file"},
        {0, "a.p2f", "rgkinit.txt", "a.p2f", "is a work file of the geometry-model bodies"},
        {0, "a.p2f", "a.p2f.zrvtmp", "a.p2f", kTemp},
        {0, "a.p2f", "a.p2f.zrvtmp2", "a.p2f", kTemp},
        {0, "a.p2f", "sub/a.1.zrvtmpj", "a.p2f", kTemp},
        {1, "a.out", "a.hst", "a.out", (out + "the .hst file)")},
        {1, "a.out", "x.hst.out", "a.out", (out + "the .hst file)")},
        {1, "a.out", "a.1", "a.out", (out + "a numeric output file)")},
        {1, "a.out", "b.9c", "a.out", (out + "a numeric output file)")},
        {1, "a.out", "a.pnl", "a.out", (out + "a panel listing)")},
        {1, "a.out", "a.1.zrvtmp", "a.out", kTemp},
        {1, "a.out", "zorva.zrvtmpk.new", "a.out", kNotes},
        {0, "a.p2f", "zorva.zrvtmpj", "a.p2f", kNotes},
        // Typed names that are no name of one word of at most 20 characters.
        {1, "a.out", "my results.out", "a.out", "holds a blank"},
        {0, "a.p2f", "abcdefghijklmnopq.p2f", "a.p2f", "is longer than the 20 characters of a file name"},
        // Names that are no file, or whose files would be hidden.
        {0, "a.p2f", "/dev/null", "a.p2f", "is a device"},
        {1, "a.out", "pipe", "a.out", "is a FIFO (a named pipe)"},
        {1, "a.out", "nodir/", "a.out", "ends with \"/\": it names no file"},
        {1, "a.out", ".run.out", "a.out", "would give the files named after it hidden names such as .hst.out"},
        {1, "a.out", "sub/.out", "a.out", "would give the files named after it hidden names such as sub/.hst"},
        // The files that the force control file names, and those written
        // beside a body's geometry file.
        {1, "a.out", "b1.frc", "b1.frc", (in + "the force control file of body 1)")},
        {0, "a.p2f", "./mass.mat", "mass.mat", (in + "an external matrix file)")},
        {0, "a.p2f", "a_low.gdf", "a.p2f", "is an output of the POTEN stage (a low-order geometry file)"},
        {0, "a.p2f", "a_pat.dat", "a.p2f", "is an output of the POTEN stage (a patch plot file)"},
        {0, "a.p2f", "a.idf", "a.p2f", "is an output of the POTEN stage (a free-surface panel file)"},
        {0, "a.p2f", "a.pre", "a.p2f", "is an output of the POTEN stage (a panel file for the extra modes)"},
        {0, "a.p2f", "a_ms2.gdf", "a.p2f", "is an output of the geometry-model library (a low-order geometry file)"},
        {1, "a.out", "a_csf.dat", "a.out", "is an output of the FORCE stage (a control-surface plot file)"},
        {1, "a.out", "a_low.csf", "a.out", "is an output of the FORCE stage (a low-order control-surface file)"},
        {1, "a.out", "errorf.log", "errorf.log", "is the FORCE stage's log"},
        {1, "a.out", "errorp.log", "errorp.log", "is the POTEN stage's log"},
        {1, "a.out", "zorvalog.txt", "zorvalog.txt", "is the run log"},
        {1, "a.out", "break.zrv", "a.out", "is the break file (a file of that name stops the POTEN stage)"},
        {1, "a.out", "fnames.zrv", "fnames.zrv", "is the list file of the run's file names"},
        {1, "a.out", "a.gdf", "a.gdf", (in + "a geometry file)")},
        {1, "a.out", "a.bpi", "a.bpi", (in + "a body-point file)")},
        {0, "a.p2f", "a.spl", "a.spl", (in + "a spline control file)")},
        // The .hst file of the report "sub.out" would take the directory sub.hst.
        {1, "a.out", "sub.out", "sub.hst/keep", "would give the .hst file the name sub.hst, which is a directory"},
        {1, "a.out", "q.xyz.gdf", "a.out",
         "would give the .hst file the name q.hst.gdf, which is an input file of this run (a geometry file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.old) + " -> " + c.answer);
        fnames::reset();
        std::filesystem::create_directory("sub");
        std::filesystem::create_directory("sub.hst");
        for (const char* f : {"a.gdf", "a.pot", "a.frc", "q.hst.gdf", "a.p2f", "run.cfg", "sub/keep", "sub.hst/keep",
                              "errorf.log", "errorp.log", "zorvalog.txt", "rgklog.txt", "a.bpi", "a.spl", "b1.frc",
                              "mass.mat", c.old})
            write_file(f, std::string("content of ") + f);
        if (!std::filesystem::exists("pipe")) {
            ASSERT_EQ(mkfifo("pipe", 0600), 0);
        }
        // The force control file, read before a later check, names these.
        FRCINPUTS = {{"b1.frc", "the force control file of body 1"}, {"mass.mat", "an external matrix file"}};
        write_file("fnames.zrv", "run.cfg\na.pot\na.gdf\na.frc\n");
        const std::string list = read_file("fnames.zrv");
        int ierr = -1;
        SETFNAMES(11, 5, 6, RUNFILES[5], EXTS, -1, ierr);
        ASSERT_EQ(ierr, 0);
        // The FORCE stage of a run of both stages knows the geometry file
        // (one whose name a .hst file could take in one case).
        if (c.mode == 1) GDFNAME(1) = std::string(c.answer) == "q.xyz.gdf" ? "q.hst.gdf" : "a.gdf";
        const std::string next = c.mode == 0 ? "new.p2f" : "new.out";
        set_input(std::string("n\n") + c.answer + "\n" + next + "\n");
        screen.str("");
        EXPECT_EQ(run(c.mode), 0) << screen.str();
        EXPECT_EQ(c.mode == 0 ? FILEP2F : FILEOUT, next);
        if (c.mode == 1) {
            EXPECT_EQ(FILEHST, "new.hst");
        }
        // The name is shown as it is taken: without its "." folders and
        // "FOLDER/.." pairs.
        std::string shown = c.answer;
        for (const char* pre : {"./", "sub/../"})
            if (shown.starts_with(pre)) shown.erase(0, std::string_view(pre).size());
        EXPECT_EQ(count(screen.str(), "\n     " + shown + " " + c.why + ";\n"), 1) << screen.str();
        const std::string kept(c.input);
        EXPECT_EQ(read_file(kept), kept == "fnames.zrv" ? list : "content of " + kept);
    }
}

// A typed report name is taken without its "." folders and "FOLDER/.."
// pairs (a folder that is a link keeps its ".."), and the files named after
// it take the base of the file's own name, in the report's folder: none is
// hidden.  The run name typed at the FORCE stage's prompt is taken so too.
TEST_F(SetFnames, TypedNamesTakenNormalised) {
    namespace fs = std::filesystem;
    fs::create_directories("sub.d/in");
    fs::create_directory("sub");
    fs::create_directory_symlink("sub.d/in", "lnk");
    struct Case {
        const char* answer;
        const char* out;
        const char* hst;
        const char* num;  // the numeric file of option 1
    };
    const Case cases[] = {
        {"./run2.out", "run2.out", "run2.hst", "run2.1"},
        {"sub/../run2.out", "run2.out", "run2.hst", "run2.1"},
        {"  ./sub.d//r.out ", "sub.d/r.out", "sub.d/r.hst", "sub.d/r.1"},
        {"sub.d/in/../r.out", "sub.d/r.out", "sub.d/r.hst", "sub.d/r.1"},
        {"lnk/../r.out", "lnk/../r.out", "lnk/../r.hst", "lnk/../r.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        fnames::reset();
        write_file("fnames.zrv", "a.pot\na.frc\n");
        write_file("a.out", "old report");
        set_input(std::string("n\n") + c.answer + "\n");
        screen.str("");
        EXPECT_EQ(run(1), 0) << screen.str();
        EXPECT_EQ(FILEOUT, c.out);
        EXPECT_EQ(FILEHST, c.hst);
        EXPECT_EQ(NUMFILE(FILEOUT, 1), c.num);
    }
    fs::remove("fnames.zrv");
    fnames::reset();
    set_input("./sub/../run3\nrun3.frc\n");
    EXPECT_EQ(run(1), 0);
    EXPECT_EQ(FILEPOT, "run3");
    EXPECT_EQ(FILEOUT, "run3.out");
    EXPECT_EQ(FILEHST, "run3.hst");
}

// A typed name whose way passes through a symbolic link of another user
// is refused at the question and asked again, as the link itself is: a
// link in its folder part, a link of this user that leads through one (by
// a relative or an absolute name), and the name itself a link of another
// user.
// A link of this user's own is followed.
TEST_F(SetFnames, TypedNameThroughAnotherUsersLinkIsRefused) {
    namespace fs = std::filesystem;
    if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser: a link of another user";
    constexpr uid_t kNobody = 65534;
    fs::create_directories("vpub/in");
    fs::create_directory("mine");
    fs::create_directory_symlink("vpub", "res");
    fs::create_directory_symlink("res", "chain");
    fs::create_directory_symlink("mine", "own");
    fs::create_directory_symlink(fs::current_path() / "res", "abs");
    fs::create_symlink("vpub/x.out", "other.out");
    for (const char* l : {"res", "other.out"}) ASSERT_EQ(::lchown(l, kNobody, kNobody), 0) << l;
    const std::string cwd = fs::current_path().string();
    const std::string tail = " of another user (" + std::string(::getpwuid(kNobody) ? ::getpwuid(kNobody)->pw_name : "") +
                             (::getpwuid(kNobody) ? ", " : "") +
                             "uid 65534): no output is written through another user's link;";
    struct Case {
        int mode;
        std::string answer, why;
    };
    const Case cases[] = {
        {1, "res/box.out", "leads through res, a symbolic link"},
        {1, "res/in/box.out", "leads through res, a symbolic link"},
        {0, "chain/box.p2f", "leads through res, a symbolic link"},
        {1, "abs/b.out", "leads through " + cwd + "/res, a symbolic link"},
        {1, "other.out", "is a symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        fnames::reset();
        write_file("fnames.zrv", "a.pot\na.gdf\na.frc\n");
        write_file(c.mode == 0 ? "a.p2f" : "a.out", "old output");
        set_input("n\n" + c.answer + "\nown/new.out\n");
        screen.str("");
        EXPECT_EQ(run(c.mode), 0) << screen.str();
        EXPECT_EQ(count(screen.str(), "\n     " + c.answer + " " + c.why + tail + "\n     it cannot take the output.\n"),
                  1)
            << screen.str();
        EXPECT_EQ(c.mode == 0 ? FILEP2F : FILEOUT, "own/new.out");
    }
    EXPECT_TRUE(fs::is_empty("vpub/in"));
    EXPECT_FALSE(fs::exists("vpub/x.out"));
}

// The folder of an output name taken at the question is held: renamed
// away and replaced by another folder of the user's before the output is
// written, the output (and the report's .hst file, named after it) is
// refused, saying why, and that folder's files stay as they were.
TEST_F(SetFnames, FolderOfATakenNameIsHeld) {
    namespace fs = std::filesystem;
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode == 0 ? ".p2f" : "report");
        fnames::reset();
        chan::reset();  // no folder held
        chan::set_keyboard(&keyboard);
        chan::set_screen(&screen);
        for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
        fs::create_directory("res");
        fs::create_directory("other");
        write_file("fnames.zrv", "a.pot\na.gdf\na.frc\n");
        write_file(mode == 0 ? "a.p2f" : "a.out", "old output");
        set_input(mode == 0 ? "n\nres/new.p2f\n" : "n\nres/new.out\n");
        EXPECT_EQ(run(mode), 0) << screen.str();
        const std::string name = mode == 0 ? FILEP2F : FILEOUT;
        ASSERT_EQ(name, mode == 0 ? "res/new.p2f" : "res/new.out");
        for (const char* f : {"other/new.p2f", "other/new.out", "other/new.hst"}) write_file(f, "mine\n");
        fs::rename("res", "res.away");
        fs::rename("other", "res");
        chan::Staging staging;
        EXPECT_EQ(chan::open(20, name, chan::Status::Replace), 1);
        if (mode == 1) {
            EXPECT_EQ(chan::open(21, FILEHST, chan::Status::Replace), 1);
        }
        EXPECT_EQ(chan::unreplaceable(name).rfind("its folder res is no longer the folder that was there when its "
                                                  "name was accepted",
                                                  0),
                  0u)
            << chan::unreplaceable(name);
        for (const char* f : {"res/new.p2f", "res/new.out", "res/new.hst"}) EXPECT_EQ(read_file(f), "mine\n") << f;
        EXPECT_EQ(std::distance(fs::directory_iterator("res"), fs::directory_iterator()), 3);
        EXPECT_TRUE(fs::is_empty("res.away"));
    }
}

// After N at the report question, a typed report name that is not there
// but whose files named after it (its name up to the first dot: the .hst
// file and the numeric files) are there is refused, listing them, and
// asked again: they are an earlier run's.  Taken: the same names when the
// typed report is there and the user agrees to overwrite it, a name with
// no such files, the .hst name alone with the numeric files named after
// the table (NUMNAM=1), and the report's own name before any question.
TEST_F(SetFnames, TypedReportWhoseFilesWouldReplaceAnEarlierRunsIsRefused) {
    namespace fs = std::filesystem;
    // The screen with the lines of a message joined.
    auto joined = [](std::string text) {
        for (std::size_t at; (at = text.find("\n     ")) != std::string::npos;) text.replace(at, 6, " ");
        return text;
    };
    auto listed = [](const std::string& name, const std::string& files) {
        return " " + name + " would replace files of an earlier run with the files named after it (its name up to "
               "the first dot, and their own extensions): " + files + "; it cannot take the output.\n";
    };
    struct Case {
        std::vector<const char*> there;  // files of earlier runs besides a.out
        const char* input;
        const char* taken;
        std::string told;  // what the dialogue says, "" for no refusal
        int numnam = 0;
    };
    const Case cases[] = {
        {{"a.1", "a.2", "a.4", "a.hst"}, "n\na.v2.out\nb.out\n", "b.out", listed("a.v2.out", "a.1, a.2, a.4")},
        {{"a.hstout"}, "n\na.v2.out\nb.out\n", "b.out", listed("a.v2.out", "a.hstout")},
        {{"run.1"}, "n\nrun.2.out\nrun2.out\n", "run2.out", listed("run.2.out", "run.1")},
        {{"sub/r.hst", "sub/r.3"}, "n\nsub/r.out\nsub/s.out\n", "sub/s.out", listed("sub/r.out", "sub/r.hst, sub/r.3")},
        {{"b.out", "b.1", "b.hst"}, "n\nb.out\ny\n", "b.out", ""},
        {{"a.1"}, "n\nc.out\n", "c.out", ""},
        {{"a.1", "a.2"}, "n\na.v2.out\n", "a.v2.out", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
        fnames::reset();
        cfg::NUMNAM = c.numnam;
        fs::create_directory("sub");
        write_file("fnames.zrv", "a.pot\na.frc\n");
        write_file("a.out", "old report");
        for (const char* f : c.there) write_file(f, std::string("earlier ") + f);
        set_input(c.input);
        screen.str("");
        EXPECT_EQ(run(1), 0) << screen.str();
        EXPECT_EQ(FILEOUT, c.taken);
        if (c.told.empty()) {
            EXPECT_EQ(count(screen.str(), "would replace files of an earlier run"), 0) << screen.str();
        } else {
            EXPECT_EQ(count(joined(screen.str()), c.told), 1) << screen.str();
        }
        for (const char* f : c.there) EXPECT_EQ(read_file(f), std::string("earlier ") + f);
    }
    cfg::NUMNAM = 0;

    // The report's own name, asked for nothing, stays the Part's: its
    // files are replaced with it, as before.
    for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
    fnames::reset();
    write_file("fnames.zrv", "a.pot\na.frc\n");
    write_file("a.1", "earlier");
    set_input("");
    screen.str("");
    EXPECT_EQ(run(1), 0) << screen.str();
    EXPECT_EQ(FILEOUT, "a.out");
    EXPECT_EQ(screen.str(), "");

    // Many files are listed on lines of at most 80 columns.
    for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
    fnames::reset();
    write_file("fnames.zrv", "a.pot\na.frc\n");
    write_file("a.out", "old report");
    for (const char* f : {"a.1", "a.2", "a.3", "a.4", "a.5p", "a.5vx", "a.6p", "a.6vx", "a.7", "a.8", "a.9", "a.9c"})
        write_file(f, "earlier");
    set_input("n\na.v2.out\nb.out\n");
    screen.str("");
    EXPECT_EQ(run(1), 0) << screen.str();
    std::istringstream lines(screen.str());
    int listing = 0;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 80u) << line;
        listing += line.find("a.9c;") != std::string::npos;
    }
    EXPECT_EQ(listing, 1) << screen.str();
}

// A typed name holding a control character is refused as a blank is, and
// shown with its control characters written as \xNN: ESC and the other
// bytes below 32, DEL and the controls 128 to 159 in UTF-8.  Other
// characters beyond ASCII are taken.
TEST_F(SetFnames, TypedNameWithControlCharactersIsRefused) {
    write_file("fnames.zrv", "a.pot\na.gdf\n");
    write_file("a.p2f", "old results");
    set_input(std::string("n\na\x01\x1b[2Jb.p2f\nx\x7fy.p2f\nc\xc2\x9b" "1m.p2f\nd e\x07.p2f\n\xc3\xa9t\xc3\xa9.p2f\n"));
    EXPECT_EQ(run(0), 0) << screen.str();
    EXPECT_EQ(FILEP2F, "\xc3\xa9t\xc3\xa9.p2f");
    const std::string rule = "     a file name holds no control character (shown here as \\x and its code).\n";
    for (const char* shown : {"a\\x01\\x1b[2Jb.p2f", "x\\x7fy.p2f", "c\\xc2\\x9b1m.p2f", "d e\\x07.p2f"})
        EXPECT_EQ(count(screen.str(), "\n     " + std::string(shown) + " holds a control character;\n" + rule), 1)
            << shown << "\n" << screen.str();
    for (const char c : {'\x01', '\x1b', '\x7f', '\x07'}) EXPECT_EQ(screen.str().find(c), std::string::npos) << int(c);
    EXPECT_EQ(screen.str().find("\xc2\x9b"), std::string::npos);
    EXPECT_EQ(read_file("a.p2f"), "old results");
}

// One rule for the names that no output of any run may take, whatever its
// inputs, read by the overwrite questions and by the undoing of a commit
// cut short: the logs and run files in any folder, temporary names and
// the names of the run's notes, and the extension of an input in any case,
// as the list file knows it (from the first dot of the file's own name).
// The names that FNAMEXT gives outputs are outputs: those written beside a
// geometry file ("box_low.gdf") and those of a run name with two dots
// (run.alt.pot gives run.p2f.pot and run.out.pot).
TEST_F(SetFnames, OneRuleForWhatIsNoOutput) {
    const std::string temp = "is a temporary name (one whose last extension begins with .zrvtmp)";
    const std::pair<const char*, std::string> cases[] = {
        {"zorvalog.txt", "is the run log"},
        {"sub/errorf.log", "is the FORCE stage's log"},
        {"errorp.log", "is the POTEN stage's log"},
        {"rgklog.txt", "is the log of the geometry-model library"},
        {"d/fnames.zrv", "is the list file of the run's file names"},
        {"box.gdf", "is an input by its extension (.gdf)"},
        {"Box.GDF", "is an input by its extension (.GDF)"},
        {"sub/run.Pot", "is an input by its extension (.Pot)"},
        {"x.frc", "is an input by its extension (.frc)"},
        {"x.CFG", "is an input by its extension (.CFG)"},
        {"x.spl", "is an input by its extension (.spl)"},
        {"x.bpi", "is an input by its extension (.bpi)"},
        {"x.csf", "is an input by its extension (.csf)"},
        {"x_pat.gdf", "is an input by its extension (.gdf)"},
        {"x.1.zrvtmp", temp},
        {"zorva.zrvtmpj", "is a name of the run's notes on its outputs (one beginning zorva.zrvtmp)"},
        {"box_low.gdf", ""},
        {"BOX_LOW.GDF", ""},
        {"box_ms2.gdf", ""},
        {"box_ms2.csf", ""},
        {"sub/box_low.csf", ""},
        {"run.p2f.pot", ""},
        {"run.out.pot", ""},
        {"a.b.gdf", ""},
        {"box.gdf.bak", ""},
        {"box.1", ""},
        {"box.out", ""},
        {"gdf", ""},
    };
    for (const auto& [name, why] : cases) EXPECT_EQ(never_output(name), why) << name;

    // At the question, after the names of this run's own files.
    write_file("fnames.zrv", "a.pot\na.gdf\n");
    write_file("a.p2f", "old results");
    set_input("n\nres.GDF\nsub/zorvalog.txt\nrun.p2f.pot\n");
    EXPECT_EQ(run(0), 0) << screen.str();
    EXPECT_EQ(FILEP2F, "run.p2f.pot");
    EXPECT_EQ(count(screen.str(), "\n     res.GDF is an input by its extension (.GDF);\n"), 1) << screen.str();
    EXPECT_EQ(count(screen.str(), "\n     sub/zorvalog.txt is the run log;\n"), 1) << screen.str();
}

TEST_F(SetFnames, ListLineReader) {
    write_file("names.txt", "  Model.POT extra\n\tTab.gdf\tgeometry\nabcdefghijklmnopqrstuvwxyz\nnodot\n   \nlater.gdf\n");
    ASSERT_EQ(chan::open(11, "names.txt", chan::Status::Old), 0);
    struct Line {
        const char* name;
        int idot, istat;
    };
    const Line lines[] = {{"Model.POT", 6, 0}, {"Tab.gdf", 4, 0}, {"abcdefghijklmnopqrst", 0, 0}, {"nodot", 0, 0}, {"", 0, 1}, {"later.gdf", 6, 0},
                          {"", 0, 1}};
    for (const Line& l : lines) {
        std::string name = "junk";
        int idot = -1, istat = -1;
        RDFNLINE(11, name, idot, istat);
        EXPECT_EQ(name, l.name);
        EXPECT_EQ(idot, l.idot) << l.name;
        EXPECT_EQ(istat, l.istat) << l.name;
    }
}

}  // namespace
}  // namespace zorva::fnames
