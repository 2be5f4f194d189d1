// The temporary files of atomic replacements: their names, and the table of
// those being written, which an end of the program that does not wait for
// their writers removes. Not for callers outside platform/core.
#pragma once

#include <string>

namespace files_internal {

// A replacement's temporary file: a short name of its own, not the target's
// with more after it, so that every name the file system takes can be
// written; hidden, and recognisable as ours for the clean-up of the ones a
// killed writer left.
inline constexpr char kTempHead[] = ".kobrix-";
std::string TemporaryName();
bool IsTemporaryName(const std::string& name);

// The slot of name in folder, or -1 when the table is full (the write goes
// on without one).
int EnterInProgress(int folder, const std::string& name);
void LeaveInProgress(int index);

}  // namespace files_internal
