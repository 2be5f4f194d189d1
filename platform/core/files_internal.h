// What the file functions and the atomic replacement share. Not for callers
// outside platform/core.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "platform/core/types.h"

namespace files_internal {

// What a file that is not a regular one is, for a message.
const char* KindOfNonRegular(mode_t mode);
// Sets the last error for errno error met on path (ENOENT tells a missing
// file from a missing folder on the way).
DWORD SetErrorForPath(int error, const std::string& path);
std::string AbsolutePath(const std::string& path);
// false with errno set; a write that moves nothing counts as a full disk.
bool WriteAll(int fd, const void* data, size_t size);

}  // namespace files_internal
