// Sound files of more than two channels, as sox and ffmpeg write them, open
// as clips without a message and play as stereo: channel 1 left, channel 2
// right. The unattended WAVE export of a project of one such clip equals
// sox's "remix 1 2" of the file (ffmpeg's pan for an AVI's sound). A file
// of more channels than the engine takes is refused with its count; an AVI
// of such sound keeps its picture, and says why it has no sound wherever
// it is opened.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "app/clip_frame.h"
#include "clips/clip_collection.h"
#include "ffmpeg_decode.h"
#include "model/film.h"
#include "model/film_list.h"
#include "program_fixture.h"
#include "resources/frame_ids.h"

namespace apptest {
namespace {

using Samples = std::vector<int16_t>;

Samples AsSamples(const std::string& bytes) {
  Samples s(bytes.size() / 2);
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

// A file's sound as 16-bit stereo samples, through sox (remix 1 2 keeps the
// first two channels; without dither, so that 16-bit sound stays as it is).
Samples SoxStereo(const std::string& path) {
  std::string raw;
  EXPECT_TRUE(Shell("sox -D " + Quoted(path) + " -t raw -e signed-integer -b 16 -L - remix 1 2", &raw))
      << path;
  return AsSamples(raw);
}

Samples FfmpegStereo(const std::string& path) {
  std::string raw;
  EXPECT_TRUE(Shell(
      "ffmpeg -v error -i " + Quoted(path) + " -map 0:a:0 -af 'pan=stereo|c0=c0|c1=c1' -f s16le -", &raw))
      << path;
  return AsSamples(raw);
}

int LargestDifference(const Samples& a, const Samples& b) {
  int most = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) most = std::max(most, std::abs(a[i] - b[i]));
  return most;
}

class ManyChannels : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    if (!HaveTool("sox")) GTEST_SKIP() << "sox makes and reads the files";
  }

  // A second of a different tone on each of channels channels, written by
  // sox with its options (for example "-b 24"): every channel tells apart.
  std::string SoxTones(const std::string& name, int channels, const std::string& options) {
    std::string tones;
    for (int c = 0; c < channels; ++c) tones += " sine " + std::to_string(300 + 170 * c);
    const std::string path = File(name);
    EXPECT_TRUE(Shell("sox -D -n -r 44100 -c " + std::to_string(channels) + " " + options + " " +
                      Quoted(path) + " synth 1" + tones + " vol 0.9"))
        << name;
    return path;
  }

  // Adds media as a clip of a new project (no box may come up), runs the
  // program's unattended WAVE export of it, and returns what it wrote.
  Samples Exported(const std::string& media) {
    const std::string project = media + ".tml", out = media + ".out.wav";
    Start();
    // A 16-bit stereo project at the files' rate, whatever an earlier clip
    // of an 8-bit file left in the settings.
    App().SetAudioFormat(44100, 2, 2);
    const std::size_t before = boxes_->shown.size();  // what start-up showed
    MakeProject(project, {media});
    EXPECT_EQ(boxes_->shown.size(), before) << media << ": " << boxes_->shown.back().text;
    Stop();
    std::string errors;
    EXPECT_EQ(RunProgram(Quoted(project) + " /wave " + Quoted(out), &errors), 0) << errors;
    std::string info;
    EXPECT_TRUE(Shell("sox --i -c " + Quoted(out), &info));
    EXPECT_EQ(std::atoi(info.c_str()), 2) << media;
    return SoxStereo(out);
  }
};

// The files of a user: 6-channel 16-bit and 4-channel 24-bit WAVE
// (sox writes both as WAVE_FORMAT_EXTENSIBLE), a 4-channel AIFF, and an AVI
// with 4-channel PCM sound from ffmpeg.
TEST_F(ManyChannels, FilesOfSoxAndFfmpegExportAsTheirFirstTwoChannels) {
  const std::string six = SoxTones("six.wav", 6, "-b 16");
  const Samples expected = SoxStereo(six);
  ASSERT_EQ(expected.size(), 2u * 44100);
  EXPECT_EQ(Exported(six), expected) << "16-bit sound is exported bit for bit";
  // Played, the engine's reader thread reads the file into its own blocks.
  std::string errors;
  EXPECT_EQ(RunProgram(Quoted(six + ".tml") + " /play", &errors,
                       "KOBRIX_AUDIO_RECORD=" + Quoted(File("played.wav")) + " "),
            0)
      << errors;
  Samples played = SoxStereo(File("played.wav"));
  ASSERT_GE(played.size(), expected.size() * 9 / 10);
  played.resize(std::min(played.size(), expected.size()));
  EXPECT_TRUE(played == Samples(expected.begin(), expected.begin() + played.size()))
      << "the played sound differs by up to " << LargestDifference(played, expected);

  const std::string aiff = SoxTones("four.aiff", 4, "-b 16");
  EXPECT_EQ(Exported(aiff), SoxStereo(aiff));

  const std::string wide = SoxTones("four24.wav", 4, "-b 24");
  const Samples wideExpected = SoxStereo(wide);
  const Samples wideGot = Exported(wide);
  ASSERT_EQ(wideGot.size(), wideExpected.size());
  EXPECT_LE(LargestDifference(wideGot, wideExpected), 1) << "24-bit sound cut to 16 bits";

  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg makes the film";
  const std::string avi = File("four.avi");
  ASSERT_TRUE(
      Shell("ffmpeg -v error -f lavfi -i testsrc=size=64x48:rate=25 -f lavfi -i sine=f=440:r=44100 "
            "-f lavfi -i sine=f=700:r=44100 -t 1 -filter_complex "
            "'[1:a][2:a]amerge=inputs=2,pan=4c|c0=c0|c1=c1|c2=0.5*c0|c3=0.5*c1[a]' "
            "-map 0:v -map '[a]' -c:v mjpeg -c:a pcm_s16le " +
            Quoted(avi)));
  const Samples aviExpected = FfmpegStereo(avi);
  ASSERT_EQ(aviExpected.size(), 2u * 44100);
  EXPECT_EQ(Exported(avi), aviExpected);
}

// Every channel count from 3 to 8 in every sample type the engine holds.
// 16-bit sound comes out bit for bit; the others, cut to the project's 16
// bits, within one step of sox's own cut. A channel taken from the wrong
// place in the frame differs by far more.
TEST_F(ManyChannels, EveryCountAndSampleTypeExportsChannelsOneAndTwo) {
  struct Type {
    const char* name;
    const char* options;
    bool exact;
  };
  const Type types[] = {
      {"u8", "-b 8 -e unsigned-integer", false},
      {"s16", "-b 16", true},
      {"s24", "-b 24", false},
      {"s24in32", "-b 32", false},  // made 24 bits in 4 bytes below
      {"s32", "-b 32", false},
      {"float", "-b 32 -e floating-point", false},
  };
  for (int channels = 3; channels <= 8; ++channels) {
    for (const Type& t : types) {
      const std::string name = std::string(t.name) + "-" + std::to_string(channels) + ".wav";
      SCOPED_TRACE(name);
      const std::string path = SoxTones(name, channels, t.options);
      const Samples expected = SoxStereo(path);
      if (std::strcmp(t.name, "s24in32") == 0) {
        // The same samples stated as 24 bits in 4-byte containers (the
        // fmt record's bits per sample; sox's record is extensible, its
        // container size the same), read as the top 24 bits.
        std::string bytes = ReadFile(path);
        const std::size_t fmt = bytes.find("fmt ");
        ASSERT_NE(fmt, std::string::npos);
        bytes[fmt + 8 + 14] = 24;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
      }
      ASSERT_EQ(expected.size(), 2u * 44100);
      const Samples got = Exported(path);
      ASSERT_EQ(got.size(), expected.size());
      if (t.exact) {
        EXPECT_TRUE(got == expected) << "differs by up to " << LargestDifference(got, expected);
      } else {
        EXPECT_LE(LargestDifference(got, expected), 1);
      }
    }
  }
}

// A file of more channels than the engine takes is refused when it is
// added, and the box says how many it has.
TEST_F(ManyChannels, AFileOfTooManyChannelsIsRefusedWithItsCount) {
  const std::string path = SoxTones("nine.wav", 9, "-b 16");
  Start();
  const std::size_t before = boxes_->shown.size();
  char name[MAX_PATH];
  std::snprintf(name, sizeof name, "%s", path.c_str());
  TimeLine().AddFile(name, 0);
  Pump();
  ASSERT_EQ(boxes_->shown.size(), before + 1);
  EXPECT_EQ(boxes_->shown.back().text,
            "File '" + path + "' has invalid format\nThe sound has 9 channels; at most 8 can be read.");
  Stop();
}

// An AVI of 9 channels of sound, opened in each place a clip's file is
// opened: each says why the sound is not read, with the count, and keeps the
// picture. The project and its collection were saved while the file's
// sound had 2 channels. An AVI of such sound alone, and a WAVE of 9
// channels added to the collection, are refused with the count.
TEST_F(ManyChannels, AnAviOfTooManyChannelsKeepsItsPictureAndSaysWhy) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg makes the film";
  const std::string avi = File("nine.avi"), project = File("p.tml");
  // A second of pictures, and a different tone on each channel.
  const auto film = [&](int channels) {
    std::string tones, inputs;
    for (int c = 0; c < channels; ++c) {
      tones += " -f lavfi -i sine=f=" + std::to_string(300 + 170 * c) + ":r=44100";
      inputs += "[" + std::to_string(c + 1) + ":a]";
    }
    return Shell("ffmpeg -y -v error -f lavfi -i testsrc=size=64x48:rate=25" + tones + " -t 1 -filter_complex '" +
                 inputs + "amerge=inputs=" + std::to_string(channels) +
                 "[a]' -map 0:v -map '[a]' -c:v mjpeg -q:v 5 -c:a pcm_s16le " + Quoted(avi));
  };
  ASSERT_TRUE(film(2));
  const std::string kept = File("kept.wav");  // a collection's clip of sound alone
  SoxTones("kept.wav", 2, "-b 16");
  Start();
  ASSERT_NE(App().ClipFrame(), nullptr);
  ASSERT_TRUE(App().ClipFrame()->Collection()->AddFile(kept.c_str(), -1, 0));
  ASSERT_TRUE(App().ClipFrame()->Collection()->AddFile(avi.c_str(), -1, 0));
  MakeProject(project, {avi});
  ASSERT_EQ(FilmList.Count(), 1);
  ASSERT_NE(FilmList.First()->audio, nullptr) << "saved with its sound";
  Stop();
  ASSERT_TRUE(film(9));
  SoxTones("kept.wav", 9, "-b 16");
  std::string probed;
  ASSERT_TRUE(Shell("ffprobe -v error -select_streams a:0 -show_entries stream=channels -of csv=p=0 " + Quoted(avi),
                    &probed));
  ASSERT_EQ(std::atoi(probed.c_str()), 9);
  const std::string frames = Frames(avi);
  ASSERT_EQ(std::count(frames.begin(), frames.end(), '\n'), 25);
  const std::string wave = SoxTones("nine.wav", 9, "-b 16");
  const std::string soundOnly = File("sound.avi");
  ASSERT_TRUE(Shell("ffmpeg -y -v error -i " + Quoted(wave) + " -c:a pcm_s16le " + Quoted(soundOnly)));

  const std::string why = "The sound has 9 channels; at most 8 can be read.";
  const std::string noSound =
      "The sound of the file '" + avi + "' can not be read: its clips are read without sound.\n" + why;
  const std::string keptRefused = "Load Clip Collection: File '" + kept + "' has invalid format\n" + why;
  // What the program said, as "caption: text", in its boxes.
  const auto boxes = [&] {
    std::vector<std::string> said;
    for (const auto& b : boxes_->shown) said.push_back(b.caption + ": " + b.text);
    return said;
  };
  const auto film0 = [] { return FilmList.First(); };
  const auto lastTile = [&]() -> const ClipData* {
    ClipCollection* c = App().ClipFrame()->Collection();
    return c->TileCount() > 0 ? &c->Tile(c->TileCount() - 1)->clip : nullptr;
  };
  const struct {
    const char* where;
    std::function<std::vector<std::string>()> open;
    std::vector<std::string> says;
    // The picture is kept and the sound is not (a file of sound alone: no
    // clip is made).
    std::function<bool()> kept;
  } places[] = {
      {"the time-line's Open Clip",
       [&] {
         char name[MAX_PATH];
         std::snprintf(name, sizeof name, "%s", avi.c_str());
         TimeLine().AddFile(name, 0);
         Pump();
         return boxes();
       },
       {"Open Clip: " + noSound},
       [&] { return film0() != nullptr && film0()->video != nullptr && film0()->audio == nullptr; }},
      {"the collection's Add",
       [&] {
         App().ClipFrame()->Collection()->AddFile(avi.c_str(), -1, 0);
         return boxes();
       },
       {"Open Clip: " + noSound},
       [&] { return lastTile() != nullptr && lastTile()->kind == kClipVideo; }},
      {"Open Project, with its collection",
       [&] {
         chooser_->answers.push_back({ChooserResult::kOk, project, 1});
         Frame().SendMessage(WM_COMMAND, kCmOpenProject, 0);
         Pump();
         return boxes();
       },
       {keptRefused, "Load Clip Collection: " + noSound, "Load Project: " + noSound},
       [&] {
         return FilmList.Count() == 1 && film0()->video != nullptr && film0()->audio == nullptr &&
                lastTile() != nullptr && lastTile()->kind == kClipVideo;
       }},
      {"the unattended export of the project",
       [&] {
         std::string errors;
         EXPECT_EQ(RunProgram(Quoted(project) + " /avi " + Quoted(File("out.avi")), &errors), 0) << errors;
         std::vector<std::string> said;
         for (std::size_t at = errors.find("kobrix: "); at != std::string::npos;) {
           const std::size_t next = errors.find("\nkobrix: ", at);
           said.push_back(errors.substr(at + 8, next == std::string::npos ? std::string::npos : next - at - 8));
           at = next == std::string::npos ? next : next + 1;
         }
         if (!said.empty() && !said.back().empty() && said.back().back() == '\n') said.back().pop_back();
         return said;
       },
       {keptRefused, "Load Clip Collection: " + noSound, "Load Project: " + noSound},
       // ffmpeg decodes the exported film as the file's own.
       [&] { return Frames(File("out.avi")) == frames; }},
      {"the time-line's Open Clip of an AVI of sound alone",
       [&] {
         char name[MAX_PATH];
         std::snprintf(name, sizeof name, "%s", soundOnly.c_str());
         TimeLine().AddFile(name, 0);
         Pump();
         return boxes();
       },
       {"Open Clip: File '" + soundOnly + "' has invalid format\n" + why},
       [&] { return FilmList.Empty(); }},
      {"the collection's Add of a WAVE",
       [&] {
         App().ClipFrame()->Collection()->AddFile(wave.c_str(), -1, 0);
         return boxes();
       },
       {"Open Clip: File '" + wave + "' has invalid format\n" + why},
       [&] { return lastTile() == nullptr; }},
  };
  for (const auto& place : places) {
    SCOPED_TRACE(place.where);
    // The unattended run is a program of its own: none runs beside it.
    const bool unattended = std::strstr(place.where, "unattended") != nullptr;
    if (!unattended) Start();
    if (!unattended) boxes_->shown.clear();
    const std::vector<std::string> said = place.open();
    for (const std::string& text : place.says)
      EXPECT_EQ(std::count(said.begin(), said.end(), text), 1) << text << "\nsaid:\n" << testing::PrintToString(said);
    // Not taken for a damaged or missing file.
    for (const std::string& text : said) EXPECT_EQ(text.find("damaged"), std::string::npos) << text;
    EXPECT_TRUE(place.kept());
    if (!unattended) Stop();
  }
}

}  // namespace
}  // namespace apptest
