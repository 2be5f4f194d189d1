// A media file added to the time-line as a clip: checked against the
// project's frame rate and sound, offered to the converters, registered with
// the clip collection, then placed at a time or handed to the mouse.
#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "audio/midi_data.h"
#include "media/audio_data.h"
#include "media/audio_source_hooks.h"
#include "media/video_data.h"
#include "media/wave_convert.h"
#include "model/film.h"
#include "model/film_list.h"
#include "model/film_records.h"
#include "model/message_box.h"
#include "model/ui_string_ids.h"
#include "model/ui_strings.h"
#include "platform/codecs/vfw.h"
#include "platform/core/files.h"
#include "platform/core/paths.h"
#include "platform/core/process.h"
#include "platform/core/sync.h"
#include "resources/timeline_ids.h"
#include "timeline/commands/add_file_host.h"
#include "timeline/commands/run_converter.h"
#include "timeline/window/main_timeline_window.h"
#include "ui/file_dialogs.h"
#include "ui/te_file_dialogs.h"

namespace {

// Bits of the mask handed to host.AddToCollection with the path. AddFile sets them for parts it
// has already converted, or whose refusal it has already reported, so that the collection's tile
// does not report them again.
constexpr int32_t kSkipVideo = 1;
constexpr int32_t kSkipAudio = 2;

// The sources taken from the file; whatever is still held at the end goes
// back.
struct FileSources {
  AVIVideoData* video = nullptr;
  AudioData* audio = nullptr;
  MidiData* midi = nullptr;

  FileSources() = default;
  FileSources(const FileSources&) = delete;
  FileSources& operator=(const FileSources&) = delete;
  // Every return from AddFile passes through here, so each early exit gives back whatever sources
  // are still held. Copying is deleted so that no source can be dropped twice.
  ~FileSources() {
    Drop(video);
    Drop(audio);
    Drop(midi);
  }
  bool Any() const { return video || audio || midi; }
};

// Walks the whole film list. kind must be a single kind: a mix of flags matches no test and gives
// false.
bool ProjectHas(int32_t kind) {
  for (Film* f = FilmList.First(); f; f = f->next) {
    if ((kind == kKindVideo && f->video) || (kind == kKindAudio && f->audio) ||
        (kind == kKindMidi && f->midi))
      return true;
  }
  return false;
}

// The film found here is the model whose codec, size and frame rate AddFile shows when a new video
// does not suit the project.
Film* FirstFilmWithVideo() {
  for (Film* f = FilmList.First(); f; f = f->next) {
    if (f->video) return f;
  }
  return nullptr;
}

// One MIDI file per project.
bool MidiFits(MidiSource* midi) {
  for (Film* f = FilmList.First(); f; f = f->next) {
    if (f->midi && f->midi != midi) return false;
  }
  // With no other MIDI file in the project, the answer rests on the source alone.
  return midi->MayBeShared();
}

// The file's extension is ext, in any case.
bool HasExtension(const char* path, const char* ext) {
  // Steps back from the end to the last slash or backslash, so only the name is searched for a
  // dot. For example, "C:\a.wav\clip" has no extension and gives false.
  const char* name = path + std::strlen(path);
  while (name > path && name[-1] != '/' && name[-1] != '\\') --name;
  const char* dot = std::strrchr(name, '.');
  return dot && strcasecmp(dot, ext) == 0;
}

void CopyPath(char* path, const std::string& from) {
  // path must be a buffer of MAX_PATH chars; a longer source is cut to MAX_PATH - 1 and always
  // terminated.
  std::strncpy(path, from.c_str(), MAX_PATH - 1);
  path[MAX_PATH - 1] = '\0';
}

// "VIDEO", "AUDIO", "MIDI", "VIDEO and AUDIO" for any mix, "" for none.
const char* KindsText(int32_t kinds) {
  switch (kinds) {
    case 0:
      return "";
    case kKindVideo:
      return GetString(ui_string::kKindVideo);
    case kKindAudio:
      return GetString(ui_string::kKindAudio);
    case kKindMidi:
      return GetString(ui_string::kKindMidi);
    default:
      return GetString(ui_string::kKindVideoAndAudio);
  }
}

// The codec of a video as the user knows it: what the installed codec calls
// itself, else its four characters.
std::string CodecText(AVIVideoData* video) {
  // With no video or no format, the code counts as BI_RGB and skips the installed-codec lookup.
  const BITMAPINFOHEADER* format = video ? video->Format() : nullptr;
  const DWORD code = format ? format->biCompression : BI_RGB;
  if (code != BI_RGB) {
    if (HIC hic = ICOpen(ICTYPE_VIDEO, code, ICMODE_DECOMPRESS)) {
      ICINFO info;
      ICGetInfo(hic, &info, sizeof info);
      ICClose(hic);
      std::string text;
      // Takes up to 127 characters of the wide description, turning each non-ASCII character into
      // '?'. An empty description falls through to the four characters.
      for (int i = 0; i < 127 && info.szDescription[i] != 0; ++i) {
        const wchar_t c = info.szDescription[i];
        text.push_back(c >= 32 && c < 127 ? static_cast<char>(c) : '?');
      }
      if (!text.empty()) return text;
    }
  }
  char chars[5] = {};
  for (int i = 0; i < 4; ++i) {
    // The compression code holds four characters, lowest byte first; unprintable bytes become
    // spaces.
    const char c = static_cast<char>((code >> (8 * i)) & 0xFF);
    chars[i] = c >= ' ' && c <= '~' ? c : ' ';
  }
  return FormatText(GetString(ui_string::kUnknownCodec), chars);
}

bool IsCamcorderVideo(AVIVideoData* video) {
  const BITMAPINFOHEADER* format = video->Format();
  if (!format) return false;
  char chars[5] = {};
  // Unprintable bytes are kept here, so a zero byte ends the string early and the compare fails.
  for (int i = 0; i < 4; ++i) chars[i] = static_cast<char>((format->biCompression >> (8 * i)) & 0xFF);
  return strcasecmp(chars, "CGDI") == 0;
}

// The parts that do not suit the project, as the warning names them.
const char* UnfitText(int32_t kinds) {
  // A mix that includes MIDI with another kind gives an empty text. For example, video | MIDI
  // gives "".
  return kinds == kKindVideo || kinds == kKindAudio || kinds == kKindMidi ||
                 kinds == (kKindVideo | kKindAudio)
             ? KindsText(kinds)
             : "";
}

}  // namespace

const std::vector<TResponseTableEntry>& MainTimeLineWindow::AddMediaEntries() {
  // One empty table, built on first use and returned for every call.
  static const std::vector<TResponseTableEntry> entries;
  return entries;
}

void MainTimeLineWindow::AddSourceFileOfKind(int32_t kind) {
  // The clip dialog opens on the filter of the kind: waves, AVIs, all files.
  if (kind == kKindAudio) SetClipFilterIndex(2);
  if (kind == kKindVideo) SetClipFilterIndex(3);
  if (kind == kKindMidi) SetClipFilterIndex(4);
  // Without a window nothing is sent, though the filter index is already set. The root is checked
  // to differ from this window so the command is not sent to itself.
  HWND frame = IsWindow() ? GetAncestor(HWindow, GA_ROOT) : nullptr;
  if (frame && frame != HWindow) ::SendMessage(frame, WM_COMMAND, kCmAddSourceFile, 0);
}

void MainTimeLineWindow::AddFile(char* path, int32_t time) {
  const char* caption = GetString(ui_string::kOpenClip);
  AddFileHost& host = CurrentAddFileHost();
  // Nothing is opened while the engine plays.
  if (engine_.playing) {
    ErrorBoxPlain(HWindow, kErrPlaying, caption);
    return;
  }
  // A FIFO or a device is refused before anything waits in its open.
  HANDLE file = FileOpenProblem(path != nullptr ? path : "").empty()
                    ? CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                 nullptr)
                    : INVALID_HANDLE_VALUE;
  if (file == INVALID_HANDLE_VALUE) {
    // A file that is there but can not be read says why, not that it is missing.
    if (GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES) {
      ErrorBox(HWindow, kErrFileMissing, caption, path);
    } else {
      FileErrorBox(HWindow, kErrOpen, caption, path);
    }
    return;
  }
  // Only the size is wanted, so the handle is closed at once. A failed size read and a zero-byte
  // file both end here as empty.
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  CloseHandle(file);
  if (low == INVALID_FILE_SIZE || (low == 0 && high == 0)) {
    ErrorBox(HWindow, kErrFileEmpty, caption, path);
    return;
  }

  FileSources s;
  std::string soundRefused;  // why the sound of an AVI was not taken
  const bool wave = HasExtension(path, ".WAV");
  // The project takes this source's rate and sample type only while it has no audio yet. For
  // example, a 6-channel 48000 Hz source sets 48000 Hz, 2 channels.
  auto takeSoundFormat = [&] {
    if (s.audio->format && !ProjectHas(kKindAudio)) {
      // A wider source plays as stereo: the project takes two channels of it.
      host.SetAudioFormat(static_cast<int32_t>(s.audio->format->nSamplesPerSec),
                          std::min<int32_t>(s.audio->format->nChannels, 2), s.audio->GetSampleType());
    }
  };
  if (wave) {
    s.audio = AudioData::OpenShared(path);
    if (!s.audio) {
      ErrorBoxWithReason(HWindow, kErrInvalidFormat, caption, path, AudioData::LastRefusal());
      return;
    }
    // A wave that already suits the project leaves its format unchanged.
    if (!s.audio->IsDirectFormat()) takeSoundFormat();
  } else if (HasExtension(path, ".MID")) {
    s.midi = MidiData::Get(path);
    if (!s.midi) {
      ErrorBox(HWindow, kErrInvalidFormat, caption, path);
      return;
    }
  } else {
    s.audio = AudioData::OpenShared(path);
    soundRefused = s.audio ? "" : AudioData::LastRefusal();
    // A non-wave file is opened for both sound and picture; a failed sound keeps its reason for
    // the messages below.
    s.video = AVIVideoData::OpenShared(HWindow, kVideoKindAvi, path, 0);
    // The picture is kept; the user hears why there is no sound.
    if (s.video && !soundRefused.empty())
      ShowMessageText(HWindow, caption, MB_OK | MB_ICONEXCLAMATION, SoundNotReadText(path, soundRefused));
  }

  // The collection's tile is not told again why the sound is not read.
  int32_t skip = soundRefused.empty() ? 0 : kSkipAudio;
  const std::string folder = host.ConverterFolder();
  if (s.video && IsCamcorderVideo(s.video) &&
      ShowMessage(HWindow, caption, MB_OKCANCEL | MB_ICONEXCLAMATION, GetString(ui_string::kCamcorderVideo),
                  path) == IDOK) {
    Drop(s.video);
    FileData& target = MediaFileData(kAviFiles);
    if (!AskSaveFile(target, HWindow, GetString(ui_string::kTargetAviForConversion))) return;
    // Converting a file into itself would destroy it while it is read.
    if (PathsEqual(target.FileName, path) || !Film::RemoveClipEverywhere(target.FileName, HWindow)) return;
    char handle[24];
    // The window handle goes to the converter as uppercase hex.
    std::snprintf(handle, sizeof handle, "%" PRIXPTR, reinterpret_cast<uintptr_t>(HWindow));
    const std::string command = ConverterProgram(folder, "QOVTOOL2.EXE") + " " + handle + " " +
                                QuoteArgument(path) + " " + QuoteArgument(target.FileName);
    if (!RunConverter(HWindow, command, target.Directory, true)) return;
    s.video = AVIVideoData::OpenShared(HWindow, kVideoKindAvi, target.FileName, 0);
    // Without sound, path now names the converted file, so the clip and the collection use it.
    // With sound, path stays the original and the collection is told to skip the video.
    if (!s.audio) {
      CopyPath(path, target.FileName);
    } else {
      skip |= kSkipVideo;
    }
  }

  bool declinedVideo = false;
  if (s.video && !s.video->IsDirectPlayable()) {
    // With video already in the project, the user sees the model's codec, size and rate. Either
    // way this video is dropped, and OK runs the other converter on the file and ends the command.
    if (Film* model = FirstFilmWithVideo()) {
      auto* known = dynamic_cast<AVIVideoData*>(model->video);
      int32_t width = 0, height = 0;
      if (known) known->GetSize(&width, &height);
      const int answer = ShowMessage(HWindow, caption, MB_OKCANCEL | MB_ICONEXCLAMATION,
                                     GetString(ui_string::kVideoParametersDiffer), path, CodecText(known),
                                     width, height, static_cast<double>(model->video->GetFrameRate()));
      Drop(s.video);
      if (answer == IDOK) {
        RunConverter(HWindow, ConverterProgram(folder, "QOVTOOL1.EXE") + " " + QuoteArgument(path), nullptr,
                     false);
        return;
      }
      declinedVideo = true;
    } else {
      // The first video in a project sets its frame rate.
      host.SetFrameRate(s.video->GetFrameRate());
    }
    // A video that still does not play directly, with no sound beside it, ends the command.
    if (s.video && !s.video->IsDirectPlayable() && !s.audio) return;
  }

  if (!s.Any()) {
    // The user turned the picture down; the file has nothing else.
    if (!declinedVideo) ErrorBoxWithReason(HWindow, kErrInvalidFormat, caption, path, soundRefused);
    return;
  }
  // Non-wave sound sets the project format only here, so the returns above leave the project
  // untouched.
  if (!wave && s.audio && !s.audio->IsDirectFormat()) takeSoundFormat();

  if (s.audio && !s.audio->IsDirectFormat()) {
    const WORD tag = s.audio->GetFormatTag();
    // Only PCM and float count as uncompressed. The target is the hooks' output rate, the source's
    // channels (2 when unknown), and 8 or 16 bits from the export type.
    const bool compressed = tag != WAVE_FORMAT_PCM && tag != WAVE_FORMAT_IEEE_FLOAT;
    const DWORD rate = CurrentAudioSourceHooks().OutputFormat().nSamplesPerSec;
    int32_t channels = s.audio->format ? s.audio->format->nChannels : 2;
    int32_t bits = ExportAudioType() == 1 ? 8 : 16;
    const int answer = host.AskConvert(HWindow, path, compressed, static_cast<int32_t>(rate), channels, bits);
    // No on uncompressed sound drops it. A file with nothing else goes to the collection as it is.
    // No on compressed sound, or any other answer, ends the command at the final else.
    if (answer == kConvertNo && !compressed) {
      Drop(s.audio);
      host.ShowCollection();
      if (!s.video && !s.midi) {
        host.AddToCollection(path, 0);
        return;
      }
    } else if (answer == kConvertYes) {
      skip |= kSkipAudio;
      FileData& target = MediaFileData(kWaveFiles);
      // The save dialog opens on the source's name and folder.
      std::strncpy(target.FileName, path, MAX_PATH - 1);
      target.FileName[MAX_PATH - 1] = '\0';
      target.SetDirectory(path);
      if (!AskSaveFile(target, HWindow, GetString(ui_string::kTargetForConversion))) return;
      if (PathsEqual(target.FileName, path) || !Film::RemoveClipEverywhere(target.FileName, HWindow)) return;
      const std::string converted = target.FileName;
      const int result = ConvertWaveToPcm(HWindow, s.audio, converted.c_str(), rate,
                                          static_cast<WORD>(channels), static_cast<WORD>(bits));
      Drop(s.audio);
      if (result != kErrOk) {
        ErrorBoxPlain(HWindow, result, GetString(ui_string::kConvertAudio));
      } else if (wave) {
        // Only a wave is replaced by its converted file and reopened. Its skip bit is cleared
        // because the collection then receives the converted file. A converted non-wave sound is
        // written but not added to the clip.
        CopyPath(path, converted);
        s.audio = AudioData::OpenShared(path);
        skip &= ~kSkipAudio;
      }
      // A reopened sound that still does not suit is dropped.
      if (s.audio && !s.audio->IsDirectFormat()) Drop(s.audio);
      if (!s.Any()) return;
    } else {
      return;
    }
  }

  // Collects every part that does not suit, drops it, and names the parts in one warning.
  int32_t unfit = 0;
  if (s.video && !s.video->IsDirectPlayable()) {
    unfit |= kKindVideo;
    Drop(s.video);
  }
  if (s.audio && !s.audio->IsDirectFormat()) {
    unfit |= kKindAudio;
    Drop(s.audio);
  }
  if (s.midi && !MidiFits(s.midi)) {
    unfit |= kKindMidi;
    Drop(s.midi);
  }
  if (unfit) {
    ShowMessage(HWindow, caption, MB_OK | MB_ICONEXCLAMATION, GetString(ui_string::kInappropriateParameters),
                path, UnfitText(unfit));
    host.ShowCollection();
  }

  // A new clip replaces the one the mouse may still carry.
  ReleaseHeldClip();
  std::unique_ptr<ClipItem> made(host.MakeClip(path, s.video, s.audio, s.midi));
  if (!made) return;
  // A clip with no parts places nothing.
  const int32_t parts = made->GetKinds();
  if (!parts) return;

  // Parts whose tracks are hidden do not count. If no part is shown, the user may show the tracks
  // or end the command.
  const int32_t shown = ((parts & kKindVideo) && engine_.showVideo ? kKindVideo : 0) |
                        ((parts & kKindAudio) && engine_.showAudio ? kKindAudio : 0) |
                        ((parts & kKindMidi) && engine_.showMidi ? kKindMidi : 0);
  if (!shown) {
    if (ShowMessage(HWindow, caption, MB_YESNO | MB_ICONQUESTION, GetString(ui_string::kShowTracksForClip),
                    KindsText(parts)) != IDYES) {
      return;
    }
    if (parts & kKindVideo) SendMessage(WM_COMMAND, kCmShowVideoTracks);
    if (parts & kKindAudio) SendMessage(WM_COMMAND, kCmShowAudioTracks);
    if (parts & kKindMidi) ShowMidiLine();
  }

  // The collection receives the file only when its frame exists.
  if (host.CollectionFrameExists()) host.AddToCollection(path, skip);

  const ClipItem& clip = *made;
  const int32_t end =
      static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(time) + clip.GetLength(), INT32_MAX));
  int32_t row = -1, line = -1;
  // A negative time hands the clip to the mouse instead.
  bool place = time >= 0;
  if (place) {
    auto freeOn = [&](int32_t kind, int32_t l) { return !Film::AnyOverlapping(time, end, kind, l); };
    if (parts & kKindVideo) {
      // Video tries row 0, then row 1.
      row = freeOn(kKindVideo, 0) ? 0 : freeOn(kKindVideo, 1) ? 1 : -1;
      place = row >= 0;
    }
    // MIDI is placed only into a project without MIDI, whatever the times.
    if (place && (parts & kKindMidi)) place = !ProjectHas(kKindMidi);
    if (place && (parts & kKindAudio)) {
      // The lines in view first, downwards, then those above them upwards.
      const int32_t first = engine_.audioPanel.firstShown;
      // For example, with firstShown 3 and 6 lines, the order is 3, 4, 5, 2, 1, 0.
      for (int32_t l = first; line < 0 && l < engine_.audioLineCount; ++l)
        if (freeOn(kKindAudio, l)) line = l;
      for (int32_t l = first - 1; line < 0 && l >= 0; --l)
        if (freeOn(kKindAudio, l)) line = l;
      place = line >= 0;
    }
  }
  // A clip with no free line at that time is carried by the mouse.
  if (!place) {
    HoldClip(made.release());
    return;
  }
  Film* film = new (std::nothrow) Film(clip, time, parts, line, row);
  if (!film) {
    ErrorBox(HWindow, kErrNoMemory, GetString(ui_string::kInsertClip), static_cast<int32_t>(sizeof(Film)));
    return;
  }
  // No ripple is needed, since every chosen line was free over the clip's time.
  PlaceDroppedFilm(film, end, false);
}

// Takes ownership of clip, freeing any clip held before. Without a window, the clip is only
// stored.
void MainTimeLineWindow::HoldClip(ClipItem* clip) {
  heldClip_.reset(clip);
  if (!IsWindow()) return;
  SetFocus();
  SetCapture(HWindow);
  // The class cursor is changed as well as the current one, so the drag shape stays while the
  // pointer moves.
  buttonPressed_ = false;
  HCURSOR drag = Cursor(kCursorMoveClips);
  SetClassLongPtr(HWindow, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(drag));
  ::SetCursor(drag);
  POINT p{};
  GetCursorPos(&p);
  int32_t time = 0;
  // Shows drop feedback at the pointer's current place at once; the time found is not used.
  HitTestLines(p.x, p.y, heldClip_.get(), time);
}

void MainTimeLineWindow::ReleaseHeldClip() {
  // Does nothing when no clip is held.
  if (!heldClip_) return;
  heldClip_.reset();
  buttonPressed_ = false;
  if (!IsWindow()) return;
  // Capture is released only when this window holds it.
  if (GetCapture() == HWindow) ReleaseCapture();
  HCURSOR normal = Cursor(0);
  SetClassLongPtr(HWindow, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(normal));
  ::SetCursor(normal);
}
