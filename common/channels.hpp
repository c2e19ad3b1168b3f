// The channel table: the program's numbered units.
//
// Every file the program reads or writes is reached through a unit number,
// as the routines of the program name them (1 error log, 4 run log, 5
// keyboard, 6 screen, 8 configuration, 11 list file and report, 13 .p2f,
// 21..44 scratch, ...).  Units 5 and 6 are bound to streams that tests may
// replace (set_keyboard / set_screen); every other unit is a file.
//
// Text units read and write records (lines).  Unformatted units hold
// sequential records framed by a 4-byte little-endian length before and
// after each record (see unformatted.hpp for typed access).
//
// Status values: 0 success, -1 end of file (reads only), 1 failure.  The
// table writes no messages: the caller reports through ERRMSG.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace zorva::chan {

enum class Status {
    Replace,  // create or truncate
    Old,      // must exist
    Unknown,  // open existing, else create
    Append,   // open existing for appending, else create
};
enum class Form { Formatted, Unformatted };

inline constexpr int KEYBOARD = 5;
inline constexpr int SCREEN = 6;
inline constexpr int MAXUNIT = 99;

// Open NAME on UNIT (a unit already open is closed first, keeping its file).
// NAME is used as written: trailing blanks are dropped, case is kept.
int open(int unit, std::string_view name, Status st, Form form = Form::Formatted);

// Open an unnamed scratch file on UNIT, in the scratch directory
// (set_scratch_path, else the working directory).  The file is removed when
// the unit is closed, at reset(), and at program exit.  Its name is removed
// as soon as it is opened; a signal that ends the run meanwhile waits for
// that (see remove_staged_files), so that none is left behind.
int open_scratch(int unit, Form form = Form::Formatted);

// Directory for scratch files (SCRATCH_PATH); empty means the working directory.
void set_scratch_path(std::string_view path);
const std::string& scratch_path();

bool is_open(int unit);
bool exists(std::string_view name);   // file existence query
const std::string& name(int unit);    // file name of an open unit ("" if none)

int rewind(int unit);
// Step back over the text record read last, so that the next read takes it
// again (once; 1 when no record was read since the last positioning).
int backspace(int unit);
// Close UNIT; with del = true the file is removed.  Scratch files are always
// removed.  Closing a unit that is not open does nothing.
void close(int unit, bool del = false);

// Text records.  A record longer than text::MAXLINE characters is no
// record of any input file (an endless or binary file): the read stops
// there with status 1, and line_too_long tells that this was the cause.
int read_line(int unit, std::string& line);   // 0, -1 at end of file, 1 on error
bool line_too_long(int unit);                  // the last read_line on UNIT met a record beyond text::MAXLINE
long lines_read(int unit);                     // text records read since the open or rewind, net of backspaces
int write_line(int unit, std::string_view s);  // the record and its line end
int write_text(int unit, std::string_view s);  // no line end: a prompt leaves the cursor on the line
int flush(int unit);

// Unformatted records.
int write_record(int unit, const void* p, std::size_t n);
int write_record(int unit, const std::vector<char>& buf);
// Reads the next record whole into buf; -1 at a clean end of file, 1 when the
// framing is broken or the file ends inside a record.
int read_record(int unit, std::vector<char>& buf);
// The same into the caller's memory: the first CAP bytes of the record into
// DST (the rest is passed over) and its whole length into LEN.
int read_record(int unit, void* dst, std::size_t cap, std::size_t& len);
// Skip one record (read and discard).
int skip_record(int unit);

// Rebind the keyboard and the screen (nullptr restores std::cin / std::cout).
void set_keyboard(std::istream* in);
void set_screen(std::ostream* out);

// Close every unit (removing scratch files and files of an open Staging),
// forget the files a commit kept, and restore the keyboard and screen.
void reset();

// Outputs that replace the files of an earlier run only once they are
// written.  While a Staging lives, a file that open() creates with
// Status::Replace is written under a temporary name beside it (NAME
// followed by ".zrvtmp", or ".zrvtmp2" and on when that name is taken),
// and every later open, exists and close of NAME reaches that file while
// name() still gives NAME.  A NAME that is a symbolic link stays one: the
// file is staged beside the file the link leads to, and replaces that.
// The run holds a lock on each staged file while it lives, which tells
// other runs that the file is no leftover.  commit() renames the files to
// their own names, replacing the earlier ones; the files of a Staging that
// ends without commit are removed, and the earlier files stay as they
// were.  A name that is a directory is refused at the open, as it was
// without a Staging.  One Staging at a time.
class Staging {
public:
    Staging();
    ~Staging();
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    // Puts every file staged so far in the place of its earlier file (the
    // units open on them stay open), all or none: 0, or 1 with the name that
    // could not be replaced in FAILED and the files that hold the new
    // results in KEPT (their temporary names; the earlier files are then
    // all as they were, and the Staging no longer removes those files).
    //
    // The new files are on the disk before the first rename.  A journal in
    // the working folder (zorva.zrvtmpj) lists every file, its temporary
    // file and the backup of its earlier file from before the first rename
    // until the commit is whole or wholly undone: recover_commits() puts
    // back the earlier files of a commit that a run did not finish.  A
    // commit that fails while a signal waits for its end keeps no new file.
    int commit(std::string& failed, std::vector<std::string>& kept);
    // The names, of the last commit, whose earlier file had another hard
    // link: that link keeps the earlier content.
    const std::vector<std::string>& linked() const { return linked_; }

private:
    std::vector<std::string> linked_;
};

// Puts back the earlier outputs of every commit that a run left unfinished
// in the working folder (its journal found and no live run holding it):
// each earlier file from its backup, each new file under its temporary
// name.  The lines that say what was done, for the run's messages (none
// when there was nothing to do).
std::vector<std::string> recover_commits();

// The folder of the file name PATH ("." for a name without one).
std::string folder_of(const std::string& path);

// Why NAME cannot take a new file in the place of an earlier one: "" when
// it can, else the reason ("it is a directory", "it is marked immutable or
// append-only", "this user may not write it", "this user may not write its
// folder", or, in a sticky folder, that it belongs to another user).  A
// symbolic link is judged by the file it leads to and that file's folder,
// where the new file would be put.
std::string unreplaceable(std::string_view name);

// The files of the FOLDERS whose names end in ".zrvtmp" or ".zrvtmp" and a
// number: temporary files of a run that did not finish, sorted by name in
// each folder ("folder/name" outside the working folder ".").  Only plain
// files that are leftovers: not those that a live run holds (its staged
// files, those of a commit under way), nor those this run has said hold
// new results.
std::vector<std::string> stale_temporaries(const std::vector<std::string>& folders = {"."});

// 1 when FILE is the backup of an earlier output a commit makes
// (NAME.zrvtmp101 and on), with that output's NAME; else 0.
int backup_of(std::string_view file, std::string& name);

// 1 when FILE holds the new results of a commit that could not be made (a
// refused commit, or one cut short and put back), with the NAME it was to
// replace; else 0.  The working folder keeps the list of such files
// (zorva.zrvtmpk) while any of them is there.
int kept_of(std::string_view file, std::string& name);

// Removes the temporary files of the open Staging, for a handler of a
// signal that ends the run: async-signal-safe (unlink only).  False, and
// nothing removed, while commit() is putting the files in place or
// open_scratch() has a named file: the signal is then raised again once the
// files are all new or all old, or the name is removed.
bool remove_staged_files(int sig) noexcept;

}  // namespace zorva::chan
