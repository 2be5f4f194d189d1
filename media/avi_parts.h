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

// The "movi" list of the first part (first), then those of the "RIFF AVIX"
// parts that follow it.
std::vector<AviMoviPart> FindAviParts(AudioChunkWalker& walker, const AviMoviPart& first);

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
// stream's chunks. False when the index is not usable: damaged, naming
// data outside every part, or naming no chunk at all; the caller then
// walks the parts. So is an index whose chunks do not follow one another
// through the parts.
bool ReadOdmlIndex(AudioChunkWalker& walker, const std::vector<BYTE>& indx, const std::vector<AviMoviPart>& parts,
                   const std::function<bool(FOURCC)>& ours, const std::function<bool(const AviIndexedChunk&)>& add);

// The most bytes one walk of the parts searches for chunk heads after
// chunks whose sizes run past the end of the file.
constexpr std::int64_t kMaxChunkSearch = std::int64_t{64} << 20;

// The chunk whose header lies at *position, before end, as
// AudioChunkWalker::ChunkAt gives it. When its size runs past the end of
// the file and a plausible chunk head of a file of streams streams (one
// that fits the file and end) follows its 8-byte header, as ffmpeg reads
// such a file, the walk goes on there: *position moves on and that chunk
// is given. *budget bounds the bytes searched over the whole walk.
bool NextMoviChunk(AudioChunkWalker& walker, std::int64_t* position, std::int64_t end, DWORD streams,
                   std::int64_t* budget, AudioChunk* chunk);
