// Replacing a file as a whole: the walk to its folder and the write of its
// temporary file.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/files.h"
#include "platform/core/files_internal.h"
#include "platform/core/paths.h"
#include "platform/core/replace_temporaries.h"

using namespace files_internal;

namespace {

// The temporaries being written on this thread and the files they replace,
// as the caller named them, for the messages their writers show.
struct Written {
  std::string temp;  // the path the writer was given
  std::string name;  // the temporary's own name
  std::string target;
};
thread_local std::vector<Written> t_written;

// What a link in a folder may not be followed for: in a folder that everyone
// may write and where only an entry's owner may rename it (sticky, as /tmp),
// a link made by another user than this one or the folder's owner may have
// been planted to send the write into a file of its maker's choosing.
bool LinkMayBeFollowed(const struct stat& link, const struct stat& folder) {
  const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
  return !shared || link.st_uid == geteuid() || link.st_uid == folder.st_uid;
}

std::string ParentOf(const std::string& resolved) {
  const size_t cut = resolved.rfind('/');
  return cut == 0 || cut == std::string::npos ? std::string("/") : resolved.substr(0, cut);
}

// A descriptor closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

Descriptor Duplicate(int fd) { return Descriptor(fcntl(fd, F_DUPFD_CLOEXEC, 0)); }

// Where a replacement writes: its folder, held open from the walk that
// checked the way to it until the rename, so that a folder on the way that
// another user swaps meanwhile for a link cannot send the write elsewhere.
struct ReplacePlace {
  Descriptor folder;   // opened with O_PATH
  std::string name;    // the entry replaced; empty when the way ends on a folder
  std::string target;  // the entry's path, for messages
  bool had_old = false;
  struct stat old {};
  int error = 0;  // why no folder was found (errno), when the walk gives none
  std::string missing;  // then the first name on the way that is not there (or could not be entered)
};

constexpr decltype(statfs::f_type) kProcFileSystem = 0x9fa0;  // PROC_SUPER_MAGIC

// What a link of a process's own (in /proc: its descriptors, its program)
// leads to, for a message.
const char* KindOfHeld(mode_t mode) {
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISREG(mode)) return "a file a process holds open";
  return "what a process holds open";
}

bool InProcesses(int folder) {
  struct statfs system;
  return fstatfs(folder, &system) == 0 && system.f_type == kProcFileSystem;
}

// The walk of a shared file's path, a name at a time from the root, each
// name opened below the folder before it and never through a link: a link
// is followed (by its text, again a name at a time) only where
// LinkMayBeFollowed allows, and stays a link, the file it leads to being the
// one replaced. A link that leads nowhere is replaced itself. False, with why
// naming the link, for a link that may not be followed; false with
// place->error for a way that leads to no folder.
bool WalkToSharedPlace(const std::string& path, ReplacePlace* place, std::string* why) {
  const std::string given = AbsolutePath(NativePath(path));
  // The system would take "out.wav/" for a folder: the slash is not dropped.
  if (given.size() > 1 && given.back() == '/') {
    if (why != nullptr) *why = "'" + NativePath(path) + "' ends with a slash, which names a folder, not a file";
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  std::vector<std::string> rest;  // names still to walk, the next last
  auto push = [&rest](const std::string& text) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= text.size()) {
      size_t end = text.find('/', i);
      if (end == std::string::npos) end = text.size();
      if (end > i) parts.push_back(text.substr(i, end - i));
      i = end + 1;
    }
    rest.insert(rest.end(), parts.rbegin(), parts.rend());
  };
  push(given);
  size_t givenLeft = rest.size();  // the bottom of rest is what is left of the given path
  std::vector<Descriptor> held;    // the folders on the way, the root first
  held.emplace_back(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (held.back().get() < 0) {
    place->error = errno;
    place->target = given;
    return false;
  }
  std::string done = "/";
  int links = 0;
  int failed = 0;        // the error of a name that could not be opened; below it the rest goes by name
  ReplacePlace ownLast;  // the given path's last name, where a link that leads nowhere is replaced
  while (!rest.empty()) {
    const std::string part = rest.back();
    rest.pop_back();
    const bool givenPart = rest.size() < givenLeft;
    if (givenPart) givenLeft = rest.size();
    if (part == ".") continue;
    if (part == "..") {
      done = ParentOf(done);
      if (failed == 0 && held.size() > 1) held.pop_back();
      continue;
    }
    const std::string next = done == "/" ? "/" + part : done + "/" + part;
    if (failed != 0) {
      done = next;
      continue;
    }
    const int folder = held.back().get();
    if (givenPart && rest.empty()) {
      ownLast.folder = Duplicate(folder);
      ownLast.name = part;
    }
    Descriptor entry(openat(folder, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info;
    if (entry.get() < 0 || fstat(entry.get(), &info) != 0) {
      failed = errno;
      // No file can be made there; a link that led there (a descriptor no
      // longer open) is not replaced either.
      if (InProcesses(folder)) {
        if (why != nullptr) *why = "'" + NativePath(path) + "' leads to nothing ('" + next + "'), not a regular file";
        SetLastErrorFromErrno(failed);
        return false;
      }
      // A name on the way (not the one replaced) that is missing, or that
      // its folder would not let the walk see: it is the one named, even
      // when a ".." after it leads back to a folder that is there.
      place->missing = failed == EACCES || failed == EPERM ? done : next;
      done = next;
      continue;
    }
    if (S_ISLNK(info.st_mode)) {
      struct stat there;
      if (fstat(folder, &there) != 0 || !LinkMayBeFollowed(info, there)) {
        if (why != nullptr) {
          *why = "'" + next + "' is a link made by another user in the shared folder '" + done +
                 "'; it is not followed";
        }
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
      }
      if (++links > 40) {
        if (why != nullptr) *why = "'" + given + "' goes through too many links";
        SetLastErrorFromErrno(ELOOP);
        return false;
      }
      // A process's own links lead to what it holds open (a pipe, a
      // socket, a file under another name), not to a name that a new file
      // could take: they are never replaced, and only those that lead to a
      // folder (the process's own, its current folder) are walked on.
      if (InProcesses(folder)) {
        struct stat held;
        if (fstatat(folder, part.c_str(), &held, 0) != 0 || !S_ISDIR(held.st_mode)) {
          if (why != nullptr) {
            const bool known = fstatat(folder, part.c_str(), &held, 0) == 0;
            *why = "'" + NativePath(path) + "' leads to " + (known ? KindOfHeld(held.st_mode) : "nothing") +
                   " ('" + next + "')" +
                   (known && S_ISREG(held.st_mode) ? ", not to the name of a file" : ", not a regular file");
          }
          SetLastError(ERROR_ACCESS_DENIED);
          return false;
        }
      }
      // The link that was checked, not whatever has its name now.
      std::vector<char> text(static_cast<size_t>(PATH_MAX) + 1);
      const ssize_t n = readlinkat(entry.get(), "", text.data(), text.size() - 1);
      if (n < 0) {
        failed = errno;
        done = next;
        continue;
      }
      const std::string leads(text.data(), static_cast<size_t>(n));
      if (!leads.empty() && leads[0] == '/') {
        done = "/";
        held.resize(1);
      }
      push(leads);
      continue;
    }
    if (!rest.empty()) {
      if (!S_ISDIR(info.st_mode)) {
        failed = ENOTDIR;
        place->missing = next;
      } else {
        held.push_back(std::move(entry));
      }
      done = next;
      continue;
    }
    place->name = part;
    place->target = next;
    place->had_old = true;
    place->old = info;
    place->folder = Duplicate(folder);
    if (place->folder.get() >= 0) return true;
    place->error = errno;
    return false;
  }
  if (failed == 0) {
    // The way ends on a folder ("." or ".." last): that is what stands there.
    place->target = done;
    place->had_old = fstat(held.back().get(), &place->old) == 0;
    place->folder = Duplicate(held.back().get());
    if (place->folder.get() >= 0) return true;
    place->error = errno;
    return false;
  }
  // A missing last name is a new file; a link that leads nowhere is
  // replaced, not followed into a new file.
  place->target = links > 0 ? NativePath(path) : done;
  if (ownLast.folder.get() < 0) {
    place->error = failed;
    return false;
  }
  place->folder = std::move(ownLast.folder);
  place->name = ownLast.name;
  return true;
}

// A file the program keeps for itself: its folder as the system finds it,
// and whatever stands at its name is replaced, never followed.
bool OpenPrivatePlace(const std::string& path, ReplacePlace* place) {
  place->target = NativePath(path);
  place->name = PathFileName(place->target);
  std::string folder = PathFolder(place->target);
  if (folder.empty()) folder = ".";
  place->folder = Descriptor(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (place->folder.get() < 0 || place->name.empty()) {
    place->error = place->folder.get() < 0 ? errno : EISDIR;
    return false;
  }
  place->had_old = fstatat(place->folder.get(), place->name.c_str(), &place->old, AT_SYMLINK_NOFOLLOW) == 0;
  return true;
}

// Whether fd is the file that name in folder stands for now.
bool SameEntry(int fd, int folder, const std::string& name) {
  struct stat open_file, named;
  return fstat(fd, &open_file) == 0 && fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

void SyncFolder(int folder) {
  const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// The folder's path for a writer that opens the temporary file by name: the
// held descriptor as the process's own /proc shows it, which leads where the
// descriptor does whatever became of the names on the way. Without /proc,
// the path the walk found.
std::string HeldFolderPath(const ReplacePlace& place) {
  const std::string proc = "/proc/self/fd/" + std::to_string(place.folder.get());
  struct stat viaProc, held;
  if (stat(proc.c_str(), &viaProc) == 0 && fstat(place.folder.get(), &held) == 0 &&
      viaProc.st_dev == held.st_dev && viaProc.st_ino == held.st_ino) {
    return proc;
  }
  const std::string folder = PathFolder(place.target);
  return folder.empty() ? std::string(".") : folder;
}

// A temporary file is held locked by its writer from its creation to its
// rename; one nobody holds was left by a writer that died.
void RemoveStaleTemporariesIn(const ReplacePlace& place) {
  if (place.name.empty()) return;
  const int listing = openat(place.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* dir = fdopendir(listing);
  if (dir == nullptr) {
    close(listing);
    return;
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string name(entry->d_name);
    if (!IsTemporaryName(name)) continue;
    const int fd = openat(place.folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info;
    // Checked again under the lock: a writer may have renamed it meanwhile.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        SameEntry(fd, place.folder.get(), name)) {
      unlinkat(place.folder.get(), name.c_str(), 0);
    }
    close(fd);
  }
  closedir(dir);
}

}  // namespace

void RemoveStaleTemporaries(const std::string& path) {
  ReplacePlace place;
  // Where the walk refuses, nothing is touched.
  if (!path.empty() && WalkToSharedPlace(path, &place, nullptr)) RemoveStaleTemporariesIn(place);
}

bool SameFileByPath(const std::string& a, const std::string& b) {
  struct stat first, second;
  return stat(NativePath(a).c_str(), &first) == 0 && stat(NativePath(b).c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

namespace {

thread_local std::string t_lastReplaceFailure;

bool ReplaceFile(const std::string& path, const std::function<bool(int fd, const std::string& temp)>& write,
                 ReplaceDurability durability, ReplaceAccess access, std::string* why) {
  if (path.empty() || !write) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const bool isPrivate = access == ReplaceAccess::kPrivate;
  ReplacePlace place;
  const bool found = isPrivate ? OpenPrivatePlace(path, &place) : WalkToSharedPlace(path, &place, why);
  if (!found && place.error == 0) return false;  // refused, why told
  std::string folderName = !found && !place.missing.empty() ? place.missing : PathFolder(place.target);
  if (folderName.empty()) folderName = ".";
  auto folderFailure = [&](int error, const std::string& temp) {
    if (error == ENOTDIR && !found && !place.missing.empty()) {
      *why = "'" + folderName + "' is not a folder.";
    } else if (error == ENOENT || error == ENOTDIR) {
      *why = "The folder '" + folderName + "' does not exist.";
    } else if (error == EACCES || error == EPERM || error == EROFS) {
      *why = "The folder '" + folderName + "' can not be written.";
    } else {
      *why = "The folder '" + folderName + "' can not be written: " + std::strerror(error);
    }
    SetErrorForPath(error, temp);
    return false;
  };
  if (!found) return folderFailure(place.error, PathJoin(folderName, kTempHead));
  struct stat& old = place.old;
  const bool had_old = place.had_old;
  if (had_old && isPrivate) {
    // Whatever stands there (a link, another user's file) is replaced.
    old.st_mode = S_IFREG | 0600;
    old.st_uid = geteuid();
  } else if (had_old && !S_ISREG(old.st_mode)) {
    *why = "'" + NativePath(path) + "' is " + KindOfNonRegular(old.st_mode) + ", not a regular file";
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  const int folder = place.folder.get();
  // What earlier writers that died left beside the file goes first: it may
  // be the room this one needs.
  RemoveStaleTemporariesIn(place);
  // O_EXCL with mode 0666 lets the umask shape a new file's permissions.
  std::string tempName;
  int fd = -1;
  InProgress* slot = nullptr;
  for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
    tempName = TemporaryName();
    fd = CreateInProgress(folder, tempName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          isPrivate ? 0600 : 0666, &slot);
    if (fd < 0 && errno != EEXIST) break;
    if (fd < 0) continue;
    // Held until the rename. Another save may have taken the file for a stale
    // one before the lock: then it is gone, and another name is tried.
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    if (!SameEntry(fd, folder, tempName)) {
      LeaveInProgress(slot);
      slot = nullptr;
      close(fd);
      fd = -1;
      errno = EEXIST;
    }
  }
  if (fd < 0) {
    const int error = errno;
    if (error == ECANCELED) {
      *why = "the program is ending";
      SetLastErrorFromErrno(error);
      return false;
    }
    return folderFailure(error, PathJoin(folderName, kTempHead));
  }
  auto fail = [&](int error) {
    unlinkat(folder, tempName.c_str(), 0);
    LeaveInProgress(slot);
    close(fd);
    SetLastErrorFromErrno(error);
    return false;
  };
  const std::string tempPath = PathJoin(HeldFolderPath(place), tempName);
  t_written.push_back({tempPath, tempName, NativePath(path)});
  errno = 0;
  const bool wrote = write(fd, tempPath);
  const int writeError = errno;
  t_written.pop_back();
  errno = writeError;
  if (!wrote) {
    const int error = errno != 0 ? errno : EIO;
    if (errno != 0) *why = std::string("the file could not be written: ") + std::strerror(error);
    return fail(error);
  }
  // Another user's permissions are not taken over: they could open the new
  // file to others.
  if (had_old && old.st_uid == geteuid()) fchmod(fd, old.st_mode & 07777);
  const bool toDisk = durability == ReplaceDurability::kDisk;
  if (toDisk && fsync(fd) != 0) {
    const int error = errno;
    *why = std::string("the file could not be written: ") + std::strerror(error);
    return fail(error);
  }
  if (renameat(folder, tempName.c_str(), folder, place.name.c_str()) != 0) {
    const int error = errno;
    struct stat there;
    const bool sticky = fstat(folder, &there) == 0 && (there.st_mode & S_ISVTX) != 0;
    if ((error == EPERM || error == EACCES) && sticky && had_old && old.st_uid != geteuid()) {
      *why = "'" + place.target + "' belongs to another user, and in the folder '" + folderName +
             "' only a file's owner may replace it";
    } else {
      *why = "'" + place.target + "' could not be replaced: " + std::strerror(error);
    }
    return fail(error);
  }
  LeaveInProgress(slot);
  // Closing releases the lock only now that the name is gone.
  close(fd);
  if (toDisk) SyncFolder(folder);
  return true;
}

}  // namespace

const std::string& LastReplaceFailure() { return t_lastReplaceFailure; }

std::string WithTargetNames(const std::string& text) {
  std::string out = text;
  auto replaceAll = [&out](const std::string& what, const std::string& with) {
    if (what.empty()) return;
    for (size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + with.size()))
      out.replace(at, what.size(), with);
  };
  for (const Written& w : t_written) {
    replaceAll(w.temp, w.target);
    replaceAll(w.name, PathFileName(w.target));
  }
  return out;
}

bool ReplaceFileAtomically(const std::string& path, const std::function<bool(int fd, const std::string& temp)>& write,
                           ReplaceDurability durability, ReplaceAccess access, std::string* why) {
  std::string& reason = t_lastReplaceFailure;
  reason.clear();
  const bool done = ReplaceFile(path, write, durability, access, &reason);
  if (why != nullptr) *why = reason;
  return done;
}

bool WriteFileAtomically(const std::string& path, const void* data, size_t size, ReplaceDurability durability) {
  if (data == nullptr && size > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return ReplaceFileAtomically(
      path, [&](int fd, const std::string&) { return WriteAll(fd, data, size); }, durability);
}

bool FlushFileToDisk(const std::string& path) {
  ReplacePlace place;
  if (!WalkToSharedPlace(path, &place, nullptr)) {
    if (place.error == ENOENT) return true;
    if (place.error != 0) SetLastErrorFromErrno(place.error);
    return false;
  }
  // Not held up by a FIFO put at the name.
  const int fd = openat(place.folder.get(), place.name.empty() ? "." : place.name.c_str(),
                        O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    SetLastErrorFromErrno(errno);
    return false;
  }
  const bool flushed = fsync(fd) == 0 || errno == EINVAL;
  if (!flushed) SetLastErrorFromErrno(errno);
  close(fd);
  SyncFolder(place.folder.get());
  return flushed;
}
