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

// One temporary in the table, from before its file is made until after its
// rename or removal.
struct InProgress;

// Makes name in folder (openat with flags and mode) with its entry in the
// table first, so that an end of the program at any moment removes it, and
// with the signals that may end the program held off meanwhile. Returns
// the descriptor, or -1 with errno set (EEXIST when the name is taken; the
// entry is then given back): ECANCELED once the program is ending, EMFILE
// or ENOMEM when no entry can be had. *entry is set on success.
int CreateInProgress(int folder, const std::string& name, int flags, int mode, InProgress** entry);
// The file of entry is renamed or removed: the entry is given back, unless
// the end took it (its folder then stays open for the end).
void LeaveInProgress(InProgress* entry);

// For tests: runs when an entry's file has been made, before the entry
// says so.
void SetWhileCreatingHook(void (*hook)());
// For tests: the end has taken an entry whose file is being made and waits
// for its writer.
bool EndWaitsForAWriter();

}  // namespace files_internal
