// A folder held open by its descriptor after it was checked. Its files are
// made, opened and removed by name through the descriptor and never through
// a link at their name, so that a folder renamed away, or a link put in its
// place at its path, after the check sends nothing anywhere else and brings
// nothing in from elsewhere.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

class HeldFolder {
 public:
  // The folder at path, not reached through a link at its last name; null
  // (errno set) when there is none.
  static std::shared_ptr<HeldFolder> Open(const std::string& path);
  ~HeldFolder();
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  int fd() const { return fd_; }
  // The path it was opened at, for messages.
  const std::string& path() const { return path_; }

  // Makes name anew, whatever stood there removed first, for writing: a
  // descriptor, or -1 with errno set.
  int CreateNew(const std::string& name, mode_t mode) const;
  // Opens name for reading: a regular file only. -1 with errno set.
  int OpenForReading(const std::string& name) const;
  // Removes name; true when it is gone (or was never there).
  bool Remove(const std::string& name) const;
  // The names in the folder that match pattern (the wildcards of
  // FindFirstFile), sorted.
  std::vector<std::string> Names(const char* pattern) const;
  // Removes the folder itself when it is empty and still stands at its
  // path; false otherwise.
  bool RemoveSelf() const;

 private:
  HeldFolder(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::string path_;
};
