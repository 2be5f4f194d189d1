/*
 * Checks TReadAVIAudio, both directly and through AudioData::OpenShared, on AVI files that AviFile
 * builds from an AviSpec of stream headers and movi chunks. AviFile records where each chunk
 * header lands, so it can write an idx1 index with offsets relative to the movi fourcc or
 * absolute, or write no index. Most cases interleave 100-byte video chunks with audio chunks whose
 * 16-bit samples count up across chunks, so decoding must return 0, 1, 2 and so on with no gap or
 * repeat. The tests compare index entries, byte totals, decoded floats and error codes.
 */
#include <gtest/gtest.h>

#include <map>

#include "audio_fixtures.h"
#include "media/audio_readers.h"

namespace {

// Offsets in idx1: none written, relative to the movi fourcc, or absolute file positions.
enum class Index { kNone, kRelative, kAbsolute };

struct AviStream {
  const char* type;  // "vids", "auds", "txts"
  Bytes strf;
};
struct AviChunk {
  std::string id;
  Bytes data;
  int rec = -1;  // chunks with the same number >= 0 share one "rec " list
};
struct AviSpec {
  std::vector<AviStream> streams;
  std::vector<AviChunk> chunks;
  Index index = Index::kRelative;
  // Sets the has-index flag (0x10) in avih, separately from whether idx1 is actually written.
  bool indexFlag = true;
  std::size_t junkAtEndOfMovi = 0;  // a JUNK chunk closing "movi"
};

// An AVI stream header of the given type with scale 1, rate 25, quality -1 and every other field
// zero.
Bytes StreamHeader(const char* type) {
  ByteWriter w;
  w.Id(type)
      .Le32(0)
      .Le32(0)
      .Le32(0)
      .Le32(0)
      .Le32(1)
      .Le32(25)
      .Le32(0)
      .Le32(0)
      .Le32(0)
      .Le32(0xFFFFFFFF)
      .Le32(0);
  w.Zeros(8);
  return w.bytes;  // 56 bytes
}

Bytes AviFile(const AviSpec& spec) {
  ByteWriter avih;
  // avih: 40000 µs per frame, the optional has-index flag, one frame, the stream count and a 16 by
  // 16 frame size.
  avih.Le32(40000).Le32(0).Le32(0).Le32(spec.indexFlag ? 0x10 : 0).Le32(1).Le32(0);
  avih.Le32(static_cast<std::uint32_t>(spec.streams.size())).Le32(0).Le32(16).Le32(16).Zeros(16);
  Bytes hdrlBody = Chunk("avih", avih.bytes);
  for (const AviStream& s : spec.streams) {
    const Bytes strl =
        List("LIST", "strl", Concat({Chunk("strh", StreamHeader(s.type)), Chunk("strf", s.strf)}));
    hdrlBody.insert(hdrlBody.end(), strl.begin(), strl.end());
  }
  const Bytes hdrl = List("LIST", "hdrl", hdrlBody);
  // The RIFF header (id, size and AVI ) takes 12 bytes before hdrl.
  const std::size_t moviStart = 12 + hdrl.size();
  const std::size_t D = moviStart + 8;  // where "movi" is written

  // movi contents, remembering where each chunk's header lands.
  Bytes movi;
  std::vector<std::pair<std::string, std::size_t>> positions;  // id, file offset of the header
  std::vector<std::uint32_t> sizes;
  std::size_t i = 0;
  while (i < spec.chunks.size()) {
    if (spec.chunks[i].rec >= 0) {
      const int rec = spec.chunks[i].rec;
      Bytes body;
      // listAt is where the rec LIST header starts. Its first chunk comes 12 bytes later, after
      // the LIST id, the size and rec.
      const std::size_t listAt = D + 4 + movi.size();
      std::size_t at = listAt + 12;
      while (i < spec.chunks.size() && spec.chunks[i].rec == rec) {
        const Bytes c = Chunk(spec.chunks[i].id.c_str(), spec.chunks[i].data);
        positions.push_back({spec.chunks[i].id, at});
        sizes.push_back(static_cast<std::uint32_t>(spec.chunks[i].data.size()));
        // c.size() includes the pad byte, so later positions stay correct after odd-sized data.
        at += c.size();
        body.insert(body.end(), c.begin(), c.end());
        ++i;
      }
      const Bytes list = List("LIST", "rec ", body);
      movi.insert(movi.end(), list.begin(), list.end());
    } else {
      const Bytes c = Chunk(spec.chunks[i].id.c_str(), spec.chunks[i].data);
      // D + 4 skips the movi fourcc itself.
      positions.push_back({spec.chunks[i].id, D + 4 + movi.size()});
      sizes.push_back(static_cast<std::uint32_t>(spec.chunks[i].data.size()));
      movi.insert(movi.end(), c.begin(), c.end());
      ++i;
    }
  }
  // JUNK goes after the last chunk, so no index entry points at it.
  if (spec.junkAtEndOfMovi > 0) {
    const Bytes junk = Chunk("JUNK", Bytes(spec.junkAtEndOfMovi, 0));
    movi.insert(movi.end(), junk.begin(), junk.end());
  }
  Bytes body = Concat({hdrl, List("LIST", "movi", movi)});
  if (spec.index != Index::kNone) {
    ByteWriter idx;
    for (std::size_t k = 0; k < positions.size(); ++k) {
      // Relative offsets are measured from the movi fourcc, so a first chunk placed right after it
      // gets offset 4.
      const std::size_t offset =
          spec.index == Index::kRelative ? positions[k].second - D : positions[k].second;
      // Every chunk, video included, gets an entry flagged 0x10 with its unpadded data size.
      idx.Id(positions[k].first.c_str()).Le32(0x10).Le32(static_cast<std::uint32_t>(offset)).Le32(sizes[k]);
    }
    const Bytes idx1 = Chunk("idx1", idx.bytes);
    body.insert(body.end(), idx1.begin(), idx1.end());
  }
  return List("RIFF", "AVI ", body);
}

// 16-bit PCM with a block align of 2 bytes per channel.
Bytes Pcm16Strf(std::uint16_t channels, std::uint32_t rate) {
  return FmtBody(1, channels, rate, 16, channels * 2);
}

// Audio chunks of 16-bit mono samples counting up from first.
Bytes Counting(int first, int count) {
  ByteWriter w;
  // The cast wraps at 65536; the counts used here stay far below that.
  for (int i = 0; i < count; ++i) w.Le16(static_cast<std::uint16_t>(first + i));
  return w.bytes;
}

std::vector<float> CountingFloats(int count) {
  std::vector<float> v;
  for (int i = 0; i < count; ++i) v.push_back(static_cast<float>(i));
  return v;
}

// Video and audio interleaved: frame chunks of 100 bytes, audio chunks of
// 441 samples.
AviSpec Interleaved(Index index, int audioChunks = 6) {
  AviSpec spec;
  spec.streams = {{"vids", Bytes(40, 0)}, {"auds", Pcm16Strf(1, 8000)}};
  for (int k = 0; k < audioChunks; ++k) {
    spec.chunks.push_back({"00dc", Bytes(100, 0xAB)});
    // Audio chunk k starts at sample 441 k, so the values run on across chunks, and each chunk
    // holds 882 bytes.
    spec.chunks.push_back({"01wb", Counting(441 * k, 441)});
  }
  spec.index = index;
  // The has-index flag is set exactly when an idx1 chunk is written.
  spec.indexFlag = index != Index::kNone;
  return spec;
}

// What two readers must agree on: each index entry's position and length, and the total of audio
// bytes.
struct IndexView {
  std::vector<std::pair<std::int64_t, DWORD>> entries;  // position, length
  std::int64_t total;
};

IndexView ViewOf(const TReadAVIAudio& r) {
  IndexView v;
  for (LONG i = 0; i < r.indexCount; ++i)
    v.entries.push_back({r.index[i].position, r.index[i].dwChunkLength});
  v.total = r.totalBytes;
  return v;
}

// The reader's index must list the same audio chunks whether it comes from scanning movi or from
// either idx1 offset kind.
TEST(AviAudio, EveryIndexKindGivesTheSameChunks) {
  RecordingHooks hooks;
  TempFolder folder;
  // With no idx1 the reader scans movi and indexes only the 6 audio chunks, not the video chunks.
  const TReadAVIAudio reference(folder.Write("none.avi", AviFile(Interleaved(Index::kNone))).c_str());
  ASSERT_EQ(reference.error, 0);
  ASSERT_EQ(reference.indexCount, 6);
  EXPECT_EQ(reference.audioStream, 1);
  EXPECT_EQ(reference.audioChunkId, mmioFOURCC('0', '1', 'w', 'b'));
  // 6 chunks of 441 samples of 2 bytes each.
  EXPECT_EQ(reference.totalBytes, 6 * 882);
  const IndexView expected = ViewOf(reference);

  AviSpec ambiguous = Interleaved(Index::kAbsolute);
  ambiguous.junkAtEndOfMovi = 20000;  // absolute offsets read as relative still land in "movi"
  const std::map<std::string, AviSpec> kinds = {
      {"relative", Interleaved(Index::kRelative)},
      {"absolute", Interleaved(Index::kAbsolute)},
      {"ambiguous", ambiguous},
  };
  for (const auto& [name, spec] : kinds) {
    SCOPED_TRACE(name);
    TReadAVIAudio r(folder.Write(name + ".avi", AviFile(spec)).c_str());
    ASSERT_EQ(r.error, 0);
    const IndexView v = ViewOf(r);
    EXPECT_EQ(v.entries, expected.entries);
    EXPECT_EQ(v.total, expected.total);
  }
}

// Reading must cross chunk boundaries both when the chunks sit in rec lists and when an idx1
// locates them.
TEST(AviAudio, DecodesAcrossChunksAndRecLists) {
  RecordingHooks hooks;
  TempFolder folder;
  AviSpec rec = Interleaved(Index::kNone);
  // k / 2 puts each video chunk and the audio chunk after it into one rec list.
  for (std::size_t k = 0; k < rec.chunks.size(); ++k) rec.chunks[k].rec = static_cast<int>(k / 2);
  AviSpec relative = Interleaved(Index::kRelative);
  for (const auto& [name, spec] : std::map<std::string, AviSpec>{{"rec", rec}, {"relative", relative}}) {
    SCOPED_TRACE(name);
    AudioData* s = AudioData::OpenShared(folder.Write(name + ".avi", AviFile(spec)).c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->LengthInSamples(), 6u * 441);
    // Milliseconds rounded to nearest: 5292 bytes at 16000 bytes per second gives (5292000 + 8000)
    // / 16000 = 331.
    EXPECT_EQ(s->length, (6 * 882 * 1000 + 8000) / 16000);
    // Blocks of 1000 frames straddle the 441-frame chunks.
    EXPECT_EQ(DecodeAll(s, 1000), CountingFloats(6 * 441));
    // One read across two chunks: the end of the first, the start of the second.
    ASSERT_TRUE(s->BeginRead());
    BYTE bytes[8];
    // Byte 878 lies 4 bytes before the end of the 882-byte first chunk. Bytes 0 to 3 hold samples
    // 439 and 440, and bytes 4 to 7 hold samples 441 and 442 from the second chunk.
    EXPECT_EQ(s->ReadBytes(bytes, 2 * 441 - 4, 8), 8);
    EXPECT_EQ(bytes[0] | (bytes[1] << 8), 439);
    EXPECT_EQ(bytes[6] | (bytes[7] << 8), 442);
    EXPECT_EQ(s->ReadBytes(bytes, 6 * 882 - 2, 8), 2);  // no silence is added
    s->EndRead();
    s->Release();
  }
}

// Sound of four channels, read in blocks that straddle its chunks: the
// samples run on in the file's order.
TEST(AviAudio, FourChannelsDecodeAcrossChunks) {
  RecordingHooks hooks;
  TempFolder folder;
  AviSpec spec;
  spec.streams = {{"vids", Bytes(40, 0)}, {"auds", Pcm16Strf(4, 8000)}};
  for (int k = 0; k < 6; ++k) {
    spec.chunks.push_back({"00dc", Bytes(100, 0xAB)});
    // 440 samples make 110 frames of 4 channels per chunk, so blocks of 250 frames straddle chunk
    // boundaries.
    spec.chunks.push_back({"01wb", Counting(440 * k, 440)});
  }
  AudioData* s = AudioData::OpenShared(folder.Write("four.avi", AviFile(spec)).c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->format->nChannels, 4);
  EXPECT_EQ(s->LengthInSamples(), 6u * 110);
  EXPECT_EQ(DecodeAll(s, 250), CountingFloats(6 * 440));
  s->Release();
}

// The chunk id carries the stream number as two upper-case hex digits, so stream 10 becomes 0A.
TEST(AviAudio, AudioChunkIdFollowsTheStreamNumber) {
  RecordingHooks hooks;
  TempFolder folder;
  EXPECT_EQ(TReadAVIAudio::AudioChunkIdOf(10), mmioFOURCC('0', 'A', 'w', 'b'));
  AviSpec spec;
  for (int i = 0; i < 10; ++i) spec.streams.push_back({"txts", Bytes(4, 0)});
  spec.streams.push_back({"auds", Pcm16Strf(1, 8000)});
  // Here 01wb names text stream 1, so only the 0Awb chunk counts as audio.
  spec.chunks = {{"0Awb", Counting(0, 400)}, {"01wb", Counting(0, 400)}};
  spec.index = Index::kNone;
  spec.indexFlag = false;
  TReadAVIAudio r(folder.Write("ten.avi", AviFile(spec)).c_str());
  ASSERT_EQ(r.error, 0);
  EXPECT_EQ(r.audioStream, 10);
  EXPECT_EQ(r.indexCount, 1);

  // Audio after the sixteenth stream header is refused, not overrun.
  AviSpec many;
  for (int i = 0; i < 16; ++i) many.streams.push_back({"txts", Bytes(4, 0)});
  many.streams.push_back({"auds", Pcm16Strf(1, 8000)});
  many.chunks = {{"10wb", Counting(0, 400)}};
  TReadAVIAudio refused(folder.Write("many.avi", AviFile(many)).c_str());
  EXPECT_EQ(refused.error, 6);
}

TEST(AviAudio, DamagedIndexIsRebuilt) {
  RecordingHooks hooks;
  TempFolder folder;
  Bytes file = AviFile(Interleaved(Index::kRelative));
  // Point the last idx1 entry far past the end of the file.
  const std::size_t lastOffset = file.size() - 8;
  // Setting its high byte to 0x7F moves the offset far past the end, yet the reader must still
  // find all 6 chunks.
  file[lastOffset + 3] = 0x7F;
  TReadAVIAudio r(folder.Write("damaged.avi", file).c_str());
  ASSERT_EQ(r.error, 0);
  EXPECT_EQ(r.indexCount, 6);
  EXPECT_EQ(r.totalBytes, 6 * 882);
}

TEST(AviAudio, RefusedFiles) {
  RecordingHooks hooks;
  TempFolder folder;
  AviSpec videoOnly;
  videoOnly.streams = {{"vids", Bytes(40, 0)}};
  videoOnly.chunks = {{"00dc", Bytes(100, 0)}};
  // Zero loop passes keep both streams but write no chunks.
  AviSpec noChunks = Interleaved(Index::kNone, 0);
  AviSpec nineChannels = Interleaved(Index::kNone);
  nineChannels.streams[1].strf = FmtBody(1, 9, 8000, 16, 18);
  AviSpec shortStrf = Interleaved(Index::kNone);
  // 12 bytes is shorter than the 16 bytes of the PCM format fields.
  shortStrf.streams[1].strf.resize(12);
  Bytes cut = AviFile(Interleaved(Index::kNone));
  // 60 bytes end inside the avih body, which runs from byte 32 to byte 88.
  cut.resize(60);
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"no audio stream", AviFile(videoOnly)},
      {"audio stream without chunks", AviFile(noChunks)},
      {"nine channels", AviFile(nineChannels)},
      {"short strf", AviFile(shortStrf)},
      {"cut in the header", cut},
      {"a WAVE file", WaveFile(FmtBody(1, 1, 8000, 16, 2), Bytes(100, 0))},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    const std::string path = folder.Write(std::string(name) + ".avi", bytes);
    EXPECT_EQ(AudioData::OpenShared(path.c_str()), nullptr);
    TReadAVIAudio r(path.c_str());
    // Every refusal in this list reports error 6.
    EXPECT_EQ(r.error, 6);
  }
  EXPECT_EQ(SharedSourceCount(), 0);
}

TEST(AviAudio, CutOffLastChunkCountsWhatIsThere) {
  RecordingHooks hooks;
  TempFolder folder;
  Bytes file = AviFile(Interleaved(Index::kNone));
  // With no idx1, the last audio chunk forms the file's last bytes. 882 is even, so no pad byte
  // follows, and the 82 bytes cut are 41 samples.
  file.resize(file.size() - 82);  // 41 samples of the last audio chunk are gone
  AudioData* s = AudioData::OpenShared(folder.Write("cut.avi", file).c_str());
  ASSERT_NE(s, nullptr);
  // The reader counts the 400 samples actually present in the last chunk, not the 441 its header
  // declares.
  EXPECT_EQ(s->LengthInSamples(), 6u * 441 - 41);
  EXPECT_EQ(DecodeAll(s), CountingFloats(6 * 441 - 41));
  s->Release();
}

}  // namespace
