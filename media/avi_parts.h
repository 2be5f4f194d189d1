// What the AVI video and sound readers share past the first "RIFF AVI ":
// the "movi" lists of the "RIFF AVIX" parts that follow it in files over
// 1 GB, the per-stream "indx" index of such files (pointing to "ix##"
// chunk indexes with 64-bit positions), and the step over a chunk whose
// size runs past the end of the file. Every position is 64-bit and every
// size, count and offset is checked against the file before use.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "media/audio_chunks.h"
#include "platform/core/types.h"

// One "movi" list: first, where its first chunk header lies; end, the end
// of its data inside the file.
struct AviMoviPart {
  std::int64_t first = 0;
  std::int64_t end = 0;
};

// The "movi" list of the form riff (its head, as a chunk): one whose size
// was never written (below the 4 bytes of its type) still counts.
bool FindFirstMovi(AudioChunkWalker& walker, const AudioChunk& riff, AudioChunk* movi);

// The "movi" list of the first part (firstMovi, as FindFirstMovi gives it),
// then those of the "RIFF AVIX" parts that follow it, in a file of streams
// streams. The sizes of a part are trusted where the file agrees with them;
// elsewhere a part ends where its chunks end, and the next part's head is
// searched for from there, each byte once over the file. A head found so
// is a part only when its movi holds a chunk of the file's streams.
std::vector<AviMoviPart> FindAviParts(AudioChunkWalker& walker, const AudioChunk& firstMovi, DWORD streams);

// One stream chunk named by an OpenDML index.
struct AviIndexedChunk {
  FOURCC ckid = 0;
  std::int64_t position = 0;  // of its data
  DWORD size = 0;
  bool key = false;
};

// Reads the OpenDML index of a stream from its "indx" chunk (indx: the
// chunk's data), in stream order, handing each chunk to add, which returns
// false once it wants no more. ours(id) says whether an index names this
// stream's chunks. The index locates the chunks whatever the parts' sizes
// say. False when it is not usable: damaged, naming data before the first
// part or past the file, or naming no chunk at all; the caller then walks
// the parts. So is an index whose chunks do not follow one another.
bool ReadOdmlIndex(AudioChunkWalker& walker, const std::vector<BYTE>& indx, const std::vector<AviMoviPart>& parts,
                   const std::function<bool(FOURCC)>& ours, const std::function<bool(const AviIndexedChunk&)>& add);

// The search for a plausible chunk head after chunks whose sizes run past
// the end of the file, kept over one walk of the parts. It reads forward in
// blocks that it keeps and remembers the stretch it found no head in, so a
// walk's searches together read and search each byte at most once: bounded
// by the file, however many damaged chunks lie in it.
class MoviChunkSearch {
 public:
  // For a file of streams streams: a head names one of them, a list,
  // padding or an index.
  explicit MoviChunkSearch(DWORD streams);

  // The first position at or after from where a plausible chunk head lies
  // whose chunk ends by limit; -1 when there is none.
  std::int64_t Find(AudioFileHandle& file, std::int64_t from, std::int64_t limit);

 private:
  // Makes the block hold the 8 bytes from at on, reading no byte at or past
  // limit; false when the file has no more before it.
  bool Hold(AudioFileHandle& file, std::int64_t at, std::int64_t limit);
  // The first plausible head among the first count positions of the block
  // from at on; -1 when there is none.
  std::int64_t Scan(std::int64_t at, std::int64_t count, std::int64_t limit) const;

  DWORD streams_;
  std::vector<BYTE> block_;
  std::int64_t blockStart_ = 0;
  std::int64_t blockEnd_ = 0;
  // [clearFrom_, clearTo_) holds no head of a chunk that ends by clearLimit_.
  std::int64_t clearFrom_ = 0;
  std::int64_t clearTo_ = 0;
  std::int64_t clearLimit_ = 0;
};

// The chunk whose header lies at *position, before end, as
// AudioChunkWalker::ChunkAt gives it. When its size runs past the end of
// the file and a plausible chunk head (one whose chunk fits the file and
// end) follows its 8-byte header, as ffmpeg reads such a file, the walk
// goes on there: *position moves on and that chunk is given. So it does
// when no chunk head lies at *position (the size of the chunk before
// ended inside another) but a plausible one follows; zeros end the walk.
bool NextMoviChunk(AudioChunkWalker& walker, std::int64_t* position, std::int64_t end, MoviChunkSearch* search,
                   AudioChunk* chunk);
