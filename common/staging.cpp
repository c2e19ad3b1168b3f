// The staged files of the open Staging: their making beside the files they
// replace, the signal slots that let a handler remove them, and the commit
// that puts them in place all at once.
#include "common/staging_parts.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <set>

#include "common/staging_detail.hpp"

namespace zorva::chan {

using namespace parts;

std::string temp_name(std::string_view target, int k) {
    return std::string(target) + std::string(TMPMARK) + (k > 1 ? std::to_string(k) : std::string());
}
std::string backup_name(std::string_view target, int k) {
    return std::string(target) + std::string(TMPMARK) + std::to_string(100 + k);
}

namespace {

// The open Staging, and the files it has staged: the name, the file the
// commit replaces (the name, or where a symbolic link of that name leads),
// the temporary file written for it beside that file, and a descriptor of
// the temporary file that holds a lock on it while the run lives (other
// runs then know it for a live file, not a leftover).  The folder of the
// temporary file is held open from its making: the commit puts the file in
// place only while the folder's name still leads there and the temporary
// name still holds the file the run wrote.
bool staging = false;
struct Staged {
    std::string name, target, temp;
    int lock = -1;
    bool linked = false;  // the earlier file has another hard link
    int dir = -1;         // the folder of the temporary file
    std::string leaf;     // the temporary file's own name in it
    std::string tleaf;    // the own name in it of the file the commit replaces
    dev_t dirdev = 0, tempdev = 0;
    ino_t dirino = 0, tempino = 0;
};
std::vector<Staged> staged;
// The staged files of the moment as C strings, for a signal handler that
// removes them from the folders they were made in (open on DIR, the file's
// own name from LEAF on) while the name still holds the file the run made
// (DEV, INO): a slot is filled while it is marked unused and
// marked used after, so that a handler, in whichever thread, reads only
// whole names.  Only the program's main thread changes the table.
constexpr int NSLOT = 128;
constexpr std::size_t SLOTLEN = 1024;
struct Slot {
    std::atomic<bool> used{false};
    int dir = AT_FDCWD;
    std::size_t leaf = 0;
    dev_t dev = 0;
    ino_t ino = 0;
    char path[SLOTLEN] = {};
};
Slot slots[NSLOT];
// Set while commit() puts the files in place; a signal met then is kept in
// `deferred` and raised again at the end of the commit.
std::atomic<bool> committing{false};
std::atomic<int> deferred{0};
// Set from the creation of a scratch file to the removal of its name, and
// from the creation of a staged file to its entry in the slots: a signal
// met then is kept in `deferred` too and raised again once the name is gone
// or tracked, so that the handler leaves no such file however the run ends.
std::atomic<bool> naming{false};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// Raises again the signal kept while a step could not be cut short.
void raise_deferred() {
    if (const int sig = deferred.exchange(0); sig != 0) std::raise(sig);
}

// A name too long for a slot, or more files than slots, goes untracked: the
// next run names what a signal left.
void track(const std::string& path, int dir, const struct stat& sb) {
    if (path.size() >= SLOTLEN) return;
    for (Slot& s : slots)
        if (!s.used.load(std::memory_order_acquire)) {
            s.dev = sb.st_dev;
            s.ino = sb.st_ino;
            std::memcpy(s.path, path.c_str(), path.size() + 1);
            s.dir = dir;
            s.leaf = path.find_last_of('/') + 1;
            s.used.store(true, std::memory_order_release);
            return;
        }
}
void untrack(const std::string& path) {
    for (Slot& s : slots)
        if (s.used.load(std::memory_order_acquire) && path == s.path) {
            s.used.store(false, std::memory_order_release);
            return;
        }
}

// The open Staging's file of NAME.
const Staged* staged_for(const std::string& name) {
    for (const Staged& s : staged)
        if (s.name == name) return &s;
    return nullptr;
}

// The name of the folder of S still leads to the folder its new file was
// written in.
bool folder_still(const Staged& s) {
    struct stat sb;
    return ::stat(folder_of(s.temp).c_str(), &sb) == 0 && sb.st_dev == s.dirdev && sb.st_ino == s.dirino;
}

// The temporary file of S is still under its name in its folder.
bool still_there(const Staged& s) {
    struct stat sb;
    return s.dir >= 0 && ::fstatat(s.dir, s.leaf.c_str(), &sb, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(sb.st_mode) &&
           sb.st_dev == s.tempdev && sb.st_ino == s.tempino;
}

// Why the staged file S may not be put in place now: the name of its
// folder no longer leads to the folder it was written in, or its temporary
// name no longer holds the file the run wrote there; "" when it may.
std::string moved(const Staged& s) {
    if (!folder_still(s)) return folder_changed(folder_of(s.temp), "the folder its new file was written in");
    if (!still_there(s))
        return "its new file " + s.temp +
               " is no longer the file this run wrote (another file has taken its name, or it has been moved)";
    return {};
}

// Where the folder of the new file of S is now, when the name of its
// folder leads elsewhere (the folder renamed or replaced since), for the
// messages: " (the folder that was F when its name was accepted; it is
// now PLACE)", PLACE as the system knows it now; "" when the name still
// leads to it.
std::string kept_now(const Staged& s) {
    if (folder_still(s)) return {};
    const std::string was = " (the folder that was " + folder_of(s.temp) + " when its name was accepted";
    const std::string now = place_of(s.dir, s.leaf, "");
    return was + (now.empty() ? "; it has been renamed or replaced since)" : "; it is now " + folder_of(now) + ")");
}
// The file's own name of PATH: its part after the last "/".
std::string leaf_of(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// A new empty file beside the target of S for its staged content, made in
// the folder open on S.dir (the target's), locked on S.lock, its device and
// inode in S; "" when none can be made (a folder that is not writable).
std::string new_temp(Staged& s) {
    std::string made;
    naming.store(true);
    for (int k = 1; k < 100; ++k) {
        std::string cand = temp_name(s.target, k);
        const std::string leaf = leaf_of(cand);
        const int fd = ::openat(s.dir, leaf.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            struct stat sb;
            if (::fstat(fd, &sb) != 0) {
                ::unlinkat(s.dir, leaf.c_str(), 0);
                ::close(fd);
                break;
            }
            lock(fd, true);
            s.lock = fd;
            s.tempdev = sb.st_dev;
            s.tempino = sb.st_ino;
            track(cand, s.dir, sb);
            made = std::move(cand);
            break;
        }
        if (errno != EEXIST) break;
    }
    naming.store(false);
    raise_deferred();
    return made;
}

void release(Staged& s) {
    if (s.lock >= 0) ::close(s.lock);
    if (s.dir >= 0) ::close(s.dir);
    s.lock = s.dir = -1;
}

// Removes the temporary file of S from the folder it was made in, when it
// is still the file the run wrote.
void remove_temp(const Staged& s) {
    if (still_there(s)) ::unlinkat(s.dir, s.leaf.c_str(), 0);
}

// Removes the staged files and forgets them.
void discard() {
    for (Staged& s : staged) {
        detail::close_units(s.temp);
        remove_temp(s);
        untrack(s.temp);
        release(s);
    }
    staged.clear();
}

// A free name beside the file that S replaces for a backup of its earlier
// file, looked at in the folder of S ("" when none is free).
std::string free_backup(const Staged& s) {
    for (int k = 1; k < 100; ++k) {
        std::string cand = backup_name(s.target, k);
        struct stat sb;
        if (::fstatat(s.dir, leaf_of(cand).c_str(), &sb, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) return cand;
    }
    return {};
}

// Moves the earlier file NAME of the folder open on DIR aside to BACKUP in
// it, keeping it under NAME too where a hard link can be made.
bool back_up(int dir, const std::string& name, const std::string& backup) {
    if (::linkat(dir, name.c_str(), dir, backup.c_str(), 0) == 0) return true;
    if (errno == EEXIST) return false;
    // No link on this file system or for this file: rename it aside.
    return ::renameat(dir, name.c_str(), dir, backup.c_str()) == 0;
}

// Writes the folders of the staged files to the disk (each once, where
// the file system can).
void sync_folders() {
    std::set<std::pair<dev_t, ino_t>> done;
    for (const Staged& s : staged)
        if (s.dir >= 0 && done.insert({s.dirdev, s.dirino}).second) ::fsync(s.dir);
}

}  // namespace

namespace detail {
std::string staged_temp(const std::string& name) {
    const Staged* s = staged_for(name);
    return s ? s->temp : std::string();
}
int stage(const std::string& name, std::string& path) {
    if (!staging) return -1;
    struct stat sb;
    if (::stat(name.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode)) return 1;
    if (!through_foreign_link(name).empty() || !held_moved(name).empty()) return 1;
    // A symbolic link stays: the new file takes the place of the file it
    // leads to.
    Staged s;
    s.name = name;
    s.target = link_target(name);
    s.tleaf = leaf_of(s.target);
    // The new file is made in the folder held for its name (else in the
    // folder opened here), and every later step on it, and on the file it
    // replaces, goes through that folder's descriptor and their own names.
    const std::string folder = folder_of(s.target);
    const int held = held_fd(folder);
    s.dir = held >= 0 ? ::fcntl(held, F_DUPFD_CLOEXEC, 0) : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (s.dir >= 0 && ::fstat(s.dir, &sb) == 0 && held_there(folder, sb)) {
        s.dirdev = sb.st_dev;
        s.dirino = sb.st_ino;
        s.linked = ::fstatat(s.dir, s.tleaf.c_str(), &sb, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(sb.st_mode) &&
                   sb.st_nlink > 1;
        s.temp = new_temp(s);
    }
    if (s.temp.empty()) {
        release(s);
        path.clear();
        return 1;
    }
    path = s.temp;
    s.leaf = leaf_of(path);
    staged.push_back(std::move(s));
    return 0;
}
bool staged_is(const std::string& path, int fd) {
    struct stat sb;
    for (const Staged& s : staged)
        if (s.temp == path)
            return fd < 0 ? moved(s).empty()
                          : ::fstat(fd, &sb) == 0 && sb.st_dev == s.tempdev && sb.st_ino == s.tempino;
    return false;
}
std::string way_to(const std::string& path) {
    for (const Staged& s : staged)
        if (s.temp == path) {
            const std::string way = through_fd(s.dir, s.leaf);
            return way.empty() ? path : way;
        }
    if (!held_moved(path).empty()) return {};
    const std::string way = through_fd(held_fd(folder_of(path)), leaf_of(path));
    return way.empty() ? path : way;
}
bool unstage(const std::string& path) {
    untrack(path);
    return std::erase_if(staged, [&path](Staged& s) {
               if (s.temp != path) return false;
               remove_temp(s);
               release(s);
               return true;
           }) > 0;
}
void naming_begin() { naming.store(true); }
void naming_end() {
    naming.store(false);
    raise_deferred();
}
void end_staging() {
    discard();
    staging = false;
    kept_here.clear();
    forget_held();
}
}  // namespace detail

Staging::Staging() { staging = true; }

Staging::~Staging() {
    discard();
    staging = false;
}

int Staging::commit(std::string& failed, std::vector<std::string>& kept) {
    kept.clear();
    linked_.clear();
    why_.clear();
    restored_ = true;
    for (const Staged& s : staged)
        if (s.linked) linked_.push_back(s.name);
    // The new files stay under their temporary names, the earlier ones
    // under their own; the list of them kept, by the names the run gave
    // them and the identity of the folder each was written in, never by
    // where a folder whose name leads elsewhere since is now (another
    // user's name, in a shared folder); the messages say where that is.
    // A new file no longer under its name is not listed.
    auto keep_new = [&] {
        std::vector<Entry> noted;
        std::vector<std::string> now;  // where the folder of each is now, if it moved
        for (const Staged& s : staged) {
            struct stat sb;
            if (!still_there(s) || ::fstat(s.lock, &sb) != 0) continue;
            Entry e = named(s.target, s.temp);
            e.made = file_id(sb);
            e.known = true;
            e.dir = {s.dirdev, s.dirino};
            e.dirknown = true;
            noted.push_back(e);
            now.push_back(kept_now(s));
        }
        // The place of a folder that moved is said once, after its last file.
        for (std::size_t k = 0; k < noted.size(); ++k) {
            kept.push_back(noted[k].temp);
            if (std::none_of(noted.begin() + k + 1, noted.end(),
                             [&](const Entry& e) { return folder_of(e.temp) == folder_of(noted[k].temp); }))
                kept.back() += now[k];
        }
        if (!noted.empty())
            if (const std::string no = note_kept(noted); !no.empty()) {
                why_ += "; the list of the files that hold the new results (" + std::string(KEPTLIST) +
                        ") could not be written either: " + no + "; " + std::string(UNLISTED);
                for (const Staged& s : staged)
                    if (still_there(s)) keep_unlisted(s.lock);
            }
        for (Staged& s : staged) {
            untrack(s.temp);
            release(s);
        }
        staged.clear();
        return 1;
    };
    auto refuse = [&](const Staged& s, const std::string& why) {
        failed = s.name;
        why_ = why;
        return keep_new();
    };
    for (const Staged& s : staged) {
        if (const std::string why = unreplaceable(s.name); !why.empty()) return refuse(s, why);
        if (const std::string why = moved(s); !why.empty()) return refuse(s, why);
    }
    // The new files whole on the disk before any takes its place.
    for (const Staged& s : staged) {
        detail::flush_units(s.temp);
        if (!to_disk(s.lock)) return refuse(s, "its new file could not be written to the disk: " + error_text(errno));
    }

    // The journal names every file, its backup and the identities of both
    // before the first rename: a run that ends inside the commit (killed, a
    // power cut) leaves what the next run needs to put the earlier files
    // back, and only those.
    std::vector<Entry> plan(staged.size());
    for (std::size_t k = 0; k < staged.size(); ++k) {
        const Staged& s = staged[k];
        Entry& e = plan[k];
        e = named(s.target, s.temp);
        e.known = true;
        struct stat sb;
        if (::fstat(s.lock, &sb) != 0) return refuse(s, "its new file cannot be looked at: " + error_text(errno));
        e.made = file_id(sb);
        if (::fstatat(s.dir, s.tleaf.c_str(), &sb, AT_SYMLINK_NOFOLLOW) == 0) {
            e.earlier = file_id(sb);
            e.backup = free_backup(s);
            if (e.backup.empty())
                return refuse(s, "no name is free for the backup of its earlier file (" + backup_name(e.target, 1) +
                                     " to " + backup_name(e.target, 99) + " are all taken)");
        }
    }
    committing.store(true);
    int jfd = -1;
    std::string jwhy;
    const std::string journal = write_journal(plan, jfd, jwhy);
    if (journal.empty())
        why_ = "the journal of the commit could not be written in the working folder (" + jwhy +
               "); without it no earlier file is replaced";
    // Without a journal no file is replaced.  Each step on an output's
    // files goes through the descriptor of the folder its new file was
    // written in: a name of that folder that leads elsewhere since (another
    // user's link in a shared folder) takes no part in it.
    std::size_t k = 0;
    std::vector<std::string> backup(staged.size());  // the backups made, by their own names
    bool back = true;                                // every earlier file is back where it was
    for (; k < staged.size() && !journal.empty(); ++k) {
        const Staged& s = staged[k];
        // Its folder and its new file as they were staged, just before its
        // renames: another user of a shared folder may have put a link or
        // a file of theirs in the place of either.
        if (why_ = moved(s); !why_.empty()) break;
        if (!plan[k].backup.empty()) {
            const std::string aside = leaf_of(plan[k].backup);
            if (!back_up(s.dir, s.tleaf, aside)) {
                // The backup's name, free when it was chosen, taken since:
                // by another run's commit of the same outputs.
                why_ = errno == EEXIST ? "another run is putting its outputs in place at the same time (it took " +
                                             plan[k].backup + ", the name for the backup of its earlier file); run "
                                             "again once it has ended"
                                       : "its earlier file could not be moved aside to " + plan[k].backup + ": " +
                                             error_text(errno);
                break;
            }
            backup[k] = aside;
        }
        if (::renameat(s.dir, s.leaf.c_str(), s.dir, s.tleaf.c_str()) != 0) {
            why_ = "its new file could not be renamed to it: " + error_text(errno);
            // The earlier file back under its name (a link leaves it there).
            if (!backup[k].empty()) {
                if (present_at(s.dir, s.tleaf))
                    back = ::unlinkat(s.dir, backup[k].c_str(), 0) == 0;
                else
                    back = ::renameat(s.dir, backup[k].c_str(), s.dir, s.tleaf.c_str()) == 0;
            }
            break;
        }
    }
    const bool whole = k == staged.size();
    if (!whole) {
        // Every file replaced so far goes back to its temporary name and
        // its earlier file back to its own (never over the new file, when
        // that could not be moved: the journal then tells the next run).
        failed = staged[k].name;
        while (k-- > 0) {
            const Staged& s = staged[k];
            if (::renameat(s.dir, s.tleaf.c_str(), s.dir, s.leaf.c_str()) != 0)
                back = false;
            else if (!backup[k].empty() && ::renameat(s.dir, backup[k].c_str(), s.dir, s.tleaf.c_str()) != 0)
                back = false;
        }
        sync_folders();
        if (!back) {
            restored_ = false;
            why_ += "; not every earlier file could be put back (" + journal +
                    " keeps the list, and the next run in the working folder puts them back)";
        }
        // A run that a signal ends now keeps no new file: the earlier files
        // are all as they were, as the signal's note says.
        if (deferred.load() != 0) discard();
        keep_new();
    } else {
        sync_folders();
        for (Staged& s : staged) {
            detail::repoint_units(s.temp, s.target);
            untrack(s.temp);
        }
    }
    // The commit is whole or wholly undone: the journal goes, then the
    // backups of a whole one, from the folders their outputs are in.  A
    // commit not wholly undone keeps its journal for the next run.
    if (!journal.empty()) {
        if (back) ::unlink(journal.c_str());
        folder_to_disk(".");
        ::close(jfd);
    }
    if (whole) {
        for (std::size_t j = 0; j < staged.size(); ++j)
            if (!backup[j].empty()) ::unlinkat(staged[j].dir, backup[j].c_str(), 0);
        for (Staged& s : staged) release(s);
        staged.clear();
    }
    committing.store(false);
    raise_deferred();
    return whole ? 0 : 1;
}

bool remove_staged_files(int sig) noexcept {
    if (committing.load()) {
        deferred.store(sig);
        return false;
    }
    // The signal waits for open_scratch to remove the name of its file, or
    // for a staged file to enter the slots.  A handler on another thread
    // looks again after leaving the signal: once that is done, the other
    // thread may have missed it, and the handler goes on.
    if (naming.load()) {
        deferred.store(sig);
        if (naming.load()) return false;
    }
    // A name that another file has taken since is left to that file.
    for (Slot& s : slots) {
        struct stat sb;
        if (s.used.load(std::memory_order_acquire) &&
            ::fstatat(s.dir, s.path + s.leaf, &sb, AT_SYMLINK_NOFOLLOW) == 0 && sb.st_dev == s.dev &&
            sb.st_ino == s.ino)
            ::unlinkat(s.dir, s.path + s.leaf, 0);
    }
    return true;
}

}  // namespace zorva::chan
