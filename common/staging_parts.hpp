// What the files of the staged outputs (common/stag*.cpp) share: the file
// steps, the link walk and the held folders, the format of the run's notes
// and the kept list.  For those files only.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/staging.hpp"

namespace zorva::chan::parts {

// The link walk and the held folders (stagepaths.cpp).
bool read_link(const std::string& path, std::string& to);
std::string link_target(const std::string& name);
std::string through_foreign_link(const std::string& name);
// A folder held for the outputs: its device and inode, and a descriptor
// open on it (-1 when it could not be opened).
struct Held {
    dev_t dev = 0;
    ino_t ino = 0;
    int fd = -1;
};
bool held_there(const std::string& folder, const struct stat& sb);
// The descriptor of the folder held under the spelling FOLDER; -1 when
// none is held (or it could not be opened).
int held_fd(const std::string& folder);
// Every folder let go, its descriptor closed.
void forget_held();
std::string folder_changed(const std::string& folder, const std::string& which, bool reading = false);
std::string held_moved(const std::string& name, bool reading = false);
// A name that reaches the file LEAF of the folder open on DIR through that
// descriptor, whatever the folder's name leads to now; "" when the system
// gives no such name (no /proc).
std::string through_fd(int dir, const std::string& leaf);
// The place of the file LEAF of the folder open on DIR as the system knows
// that folder now (by its absolute name): UNKNOWN when the system gives no
// such name (no /proc), "" when the folder has been removed.
std::string place_of(int dir, const std::string& leaf, const std::string& unknown);

// The file steps (stagefiles.cpp).
// A file's place: the device and inode that lstat gives.
struct Id {
    dev_t dev = 0;
    ino_t ino = 0;
    auto operator<=>(const Id&) const = default;
};
bool id_of(const std::string& path, Id& id);
bool present(const std::string& path);
// A file's identity in a journal: its device and inode, and, so that a
// new file given the inode of one removed since is not taken for it, its
// size and its modification time to the nanosecond (a rename or a new
// hard link changes neither).  LOOSE: only the device and inode are known
// (a journal of the earlier layout).
struct FileId {
    unsigned long long dev = 0, ino = 0, size = 0;
    long long sec = 0, nsec = 0;
    bool operator==(const FileId&) const = default;
};
FileId file_id(const struct stat& sb);
bool present_at(int dir, const std::string& leaf);
bool is_at(int dir, const std::string& leaf, const FileId& id, bool loose = false);
bool lock(int fd, bool exclusive);
bool lock_waiting(int fd);
bool live(const std::string& path);
bool to_disk(int fd);
bool folder_to_disk(const std::string& folder);
bool rename_free_at(int dir, const std::string& from, const std::string& to);
bool rename_free(const std::string& from, const std::string& to);
std::string error_text(int err);

// The journal of a commit: a text file in the working folder under the
// first of the user's names for it that is free (own_names: JOURNAL, then
// JOURNAL.uUID and on), in place (written, synced and renamed from a
// private name) before the first rename, removed once the commit is whole
// or wholly undone.  Its first line is JOURNALHEAD, which carries the
// layout's number; then one line for each file: "entry", the name
// replaced, the temporary file of its new content and the backup of its
// earlier file ("" when there was none), each in quotes and escaped
// (quoted()), and the identity of the new file and of the earlier one
// (device, inode, size, modification time in seconds and nanoseconds; all
// 0 when none); its last line is JOURNALEND and the number of entries.  Whatever bytes the names hold, each entry
// is one line and no name can pass for the end.  A journal of the earlier
// layout (head line OLDHEAD, four lines an entry) is read only for the
// names it lists.
inline constexpr std::string_view JOURNAL = "zorva.zrvtmpj";
inline constexpr std::string_view JOURNALHEAD = "ZORVA commit journal 2";
inline constexpr std::string_view OLDHEAD = "ZORVA commit journal";
inline constexpr std::string_view JOURNALEND = "end";
// The list of files that hold the new results of a commit that could not
// be made (refused, or cut short and undone): a text file in the working
// folder, its first line KEPTHEAD, then for each file a line "in" with the
// device and inode of the folder the file was written in, and a line
// "kept", the name it was to replace and the file (by the names as given,
// never by where a folder renamed since is now), quoted as in the
// journal; its last line is KEPTEND and the number of files.  A list
// written before the "in" and end lines were added (its files known by
// their names alone), and one of the earlier layout (OLDKEPTHEAD, two
// lines for each file), are read as they are.  A run drops a file only
// when the name of its folder leads to the folder it was written in and
// the system says that holds no file of its name (not when the folder
// cannot be searched), and the list with the last; the lists are read
// and rewritten under a lock on the working folder, so that two runs never
// write over each other's entries; a file is known by its name and the
// folder it was written in, so a folder of its name made since keeps its
// own files apart; a list that
// cannot be read whole is kept as it is and named.  A file of the list's
// name that is not this user's own list (another user's, in a shared
// folder) leaves the list to a name of the user's own (own_names(KEPTLIST)).
inline constexpr std::string_view KEPTLIST = "zorva.zrvtmpk";
static_assert(JOURNAL.starts_with(NOTESMARK) && KEPTLIST.starts_with(NOTESMARK));
inline constexpr std::string_view KEPTHEAD = "ZORVA kept results 2";
inline constexpr std::string_view OLDKEPTHEAD = "ZORVA kept results";
inline constexpr std::string_view KEPTEND = "end";
// The largest journal or kept list the program writes (a longer one is
// not written: the commit is refused) and reads: a larger file of such a
// name is none of them.
inline constexpr off_t MAXNOTE = 16 * 1024 * 1024;
// How long a run waits for another run's commit under way to end.
inline constexpr auto LOCKWAIT = std::chrono::seconds(3);

// The run's notes (stagejournal.cpp).
struct Entry {
    std::string target, temp, backup;
    FileId made, earlier;  // the new file and the earlier one
    bool known = false;    // the identities were read
    bool loose = false;    // of them only the device and inode (the earlier layout)
    Id dir;                // the kept list: the folder its temporary file was written in
    bool dirknown = false; // (a list of the earlier layout does not give it)
};
Entry named(const std::string& target, const std::string& temp);
std::string quoted(std::string_view name);
bool unquoted(std::string_view token, std::string& name, bool* unsafe = nullptr);
int open_own(const std::string& path, std::string& why);
// PATH is a note of this user's own (open_own opens it).
bool own_note(const std::string& path);
std::vector<std::string> note_lines(int fd);
// How a journal was read: whole; not whole (empty, cut short, a line
// damaged or repeated, of the earlier layout), with the names it lists;
// or no journal at all (Foreign: its first line is no journal's).
enum class Read { Whole, Damaged, Foreign };
struct Journal {
    Read read = Read::Foreign;
    std::vector<Entry> entries;      // the entries that could be read
    std::vector<std::string> names;  // every name it lists (not whole: each line that may be one)
    std::string why;                 // not whole: why
    bool unread = false;             // a line of it could not be read (the names it lists may be more)
    bool unsafe = false;             // a name of it holds a NUL or an escaped '/'
    bool lost = false;               // its end line does not count the entries it holds: one may be lost
};
Journal read_journal(const std::string& path);
std::string place_note(std::string_view base, const std::vector<std::string>& names, const std::string& text,
                       bool replace, std::string& why, int* fd = nullptr);
std::vector<std::string> own_names(std::string_view base);
std::string write_journal(const std::vector<Entry>& entries, int& fd, std::string& why);
std::vector<std::string> journals(bool priv = false);
std::string held_journal();
// Why no commit's journal can take a name in the working folder now, when
// files of other users hold some of its names (own_names) and this user's
// own files the rest: the reason, naming those users; "" when a name is
// free, or when only this user's files take them (the commit then says
// why, and the user may remove them).
std::string journal_names_taken();

// The kept list and the classes of the files left (stagekept.cpp).
extern std::set<Id> kept_here;
// What a file name carries after its last ".zrvtmp": the staged file
// (nothing, or 2 to 99), a backup (101 to 199), other digits, or nothing
// of the kind (None).  BASE: the name before the mark.
enum class Mark { None, Temp, Backup, Other };
Mark mark_of(std::string_view file, std::string_view* base = nullptr);
std::vector<Entry> read_kept();
std::string write_kept(const std::vector<Entry>& entries);
std::string note_kept(const std::vector<Entry>& entries);
// The kept lists at a run's start: each of this user's rewritten without
// the files gone, one that cannot be read whole kept and named.  The
// lines that tell what was found.
std::vector<std::string> review_kept();
// Makes the file open on FD read-only (no write for its owner, the group or
// others): new results that no kept list could name, so that no later run
// shows them to be leftovers, whatever list it could write by then.
void keep_unlisted(int fd);
inline constexpr std::string_view UNLISTED =
    "the new files are made read-only, so that no later run calls them leftovers that may be deleted";

}  // namespace zorva::chan::parts
