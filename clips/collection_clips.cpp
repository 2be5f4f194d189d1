// Tiles made and taken away: a media file added as a clip, a time-line
// clip pasted, a clip deleted or read again, every clip removed, and the
// tiles of one source redrawn.
#include <cstdio>
#include <cstring>
#include <string>

#include "clips/clip_collection.h"
#include "media/progress_hooks.h"
#include "media/wave_convert.h"
#include "model/film.h"
#include "model/film_records.h"
#include "model/message_box.h"
#include "model/ui_string_ids.h"
#include "model/ui_strings.h"
#include "platform/core/files.h"
#include "platform/core/handle.h"
#include "platform/core/paths.h"
#include "timeline/window/main_timeline_window.h"
#include "ui/file_dialogs.h"
#include "ui/file_questions.h"
#include "ui/scroll_window.h"

namespace {

// Whether the file can be read and holds something: 0, 3 or 4.
int CheckFile(const char* path) {
  // The file is opened with no access rights, only to test it. Any failure to open counts as a
  // missing file, and a size that cannot be read or is zero counts as an empty file.
  HANDLE file = CreateFile(path, 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kErrFileMissing;
  LARGE_INTEGER size{};
  const bool sized = GetFileSizeEx(file, &size) != 0;
  CloseHandle(file);
  return sized && size.QuadPart > 0 ? kErrOk : kErrFileEmpty;
}

// Only PCM and IEEE float sound plays as it is; every other format tag leads to the offer to
// convert.
bool PlaysDirectly(AudioData* audio) {
  const WORD tag = audio->GetFormatTag();
  return tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_IEEE_FLOAT;
}

void Redraw(ClipWindow* tile) {
  // Tiles without a window are skipped. The frame is redrawn too, without an erase.
  if (tile->GetHandle() != nullptr)
    RedrawWindow(tile->GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_NOERASE | RDW_FRAME);
}

}  // namespace

void ClipCollection::PlaceNewTile(ClipWindow* tile, int position) {
  // The count is taken before the insertion for the layout hint. Without auto sort, Layout gets
  // true when the new tile lies in the first half: with 10 tiles, position 3 < 5 gives true.
  const int before = TileCount();
  SetModified(true);
  selection_ = position;
  InsertClip(tile, position);
  if (autoSort_)
    SortByType();
  else
    Layout(position < before / 2);
}

bool ClipCollection::AddFile(const char* path, int insertAfter, int skipMask) {
  if (path == nullptr || path[0] == '\0') return false;
  // The tiles are searched from the end. At the first tile with the same path, No selects that
  // tile and reports success, while Yes goes on to add a second tile of the same file.
  for (int i = TileCount() - 1; i >= 0; --i) {
    const ClipData& clip = tiles_[static_cast<size_t>(i)]->clip;
    if (clip.path == nullptr || !PathsEqual(clip.path, path)) continue;
    if (ShowMessage(HWindow, GetString(ui_string::kAddClipCaption), MB_YESNO | MB_ICONQUESTION,
                    GetString(ui_string::kClipAlreadyOpened), path) != IDYES) {
      SetSelection(i);
      return true;
    }
    break;
  }
  // A missing or empty file is reported and nothing is added.
  if (const int error = CheckFile(path)) {
    ErrorBox(HWindow, error, GetString(ui_string::kOpenClipFile), path);
    return false;
  }

  WaitCursor wait;
  // The path may be a tile's own, which a conversion below could release.
  char name[MAX_PATH];
  std::snprintf(name, sizeof name, "%s", path);
  const std::string extension = PathExtension(name);
  VideoData* video = nullptr;
  AudioData* audio = nullptr;
  MidiData* midi = nullptr;
  bool audioOnly = false;
  std::string soundRefused;  // why the sound was not taken, when its reader says
  // The extension, compared without case, picks the readers: .mid gives MIDI only, .wav gives
  // sound only, and any other file gives video through the AVI reader plus the file's own sound,
  // except for .mrv. Bits set in skipMask leave that part out.
  if (EqualNoCase(extension, ".mid")) {
    if (!(skipMask & kClipMidi)) midi = MidiData::Get(name);
  } else if (EqualNoCase(extension, ".wav")) {
    audioOnly = true;
    if (!(skipMask & kClipAudio)) audio = AudioData::OpenShared(name);
    if (audio == nullptr) soundRefused = AudioData::LastRefusal();
  } else {
    if (!(skipMask & kClipVideo)) video = AVIVideoData::OpenShared(HWindow, kVideoKindAvi, name, 0.0f);
    if (!EqualNoCase(extension, ".mrv") && !(skipMask & kClipAudio)) {
      audio = AudioData::OpenShared(name);
      if (audio == nullptr) soundRefused = AudioData::LastRefusal();
    }
    // The picture is kept; the user hears why there is no sound.
    if (video != nullptr && !soundRefused.empty())
      ShowMessageText(HWindow, GetString(ui_string::kOpenClipFormat), MB_OK | MB_ICONEXCLAMATION,
                      SoundNotReadText(name, soundRefused));
  }

  // A sound that cannot play directly may be converted to a PCM file that the user chooses. The
  // target is first removed from every film. Only a sound file takes the converted file as its
  // source; for other files the sound is dropped after conversion.
  if (audio != nullptr && !PlaysDirectly(audio)) {
    if (ShowMessage(HWindow, GetString(ui_string::kAddClipCaption), MB_OKCANCEL | MB_ICONQUESTION,
                    GetString(ui_string::kDecompressAudio), name) == IDOK) {
      FileData& wave = MediaFileData(kWaveFiles);
      wave.SetDirectory(name);
      std::snprintf(wave.FileName, sizeof wave.FileName, "%s", name);
      if (AskSaveFile(wave, HWindow, GetString(ui_string::kTargetForConversion)) &&
          Film::RemoveClipEverywhere(wave.FileName, HWindow)) {
        char target[MAX_PATH];
        std::snprintf(target, sizeof target, "%s", wave.FileName);
        const int error = ConvertWaveToChosenPcm(HWindow, audio, target);
        audio->Release();
        audio = nullptr;
        if (error == kErrOk) {
          if (audioOnly) {
            // name becomes the converted file, so the tile and any later message use it.
            std::snprintf(name, sizeof name, "%s", target);
            audio = AudioData::OpenShared(name);
          }
        } else {
          ErrorBox(HWindow, error, GetString(ui_string::kConvertAudio), target);
        }
      }
    }
    // A sound still not playable directly (offer declined, dialog cancelled or conversion failed)
    // is released.
    if (audio != nullptr && !PlaysDirectly(audio)) {
      audio->Release();
      audio = nullptr;
    }
    // Nothing of a sound file is left; the user has heard why.
    if (audioOnly && audio == nullptr) return false;
  }

  // With render set, the clip draws its face from the video at time 0.
  ClipWindow* tile = new ClipWindow(viewMode_, video, midi, audio, true);
  // The tile's clip holds its own references now.
  if (video != nullptr) video->Release();
  if (audio != nullptr) audio->Release();
  if (midi != nullptr) midi->Release();
  // A kind of 0 means the clip took no part, so the tile is deleted and the error gives the
  // sound's refusal reason when one was recorded.
  if (tile->clip.kind == 0) {
    delete tile;
    ErrorBoxWithReason(HWindow, kErrInvalidFormat, GetString(ui_string::kOpenClipFormat), name, soundRefused);
    return false;
  }
  const int n = TileCount();
  // An insertAfter out of range appends the tile. For example, with 5 tiles, 2 places the new tile
  // at 3, while -1 or 7 places it at 5.
  PlaceNewTile(tile, insertAfter < 0 || insertAfter >= n ? n : insertAfter + 1);
  return true;
}

bool ClipCollection::AskAndAddFile(int insertAfter) {
  // Nothing is added while the time-line engine is playing.
  if (timeLine_ != nullptr && timeLine_->Engine().playing) return false;
  if (!AskOpenClip(HWindow, HWindow)) return false;
  char path[MAX_PATH];
  std::snprintf(path, sizeof path, "%s", MediaFileData(kClipFiles).FileName);
  return AddFile(path, insertAfter, 0);
}

bool ClipCollection::PasteClip(Film* film, int* answer) {
  if (film == nullptr) return false;
  // Only the program's own sources make tiles.
  VideoData* video = dynamic_cast<VideoData*>(film->video);
  AudioData* audio = dynamic_cast<AudioData*>(film->audio);
  MidiData* midi = dynamic_cast<MidiData*>(film->midi);
  // The other part of the same file, when it is open.
  if (video != nullptr && audio == nullptr) audio = AudioData::FindByName(video->GetFileName());
  if (audio != nullptr && video == nullptr) video = AVIVideoData::FindByName(audio->GetFileName());

  // A tile is a duplicate when it has the same three sources and the same in and out points. A
  // null or zero answer asks the user; a positive one adds without asking and a negative one
  // declines. Declining selects the existing tile and returns false.
  for (int i = TileCount() - 1; i >= 0; --i) {
    const ClipData& clip = tiles_[static_cast<size_t>(i)]->clip;
    if (clip.video != video || clip.audio != audio || clip.midi != midi || clip.inTime != film->in ||
        clip.outTime != film->out)
      continue;
    bool add;
    if (answer == nullptr || *answer == 0)
      add = AskAddClip(HWindow, clip.path != nullptr ? clip.path : clip.name, answer) == 1;
    else
      add = *answer > 0;
    if (!add) {
      SetSelection(i);
      return false;
    }
    break;
  }

  WaitCursor wait;
  // The face is not rendered at time 0 here; it is drawn below at the film's in point.
  ClipWindow* tile = new ClipWindow(viewMode_, video, midi, audio, false);
  ClipData& clip = tile->clip;
  if (clip.kind == 0) {
    delete tile;
    return false;
  }
  clip.inTime = film->in;
  clip.outTime = film->out;
  clip.duration = film->out - film->in;
  // The film's name is copied, cut to fit kClipNameSize.
  std::snprintf(clip.name, sizeof clip.name, "%s", film->name);
  clip.faceTime = clip.inTime;
  if (clip.video != nullptr) clip.video->GetThumbnail(clip.pixels, clip.faceTime);
  // The new tile goes right after the selected tile, or first when nothing is selected.
  PlaceNewTile(tile, selection_ < 0 ? 0 : selection_ + 1);
  return true;
}

bool ClipCollection::DeleteClip(int index, bool ask) {
  ClipWindow* tile = Tile(index);
  if (tile == nullptr) return false;
  if (ask && ShowMessage(HWindow, GetString(ui_string::kDeleteClip), MB_YESNO | MB_ICONQUESTION,
                         GetString(ui_string::kDeleteClipQuestion), tile->clip.name) != IDYES)
    return false;
  // DetachClip takes the tile out of the list, and the tile is then destroyed.
  delete DetachClip(index);
  SetModified(true);
  // The tile that followed takes its place.
  selection_ = index;
  Layout(false);
  return true;
}

bool ClipCollection::RefreshClip(int index) {
  ClipWindow* tile = Tile(index);
  if (tile == nullptr) return false;
  // The collection is marked modified and laid out again even when Revalidate fails; the result is
  // only passed back.
  const bool valid = tile->clip.Revalidate();
  SetModified(true);
  Layout(false);
  return valid;
}

bool ClipCollection::DeleteAll(bool ask) {
  // The caret is hidden while tiles are removed and shown again on every path. The result is false
  // only when the user declines.
  HideCaretIfShown();
  bool done = true;
  if (!tiles_.empty()) {
    if (ask && ShowMessage(HWindow, GetString(ui_string::kClearClipCollection), MB_YESNO | MB_ICONQUESTION,
                           GetString(ui_string::kRemoveAllClips)) != IDYES) {
      done = false;
    } else {
      while (!tiles_.empty()) delete DetachClip(TileCount() - 1);
      SetModified(true);
      selection_ = -1;
      Layout(false);
    }
  }
  ShowCaretIfShown();
  return done;
}

void ClipCollection::RedrawClipsOfVideo(VideoData* source) {
  // Only tiles that hold this source and still include that part in their kind are redrawn; a null
  // source redraws none.
  for (ClipWindow* tile : tiles_)
    if (source != nullptr && tile->clip.video == source && (tile->clip.kind & kClipVideo)) Redraw(tile);
}

void ClipCollection::RedrawClipsOfAudio(AudioData* source) {
  for (ClipWindow* tile : tiles_)
    if (source != nullptr && tile->clip.audio == source && (tile->clip.kind & kClipAudio)) Redraw(tile);
}

void ClipCollection::RedrawClipsOfMidi(MidiData* source) {
  for (ClipWindow* tile : tiles_)
    if (source != nullptr && tile->clip.midi == source && (tile->clip.kind & kClipMidi)) Redraw(tile);
}

// Releases the cached thumbnails of tiles showing this video, so that their next paint builds new
// ones. Tiles without a thumbnail are skipped.
void ClipCollection::DropThumbnails(VideoData* source) {
  for (int i = TileCount() - 1; i >= 0; --i) {
    ClipWindow* tile = tiles_[static_cast<size_t>(i)];
    if (source == nullptr || tile->clip.video != source || tile->clip.thumbnail == nullptr) continue;
    tile->clip.ReleaseThumbnail();
    Redraw(tile);
  }
}

void ClipCollection::UpdateAll() {
  // Does nothing before the collection's window exists. After the scroll window, the collection
  // and then each tile paint what they still owe.
  if (HWindow == nullptr) return;
  // The scroll window first: it does not clip its children, so an erase it
  // still owes would cover tiles painted before it.
  if (scrollWindow_ != nullptr && scrollWindow_->GetHandle() != nullptr) ::UpdateWindow(scrollWindow_->GetHandle());
  UpdateWindow();
  for (ClipWindow* tile : tiles_)
    if (tile->GetHandle() != nullptr) ::UpdateWindow(tile->GetHandle());
}
