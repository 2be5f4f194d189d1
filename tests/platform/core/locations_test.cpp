/*
 * Tests the functions that pick the program's folders: settings, temporary, runtime, state and the
 * program's own. Each case points the environment variables these functions read at a fresh test
 * folder through ScopedEnv, then checks the returned path and what now exists on disk. A ScopedEnv
 * restores its variable when its scope ends, so the blocks within one test do not see each other's
 * settings. Several cases first plant a file, link or folder where a private folder belongs, then
 * check that the function passes it over.
 */
#include "platform/core/locations.h"

#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdlib>
#include <functional>
#include <vector>
#include <optional>
#include <string>

#include "support/test_env.h"

namespace {

// stat follows links, so a link to a folder counts as a folder here, unlike in IsPrivateFolder.
bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A real folder (no link) of this user's alone.
testing::AssertionResult IsPrivateFolder(const std::string& path) {
  // lstat does not follow a symbolic link, so a link fails the S_ISDIR test below instead of
  // passing as its target.
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return testing::AssertionFailure() << path << " is missing";
  // The 07777 mask keeps the setuid, setgid and sticky bits, so only exactly 0700 passes: 02700
  // and 0750 both fail.
  if (!S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 07777) != 0700)
    return testing::AssertionFailure() << path << ": mode " << std::oct << info.st_mode << ", owner " << std::dec
                                       << info.st_uid;
  return testing::AssertionSuccess();
}

// Fixture that gives every test its own fresh folder, with that folder's path kept in root_.
class Locations : public testing::Test {
 protected:
  void SetUp() override {
    // If the folder could not be made, the assertion stops the test before root_ is set.
    ASSERT_TRUE(folder_.ok());
    root_ = folder_.path();
  }
  TestFolder folder_{"locations-test"};
  std::string root_;
};

}  // namespace

TEST_F(Locations, SettingsFolderFollowsTheEnvironment) {
  {
    // The trailing slash in the value is dropped from the result, as the expected path shows; the
    // folder is created if it is missing.
    ScopedEnv home("KOBRIX_HOME", (root_ + "/kh/").c_str());
    EXPECT_EQ(SettingsFolder(), root_ + "/kh");
    EXPECT_TRUE(IsFolder(root_ + "/kh"));  // created on first use
    char buffer[512];
    // GetWindowsDirectory reports the same folder and returns the number of characters copied when
    // the buffer is large enough.
    UINT length = GetWindowsDirectory(buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, length), root_ + "/kh");
    // A 3-byte buffer is too small, so the call returns the size needed including the terminating
    // null: length + 1.
    EXPECT_EQ(GetWindowsDirectory(buffer, 3), length + 1);
  }
  {
    // A nullptr value unsets the variable, so the choice falls to XDG_CONFIG_HOME with "/kobrix"
    // appended.
    ScopedEnv home("KOBRIX_HOME", nullptr);
    ScopedEnv xdg("XDG_CONFIG_HOME", (root_ + "/xdg").c_str());
    EXPECT_EQ(SettingsFolder(), root_ + "/xdg/kobrix");
    EXPECT_TRUE(IsFolder(root_ + "/xdg/kobrix"));
  }
  {
    // An empty KOBRIX_HOME is passed over just like an unset one; with XDG_CONFIG_HOME unset as
    // well, the folder is HOME + "/.config/kobrix".
    ScopedEnv home("KOBRIX_HOME", "");
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    ScopedEnv user_home("HOME", (root_ + "/home").c_str());
    EXPECT_EQ(SettingsFolder(), root_ + "/home/.config/kobrix");
    EXPECT_TRUE(IsFolder(root_ + "/home/.config/kobrix"));
  }
}

TEST_F(Locations, TemporaryFolders) {
  {
    ScopedEnv tmp("TMPDIR", (root_ + "/").c_str());
    ScopedEnv state("XDG_STATE_HOME", (root_ + "/State").c_str());
    // The trailing slash of TMPDIR is trimmed, so the result is root_ itself.
    EXPECT_EQ(TempFolder(), root_);
    // The fixed name on drive C is mapped into the state folder (XDG_STATE_HOME + "/kobrix"),
    // whether it is written with a backslash or a slash and in any case; the file name comes out
    // upper case both times.
    EXPECT_EQ(MapDefaultLocation("C:\\KOBRIX.TMP"), root_ + "/State/kobrix/KOBRIX.TMP");
    EXPECT_EQ(MapDefaultLocation("c:/kobrix.tmp"), root_ + "/State/kobrix/KOBRIX.TMP");
    // Where earlier versions kept it, in a folder every user shares.
    EXPECT_EQ(MapDefaultLocation(root_ + "/KOBRIX.TMP"), root_ + "/State/kobrix/KOBRIX.TMP");
    EXPECT_EQ(MapDefaultLocation("/tmp/KOBRIX.TMP"), root_ + "/State/kobrix/KOBRIX.TMP");
    // Any other path, including the same name on another drive, comes back unchanged.
    EXPECT_EQ(MapDefaultLocation("/home/u/sound.tmp"), "/home/u/sound.tmp");
    EXPECT_EQ(MapDefaultLocation("D:\\KOBRIX.TMP"), "D:\\KOBRIX.TMP");
  }
  {
    ScopedEnv tmp("TMPDIR", nullptr);
    // With TMPDIR unset, the temporary folder falls back to /tmp.
    EXPECT_EQ(TempFolder(), "/tmp");
  }
  std::string instance = InstanceTempFolder();
  EXPECT_TRUE(IsFolder(instance));
  EXPECT_EQ(InstanceTempFolder(), instance);  // one per instance
  // rfind with position 0 is a starts-with test: the instance folder lies directly under the
  // temporary folder, with a "kobrix-" prefix.
  EXPECT_EQ(instance.rfind(TempFolder() + "/kobrix-", 0), 0u);
}

TEST_F(Locations, TheRuntimeFolderIsTheUsersAlone) {
  {
    ScopedEnv runtime("XDG_RUNTIME_DIR", (root_ + "/run/").c_str());
    // The trailing slash is trimmed here as well, and the folder is made as a private 0700 folder
    // of this user.
    EXPECT_EQ(RuntimeFolder(), root_ + "/run/kobrix");
    EXPECT_TRUE(IsPrivateFolder(root_ + "/run/kobrix"));
  }
  {
    // A relative value breaks the convention and is passed over.
    ScopedEnv runtime("XDG_RUNTIME_DIR", "run");
    ScopedEnv tmp("TMPDIR", root_.c_str());
    // The fallback is TMPDIR + "/kobrix-" + uid; for uid 1000 that is root_ + "/kobrix-1000".
    const std::string expected = root_ + "/kobrix-" + std::to_string(getuid());
    EXPECT_EQ(RuntimeFolder(), expected);
    EXPECT_TRUE(IsFolder(expected));
  }
}

// A runtime folder the user made before the program ran (a script's
// mkdir -p) is used as it is when nobody else may write to it; one that
// the user may not use whole, or others may write to, is passed over.
TEST_F(Locations, ARuntimeFolderTheUserMadeIsUsedWhenOnlyTheUserMayWriteToIt) {
  // Modes that are used give the owner full access and no write access to group or others; setgid
  // (02755) does not matter. 0775 and 0757 let others write, 0555 lacks owner write and 0600 lacks
  // owner search.
  const struct {
    mode_t mode;
    bool used;
  } cases[] = {{0755, true}, {0750, true}, {0711, true}, {02755, true}, {0700, true},
               {0775, false}, {0757, false}, {0555, false}, {0600, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.mode);
    // Each mode gets its own pair of folders. std::to_string writes the mode in decimal, which
    // still keeps the names apart.
    const std::string run = root_ + "/run" + std::to_string(c.mode);
    const std::string tmp = root_ + "/tmp" + std::to_string(c.mode);
    ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((run + "/kobrix").c_str(), 0700), 0);
    // mkdir's mode is reduced by the umask, so chmod sets the exact mode under test.
    ASSERT_EQ(chmod((run + "/kobrix").c_str(), c.mode), 0);
    ScopedEnv runtime("XDG_RUNTIME_DIR", run.c_str());
    ScopedEnv tmpdir("TMPDIR", tmp.c_str());
    const std::string folder = RuntimeFolder();
    if (c.used) {
      EXPECT_EQ(folder, run + "/kobrix");
    } else {
      // A passed-over folder is replaced by a fresh private folder under TMPDIR whose name starts
      // with "kobrix-run-".
      EXPECT_EQ(folder.rfind(tmp + "/kobrix-run-", 0), 0u) << folder;
      EXPECT_TRUE(IsPrivateFolder(folder));
    }
    // NamedRuntimeFolder gives the XDG path whatever RuntimeFolder chose.
    EXPECT_EQ(NamedRuntimeFolder(), run + "/kobrix");
    struct stat info;
    ASSERT_EQ(lstat((run + "/kobrix").c_str(), &info), 0);
    // Choosing never changes the mode of the folder the user made.
    EXPECT_EQ(info.st_mode & 07777, c.mode) << "the user's folder keeps its mode";
  }
}

TEST_F(Locations, TheStateFolderIsPrivateToTheUser) {
  {
    ScopedEnv state("XDG_STATE_HOME", (root_ + "/Mixed/Case").c_str());
    // Mixed case in the variable's value is kept as it is.
    EXPECT_EQ(StateFolder(), root_ + "/Mixed/Case/kobrix");
    EXPECT_TRUE(IsPrivateFolder(root_ + "/Mixed/Case/kobrix"));
  }
  {
    ScopedEnv state("XDG_STATE_HOME", nullptr);
    ScopedEnv home("HOME", (root_ + "/home").c_str());
    // With XDG_STATE_HOME unset, the state folder is HOME + "/.local/state/kobrix".
    EXPECT_EQ(StateFolder(), root_ + "/home/.local/state/kobrix");
  }
}

// Folders planted where the program keeps its private files: each is
// passed over for a fresh folder of the user's alone, which the next call
// finds again.
TEST_F(Locations, APlantedFolderIsNeverUsed) {
  const std::string uid = std::to_string(getuid());
  const std::string elsewhere = root_ + "/elsewhere";
  ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
  struct Case {
    const char* what;
    // Each plant function puts a different unsuitable thing at the given path; their failures are
    // not checked.
    std::function<void(const std::string&)> plant;
  };
  const std::vector<Case> cases = {
      {"open to everybody", [](const std::string& p) { mkdir(p.c_str(), 0700), chmod(p.c_str(), 0777); }},
      {"writable by the group", [](const std::string& p) { mkdir(p.c_str(), 0700), chmod(p.c_str(), 0770); }},
      {"a link to a private folder", [&](const std::string& p) { symlink(elsewhere.c_str(), p.c_str()); }},
      {"a file", [](const std::string& p) { close(open(p.c_str(), O_CREAT | O_WRONLY, 0600)); }},
      // Made by another user (root can give it away; others cannot test it).
      {"another user's", [](const std::string& p) {
         mkdir(p.c_str(), 0700);
         // Only root can give the folder to uid 65534. Run by anyone else, this plant would make
         // an ordinary folder of the user's own, so the loop skips the case.
         if (getuid() == 0) EXPECT_EQ(chown(p.c_str(), 65534, 65534), 0);
       }},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    if (std::string(cases[i].what) == "another user's" && getuid() != 0) continue;
    const std::string tmp = root_ + "/tmp" + std::to_string(i);
    ASSERT_EQ(mkdir(tmp.c_str(), 0777), 0);
    ScopedEnv tmpdir("TMPDIR", tmp.c_str());
    // With XDG_RUNTIME_DIR unset, RuntimeFolder looks in TMPDIR at exactly the name kobrix-<uid>,
    // where the plant sits.
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    const std::string planted = tmp + "/kobrix-" + uid;
    cases[i].plant(planted);
    const std::string folder = RuntimeFolder();
    EXPECT_NE(folder, planted);
    EXPECT_EQ(folder.rfind(tmp + "/", 0), 0u) << folder;
    EXPECT_TRUE(IsPrivateFolder(folder));
    // The second call must return the same fresh folder rather than making another.
    EXPECT_EQ(RuntimeFolder(), folder) << "one folder for the whole run";

    ScopedEnv state("XDG_STATE_HOME", tmp.c_str());
    // The state folder is XDG_STATE_HOME + "/kobrix", so the same kind of thing is planted there.
    const std::string plantedState = tmp + "/kobrix";
    cases[i].plant(plantedState);
    struct stat before;
    // True only for a real folder owned by this user. StateFolder may keep such a folder, but
    // whatever folder it returns must still pass IsPrivateFolder.
    const bool opened = lstat(plantedState.c_str(), &before) == 0 && S_ISDIR(before.st_mode) &&
                        before.st_uid == getuid();
    const std::string stateFolder = StateFolder();
    // Only a folder of the user's own may be closed and kept.
    if (!opened) EXPECT_NE(stateFolder, plantedState);
    EXPECT_TRUE(IsPrivateFolder(stateFolder));
  }
}

TEST_F(Locations, ProgramFolderHoldsTheExecutable) {
  std::string program = ProgramPath();
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(access(program.c_str(), X_OK), 0);
  // The executable's path must start with the program folder followed by a slash.
  EXPECT_EQ(program.rfind(ProgramFolder() + "/", 0), 0u);
  EXPECT_TRUE(IsFolder(ProgramFolder()));
}
