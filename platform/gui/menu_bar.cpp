// Menu layout and drawing (the bar in a window's frame and popup menus),
// and the default window procedure's menu keys and clicks.
#include <algorithm>
#include <cctype>

#include "platform/gui/gdi.h"
#include "platform/gui/menu_internal.h"
#include "platform/gui/window_internal.h"

namespace {

constexpr int kBarPad = 6;       // on each side of a bar item's text
constexpr int kPopupBorder = 3;  // the raised edge round a popup
constexpr int kCheckWidth = 18;  // room for the check mark
constexpr int kArrowWidth = 16;  // room for a submenu's arrow
constexpr int kAccelGap = 20;    // between the text and the accelerator
constexpr int kSeparatorHeight = 9;

// Brushes from GetSysColorBrush are shared system objects and are not deleted here.
void Fill(HDC dc, const RECT& r, int sys) {
  FillRect(dc, &r, GetSysColorBrush(sys));
}

// Keeps the part of the item text before the first tab, or all of it. "&Open\tCtrl+O" gives
// "&Open".
std::string Label(const std::string& text) {
  const std::size_t tab = text.find('\t');
  return tab == std::string::npos ? text : text.substr(0, tab);
}

// The part after the first tab ("Ctrl+O" in the example above), or empty when there is no tab.
std::string Accelerator(const std::string& text) {
  const std::size_t tab = text.find('\t');
  return tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

// Measures with DT_CALCRECT on a zero rectangle as one line. Without DT_NOPREFIX an ampersand is
// treated as an underline marker, not a character to measure.
SIZE TextSize(HDC dc, const std::string& text) {
  RECT r{0, 0, 0, 0};
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// Height of the font currently selected into dc.
int LineHeight(HDC dc) {
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  return tm.tmHeight;
}

// Returns 0×0 for a null handle or one GetObject cannot describe, so such items take no room.
SIZE BitmapSize(HBITMAP b) {
  BITMAP bm{};
  if (b == nullptr || GetObject(b, sizeof bm, &bm) == 0) return SIZE{0, 0};
  return SIZE{bm.bmWidth, bm.bmHeight};
}

// Copies the whole bitmap to x,y. The memory DC's previous object is selected back before the DC
// is deleted.
void DrawBitmap(HDC dc, HBITMAP b, int x, int y) {
  const SIZE s = BitmapSize(b);
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, b);
  BitBlt(dc, x, y, s.cx, s.cy, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
}

// Draws into the centre of r. A radio item gets a filled octagon; otherwise three stacked
// polylines form a tick three pixels thick. Pens and brushes are created per call and deleted only
// after being deselected.
void DrawCheck(HDC dc, const RECT& r, bool radio, COLORREF color) {
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  if (radio) {
    HBRUSH b = CreateSolidBrush(color);
    HPEN p = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ ob = SelectObject(dc, b), op = SelectObject(dc, p);
    const POINT pts[8] = {{cx - 1, cy - 3}, {cx + 1, cy - 3}, {cx + 3, cy - 1}, {cx + 3, cy + 1},
                          {cx + 1, cy + 3}, {cx - 1, cy + 3}, {cx - 3, cy + 1}, {cx - 3, cy - 1}};
    Polygon(dc, pts, 8);
    SelectObject(dc, ob);
    SelectObject(dc, op);
    DeleteObject(b);
    DeleteObject(p);
    return;
  }
  HPEN p = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ op = SelectObject(dc, p);
  for (int k = 0; k < 3; ++k) {
    MoveToEx(dc, cx - 3, cy - 1 + k, nullptr);
    LineTo(dc, cx - 1, cy + 1 + k);
    LineTo(dc, cx + 4, cy - 4 + k);
  }
  SelectObject(dc, op);
  DeleteObject(p);
}

// A filled triangle pointing right, centred in the arrow column at r's right end.
void DrawArrow(HDC dc, const RECT& r, COLORREF color) {
  const int cx = r.right - kArrowWidth / 2 - 1, cy = (r.top + r.bottom) / 2;
  HBRUSH b = CreateSolidBrush(color);
  HPEN p = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ ob = SelectObject(dc, b), op = SelectObject(dc, p);
  const POINT pts[3] = {{cx - 2, cy - 4}, {cx + 2, cy}, {cx - 2, cy + 4}};
  Polygon(dc, pts, 3);
  SelectObject(dc, ob);
  SelectObject(dc, op);
  DeleteObject(b);
  DeleteObject(p);
}

// Text in the menu's look: grey and etched when greyed, highlight colours
// when selected.
void DrawLabel(HDC dc, const std::string& text, RECT r, UINT format, bool grayed, bool selected) {
  // Transparent background so the highlight fill, when there is one, shows behind the text.
  SetBkMode(dc, TRANSPARENT);
  // The etched look is a highlight-coloured copy one pixel down and right, under the grey text. It
  // is skipped on a selected item, whose highlight fill replaces it.
  if (grayed && !selected) {
    RECT etch = r;
    OffsetRect(&etch, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &etch, format);
  }
  SetTextColor(dc, grayed     ? GetSysColor(COLOR_GRAYTEXT)
                   : selected ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                              : GetSysColor(COLOR_MENUTEXT));
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
}

// Falls back to hwnd itself when it has no root ancestor.
HWND RootOfWindow(HWND hwnd) {
  HWND root = GetAncestor(hwnd, GA_ROOT);
  return root != nullptr ? root : hwnd;
}

// The bar item whose underlined letter is c; -1 when none.
int BarMnemonic(HMENU menu, int c) {
  MenuRec rec;
  if (!CopyMenuRec(menu, &rec)) return -1;
  // Only c is uppercased before comparing with each item's MnemonicOf value, and a zero character
  // matches nothing. The first matching item wins.
  c = std::toupper(c);
  if (c == 0) return -1;
  for (std::size_t i = 0; i < rec.items.size(); ++i) {
    if (MnemonicOf(rec.items[i].text.c_str()) == c) return static_cast<int>(i);
  }
  return -1;
}

// Alt pressed with no other key since, and the window whose keys it was:
// its release opens that window's menu bar only. A window manager keeps
// keys it binds (Alt+F4) to itself, so a release may come to the window
// that took the focus when the first one closed.
thread_local bool t_alt_alone = false;
// The top-level window that received the lone Alt press; a release from any other top-level is
// ignored.
thread_local HWND t_alt_root = nullptr;

}  // namespace

// The next Alt release then opens no menu.
void ForgetLoneAlt() {
  t_alt_alone = false;
}

// A stock object, so callers select it but never delete it.
HFONT MenuFont() {
  return reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Returns an empty rectangle when hwnd has no record.
RECT MenuBarRect(HWND hwnd) {
  std::lock_guard<std::mutex> hold(TreeLock());
  Window* w = FindWindowRecord(hwnd);
  return w != nullptr ? MenuBarRectLocked(*w) : RECT{};
}

// Measures every item with the menu font, then places them. Items before the first MF_RIGHTJUSTIFY
// item run left to right from bar.left; that item and all after it pack leftwards from bar.right.
// Example: bar 0..300, widths 40 and 50, then a right-justified 60, gives 0..40, 40..90 and
// 240..300.
std::vector<RECT> LayoutMenuBar(const MenuRec& menu, const RECT& bar) {
  std::vector<RECT> rects(menu.items.size());
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, MenuFont());
  std::vector<int> widths;
  for (const MenuItemRec& it : menu.items) {
    int w = 0;
    // A separator on the bar is just a gap of kBarPad.
    if (it.flags & MF_SEPARATOR) {
      w = kBarPad;
    } else if (it.flags & MF_BITMAP) {
      w = BitmapSize(it.bitmap).cx + 2 * kBarPad;
    } else {
      w = TextSize(dc, Label(it.text)).cx + 2 * kBarPad;
    }
    widths.push_back(w);
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // Items from the first right-justified one on line up at the right end.
  std::size_t right_from = menu.items.size();
  for (std::size_t i = 0; i < menu.items.size(); ++i) {
    if (menu.items[i].flags & MF_RIGHTJUSTIFY) {
      right_from = i;
      break;
    }
  }
  int x = bar.left;
  for (std::size_t i = 0; i < right_from; ++i) {
    rects[i] = RECT{x, bar.top, x + widths[i], bar.bottom};
    x += widths[i];
  }
  int rx = bar.right;
  // Placed from the last item backwards. Each left edge is clamped at the end of the left group,
  // so a right part that does not fit shrinks to zero-width rectangles there instead of
  // overlapping.
  for (std::size_t i = menu.items.size(); i-- > right_from;) {
    rects[i] = RECT{std::max(x, rx - widths[i]), bar.top, rx, bar.bottom};
    rx = rects[i].left;
  }
  return rects;
}

// Two passes. The first finds the widest label, the widest accelerator and each row's height; the
// second stacks rows from the top border. Every row gets the same width.
SIZE LayoutPopup(const MenuRec& menu, std::vector<RECT>* rects) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, MenuFont());
  // Text rows are the font height plus 6, but never less than 17.
  const int line = std::max(LineHeight(dc) + 6, 17);
  int label_w = 0, accel_w = 0;
  std::vector<int> heights;
  for (const MenuItemRec& it : menu.items) {
    if (it.flags & MF_SEPARATOR) {
      heights.push_back(kSeparatorHeight);
      continue;
    }
    if (it.flags & MF_BITMAP) {
      const SIZE s = BitmapSize(it.bitmap);
      label_w = std::max<int>(label_w, s.cx);
      // A bitmap row is at least a text row, and at least two pixels taller than the bitmap.
      heights.push_back(std::max<int>(line, s.cy + 2));
      continue;
    }
    label_w = std::max<int>(label_w, TextSize(dc, Label(it.text)).cx);
    const std::string acc = Accelerator(it.text);
    if (!acc.empty()) accel_w = std::max<int>(accel_w, TextSize(dc, acc).cx);
    heights.push_back(line);
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // Example: widest label 80 and widest accelerator 40 give 18+80+20+40+16 = 174, and a popup 180
  // wide. With no accelerators the gap is dropped as well.
  const int inner = kCheckWidth + label_w + (accel_w > 0 ? kAccelGap + accel_w : 0) + kArrowWidth;
  rects->assign(menu.items.size(), RECT{});
  int y = kPopupBorder;
  for (std::size_t i = 0; i < menu.items.size(); ++i) {
    (*rects)[i] = RECT{kPopupBorder, y, kPopupBorder + inner, y + heights[i]};
    y += heights[i];
  }
  // An empty menu still gets 40×6: the check and arrow columns plus the borders.
  return SIZE{inner + 2 * kPopupBorder, y + kPopupBorder};
}

// Two one-pixel edges, each shrinking r by a pixel, surround a face filled in the menu colour; the
// items are then drawn on the face.
void PaintPopup(HDC dc, const MenuRec& menu, const std::vector<RECT>& rects, const RECT& client) {
  // A raised edge round a face in the menu colour.
  RECT r = client;
  auto edge = [&](int tl, int br) {
    Fill(dc, RECT{r.left, r.top, r.right, r.top + 1}, tl);
    Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, tl);
    Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, br);
    Fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, br);
    InflateRect(&r, -1, -1);
  };
  edge(COLOR_3DLIGHT, COLOR_3DDKSHADOW);
  edge(COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
  Fill(dc, r, COLOR_MENU);
  HGDIOBJ old = SelectObject(dc, MenuFont());
  // Stops at the shorter of items and rects, so a layout computed for another menu cannot be read
  // past its end.
  for (std::size_t i = 0; i < menu.items.size() && i < rects.size(); ++i) {
    const MenuItemRec& it = menu.items[i];
    const RECT ir = rects[i];
    if (it.flags & MF_SEPARATOR) {
      // A separator is a shadow line over a highlight line through the middle of its row.
      const int y = (ir.top + ir.bottom) / 2 - 1;
      Fill(dc, RECT{ir.left + 1, y, ir.right - 1, y + 1}, COLOR_BTNSHADOW);
      Fill(dc, RECT{ir.left + 1, y + 1, ir.right - 1, y + 2}, COLOR_BTNHIGHLIGHT);
      continue;
    }
    const bool selected = (it.flags & MF_HILITE) != 0;
    const bool grayed = (it.flags & MF_GRAYED) != 0;
    if (selected) Fill(dc, ir, COLOR_HIGHLIGHT);
    // The same ink colours the check mark and the submenu arrow, so they follow the grey and
    // selected states.
    const COLORREF ink = grayed     ? GetSysColor(COLOR_GRAYTEXT)
                         : selected ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                    : GetSysColor(COLOR_MENUTEXT);
    if (it.flags & MF_CHECKED)
      DrawCheck(dc, RECT{ir.left, ir.top, ir.left + kCheckWidth, ir.bottom}, (it.flags & MFT_RADIOCHECK) != 0,
                ink);
    // The text area excludes the check column and the arrow column. The accelerator is
    // right-aligned in the same area and drawn with DT_NOPREFIX, so an ampersand in it appears
    // literally.
    RECT tr{ir.left + kCheckWidth, ir.top, ir.right - kArrowWidth, ir.bottom};
    if (it.flags & MF_BITMAP) {
      DrawBitmap(dc, it.bitmap, tr.left, ir.top + 1);
    } else {
      DrawLabel(dc, Label(it.text), tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE, grayed, selected);
      const std::string acc = Accelerator(it.text);
      if (!acc.empty())
        DrawLabel(dc, acc, tr, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, grayed, selected);
    }
    if (it.popup != nullptr) DrawArrow(dc, ir, ink);
  }
  SelectObject(dc, old);
}

// The active flag is not used. The bar is filled even when hwnd has no menu, and the layout is
// recomputed on every paint.
void PaintMenuBar(HWND hwnd, HDC dc, const RECT& bar, bool) {
  Fill(dc, bar, COLOR_MENU);
  MenuRec rec;
  if (!CopyMenuRec(GetMenu(hwnd), &rec)) return;
  const std::vector<RECT> rects = LayoutMenuBar(rec, bar);
  HGDIOBJ old = SelectObject(dc, MenuFont());
  // Items past the frame's right edge are cut off.
  IntersectClipRect(dc, bar.left, bar.top, bar.right, bar.bottom);
  // Separators leave only their gap on the bar.
  for (std::size_t i = 0; i < rec.items.size(); ++i) {
    const MenuItemRec& it = rec.items[i];
    if (it.flags & MF_SEPARATOR) continue;
    const bool selected = (it.flags & MF_HILITE) != 0;
    if (selected) Fill(dc, rects[i], COLOR_HIGHLIGHT);
    if (it.flags & MF_BITMAP) {
      DrawBitmap(dc, it.bitmap, rects[i].left + kBarPad, rects[i].top + 1);
    } else {
      DrawLabel(dc, Label(it.text), rects[i], DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                (it.flags & MF_GRAYED) != 0, selected);
    }
  }
  SelectObject(dc, old);
}

// Returns true when it handled msg. The result is always 0, and DefWindowProc goes on with its own
// handling when this returns false.
bool MenuDefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  *result = 0;
  switch (msg) {
    case WM_NCLBUTTONDOWN: {
      // Only presses on the menu area are taken here.
      if (wParam != static_cast<WPARAM>(HTMENU)) return false;
      HMENU menu = GetMenu(hwnd);
      MenuRec rec;
      // A menu handle that cannot be copied still has its click eaten.
      if (!CopyMenuRec(menu, &rec)) return true;
      const std::vector<RECT> rects = LayoutMenuBar(rec, MenuBarRect(hwnd));
      RECT wr;
      GetWindowRect(hwnd, &wr);
      // The screen point is made relative to the window rectangle, the same coordinates
      // MenuBarRect uses.
      const POINT p{GET_X_LPARAM(lParam) - wr.left, GET_Y_LPARAM(lParam) - wr.top};
      for (std::size_t i = 0; i < rects.size(); ++i) {
        // Clicks on separators open nothing; the first item whose rectangle holds the point is
        // opened.
        if (!(rec.items[i].flags & MF_SEPARATOR) && PtInRect(&rects[i], p)) {
          TrackMenuBar(hwnd, static_cast<int>(i), false);
          break;
        }
      }
      return true;
    }
    case WM_NCRBUTTONUP:
      // The system menu of the caption.
      if (wParam == static_cast<WPARAM>(HTCAPTION) && (GetWindowLong(hwnd, GWL_STYLE) & WS_SYSMENU)) {
        // A right click on the caption opens the system menu at the pointer, after its items are
        // brought up to date.
        HMENU sys = GetSystemMenu(hwnd, FALSE);
        UpdateSystemMenu(hwnd, sys);
        TrackPopupMenu(sys, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, GET_X_LPARAM(lParam),
                       GET_Y_LPARAM(lParam), 0, hwnd, nullptr);
        return true;
      }
      return false;
    case WM_SYSKEYDOWN:
      if (wParam == VK_MENU || wParam == VK_LMENU || wParam == VK_RMENU) {
        // Bit 30 clear means Alt was up before, so only the first press starts a lone Alt;
        // auto-repeats keep it. Any other system key cancels it.
        if (!(lParam & (1 << 30))) {
          t_alt_alone = true;
          t_alt_root = RootOfWindow(hwnd);
        }
      } else {
        t_alt_alone = false;
      }
      // Plain F10 (without Shift) selects the bar by keyboard, the same as a lone Alt release.
      if (wParam == VK_F10 && !(GetKeyState(VK_SHIFT) & 0x8000)) {
        t_alt_alone = false;
        PostMessage(RootOfWindow(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
        return true;
      }
      return false;
    case WM_KEYDOWN:
      // Any ordinary key pressed while Alt is down means Alt was not alone.
      t_alt_alone = false;
      return false;
    case WM_SYSKEYUP:
      // The flag is cleared either way. The bar opens only if the release reaches the same
      // top-level as the press. Example: after Alt+F4 closes window A, the release arriving at B
      // opens nothing.
      if ((wParam == VK_MENU || wParam == VK_LMENU || wParam == VK_RMENU) && t_alt_alone) {
        t_alt_alone = false;
        if (RootOfWindow(hwnd) != t_alt_root) return false;
        PostMessage(RootOfWindow(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
        return true;
      }
      return false;
    case WM_SYSCHAR:
      t_alt_alone = false;
      // Alt+Enter and Alt+Escape are swallowed without opening a menu.
      if (wParam == '\r' || wParam == 0x1B) return true;
      // Any other Alt+character goes to the top-level window as a keyboard menu command carrying
      // the character.
      SendMessage(RootOfWindow(hwnd), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
      return true;
    case WM_SYSCOMMAND: {
      // The low four bits of a system command are masked off before comparing.
      const WPARAM cmd = wParam & 0xFFF0;
      if (cmd != SC_KEYMENU && cmd != SC_MOUSEMENU) return false;
      // Child windows eat menu commands without opening anything.
      if (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) return true;
      // Alt+Space opens the system menu at the window's left edge, level with the top of its
      // client area, which is converted to screen coordinates in place.
      if (cmd == SC_KEYMENU && lParam == ' ') {
        if (GetWindowLong(hwnd, GWL_STYLE) & WS_SYSMENU) {
          HMENU sys = GetSystemMenu(hwnd, FALSE);
          UpdateSystemMenu(hwnd, sys);
          RECT wr;
          GetWindowRect(hwnd, &wr);
          POINT at{wr.left, wr.top};
          RECT client;
          GetClientRect(hwnd, &client);
          ClientToScreen(hwnd, reinterpret_cast<POINT*>(&client));
          at.y = client.top;
          TrackPopupMenu(sys, TPM_LEFTALIGN | TPM_TOPALIGN, at.x, at.y, 0, hwnd, nullptr);
        }
        return true;
      }
      HMENU menu = GetMenu(hwnd);
      // Without a menu bar, only a mnemonic (nonzero lParam) beeps; a bare Alt or F10 is silently
      // ignored.
      if (menu == nullptr || GetMenuItemCount(menu) <= 0) {
        if (lParam != 0) MessageBeep(0);
        return true;
      }
      if (lParam == 0) {
        // Zero lParam (a lone Alt or F10) selects the bar by keyboard without opening a popup.
        TrackMenuBar(hwnd, -1, true);
      } else {
        // The low byte of lParam is the character; an unknown mnemonic beeps.
        const int index = BarMnemonic(menu, static_cast<int>(lParam & 0xFF));
        if (index < 0) {
          MessageBeep(0);
        } else {
          TrackMenuBar(hwnd, index, true);
        }
      }
      return true;
    }
  }
  return false;
}
