/*
 * Runs each fixture test in a fresh temporary directory with the channel table and clock replaced,
 * and provides helpers that copy an example's inputs and run the built program on them through the
 * shell. example_inputs gathers input names from fnames.zrv and the geometry files it reaches;
 * copy_example and example_models build on that list. run_program_in and both run_program forms
 * share run_from, which sends the program's console to DIR/screen.txt, read back afterwards.
 * journal_text and hold_lock let a test stage a commit journal and a competing lock holder as a
 * run would meet them.
 */
#include "tests/support/testdir.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ctime>
#include <random>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/channels.hpp"
#include "common/clock.hpp"

namespace zorva::test {

void TempDirTest::SetUp() {
    // Called again within a test: the earlier folder goes first.
    if (dir.empty()) {
        // old_cwd is captured only on the first call, so a repeated SetUp still returns to the
        // directory the test began in.
        old_cwd = std::filesystem::current_path();
    } else {
        std::filesystem::current_path(old_cwd);
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing.
        std::filesystem::remove_all(dir, ec);
    }
    std::random_device rd;
    // Two random_device draws make a name that is unlikely to collide with another test's folder.
    dir = std::filesystem::temp_directory_path() / ("zorvatest_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    // Earlier channel state is cleared before the test streams are plugged in, so nothing leaks
    // between tests.
    chan::reset();
    chan::set_keyboard(&keyboard);
    chan::set_screen(&screen);
    clock::set_source([] { return clock::DateTime{2024, 3, 5, 9, 7, 3}; });
}

void TempDirTest::TearDown() {
    chan::reset();
    // An empty function clears the fixed clock source set in SetUp.
    clock::set_source({});
    std::filesystem::current_path(old_cwd);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    // Clearing dir lets a later SetUp take the first-call branch again.
    dir.clear();
}

void TempDirTest::write_file(const std::string& name, const std::string& text) {
    std::ofstream f(name, std::ios::binary);
    f << text;
}

std::string TempDirTest::read_file(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::vector<std::string> TempDirTest::read_lines(const std::string& name) {
    std::ifstream f(name);
    std::vector<std::string> out;
    std::string line;
    while (std::getline(f, line)) out.push_back(line);
    return out;
}

void TempDirTest::set_input(const std::string& text) {
    keyboard.clear();
    // clear drops eof and fail flags left by earlier reads, which str alone would keep.
    keyboard.str(text);
}

std::string source_path(const std::string& rel) { return std::string(ZORVA_SOURCE_DIR_STR) + "/" + rel; }

int count_in(const std::string& s, const std::string& text) {
    int n = 0;
    // The search restarts one character past each match, so "aa" stands twice in "aaa".
    for (std::size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
    return n;
}

namespace {

std::string first_word(const std::string& line) {
    std::istringstream ss(line);
    std::string w;
    ss >> w;
    return w;
}

// The geometry-model file that a geometry or control-surface file of kind 2
// (the second number of its fourth line) names on its sixth line; "" for
// any other file.
std::string model_named(const std::filesystem::path& file) {
    const std::string ext = file.extension().string();
    // Only geometry (.gdf) and control-surface (.csf) files can name a model.
    if (ext != ".gdf" && ext != ".csf") return "";
    std::ifstream in(file);
    std::vector<std::string> lines;
    std::string line;
    while (lines.size() < 6 && std::getline(in, line)) lines.push_back(line);
    // A file shorter than six lines names none.
    if (lines.size() < 6) return "";
    std::istringstream head(lines[3]);
    std::string count, kind;
    head >> count >> kind;
    // kind is the second word of the fourth line; the model name is the first word of the sixth.
    return kind == "2" ? first_word(lines[5]) : "";
}

}  // namespace

std::vector<std::string> example_inputs(const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path src = source_path("examples/" + name);
    // fnames.zrv sits at index 0, so the loops below start at 1 to skip it.
    std::vector<std::string> files{"fnames.zrv"};
    auto add = [&](const std::string& f) {
        // add ignores empty names and duplicates, and keeps only files that exist in the example
        // folder.
        if (!f.empty() && std::find(files.begin(), files.end(), f) == files.end() && fs::is_regular_file(src / f))
            files.push_back(f);
    };
    std::ifstream list(src / "fnames.zrv");
    std::string line;
    while (std::getline(list, line)) add(first_word(line));
    // A global geometry file names the geometry files of its bodies, one to
    // a line.
    for (std::size_t i = 1; i < files.size(); ++i) {
        // files.size() is re-read each turn, so a body .gdf added here is itself scanned for
        // further names.
        if (!files[i].ends_with(".gdf")) continue;
        std::ifstream gdf(src / files[i]);
        while (std::getline(gdf, line)) {
            const std::string w = first_word(line);
            if (w.ends_with(".gdf")) add(w);
        }
    }
    // Companion inputs of a geometry file share its base name: spline
    // control, extra modes, body points, control surface and its splines.
    const std::size_t n = files.size();
    // n is fixed beforehand, so only geometry files already listed get companions, and names added
    // here are not scanned again.
    for (std::size_t i = 1; i < n; ++i) {
        if (!files[i].ends_with(".gdf")) continue;
        // "hull.gdf" gives the base "hull", so "hull.spl", "hull.mod" and the rest are tried.
        const std::string base = files[i].substr(0, files[i].size() - 4);
        for (const char* ext : {".spl", ".mod", ".bpi", ".csf", ".csp"}) add(base + ext);
    }
    // m is fixed, so models named by files added in this loop are not followed.
    for (std::size_t i = 1, m = files.size(); i < m; ++i) add(model_named(src / files[i]));
    return files;
}

std::vector<std::string> example_models(const std::string& name) {
    const std::filesystem::path src = source_path("examples/" + name);
    std::vector<std::string> models;
    for (const auto& f : example_inputs(name))
        if (const std::string m = model_named(src / f); !m.empty()) models.push_back(m);
    return models;
}

void copy_example(const std::string& name, const std::filesystem::path& to) {
    for (const auto& f : example_inputs(name))
        std::filesystem::copy_file(source_path("examples/" + name + "/" + f), to / f,
                                   std::filesystem::copy_options::overwrite_existing);
}

namespace {
// The program's exit status, or -1, with the keyboard read from INPUT.
int run_from(const std::filesystem::path& dir, const std::string& input) {
    // The program runs in DIR through the shell, with stdout and stderr both sent to screen.txt;
    // INPUT is resolved after the cd, so "keys.txt" is found in DIR.
    const std::string cmd =
        "cd '" + dir.string() + "' && '" + ZORVA_BINARY_DIR_STR + "/zorva' < " + input + " > screen.txt 2>&1";
    const int st = std::system(cmd.c_str());
    // A run ended by a signal, or one the shell could not start normally, gives -1.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}
}  // namespace

int TempDirTest::run_program(const std::filesystem::path& dir, std::string& out) { return run_program_in(dir, out); }

int run_program_in(const std::filesystem::path& dir, std::string& out) {
    // Reading from /dev/null gives every prompt an immediate end of file.
    const int st = run_from(dir, "/dev/null");
    std::ifstream f(dir / "screen.txt", std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    out = ss.str();
    return st;
}

int TempDirTest::run_program(const std::filesystem::path& dir, std::string& out, const std::string& keys) {
    write_file((dir / "keys.txt").string(), keys);
    const int st = run_from(dir, "keys.txt");
    std::filesystem::remove(dir / "keys.txt");
    out = read_file((dir / "screen.txt").string());
    return st;
}

std::string journal_text(const std::vector<JournalEntry>& entries) {
    auto id = [](const std::string& f) {
        struct stat sb;
        // An empty or missing name gives five zeros, as the journal expects for an absent file.
        if (f.empty() || ::lstat(f.c_str(), &sb) != 0) return std::string("0 0 0 0 0");
        return std::to_string(sb.st_dev) + " " + std::to_string(sb.st_ino) + " " + std::to_string(sb.st_size) + " " +
               std::to_string(sb.st_mtim.tv_sec) + " " + std::to_string(sb.st_mtim.tv_nsec);
    };
    auto quote = [](const std::string& name) {
        std::string q = "\"";
        char hex[4];
        for (const unsigned char c : name) {
            // Example: "a b" becomes "a%20b", and a '%' becomes "%25".
            if (c <= ' ' || c >= 0x7f || c == '"' || c == '%') {
                std::snprintf(hex, sizeof hex, "%%%02X", c);
                q += hex;
            } else {
                q += static_cast<char>(c);
            }
        }
        return q + "\"";
    };
    std::string t = "ZORVA commit journal 2\n";
    for (const JournalEntry& e : entries)
        t += "entry " + quote(e.target) + " " + quote(e.temp) + " " + quote(e.backup) + " " + id(e.made) + " " +
             id(e.earlier) + "\n";
    // The end line carries the entry count.
    return t + "end " + std::to_string(entries.size()) + "\n";
}

pid_t hold_lock(const std::string& name, std::chrono::milliseconds hold, const std::string& released) {
    int ready[2];
    if (::pipe(ready) != 0) {
        ADD_FAILURE() << "no pipe to hear from the process that is to lock " << name;
        return -1;
    }
    const pid_t holder = ::fork();
    if (holder == 0) {
        const int fd = ::open(name.c_str(), O_RDONLY);
        // The child reports 'y' only once it holds the lock, or 'n' when the open or the flock
        // failed.
        const char c = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
        if (::write(ready[1], &c, 1) != 1) ::_exit(1);
        // The hold is split into seconds and nanoseconds: 1500 ms gives 1 s and 500000000 ns.
        struct timespec left{static_cast<time_t>(hold.count() / 1000), static_cast<long>(hold.count() % 1000) * 1000000};
        // nanosleep leaves the remaining time in left, so a signal only resumes the wait.
        while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
        }
        if (!released.empty()) {
            // The file is written while the lock is still held; the lock goes when _exit closes
            // fd.
            const int r = ::open(released.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (r < 0) ::_exit(1);
            ::close(r);
        }
        ::_exit(0);
    }
    // The write end is closed here, so that a process that ends without a
    // word is heard as an end of file rather than waited for.
    ::close(ready[1]);
    char c = 0;
    // The read blocks until the child writes its byte or ends.
    const bool heard = holder > 0 && ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    if (holder < 0) {
        ADD_FAILURE() << "no process could be started to lock " << name;
        return -1;
    }
    // A child that could not lock is killed and reaped so that no process is left behind.
    if (!heard || c != 'y') {
        ADD_FAILURE() << "the process started to lock " << name << " could not take the lock";
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
        return -1;
    }
    return holder;
}

}  // namespace zorva::test
