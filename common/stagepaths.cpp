// The link walk and the held folders: where a typed output name leads,
// whose symbolic links it goes through, and whether the folder of its name
// is still the one held for it.
#include "common/staging_parts.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "common/staging_detail.hpp"

namespace zorva::chan {

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string user_name(uid_t uid) {
    struct passwd pw, *found = nullptr;
    char buf[1024];
    const std::string n = "uid " + std::to_string(uid);
    if (::getpwuid_r(uid, &pw, buf, sizeof buf, &found) == 0 && found) return std::string(found->pw_name) + ", " + n;
    return n;
}

namespace parts {
// What the symbolic link PATH holds, into TO; false when it cannot be read
// whole (or is empty).
bool read_link(const std::string& path, std::string& to) {
    std::vector<char> buf(4097);
    const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) return false;
    to.assign(buf.data(), static_cast<std::size_t>(n));
    return true;
}
}  // namespace parts

using namespace parts;

std::string foreign_link(const std::string& name, uid_t& owner) {
    std::vector<std::string> rest;  // the parts still to follow, the next one last
    auto push_parts = [&rest](std::string_view path) {
        std::vector<std::string> parts;
        for (std::size_t b = 0; b <= path.size();) {
            std::size_t e = path.find('/', b);
            if (e == std::string_view::npos) e = path.size();
            if (e > b) parts.emplace_back(path.substr(b, e - b));
            b = e + 1;
        }
        rest.insert(rest.end(), parts.rbegin(), parts.rend());
    };
    std::string at = name.starts_with('/') ? "/" : "";  // the folder reached
    push_parts(name);
    const uid_t me = ::geteuid();
    for (int links = 0; !rest.empty();) {
        const std::string part = rest.back();
        rest.pop_back();
        const std::string path = at.empty() ? part : at == "/" ? "/" + part : at + "/" + part;
        struct stat sb;
        if (part == "." || ::lstat(path.c_str(), &sb) != 0) {
            if (part != ".") return {};  // not there: no link further on
            continue;
        }
        if (!S_ISLNK(sb.st_mode)) {
            at = path;
            continue;
        }
        if (sb.st_uid != me && (rest.empty() || sb.st_uid != 0)) {
            owner = sb.st_uid;
            return path;
        }
        if (++links > 40) return {};
        std::string to;
        if (!read_link(path, to)) return {};
        if (to.starts_with('/')) at.assign(1, '/');
        push_parts(to);
    }
    return {};
}

namespace parts {

// The file NAME stands for: NAME, or where the symbolic link NAME leads
// (through every link of a chain; a link that leads nowhere gives the name
// it leads to).
std::string link_target(const std::string& name) {
    std::string path = name;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat sb;
        if (::lstat(path.c_str(), &sb) != 0 || !S_ISLNK(sb.st_mode)) return path;
        std::string to;
        if (!read_link(path, to)) return path;
        if (to[0] != '/' && path.find('/') != std::string::npos) to = folder_of(path) + "/" + to;
        path = to;
    }
    return path;
}

// Why no output is written through the name NAME: "" when it leads
// through no symbolic link of another user.
std::string through_foreign_link(const std::string& name) {
    uid_t owner = 0;
    const std::string link = foreign_link(name, owner);
    if (link.empty()) return {};
    return (link == name ? std::string("it is a symbolic link") : "it leads through " + link + ", a symbolic link") +
           " of another user (" + user_name(owner) + "); no output is written through another user's link";
}

// The folders held for the outputs, by the spelling of their folder part
// (hold_folder), with the device and inode of each and a descriptor open
// on it.
namespace {
std::map<std::string, Held> held_folders;
}  // namespace

// SB, the folder FOLDER as it is now, is the folder held for it (or none
// is held).
bool held_there(const std::string& folder, const struct stat& sb) {
    const auto h = held_folders.find(folder);
    return h == held_folders.end() || (h->second.dev == sb.st_dev && h->second.ino == sb.st_ino);
}

int held_fd(const std::string& folder) {
    const auto h = held_folders.find(folder);
    return h == held_folders.end() ? -1 : h->second.fd;
}

void forget_held() {
    for (auto& [folder, h] : held_folders)
        if (h.fd >= 0) ::close(h.fd);
    held_folders.clear();
}

// Why FOLDER, which the name of an output leads through, is not the folder
// WHICH: it has been renamed or replaced since (by a link, named, or by
// another folder).
std::string folder_changed(const std::string& folder, const std::string& which, bool reading) {
    std::string why = "its folder " + folder + " is no longer " + which + " (it has been renamed or replaced since";
    struct stat sb;
    if (::lstat(folder.c_str(), &sb) == 0 && S_ISLNK(sb.st_mode)) {
        std::string to;
        why += "; " + folder + " is now a symbolic link" + (read_link(folder, to) ? " to " + to : std::string());
    }
    return why + (reading ? "); no file is read in another folder's place" : "); no output is written in another folder's place");
}

// Why the folder part of NAME no longer leads to the folder held for it:
// "" when it does, or when none is held.
std::string held_moved(const std::string& name, bool reading) {
    const std::string folder = folder_of(name);
    if (held_folders.find(folder) == held_folders.end()) return {};
    struct stat sb;
    if (::stat(folder.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode) && held_there(folder, sb)) return {};
    return folder_changed(folder, "the folder that was there when its name was accepted", reading);
}

std::string through_fd(int dir, const std::string& leaf) {
    if (dir < 0 || leaf.empty()) return {};
    const std::string fdname = "/proc/self/fd/" + std::to_string(dir);
    struct stat viaproc, direct;
    if (::stat(fdname.c_str(), &viaproc) != 0 || ::fstat(dir, &direct) != 0 || viaproc.st_dev != direct.st_dev ||
        viaproc.st_ino != direct.st_ino)
        return {};
    return fdname + "/" + leaf;
}

std::string place_of(int dir, const std::string& leaf, const std::string& unknown) {
    std::string now;
    if (dir < 0 || !read_link("/proc/self/fd/" + std::to_string(dir), now) || now[0] != '/') return unknown;
    if (now.ends_with(" (deleted)")) return {};
    return (now == "/" ? "" : now) + "/" + leaf;
}

}  // namespace parts

void hold_folder(std::string_view name) {
    const std::string given = detail::trimmed_name(name);
    if (given.find('/') == std::string::npos) return;
    const std::string folder = folder_of(given);
    if (held_folders.count(folder)) return;
    // Held open: the steps on the files of the folder go through it, never
    // through the name again.  A folder this user may not read is held by
    // its place alone.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat sb;
    if (fd >= 0 ? ::fstat(fd, &sb) == 0 : ::stat(folder.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode))
        held_folders.emplace(folder, Held{sb.st_dev, sb.st_ino, fd});
    else if (fd >= 0)
        ::close(fd);
}

std::string unreadable(std::string_view name) { return held_moved(detail::trimmed_name(name), true); }

std::string held_place(std::string_view name) {
    const std::string given = detail::trimmed_name(name);
    if (held_moved(given).empty()) return given;
    return place_of(held_fd(folder_of(given)), given.substr(given.find_last_of('/') + 1), "");
}

}  // namespace zorva::chan
