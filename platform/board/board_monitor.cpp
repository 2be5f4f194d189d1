/*
 * Shows the simulated board in its own window while the program uses it: the newest picture, a
 * strip of four GPI buttons and, when needed, a note on where the lines' file lies. A 40 ms timer
 * drives Poll. Poll looks up the library's exported entries afresh on each pass, hides the window
 * while the board is unused or dismissed, fetches the picture only when its serial changes, and
 * repaints buttons whose waiting state flipped. A click or a key goes through CloseLine, which
 * raises a line only while something waits on it. All state sits in one MonitorState reached
 * through S(); ShowBoardMonitor creates the window and timer, or posts to the window's own thread.
 */
#include "platform/board/board_monitor.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/locations.h"
#include "platform/core/paths.h"
#include "platform/core/threads.h"
#include "platform/core/time.h"
#include "platform/gui/controls/draw.h"
#include "platform/gui/gui.h"

namespace vlmsim {
namespace {

constexpr const char* kClass = "VelmoraMonitor";
constexpr const char* kTitle = "Velmora Monitor";
constexpr UINT_PTR kPollTimer = 1;
constexpr UINT kPollMs = 40;
// How long a button shows its line closed after a press.
constexpr DWORD kClosedShowMs = 300;
constexpr int kLines = 4;
constexpr int kDefaultWidth = 352;
constexpr int kDefaultHeight = 288;
constexpr int kStripHeight = 30;
constexpr int kGap = 4;
constexpr int kSmallestButton = 120;

// The simulation's control entries and the GPI entries, found anew in the
// library at every look, so that one unloaded since is never called.
struct Entries {
  uint32_t (*pictureSerial)() = nullptr;
  int (*inUse)() = nullptr;
  int (*getPicture)(uint32_t*, int, int*, int*) = nullptr;
  int (*waiting)(int) = nullptr;
  void (*raise)(int) = nullptr;
  int (*info)(int, char*, int, int*, int*) = nullptr;

  // Succeeds only when the five entries called without a check are all present; info may stay
  // null, and ReadNames then falls back to numbered names. A null module fails, so Poll hides the
  // window.
  bool Find(HMODULE module) {
    if (module == nullptr) return false;
    pictureSerial = reinterpret_cast<decltype(pictureSerial)>(GetProcAddress(module, "vlmsim_PictureSerial"));
    inUse = reinterpret_cast<decltype(inUse)>(GetProcAddress(module, "vlmsim_InUse"));
    getPicture = reinterpret_cast<decltype(getPicture)>(GetProcAddress(module, "vlmsim_GetLastPicture"));
    waiting = reinterpret_cast<decltype(waiting)>(GetProcAddress(module, "vlmsim_GPIWaiting"));
    raise = reinterpret_cast<decltype(raise)>(GetProcAddress(module, "vlmsim_RaiseGPI"));
    info = reinterpret_cast<decltype(info)>(GetProcAddress(module, "vdc_GetGPIInfo"));
    return pictureSerial != nullptr && inUse != nullptr && getPicture != nullptr && waiting != nullptr &&
           raise != nullptr;
  }
};

struct MonitorState {
  HWND window = nullptr;
  // Returns the currently loaded library, possibly null; it is asked again on every pass and never
  // cached as the module to call.
  HMODULE (*library)() = nullptr;
  // The module seen by the last visible Poll; a different one rereads the names and the note and
  // forces a fresh picture.
  HMODULE lastModule = nullptr;
  uint32_t serial = 0;
  // False forces a fetch even when a new module's serial happens to equal the old one.
  bool haveSerial = false;
  std::vector<uint32_t> picture;
  int width = kDefaultWidth;
  int height = kDefaultHeight;
  bool waiting[kLines] = {};
  // GetTickCount deadline until which a button shows its line closed; 0 means no deadline is
  // pending.
  DWORD closedUntil[kLines] = {};
  std::string names[kLines];
  bool dismissed = false;  // closed by the user while in use: stays hidden until then
  // Below the buttons, where the lines' file lies when that is not where
  // the user looks for it; empty (and no room for it) otherwise.
  std::string note;
  HWND noteWindow = nullptr;
  int noteWidth = 0;
  int noteHeight = 0;
};

// A function-local static, built on first use and kept for the life of the process.
MonitorState& S() {
  static MonitorState state;
  return state;
}

// Widest of the picture, four smallest buttons with five gaps (4*120+5*4 = 500) and the note with
// its margins; with the default 352x288 picture the client is 500 wide.
int ClientWidth() {
  return std::max({S().width, kLines * kSmallestButton + (kLines + 1) * kGap, S().noteWidth + 2 * kGap});
}

int ClientHeight() { return S().height + kStripHeight + S().noteHeight; }

// Centres the picture in the client; for 352 in 500 it starts at x = 74.
RECT PictureRect() {
  const int x = (ClientWidth() - S().width) / 2;
  return RECT{x, 0, x + S().width, S().height};
}

RECT ButtonRect(int line) {
  const int w = (ClientWidth() - (kLines + 1) * kGap) / kLines;
  const int x = kGap + line * (w + kGap);
  const int y = S().height + kGap;
  return RECT{x, y, x + w, y + kStripHeight - 2 * kGap};
}

// Compares the signed difference of the tick values, so the test stays right when GetTickCount
// wraps around.
bool ShownClosed(int line) { return static_cast<int32_t>(S().closedUntil[line] - GetTickCount()) > 0; }

RECT NoteRect() {
  const int y = S().height + kStripHeight;
  return RECT{kGap, y, ClientWidth() - kGap, y + S().noteHeight - kGap};
}

// The client size the picture, the strip and the note need, as the
// window's size.
void FitWindow() {
  // The note control moves first, since its place depends on the sizes that have just changed.
  if (S().noteWindow != nullptr) {
    const RECT n = NoteRect();
    MoveWindow(S().noteWindow, n.left, n.top, n.right - n.left, n.bottom - n.top, TRUE);
  }
  RECT r{0, 0, ClientWidth(), ClientHeight()};
  const LONG style = GetWindowLong(S().window, GWL_STYLE);
  const LONG exStyle = GetWindowLong(S().window, GWL_EXSTYLE);
  // Turns the client size into the outer window size for the current styles, with no menu.
  AdjustWindowRectEx(&r, static_cast<DWORD>(style), FALSE, static_cast<DWORD>(exStyle));
  SetWindowPos(S().window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ReadNames(const Entries& e) {
  for (int line = 0; line < kLines; ++line) {
    char name[255] = {};
    int closed = 0, input = 0;
    // Falls back to "GPI 1" to "GPI 4" when the info entry is missing, fails by returning 0, or
    // gives an empty name.
    if (e.info == nullptr || e.info(line, name, sizeof name, &closed, &input) == 0 || name[0] == '\0')
      std::snprintf(name, sizeof name, "GPI %d", line + 1);
    S().names[line] = name;
  }
}

// Says where a script closes the lines when the file is not in the folder
// the user is told of.
void UpdateNote(HMODULE module) {
  MonitorState& s = S();
  const std::string file = GPIFileElsewhere(module);
  const std::string note =
      file.empty() ? std::string() : "GPI file: " + file + "\n(" + WhyGPIFileElsewhere() + ")";
  // Unchanged text does nothing, so the call made each time the window shows costs little.
  if (note == s.note) return;
  s.note = note;
  // The static control is made only once a note is first needed; an emptied note later hides it
  // instead of destroying it.
  if (s.noteWindow == nullptr && !note.empty()) {
    s.noteWindow =
        CreateWindowEx(0, WC_STATIC, "", WS_CHILD | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, 0, 0, 0, s.window,
                       reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kMonitorNoteId)), nullptr, nullptr);
    if (s.noteWindow != nullptr)
      SendMessage(s.noteWindow, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
  }
  // Reset first, so an empty note or a control that failed to appear takes no room.
  s.noteWidth = s.noteHeight = 0;
  if (s.noteWindow != nullptr) {
    SetWindowText(s.noteWindow, note.c_str());
    if (!note.empty()) {
      HDC dc = GetDC(s.window);
      HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      RECT r{0, 0, 0, 0};
      // Measures the text, including its line break, in the font the control uses, without drawing
      // it.
      DrawText(dc, note.c_str(), -1, &r, DT_CALCRECT | DT_NOPREFIX);
      SelectObject(dc, oldFont);
      ReleaseDC(s.window, dc);
      // A path wider than the screen is cut at its right.
      s.noteWidth = std::min<int>(r.right - r.left, GetSystemMetrics(SM_CXSCREEN) - 2 * kGap);
      // Adds two gaps; NoteRect takes one back off, which leaves a gap under the text.
      s.noteHeight = r.bottom - r.top + 2 * kGap;
    }
    ShowWindow(s.noteWindow, note.empty() ? SW_HIDE : SW_SHOWNA);
  }
  FitWindow();
  InvalidateRect(s.window, nullptr, FALSE);
}

// Brings the window up to date with the board: shown while the program uses
// the board, the newest picture, the lines waited on.
void Poll() {
  MonitorState& s = S();
  if (s.window == nullptr || !IsWindow(s.window)) return;
  Entries e;
  const HMODULE module = s.library != nullptr ? s.library() : nullptr;
  const bool found = e.Find(module);
  const bool inUse = found && e.inUse() != 0;
  // Leaving use clears a dismissal, so the next use shows the window again.
  if (!inUse) s.dismissed = false;
  if (!inUse || s.dismissed) {
    if (IsWindowVisible(s.window)) ShowWindow(s.window, SW_HIDE);
    return;
  }
  if (module != s.lastModule) {
    s.lastModule = module;
    s.haveSerial = false;
    ReadNames(e);
    UpdateNote(module);
  }
  const uint32_t serial = e.pictureSerial();
  if (!s.haveSerial || serial != s.serial) {
    s.haveSerial = true;
    s.serial = serial;
    int w = 0, h = 0;
    // The call with no buffer only asks for the count and the size.
    const int n = e.getPicture(nullptr, 0, &w, &h);
    std::vector<uint32_t> picture;
    // A picture is taken only when its count equals width times height; otherwise the old size
    // stays and the picture is emptied, so Paint draws black.
    if (n > 0 && w > 0 && h > 0 && n == w * h) {
      picture.resize(static_cast<std::size_t>(n));
      e.getPicture(picture.data(), n, &w, &h);
    } else {
      w = s.width;
      h = s.height;
    }
    const bool resized = w != s.width || h != s.height;
    s.picture = std::move(picture);
    s.width = w;
    s.height = h;
    if (resized) FitWindow();
    InvalidateRect(s.window, nullptr, FALSE);
  }
  for (int line = 0; line < kLines; ++line) {
    const bool waiting = e.waiting(line) != 0;
    if (waiting != s.waiting[line]) {
      s.waiting[line] = waiting;
      const RECT r = ButtonRect(line);
      InvalidateRect(s.window, &r, FALSE);
    }
  }
  // It comes up above the program's windows, as a monitor beside the
  // desk would be in sight, and leaves the focus where it is.
  if (!IsWindowVisible(s.window)) {
    // The folder may have changed since it last showed.
    UpdateNote(module);
    // SWP_NOACTIVATE keeps the keyboard focus in the program's own window.
    SetWindowPos(s.window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  }
}

// Closes a line for a moment: a wait on it ends and starts the play.
void CloseLine(int line) {
  // LineAt gives -1 for a click outside every button.
  if (line < 0 || line >= kLines) return;
  Entries e;
  if (!e.Find(S().library != nullptr ? S().library() : nullptr)) return;
  // A switch closed while nobody waits is gone when it opens again.
  if (e.waiting(line) != 0) e.raise(line);
  // The button shows pressed for 300 ms even when no wait ended; the timer clears it afterwards.
  S().closedUntil[line] = GetTickCount() + kClosedShowMs;
  const RECT r = ButtonRect(line);
  InvalidateRect(S().window, &r, FALSE);
  // Polls at once, so the waiting state shows without waiting for the next tick.
  Poll();
}

void PaintButton(HDC dc, int line) {
  const MonitorState& s = S();
  RECT r = ButtonRect(line);
  const bool closed = ShownClosed(line);
  const bool waiting = s.waiting[line];
  DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (closed ? DFCS_PUSHED : 0));
  RECT inside = r;
  InflateRect(&inside, -3, -3);
  // The highlight marks a line that is waited on, but only while it is not shown closed.
  if (waiting && !closed) FillRect(dc, &inside, GetSysColorBrush(COLOR_HIGHLIGHT));
  const char* state = closed ? "closed" : (waiting ? "waiting" : "open");
  // For example "2  Start: waiting".
  const std::string text = std::to_string(line + 1) + "  " + s.names[line] + ": " + state;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(waiting && !closed ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
  if (closed) OffsetRect(&inside, 1, 1);
  DrawText(dc, text.c_str(), -1, &inside, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// WM_ERASEBKGND is swallowed, so every part of the client is filled here: the strip, the side
// margins and the picture or black.
void Paint(HWND window) {
  const MonitorState& s = S();
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  const RECT picture = PictureRect();
  RECT strip{0, picture.bottom, client.right, client.bottom};
  FillRect(dc, &strip, GetSysColorBrush(COLOR_BTNFACE));
  if (picture.left > 0) {
    RECT left{0, 0, picture.left, picture.bottom};
    RECT right{picture.right, 0, client.right, picture.bottom};
    FillRect(dc, &left, GetSysColorBrush(COLOR_BTNFACE));
    FillRect(dc, &right, GetSysColorBrush(COLOR_BTNFACE));
  }
  if (s.picture.size() == static_cast<std::size_t>(s.width) * s.height) {
    // 0x00RRGGBB in memory is blue, green, red, unused.
    GdiDrawPixels(dc, picture.left, 0, s.width, s.height, reinterpret_cast<const BYTE*>(s.picture.data()),
                  s.width * 4);
  } else {
    FillRect(dc, &picture, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  for (int line = 0; line < kLines; ++line) PaintButton(dc, line);
  SelectObject(dc, oldFont);
  EndPaint(window, &ps);
}

int LineAt(POINT p) {
  for (int line = 0; line < kLines; ++line) {
    const RECT r = ButtonRect(line);
    if (PtInRect(&r, p)) return line;
  }
  return -1;
}

int LineOfKey(WPARAM key) {
  if (key >= '1' && key <= '4') return static_cast<int>(key - '1');
  if (key >= VK_NUMPAD0 + 1 && key <= VK_NUMPAD0 + 4) return static_cast<int>(key - VK_NUMPAD0 - 1);
  if (key >= VK_F1 && key <= VK_F4) return static_cast<int>(key - VK_F1);
  return -1;
}

LRESULT MonitorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_TIMER:
      // Other timers go on to DefWindowProc.
      if (wParam != kPollTimer) break;
      for (int line = 0; line < kLines; ++line) {
        // Ends expired closed displays and repaints just those buttons.
        if (S().closedUntil[line] != 0 && !ShownClosed(line)) {
          S().closedUntil[line] = 0;
          const RECT r = ButtonRect(line);
          InvalidateRect(window, &r, FALSE);
        }
      }
      Poll();
      return 0;
    case WM_LBUTTONDOWN: {
      // The casts to short keep coordinates left of or above the client negative.
      const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      CloseLine(LineAt(p));
      return 0;
    }
    case WM_KEYDOWN:
    // Keys pressed with Alt held arrive as WM_SYSKEYDOWN; keys of no line go on to DefWindowProc.
    case WM_SYSKEYDOWN: {
      const int line = LineOfKey(wParam);
      if (line < 0) break;
      CloseLine(line);
      return 0;
    }
    case WM_CLOSE:
      // The board's monitor stays the board's: closing only hides it.
      S().dismissed = true;
      ShowWindow(window, SW_HIDE);
      return 0;
    case WM_DESTROY:
      // The note control dies with its parent, so its handle is cleared too, and a later
      // ShowBoardMonitor builds a new window.
      if (S().window == window) {
        S().window = S().noteWindow = nullptr;
        S().note.clear();
        S().noteWidth = S().noteHeight = 0;
      }
      return 0;
    default:
      break;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

void ShowBoardMonitor(HMODULE (*library)()) {
  MonitorState& s = S();
  s.library = library;
  if (s.window != nullptr && IsWindow(s.window) && GetWindowThreadProcessId(s.window, nullptr) != GetCurrentThreadId()) {
    // Its own thread brings it up to date; this one never waits for it.
    PostMessage(s.window, WM_TIMER, kPollTimer, 0);
    return;
  }
  if (s.window == nullptr || !IsWindow(s.window)) {
    // The class is registered once; a failed registration is tried again on the next call.
    static bool registered = false;
    if (!registered) {
      WNDCLASS wc{};
      wc.lpfnWndProc = MonitorProc;
      wc.lpszClassName = kClass;
      wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
      registered = RegisterClass(&wc) != 0;
    }
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT r{0, 0, ClientWidth(), ClientHeight()};
    AdjustWindowRectEx(&r, style, FALSE, 0);
    // Placed at the screen's left edge, one caption height down.
    s.window = CreateWindowEx(0, kClass, kTitle, style, 0, GetSystemMetrics(SM_CYCAPTION), r.right - r.left,
                              r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    if (s.window == nullptr) return;
    // Makes the first Poll of the new window read the names and the note.
    s.lastModule = nullptr;
    SetTimer(s.window, kPollTimer, kPollMs, nullptr);
  }
  Poll();
}

std::string GPIFileElsewhere(HMODULE module) {
  using FileEntry = int (*)(char*, int);
  const auto entry =
      module != nullptr ? reinterpret_cast<FileEntry>(GetProcAddress(module, "vlmsim_GPIFile")) : nullptr;
  if (entry == nullptr) return std::string();
  // The first call asks only for the length, which leaves out the terminator; the second fills
  // length+1 bytes, and the resize trims at the first NUL.
  const int length = entry(nullptr, 0);
  if (length <= 0) return std::string();
  std::string file(static_cast<std::size_t>(length) + 1, '\0');
  entry(file.data(), length + 1);
  file.resize(std::strlen(file.c_str()));
  // Empty means the file lies in the folder the user is told of, or that there is nothing to
  // report.
  return PathFolder(file) == NamedRuntimeFolder() ? std::string() : file;
}

std::string WhyGPIFileElsewhere() {
  return NamedRuntimeFolder() + " is not a folder of the user's own that only the user may write to";
}

HWND BoardMonitorWindow() {
  return S().window != nullptr && IsWindow(S().window) ? S().window : nullptr;
}

// Passes a click at a screen point on to the monitor only when the visible monitor, or one of its
// children, is topmost there and the point falls inside its client area; SendMessage handles it
// before returning, and true reports that it was passed on.
bool BoardMonitorTakesClick(POINT screen) {
  const HWND window = BoardMonitorWindow();
  if (window == nullptr || !IsWindowVisible(window)) return false;
  const HWND under = WindowFromPoint(screen);
  if (under == nullptr || GetAncestor(under, GA_ROOT) != window) return false;
  POINT p = screen;
  ScreenToClient(window, &p);
  RECT client;
  GetClientRect(window, &client);
  if (!PtInRect(&client, p)) return false;
  SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  return true;
}

}  // namespace vlmsim
