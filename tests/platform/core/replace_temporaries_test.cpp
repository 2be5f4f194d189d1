// The table of temporaries that an end of the program removes: every write
// in progress has its entry, from before its file exists, however many run
// at once. Each case ends a child process, as the program's end would.
#include "platform/core/replace_temporaries.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/files.h"
#include "support/file_bytes.h"
#include "support/test_env.h"

namespace {

size_t Temporaries(const std::string& folder) {
  const std::vector<std::string> names = Entries(folder);
  return static_cast<size_t>(std::count_if(names.begin(), names.end(), [](const std::string& name) {
    return files_internal::IsTemporaryName(name);
  }));
}

int ExitStatusOf(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

constexpr int kAtOnce = 40;  // well past the table's first block

// Writes target i, and within its write the ones after it; the last calls
// the end.
void WriteNested(const TestFolder& dir, int i) {
  if (i == kAtOnce) {
    const bool allThere = Temporaries(dir.path()) == static_cast<size_t>(kAtOnce);
    RemoveReplacementsInProgress();
    _exit(allThere ? 0 : 4);
  }
  ReplaceFileAtomically(dir.File("out" + std::to_string(i)), [&](int fd, const std::string&) {
    if (write(fd, "new", 3) != 3) _exit(2);
    WriteNested(dir, i + 1);
    return true;
  });
  _exit(3);
}

TEST(ReplaceTemporaries, TheEndRemovesEveryTemporaryOfManyWritesAtOnce) {
  TestFolder dir("replace-temporaries");
  ASSERT_TRUE(dir.ok());
  std::vector<std::string> names;
  for (int i = 0; i < kAtOnce; ++i) {
    names.push_back("out" + std::to_string(i));
    WriteFileText(dir.File(names.back()), "earlier " + std::to_string(i));
  }
  std::sort(names.begin(), names.end());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) WriteNested(dir, 0);
  EXPECT_EQ(ExitStatusOf(child), 0) << "4: not every write had its temporary when the end came";
  EXPECT_EQ(Entries(dir.path()), names);
  for (int i = 0; i < kAtOnce; ++i)
    EXPECT_EQ(ReadFileText(dir.File("out" + std::to_string(i))), "earlier " + std::to_string(i));
}

// The end comes from another thread (a signal's, a lost display's) while a
// writer makes its temporary (made, not yet marked as made): the file is not
// left behind. The writer goes on only once the end has taken its entry,
// however late the end's thread runs.
TEST(ReplaceTemporaries, AnEndWhileATemporaryIsMadeLeavesNothing) {
  TestFolder dir("replace-temporaries");
  ASSERT_TRUE(dir.ok());
  const std::string target = dir.File("out.wav");
  WriteFileText(target, "the earlier file");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    files_internal::SetWhileCreatingHook([] {
      std::thread([] {
        RemoveReplacementsInProgress();
        _exit(0);
      }).detach();
      for (int i = 0; i < 60000 && !files_internal::EndWaitsForAWriter(); ++i) usleep(1000);
    });
    const bool written = ReplaceFileAtomically(target, [](int fd, const std::string&) {
      return write(fd, "new", 3) == 3;
    });
    // Only the end ends this process; a write that went on is a fault.
    if (written) _exit(5);
    for (;;) pause();
  }
  EXPECT_EQ(ExitStatusOf(child), 0) << "5: the write went on after the end";
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"out.wav"});
  EXPECT_EQ(ReadFileText(target), "the earlier file");
}

// After the end no write starts: none can leave a temporary behind.
TEST(ReplaceTemporaries, AWriteAfterTheEndIsRefusedAndMakesNothing) {
  TestFolder dir("replace-temporaries");
  ASSERT_TRUE(dir.ok());
  const std::string target = dir.File("out.wav");
  WriteFileText(target, "the earlier file");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    RemoveReplacementsInProgress();
    bool called = false;
    const bool written = ReplaceFileAtomically(target, [&](int, const std::string&) {
      called = true;
      return true;
    });
    _exit(written || called ? 1 : 0);
  }
  EXPECT_EQ(ExitStatusOf(child), 0);
  EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"out.wav"});
  EXPECT_EQ(ReadFileText(target), "the earlier file");
}

}  // namespace
