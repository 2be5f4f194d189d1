/*
 * Gives the program a Windows-style file interface built on POSIX calls: handles for open files
 * and searches, moves and copies, attributes, file times, free space, the current folder and
 * temporary names. FileObject wraps one descriptor with its own position, guarded by its mutex.
 * The handle functions look the object up through FileOf and pass the call on to its Read, Write,
 * Seek, Size or TruncateHere. Failures are reported through SetLastError; an ENOENT is split by
 * SetMissingError into "file not found" or "path not found". A search lists and sorts the whole
 * folder in FindFirstFile, and each later call takes the next name and reads its details again.
 * File times are converted between FILETIME ticks of 100 nanoseconds and Unix seconds and
 * nanoseconds.
 */
#include "platform/core/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/core/dynlib.h"
#include "platform/core/files_internal.h"
#include "platform/core/locations.h"
#include "platform/core/paths.h"

namespace {

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// ENOENT stands for a missing file or for a missing folder on the way.
DWORD SetMissingError(const std::string& path) {
  std::string folder = PathFolder(path);
  // For "logs/out.txt", if "logs" is a folder then only the file is missing (file not found);
  // otherwise a folder on the way is missing (path not found). A bare name with no folder part
  // always counts as a missing file.
  DWORD code = (folder.empty() || IsFolder(folder)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  SetLastError(code);
  return code;
}

}  // namespace

namespace files_internal {

// What a file that is not a regular one is, for a message.
const char* KindOfNonRegular(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  // Any other type, such as a symbolic link, falls through to this phrase.
  return "not a file";
}

DWORD SetErrorForPath(int error, const std::string& path) {
  // Only ENOENT needs the folder check to choose between the two "not found" codes; every other
  // errno is mapped directly.
  if (error == ENOENT) return SetMissingError(path);
  return SetLastErrorFromErrno(error);
}

std::string AbsolutePath(const std::string& path) {
  // An absolute path is returned as given, with its "." and ".." left in place; if the current
  // folder can not be read, the relative path comes back unchanged.
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) return path;
  return PathJoin(cwd, path);
}

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  // A write may take only part of the buffer, so the loop carries on from where the last write
  // stopped; an EINTR retries the same piece.
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write that takes nothing would loop for ever, so it is reported as a full disk, and the
    // caller still sees an errno.
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace files_internal

using namespace files_internal;

namespace {

// FILETIME counts in 100-nanosecond ticks, so one second is ten million of them.
constexpr std::int64_t kTicksPerSecond = 10000000;

FILETIME FromTimespec(const struct timespec& t) {
  return FileTimeFromUnix(t.tv_sec, t.tv_nsec);
}

FILETIME FromStatxTime(const struct statx_timestamp& t) {
  return FileTimeFromUnix(t.tv_sec, t.tv_nsec);
}

bool ValidFileTime(const FILETIME* t) {
  // A null time means "leave unchanged" and passes; a time with its top bit set would be negative
  // as a signed tick count and is refused.
  return t == nullptr || (t->dwHighDateTime & 0x80000000u) == 0;
}

struct timespec ToTimespec(const FILETIME* t) {
  struct timespec out;
  // UTIME_OMIT tells futimens and utimensat to leave this time as it is; tv_sec is then ignored.
  if (t == nullptr) {
    out.tv_sec = 0;
    out.tv_nsec = UTIME_OMIT;
    return out;
  }
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
  FileTimeToUnix(*t, &seconds, &nanoseconds);
  out.tv_sec = static_cast<time_t>(seconds);
  out.tv_nsec = static_cast<long>(nanoseconds);
  return out;
}

// Copies the rest of in to out; false with errno set on failure.
bool CopyContents(int in, int out) {
  // copy_file_range is tried first, in 1 MiB steps; once it proves unusable for this pair of
  // files, the plain read and write loop takes over for the rest of the call.
  bool use_range = true;
  for (;;) {
    if (use_range) {
      // With null offsets the kernel advances both descriptors' own offsets, so a fall back after
      // some steps have gone through continues exactly where the copy stopped.
      ssize_t n = copy_file_range(in, nullptr, out, nullptr, 1 << 20, 0);
      if (n > 0) continue;
      if (n == 0) return true;
      if (errno == EINTR) continue;
      // These errors mean only that this kind of copy can not be done between these two files
      // (across file systems, unsupported, not permitted); any other error ends the copy with its
      // errno.
      if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EPERM) {
        return false;
      }
      use_range = false;
    }
    char buffer[1 << 16];
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    if (!WriteAll(out, buffer, static_cast<size_t>(n))) return false;
  }
}

void SyncFolderOf(const std::string& path) {
  std::string folder = PathFolder(path);
  // A name with no folder part lives in the current folder. A failure to open or sync the folder
  // is ignored.
  if (folder.empty()) folder = ".";
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// The state of one search: the folder searched, the matching names sorted, and the index of the
// next name to hand out.
class FindObject : public KernelObject {
 public:
  std::string folder;
  std::vector<std::string> names;
  size_t next = 0;
};

// A folder or file without its owner's write permission is read-only.
DWORD AttributesOf(const struct stat& info) {
  // Only the owner's write bit counts, not whether this process may write. For example a 0444 file
  // is READONLY, a 0644 file is NORMAL, and a 0555 folder is DIRECTORY plus READONLY.
  const bool writable = (info.st_mode & S_IWUSR) != 0;
  if (S_ISDIR(info.st_mode)) return FILE_ATTRIBUTE_DIRECTORY | (writable ? 0 : FILE_ATTRIBUTE_READONLY);
  return writable ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

// Fills data for folder/name; false when the entry has gone since.
bool FillFindData(const std::string& folder, const std::string& name, WIN32_FIND_DATA* data) {
  std::string full = PathJoin(folder, name);
  struct stat info;
  // stat describes what a link leads to; when that fails (a link that leads nowhere), lstat
  // describes the link itself. If both fail, the entry has gone since the listing.
  if (stat(full.c_str(), &info) != 0 && lstat(full.c_str(), &info) != 0) return false;
  *data = WIN32_FIND_DATA();
  data->dwFileAttributes = AttributesOf(info);
  if (!S_ISDIR(info.st_mode)) {
    // The 64-bit size is split into two 32-bit halves; folders keep the size 0 set by the reset
    // above.
    std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
    data->nFileSizeLow = static_cast<DWORD>(size);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  }
  data->ftLastWriteTime = FromTimespec(info.st_mtim);
  data->ftLastAccessTime = FromTimespec(info.st_atim);
  // stat gives no creation time here, so the modification time stands in for it.
  data->ftCreationTime = data->ftLastWriteTime;
  // The names come from FindFirstFile, which drops any of MAX_PATH characters or more, and the
  // terminating NUL is copied with the name.
  std::memcpy(data->cFileName, name.c_str(), name.size() + 1);
  return true;
}

bool NextFound(FindObject* find, WIN32_FIND_DATA* data) {
  // next moves past each name even when it fails, so an entry that has vanished is skipped for
  // good and the search goes on to the following one.
  while (find->next < find->names.size()) {
    const std::string& name = find->names[find->next++];
    if (FillFindData(find->folder, name, data)) return true;
  }
  return false;
}

// Name by name: "." and ".." resolved, empty components dropped.
std::string ResolveDots(const std::string& absolute) {
  // A path with a drive keeps a three-character root such as "C:/"; any other path keeps "/".
  size_t root_length = PathHasDrive(absolute) ? 3 : 1;
  std::string root = absolute.substr(0, std::min(root_length, absolute.size()));
  // A bare drive such as "C:" is only two characters long, so the slash is added to keep the root
  // ending in one.
  if (root.size() == 2) root += '/';
  std::vector<std::string> parts;
  size_t i = root_length;
  // The loop runs until i passes the end, so the last name is seen too. For example,
  // "/a/./b/../c//d" becomes "/a/c/d"; a ".." at the root is dropped, so "/../x" becomes "/x"; a
  // trailing slash leaves an empty name, which is dropped.
  while (i <= absolute.size()) {
    size_t end = absolute.find('/', i);
    if (end == std::string::npos) end = absolute.size();
    std::string part = absolute.substr(i, end - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = end + 1;
  }
  std::string out = root;
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out += '/';
    out += parts[k];
  }
  return out;
}

// The native path of a name a caller gave; false, with "path not found", for
// none or an empty one.
bool NativePathOf(LPCSTR name, std::string* path) {
  if (name == nullptr || name[0] == '\0') {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  *path = NativePath(name);
  return true;
}

// Both names of a move or copy; false, with "invalid parameter", when either
// is missing or empty.
bool NativePathsOf(LPCSTR existingName, LPCSTR newName, std::string* from, std::string* to) {
  if (existingName == nullptr || newName == nullptr || existingName[0] == '\0' || newName[0] == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  *from = NativePath(existingName);
  *to = NativePath(newName);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- FileObject

FileObject::FileObject(int fd, DWORD access, DWORD flags, std::string path)
    : fd_(fd), access_(access), flags_(flags), path_(std::move(path)) {
  // lseek fails on a pipe, socket or terminal; such streams are then read and written at their own
  // current place instead of through pread and pwrite at position_.
  seekable_ = lseek(fd_, 0, SEEK_CUR) >= 0;
  if (seekable_ && (flags_ & (FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_NO_BUFFERING))) {
    posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  // The uncached reader is opened only for handles that may read; Write always goes through fd_.
  if ((flags_ & FILE_FLAG_NO_BUFFERING) && (access_ & (GENERIC_READ | GENERIC_ALL))) OpenDirectReader();
}

FileObject::~FileObject() {
  if (direct_fd_ >= 0) close(direct_fd_);
  if (fd_ >= 0) close(fd_);
  // path_ holds the absolute path from CreateFile, so a change of the current folder since the
  // open does not change which name is removed.
  if ((flags_ & FILE_FLAG_DELETE_ON_CLOSE) && !path_.empty()) unlink(path_.c_str());
}

void FileObject::OpenDirectReader() {
  if (!seekable_) return;
  // The same open file, reopened through /proc, so a rename in between
  // cannot swap it.
  std::string self = "/proc/self/fd/" + std::to_string(fd_);
  int fd = open(self.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
  if (fd < 0) return;
  // The alignment defaults to 4096 bytes; where statx reports it, the larger of the offset and
  // memory alignments is used, and both must be non-zero. A failed reopen leaves direct_fd_ unset,
  // so reads stay cached.
  direct_align_ = 4096;
#ifdef STATX_DIOALIGN
  struct statx info;
  if (statx(fd, "", AT_EMPTY_PATH, STATX_DIOALIGN, &info) == 0 && (info.stx_mask & STATX_DIOALIGN) &&
      info.stx_dio_offset_align != 0 && info.stx_dio_mem_align != 0) {
    direct_align_ = std::max<std::size_t>(info.stx_dio_offset_align, info.stx_dio_mem_align);
  }
#endif
  direct_fd_ = fd;
}

bool FileObject::DirectReadFits(const void* buffer, std::int64_t position, DWORD count) const {
  // The buffer address, the file position and the count must all be multiples of the alignment.
  // With 4096, reading 8192 bytes at offset 4096 into a 4096-aligned buffer fits; a read of 8000
  // bytes or a zero-byte read does not.
  std::uintptr_t address = reinterpret_cast<std::uintptr_t>(buffer);
  return count > 0 && address % direct_align_ == 0 &&
         static_cast<std::uint64_t>(position) % direct_align_ == 0 && count % direct_align_ == 0;
}

bool FileObject::Read(void* buffer, DWORD count, DWORD* read) {
  if (read != nullptr) *read = 0;
  if ((access_ & (GENERIC_READ | GENERIC_ALL)) == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (count > 0 && buffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // position_ is shared with Write, Seek and TruncateHere, so each of them takes this lock before
  // using it.
  std::lock_guard<std::mutex> hold(lock_);
  char* out = static_cast<char*>(buffer);
  DWORD done = 0;
  // The choice is made once for the call, from the position where the call starts.
  bool direct = direct_fd_ >= 0 && DirectReadFits(buffer, position_, count);
  while (done < count) {
    ssize_t n;
    if (!seekable_) {
      n = ::read(fd_, out + done, count - done);
    } else {
      n = pread(direct ? direct_fd_ : fd_, out + done, count - done, position_ + done);
    }
    if (n < 0) {
      int error = errno;
      if (error == EINTR) continue;
      // If nothing has been read yet, the uncached descriptor is closed for every later call;
      // after a partial read only this call falls back to the cached one.
      if (direct && error == EINVAL) {
        // The file system takes no direct reads after all (or not here).
        if (done == 0) {
          close(direct_fd_);
          direct_fd_ = -1;
        }
        direct = false;
        continue;
      }
      // Bytes read before the error still count: the position moves past them and read reports
      // them.
      position_ += done;
      if (read != nullptr) *read = done;
      SetLastErrorFromErrno(error);
      return false;
    }
    if (n == 0) break;
    done += static_cast<DWORD>(n);
    // A stream's single read is returned at once, without waiting to fill the buffer.
    if (!seekable_) break;
    // After a short direct read the rest starts unaligned: finish it cached.
    if (direct && static_cast<std::size_t>(n) % direct_align_ != 0) direct = false;
  }
  // For example, with 4096 alignment, count 8192 and a file that ends after 5000 bytes: the
  // uncached pread returns 5000, which is not a multiple of 4096, so the next pread at 5000 goes
  // through the cache and returns 0, and read reports 5000.
  position_ += done;
  if (read != nullptr) *read = done;
  return true;
}

bool FileObject::Write(const void* buffer, DWORD count, DWORD* written) {
  if (written != nullptr) *written = 0;
  if ((access_ & (GENERIC_WRITE | GENERIC_ALL)) == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (count > 0 && buffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::lock_guard<std::mutex> hold(lock_);
  const char* in = static_cast<const char*>(buffer);
  DWORD done = 0;
  while (done < count) {
    // pwrite writes at position_ and leaves the descriptor's own offset alone, so this object's
    // position is the only one that counts.
    ssize_t n = seekable_ ? pwrite(fd_, in + done, count - done, position_ + done)
                          : ::write(fd_, in + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing would loop for ever, so it is reported as ENOSPC; the bytes
    // written before it stay counted in the position and in written.
    if (n <= 0) {
      int error = n < 0 ? errno : ENOSPC;
      position_ += done;
      if (written != nullptr) *written = done;
      SetLastErrorFromErrno(error);
      return false;
    }
    done += static_cast<DWORD>(n);
  }
  position_ += done;
  if (written != nullptr) *written = done;
  return true;
}

bool FileObject::Seek(std::int64_t distance, DWORD method, std::int64_t* newPosition, std::int64_t limit) {
  if (!seekable_) {
    SetLastError(ERROR_SEEK);
    return false;
  }
  std::lock_guard<std::mutex> hold(lock_);
  std::int64_t base = 0;
  // FILE_END takes the size at this moment from fstat; any other method value is refused.
  switch (method) {
    case FILE_BEGIN:
      break;
    case FILE_CURRENT:
      base = position_;
      break;
    case FILE_END: {
      struct stat info;
      if (fstat(fd_, &info) != 0) {
        SetLastErrorFromErrno(errno);
        return false;
      }
      base = info.st_size;
      break;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
  }
  std::int64_t target = 0;
  // For example, base INT64_MAX plus distance 1 would wrap around, so it is refused instead.
  if (__builtin_add_overflow(base, distance, &target)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (target < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return false;
  }
  // Seeking beyond the end of the file is allowed; only the caller's limit and negative targets
  // are refused, and the position changes only on success.
  if (target > limit) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  position_ = target;
  if (newPosition != nullptr) *newPosition = target;
  return true;
}

bool FileObject::Size(std::int64_t* size) {
  // The size comes from the file and not from position_, so no lock is taken.
  struct stat info;
  if (fstat(fd_, &info) != 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  *size = info.st_size;
  return true;
}

bool FileObject::TruncateHere() {
  if ((access_ & (GENERIC_WRITE | GENERIC_ALL)) == 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  std::lock_guard<std::mutex> hold(lock_);
  int rc;
  do {
    // ftruncate cuts the file at the position or extends it with zeros; the position itself does
    // not move.
    rc = ftruncate(fd_, position_);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  return true;
}

// ------------------------------------------------------------- file handles

namespace {

// Files are read only when regular: a FIFO would wait for a writer for
// ever, a device never end. A device may still be written (/dev/null).
bool RegularEnough(mode_t mode, bool writing) {
  // Folders pass this test; CreateFile refuses them on its own.
  if (S_ISREG(mode) || S_ISDIR(mode)) return true;
  return writing && (S_ISCHR(mode) || S_ISBLK(mode));
}

// The file object behind a handle; null, with "invalid handle", when the
// handle is not an open file.
FileObject* FileOf(HANDLE file) {
  FileObject* object = HandleAs<FileObject>(file);
  if (object == nullptr) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

}  // namespace

HANDLE CreateFile(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                  DWORD flagsAndAttributes, HANDLE templateFile) {
  if (name == nullptr || name[0] == '\0') {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (flagsAndAttributes & FILE_FLAG_OVERLAPPED) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return INVALID_HANDLE_VALUE;
  }
  std::string path = NativePath(name);
  bool can_read = (access & (GENERIC_READ | GENERIC_ALL)) != 0;
  bool can_write = (access & (GENERIC_WRITE | GENERIC_ALL)) != 0;
  // Read and write access gives O_RDWR, write alone O_WRONLY, and anything else, access 0
  // included, opens for reading. O_NOCTTY keeps a terminal that is opened from becoming the
  // process's controlling one.
  int base = (can_write ? (can_read ? O_RDWR : O_WRONLY) : O_RDONLY) | O_CLOEXEC | O_NOCTTY;
  // O_DSYNC makes each write return only once its data is on the disk.
  if (flagsAndAttributes & FILE_FLAG_WRITE_THROUGH) base |= O_DSYNC;

  int fd = -1;
  // Never held up in the open by a FIFO or a device: what it is is asked
  // of the open file below, and only a regular file is kept for reading.
  auto try_open = [&](int flags) {
    do {
      // Mode 0666 applies only to a file that is created here, and the umask trims it.
      fd = open(path.c_str(), flags | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd >= 0;
  };
  bool existed = false;
  switch (disposition) {
    case CREATE_NEW:
      // Only EEXIST gets its own code here; any other failure falls through to the fd < 0 report
      // below.
      if (!try_open(base | O_CREAT | O_EXCL) && errno == EEXIST) {
        SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
      }
      break;
    case CREATE_ALWAYS:
      // Creating first tells whether the file was there; loop over a
      // file that vanishes or appears in between.
      for (int attempt = 0; attempt < 16; ++attempt) {
        // An exclusive create tells that the file was not there. On EEXIST the file is opened and
        // truncated; if it has vanished in between (ENOENT), the loop starts again, at most 16
        // times.
        if (try_open(base | O_CREAT | O_EXCL) || errno != EEXIST) break;
        if (try_open(base | O_TRUNC)) {
          existed = true;
          break;
        }
        // Any other error ends the loop with fd < 0 and is reported below.
        if (errno != ENOENT) break;
      }
      break;
    case OPEN_EXISTING:
      // A handle asked for with no access, on a file that may not be read, is opened with O_PATH,
      // a descriptor that serves only for questions such as its times or size.
      if (!try_open(base) && errno == EACCES && access == 0) try_open(O_PATH | O_CLOEXEC);
      break;
    case OPEN_ALWAYS:
      // Mirrors CREATE_ALWAYS: open first; if the file is missing, create it exclusively; if
      // another process created it in between (EEXIST), try the open again, at most 16 times.
      for (int attempt = 0; attempt < 16; ++attempt) {
        if (try_open(base)) {
          existed = true;
          break;
        }
        if (errno != ENOENT) break;
        if (try_open(base | O_CREAT | O_EXCL) || errno != EEXIST) break;
      }
      break;
    case TRUNCATE_EXISTING:
      if (!can_write) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      try_open(base | O_TRUNC);
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  if (fd < 0) {
    SetErrorForPath(errno, path);
    return INVALID_HANDLE_VALUE;
  }
  struct stat info;
  // What the descriptor is, is asked only after the open, so the path can not be swapped between
  // the check and the open. Folders, FIFOs and sockets are refused, and devices too unless the
  // handle may write.
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) || !RegularEnough(info.st_mode, can_write)) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // Only a regular file gets blocking mode back; a device kept for writing keeps O_NONBLOCK.
  if (S_ISREG(info.st_mode)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) {
    // These two dispositions set the last error even on success, so a caller can tell whether an
    // existing file was opened (ALREADY_EXISTS) or a new one made.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  }
  // The object stores the absolute path, so delete-on-close and SetFileTime's fallback by name do
  // not depend on the current folder at a later time.
  return ToHandle(new FileObject(fd, access, flagsAndAttributes, AbsolutePath(path)));
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped) {
  if (read != nullptr) *read = 0;
  FileObject* object = FileOf(file);
  if (object == nullptr) return FALSE;
  // Only synchronous calls are served; *read has already been set to zero, even when the call
  // fails.
  if (overlapped != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return object->Read(buffer, count, read) ? TRUE : FALSE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped) {
  if (written != nullptr) *written = 0;
  FileObject* object = FileOf(file);
  if (object == nullptr) return FALSE;
  if (overlapped != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return object->Write(buffer, count, written) ? TRUE : FALSE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LPLONG distanceHigh, DWORD method) {
  FileObject* object = FileOf(file);
  if (object == nullptr) return INVALID_SET_FILE_POINTER;
  std::int64_t move = distance;
  // Without a high part, the result must fit the DWORD that is returned.
  std::int64_t limit = 0xFFFFFFFFll;
  if (distanceHigh != nullptr) {
    // The low part is taken unsigned: high 1 and distance 0x10 give 0x100000010, while high 0 and
    // distance -1 give 0xFFFFFFFF and not -1.
    move = static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                     static_cast<DWORD>(distance));
    limit = INT64_MAX;
  }
  std::int64_t position = 0;
  if (!object->Seek(move, method, &position, limit)) return INVALID_SET_FILE_POINTER;
  if (distanceHigh != nullptr) *distanceHigh = static_cast<LONG>(position >> 32);
  // A position of 0xFFFFFFFF is returned as the same value as INVALID_SET_FILE_POINTER, so success
  // is marked with NO_ERROR for the caller to tell the two apart.
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(position);
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD method) {
  FileObject* object = FileOf(file);
  if (object == nullptr) return FALSE;
  std::int64_t position = 0;
  // No limit is passed here, so Seek's default applies.
  if (!object->Seek(distance.QuadPart, method, &position)) return FALSE;
  if (newPosition != nullptr) newPosition->QuadPart = position;
  return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD high) {
  FileObject* object = FileOf(file);
  if (object == nullptr) return INVALID_FILE_SIZE;
  std::int64_t size = 0;
  if (!object->Size(&size)) return INVALID_FILE_SIZE;
  // Without high, a size over 4 GiB can not be returned whole, so it is an error; NO_ERROR below
  // tells a size whose low part equals INVALID_FILE_SIZE from a failure.
  if (high == nullptr && size > 0xFFFFFFFFll) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_SIZE;
  }
  if (high != nullptr) *high = static_cast<DWORD>(static_cast<std::uint64_t>(size) >> 32);
  SetLastError(NO_ERROR);
  return static_cast<DWORD>(size);
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
  FileObject* object = FileOf(file);
  if (object == nullptr) return FALSE;
  std::int64_t value = 0;
  if (!object->Size(&value)) return FALSE;
  if (size != nullptr) size->QuadPart = value;
  return TRUE;
}

BOOL SetEndOfFile(HANDLE file) {
  FileObject* object = FileOf(file);
  if (object == nullptr) return FALSE;
  return object->TruncateHere() ? TRUE : FALSE;
}

BOOL FlushFileBuffers(HANDLE file) {
  FileObject* object = FileOf(file);
  if (object == nullptr) return FALSE;
  // fsync gives EINVAL on descriptors that can not be synced, such as a pipe, and that counts as
  // success.
  if (fsync(object->fd()) != 0 && errno != EINVAL) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}

// -------------------------------------------------------------- file names

BOOL DeleteFile(LPCSTR name) {
  std::string path;
  if (!NativePathOf(name, &path)) return FALSE;
  struct stat info;
  // lstat, so a link that leads to a folder is removed itself; only a real folder is refused.
  if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (unlink(path.c_str()) != 0) {
    SetErrorForPath(errno, path);
    return FALSE;
  }
  return TRUE;
}

BOOL MoveFile(LPCSTR existingName, LPCSTR newName) {
  return MoveFileEx(existingName, newName, MOVEFILE_COPY_ALLOWED);
}

BOOL MoveFileEx(LPCSTR existingName, LPCSTR newName, DWORD flags) {
  std::string from, to;
  if (!NativePathsOf(existingName, newName, &from, &to)) return FALSE;
  struct stat info;
  // The source is checked first, so a missing source is reported against its own path and not
  // against the target's.
  if (lstat(from.c_str(), &info) != 0) {
    SetErrorForPath(errno, from);
    return FALSE;
  }
  int rc;
  if (flags & MOVEFILE_REPLACE_EXISTING) {
    rc = rename(from.c_str(), to.c_str());
  } else {
    // RENAME_NOREPLACE fails with EEXIST when the target exists; EINVAL or ENOSYS means the file
    // system or the kernel has no such rename, and the fallback then tests and renames in two
    // steps.
    rc = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
      // A file system without the no-replace rename: test, then rename.
      struct stat target;
      if (lstat(to.c_str(), &target) == 0) {
        // rc keeps renameat2's failure, and errno now says that the target is there.
        errno = EEXIST;
      } else {
        rc = rename(from.c_str(), to.c_str());
      }
    }
  }
  // A rename can not cross file systems (EXDEV), so a regular file is copied and its source
  // removed; failIfExists is set unless replacing was asked for.
  if (rc != 0 && errno == EXDEV && (flags & MOVEFILE_COPY_ALLOWED) && S_ISREG(info.st_mode)) {
    if (!CopyFile(from.c_str(), to.c_str(), (flags & MOVEFILE_REPLACE_EXISTING) ? FALSE : TRUE)) return FALSE;
    // If the source can not be removed, the copy stays at both names and the call fails.
    if (unlink(from.c_str()) != 0) {
      SetLastErrorFromErrno(errno);
      return FALSE;
    }
    return TRUE;
  }
  if (rc != 0) {
    // ENOTEMPTY comes from a rename onto a folder that is not empty, and is reported like an
    // existing target.
    if (errno == EEXIST || errno == ENOTEMPTY) {
      SetLastError(ERROR_ALREADY_EXISTS);
    } else {
      SetErrorForPath(errno, to);
    }
    return FALSE;
  }
  // Syncing the target's folder makes the new entry last through a crash.
  if (flags & MOVEFILE_WRITE_THROUGH) SyncFolderOf(to);
  return TRUE;
}

BOOL CopyFile(LPCSTR existingName, LPCSTR newName, BOOL failIfExists) {
  std::string from, to;
  if (!NativePathsOf(existingName, newName, &from, &to)) return FALSE;
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    SetErrorForPath(errno, from);
    return FALSE;
  }
  struct stat source;
  // A folder can be opened read-only but has no contents to copy, so it is refused.
  if (fstat(in, &source) != 0 || S_ISDIR(source.st_mode)) {
    close(in);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  struct stat target;
  // Copying a file onto itself would truncate the source before it is read; the same device and
  // inode under two names is refused.
  if (stat(to.c_str(), &target) == 0 && target.st_dev == source.st_dev && target.st_ino == source.st_ino) {
    close(in);
    SetLastError(failIfExists ? ERROR_FILE_EXISTS : ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  // The source's permission bits, trimmed by the umask, apply only to a newly created target; an
  // existing one keeps its mode and is truncated.
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC),
                 source.st_mode & 0777);
  if (out < 0) {
    int error = errno;
    close(in);
    if (error == EEXIST) {
      SetLastError(ERROR_FILE_EXISTS);
    } else {
      SetErrorForPath(error, to);
    }
    return FALSE;
  }
  bool ok = CopyContents(in, out);
  // errno is saved before futimens and close can overwrite it.
  int error = errno;
  if (ok) {
    struct timespec times[2] = {source.st_atim, source.st_mtim};
    futimens(out, times);
  }
  close(in);
  // An error held back by the file system can show up only at close, so a failed close makes the
  // copy fail.
  if (close(out) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    // Any failure unlinks the target name, so no partial copy stays under it.
    unlink(to.c_str());
    SetLastErrorFromErrno(error);
    return FALSE;
  }
  return TRUE;
}

DWORD GetFileAttributes(LPCSTR name) {
  std::string path;
  if (!NativePathOf(name, &path)) return INVALID_FILE_ATTRIBUTES;
  struct stat info;
  // stat follows links, so a link reports what it leads to, and a link that leads nowhere reports
  // as missing.
  if (stat(path.c_str(), &info) != 0) {
    SetErrorForPath(errno, path);
    return INVALID_FILE_ATTRIBUTES;
  }
  return AttributesOf(info);
}

BOOL CreateDirectory(LPCSTR name, LPSECURITY_ATTRIBUTES security) {
  std::string path;
  if (!NativePathOf(name, &path)) return FALSE;
  // Mode 0777 is trimmed by the umask. ENOENT here means that a folder on the way is missing,
  // hence "path not found".
  if (mkdir(path.c_str(), 0777) != 0) {
    if (errno == ENOENT) {
      SetLastError(ERROR_PATH_NOT_FOUND);
    } else {
      SetLastErrorFromErrno(errno);
    }
    return FALSE;
  }
  return TRUE;
}

BOOL RemoveDirectory(LPCSTR name) {
  std::string path;
  if (!NativePathOf(name, &path)) return FALSE;
  if (rmdir(path.c_str()) != 0) {
    // The system may report a non-empty folder with either ENOTEMPTY or EEXIST.
    if (errno == ENOTEMPTY || errno == EEXIST) {
      SetLastError(ERROR_DIR_NOT_EMPTY);
    } else if (errno == ENOTDIR) {
      SetLastError(ERROR_DIRECTORY);
    } else {
      SetErrorForPath(errno, path);
    }
    return FALSE;
  }
  return TRUE;
}

// ---------------------------------------------------------------- searching

bool MatchesWildcard(const char* pattern, const char* name, bool ignoreCase) {
  // "*.*" matches every name, names without a dot included.
  if (std::strcmp(pattern, "*.*") == 0) return true;
  const char* star = nullptr;  // the last "*" seen, to fall back to
  const char* resume = nullptr;
  while (*name != '\0') {
    if (*pattern == '*') {
      // The position after the star and the name position are remembered, so a later mismatch can
      // let the star take one more character.
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' || *pattern == *name ||
               (ignoreCase && std::tolower(static_cast<unsigned char>(*pattern)) ==
                                  std::tolower(static_cast<unsigned char>(*name)))) {
      ++pattern;
      ++name;
    } else if (star != nullptr) {
      // For example, "a*c" against "abcbc": the first 'c' matches at index 2, but then 'b' is left
      // over, so the star takes "bcb" and the final 'c' matches the last character.
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  // Stars left at the end match the empty rest, so "abc*" matches "abc".
  return *pattern == '\0';
}

HANDLE FindFirstFile(LPCSTR pattern, LPWIN32_FIND_DATA data) {
  if (pattern == nullptr || pattern[0] == '\0' || data == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string path = NativePath(pattern);
  std::string spec = PathFileName(path);
  std::string folder = PathFolder(path);
  if (folder.empty()) folder = ".";
  // A pattern that ends in a slash names no file to look for.
  if (spec.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    // A missing folder, or a name on the way that is not a folder, is reported as "path not
    // found".
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  FindObject* find = new FindObject;
  find->folder = folder;
  // The whole folder is read now; later entries and removals show up only through FillFindData
  // failing for a name that has gone.
  while (struct dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (std::strlen(name) >= MAX_PATH) continue;
    if (MatchesWildcard(spec.c_str(), name)) find->names.emplace_back(name);
  }
  closedir(dir);
  // Sorting gives every search of the same folder the same order.
  std::sort(find->names.begin(), find->names.end());
  // No match, or only matches that vanished before their details were read, gives no handle at
  // all.
  if (!NextFound(find, data)) {
    find->Release();
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return ToHandle(find);
}

BOOL FindNextFile(HANDLE find, LPWIN32_FIND_DATA data) {
  FindObject* object = HandleAs<FindObject>(find);
  if (object == nullptr || data == nullptr) {
    SetLastError(object == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The handle stays open after the last name, until FindClose.
  if (!NextFound(object, data)) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  return TRUE;
}

BOOL FindClose(HANDLE find) {
  FindObject* object = HandleAs<FindObject>(find);
  if (object == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The search object is let go through Release.
  object->Release();
  return TRUE;
}

// --------------------------------------------------------------- file times

FILETIME FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds) {
  // Normalise so that the nanoseconds lie in 0..999999999.
  seconds += nanoseconds / 1000000000;
  // For example, 5 s and -1 ns: -1/10^9 is 0 and -1%10^9 is -1, which is raised to 999999999 with
  // the seconds lowered to 4; 0 s and 2500000000 ns become 2 s and 500000000 ns.
  nanoseconds %= 1000000000;
  if (nanoseconds < 0) {
    nanoseconds += 1000000000;
    --seconds;
  }
  // Times before tick 0 clamp to 0 and times past the range clamp to INT64_MAX ticks, so the
  // result never has its top bit set. The -1 keeps room for the sub-second ticks added below.
  constexpr std::int64_t kMinSeconds = -static_cast<std::int64_t>(kFileTimeUnixEpoch / kTicksPerSecond);
  constexpr std::int64_t kMaxSeconds =
      (INT64_MAX - static_cast<std::int64_t>(kFileTimeUnixEpoch)) / kTicksPerSecond - 1;
  if (seconds < kMinSeconds) return FileTimeFromTicks(0);
  if (seconds > kMaxSeconds) return FileTimeFromTicks(static_cast<ULONGLONG>(INT64_MAX));
  // Nanoseconds are cut to whole ticks: 150 ns adds 1 tick, and 99 ns adds none.
  std::int64_t ticks =
      seconds * kTicksPerSecond + nanoseconds / 100 + static_cast<std::int64_t>(kFileTimeUnixEpoch);
  return FileTimeFromTicks(static_cast<ULONGLONG>(ticks));
}

void FileTimeToUnix(const FILETIME& time, std::int64_t* seconds, std::int64_t* nanoseconds) {
  // The top bit is masked off, so the count is never negative before the kFileTimeUnixEpoch offset
  // is subtracted.
  std::int64_t ticks = static_cast<std::int64_t>(FileTimeTicks(time) & 0x7FFFFFFFFFFFFFFFull) -
                       static_cast<std::int64_t>(kFileTimeUnixEpoch);
  std::int64_t whole = ticks / kTicksPerSecond;
  std::int64_t rest = ticks % kTicksPerSecond;
  // Division rounds toward zero, so negative counts are floored: one tick before the Unix epoch
  // gives -1 s and 999999900 ns.
  if (rest < 0) {
    rest += kTicksPerSecond;
    --whole;
  }
  *seconds = whole;
  *nanoseconds = rest * 100;
}

BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
  FileObject* object = FileOf(file);
  if (object == nullptr) return FALSE;
  struct statx info;
  // statx on the handle's own descriptor, which also serves a handle opened with O_PATH;
  // STATX_BTIME asks for the birth time where the file system keeps one.
  if (statx(object->fd(), "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
    SetLastErrorFromErrno(errno);
    return FALSE;
  }
  if (lastWrite != nullptr) *lastWrite = FromStatxTime(info.stx_mtime);
  if (lastAccess != nullptr) *lastAccess = FromStatxTime(info.stx_atime);
  // A file system that keeps no birth time has the modification time stand in for creation.
  if (creation != nullptr) {
    *creation = FromStatxTime((info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime);
  }
  return TRUE;
}

BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess,
                 const FILETIME* lastWrite) {
  FileObject* object = FileOf(file);
  if (object == nullptr) return FALSE;
  // All three times are checked for a set top bit; a null one is left unchanged through
  // UTIME_OMIT.
  if (!ValidFileTime(lastAccess) || !ValidFileTime(lastWrite) || !ValidFileTime(creation)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // With nothing to set, no system call is made.
  if (lastAccess == nullptr && lastWrite == nullptr) return TRUE;
  struct timespec times[2] = {ToTimespec(lastAccess), ToTimespec(lastWrite)};
  if (futimens(object->fd(), times) == 0) return TRUE;
  // A handle opened only to query has no descriptor that can set times.
  if (errno == EBADF && utimensat(AT_FDCWD, object->path().c_str(), times, 0) == 0) return TRUE;
  SetLastErrorFromErrno(errno);
  return FALSE;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
  ULONGLONG x = FileTimeTicks(*a);
  ULONGLONG y = FileTimeTicks(*b);
  // The full 64-bit tick counts are compared unsigned.
  return x < y ? -1 : (x > y ? 1 : 0);
}

// --------------------------------------------------------------- free space

namespace {

bool FileSystemOf(LPCSTR folder, struct statvfs* info) {
  std::string path = (folder == nullptr || folder[0] == '\0') ? std::string(".") : NativePath(folder);
  // While the path is missing, its parent is tried, so a folder not yet made reports the file
  // system it would be on: "/data/new/sub" falls back to "/data/new", then "/data".
  for (;;) {
    if (statvfs(path.c_str(), info) == 0) return true;
    if (errno != ENOENT && errno != ENOTDIR) break;
    std::string parent = PathFolder(path);
    if (parent.empty()) parent = ".";
    // Stops once the parent is the path itself; the errno of the last statvfs is then reported.
    if (parent == path) break;
    path = parent;
  }
  SetLastErrorFromErrno(errno);
  return false;
}

}  // namespace

BOOL GetDiskFreeSpaceEx(LPCSTR folder, ULARGE_INTEGER* freeToCaller, ULARGE_INTEGER* total,
                        ULARGE_INTEGER* totalFree) {
  struct statvfs info;
  if (!FileSystemOf(folder, &info)) return FALSE;
  // f_frsize is the unit the block counts are given in; f_bsize stands in when it is zero.
  ULONGLONG unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
  // f_bavail leaves out the blocks reserved for the superuser, while f_bfree counts them as well.
  if (freeToCaller != nullptr) freeToCaller->QuadPart = static_cast<ULONGLONG>(info.f_bavail) * unit;
  if (total != nullptr) total->QuadPart = static_cast<ULONGLONG>(info.f_blocks) * unit;
  if (totalFree != nullptr) totalFree->QuadPart = static_cast<ULONGLONG>(info.f_bfree) * unit;
  return TRUE;
}

BOOL GetDiskFreeSpace(LPCSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector, LPDWORD freeClusters,
                      LPDWORD totalClusters) {
  struct statvfs info;
  if (!FileSystemOf(root, &info)) return FALSE;
  ULONGLONG unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
  // The cluster is the unit rounded down to whole 512-byte sectors, with at least one sector: a
  // 4096-byte unit gives 8 sectors per cluster.
  ULONGLONG sectors = unit >= 512 ? unit / 512 : 1;
  ULONGLONG cluster = sectors * 512;
  // The counts are clipped to what a DWORD holds; 1 TiB free in 4096-byte clusters is 268435456,
  // which still fits.
  auto held = [](ULONGLONG v) { return static_cast<DWORD>(std::min<ULONGLONG>(v, 0xFFFFFFFFull)); };
  if (sectorsPerCluster != nullptr) *sectorsPerCluster = static_cast<DWORD>(sectors);
  if (bytesPerSector != nullptr) *bytesPerSector = 512;
  if (freeClusters != nullptr) *freeClusters = held(static_cast<ULONGLONG>(info.f_bavail) * unit / cluster);
  if (totalClusters != nullptr) *totalClusters = held(static_cast<ULONGLONG>(info.f_blocks) * unit / cluster);
  return TRUE;
}

// ------------------------------------------------------------- names, temp

DWORD GetCurrentDirectory(DWORD size, LPSTR buffer) {
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) {
    SetLastErrorFromErrno(errno);
    return 0;
  }
  return CopyToBuffer(cwd, buffer, size);
}

BOOL SetCurrentDirectory(LPCSTR name) {
  std::string path;
  if (!NativePathOf(name, &path)) return FALSE;
  if (chdir(path.c_str()) != 0) {
    SetErrorForPath(errno, path);
    return FALSE;
  }
  return TRUE;
}

DWORD GetFullPathName(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* filePart) {
  if (filePart != nullptr) *filePart = nullptr;
  if (name == nullptr || name[0] == '\0') {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::string path = NativePath(name);
  bool folder_only = path.back() == '/';
  std::string full = ResolveDots(PathIsAbsolute(path) ? path : AbsolutePath(path));
  if (folder_only && full.back() != '/') full += '/';
  DWORD result = CopyToBuffer(full, buffer, size);
  if (result == full.size() && filePart != nullptr && !folder_only) {
    size_t start = full.rfind('/');
    if (start != std::string::npos && start + 1 < full.size()) *filePart = buffer + start + 1;
  }
  return result;
}

DWORD GetModuleFileName(HMODULE module, LPSTR buffer, DWORD size) {
  std::string path;
  // A null module, or one whose path can not be found, stands for the program itself.
  if (module == nullptr || !ModulePath(module, &path)) path = ProgramPath();
  if (buffer == nullptr || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // The name is cut to fit with its NUL: with size 10 and a 15-character path, 9 characters and a
  // NUL are copied and 10 is returned, with ERROR_INSUFFICIENT_BUFFER.
  if (path.size() >= size) {
    std::memcpy(buffer, path.data(), size - 1);
    buffer[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

DWORD GetTempPath(DWORD size, LPSTR buffer) {
  const std::string folder = InstanceTempFolder();
  // When there is no temporary folder, 0 is returned without setting an error here.
  if (folder.empty()) return 0;
  return CopyToBuffer(folder + "/", buffer, size);
}

UINT GetTempFileName(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR tempFileName) {
  if (path == nullptr || tempFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string folder = PathWithSeparator(NativePath(path));
  // Only the first three characters of the prefix are used.
  std::string start = prefix != nullptr ? std::string(prefix).substr(0, 3) : std::string();
  auto form = [&](UINT number) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04X", number & 0xFFFFu);
    return folder + start + digits + ".TMP";
  };
  auto store = [&](const std::string& name) {
    if (name.size() >= MAX_PATH) return false;
    std::memcpy(tempFileName, name.c_str(), name.size() + 1);
    return true;
  };
  // With a given number no file is made: prefix "abcd" and unique 0x12345 give "abc2345.TMP" in
  // the folder, and 0x2345 is returned.
  if (unique != 0) {
    if (!store(form(unique))) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    return unique & 0xFFFFu;
  }
  // Every number is written as four hex digits, so all names have the same length; this one check
  // covers the store of whichever name is found below.
  if (form(1).size() >= MAX_PATH) {
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return 0;
  }
  // Starting from the clock mixed with the process id spreads the first number tried, and each
  // following number is tried in turn, wrapping at 0xFFFF.
  UINT first = static_cast<UINT>(std::chrono::steady_clock::now().time_since_epoch().count() ^ getpid());
  for (UINT i = 0; i < 0x10000u; ++i) {
    UINT number = (first + i) & 0xFFFFu;
    // 0 is skipped, since a return of 0 means failure.
    if (number == 0) continue;
    std::string name = form(number);
    // The exclusive create reserves the name; the empty file is left in place for the caller.
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      store(name);
      return number;
    }
    if (errno != EEXIST) {
      // A missing folder, or a name on the way that is not a folder, is reported as
      // ERROR_DIRECTORY.
      SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_DIRECTORY : ErrorFromErrno(errno));
      return 0;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

// ------------------------------------------------------- regular files only

std::string FileOpenProblem(const std::string& path) {
  if (path.empty()) return "no file was named";
  const std::string native = NativePath(path);
  struct stat info;
  if (stat(native.c_str(), &info) != 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return "the file does not exist";
    return std::strerror(error);
  }
  // The empty string means that the file is a regular one this process may read.
  if (S_ISREG(info.st_mode)) return access(native.c_str(), R_OK) == 0 ? "" : "the file may not be read";
  return std::string("it is ") + KindOfNonRegular(info.st_mode) + ", not a regular file";
}

std::FILE* OpenRegularFileForReading(const std::string& path) {
  int fd;
  do {
    // O_NONBLOCK keeps a FIFO from holding up the open until a writer comes.
    fd = open(NativePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    SetErrorForPath(errno, NativePath(path));
    return nullptr;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  // Only a regular file gets this far, so blocking reads are restored for stdio.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // On success the FILE owns the descriptor; fclose will close it.
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) close(fd);
  return file;
}

// ------------------------------------------------------------- small files

bool ReadSmallFile(const std::string& path, size_t limit, std::string* text) {
  text->clear();
  // The path is used as given, without NativePath.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A missing file, or a missing folder on the way, counts as empty: true with empty text. Any
  // other open failure is false.
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR;
  struct stat st {};
  // The size is checked before anything is read: with limit 100, a 150-byte file gives false at
  // once. Non-regular files are refused as well.
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= limit;
  if (ok) {
    text->reserve(static_cast<size_t>(st.st_size));
    char chunk[65536];
    for (;;) {
      const ssize_t n = read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ok = false;
        break;
      }
      if (n == 0) break;
      text->append(chunk, static_cast<size_t>(n));
      // The file grew while it was read.
      if (text->size() > limit) {
        ok = false;
        break;
      }
    }
  }
  close(fd);
  // On any failure the caller gets empty text, never a partial one.
  if (!ok) text->clear();
  return ok;
}
