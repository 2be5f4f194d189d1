/*
 * Checks how a Film is written as a run of tagged records and read back by ReadRecord, how
 * MarkList stores marks, and how media paths are stored relative and resolved. Each record is a
 * 32-bit tag, a 32-bit byte length and a body. The FilmRecords fixture writes through mmio into
 * its temporary folder and reads byte lists back against its base folder. Within one test,
 * ReadRecord shares the folder list, the moved-file list and the ask flag across reads, which is
 * how a missing-file answer gets reused. ProjectTest fakes supply the sources, project media and
 * file locator.
 */
#include "model/film_records.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/film.h"
#include "model/mark_list.h"
#include "project_fakes.h"

using namespace projecttest;

namespace {

class FilmRecords : public ProjectTest {
 protected:
  // base ends with a slash; paths are stored relative to it and resolved against the folder record
  // built from it.
  void SetUp() override {
    ProjectTest::SetUp();
    base = dir.path() + "/";
    // folders and moved belong to the fixture and are freed in TearDown; ReadRecord adds to moved
    // when a missing file is replaced.
    folders = new PathRecord(base.c_str(), true);
  }
  void TearDown() override {
    PathRecord::FreeList(folders);
    SynonymFile::FreeList(moved);
    ProjectTest::TearDown();
  }

  Bytes Write(const Film& film) {
    // EXPECT rather than ASSERT, so a failed open still closes the file and returns whatever it
    // holds.
    HMMIO file = mmioOpen(dir.Path("film.bin").c_str(), nullptr, MMIO_CREATE | MMIO_WRITE);
    EXPECT_NE(file, nullptr);
    EXPECT_TRUE(film.WriteRecord(file, base.c_str()));
    mmioClose(file, 0);
    return dir.Read("film.bin");
  }
  // Reads data as one Film record of length bytes (the data's size when -1);
  // the file goes on with another record so that over-reading shows.
  int Read(Film& film, const Bytes& data, LONG length = -1) {
    dir.Write("read.bin", Cat({data, Rec().Scalar(999, 7).bytes}));
    HMMIO file = mmioOpen(dir.Path("read.bin").c_str(), nullptr, MMIO_READ);
    EXPECT_NE(file, nullptr);
    // ask is passed by address because a Skip all answer clears it for the reads that follow.
    const int status = film.ReadRecord(file, length < 0 ? static_cast<LONG>(data.size()) : length, folders,
                                       &moved, &ask, nullptr);
    mmioClose(file, 0);
    return status;
  }

  // An audio clip on line 1 of a 5000 ms sound at <dir>/a.wav.
  Rec AudioFilm(int32_t start = 1000, int32_t end = 2000, int32_t in = 0, int32_t out = 1000) {
    // Five records mirror the arguments: 402 start, 403 end, 405 in, 406 out, and 407 the source's
    // 5000 ms; a.wav is relative to base and is only found where a test created it with Audio().
    return Rec()
        .Text(401, "Take")
        .Scalar(402, start)
        .Scalar(403, end)
        .Scalar(405, in)
        .Scalar(406, out)
        .Scalar(407, 5000)
        .Scalar(455, -1)
        .Scalar(472, 1000)
        .Text(461, "a.wav")
        .Scalar(462, 1);
  }

  std::string base;
  PathRecord* folders = nullptr;
  SynonymFile* moved = nullptr;
  // Starts true, so missing files are asked for until a Skip all answer clears it.
  bool ask = true;
};

// Sources are compared by pointer, so the read Film must reopen the same fake; effects are
// compared only by presence; both point profiles and the marks, names included, are compared
// element by element.
void ExpectSameFilm(const Film& a, const Film& b) {
  EXPECT_STREQ(a.name, b.name);
  EXPECT_EQ(a.start, b.start);
  EXPECT_EQ(a.end, b.end);
  EXPECT_EQ(a.in, b.in);
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(a.sourceLength, b.sourceLength);
  EXPECT_EQ(a.group, b.group);
  EXPECT_EQ(a.video, b.video);
  EXPECT_EQ(a.videoRow, b.videoRow);
  EXPECT_EQ(a.midi, b.midi);
  EXPECT_EQ(a.tempo, b.tempo);
  EXPECT_EQ(a.audio, b.audio);
  EXPECT_EQ(a.audioLine, b.audioLine);
  EXPECT_EQ(a.volume, b.volume);
  EXPECT_EQ(a.balance, b.balance);
  EXPECT_EQ(a.effects != nullptr, b.effects != nullptr);
  EXPECT_EQ(a.declickIn, b.declickIn);
  EXPECT_EQ(a.declickOut, b.declickOut);
  for (const auto& [pa, pb] :
       {std::pair{&a.volumePoints, &b.volumePoints}, {&a.balancePoints, &b.balancePoints}}) {
    ASSERT_EQ(pa->Count(), pb->Count());
    for (int32_t k = 0; k < pa->Count(); ++k) {
      EXPECT_EQ((*pa)[k].time, (*pb)[k].time);
      EXPECT_EQ((*pa)[k].value, (*pb)[k].value);
    }
  }
  ASSERT_EQ(a.marks.Count(), b.marks.Count());
  for (int32_t k = 0; k < a.marks.Count(); ++k) {
    EXPECT_EQ(a.marks[k].time, b.marks[k].time);
    EXPECT_STREQ(a.marks[k].name, b.marks[k].name);
    EXPECT_EQ(a.marks[k].group, b.marks[k].group);
  }
}

TEST_F(FilmRecords, RecordsComeInTheirOrderAndOnlyForTheSourcesAFilmHas) {
  FakeAudio* a = Audio(dir.Path("a.wav"), 5000);
  FakeVideo* v = Video(dir.Path("v.avi"), 100);
  FakeMidi* m = Midi(dir.Path("m.mid"), 3000);
  FakeClip audioClip(nullptr, a, nullptr, 0, 1000, 1000);
  // An audio-only Film writes no video, effect or MIDI records; the profile records 301 and 350
  // lie between 465 and 466, and the mark record 201 comes last even with no marks.
  Film audioOnly(audioClip, 0, kKindAudio, 0, -1);
  EXPECT_EQ(Tags(Write(audioOnly)), (std::vector<uint32_t>{401, 402, 403, 405, 406, 407, 408, 455, 472, 461,
                                                           462, 465, 301, 464, 350, 466, 467, 201}));

  FakeClip avClip(v, a, nullptr, 0, 1000, 1000);
  Film av(avClip, 0, kKindAudio | kKindVideo, 0, 0);
  av.effects = Effects();
  av.marks.AddMark(40);
  const Bytes bytes = Write(av);
  // Video adds 456 and 457 between 408 and 455, and the effect chain 600 goes between 350 and 466.
  EXPECT_EQ(Tags(bytes), (std::vector<uint32_t>{401, 402, 403, 405, 406, 407, 408, 456, 457, 455, 472,
                                                461, 462, 465, 301, 464, 350, 600, 466, 467, 201}));
  // The effect chain's body, patched into its record, and the one mark.
  const std::string text(bytes.begin(), bytes.end());
  const size_t fx = text.find("FXCHAIN!");
  ASSERT_NE(fx, std::string::npos);
  // The 8 bytes before the chain's text are its head: tag 600 and length 8, the size of the body
  // the fake Effects produces.
  EXPECT_EQ(Bytes(bytes.begin() + fx - 8, bytes.begin() + fx), Cat({Le32(600), Le32(8)}));
  // The last 144 bytes are the mark record: an 8-byte head with length 136, then one mark of 4
  // bytes time, 128 name and 4 group.
  EXPECT_EQ(Bytes(bytes.end() - 136 - 8, bytes.end() - 136), Cat({Le32(201), Le32(136)}));

  FakeClip midiClip(nullptr, nullptr, m, 0, 1000, 1000);
  Film midiFilm(midiClip, 0, kKindMidi, -1, -1);
  // A MIDI Film writes 471 in place of 461 and has neither 301 nor 350, yet keeps 464.
  EXPECT_EQ(Tags(Write(midiFilm)), (std::vector<uint32_t>{401, 402, 403, 405, 406, 407, 408, 455, 471, 472,
                                                          462, 465, 464, 466, 467, 201}));
}

TEST_F(FilmRecords, FrameRateIsStoredInThousandths) {
  // The rate times 1000 is stored as an integer, so 29.97 must give 29970 and 23.976 give 23976,
  // without float rounding losing the last thousandth.
  for (auto [rate, stored] : {std::pair{25.0f, 25000}, {29.97f, 29970}, {23.976f, 23976}}) {
    FakeVideo* v = Video(dir.Path("v" + std::to_string(stored) + ".avi"), 100, rate);
    FakeClip clip(v, nullptr, nullptr, 0, 1000, 1000);
    Film film(clip, 0, kKindVideo, -1, 0);
    const Bytes bytes = Write(film);
    const std::string text(bytes.begin(), bytes.end());
    const size_t at = text.find(std::string("\xC9\x01\0\0\x04\0\0\0", 8));  // 457, length 4
    ASSERT_NE(at, std::string::npos) << rate;
    EXPECT_EQ(Bytes(bytes.begin() + at + 8, bytes.begin() + at + 12), Le32(stored)) << rate;
  }
}

TEST_F(FilmRecords, EveryKindOfFilmReadsBackAsWritten) {
  SetProjectFrameRate(25.0f);
  FakeAudio* a = Audio(dir.Path("clips/a.wav"), 8000);
  FakeVideo* v = Video(dir.Path("v.avi"), 250);  // 10 s
  FakeMidi* m = Midi(dir.Path("m.mid"), 3000);

  // Each maker moves the fields its kind writes away from their defaults, so a field lost between
  // writer and reader shows in ExpectSameFilm.
  std::vector<std::function<std::unique_ptr<Film>()>> makers = {
      [&] {
        FakeClip clip(nullptr, a, nullptr, 500, 2500, 2000, "Audio only");
        auto f = std::make_unique<Film>(clip, 1000, kKindAudio, 2, -1);
        f->volume = 700;
        f->balance = -30;
        f->group = 3;
        return f;
      },
      [&] {
        FakeClip clip(v, a, nullptr, 400, 4400, 4000, "Video and sound");
        auto f = std::make_unique<Film>(clip, 2000, kKindAudio | kKindVideo, 1, 0);
        f->volumePoints.Insert(1000, 300);
        f->volumePoints.Insert(2000, 900);
        f->balancePoints.Insert(1500, 100);
        f->marks.AddMark(800);
        f->marks.AddMark(1200);
        f->marks.SetName(1, "Hit");
        f->marks.SetGroup(0, 4);
        f->effects = Effects();
        return f;
      },
      [&] {
        FakeClip clip(nullptr, nullptr, m, 0, 6000, 6000, "Midi");
        auto f = std::make_unique<Film>(clip, 0, kKindMidi, -1, -1);
        f->tempo = 2000;
        f->sourceLength = 6000;
        return f;
      },
      [&] {
        FakeClip clip(v, nullptr, nullptr, 0, 2000, 2000, "Row one");
        return std::make_unique<Film>(clip, 4000, kKindVideo, -1, 1);
      },
      [&] {
        FakeClip clip(nullptr, a, nullptr, 0, 1000, 1000, "Declicked");
        auto f = std::make_unique<Film>(clip, 3000, kKindAudio, 3, -1);
        f->declickIn = true;
        f->declickOut = true;
        return f;
      },
  };
  for (auto& make : makers) {
    std::unique_ptr<Film> film = make();
    SCOPED_TRACE(film->name);
    const Bytes bytes = Write(*film);
    Film back;
    EXPECT_EQ(Read(back, bytes), 0);
    ExpectSameFilm(*film, back);
    // ExpectSameFilm does not compare origin; the reader must set it to start minus in.
    EXPECT_EQ(back.origin, back.start - back.in);
  }
  // The stored relative path was read against the project's folder.
  EXPECT_EQ(projectMedia.opened.front(), dir.Path("clips/a.wav"));
}

// Each value at the far end of what a Film can hold, written by the writer:
// the reader takes it back as it was. A source may last longer than the
// day a time-line holds, so its clip's times may pass that day.
TEST_F(FilmRecords, EveryValueTheWriterStoresReadsBack) {
  SetProjectFrameRate(25.0f);
  // 25 hours is 90000000 ms, so in and out points may lie past the day while start and end stay
  // within it.
  constexpr int32_t kLong = 25 * 3600 * 1000;
  FakeAudio* a = Audio(dir.Path("long.wav"), kLong);
  FakeVideo* v = Video(dir.Path("long.avi"), kLong / 40);  // 25 frames a second
  const struct {
    const char* what;
    std::function<std::unique_ptr<Film>()> make;
  } cases[] = {
      {"the last second of a 25-hour sound",
       [&] {
         // Source times lie in the last 1000 ms of the 25 hours; volume 2048 is the largest the
         // reader accepts, since 2049 is refused below, and balance ±256 and group -1 must also
         // survive the round trip.
         FakeClip clip(nullptr, a, nullptr, kLong - 1000, kLong, 1000, "Late");
         auto f = std::make_unique<Film>(clip, 1000, kKindAudio, 0, -1);
         f->volumePoints.Insert(kLong - 500, 300);
         f->balancePoints.Insert(kLong - 1, -256);
         f->marks.AddMark(kLong - 1);
         f->volume = 2048;
         f->balance = 256;
         f->group = -1;
         return f;
       }},
      {"a day of a 25-hour sound up to the day's end",
       [&] {
         FakeClip clip(nullptr, a, nullptr, kLong - kDayMs, kLong, kDayMs, "Day");
         return std::make_unique<Film>(clip, 0, kKindAudio, 3, -1);
       }},
      {"the last frames of a 25-hour film with its sound",
       [&] {
         FakeClip clip(v, a, nullptr, kLong - 2000, kLong, 2000, "Film");
         // A 2000 ms clip starting at kDayMs - 2000 ends exactly at the day's end.
         auto f = std::make_unique<Film>(clip, kDayMs - 2000, kKindAudio | kKindVideo, 1, 1);
         f->marks.AddMark(kLong - 40);
         return f;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<Film> film = c.make();
    // Confirms the Film took the fake's full 25-hour length before the round trip.
    ASSERT_EQ(film->sourceLength, kLong);
    Film back;
    EXPECT_EQ(Read(back, Write(*film)), 0);
    ExpectSameFilm(*film, back);
  }
}

TEST_F(FilmRecords, ValuesAreCheckedBeforeUse) {
  Audio(dir.Path("a.wav"), 5000);
  const std::string longName(128, 'N');
  struct Case {
    const char* what;
    std::function<Bytes()> data;
    int status;
    std::function<void(const Film&)> check;
  };
  // The first two cases put the bad record before a complete AudioFilm; a start or end still 0
  // afterwards shows reading stopped at the bad record and never reached the later ones.
  const Case cases[] = {
      {"a scalar of 2 bytes",
       [&] {
         return Rec().Raw(402, {1, 0}).Data(AudioFilm().bytes).bytes;
       },
       6, [](const Film& f) { EXPECT_EQ(f.start, 0); }},
      {"a negative end", [&] { return Rec().Scalar(403, -1).Data(AudioFilm().bytes).bytes; }, 6,
       [](const Film& f) { EXPECT_EQ(f.end, 0); }},
      {"a start past a day", [&] { return Rec().Scalar(402, kDayMs + 1).bytes; }, 6, nullptr},
      // Kept, cut at the day's end, and told as a repair.
      {"an end past a day", [&] { return AudioFilm(kDayMs - 1000, kDayMs + 1000, 0, 2000).bytes; }, 18,
       [](const Film& f) {
         // The end kDayMs + 1000 is cut to kDayMs, and out shrinks by the same 1000 ms, from 2000
         // to 1000.
         EXPECT_EQ(f.end, kDayMs);
         EXPECT_EQ(f.out, 1000);
       }},
      {"volume 2049", [&] { return Rec().Scalar(465, 2049).Data(AudioFilm().bytes).bytes; }, 6,
       [](const Film& f) { EXPECT_EQ(f.volume, 512); }},
      {"an old volume on the quarter scale", [&] { return AudioFilm().Scalar(463, 100).bytes; }, 0,
       [](const Film& f) { EXPECT_EQ(f.volume, 400); }},
      {"an old volume held at the top", [&] { return AudioFilm().Scalar(463, 8192).bytes; }, 0,
       [](const Film& f) { EXPECT_EQ(f.volume, 2048); }},
      {"an old volume beyond its range", [&] { return AudioFilm().Scalar(463, 8193).bytes; }, 6, nullptr},
      {"balance 300", [&] { return AudioFilm().Scalar(464, 300).bytes; }, 6,
       [](const Film& f) { EXPECT_EQ(f.balance, 0); }},
      {"tempo 0", [&] { return AudioFilm().Scalar(472, 0).bytes; }, 6, nullptr},
      {"a profile of one point",
       [&] {
         // A single stored point is refused, and the Film ends with a two-point profile.
         return AudioFilm().Points(301, {{0, 100}}).bytes;
       },
       6, [](const Film& f) { EXPECT_EQ(f.volumePoints.Count(), 2); }},
      {"a profile of 20 bytes reads two points",
       [&] {
         // 20 bytes hold two 8-byte time/value points plus 4 spare bytes, which are dropped.
         return AudioFilm().Raw(301, Cat({Le32(0), Le32(100), Le32(4000), Le32(200), Le32(9)})).bytes;
       },
       6,
       [](const Film& f) {
         ASSERT_EQ(f.volumePoints.Count(), 2);
         EXPECT_EQ(f.volumePoints[0].value, 100);
         EXPECT_EQ(f.volumePoints[1].value, 200);
         EXPECT_EQ(f.volumePoints[1].time, 5000);  // the last point lies at the source's end
       }},
      {"a profile point before the source",
       [&] {
         // A point at INT32_MIN lies before the source and rejects the whole stored profile, so
         // the Film keeps the default two points at 512.
         return AudioFilm().Points(301, {{0, 100}, {INT32_MIN, 600}, {5000, 200}}).bytes;
       },
       6,
       [](const Film& f) {
         ASSERT_EQ(f.volumePoints.Count(), 2);
         EXPECT_EQ(f.volumePoints[0].value, 512);
       }},
      {"a balance point before the source",
       [&] {
         // A time of -1 is already before the source for balance too.
         return AudioFilm().Points(350, {{0, 10}, {-1, 20}, {5000, 30}}).bytes;
       },
       6, [](const Film& f) { EXPECT_EQ(f.balancePoints.Count(), 2); }},
      {"a profile of more than 1000 points", [&] { return AudioFilm().Raw(350, Bytes(8008, 0)).bytes; }, 6,
       nullptr},
      {"old volume points on the quarter scale",
       [&] {
         return AudioFilm().Points(300, {{0, 100}, {2500, 600}, {5000, 200}}).bytes;
       },
       0,
       [](const Film& f) {
         // Old points use the quarter scale: 100 and 200 become 400 and 800, and 600 × 4 = 2400 is
         // held at 2047; the old scalar 463 maps 100 to 400 and 8192 to 2048, and refuses 8193.
         ASSERT_EQ(f.volumePoints.Count(), 3);
         EXPECT_EQ(f.volumePoints[0].value, 400);
         EXPECT_EQ(f.volumePoints[1].value, 2047);
         EXPECT_EQ(f.volumePoints[2].value, 800);
       }},
      {"a name of 128 bytes without its NUL",
       [&] { return AudioFilm().Raw(401, Bytes(longName.begin(), longName.end())).bytes; }, 0,
       [&](const Film& f) { EXPECT_EQ(std::string(f.name), std::string(127, 'N')); }},
      {"names of 0 and 200 bytes are passed over",
       [&] { return AudioFilm().Raw(401, {}).Raw(401, Bytes(200, 'x')).bytes; }, 0,
       [](const Film& f) { EXPECT_STREQ(f.name, "Take"); }},
      {"an unknown record", [&] { return AudioFilm().Raw(4711, Bytes(13, 1)).bytes; }, 0, nullptr},
      {"453 and 454 that differ", [&] { return AudioFilm().Scalar(453, 5).Scalar(454, 6).bytes; }, 6,
       nullptr},
      {"453 and 454 that agree", [&] { return AudioFilm().Scalar(453, 5).Scalar(454, 5).bytes; }, 0, nullptr},
      {"454 out of its range", [&] { return AudioFilm().Scalar(454, -5).bytes; }, 6, nullptr},
      {"a path of 300 bytes", [&] { return AudioFilm().Raw(456, Bytes(300, 'p')).bytes; }, 6, nullptr},
      {"a negative record length", [&] { return AudioFilm().Head(405, 0xFFFFFFFFu).bytes; }, 6, nullptr},
      {"a record reaching past the Film", [&] { return AudioFilm().Head(401, 40).Data(Bytes(8, 'a')).bytes; },
       6, [](const Film& f) { EXPECT_STREQ(f.name, "Take"); }},
      {"an end that is not after the start", [&] { return AudioFilm(2000, 2000, 0, 0).bytes; }, 6, nullptr},
  };
  // The later cases cover names, unknown tags and record heads: a 128-byte name keeps 127
  // characters and a NUL; empty or 200-byte names are passed over, keeping the earlier name;
  // unknown tags are skipped; 453 and 454 must agree and 454 may not be negative; a length of
  // 0xFFFFFFFF, or one reaching past the Film, is refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Film film;
    EXPECT_EQ(Read(film, c.data()), c.status);
    if (c.check) c.check(film);
  }

  // A record cut by the end of the file.
  Film cut;
  const Bytes data = AudioFilm().bytes;
  // The file ends 2 bytes short of the declared length and has no appended record, so the reader
  // meets the end of the file itself and returns 19.
  dir.Write("cut.bin", Bytes(data.begin(), data.end() - 2));
  HMMIO file = mmioOpen(dir.Path("cut.bin").c_str(), nullptr, MMIO_READ);
  EXPECT_EQ(cut.ReadRecord(file, static_cast<LONG>(data.size()), folders, &moved, &ask, nullptr), 19);
  mmioClose(file, 0);
}

TEST_F(FilmRecords, OutPointsAndSourceLengthsAreRepaired) {
  SetProjectFrameRate(25.0f);
  // These fakes set the real lengths: 5000 ms of sound, 100 video frames of 40 ms at the project's
  // 25, and 3000 ms of MIDI.
  Audio(dir.Path("a.wav"), 5000);
  Video(dir.Path("v.avi"), 100);  // 4000 ms
  Midi(dir.Path("m.mid"), 3000);
  struct Case {
    const char* what;
    Bytes data;
    int status;
    int32_t start, end, in, out, sourceLength;
  };
  // A disagreeing out point is set to match end − start (1000 here, where in is 0); an end past
  // the 5000 ms source is pulled back to 5000 with out following it; a stored source length of
  // 7000 becomes the file's 5000; each repair returns 18, while the MIDI case reads back untouched
  // with 0.
  const Case cases[] = {
      {"an audio out point that disagrees", AudioFilm(1000, 2000, 0, 900).bytes, 18, 1000, 2000, 0, 1000,
       5000},
      {"an audio out point beyond the source", AudioFilm(0, 6000, 0, 100).bytes, 18, 0, 5000, 0, 5000, 5000},
      {"a video out point that disagrees",
       Rec()
           .Scalar(402, 1000)
           .Scalar(403, 2000)
           .Scalar(405, 0)
           .Scalar(406, 960)
           .Scalar(407, 4000)
           .Text(456, "v.avi")
           .Scalar(457, 25000)
           .Scalar(455, 0)
           .bytes,
       18, 1000, 2000, 0, 1000, 4000},
      {"a stored source length that the file no longer has",
       Rec()
           .Scalar(402, 0)
           .Scalar(403, 1000)
           .Scalar(405, 0)
           .Scalar(406, 1000)
           .Scalar(407, 7000)
           .Text(461, "a.wav")
           .Scalar(462, 0)
           .bytes,
       18, 0, 1000, 0, 1000, 5000},
      {"a MIDI clip at twice the tempo",
       Rec()
           .Scalar(402, 0)
           .Scalar(403, 6000)
           .Scalar(405, 0)
           .Scalar(406, 6000)
           .Scalar(407, 6000)
           .Text(471, "m.mid")
           .Scalar(472, 2000)
           .bytes,
       0, 0, 6000, 0, 6000, 6000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Film film;
    EXPECT_EQ(Read(film, c.data), c.status);
    EXPECT_EQ(film.start, c.start);
    EXPECT_EQ(film.end, c.end);
    EXPECT_EQ(film.in, c.in);
    EXPECT_EQ(film.out, c.out);
    EXPECT_EQ(film.sourceLength, c.sourceLength);
  }
}

TEST_F(FilmRecords, ProfilesLinesAndRatesAreCompletedAfterTheRecords) {
  FakeVideo* v = Video(dir.Path("v.avi"), 100, 25.0f);
  Audio(dir.Path("a.wav"), 5000);
  Film film;
  // With no video file named, videoRow stays -1 despite 455; absent profiles are made of two
  // points spanning the source from 0 to 5000, volume 512 and balance 0.
  EXPECT_EQ(Read(film, AudioFilm().Scalar(455, 1).bytes), 0);
  EXPECT_EQ(film.videoRow, -1);  // no video
  EXPECT_EQ(film.audioLine, 1);
  ASSERT_EQ(film.volumePoints.Count(), 2);
  EXPECT_EQ(film.volumePoints[0].time, 0);
  EXPECT_EQ(film.volumePoints[0].value, 512);
  EXPECT_EQ(film.volumePoints[1].time, 5000);
  EXPECT_EQ(film.volumePoints[1].value, 512);
  ASSERT_EQ(film.balancePoints.Count(), 2);
  EXPECT_EQ(film.balancePoints[1].time, 5000);
  EXPECT_EQ(film.balancePoints[1].value, 0);

  // Stored points that do not span the source are pulled to its ends.
  Film pulled;
  EXPECT_EQ(Read(pulled, AudioFilm().Points(350, {{30, 10}, {4000, -20}}).bytes), 0);
  EXPECT_EQ(pulled.balancePoints[0].time, 0);
  EXPECT_EQ(pulled.balancePoints[1].time, 5000);

  // A video clip takes the stored rate; a silent one keeps no profiles.
  Film video;
  const Bytes data = Rec()
                         .Scalar(402, 0)
                         .Scalar(403, 4000)
                         .Scalar(406, 4000)
                         .Scalar(407, 4000)
                         .Text(456, "v.avi")
                         .Scalar(457, 25000)
                         .Scalar(455, 1)
                         .Scalar(462, 2)
                         .Points(301, {{0, 1}, {4000, 1}})
                         .bytes;
  // The stored volume points are dropped and audioLine stays -1, as the clip has no sound.
  EXPECT_EQ(Read(video, data), 0);
  EXPECT_EQ(video.video, v);
  EXPECT_EQ(video.videoRow, 1);
  EXPECT_EQ(video.audioLine, -1);
  EXPECT_EQ(video.volumePoints.Count(), 0);
  // The stored 25000 reaches the project media once, as 25.0 frames a second.
  ASSERT_EQ(projectMedia.rates.size(), 1u);
  EXPECT_FLOAT_EQ(projectMedia.rates[0], 25.0f);

  // Rates of 0 and below are not handed on.
  projectMedia.rates.clear();
  for (int32_t stored : {0, -25000}) {
    Film other;
    Rec r = Rec().Scalar(402, 0).Scalar(403, 4000).Scalar(406, 4000).Scalar(407, 4000).Text(456, "v.avi");
    // The status is not checked here; only the rates handed on matter.
    Read(other, r.Scalar(457, stored).Scalar(455, 0).bytes);
  }
  EXPECT_TRUE(projectMedia.rates.empty());
}

TEST_F(FilmRecords, PathsInsideTheProjectFolderAreStoredRelative) {
  FakeAudio* inside = Audio(dir.Path("clips/in.wav"), 5000);
  // A file outside base is stored with its absolute path.
  FakeAudio* outside = Audio("/elsewhere/out.wav", 5000);
  for (auto [source, stored] :
       {std::pair{inside, std::string("clips/in.wav")}, {outside, "/elsewhere/out.wav"}}) {
    FakeClip clip(nullptr, source, nullptr, 0, 1000, 1000);
    Film film(clip, 0, kKindAudio, 0, -1);
    const Bytes bytes = Write(film);
    const std::string text(bytes.begin(), bytes.end());
    // Expected record: the 4-byte tag, a little-endian 32-bit length of the path plus its NUL (one
    // byte suffices for these short paths, the other three are 0), then the path and the NUL.
    const std::string record = std::string("\xCD\x01\0\0", 4) + static_cast<char>(stored.size() + 1) +
                               std::string("\0\0\0", 3) + stored + '\0';
    EXPECT_NE(text.find(record), std::string::npos) << stored;
    Film back;
    EXPECT_EQ(Read(back, bytes), 0);
    // Reading back finds the same fake whether its path was stored relative or absolute.
    EXPECT_EQ(back.audio, source);
  }

  // Either separator, and "./", read against the folder.
  char out[MAX_PATH];
  // Backslashes become slashes, and the base may end with a slash or, as in the next call, not.
  ResolveStoredPath("clips\\a.avi", "/proj/", out);
  EXPECT_STREQ(out, "/proj/clips/a.avi");
  ResolveStoredPath("./a.avi", "/proj", out);
  EXPECT_STREQ(out, "/proj/a.avi");
  ResolveStoredPath("/abs/a.avi", "/proj/", out);
  EXPECT_STREQ(out, "/abs/a.avi");
  // A drive-letter path counts as absolute; only its separators change.
  ResolveStoredPath("C:\\old\\a.avi", "/proj/", out);
  EXPECT_STREQ(out, "C:/old/a.avi");
  // A folder too long to hold the name gives way; the whole always fits.
  const std::string deep = "/" + std::string(300, 'd') + "/";
  // 302 folder characters plus the name exceed MAX_PATH; the result is MAX_PATH − 1 characters
  // ending in the 9-character /name.wav, so the folder gives way and the name is kept.
  ResolveStoredPath("name.wav", deep.c_str(), out);
  EXPECT_EQ(std::string(out).size(), MAX_PATH - 1);
  EXPECT_EQ(std::string(out).substr(MAX_PATH - 1 - 9), "/name.wav");
  EXPECT_EQ(StoredPath("/proj/x/y.wav", "/proj/"), "x/y.wav");
  // /project/ does not begin with /proj/, so the path stays absolute although the names share a
  // prefix.
  EXPECT_EQ(StoredPath("/project/y.wav", "/proj/"), "/project/y.wav");
}

TEST_F(FilmRecords, AMissingFileIsAskedForOnceAndItsAnswerReused) {
  FakeAudio* found = Audio(dir.Path("found/a.wav"), 5000);
  locator.answers.push_back({kLocateChosen, dir.Path("found/a.wav")});
  Film first;
  // Only found/a.wav exists; replacing the missing a.wav with the locator's answer returns 18 and
  // records the old and new paths in moved.
  EXPECT_EQ(Read(first, AudioFilm().bytes), 18);
  EXPECT_EQ(first.audio, found);
  ASSERT_EQ(locator.asked.size(), 1u);
  EXPECT_EQ(locator.asked[0], dir.Path("a.wav"));
  EXPECT_EQ(locator.captions[0], "Load Project");
  ASSERT_NE(moved, nullptr);
  EXPECT_STREQ(moved->oldPath, dir.Path("a.wav").c_str());
  EXPECT_STREQ(moved->newPath, dir.Path("found/a.wav").c_str());

  Film second;
  // A second Film naming the same missing path takes the new path from moved without asking again.
  EXPECT_EQ(Read(second, AudioFilm().bytes), 18);
  EXPECT_EQ(second.audio, found);
  EXPECT_EQ(locator.asked.size(), 1u);
  EXPECT_EQ(found->refs, 3);
}

TEST_F(FilmRecords, SkipSkipAllAndCancel) {
  // Skip: the file stays missing for this load and is not asked for again.
  Film skipped;
  locator.answers.push_back({kLocateSkip, ""});
  EXPECT_EQ(Read(skipped, AudioFilm().bytes), 18);
  EXPECT_EQ(skipped.audio, nullptr);
  EXPECT_EQ(skipped.audioLine, -1);
  Film again;
  // No answer is queued now, and the asked count staying at 1 shows the skip is remembered for
  // this load.
  EXPECT_EQ(Read(again, AudioFilm().bytes), 18);
  EXPECT_EQ(locator.asked.size(), 1u);
  EXPECT_TRUE(ask);

  // Skip all: no more questions during this load.
  locator.answers.push_back({kLocateSkipAll, ""});
  Film other;
  // v.avi is missing too and is the one question asked; the Skip all answer clears ask.
  EXPECT_EQ(Read(other, AudioFilm().Text(456, "v.avi").Scalar(455, 0).bytes), 18);
  EXPECT_FALSE(ask);
  Film later;
  // m.mid is also missing, but with ask false no question is put, so the count stays at 2.
  EXPECT_EQ(Read(later, AudioFilm().Text(471, "m.mid").bytes), 18);
  EXPECT_EQ(locator.asked.size(), 2u);

  // Cancel stops the Film at once.
  ask = true;
  locator.answers.push_back({kLocateCancel, ""});
  Film cancelled;
  // Cancel returns 17 at the path record, so the name record behind it is never read and the name
  // stays empty.
  EXPECT_EQ(Read(cancelled, Rec().Text(461, "b.wav").Text(401, "never read").bytes), 17);
  EXPECT_STREQ(cancelled.name, "");
}

TEST_F(FilmRecords, WithoutAQuestionMissingFilesAreSkipped) {
  // With no locator, a missing file is skipped without a question and 18 is still returned; the
  // fixture's locator is set back afterwards.
  SetMediaFileLocator(nullptr);
  Film film;
  EXPECT_EQ(Read(film, AudioFilm().bytes), 18);
  EXPECT_EQ(film.audio, nullptr);
  SetMediaFileLocator(&locator);
}

class MarkRecords : public ProjectTest {
 protected:
  // old selects ReadOld, whose marks hold only time and group; length is passed separately so a
  // test can claim more bytes than the file holds.
  int Read(MarkList& list, const Bytes& data, LONG length, bool old = false) {
    dir.Write("marks.bin", data);
    HMMIO file = mmioOpen(dir.Path("marks.bin").c_str(), nullptr, MMIO_READ);
    const int result = old ? list.ReadOld(file, length) : list.Read(file, length);
    mmioClose(file, 0);
    return result;
  }
  // One stored mark is 136 bytes: 32-bit time, a 128-byte NUL-padded name and 32-bit group.
  static Bytes Mark(int32_t time, const std::string& name, int32_t group) {
    Bytes n(128, 0);
    std::copy(name.begin(), name.end(), n.begin());
    return Cat({Le32(static_cast<uint32_t>(time)), n, Le32(static_cast<uint32_t>(group))});
  }
};

TEST_F(MarkRecords, MarksAreStoredFieldByField) {
  MarkList list;
  // Added out of time order; index 1 is then the mark at 500, so AddMark keeps the list sorted by
  // time.
  EXPECT_TRUE(list.AddMark(500));
  EXPECT_TRUE(list.AddMark(100));
  list.SetName(1, "Second");
  list.SetGroup(1, 7);
  HMMIO file = mmioOpen(dir.Path("out.bin").c_str(), nullptr, MMIO_CREATE | MMIO_WRITE);
  EXPECT_TRUE(list.Write(file));
  mmioClose(file, 0);
  // Write stores the marks in time order, 136 bytes each, with no count or head.
  EXPECT_EQ(dir.Read("out.bin"), Cat({Mark(100, "", 0), Mark(500, "Second", 7)}));

  MarkList empty;
  file = mmioOpen(dir.Path("empty.bin").c_str(), nullptr, MMIO_CREATE | MMIO_WRITE);
  EXPECT_TRUE(empty.Write(file));
  mmioClose(file, 0);
  // An empty list writes no bytes at all.
  EXPECT_TRUE(dir.Read("empty.bin").empty());
}

TEST_F(MarkRecords, ReadingChecksTheLength) {
  // Stored out of time order, and Read keeps that order rather than sorting.
  const Bytes two = Cat({Mark(300, "b", 1), Mark(100, "a", 2)});
  struct Case {
    const char* what;
    Bytes data;
    LONG length;
    int result;
    int32_t count;
  };
  // Only 137 bytes keep a mark, the whole one before the stray byte. 1001 × 136 is refused from
  // the length alone. A bad second mark discards the valid first one too.
  const Case cases[] = {
      {"two marks, kept in their stored order", two, 272, 0, 2},
      {"137 bytes read one mark", Cat({Mark(5, "x", 0), Bytes{9}}), 137, 6, 1},
      {"nothing", {}, 0, 0, 0},
      {"too short for a mark", Bytes(100, 0), 100, 6, 0},
      {"more than 1000 marks", {}, 1001 * 136, 6, 0},
      {"a cut file", Mark(5, "x", 0), 272, 19, 0},
      {"a negative time", Cat({Mark(5, "x", 0), Mark(INT32_MIN, "y", 0)}), 272, 6, 0},
      {"a time past a day", Mark(kDayMs + 1, "x", 0), 136, 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MarkList list;
    // The extra mark shows that Read clears the list first: even reading nothing leaves 0 marks.
    list.AddMark(1);
    EXPECT_EQ(Read(list, c.data, c.length), c.result);
    EXPECT_EQ(list.Count(), c.count);
  }
  MarkList list;
  Read(list, two, 272);
  EXPECT_EQ(list[0].time, 300);
  EXPECT_STREQ(list[1].name, "a");
  EXPECT_EQ(list[1].group, 2);
  // Reading two marks leaves room for 10.
  EXPECT_EQ(list.Capacity(), 10);

  // A name of 128 characters without its NUL is read terminated.
  Bytes full = Mark(1, "", 0);
  // Bytes 4 to 131 are the name field; filled with no NUL, the name is read as 127 characters plus
  // a terminator.
  std::fill(full.begin() + 4, full.begin() + 132, 'M');
  EXPECT_EQ(Read(list, full, 136), 0);
  EXPECT_EQ(std::string(list[0].name), std::string(127, 'M'));
}

TEST_F(MarkRecords, OldMarksAreTimeAndGroup) {
  MarkList list;
  // Old marks are 8 bytes each, time then group, and read with an empty name.
  EXPECT_EQ(Read(list, Cat({Le32(100), Le32(1), Le32(200), Le32(2)}), 16, true), 0);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[1].time, 200);
  EXPECT_EQ(list[1].group, 2);
  EXPECT_STREQ(list[1].name, "");
  // 12 bytes are one and a half old marks: status 6, with the one whole mark kept.
  EXPECT_EQ(Read(list, Cat({Le32(100), Le32(1), Le32(7)}), 12, true), 6);
  EXPECT_EQ(list.Count(), 1);
  // 8008 bytes would be 1001 old marks, refused from the length with nothing read.
  EXPECT_EQ(Read(list, {}, 8008, true), 6);
  EXPECT_EQ(list.Count(), 0);
  // A time past the day refuses the read and leaves no marks, the valid first one included.
  EXPECT_EQ(Read(list, Cat({Le32(100), Le32(1), Le32(kDayMs + 1), Le32(2)}), 16, true), 6);
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
