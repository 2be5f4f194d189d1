// Transitions in exported AVI files: the command line's export writes what
// the menu's export writes, each transition rendered even when the export
// starts before its render has finished, and a render that fails ends the
// export with its reason.
#include <dirent.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "program_fixture.h"

#include "app/owl_main.h"
#include "app/program_seams.h"
#include "model/film_list.h"
#include "model/ini.h"
#include "model/players.h"
#include "platform/core/registry.h"
#include "platform/gui/common_dialogs/file_chooser_test_util.h"
#include "platform/gui/modal.h"
#include "resources/clip_dialog_ids.h"
#include "resources/mpeg_dialog_ids.h"
#include "resources/timeline_ids.h"
#include "timeline/lines/vfx_line.h"
#include "timeline/window/main_timeline_window.h"
#include "video/transitions/vfx_render.h"

namespace apptest {
namespace {

constexpr int kWidth = 160, kHeight = 120;
constexpr std::size_t kPictureBytes = std::size_t{kWidth} * kHeight * 3;
// Red over [0 s, 2 s) on row 0, blue over [1 s, 3 s) on row 1: the
// transition covers frames 25 to 49, and frame 37 is its middle.
constexpr int kMiddle = 37;
constexpr int kFrames = 75;

struct Rgb {
  int r, g, b;
};

struct Pictures {
  std::string bytes;
  int Count() const { return static_cast<int>(bytes.size() / kPictureBytes); }
  Rgb At(int frame, int x, int y) const {
    const std::size_t at = static_cast<std::size_t>(frame) * kPictureBytes + (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 3;
    auto v = [&](std::size_t i) { return static_cast<int>(static_cast<unsigned char>(bytes[at + i])); };
    return {v(0), v(1), v(2)};
  }
};

bool Red(const Rgb& c) {
  return c.r > 200 && c.g < 60 && c.b < 60;
}
bool Blue(const Rgb& c) {
  return c.b > 200 && c.r < 60 && c.g < 60;
}
// Half of each: neither clip's picture.
bool Blend(const Rgb& c) {
  return c.r > 90 && c.r < 165 && c.b > 90 && c.b < 165 && c.g < 60;
}

testing::AssertionResult Is(bool (*test)(const Rgb&), const char* what, const Rgb& c) {
  if (test(c)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << c.r << "," << c.g << "," << c.b << " is not " << what;
}

// What a folder holds, by name; a folder's name ends in "/", a link's in "@".
std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  std::error_code none;
  for (const auto& entry : std::filesystem::directory_iterator(folder, none)) {
    const std::filesystem::file_status status = entry.symlink_status();
    names.insert(entry.path().filename().string() + (std::filesystem::is_symlink(status)     ? "@"
                                                     : std::filesystem::is_directory(status) ? "/"
                                                                                             : ""));
  }
  return names;
}

// The user's own watcher over the project's folder: once the first render
// appears in p.vfx, it puts the film under the render's name into the
// folder other, moves p.vfx aside to p.vfx.moved and puts a link to other
// in its place. Told by inotify, so that the swap comes while the program
// is still writing the render; a short poll covers what the watches miss
// (p.vfx made, and the render in it, before the watch on it was added).
class FolderSwapper {
 public:
  FolderSwapper(std::string folder, std::string other, std::string film)
      : folder_(std::move(folder)), other_(std::move(other)), film_(std::move(film)), thread_([this] { Run(); }) {}
  ~FolderSwapper() { Stop(); }
  // Ends the watch: the render's name it swapped at, "" when it did not.
  std::string Stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
    return swapped_;
  }

 private:
  std::string FirstRender(const std::string& vfx) const {
    std::string found;
    if (DIR* dir = opendir(vfx.c_str())) {
      while (const dirent* entry = readdir(dir)) {
        if (std::strncmp(entry->d_name, "vfx", 3) == 0) found = entry->d_name;
      }
      closedir(dir);
    }
    return found;
  }
  void Run() {
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0) return;
    inotify_add_watch(watch, folder_.c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
    const std::string vfx = folder_ + "/p.vfx";
    bool watching = false;
    while (!stop_.load()) {
      struct stat there;
      if (!watching && lstat(vfx.c_str(), &there) == 0 && S_ISDIR(there.st_mode))
        watching = inotify_add_watch(watch, vfx.c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR | IN_DONT_FOLLOW) >= 0;
      if (watching) {
        const std::string render = FirstRender(vfx);
        if (!render.empty()) {
          { std::ofstream(other_ + "/" + render, std::ios::binary) << film_; }
          if (rename(vfx.c_str(), (vfx + ".moved").c_str()) == 0 && symlink(other_.c_str(), vfx.c_str()) == 0)
            swapped_ = render;
          break;
        }
      }
      pollfd ready{watch, POLLIN, 0};
      if (poll(&ready, 1, 20) > 0) {
        char events[4096];
        while (read(watch, events, sizeof events) > 0) {
        }
      }
    }
    close(watch);
  }

  const std::string folder_, other_, film_;
  std::atomic<bool> stop_{false};
  std::string swapped_;
  std::thread thread_;
};

class TransitionExport : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    for (const char* colour : {"red", "blue"}) {
      ASSERT_TRUE(Shell("ffmpeg -v error -f lavfi -i color=" + std::string(colour) + ":size=160x120:rate=25 -t 2 "
                        "-c:v mjpeg -q:v 2 " + Quoted(File(std::string(colour) + ".avi"))));
    }
  }
  void TearDown() override {
    VFXRender::StopThread();
    ProgramTest::TearDown();
    // The render settings are the module's, and outlive the program here.
    VFXRender::SetSettings(VFXRenderSettings{});
  }

  // The overlapping clips, saved as p.tml.
  std::string MakeOverlap() {
    Start();
    for (const auto& [name, at] : {std::pair{"red.avi", 0}, std::pair{"blue.avi", 1000}}) {
      std::string path = File(name);
      TimeLine().AddFile(path.data(), at);
      Pump();
    }
    EXPECT_EQ(FilmList.Count(), 2);
    Frame().SaveProjectFile(File("p.tml").c_str());
    Stop();
    return File("p.tml");
  }
  // The program with the project open: with its render service as its
  // start-up runs it, or without one (a service that could not start).
  void Open(const std::string& project, bool renderService) {
    Start();
    if (renderService) ASSERT_TRUE(VFXRender::StartThread(*ProgramTransitions()));
    Frame().OpenProjectFile(project.c_str());
  }
  VFXEntry* TheTransition() {
    VFXEntry* t = ProgramTransitions()->Schedule();
    EXPECT_NE(t, nullptr);
    return t;
  }
  // Runs action, answering the dialog titled title once: row of the list
  // box combo, then OK.
  void Answering(const char* title, int combo, int row, const std::function<void()>& action) {
    int dialogs = 0;
    const ModalHook before = SetModalHook([&](HWND w) {
      char text[64] = {};
      GetWindowText(w, text, sizeof text);
      if (std::strcmp(text, title) != 0) return;
      ++dialogs;
      SendDlgItemMessage(w, combo, CB_SETCURSEL, static_cast<WPARAM>(row), 0);
      file_chooser_test::Press(w, IDOK);
    });
    action();
    SetModalHook(before);
    EXPECT_EQ(dialogs, 1) << title;
  }
  // The kind chosen as the user does: a double click on the transition
  // and the choice in its dialog.
  void ChooseKind(int32_t kind) {
    Answering("VideoFX Selection", kVfxType, kind, [this] {
      const int x = TimeLine().Engine().PosToPixel(1500);
      TimeLine().VFXLine()->SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(x, 5));
    });
  }
  // Export AVI from the menu into path, answering its file dialog; the
  // boxes it shows are kept from here on.
  void ExportFromMenu(const std::string& path) {
    boxes_->shown.clear();
    chooser_->answers.push_back({ChooserResult::kOk, path, 1});
    Frame().SendMessage(WM_COMMAND, kCmExportAvi, 0);
  }
  // The program started from the command line; its exit status.
  int Kobrix(const std::string& args, std::string* errors) { return RunProgram(args, errors); }
  Pictures Decoded(const std::string& avi) {
    Pictures p;
    EXPECT_TRUE(Shell("ffmpeg -v error -i " + Quoted(avi) + " -map 0:v -f rawvideo -pix_fmt rgb24 -", &p.bytes))
        << avi;
    return p;
  }
};

TEST_F(TransitionExport, TheCommandLinesAviIsTheMenusWithTheOverlapBlended) {
  const std::string project = MakeOverlap();
  std::string errors;
  ASSERT_EQ(Kobrix(Quoted(project) + " /avi " + Quoted(File("line.avi")), &errors), 0) << errors;

  Open(project, true);
  // The export starts while the render has not finished.
  VFXEntry* t = TheTransition();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->rendered, nullptr);
  ExportFromMenu(File("menu.avi"));
  EXPECT_TRUE(boxes_->shown.empty()) << boxes_->shown[0].text;

  const Pictures line = Decoded(File("line.avi")), menu = Decoded(File("menu.avi"));
  ASSERT_EQ(line.Count(), kFrames);
  ASSERT_EQ(menu.Count(), kFrames);
  int worst = 0;
  for (std::size_t i = 0; i < line.bytes.size(); ++i) {
    worst = std::max(worst, std::abs(static_cast<unsigned char>(line.bytes[i]) -
                                     static_cast<unsigned char>(menu.bytes[i])));
  }
  EXPECT_LE(worst, 8) << "the two exports differ beyond the codec's rounding";
  for (const Pictures* p : {&line, &menu}) {
    EXPECT_TRUE(Is(Red, "red", p->At(12, kWidth / 2, kHeight / 2)));
    EXPECT_TRUE(Is(Blend, "a blend", p->At(kMiddle, kWidth / 2, kHeight / 2)));
    EXPECT_TRUE(Is(Blend, "a blend", p->At(kMiddle, 3, 3)));
    EXPECT_TRUE(Is(Blue, "blue", p->At(62, kWidth / 2, kHeight / 2)));
  }
}

// The MPEG export renders before it writes too: with no service to do it,
// it renders the transition itself and writes the blend.
TEST_F(TransitionExport, TheMenusMpegExportWritesTheBlendToo) {
#ifndef KOBRIX_MPEG_REGISTRY
  GTEST_SKIP() << "the build has no MPEG encoder";
#else
  // The build's encoder, its module named by its place in the build.
  std::string registry = ReadFile(KOBRIX_MPEG_REGISTRY);
  const std::string module = "@=\"" KOBRIX_MPEG_MODULE_DIR "/KXMPEG.DLL\"";
  for (std::size_t at = 0; (at = registry.find("@=\"KXMPEG.DLL\"", at)) != std::string::npos; at += module.size())
    registry.replace(at, 14, module);
  { std::ofstream(File("mpeg_registry.txt")) << registry; }
  AddRegistryDefaults(File("mpeg_registry.txt"));

  const std::string project = MakeOverlap();
  Open(project, false);
  boxes_->shown.clear();
  chooser_->answers.push_back({ChooserResult::kOk, File("menu.mpg"), 1});
  // PAL 25: a picture for each frame of the project.
  Answering("Configure DVMPEG", kMpegFormat, 2, [this] { Frame().SendMessage(WM_COMMAND, kCmExportMpeg, 0); });
  EXPECT_TRUE(boxes_->shown.empty()) << boxes_->shown[0].text;
  const Pictures p = Decoded(File("menu.mpg"));
  ASSERT_EQ(p.Count(), kFrames);
  EXPECT_TRUE(Is(Red, "red", p.At(12, kWidth / 2, kHeight / 2)));
  EXPECT_TRUE(Is(Blend, "a blend", p.At(kMiddle, kWidth / 2, kHeight / 2)));
  EXPECT_TRUE(Is(Blue, "blue", p.At(62, kWidth / 2, kHeight / 2)));
#endif
}

// The wipes, with no render service to do the work: the export renders
// each itself. At the middle of the transition the second clip covers the
// half the edge has passed, the first clip the half ahead of it.
TEST_F(TransitionExport, WithoutARenderServiceTheExportRendersEachWipeItself) {
  const std::string project = MakeOverlap();
  struct Case {
    int32_t kind;
    const char* name;
    int x0, y0;  // a point the edge has passed: blue
    int x1, y1;  // a point ahead of it: red
  } cases[] = {
      {1, "left to right", kWidth / 8, kHeight / 2, kWidth * 7 / 8, kHeight / 2},
      {2, "right to left", kWidth * 7 / 8, kHeight / 2, kWidth / 8, kHeight / 2},
      {3, "up to down", kWidth / 2, kHeight / 8, kWidth / 2, kHeight * 7 / 8},
      {4, "down to up", kWidth / 2, kHeight * 7 / 8, kWidth / 2, kHeight / 8},
  };
  Open(project, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChooseKind(c.kind);
    VFXEntry* t = TheTransition();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->kind, c.kind);
    EXPECT_EQ(t->rendered, nullptr);
    const std::string out = File(std::string("wipe") + std::to_string(c.kind) + ".avi");
    ExportFromMenu(out);
    EXPECT_TRUE(boxes_->shown.empty()) << boxes_->shown[0].text;
    const Pictures p = Decoded(out);
    ASSERT_EQ(p.Count(), kFrames);
    EXPECT_TRUE(Is(Blue, "blue", p.At(kMiddle, c.x0, c.y0)));
    EXPECT_TRUE(Is(Red, "red", p.At(kMiddle, c.x1, c.y1)));
    EXPECT_TRUE(Is(Red, "red", p.At(12, c.x0, c.y0)));
    EXPECT_TRUE(Is(Blue, "blue", p.At(62, c.x1, c.y1)));
  }
}

// A project in a folder its user may not write (another user's, a shared
// disk): the transitions go to a folder of the instance's own instead of
// one beside the project, the export is written with the blend, and the
// rendered files are gone when the program ends. Root writes anywhere, so
// the run is another user's then.
TEST_F(TransitionExport, AProjectInAFolderTheUserMayNotWriteIsExportedWithItsTransition) {
  const std::string project = MakeOverlap();
  const bool asStranger = getuid() == 0;
  if (asStranger && !HaveTool("setpriv")) GTEST_SKIP() << "setpriv is not installed";
  std::filesystem::remove_all(File("p.vfx"));
  // The program's own folders, and where the export goes, are the user's.
  const std::string own = File("own");
  ASSERT_EQ(mkdir(own.c_str(), 0777), 0);
  ASSERT_EQ(chmod(own.c_str(), 0777), 0);
  const std::string program = asStranger ? ProgramForOthers() : std::string(KOBRIX_PROGRAM);
  ASSERT_EQ(chmod(folder_.path().c_str(), 0555), 0);
  const std::string out = own + "/out.avi";
  const std::string run = std::string(asStranger ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "") +
                          "env KOBRIX_HOME=" + Quoted(own) + " XDG_STATE_HOME=" + Quoted(own) + " TMPDIR=" +
                          Quoted(own) + " XDG_RUNTIME_DIR= KOBRIX_GUI=headless KOBRIX_AUDIO=virtual timeout 60 " +
                          Quoted(program) + " " + Quoted(project) + " /avi " + Quoted(out) + " 2>&1";
  std::string errors;
  const bool exported = Shell(run, &errors);
  ASSERT_EQ(chmod(folder_.path().c_str(), 0755), 0);
  ASSERT_TRUE(exported) << errors;
  EXPECT_EQ(errors.find("for the rendered transitions"), std::string::npos) << errors;
  EXPECT_FALSE(std::filesystem::exists(File("p.vfx")));

  const Pictures p = Decoded(out);
  ASSERT_EQ(p.Count(), kFrames);
  EXPECT_TRUE(Is(Red, "red", p.At(12, kWidth / 2, kHeight / 2)));
  EXPECT_TRUE(Is(Blend, "a blend", p.At(kMiddle, kWidth / 2, kHeight / 2)));
  EXPECT_TRUE(Is(Blue, "blue", p.At(62, kWidth / 2, kHeight / 2)));
  // Cleaned as the files beside a project are.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(own))
    EXPECT_NE(entry.path().filename().string().rfind("vfx", 0), 0u) << entry.path() << " was left behind";
}

// A shared temporary folder out of inodes (a small tmpfs, filled), where
// no folder of the instance's own can be made, and a user's project in a
// folder he may not write: the transitions have nowhere of his own to go.
// In the shared folder p.vfx was planted, as a folder open to all or as a
// link to a folder open to all: the export fails and says why, and nothing
// lands in the planted folder. As root the tmpfs is mounted for everyone,
// the plants are nobody's and the program runs as another user (65533).
// Otherwise the tmpfs is in a namespace of the test's own and the plants
// are the user's own: open to all, they are no folder of his own either.
TEST_F(TransitionExport, ATemporaryFolderOutOfInodesSendsNoRenderIntoAnotherUsersFolder) {
  const bool root = getuid() == 0;
  if (!HaveTool("setpriv")) GTEST_SKIP() << "setpriv is not installed";
  const std::string project = MakeOverlap();
  std::filesystem::remove_all(File("p.vfx"));
  const std::string program = root ? ProgramForOthers() : std::string(KOBRIX_PROGRAM);
  const std::string own = File("own");
  ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
  if (root) ASSERT_EQ(chown(own.c_str(), 65533, 65533), 0);
  const std::string shared = File("shared");
  ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
  const ScopedTmpfs tmpfs(shared, "size=4m,nr_inodes=64,mode=1777");
  if (!tmpfs.mounted()) GTEST_SKIP() << tmpfs.why();
  const std::string seen = tmpfs.Seen(shared);
  // The project's folder: the user reads it and may not write it (opened
  // again at the end, for its removal).
  ASSERT_EQ(chmod(folder_.path().c_str(), root ? 0755 : 0555), 0);
  struct Reopen {
    std::string folder;
    ~Reopen() { chmod(folder.c_str(), 0755); }
  } reopen{folder_.path()};
  const std::string planter = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  const std::string user = root ? "setpriv --reuid=65533 --regid=65533 --clear-groups " : tmpfs.Inside();
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "p.vfx a link to an open folder" : "p.vfx an open folder");
    Shell("rm -rf " + Quoted(seen) + "/*");
    const std::string his = seen + (link ? "/his" : "/p.vfx");
    ASSERT_TRUE(Shell(planter + "sh -c " + Quoted("mkdir " + his + " && chmod 777 " + his)));
    // The link as the program sees it, to the folder as the program sees it.
    if (link) ASSERT_TRUE(Shell(planter + "ln -s " + Quoted(shared + "/his") + " " + Quoted(seen + "/p.vfx")));
    // Every inode taken: no folder can be made there any more.
    for (int i = 0; i < 100 && std::ofstream(seen + "/fill" + std::to_string(i)); ++i) {
    }
    ASSERT_NE(mkdir((seen + "/probe").c_str(), 0700), 0);
    std::string errors;
    const bool exported =
        Shell(user + "env KOBRIX_HOME=" + Quoted(own) + " XDG_STATE_HOME=" + Quoted(own) + " XDG_RUNTIME_DIR=" +
                  Quoted(own) + " TMPDIR=" + Quoted(shared) +
                  " KOBRIX_GUI=headless KOBRIX_AUDIO=virtual timeout 60 " + Quoted(program) + " " + Quoted(project) +
                  " /avi " + Quoted(own + "/out.avi") + " 2>&1",
              &errors);
    EXPECT_FALSE(exported) << errors;
    EXPECT_NE(errors.find("for the rendered transitions can not be made. Nor can a folder of this program's own "
                          "be made in the temporary folder '" + shared + "'."),
              std::string::npos)
        << errors;
    EXPECT_TRUE(std::filesystem::is_empty(his)) << "a render went into the planted folder";
    EXPECT_FALSE(std::filesystem::exists(File("p.vfx")));
  }
}

// The project in a folder open to all without the sticky bit: another
// user (nobody) may rename p.vfx away once the program has checked it and
// put a link to a folder of his in its place, where a film of his waits
// under the render's name. His watcher swaps the two as soon as the first
// render appears in p.vfx (a folder on a tmpfs grows with each entry).
// Every third time his link leads to a folder of the user's own instead,
// where a film of the user's has the render's name. Over twelve exports as
// the user (65533): nothing of the user's lands in his folder, neither film
// is changed or reaches the export (the transition is the clean export's),
// each export writes its transition or fails with its reason, and no
// render is left in any folder. Run as root, which mounts the tmpfs and
// runs the program and the watcher as others.
TEST_F(TransitionExport, ARenderFolderSwappedForAnotherUsersLinkKeepsRendersAndFilmsApart) {
  if (getuid() != 0)
    GTEST_SKIP() << "needs root: mounts a tmpfs and runs the program and a watcher as others";
  if (!HaveTool("setpriv")) GTEST_SKIP() << "setpriv is not installed";
  const std::string made = MakeOverlap();
  const std::string program = ProgramForOthers();
  ASSERT_EQ(chmod(folder_.path().c_str(), 0755), 0);
  const std::string shared = File("shared");
  ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
  const ScopedTmpfs tmpfs(shared, "size=64m,mode=0777");
  if (!tmpfs.mounted()) GTEST_SKIP() << "a tmpfs can not be mounted here";
  for (const char* name : {"red.avi", "blue.avi", "p.tml"})
    std::filesystem::copy_file(File(name), shared + "/" + name);
  const std::string project = shared + "/p.tml";
  const std::string vfx = shared + "/p.vfx";
  // The user's own folder: settings, temporary files and the exports.
  const std::string own = File("own");
  ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
  ASSERT_EQ(chown(own.c_str(), 65533, 65533), 0);
  auto exportAsUser = [&](const std::string& out, std::string* errors) {
    return Shell("setpriv --reuid=65533 --regid=65533 --clear-groups env KOBRIX_HOME=" + Quoted(own) +
                     " XDG_STATE_HOME=" + Quoted(own) + " XDG_RUNTIME_DIR=" + Quoted(own) +
                     " TMPDIR=" + Quoted(own) + " KOBRIX_GUI=headless KOBRIX_AUDIO=virtual timeout 60 " +
                     Quoted(program) + " " + Quoted(project) + " /avi " + Quoted(out) + " 2>&1",
                 errors);
  };
  // The renders' names, seen (as root) during a clean export.
  std::set<std::string> names;
  std::atomic<bool> exporting{true};
  std::thread look([&] {
    while (exporting.load()) {
      std::error_code none;
      for (const auto& entry : std::filesystem::directory_iterator(vfx, none))
        names.insert(entry.path().filename().string());
    }
  });
  std::string errors;
  const bool cleanExported = exportAsUser(own + "/clean.avi", &errors);
  exporting.store(false);
  look.join();
  ASSERT_TRUE(cleanExported) << errors;
  ASSERT_EQ(names.size(), 1u) << "one transition, one render";
  const std::string render = *names.begin();
  const Pictures clean = Decoded(own + "/clean.avi");
  ASSERT_EQ(clean.Count(), kFrames);
  ASSERT_TRUE(Is(Blend, "a blend", clean.At(kMiddle, kWidth / 2, kHeight / 2)));

  // His film of 51 green frames, in his folder that the user may write too.
  const std::string his = File("his");
  ASSERT_TRUE(
      Shell("ffmpeg -v error -f lavfi -i color=green:size=160x120:rate=25 -frames:v 51 -c:v mjpeg -q:v 2 " +
            Quoted(File("green.avi"))));
  const std::string film = ReadFile(File("green.avi"));
  struct stat probe;
  ASSERT_EQ(mkdir((shared + "/probe").c_str(), 0700), 0);
  ASSERT_EQ(stat((shared + "/probe").c_str(), &probe), 0);
  const off_t empty = probe.st_size;
  ASSERT_EQ(rmdir((shared + "/probe").c_str()), 0);

  const std::string mine = File("mine");
  for (int run = 0; run < 12; ++run) {
    const bool toMine = run % 3 == 2;
    SCOPED_TRACE("export " + std::to_string(run) + (toMine ? ", a link to the user's folder" : ""));
    std::filesystem::remove_all(mine);
    ASSERT_EQ(mkdir(mine.c_str(), 0700), 0);
    { std::ofstream(mine + "/" + render, std::ios::binary) << film; }
    ASSERT_EQ(chown((mine + "/" + render).c_str(), 65533, 65533), 0);
    ASSERT_EQ(chown(mine.c_str(), 65533, 65533), 0);
    const std::string target = toMine ? mine : his;
    std::filesystem::remove_all(his);
    std::filesystem::remove_all(vfx);
    std::filesystem::remove_all(shared + "/p.vfx.his");
    ASSERT_EQ(mkdir(his.c_str(), 0777), 0);
    ASSERT_EQ(chmod(his.c_str(), 0777), 0);
    { std::ofstream(his + "/" + render, std::ios::binary) << film; }
    ASSERT_EQ(chown((his + "/" + render).c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(his.c_str(), 65534, 65534), 0);
    const std::string out = own + "/out" + std::to_string(run) + ".avi";

    // The watcher, as nobody: 0 when it swapped the folder for its link.
    const pid_t watcher = fork();
    ASSERT_GE(watcher, 0);
    if (watcher == 0) {
      if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
          setresuid(65534, 65534, 65534) != 0)
        _exit(2);
      for (int spins = 0; spins < 200000000; ++spins) {
        struct stat there;
        if (lstat(vfx.c_str(), &there) == 0 && S_ISDIR(there.st_mode) && there.st_size > empty) {
          _exit(rename(vfx.c_str(), (shared + "/p.vfx.his").c_str()) == 0 &&
                        symlink(target.c_str(), vfx.c_str()) == 0
                    ? 0
                    : 3);
        }
        sched_yield();
      }
      _exit(1);
    }
    const bool exported = exportAsUser(out, &errors);
    kill(watcher, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(watcher, &status, 0), watcher);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the watcher did not swap the folder";

    if (exported) {
      const Pictures p = Decoded(out);
      ASSERT_EQ(p.Count(), kFrames);
      int worst = 0;
      for (std::size_t i = 25 * kPictureBytes; i < 50 * kPictureBytes; ++i) {
        worst = std::max(worst, std::abs(static_cast<unsigned char>(p.bytes[i]) -
                                         static_cast<unsigned char>(clean.bytes[i])));
      }
      EXPECT_LE(worst, 8) << "the exported transition is not the clean export's";
    } else {
      EXPECT_NE(errors.find("The transition from"), std::string::npos) << errors;
      EXPECT_FALSE(std::filesystem::exists(out));
    }
    // Each folder the link may lead to holds its film alone, as it was.
    for (const std::string& folder : {his, mine}) {
      std::vector<std::string> inside;
      for (const auto& entry : std::filesystem::directory_iterator(folder))
        inside.push_back(entry.path().filename());
      EXPECT_EQ(inside, std::vector<std::string>{render}) << "a render went into " << folder;
      EXPECT_TRUE(ReadFile(folder + "/" + render) == film) << "the film in " << folder << " was changed";
    }
    EXPECT_TRUE(ReadFile(shared + "/red.avi") == ReadFile(File("red.avi")));
    EXPECT_TRUE(ReadFile(shared + "/blue.avi") == ReadFile(File("blue.avi")));
    EXPECT_TRUE(ReadFile(shared + "/p.tml") == ReadFile(made));
    // No render left anywhere but his own film.
    for (const std::string& place : {shared, own}) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(place)) {
        EXPECT_NE(entry.path().filename().string().rfind("vfx", 0), 0u) << entry.path() << " was left behind";
      }
    }
  }
}

// The same swap by the user's own watcher, as root or not: the project in
// a folder of the user's, and once the first render appears in p.vfx, p.vfx
// moved aside and a link put in its place to another folder of the user's,
// which holds a film under the render's name and one under another render's
// name. The export writes its transition or fails with its reason, and the
// other folder is left as it was, byte for byte: the render was made, read
// back and removed in the folder the program checked, never through the link.
TEST_F(TransitionExport, ARenderFolderSwappedForALinkToAnotherOfTheUsersFoldersLeavesThatFolderAsItWas) {
  const std::string project = MakeOverlap();
  std::filesystem::remove_all(File("p.vfx"));
  ASSERT_TRUE(
      Shell("ffmpeg -v error -f lavfi -i color=green:size=160x120:rate=25 -frames:v 51 -c:v mjpeg -q:v 2 " +
            Quoted(File("green.avi"))));
  const std::string film = ReadFile(File("green.avi"));
  const std::string out = File("out");
  const std::string other = File("other");
  for (const std::string& folder : {out, other}) ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  { std::ofstream(other + "/vfx999_999.avi", std::ios::binary) << film; }

  FolderSwapper watcher(folder_.path(), other, film);
  std::string errors;
  const int status = Kobrix(Quoted(project) + " /avi " + Quoted(out + "/p.avi"), &errors);
  const std::string render = watcher.Stop();
  ASSERT_FALSE(render.empty()) << "the watcher did not swap the folder";

  if (status == 0) {
    const Pictures p = Decoded(out + "/p.avi");
    ASSERT_EQ(p.Count(), kFrames);
    EXPECT_TRUE(Is(Red, "red", p.At(12, kWidth / 2, kHeight / 2)));
    EXPECT_TRUE(Is(Blend, "a blend", p.At(kMiddle, kWidth / 2, kHeight / 2)));
    // Nothing of the film under the render's name.
    int green = 0;
    for (int frame = 25; frame < 50; ++frame) green += p.At(frame, kWidth / 2, kHeight / 2).g >= 60 ? 1 : 0;
    EXPECT_EQ(green, 0) << "frames of the film in the other folder went into the export";
    EXPECT_TRUE(Is(Blue, "blue", p.At(62, kWidth / 2, kHeight / 2)));
  } else {
    EXPECT_EQ(status, 1) << errors;
    EXPECT_NE(errors.find("The transition from"), std::string::npos) << errors;
    EXPECT_FALSE(std::filesystem::exists(out + "/p.avi"));
  }
  EXPECT_EQ(Listing(other), (std::set<std::string>{render, "vfx999_999.avi"}));
  for (const std::string& name : {render, std::string("vfx999_999.avi")})
    EXPECT_TRUE(ReadFile(other + "/" + name) == film) << name << " in the other folder was changed";
  // The render went with the program, from where it was written.
  EXPECT_EQ(Listing(File("p.vfx.moved")), std::set<std::string>{});
}

// Renders go into a folder beside the project while the program runs; the
// program's end takes them and the folder away, and removing a render never
// makes the folder again: after an export from the command line, and after
// an export from the menu and a play in the program started by its entry
// and closed as the user closes it, the project's folder holds what it
// held before.
TEST_F(TransitionExport, NothingIsLeftBesideTheProjectWhenTheProgramEnds) {
  const std::string project = MakeOverlap();
  // The program made in this process to save the project ends without
  // the program's end.
  std::filesystem::remove_all(File("p.vfx"));
  const std::string out = File("out");
  ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
  { std::ofstream(File("stderr.txt")); }  // where a child's errors go
  const std::set<std::string> before = Listing(folder_.path());

  std::string errors;
  ASSERT_EQ(Kobrix(Quoted(project) + " /avi " + Quoted(out + "/line.avi"), &errors), 0) << errors;
  EXPECT_EQ(Listing(folder_.path()), before) << "after the command line's export";

  bool opened = false, exported = false;
  std::set<std::string> during;
  std::thread user([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    HWND frame = nullptr;
    // Started once the frame's caption names the project.
    while (std::chrono::steady_clock::now() < deadline && !opened) {
      frame = FindWindow("KobrixFrameWindow", nullptr);
      char caption[512] = {};
      if (frame != nullptr) GetWindowText(frame, caption, sizeof caption);
      opened = std::string(caption).find("p.tml") != std::string::npos;
      if (!opened) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (opened) {
      filetest::ScriptedChooser chooser;
      chooser.answers.push_back({ChooserResult::kOk, out + "/menu.avi", 1});
      SendMessage(frame, WM_COMMAND, kCmExportAvi, 0);
      exported = std::filesystem::exists(out + "/menu.avi");
      during = Listing(File("p.vfx"));
      SendMessage(frame, WM_COMMAND, kCmPlay, 0);
    }
    // A close during the play stops it; the next one closes.
    while (std::chrono::steady_clock::now() < deadline && FindWindow("KobrixFrameWindow", nullptr) != nullptr) {
      if (HWND shown = FindWindow("KobrixFrameWindow", nullptr)) PostMessage(shown, WM_CLOSE, 0, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  std::string named = project;
  char name[] = "kobrix";
  char* argv[] = {name, named.data(), nullptr};
  EXPECT_EQ(OwlMain(2, argv), 0);
  user.join();
  ASSERT_TRUE(opened) << "the project did not open";
  EXPECT_TRUE(exported);
  for (const RecordingBoxes::Box& box : boxes_->shown) EXPECT_NE(box.caption, "Export Audio & Video") << box.text;
  // The render was beside the project while the program ran.
  EXPECT_EQ(during.size(), 1u);
  EXPECT_EQ(Listing(folder_.path()), before) << "after the menu's export, a play and the end";
}

// Where transitions can not be written, the export writes nothing, and
// says which transition and why: the command line with status 1 on its
// standard error, the menu in a box.
TEST_F(TransitionExport, ARenderThatFailsEndsTheExportWithItsReason) {
  const std::string project = MakeOverlap();
  const std::string notAFolder = File("not-a-folder");
  { std::ofstream(notAFolder) << "a file"; }
  IniSetSection("VideoFX");
  IniWriteString("TempDirectory", notAFolder.c_str());
  IniFlush();
  const std::string reason = "The folder '" + notAFolder + "' for the rendered transitions";

  std::string errors;
  EXPECT_EQ(Kobrix(Quoted(project) + " /avi " + Quoted(File("line.avi")), &errors), 1);
  EXPECT_NE(errors.find("The transition from"), std::string::npos) << errors;
  EXPECT_NE(errors.find(reason), std::string::npos) << errors;
  EXPECT_FALSE(std::filesystem::exists(File("line.avi")));

  for (bool renderService : {true, false}) {
    SCOPED_TRACE(renderService ? "rendered by the service" : "rendered by the export");
    Open(project, renderService);
    ExportFromMenu(File("menu.avi"));
    EXPECT_FALSE(std::filesystem::exists(File("menu.avi")));
    ASSERT_EQ(boxes_->shown.size(), 1u);
    EXPECT_EQ(boxes_->shown[0].caption, "Export Audio & Video");
    EXPECT_NE(boxes_->shown[0].text.find(reason), std::string::npos) << boxes_->shown[0].text;
    VFXRender::StopThread();
    Stop();
  }
}

}  // namespace
}  // namespace apptest
