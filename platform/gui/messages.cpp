// Messages: send (also across threads), post, dispatch, translate, the
// default window procedure, and the message source that turns input,
// invalid windows and timers into messages when a thread reads its queue.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>

#include "platform/core/message_queue.h"
#include "platform/core/threads.h"
#include "platform/core/time.h"
#include "platform/core/trace.h"
#include "platform/gui/backend.h"
#include "platform/gui/controls/scrollbar.h"
#include "platform/gui/menu_internal.h"
#include "platform/gui/peers.h"
#include "platform/gui/window_internal.h"

namespace {

// The message last dispatched on this thread, which GetMessageTime and GetMessagePos report.
thread_local MSG t_current;
// How many cross-thread sends are running on this thread right now; InSendMessage tests it.
thread_local int t_in_send = 0;

// Guarded by its own lock. It holds the per-thread raw input queues, the key state seen by message
// readers (updated as input is consumed), the asynchronous key state (updated as input is queued),
// the cursor position, and the last press used for double-click pairing.
struct InputState {
  std::mutex lock;
  std::unordered_map<DWORD, std::deque<RawInput>> queues;
  // Bit 0x80 is "down" and bit 0x01 is the toggle, for each virtual key.
  BYTE keys[256] = {};
  BYTE async_keys[256] = {};
  POINT cursor{};
  // Double clicks.
  HWND last_hwnd = nullptr;
  int last_button = -1;
  DWORD last_time = 0;
  POINT last_pt{};
  bool last_was_double = false;
};

// Allocated once and never deleted.
InputState& Input() {
  static InputState* s = new InputState();
  return *s;
}

// The queue machinery calls Generate when a thread reads its queue and finds nothing posted, and
// PollInterval to bound how long it may sleep.
class GuiSource : public MessageSource {
 public:
  bool Generate(MSG* msg, HWND filter, UINT min, UINT max, bool remove) override;
  DWORD PollInterval() override;
};

GuiSource& Source() {
  static GuiSource* s = new GuiSource();
  return *s;
}

// Callers hold st.lock. Only mouse buttons, Shift and Control become MK_ flags; Alt does not.
WPARAM MouseKeyFlags() {
  InputState& in = Input();
  WPARAM f = 0;
  if (in.keys[VK_LBUTTON] & 0x80) f |= MK_LBUTTON;
  if (in.keys[VK_RBUTTON] & 0x80) f |= MK_RBUTTON;
  if (in.keys[VK_MBUTTON] & 0x80) f |= MK_MBUTTON;
  if (in.keys[VK_SHIFT] & 0x80) f |= MK_SHIFT;
  if (in.keys[VK_CONTROL] & 0x80) f |= MK_CONTROL;
  return f;
}

// Zero for an unknown handle, which callers treat as "no thread" and send or post nothing.
DWORD ThreadOf(HWND hwnd) {
  std::lock_guard<std::mutex> hold(TreeLock());
  Window* w = FindWindowRecord(hwnd);
  return w != nullptr ? w->thread : 0;
}

HWND RootWindow(HWND hwnd) {
  return GetAncestor(hwnd, GA_ROOT);
}

// The window a raw input goes to, and its message, without side effects.
struct Converted {
  HWND target = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  // Keys and the wheel keep HTCLIENT; only mouse moves and buttons fill in a real hit code.
  LRESULT hit = HTCLIENT;
  bool drop = false;  // to be discarded
};

// The scan-code field is filled from the virtual key's low byte.
int ScanCode(int vk) {
  return vk & 0xFF;
}

// Works out target and message without side effects, except that a real removal (for_real) updates
// the double-click record. A peek followed by the removal of the same click therefore counts it
// only once.
Converted ConvertInput(const RawInput& in, bool for_real) {
  Converted c;
  InputState& st = Input();
  if (in.kind == RawInput::kKey) {
    HWND target = GetFocus();
    bool sys = false;
    // With no focus, the key goes to the active window as a system key.
    if (target == nullptr) {
      target = GetActiveWindow();
      sys = true;
    }
    // Input whose target now belongs to another thread is dropped by this thread.
    if (target == nullptr || ThreadOf(target) != CurrentGuiThread()) {
      c.drop = true;
      return c;
    }
    bool alt, ctrl, prev;
    {
      std::lock_guard<std::mutex> hold(st.lock);
      // Alt counts as down if it already was, or if this key is Alt itself.
      alt = (st.keys[VK_MENU] & 0x80) != 0 || in.vk == VK_MENU;
      ctrl = (st.keys[VK_CONTROL] & 0x80) != 0;
      prev = (st.keys[in.vk & 0xFF] & 0x80) != 0;
    }
    // Alt combinations and F10 are system keys; Ctrl+Alt is not.
    if ((alt && !ctrl) || in.vk == VK_F10) sys = true;
    c.target = target;
    c.message = in.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    c.wParam = static_cast<WPARAM>(in.vk);
    // lParam layout: repeat count 1, scan code in bits 16–23, bit 29 when Alt is down, bit 30 for
    // the previous state, bit 31 on release. Example: the first press of 'A' with Alt held gives 1
    // | 0x41<<16 | 1<<29.
    DWORD lp = 1 | (static_cast<DWORD>(ScanCode(in.vk)) << 16);
    if (alt) lp |= 1u << 29;
    // Releases always set bit 30. Presses set it only for an auto-repeat or a key that was already
    // down.
    if (in.down ? (prev || in.repeat) : true) lp |= 1u << 30;
    if (!in.down) lp |= 1u << 31;
    c.lParam = static_cast<LPARAM>(static_cast<LONG>(lp));
    return c;
  }
  if (in.kind == RawInput::kMouseWheel) {
    HWND target = GetFocus();
    if (target == nullptr) target = GetActiveWindow();
    if (target == nullptr || ThreadOf(target) != CurrentGuiThread()) {
      c.drop = true;
      return c;
    }
    c.target = target;
    c.message = WM_MOUSEWHEEL;
    WPARAM keys;
    {
      std::lock_guard<std::mutex> hold(st.lock);
      keys = MouseKeyFlags();
    }
    // Wheel delta in the high word and mouse-key flags in the low word; lParam stays in screen
    // coordinates.
    c.wParam = MAKEWPARAM(static_cast<int>(keys), in.wheel);
    c.lParam = MAKELPARAM(in.pt.x, in.pt.y);
    return c;
  }
  // Mouse move and buttons.
  HWND capture = GetCapture();
  // The capture wins only if it belongs to this thread. Otherwise a hit test inside in.root is
  // tried first, then the whole screen.
  HWND target = capture;
  if (target != nullptr && ThreadOf(target) != CurrentGuiThread()) target = nullptr;
  if (target == nullptr && in.root != nullptr) target = WindowInRootAt(in.root, in.pt);
  if (target == nullptr) target = WindowFromPoint(in.pt);
  if (target == nullptr || ThreadOf(target) != CurrentGuiThread()) {
    c.drop = true;
    return c;
  }
  // Without a capture, clicks on a disabled window or one inside a disabled top-level are dropped.
  if (capture == nullptr && (!IsWindowEnabled(RootWindow(target)) || !IsWindowEnabled(target))) {
    // A window disabled by a modal box takes no mouse input.
    c.drop = true;
    return c;
  }
  // While a window holds the capture every mouse message is a client message, and no WM_NCHITTEST
  // is sent.
  c.hit = capture != nullptr ? HTCLIENT : SendMessage(target, WM_NCHITTEST, 0, MAKELPARAM(in.pt.x, in.pt.y));
  // A window that calls itself transparent passes the mouse to the window
  // beneath it: a lower sibling there, else its parent.
  while (c.hit == HTTRANSPARENT && (GetWindowLong(target, GWL_STYLE) & WS_CHILD)) {
    // Each step asks the new target again. A top-level window that answers HTTRANSPARENT ends the
    // loop and is treated as client below.
    HWND below = WindowBelowAt(target, in.pt);
    target = below != nullptr ? below : GetParent(target);
    if (target == nullptr) break;
    c.hit = SendMessage(target, WM_NCHITTEST, 0, MAKELPARAM(in.pt.x, in.pt.y));
  }
  if (target == nullptr) {
    c.drop = true;
    return c;
  }
  if (c.hit == HTTRANSPARENT) c.hit = HTCLIENT;
  c.target = target;
  const bool client = c.hit == HTCLIENT;
  POINT pt = in.pt;
  // Client hits get client coordinates and key flags; non-client hits keep screen coordinates and
  // carry the hit code in wParam.
  if (client) ScreenToClient(target, &pt);
  WPARAM keys;
  {
    std::lock_guard<std::mutex> hold(st.lock);
    keys = MouseKeyFlags();
    // Key state is updated only after conversion, so the pressed or released button's own bit is
    // adjusted here to match the new state.
    if (in.kind == RawInput::kMouseButton) {
      const WPARAM bit = in.button == 0 ? MK_LBUTTON : in.button == 1 ? MK_RBUTTON : MK_MBUTTON;
      keys = in.down ? (keys | bit) : (keys & ~bit);
    }
  }
  c.lParam = MAKELPARAM(pt.x, pt.y);
  c.wParam = client ? keys : static_cast<WPARAM>(c.hit);
  if (in.kind == RawInput::kMouseMove) {
    c.message = client ? WM_MOUSEMOVE : WM_NCMOUSEMOVE;
    return c;
  }
  static const UINT kClient[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  static const UINT kNc[3] = {WM_NCLBUTTONDOWN, WM_NCRBUTTONDOWN, WM_NCMBUTTONDOWN};
  // The button number is clamped to 0–2 so the message tables are never indexed out of range.
  const int b = std::clamp(in.button, 0, 2);
  UINT base = client ? kClient[b] : kNc[b];
  if (!in.down) {
    // A button-up message is its down message + 1, and a double click is down + 2.
    c.message = base + 1;
    return c;
  }
  bool dbl = false;
  {
    std::lock_guard<std::mutex> hold(st.lock);
    // Non-client presses can always double-click; client presses only in a class with CS_DBLCLKS.
    const bool class_dbl = !client || (GetClassLong(target, GCL_STYLE) & CS_DBLCLKS);
    // The press must be the same window and button, within the double-click time, and within half
    // the double-click rectangle on each axis. last_was_double makes three quick clicks come out
    // as down, double, down.
    dbl = class_dbl && !st.last_was_double && st.last_hwnd == target && st.last_button == b &&
          in.time - st.last_time <= GetDoubleClickTime() &&
          std::abs(in.pt.x - st.last_pt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
          std::abs(in.pt.y - st.last_pt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    if (for_real) {
      st.last_was_double = dbl;
      st.last_hwnd = target;
      st.last_button = b;
      st.last_time = in.time;
      st.last_pt = in.pt;
    }
  }
  c.message = dbl ? base + 2 : base;
  return c;
}

// Side effects of taking a mouse message: cursor shape, activation and
// the parent notification. False when the message is eaten.
bool DeliverMouse(const RawInput& in, const Converted& c) {
  // WM_SETCURSOR goes out for every mouse message while nothing holds the capture.
  const bool down = in.kind == RawInput::kMouseButton && in.down;
  if (GetCapture() == nullptr) {
    SendMessage(c.target, WM_SETCURSOR, reinterpret_cast<WPARAM>(c.target), MAKELPARAM(c.hit, c.message));
  }
  // Moves and releases only need their target to still exist.
  if (!down || !IsWindow(c.target)) return IsWindow(c.target);
  HWND root = RootWindow(c.target);
  // A press in an inactive top-level asks the target via WM_MOUSEACTIVATE. It activates unless the
  // answer is a NOACTIVATE one, and the EAT answers drop the press, so TakeInput moves on to the
  // next input.
  if (root != GetActiveWindow()) {
    const LRESULT r =
        SendMessage(c.target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root), MAKELPARAM(c.hit, c.message));
    if (r != MA_NOACTIVATE && r != MA_NOACTIVATEANDEAT) ActivateFromClick(root);
    if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT) return false;
    if (!IsWindow(c.target)) return false;
  }
  // A client press in a child sends WM_PARENTNOTIFY up the chain, each parent getting the point in
  // its own client coordinates. The walk stops at a WS_EX_NOPARENTNOTIFY window or at the first
  // non-child.
  if (c.hit == HTCLIENT && (GetWindowLong(c.target, GWL_STYLE) & WS_CHILD)) {
    HWND child = c.target;
    while ((GetWindowLong(child, GWL_STYLE) & WS_CHILD) &&
           !(GetWindowLong(child, GWL_EXSTYLE) & WS_EX_NOPARENTNOTIFY)) {
      HWND parent = GetParent(child);
      if (parent == nullptr) break;
      POINT p = in.pt;
      ScreenToClient(parent, &p);
      SendMessage(parent, WM_PARENTNOTIFY, MAKEWPARAM(c.message, 0), MAKELPARAM(p.x, p.y));
      child = parent;
    }
  }
  return IsWindow(c.target);
}

// Runs when input is consumed or dropped, so GetKeyState reflects exactly the input read so far.
void UpdateKeys(const RawInput& in) {
  InputState& st = Input();
  std::lock_guard<std::mutex> hold(st.lock);
  auto set = [&](int vk, bool down) {
    BYTE& k = st.keys[vk & 0xFF];
    // The toggle flips only on an up-to-down transition; auto-repeat presses of a held key leave
    // it alone.
    if (down && !(k & 0x80)) k ^= 0x01;  // toggle state flips on each press
    k = static_cast<BYTE>(down ? (k | 0x80) : (k & ~0x80));
  };
  if (in.kind == RawInput::kKey) {
    set(in.vk, in.down);
    // Left and right Shift, Control and Alt also drive the generic key.
    if (in.vk == VK_LSHIFT || in.vk == VK_RSHIFT) set(VK_SHIFT, in.down);
    if (in.vk == VK_LCONTROL || in.vk == VK_RCONTROL) set(VK_CONTROL, in.down);
    if (in.vk == VK_LMENU || in.vk == VK_RMENU) set(VK_MENU, in.down);
  } else if (in.kind == RawInput::kMouseButton) {
    set(in.button == 0 ? VK_LBUTTON : in.button == 1 ? VK_RBUTTON : VK_MBUTTON, in.down);
  }
  if (in.kind != RawInput::kKey) st.cursor = in.pt;
}

// Looks at the head of the thread's queue. kKeysTaken entries and dropped or held input are
// consumed in place and the loop continues. If the head fails the filter or range, the call
// returns false without skipping it, so later input waits. A peek returns a copy without popping
// or running DeliverMouse.
bool TakeInput(DWORD thread, MSG* msg, HWND filter, UINT min, UINT max, bool remove) {
  InputState& st = Input();
  for (;;) {
    RawInput in;
    {
      std::lock_guard<std::mutex> hold(st.lock);
      auto it = st.queues.find(thread);
      // The lock is released before conversion, which sends WM_NCHITTEST to window procedures.
      if (it == st.queues.end() || it->second.empty()) return false;
      in = it->second.front();
    }
    if (in.kind == RawInput::kKeysTaken) {
      {
        std::lock_guard<std::mutex> hold(st.lock);
        auto& q = st.queues[thread];
        // The queue is checked again before popping because the lock was dropped in between.
        if (!q.empty()) q.pop_front();
      }
      ForgetLoneAlt();
      continue;
    }
    const Converted c = ConvertInput(in, remove);
    if (c.drop || in.held) {
      {
        std::lock_guard<std::mutex> hold(st.lock);
        auto& q = st.queues[thread];
        if (!q.empty()) q.pop_front();
      }
      // Keys and buttons still change state when nobody takes them.
      UpdateKeys(in);
      continue;
    }
    if (!MatchesFilter(c.target, filter) || !InRange(c.message, min, max)) return false;
    if (!remove) {
      *msg = MSG{c.target, c.message, c.wParam, c.lParam, in.time, in.pt};
      return true;
    }
    {
      std::lock_guard<std::mutex> hold(st.lock);
      auto& q = st.queues[thread];
      if (!q.empty()) q.pop_front();
    }
    // The consumed input's key state is applied before DeliverMouse, so handlers of
    // WM_MOUSEACTIVATE or WM_SETCURSOR see it.
    UpdateKeys(in);
    if (in.kind == RawInput::kMouseMove || in.kind == RawInput::kMouseButton) {
      // A press eaten by DeliverMouse, or whose target vanished, moves on to the next input.
      if (!DeliverMouse(in, c)) continue;
    }
    *msg = MSG{c.target, c.message, c.wParam, c.lParam, in.time, in.pt};
    return true;
  }
}

// Order: backend pump (display thread only), input, then paint, then timers, then the caret blink.
// A filter of -1 means thread messages only, so input and paint, which always target windows, are
// skipped.
bool GuiSource::Generate(MSG* msg, HWND filter, UINT min, UINT max, bool remove) {
  const DWORD me = CurrentGuiThread();
  if (OnDisplayThread()) Backend().Pump();
  if (filter != reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1))) {
    if (TakeInput(me, msg, filter, min, max, remove)) return true;
    // WM_PAINT is produced on demand, only when no input matched, and is never queued.
    if (InRange(WM_PAINT, min, max)) {
      HWND h = FirstWindowNeedingPaint(me, filter);
      if (h != nullptr) {
        *msg = MSG{h, WM_PAINT, 0, 0, GuiNow(), POINT{}};
        return true;
      }
    }
  }
  if (InRange(WM_TIMER, min, max) && NextTimerMessage(me, filter, remove, msg)) return true;
  // The caret blinks only when this call returns no message.
  CaretTick(me);
  return false;
}

// Sleeps no longer than the backend interval, the next timer or the next caret blink, whichever
// comes first; INFINITE when none applies.
DWORD GuiSource::PollInterval() {
  const DWORD me = CurrentGuiThread();
  DWORD interval = INFINITE;
  if (OnDisplayThread()) interval = Backend().PollInterval();
  bool any = false;
  const DWORD due = TimerNextDue(me, &any);
  const DWORD now = GuiNow();
  if (any) {
    // A timer already due (a non-positive signed difference) gives a wait of 0.
    const DWORD wait = static_cast<LONG>(due - now) <= 0 ? 0 : due - now;
    interval = std::min(interval, wait);
  }
  const DWORD caret = CaretNextDue(me);
  if (caret != 0) {
    const DWORD wait = static_cast<LONG>(caret - now) <= 0 ? 0 : caret - now;
    interval = std::min(interval, wait);
  }
  return interval;
}

// Maps a key with the shift state to its character (US layout).
int KeyToChar(int vk, bool shift, bool caps, bool ctrl) {
  if (vk >= 'A' && vk <= 'Z') {
    // Ctrl with a letter gives its control code: Ctrl+A is 1 and Ctrl+Z is 26.
    if (ctrl) return vk - 'A' + 1;
    // Shift and Caps Lock cancel each other out: Shift with Caps Lock on gives lowercase.
    const bool upper = shift != caps;
    return upper ? vk : vk - 'A' + 'a';
  }
  // With Ctrl held, only Return, Backspace and Escape produce characters; everything else returns
  // 0, meaning no character.
  if (ctrl) {
    if (vk == VK_RETURN) return 10;
    if (vk == VK_BACK) return 127;
    if (vk == VK_ESCAPE) return 27;
    return 0;
  }
  if (vk >= '0' && vk <= '9') {
    // Indexed by the digit, so a shifted '2' gives '@'.
    static const char kShifted[] = ")!@#$%^&*(";
    return shift ? kShifted[vk - '0'] : vk;
  }
  // Numeric-keypad digits ignore Shift.
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return '0' + (vk - VK_NUMPAD0);
  switch (vk) {
    case VK_SPACE:
      return ' ';
    case VK_RETURN:
      return '\r';
    case VK_TAB:
      return '\t';
    case VK_BACK:
      return '\b';
    case VK_ESCAPE:
      return 27;
    case VK_MULTIPLY:
      return '*';
    case VK_ADD:
      return '+';
    case VK_SUBTRACT:
      return '-';
    case VK_DECIMAL:
      return '.';
    case VK_DIVIDE:
      return '/';
    case VK_OEM_1:
      return shift ? ':' : ';';
    case VK_OEM_PLUS:
      return shift ? '+' : '=';
    case VK_OEM_COMMA:
      return shift ? '<' : ',';
    case VK_OEM_MINUS:
      return shift ? '_' : '-';
    case VK_OEM_PERIOD:
      return shift ? '>' : '.';
    case VK_OEM_2:
      return shift ? '?' : '/';
    case VK_OEM_3:
      return shift ? '~' : '`';
    case VK_OEM_4:
      return shift ? '{' : '[';
    case VK_OEM_5:
      return shift ? '|' : '\\';
    case VK_OEM_6:
      return shift ? '}' : ']';
    case VK_OEM_7:
      return shift ? '"' : '\'';
  }
  return 0;
}

}  // namespace

void EnsureMessageSource() {
  static std::once_flag once;
  // The GUI message source is installed once per process, whichever thread calls first.
  std::call_once(once, [] { SetMessageSource(&Source()); });
}

DWORD CurrentGuiThread() {
  return GetCurrentThreadId();
}
DWORD GuiNow() {
  return timeGetTime();
}

void WakeThread(DWORD thread) {
  if (thread != 0) WakeThreadQueue(thread);
}

// A null filter matches any window. -1 matches only thread messages with no window. Anything else
// matches that exact window, not its children.
bool MatchesFilter(HWND hwnd, HWND filter) {
  if (filter == nullptr) return true;
  if (filter == reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1))) return hwnd == nullptr;
  return hwnd == filter;
}

// Routes input to the thread owning the target at queue time; the target is worked out again when
// the thread takes the input. A zero timestamp is replaced with the current time.
void QueueRawInput(const RawInput& raw) {
  RawInput in = raw;
  if (in.time == 0) in.time = GuiNow();
  HWND target = nullptr;
  switch (in.kind) {
    case RawInput::kKey:
    case RawInput::kKeysTaken:
    case RawInput::kMouseWheel:
      target = GetFocus();
      if (target == nullptr) target = GetActiveWindow();
      break;
    case RawInput::kMouseMove:
    case RawInput::kMouseButton:
      target = GetCapture();
      if (target == nullptr && in.root != nullptr) target = WindowInRootAt(in.root, in.pt);
  if (target == nullptr) target = WindowFromPoint(in.pt);
      break;
    case RawInput::kDrop: {
      HWND w = WindowFromPoint(in.pt);
      // A drop climbs through parents to the first window with WS_EX_ACCEPTFILES. If no top-level
      // accepts files, the drop is discarded.
      while (w != nullptr && !(GetWindowLong(w, GWL_EXSTYLE) & WS_EX_ACCEPTFILES)) {
        w = (GetWindowLong(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : nullptr;
      }
      if (w == nullptr) return;
      POINT p = in.pt;
      ScreenToClient(w, &p);
      RECT c;
      GetClientRect(w, &c);
      // The last argument records whether the drop point lies inside the client area.
      HDROP drop = CreateDrop(in.files, p, PtInRect(&c, p) != FALSE);
      PostMessage(w, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
      return;
    }
  }
  InputState& st = Input();
  const DWORD thread = target != nullptr ? ThreadOf(target) : 0;
  {
    std::lock_guard<std::mutex> hold(st.lock);
    if (in.kind != RawInput::kKey && in.kind != RawInput::kKeysTaken) st.cursor = in.pt;
    // Asynchronous key state follows the device at once.
    if (in.kind == RawInput::kKey) st.async_keys[in.vk & 0xFF] = in.down ? 0x80 : 0;
    // The asynchronous state follows the device at once, even for input no thread receives.
    if (in.kind == RawInput::kMouseButton) {
      st.async_keys[in.button == 0   ? VK_LBUTTON
                    : in.button == 1 ? VK_RBUTTON
                                     : VK_MBUTTON] = in.down ? 0x80 : 0;
    }
    // Input with no target thread still updates the cursor and asynchronous keys but is not
    // queued.
    if (thread == 0) return;
    st.queues[thread].push_back(in);
  }
  // The thread is woken only after the lock is released.
  WakeThread(thread);
}

// The high bit reports down and the low bit the toggle. Caps Lock toggled on and released gives
// 0x0001.
SHORT GetKeyState(int vk) {
  InputState& st = Input();
  std::lock_guard<std::mutex> hold(st.lock);
  const BYTE k = st.keys[vk & 0xFF];
  return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

// Only the down bit; the asynchronous state keeps no toggle.
SHORT GetAsyncKeyState(int vk) {
  InputState& st = Input();
  std::lock_guard<std::mutex> hold(st.lock);
  return static_cast<SHORT>((st.async_keys[vk & 0xFF] & 0x80) ? 0x8000 : 0);
}

BOOL GetCursorPos(LPPOINT p) {
  if (p == nullptr) return FALSE;
  InputState& st = Input();
  std::lock_guard<std::mutex> hold(st.lock);
  *p = st.cursor;
  return TRUE;
}

// Drops the input still queued for a thread's windows (a window that goes
// away takes its pending clicks with it only by failing the target test).
void ClearInputQueues() {
  InputState& st = Input();
  std::lock_guard<std::mutex> hold(st.lock);
  // Wipes every thread's queue and all key state, so every key reads as up afterwards. The
  // double-click record is reset so the next press cannot pair with an earlier one.
  st.queues.clear();
  std::memset(st.keys, 0, sizeof st.keys);
  std::memset(st.async_keys, 0, sizeof st.async_keys);
  st.last_hwnd = nullptr;
  st.last_button = -1;
}

// ---- Send, post, dispatch ----

LRESULT CallWindowProcOf(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The procedure is read under TreeLock and called without it. An unknown window returns 0, and a
  // null procedure falls back to DefWindowProc.
  WNDPROC proc;
  {
    std::lock_guard<std::mutex> hold(TreeLock());
    Window* w = FindWindowRecord(hwnd);
    if (w == nullptr) return 0;
    proc = w->proc;
  }
  if (proc == nullptr) return DefWindowProc(hwnd, msg, wParam, lParam);
  return proc(hwnd, msg, wParam, lParam);
}

// A null procedure returns 0 without calling anything.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (proc == nullptr) return 0;
  return proc(hwnd, msg, wParam, lParam);
}

namespace {

thread_local int t_trace_depth = 0;  // messages delivered inside the one traced

// Each line is indented two spaces per nested delivery and shows the window's class name, or "-"
// when there is none.
[[gnu::cold]] void TraceDelivery(const char* how, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::string cls;
  {
    std::lock_guard<std::mutex> hold(TreeLock());
    if (Window* w = FindWindowRecord(hwnd)) cls = w->cls ? w->cls->name : "";
  }
  char buffer[24];
  TraceLine(kTraceGui, "%*s%s %p %s %s w=0x%lx l=0x%lx", 2 * t_trace_depth, "", how, static_cast<void*>(hwnd),
            cls.empty() ? "-" : cls.c_str(), MessageName(msg, buffer, sizeof buffer),
            static_cast<unsigned long>(wParam), static_cast<unsigned long>(lParam));
}

// Every message reaches its window procedure here: sent ones on the sender's
// thread or the window's, posted ones from DispatchMessage.
LRESULT Deliver(const char* how, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // With tracing off, the procedure is called directly and the depth is not touched.
  if (!TraceOn(kTraceGui)) return CallWindowProcOf(hwnd, msg, wParam, lParam);
  TraceDelivery(how, hwnd, msg, wParam, lParam);
  ++t_trace_depth;
  const LRESULT r = CallWindowProcOf(hwnd, msg, wParam, lParam);
  --t_trace_depth;
  return r;
}

// Shared by the sender and the queued task. The mutex guards done, abandoned and result, and cv
// wakes the waiting sender.
struct SendState {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  bool abandoned = false;
  LRESULT result = 0;
};

// Marks a send as abandoned when its task is destroyed without running
// (its thread ended).
struct SendTask {
  std::shared_ptr<SendState> state;
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  bool ran = false;
  // A task destroyed without running marks the send abandoned, so a sender whose target thread has
  // ended wakes and returns 0.
  ~SendTask() {
    if (!ran && state) {
      std::lock_guard<std::mutex> hold(state->m);
      state->abandoned = true;
      state->cv.notify_all();
    }
  }
};

}  // namespace

// A broadcast sends to every top-level window in turn and returns 0. A same-thread send calls the
// procedure directly. A send to another thread queues a task and waits for its result.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    std::vector<HWND> tops;
    {
      std::lock_guard<std::mutex> hold(TreeLock());
      tops = TopLevelOrder();
    }
    for (HWND h : tops) SendMessage(h, msg, wParam, lParam);
    return 0;
  }
  if (IsPeerWindowHandle(hwnd)) return PeerSendMessage(hwnd, msg, wParam, lParam);
  const DWORD thread = ThreadOf(hwnd);
  if (thread == 0) return 0;
  if (thread == CurrentGuiThread()) return Deliver("sent", hwnd, msg, wParam, lParam);
  auto state = std::make_shared<SendState>();
  auto task = std::make_shared<SendTask>();
  task->state = state;
  task->hwnd = hwnd;
  task->msg = msg;
  task->wParam = wParam;
  task->lParam = lParam;
  const bool posted = PostSentTask(thread, [task]() {
    task->ran = true;
    ++t_in_send;
    const LRESULT r =
        IsWindow(task->hwnd) ? Deliver("sent across", task->hwnd, task->msg, task->wParam, task->lParam) : 0;
    --t_in_send;
    std::lock_guard<std::mutex> hold(task->state->m);
    task->state->result = r;
    task->state->done = true;
    task->state->cv.notify_all();
  });
  // The sender drops its own reference so the queue holds the only one. If the task is thrown away
  // unrun, its destructor then fires at once and the sender is not left waiting.
  task.reset();
  if (!posted) return 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> hold(state->m);
      // Waits in 2 ms slices. Example: if A sends to B while B sends to A, each runs the other's
      // task between slices, so both sends finish.
      if (state->cv.wait_for(hold, std::chrono::milliseconds(2),
                             [&] { return state->done || state->abandoned; })) {
        return state->done ? state->result : 0;
      }
    }
    // Messages sent to this thread meanwhile run now, so two threads that
    // send to each other do not lock up.
    if (HasMessageQueue(CurrentGuiThread())) RunSentTasks();
  }
}

// Returns without waiting, and a cross-thread result is discarded. TRUE means delivered or queued.
BOOL SendNotifyMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const DWORD thread = ThreadOf(hwnd);
  if (thread == 0) return FALSE;
  if (thread == CurrentGuiThread()) {
    Deliver("notified", hwnd, msg, wParam, lParam);
    return TRUE;
  }
  return PostSentTask(thread,
                      [=]() {
                        if (IsWindow(hwnd)) Deliver("notified", hwnd, msg, wParam, lParam);
                      })
             ? TRUE
             : FALSE;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A null window posts a thread message to the caller's own thread.
  if (hwnd == nullptr) return PostThreadMessage(CurrentGuiThread(), msg, wParam, lParam);
  if (hwnd == HWND_BROADCAST) {
    std::vector<HWND> tops;
    {
      std::lock_guard<std::mutex> hold(TreeLock());
      tops = TopLevelOrder();
    }
    // A broadcast post ignores failures for individual windows and always returns TRUE.
    for (HWND h : tops) PostMessage(h, msg, wParam, lParam);
    return TRUE;
  }
  if (IsPeerWindowHandle(hwnd)) return PeerPostMessage(hwnd, msg, wParam, lParam);
  const DWORD thread = ThreadOf(hwnd);
  if (thread == 0) return FALSE;
  return PostQueueMessage(thread, hwnd, msg, wParam, lParam);
}

BOOL InSendMessage() {
  return t_in_send > 0 ? TRUE : FALSE;
}
LONG GetMessageTime() {
  return static_cast<LONG>(t_current.time);
}
DWORD GetMessagePos() {
  // Each coordinate is cut to 16 bits; negative values keep their two's-complement bits.
  return MAKELONG(static_cast<WORD>(t_current.pt.x), static_cast<WORD>(t_current.pt.y));
}

LRESULT DispatchMessage(const MSG* msg) {
  if (msg == nullptr) return 0;
  // Stored before delivery, so GetMessageTime inside the procedure reports this message.
  t_current = *msg;
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    // Only procedures given to SetTimer are called.
    if (!IsTimerProc(msg->lParam)) return 0;
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GuiNow());
    return 0;
  }
  if (msg->hwnd == nullptr) return 0;
  // A posted message for another thread's window is not delivered here.
  if (ThreadOf(msg->hwnd) != CurrentGuiThread()) return 0;
  return Deliver("posted", msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL TranslateMessage(const MSG* msg) {
  if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  const bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
  const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  const bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
  // Ctrl is ignored while Alt is down, so Ctrl+Alt keys map as if neither were held.
  const int ch = KeyToChar(static_cast<int>(msg->wParam), shift, caps, ctrl && !alt);
  if (ch == 0) return FALSE;
  // WM_SYSCHAR only when Alt is really down. The character is posted, so it arrives after the key
  // message being handled.
  const UINT kind = msg->message == WM_SYSKEYDOWN && alt ? WM_SYSCHAR : WM_CHAR;
  PostQueueMessage(CurrentGuiThread(), msg->hwnd, kind, static_cast<WPARAM>(ch), msg->lParam);
  return TRUE;
}

// ---- The default window procedure ----

namespace {

// Edit controls and list boxes get the window colour and everything else the button face. The
// returned brush is a shared system brush.
LRESULT DefCtlColor(HDC dc, UINT msg) {
  const bool white = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(white ? COLOR_WINDOW : COLOR_BTNFACE));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(white ? COLOR_WINDOW : COLOR_BTNFACE));
}

}  // namespace

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Menu keys and clicks go to MenuDefWindowProc first. Whatever it declines falls through to the
  // second switch, as Alt+F4 does to the WM_SYSKEYDOWN case.
  switch (msg) {
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONUP:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_SYSCOMMAND: {
      LRESULT r;
      if (MenuDefWindowProc(hwnd, msg, wParam, lParam, &r)) return r;
      break;
    }
  }
  switch (msg) {
    case WM_NCCREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
      // An integer resource id is not a string and is not stored as the title.
      if (cs != nullptr && cs->lpszName != nullptr && !IS_INTRESOURCE(cs->lpszName))
        StoreWindowText(hwnd, cs->lpszName);
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      RECT* r = reinterpret_cast<RECT*>(lParam);
      if (r == nullptr) return 0;
      DWORD style, ex;
      bool menu, child;
      {
        std::lock_guard<std::mutex> hold(TreeLock());
        Window* w = FindWindowRecord(hwnd);
        if (w == nullptr) return 0;
        style = w->style;
        ex = w->ex_style;
        menu = w->menu != nullptr;
        child = w->parent != nullptr;
      }
      // A minimised window has an empty client area.
      if (style & WS_MINIMIZE) {
        r->right = r->left;
        r->bottom = r->top;
        return 0;
      }
      const RECT in = NonClientInsets(style, ex, menu, child);
      r->left += in.left;
      r->top += in.top;
      // The client never gets a negative size. For a window 10 wide with insets of 8 on each side,
      // left becomes 8 and right max(8, 2) = 8.
      r->right = std::max(r->left, r->right - in.right);
      r->bottom = std::max(r->top, r->bottom - in.bottom);
      return 0;
    }
    case WM_NCHITTEST:
      return NonClientHitTest(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCPAINT:
      PaintNonClient(hwnd, GetActiveWindow() == hwnd);
      return 0;
    case WM_NCACTIVATE:
      PaintNonClient(hwnd, wParam != 0);
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // An empty BeginPaint/EndPaint pair validates the window so WM_PAINT stops being generated.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush = reinterpret_cast<HBRUSH>(GetClassLongPtr(hwnd, GCLP_HBRBACKGROUND));
      // Without a class brush nothing is erased, and 0 tells the caller so.
      if (brush == nullptr) return 0;
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
      return 1;
    }
    case WM_SETTEXT:
      StoreWindowText(hwnd, reinterpret_cast<LPCSTR>(lParam));
      return TRUE;
    case WM_GETTEXT: {
      char* out = reinterpret_cast<char*>(lParam);
      if (out == nullptr || wParam == 0) return 0;
      const std::string t = StoredWindowText(hwnd);
      // Copies at most wParam−1 characters plus a terminator. "Hello" with wParam 4 gives "Hel"
      // and returns 3.
      const std::size_t n = std::min(t.size(), static_cast<std::size_t>(wParam - 1));
      std::memcpy(out, t.data(), n);
      out[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(StoredWindowText(hwnd).size());
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          // CS_NOCLOSE classes ignore the close command.
          if (!(GetClassLong(hwnd, GCL_STYLE) & CS_NOCLOSE)) SendMessage(hwnd, WM_CLOSE, 0, 0);
          return 0;
        case SC_MINIMIZE:
          ShowWindow(hwnd, SW_MINIMIZE);
          return 0;
        case SC_MAXIMIZE:
          ShowWindow(hwnd, SW_MAXIMIZE);
          return 0;
        case SC_RESTORE:
          ShowWindow(hwnd, SW_RESTORE);
          return 0;
      }
      return 0;
    case WM_NCLBUTTONDOWN:
      // The close box of the caption.
      if (wParam == static_cast<WPARAM>(HTCLOSE)) PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
      // A press on a standard scroll bar tracks it until the button is released.
      if (wParam == static_cast<WPARAM>(HTVSCROLL) || wParam == static_cast<WPARAM>(HTHSCROLL)) {
        TrackWindowScrollBar(hwnd, wParam == static_cast<WPARAM>(HTVSCROLL) ? SB_VERT : SB_HORZ,
                             POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      }
      return 0;
    case WM_NCLBUTTONDBLCLK:
      // A quick second press on a scroll bar scrolls again.
      if (wParam == static_cast<WPARAM>(HTVSCROLL) || wParam == static_cast<WPARAM>(HTHSCROLL)) {
        TrackWindowScrollBar(hwnd, wParam == static_cast<WPARAM>(HTVSCROLL) ? SB_VERT : SB_HORZ,
                             POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
      }
      // Double-clicking the caption toggles maximised only for resizable windows that have a
      // maximise box.
      if (wParam == static_cast<WPARAM>(HTCAPTION) && (GetWindowLong(hwnd, GWL_STYLE) & WS_MAXIMIZEBOX) &&
          (GetWindowLong(hwnd, GWL_STYLE) & WS_THICKFRAME)) {
        SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      }
      return 0;
    case WM_SYSKEYDOWN:
      // Alt+F4 closes the top-level window, whichever child has the focus.
      if (wParam == VK_F4 && (lParam & (1 << 29))) PostMessage(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
      // WM_SYSKEYDOWN is always reported as handled here.
      return 0;
    case WM_MOUSEACTIVATE:
      // A child lets its parent answer first, and a nonzero answer from the parent wins. Otherwise
      // the default is to activate.
      if (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) {
        const LRESULT r = SendMessage(GetParent(hwnd), WM_MOUSEACTIVATE, wParam, lParam);
        if (r != 0) return r;
      }
      return MA_ACTIVATE;
    case WM_ACTIVATE:
      // A minimised window (nonzero high word) does not take the focus on activation.
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) SetFocus(hwnd);
      return 0;
    case WM_SETCURSOR: {
      // The parent gets the first chance, and TRUE from it ends the matter.
      if (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) {
        if (SendMessage(GetParent(hwnd), WM_SETCURSOR, wParam, lParam)) return TRUE;
      }
      const LRESULT hit = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)));
      // A parent asked on behalf of a child leaves the shape to the child.
      if (reinterpret_cast<HWND>(wParam) != hwnd) return FALSE;
      if (hit == HTCLIENT) {
        HCURSOR c = reinterpret_cast<HCURSOR>(GetClassLongPtr(hwnd, GCLP_HCURSOR));
        if (c != nullptr) {
          SetCursor(c);
          return TRUE;
        }
        return FALSE;
      }
      // Non-client areas show the arrow but report FALSE.
      SetCursor(LoadCursor(nullptr, IDC_ARROW));
      return FALSE;
    }
    case WM_WINDOWPOSCHANGING: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      const DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
      // Only size changes of non-minimised top-level windows with a frame or caption are limited,
      // and only thick-frame windows are clamped.
      if (wp != nullptr && !(wp->flags & SWP_NOSIZE) && !(style & (WS_CHILD | WS_MINIMIZE)) &&
          (style & (WS_THICKFRAME | WS_CAPTION))) {
        MINMAXINFO mmi;
        mmi.ptMaxSize = POINT{GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
        mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
        mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
        SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        if (style & WS_THICKFRAME) {
          // The maximum is never allowed below the minimum. With min 100, max 50 and a requested
          // 30, the width becomes 100.
          wp->cx = std::clamp<int>(wp->cx, mmi.ptMinTrackSize.x,
                                   std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
          wp->cy = std::clamp<int>(wp->cy, mmi.ptMinTrackSize.y,
                                   std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
        }
      }
      return 0;
    }
    case WM_WINDOWPOSCHANGED: {
      const auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (wp == nullptr) return 0;
      RECT wr, cr;
      GetClientRect(hwnd, &cr);
      POINT org{0, 0};
      {
        std::lock_guard<std::mutex> hold(TreeLock());
        Window* w = FindWindowRecord(hwnd);
        if (w == nullptr) return 0;
        wr = w->rect;
        org = POINT{wr.left + w->client.left, wr.top + w->client.top};
      }
      // WM_MOVE carries the client origin (window rectangle plus client offset), and WM_SIZE
      // carries the client size.
      if (!(wp->flags & SWP_NOMOVE)) SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(org.x, org.y));
      if (!(wp->flags & SWP_NOSIZE)) {
        const DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
        const WPARAM kind = (style & WS_MINIMIZE)   ? SIZE_MINIMIZED
                            : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED
                                                    : SIZE_RESTORED;
        SendMessage(hwnd, WM_SIZE, kind, MAKELPARAM(cr.right, cr.bottom));
      }
      return 0;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return DefCtlColor(reinterpret_cast<HDC>(wParam), msg);
    case WM_CANCELMODE:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_SETREDRAW: {
      std::lock_guard<std::mutex> hold(TreeLock());
      if (Window* w = FindWindowRecord(hwnd)) w->redraw = wParam != 0;
      return 0;
    }
    case WM_SETICON: {
      std::lock_guard<std::mutex> hold(TreeLock());
      Window* w = FindWindowRecord(hwnd);
      if (w == nullptr) return 0;
      // A nonzero wParam sets the big icon. The previous icon is returned, not destroyed.
      HICON& slot = wParam ? w->icon_big : w->icon_small;
      HICON old = slot;
      slot = reinterpret_cast<HICON>(lParam);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: {
      std::lock_guard<std::mutex> hold(TreeLock());
      Window* w = FindWindowRecord(hwnd);
      if (w == nullptr) return 0;
      return reinterpret_cast<LRESULT>(wParam ? w->icon_big : w->icon_small);
    }
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
    case WM_HELP:
      // Context menu, wheel and help requests bubble up to the parent; a top-level window ends
      // them with 0.
      if (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) return SendMessage(GetParent(hwnd), msg, wParam, lParam);
      return 0;
    case WM_QUERYNEWPALETTE:
    case WM_PALETTEISCHANGING:
    case WM_PALETTECHANGED:
    case WM_PARENTNOTIFY:
    case WM_DROPFILES:
    case WM_GETDLGCODE:
      // These are accepted and ignored.
      return 0;
  }
  return 0;
}
