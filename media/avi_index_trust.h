// How far the AVI readers trust an index. An index is a claim about the
// chunks of "movi": its entries are taken only while they could be chunks
// of the stream, so that what a reader holds follows the chunks the file
// really has, not what a damaged or hostile index says. Where the trust
// ends, the readers walk the chunks themselves.
#pragma once

#include <cstdint>
#include <functional>

#include "media/audio_chunks.h"
#include "platform/codecs/avi.h"

// Whether id may name a chunk of "movi" in a file of streams streams: the
// data of a stream it has ("00dc", "01wb"), a list or record ("LIST",
// "rec "), padding or an OpenDML chunk index. An "idx1" entry with any
// other id (zeros from a hole, another file's bytes) ends what is trusted.
bool AviIndexIdPlausible(FOURCC id, DWORD streams);

// Reads the count 16-byte entries of an "idx1" whose data begin at data, a
// block at a time, handing each to visit until it returns false: an index
// of gigabytes is never held whole. False when the file holds fewer.
bool ForEachIdx1Entry(AudioChunkWalker& walker, std::int64_t data, std::int64_t count,
                      const std::function<bool(const AVIINDEXENTRY&)>& visit);

// The entries checked against the chunk head before their data when an
// index is read: the first, then each whose number is a power of two. An
// index of made-up entries fails at its first few, while a large file's
// open reads only a few dozen heads of 8 bytes beside its index.
constexpr bool SampledIndexEntry(std::uint64_t k) { return (k & (k - 1)) == 0; }

// Whether the 8-byte chunk head before data names a chunk of size bytes
// whose id ours takes.
bool ChunkHeadMatches(AudioChunkWalker& walker, std::int64_t data, DWORD size,
                      const std::function<bool(FOURCC)>& ours);
