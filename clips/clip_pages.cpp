/*
 * Builds and runs the property sheet of one clip: a General page for name, in and out times and
 * file facts, Video and Audio pages showing source facts with a check box for whether the clip
 * uses that part, a MIDI page showing length, and a Face page that picks the face frame with a
 * slider and a preview control. Every page holds a reference to the same ClipData and writes to it
 * only in its Apply. The Video page may change its source's frame rate, and the General page then
 * reloads its times when it becomes active again.
 */
#include "clips/clip_pages.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "clips/clip_collection.h"
#include "clips/summary_dialog.h"
#include "media/video_bitmap.h"
#include "model/message_box.h"
#include "model/scratch_str.h"
#include "model/text_format.h"
#include "model/time_code.h"
#include "model/ui_strings.h"
#include "platform/codecs/vfw.h"
#include "platform/core/files.h"
#include "resources/settings_dialog_ids.h"
#include "ui/file_name_control.h"
#include "ui/numeric_edits.h"
#include "ui/time_code_edit.h"
#include "ui/value_sliders.h"

namespace {

// Shown wherever a fact cannot be had, such as a missing file or a zero length.
constexpr const char* kNoInfo = "---";
// The AVI reader's sources; the others are films of the sibling product.
constexpr int32_t kAviSource = 2;

void SetText(HWND page, int id, const std::string& text) {
  ::SetDlgItemText(page, id, text.c_str());
}

// FormatByteSize writes into a fixed local buffer, which is returned as a string.
std::string ByteSize(DWORD n) {
  char text[kByteTextSize];
  FormatByteSize(text, n);
  return text;
}

// size bytes over length ms, per second; nothing to say for no length.
std::string ByteRate(DWORD size, int32_t length) {
  // The guard keeps MulDivRound from dividing by zero. For example, 2,000,000 bytes over 4000 ms
  // gives MulDivRound(2000000, 1000, 4000) = 500,000 bytes per second.
  if (length <= 0) return kNoInfo;
  char text[kByteTextSize];
  FormatByteRate(text, MulDivRound(size, 1000, static_cast<DWORD>(length)));
  return text;
}

std::string TimeText(int32_t ms, bool withUnit) {
  return MsToTimeCodeText(ms, withUnit ? TRUE : FALSE);
}

// The unit label follows the project's time format: the ms unit in millisecond mode, otherwise the
// frame unit.
const char* UnitText() {
  return GetString(ProjectTimeFormat() == kTimeFormatMs ? ui_string::kMsUnit : ui_string::kFrameUnit);
}

// The frame rate as the page compares it: thousandths, rounded.
int64_t Thousandths(float rate) {
  // Two rates count as equal when they agree after this. For example, 29.97 becomes 29970.0 +
  // 0.499, which truncates to 29970. With 0.499 rather than 0.5, an exact half rounds down:
  // 25.0005 gives 25000.999, which truncates to 25000.
  return static_cast<int64_t>(static_cast<double>(rate) * 1000.0 + 0.499);
}

// Each character at or above 0x80 becomes '?', so the wide codec names show in the ANSI dialog as
// plain ASCII.
std::string Narrow(const wchar_t* text) {
  std::string s;
  for (; *text != 0; ++text) s += *text < 0x80 ? static_cast<char>(*text) : '?';
  return s;
}

}  // namespace

// ---- General ----

// clang-format off
DEFINE_RESPONSE_TABLE1(GeneralClipDialog, TEPropertyPage)
  EV_EN_CHANGE(kClipNameEdit, Changed),
  EV_EN_CHANGE(kClipIn, InChanged),
  EV_EN_CHANGE(kClipOut, OutChanged),
END_RESPONSE_TABLE;
// clang-format on

GeneralClipDialog::GeneralClipDialog(TPropertySheet* sheet, int* pageIndexVariable, ClipData& clip_)
    : TEPropertyPage(sheet, kGeneralClipDialog, pageIndexVariable),
      clip(clip_),
      inTime(clip_.inTime),
      outTime(clip_.outTime) {
  // frameRate and sourceLength must be known before the page shows, because StepBefore, StepAfter
  // and ShowTimes read them. The edits below start with a range of a whole day and are narrowed in
  // ShowTimes.
  ReadSource();
  // The edit is limited to kClipNameSize, the size of clip.name.
  nameEdit = new TEdit(this, kClipNameEdit, kClipNameSize);
  fileName = new FileNameControl(this, kClipFileName, clip.path);
  inEdit = new TimeCodeEdit(this, kClipIn, inTime, 0, kDayMs);
  outEdit = new TimeCodeEdit(this, kClipOut, outTime, 0, kDayMs);
}

// With video, the length is the frame count converted at the video's own rate. Without video, the
// project's rate is used and the length is taken from the audio, else from the MIDI, else 0.
void GeneralClipDialog::ReadSource() {
  if (clip.video != nullptr) {
    frameRate = clip.video->GetFrameRate();
    sourceLength = FramesToMs(clip.video->GetFrameCount(), frameRate);
  } else {
    frameRate = ProjectFrameRate();
    sourceLength = clip.audio != nullptr ? clip.audio->GetLength() : clip.midi != nullptr ? clip.midi->GetLength() : 0;
  }
}

// Gives one unit before t: 1 ms in millisecond mode, otherwise the start of the previous frame,
// found by converting to a frame index, stepping back one and converting back at the source's
// rate.
int32_t GeneralClipDialog::StepBefore(int32_t t) const {
  if (ProjectTimeFormat() == kTimeFormatMs) return t - 1;
  return FramesToMs(MsToFrames(t, frameRate) - 1, frameRate);
}

int32_t GeneralClipDialog::StepAfter(int32_t t) const {
  if (ProjectTimeFormat() == kTimeFormatMs) return t + 1;
  return FramesToMs(MsToFrames(t, frameRate) + 1, frameRate);
}

void GeneralClipDialog::SetupWindow() {
  TEPropertyPage::SetupWindow();
  // While showing is set, the change notifications raised by filling the edits neither mark the
  // page changed nor overwrite the working times. The flag is cleared at the end.
  showing = true;
  nameEdit->SetText(clip.name);
  SetText(HWindow, kClipSource, TimeText(sourceLength, false));
  // The file may be gone: what it says then is "---".
  std::string size = kNoInfo, created = kNoInfo, modified = kNoInfo;
  // The file is opened with no access rights, only to read its size and times. Read and write
  // sharing let a file that another handle holds open still answer.
  HANDLE file = clip.path != nullptr ? CreateFile(clip.path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                  OPEN_EXISTING, 0, nullptr)
                                     : INVALID_HANDLE_VALUE;
  if (file != INVALID_HANDLE_VALUE) {
    LARGE_INTEGER bytes{};
    // The size is capped at 0xFFFFFFFF because ByteSize takes a DWORD, so any file of 4 GiB or
    // more shows as that value.
    size = GetFileSizeEx(file, &bytes) ? ByteSize(static_cast<DWORD>(std::min<LONGLONG>(bytes.QuadPart, 0xFFFFFFFF)))
                                       : "Invalid file size";
    FILETIME creation{}, access{}, write{};
    // Once the file opens, the dates start empty instead of "---" and stay empty if GetFileTime or
    // a conversion fails.
    created.clear();
    modified.clear();
    if (GetFileTime(file, &creation, &access, &write)) {
      char text[64] = {};
      if (FileTimeToText(text, creation)) created = text;
      if (FileTimeToText(text, write)) modified = text;
    }
    CloseHandle(file);
  }
  SetText(HWindow, kClipFileSize, size);
  SetText(HWindow, kClipCreated, created);
  SetText(HWindow, kClipModified, modified);
  ShowTimes();
  for (int id : {kClipInUnit, kClipOutUnit, kClipDurationUnit, kClipSourceUnit}) SetText(HWindow, id, UnitText());
  showing = false;
}

void GeneralClipDialog::ShowTimes() {
  // The in point may range from 0 up to one step before the out point, and the out point from one
  // step after the in point (capped at the source length) up to the source length. For example, in
  // millisecond mode with in 1000, out 5000 and source 8000, the ranges are 0..4999 and
  // 1001..8000.
  inEdit->SetRange(0, std::max(StepBefore(outTime), 0), false);
  outEdit->SetRange(std::min(StepAfter(inTime), sourceLength), sourceLength, false);
  inEdit->SetValue(inTime, false);
  outEdit->SetValue(outTime, false);
  SetText(HWindow, kClipDuration, TimeText(outTime - inTime, false));
}

void GeneralClipDialog::Changed() {
  // Only the name edit is routed here, and it marks the page changed only outside setup.
  if (!showing) PageChanged();
}

void GeneralClipDialog::InChanged() {
  if (showing) return;
  // Only the out edit's lower bound depends on the in point, so only that range is narrowed here.
  inTime = inEdit->GetValue(true);
  SetText(HWindow, kClipDuration, TimeText(outTime - inTime, false));
  outEdit->SetRange(std::min(StepAfter(inTime), sourceLength), sourceLength, false);
  PageChanged();
}

void GeneralClipDialog::OutChanged() {
  if (showing) return;
  // This mirrors InChanged: a new out point moves the in edit's upper bound.
  outTime = outEdit->GetValue(true);
  SetText(HWindow, kClipDuration, TimeText(outTime - inTime, false));
  inEdit->SetRange(0, std::max(StepBefore(outTime), 0), false);
  PageChanged();
}

int GeneralClipDialog::SetActive(PSHNOTIFY& notify) {
  // The Video page may have changed the rate, and with it the clip's times.
  if (clip.video != nullptr && clip.video->GetFrameRate() != frameRate) {
    inTime = clip.inTime;
    outTime = clip.outTime;
    ReadSource();
    showing = true;
    SetText(HWindow, kClipSource, TimeText(sourceLength, false));
    ShowTimes();
    showing = false;
  }
  return TEPropertyPage::SetActive(notify);
}

int GeneralClipDialog::Apply(PSHNOTIFY& notify) {
  clip.inTime = inTime;
  clip.outTime = outTime;
  // The time-line length is derived from the two points. For example, in 1000 and out 5000 give a
  // duration of 4000.
  clip.duration = outTime - inTime;
  // The text is read into a zeroed buffer and copied with snprintf, so clip.name stays terminated
  // and within kClipNameSize.
  char text[kClipNameSize] = {};
  ::GetDlgItemText(HWindow, kClipNameEdit, text, sizeof text);
  std::snprintf(clip.name, sizeof clip.name, "%s", text);
  return TEPropertyPage::Apply(notify);
}

// ---- Video ----

// clang-format off
DEFINE_RESPONSE_TABLE1(VideoClipDialog, TEPropertyPage)
  EV_BN_CLICKED(kClipUseVideo, Changed),
END_RESPONSE_TABLE;
// clang-format on

VideoClipDialog::VideoClipDialog(TPropertySheet* sheet, int* pageIndexVariable, ClipData& clip_, HWND collection_)
    : TEPropertyPage(sheet, kVideoClipDialog, pageIndexVariable),
      clip(clip_),
      collection(collection_),
      rateEdit(new TFloatEdit(this, kClipFrameRate, 0.001f, 1000.0f, 1.0f)) {}

void VideoClipDialog::SetupWindow() {
  TEPropertyPage::SetupWindow();
  VideoData* v = clip.video;
  ::CheckDlgButton(HWindow, kClipUseVideo, (clip.kind & kClipVideo) ? BST_CHECKED : BST_UNCHECKED);
  // Without a video source, only the check box is set and every other field stays blank.
  if (v == nullptr) return;
  rateEdit->SetValue(v->GetFrameRate(), true);
  // A rate can be set only on a source whose file is closed.
  ::EnableWindow(rateEdit->GetHandle(), !v->IsOpen());
  int32_t width = 0, height = 0;
  v->GetSize(&width, &height);
  SetText(HWindow, kClipWidth, FormatText("%d", width));
  SetText(HWindow, kClipHeight, FormatText("%d", height));
  // Codec details are shown only for the AVI reader's sources of kind kAviSource; every other
  // source gets the fixed text in the else branch.
  if (auto* avi = dynamic_cast<AVIVideoData*>(v); avi != nullptr && v->sourceKind == kAviSource) {
    const FOURCC code = avi->streamHeader.fccHandler;
    // A handler code of 0 means the stream is uncompressed.
    if (code == 0) {
      SetText(HWindow, kClipCodecName, GetString(ui_string::kUncompressed));
    } else if (HIC ic = ICOpen(ICTYPE_VIDEO, code, ICMODE_QUERY)) {
      ICINFO info;
      info.dwSize = sizeof info;
      ICGetInfo(ic, &info, sizeof info);
      SetText(HWindow, kClipCodecShort, Narrow(info.szName));
      SetText(HWindow, kClipCodecName, Narrow(info.szDescription));
      ICClose(ic);
    } else {
      // With no compressor found, the four bytes of the code are shown low byte first, with
      // unprintable bytes as spaces. For example, 0x44434241 shows as "ABCD".
      std::string chars;
      for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((code >> (8 * i)) & 0xFF);
        chars += c >= 0x20 && c <= 0x7E ? c : ' ';
      }
      SetText(HWindow, kClipCodecName, FormatText(GetString(ui_string::kUnknownCodec), chars.c_str()));
    }
  } else {
    SetText(HWindow, kClipCodecName, "MORVANE");
  }
  SetText(HWindow, kClipFileSize, ByteSize(v->GetDataSize()));
  ShowRate();
}

void VideoClipDialog::ShowRate() {
  VideoData* v = clip.video;
  // The length is recomputed from the frame count at the current rate, so after a rate change both
  // the data rate and the duration follow it.
  const int32_t length = FramesToMs(v->GetFrameCount(), v->GetFrameRate());
  SetText(HWindow, kClipDataRate, ByteRate(v->GetDataSize(), length));
  SetText(HWindow, kClipDuration, TimeText(length, true));
}

void VideoClipDialog::Changed() {
  PageChanged();
}

int VideoClipDialog::Apply(PSHNOTIFY& notify) {
  // The check box sets or clears the clip's video bit even when the clip has no video source.
  if (::IsDlgButtonChecked(HWindow, kClipUseVideo) == BST_CHECKED) {
    clip.kind |= kClipVideo;
  } else {
    clip.kind &= ~kClipVideo;
  }
  VideoData* v = clip.video;
  const float rate = rateEdit->GetValue();
  // Comparing in thousandths keeps float noise from the edit from setting an unchanged rate. A
  // refused rate leaves the source as it was and names its file in a message.
  if (v != nullptr && Thousandths(rate) != Thousandths(v->GetFrameRate())) {
    const float former = v->GetFrameRate();
    if (!v->SetFrameRate(rate)) {
      ShowMessage(HWindow, GetString(ui_string::kApplyVideo), MB_OK | MB_ICONEXCLAMATION,
                  GetString(ui_string::kOtherFrameRate), v->GetFileName());
    } else {
      // The collection window is found from its handle. It is told the source and its former rate
      // only when that window is a ClipCollection.
      if (auto* owner = dynamic_cast<ClipCollection*>(TWindow::GetWindowPtr(collection))) {
        owner->VideoRateChanged(v, former);
      }
      ShowRate();
    }
  }
  return TEPropertyPage::Apply(notify);
}

// ---- Audio ----

// clang-format off
DEFINE_RESPONSE_TABLE1(AudioClipDialog, TEPropertyPage)
  EV_BN_CLICKED(kClipUseAudio, Changed),
END_RESPONSE_TABLE;
// clang-format on

AudioClipDialog::AudioClipDialog(TPropertySheet* sheet, int* pageIndexVariable, ClipData& clip_)
    : TEPropertyPage(sheet, kAudioClipDialog, pageIndexVariable), clip(clip_) {}

void AudioClipDialog::SetupWindow() {
  TEPropertyPage::SetupWindow();
  ::CheckDlgButton(HWindow, kClipUseAudio, (clip.kind & kClipAudio) ? BST_CHECKED : BST_UNCHECKED);
  AudioData* a = clip.audio;
  // With no source or no format, only the check box is set.
  if (a == nullptr || a->format == nullptr) return;
  const WAVEFORMATEX& f = *a->format;
  SetText(HWindow, kClipSampleRate, FormatText("%d", static_cast<int>(f.nSamplesPerSec)));
  SetText(HWindow, kClipBits, SampleTypeName(a->GetSampleType()));
  // More than two channels are shown as a count; one channel shows as mono and two as stereo.
  if (f.nChannels > 2) {
    SetText(HWindow, kClipChannels, FormatText("%d channels", static_cast<int>(f.nChannels)));
  } else {
    SetText(HWindow, kClipChannels, GetString(f.nChannels == 1 ? ui_string::kMono : ui_string::kStereo));
  }
  // The size is the sample count times the block alignment, computed in 64 bits and capped to a
  // DWORD. For example, 44,100 samples with a 4-byte block give 176,400 bytes.
  const DWORD size = static_cast<DWORD>(std::min<uint64_t>(uint64_t{a->LengthInSamples()} * f.nBlockAlign, 0xFFFFFFFF));
  SetText(HWindow, kClipFileSize, ByteSize(size));
  SetText(HWindow, kClipDataRate, ByteRate(size, a->GetLength()));
  SetText(HWindow, kClipDuration, TimeText(a->GetLength(), true));
}

void AudioClipDialog::Changed() {
  PageChanged();
}

int AudioClipDialog::Apply(PSHNOTIFY& notify) {
  if (::IsDlgButtonChecked(HWindow, kClipUseAudio) == BST_CHECKED) {
    clip.kind |= kClipAudio;
  } else {
    clip.kind &= ~kClipAudio;
  }
  return TEPropertyPage::Apply(notify);
}

// ---- MIDI ----

MidiClipDialog::MidiClipDialog(TPropertySheet* sheet, int* pageIndexVariable, ClipData& clip_)
    : TEPropertyPage(sheet, kMidiClipDialog, pageIndexVariable), clip(clip_) {}

void MidiClipDialog::SetupWindow() {
  TEPropertyPage::SetupWindow();
  if (clip.midi != nullptr) SetText(HWindow, kClipDuration, TimeText(clip.midi->GetLength(), true));
}

// ---- The face ----

FaceControl::FaceControl(TWindow* parent, int resourceId, ClipData& clip_, int32_t frame_)
    : TControl(parent, resourceId), clip(clip_), frame(frame_) {
  // The control works on its own copy of the face pixels, so moving the bar leaves the clip
  // untouched until WriteBack.
  std::copy(clip.pixels, clip.pixels + kThumbnailBytes, pixels);
}

FaceControl::~FaceControl() {
  if (thumbnail != nullptr) thumbnail->Release();
}

const char* FaceControl::GetClassName() {
  return "FaceControl";
}

void FaceControl::GetWindowClass(WNDCLASS& wc) {
  TControl::GetWindowClass(wc);
  // With no background brush there is no erase; Paint covers the whole client area.
  wc.hbrBackground = nullptr;
}

void FaceControl::SetupWindow() {
  TControl::SetupWindow();
  // The client area is the picture's size, centred where the template put it.
  RECT window{}, client{};
  ::GetWindowRect(HWindow, &window);
  ::GetClientRect(HWindow, &client);
  // The border is the window width minus the client width, and the picture's width is added to it.
  // For example, a 140-wide window with a 136-wide client gives a border of 4, so w is 132, and
  // the x offset below is (140 - 132) / 2 = 4.
  const int w = (window.right - window.left) - client.right + kThumbnailWidth;
  const int h = (window.bottom - window.top) - client.bottom + kThumbnailHeight;
  POINT at{window.left, window.top};
  ::ScreenToClient(Parent->GetHandle(), &at);
  at.x += ((window.right - window.left) - w) / 2;
  at.y += ((window.bottom - window.top) - h) / 2;
  ::SetWindowPos(HWindow, nullptr, at.x, at.y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Fills the local pixels with the chosen frame and drops the cached bitmap, so the next paint
// builds one from the new pixels.
void FaceControl::Render() {
  outOfDate = false;
  if (clip.video != nullptr) clip.video->GetThumbnail(pixels, FramesToMs(frame, clip.video->GetFrameRate()));
  if (thumbnail != nullptr) {
    thumbnail->Release();
    thumbnail = nullptr;
  }
}

// Rendering is deferred to here or to WriteBack. Without video there is no bitmap, and a plain
// rectangle is drawn instead.
void FaceControl::Paint(TDC& dc, bool, TRect&) {
  if (outOfDate) Render();
  if (thumbnail == nullptr && clip.video != nullptr) {
    const LONG at = FramesToMs(frame, clip.video->GetFrameRate());
    thumbnail = TEVideoBitmap::Get(dc, 0, clip.video, at, at, pixels);
  }
  if (thumbnail != nullptr) {
    thumbnail->Draw(dc, 0, 0);
  } else {
    const TRect r = GetClientRect();
    dc.Rectangle(r);
  }
}

void FaceControl::SetFrame(int32_t value) {
  frame = value;
  // The frame is only marked out of date, so dragging the bar does not decode a frame for each
  // step. The window is invalidated only once it exists.
  outOfDate = true;
  if (HWindow != nullptr) Invalidate(false);
}

void FaceControl::WriteBack() {
  const float rate = clip.video != nullptr ? clip.video->GetFrameRate() : ProjectFrameRate();
  // faceTime changes only when the chosen frame differs from the frame faceTime falls in, so an
  // untouched face keeps its exact millisecond time.
  if (frame != MsToFrames(clip.faceTime, rate)) clip.faceTime = FramesToMs(frame, rate);
  if (outOfDate) Render();
  std::copy(pixels, pixels + kThumbnailBytes, clip.pixels);
  // The clip's thumbnail is released so the tile builds a new one from the copied pixels.
  clip.ReleaseThumbnail();
  if (thumbnail != nullptr) {
    thumbnail->Release();
    thumbnail = nullptr;
  }
}

// clang-format off
DEFINE_RESPONSE_TABLE1(FaceClipDialog, TEPropertyPage)
  EV_COMMAND(kClipFrameBar, BarMoved),
END_RESPONSE_TABLE;
// clang-format on

FaceClipDialog::FaceClipDialog(TPropertySheet* sheet, int* pageIndexVariable, ClipData& clip_)
    : TEPropertyPage(sheet, kFaceClipDialog, pageIndexVariable), clip(clip_) {
  const float rate = clip.video != nullptr ? clip.video->GetFrameRate() : ProjectFrameRate();
  // The count is converted to milliseconds and back at the same rate, so the bar ends where the
  // source's millisecond length ends.
  const int32_t frames =
      clip.video != nullptr ? MsToFrames(FramesToMs(clip.video->GetFrameCount(), rate), rate) : 0;
  const int32_t current = MsToFrames(clip.faceTime, rate);
  // A video without frames still gives the bar a range: 0 to 0.
  bar = new TEBar(this, kClipFrameBar, kClipFrameText, std::clamp(current, 0, std::max(frames - 1, 0)), 0,
                  std::max(frames - 1, 0));
  face = new FaceControl(this, kClipFace, clip, current);
}

void FaceClipDialog::BarMoved() {
  face->SetFrame(bar->GetValue());
  PageChanged();
}

int FaceClipDialog::Apply(PSHNOTIFY& notify) {
  // The face is written into the clip only on Apply.
  face->WriteBack();
  return TEPropertyPage::Apply(notify);
}

// ---- The sheet ----

bool ClipPropertyPages::Run(HWND parent, const char* caption, ClipData& clip, const std::vector<ClipPage>& pages,
                            const SummaryInfo& summary) {
  TWindow* owner = TWindow::GetWindowPtr(parent);
  TEPropertySheet sheet(owner, caption);
  // The summary page works on this local copy; the caller's SummaryInfo is passed as const.
  SummaryInfo shown(summary);
  int counter = 0;
  // Pages are added in list order and share one page-index counter. The Video, Audio, MIDI and
  // Face pages are skipped when the clip lacks their source; General and Summary are always added.
  for (ClipPage page : pages) {
    switch (page) {
      case ClipPage::kGeneral:
        new GeneralClipDialog(&sheet, &counter, clip);
        break;
      case ClipPage::kVideo:
        if (clip.video != nullptr) new VideoClipDialog(&sheet, &counter, clip, parent);
        break;
      case ClipPage::kAudio:
        if (clip.audio != nullptr) new AudioClipDialog(&sheet, &counter, clip);
        break;
      case ClipPage::kMidi:
        if (clip.midi != nullptr) new MidiClipDialog(&sheet, &counter, clip);
        break;
      case ClipPage::kFace:
        if (clip.video != nullptr) new FaceClipDialog(&sheet, &counter, clip);
        break;
      case ClipPage::kSummary:
        new SummaryDialog(&sheet, &counter, &shown, false);
        break;
    }
  }
  // The result is true only when the sheet closes with OK.
  return sheet.Execute() == IDOK;
}
