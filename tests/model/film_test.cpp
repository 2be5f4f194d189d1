/*
 * Checks the Film model against fakes of video, audio, MIDI, effects and thumbnails. The tests
 * cover how a film is built from a clip or a transition source, how copies take the parts of a
 * mask, and how pictures and start-frame records are counted. They also cover how a film links at
 * a key frame and how FitToSources refits it when its sources change. Fakes come from the FilmTest
 * fixture, whose creators keep one reference each, so a film's holdings show as counts above one
 * that fall back when the film goes. Times are in milliseconds; at 25 fps frames lie 40 ms apart,
 * and times tied to video snap to them.
 */
#include "model/film.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "film_fakes.h"
#include "model/film_list.h"
#include "model/time_code.h"

using namespace filmtest;

namespace {

using FilmConstruction = FilmTest;

// One row of FromClips: which sources the clip carries, the part mask and clip times passed in,
// and the values the film must come out with.
struct ClipCase {
  const char* what;
  bool video, audio, midi;
  int32_t parts;
  int32_t in, out, start;
  // expected
  int32_t start_, end_, in_, out_, sourceLength_;
  bool hasVideo, hasAudio, hasMidi;
  // Number of points each of the volume and balance envelopes starts with: two when the film takes
  // sound, none otherwise.
  int32_t profilePoints;
};

// Video: 100 frames at 25 fps = 4000 ms. Audio: 3900 ms. MIDI: 6000 ms.
const ClipCase kClipCases[] = {
    // Video times land on frames (1013 -> 1000, 1013 + 3990 -> 5000); out is cut at the video's end.
    {"video and audio", true, true, false, 7, 10, 5000, 1013, 1000, 5000, 10, 4000, 4000, true, true, false,
     2},
    {"video part only", true, true, false, 1, 10, 5000, 1013, 1000, 5000, 10, 4000, 4000, true, false, false,
     0},
    // Sound is placed to the millisecond; out is cut at the sound's end.
    {"audio part only", true, true, false, 2, 10, 5000, 1013, 1013, 4903, 10, 3900, 3900, false, true, false,
     2},
    {"audio clip", false, true, false, 7, 100, 900, 1013, 1013, 1813, 100, 900, 3900, false, true, false, 2},
    {"midi clip", false, false, true, 7, 0, 2000, 500, 500, 2500, 0, 2000, 6000, false, false, true, 0},
    // Audio wins over MIDI when both are asked for.
    {"audio over midi", false, true, true, 6, 0, 2000, 500, 500, 2500, 0, 2000, 3900, false, true, false, 2},
    {"missing part", false, true, false, 1, 0, 2000, 500, 500, 2500, 0, 2000, 2000, false, false, false, 0},
};

// Each case makes fresh fakes, so the reference counts start from the creator's one every time.
TEST_F(FilmConstruction, FromClips) {
  for (const ClipCase& c : kClipCases) {
    SCOPED_TRACE(c.what);
    FakeVideo* v = Video("v.avi", 100);
    FakeAudio* a = Audio("a.wav", 3900);
    FakeMidi* m = Midi("m.mid", 6000);
    // The clip's length is out - in, so any cut the film makes comes from the source length and
    // not from the clip.
    FakeClip clip(c.video ? v : nullptr, c.audio ? a : nullptr, c.midi ? m : nullptr, c.in, c.out,
                  c.out - c.in, "Take 1");
    {
      // The last two arguments become audioLine and videoRow, as the row and line checks below
      // show.
      Film film(clip, c.start, c.parts, 2, 1);
      // For "audio clip": start 1013 stays, because sound is not snapped; end = 1013 + 900 - 100 =
      // 1813.
      EXPECT_EQ(film.start, c.start_);
      EXPECT_EQ(film.end, c.end_);
      EXPECT_EQ(film.in, c.in_);
      EXPECT_EQ(film.out, c.out_);
      // For "missing part", nothing is taken, so no source cuts the clip and out stays 2000.
      EXPECT_EQ(film.sourceLength, c.sourceLength_);
      EXPECT_EQ(film.HasVideo(), c.hasVideo);
      EXPECT_EQ(film.HasAudio(), c.hasAudio);
      EXPECT_EQ(film.HasMidi(), c.hasMidi);
      EXPECT_EQ(film.videoRow, c.hasVideo ? 1 : -1);
      EXPECT_EQ(film.audioLine, c.hasAudio ? 2 : -1);
      EXPECT_STREQ(film.name, "Take 1");
      // Origin is where source time 0 would lie on the time-line; with the fixture's zoom, start -
      // in already falls on a pixel.
      EXPECT_EQ(film.origin, film.start - film.in);
      // ASSERT, because the point checks below index entries 0 and 1.
      ASSERT_EQ(film.volumePoints.Count(), c.profilePoints);
      ASSERT_EQ(film.balancePoints.Count(), c.profilePoints);
      if (c.profilePoints) {
        EXPECT_EQ(film.volumePoints.Capacity(), 2);
        EXPECT_EQ(film.volumePoints[0].time, 0);
        // A fresh envelope is flat: volume 512 and balance 0, from source time 0 to the source's
        // end.
        EXPECT_EQ(film.volumePoints[0].value, 512);
        EXPECT_EQ(film.volumePoints[1].time, film.sourceLength);
        EXPECT_EQ(film.volumePoints[1].value, 512);
        EXPECT_EQ(film.balancePoints[1].time, film.sourceLength);
        EXPECT_EQ(film.balancePoints[1].value, 0);
      }
      // Two references mean the creator's and the film's; a part the film does not take stays at
      // one.
      EXPECT_EQ(v->refs, c.hasVideo ? 2 : 1);
      EXPECT_EQ(a->refs, c.hasAudio ? 2 : 1);
      EXPECT_EQ(m->refs, c.hasMidi ? 2 : 1);
    }
    // Leaving the inner block destroys the film, which must give back every reference it took.
    EXPECT_EQ(v->refs, 1);
    EXPECT_EQ(a->refs, 1);
    EXPECT_EQ(m->refs, 1);
  }
}

TEST_F(FilmConstruction, MidiLengthFollowsTheTempoAndNamesAreCut) {
  FakeMidi* m = Midi("m.mid", 6000);
  std::string longName(300, 'n');
  FakeClip clip(nullptr, nullptr, m, 0, 1000, 1000, longName);
  Film film(clip, 0, kKindMidi, 0, 0);
  // A 300-character name keeps its first 127 characters.
  EXPECT_EQ(std::string(film.name), std::string(127, 'n'));
  EXPECT_EQ(film.tempo, 1000);
  // The MIDI source length is taken in full, 6000, while tempo reads 1000.
  EXPECT_EQ(film.sourceLength, 6000);
}

TEST_F(FilmConstruction, OriginFallsOnAWholePixel) {
  // Together with zoomB this sets the time-line's scale for this test only.
  host.zoomA = 1;
  host.zoomB = 30;  // one pixel shows 30 ms
  FakeAudio* a = Audio("a.wav", 10000);
  FakeClip clip(nullptr, a, nullptr, 1000, 2000, 1000);
  Film film(clip, 5011, kKindAudio, 0, 0);
  // start - in = 4011 ms = 133.7 pixels -> 134 pixels -> 4020 ms.
  EXPECT_EQ(film.origin, 4020);
}

TEST_F(FilmConstruction, StartPictureRecordOnlyOffKeyFrames) {
  FakeVideo* v = Video("v.avi", 100);
  // Key frames are given as frame numbers: 0, 400 and 800 ms.
  v->keyFrames = {0, 10, 20};
  // 280 ms / 40 = frame 7, not a key frame, so a start-frame record is needed.
  FakeClip offKey(v, nullptr, nullptr, 280, 2000, 2000);  // frame 7
  FakeClip onKey(v, nullptr, nullptr, 400, 2000, 2000);   // frame 10
  auto a = std::make_unique<Film>(offKey, 0, kKindVideo, 0, 0);
  // A second film from the same off-key clip must share the first one's record, not make another.
  auto b = std::make_unique<Film>(offKey, 4000, kKindVideo, 0, 0);
  Film c(onKey, 0, kKindVideo, 0, 0);
  ASSERT_NE(a->inKeyFrame, nullptr);
  EXPECT_EQ(a->inKeyFrame, b->inKeyFrame);
  // The media fake lists every start-frame record made: only one here, since c needs none.
  EXPECT_EQ(media.startFrames.size(), 1u);
  EXPECT_EQ(media.startFrames[0]->frame, 7);
  EXPECT_EQ(media.startFrames[0]->refs, 2);
  EXPECT_EQ(c.inKeyFrame, nullptr);
  a.reset();
  b.reset();
  // The record stays listed after both films are gone, with no references left.
  EXPECT_EQ(media.startFrames[0]->refs, 0);
}

TEST_F(FilmConstruction, TransitionFilmIsCutAtItsSourceAndSnapped) {
  FakeVideo* v = Video("vfx.avi", 50);  // 2000 ms
  // A transition film is built straight from a video: in 13, start 1007, end 4000.
  Film film(v, 13, 1007, 4000);
  // Transition films take row 0 and no audio line.
  EXPECT_EQ(film.videoRow, 0);
  EXPECT_EQ(film.audioLine, -1);
  EXPECT_EQ(film.sourceLength, 2000);
  // out = 4000 + 13 - 1007 beyond 2000: out = 2000, end = 1007 + 2000 - 13 = 2994; then all snapped.
  EXPECT_EQ(film.start, 1000);
  EXPECT_EQ(film.end, 3000);
  EXPECT_EQ(film.in, 0);
  EXPECT_EQ(film.out, 2000);
  // The film holds one reference to the transition source besides the creator's.
  EXPECT_EQ(v->refs, 2);
}

// Times made of a place on the time-line and a stretch of a source that may
// be up to 2^31 - 1 ms long: held at the 32-bit limit, never wrapped; and
// such a film put on the time-line ends at the end of the day.
TEST_F(FilmConstruction, TimesAtTheEdgesOfTheDayNeverWrap) {
  // end = start + out - in can pass this limit; the film must hold it there.
  constexpr int32_t kMax = INT32_MAX;
  // A 25-hour source, longer than the day of kDayMs.
  constexpr int32_t kLong = 25 * 3600 * 1000;
  const struct {
    const char* what;
    int32_t frames;  // of a video at 25 fps; 0: sound only
    int32_t sound;   // the sound's length
    int32_t in, out, start;
    int32_t end;                 // as made
    bool cut;                    // by EndAtDay
    int32_t endAtDay, outAtDay;  // after it
  } cases[] = {
      {"a sound of 2^31 - 1 ms a second before the day's end", 0, kMax, 0, kMax, kDayMs - 1000, kMax, true,
       kDayMs, 1000},
      {"the last second of that sound at 0", 0, kMax, kMax - 1000, kMax, 0, 1000, false, 1000, kMax},
      {"a late stretch of it a millisecond before the day's end", 0, kMax, 2000000000, kMax, kDayMs - 1,
       kDayMs - 1 + (kMax - 2000000000), true, kDayMs, 2000000001},
      {"a 25-hour sound at 0", 0, kLong, 0, kLong, 0, kLong, true, kDayMs, kDayMs},
      {"a clip ending at the day's end", 0, kLong, 0, 1000, kDayMs - 1000, kDayMs, false, kDayMs, 1000},
      {"a 25-hour film with its sound two seconds before the day's end", kLong / 40, kLong, 0, kLong,
       kDayMs - 2000, kDayMs - 2000 + kLong, true, kDayMs, 2000},
      {"a 25-hour sound at the day's end", 0, kLong, 0, kLong, kDayMs, kDayMs + kLong, true, kDayMs, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // With no video, the clip carries sound only and no frame snapping comes in.
    FakeVideo* v = c.frames ? Video("v.avi", c.frames) : nullptr;
    FakeClip clip(v, Audio("a.wav", c.sound), nullptr, c.in, c.out, c.out - c.in);
    Film film(clip, c.start, kKindVideo | kKindAudio, 0, 0);
    EXPECT_EQ(film.end, c.end);
    EXPECT_EQ(film.out, c.out);
    // Only the sound-only cases are refitted here.
    if (!v) {
      // Refitting to the sources sums the same times again.
      film.FitToSources(false);
      EXPECT_EQ(film.end, c.end);
    }
    // EndAtDay reports whether it cut the film; in stays, and end never falls below start.
    EXPECT_EQ(film.EndAtDay(), c.cut);
    EXPECT_EQ(film.end, c.endAtDay);
    EXPECT_EQ(film.out, c.outAtDay);
    EXPECT_EQ(film.in, c.in);
    EXPECT_GE(film.end, film.start);
  }
}

TEST_F(FilmConstruction, TransitionFilmOfALateStretchDoesNotWrap) {
  // INT32_MAX / 40 frames give 2147483640 ms, the largest whole-frame length under 2^31.
  FakeVideo* v = Video("vfx.avi", INT32_MAX / 40);  // 2^31 - 1 ms at 25 fps, less a frame
  const int32_t length = v->frames * 40;
  // out = end + in - start passes 2^31: cut at the source's end instead.
  Film film(v, length - 1000, 0, kDayMs);
  EXPECT_EQ(film.out, length);
  // With out held at the source's end, end = 0 + length - (length - 1000) = 1000.
  EXPECT_EQ(film.end, 1000);
  EXPECT_EQ(film.in, length - 1000);
}

using FilmCopy = FilmTest;

TEST_F(FilmCopy, SharesExactlyThePartsOfTheMaskAndCountsReturn) {
  FakeVideo* v = Video("v.avi", 100);
  // Frame 7 (280 ms) is not a key frame, so the original gets a start-frame record.
  v->keyFrames = {0, 50};
  // A second fake under the same file name as the video, as its own source.
  FakeAudio* a = Audio("v.avi", 4000);
  FakeMidi* m = Midi("m.mid", 6000);
  FakeEffects* fx = Effects();
  FakeClip clip(v, a, nullptr, 280, 3000, 2720);
  FakeClip midiClip(nullptr, nullptr, m, 0, 3000, 3000);

  {
    // The copies are linked into this list; leaving the block must free them, because the checks
    // after it expect only the creators' references.
    FilmListHead snapshot;
    auto original = std::make_unique<Film>(clip, 1000, kKindVideo | kKindAudio, 1, 0);
    // Effects are set by hand, so the test takes the film's reference itself.
    original->effects = fx;
    fx->AddRef();
    // These make the in and out thumbnails whose sharing the copies are checked for.
    original->UpdateInFrame(nullptr, 0);
    original->UpdateOutFrame(nullptr, 1);
    original->marks.AddMark(100);
    original->marks.SetName(0, "cue");
    original->group = 3;
    original->declickOut = true;
    // Eleven points on top of the two made at construction give the 13 counted on each copy.
    for (int k = 0; k < 11; ++k) original->AddVolumePoint(100 + k, 300);
    Film midiFilm(midiClip, 0, kKindMidi, 0, 0);

    StartFrameRecord* record = original->inKeyFrame;
    ASSERT_NE(record, nullptr);
    auto* inPicture = static_cast<FakeThumbnail*>(original->inPicture);
    auto* outPicture = static_cast<FakeThumbnail*>(original->outPicture);

    struct {
      int32_t parts;
      bool video, audio;
    } cases[] = {{1, true, false}, {2, false, true}, {7, true, true}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.parts);
      // The second argument is the mask of parts the copy takes from the original.
      Film* copy = new Film(*original, c.parts);
      EXPECT_EQ(copy->video != nullptr, c.video);
      EXPECT_EQ(copy->audio != nullptr, c.audio);
      EXPECT_EQ(copy->midi, nullptr);
      // Effects go with the sound: only copies that take audio hold them.
      EXPECT_EQ(copy->effects, c.audio ? fx : nullptr);
      // Rows and lines of parts not taken read -1; the others keep the original's 0 and 1.
      EXPECT_EQ(copy->videoRow, c.video ? 0 : -1);
      EXPECT_EQ(copy->audioLine, c.audio ? 1 : -1);
      // The pictures belong to the clip, whatever parts the copy takes.
      EXPECT_EQ(copy->inKeyFrame, record);
      EXPECT_EQ(copy->inPicture, inPicture);
      EXPECT_EQ(copy->outPicture, outPicture);
      // Envelopes and values stay, also on a copy without sound.
      EXPECT_EQ(copy->volumePoints.Count(), 13);
      EXPECT_EQ(copy->volumePoints.Capacity(), 20);
      EXPECT_EQ(copy->balancePoints.Capacity(), 10);
      EXPECT_EQ(copy->group, 3);
      EXPECT_TRUE(copy->declickOut);
      // Whatever the original's video state, a copy starts at 0.
      EXPECT_EQ(copy->videoState, 0);
      ASSERT_EQ(copy->marks.Count(), 1);
      EXPECT_STREQ(copy->marks[0].name, "cue");
      // A copy starts unlinked, whatever list the original is in.
      EXPECT_EQ(copy->next, nullptr);
      Film::Link(copy, snapshot);
    }
    // Asking a MIDI film for video and audio gives a copy with no source at all.
    Film* midiCopy = new Film(midiFilm, kKindVideo | kKindAudio);
    EXPECT_EQ(midiCopy->midi, nullptr);
    Film::Link(midiCopy, snapshot);
    Film::Link(new Film(midiFilm, kKindMidi), snapshot);

    // Video: creator, original and copies 1 and 7; audio likewise with copies 2 and 7.
    EXPECT_EQ(v->refs, 1 + 1 + 2);  // creator, original, copies 1 and 7
    EXPECT_EQ(a->refs, 1 + 1 + 2);
    // MIDI: creator, midiFilm and the copy that took kKindMidi.
    EXPECT_EQ(m->refs, 1 + 1 + 1);
    EXPECT_EQ(fx->refs, 1 + 1 + 2);
    // Original plus three copies; the copy of midiFilm has none.
    EXPECT_EQ(media.startFrames[0]->refs, 4);
    EXPECT_EQ(inPicture->refs, 4);
    EXPECT_EQ(outPicture->refs, 4);
  }
  EXPECT_EQ(v->refs, 1);
  EXPECT_EQ(a->refs, 1);
  EXPECT_EQ(m->refs, 1);
  EXPECT_EQ(fx->refs, 1);
  // Every record and thumbnail made in the test ends with no references.
  for (auto& r : media.startFrames) EXPECT_EQ(r->refs, 0);
  for (auto& t : media.thumbnails) EXPECT_EQ(t->refs, 0);
}

using FilmPictures = FilmTest;

TEST_F(FilmPictures, UpdateReplacesTheThumbnailsOfTheFirstAndLastFrame) {
  FakeVideo* v = Video("v.avi", 100);
  // The clip runs from 400 to 2000 ms, frames 10 to 49.
  FakeClip clip(v, nullptr, nullptr, 400, 2000, 1600);
  Film film(clip, 0, kKindVideo, 0, 0);
  film.UpdateInFrame(nullptr, 2);
  film.UpdateOutFrame(nullptr, 2);
  auto* first = static_cast<FakeThumbnail*>(film.inPicture);
  auto* last = static_cast<FakeThumbnail*>(film.outPicture);
  // The in picture is asked for the film's first time, 400, at the scale given.
  EXPECT_EQ(first->a, 400);
  EXPECT_EQ(first->b, 400);
  EXPECT_EQ(first->scale, 2);
  // The out picture shows the last frame, one frame before out: 2000 - 40.
  EXPECT_EQ(last->a, 1960);
  // A new scale replaces the thumbnail; the old one is given back.
  film.UpdateInFrame(nullptr, 0);
  EXPECT_EQ(first->refs, 0);
  EXPECT_NE(film.inPicture, first);

  FakeAudio* a = Audio("a.wav", 1000);
  FakeClip sound(nullptr, a, nullptr, 0, 1000, 1000);
  Film soundFilm(sound, 0, kKindAudio, 0, 0);
  // A film with no video gets no picture.
  soundFilm.UpdateInFrame(nullptr, 0);
  EXPECT_EQ(soundFilm.inPicture, nullptr);
}

using LinkAtKeyFrame = FilmTest;

TEST_F(LinkAtKeyFrame, ShiftsToTheNextKeyFrameWithANote) {
  FakeVideo* v = Video("v.avi", 100);
  v->keyFrames = {0, 10, 20};
  FakeEffects* fx = Effects();
  FakeAudio* a = Audio("v.avi", 4000);
  // in 120 = frame 3; the next key frame is 10, seven frames or 280 ms later.
  FakeClip clip(v, a, nullptr, 120, 2000, 1880, "Intro");  // in at frame 3
  Film* film = new Film(clip, 1000, kKindVideo | kKindAudio, 0, 0);
  film->effects = fx;
  fx->AddRef();
  // Frame 3 is off key, so the film holds a record; it must be given back on the shift.
  ASSERT_NE(film->inKeyFrame, nullptr);
  FakeStartFrame* oldRecord = media.startFrames[0].get();

  // The film is linked, so it is not freed here.
  ASSERT_TRUE(film->LinkAtKeyFrame(nullptr, FilmList));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, "Align start of video clip to next key frame");
  // Times in the note are the film's start and end before the shift, with seconds and
  // milliseconds.
  EXPECT_EQ(
      boxes.boxes[0].text,
      "Clip Intro at position 1:000ms..2:880ms starts from NOT a key frame!\nShift start to next key frame.");
  EXPECT_EQ(boxes.boxes[0].flags, MB_ICONINFORMATION);
  // in moves 400 - 120 = 280 ms to the key frame, and start moves with it; end stays.
  EXPECT_EQ(film->in, 400);      // frame 10
  EXPECT_EQ(film->start, 1280);  // seven frames later
  EXPECT_EQ(film->end, 2880);
  // origin = start - in = 1280 - 400.
  EXPECT_EQ(film->origin, 880);
  // Shifting drops the effects' temporary file once.
  EXPECT_EQ(fx->tempFileDrops, 1);
  // Linking stamps the film with the next value of LinkCounter.
  EXPECT_EQ(film->stamp, 1);
  EXPECT_EQ(LinkCounter, 1);
  EXPECT_EQ(FilmList.First(), film);
  // The picture prepared for frame 3 is given back; frame 10 needs none.
  EXPECT_EQ(oldRecord->refs, 0);
  EXPECT_EQ(film->inKeyFrame, nullptr);
}

TEST_F(LinkAtKeyFrame, RefusesAStretchWithoutKeyFrame) {
  FakeVideo* v = Video("v.avi", 100);
  v->keyFrames = {0, 50};
  // Frames 3 to 49 hold no key frame after 3, since the next one is at 50.
  FakeClip clip(v, nullptr, nullptr, 120, 1960, 1840, "Intro");  // frames 3..49
  // Not linked on refusal, so the unique_ptr keeps ownership.
  auto film = std::make_unique<Film>(clip, 1000, kKindVideo, 0, 0);
  EXPECT_FALSE(film->LinkAtKeyFrame(nullptr, FilmList));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text,
            "Clip Intro at position 1:000ms..2:840ms starts from NOT a key frame!\n"
            "Can not find next key frame - delete this clip!");
  EXPECT_EQ(boxes.boxes[0].flags, MB_ICONEXCLAMATION);
  // A refused film is left out of the list and unchanged, and LinkCounter does not move.
  EXPECT_TRUE(FilmList.Empty());
  EXPECT_EQ(film->next, nullptr);
  EXPECT_EQ(film->prev, nullptr);
  EXPECT_EQ(film->stamp, 0);
  EXPECT_EQ(film->in, 120);
  EXPECT_EQ(LinkCounter, 0);
}

TEST_F(LinkAtKeyFrame, KeyFrameStartsAndSoundLinkQuietly) {
  FakeVideo* v = Video("v.avi", 100);
  v->keyFrames = {0, 10};
  FakeAudio* a = Audio("a.wav", 1000);
  FakeClip onKey(v, nullptr, nullptr, 400, 2000, 1600);
  FakeClip sound(nullptr, a, nullptr, 0, 1000, 1000);
  Film* first = new Film(onKey, 0, kKindVideo, 0, 0);
  Film* second = new Film(sound, 0, kKindAudio, 0, 0);
  // A start on a key frame links with no box and no shift.
  EXPECT_TRUE(first->LinkAtKeyFrame(nullptr, FilmList));
  // A film with no video is never checked for key frames.
  EXPECT_TRUE(second->LinkAtKeyFrame(nullptr, FilmList));
  EXPECT_TRUE(boxes.boxes.empty());
  // Stamps follow the order of linking.
  EXPECT_EQ(first->stamp, 1);
  EXPECT_EQ(second->stamp, 2);
  EXPECT_EQ(first->in, 400);
  EXPECT_EQ(FilmList.Count(), 2);
}

using FitToSources = FilmTest;

TEST_F(FitToSources, RefusesSourcesThatNoLongerSuit) {
  FakeVideo* v = Video("v.avi", 100);
  FakeAudio* a = Audio("a.wav", 4000);
  FakeMidi* m = Midi("m.mid", 4000);
  // Clip length 4000 against out 2000; only the sources' flags and errors vary below.
  FakeClip videoClip(v, nullptr, nullptr, 0, 2000, 4000);
  FakeClip audioClip(nullptr, a, nullptr, 0, 2000, 4000);
  FakeClip midiClip(nullptr, nullptr, m, 0, 2000, 4000);
  Film vf(videoClip, 0, kKindVideo, 0, 0), af(audioClip, 0, kKindAudio, 0, 0),
      mf(midiClip, 0, kKindMidi, 0, 0);
  // Gives the video film a picture, so that dropping it can be seen.
  vf.UpdateInFrame(nullptr, 0);

  v->directPlayable = false;
  // With true, a source that is not directly playable is refused.
  EXPECT_FALSE(vf.FitToSources(true));
  EXPECT_EQ(vf.inPicture, nullptr);  // the pictures go in any case
  // With false, the same source passes; here the argument gates the playability check.
  EXPECT_TRUE(vf.FitToSources(false));
  v->directPlayable = true;
  // A nonzero error refuses the source even with playability restored.
  v->error = 3;
  EXPECT_FALSE(vf.FitToSources(true));

  a->directFormat = false;
  EXPECT_FALSE(af.FitToSources(true));
  a->directFormat = true;
  a->error = 6;
  EXPECT_FALSE(af.FitToSources(true));

  m->error = 24;
  EXPECT_FALSE(mf.FitToSources(true));
  m->error = 0;
  EXPECT_TRUE(mf.FitToSources(true));

  // A default film has no source and is refused.
  Film empty;
  EXPECT_FALSE(empty.FitToSources(false));
}

TEST_F(FitToSources, SourceShrunkBelowTheInPoint) {
  FakeAudio* a = Audio("a.wav", 10000);
  FakeClip audioClip(nullptr, a, nullptr, 5000, 8000, 3000);
  Film af(audioClip, 1000, kKindAudio, 0, 0);
  // The point is past the source's new end; refitting must clamp it.
  af.AddVolumePoint(9000, 100);
  // The source shrinks to 4000 ms, below in at 5000.
  a->length = 4000;
  ASSERT_TRUE(af.FitToSources(true));
  EXPECT_EQ(af.sourceLength, 4000);
  // in is put one millisecond before the new end, and end = start + (out - in) = 1001.
  EXPECT_EQ(af.in, 3999);
  EXPECT_EQ(af.out, 4000);
  EXPECT_EQ(af.end, 1001);
  EXPECT_EQ(af.origin, 1000 - 3999);
  // Two flat points plus the one added; both the added point and the last flat one are clamped to
  // 4000.
  ASSERT_EQ(af.volumePoints.Count(), 3);
  EXPECT_EQ(af.volumePoints[1].time, 4000);
  EXPECT_EQ(af.volumePoints[2].time, 4000);
  EXPECT_EQ(af.balancePoints[1].time, 4000);

  FakeVideo* v = Video("v.avi", 250);  // 10 s
  v->keyFrames = {0};
  FakeClip videoClip(v, nullptr, nullptr, 4000, 8000, 4000);
  Film vf(videoClip, 1000, kKindVideo, 0, 0);
  ASSERT_NE(vf.inKeyFrame, nullptr);
  // The video shrinks from 250 to 50 frames.
  v->frames = 50;  // 2000 ms
  ASSERT_TRUE(vf.FitToSources(false));
  // in 4000 lay past the new end, so it is put on frame 49, with end = 1000 + 40.
  EXPECT_EQ(vf.in, 1960);  // one frame before the new end
  EXPECT_EQ(vf.out, 2000);
  EXPECT_EQ(vf.end, 1040);
  // The start picture follows the new in frame.
  ASSERT_NE(vf.inKeyFrame, nullptr);
  // A new record is made for frame 49 and the one for frame 100 is given back.
  EXPECT_EQ(static_cast<FakeStartFrame*>(vf.inKeyFrame)->frame, 49);
  EXPECT_EQ(media.startFrames[0]->refs, 0);
}

TEST_F(FitToSources, EndCountsFramesAtTheVideosOwnRate) {
  FakeVideo* v = Video("v.avi", 300, 30.0f);  // 10 s at 30 fps
  FakeClip clip(v, nullptr, nullptr, 0, 1020, 1020);
  Film vf(clip, 2000, kKindVideo, 0, 0);
  // Built at the project's 25 fps: 2000 + 1020 = 3020 snaps to 3000.
  EXPECT_EQ(vf.end, 3000);  // on a frame of the project's 25 fps
  ASSERT_TRUE(vf.FitToSources(false));
  // 31 - 0 + 60 frames at 30 fps.
  EXPECT_EQ(vf.end, 3033);
  // 300 frames at 30 fps give 10000 ms.
  EXPECT_EQ(vf.sourceLength, 10000);
}

using NearestKeyFrame = FilmTest;

TEST_F(NearestKeyFrame, Table) {
  FakeVideo* v = Video("v.avi", 1000);
  // in 400 is frame 10; f, lo, hi and the result count from it, while the keys count from frame 0.
  FakeClip clip(v, nullptr, nullptr, 400, 30000, 29600);  // base frame 10
  Film film(clip, 0, kKindVideo, 0, 0);
  struct {
    std::set<int32_t> keys;  // absolute frames
    int32_t f, lo, hi, expected;
  } cases[] = {
      {{17, 23}, 10, 0, 100, 7},   // f - 3 and f + 3: the lower wins the tie
      {{17, 22}, 10, 0, 100, 12},  // f - 3 and f + 2: the nearer upper
      {{20}, 10, 0, 100, 10},      // f itself
      {{999}, 10, 0, 100, 0},      // none in reach
      {{17}, 10, 8, 100, 0},       // the lower one lies below lo
      {{17, 23}, 10, 5, 5, 0},     // lo >= hi
      {{25}, 10, 0, 15, 15},       // at hi
  };
  for (const auto& c : cases) {
    v->keyFrames = c.keys;
    // 0 is the answer when no key frame qualifies.
    EXPECT_EQ(film.NearestKeyFrame(c.f, c.lo, c.hi), c.expected) << "f " << c.f << " lo " << c.lo;
  }
  FakeAudio* a = Audio("a.wav", 1000);
  FakeClip sound(nullptr, a, nullptr, 0, 1000, 1000);
  Film soundFilm(sound, 0, kKindAudio, 0, 0);
  // A film without video returns f unchanged.
  EXPECT_EQ(soundFilm.NearestKeyFrame(9, 0, 1), 9);
}

}  // namespace
