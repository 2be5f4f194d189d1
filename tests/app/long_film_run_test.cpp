// A clip longer than the day a time-line holds: placed, it ends at the
// day's end and the user is told; the project saved so reopens as it was
// and exports what was placed. A project an earlier build wrote with such a
// clip running past the day opens with the clip cut there and named.
#include <filesystem>
#include <fstream>

#include "model/film.h"
#include "model/film_list.h"
#include "model/time_code.h"
#include "program_fixture.h"
#include "support/le_bytes.h"
#include "resources/frame_ids.h"
#include "timeline/window/main_timeline_window.h"

namespace apptest {
namespace {

constexpr int32_t kLong = 25 * 3600 * 1000;
// Placed three seconds before the day's end.
constexpr int32_t kAt = kDayMs - 3000;

using lebytes::Le32;
using lebytes::PutLe32;

// Where the first clip's record (400) and the records of its times lie.
struct ClipRecords {
  size_t film = 0, end = 0, out = 0;
};

ClipRecords FindClipRecords(const std::string& project) {
  ClipRecords r;
  const size_t end = 42 + Le32(project, 38);
  for (size_t p = 42; p + 8 <= end; p += 8 + Le32(project, p + 4)) {
    if (Le32(project, p) != 400) continue;
    r.film = p;
    const size_t clipEnd = p + 8 + Le32(project, p + 4);
    for (size_t q = p + 8; q + 8 <= clipEnd; q += 8 + Le32(project, q + 4)) {
      if (Le32(project, q) == 403) r.end = q;
      if (Le32(project, q) == 406) r.out = q;
    }
    break;
  }
  return r;
}

// The sample frames of the data chunk of a WAVE file; -1 when it has none.
int64_t WaveFrames(const std::string& wave) {
  uint32_t blockAlign = 0;
  for (size_t p = 12; p + 8 <= wave.size(); p += 8 + ((Le32(wave, p + 4) + 1) & ~1u)) {
    const std::string id = wave.substr(p, 4);
    if (id == "fmt ")
      blockAlign = static_cast<unsigned char>(wave[p + 20]) | static_cast<unsigned char>(wave[p + 21]) << 8;
    if (id == "data" && blockAlign > 0) return Le32(wave, p + 4) / blockAlign;
  }
  return -1;
}

// The times of a placed clip.
struct Placed {
  std::string name;
  int32_t start = 0, end = 0, in = 0, out = 0, sourceLength = 0;
};

class LongFilmRun : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // 16-bit stereo at 8 kHz: 32 bytes a millisecond, as a sparse file.
    WriteSilence(File("long.wav"), static_cast<uint32_t>(kLong) * 32u, 8000);
  }

  // The 25-hour sound placed at kAt, as the recorder or the command line
  // places a file, and the project saved to path; the film placed.
  Placed PlacedAndSaved(const std::string& path) {
    Start();
    boxes_->shown.clear();
    char buffer[MAX_PATH];
    std::snprintf(buffer, sizeof buffer, "%s", File("long.wav").c_str());
    TimeLine().AddFile(buffer, kAt);
    Pump();
    Placed placed;
    if (FilmList.Count() == 1) {
      const Film& f = *FilmList.First();
      placed = {f.name, f.start, f.end, f.in, f.out, f.sourceLength};
    }
    Frame().SaveProjectFile(path.c_str());
    Pump();
    Stop();
    return placed;
  }

  // Opens path from the menu; the one clip read, or null.
  const Film* Open(const std::string& path) {
    boxes_->shown.clear();
    chooser_->answers.push_back({ChooserResult::kOk, path, 1});
    Frame().SendMessage(WM_COMMAND, kCmOpenProject, 0);
    Pump();
    return FilmList.Count() == 1 ? FilmList.First() : nullptr;
  }
};

TEST_F(LongFilmRun, APlacedClipEndsAtTheDaysEndAndReopensAndExportsAsPlaced) {
  const Placed placed = PlacedAndSaved(File("p.tml"));
  EXPECT_EQ(placed.start, kAt);
  EXPECT_EQ(placed.end, kDayMs);
  EXPECT_EQ(placed.in, 0);
  EXPECT_EQ(placed.out, 3000);
  EXPECT_EQ(placed.sourceLength, kLong);
  // The placing said where it cut the clip.
  bool told = false;
  for (const auto& box : boxes_->shown) {
    told = told || (box.caption == "Insert Clip" &&
                    box.text.find("Clip '" + placed.name + "' would end at ") != std::string::npos &&
                    box.text.find("after the end of the time-line: it ends there") != std::string::npos);
  }
  EXPECT_TRUE(told);

  Start();
  const Film* back = Open(File("p.tml"));
  EXPECT_TRUE(boxes_->shown.empty()) << boxes_->shown[0].text;
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->name, placed.name);
  EXPECT_EQ(back->start, placed.start);
  EXPECT_EQ(back->end, placed.end);
  EXPECT_EQ(back->in, placed.in);
  EXPECT_EQ(back->out, placed.out);
  EXPECT_EQ(back->sourceLength, placed.sourceLength);
  EXPECT_FALSE(TimeLine().Engine().IsModified());
  Stop();

  // The program itself, unattended: nothing to report, and the three
  // seconds placed exported.
  std::string errors;
  ASSERT_EQ(RunProgram(Quoted(File("p.tml")) + " /wave " + Quoted(File("out.wav")), &errors), 0) << errors;
  EXPECT_EQ(errors, "");
  EXPECT_EQ(WaveFrames(ReadFile(File("out.wav"))), 3 * 8000);
}

// What an earlier build wrote for the same placing: the clip's end and out
// point 25 hours on. Opened, the clip is kept, cut at the day's end, and
// named; the rest loads and the clip is exported.
TEST_F(LongFilmRun, AClipStoredPastTheDayOpensCutAtItsEndAndNamed) {
  const Placed placed = PlacedAndSaved(File("p.tml"));
  std::string bytes = ReadFile(File("p.tml"));
  const ClipRecords at = FindClipRecords(bytes);
  ASSERT_TRUE(at.film && at.end && at.out);
  PutLe32(bytes, at.end + 8, static_cast<uint32_t>(kAt + kLong));
  PutLe32(bytes, at.out + 8, static_cast<uint32_t>(kLong));
  std::ofstream(File("old.tml"), std::ios::binary) << bytes;
  const std::string says =
      "Clip '" + placed.name + "', clip 1 (record 400 at byte " + std::to_string(at.film) + "), ends at ";
  const std::string cut = ", after the end of the time-line: it is cut there, at ";

  Start();
  const Film* back = Open(File("old.tml"));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->start, kAt);
  EXPECT_EQ(back->end, kDayMs);
  EXPECT_EQ(back->in, 0);
  EXPECT_EQ(back->out, 3000);
  ASSERT_EQ(boxes_->shown.size(), 1u);
  EXPECT_EQ(boxes_->shown[0].caption, "Load Project");
  EXPECT_EQ(boxes_->shown[0].text,
            says + MsToShortTimeCode(kAt + kLong, TRUE) + cut + MsToShortTimeCode(kDayMs, TRUE) + ".");
  // Cut while read: the project is not the file any more.
  EXPECT_TRUE(TimeLine().Engine().IsModified());
  Stop();

  std::string errors;
  ASSERT_EQ(RunProgram(Quoted(File("old.tml")) + " /wave " + Quoted(File("out.wav")), &errors), 0) << errors;
  EXPECT_NE(errors.find("Load Project: " + says), std::string::npos) << errors;
  EXPECT_NE(errors.find(cut), std::string::npos) << errors;
  EXPECT_EQ(errors.find("record 403"), std::string::npos) << errors;
  EXPECT_EQ(WaveFrames(ReadFile(File("out.wav"))), 3 * 8000);
}

}  // namespace
}  // namespace apptest
