/*
 * Shared helpers and the ProgramTest fixture that runs the program inside the test process and
 * starts child copies of it. SetUp gives each test its own settings home, TMPDIR and
 * XDG_RUNTIME_DIR; Start sets the command-line globals, builds the program objects and the
 * application, then pumps messages; Stop undoes this in reverse order. TearDown kills any child
 * still running, stops the program, and resets settings that outlive it in the process.
 * ChildEnvironment hands children the same folders, so a child and the in-process program see the
 * same settings and state. ScopedTmpfs keeps a private tmpfs alive through a holder process that
 * blocks on a pipe the test keeps open.
 */
#include "program_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/command_line.h"
#include "app/program_seams.h"
#include "audio/audio_player.h"
#include "audio/audio_recorder.h"
#include "audio/effect_list.h"
#include "audio/midi_player.h"
#include "model/film_list.h"
#include "platform/gui/gui.h"
#include "platform/gui/gui_driver.h"
#include "resources/resources.h"
#include "resources/timeline_ids.h"
#include "ui/clip_open_dialog.h"
#include "ui/level_control.h"
#include "video/player.h"
#include "video/vtr.h"
#include "video/velmora_messager.h"

extern MidiPlayer* TheMidiPlayer;

namespace apptest {

bool Shell(const std::string& command, std::string* output) {
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[4096];
  std::string text;
  while (std::size_t n = std::fread(buffer, 1, sizeof(buffer), pipe)) text.append(buffer, n);
  // pclose gives a wait status, so only a normal exit with code 0 counts as success; a child
  // killed by a signal does not.
  const int status = pclose(pipe);
  if (output != nullptr) *output = text;
  return status == 0;
}

bool HaveTool(const char* tool) {
  return Shell(std::string("command -v ") + tool + " >/dev/null 2>&1");
}

void WriteTone(const std::string& path, int ms, int hz, int rate) {
  // Multiplies in 64 bits before dividing. For example, 3000 ms at 44100 Hz gives 132300 frames.
  const uint32_t frames = static_cast<uint32_t>(static_cast<int64_t>(rate) * ms / 1000);
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&out](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>(v >> (8 * i)));
  };
  auto u16 = [&out](uint16_t v) {
    out.put(static_cast<char>(v));
    out.put(static_cast<char>(v >> 8));
  };
  out.write("RIFF", 4);
  // The RIFF size counts the 36 header bytes after this field plus 4 bytes per frame (two 16-bit
  // channels). For 132300 frames that is 529236.
  u32(36 + frames * 4);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(2);
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate) * 4);
  u16(4);
  u16(16);
  out.write("data", 4);
  u32(frames * 4);
  for (uint32_t i = 0; i < frames; ++i) {
    // Amplitude 12000 keeps the sine well inside the 16-bit range. The same sample is written to
    // the left and right channels.
    const auto v = static_cast<int16_t>(std::lround(12000.0 * std::sin(2 * M_PI * hz * i / rate)));
    u16(static_cast<uint16_t>(v));
    u16(static_cast<uint16_t>(v));
  }
}

ScopedTmpfs::ScopedTmpfs(const std::string& at, const std::string& options) : at_(at) {
  const std::string mount = "mount -t tmpfs -o " + options + " tmpfs " + Quoted(at);
  // As root, the mount goes into the shared namespace, and the destructor unmounts it with umount.
  if (getuid() == 0) {
    std::string errors;
    mounted_ = Shell(mount + " 2>&1", &errors);
    if (!mounted_) why_ = "a tmpfs can not be mounted here: " + errors;
    return;
  }
  if (!HaveTool("unshare") || !HaveTool("nsenter") || !HaveTool("setpriv")) {
    why_ = "not root, and unshare, nsenter or setpriv is not installed for a namespace of the test's own";
    return;
  }
  // The holder mounts, says so, and waits on its input; the test's end of
  // that input goes to no program the test starts.
  int input[2], output[2];
  if (pipe2(input, O_CLOEXEC) != 0) return;
  if (pipe2(output, O_CLOEXEC) != 0) {
    close(input[0]);
    close(input[1]);
    return;
  }
  // The holder prints "mounted" only if the mount succeeded. cat then blocks on the holder's
  // input, keeping the namespace alive until hold_ is closed.
  const std::string script = mount + " && echo mounted && exec cat >/dev/null";
  holder_ = fork();
  if (holder_ == 0) {
    dup2(input[0], 0);
    dup2(output[1], 1);
    dup2(output[1], 2);
    // -Urm creates a user namespace mapped to root plus a new mount namespace, so a non-root user
    // may mount there.
    execlp("unshare", "unshare", "-Urm", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(input[0]);
  close(output[1]);
  hold_ = input[1];
  std::string said;
  char buffer[256];
  ssize_t n;
  // Standard error shares this pipe, so if the mount fails, the shell's message is read here and
  // becomes why_.
  while (said.find('\n') == std::string::npos && (n = read(output[0], buffer, sizeof(buffer))) > 0)
    said.append(buffer, static_cast<std::size_t>(n));
  close(output[0]);
  // The check holder_ > 0 also rejects a failed fork.
  mounted_ = holder_ > 0 && said == "mounted\n";
  while (!said.empty() && std::isspace(static_cast<unsigned char>(said.back()))) said.pop_back();
  if (!mounted_) why_ = "not root, and the system refuses a namespace of the test's own with its tmpfs: " + said;
}

ScopedTmpfs::~ScopedTmpfs() {
  if (holder_ > 0) {
    close(hold_);
    // A failed holder is killed as well, so the wait below always ends.
    if (!mounted_) kill(holder_, SIGKILL);
    waitpid(holder_, nullptr, 0);
  } else if (mounted_) {
    Shell("umount " + Quoted(at_));
  }
}

std::string ScopedTmpfs::Inside() const {
  // Returns an empty prefix both as root and when the holder could not be started.
  if (holder_ <= 0) return "";
  // nsenter joins the holder's user and mount namespaces, and setpriv clears the inheritable and
  // bounding capability sets.
  return "nsenter -t " + std::to_string(holder_) +
         " -U -m --preserve-credentials setpriv --inh-caps=-all --bounding-set=-all ";
}

std::string ScopedTmpfs::Seen(const std::string& path) const {
  // /proc/<pid>/root shows files as the holder's mount namespace sees them, so the test can reach
  // the tmpfs from outside.
  return holder_ > 0 ? "/proc/" + std::to_string(holder_) + "/root" + path : path;
}

void WriteSilence(const std::string& path, uint32_t dataBytes, int rate) {
  // A zero-length tone leaves exactly the 44-byte header, whose two size fields are patched below.
  WriteTone(path, 0, 440, rate);
  {
    std::fstream head(path, std::ios::in | std::ios::out | std::ios::binary);
    auto put = [&head](std::streamoff at, uint32_t v) {
      head.seekp(at);
      for (int i = 0; i < 4; ++i) head.put(static_cast<char>(v >> (8 * i)));
    };
    put(4, 36 + dataBytes);
    put(40, dataBytes);
  }
  // Extending the file with truncate leaves a hole that reads back as zeros, which is silence. For
  // an hour at 44.1 kHz, dataBytes is 635040000, yet the file uses almost no disk.
  ASSERT_EQ(truncate(path.c_str(), 44 + static_cast<off_t>(dataBytes)), 0);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void ProgramTest::SetUp() {
  home_ = std::make_unique<ScopedSettingsHome>();
  tmpdir_ = std::make_unique<ScopedEnv>("TMPDIR", temp_.path());
  runtimeEnv_ = std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", runtime_.path());
  boxes_ = std::make_unique<RecordingBoxes>(IDNO);
  RegisterProgramResources();
}

void ProgramTest::Start(int32_t mode, const std::string& startup) {
  CommandLineMode = mode;
  // snprintf cuts the path to fit the buffer and always terminates it.
  std::snprintf(StartupProjectPath, sizeof(StartupProjectPath), "%s", startup.c_str());
  StartProgramObjects();
  chooser_ = std::make_unique<filetest::ScriptedChooser>();
  app_ = std::make_unique<kobrix32App>();
  TheApp = app_.get();
  app_->InitInstance();
  Pump();
}

void ProgramTest::Pump() {
  // Runs a fixed 30 pump rounds rather than pumping until the queue is idle.
  for (int i = 0; i < 30; ++i) GuiPumpMessages();
}

void ProgramTest::Stop() {
  if (app_ == nullptr) return;
  if (app_->MainFrame() != nullptr && app_->MainFrame()->GetHandle() != nullptr) {
    // Clearing the modified flag first means destroying the frame finds nothing unsaved to ask
    // about.
    TimeLine().Engine().SetModified(false);
    app_->MainFrame()->Destroy();
  }
  // Pumping after the destroy lets the messages it posts run while the application object still
  // exists.
  Pump();
  TheApp = nullptr;
  app_.reset();
  chooser_.reset();
  EndProgramObjects();
  CommandLineMode = 0;
  StartupProjectPath[0] = '\0';
}

void ProgramTest::TearDown() {
  for (pid_t child : started_) {
    // WNOHANG returns 0 only for a child still running; a child that already ended is reaped by
    // this same call.
    if (waitpid(child, nullptr, WNOHANG) == 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
  }
  started_.clear();
  Stop();
  boxes_.reset();
  // Program-wide settings outlive the program in this process.
  AutoPreview() = false;
  const AudioMeterSettings meters;
  TLevelControl::Settings() = meters;
  TLevelControl::NormalizeLevels(meters.levels);
}

void ProgramTest::MakeProject(const std::string& path, const std::vector<std::string>& media) {
  for (const std::string& m : media) {
    char buffer[MAX_PATH];
    // AddFile takes a char buffer, so paths longer than MAX_PATH are cut short here.
    std::snprintf(buffer, sizeof(buffer), "%s", m.c_str());
    TimeLine().AddFile(buffer, 0);
    Pump();
  }
  Frame().SaveProjectFile(path.c_str());
  Pump();
}

HWND ProgramTest::RecordInto(const std::string& take) {
  if (TheAudioRecorder == nullptr) TheAudioRecorder = new TAudioRecorder();
  // Queues the answer for the file chooser that the record command opens.
  chooser_->answers.push_back({ChooserResult::kOk, take, 1});
  TimeLine().SendMessage(WM_COMMAND, kCmRecordAudio, 0);
  Pump();
  if (TheAudioRecorder->Dialog() == nullptr) return nullptr;
  HWND recorder = TheAudioRecorder->Dialog()->GetHandle();
  for (int button : {1484, 1484}) {  // prepare, then record
    ::SendMessage(recorder, WM_COMMAND, button, 0);
    Pump();
  }
  return recorder;
}

std::string ProgramTest::ProgramForOthers() {
  // test -x run as nobody shows whether other users can reach and execute the build's program.
  if (Shell("setpriv --reuid=nobody --regid=nogroup --clear-groups test -x '" KOBRIX_PROGRAM "'"))
    return KOBRIX_PROGRAM;
  // The program needs nothing beside it for the runs that go through here.
  const std::string copy = File("kobrix");
  std::error_code failed;
  std::filesystem::copy_file(KOBRIX_PROGRAM, copy, std::filesystem::copy_options::overwrite_existing, failed);
  // A failed copy is reported as a test failure, but the copy's path is still returned.
  if (failed || chmod(copy.c_str(), 0755) != 0) ADD_FAILURE() << "the program can not be copied to " << copy;
  return copy;
}

int ProgramTest::RunProgram(const std::string& args, std::string* errors, const std::string& environment,
                            int seconds) {
  const std::string err = File("stderr.txt");
  // Standard output is discarded. Standard error goes to stderr.txt in the test folder, which each
  // run overwrites.
  const int status = std::system((ChildEnvironment() + environment + " timeout " + std::to_string(seconds) +
                                  " '" KOBRIX_PROGRAM "' " + args + " 2>" + Quoted(err) + " >/dev/null")
                                     .c_str());
  if (errors != nullptr) *errors = ReadFile(err);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ProgramTest::ChildEnvironment() const {
  // The trailing space lets callers append more words. Because env applies assignments in order, a
  // later KOBRIX_GUI=sdl overrides the headless setting here.
  return "env KOBRIX_HOME='" + home_->path() + "' XDG_STATE_HOME='" + home_->path() + "/state' TMPDIR='" + temp_.path() + "' XDG_RUNTIME_DIR='" +
         runtime_.path() + "' KOBRIX_GUI=headless KOBRIX_AUDIO=virtual ";
}

}  // namespace apptest
