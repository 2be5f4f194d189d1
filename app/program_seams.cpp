/*
 * Supplies the objects behind the hook interfaces that the model, media, time-line and dialog code
 * call back through, and connects them to the global players, TheApp and the clip collection.
 * InstallProgramSeams builds one Installed bundle, holding one object per interface, and registers
 * each one. RemoveProgramSeams unregisters them and frees the bundle. InstallTimeLineSeams adds or
 * drops the few seams that need a time-line window. StartProgramObjects creates the video and
 * audio players before the seams, because Players::Make wraps the audio player. EndProgramObjects
 * tears these down again. Most hooks do nothing or return a default when TheApp, the time-line or
 * a player is absent.
 */
#include "app/program_seams.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/autosave.h"
#include "platform/core/files.h"
#include "app/kobrix_app.h"
#include "app/main_frame.h"
#include "app/status_text.h"
#include "app/settings/colors_sample.h"
#include "app/settings/settings_host.h"
#include "audio/audio_player.h"
#include "audio/audio_recorder.h"
#include "audio/effect_dialog_host.h"
#include "audio/effect_list_dialog.h"
#include "audio/mixer_dialog.h"
#include "audio/timeline_mixer_host.h"
#include "clips/clip_pages.h"
#include "clips/clip_property_sheet.h"
#include "timeline/header/av_buttons.h"
#include "timeline/lines/audio_lines.h"
#include "timeline/window/timeline_dialogs.h"
#include "timeline/window/timeline_settings.h"
#include "ui/level_control.h"
#include "ui/owner_window.h"
#include "audio/effect_list.h"
#include "audio/effect_list_file.h"
#include "audio/installed_components.h"
#include "audio/midi_data.h"
#include "audio/midi_player.h"
#include "audio/midi_source_hooks.h"
#include "audio/peak_meters.h"
#include "audio/timeline_audio.h"
#include "clips/clip_collection.h"
#include "clips/clip_data.h"
#include "clips/summary_info.h"
#include "media/audio_data.h"
#include "media/audio_source_hooks.h"
#include "media/frame_decoder.h"
#include "media/progress_hooks.h"
#include "media/video_bitmap.h"
#include "media/video_data.h"
#include "media/video_source_hooks.h"
#include "model/film.h"
#include "model/edit_support.h"
#include "model/film_list.h"
#include "model/undo_history.h"
#include "model/film_records.h"
#include "model/media_interfaces.h"
#include "model/project_file.h"
#include "model/te_window.h"
#include "model/time_code.h"
#include "platform/codecs/drawdib.h"
#include "platform/core/locations.h"
#include "platform/gui/gdi.h"
#include "platform/gui/gui.h"
#include "timeline/commands/add_file_host.h"
#include "timeline/commands/command_host.h"
#include "ui/audio_format_dialogs.h"
#include "ui/file_dialogs.h"
#include "ui/file_questions.h"
#include "ui/level_control.h"
#include "ui/format_chooser_dialog.h"
#include "ui/select_vfx_dialog.h"
#include "timeline/lines/line_mechanics.h"
#include "ui/question_dialogs.h"
#include "ui/shell_services.h"
#include "ui/te_file_dialogs.h"
#include "ui/termometer_dialog.h"
#include "ui/value_dialogs.h"
#include "video/export/mpeg_export.h"
#include "video/player.h"
#include "video/player_hooks.h"
#include "video/transitions/range_render.h"
#include "video/velmora_messager.h"
#include "video/vtr.h"
#include "video/wait_dialog.h"

// The recorder is handed out as the tape control as it stands, null included.
extern VTRecorder* TheVTRecorder;
extern MidiPlayer* TheMidiPlayer;

namespace {

MainTimeLineWindow* TimeLine() {
  // Falls back to TheTimeLine when no application exists, so the hooks still reach a time-line
  // without TheApp.
  return TheApp != nullptr ? TheApp->TimeLine() : TheTimeLine;
}

HWND FrameHandle() {
  // Null when there is no application or no main frame yet.
  return TheApp != nullptr && TheApp->MainFrame() != nullptr ? TheApp->MainFrame()->GetHandle() : nullptr;
}

// ---- The players.

class Players : public TimeLinePlayers {
 public:
  // Video counts as usable when there is no video player at all, while audio and MIDI require
  // their player to exist.
  bool VideoUsable() override { return TheVideoPlayer == nullptr || TheVideoPlayer->IsUsable(); }
  bool AudioUsable() override { return TheAudioPlayer != nullptr && TheAudioPlayer->IsUsable(); }
  bool MidiUsable() override { return TheMidiPlayer != nullptr && TheMidiPlayer->IsUsable(); }
  void SetTrackVolumePan(int32_t track, int32_t gain, int32_t pan) override {
    if (TheAudioPlayer != nullptr) TheAudioPlayer->SetTrackVolumePan(track, gain, pan);
  }
  void NotifyMixer(int32_t code, int32_t arg) override {
    if (TheAudioPlayer != nullptr) TheAudioPlayer->NotifyMixer(code, arg);
  }
  void NotifyEffectDialogs(int32_t code, int32_t arg) override { EffectListDialog::RefreshAll(code, arg); }
  // Asks the mixer with code 0 and argument 0, and takes a nonzero answer to mean that it is
  // showing.
  bool MixerShown() override { return TheAudioPlayer != nullptr && TheAudioPlayer->NotifyMixer(0, 0) != 0; }
  VideoEngine* Video() override { return TheVideoPlayer; }
  AudioEngine* Audio() override { return audio_.get(); }
  MidiEngine* Midi() override { return TheMidiPlayer; }
  WaitBeforePlay* Wait() override { return &wait_; }
  TapeControl* Tape() override { return TheVTRecorder; }
  VFX* Transitions() override { return transitions_.get(); }

  // Safe to call more than once. The audio wrapper is made only if TheAudioPlayer already exists,
  // which is why StartProgramObjects creates the players before the seams.
  void Make() {
    if (TheAudioPlayer != nullptr && audio_ == nullptr) audio_ = std::make_unique<TimeLineAudio>(*TheAudioPlayer);
    if (transitions_ == nullptr) transitions_ = std::make_unique<VFX>();
  }
  void Free() {
    audio_.reset();
    // The transitions' frames are freed before the object itself is destroyed.
    if (transitions_ != nullptr) transitions_->FreeAll();
    transitions_.reset();
  }

 private:
  std::unique_ptr<TimeLineAudio> audio_;
  std::unique_ptr<VFX> transitions_;
  // The wait dialogs get this Players object for the engines they wait on.
  WaitDialogs wait_{this};
};

Players& ThePlayers() {
  // Never freed, so the players stay reachable through program exit, and ProgramPlayers works
  // before any seams are installed.
  static Players* players = new Players();
  return *players;
}

// ---- The project file's media and environment.

class Media : public ProjectMedia {
 public:
  VideoSource* OpenVideo(HWND window, const char* path) override {
    return AVIVideoData::OpenShared(window, kVideoKindAvi, path, 0.0f);
  }
  AudioSource* OpenAudio(const char* path) override { return AudioData::OpenShared(path); }
  MidiSource* OpenMidi(const char* path) override { return MidiData::Get(path); }
  // An AVI file that holds the other kind of stream only.
  bool LacksStream(const char* path, int32_t kind) override {
    // A file that FileOpenProblem rejects answers false, so it is never reported as lacking a
    // stream.
    if (!FileOpenProblem(path).empty()) return false;
    AviFileInfo info;
    const int32_t streams = DescribeAviFile(path, &info);
    const int32_t video = 1, audio = 2;
    // For example, streams 1 (video only) asked about audio gives true, while streams 3 (both)
    // gives false for either kind.
    if (kind == kKindAudio) return (streams & video) != 0 && (streams & audio) == 0;
    if (kind == kKindVideo) return (streams & audio) != 0 && (streams & video) == 0;
    return false;
  }
  // An AVI file whose sound is refused (too many channels) keeps its picture.
  std::string StreamRefusal(const char* path, int32_t kind) override {
    // Uses the refusal of the latest audio open. It is passed on only when the file also has a
    // video stream (bit 1); otherwise the answer is empty.
    if (kind != kKindAudio || AudioData::LastRefusal().empty()) return "";
    const std::string why = AudioData::LastRefusal();
    AviFileInfo info;
    return (DescribeAviFile(path, &info) & 1) != 0 ? why : "";
  }
  void SetVideoFrameRate(VideoSource* video, float rate) override {
    // The rate changes only on a VideoData that nobody has open; other sources and open files keep
    // theirs.
    if (auto* v = dynamic_cast<VideoData*>(video); v != nullptr && v->openCount == 0) v->SetFrameRate(rate);
  }
  bool WriteEffects(HMMIO file, EffectChain* effects) override {
    auto* list = dynamic_cast<EffectList*>(effects);
    // A chain that is not an EffectList writes nothing and counts as success.
    return list == nullptr || list->Write(file);
  }
  EffectChain* ReadEffects(HMMIO file, LONG size, int* error) override {
    return EffectList::Read(file, size, error);
  }
};

class Environment : public ProjectEnvironment {
 public:
  void SetTimeFormat(int32_t format) override {
    // Going through the application redraws the tiles and the time-line; without TheApp the base
    // class handles it.
    if (TheApp != nullptr)
      TheApp->SetTimeFormat(format);
    else
      ProjectEnvironment::SetTimeFormat(format);
  }
  void SetFrameRate(float rate) override {
    if (TheApp != nullptr)
      TheApp->SetFrameRate(rate);
    else
      ProjectEnvironment::SetFrameRate(rate);
  }
  ProjectAudioFormat AudioFormat() override {
    ProjectAudioFormat f;
    f.rate = OutputFormat.nSamplesPerSec;
    f.channels = OutputFormat.nChannels;
    // Without an audio player the sample code falls back to 2.
    f.sampleCode = TheAudioPlayer != nullptr ? static_cast<DWORD>(TheAudioPlayer->GetProjectCode()) : 2;
    return f;
  }
  void SetAudioFormat(DWORD rate, WORD channels, DWORD sampleCode) override {
    // Sets the engine's format directly, without the application's format check or the time-line's
    // question.
    if (TheAudioPlayer != nullptr) TheAudioPlayer->SetFormat(rate, channels, static_cast<int>(sampleCode));
  }
  bool AutoCloseCodec() override { return TheVideoPlayer != nullptr && TheVideoPlayer->autoCloseCodec; }
  void SetAutoCloseCodec(bool on) override {
    if (TheVideoPlayer != nullptr) TheVideoPlayer->autoCloseCodec = on;
  }
};

class Services : public MediaServices {
 public:
  StartFrameRecord* CreateStartFrame(VideoSource* source, int32_t frame) override {
    // A null source gives no start frame.
    return source != nullptr ? ThePlayers().CreateKeyFrame(source, frame) : nullptr;
  }
  Thumbnail* GetThumbnailFromSource(void* dc, int32_t scale, VideoSource* source, int32_t a, int32_t b) override {
    // Sources that are not VideoData have no thumbnail.
    auto* v = dynamic_cast<VideoData*>(source);
    return v != nullptr ? TEVideoBitmap::GetFromSource(static_cast<HDC>(dc), scale, v, a, b) : nullptr;
  }
  VideoSource* FindVideoByName(const char* name) override { return AVIVideoData::FindByName(name); }
  AudioSource* FindAudioByName(const char* name) override { return AudioData::FindByName(name); }
  MidiSource* FindMidiByName(const char* name) override { return MidiData::Find(name); }
  bool IsEffectTempFile(AudioSource* source) override {
    if (source == nullptr) return false;
    const char* name = source->GetFileName();
    // Compares the source's name exactly, case included, with every effect list's temporary file.
    for (EffectList* list = EffectList::FirstList(); list != nullptr; list = list->next)
      if (list->tempFile != nullptr && name != nullptr && std::strcmp(list->tempFile->GetFileName(), name) == 0)
        return true;
    return false;
  }
  void DescribeEffects(EffectChain* effects, char* text, int32_t size) override {
    auto* list = dynamic_cast<EffectList*>(effects);
    // Chains that are not EffectLists get the base class's description.
    if (list == nullptr) return MediaServices::DescribeEffects(effects, text, size);
    EffectList::Describe(list, text, size);
  }
};

// ---- Sources, thumbnails and progress.

// The collection's tiles are redrawn on the main thread: a source may be
// let go by one of the audio engine's threads.
class MainThreadNotices : public TWindow {
 public:
  // A private message of this window only; it asks for a full tile redraw.
  static constexpr UINT kRedrawClips = WM_USER + 1;
  // A hidden popup whose only job is to receive messages on the thread that created it.
  MainThreadNotices() : TWindow(nullptr, "Kobrix notices") { Attr.Style = WS_POPUP; }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == kRedrawClips) {
      // Cleared before redrawing, so a release that arrives during the redraw can post again.
      pending_ = false;
      if (TheClipCollection != nullptr) TheClipCollection->RedrawClips();
      return 0;
    }
    return TWindow::WindowProc(msg, wParam, lParam);
  }
  // On the main thread only the tiles of this source are redrawn. From other threads at most one
  // message is posted until it is handled. That message redraws every tile, because the source
  // pointer may no longer be valid by then.
  void RedrawClipsOf(AudioData* source) {
    if (std::this_thread::get_id() == mainThread_) {
      if (TheClipCollection != nullptr) TheClipCollection->RedrawClipsOfAudio(source);
    } else if (!pending_.exchange(true) && GetHandle() != nullptr) {
      // The source may be gone by then: every tile redraws.
      PostMessage(kRedrawClips, 0, 0);
    }
  }

 private:
  // Captured at construction, so the first call to Notices decides which thread counts as the main
  // thread.
  std::thread::id mainThread_ = std::this_thread::get_id();
  std::atomic<bool> pending_{false};
};

MainThreadNotices* Notices() {
  static MainThreadNotices* notices = nullptr;
  // Created on first use and never freed; InstallProgramSeams calls it last so that creation
  // happens there.
  if (notices == nullptr) {
    notices = new MainThreadNotices();
    notices->Create();
  }
  return notices;
}

class AudioHooks : public AudioSourceHooks {
 public:
  // Returns the global output format, not a copy chosen per source.
  WAVEFORMATEX OutputFormat() override { return ::OutputFormat; }
  std::string SoundFileName() override { return Sound_File; }
  // Readers may open or close a source on another thread: the collection
  // hears of it on the main thread.
  void RedrawClipsOfAudio(AudioData* source) override { Notices()->RedrawClipsOf(source); }
};

class VideoHooks : public PlayerVideoSourceHooks {
 public:
  void RedrawClipsOfVideo(VideoData* source) override {
    if (TheClipCollection != nullptr) TheClipCollection->RedrawClipsOfVideo(source);
  }
  void DropThumbnails(VideoData* source) override { TEVideoBitmap::DropSource(source); }
  // 0 when the summary was written and 20 when it was not.
  int32_t WriteRiffInfo(HMMIO file) override { return ProjectSummary.WriteRiffInfo(file) ? 0 : 20; }
  // The wait cursor goes through whichever progress hooks are set at the time.
  void BeginWaitCursor() override { CurrentProgressHooks().BeginWaitCursor(); }
  void EndWaitCursor() override { CurrentProgressHooks().EndWaitCursor(); }
};

// The time-line's commands rest while the clip open dialog is up.
void SwitchTimeLineCommands(bool enabled) {
  // Without a time-line nothing happens.
  if (MainTimeLineWindow* timeline = TimeLine()) timeline->Engine().EnableCommands(enabled);
}

// A source changed on disk: whatever still shows its old pictures lets go
// of them, so the next paint builds new ones.
class ThumbnailHolders : public VideoBitmapHooks {
 public:
  void ReleaseHoldersOf(VideoData* source) override {
    // Walks both the project's film list and the clip clipboard, dropping the key frame and the in
    // and out pictures of every film that shows this source. After that the undo script and the
    // collection's tiles let go as well.
    for (FilmListHead* list : {&FilmList, &ClipClipboard}) {
      for (Film* f = list->First(); f != nullptr; f = f->next) {
        if (f->video != source) continue;
        edit::DropKeyFrame(f);
        edit::DropInPicture(f);
        edit::DropOutPicture(f);
      }
    }
    UndoScript::ReleaseSource(source);
    if (TheClipCollection != nullptr) TheClipCollection->DropThumbnails(source);
  }
};

class MidiHooks : public MidiSourceHooks {
 public:
  void RedrawClipsOfMidi(MidiData* source) override {
    if (TheClipCollection != nullptr) TheClipCollection->RedrawClipsOfMidi(source);
  }
};

class Progress : public ProgressHooks {
 public:
  class Dialog : public ProgressDialog {
   public:
    explicit Dialog(TermometerDialog* d) : dialog(d) {}
    bool SetProgress(LONG position) override {
      // A close that asks nothing (a stop signal) stops the long operation
      // as a cancel would: the program is to end within its grace, and
      // what the operation was writing goes with it.
      if (QuietCloseRequested()) return false;
      // With no window the operation simply goes on, unless a quiet close was asked for.
      return dialog == nullptr || dialog->SetProgress(position);
    }
    TermometerDialog* dialog;
  };
  // Without a window as well: the stop must still reach the operation.
  ProgressDialog* OpenTermometer(const char* title, const char* text, LONG total, bool cancelable,
                                 HWND placeWindow) override {
    // Always returns a Dialog, even when no window opened. The caller owns it and must hand it
    // back through CloseTermometer.
    return new Dialog(::OpenTermometer(title, text, total, cancelable, placeWindow));
  }
  void CloseTermometer(ProgressDialog** holder) override {
    // A null holder, or an empty one, does nothing. Afterwards the holder is null, so a second
    // close does nothing too.
    if (holder == nullptr || *holder == nullptr) return;
    auto* d = static_cast<Dialog*>(*holder);
    ::CloseTermometer(&d->dialog);
    delete d;
    *holder = nullptr;
  }
};

class ReleaseMedia : public FileReleaseMedia {
 public:
  bool CloseVideoHandles(VideoSource* video) override {
    auto* v = dynamic_cast<VideoData*>(video);
    // Sources not of the program's own types cannot be closed and answer false.
    return v != nullptr && v->CloseFile();
  }
  void ReopenVideoHandles(VideoSource* video) override {
    if (auto* v = dynamic_cast<VideoData*>(video)) v->Reopen();
  }
  bool CloseAudioFile(AudioSource* audio) override {
    auto* a = dynamic_cast<AudioData*>(audio);
    return a != nullptr && a->CloseFile();
  }
  void ReopenAudioFile(AudioSource* audio) override {
    if (auto* a = dynamic_cast<AudioData*>(audio)) a->Reopen();
  }
  bool IsUnchanged(VideoSource* video) override {
    auto* v = dynamic_cast<AVIVideoData*>(video);
    // Sources of other types count as unchanged, so a recheck leaves them alone.
    return v == nullptr || v->IsUnchanged();
  }
  bool IsUnchanged(AudioSource* audio) override {
    auto* a = dynamic_cast<AudioData*>(audio);
    return a == nullptr || a->IsUnchanged();
  }
  bool IsUnchanged(MidiSource* midi) override {
    auto* m = dynamic_cast<MidiData*>(midi);
    return m == nullptr || m->IsFileUnchanged();
  }
  void CloseVideoSubPlayer() override {
    // Detaches the video player from its output.
    if (TheVideoPlayer != nullptr) TheVideoPlayer->Detach();
  }
};

// ---- The shell and the hosts of the time-line's commands.

class Shell : public ShellServices {
 public:
  // Goes through the global ShowHelpContext, which answers 0 when there is no application.
  int ShowHelpContext(uint16_t context) override { return ::ShowHelpContext(context); }
  bool DrawPendingClip() override { return TimeLine() != nullptr && TimeLine()->DrawPendingClip(); }
  void ClearStatusText() override { ::ClearStatusText(); }
  void ShowStatusText(const char* text) override { ::ShowStatusText(text); }
  void UpdateStatusBar() override { ::UpdateStatusBar(); }
  bool IsTimeLinePlaying() override { return TimeLine() != nullptr && TimeLine()->Engine().playing; }
  HWND TimeLineWindow() override { return TimeLine() != nullptr ? TimeLine()->GetHandle() : nullptr; }
};

class VideoPlayerShell : public VideoPlayerHooks {
 public:
  void RedrawClips() override {
    if (TheClipCollection != nullptr) TheClipCollection->RedrawClips();
  }
  void TimeLineZoomChanged() override {
    if (TimeLine() != nullptr) TimeLine()->Engine().ZoomChanged(true);
  }
  void ShowStatusText(const char* text) override {
    ::ShowStatusText(text);
    ::UpdateStatusBar();
  }
  int32_t SetFrameRate(float rate) override {
    if (TheApp != nullptr) TheApp->SetFrameRate(rate);
    // Always answers 0, whatever the application did with the rate.
    return 0;
  }
  // The same audio wrapper that the time-line's players hand out.
  AudioEngine* Audio() override { return ThePlayers().Audio(); }
  void RunTimeoutsDialog(HWND owner, const char* caption, int32_t count, bool* show) override {
    ::RunTimeoutsDialog(owner, caption, count, show);
  }
};

class Commands : public CommandHost {
 public:
  void RecordAudio(HWND owner) override {
    if (TheAudioRecorder != nullptr) TheAudioRecorder->Execute(owner);
  }
  bool IsRecording() override { return TheAudioRecorder != nullptr && TheAudioRecorder->Dialog() != nullptr; }
  void CloseRecorder() override {
    if (TheAudioRecorder != nullptr) TheAudioRecorder->CloseDialog();
  }
  void ForceAutoSave() override {
    if (TheApp != nullptr) TheApp->AutoSave(true);
  }
  bool IsOpenWorkFile(const char* path) override {
    if (path == nullptr) return false;
    // The work files are both autosave files, the collection's name and the project's name; empty
    // names are skipped, and paths are compared by the file they name.
    std::vector<std::string> open = {AutosavePath(kAutosaveProjectName), AutosavePath(kAutosaveCollectionName)};
    if (TheApp != nullptr) {
      open.emplace_back(TheApp->CollectionName());
      if (TheApp->MainFrame() != nullptr) open.emplace_back(TheApp->MainFrame()->ProjectName());
    }
    for (const std::string& file : open) {
      if (!file.empty() && SameFileByPath(file, path)) return true;
    }
    return false;
  }
  bool RenderTransitions(HWND owner, const char* caption, const char* target, int32_t start, int32_t end,
                         const bool rows[2]) override {
    VFX* transitions = ProgramTransitions();
    // No transitions object counts as success, and nothing is rendered.
    return transitions == nullptr ||
           RenderTransitionsOfRange(*transitions, owner, caption, target, start, end, rows);
  }
  bool Recompress(HWND owner, Film* segments, int32_t parts, int32_t start, int32_t end,
                  const char* path) override {
    return RecompressInfo::Run(TheVideoPlayer, owner, segments, static_cast<uint32_t>(parts), start, end, path);
  }
  bool ExportMpeg(HWND frame, Film* segments, Film* films, int32_t parts, const MixSetup& mix, int32_t start,
                  int32_t end, const char* path) override {
    return ::ExportMpeg(frame, segments, films, static_cast<uint32_t>(parts), mix, start, end, path);
  }
};

class AddFiles : public AddFileHost {
 public:
  void SetFrameRate(float rate) override {
    if (TheApp != nullptr) TheApp->SetFrameRate(rate);
  }
  void SetAudioFormat(int32_t rate, int32_t channels, int32_t sampleType) override {
    if (TheApp != nullptr) TheApp->SetAudioFormat(rate, channels, sampleType);
  }
  int AskConvert(HWND owner, const char* path, bool compressed, int32_t rate, int32_t& channels,
                 int32_t& bits) override {
    // Channels and bits are narrowed to 16 bits for the dialog, then widened back into the
    // caller's values.
    uint16_t c = static_cast<uint16_t>(channels), b = static_cast<uint16_t>(bits);
    const int answer = RunAskConvertDialog(owner, compressed, path, rate, &c, &b);
    channels = c;
    bits = b;
    return answer;
  }
  std::string ConverterFolder() override { return ProgramFolder(); }
  bool CollectionFrameExists() override { return TheApp != nullptr && TheApp->ClipFrame() != nullptr; }
  void ShowCollection() override {
    if (TheApp != nullptr) TheApp->ShowClipCollection(false);
  }
  void AddToCollection(const char* path, int32_t skip) override {
    if (TheClipCollection != nullptr) TheClipCollection->AddFile(path, -1, skip);
  }
  ClipItem* MakeClip(const char* path, VideoSource* video, AudioSource* audio, MidiSource* midi) override {
    // With nothrow, a failed allocation returns null instead of throwing. Sources of other types
    // reach the clip as null, and the name is set only when the clip exists.
    auto* clip = new (std::nothrow) ClipData(dynamic_cast<VideoData*>(video), dynamic_cast<MidiData*>(midi),
                                             dynamic_cast<AudioData*>(audio));
    if (clip != nullptr) clip->SetNameFromPath();
    return clip;
  }
};

class Lines : public LineDialogs {
 public:
  bool EditEffects(HWND owner, EffectList* list, Film* film) override {
    OwnerWindow parent(owner);
    EffectListDialog dialog(parent.Get(), list, film);
    // Modal: returns only after the dialog closes, and true means OK.
    return dialog.Execute() == IDOK;
  }
  bool SelectTransition(HWND owner, int32_t& kind, uint32_t& parameter) override {
    int32_t size = static_cast<int32_t>(parameter);
    // On Cancel, kind and parameter keep their values; on OK the size comes back as the parameter.
    if (!RunSelectVFXDialog(owner, &kind, &size)) return false;
    parameter = static_cast<uint32_t>(size);
    return true;
  }
};

// The effect-list editor's Save and Load ask for their file here.
class EffectListFiles : public EffectListFileQuestion {
 public:
  bool AskFileName(HWND parent, const char* title, bool save, const char* filter, const char* defaultExtension,
                   std::string* path) override {
    FileData data(filter, defaultExtension);
    data.Flags = kFileDataFlags;
    const bool chosen = save ? AskSaveFile(data, parent, title) : AskOpenFile(data, parent, title);
    // The path is written only when a file was chosen; it is left untouched on Cancel.
    if (chosen && path != nullptr) *path = data.FileName;
    return chosen;
  }
};

class Messenger : public MessagerHost {
 public:
  bool IsPlaying() override { return TimeLine() != nullptr && TimeLine()->Engine().playing; }
  bool RangePrepared() override { return TimeLine() != nullptr && TimeLine()->Engine().prepared; }
  bool HasClips() override { return FilmList.First() != nullptr; }
  void CmStop() override {
    if (TimeLine() != nullptr) TimeLine()->CmStop();
  }
  void IncludeAllClips() override {
    if (TimeLine() != nullptr) TimeLine()->CmIncludeAllClips();
  }
  bool GetMarkRange(int32_t& start, int32_t& end) override {
    // Without a time-line the answer is false and start and end are left untouched.
    return TimeLine() != nullptr && TimeLine()->Engine().GetMarkRange(start, end);
  }
  void ReleaseFile(const char* path) override {
    // Without a time-line the file is not released.
    if (TimeLine() != nullptr) ::ReleaseFile(TimeLine()->GetHandle(), path);
  }
  HWND TimeLineWindow() override { return TimeLine() != nullptr ? TimeLine()->GetHandle() : nullptr; }
  HWND ProjectFrame() override { return FrameHandle(); }
};

// The time-line's effect-list editor and the list of missing components.
class TimeLineEffects : public TimeLineDialogs {
 public:
  bool ActivateLineEffects(int32_t row) override {
    // An editor already open for the row is restored and focused. False means none is open.
    EffectListDialog* open = EffectListDialog::FindOpen(row);
    if (open == nullptr) return false;
    open->Show(SW_RESTORE);
    open->SetFocus();
    return true;
  }
  bool EditLineEffects(HWND parent, EffectList* list, int32_t row) override {
    OwnerWindow owner(parent);
    std::unique_ptr<EffectListDialog> dialog(EffectListDialog::EffectListDialogById(owner.Get(), list, row));
    // A null dialog from EffectListDialogById answers false; the dialog is freed when this
    // returns.
    return dialog != nullptr && dialog->Execute() == IDOK;
  }
};

// The effect-list dialogs' host: the line and master switches are the
// time-line window's.
class EffectHost : public TimeLineEffectDialogHost {
 public:
  explicit EffectHost(MainTimeLineWindow& timeline)
      : TimeLineEffectDialogHost(timeline.Engine()), timeline_(timeline) {}
  void ToggleLineEffects(int32_t line) override {
    // Passed to the audio header as its request message with the line as lParam; nothing happens
    // when the header is missing.
    if (timeline_.AudioHeader() != nullptr) timeline_.AudioHeader()->SendMessage(WM_USER + 99, 12, line);
  }
  void UseMasterEffects() override { timeline_.CmUseMasterEffects(); }

 private:
  MainTimeLineWindow& timeline_;
};

// What the settings pages ask of the program beyond the time-line window.
class Settings : public SettingsHost {
 public:
  void EnableTimeLineCommands(bool enabled) override {
    // Sets the flag directly, unlike SwitchTimeLineCommands, which goes through EnableCommands.
    if (TimeLine() != nullptr) TimeLine()->Engine().commandsEnabled = enabled;
  }
  void TimeLineZoomChanged() override {
    if (TimeLine() == nullptr) return;
    // Recomputes the layout with false, then repaints the whole window.
    TimeLine()->Engine().ZoomChanged(false);
    TimeLine()->Invalidate();
  }
  void RedrawClipTiles() override {
    if (TheClipCollection != nullptr) TheClipCollection->RedrawClips();
  }
  void ListInputDevices(DeviceListControl& list) override {
    if (TheAudioRecorder != nullptr) TheAudioRecorder->FillDeviceList(list);
  }
  void SelectInputDevice(int index) override {
    if (TheAudioRecorder != nullptr) TheAudioRecorder->SelectDevice(index);
  }
  bool UseBoardMixer() override { return ::UseBoardMixer; }
  void SetUseBoardMixer(bool use) override {
    ::UseBoardMixer = use;
    // Keeps the volume server in step with the flag, following the same rule as
    // InstallProgramSeams.
    AudioPlayer::SetVolumeServer(use ? TheMixerServer : nullptr);
  }
  void GetRecorderDelay(bool& enabled, int& ms) override {
    // Without a recorder the host's base defaults answer instead.
    if (TheAudioRecorder == nullptr) return SettingsHost::GetRecorderDelay(enabled, ms);
    enabled = TheAudioRecorder->EnableDelay;
    ms = TheAudioRecorder->Delay;
  }
  void SetRecorderDelay(bool enabled, int ms) override {
    if (TheAudioRecorder == nullptr) return SettingsHost::SetRecorderDelay(enabled, ms);
    TheAudioRecorder->EnableDelay = enabled;
    TheAudioRecorder->Delay = ms;
  }
  AutosaveOptions GetAutosaveOptions() override {
    // Without an application the base options are returned. Otherwise the fields map one to one:
    // savePeriod to period, saveCount to count, savePostage to thumbnails and saveWaveform to
    // waveforms.
    if (TheApp == nullptr) return SettingsHost::GetAutosaveOptions();
    const Autosave& a = TheApp->autosave;
    AutosaveOptions o;
    o.autoSave = a.autoSave;
    o.period = a.savePeriod;
    o.count = a.saveCount;
    o.thumbnails = a.savePostage;
    o.waveforms = a.saveWaveform;
    return o;
  }
  void SetAutosaveOptions(const AutosaveOptions& o) override {
    // Without an application the base class takes the options; otherwise each field goes back to
    // its autosave member.
    if (TheApp == nullptr) return SettingsHost::SetAutosaveOptions(o);
    Autosave& a = TheApp->autosave;
    a.autoSave = o.autoSave;
    a.savePeriod = o.period;
    a.saveCount = o.count;
    a.savePostage = o.thumbnails;
    a.saveWaveform = o.waveforms;
  }
};

struct Installed {
  // The shared thumbnail and stock-picture state the tiles and the video
  // line draw with; kept when someone made it already.
  std::unique_ptr<TEBitmapInit> bitmaps = TEBitmapInit::Exists() ? nullptr : std::make_unique<TEBitmapInit>();
  Media media;
  Environment environment;
  Services services;
  AudioHooks audioHooks;
  VideoHooks videoHooks;
  MidiHooks midiHooks;
  ThumbnailHolders thumbnailHolders;
  Progress progress;
  ReleaseMedia release;
  Shell shell;
  VideoPlayerShell videoShell;
  Commands commands;
  AddFiles addFiles;
  Messenger messenger;
  Lines lines;
  EffectListFiles effectListFiles;
  FormatChooserUi formatChooser;
  TimeLineEffects timeLineEffects;
  Settings settings;
  ClipPropertyPages clipPages;
};

// The seams over the time-line window.
struct TimeLineInstalled {
  // Both hosts are bound to this time-line for as long as this object lives.
  explicit TimeLineInstalled(MainTimeLineWindow& timeline) : mixer(timeline.Engine()), effects(timeline) {}
  TimeLineMixerHost mixer;
  EffectHost effects;
};

std::unique_ptr<TimeLineInstalled>& CurrentTimeLine() {
  // Replaced as a whole when another time-line is installed, and emptied on removal.
  static std::unique_ptr<TimeLineInstalled> installed;
  return installed;
}

// Section AUDIO_METER goes with the time-line's settings; its PEAK_HOLD
// there is the meters' default.
void LoadMeterSettings(bool peakHold) {
  // The time-line's value is set before loading, so the meters' own section can still override it.
  TLevelControl::Settings().peakHold = peakHold;
  TLevelControl::LoadSettings();
}

// Recorded files carry the project's summary (nothing while DONT_SAVE).
bool WriteRecordingInfo(HMMIO file) {
  // Returns whether the summary was written.
  return ProjectSummary.WriteRiffInfo(file);
}

// Effects opened without a source are set up for the project's format.
void EngineOutputFormat(DWORD* rate, DWORD* channels) {
  *rate = OutputFormat.nSamplesPerSec;
  *channels = OutputFormat.nChannels;
}

HFONT ClipNameFont() {
  // Null when there is no time-line.
  return TimeLine() != nullptr ? TimeLine()->ClipFont() : nullptr;
}

std::unique_ptr<Installed>& Current() {
  static std::unique_ptr<Installed> installed;
  return installed;
}

}  // namespace

TimeLinePlayers* ProgramPlayers() {
  // The same object whether or not the seams are installed.
  return &ThePlayers();
}

VFX* ProgramTransitions() {
  return ThePlayers().Transitions();
}

MessagerHost* ProgramMessagerHost() {
  // Null until InstallProgramSeams has run; InitMainWindow builds the messager with this host.
  return Current() != nullptr ? &Current()->messenger : nullptr;
}

void InstallProgramSeams() {
  // A second call does nothing and keeps the first bundle.
  if (Current() != nullptr) return;
  Current() = std::make_unique<Installed>();
  Installed& s = *Current();
  // Made after the bundle exists, and needs TheAudioPlayer for the audio wrapper.
  ThePlayers().Make();
  SetProjectMedia(&s.media);
  SetProjectEnvironment(&s.environment);
  SetMediaServices(&s.services);
  SetAudioSourceHooks(&s.audioHooks);
  SetVideoSourceHooks(&s.videoHooks);
  SetMidiSourceHooks(&s.midiHooks);
  SetVideoBitmapHooks(&s.thumbnailHolders);
  SetAudioMetersRefresh(NotifyAudioMeters);
  SetTimeLineCommandSwitch(SwitchTimeLineCommands);
  SetProgressHooks(&s.progress);
  SetFileReleaseMedia(&s.release);
  SetShellServices(&s.shell);
  SetVideoPlayerHooks(&s.videoShell);
  SetCommandHost(&s.commands);
  SetAddFileHost(&s.addFiles);
  SetLineDialogs(&s.lines);
  SetEffectListFileQuestion(&s.effectListFiles);
  SetExportTypeChooser(RunSelect32AudioDialog);
  SetAcmFormatChooserUi(&s.formatChooser);
  SetTimeLineDialogs(&s.timeLineEffects);
  SetSettingsHost(&s.settings);
  SetClipPropertySheet(&s.clipPages);
  SetColorsSampleFont(ClipNameFont);
  SetEffectOutputFormatQuery(EngineOutputFormat);
  InstallFileChooser();
  InstallQuestionDialogs();
  InstallFileQuestions();
  InstallProjectSummaryRecord();
  InstallProjectComponentRecord();
  DrawDibSetPresenter(GdiDrawPixels);
  // The volume server follows UseBoardMixer as it stands at install time.
  AudioPlayer::SetVolumeServer(UseBoardMixer ? TheMixerServer : nullptr);
  SetMeterSettingsHandlers(LoadMeterSettings, TLevelControl::SaveSettings);
  TAudioRecorder::SetInfoWriter(WriteRecordingInfo);
  // Creates the notice window now, on the installing thread, which becomes its main thread.
  Notices();
}

void TimeLineSeamsWindowsMade(MainTimeLineWindow* timeline) {
  // Only when a time-line's seams exist and its audio lines window has been made; otherwise the
  // mixer host has no lines window.
  if (CurrentTimeLine() != nullptr && timeline != nullptr && timeline->AudioLines() != nullptr)
    CurrentTimeLine()->mixer.SetAudioLinesWindow(timeline->AudioLines()->GetHandle());
}

void InstallTimeLineSeams(MainTimeLineWindow* timeline) {
  // A null time-line unsets the mixer factory and the effect dialog host before dropping the
  // seams.
  if (timeline == nullptr) {
    AudioPlayer::SetMixerFactory(nullptr);
    SetEffectDialogHost(nullptr);
    CurrentTimeLine().reset();
    return;
  }
  // A new time-line's seams replace the old ones, and the factory and host are pointed at the new
  // objects.
  CurrentTimeLine() = std::make_unique<TimeLineInstalled>(*timeline);
  AudioPlayer::SetMixerFactory(&MakeMixerDialog, &CurrentTimeLine()->mixer);
  SetEffectDialogHost(&CurrentTimeLine()->effects);
}

void RemoveProgramSeams() {
  // Does nothing unless the seams were installed. Each hook is unset before the bundle is freed.
  // ThePlayers is freed last, but its object lives on.
  if (Current() == nullptr) return;
  SetProjectMedia(nullptr);
  SetProjectEnvironment(nullptr);
  SetMediaServices(nullptr);
  SetAudioSourceHooks(nullptr);
  SetVideoSourceHooks(nullptr);
  SetMidiSourceHooks(nullptr);
  SetVideoBitmapHooks(nullptr);
  SetAudioMetersRefresh(nullptr);
  SetTimeLineCommandSwitch(nullptr);
  SetProgressHooks(nullptr);
  SetFileReleaseMedia(nullptr);
  SetShellServices(nullptr);
  SetVideoPlayerHooks(nullptr);
  SetCommandHost(nullptr);
  SetAddFileHost(nullptr);
  SetLineDialogs(nullptr);
  SetEffectListFileQuestion(nullptr);
  SetExportTypeChooser(nullptr);
  SetAcmFormatChooserUi(nullptr);
  SetTimeLineDialogs(nullptr);
  SetSettingsHost(nullptr);
  SetClipPropertySheet(nullptr);
  SetColorsSampleFont(nullptr);
  SetEffectOutputFormatQuery(nullptr);
  InstallTimeLineSeams(nullptr);
  SetProjectSummaryRecord(nullptr);
  SetProjectComponentRecord(nullptr);
  AudioPlayer::SetVolumeServer(nullptr);
  SetMeterSettingsHandlers(nullptr, nullptr);
  TAudioRecorder::SetInfoWriter(nullptr);
  ThePlayers().Free();
  Current().reset();
}

void StartProgramObjects() {
  // The players come first, because InstallProgramSeams makes the audio wrapper around
  // TheAudioPlayer.
  TheVideoPlayer = new VideoPlayer();
  TheAudioPlayer = new AudioPlayer();
  InstallProgramSeams();
}

void EndProgramObjects() {
  // The MIDI player and the messager go before the seams are removed.
  delete TheMidiPlayer;
  TheMidiPlayer = nullptr;
  delete TheVelmoraMessager;
  RemoveProgramSeams();
  // The audio player is deleted only after Players::Free has dropped the wrapper around it.
  delete TheAudioPlayer;
  TheAudioPlayer = nullptr;
  delete TheVideoPlayer;
  TheVideoPlayer = nullptr;
  EffectList::FreeAll();
  MSG quit;
  // Removes every WM_QUIT still queued for this thread, so none is left behind.
  while (PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}
