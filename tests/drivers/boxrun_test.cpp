// The whole program on the box example (examples/box) in a fresh directory:
// the record framing of the .p2f file its POTEN stage writes, and a FORCE
// stage run alone on that file against a run of both stages.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/channels.hpp"
#include "main/drivers/mainprog.hpp"
#include "tests/drivers/fixture.hpp"

namespace zorva {
namespace {

using test::DriverTest;

class BoxRun : public DriverTest {
protected:
    static constexpr const char* OUTPUTS[] = {"box.out", "box.1", "box.2", "box.3", "box.4"};
    // The example's input files, with the configuration replaced by `cfg`.
    static void copy_example(const std::string& cfg) {
        for (const char* f : {"fnames.zrv", "box.gdf", "box.pot", "box.frc"})
            std::filesystem::copy_file(test::source_path(std::string("examples/box/") + f), f);
        write_file("box.cfg", cfg);
    }
    // One run of the program with every module at its start.
    int main_run() {
        chan::reset();
        chan::set_keyboard(&keyboard);
        chan::set_screen(&screen);
        fresh();
        return MAIN();
    }
    // Lengths of the records of an unformatted file, read from its framing:
    // each record is a 4-byte little-endian count, the data and the count
    // again.  A record whose trailing count differs, or a file that does not
    // end at a record end, fails the test.
    static std::vector<std::uint32_t> record_lengths(const std::string& name) {
        const std::string b = read_file(name);
        auto count = [&b](std::size_t at) {
            const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
            return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                   std::uint32_t(p[3]) << 24;
        };
        std::vector<std::uint32_t> v;
        std::size_t pos = 0;
        while (pos + 4 <= b.size()) {
            const std::uint32_t len = count(pos);
            if (pos + 8 + std::size_t(len) > b.size()) break;
            EXPECT_EQ(count(pos + 4 + len), len) << "record " << v.size() + 1;
            v.push_back(len);
            pos += 8 + std::size_t(len);
        }
        EXPECT_EQ(pos, b.size()) << "file does not end at a record end";
        return v;
    }
};

TEST_F(BoxRun, PotenFileRecordLengths) {
    copy_example("ILOWHI=0\nIPOTEN=1\nIFORCE=0\n");
    ASSERT_EQ(main_run(), 0);
    std::ifstream in(test::source_path("tests/data/box_p2f_lengths.txt"));
    ASSERT_TRUE(in.good());
    std::vector<std::uint32_t> expected;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        std::string id;
        std::uint32_t len = 0;
        ls >> id >> len;
        expected.push_back(len);
    }
    ASSERT_EQ(expected.size(), 59u);
    EXPECT_EQ(record_lengths("box.p2f"), expected);
}

// The FORCE stage reads everything from the .p2f file, so alone on the file of
// an earlier run it must give the report and numeric files of a run of both
// stages.  The test clock is fixed, so even the date and time stamps agree.
TEST_F(BoxRun, ForceOnlyRunMatchesBothStages) {
    copy_example("ILOWHI=0\nIPOTEN=1\nIFORCE=1\n");
    ASSERT_EQ(main_run(), 0);
    std::vector<std::pair<std::string, std::string>> both;
    for (const char* f : OUTPUTS) {
        both.emplace_back(f, read_file(f));
        ASSERT_FALSE(both.back().second.empty()) << f;
    }
    // The outputs of the first run are still there: the run asks once
    // whether to overwrite the old report; the answer is yes.
    write_file("box.cfg", "ILOWHI=0\nIPOTEN=0\nIFORCE=1\n");
    set_input("Y\n");
    ASSERT_EQ(main_run(), 0);
    EXPECT_NE(screen.str().find("An old output file exists with the specified filename box.out"), std::string::npos);
    for (const auto& [f, text] : both) EXPECT_TRUE(read_file(f) == text) << f << " differs";
    // The same with the old outputs removed first: no question asked.
    for (const char* f : OUTPUTS) std::filesystem::remove(f);
    std::filesystem::remove("box.hst");
    screen.str("");
    set_input("");
    ASSERT_EQ(main_run(), 0);
    EXPECT_EQ(screen.str().find("old output file"), std::string::npos);
    for (const auto& [f, text] : both) EXPECT_TRUE(read_file(f) == text) << f << " differs";
}


// An old .p2f file of another run is kept when the user declines to
// overwrite it and names a new file: the FORCE stage of the same run reads
// the new file, and its results are those of a run without the old file.
TEST_F(BoxRun, ForceReadsTheFileItsPotenStageWroteUnderANewName) {
    copy_example("ILOWHI=0\nIPOTEN=1\nIFORCE=1\n");
    ASSERT_EQ(main_run(), 0);
    std::vector<std::pair<std::string, std::string>> plain;
    for (const char* f : {"box.1", "box.2", "box.3", "box.4"}) plain.emplace_back(f, read_file(f));
    for (const char* f : OUTPUTS) std::filesystem::remove(f);
    std::filesystem::remove("box.hst");
    const std::string stale = "results of another body";
    write_file("box.p2f", stale);
    set_input("n\nnew.p2f\n");
    screen.str("");
    ASSERT_EQ(main_run(), 0) << screen.str();
    EXPECT_EQ(read_file("box.p2f"), stale);
    EXPECT_EQ(record_lengths("new.p2f").size(), 59u);
    for (const auto& [f, text] : plain) EXPECT_TRUE(read_file(f) == text) << f << " differs";
}

// The higher-order box of examples/hobox closed by a lid patch in the free
// surface (IRR = 1, the interior free surface given as a patch of the
// geometry file): a FORCE stage alone on its .p2f file writes the report of
// the run of both stages, the irregular-frequency index 1 among it.
TEST_F(BoxRun, HigherOrderForceOnlyRunKeepsTheIndexOfALid) {
    for (const char* f : {"fnames.zrv", "hobox.frc"})
        std::filesystem::copy_file(test::source_path(std::string("examples/hobox/") + f), f);
    std::string gdf = read_file(test::source_path("examples/hobox/hobox.gdf"));
    gdf.replace(gdf.find("  5  0      NPATCH"), 18, "  6  0      NPATCH");
    gdf += "  1.0 -0.5 0.0   1.0 0.5 0.0   -1.0 0.5 0.0   -1.0 -0.5 0.0\n";  // the lid, normal down
    write_file("hobox.gdf", gdf);
    // One spline panel per patch: the index, not the accuracy, is tested.
    std::string spl = "Box with a lid\n";
    for (int p = 0; p < 6; ++p) spl += " 1 1\n 3 3\n 3 3\n 3 3\n";
    write_file("hobox.spl", spl);
    write_file("hobox.pot", "Box with a lid\n 0\n 1\n 0. 0. 0. 0. 0.\n 0 1 0\n 1 1\n 1 1 1 1 1 1\n 1\n 4.\n 1\n 0.\n");
    write_file("hobox.cfg", "ILOWHI=1\nIPOTEN=1\nIFORCE=1\nISOLVE=1\n");
    ASSERT_EQ(main_run(), 0) << screen.str();
    const std::string both = read_file("hobox.out");
    EXPECT_NE(both.find(" Irregular frequency index: IRR =   1\n"), std::string::npos) << both;
    for (const char* f : {"hobox.out", "hobox.1", "hobox.2", "hobox.3", "hobox.4", "hobox.hst"})
        std::filesystem::remove(f);
    write_file("hobox.cfg", "ILOWHI=1\nIPOTEN=0\nIFORCE=1\n");
    ASSERT_EQ(main_run(), 0) << screen.str();
    EXPECT_TRUE(read_file("hobox.out") == both) << read_file("hobox.out");
}

// The body data of a run in one force control file per body (IALTFRC 3,
// and every value other than 1 and 2, 0 and below too): the report shows
// the density, the centre of gravity and, by the body file's layout, the
// radii of gyration or the external matrices, whatever that value is.
TEST_F(BoxRun, ReportHeaderOfPerBodyFilesWhateverTheirIaltfrc) {
    const std::string main_frc =
        "Box, one force control file per body\n 1 1 1 1 0 0 0 0 0\n 1025.   RHO\n boxb.frc\n 0\n 0\n";
    auto matrix = [](float d1, float d4) {
        std::string m;
        for (int j = 1; j <= 6; ++j) {
            for (int i = 1; i <= 6; ++i) {
                m += ' ';
                m += i != j ? std::string("0.") : std::to_string(i <= 3 ? d1 : d4);
            }
            m += "\n";
        }
        return m;
    };
    const struct {
        const char* layout;
        std::string body;   // the body's own force control file
        std::string cfg;    // its layout in the configuration
        std::vector<std::string> lines;  // hand-written lines the report must hold
    } layouts[] = {
        // (Xg, Yg: those of the centre of buoyancy, 0 to round-off.)
        {"body file layout 1", "Box body\n 1 1 1 1 0 0 0 0 0\n -0.25\n 0.35 0. 0.  0. 0.5 0.  0. 0. 0.5\n", "",
         {" Water density:     1025.00000", " Center of Gravity  (Xg,Yg,Zg):",
          " Radii of gyration:     0.350000     0.000000     0.000000"}},
        {"body file layout 2",
         "Box body\n 1 1 1 1 0 0 0 0 0\n 1.\n 0. 0. -0.25\n 1\n" + matrix(1025.f, 100.f) + " 0\n 1\n" +
             matrix(0.f, 5000.f),
         "IALTFRCN=2\n",
         {" Water density:     1025.00000",
          " Center of Gravity  (Xg,Yg,Zg):     0.000000     0.000000    -0.250000",
          " Global external stiffness matrix    :        ",
          "   0.0000E+00  0.0000E+00  0.0000E+00  5.0000E+03  0.0000E+00  0.0000E+00"}},
    };
    for (const auto& l : layouts) {
        std::string first;  // the report of IALTFRC=3
        for (const char* alt : {"3", "0", "-1"}) {
            SCOPED_TRACE(std::string(l.layout) + ", IALTFRC=" + alt);
            for (const auto& e : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(e.path());
            copy_example("ILOWHI=0\nIPOTEN=1\nIFORCE=1\nIALTFRC=" + std::string(alt) + "\n" + l.cfg);
            write_file("box.frc", main_frc);
            write_file("boxb.frc", l.body);
            ASSERT_EQ(main_run(), 0) << screen.str();
            // The run takes the body's layout from IALTFRCN: no word that it is ignored.
            EXPECT_EQ(screen.str().find("keyword IALTFRCN"), std::string::npos) << screen.str();
            const std::string out = read_file("box.out");
            for (const auto& line : l.lines) EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
            if (first.empty()) first = out;
            else EXPECT_TRUE(out == first) << out;
        }
    }
}

// Names typed at the report question.  In a run of both stages a body's
// own force control file is refused there (the check of the force control
// file before the solve has named it); the report typed "./run2.out" gives
// run2.hst and run2.1 .. run2.4 beside it and no hidden file.  A FORCE
// stage alone knows that file only once it has read the force control
// file: the run is refused then, before any output is written.
TEST_F(BoxRun, TypedReportNames) {
    copy_example("ILOWHI=0\nIPOTEN=1\nIFORCE=1\nIALTFRC=3\n");
    write_file("box.frc", "Box, one force control file per body\n 1 1 1 1 0 0 0 0 0\n 1025.   RHO\n boxb.frc\n 0\n 0\n");
    const std::string body = "Box body\n 1 1 1 1 0 0 0 0 0\n -0.25\n 0.35 0. 0.  0. 0.5 0.  0. 0. 0.5\n";
    write_file("boxb.frc", body);
    write_file("box.out", "old report");
    set_input("n\nboxb.frc\n./run2.out\n");
    ASSERT_EQ(main_run(), 0) << screen.str();
    EXPECT_NE(screen.str().find("\n     boxb.frc is an input file of this run (the force control file of body 1);\n"),
              std::string::npos)
        << screen.str();
    EXPECT_EQ(read_file("boxb.frc"), body);
    EXPECT_EQ(read_file("box.out"), "old report");
    for (const char* f : {"run2.out", "run2.hst", "run2.1", "run2.2", "run2.3", "run2.4"})
        EXPECT_TRUE(std::filesystem::is_regular_file(f)) << f;
    for (const auto& e : std::filesystem::directory_iterator("."))
        EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();

    // (The body's file named boxb.dat: a name with the extension of an
    // input, as boxb.frc, is refused at the question.)
    write_file("box.cfg", "ILOWHI=0\nIPOTEN=0\nIFORCE=1\nIALTFRC=3\n");
    write_file("box.frc", "Box, one force control file per body\n 1 1 1 1 0 0 0 0 0\n 1025.   RHO\n boxb.dat\n 0\n 0\n");
    write_file("boxb.dat", body);
    set_input("n\nboxb.dat\nY\n");
    screen.str("");
    EXPECT_NE(main_run(), 0);
    EXPECT_NE(screen.str().find("Output file boxb.dat is an input file of this run (the force control file of body 1);"
                                " it cannot take the report"),
              std::string::npos)
        << screen.str();
    EXPECT_EQ(read_file("boxb.dat"), body);
    EXPECT_EQ(read_file("box.out"), "old report");
}

// A file that the force control file names (an external matrix file, a
// body's own force control file) typed at the .p2f question: once the
// force control file is read, before the first period, the name is
// refused, saying why, and the question is asked again; the run goes on
// with the name then given.  The file keeps its content, and the earlier
// .p2f file too.  With no answer left, the run is refused before the solve.
TEST_F(BoxRun, FileNamedByTheForceControlFileTypedAtTheP2fQuestion) {
    std::string matrix = "Mass matrix\n";
    for (int i = 1; i <= 6; ++i) {
        for (int j = 1; j <= 6; ++j) matrix += i != j ? " 0." : i <= 3 ? " 1025." : " 100.";
        matrix += "\n";
    }
    const std::string body = "Box body\n 1 1 1 1 0 0 0 0 0\n -0.25\n 0.35 0. 0.  0. 0.5 0.  0. 0. 0.5\n";
    const struct {
        const char* layout;
        const char* file;  // the file the force control file names
        std::string frc;   // the force control file
        std::string what;
    } cases[] = {
        {"IALTFRC=2\n", "mass.mat", "Box\n 1 1 1 1 0 0 0 0 0\n 1025.\n 0. 0. -0.25\n 2\n mass.mat\n 0\n 0\n 0\n 0\n",
         "an external matrix file"},
        {"IALTFRC=3\n", "boxb.dat", "Box\n 1 1 1 1 0 0 0 0 0\n 1025.   RHO\n boxb.dat\n 0\n 0\n",
         "the force control file of body 1"},
    };
    for (const auto& c : cases) {
        for (const char* keys : {"n\n", ""}) {
            SCOPED_TRACE(std::string(c.file) + (*keys ? ", another name" : ", no answer"));
            for (const auto& e : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(e.path());
            copy_example(std::string("ILOWHI=0\nIPOTEN=1\nIFORCE=1\n") + c.layout);
            write_file("box.frc", c.frc);
            const std::string content = c.file == std::string("mass.mat") ? matrix : body;
            write_file(c.file, content);
            write_file("box.p2f", "earlier");
            set_input(std::string("n\n") + c.file + "\ny\n" + (*keys ? "new.p2f\n" : ""));
            const int status = main_run();
            const std::string told =
                "\n     " + std::string(c.file) + " is an input file of this run (" + c.what + ");\n"
                "     it cannot take the output.\n\n Enter new filename for output file:    ";
            EXPECT_NE(screen.str().find(told), std::string::npos) << screen.str();
            EXPECT_LT(screen.str().find(told), screen.str().find("Wave period (sec)")) << screen.str();
            EXPECT_EQ(read_file(c.file), content);
            EXPECT_EQ(read_file("box.p2f"), "earlier");
            if (*keys) {
                EXPECT_EQ(status, 0) << screen.str();
                EXPECT_EQ(fnames::FILEP2F, "new.p2f");
                EXPECT_FALSE(read_file("new.p2f").empty());
                EXPECT_FALSE(read_file("box.1").empty());
            } else {
                EXPECT_NE(status, 0);
                EXPECT_NE(screen.str().find(" Output file " + std::string(c.file) +
                                            " refused before the first period is solved; no .p2f file is written"),
                          std::string::npos)
                    << screen.str();
                EXPECT_FALSE(std::filesystem::exists("box.1"));
            }
            screen.str("");
        }
    }
}

// A .pot file that keeps its IQUAD ILOG IDIAG line whole while the
// configuration gives one, two or all three of them: a line that agrees
// with every configured switch is taken, the switches left taking its
// values, so that the results are those of the same line without the keys.
// A line that differs from a configured switch is refused before the
// solve, naming the line and the key with the line that gives it.
TEST_F(BoxRun, SwitchesLineKeptWholeBesideConfiguredSwitches) {
    const std::string base = "ILOWHI=0\nIPOTEN=1\nIFORCE=1\n";
    auto with_line = [](const char* line) {
        std::string pot = read_file("box.pot");
        pot.replace(pot.find(" 0  0  0             IQUAD ILOG IDIAG"), 8, line);
        write_file("box.pot", pot);
    };
    auto clear = [] {
        for (const auto& e : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(e.path());
    };
    // The results of each line without the keys.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> plain;
    for (const char* line : {" 0 0 0", " 0 1 0", " 0 0 1"}) {
        clear();
        copy_example(base);
        with_line(line);
        ASSERT_EQ(main_run(), 0) << screen.str();
        for (const char* f : {"box.1", "box.2", "box.3", "box.4"}) plain[line].emplace_back(f, read_file(f));
    }
    ASSERT_FALSE(plain[" 0 0 0"] == plain[" 0 1 0"]);
    ASSERT_FALSE(plain[" 0 0 0"] == plain[" 0 0 1"]);
    const struct {
        const char* keys;
        const char* line;  // the .pot's switches line
        const char* clash;  // the configuration line named when refused
    } cases[] = {
        {"IQUAD=0\n", " 0 0 0", nullptr},
        {"IQUAD=0\nILOG=0\n", " 0 0 0", nullptr},
        {"IQUAD=0\nILOG=0\nIDIAG=0\n", " 0 0 0", nullptr},
        {"IQUAD=0\n", " 0 1 0", nullptr},
        {"IQUAD=0\nILOG=0\n", " 0 0 1", nullptr},
        {"IDIAG=1\n", " 0 0 1", nullptr},
        {"IQUAD=1\n", " 0 0 0", "line 4, keyword IQUAD: value \"1\""},
        {"IQUAD=0\nILOG=1\n", " 0 0 0", "line 5, keyword ILOG: value \"1\""},
        {"IQUAD=0\nILOG=0\nIDIAG=0\n", " 0 1 0", "line 5, keyword ILOG: value \"0\""},
        {"IQUAD=0\nILOG=0\nIDIAG=1\n", " 0 0 0", "line 6, keyword IDIAG: value \"1\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + "line" + c.line);
        clear();
        copy_example(base + c.keys);
        with_line(c.line);
        const int status = main_run();
        EXPECT_EQ(status, c.clash ? 1 : 0) << screen.str();
        if (status != (c.clash ? 1 : 0)) continue;
        if (!c.clash) {
            for (const auto& [f, text] : plain[c.line]) EXPECT_TRUE(read_file(f) == text) << f << " differs";
        } else {
            EXPECT_NE(screen.str().find("numbers where"), std::string::npos) << screen.str();
            EXPECT_NE(screen.str().find("Configuration file box.cfg, " + std::string(c.clash) + " not accepted"),
                      std::string::npos)
                << screen.str();
            EXPECT_FALSE(std::filesystem::exists("box.p2f"));
        }
    }
}

// A .p2f file cut at the end of a record in the middle of its period
// records (the copy of a run's file that stopped short) is refused by a
// FORCE-only run before it replaces any output: the report and numeric
// files of the earlier run stay as they were.
TEST_F(BoxRun, ForceOnlyRunRefusesAFileCutAtARecordEnd) {
    copy_example("ILOWHI=0\nIPOTEN=1\nIFORCE=1\n");
    ASSERT_EQ(main_run(), 0);
    std::vector<std::pair<std::string, std::string>> earlier;
    for (const char* f : OUTPUTS) earlier.emplace_back(f, read_file(f));
    // The records of the file, from their frames: each of the three
    // periods ends it with two, radiation and diffraction.  The cut keeps
    // the radiation record of the second period and drops what follows.
    const std::vector<std::uint32_t> lens = record_lengths("box.p2f");
    const std::string whole = read_file("box.p2f");
    ASSERT_EQ(lens.size(), 59u);
    const std::size_t keep = lens.size() - 3;
    std::size_t end = 0;
    for (std::size_t k = 0; k < keep; ++k) end += 8 + lens[k];
    write_file("box.p2f", whole.substr(0, end));
    write_file("box.cfg", "ILOWHI=0\nIPOTEN=0\nIFORCE=1\n");
    set_input("Y\n");
    EXPECT_EQ(main_run(), 1);
    EXPECT_NE(screen.str().find(" Error reading .P2F file: the file is not whole"), std::string::npos) << screen.str();
    for (const auto& [f, text] : earlier) EXPECT_TRUE(read_file(f) == text) << f << " replaced";
}

}  // namespace
}  // namespace zorva
