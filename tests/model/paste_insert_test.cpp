/*
 * Tests Engine::PasteClips and InsertClips against a fake engine with clips on the time-line list
 * and the clipboard. Paste places a copy of the clipboard's clips at a time, choosing the audio
 * line and video row, or refusing with one box and no change. Insert cuts the clip that crosses
 * the time, moves every later clip by the inserted length and lengthens the project. Each edit
 * must be one undo step that brings back the list, the length, the line count and every source
 * opening. Times are in milliseconds, with frames 40 ms apart.
 */
#include <gtest/gtest.h>

#include <set>

#include "edit_fakes.h"
#include "model/changed_ranges.h"

namespace edittest {
namespace {

// Fixture adding the audio panel's geometry and the checks shared by refusals.
class PasteInsertTest : public EditTest {
 protected:
  // Four audio lines of 48 pixels with line 1 first in view and line 3 cut
  // off at the panel's bottom: lines 1 and 2 are wholly visible.
  void AudioGeometry(const std::set<int32_t>& folded = {}) {
    // Folded lines take zoom 3, the others 1; Layout must follow, so that the panel recomputes
    // which lines are wholly shown.
    for (int32_t i = 0; i < 4; ++i) engine.audioPanel[i].SetZoom(folded.count(i) ? 3 : 1);
    engine.audioPanel.firstShown = 1;
    engine.audioPanel.clientHeight = 120;
    engine.audioPanel.Layout(engine.rowGap);
  }
  // Refused pastes show one box and leave the project as it was.
  void ExpectRefused(const char* text, const std::vector<FilmRecord>& before, int32_t length) {
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, text);
    EXPECT_EQ(boxes.boxes[0].caption, "Can not paste the clipboard contents");
    EXPECT_EQ(boxes.boxes[0].flags, static_cast<UINT>(MB_ICONEXCLAMATION));
    // The list must equal what it was before, record by record.
    EXPECT_EQ(Records(FilmList), before);
    EXPECT_EQ(engine.length, length);
    // A refused paste leaves no undo step and the project unmodified.
    EXPECT_EQ(UndoSteps(), 0);
    EXPECT_FALSE(engine.IsModified());
  }
};

// ---- Paste.

TEST_F(PasteInsertTest, AudioTakesTheFirstFreeLineOfTheFourRuns) {
  const char* const kTaken = "The target range is (partially) occupied by another audio clip(s)";
  struct Case {
    const char* what;
    int32_t wanted;
    std::set<int32_t> taken, folded;
    // A refused case expects the "occupied" box.
    int32_t line;  // -1: refused
  } cases[] = {
      {"the wanted line", 2, {}, {}, 2},
      {"run 1 goes down the view", 1, {1}, {}, 2},
      {"run 2 goes up the view", 2, {2}, {}, 1},
      {"run 3 goes below the view", 1, {1, 2}, {}, 3},
      {"run 4 goes above the view", 1, {1, 2, 3}, {}, 0},
      {"no line: the first one shown", -1, {}, {}, 1},
      {"a wanted line above the view", 0, {0}, {}, 1},
      {"a folded line is passed over", 2, {}, {2}, 3},
      {"a folded first line", -1, {}, {1}, 2},
      {"folded or taken everywhere", 1, {0, 2, 3}, {1}, -1},
      {"every line taken", 1, {0, 1, 2, 3}, {}, -1},
  };
  // Each case resets the list, clipboard, undo history, boxes and modified flag, so no case sees
  // another's clips.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FilmList.Clear();
    ClipClipboard.Clear();
    UndoScript::ClearAll();
    UndoScript::SetPending(0);
    boxes.boxes.clear();
    engine.SetModified(false);
    AudioGeometry(c.folded);
    // Each blocker spans 5500 to 6500 and overlaps the paste at 5000 to 6000.
    for (int32_t line : c.taken) OnLine("blocker", nullptr, NewAudio(), nullptr, 5500, 1000, 0, line);
    OnClipboard(Make("clip", nullptr, NewAudio(), nullptr, 0, 1000, 0, 0));
    const auto before = Records(FilmList);
    // Arguments after the time are the wanted video row and audio line; -1 asks for none.
    const bool pasted = engine.PasteClips(nullptr, 5000, -1, c.wanted);
    if (c.line < 0) {
      EXPECT_FALSE(pasted);
      ExpectRefused(kTaken, before, 60000);
      continue;
    }
    ASSERT_TRUE(pasted);
    Film* clip = Named("clip");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->audioLine, c.line);
    EXPECT_EQ(clip->start, 5000);
    EXPECT_TRUE(boxes.boxes.empty());
  }
}

TEST_F(PasteInsertTest, VideoTakesTheFirstFreeRowShift) {
  const char* const kTaken = "The target range is (partially) occupied by another video clip(s)";
  struct Case {
    const char* what;
    std::vector<int32_t> rows;  // of the clipboard's clips
    int32_t wanted;
    std::set<int32_t> taken;
    int32_t lowRow;  // where the lowest clipboard row lands; -1: refused
  } cases[] = {
      {"row 1 at row 0 when row 0 is taken", {1}, -1, {0}, 1},
      {"row 1 at row 0", {1}, 0, {}, 0},
      {"row 0 at row 1", {0}, 1, {}, 1},
      {"row 0 at row 1 when row 1 is taken", {0}, 1, {1}, 0},
      {"row 0 at row 0 when row 0 is taken", {0}, 0, {0}, 1},
      {"two rows fit only unshifted", {0, 1}, 1, {}, 0},
      {"two rows with one taken", {0, 1}, 0, {1}, -1},
      {"both rows taken", {0}, 0, {0, 1}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FilmList.Clear();
    ClipClipboard.Clear();
    UndoScript::ClearAll();
    UndoScript::SetPending(0);
    boxes.boxes.clear();
    engine.SetModified(false);
    // A blocker spans 2960 to 3040, overlapping the pasted 2000 to 3000.
    for (int32_t row : c.taken) OnLine("blocker", NewVideo(), nullptr, nullptr, 2960, 80, row);
    // One clipboard clip per listed row, all at 1000 to 2000.
    for (int32_t row : c.rows) OnClipboard(Make("clip", NewVideo(), nullptr, nullptr, 1000, 1000, row));
    const auto before = Records(FilmList);
    const bool pasted = engine.PasteClips(nullptr, 2000, c.wanted, -1);
    if (c.lowRow < 0) {
      EXPECT_FALSE(pasted);
      ExpectRefused(kTaken, before, 60000);
      continue;
    }
    ASSERT_TRUE(pasted);
    // The copies come in the order of c.rows, so rows[0] is the lowest clipboard row.
    const auto clips = AllNamed("clip");
    ASSERT_EQ(clips.size(), c.rows.size());
    for (std::size_t i = 0; i < clips.size(); ++i) {
      // The block shifts as a whole, so the gaps between clipboard rows are kept.
      EXPECT_EQ(clips[i]->videoRow, c.rows[i] - c.rows[0] + c.lowRow);
      EXPECT_EQ(clips[i]->start, 2000);
    }
  }
}

TEST_F(PasteInsertTest, MidiAndTooManyLinesAreRefusedWithTheirMessages) {
  ShowAllLines();
  FakeMidi* song = NewMidi();
  // The clipboard part spans 0 to 1000, so pasted at 5500 it overlaps the song at 5000 to 6000.
  OnLine("song", nullptr, nullptr, song, 5000, 1000);
  OnClipboard(Make("part", nullptr, nullptr, song, 0, 1000));
  auto before = Records(FilmList);
  // The length is set so that the preparation's growth can be seen to be undone.
  engine.length = 6000;
  EXPECT_FALSE(engine.PasteClips(nullptr, 5500, -1, -1));
  // The preparation had made room for the block; the refusal gives it back.
  ExpectRefused("The target range is (partially) occupied by another midi clip(s)", before, 6000);

  FilmList.Clear();
  ClipClipboard.Clear();
  boxes.boxes.clear();
  OnClipboard(Make("top", nullptr, NewAudio(), nullptr, 0, 1000, 0, 0));
  OnClipboard(Make("bottom", nullptr, NewAudio(), nullptr, 0, 1000, 0, 3));
  ASSERT_TRUE(engine.SetAudioLineCount(3));
  engine.SetModified(false);
  before = Records(FilmList);
  EXPECT_FALSE(engine.PasteClips(nullptr, 0, -1, 2));
  ExpectRefused(
      "Operation failed - Too many audio tracks in the clipboard data!\nAdd audio tracks to the project and "
      "retry "
      "the operation.",
      before, 6000);

  // With four lines only the unshifted place fits, whatever line is wanted.
  ASSERT_TRUE(engine.SetAudioLineCount(4));
  boxes.boxes.clear();
  ASSERT_TRUE(engine.PasteClips(nullptr, 0, -1, 2));
  EXPECT_EQ(Named("top")->audioLine, 0);
  EXPECT_EQ(Named("bottom")->audioLine, 3);
}

TEST_F(PasteInsertTest, PasteMovesByWholeFramesEitherWay) {
  OnClipboard(Make("picture", NewVideo(), nullptr, nullptr, 4000, 1000, 0));
  OnClipboard(Make("sound", nullptr, NewAudio(), nullptr, 4000, 1000, 0, 1));
  struct Case {
    int32_t at, start;
  } cases[] = {{2010, 2000}, {6010, 6000}, {4000, 4000}};
  for (const Case& c : cases) {
    FilmList.Clear();
    // The list is cleared each time, so earlier copies do not block.
    ASSERT_TRUE(engine.PasteClips(nullptr, c.at, 0, 1));
    EXPECT_EQ(Named("picture")->start, c.start) << c.at;
    // The sound moves with the picture, keeping their common start.
    EXPECT_EQ(Named("sound")->start, c.start) << c.at;
    EXPECT_EQ(Named("picture")->end - Named("picture")->start, 1000);
  }
}

TEST_F(PasteInsertTest, PastedCopiesShareEffectsHoldUsesAndUndoInOneStep) {
  ShowAllLines();
  FakeVideo* video = NewVideo();
  FakeAudio* audio = NewAudio();
  FakeEffects* fx = Effects();
  Film* source = OnClipboard(Make("clip", video, audio, nullptr, 1000, 2000, 1, 0, 400));
  source->effects = fx;
  source->group = 5;
  OnLine("there", nullptr, NewAudio(), nullptr, 0, 9000, 0, 0);
  const auto before = Records(FilmList);
  const auto clipboard = Records(ClipClipboard);
  const int videoRefs = video->refs, audioRefs = audio->refs, fxRefs = fx->refs;

  // Pasting at 3000 moves the clip 2000 later: 3000 to 5000, in unchanged.
  ASSERT_TRUE(engine.PasteClips(nullptr, 3000, -1, -1));

  Film* copy = Named("clip");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->start, 3000);
  EXPECT_EQ(copy->end, 5000);
  EXPECT_EQ(copy->in, 400);
  EXPECT_EQ(copy->videoRow, 0);   // row 1 was asked for row 0's place
  EXPECT_EQ(copy->audioLine, 1);  // line 0 is taken
  // Pasted copies become the selection, whatever group the clipboard clip had.
  EXPECT_EQ(copy->group, SelectionGroup);
  EXPECT_EQ(copy->effects, fx);
  EXPECT_EQ(fx->refs, fxRefs + 1);
  EXPECT_EQ(fx->openCount, 1);
  // The copy's effects are opened once, for its sound source.
  EXPECT_EQ(fx->openedFor, audio);
  EXPECT_EQ(video->openCount, 1);
  EXPECT_EQ(audio->openCount, 1);
  EXPECT_EQ(video->refs, videoRefs + 1);
  EXPECT_EQ(audio->refs, audioRefs + 1);
  // The copy is linked last, so its stamp equals the counter.
  EXPECT_EQ(copy->stamp, LinkCounter);
  // origin = 3000 - 400 = 2600, put on a whole pixel.
  EXPECT_EQ(copy->origin, engine.PixelsToTime(engine.TimeToPixels(2600)));
  EXPECT_EQ(LineChangedRange[1].start, 3000);
  EXPECT_EQ(LineChangedRange[1].end, 5000);
  EXPECT_EQ(editView.allLines, 1);
  EXPECT_TRUE(engine.IsModified());
  // Pasting leaves the clipboard as it was.
  EXPECT_EQ(Records(ClipClipboard), clipboard);

  EXPECT_EQ(UndoSteps(), 1);
  // Undo closes what the paste opened and clears the modified flag.
  ASSERT_TRUE(engine.CmUndo());
  EXPECT_EQ(Records(FilmList), before);
  EXPECT_EQ(video->openCount, 0);
  EXPECT_EQ(audio->openCount, 0);
  EXPECT_EQ(fx->openCount, 0);
  EXPECT_FALSE(engine.IsModified());
}

// ---- Insert.

// The time-line holds one day: a pasted clip running past its end ends
// there, and the user is told; an insert that would push a clip past it is
// refused.
TEST_F(PasteInsertTest, NothingIsPastedOrInsertedPastTheDaysEnd) {
  constexpr int32_t kLong = 25 * 3600 * 1000;
  ShowAllLines();
  OnClipboard(Make("long", nullptr, NewAudio(kLong), nullptr, 0, kLong, 0, 0));
  // Pasted 2000 ms before the day's end: it is cut to end at kDayMs, with out = 2000.
  ASSERT_TRUE(engine.PasteClips(nullptr, kDayMs - 2000, -1, 0));
  Film* pasted = Named("long");
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(pasted->start, kDayMs - 2000);
  EXPECT_EQ(pasted->end, kDayMs);
  EXPECT_EQ(pasted->out, 2000);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "Paste clips");
  // The box gives the uncut end and the end it was cut to.
  EXPECT_EQ(boxes.boxes[0].text, std::string("Clip 'long' would end at ") +
                                     MsToShortTimeCode(kDayMs - 2000 + kLong, TRUE) +
                                     ", after the end of the time-line: it ends there, at " +
                                     MsToShortTimeCode(kDayMs, TRUE) + ".");

  // The clip ending at the day's end would be pushed past it.
  pasted->group = 0;
  ClipClipboard.Clear();
  OnClipboard(Make("short", nullptr, NewAudio(), nullptr, 0, 1000, 0, 0));
  UndoScript::ClearAll();
  UndoScript::SetPending(0);
  boxes.boxes.clear();
  engine.SetModified(false);
  const auto before = Records(FilmList);
  const int32_t length = engine.length;
  // Inserting 1000 ms at 1000 would push the long clip, which ends at kDayMs.
  engine.InsertClips(nullptr, 1000);
  ExpectRefused("The clips would be moved past the end of the time-line.", before, length);
}

TEST_F(PasteInsertTest, InsertCutsTheCrossingClipAndMovesTheLaterOnes) {
  ShowAllLines();
  // With this set, the cut clip's two parts get declick flags at the cut.
  engine.autoSetDeclick = true;
  FakeAudio* audio = NewAudio();
  FakeEffects* fx = Effects();
  Film* crossing = OnLine("crossing", nullptr, audio, nullptr, 0, 10000, 0, 0);
  crossing->effects = fx;
  // The crossing clip's effects are already open once; the right part gets its own clone.
  fx->openCount = 1;
  crossing->group = 4;
  // Starts exactly at the insert time, so it is moved, not cut.
  OnLine("at the time", nullptr, NewAudio(), nullptr, 3000, 1000, 0, 2);
  OnLine("later", nullptr, NewAudio(), nullptr, 6000, 1000, 0, 1);
  OnLine("earlier", nullptr, NewAudio(), nullptr, 500, 1000, 0, 3);
  FakeEffects* clipFx = Effects();
  Film* source = OnClipboard(Make("clip", nullptr, NewAudio(), nullptr, 700, 2000, 0, 0));
  source->effects = clipFx;

  engine.InsertClips(nullptr, 3000);

  // The right part is linked after the left, so it comes last.
  Film* right = AllNamed("crossing").back();
  ASSERT_EQ(AllNamed("crossing").size(), 2u);
  EXPECT_EQ(crossing->start, 0);
  EXPECT_EQ(crossing->end, 3000);
  EXPECT_EQ(crossing->out, 3000);
  EXPECT_TRUE(crossing->declickOut);
  EXPECT_EQ(crossing->group, 4);
  // The right part starts after the 2000 ms inserted: 3000 + 2000, and runs to 10000 + 2000.
  EXPECT_EQ(right->start, 5000);
  EXPECT_EQ(right->end, 12000);
  EXPECT_EQ(right->in, 3000);
  EXPECT_EQ(right->out, 10000);
  EXPECT_TRUE(right->declickIn);
  // Only the left part keeps the group.
  EXPECT_EQ(right->group, 0);
  ASSERT_EQ(fx->clones.size(), 1u);
  EXPECT_EQ(right->effects, fx->clones[0].get());
  EXPECT_EQ(crossing->effects, fx);
  // Each part opens the audio source once.
  EXPECT_EQ(audio->openCount, 2);
  // origin = 5000 - 3000, put on a whole pixel.
  EXPECT_EQ(right->origin, engine.PixelsToTime(engine.TimeToPixels(2000)));

  Film* clip = Named("clip");
  EXPECT_EQ(clip->start, 3000);
  EXPECT_EQ(clip->end, 5000);
  EXPECT_EQ(clip->group, SelectionGroup);
  // The inserted copy shares the clipboard clip's effects and opens them once.
  EXPECT_EQ(clip->effects, clipFx);  // shared with the clipboard
  EXPECT_EQ(clipFx->openCount, 1);

  EXPECT_EQ(Named("at the time")->start, 5000);  // not cut: moved
  EXPECT_EQ(AllNamed("at the time").size(), 1u);
  // Later clips on every line move by 2000; clips before the time stay.
  EXPECT_EQ(Named("later")->start, 8000);
  EXPECT_EQ(Named("earlier")->start, 500);
  EXPECT_EQ(LineChangedRange[1].start, 6000);
  EXPECT_EQ(LineChangedRange[1].end, 9000);
  ExpectNoOverlapAndSorted(FilmList);
  EXPECT_TRUE(engine.IsModified());
}

TEST_F(PasteInsertTest, InsertCutsAClipWithVideoOnceInWholeFrames) {
  ShowAllLines();
  FakeVideo* video = NewVideo();
  // 1000 to 5000 with in 200; the video keeps the time snapped to frames.
  Film* film = OnLine("film", video, NewAudio(), nullptr, 1000, 4000, 0, 0, 200);
  film->UpdateInFrame(nullptr, 1);
  film->UpdateOutFrame(nullptr, 1);
  OnClipboard(Make("clip", nullptr, NewAudio(), nullptr, 0, 2000, 0, 1));

  engine.InsertClips(nullptr, 3010);  // video lies beyond: the time snaps to 3000

  const auto parts = AllNamed("film");
  ASSERT_EQ(parts.size(), 2u);
  // The left part ends at 3000, with out = 200 + 2000 = 2200.
  EXPECT_EQ(film->end, 3000);
  EXPECT_EQ(film->out, 2200);
  // The left part keeps its in picture but not its out picture; the right part gets no in picture
  // and no start record.
  EXPECT_EQ(film->outPicture, nullptr);
  EXPECT_NE(film->inPicture, nullptr);
  Film* right = parts[1];
  EXPECT_EQ(right->in, 2200);
  EXPECT_EQ(right->out, 4200);
  // Moved by the 2000 inserted: 3000 + 2000 to 7000, source 2200 to 4200.
  EXPECT_EQ(right->start, 5000);
  EXPECT_EQ(right->end, 7000);
  EXPECT_EQ(right->inPicture, nullptr);
  EXPECT_EQ(right->inKeyFrame, nullptr);
  EXPECT_EQ(Named("clip")->start, 3000);
  // Each part opens the video once.
  EXPECT_EQ(video->openCount, 2);
}

TEST_F(PasteInsertTest, InsertOfSoundOffFramesBesideVideoLeavesNoOverlapAndTheListSorted) {
  ShowAllLines();
  OnLine("picture and sound", NewVideo(), NewAudio(), nullptr, 2000, 2000, 0, 0);
  OnLine("sound after it", nullptr, NewAudio(), nullptr, 4000, 1000, 0, 0);
  OnLine("sound just after its start", nullptr, NewAudio(), nullptr, 2005, 995, 0, 1);
  OnLine("picture", NewVideo(), nullptr, nullptr, 3000, 400, 1);
  OnLine("sound before it", nullptr, NewAudio(), nullptr, 1200, 800, 0, 0);
  // 1030 ms is not a whole number of frames.
  OnClipboard(Make("clip", nullptr, NewAudio(), nullptr, 0, 1030, 0, 1));  // 25.75 frames

  engine.InsertClips(nullptr, 1000);

  ExpectNoOverlapAndSorted(FilmList);
  // The sound is placed exactly; it runs to 1000 + 1030.
  EXPECT_EQ(Named("clip")->start, 1000);
  EXPECT_EQ(Named("clip")->end, 2030);
  // Every later clip moves by the same whole frames.
  EXPECT_EQ(Named("picture and sound")->start, 3040);
  EXPECT_EQ(Named("sound after it")->start, 5040);
  EXPECT_EQ(Named("sound just after its start")->start, 3045);
  EXPECT_EQ(Named("picture")->start, 4040);
  EXPECT_EQ(Named("sound before it")->start, 2240);
}

TEST_F(PasteInsertTest, InsertLengthensTheProjectForEveryLineThatMoves) {
  struct Case {
    const char* what;
    bool video;
    int32_t length;
  } cases[] = {{"sound at the end", false, 12500}, {"video at the end", true, 12600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FilmList.Clear();
    ClipClipboard.Clear();
    engine.length = 10000;
    if (c.video) {
      OnLine("last", NewVideo(), nullptr, nullptr, 8000, 1600, 1);
    } else {
      OnLine("last", nullptr, NewAudio(), nullptr, 8000, 1500, 0, 2);
    }
    OnClipboard(Make("clip", nullptr, NewAudio(), nullptr, 0, 2000, 0, 0));
    // Inserting 2000 ms at 1000 moves the last clip from 8000 to 10000.
    engine.InsertClips(nullptr, 1000);
    EXPECT_EQ(engine.length, c.length);
    EXPECT_EQ(Named("last")->end, c.length - 1000);
  }
}

TEST_F(PasteInsertTest, InsertKeepsAClipboardLineBeyondTheShownOnesAndShowsIt) {
  ASSERT_TRUE(engine.SetAudioLineCount(2));
  OnClipboard(Make("clip", nullptr, NewAudio(), nullptr, 0, 1000, 0, 3));
  engine.InsertClips(nullptr, 2000);
  ASSERT_NE(Named("clip"), nullptr);
  EXPECT_EQ(Named("clip")->audioLine, 3);
  EXPECT_EQ(engine.audioLineCount, 4);
  EXPECT_EQ(engine.audioPanel[3].mute, 0);
  // One step takes it all back, the line count with it.
  EXPECT_EQ(UndoSteps(), 1);
  ASSERT_TRUE(engine.CmUndo());
  EXPECT_TRUE(FilmList.Empty());
  EXPECT_EQ(engine.audioLineCount, 2);
}

TEST_F(PasteInsertTest, InsertIsOneUndoStepThatRestoresListLengthAndUses) {
  ShowAllLines();
  engine.length = 9000;
  FakeVideo* video = NewVideo();
  FakeAudio* audio = NewAudio();
  FakeEffects* fx = Effects();
  // 1000 to 8000, cut at 4000; the right part moves to 6000 to 10000.
  Film* film = OnLine("film", video, audio, nullptr, 1000, 7000, 0, 0);
  film->effects = fx;
  fx->openCount = 1;
  Film* selected = OnLine("selected", nullptr, NewAudio(), nullptr, 500, 5000, 0, 2);
  // The selected clip starts at 500, before the time, and is cut too; insert clears its group.
  selected->group = SelectionGroup;
  OnClipboard(Make("clip", NewVideo(), nullptr, nullptr, 0, 2000, 1));
  const auto before = Records(FilmList);
  const int videoRefs = video->refs, audioRefs = audio->refs;

  engine.InsertClips(nullptr, 4000);
  // Length becomes the moved end plus 1000: 10000 + 1000.
  EXPECT_EQ(engine.length, 11000);  // the right part ends at 10000
  EXPECT_EQ(selected->group, 0);
  // The right part opens the video a second time.
  EXPECT_EQ(video->openCount, 2);
  EXPECT_EQ(UndoSteps(), 1);

  ASSERT_TRUE(engine.CmUndo());
  EXPECT_EQ(Records(FilmList), before);
  EXPECT_EQ(engine.length, 9000);
  EXPECT_EQ(video->openCount, 1);
  EXPECT_EQ(audio->openCount, 1);
  EXPECT_EQ(fx->openCount, 1);
  // Undo snapshots hold their own source references; clearing them leaves only the counts from
  // before.
  UndoScript::ClearAll();  // the snapshots' own references
  EXPECT_EQ(video->refs, videoRefs);
  EXPECT_EQ(audio->refs, audioRefs);
}

}  // namespace
}  // namespace edittest
