// The file steps the staged outputs share: a file's place and identity,
// the locks that tell a live run's files, syncs to the disk, and renames
// that never replace a file.
#include "common/staging_parts.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace zorva::chan::parts {

bool id_of(const std::string& path, Id& id) {
    struct stat sb;
    if (::lstat(path.c_str(), &sb) != 0) return false;
    id = {sb.st_dev, sb.st_ino};
    return true;
}
bool present(const std::string& path) {
    struct stat sb;
    return ::lstat(path.c_str(), &sb) == 0;
}
FileId file_id(const struct stat& sb) {
    return {static_cast<unsigned long long>(sb.st_dev), static_cast<unsigned long long>(sb.st_ino),
            static_cast<unsigned long long>(sb.st_size), static_cast<long long>(sb.st_mtim.tv_sec),
            static_cast<long long>(sb.st_mtim.tv_nsec)};
}
namespace {
// The file LEAF of the folder open on DIR (AT_FDCWD: the working folder),
// not followed when it is a link.
bool fid_at(int dir, const std::string& leaf, FileId& id) {
    struct stat sb;
    if (::fstatat(dir, leaf.c_str(), &sb, AT_SYMLINK_NOFOLLOW) != 0) return false;
    id = file_id(sb);
    return true;
}
}  // namespace
bool present_at(int dir, const std::string& leaf) {
    struct stat sb;
    return ::fstatat(dir, leaf.c_str(), &sb, AT_SYMLINK_NOFOLLOW) == 0;
}
// LEAF is there and is the file ID (with LOOSE by device and inode only).
bool is_at(int dir, const std::string& leaf, const FileId& id, bool loose) {
    FileId got;
    if (!fid_at(dir, leaf, got)) return false;
    return loose ? got.dev == id.dev && got.ino == id.ino : got == id;
}

// Holds a lock on the file open on FD while this run lives; false when
// another run holds one (the file is live).
bool lock(int fd, bool exclusive) { return ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0; }

// The same, waiting a while for a run that holds the lock.
bool lock_waiting(int fd) {
    const auto until = std::chrono::steady_clock::now() + LOCKWAIT;
    while (!lock(fd, true)) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Whether another run holds a lock on the file PATH (its live temporary
// file or journal).
bool live(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    const bool held = !lock(fd, false);
    ::close(fd);
    return held;
}

// Writes the file open on FD to the disk.
bool to_disk(int fd) { return ::fsync(fd) == 0; }
bool folder_to_disk(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // a folder some file systems cannot flush
    ::close(fd);
    return ok;
}

// Renames FROM to TO, both in the folder open on DIR (AT_FDCWD: the
// working folder), only where TO is not there: never over a file.
bool rename_free_at(int dir, const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    // A file system without it: a hard link is made only on a free name.
    if (::linkat(dir, from.c_str(), dir, to.c_str(), 0) == 0) return ::unlinkat(dir, from.c_str(), 0) == 0;
    if (errno == EEXIST || present_at(dir, to)) return false;
    // Nor with hard links: the name looked at just before.
    return ::renameat(dir, from.c_str(), dir, to.c_str()) == 0;
}
bool rename_free(const std::string& from, const std::string& to) { return rename_free_at(AT_FDCWD, from, to); }

// The message text of the system error ERR.
std::string error_text(int err) {
    char buf[256];
    const char* t = ::strerror_r(err, buf, sizeof buf);
    return t ? t : "error " + std::to_string(err);
}

}  // namespace zorva::chan::parts
