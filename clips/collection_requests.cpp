// The converters of the collection's Tools menu, the files other windows and
// other instances of the program hand to the collection, and what the
// collection does when a video source takes another frame rate or an edit
// decision list brings sources.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "clips/clip_collection.h"
#include "clips/collection_shell.h"
#include "media/audio_data.h"
#include "media/wave_convert.h"
#include "model/film.h"
#include "model/film_list.h"
#include "model/message_box.h"
#include "model/time_code.h"
#include "model/ui_string_ids.h"
#include "model/ui_strings.h"
#include "model/undo_history.h"
#include "platform/classlib/command_enabler.h"
#include "platform/core/paths.h"
#include "platform/core/process.h"
#include "resources/collection_ids.h"
#include "timeline/commands/add_file_host.h"
#include "timeline/commands/run_converter.h"
#include "timeline/window/main_timeline_window.h"
#include "ui/file_dialogs.h"

namespace {

// The clip record's filter of each converter's files.
constexpr int kWaveFilter = 2;
constexpr int kAviFilter = 3;

// AddExternalFile uses this, and ProjectHasAudio below, to set the project's parameters only when
// no item has that kind of source yet.
bool ProjectHasVideo() {
  for (const Film* f = FilmList.First(); f != nullptr; f = f->next)
    if (f->video != nullptr) return true;
  return false;
}

bool ProjectHasAudio() {
  for (const Film* f = FilmList.First(); f != nullptr; f = f->next)
    if (f->audio != nullptr) return true;
  return false;
}

void Redraw(ClipWindow* tile) {
  // A tile without a window is skipped. RDW_FRAME includes the frame in the redraw.
  if (tile->GetHandle() != nullptr)
    RedrawWindow(tile->GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_NOERASE | RDW_FRAME);
}

}  // namespace

// The converters are always enabled. The two messages carry file names from other windows and from
// other instances of the program.
const std::vector<TResponseTableEntry>& ClipCollection::RequestEntries() {
  using TMyClass = ClipCollection;
  static const std::vector<TResponseTableEntry> entries = {
      EV_COMMAND(kCmConvertWave, CmConvertWave),
      EV_COMMAND(kCmConvertAvi, CmConvertAvi),
      EV_COMMAND(kCmConvertCamcorderAvi, CmConvertCamcorderAvi),
      EV_COMMAND_ENABLE(kCmConvertWave, CeAlways),
      EV_COMMAND_ENABLE(kCmConvertAvi, CeAlways),
      EV_COMMAND_ENABLE(kCmConvertCamcorderAvi, CeAlways),
      EV_MESSAGE(kCollectionAddFileMessage, EvAddFile),
      EV_MESSAGE(kCollectionRequestMessage, EvRequest),
  };
  return entries;
}

void ClipCollection::CmConvertWave() {
  // One FileData serves both dialogs, so the save dialog opens where the source was. The source
  // name is copied before AskSaveFile overwrites FileName.
  FileData& wave = MediaFileData(kWaveFiles);
  if (!AskOpenFile(wave, HWindow, GetString(ui_string::kSourceWaveFile))) return;
  const std::string source = wave.FileName;
  SetFileDialogsDirectory(source.c_str(), kWaveFilter);
  const char* caption = GetString(ui_string::kConvertAudio);
  // The shared reference is released at the end on every path after a successful open.
  AudioData* audio = AudioData::OpenShared(source.c_str());
  if (audio == nullptr) {
    ErrorBox(HWindow, kErrOpen, caption, source);
    return;
  }
  if (AskSaveFile(wave, HWindow, GetString(ui_string::kTargetWaveForConversion))) {
    const std::string target = wave.FileName;
    // A file converted into itself would be overwritten while it is read.
    if (!PathsEqual(target, source) && Film::RemoveClipEverywhere(target.c_str(), HWindow)) {
      SetFileDialogsDirectory(target.c_str(), kWaveFilter);
      // A nonzero result is the error code shown for the target.
      if (const int error = ConvertWaveToChosenFormat(HWindow, audio, target.c_str()))
        ErrorBox(HWindow, error, caption, target);
    }
  }
  audio->Release();
}

void ClipCollection::CmConvertAvi() {
  std::string command = ConverterProgram(CurrentAddFileHost().ConverterFolder(), "QOVTOOL1.EXE");
  const ClipData* clip = SelectedClip();
  // The selected clip is passed on only when its extension is .avi in any letter case; otherwise
  // the converter starts without a file.
  if (clip != nullptr && clip->path != nullptr && EqualNoCase(PathExtension(clip->path), ".avi"))
    command += " " + QuoteArgument(clip->path);
  RunConverter(HWindow, command, MediaFileData(kAviFiles).Directory, false);
}

void ClipCollection::CmConvertCamcorderAvi() {
  FileData& avi = MediaFileData(kAviFiles);
  if (!AskOpenFile(avi, HWindow, GetString(ui_string::kSourceAviFile))) return;
  // Copied before AskSaveFile overwrites avi.FileName. A target equal to the source, or a false
  // result from RemoveClipEverywhere, stops here.
  const std::string source = avi.FileName;
  SetFileDialogsDirectory(source.c_str(), kAviFilter);
  if (!AskSaveFile(avi, HWindow, GetString(ui_string::kTargetAviForConversion))) return;
  const std::string target = avi.FileName;
  if (PathsEqual(target, source) || !Film::RemoveClipEverywhere(target.c_str(), HWindow)) return;
  SetFileDialogsDirectory(target.c_str(), kAviFilter);
  // The converter reports to the collection's window.
  char handle[24];
  // The window handle is written in hex. 24 bytes hold the 16 digits of a 64-bit pointer and the
  // terminator.
  std::snprintf(handle, sizeof handle, "%" PRIXPTR, reinterpret_cast<uintptr_t>(HWindow));
  const std::string command = ConverterProgram(CurrentAddFileHost().ConverterFolder(), "QOVTOOL2.EXE") + " " +
                              handle + " " + QuoteArgument(source) + " " + QuoteArgument(target);
  RunConverter(HWindow, command, avi.Directory, true);
}

LRESULT ClipCollection::EvAddFile(WPARAM, LPARAM path) {
  const char* name = reinterpret_cast<const char*>(path);
  // A longer name would have to be cut and name another file.
  if (name == nullptr || std::strlen(name) >= MAX_PATH) return 0;
  char copy[MAX_PATH];
  std::snprintf(copy, sizeof copy, "%s", name);
  return AddFile(copy, -1, 0) ? 1 : 0;
}

LRESULT ClipCollection::EvRequest(WPARAM code, LPARAM argument) {
  // Every code other than add-file is ignored and returns 0.
  if (code != kCollectionRequestAddFile) return 0;
  char* name = reinterpret_cast<char*>(argument);
  // The project frame checks the open files first: the other instance may
  // have changed the file.
  if (timeLine_ != nullptr && timeLine_->GetHandle() != nullptr) {
    // SendMessage does not return until the frame has handled the request, so the files are
    // checked before the name is added.
    if (HWND frame = GetAncestor(timeLine_->GetHandle(), GA_ROOT))
      ::SendMessage(frame, kFrameRequestMessage, kFrameRequestCheckFiles, 1);
  }
  if (name != nullptr) {
    // The last byte of the request buffer is set to zero, so a name without a terminator still
    // ends inside the buffer. The buffer is freed right after use.
    name[kRequestNameSize - 1] = '\0';
    AddExternalFile(name);
    FreeRequestName(name);
  }
  return 0;
}

void ClipCollection::VideoRateChanged(VideoData* source, float formerRate) {
  if (source == nullptr) return;
  const float rate = source->GetFrameRate();
  // Each time keeps its frame.
  auto rescale = [&](int32_t ms) { return FramesToMs(MsToFrames(ms, formerRate), rate); };
  for (ClipWindow* tile : tiles_) {
    ClipData& clip = tile->clip;
    if (clip.video != source) continue;
    clip.faceTime = rescale(clip.faceTime);
    clip.inTime = rescale(clip.inTime);
    clip.outTime = rescale(clip.outTime);
    // The source length is recomputed from the frame count, and the duration from the new in and
    // out times, so it stays out minus in.
    clip.sourceLength = FramesToMs(source->GetFrameCount(), rate);
    clip.duration = clip.outTime - clip.inTime;
    Redraw(tile);
  }
  // Clipboard items showing this source are removed. next is saved before each delete, because it
  // cannot be read from a deleted item.
  for (Film* f = ClipClipboard.First(); f != nullptr;) {
    Film* following = f->next;
    if (f->video == source) {
      Film::Unlink(f, ClipClipboard);
      delete f;
    }
    f = following;
  }
  // The undo history drops its entries for this source as well.
  UndoScript::DropSource(false, source, nullptr, nullptr);
}

bool ClipCollection::AddClipFromSources(const char* name, AudioSource* audioSource,
                                        VideoSource* videoSource) {
  if (name == nullptr || name[0] == '\0') return false;
  // Only the program's own sources make tiles.
  AudioData* audio = dynamic_cast<AudioData*>(audioSource);
  VideoData* video = dynamic_cast<VideoData*>(videoSource);
  // A source of another type makes dynamic_cast return null. With neither part left, no tile is
  // made.
  if (audio == nullptr && video == nullptr) return false;
  auto* tile = new ClipWindow(viewMode_, video, nullptr, audio, true);
  // A tile whose clip kind is 0 holds nothing usable and is deleted.
  if (tile->clip.kind == 0) {
    delete tile;
    return false;
  }
  SetModified(true);
  // Inserting at -1 puts the tile at the end, so the old count is the new tile's index.
  selection_ = TileCount();
  InsertClip(tile, -1);
  return true;
}

void ClipCollection::AddExternalFile(const char* name) {
  if (name == nullptr || name[0] == '\0') return;
  // The name is looked up among sources already open. When none has it, the file is added as a new
  // one; otherwise a clip is built from those sources and pasted.
  VideoData* video = AVIVideoData::FindByName(name);
  AudioData* audio = AudioData::FindByName(name);
  MidiData* midi = MidiData::Find(name);
  const int before = TileCount();
  if (video == nullptr && audio == nullptr && midi == nullptr) {
    AddFile(name, -1, 0);
  } else {
    // The sources are in use already: the clip is pasted, so that the user
    // is asked before the same clip comes twice.
    ClipData clip(video, midi, audio, false);
    Film* film = new (std::nothrow) Film(clip, 0, kKindVideo | kKindAudio | kKindMidi, 0, 0);
    // When the allocation fails, the function returns without adding anything.
    if (film == nullptr) return;
    int answer = 0;
    PasteClip(film, &answer);
    delete film;
  }
  // A clip is taken as added only when the tile count grew, and the selected clip is taken to be
  // that new tile.
  const ClipData* added = TileCount() > before ? SelectedClip() : nullptr;
  if (added == nullptr) return;
  CollectionShell& shell = CurrentCollectionShell();
  // The project takes its frame rate, or its audio format, from the new clip only when no item has
  // that kind of source yet and the clip's source does not play directly.
  if (!ProjectHasVideo() && added->video != nullptr && !added->video->IsDirectPlayable())
    shell.SetFrameRateFromVideo(added->video);
  if (!ProjectHasAudio() && added->audio != nullptr && !added->audio->IsDirectFormat() &&
      added->audio->format != nullptr)
    // A wider source plays as stereo: the project takes two channels of it.
    shell.SetAudioFormat(static_cast<int>(added->audio->format->nSamplesPerSec),
                         std::min<int>(added->audio->format->nChannels, 2), added->audio->GetSampleType());
}
