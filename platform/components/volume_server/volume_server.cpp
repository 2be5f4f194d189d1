// The volume-control server's object and window, and the virtual mixer.
#include "platform/components/volume_server.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/gui/controls/static.h"
#include "platform/gui/controls/trackbar.h"
#include "platform/gui/gui.h"

namespace {

// RegisterWindowClass registers this class once, and Build creates each window of it.
constexpr char kWindowClass[] = "KobrixVolumeControl";
// All layout values are in pixels: each control gets one column of this width, with a label above
// its fader.
constexpr int kColumnWidth = 64;
constexpr int kLabelHeight = 18;
constexpr int kFaderHeight = 150;
constexpr int kMargin = 6;
// Fader i gets the id 100 + i, and OnFader subtracts this to find the control in controls_.
constexpr int kFirstFaderId = 100;

class VolumeServerObject;
// Declared ahead because RegisterWindowClass names the window procedure before its definition.
LRESULT VolumeWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// How wide a window must be for the desktop to write title whole in its
// caption: the title in the bold face window managers set captions in, with
// room to spare for a theme whose face runs wider, beside the window's icon
// and its three buttons, with a button's width of margin on either side
// (openbox's default theme needs some 115 pixels beside the title).
int CaptionWidth(const char* title) {
  HDC dc = GetDC(nullptr);
  // Without a screen DC the answer is 0, so Build does not widen the window.
  if (dc == nullptr) return 0;
  // A negative height asks CreateFont for the character height in pixels rather than the cell
  // height.
  HFONT bold = CreateFont(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  HGDIOBJ old = SelectObject(dc, bold);
  SIZE text{};
  GetTextExtentPoint32(dc, title, static_cast<int>(std::strlen(title)), &text);
  SelectObject(dc, old);
  DeleteObject(bold);
  ReleaseDC(nullptr, dc);
  // Five button widths cover the three buttons plus one button's width of margin on each side; for
  // example, a title 80 pixels wide counts as 100.
  return text.cx * 5 / 4 + GetSystemMetrics(SM_CXSMICON) + 5 * GetSystemMetrics(SM_CXSIZE) +
         4 * GetSystemMetrics(SM_CXEDGE);
}

void RegisterWindowClass() {
  static std::once_flag once;
  // call_once registers the class only once, however many builds and threads come here.
  std::call_once(once, [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = VolumeWindowProc;
    wc.lpszClassName = kWindowClass;
    // A system colour index plus one is how Win32 gives a class its system-colour brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<LONG_PTR>(COLOR_BTNFACE + 1));
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClass(&wc);
  });
}

// A reference-counted server that starts with one reference for its creator and owns the mixer,
// the window and its child controls.
class VolumeServerObject final : public IVolumeServer {
 public:
  explicit VolumeServerObject(std::unique_ptr<VolumeMixer> mixer) : mixer_(std::move(mixer)) {}

  // Only IUnknown and IVolumeServer are answered; each success adds a reference that the caller
  // must release.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IVolumeServer) {
      *object = static_cast<IVolumeServer*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    // The destructor is private, so an object ends only here, when its last reference goes.
    if (left == 0) delete this;
    return left;
  }

  HRESULT GetVersion(LONG* version) override {
    if (version == nullptr) return E_POINTER;
    *version = 1;
    return S_OK;
  }
  // Does nothing before Build has made a window.
  HRESULT Move(LONG x, LONG y) override {
    if (window_ != nullptr)
      SetWindowPos(window_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return S_OK;
  }
  LONG Start(LONG playback) override {
    // Answers 1 when the mixer has no controls for device -1 in that direction (playback 0 asks
    // for input ones); with the virtual mixer it always has some, because asking creates them.
    if (mixer_->Controls(-1, playback == 0).empty()) return 1;
    ++starts_;
    return 0;
  }
  HRESULT Stop() override {
    // Never drops below 0, so surplus Stops do no harm.
    if (starts_ > 0) --starts_;
    return S_OK;
  }
  HRESULT Hide() override {
    if (window_ != nullptr) ShowWindow(window_, SW_HIDE);
    return S_OK;
  }
  // Rebuilds the window for this device, then shows it without taking the focus.
  HRESULT ShowForDevice(LONG device, LONG input) override {
    device_ = device;
    input_ = input != 0;
    if (!Build()) return E_FAIL;
    ShowWindow(window_, SW_SHOWNA);
    Raise();
    return S_OK;
  }
  HRESULT ShowMixer() override {
    // Without a window, builds one for the last device's playback controls; unlike ShowForDevice,
    // this one activates the window.
    if (window_ == nullptr && FAILED(ShowForDevice(device_, 0))) return E_FAIL;
    ShowWindow(window_, SW_SHOW);
    Raise();
    SetForegroundWindow(window_);
    return S_OK;
  }

  // The user moved a fader.
  void OnFader(HWND fader) {
    const int id = GetDlgCtrlID(fader) - kFirstFaderId;
    // Ids outside the list come from other controls and are ignored.
    if (id < 0 || id >= static_cast<int>(controls_.size())) return;
    const VolumeControlInfo& c = controls_[id];
    const long position = static_cast<long>(SendMessage(fader, TBM_GETPOS, 0, 0));
    // A vertical trackbar puts its minimum at the top, so the position is mirrored to keep the
    // loudest at the top: with a range of 0 to 100, a fader at 20 sets 80.
    mixer_->SetValue(device_, input_, c.name, c.maximum + c.minimum - position);
  }

  // Its owner went, and took the window along.
  void WindowDestroyed() {
    // The children went with the window, so only their handles are dropped; the next Build makes a
    // new window.
    window_ = nullptr;
    children_.clear();
  }

  HWND Window() const { return window_; }
  int Starts() const { return starts_; }

 private:
  ~VolumeServerObject() {
    // WM_DESTROY still finds this object through GWLP_USERDATA and clears window_ and children_.
    if (window_ != nullptr) DestroyWindow(window_);
  }

  // Above the program's other windows, some of which stay on top.
  void Raise() { SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); }

  // The window with one fader per volume of the device, loudest at the top.
  bool Build() {
    RegisterWindowClass();
    controls_ = mixer_->Controls(device_, input_);
    const char* title = input_ ? "Recording Control" : "Volume Control";
    // At least one column, wide enough for the "No volumes" label.
    const int columns = std::max<int>(1, static_cast<int>(controls_.size()));
    const int faders = kMargin + columns * kColumnWidth;
    // The client area; AdjustWindowRectEx turns it into the outer size for that style.
    RECT r{0, 0, faders, 2 * kMargin + kLabelHeight + kFaderHeight};
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    // On top, as the Video window and the meters are, so they never cover it.
    const DWORD ex_style = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
    AdjustWindowRectEx(&r, style, FALSE, ex_style);
    // Wider for the title, the faders stay in the middle.
    const int widen = std::max<int>(0, CaptionWidth(title) - (r.right - r.left));
    r.right += widen;
    const int left = kMargin + widen / 2;
    if (window_ == nullptr) {
      // A tool window of the program that asked for it: the window system
      // opens it beside that program's window.
      HWND owner = GetActiveWindow();
      // The root owner, so the window belongs to the program's top window and not to a dialog
      // inside it.
      if (owner != nullptr) owner = GetAncestor(owner, GA_ROOTOWNER);
      window_ = CreateWindowEx(ex_style, kWindowClass, title, style, CW_USEDEFAULT, 0, r.right - r.left,
                               r.bottom - r.top, owner, nullptr, nullptr, nullptr);
      if (window_ == nullptr) return false;
      // Messages sent during CreateWindowEx arrive before this pointer is stored, which is why
      // VolumeWindowProc checks for null.
      SetWindowLongPtr(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    } else {
      SetWindowText(window_, title);
      SetWindowPos(window_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      // A rebuild keeps the window and its position but replaces all its children.
      for (HWND child : children_) DestroyWindow(child);
    }
    children_.clear();
    if (controls_.empty()) {
      children_.push_back(CreateWindow(WC_STATIC, "No volumes", WS_CHILD | WS_VISIBLE | SS_CENTER, left,
                                       kMargin, kColumnWidth - kMargin, kLabelHeight, window_, nullptr,
                                       nullptr, nullptr));
      return true;
    }
    for (std::size_t i = 0; i < controls_.size(); ++i) {
      const VolumeControlInfo& c = controls_[i];
      const int x = left + static_cast<int>(i) * kColumnWidth;
      children_.push_back(CreateWindow(WC_STATIC, c.name.c_str(), WS_CHILD | WS_VISIBLE | SS_CENTER, x,
                                       kMargin, kColumnWidth - kMargin, kLabelHeight, window_, nullptr,
                                       nullptr, nullptr));
      HWND fader = CreateWindow(
          TRACKBAR_CLASS, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_VERT | TBS_BOTH,
          x + (kColumnWidth - kMargin) / 2 - 14, kMargin + kLabelHeight, 28, kFaderHeight, window_,
          reinterpret_cast<HMENU>(static_cast<LONG_PTR>(kFirstFaderId + i)), nullptr, nullptr);
      // The range is set without a redraw; only setting the position redraws, and the position is
      // mirrored as in OnFader.
      SendMessage(fader, TBM_SETRANGEMIN, FALSE, c.minimum);
      SendMessage(fader, TBM_SETRANGEMAX, FALSE, c.maximum);
      SendMessage(fader, TBM_SETPOS, TRUE, c.maximum + c.minimum - c.value);
      children_.push_back(fader);
    }
    return true;
  }

  // Only the count is atomic; the window and the controls are used without locking.
  std::atomic<ULONG> refs_{1};
  std::unique_ptr<VolumeMixer> mixer_;
  HWND window_ = nullptr;
  std::vector<HWND> children_;
  std::vector<VolumeControlInfo> controls_;
  // -1 until ShowForDevice names a device.
  LONG device_ = -1;
  bool input_ = false;
  int starts_ = 0;
};

LRESULT VolumeWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until Build stores the object, so each case checks before using it.
  auto* server = reinterpret_cast<VolumeServerObject*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_VSCROLL:
      // A nonzero lParam means a trackbar child sent the message, not the window's own scroll bar.
      if (server != nullptr && lParam != 0) server->OnFader(reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_CLOSE:
      ShowWindow(hwnd, SW_HIDE);  // the program hides and shows it; only the server ends it
      return 0;
    case WM_DESTROY:
      // Only the current window clears the server, so an older window destroyed later leaves it
      // alone.
      if (server != nullptr && server->Window() == hwnd) server->WindowDestroyed();
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

// ---------------------------------------------------------------- the virtual mixer

std::vector<VirtualVolumeMixer::Entry>& VirtualVolumeMixer::Of(LONG device) {
  // An unknown device first gets two playback controls, Master and PCM, and one input control,
  // Capture; the whole list is returned, so callers still filter by device.
  const bool known =
      std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.device == device; });
  if (!known) {
    entries_.push_back({device, false, {"Master", 0, 100, 80}});
    entries_.push_back({device, false, {"PCM", 0, 100, 75}});
    entries_.push_back({device, true, {"Capture", 0, 100, 60}});
  }
  return entries_;
}

std::vector<VolumeControlInfo> VirtualVolumeMixer::Controls(LONG device, bool input) {
  std::vector<VolumeControlInfo> out;
  for (const Entry& e : Of(device))
    if (e.device == device && e.input == input) out.push_back(e.control);
  return out;
}

bool VirtualVolumeMixer::SetValue(LONG device, bool input, const std::string& name, long value) {
  for (Entry& e : Of(device)) {
    if (e.device != device || e.input != input || e.control.name != name) continue;
    // Out-of-range values are clamped and still count as set: 150 stores the maximum and answers
    // true.
    e.control.value = std::clamp(value, e.control.minimum, e.control.maximum);
    return true;
  }
  return false;
}

long VirtualVolumeMixer::Value(LONG device, bool input, const std::string& name) {
  for (const Entry& e : Of(device))
    if (e.device == device && e.input == input && e.control.name == name) return e.control.value;
  // -1 when the device has no such control.
  return -1;
}

// ---------------------------------------------------------------- making one

HRESULT CreateVolumeServer(std::unique_ptr<VolumeMixer> mixer, IVolumeServer** server) {
  if (server == nullptr) return E_POINTER;
  *server = nullptr;
  // With no mixer given, KOBRIX_AUDIO=virtual picks the virtual mixer; any other value, or none,
  // picks ALSA.
  if (!mixer) {
    const char* audio = std::getenv("KOBRIX_AUDIO");
    if (audio != nullptr && std::strcmp(audio, "virtual") == 0)
      mixer = std::make_unique<VirtualVolumeMixer>();
    else
      mixer = MakeAlsaVolumeMixer();
  }
  // No ALSA mixer means no server, and *server stays null.
  if (!mixer) return E_FAIL;
  *server = new VolumeServerObject(std::move(mixer));
  return S_OK;
}

HWND VolumeServerWindow(IVolumeServer* server) {
  // A null server gives a null window, as a server without a window does.
  return server != nullptr ? static_cast<VolumeServerObject*>(server)->Window() : nullptr;
}

int VolumeServerStarts(IVolumeServer* server) {
  return server != nullptr ? static_cast<VolumeServerObject*>(server)->Starts() : 0;
}
