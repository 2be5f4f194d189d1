// The board's output: the frames it shows, and its monitor window with the
// GPI lines (under Xvfb kept as board_monitor_sdl.png in the screenshot
// folder).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "board_player_fixture.h"
#include "model/time_code.h"
#include "platform/board/board_monitor.h"
#include "platform/gui/gui.h"
#include "platform/gui/gui_driver.h"
#include "platform/gui/png_writer.h"

namespace boardtest {
namespace {

constexpr int kWidth = 352;
constexpr int kHeight = 288;

// Studio-level YUV of eight colour bars: white, yellow, cyan, green,
// magenta, red, blue, black.
constexpr BYTE kBars[8][3] = {{235, 128, 128}, {210, 16, 146},  {170, 166, 16},  {145, 54, 34},
                              {106, 202, 222}, {81, 90, 240},   {41, 240, 110},  {16, 128, 128}};

// A frame of the bars, shifted right by shift bars, with a white line
// across field 1's top (the frame's second line) so that fields show.
std::vector<BYTE> BarsFrame(int shift) {
  const uint32_t field = kWidth * 2 * (kHeight / 2);
  std::vector<BYTE> frame = VlmdFrame(field, field);
  for (int f = 0; f < 2; ++f) {
    BYTE* p = frame.data() + 28 + f * field;
    for (int line = 0; line < kHeight / 2; ++line) {
      for (int x = 0; x < kWidth; x += 2) {
        const BYTE* c = kBars[(x * 8 / kWidth + shift) % 8];
        const bool white = f == 1 && line < 4;
        BYTE* q = p + (line * kWidth + x) * 2;
        q[0] = q[2] = white ? 235 : c[0];
        q[1] = white ? 128 : c[1];
        q[3] = white ? 128 : c[2];
      }
    }
  }
  return frame;
}

std::string ShotPath(const std::string& name) {
  const char* dir = std::getenv("KOBRIX_SCREENSHOT_DIR");
  return std::string(dir != nullptr && *dir != '\0' ? dir : ".") + "/" + name + "_" + GuiBackendName() + ".png";
}

class BoardScreenshot : public BoardPlayerTest {};

// Pumps the monitor's messages until the wait on line 0 (run by waiter)
// has its outcome in waited; only a hang reaches the guard, which ends it.
void EndWait(const std::atomic<int>& waited, std::thread& waiter) {
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (waited.load() < 0 && std::chrono::steady_clock::now() < guard) {
    GuiPumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (waited.load() < 0) VelmoraApi.vdc_CancelWaitGPIEvent(0, 0);
  waiter.join();
}

TEST_F(BoardScreenshot, TheMonitorShowsTheFramesTheBoardPlays) {
  BoardAvi spec;
  spec.width = kWidth;
  spec.height = kHeight;
  for (int i = 0; i < 8; ++i) spec.frames.push_back(BarsFrame(i));
  const std::string path = folder_.Path("bars.avi");
  WriteBoardAvi(path, spec);
  AVIVideoData* v = Use(path);
  ASSERT_NE(Board(), nullptr);
  // As the program's start-up does.
  ShowVelmoraMonitor();

  // A still of frame 0, then a play on to frame 3.
  TheVideoPlayer->ShowOnBoard(v, 0, nullptr);
  int w = 0, h = 0;
  const std::vector<uint32_t> still = library_->Picture(&w, &h);
  std::vector<uint32_t> picture = still;
  ASSERT_EQ(w, kWidth);
  ASSERT_EQ(h, kHeight);
  EXPECT_EQ(picture[10], 0xFFFFFFu);                     // white bar, line 0
  EXPECT_EQ(picture[kWidth - 10], 0x000000u);            // black bar
  EXPECT_EQ(picture[kWidth + kWidth - 10], 0xFFFFFFu);   // field 1's white line
  ASSERT_TRUE(Play(v, 8));
  Sub()->Run(Notify());
  library_->Advance(3 * 40);
  EXPECT_EQ(Sub()->GetFrame(), 3);
  picture = library_->Picture(&w, &h);
  // The bars moved on by three.
  EXPECT_EQ(picture[10 * kWidth + 10], still[10 * kWidth + 3 * kWidth / 8 + 10]);
  EXPECT_EQ(picture[10 * kWidth + 5 * kWidth / 8 + 10], 0xFFFFFFu);

  // The monitor window shows that picture above the four GPI lines, a line
  // waited on marked; its button closes the line and ends the wait.
  ASSERT_NE(VelmoraApi.vdc_SeizeGPI(0), 0);
  std::atomic<int> waited{-1};
  std::thread waiter([&] { waited = VelmoraApi.vdc_RunAfterWaitGPI(0, 50 * 60); });
  const HWND monitor = vlmsim::BoardMonitorWindow();
  ASSERT_NE(monitor, nullptr);
  RECT client{};
  auto shows = [&](int x, int y) {
    const uint32_t p = picture[static_cast<std::size_t>(y) * kWidth + x];
    const COLORREF c = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    return GuiReadPixel(monitor, (client.right - kWidth) / 2 + x, y) == c;
  };
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  do {
    GuiPumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    GetClientRect(monitor, &client);
  } while (!(IsWindowVisible(monitor) && library_->GPIWaiting(0) && shows(10, 10) &&
             GuiReadPixel(monitor, 9, client.bottom - 15) == GetSysColor(COLOR_HIGHLIGHT)) &&
           std::chrono::steady_clock::now() < until);
  for (const POINT p : {POINT{10, 10}, POINT{kWidth - 10, 1}, POINT{kWidth / 2, kHeight / 2}, POINT{5, kHeight - 1}})
    EXPECT_TRUE(shows(p.x, p.y)) << p.x << "," << p.y;
  EXPECT_EQ(GuiReadPixel(monitor, 9, client.bottom - 15), GetSysColor(COLOR_HIGHLIGHT));
  if (std::string(GuiBackendName()) == "sdl") {
    EXPECT_TRUE(GuiSaveScreenshot(monitor, ShotPath("board_monitor")));
  }
  GuiClick(monitor, client.right / 8, client.bottom - 15);
  EndWait(waited, waiter);
  EXPECT_EQ(waited.load(), 1);
  VelmoraApi.vdc_FreeGPI(0);
  Sub()->Stop();
  Sub()->Finish(true);
}

// A runtime folder that is not safe to read a line from (others may write
// to it) is passed over for another: the monitor says, below its buttons,
// which file a script writes the line into, and that file ends the wait. A
// folder of the user's own that only the user may write to needs no word.
TEST_F(BoardScreenshot, TheMonitorNamesTheFileALineIsTakenFromWhenItIsElsewhere) {
  library_->DriveClock(false);  // the wait looks at the file on real time
  const struct {
    const char* what;
    mode_t mode;
    bool elsewhere;
  } cases[] = {{"others may write", 0777, true}, {"the user's, others may read", 0755, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    video_test::TempFolder run;
    const std::string named = run.Path("kobrix");
    ASSERT_EQ(mkdir(named.c_str(), 0700), 0);
    ASSERT_EQ(chmod(named.c_str(), c.mode), 0);
    ScopedEnv runtime("XDG_RUNTIME_DIR", run.path().c_str());
    ScopedEnv tmpdir("TMPDIR", folder_.path().c_str());
    // Out of use first, so that it comes up anew for this folder.
    ShowVelmoraMonitor();
    ASSERT_NE(VelmoraApi.vdc_SeizeGPI(0), 0);
    std::atomic<int> waited{-1};
    std::thread waiter([&] { waited = VelmoraApi.vdc_RunAfterWaitGPI(0, 50 * 60); });
    ShowVelmoraMonitor();
    const HWND monitor = vlmsim::BoardMonitorWindow();
    ASSERT_NE(monitor, nullptr);
    const HWND note = GetDlgItem(monitor, vlmsim::kMonitorNoteId);
    // Up, with line 1's button showing the wait.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!(IsWindowVisible(monitor) && library_->GPIWaiting(0) &&
             GuiReadPixel(monitor, 9, kHeight + 15) == GetSysColor(COLOR_HIGHLIGHT)) &&
           std::chrono::steady_clock::now() < until) {
      GuiPumpMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(GuiReadPixel(monitor, 9, kHeight + 15), GetSysColor(COLOR_HIGHLIGHT));
    RECT client{};
    GetClientRect(monitor, &client);
    std::string file = named + "/gpi";
    if (c.elsewhere) {
      ASSERT_NE(note, nullptr);
      EXPECT_TRUE(IsWindowVisible(note));
      char text[1024] = {};
      GetWindowText(note, text, sizeof text);
      const std::string shown = text;
      const std::string head = "GPI file: ";
      const std::size_t line = shown.find('\n');
      ASSERT_EQ(shown.rfind(head, 0), 0u) << shown;
      ASSERT_NE(line, std::string::npos) << shown;
      file = shown.substr(head.size(), line - head.size());
      EXPECT_EQ(file.rfind(folder_.Path("kobrix-run-"), 0), 0u) << file;
      EXPECT_EQ(shown.substr(line + 1),
                "(" + named + " is not a folder of the user's own that only the user may write to)");
      // The whole text stands in the window, below the buttons.
      RECT need{0, 0, 0, 0};
      HDC dc = GetDC(note);
      HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      DrawText(dc, text, -1, &need, DT_CALCRECT | DT_NOPREFIX);
      SelectObject(dc, old);
      ReleaseDC(note, dc);
      RECT at{};
      GetWindowRect(note, &at);
      POINT corner{at.left, at.top};
      ScreenToClient(monitor, &corner);
      EXPECT_GE(at.right - at.left, need.right);
      EXPECT_GE(at.bottom - at.top, need.bottom);
      EXPECT_GE(corner.y, kHeight + 30);
      EXPECT_LE(corner.x + (at.right - at.left), client.right);
      EXPECT_LE(corner.y + (at.bottom - at.top), client.bottom);
      if (std::string(GuiBackendName()) == "sdl") {
        EXPECT_TRUE(GuiSaveScreenshot(monitor, ShotPath("board_monitor_gpi_file")));
      }
    } else {
      EXPECT_TRUE(note == nullptr || !IsWindowVisible(note));
    }
    // The line written into the file named ends the wait.
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr) << file;
    std::fputs("0\n", f);
    std::fclose(f);
    EndWait(waited, waiter);
    EXPECT_EQ(waited.load(), 1);
    VelmoraApi.vdc_FreeGPI(0);
    VelmoraApi.vdc_Stop();
  }
}

}  // namespace
}  // namespace boardtest
