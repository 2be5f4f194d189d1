// What an unattended export says about the project it loads: a damaged
// project names its file, the record and what was wrong with it; a clip
// whose file lacks the stream the project names loses that part alone, is
// named, and the rest is exported. What the program writes, it reads back:
// a clip of a source longer than a day reopens with its collection.
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>

#include "program_fixture.h"
#include "support/le_bytes.h"

#include "app/clip_frame.h"
#include "clips/clip_collection.h"
#include "model/film_list.h"
#include "resources/frame_ids.h"

namespace apptest {
namespace {

using lebytes::Le32;
using lebytes::PutLe32;

// Where each record's header lies: the project's records by their tag, the
// first clip's by 1000 + their tag.
std::map<uint32_t, size_t> RecordHeaders(const std::string& project) {
  std::map<uint32_t, size_t> at;
  const size_t end = 42 + Le32(project, 38);
  for (size_t p = 42; p + 8 <= end; p += 8 + Le32(project, p + 4)) {
    const uint32_t tag = Le32(project, p);
    at.emplace(tag, p);
    if (tag != 400 || at.count(1000 + 401) != 0) continue;
    const size_t clipEnd = p + 8 + Le32(project, p + 4);
    for (size_t q = p + 8; q + 8 <= clipEnd; q += 8 + Le32(project, q + 4)) at.emplace(1000 + Le32(project, q), q);
  }
  return at;
}

class LoadReports : public ProgramTest {
 protected:
  // The exit status of an unattended export of project to target, and
  // what it wrote on its standard error.
  int Export(const std::string& project, const std::string& option, const std::string& target,
             std::string* errors) {
    return RunProgram(Quoted(project) + " " + option + " " + Quoted(target), errors);
  }
  // A project of a.wav whose collection the program saved with three
  // clips (a.wav, b.wav, c.wav): the collection file, and where its clip
  // and waveform records lie.
  std::string SaveThreeClips(std::vector<size_t>* clips, std::vector<size_t>* waves) {
    WriteTone(File("a.wav"), 1000);
    WriteTone(File("b.wav"), 1200, 550);
    WriteTone(File("c.wav"), 1400, 660);
    Start();
    EXPECT_NE(App().ClipFrame(), nullptr);
    if (App().ClipFrame() == nullptr) return "";
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
      EXPECT_TRUE(App().ClipFrame()->Collection()->AddFile(File(name).c_str(), -1, 0)) << name;
    MakeProject(File("p.tml"), {File("a.wav")});
    Stop();
    const std::string good = ReadFile(File("p.prc"));
    for (size_t p = 60; p + 8 <= good.size(); p += 8 + Le32(good, p + 4))
      (Le32(good, p) == 1100 ? *clips : *waves).push_back(p);
    return good;
  }
};

// Each damaged copy of a project of one sound clip: the export names the
// copy and the record, and says what is wrong with it.
TEST_F(LoadReports, ADamagedProjectIsNamedWithTheRecordAndWhatIsWrong) {
  WriteTone(File("tone.wav"), 1000);
  Start();
  MakeProject(File("p.tml"), {File("tone.wav")});
  Stop();
  const std::string good = ReadFile(File("p.tml"));
  const std::map<uint32_t, size_t> at = RecordHeaders(good);
  for (uint32_t tag : {101u, 103u, 104u, 111u, 400u, 1301u, 1465u}) ASSERT_EQ(at.count(tag), 1u) << tag;
  ASSERT_EQ(Le32(good, at.at(111) + 4), 8u) << "the solo flags of the two video rows";
  ASSERT_EQ(Le32(good, at.at(1301) + 4), 16u) << "a profile of two points";

  // The second byte of video row 0's solo flag made value: not taken as a
  // solo that silences the sound, but named, and the rest exported.
  const auto solo = [&](unsigned char value) {
    return [&at, value](std::string& b) { b[at.at(111) + 9] = static_cast<char>(value); };
  };
  const auto soloSays = [&](int holds) {
    return std::vector<std::string>{"Open Project: File", "Record 111 at byte " + std::to_string(at.at(111)) +
                                                              " holds " + std::to_string(holds) +
                                                              ", outside 0 to 1"};
  };
  const struct {
    const char* name;
    std::function<void(std::string&)> damage;
    int status;
    std::vector<std::string> says;
  } cases[] = {
      {"cut.tml", [&](std::string& b) { b.resize(at.at(1465) + 10); }, 1,
       {"Open Project: Can not read file", "Clip 1 (record 400 at byte " + std::to_string(at.at(400)) + ")",
        "the file ends inside record 465 at byte " + std::to_string(at.at(1465))}},
      {"long.tml", [&](std::string& b) { PutLe32(b, at.at(1465) + 4, 1000); }, 1,
       {"Open Project: File", "record 465 at byte " + std::to_string(at.at(1465)) + " is 1000 bytes long",
        "past the end of the record that holds it"}},
      {"volume.tml", [&](std::string& b) { PutLe32(b, at.at(1465) + 8, 5000); }, 1,
       {"Open Project: File", "record 465 at byte " + std::to_string(at.at(1465)) + " holds 5000, outside 0 to 2048"}},
      {"points.tml", [&](std::string& b) { PutLe32(b, at.at(1301) + 4, 8); }, 1,
       {"Open Project: File", "record 301 at byte " + std::to_string(at.at(1301)) + " holds 1 point; a profile holds 2 to 1000"}},
      // The count of audio lines with its high byte flipped: the rest loads
      // and is exported.
      {"lines.tml", [&](std::string& b) { b[at.at(104) + 11] = static_cast<char>(b[at.at(104) + 11] ^ 0xFF); }, 0,
       {"Open Project: File", "Record 104 at byte " + std::to_string(at.at(104)) + " holds ", ", outside 1 to 128"}},
      {"solo40.tml", solo(0x40), 0, soloSays(0x4000)},
      {"soloFF.tml", solo(0xFF), 0, soloSays(0xFF00)},
      {"soloF8.tml", solo(0xF8), 0, soloSays(0xF800)},
      {"negative.tml", [&](std::string& b) { PutLe32(b, at.at(103) + 4, 0xFFFFFFF0u); }, 1,
       {"Open Project: File", "Record 103 at byte " + std::to_string(at.at(103)) + " has a negative length (-16)"}},
      {"signature.tml", [&](std::string& b) { b[5] = 'l'; }, 1, {"Open Project: File", "It does not begin with the signature"}},
      // One byte of the version's length: the record runs past the
      // project's, which read on would have ended as if all was read.
      {"over.tml", [&](std::string& b) { b[at.at(101) + 7] = 1; }, 1,
       {"Open Project: File", "Record 101 at byte " + std::to_string(at.at(101)) +
                                  " is 16777220 bytes long, past the end of the record that holds it"}},
      {"across.tml", [&](std::string& b) { PutLe32(b, 38, static_cast<uint32_t>(at.at(400) - 42 + 3)); }, 1,
       {"Open Project: File", "The project record (100) ends 3 bytes after byte " + std::to_string(at.at(400)) +
                                  ", too few for the head of the record there"}},
      // Sizes and tags the reader takes as they are, so that it reads no
      // clip: the export says what it passed over.
      {"ends.tml", [&](std::string& b) { PutLe32(b, 38, static_cast<uint32_t>(at.at(400) - 42)); }, 1,
       {"the project '" + File("ends.tml") + "' holds no clips; the project record (100) ends at byte " +
        std::to_string(at.at(400)) + ", but the file goes on to byte " + std::to_string(good.size())}},
      {"tag.tml", [&](std::string& b) { PutLe32(b, at.at(400), 0x1190); }, 1,
       {"holds no clips; record 4496 at byte " + std::to_string(at.at(400)) +
        ", a kind the program does not know, was passed over"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = good;
    c.damage(bytes);
    const std::string project = File(c.name);
    std::ofstream(project, std::ios::binary) << bytes;
    const std::string target = File(std::string(c.name) + ".wav");
    std::string errors;
    EXPECT_EQ(Export(project, "/wave", target, &errors), c.status) << errors;
    EXPECT_EQ(std::filesystem::exists(target), c.status == 0);
    EXPECT_NE(errors.find("'" + project + "'"), std::string::npos) << errors;
    for (const std::string& text : c.says) EXPECT_NE(errors.find(text), std::string::npos) << text << "\n" << errors;
  }
}

// The project of one byte changed (its version record's length now runs
// past the project's record) opened from the menu: refused in its box,
// nothing loaded and no name kept for a save to write over.
TEST_F(LoadReports, ADamagedProjectIsRefusedInTheOpenProjectBox) {
  WriteTone(File("tone.wav"), 1000);
  Start();
  MakeProject(File("p.tml"), {File("tone.wav")});
  Stop();
  std::string bytes = ReadFile(File("p.tml"));
  ASSERT_EQ(Le32(bytes, 42), 101u);
  bytes[49] = 1;
  std::ofstream(File("p.tml"), std::ios::binary | std::ios::trunc) << bytes;

  Start();
  boxes_->shown.clear();
  chooser_->answers.push_back({ChooserResult::kOk, File("p.tml"), 1});
  Frame().SendMessage(WM_COMMAND, kCmOpenProject, 0);
  ASSERT_EQ(boxes_->shown.size(), 1u);
  EXPECT_EQ(boxes_->shown[0].caption, "Open Project");
  EXPECT_EQ(boxes_->shown[0].text, "File '" + File("p.tml") +
                                       "' has invalid format\nRecord 101 at byte 42 is 16777220 bytes long, past "
                                       "the end of the record that holds it.");
  EXPECT_TRUE(FilmList.Empty());
  EXPECT_STREQ(Frame().ProjectName(), "");
  EXPECT_EQ(ReadFile(File("p.tml")), bytes);
}

// A collection of one byte changed, where a record now runs past the one
// that holds it, a clip's record has another length or holds a value out
// of its range: named with the record and its offset by the unattended run
// of the project that names it, and in the box of the collection frame
// opening it. The project itself is whole, and is exported.
TEST_F(LoadReports, ADamagedCollectionIsNamedWithTheRecordAndWhatIsWrong) {
  WriteTone(File("tone.wav"), 1000);
  Start();
  ASSERT_NE(App().ClipFrame(), nullptr);
  ASSERT_TRUE(App().ClipFrame()->Collection()->AddFile(File("tone.wav").c_str(), -1, 0));
  MakeProject(File("p.tml"), {File("tone.wav")});
  Stop();
  const std::string prc = File("p.prc");
  const std::string good = ReadFile(prc);
  ASSERT_GE(good.size(), 68u);
  ASSERT_EQ(Le32(good, 40), 1000u);
  ASSERT_EQ(Le32(good, 60), 1100u) << "the clip follows the version";
  ASSERT_EQ(Le32(good, 81), 1102u) << "the path follows the name";
  // The clip's in point: the third of its records.
  size_t in = 68;
  while (in + 8 <= good.size() && Le32(good, in) != 1104) in += 8 + Le32(good, in + 4);
  ASSERT_LT(in + 8, good.size());
  // The waveform follows the clip, far longer than it.
  const size_t wave = 68 + Le32(good, 64);
  ASSERT_EQ(Le32(good, wave), 1200u);
  ASSERT_LT(Le32(good, 64), 0x100u);
  ASSERT_GT(Le32(good, wave + 4), 0x4000u);

  const struct {
    const char* what;
    size_t byte;
    char value;
    std::string says;
  } cases[] = {
      // Its length past the collection's end: the waveform after it is found.
      {"a clip past the collection", 67, 1,
       "Clip 1 (record 1100 at byte 60): it is " + std::to_string(Le32(good, 64) + 0x01000000u) +
           " bytes long, but the collection's next record (1200) begins at byte " + std::to_string(wave) + "."},
      {"a clip's record past the clip", in + 7, 1,
       "Clip 1 (record 1100 at byte 60): record 1104 at byte " + std::to_string(in) +
           " is 16777220 bytes long, past the end of the record that holds it."},
      {"an in point with its high bit set", in + 11, '\x80',
       "Clip 1 (record 1100 at byte 60): record 1104 at byte " + std::to_string(in) + " holds " +
           std::to_string(static_cast<int32_t>(Le32(good, in + 8) | 0x80000000u)) + ", outside 0 to 2147483647."},
      {"an in point of five bytes", in + 4, 5,
       "Clip 1 (record 1100 at byte 60): record 1104 at byte " + std::to_string(in) +
           " is 5 bytes long; a value takes 4 bytes."},
      // The clip now runs over the waveform: the clip is the record named,
      // and the waveform is read as the collection's own.
      {"a clip that runs over the waveform", 65, 0x40,
       "Clip 1 (record 1100 at byte 60): it is " + std::to_string(Le32(good, 64) | 0x4000u) +
           " bytes long and runs over record 1200 at byte " + std::to_string(wave) +
           ", the collection's next record."},
      // Its path's id made unknown (1102 at byte 81, now 1024), and its own
      // (1100 at byte 60): the clip is named, not dropped unsaid.
      {"a path of an unknown id", 81, 0,
       "Clip 1 (record 1100 at byte 60): it holds no path (record 1102); record 1024 at byte 81, of a kind a clip "
       "does not hold, was passed over."},
      {"a clip of an unknown id", 60, 0,
       "Record 1024 at byte 60, of a kind a collection does not hold, was passed over."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = good;
    bytes[c.byte] = c.value;
    std::ofstream(prc, std::ios::binary | std::ios::trunc) << bytes;
    const std::string box = "File '" + prc + "' has invalid format\n" + c.says;

    std::string errors;
    EXPECT_EQ(Export(File("p.tml"), "/wave", File("out.wav"), &errors), 0) << errors;
    EXPECT_TRUE(std::filesystem::exists(File("out.wav")));
    EXPECT_NE(errors.find("Load Clip Collection: " + box), std::string::npos) << errors;

    Start();
    boxes_->shown.clear();
    chooser_->answers.push_back({ChooserResult::kOk, prc, 1});
    App().ClipFrame()->SendMessage(WM_COMMAND, TClipFrame::kCmOpenCollection, 0);
    ASSERT_EQ(boxes_->shown.size(), 1u);
    EXPECT_EQ(boxes_->shown[0].caption, "Load Clip Collection");
    EXPECT_EQ(boxes_->shown[0].text, box);
    Stop();
  }
}

// A collection of three clips the program saved, its first clip damaged
// in its length or by a record of the collection's own inside it: the
// clip is named, with its record, where it lies and what is wrong, and the
// other two are loaded. Two damaged clips are both named, in one box and on
// an unattended run's standard error.
TEST_F(LoadReports, ADamagedClipIsNamedAndTakesNoOtherWithIt) {
  // The collection's records: three clips, then their waveforms.
  std::vector<size_t> clips, waves;
  const std::string good = SaveThreeClips(&clips, &waves);
  const std::string prc = File("p.prc");
  ASSERT_EQ(clips.size(), 3u);
  ASSERT_EQ(waves.size(), 3u);
  ASSERT_EQ(clips[0], 60u);
  ASSERT_EQ(Le32(good, waves[0]), 1200u);
  const uint32_t length = Le32(good, 64);
  // The first clip's in point.
  size_t in = 68;
  while (in < clips[1] && Le32(good, in) != 1104) in += 8 + Le32(good, in + 4);
  ASSERT_LT(in, clips[1]);
  const auto setLength = [](size_t clip, uint32_t value) {
    return [clip, value](std::string& b) { PutLe32(b, clip + 4, value); };
  };
  const auto lengthSays = [&](int clip, size_t at, uint32_t value, const char* next, size_t nextAt) {
    return "Clip " + std::to_string(clip) + " (record 1100 at byte " + std::to_string(at) + "): it is " +
           std::to_string(value) + " bytes long, but the collection's next record (" + next + ") begins at byte " +
           std::to_string(nextAt) + ".";
  };
  const auto insideSays = [&](const char* id) {
    return "Clip 1 (record 1100 at byte 60): record " + std::string(id) + " at byte " + std::to_string(in) +
           ", of a kind a clip does not hold, lies inside it.";
  };
  const uint32_t pastEnd = static_cast<uint32_t>(good.size());
  const struct {
    const char* what;
    std::function<void(std::string&)> damage;
    std::string says;
    std::vector<std::string> kept;
  } cases[] = {
      {"shrunk by 10", setLength(60, length - 10), lengthSays(1, 60, length - 10, "1100", clips[1]),
       {"b.wav", "c.wav"}},
      {"past the file's end", setLength(60, pastEnd), lengthSays(1, 60, pastEnd, "1100", clips[1]),
       {"b.wav", "c.wav"}},
      {"a 1100 inside", [&](std::string& b) { PutLe32(b, in, 1100); }, insideSays("1100"), {"b.wav", "c.wav"}},
      {"a 1200 inside", [&](std::string& b) { PutLe32(b, in, 1200); }, insideSays("1200"), {"b.wav", "c.wav"}},
      {"a length of 0", setLength(60, 0), lengthSays(1, 60, 0, "1100", clips[1]), {"b.wav", "c.wav"}},
      {"the first and the last",
       [&](std::string& b) {
         setLength(60, length - 10)(b);
         setLength(clips[2], 0)(b);
       },
       lengthSays(1, 60, length - 10, "1100", clips[1]) + "\n" + lengthSays(3, clips[2], 0, "1200", waves[0]),
       {"b.wav"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = good;
    c.damage(bytes);
    std::ofstream(prc, std::ios::binary | std::ios::trunc) << bytes;
    const std::string box = "File '" + prc + "' has invalid format\n" + c.says;

    std::string errors;
    EXPECT_EQ(Export(File("p.tml"), "/wave", File("out.wav"), &errors), 0) << errors;
    EXPECT_NE(errors.find("Load Clip Collection: " + box + "\n"), std::string::npos) << errors;

    Start();
    boxes_->shown.clear();
    chooser_->answers.push_back({ChooserResult::kOk, prc, 1});
    App().ClipFrame()->SendMessage(WM_COMMAND, TClipFrame::kCmOpenCollection, 0);
    ASSERT_EQ(boxes_->shown.size(), 1u);
    EXPECT_EQ(boxes_->shown[0].caption, "Load Clip Collection");
    EXPECT_EQ(boxes_->shown[0].text, box);
    ClipCollection* collection = App().ClipFrame()->Collection();
    std::vector<std::string> kept;
    for (int i = 0; i < collection->TileCount(); ++i) kept.push_back(collection->Tile(i)->clip.path);
    std::vector<std::string> want;
    for (const std::string& name : c.kept) want.push_back(File(name));
    EXPECT_EQ(kept, want);
    Stop();
  }
}

// A collection of three clips the program saved, damaged however far the
// damage runs: its first clip holding 5 MiB (a record a clip passes over)
// shrunk or grown past the file, shrunk with 5 MiB of zeros after it, or
// shrunk by exactly its last record; or a waveform overview moved between
// the first two clips, its length shrunk, grown, or past the file. The
// damaged record is named on an unattended run's standard error (the run,
// under a cap of its address space, exports) and in the box of the project
// that opens the collection, and clips 2 and 3 load; undamaged, all three.
TEST_F(LoadReports, DamageOfAnyReachInAClipOrOverviewTakesNoOtherClipWithIt) {
  std::vector<size_t> clips, waves;
  const std::string good = SaveThreeClips(&clips, &waves);
  const std::string prc = File("p.prc");
  ASSERT_EQ(clips.size(), 3u);
  ASSERT_EQ(waves.size(), 3u);
  ASSERT_EQ(clips[0], 60u);
  const uint32_t length = Le32(good, 64);
  ASSERT_EQ(Le32(good, clips[1] - 12), 1110u) << "a sound clip's last record, of 12 bytes";
  ASSERT_EQ(Le32(good, clips[1] - 8), 4u);

  constexpr size_t kFar = 5u << 20;
  const auto grow = [](std::string& b, size_t at, uint32_t more) { PutLe32(b, at, Le32(b, at) + more); };
  // The first clip holding 5 MiB in a record of a kind a clip passes over.
  std::string far = good;
  {
    std::string record(8 + kFar, '\x5A');
    PutLe32(record, 0, 1177);
    PutLe32(record, 4, static_cast<uint32_t>(kFar));
    far.insert(clips[1], record);
    grow(far, 64, static_cast<uint32_t>(record.size()));
    grow(far, 44, static_cast<uint32_t>(record.size()));
  }
  const size_t farSecond = clips[1] + 8 + kFar;
  const uint32_t farLength = length + 8 + kFar;
  // 5 MiB of zeros between the first clip and the second.
  std::string zeros = good;
  zeros.insert(clips[1], std::string(kFar, '\0'));
  grow(zeros, 44, static_cast<uint32_t>(kFar));
  // The overview of the sound on the time-line (the others were not made
  // yet), moved between the first two clips.
  const auto full = std::find_if(waves.begin(), waves.end(), [&](size_t w) { return Le32(good, w + 4) > 0x4000; });
  ASSERT_NE(full, waves.end());
  const size_t wave = *full;
  const size_t waveSize = 8 + Le32(good, wave + 4);
  const std::string between = good.substr(0, clips[1]) + good.substr(wave, waveSize) +
                              good.substr(clips[1], wave - clips[1]) + good.substr(wave + waveSize);
  const uint32_t waveLength = static_cast<uint32_t>(waveSize - 8);
  const auto with = [](std::string bytes, size_t at, uint32_t value) {
    PutLe32(bytes, at + 4, value);
    return bytes;
  };
  const auto clipSays = [&](uint32_t value, size_t second) {
    return "Clip 1 (record 1100 at byte 60): it is " + std::to_string(value) +
           " bytes long, but the collection's next record (1100) begins at byte " + std::to_string(second) + ".";
  };
  const auto waveSays = [&](uint32_t value) {
    return "Waveform overview (record 1200 at byte " + std::to_string(clips[1]) + "): it is " +
           std::to_string(value) + " bytes long, but the collection's next record (1100) begins at byte " +
           std::to_string(clips[1] + waveSize) + ".";
  };
  const struct {
    const char* what;
    std::string bytes;
    std::string says;  // empty: undamaged
    bool firstKept;
  } cases[] = {
      {"a clip of 5 MiB", far, "", true},
      {"a clip of 5 MiB shrunk by 10", with(far, 60, farLength - 10), clipSays(farLength - 10, farSecond), false},
      {"a clip of 5 MiB past the file", with(far, 60, 0x7FFFFFF0), clipSays(0x7FFFFFF0, farSecond), false},
      {"a clip shrunk by 10 before 5 MiB of zeros", with(zeros, 60, length - 10),
       clipSays(length - 10, clips[1] + kFar), false},
      {"a clip shrunk by its last record", with(good, 60, length - 12), clipSays(length - 12, clips[1]), false},
      {"an overview between clips", between, "", true},
      {"an overview shrunk by 10", with(between, clips[1], waveLength - 10), waveSays(waveLength - 10), true},
      {"an overview grown by 24", with(between, clips[1], waveLength + 24), waveSays(waveLength + 24), true},
      {"an overview past the file", with(between, clips[1], 0x7FFFFFF0), waveSays(0x7FFFFFF0), true},
  };
  const std::string cap = AddressCap();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(prc, std::ios::binary | std::ios::trunc) << c.bytes;
    const std::string box = "File '" + prc + "' has invalid format\n" + c.says;

    std::string errors;
    std::filesystem::remove(File("out.wav"));
    EXPECT_EQ(RunProgram(Quoted(File("p.tml")) + " /wave " + Quoted(File("out.wav")), &errors, cap), 0) << errors;
    EXPECT_TRUE(std::filesystem::exists(File("out.wav")));
    if (c.says.empty())
      EXPECT_EQ(errors.find("Load Clip Collection"), std::string::npos) << errors;
    else
      EXPECT_NE(errors.find("Load Clip Collection: " + box + "\n"), std::string::npos) << errors;

    boxes_->shown.clear();
    Start(0, File("p.tml"));
    std::vector<std::string> shown;
    for (const auto& b : boxes_->shown)
      if (b.caption == "Load Clip Collection") shown.push_back(b.caption + ": " + b.text);
    EXPECT_EQ(shown, c.says.empty() ? std::vector<std::string>{}
                                    : std::vector<std::string>{"Load Clip Collection: " + box});
    ClipCollection* collection = App().ClipFrame()->Collection();
    std::vector<std::string> kept;
    for (int i = 0; i < collection->TileCount(); ++i) kept.push_back(collection->Tile(i)->clip.path);
    std::vector<std::string> want;
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
      if (c.firstKept || name[0] != 'a') want.push_back(File(name));
    EXPECT_EQ(kept, want);
    Stop();
  }
}

// A project of two clips whose first clip's length was made longer, over
// the whole of the second or over its head only: the first is named with
// the record and where the second begins, on an unattended run's standard
// error and in the Open Project box, and the second is read as its own.
TEST_F(LoadReports, AClipGrownOverTheNextIsNamed) {
  WriteTone(File("a.wav"), 1000);
  WriteTone(File("b.wav"), 1000, 660);
  Start();
  MakeProject(File("p.tml"), {File("a.wav"), File("b.wav")});
  Stop();
  const std::string good = ReadFile(File("p.tml"));
  const size_t first = RecordHeaders(good).at(400);
  const uint32_t length = Le32(good, first + 4);
  const size_t second = first + 8 + length;
  ASSERT_LT(second + 8, good.size());
  ASSERT_EQ(Le32(good, second), 400u) << "the second clip follows the first";
  for (const uint32_t more : {8 + Le32(good, second + 4), 8u}) {
    SCOPED_TRACE(more);
    std::string bytes = good;
    PutLe32(bytes, first + 4, length + more);
    std::ofstream(File("grown.tml"), std::ios::binary | std::ios::trunc) << bytes;
    const std::string says = "Clip 1 (record 400 at byte " + std::to_string(first) + "): it is " +
                             std::to_string(length + more) + " bytes long and runs over record 400 at byte " +
                             std::to_string(second) + ", the next clip's.";

    // The second clip is read as its own and exported.
    std::string errors;
    std::filesystem::remove(File("out.wav"));
    EXPECT_EQ(Export(File("grown.tml"), "/wave", File("out.wav"), &errors), 0) << errors;
    EXPECT_TRUE(std::filesystem::exists(File("out.wav")));
    EXPECT_NE(errors.find("Open Project: File '" + File("grown.tml") + "' has invalid format\n" + says),
              std::string::npos)
        << errors;

    Start();
    boxes_->shown.clear();
    chooser_->answers.push_back({ChooserResult::kOk, File("grown.tml"), 1});
    Frame().SendMessage(WM_COMMAND, kCmOpenProject, 0);
    ASSERT_EQ(boxes_->shown.size(), 1u);
    EXPECT_EQ(boxes_->shown[0].caption, "Open Project");
    EXPECT_EQ(boxes_->shown[0].text, "File '" + File("grown.tml") + "' has invalid format\n" + says);
    Stop();
  }
}

// A clip of a sound of 25 hours, longer than the day a time-line holds,
// saved in a collection from the collection's frame: the collection opened
// again holds it, with the times it was saved with.
TEST_F(LoadReports, AClipOfASourceLongerThanADayReopensWithItsCollection) {
  // 16-bit stereo at 8 kHz: 32 bytes a millisecond.
  constexpr int32_t kLength = 25 * 3600 * 1000;
  WriteSilence(File("long.wav"), static_cast<uint32_t>(kLength) * 32u, 8000);
  Start();
  TClipFrame* frame = App().ClipFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(frame->Collection()->AddFile(File("long.wav").c_str(), -1, 0));
  ASSERT_EQ(frame->Collection()->TileCount(), 1);
  ClipData& clip = frame->Collection()->Tile(0)->clip;
  ASSERT_EQ(clip.sourceLength, kLength);
  clip.inTime = kLength - 2000;
  clip.outTime = kLength - 500;
  clip.duration = 1500;
  chooser_->answers.push_back({ChooserResult::kOk, File("long.prc"), 1});
  frame->SendMessage(WM_COMMAND, TClipFrame::kCmSaveCollectionAs, 0);
  Pump();
  ASSERT_TRUE(std::filesystem::exists(File("long.prc")));
  Stop();

  Start();
  boxes_->shown.clear();
  chooser_->answers.push_back({ChooserResult::kOk, File("long.prc"), 1});
  App().ClipFrame()->SendMessage(WM_COMMAND, TClipFrame::kCmOpenCollection, 0);
  Pump();
  EXPECT_TRUE(boxes_->shown.empty()) << boxes_->shown[0].text;
  ClipCollection* collection = App().ClipFrame()->Collection();
  ASSERT_EQ(collection->TileCount(), 1);
  const ClipData& back = collection->Tile(0)->clip;
  EXPECT_STREQ(back.path, File("long.wav").c_str());
  EXPECT_EQ(back.sourceLength, kLength);
  EXPECT_EQ(back.inTime, kLength - 2000);
  EXPECT_EQ(back.outTime, kLength - 500);
  EXPECT_EQ(back.duration, 1500);
  EXPECT_FALSE(collection->IsModified());
  Stop();
}

// A clip saved with the sound of its AVI file, the file since made again
// without sound: the clip keeps its picture, the missing stream is named,
// and the project is exported.
TEST_F(LoadReports, AClipWhoseFileLacksItsSoundIsExportedWithoutIt) {
  if (!HaveTool("ffmpeg") || !HaveTool("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
  const std::string a = File("vA.avi"), b = File("vB.avi");
  auto make = [this](const std::string& input, const std::string& path) {
    ASSERT_TRUE(Shell("ffmpeg -y -v error " + input + " -t 2 -c:v mjpeg -c:a pcm_s16le " + Quoted(path)));
  };
  make("-f lavfi -i color=red:size=320x240:rate=25 -f lavfi -i sine=frequency=440:sample_rate=44100", a);
  make("-f lavfi -i color=blue:size=320x240:rate=25", b);
  Start();
  MakeProject(File("trans.tml"), {a, b});
  Stop();
  make("-f lavfi -i color=red:size=320x240:rate=25", a);

  std::string errors;
  ASSERT_EQ(Export(File("trans.tml"), "/avi", File("out.avi"), &errors), 0) << errors;
  EXPECT_NE(errors.find("The file '" + a + "' has no audio stream"), std::string::npos) << errors;
  // Not taken for a damaged file, nor asked for again.
  EXPECT_EQ(errors.find("damaged"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("Can not open source file"), std::string::npos) << errors;
  std::string frames;
  ASSERT_TRUE(Shell("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames "
                    "-of csv=p=0 " + Quoted(File("out.avi")),
                    &frames));
  EXPECT_EQ(std::stoi(frames), 50) << frames;
}

}  // namespace
}  // namespace apptest
