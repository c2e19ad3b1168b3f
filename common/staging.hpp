// Staged outputs: files written under temporary names beside the files of
// an earlier run and put in their place all at once (a commit), the
// journal that lets the next run undo a commit cut short, the list of new
// results kept under temporary names, and the checks of what an output
// may replace.  Declared with the channel table (channels.hpp includes
// this header).
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zorva::chan {

// The mark of every file a commit makes beside an output: NAME.zrvtmp (the
// staged file; NAME.zrvtmp2 and on when that is taken) and NAME.zrvtmp101
// and on (the backup of the earlier file).
inline constexpr std::string_view TMPMARK = ".zrvtmp";
// The beginning of the names of the run's notes on its outputs in the
// working folder (the commit journal, the kept list and their work files).
inline constexpr std::string_view NOTESMARK = "zorva.zrvtmp";
// The staged file K (1 to 99) of TARGET: TARGET.zrvtmp, TARGET.zrvtmp2, ...
std::string temp_name(std::string_view target, int k = 1);
// The backup K (1 to 99) of TARGET's earlier file: TARGET.zrvtmp101, ...
std::string backup_name(std::string_view target, int k);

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
// without a Staging, and so is a name through a symbolic link of another
// user, or one whose folder is no longer the folder held for it (see
// unreplaceable).  The folder of each staged file is held open: the commit
// puts the file in place only while the name of that folder still leads to
// it and the temporary name still holds the file written there, and each
// of its steps (the backup, the renames, their undoing, the removal of the
// backups) goes through the folder's descriptor, never through its name
// again.  One Staging at a time.
class Staging {
public:
    Staging();
    ~Staging();
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    // Puts every file staged so far in the place of its earlier file (the
    // units open on them stay open), all or none: 0, or 1 with the name that
    // could not be replaced in FAILED, the reason in why(), and the files
    // that hold the new results in KEPT (their temporary names; the earlier
    // files are then all as they were, and the Staging no longer removes
    // those files; when no kept list could name them, they are made
    // read-only and why() says so).
    //
    // The new files are on the disk before the first rename.  A journal in
    // the working folder (zorva.zrvtmpj, or while that name is taken a name
    // of the user's own, zorva.zrvtmpj.uUID and on; mode 0600, held locked
    // while the commit lasts) lists every file, its temporary file, the backup of its
    // earlier file and the identity (device, inode, size and modification
    // time) of both, from before the first rename until the commit is
    // whole or wholly undone: recover_commits() puts back the earlier files
    // of a commit that a run did not finish.  A commit whose journal cannot
    // be written is not made (FAILED is then the first name, why() says
    // so), nor one while another run of this user's holds a journal in the
    // working folder.
    // A commit that fails while a signal waits for its end keeps no new
    // file.  KEPT names each new file by the name the run gave it (in a
    // folder whose name leads elsewhere since, followed by where that
    // folder is now), and leaves out one that is no longer under its
    // temporary name; the kept list names them so, with the identity of
    // their folder.
    int commit(std::string& failed, std::vector<std::string>& kept);
    // The names, of the last commit, whose earlier file had another hard
    // link: that link keeps the earlier content.
    const std::vector<std::string>& linked() const { return linked_; }
    // Why the last commit was refused ("" when it was made).
    const std::string& why() const { return why_; }
    // False when the last commit, refused after its first rename, could
    // not put every earlier file back (its journal is then kept, and the
    // next run puts them back).
    bool restored() const { return restored_; }

private:
    std::vector<std::string> linked_;
    std::string why_;
    bool restored_ = true;
};

// Puts back the earlier outputs of every commit that a run left unfinished
// in the working folder (its journal found and no live run holding it; a
// run holding one is waited for a few seconds, and while it holds it
// unreplaceable() refuses every output): each earlier file from its
// backup, each new file under its temporary name (listed as kept, or,
// when no list can be written, made read-only), never renamed over a
// file.  The lines that say what was done, for the run's messages (none
// when there was nothing to do).
//
// Only this user's own journals are read: a plain file of this user that
// neither the group nor others may write, with no other hard link, of a
// journal's size.  Any other file of a journal's name is left alone and
// named (and, whoever holds it locked, is no run of the user's).  An entry is undone only when its files are those its commit
// made (by device, inode, size and modification time), under the names a
// commit gives them, and its output is a file below the working folder,
// reached through real folders (no symbolic link, each folder checked as
// it is opened), that NOT_OUTPUT does not refuse (it gives the reason why
// a name is no output: an input, a log, no name of the run's outputs);
// any other entry is left as it is, named with the reason, and so is the
// journal.  A journal that cannot be read whole (cut short, damaged, a
// line repeated, emptied, of the earlier layout, a name holding a NUL or
// an escaped '/', an end line that does not count its entries) is kept
// and named, with the names it lists and whether one of them is in the
// middle of a commit.
std::vector<std::string> recover_commits(const std::function<std::string(const std::string&)>& not_output);
std::vector<std::string> recover_commits();

// The folder of the file name PATH ("." for a name without one).
std::string folder_of(const std::string& path);

// The user name and number of the user UID, for the messages that name
// the owner of a file: "nobody, uid 65534" ("uid 65534" alone when the
// system knows no name for it).
std::string user_name(uid_t uid);

// The first symbolic link of another user than this one that the name
// NAME leads through, as the system follows it, folder by folder and
// through every link (the links that a link leads through too), spelled
// as it is reached, with its owner in OWNER; "" when there is none.  In
// the folder part a link of the superuser is taken, as the system's own
// links (/var/run) are.
std::string foreign_link(const std::string& name, uid_t& owner);

// Holds the folder of the output NAME, whose name is accepted now (the
// file's own name alone: the working folder, which nothing renames): its
// device and inode, by the spelling of its folder part.  From then on, an
// output whose folder part is spelled so (NAME, and the files named after
// it) is staged and put in place only while that folder part still leads
// to that folder; else unreplaceable() says why.  The folder is held open:
// every later open of such a name (to stage it, to write, add to or read
// the file) reaches the file through that folder's descriptor.  The first
// hold of a folder stands until reset().
void hold_folder(std::string_view name);

// Why the file NAME, whose folder is held (hold_folder), is not read: its
// folder part no longer leads to the folder held for it; "" when it does,
// or when none is held.
std::string unreadable(std::string_view name);

// Where the file NAME, whose folder is held (hold_folder), is now: NAME
// while its folder part leads to the folder held for it (or none is held);
// else the file's own name in that folder as the system knows the folder
// now (by its absolute name; "" when that is not known, or the folder has
// been removed).
std::string held_place(std::string_view name);

// Why NAME cannot take a new file in the place of an earlier one: "" when
// it can, else the reason ("it is a directory", "it is marked immutable or
// append-only", "this user may not write it", "this user may not write its
// folder", that its folder is marked append-only or immutable, or, in a
// sticky folder, that it belongs to another user, or that its folder is no
// longer the one held for it, or that files of other users take every
// name of the commit's journal in the working folder).  A name that leads through a symbolic link
// of another user is refused (foreign_link); a link of this user's own is
// judged by the file it leads to and that file's folder, where the new
// file would be put.
std::string unreplaceable(std::string_view name);

// The files of the FOLDERS, and of the folders of the files the kept list
// names, whose names end in ".zrvtmp" or ".zrvtmp" and a number: temporary
// files of a run that did not finish, sorted by name in each folder
// ("folder/name" outside the working folder "."), then the files of the
// kept list whose folder cannot be looked at now, or is no longer under
// its name, by the names the list gives them.  Only plain files that are
// leftovers: not those that a live run holds (its staged files, those of a
// commit under way), nor those this run has said hold new results (known
// by file identity, however their folder is spelled).
std::vector<std::string> stale_temporaries(const std::vector<std::string>& folders = {"."});

// 1 when FILE is the backup of an earlier output a commit makes
// (NAME.zrvtmp101 and on), with that output's NAME; else 0.
int backup_of(std::string_view file, std::string& name);

// 1 when the temporary file FILE of this user's (no backup, no file a kept
// list names) is shown to hold nothing that is not elsewhere, and may be deleted: it holds
// the same bytes as the file it would have replaced, a plain file there
// under its own name (given in SAME); else 0.  No other temporary file is
// ever called one that may be deleted, whatever the lists and journals
// left say or fail to say.
int leftover(std::string_view file, std::string* same = nullptr);

// While one lives, the kept lists that kept_of, leftover and
// stale_temporaries look at are read once (a run's warning of the files
// left looks at each file in turn).
class KeptReading {
public:
    KeptReading();
    ~KeptReading();
    KeptReading(const KeptReading&) = delete;
    KeptReading& operator=(const KeptReading&) = delete;
};

// 1 when FILE holds the new results of a commit that could not be made (a
// refused commit, or one cut short and put back), with the NAME it was to
// replace; else 0.  The working folder keeps the list of such files
// (zorva.zrvtmpk, read and written as the journal is; under a name of the
// user's own, zorva.zrvtmpk.uUID, while that name is another's) until the
// folder of each, under the name the run gave it, holds it no longer;
// FILE is known by its folder and its own name, however it is spelled.
// A file that the list of the folder it is in, or of one above it, names
// (another project's, reached through a link) is one too.  A name that the
// list gives to a file whose folder cannot be looked at now, or whose
// folder's name leads to another folder since, is one too, and WHERE (when
// given) says so ("; its folder res cannot be opened now"; else "").
int kept_of(std::string_view file, std::string& name, std::string* where = nullptr);

// Removes the temporary files of the open Staging, each while its name
// still holds the file the run made, for a handler of a signal that ends
// the run: async-signal-safe (fstatat and unlinkat only).  False, and
// nothing removed, while commit() is putting the files in place or
// open_scratch() has a named file: the signal is then raised again once the
// files are all new or all old, or the name is removed.
bool remove_staged_files(int sig) noexcept;

}  // namespace zorva::chan
