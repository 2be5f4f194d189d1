// Activation, the keyboard focus, the mouse capture and the caret.
#include <algorithm>

#include "platform/gui/backend.h"
#include "platform/gui/window_internal.h"

namespace {

// Process-wide record of the active top-level window, the focused window, the capture window and
// whether the program counts as active. Every read and write of it happens under FocusLock, and
// the lock is always dropped before any message is sent.
struct FocusState {
  HWND active = nullptr;
  HWND focus = nullptr;
  HWND capture = nullptr;
  bool app_active = false;
};

// Allocated on first use and never deleted, so the reference stays valid for the rest of the
// process.
FocusState& F() {
  static FocusState* f = new FocusState();
  return *f;
}

// One caret serves all windows. A null owner means no caret exists, and every caret call except
// GetCaretPos and the blink-time calls returns early or FALSE in that state.
struct Caret {
  HWND owner = nullptr;
  int width = 0;
  int height = 0;
  POINT pos{};
  int hidden = 1;      // ShowCaret counts this down to 0
  bool drawn = false;  // inverted on the screen now
  // Set while CaretHideForPaint has erased the caret, so CaretRestoreAfterPaint knows it must draw
  // it again.
  bool paint_hidden = false;
  UINT blink = 530;
  // The GuiNow() time at which CaretTick next flips the caret between drawn and erased.
  DWORD next = 0;
};

Caret& C() {
  static Caret* c = new Caret();
  return *c;
}

// Guards only FocusState. It is never held across SendMessage, so window procedures reached from
// these functions can call GetFocus or SetFocus again without blocking.
std::mutex& FocusLock() {
  static std::mutex* m = new std::mutex();
  return *m;
}

// A null h never matches. This lets callers pass GetFocus(), GetCapture() or the caret owner
// without testing for null first.
bool InSubtree(HWND root, HWND h) {
  return h != nullptr && (h == root || IsChild(root, h));
}

// The thread's top-level windows are collected under TreeLock and messaged after it is released,
// because a receiver may create, destroy or query windows, and those calls take the same lock.
void SendActivateApp(bool active, DWORD thread) {
  std::vector<HWND> tops;
  {
    std::lock_guard<std::mutex> hold(TreeLock());
    for (HWND h : TopLevelOrder()) {
      Window* w = FindWindowRecord(h);
      if (w != nullptr && w->thread == thread) tops.push_back(h);
    }
  }
  for (HWND h : tops) SendMessage(h, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

// Moves the activation to hwnd's top-level ancestor, or deactivates the program when hwnd is null,
// and returns the previously active window. The old window is told first. Next come WM_ACTIVATEAPP
// if the program was inactive, the raise to the top, the owner and chain bookkeeping, the new
// window's WM_NCACTIVATE and WM_ACTIVATE, and finally the focus fix-up.
HWND Activate(HWND hwnd, bool click) {
  HWND root = hwnd != nullptr ? GetAncestor(hwnd, GA_ROOT) : nullptr;
  HWND old;
  bool app_was_active;
  {
    std::lock_guard<std::mutex> hold(FocusLock());
    old = F().active;
    // Activating the window that is already active sends nothing; this also makes a null-to-null
    // call a no-op.
    if (old == root) return old;
    F().active = root;
    app_was_active = F().app_active;
    // The new state is stored before any message goes out. As a result, GetActiveWindow already
    // reports root while the old window handles its WM_ACTIVATE(WA_INACTIVE).
    if (root != nullptr) F().app_active = true;
  }
  // The old window may already be destroyed but still recorded, so it is only messaged if it still
  // exists.
  if (old != nullptr && IsWindow(old)) {
    SendMessage(old, WM_NCACTIVATE, FALSE, 0);
    SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0),
                reinterpret_cast<LPARAM>(root));
  }
  // Deactivation clears the focus and the app flag together. The old focus gets WM_KILLFOCUS, and
  // WM_ACTIVATEAPP(FALSE) goes out only if the program was active before, so it is never sent
  // twice.
  if (root == nullptr) {
    HWND f;
    {
      std::lock_guard<std::mutex> hold(FocusLock());
      f = F().focus;
      F().focus = nullptr;
      F().app_active = false;
    }
    if (f != nullptr && IsWindow(f)) SendMessage(f, WM_KILLFOCUS, 0, 0);
    if (app_was_active) SendActivateApp(false, CurrentGuiThread());
    return old;
  }
  // The windows of root's thread learn that the program became active before root itself receives
  // WM_ACTIVATE.
  if (!app_was_active) SendActivateApp(true, GetWindowThreadProcessId(root, nullptr));
  // SWP_NOACTIVATE makes the z-order change ask for no activation of its own.
  SetWindowPos(root, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  {
    std::lock_guard<std::mutex> hold(TreeLock());
    Window* w = FindWindowRecord(root);
    if (w != nullptr && w->owner != nullptr) {
      // The owner remembers root as its last active popup.
      if (Window* o = FindWindowRecord(w->owner)) o->last_active_popup = root;
    }
    // Records the link ActivateAfterHide walks back along. It is set only while old still has a
    // record, so it never names a window already gone at this point.
    if (w != nullptr && old != nullptr && FindWindowRecord(old) != nullptr) w->activated_after = old;
  }
  SendMessage(root, WM_NCACTIVATE, TRUE, 0);
  SendMessage(root, WM_ACTIVATE, MAKEWPARAM(click ? WA_CLICKACTIVE : WA_ACTIVE, IsIconic(root) ? 1 : 0),
              reinterpret_cast<LPARAM>(old));
  // The focus ends inside the active window.
  if (GetActiveWindow() == root && !InSubtree(root, GetFocus()) && !IsIconic(root)) SetFocus(root);
  // The backend hears of the change only after every activation message has been handled.
  Backend().WindowChanged(root);
  return old;
}

// The caret is drawn by inverting pixels. Inverting once draws it and inverting again erases it,
// so `drawn` must match the screen exactly. A width or height of zero still inverts one pixel.
void InvertCaret() {
  Caret& c = C();
  HDC dc = GetDC(c.owner);
  if (dc == nullptr) return;
  const RECT r{c.pos.x, c.pos.y, c.pos.x + std::max(c.width, 1), c.pos.y + std::max(c.height, 1)};
  InvertRect(dc, &r);
  ReleaseDC(c.owner, dc);
}

// Erasing only when drawn makes repeated erase calls harmless; a second inversion would draw the
// caret again.
void EraseCaret() {
  if (C().drawn) {
    InvertCaret();
    C().drawn = false;
  }
}

}  // namespace

// ---- Activation ----

HWND SetActiveWindow(HWND hwnd) {
  // A null hwnd is allowed and deactivates the program; a stale handle returns null without
  // changing anything.
  if (hwnd != nullptr && !IsWindow(hwnd)) return nullptr;
  return Activate(hwnd, false);
}

// The click flag only changes WM_ACTIVATE's wParam to WA_CLICKACTIVE. The result is always true.
bool ActivateFromClick(HWND root) {
  Activate(root, true);
  return true;
}

HWND GetActiveWindow() {
  std::lock_guard<std::mutex> hold(FocusLock());
  return F().active;
}

BOOL SetForegroundWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  Activate(hwnd, false);
  return TRUE;
}

// There is no separate foreground window; it is the same as the active one.
HWND GetForegroundWindow() {
  return GetActiveWindow();
}

// Activating picks the first visible, enabled window without WS_EX_NOACTIVATE in TopLevelOrder. If
// there is none, nothing changes.
void SetAppActive(bool active) {
  if (active) {
    HWND next = nullptr;
    {
      std::lock_guard<std::mutex> hold(TreeLock());
      for (HWND h : TopLevelOrder()) {
        Window* w = FindWindowRecord(h);
        if (w != nullptr && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED) &&
            !(w->ex_style & WS_EX_NOACTIVATE)) {
          next = h;
          break;
        }
      }
    }
    if (next != nullptr) Activate(next, false);
  } else {
    Activate(nullptr, false);
  }
}

// After hwnd was hidden, minimised or destroyed: its owner, else the window
// that was active before it (else the one before that ...), else the next
// visible enabled top-level window, takes the activation. So the keys go
// back where they were, not to whichever window lies on top (a topmost
// tool window of the program).
void ActivateAfterHide(HWND hidden) {
  // Only acts when the hidden window is the one active; hiding any other window leaves the
  // activation alone.
  if (GetActiveWindow() != hidden) return;
  HWND next = nullptr;
  {
    std::lock_guard<std::mutex> hold(TreeLock());
    Window* w = FindWindowRecord(hidden);
    // A candidate must not be the hidden window itself, and must be visible, enabled, not
    // minimised and allowed to activate.
    auto usable = [&](Window* c) {
      return c != nullptr && c->handle != hidden && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED) &&
             !(c->style & WS_MINIMIZE) && !(c->ex_style & WS_EX_NOACTIVATE);
    };
    if (w != nullptr && w->owner != nullptr && usable(FindWindowRecord(w->owner))) next = w->owner;
    // Each window names one predecessor, so the walk is bounded by the
    // number of windows; the count guards against a cycle.
    std::size_t steps = TopLevelOrder().size();
    // Walks back along activated_after. Example: with the chain C→B→A and B minimised, hiding C
    // tries C's owner, then B (rejected), then A.
    for (Window* before = w != nullptr ? FindWindowRecord(w->activated_after) : nullptr;
         next == nullptr && before != nullptr && steps-- > 0; before = FindWindowRecord(before->activated_after)) {
      if (usable(before)) next = before->handle;
    }
    // Without an owner or predecessor that can take it, the topmost usable window in z-order does.
    if (next == nullptr) {
      for (HWND h : TopLevelOrder()) {
        if (usable(FindWindowRecord(h))) {
          next = h;
          break;
        }
      }
    }
  }
  // A null next deactivates the whole program, which also clears the focus.
  Activate(next, false);
}

// A WS_EX_NOACTIVATE window is shown without taking the activation. The result tells the caller
// whether it did.
bool ActivateOnShow(HWND hwnd) {
  if (GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE) return false;
  Activate(hwnd, false);
  return true;
}

// ---- Focus ----

HWND SetFocus(HWND hwnd) {
  // Focusing a window inside an inactive top-level first activates that top-level. That activation
  // can itself move the focus, so `old` below is read afterwards.
  if (hwnd != nullptr) {
    if (!IsWindow(hwnd)) return nullptr;
    HWND root = GetAncestor(hwnd, GA_ROOT);
    if (root != GetActiveWindow()) Activate(root, false);
  }
  HWND old;
  {
    std::lock_guard<std::mutex> hold(FocusLock());
    old = F().focus;
    // Setting the focus to the window that already has it sends no messages.
    if (old == hwnd) return old;
    F().focus = hwnd;
  }
  if (old != nullptr && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // The focus is checked again because the old window's WM_KILLFOCUS handler may have moved it. In
  // that case hwnd gets no WM_SETFOCUS.
  if (hwnd != nullptr && GetFocus() == hwnd) SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() {
  std::lock_guard<std::mutex> hold(FocusLock());
  return F().focus;
}

// ---- Capture ----

HWND SetCapture(HWND hwnd) {
  HWND old;
  {
    std::lock_guard<std::mutex> hold(FocusLock());
    old = F().capture;
    F().capture = hwnd;
  }
  // WM_CAPTURECHANGED goes to the old holder only when the capture really moves, and lParam names
  // the new holder (null when released).
  if (old != nullptr && old != hwnd && IsWindow(old)) {
    SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  }
  return old;
}

// Returns TRUE even when nothing held the capture.
BOOL ReleaseCapture() {
  HWND old;
  {
    std::lock_guard<std::mutex> hold(FocusLock());
    old = F().capture;
    F().capture = nullptr;
  }
  if (old != nullptr && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  std::lock_guard<std::mutex> hold(FocusLock());
  return F().capture;
}

// A window going away gives up the focus, the capture and the caret.
void ForgetWindowInputState(HWND hwnd) {
  // A focus inside the subtree falls back to hwnd's parent when hwnd is a child. Otherwise it
  // falls back to null, which clears the focus without deactivating.
  if (InSubtree(hwnd, GetFocus())) {
    HWND parent = (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
    SetFocus(parent);
  }
  if (InSubtree(hwnd, GetCapture())) ReleaseCapture();
  // A caret owned anywhere in the subtree is destroyed along with it.
  if (InSubtree(hwnd, C().owner)) DestroyCaret();
  // The second check clears the record directly, without messages, if hwnd is still active after
  // ActivateAfterHide.
  if (GetActiveWindow() == hwnd) ActivateAfterHide(hwnd);
  if (GetActiveWindow() == hwnd) {
    std::lock_guard<std::mutex> hold(FocusLock());
    F().active = nullptr;
  }
}

// ---- Caret ----

BOOL CreateCaret(HWND hwnd, HBITMAP, int width, int height) {
  // Any existing caret is destroyed first, so only one exists. The new one starts hidden with a
  // count of 1, so exactly one ShowCaret makes it visible.
  if (!IsWindow(hwnd)) return FALSE;
  DestroyCaret();
  Caret& c = C();
  c.owner = hwnd;
  // A non-positive width or height falls back to the system border size.
  c.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
  c.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
  c.pos = POINT{0, 0};
  c.hidden = 1;
  c.drawn = false;
  c.next = GuiNow() + c.blink;
  return TRUE;
}

BOOL DestroyCaret() {
  Caret& c = C();
  // FALSE signals that there was no caret to destroy.
  if (c.owner == nullptr) return FALSE;
  EraseCaret();
  c.owner = nullptr;
  return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
  Caret& c = C();
  // A null hwnd matches whichever window owns the caret.
  if (c.owner == nullptr || (hwnd != nullptr && hwnd != c.owner)) return FALSE;
  // Hides and shows nest. After CreateCaret and two HideCaret calls the count is 3, and it takes
  // three ShowCaret calls. Only the one that reaches 0 draws, and a ShowCaret at 0 does nothing.
  if (c.hidden > 0 && --c.hidden == 0) {
    InvertCaret();
    c.drawn = true;
    c.next = GuiNow() + c.blink;
  }
  return TRUE;
}

BOOL HideCaret(HWND hwnd) {
  Caret& c = C();
  if (c.owner == nullptr || (hwnd != nullptr && hwnd != c.owner)) return FALSE;
  // Only the hide that takes the count from 0 to 1 erases; further hides just count.
  if (c.hidden++ == 0) EraseCaret();
  return TRUE;
}

BOOL SetCaretPos(int x, int y) {
  Caret& c = C();
  if (c.owner == nullptr) return FALSE;
  // Moving to the current position returns at once, avoiding a needless erase and redraw.
  if (c.pos.x == x && c.pos.y == y) return TRUE;
  const bool was = c.drawn;
  EraseCaret();
  c.pos = POINT{x, y};
  // A visible caret caught in its blink's off phase is still drawn at once at the new place, and
  // its blink period restarts.
  if (was || c.hidden == 0) {
    InvertCaret();
    c.drawn = true;
    c.next = GuiNow() + c.blink;
  }
  return TRUE;
}

BOOL GetCaretPos(LPPOINT p) {
  if (p == nullptr) return FALSE;
  *p = C().pos;
  return TRUE;
}

BOOL SetCaretBlinkTime(UINT ms) {
  // A blink time of 0 becomes 1 ms, so the caret never becomes due on every tick.
  C().blink = std::max<UINT>(ms, 1);
  return TRUE;
}

UINT GetCaretBlinkTime() {
  return C().blink;
}

// Erases before the window paints, so inverting afterwards does not corrupt freshly painted
// pixels.
void CaretHideForPaint(HWND hwnd) {
  Caret& c = C();
  if (c.owner == hwnd && c.drawn) {
    EraseCaret();
    c.paint_hidden = true;
  }
}

void CaretRestoreAfterPaint(HWND hwnd) {
  Caret& c = C();
  if (c.owner == hwnd && c.paint_hidden) {
    c.paint_hidden = false;
    // The caret is drawn again only if it is still visible; a HideCaret made during the paint
    // leaves it off.
    if (c.hidden == 0) {
      InvertCaret();
      c.drawn = true;
    }
  }
}

// Blinking is driven from the owner thread's message source, and only while the caret is visible
// and due.
void CaretTick(DWORD thread) {
  Caret& c = C();
  if (c.owner == nullptr || c.hidden != 0) return;
  if (GetWindowThreadProcessId(c.owner, nullptr) != thread) return;
  const DWORD now = GuiNow();
  // A signed difference keeps this right across a wrap of GuiNow. For example, next 0xFFFFFF00 and
  // now 0x10 give 0x110, which counts as due.
  if (static_cast<LONG>(now - c.next) < 0) return;
  InvertCaret();
  c.drawn = !c.drawn;
  c.next = now + c.blink;
}

// Returns 0 for "nothing due". A due time of exactly 0 is reported as 1 so it is not mistaken for
// none.
DWORD CaretNextDue(DWORD thread) {
  Caret& c = C();
  if (c.owner == nullptr || c.hidden != 0) return 0;
  if (GetWindowThreadProcessId(c.owner, nullptr) != thread) return 0;
  return c.next == 0 ? 1 : c.next;
}
