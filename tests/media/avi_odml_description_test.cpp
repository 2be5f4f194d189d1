// The quick look at an OpenDML AVI that the clip-open box shows: its length
// is that of all its parts, not the first part's that its main header
// counts.
#include <gtest/gtest.h>

#include "audio_fixtures.h"
#include "media/video_data.h"
#include "support/odml_avi.h"

namespace {

TEST(OdmlDescription, TheLengthIsThatOfEveryPart) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg makes the film";
  TempFolder folder;
  const std::string base = folder.Path("base.avi"), path = folder.Path("parts.avi");
  ASSERT_TRUE(RunCommand("ffmpeg -v error -f lavfi -i testsrc=size=64x48:rate=25 -f lavfi -i "
                         "sine=frequency=440:sample_rate=44100 -t 4 -c:v mjpeg -q:v 5 -c:a pcm_s16le '" +
                         base + "'"));
  const Bytes raw = ReadWholeFile(base);
  std::string parts;
  odml::Layout layout;
  ASSERT_TRUE(odml::MakeParts(std::string(raw.begin(), raw.end()), 4, &parts, &layout));
  ASSERT_EQ(layout.frames, 100u);
  folder.Write("parts.avi", Bytes(parts.begin(), parts.end()));
  ASSERT_EQ(odml::Le32(parts, layout.avih + 16), 25u) << "the main header counts the first part";

  AviFileInfo info;
  ASSERT_EQ(DescribeAviFile(path.c_str(), &info), 3);
  EXPECT_EQ(info.microSecPerFrame, 40000u);
  EXPECT_EQ(info.totalFrames, 100u);
  // The same while the film is open as a source.
  AVIVideoData* open = AVIVideoData::OpenShared(nullptr, kVideoKindAvi, path.c_str(), 0);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->frameCount, 100);
  AviFileInfo again;
  EXPECT_EQ(DescribeAviFile(path.c_str(), &again), 3);
  EXPECT_EQ(again.totalFrames, 100u);
  EXPECT_EQ(AVIVideoData::FindByName(path.c_str()), open) << "the description leaves the shared list as it was";
  open->Release();
}

}  // namespace
