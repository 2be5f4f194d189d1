/*
 * Implements HeldFolder: Open takes a descriptor for a folder once, and every later call works
 * relative to it with openat, unlinkat and fstatat, refusing any name that is not a plain entry of
 * the folder. Opens never follow a final link and close across exec. RemoveSelf is the one call
 * that goes by path: it removes the folder only if the entry there is still this descriptor's
 * folder.
 */
#include "platform/core/held_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/core/files.h"
#include "platform/core/paths.h"

namespace {

int OpenAt(int folder, const char* name, int flags, mode_t mode = 0) {
  int fd;
  // Retries only when a signal interrupts the open; O_NOFOLLOW makes a link at the last name fail
  // instead of being followed.
  do {
    fd = openat(folder, name, flags | O_CLOEXEC | O_NOFOLLOW, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A name of this folder's own: no folder on the way, no "." or "..".
bool PlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

std::shared_ptr<HeldFolder> HeldFolder::Open(const std::string& path) {
  const std::string native = NativePath(path);
  const int fd = OpenAt(AT_FDCWD, native.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return nullptr;
  return std::shared_ptr<HeldFolder>(new HeldFolder(fd, path));
}

HeldFolder::~HeldFolder() {
  close(fd_);
}

int HeldFolder::CreateNew(const std::string& name, mode_t mode) const {
  if (!PlainName(name)) {
    errno = EINVAL;
    return -1;
  }
  // Unlinking first lets O_EXCL succeed on a name that existed, and O_EXCL then fails rather than
  // write through anything put there between the two calls; a missing name is not an error.
  if (unlinkat(fd_, name.c_str(), 0) != 0 && errno != ENOENT) return -1;
  return OpenAt(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
}

int HeldFolder::OpenForReading(const std::string& name) const {
  if (!PlainName(name)) {
    errno = EINVAL;
    return -1;
  }
  // Never held up in the open by a FIFO: what it is is asked of the open file.
  const int fd = OpenAt(fd_, name.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    // Any failure here, fstat's included, is reported as EACCES.
    errno = EACCES;
    return -1;
  }
  // Blocking mode is restored, so reads on the returned descriptor wait as usual.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool HeldFolder::Remove(const std::string& name) const {
  if (!PlainName(name)) return false;
  return unlinkat(fd_, name.c_str(), 0) == 0 || errno == ENOENT;
}

std::vector<std::string> HeldFolder::Names(const char* pattern) const {
  std::vector<std::string> names;
  // Reopening "." gives fdopendir its own descriptor, so closedir leaves fd_ open.
  const int listing = OpenAt(fd_, ".", O_RDONLY | O_DIRECTORY);
  if (listing < 0) return names;
  DIR* dir = fdopendir(listing);
  if (dir == nullptr) {
    close(listing);
    return names;
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (PlainName(name) && MatchesWildcard(pattern, name.c_str())) names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

bool HeldFolder::RemoveSelf() const {
  const std::string native = NativePath(path_);
  const std::string name = PathFileName(native);
  if (!PlainName(name)) return false;
  std::string parentPath = PathFolder(native);
  // A bare name such as "work" has no folder part, so its parent is the current folder.
  if (parentPath.empty()) parentPath = ".";
  const int parent = OpenAt(AT_FDCWD, parentPath.c_str(), O_RDONLY | O_DIRECTORY);
  if (parent < 0) return false;
  // Only this very folder: one renamed away stays where it went, and what
  // took its name is not another's to lose.
  struct stat mine, there;
  bool removed = false;
  if (fstat(fd_, &mine) == 0 && fstatat(parent, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
      mine.st_dev == there.st_dev && mine.st_ino == there.st_ino) {
    removed = unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
  }
  close(parent);
  return removed;
}
