// AVI files past 1 GB as ffmpeg writes them: a "RIFF AVI " part, then
// "RIFF AVIX" parts, with "indx" indexes and an "idx1" that covers the first
// part only. Every frame and every sample comes out as ffmpeg decodes it,
// also past 2 GB.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "audio_fixtures.h"
#include "media/audio_readers.h"
#include "media/video_data.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr std::size_t kRow = kWidth * 3;
constexpr std::size_t kPicture = kRow * kHeight;

std::string Quoted(const std::string& s) {
  return "'" + s + "'";
}

// frames raw pictures of 6 MB each (a small test picture made large, which
// ffmpeg makes faster than a large one), and sound when sound is set.
bool MakeFile(const std::string& path, int frames, bool sound) {
  std::string command = "ffmpeg -v error -y -f lavfi -i testsrc=size=240x135:rate=25";
  if (sound) command += " -f lavfi -i sine=frequency=440:sample_rate=44100 -c:a pcm_s16le";
  command += " -frames:v " + std::to_string(frames) +
             " -vf scale=1920:1080:flags=neighbor -c:v rawvideo -pix_fmt bgr24 " + Quoted(path);
  return RunCommand(command);
}

// What MakeFile writes for frames: the pictures with their chunk headers;
// the sound and the indexes fit in the spare room the check adds.
std::uint64_t FileBytes(int frames) {
  return static_cast<std::uint64_t>(frames) * (kPicture + 8);
}

struct PipeCloser {
  void operator()(std::FILE* f) const { pclose(f); }
};

// Compares every frame with ffmpeg's decode, read one picture at a time.
void ExpectFramesAsFfmpeg(const std::string& path, int frames) {
  AVIVideoData* v = new AVIVideoData(path.c_str());
  ASSERT_EQ(v->ReadAviFile(path.c_str()), 0);
  ASSERT_EQ(v->frameCount, frames);
  ASSERT_TRUE(v->OpenFileHandle());
  std::unique_ptr<std::FILE, PipeCloser> ffmpeg(
      popen(("ffmpeg -v error -i " + Quoted(path) + " -map 0:v -f rawvideo -pix_fmt bgr24 -").c_str(), "r"));
  ASSERT_NE(ffmpeg, nullptr);
  std::vector<BYTE> theirs(kPicture), ours(kPicture);
  int compared = 0;
  for (; std::fread(theirs.data(), 1, kPicture, ffmpeg.get()) == kPicture; ++compared) {
    ASSERT_LT(compared, frames) << "ffmpeg decodes more frames";
    int32_t size = 0;
    bool key = false;
    ASSERT_EQ(v->ReadRawFrame(compared, 0, ours.data(), &size, &key, false), 0) << compared;
    ASSERT_EQ(size, static_cast<int32_t>(kPicture)) << compared;
    // ffmpeg stores its raw pictures from the top down (a negative height).
    ASSERT_EQ(std::memcmp(ours.data(), theirs.data(), kPicture), 0) << "frame " << compared;
  }
  EXPECT_EQ(compared, frames);
  v->CloseFileHandle();
  delete v;
}

TEST(LargeAviFiles, EveryFrameOfFfmpegsPartsAsFfmpegDecodesIt) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg makes and decodes the files";
  TempFolder folder;
  // Past 1 GB a second part begins, past 2 GB a third, at positions that
  // no longer fit a signed 32-bit seek.
  const std::string path = folder.Path("large.avi");
  constexpr int kFrames = 360;
  if (!DiskHasRoomFor(folder.path(), FileBytes(kFrames)))
    GTEST_SKIP() << "not enough free disk in the temporary folder for the file";
  ASSERT_TRUE(MakeFile(path, kFrames, false));
  ASSERT_GT(std::filesystem::file_size(path), 1u << 31);
  ExpectFramesAsFfmpeg(path, kFrames);
  std::filesystem::remove(path);
}

TEST(LargeAviFiles, TheSoundOfAllPartsAsFfmpegDecodesIt) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg makes and decodes the files";
  RecordingHooks hooks;
  TempFolder folder;
  const std::string path = folder.Path("sound.avi");
  constexpr int kFrames = 200;
  if (!DiskHasRoomFor(folder.path(), FileBytes(kFrames)))
    GTEST_SKIP() << "not enough free disk in the temporary folder for the file";
  ASSERT_TRUE(MakeFile(path, kFrames, true));
  ASSERT_GT(std::filesystem::file_size(path), 1u << 30);
  Bytes expected;
  ASSERT_TRUE(RunCommand("ffmpeg -v error -i " + Quoted(path) + " -map 0:a -f s16le -", &expected));
  ASSERT_GT(expected.size(), 7u * 44100 * 2);  // some eight seconds of mono

  TReadAVIAudio r(path.c_str());
  ASSERT_EQ(r.error, 0);
  ASSERT_EQ(r.totalBytes, static_cast<std::int64_t>(expected.size()));
  ASSERT_TRUE(r.BeginRead());
  Bytes got(expected.size(), 0);
  EXPECT_EQ(r.ReadBytes(got.data(), 0, static_cast<LONG>(got.size())), static_cast<LONG>(got.size()));
  r.EndRead();
  EXPECT_TRUE(got == expected);
  std::filesystem::remove(path);
}

}  // namespace
