#include "main/runlog.hpp"

#include <gtest/gtest.h>

#include <string>

#include "common/channels.hpp"
#include "common/datetime.hpp"
#include "common/messages.hpp"
#include "tests/support/testdir.hpp"

namespace zorva {
namespace {

class RunLog : public test::TempDirTest {};

TEST_F(RunLog, StampLineAndSharedTexts) {
    ASSERT_EQ(chan::open(IULOG, "zorvalog.txt", chan::Status::Replace), 0);
    RUNSTAMP("ZORVALOG.TXT file from ZORVA run: ");
    RUNSTAMP("POTEN run completed: ");
    chan::close(IULOG);
    EXPECT_EQ(RUNDATE, "05-Mar-2024");
    EXPECT_EQ(RUNTIME, "09:07:03");
    EXPECT_EQ(read_file("zorvalog.txt"),
              "\nZORVALOG.TXT file from ZORVA run:  05-Mar-2024 09:07:03\n"
              "\nPOTEN run completed:  05-Mar-2024 09:07:03\n");
}

// A clean log (header and one completion message) holds 3 lines; one more
// line means warnings.  The flag is only ever raised.
TEST_F(RunLog, CountThreshold) {
    struct Case {
        int lines;
        int flag_in;
        int flag_out;
    };
    const Case cases[] = {{0, 0, 0}, {3, 0, 0}, {4, 0, 1}, {7, 0, 1}, {3, 1, 1}};
    for (const Case& c : cases) {
        std::string text;
        for (int i = 0; i < c.lines; ++i) text += "line\n";
        write_file("errorp.log", text);
        ASSERT_EQ(chan::open(IUERR, "errorp.log", chan::Status::Old), 0);
        int flag = c.flag_in;
        LOGCOUNT(flag);
        EXPECT_EQ(flag, c.flag_out) << c.lines << " lines";
        chan::close(IUERR);
    }
}

// After the count, a message lands after the log's last line, also when
// the count stopped at its limit.
TEST_F(RunLog, MessagesAppendAfterCount) {
    for (int lines : {3, 100001}) {
        std::string text = "header\n";
        for (int i = 1; i < lines; ++i) text += "l\n";
        write_file("errorf.log", text);
        ASSERT_EQ(chan::open(IUERR, "errorf.log", chan::Status::Old), 0);
        int flag = 0;
        LOGCOUNT(flag);
        EXPECT_EQ(flag, lines >= 4 ? 1 : 0);
        ERRMSG(" ZORVA run completed", 0);
        chan::close(IUERR);
        EXPECT_EQ(read_file("errorf.log"), text + "\n  ZORVA run completed\n") << lines << " lines";
    }
}

// A commit cut short is undone by the rule of the overwrite questions:
// an output that FNAMEXT names with two dots (the report run.out.pot of
// the run name run.alt.pot) is put back, while a name with the extension
// of an input, in any case, is left as it is and named.
TEST_F(RunLog, RecoveryTakesTheRuleOfTheQuestions) {
    for (const char* f : {"run.out.pot", "Box.GDF"}) {
        write_file(std::string(f) + ".zrvtmp101", std::string("earlier ") + f);
        write_file(f, std::string("new ") + f);
    }
    auto entry = [](const std::string& f) {
        return test::JournalEntry{f, f + ".zrvtmp", f + ".zrvtmp101", f, f + ".zrvtmp101"};
    };
    write_file("zorva.zrvtmpj", test::journal_text({entry("run.out.pot"), entry("Box.GDF")}));
    RECOVER();
    EXPECT_EQ(read_file("run.out.pot"), "earlier run.out.pot");
    EXPECT_EQ(read_file("run.out.pot.zrvtmp"), "new run.out.pot");
    EXPECT_EQ(read_file("Box.GDF"), "new Box.GDF");
    EXPECT_EQ(read_file("Box.GDF.zrvtmp101"), "earlier Box.GDF");
    EXPECT_NE(screen.str().find("  Box.GDF: left as it is: its output is an input by its extension (.GDF)"),
              std::string::npos)
        << screen.str();
}

// The names of the temporary files that a run left are read from the
// folder: each byte of a control character (C0, or C1 written in UTF-8) is
// shown as \xNN, never sent to the screen as it is.
TEST_F(RunLog, LeftFilesAreNamedWithoutTheirControlCharacters) {
    write_file("esc\x1b[2J.1.zrvtmp", "x");
    write_file("csi\xc2\x9b.2.zrvtmp101", "x");
    WARNSTALE();
    const std::string text = screen.str();
    EXPECT_NE(text.find(" WARNING: esc\\x1b[2J.1.zrvtmp is a temporary file"), std::string::npos) << text;
    EXPECT_NE(text.find(" WARNING: csi\\xc2\\x9b.2.zrvtmp101 is the earlier csi\\xc2\\x9b.2, kept aside"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find_first_of("\x1b\x9b"), std::string::npos) << text;
}

}  // namespace
}  // namespace zorva
