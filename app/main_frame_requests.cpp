// The frame's requests (WM_USER + 99): the end of start-up, the
// command-line modes, other instances' requests and the re-check of media
// files.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "app/autosave.h"
#include "app/clip_frame.h"
#include "app/command_line.h"
#include "app/kobrix_app.h"
#include "app/main_frame.h"
#include "app/status_text.h"
#include "audio/audio_player.h"
#include "audio/midi_data.h"
#include "clips/clip_collection.h"
#include "media/audio_data.h"
#include "media/video_data.h"
#include "model/film_list.h"
#include "model/ini.h"
#include "model/message_box.h"
#include "model/te_window.h"
#include "model/text_format.h"
#include "model/ui_string_ids.h"
#include "model/ui_strings.h"
#include "model/undo_history.h"
#include "platform/board/board_monitor.h"
#include "platform/core/paths.h"
#include "resources/frame_ids.h"
#include "resources/timeline_ids.h"
#include "video/transitions/vfx_render.h"
#include "video/velmora_api.h"
#include "video/velmora_messager.h"
#include "model/players.h"
#include "ui/scroll_window.h"
#include <unistd.h>

VFX* ProgramTransitions();

namespace {

// Compares the extension without regard to case, so "A.TML" and "a.tml" both count as projects.
// Any other extension, or none at all, sends the path down the media-file branch instead.
bool IsProjectFile(const char* path) {
  return strcasecmp(PathExtension(path).c_str(), ".tml") == 0;
}

// An unattended wait for a GPI line: the script that closes the line is
// told which file to write it into when that is not in the runtime folder
// it knows of.
void ReportGpiFileElsewhere(int line) {
  // An empty name leaves stderr untouched; only a file kept somewhere other than the runtime
  // folder is reported, together with the reason the library gives for it.
  const std::string file = vlmsim::GPIFileElsewhere(VelmoraLibraryModule);
  if (file.empty()) return;
  // Flushed at once so the line reaches a watching script before play is asked to wait on the
  // line, not when the stream's buffer happens to fill.
  std::fprintf(stderr, "kobrix: waiting for GPI line %d in the file '%s' (%s)\n", line, file.c_str(),
               vlmsim::WhyGPIFileElsewhere().c_str());
  std::fflush(stderr);
}

}  // namespace

// Request codes above 100, up to kFrameRequestCountdown, are each posted again one lower, so a
// request counts down through the message queue. Every step lets messages queued before it run
// first. At 100 the start-up request is posted. For example, 103 posts 102, then 101, then 100,
// then kFrameRequestStartUp, and StartUp runs on the fifth message.
LRESULT TMainFrame::EvRequest(WPARAM request, LPARAM arg) {
  const int code = static_cast<int>(request);
  if (code > 100 && code <= kFrameRequestCountdown) {
    PostMessage(kFrameRequestMessage, code - 1, 0);
    return 1;
  }
  switch (code) {
    case 100:
      PostMessage(kFrameRequestMessage, kFrameRequestStartUp, 0);
      return 1;
    case kFrameRequestStartUp:
      StartUp();
      return 1;
    case kFrameRequestValue:
      // The argument comes back unchanged as the message result.
      return arg;
    // The user data of both windows and both handed-over flags are reset together, so the messager
    // and the global agree that the board is no longer handed over.
    case kFrameRequestBoardBack:
      ::SetWindowLongPtr(GetHandle(), GWLP_USERDATA, 0);
      if (timeline_ != nullptr) ::SetWindowLongPtr(timeline_->GetHandle(), GWLP_USERDATA, 0);
      if (TheVelmoraMessager != nullptr) TheVelmoraMessager->handedOver = false;
      BoardHandedOver = false;
      return 1;
    case kFrameRequestClose:
      // Posted rather than closed inline, so the sender's call returns before the frame's close
      // begins.
      PostMessage(WM_CLOSE, 0, 0);
      return 1;
    case kFrameRequestCommandLine:
      RunCommandLineMode();
      return 1;
    case kFrameRequestCloseAll:
      // Empties the project and the collection and minimizes both frames without activating them;
      // the program keeps running.
      SetProjectName("");
      SetCaption("", false);
      if (timeline_ != nullptr) timeline_->ClearProject(false);
      app_->CloseCollection();
      if (TClipFrame* clips = app_->ClipFrame()) clips->Show(SW_SHOWMINNOACTIVE);
      Show(SW_SHOWMINNOACTIVE);
      return 1;
    case kFrameRequestOpenFile:
      // The path in arg is read before this returns; the result is 1 when the film list holds a
      // clip afterwards and 0 otherwise.
      return OpenFileForPeer(reinterpret_cast<const char*>(arg));
    case kFrameRequestPrepare:
      // Without a time-line the request answers 0; otherwise every clip is included and the result
      // of preparing the range is returned.
      if (timeline_ == nullptr) return 0;
      timeline_->CmIncludeAllClips();
      timeline_->SendMessage(kSetCursorMessage, 0, 0);
      return timeline_->SendMessage(kPrepareRangeMessage, 0, 0);
    case kFrameRequestRenderStatus: {
      VFX* transitions = ProgramTransitions();
      // The remaining count is arg plus the transitions' queued length. For example, arg 40 with
      // 10 frames queued shows "rest 50 frames"; with no transitions object the count is arg
      // alone.
      const int32_t rest = static_cast<int32_t>(arg) + (transitions != nullptr ? transitions->TotalLength() : 0);
      ShowStatusText(FormatText("Video FX: rest %d frames", rest).c_str());
      return 1;
    }
    case kFrameRequestRecheckFiles:
      RecheckFiles(arg);
      return 1;
  }
  // Any code not handled above answers 0.
  return 0;
}

// Runs in a fixed order. First the stored time format and frame rate are applied again (-1 means
// reapply the current value). Then the window is placed, but only for interactive runs. Next the
// start-up project is opened, or the collection is shown. The last run's autosave is offered,
// autosave starts, and finally a start-up media file is added.
void TMainFrame::StartUp() {
  app_->ClearCollectionName();
  app_->SetTimeFormat(-1);
  app_->SetFrameRate(-1.0f);
  AddRecentFile("");
  SetCaption("", false);
  if (timeline_ != nullptr) timeline_->Engine().SetModified(false);

  IniSetSection("MAIN_WINDOW");
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  const int x = IniReadInt("X", 5), y = IniReadInt("Y", 5);
  // Defaults cover the screen width less 10 and two thirds of its height less 10. For example, on
  // 1920x1080 the window gets 1910 by 710 at 5,5.
  const int w = IniReadInt("W", screenW - 10), h = IniReadInt("H", screenH * 2 / 3 - 10);
  const bool maximized = IniReadInt("MAXIMIZED", 0) != 0;
  // An unattended run keeps the minimized state that start-up chose and ignores the stored
  // placement.
  if (CommandLineMode == kModeNone) {
    ::SetWindowPos(GetHandle(), nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    if (maximized) Show(SW_MAXIMIZE);
  }

  // A project path is cleared before it is opened, so the media-file step at the end finds it
  // empty. A command-line mode is posted only on this branch, after a project was opened.
  if (StartupProjectPath[0] != '\0' && IsProjectFile(StartupProjectPath)) {
    const std::string path = StartupProjectPath;
    StartupProjectPath[0] = '\0';
    OpenProjectFile(path.c_str());
    // Posted rather than run here, so the mode starts only after the rest of StartUp, including
    // autosave's start, has finished.
    if (CommandLineMode != kModeNone) PostMessage(kFrameRequestMessage, kFrameRequestCommandLine, 0);
  } else {
    app_->ShowClipCollection(false);
    SetFocus();
  }

  // An unattended run never asks: the question would wait for nobody, and
  // Yes would load over the project it was started for.
  if (AskRestoreAutosave(GetHandle(), CommandLineMode)) {
    // The restored project is kept without a name and is marked changed, so it counts as unsaved
    // work rather than as the autosave file itself.
    const std::string autosaved = AutosavePath(kAutosaveProjectName);
    OpenProjectFile(autosaved.c_str());
    app_->ClearCollectionName();
    app_->MarkCollectionRestored();
    SetProjectName("");
    SetCaption("", true);
    if (timeline_ != nullptr) timeline_->Engine().SetModified(true);
  }

  // Autosave starts only after the restore question has been settled one way or the other.
  app_->autosave.Start();

  // A path still set here was not a project, because a project's path was cleared above. It is
  // copied into a MAX_PATH buffer, truncated if longer, and added to the time-line.
  if (StartupProjectPath[0] != '\0') {
    char path[MAX_PATH];
    std::strncpy(path, StartupProjectPath, MAX_PATH - 1);
    path[MAX_PATH - 1] = '\0';
    StartupProjectPath[0] = '\0';
    if (timeline_ != nullptr) timeline_->AddFile(path, -1);
  }
}

// The mode is read once at the start. Exports run and end the run at once. Plays that start set
// kModePlaying and return, and a later call made in that mode ends the run.
void TMainFrame::RunCommandLineMode() {
  const int32_t mode = CommandLineMode;
  // The end of an unattended run: nobody is there to answer a question to
  // save, and the run changed nothing of the user's.
  auto end = [this] {
    if (timeline_ != nullptr) timeline_->Engine().SetModified(false);
    // Loading may have marked the collection changed (moved files found).
    if (app_->ClipFrame() != nullptr) app_->ClipFrame()->Collection()->SetModified(false);
    PostMessage(WM_CLOSE, 0, 0);
    // Reset after the close is posted; the queued WM_CLOSE is handled later, when the mode already
    // reads none.
    CommandLineMode = kModeNone;
  };
  auto giveUp = [this, end] {
    // The time-line is stopped first, then the run ends as a normal end would.
    if (timeline_ != nullptr) timeline_->SendMessage(kStopMessage, 0, 0);
    end();
  };
  // An export that found no clip says so, and what the load passed over.
  auto noteEmptyProject = [this](bool audioOnly) {
    // When the export wrote, or the list had clips, only a stop or the time-line's reason for
    // writing nothing is recorded. Otherwise the empty project is named and any earlier problem is
    // appended. For example, an unnamed project with problem "x" gives "the project holds no
    // clips; x".
    if (CommandLineExportWritten || !FilmList.Empty()) {
      // A stop signal that came during the export ended it.
      CommandLineExportProblem =
          !CommandLineExportWritten && QuietCloseRequested() ? "the export was stopped" : "";
      // Clips that no track taking part holds (a solo elsewhere, all
      // muted): the export quietly found nothing to write.
      if (!CommandLineExportWritten && CommandLineExportProblem.empty() && timeline_ != nullptr)
        CommandLineExportProblem = timeline_->NothingToExport(audioOnly);
      return;
    }
    std::string text = ProjectName()[0] != '\0' ? std::string("the project '") + ProjectName() + "' holds no clips"
                                                 : std::string("the project holds no clips");
    if (!CommandLineExportProblem.empty()) text += "; " + CommandLineExportProblem;
    CommandLineExportProblem = text;
  };
  switch (mode) {
    case kModeExportWave:
    case kModeExportAiff:
      CommandLineExportWritten =
          timeline_ != nullptr && timeline_->WriteAudio(mode == kModeExportAiff ? 1 : 0, CommandLineExportPath);
      noteEmptyProject(true);
      end();
      break;
    case kModeExportAvi:
      CommandLineExportWritten = timeline_ != nullptr && timeline_->WriteAvi(0, CommandLineExportPath);
      noteEmptyProject(false);
      end();
      break;
    case kModePlay:
    case kModePlayAfterKey: {
      if (timeline_ == nullptr) return giveUp();
      timeline_->CmIncludeAllClips();
      if (timeline_->SendMessage(kPrepareRangeMessage, 0, 0) != 0) {
        // Plain play goes straight on. Play-after-key first waits for the OK/Cancel box, and
        // Cancel gives up like a failed prepare.
        const bool go = mode == kModePlay ||
                        ShowMessageText(GetHandle(), GetString(487), MB_OKCANCEL, GetString(486)) == IDOK;
        if (go && timeline_->SendMessage(kPlayMessage, 0, 0) != 0) {
          CommandLineMode = kModePlaying;
          return;
        }
      }
      giveUp();
      break;
    }
    case 6:
    case 7:
    case 8:
    case kModePlayAfterGpi3:
      if (timeline_ == nullptr) return giveUp();
      timeline_->CmIncludeAllClips();
      if (timeline_->SendMessage(kPrepareRangeMessage, 0, 0) == 0) return giveUp();
      ReportGpiFileElsewhere(mode - 6);
      if (timeline_->SendMessage(kPlayMessage, 2, mode - 6) != 0) {
        CommandLineMode = kModePlaying;
        return;
      }
      giveUp();
      break;
    // Reached again once the started play has come back here; the run then closes.
    case kModePlaying:
      end();
      break;
    case kModeOpeningForPeer:
      // Cleared before playing, so no later call finds this mode. The frame is shown, and play
      // starts only if the range prepares.
      CommandLineMode = kModeNone;
      Show(SW_SHOW);
      if (timeline_ != nullptr && timeline_->SendMessage(kPrepareRangeMessage, 0, 0) != 0)
        timeline_->SendMessage(kPlayMessage, 0, 0);
      break;
    default:
      break;
  }
}

LRESULT TMainFrame::OpenFileForPeer(const char* path) {
  if (path == nullptr) return 0;
  // The request may stop the program's own playback first: a project must
  // not be replaced under a running play.
  if (Playing()) timeline_->CmStop();
  const std::string name = path;
  SetProjectName("");
  SetCaption("", false);
  if (timeline_ != nullptr) timeline_->ClearProject(false);
  app_->CloseCollection();
  app_->ClearCollectionName();
  if (IsProjectFile(name.c_str())) {
    // The read runs with kModeOpeningForPeer set, and the mode is cleared straight after, so only
    // code inside ReadProjectFile ever sees it.
    CommandLineMode = kModeOpeningForPeer;
    ReadProjectFile(name.c_str(), false);
    CommandLineMode = kModeNone;
  } else if (timeline_ != nullptr) {
    // A media path is truncated to MAX_PATH - 1 characters and is always terminated before it is
    // added.
    char buffer[MAX_PATH];
    std::strncpy(buffer, name.c_str(), MAX_PATH - 1);
    buffer[MAX_PATH - 1] = '\0';
    timeline_->AddFile(buffer, 0);
  }
  return FilmList.First() != nullptr ? 1 : 0;
}

// reacquireBusy_ makes a call that arrives while a recheck is still running skip the checks,
// though it still marks autosave pending. Each check is written before "|| changed", so every
// check runs even after an earlier one has found a change.
void TMainFrame::RecheckFiles(LPARAM arg) {
  if (!reacquireBusy_) {
    reacquireBusy_ = true;
    bool changed = ReacquireFiles(timeline_ != nullptr ? timeline_->GetHandle() : GetHandle(), arg == 0);
    changed = AVIVideoData::CheckChangedFiles(GetHandle()) || changed;
    changed = AudioData::CheckChangedFiles(GetHandle()) || changed;
    changed = MidiData::CheckFileTime(GetHandle()) || changed;
    if (changed) {
      if (TheClipCollection != nullptr) TheClipCollection->RedrawClips();
      if (timeline_ != nullptr) timeline_->Engine().ZoomChanged(true);
      // A nonzero arg also paints both windows at once instead of waiting for the next paint.
      if (arg != 0) {
        if (timeline_ != nullptr) timeline_->UpdateWindow();
        if (TheClipCollection != nullptr) TheClipCollection->GetScrollWindow()->UpdateWindow();
      }
    }
    reacquireBusy_ = false;
  }
  app_->autosave.SetPending();
}
