// The notes of the run in the working folder (the commit journal and the
// kept list): their format, their reading and their writing; and the
// recovery that puts back the earlier outputs of a commit cut short.
#include "common/staging_parts.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <sstream>

#include "common/messages.hpp"

namespace zorva::chan {

namespace parts {

// NAME in quotes, every byte that is no printable ASCII character, and
// the blank, '"' and '%', as '%' and two hexadecimal digits.
std::string quoted(std::string_view name) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c >= 0x7f || c == '"' || c == '%') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out + '"';
}
// The name that quoted() gave as TOKEN; false when TOKEN is none.  A name
// holding a NUL (which would end it at every system call) or a '/' written
// as %2F (quoted() never escapes one: the name would lead into a folder
// that it does not show) is none either, and sets UNSAFE.
bool unquoted(std::string_view token, std::string& name, bool* unsafe) {
    name.clear();
    if (token.size() < 2 || token.front() != '"' || token.back() != '"') return false;
    auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    for (std::size_t k = 1; k + 1 < token.size(); ++k) {
        char c = token[k];
        if (c == '"') return false;
        if (c == '%') {
            if (k + 3 >= token.size() || digit(token[k + 1]) < 0 || digit(token[k + 2]) < 0) return false;
            c = static_cast<char>(digit(token[k + 1]) * 16 + digit(token[k + 2]));
            k += 2;
            if (c == '/') {
                if (unsafe) *unsafe = true;
                return false;
            }
        }
        if (c == '\0') {
            if (unsafe) *unsafe = true;
            return false;
        }
        name += c;
    }
    return true;
}

// The entry of the output TARGET and its temporary file TEMP alone.
Entry named(const std::string& target, const std::string& temp) {
    Entry e;
    e.target = target;
    e.temp = temp;
    return e;
}

// Opens the file PATH for reading when it may be one of this run's notes
// (journal, kept list): a plain file of this user, not a link, that
// neither the group nor others may write, with no other hard link, of a
// note's size.  Its descriptor, or -1 with the reason in WHY ("" when PATH
// is not there).  Neither a FIFO nor a device is opened.
int open_own(const std::string& path, std::string& why) {
    why.clear();
    auto unfit = [](const struct stat& sb) -> std::string {
        if (S_ISLNK(sb.st_mode)) return "it is a symbolic link";
        if (!S_ISREG(sb.st_mode)) return "it is not a plain file";
        if (sb.st_uid != ::geteuid()) return "it belongs to another user (" + user_name(sb.st_uid) + ")";
        if ((sb.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "the group or others may write it";
        if (sb.st_nlink > 1) return "it has another hard link";
        if (sb.st_size > MAXNOTE)
            return "it is larger than any the program writes (" + std::to_string(sb.st_size) + " bytes)";
        return {};
    };
    struct stat sb;
    if (::lstat(path.c_str(), &sb) != 0) return -1;
    why = unfit(sb);
    if (!why.empty()) return -1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno != ELOOP && errno != ENOENT) {
        why = "it cannot be opened (" + error_text(errno) + ")";
        return -1;
    }
    struct stat fb;
    if (fd < 0 || ::fstat(fd, &fb) != 0 || fb.st_dev != sb.st_dev || fb.st_ino != sb.st_ino) {
        if (fd >= 0) ::close(fd);
        why = "it changed while it was opened";
        return -1;
    }
    // As it is now that it is open.
    why = unfit(fb);
    if (!why.empty()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool own_note(const std::string& path) {
    std::string why;
    const int fd = open_own(path, why);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// The lines of the file open on FD (at most MAXNOTE bytes), each without
// its line end (LF or CR LF) and its trailing blanks.
std::vector<std::string> note_lines(int fd) {
    std::string text;
    std::vector<char> buf(64 * 1024);
    off_t at = 0;
    while (at <= MAXNOTE) {
        const ssize_t n = ::pread(fd, buf.data(), buf.size(), at);
        if (n <= 0) break;
        text.append(buf.data(), static_cast<std::size_t>(n));
        at += n;
    }
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const std::size_t e = line.find_last_not_of(" \t\r");
        lines.push_back(e == std::string::npos ? std::string() : line.substr(0, e + 1));
    }
    return lines;
}

}  // namespace parts

using namespace parts;

namespace {

// The entry of the journal line LINE; false when it is none (UNSAFE set
// when a name of it holds a NUL or an escaped '/').
bool parse_entry(const std::string& line, Entry& e, bool* unsafe) {
    std::istringstream in(line);
    std::string word, t, n, b;
    if (!(in >> word >> t >> n >> b) || word != "entry" || !unquoted(t, e.target, unsafe) ||
        !unquoted(n, e.temp, unsafe) || !unquoted(b, e.backup, unsafe))
        return false;
    for (FileId* id : {&e.made, &e.earlier})
        if (!(in >> id->dev >> id->ino >> id->size >> id->sec >> id->nsec)) return false;
    std::string rest;
    e.known = !(in >> rest);
    return e.known;
}

// The journal of the lines LINES.
Journal parse_journal(const std::vector<std::string>& lines) {
    Journal j;
    if (std::all_of(lines.begin(), lines.end(), [](const std::string& l) { return l.empty(); })) {
        j.read = Read::Damaged;
        j.why = "it is empty";
        return j;
    }
    if (lines[0] == OLDHEAD) {
        // The earlier layout: four lines an entry (the output, its new file,
        // the backup, the devices and inodes of the new and the earlier
        // file), then "end".  Read for the names it lists, never followed.
        j.read = Read::Damaged;
        j.why = "it is of an earlier layout";
        for (std::size_t k = 1; k < lines.size(); ++k)
            if (!lines[k].empty() && lines[k] != JOURNALEND) j.names.push_back(lines[k]);
        for (std::size_t k = 1; k < lines.size() && lines[k] != JOURNALEND; k += 4) {
            Entry e;
            e.target = lines[k];
            if (k + 1 < lines.size()) e.temp = lines[k + 1];
            if (k + 2 < lines.size()) e.backup = lines[k + 2];
            if (k + 3 < lines.size()) {
                std::istringstream ids(lines[k + 3]);
                std::string rest;
                e.known = static_cast<bool>(ids >> e.made.dev >> e.made.ino >> e.earlier.dev >> e.earlier.ino) &&
                          !(ids >> rest);
                e.loose = true;
            }
            j.entries.push_back(e);
        }
        return j;
    }
    if (lines[0] != JOURNALHEAD) {
        j.read = lines.size() == 1 && JOURNALHEAD.starts_with(lines[0]) ? Read::Damaged : Read::Foreign;
        j.why = "it is cut short";
        return j;
    }
    // Each line an entry but the last, which is the end line with the
    // number of entries; no name given twice.
    bool whole = false, bad = false;
    std::set<std::string> seen;
    std::string counted;  // the end line's number as it is written ("" no end line)
    for (std::size_t k = 1; k < lines.size(); ++k) {
        if (lines[k].starts_with(JOURNALEND)) {
            std::istringstream in(lines[k].substr(JOURNALEND.size()));
            std::size_t n = 0;
            std::string rest;
            const bool read = static_cast<bool>(in >> n) && !(in >> rest) && lines[k].size() > JOURNALEND.size() &&
                              lines[k][JOURNALEND.size()] == ' ';
            counted = read ? std::to_string(n) : "?";
            whole = !bad && k + 1 == lines.size() && read && n == j.entries.size();
            bad = bad || !whole;
            continue;
        }
        Entry e;
        if (!parse_entry(lines[k], e, &j.unsafe)) j.unread = true;
        if (!e.known || !seen.insert(e.target).second) bad = true;
        if (e.known) {
            j.entries.push_back(e);
            j.names.push_back(e.target);
        }
    }
    j.read = whole && !bad ? Read::Whole : Read::Damaged;
    // An end line that does not count the names of the entries it closes
    // (a line repeated counts once) tells of an entry lost, maybe one
    // whose rename was made.
    j.lost = !counted.empty() && counted != std::to_string(seen.size());
    if (j.unsafe)
        j.why = "a name in it holds a NUL or an escaped \"/\", which no run writes";
    else if (j.lost && !j.unread)
        j.why = counted == "?" ? "its end line is damaged"
                               : "its end line counts " + counted + " entries, and it holds " +
                                     std::to_string(seen.size());
    else if (j.read == Read::Damaged)
        j.why = "it is cut short, or a line of it is damaged or repeated";
    return j;
}

}  // namespace

namespace parts {

// The journal PATH, if it is one this run may read.
Journal read_journal(const std::string& path) {
    std::string why;
    const int fd = open_own(path, why);
    if (fd < 0) return {};
    Journal j = parse_journal(note_lines(fd));
    ::close(fd);
    return j;
}

namespace {
// A random number for a name that no other user can foresee: from the
// system's source of random bytes, or, where that fails, from the clock and
// a count.
unsigned long long unguessable() {
    unsigned long long n = 0;
    if (::getrandom(&n, sizeof n, 0) == static_cast<ssize_t>(sizeof n)) return n;
    static unsigned long long count = 0;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return static_cast<unsigned long long>(now) * 6364136223846793005ULL + ++count;
}
}  // namespace

// Writes TEXT to a new file of a private name (BASE, the run's process
// number and a random number; made only where no file is), mode 0600,
// synced to the disk and locked, and gives it the first of the names NAMES
// that it may take: one that is not there, or, with REPLACE, a note of
// this user's own (open_own).  The name it took, "" when it could not be
// written (the reason in WHY); in FD, when FD is given, its descriptor
// holding the lock.
std::string place_note(std::string_view base, const std::vector<std::string>& names, const std::string& text,
                       bool replace, std::string& why, int* fd) {
    why.clear();
    if (text.size() > static_cast<std::size_t>(MAXNOTE)) {
        why = "it would be larger than any the program reads (" + std::to_string(text.size()) + " bytes)";
        return {};
    }
    // The private name ends with a random number: no other user can make
    // a file of it ahead of the run, as one could of a count.
    std::string priv;
    int pfd = -1;
    for (int k = 0; k < 100 && pfd < 0; ++k) {
        priv = std::string(base) + "." + std::to_string(::getpid()) + "." + std::to_string(unguessable());
        pfd = ::open(priv.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (pfd < 0 && errno != EEXIST) {
            why = error_text(errno);
            return {};
        }
    }
    if (pfd < 0) {
        why = "no private name is free for it";
        return {};
    }
    std::string placed;
    if (!lock(pfd, true) || ::fchmod(pfd, 0600) != 0 ||
        ::write(pfd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || !to_disk(pfd)) {
        why = error_text(errno);
    } else {
        for (const std::string& name : names) {
            bool moved = false;
            if (!present(name))
                moved = rename_free(priv, name);
            else if (replace && own_note(name))
                moved = std::rename(priv.c_str(), name.c_str()) == 0;
            else
                continue;
            if (moved) {
                placed = name;
                break;
            }
            // Taken since it was looked at: the next name; any other
            // failure would meet every name.
            if (errno != EEXIST) {
                why = error_text(errno);
                break;
            }
        }
        if (placed.empty() && why.empty())
            why = names.size() == 1 ? names[0] + " is taken"
                                    : names.front() + " and the names after it, to " + names.back() +
                                          ", are all taken by files that are not this run's";
    }
    if (placed.empty() || !folder_to_disk(".")) {
        if (!placed.empty()) {
            why = "the working folder could not be synced to the disk";
            if (!replace) ::unlink(placed.c_str());
        }
        ::unlink(priv.c_str());
        ::close(pfd);
        return {};
    }
    if (fd)
        *fd = pfd;
    else
        ::close(pfd);
    return placed;
}

// The names a note of BASE (journal, kept list) of this user may take:
// BASE, and, while that name is another's (another user's file, a folder,
// this user's note kept from an earlier run), names of the user's own:
// BASE.uUID, then .2 to .9 after it.
std::vector<std::string> own_names(std::string_view base) {
    const std::string own = std::string(base) + ".u" + std::to_string(::geteuid());
    std::vector<std::string> v = {std::string(base), own};
    for (int k = 2; k <= 9; ++k) v.push_back(own + "." + std::to_string(k));
    return v;
}

// NAME as a name below the working folder: NAME itself when it is
// relative; when it is absolute and inside the working folder (whose own
// path getcwd gives without links), the part after it; else "".
std::string inside_name(const std::string& name) {
    if (name.empty() || name[0] != '/') return name;
    std::vector<char> buf(4096);
    while (!::getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE || buf.size() > (1u << 20)) return {};
        buf.resize(buf.size() * 2);
    }
    std::string cwd = buf.data();
    if (cwd != "/") cwd += '/';
    return name.size() > cwd.size() && name.starts_with(cwd) ? name.substr(cwd.size()) : std::string();
}

// The journal of a commit of ENTRIES, in place and on the disk before it
// returns, and locked on FD while the commit lasts: its name, "" when it
// could not be written (the reason in WHY).  A name inside the working
// folder given by its absolute path is written relative to it.
std::string write_journal(const std::vector<Entry>& entries, int& fd, std::string& why) {
    std::string text(JOURNALHEAD);
    text += '\n';
    auto id = [](const FileId& i) {
        return std::to_string(i.dev) + ' ' + std::to_string(i.ino) + ' ' + std::to_string(i.size) + ' ' +
               std::to_string(i.sec) + ' ' + std::to_string(i.nsec);
    };
    for (const Entry& e : entries) {
        std::string t = e.target, n = e.temp, b = e.backup;
        if (const std::string in = inside_name(t); !in.empty() && in != t) {
            const std::size_t cut = t.size() - in.size();
            t = in;
            n = n.substr(cut);
            if (!b.empty()) b = b.substr(cut);
        }
        text += "entry " + quoted(t) + ' ' + quoted(n) + ' ' + quoted(b) + ' ' + id(e.made) + ' ' + id(e.earlier) + '\n';
    }
    text += std::string(JOURNALEND) + ' ' + std::to_string(entries.size()) + '\n';
    return place_note(JOURNAL, own_names(JOURNAL), text, false, why, &fd);
}

// The journals of the working folder: those of this user's names
// (own_names), and those an earlier version of the program named
// zorva.zrvtmpj2 and on; with PRIVATE, the private files a run writes them
// and the kept list under.
std::vector<std::string> journals(bool priv) {
    const std::vector<std::string> own = own_names(JOURNAL);
    std::vector<std::string> found;
    DIR* d = ::opendir(".");
    if (!d) return found;
    auto digits = [](std::string_view t, std::string_view also) {
        return std::all_of(t.begin(), t.end(), [&](char c) { return (c >= '0' && c <= '9') || also.find(c) != also.npos; });
    };
    while (const dirent* e = ::readdir(d)) {
        const std::string_view n = e->d_name;
        if (!priv) {
            if ((n.substr(0, JOURNAL.size()) == JOURNAL && digits(n.substr(JOURNAL.size()), "")) ||
                std::find(own.begin(), own.end(), n) != own.end())
                found.emplace_back(n);
            continue;
        }
        for (const std::string_view base : {JOURNAL, KEPTLIST})
            if (n.size() > base.size() + 1 && n.substr(0, base.size() + 1) == std::string(base) + "." &&
                digits(n.substr(base.size() + 1), "."))
                found.emplace_back(n);
    }
    ::closedir(d);
    std::sort(found.begin(), found.end());
    return found;
}

std::string journal_names_taken() {
    const std::vector<std::string> names = own_names(JOURNAL);
    const uid_t me = ::geteuid();
    std::vector<uid_t> others;
    bool mine = false;
    for (const std::string& n : names) {
        struct stat sb;
        if (::lstat(n.c_str(), &sb) != 0) return {};
        if (sb.st_uid == me)
            mine = true;
        else if (std::find(others.begin(), others.end(), sb.st_uid) == others.end())
            others.push_back(sb.st_uid);
    }
    if (others.empty()) return {};
    std::string whose = others.size() == 1 ? "another user (" : "other users (";
    for (std::size_t k = 0; k < others.size(); ++k) whose += (k == 0 ? "" : "; ") + user_name(others[k]);
    whose += mine ? ") and of this user" : ")";
    return "its commit's journal has no name free in the working folder (" + names[0] + ", " + names[1] + " and " +
           names[2] + " to " + names.back() + " are taken by files of " + whose +
           "); without a journal no output is put in place: ask their owner to remove them";
}

// The journal of a commit that a live run of this user holds in the
// working folder (it is putting its outputs in place): its name, "" when
// there is none.  A file of a journal's name that is not this user's own
// journal (another user's file, a folder) is no run of the user's, whoever
// holds it: the run's own journal takes another name.
std::string held_journal() {
    for (const std::string& j : journals()) {
        std::string why;
        const int fd = open_own(j, why);
        if (fd < 0) continue;
        const bool held = !lock(fd, false);
        ::close(fd);
        if (held) return j;
    }
    return {};
}

}  // namespace parts

namespace {

// Opens the folder of the output PATH of a journal entry, one folder at a
// time from the working folder, none of them followed when it is a
// symbolic link: its descriptor, and the output's own name in LEAF; -1
// with the reason in WHY when PATH is not a file below the working folder
// through real folders (an absolute name inside it counts as below it).
int open_folder(const std::string& path, std::string& leaf, std::string& why) {
    const std::string rel = inside_name(path);
    if (rel.empty()) {
        why = "its output is outside the working folder";
        return -1;
    }
    std::vector<std::string> parts;
    for (std::size_t at = 0; at <= rel.size();) {
        const std::size_t slash = std::min(rel.find('/', at), rel.size());
        const std::string part = rel.substr(at, slash - at);
        if (part == "..") {
            why = "its output is outside the working folder";
            return -1;
        }
        if (!part.empty() && part != ".") parts.push_back(part);
        at = slash + 1;
    }
    if (parts.empty() || rel.back() == '/') {
        why = "its output is a folder";
        return -1;
    }
    int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        why = "the working folder cannot be opened";
        return -1;
    }
    std::string walked;
    for (std::size_t k = 0; k + 1 < parts.size(); ++k) {
        walked += (walked.empty() ? "" : "/") + parts[k];
        const int next = ::openat(dir, parts[k].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            struct stat sb;
            why = ::fstatat(dir, parts[k].c_str(), &sb, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(sb.st_mode)
                      ? "its folder " + shown(walked) +
                            " is a symbolic link (an output is put back only through real folders)"
                      : "its folder " + shown(walked) + " cannot be opened";
            ::close(dir);
            return -1;
        }
        ::close(dir);
        dir = next;
    }
    leaf = parts.back();
    return dir;
}

// The own name, in the folder of the output of the entry E whose own name
// there is LEAF, of FILE (the entry's temporary file or backup; "" for
// none).
std::string beside(const Entry& e, const std::string& leaf, const std::string& file) {
    return file.empty() ? std::string() : leaf + file.substr(e.target.size());
}

// Why the journal entry E may not be undone: "" when it may, with the
// folder of its output open on DIR and the output's own name in LEAF.  Its
// output is a file below the working folder through real folders, that
// NOT_OUTPUT does not refuse, its other files bear the output's own names,
// and each of its files that is there is the one the commit made (the new
// file or the earlier one).
std::string refused_entry(const Entry& e, const std::function<std::string(const std::string&)>& not_output, int& dir,
                          std::string& leaf) {
    dir = -1;
    if (e.target.empty()) return "it names no output";
    std::string why;
    const int d = open_folder(e.target, leaf, why);
    if (d < 0) return why;
    struct stat sb;
    if (::fstatat(d, leaf.c_str(), &sb, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(sb.st_mode))
        why = "its output is a folder";
    else if (leaf.starts_with(NOTESMARK))
        why = "its output is a file of the program's own";
    else if (not_output)
        if (const std::string no = not_output(e.target); !no.empty()) why = "its output " + no;
    std::string_view base;
    if (why.empty() && (mark_of(e.temp, &base) != Mark::Temp || base != e.target))
        why = "its temporary file " + shown(e.temp) + " is not one of the output's own";
    if (why.empty() && !e.backup.empty() && (mark_of(e.backup, &base) != Mark::Backup || base != e.target))
        why = "its backup " + shown(e.backup) + " is not one of the output's own";
    if (why.empty()) {
        const std::string temp = beside(e, leaf, e.temp), backup = beside(e, leaf, e.backup);
        const bool ok = (!present_at(d, temp) || is_at(d, temp, e.made)) &&
                        (backup.empty() || !present_at(d, backup) || is_at(d, backup, e.earlier)) &&
                        (!present_at(d, leaf) || is_at(d, leaf, e.made) || (!backup.empty() && is_at(d, leaf, e.earlier)));
        if (!ok)
            why = "its files are not those its commit made (another run or the user has made or replaced one since)";
    }
    if (!why.empty()) {
        ::close(d);
        return why;
    }
    dir = d;
    return {};
}

// The output NAME of a journal that cannot be read whole is in the middle
// of a commit: its earlier file is aside (a backup of it is there that is
// not the output's own file), or the
// entry E, when its identities are known, shows a rename made (its output
// is the new file, or its earlier file was moved aside).
bool in_cut_state(const std::string& name, const Entry* e = nullptr) {
    // A backup that is a hard link of the output leaves the earlier file
    // in its place.
    Id output, aside;
    const bool there = id_of(name, output);
    for (int k = 1; k < 100; ++k)
        if (!name.empty() && id_of(backup_name(name, k), aside) && !(there && aside == output)) return true;
    if (!e || !e->known) return false;
    const bool made = is_at(AT_FDCWD, e->target, e->made, e->loose);
    return made || (!e->backup.empty() && is_at(AT_FDCWD, e->backup, e->earlier, e->loose) && !present(e->target));
}

// Puts back the earlier file of the entry E and the new one under its
// temporary name, in the folder open on DIR where the output's own name
// is LEAF, never over a file; the line that says how.
bool undo(const Entry& e, int dir, const std::string& leaf, std::string& line) {
    const std::string temp = beside(e, leaf, e.temp), backup = beside(e, leaf, e.backup);
    bool ok = true;
    if (!present_at(dir, temp) && is_at(dir, leaf, e.made)) ok = rename_free_at(dir, leaf, temp);
    if (ok && !backup.empty() && present_at(dir, backup)) {
        if (!present_at(dir, leaf))
            ok = rename_free_at(dir, backup, leaf);
        else if (is_at(dir, leaf, e.earlier))
            ok = ::unlinkat(dir, backup.c_str(), 0) == 0;
        else
            ok = false;
    }
    if (!ok) {
        line += "could not be put back; the earlier file is " + shown(present_at(dir, backup) ? e.backup : e.target) +
                ", the new one " + shown(present_at(dir, temp) ? e.temp : e.target);
    } else {
        line += e.backup.empty() ? "no earlier file" : "the earlier file is in place";
        line += present_at(dir, temp) ? "; the new one is kept as " + shown(e.temp) : "; the new one is lost";
    }
    return ok;
}

}  // namespace

std::vector<std::string> recover_commits() { return recover_commits({}); }

std::vector<std::string> recover_commits(const std::function<std::string(const std::string&)>& not_output) {
    std::vector<std::string> told;
    const uid_t me = ::geteuid();
    // What a run left of the notes it was writing (none of them in place,
    // so no rename made after them).
    for (const std::string& p : journals(true)) {
        std::string why;
        const int fd = open_own(p, why);
        if (fd < 0) continue;
        if (lock(fd, true)) ::unlink(p.c_str());
        ::close(fd);
    }
    // The kept lists: only the files shown to be gone leave them.
    const std::vector<std::string> lists = review_kept();
    told.insert(told.end(), lists.begin(), lists.end());
    for (const std::string& j : journals()) {
        std::string why;
        const int fd = open_own(j, why);
        if (fd < 0) {
            // Of the user's own, the reason alone: it is no journal as a
            // run writes one.
            struct stat sb;
            const bool own = ::lstat(j.c_str(), &sb) == 0 && sb.st_uid == me;
            if (!why.empty())
                told.push_back("WARNING: " + j + " is left alone: " + why +
                               (own ? "; it is this user's own, but a run never writes its journal so, and it is not "
                                      "followed"
                                    : "; only this user's own journal of a commit is followed"));
            continue;
        }
        // A commit under way in a live run is waited for; one that goes on
        // longer is left to that run (the run is refused before the solve
        // while it holds it), and so is a journal that run removed.
        Id now;
        struct stat sb;
        if (!lock_waiting(fd) || ::fstat(fd, &sb) != 0 || !id_of(j, now) || now != Id{sb.st_dev, sb.st_ino}) {
            ::close(fd);
            continue;
        }
        const Journal jr = parse_journal(note_lines(fd));
        const std::vector<Entry>& entries = jr.entries;
        if (jr.read != Read::Whole) {
            // Not whole: written by no run of this kind (a journal is whole
            // before it takes its name), damaged, or of the earlier layout.
            // It is kept and named: it may be all that tells which files
            // hold the new results of a commit cut short, also of one cut
            // before its first rename.
            bool cut = false;
            for (const std::string& n : jr.names) cut = cut || in_cut_state(n);
            for (const Entry& e : entries) cut = cut || in_cut_state(e.target, &e);
            std::string line = "WARNING: " + j;
            if (jr.read == Read::Foreign)
                line += " is not a journal of a commit";
            else
                line += " cannot be read whole (" + jr.why + ")" +
                        (cut ? ", and an output it names is in the middle of a commit" : "");
            line += "; it is left as it is";
            if (!jr.names.empty()) {
                line += " (it lists";
                for (const std::string& n : jr.names) line += " " + shown(n);
                line += ")";
            }
            told.push_back(line);
            ::close(fd);
            continue;
        }
        // Every entry checked before any rename.
        std::vector<std::string> why_not;
        std::vector<int> dirs(entries.size(), -1);
        std::vector<std::string> leaves(entries.size());
        for (std::size_t k = 0; k < entries.size(); ++k)
            why_not.push_back(refused_entry(entries[k], not_output, dirs[k], leaves[k]));
        std::vector<std::string> lines(entries.size());
        std::vector<Entry> undone_entries;
        std::vector<std::size_t> undone_at;
        bool undone = true;
        for (std::size_t k = entries.size(); k-- > 0;) {
            const Entry& e = entries[k];
            lines[k] = "  " + shown(e.target) + ": ";
            if (!why_not[k].empty()) {
                lines[k] += "left as it is: " + why_not[k];
                if (present(e.temp)) lines[k] += "; its new file is " + shown(e.temp);
                if (!e.backup.empty() && present(e.backup)) lines[k] += "; its earlier file is " + shown(e.backup);
                undone = false;
                continue;
            }
            if (undo(e, dirs[k], leaves[k], lines[k])) {
                undone_entries.push_back(e);
                undone_at.push_back(k);
            } else {
                undone = false;
            }
        }
        const std::string unlisted = note_kept(undone_entries);
        // New files that no list names are made read-only, each opened in
        // its folder and known by its identity.
        if (!unlisted.empty())
            for (const std::size_t k : undone_at) {
                const std::string temp = beside(entries[k], leaves[k], entries[k].temp);
                const int nf = ::openat(dirs[k], temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
                struct stat sb;
                if (nf >= 0 && ::fstat(nf, &sb) == 0 && file_id(sb) == entries[k].made) keep_unlisted(nf);
                if (nf >= 0) ::close(nf);
            }
        for (const int d : dirs)
            if (d >= 0) {
                ::fsync(d);
                ::close(d);
            }
        if (undone) {
            told.push_back("A run stopped while putting its outputs in place; the earlier outputs are put back:");
            ::unlink(j.c_str());
            folder_to_disk(".");
        } else {
            told.push_back("WARNING: A run stopped while putting its outputs in place; not all of the earlier "
                           "outputs could be put back (" + j + " keeps the list):");
        }
        told.insert(told.end(), lines.begin(), lines.end());
        if (!unlisted.empty())
            told.push_back("WARNING: the list of the files that hold new results (" + std::string(KEPTLIST) +
                           ") could not be written: " + unlisted + "; " + std::string(UNLISTED));
        ::close(fd);
    }
    return told;
}

}  // namespace zorva::chan
