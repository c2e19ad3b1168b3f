// Test helpers: each test that touches files runs in a fresh temporary
// working directory, with the channel table and the clock reset.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace zorva::test {

// Creates and enters a fresh directory; leaves and removes it at the end.
// The keyboard reads from `keyboard`, the screen writes to `screen`, and the
// clock is fixed at 05-Mar-2024 09:07:03.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Write a text file in the working directory.
    static void write_file(const std::string& name, const std::string& text);
    // Whole content of a file ("" if missing).
    static std::string read_file(const std::string& name);
    static std::vector<std::string> read_lines(const std::string& name);
    // Runs the built program in the folder DIR without a console; its
    // screen output goes to DIR/screen.txt and to OUT.  Its exit status, or
    // -1 when it did not end normally.
    static int run_program(const std::filesystem::path& dir, std::string& out);
    // The same with the lines of KEYS as the console's answers (read from
    // DIR/keys.txt, removed after the run).
    static int run_program(const std::filesystem::path& dir, std::string& out, const std::string& keys);
    void set_input(const std::string& text);

    std::istringstream keyboard;
    std::ostringstream screen;
    std::filesystem::path dir, old_cwd;
};

// The journal of a commit of the outputs, as a run writes it: its head
// with the layout's number, one line for each entry ("entry", the output,
// its new file and the backup of its earlier file or "", each quoted with
// '%' and two hexadecimal digits for a blank, '"', '%' or a byte that is
// no printable ASCII character, then the device, inode, size and
// modification time (seconds, nanoseconds) of the new file and of the
// earlier one: MADE and EARLIER as they are on the disk now, all 0 for a
// file that is not there), and its end line with the number of entries.
struct JournalEntry {
    std::string target, temp, backup, made, earlier;
};
std::string journal_text(const std::vector<JournalEntry>& entries);

// Starts a process that holds an exclusive lock (flock) on the file NAME,
// as a run holds the journal of its commit, for HOLD or until it is
// killed; returns once the lock is taken, with that process's id, which
// the test reaps (waitpid).  -1, the test failed saying why, when the
// process could not be started or could not take the lock (it is then
// ended and reaped).  With RELEASED, the process writes that file at the
// end of HOLD, before its lock goes with it.
pid_t hold_lock(const std::string& name, std::chrono::milliseconds hold, const std::string& released = {});

// Path of a file below the source tree (examples, test data).
std::string source_path(const std::string& rel);

// How often TEXT stands in S (overlapping places counted).
int count_in(const std::string& s, const std::string& text);

// The input files of examples/<name>: fnames.zrv, the files it lists, and
// the body files that a global geometry file among them names.  Outputs of
// a run made in the example folder are not among them.
std::vector<std::string> example_inputs(const std::string& name);
// The geometry-model files among them: those that its geometry and
// control-surface files of kind 2 name.
std::vector<std::string> example_models(const std::string& name);
// Copies those input files into the folder `to` (default: the working
// directory), replacing files of the same name.
void copy_example(const std::string& name, const std::filesystem::path& to = ".");

// Runs the built program in the folder DIR without a console; its screen
// output goes to DIR/screen.txt and to OUT.  Its exit status, or -1 when it
// did not end normally.
int run_program_in(const std::filesystem::path& dir, std::string& out);

}  // namespace zorva::test
