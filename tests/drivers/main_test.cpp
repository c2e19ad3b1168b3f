// The main program over the stage switches, stage failures and warnings:
// the run-log lines, the stage error logs, the notices and the exit status.
// The test clock is fixed, so every stamp carries the same date and time.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/channels.hpp"
#include "main/drivers/drivers.hpp"
#include "main/drivers/mainprog.hpp"
#include "tests/drivers/fixture.hpp"

// The test's own renameat: the program's calls reach it in this test
// binary.  After a rename onto the own name `then_onto` (when set) it calls
// `then`, once: the seam at which a test changes a folder between two
// steps of a run.
namespace {
const char* then_onto = nullptr;
std::function<void()> then;
}  // namespace
extern "C" int renameat(int olddir, const char* from, int newdir, const char* to) {
    const int r = static_cast<int>(::syscall(SYS_renameat2, olddir, from, newdir, to, 0));
    const int err = errno;
    if (r == 0 && then_onto && std::string(to) == then_onto) {
        then_onto = nullptr;
        if (then) then();
    }
    errno = err;
    return r;
}

namespace zorva {
namespace {

using test::DriverTest;
using V = std::vector<std::string>;

const std::string DT = " 05-Mar-2024 09:07:03";

// A closed cube of side 0.2 under water, one panel a line: the logs of the
// runs below carry no warning of the geometry step (the one open panel of
// the fixture is warned about).
const std::string CUBE =
    "Cube 0.2, submerged\n1.0 9.80665\n0 0\n6\n"
    "-0.1 -0.1 -0.6  -0.1 0.1 -0.6  0.1 0.1 -0.6  0.1 -0.1 -0.6\n"
    "-0.1 -0.1 -0.4  0.1 -0.1 -0.4  0.1 0.1 -0.4  -0.1 0.1 -0.4\n"
    "0.1 -0.1 -0.6  0.1 0.1 -0.6  0.1 0.1 -0.4  0.1 -0.1 -0.4\n"
    "-0.1 -0.1 -0.6  -0.1 -0.1 -0.4  -0.1 0.1 -0.4  -0.1 0.1 -0.6\n"
    "-0.1 0.1 -0.6  -0.1 0.1 -0.4  0.1 0.1 -0.4  0.1 0.1 -0.6\n"
    "-0.1 -0.1 -0.6  0.1 -0.1 -0.6  0.1 -0.1 -0.4  -0.1 -0.1 -0.4\n";

V stamp(const std::string& text) { return {"", text + DT}; }
V msg(const std::string& text) { return {"", " " + text}; }
// A message with a value is followed by an empty line.
V msgv(const std::string& text) { return {"", " " + text, ""}; }
V cat(std::initializer_list<V> parts) {
    V out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct MainCase {
    const char* name;
    const char* cfg;
    std::function<void()> pre;
    int status;
    V runlog;   // after the opening stamp and the echo of the configuration
    V errorp;   // after the header; {"-"}: no file
    V errorf;
};

TEST_F(DriverTest, MainRuns) {
    // The stage start, followed by the model input's echo of its files.
    config("", pot(), CUBE);
    const V PSTART = cat({stamp("POTEN run started: "), model_echo()});
    const V POTEN = cat({PSTART, msg(" POTEN module run completed")});
    // Nothing solved: the potential control file has no diffraction problem.
    const std::string NODIFF = pot("0\n0\n", "0 0 0", "1 -1");
    config("", NODIFF, CUBE);
    const V PSTART_ND = cat({stamp("POTEN run started: "), model_echo()});
    // Irregular-frequency removal asked for (IRR = 1 in the potential
    // control file) on a body without lid panels: the geometry step warns
    // and the run goes on.
    const std::string SRCPOT = pot("0\n1\n", "0 1 0");
    const V WIRR = msgv(" Warning: IRR>0 but no interior free-surface for body=1");
    config("", SRCPOT, CUBE);
    const V PSTART_SRC = cat({stamp("POTEN run started: "), model_echo()});
    // A depth beyond the range of the Green-function set-up at the second
    // period (nu h = 0.16 * 1e6 at 5 s; the limit 1e5 is nu = 0.1, 2 pi /
    // sqrt(0.1 g) = 6.34482 s): refused before the first period is solved.
    const std::string DEEPPOT = pot_depth("1.0E6");
    config("", DEEPPOT, CUBE);
    const V PSTART_DEEP = cat({stamp("POTEN run started: "), model_echo()});
    const V EDEEP = msg("Error in POT file run.pot: wave period out of range, period number 2: period 5 s beyond the "
                        "limit 6.34482 s, set by the largest deep-water wavenumber x depth the finite-depth wave Green "
                        "function takes (1e+05)");
    // The input checks warn of a run without a solution.
    const V WNOSOLVE = msg("Warning: ISOLVE=-1 is used only for wavemakers ");
    const V PDONE = stamp("POTEN run completed: ");
    const V FSTART = stamp("FORCE run started: ");
    const V FDONE = stamp("FORCE run completed: ");
    // A stage that failed, or that never ran after one that failed.
    const V PSTOP = stamp("POTEN run stopped: ");
    const V FSTOP = stamp("FORCE run stopped: ");
    const V ZDONE = msg(" ZORVA run completed");
    const V NOTP = msg(" See WARNING messages in ERRORP.LOG file ");
    const V NOTF = msg(" See WARNING messages in ERRORF.LOG file ");
    const V NOFILE = {"-"};
    const V REFUSED =
        msg("Force control file run.frc refused before the first period is solved; no .p2f file is written");
    const V NOFRC =
        msg(" File run.frc, named in list file fnames.zrv, cannot be opened (names are taken as written, case included)");
    const V KEPT = msg(" The solved potentials are kept in run.p2f: a run with IPOTEN=0 computes the forces from it");
    // The FORCE set-up echoes the force control file (second layout: no
    // inertia matrix in the run log).
    const std::string FRC = "Force control of the test model\n 1 0 0 0 0 0 0 0 0\n1025.0\n0 0 0\n0\n0\n0\n0\n0\n";
    const V FECHO = {"", " Input file run.frc", "Force control of the test model", " 1 0 0 0 0 0 0 0 0", "1025.0",
                     "0 0 0", "0", "0", "0", "0", "0"};
    const std::vector<MainCase> cases = {
        {"both stages", "", [] {}, 0, cat({POTEN, PDONE, FSTART, FECHO, FDONE, ZDONE}),
         msg(" POTEN module run completed"), ZDONE},
        {"POTEN only", "IFORCE=0\n", [] {}, 0, cat({POTEN, PDONE, FDONE, ZDONE}),
         cat({msg(" POTEN module run completed"), ZDONE}), NOFILE},
        // The .p2f file of an earlier run.
        {"FORCE only", "IPOTEN=0\n",
         [] {
             write_file("run.cfg", "IALTFRC=2\n");
             poten_file();
             write_file("run.cfg", "IPOTEN=0\nIALTFRC=2\n");
             std::remove("errorp.log");
         },
         0, cat({PDONE, FSTART, FECHO, FDONE, ZDONE}), NOFILE, ZDONE},
        {"neither stage", "IPOTEN=0\nIFORCE=0\n", [] {}, 0, cat({PDONE, FDONE, ZDONE}), NOFILE, NOFILE},
        {"POTEN fails", "", [DEEPPOT] { write_file("run.pot", DEEPPOT); }, 1,
         cat({PSTART_DEEP, EDEEP, PSTOP, FSTOP}), EDEEP, NOFILE},
        {"configuration fails", "ISOLVE=?\n", [] {}, 1,
         cat({msg(" Error reading input file CONFIG.ZRV"),
              msg(" Configuration file run.cfg, line 1, keyword ISOLVE: value \"?\" not accepted"), PSTOP, FSTOP}),
         NOFILE, NOFILE},
        // What the FORCE stage would refuse is refused before the solve.
        {"force control file missing", "", [] { std::remove("run.frc"); }, 1,
         cat({PSTART, msg("Unable to open .FRC input file"), NOFRC, REFUSED, PSTOP, FSTOP}),
         cat({msg("Unable to open .FRC input file"), NOFRC, REFUSED}), NOFILE},
        // A refusal that only the FORCE stage can make: the potentials stay.
        {"FORCE fails after the solve", "", [] { write_file("run.out", ""); }, 1,
         cat({POTEN, PDONE, FSTART, msg(" Keyboard input ended; old output file not overwritten: run.out"), KEPT,
              FSTOP}),
         msg(" POTEN module run completed"),
         cat({msg(" Keyboard input ended; old output file not overwritten: run.out"), KEPT})},
        {"POTEN warning", "",
         [SRCPOT] {
             write_file("run.pot", SRCPOT);
         },
         0,
         cat({PSTART_SRC, WIRR, msg(" POTEN module run completed"), PDONE,
              FSTART, FECHO, FDONE, ZDONE, NOTP}),
         cat({WIRR, msg(" POTEN module run completed")}), cat({ZDONE, NOTP})},
        // Nothing solved: the option checks reset option 1 with a warning.
        {"FORCE warning", "ISOLVE=-1\n", [NODIFF] { write_file("run.pot", NODIFF); }, 0,
         cat({PSTART_ND, WNOSOLVE, msg(" POTEN module run completed"), PDONE, FSTART, FECHO,
              msgv(" WARNING: IOPTN(I) reset to 0 for I=1"), FDONE, ZDONE, NOTP, NOTF}),
         cat({WNOSOLVE, msg(" POTEN module run completed")}),
         cat({msgv(" WARNING: IOPTN(I) reset to 0 for I=1"), ZDONE, NOTP, NOTF})},
        {"POTEN warning, options refused", "",
         [SRCPOT] {
             write_file("run.pot", SRCPOT);
             write_file("run.frc", "Bad options\n 1 5 0 0 0 0 0 0 0\n1025.0\n0 0 0\n0\n0\n0\n0\n0\n");
         },
         1, cat({PSTART_SRC, WIRR, msgv(" Illegal option index IOPTN(I), I=2"), REFUSED, PSTOP, FSTOP}),
         cat({WIRR, msgv(" Illegal option index IOPTN(I), I=2"), REFUSED}), NOFILE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        chan::reset();
        chan::set_keyboard(&keyboard);
        chan::set_screen(&screen);
        for (const char* f : {"errorp.log", "errorf.log", "zorvalog.txt", "run.out", "run.hst", "run.p2f"})
            std::remove(f);
        fresh();
        config(std::string(c.cfg) + "IALTFRC=2\n", pot(), CUBE);
        write_file("run.frc", FRC);
        c.pre();
        V echo = {"", " Input file run.cfg"};
        {
            std::ifstream in("run.cfg");
            for (std::string l; std::getline(in, l);) echo.push_back(l);
        }
        EXPECT_EQ(MAIN(), c.status);
        EXPECT_EQ(read_lines("zorvalog.txt"), cat({stamp("ZORVALOG.TXT file from ZORVA run: "), echo, c.runlog}));
        auto check_log = [](const char* file, const char* stage, const V& body) {
            if (body == V{"-"}) {
                EXPECT_FALSE(chan::exists(file)) << file;
                return;
            }
            EXPECT_EQ(read_lines(file),
                      cat({{std::string("Warning and error log from ") + stage + " run: " + DT}, body}))
                << file;
        };
        check_log("errorp.log", "POTEN", c.errorp);
        check_log("errorf.log", "FORCE", c.errorf);
    }
}

// A folder named in the list file (sub), exchanged by another user of a
// shared folder once the POTEN stage has put its .p2f file there, for a
// link to the user's other project (other, which holds a .p2f file and a
// force control file of the same names): the FORCE stage reads no file
// through that name, saying why (the force control file named in sub, or,
// with the force control file in the working folder, the .p2f file), and
// the closing note names the .p2f file that holds the solved potentials
// where it is now, with the folder as the list file gave it.
TEST_F(DriverTest, MainAfterTheFolderOfItsFilesIsExchanged) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        const char* frc;     // the force control file's name in the list file
        const char* unread;  // the start of the line of the file not read
    };
    const Case cases[] = {
        {"the force control file in the folder", "sub/run.frc",
         " File sub/run.frc, named in list file fnames.zrv, is not read: "},
        {"the force control file in the working folder", "run.frc", " File sub/run.p2f is not read: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
        chan::reset();
        chan::set_keyboard(&keyboard);
        chan::set_screen(&screen);
        screen.str("");
        fresh();
        config("", pot(), CUBE);
        fs::create_directory("sub");
        fs::create_directory("other");
        for (const std::string f : {"run.pot", "run.gdf", "run.frc"}) {
            write_file("other/" + f, read_file(f));
            if (f != c.frc) fs::rename(f, "sub/" + f);
        }
        write_file("other/run.p2f", "the other project's potentials\n");
        write_file("fnames.zrv", std::string("run.cfg\nsub/run.pot\nsub/run.gdf\n") + c.frc + "\n");
        then_onto = "run.p2f";
        then = [] {
            fs::rename("sub", "sub.away");
            fs::create_directory_symlink("other", "sub");
        };
        EXPECT_EQ(MAIN(), 1);
        then_onto = nullptr;
        then = nullptr;
        const std::string said = screen.str();
        EXPECT_NE(said.find(std::string(c.unread) +
                            "its folder sub is no longer the folder that was there when its name was accepted (it has "
                            "been renamed or replaced since; sub is now a symbolic link to other); no file is read in "
                            "another folder's place\n"),
                  std::string::npos)
            << said;
        const std::string p2f = (fs::current_path() / "sub.away" / "run.p2f").string();
        EXPECT_NE(said.find(" The solved potentials are kept in " + p2f +
                            " (in the folder given as sub, which that name no longer leads to): a run with IPOTEN=0 "
                            "computes the forces from it\n"),
                  std::string::npos)
            << said;
        EXPECT_GT(fs::file_size(p2f), 100u);
        EXPECT_EQ(read_file("other/run.p2f"), "the other project's potentials\n");
    }
}

TEST_F(DriverTest, MainRunLogCannotOpen) {
    std::filesystem::create_directory("zorvalog.txt");
    EXPECT_NE(MAIN(), 0);
    EXPECT_EQ(screen.str(), " Unable to open ZORVA log file, UNIT =   4\n");
    // No stage has begun.
    EXPECT_FALSE(chan::exists("errorp.log"));
    EXPECT_FALSE(chan::exists("errorf.log"));
}

// The program itself, in a fresh directory, with the console on a pipe.
class Program : public DriverTest {
protected:
    static int run(const std::string& input, std::string& out) {
        std::string cmd = std::string(input.empty() ? "" : "printf '" + input + "' | ") + ZORVA_BINARY_DIR +
                          "/zorva" + (input.empty() ? " < /dev/null" : "") + " > screen.txt 2>&1";
        int st = std::system(cmd.c_str());
        out = read_file("screen.txt");
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    // Gives the box example copied here (force control file FRC) its centre
    // of gravity 0.3 below the waterline, where it floats upright (as five
    // panels too: C44 = 0 - 0.25 + 0.3): the closing lines then do not hang
    // on where the example puts it.
    static void float_upright(const std::string& frc) {
        std::vector<std::string> lines = read_lines(frc);
        ASSERT_GE(lines.size(), 3u);
        ASSERT_NE(lines[2].find("ZCG"), std::string::npos);
        lines[2] = " -0.30                        ZCG";
        std::string text;
        for (const auto& l : lines) text += l + "\n";
        write_file(frc, text);
    }
    // The screen output after the run summary that the model input shows
    // first (its date and time vary), which ends with the starting time (and
    // without a solution no heading of the progress lines follows); "?" when
    // the summary is not there.
    static std::string after_summary(const std::string& out) {
        const std::string first = " Low-order panel method  (ILOWHI=0)\n";
        const std::string last = " POTEN run date and starting time:";
        std::size_t p = out.find(last);
        if (out.compare(0, first.size(), first) != 0 || p == std::string::npos) return "?";
        return out.substr(out.find('\n', p) + 1);
    }
    static constexpr const char* NOSOLVE = "\n Warning: ISOLVE=-1 is used only for wavemakers \n";
};

// A run without a solution (ISOLVE = -1): a wavemaker warning, no Rankine
// integrals.
TEST_F(Program, PotenOnlyRun) {
    config("IFORCE=0\nISOLVE=-1\n", pot("0\n0\n", "0 0 0", "1 -1"), CUBE);
    std::string out;
    EXPECT_EQ(run("", out), 0);
    // The order of the stamps and messages; times masked.
    V log = read_lines("zorvalog.txt");
    for (auto& l : log)
        if (l.size() >= 21 && l[l.size() - 3] == ':' && l[l.size() - 6] == ':') l = l.substr(0, l.size() - 21) + "<T>";
    EXPECT_EQ(log, cat({{"", "ZORVALOG.TXT file from ZORVA run: <T>", "", " Input file run.cfg", "IFORCE=0", "ISOLVE=-1", "",
                         "POTEN run started: <T>"},
                        model_echo(),
                        {"", " Warning: ISOLVE=-1 is used only for wavemakers ", "", "  POTEN module run completed", "",
                         "POTEN run completed: <T>", "", "FORCE run completed: <T>", "", "  ZORVA run completed", "",
                         "  See WARNING messages in ERRORP.LOG file "}}));
    V elog = read_lines("errorp.log");
    ASSERT_EQ(elog.size(), 9u);
    EXPECT_EQ(elog[0].substr(0, 37), "Warning and error log from POTEN run:");
    EXPECT_EQ(elog[2], " Warning: ISOLVE=-1 is used only for wavemakers ");
    EXPECT_EQ(elog[4], "  POTEN module run completed");
    EXPECT_EQ(elog[6], "  ZORVA run completed");
    EXPECT_FALSE(chan::exists("errorf.log"));
    EXPECT_EQ(after_summary(out), std::string(NOSOLVE) +
                                      "\n  POTEN module run completed\n\n  ZORVA run completed\n"
                                      "\n  See WARNING messages in ERRORP.LOG file \n");
}

TEST_F(Program, BreakDialogue) {
    config("IFORCE=0\nISOLVE=-1\n", pot("0\n0\n", "0 0 0", "1 -1"), CUBE);
    write_file("break.zrv", "");
    std::string out;
    EXPECT_EQ(run("Y\\nb\\n", out), 1);
    out = after_summary(out);
    const std::string menu =
        "\n        File BREAK.ZRV exists.  Select option (b,c,d):\n\n"
        "         b: Break run and continue with reduced NPER \n"
        "         c: Continue run and keep BREAK.ZRV  \n"
        "         d: Delete BREAK.ZRV and continue run \n"
        "                                    Enter b,c, or d:    ";
    // The message once, the menu twice (the first answer is not a choice).
    EXPECT_EQ(out.substr(0, out.find(menu)),
              std::string(NOSOLVE) + "\n  Break at start of period loop, period JPER=1\n\n");
    std::size_t second = out.find(menu, out.find(menu) + 1);
    ASSERT_NE(second, std::string::npos);
    // A break before the first period has solved nothing: the run stops.
    const std::string stopped = "  Run stopped by break.zrv before the first of 2 wave periods was solved; no .p2f "
                                "file is written. Remove break.zrv to run them all\n";
    EXPECT_EQ(out.substr(second + menu.size()), "\n" + stopped);
    EXPECT_TRUE(chan::exists("break.zrv"));
    EXPECT_FALSE(chan::exists("run.p2f"));
    std::string log = read_file("zorvalog.txt");
    EXPECT_NE(log.find(" Break at start of period loop, period JPER=1\n"), std::string::npos);
    EXPECT_NE(log.find(stopped + "\nPOTEN run stopped: "), std::string::npos) << log;
    EXPECT_EQ(log.find("completed"), std::string::npos) << log;
}

// A break after the first period: both stages run on the periods solved,
// and the closing lines and the exit status (2) tell the run from a clean
// one, as for solutions that did not converge (the two notes together
// when both hold); a stage that fails after it ends the run with status 1.
TEST_F(Program, BreakFileCutsTheRunShort) {
    const std::string CUT =
        "\n  Run cut short by break.zrv: wave period 1 of 3 solved. Remove break.zrv to run them all\n";
    const std::string NOCONV =
        "\n  Solutions did not converge within MAXITT iterations: see ERRORP.LOG file\n"
        "  Periods whose solutions did not converge (number and period): 1 (4 s)\n"
        "  A larger MAXITT may suffice; the direct solver (ISOLVE=1) always converges\n";
    struct Case {
        const char* name;
        const char* cfg;
        bool old_report;  // a report of an earlier run, which the run may not replace without a console
        int status;
        std::string tail;
    };
    const Case cases[] = {
        {"cut short", "", false, 2, "\n  ZORVA run completed\n\n  See WARNING messages in ERRORP.LOG file \n" + CUT},
        {"cut short, not converged", "MAXITT=1\n", false, 2,
         "\n  ZORVA run completed\n\n  See WARNING messages in ERRORP.LOG file \n" + NOCONV + CUT},
        {"cut short, FORCE stopped", "", true, 1,
         "\n  Keyboard input ended; old output file not overwritten: box.out\n"
         "\n  The solved potentials are kept in box.p2f: a run with IPOTEN=0 computes the forces from it\n"
         "\n  See WARNING messages in ERRORP.LOG file \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(e.path());
        test::copy_example("box");
        write_file("box.cfg", read_file("box.cfg") + c.cfg);
        write_file("break.zrv", "");
        if (c.old_report) write_file("box.out", "old report\n");
        std::string out;
        // Period 1 at its start and before its solve: go on; period 2: break.
        EXPECT_EQ(run("c\\nc\\nb\\n", out), c.status);
        ASSERT_GE(out.size(), c.tail.size()) << out;
        EXPECT_EQ(out.substr(out.size() - c.tail.size()), c.tail);
        // The one period solved reaches the numeric files.
        if (c.status == 2) {
            const V rows = read_lines("box.1");
            ASSERT_FALSE(rows.empty());
            for (const std::string& r : rows) EXPECT_EQ(r.substr(0, 14), "  0.400000E+01") << r;
            EXPECT_EQ(read_lines("zorvalog.txt").back(), CUT.substr(1, CUT.size() - 2));
        } else {
            EXPECT_EQ(read_file("box.out"), "old report\n");
        }
    }
}

// A body whose centre of gravity lies above its metacentre is warned about
// in roll or pitch, naming the coefficient and the centre of gravity, when
// the run solves for the motions; the results stay.  Hand values for the
// 2 x 1 x 0.5 box of 0.25 panels (centroid sums): C44 = 0.15625 - 0.25 -
// ZCG, C55 = 0.65625 - 0.25 - ZCG.  The hemisphere of patches with its
// centre of gravity at the waterline is neutral: C44 = 0, no warning.  In
// layout 2 (mass 1000 kg, density 1000: m = 1) an external stiffness of
// 9806.65 N m/rad in roll and pitch adds 1 to both and makes the box with
// ZCG 0.5 stable.
TEST_F(Program, BodyThatCannotFloatUprightIsWarnedAbout) {
    const std::string W = " Warning: body N=1, total restoring coefficient in ";
    auto diagonal = [](const char* d) {
        std::string m;
        for (int j = 0; j < 6; ++j) {
            for (int i = 0; i < 6; ++i) m += i != j ? " 0." : std::string(" ") + d[i] + "000.";
            m += "\n";
        }
        return m;
    };
    // The force control file of layout 2 with the centre of gravity at 0.5
    // and the stiffness matrix STIF (or none).
    auto layout2 = [&](const std::string& stif) {
        return "Box, layout 2\n 1 1 1 1 0 0 0 0 0\n 1000.\n 0. 0. 0.5\n 1\n" + diagonal("111111") + " 0\n" +
               (stif.empty() ? " 0\n" : " 1\n" + stif) + " 0\n 0\n";
    };
    std::string stiffness = diagonal("000000");
    for (int k : {3, 4}) {
        std::string row;
        for (int i = 0; i < 6; ++i) row += i == k ? " 9806.65" : " 0.";
        std::size_t at = 0;
        for (int j = 0; j < k; ++j) at = stiffness.find('\n', at) + 1;
        stiffness.replace(at, stiffness.find('\n', at) - at, row);
    }
    struct Case {
        const char* example;
        const char* frc;
        const char* zcg;
        bool motions;
        std::vector<std::string> warnings;  // empty: none
        std::string text = "";              // the whole force control file, in layout 2
    };
    const Case cases[] = {
        {"box", "box.frc", "0.", true,
         {W + "roll C(4,4) = -0.09375 with the centre of gravity (XCG,YCG,ZCG) = (0, 0, 0): its motion in roll is "
              "not that of a body floating upright"}},
        {"box", "box.frc", "0.5", true,
         {W + "roll C(4,4) = -0.59375 with the centre of gravity (XCG,YCG,ZCG) = (0, 0, 0.5)",
          W + "pitch C(5,5) = -0.09375 with the centre of gravity (XCG,YCG,ZCG) = (0, 0, 0.5): its motion in pitch"}},
        {"box", "box.frc", "-0.2", true, {}},
        // The threshold, 1e-4 of the square of the box's area scale, its
        // C(3,3) = 2: C44 = -0.0003 is not warned about, -0.0005 is.
        {"box", "box.frc", "-0.09345", true, {}},
        {"box", "box.frc", "-0.09325", true, {W + "roll C(4,4) = -0.000"}},
        {"box", "box.frc", "0.", false, {}},
        {"hohemi", "hohemi.frc", "0.", true, {}},
        {"box", "box.frc", "0.5", true,
         {W + "roll C(4,4) = -0.59375 with the centre of gravity (XCG,YCG,ZCG) = (0, 0, 0.5)",
          W + "pitch C(5,5) = -0.09375 with the centre of gravity (XCG,YCG,ZCG) = (0, 0, 0.5): its motion in pitch"},
         layout2("")},
        {"box", "box.frc", "0.5", true, {}, layout2(stiffness)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.example) + " ZCG " + c.zcg + (c.motions ? "" : " without motions") +
                     (c.text.empty() ? "" : " layout 2, " + std::string(c.warnings.empty() ? "with" : "no") +
                                                " external stiffness"));
        for (const auto& e : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(e.path());
        test::copy_example(c.example);
        if (c.text.empty()) {
            std::vector<std::string> lines = read_lines(c.frc);
            ASSERT_GE(lines.size(), 3u);
            lines[2] = std::string(" ") + c.zcg + "   ZCG";
            if (!c.motions) lines[1] = " 1  1  1  0  0  0  0  0  0    IOPTN(1..9)";
            std::string text;
            for (const auto& l : lines) text += l + "\n";
            write_file(c.frc, text);
        } else {
            write_file(c.frc, c.text);
            write_file("box.cfg", read_file("box.cfg") + "IALTFRC=2\n");
        }
        std::string out;
        EXPECT_EQ(run("", out), 0) << out;
        for (const auto& w : c.warnings) EXPECT_NE(out.find(w), std::string::npos) << w << "\n" << out;
        const std::vector<std::string> log = read_lines("errorf.log");
        const auto n = std::count_if(log.begin(), log.end(),
                                     [](const std::string& l) { return l.find("floating upright") != std::string::npos; });
        EXPECT_EQ(static_cast<std::size_t>(n), c.warnings.size());
    }
}

// The box of flat patches closed by a sixth at its top, submerged and
// standing on the bed (its top 0.5 below the free surface), its centre of
// gravity at its centre of buoyancy: C(4,4) and C(5,5) are 0 by hand, and
// the rounding left in them is no body that cannot float upright.
TEST_F(Program, SubmergedBodyOnTheBedIsNotWarnedAboutItsRounding) {
    test::copy_example("hobox");
    write_file("hobox.gdf",
               read_file("hobox.gdf").replace(read_file("hobox.gdf").find("  5  0      NPATCH"), 18,
                                              "  6  0      NPATCH") +
                   " -1.0 -0.5 0.0  1.0 -0.5 0.0  1.0 0.5 0.0  -1.0 0.5 0.0\n");
    const V spl = read_lines("hobox.spl");
    std::string text;
    for (const auto& l : spl) text += l + "\n";
    for (std::size_t i = 1; i <= 4; ++i) text += spl[i] + "\n";
    write_file("hobox.spl", text);
    write_file("hobox.pot", "Submerged box on the bed\n 0\n 0\n 1.0  0. 0. -0.5 0.\n 0 0 0\n 1 1\n 1 1 1 1 1 1\n 1\n"
                            " 6.\n 1\n 0.\n");
    std::string out;
    EXPECT_EQ(run("", out), 0) << out;
    EXPECT_EQ(out.find("floating upright"), std::string::npos) << out;
    EXPECT_EQ(read_file("errorf.log").find("floating upright"), std::string::npos);
}

// Solutions that stop at MAXITT iterations: both stages run to their end,
// and the closing lines and the exit status (2) tell the run from a clean
// one.  Every message of the stage log names its period, the closing lines
// name the periods, and the report marks each period's section.
TEST_F(Program, UnconvergedSolutionsEndWithTheirOwnStatus) {
    test::copy_example("box");
    float_upright("box.frc");
    write_file("box.cfg", read_file("box.cfg") + "MAXITT=1\n");
    std::string out;
    EXPECT_EQ(run("", out), 2);
    const std::string closing =
        "  Periods whose solutions did not converge (number and period): 1 (4 s), 2 (6 s), 3 (8 s)";
    const std::string advice = "  A larger MAXITT may suffice; the direct solver (ISOLVE=1) always converges";
    const std::string tail =
        "\n  ZORVA run completed\n\n  See WARNING messages in ERRORP.LOG file \n"
        "\n  Solutions did not converge within MAXITT iterations: see ERRORP.LOG file\n" +
        closing + "\n" + advice + "\n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    for (const char* f : {"box.p2f", "box.out", "box.1", "box.4"}) EXPECT_TRUE(chan::exists(f)) << f;
    const V log = read_lines("zorvalog.txt");
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], closing);
    EXPECT_EQ(log.back(), advice);

    // Each solver message is followed by the line of its period, in order.
    const V elog = read_lines("errorp.log");
    std::vector<std::string> named;
    for (std::size_t i = 0; i < elog.size(); ++i) {
        if (elog[i].find("Error in radiation solution") == std::string::npos &&
            elog[i].find("Error in diffraction solution") == std::string::npos)
            continue;
        std::size_t j = i + 1;
        while (j < elog.size() && elog[j].empty()) ++j;
        ASSERT_LT(j, elog.size());
        named.push_back(elog[j]);
    }
    // Six modes and two headings in each of the three periods.
    ASSERT_EQ(named.size(), 24u);
    const char* periods[] = {"4.000000E+00", "6.000000E+00", "8.000000E+00"};
    for (std::size_t k = 0; k < named.size(); ++k)
        EXPECT_EQ(named[k], "        in period JPER=" + std::to_string(k / 8 + 1) + ", wave period (sec) =  " +
                                periods[k / 8])
            << k;

    // The report: one mark in each period's section, right after its banner.
    const V report = read_lines("box.out");
    int marks = 0;
    for (std::size_t i = 0; i < report.size(); ++i)
        if (report[i].rfind(" Solutions of this period did not converge within MAXITT iterations", 0) == 0) {
            ++marks;
            ASSERT_GE(i, 2u);
            EXPECT_EQ(report[i - 2].rfind(" Wave period (sec) = ", 0), 0u);
        }
    EXPECT_EQ(marks, 3);
}

// The closing line names at most eight periods and counts the rest.
TEST(UnconvergedLine, NamesEightPeriodsAndCountsTheRest) {
    const std::string head = "  Periods whose solutions did not converge (number and period):";
    const std::string eight = " 1 (1 s), 2 (2 s), 3 (3 s), 4 (4 s), 5 (5 s), 6 (6 s), 7 (7 s), 8 (8 s)";
    const struct {
        int n;
        std::string line;
    } cases[] = {
        {1, head + " 1 (1 s)"},
        {8, head + eight},
        {9, head + eight + " and 1 more"},
        {10, head + eight + " and 2 more"},
    };
    for (const auto& c : cases) {
        std::vector<Unconverged> noconv;
        for (int j = 1; j <= c.n; ++j) noconv.push_back({j, static_cast<float>(j)});
        EXPECT_EQ(UNCONVLINE(noconv), c.line) << c.n << " periods";
    }
}

// A configuration that gives nothing (emptied, of blanks only, of comments
// only, not listed, listed but absent) is legal, and every keyword keeps its default (here
// the low-order method, although hobox.gdf is a higher-order geometry);
// the run says so once, on the screen and in both logs, and its closing
// lines point to the POTEN log.
TEST_F(Program, ConfigurationWithoutLinesWarnsOnce) {
    const std::string TAIL = "; every keyword keeps its default";
    struct Case {
        const char* name;
        std::function<void()> change;
        std::string warning;
    };
    const Case cases[] = {
        {"emptied", [] { write_file("hobox.cfg", ""); }, "configuration file hobox.cfg is empty"},
        {"blanks only", [] { write_file("hobox.cfg", "  \n\t\n\n"); }, "configuration file hobox.cfg is empty"},
        {"comments only",
         [] { write_file("hobox.cfg", "Configuration of the higher-order box.\nHigher-order method, both stages.\n"); },
         "configuration file hobox.cfg sets no keyword"},
        {"not in the list file",
         [] {
             std::string list;
             for (const auto& l : read_lines("fnames.zrv"))
                 if (l != "hobox.cfg") list += l + "\n";
             write_file("fnames.zrv", list);
         },
         "configuration file config.zrv not found"},
        {"listed but absent", [] { std::remove("hobox.cfg"); }, "configuration file hobox.cfg not found"},
    };
    auto count = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(e.path());
        test::copy_example("hobox");
        float_upright("hobox.frc");
        c.change();
        std::string out;
        EXPECT_EQ(run("", out), 0) << out;
        const std::string line = "  WARNING: " + c.warning + TAIL + "\n";
        EXPECT_EQ(count(out, line), 1) << out;
        EXPECT_EQ(count(out, "WARNING"), 2) << out;  // and the closing pointer to the POTEN log
        EXPECT_NE(out.find("\n  See WARNING messages in ERRORP.LOG file \n"), std::string::npos) << out;
        EXPECT_NE(out.find(" Low-order panel method  (ILOWHI=0)"), std::string::npos) << out;
        const V elog = read_lines("errorp.log");
        ASSERT_GE(elog.size(), 3u);
        EXPECT_EQ(elog[2] + "\n", line);
        EXPECT_EQ(count(read_file("errorp.log"), "WARNING"), 1);
        const std::string log = read_file("zorvalog.txt");
        EXPECT_EQ(count(log, line), 1) << log;
        EXPECT_LT(log.find("\nPOTEN run started: "), log.find(line)) << log;
        EXPECT_EQ(count(read_file("errorf.log"), "WARNING: configuration"), 0);
    }
}

// A comment line that starts with a keyword (a setting that lost its "=")
// and a line of an unknown keyword are warned of on the screen and in the
// log of the first stage that runs, and the closing lines point to it: the
// POTEN log, or the FORCE log of a run without the POTEN stage.
TEST_F(Program, ConfigurationLineWarningsGoToTheStageLog) {
    auto count = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
        return n;
    };
    test::copy_example("box");
    write_file("box.cfg", "Box\nILOWHI=0\nISOLVE 1\nDirect solver (ISOLVE = 1)\n");
    std::string out;
    EXPECT_EQ(run("", out), 0) << out;
    const std::string w1 =
        "\n  WARNING: keyword ISOLVE without = in line 3 of configuration file box.cfg; line taken as a comment\n";
    const std::string w2 = "\n  WARNING: unknown keyword DIRECT in configuration file box.cfg; line ignored\n";
    EXPECT_EQ(count(out, w1 + w2), 1) << out;
    EXPECT_NE(out.find("\n  See WARNING messages in ERRORP.LOG file \n"), std::string::npos) << out;
    EXPECT_EQ(count(read_file("errorp.log"), w1 + w2), 1) << read_file("errorp.log");
    EXPECT_EQ(count(read_file("zorvalog.txt"), w1 + w2), 1);
    EXPECT_EQ(count(read_file("errorf.log"), "WARNING: keyword"), 0);

    // FORCE only, on the .p2f file of that run.
    std::remove("errorp.log");
    write_file("box.cfg", "IPOTEN=0\nILOWHI 0\n");
    EXPECT_EQ(run("y\\n", out), 0) << out;
    const std::string w3 =
        "\n  WARNING: keyword ILOWHI without = in line 2 of configuration file box.cfg; line taken as a comment\n";
    EXPECT_EQ(count(out, w3), 1) << out;
    EXPECT_NE(out.find("\n  See WARNING messages in ERRORF.LOG file \n"), std::string::npos) << out;
    EXPECT_EQ(count(read_file("errorf.log"), w3), 1) << read_file("errorf.log");
    EXPECT_FALSE(chan::exists("errorp.log"));
}

TEST_F(Program, FailedStageExitStatus) {
    config("ILOWHI=3\n");
    std::string out;
    EXPECT_EQ(run("", out), 1);
    EXPECT_EQ(out,
              "\n  Illegal value of ILOWHI = 3\n\n\n  Error reading input file CONFIG.ZRV\n"
              "\n  Configuration file run.cfg, line 1, keyword ILOWHI: value \"3\" not accepted\n");
    EXPECT_EQ(read_file("zorvalog.txt").find("ZORVA run completed"), std::string::npos);
}

}  // namespace
}  // namespace zorva
