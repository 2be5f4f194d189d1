// An OpenDML AVI of several parts made small: ffmpeg starts a "RIFF AVIX"
// part only past 1 GB, so the chunks of a small AVI that ffmpeg wrote are
// laid out again as ffmpeg lays out a large one: a "RIFF AVI " part with
// the header, an "odml" list with "dmlh", one "indx" per stream naming an
// "ix##" chunk index at the end of each part's "movi", and an "idx1" of the
// first part; then "RIFF AVIX" parts of a "movi" each. The positions kept
// let a test damage the file where it means to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/le_bytes.h"

namespace odml {

using Bytes = std::string;

using lebytes::Le32;
using lebytes::PutLe16;
using lebytes::PutLe32;
using lebytes::PutLe64;

struct Layout {
  std::vector<std::size_t> parts;   // where each part's "RIFF" header lies
  std::vector<std::size_t> indx;    // the data of each stream's "indx"
  std::vector<uint32_t> ids;        // each stream's chunk id ("00dc", "01wb")
  std::vector<std::size_t> firstData;  // the data of each stream's first chunk
  std::size_t dmlh = 0;             // the data of "dmlh"
  std::size_t avih = 0;             // the data of "avih"
  uint32_t frames = 0;              // video chunks in all parts
};

// A chunk's header at at: id, size and where its data begin.
struct Chunk {
  std::size_t at = 0;
  uint32_t id = 0;
  uint32_t size = 0;
  std::size_t data() const { return at + 8; }
  std::size_t end() const { return at + 8 + size + (size & 1); }
};

inline std::vector<Chunk> ChunksIn(const Bytes& b, std::size_t from, std::size_t to) {
  std::vector<Chunk> chunks;
  for (std::size_t p = from; p + 8 <= to;) {
    Chunk c{p, Le32(b, p), Le32(b, p + 4)};
    chunks.push_back(c);
    p = c.end();
  }
  return chunks;
}

inline uint32_t Id(const char* s) {
  return Le32(Bytes(s, 4), 0);
}

// The chunks of avi (as ffmpeg writes a small file, with its "JUNK" room
// for "indx" in every stream list and for "odml" in the header list) in
// parts of about equal video frames. False when avi is not laid out so.
inline bool MakeParts(const Bytes& avi, int parts, Bytes* out, Layout* layout) {
  *layout = Layout{};
  if (avi.size() < 12 || avi.compare(0, 4, "RIFF") != 0 || parts < 1) return false;
  const std::vector<Chunk> top = ChunksIn(avi, 12, avi.size());
  const Chunk* hdrl = nullptr;
  const Chunk* movi = nullptr;
  for (const Chunk& c : top) {
    if (c.id == Id("LIST") && avi.compare(c.data(), 4, "hdrl") == 0) hdrl = &c;
    if (c.id == Id("LIST") && avi.compare(c.data(), 4, "movi") == 0) movi = &c;
  }
  if (hdrl == nullptr || movi == nullptr) return false;
  Bytes head = avi.substr(0, movi->at);
  // The header list: each stream's "JUNK" becomes its "indx", the list's
  // own "JUNK" the "odml" list.
  int streams = 0;
  bool odmlMade = false;
  for (const Chunk& c : ChunksIn(head, hdrl->data() + 4, hdrl->end())) {
    if (c.id == Id("avih")) layout->avih = c.data();
    if (c.id == Id("LIST") && head.compare(c.data(), 4, "strl") == 0) {
      for (const Chunk& s : ChunksIn(head, c.data() + 4, c.end())) {
        if (s.id != Id("JUNK") || s.size < 24 + 16 * uint32_t(parts)) continue;
        head.replace(s.at, 4, "indx");
        Bytes indx(s.size, '\0');
        PutLe16(indx, 0, 4);  // longs per entry; sub-type 0, an index of indexes
        PutLe32(indx, 4, static_cast<uint32_t>(parts));
        head.replace(s.data(), s.size, indx);
        layout->indx.push_back(s.data());
        break;
      }
      ++streams;
    }
    if (c.id == Id("JUNK") && c.size >= 12 + 4 && !odmlMade) {
      head.replace(c.at, 12, Bytes("LIST") + Bytes(4, '\0') + "odml");
      head.replace(c.data() + 4, 8, Bytes("dmlh") + Bytes(4, '\0'));
      PutLe32(head, c.at + 4, c.size);
      PutLe32(head, c.data() + 8, c.size - 12);
      head.replace(c.data() + 12, c.size - 12, Bytes(c.size - 12, '\0'));
      layout->dmlh = c.data() + 12;
      odmlMade = true;
    }
  }
  if (layout->indx.size() != static_cast<std::size_t>(streams) || !odmlMade || layout->avih == 0) return false;

  // The stream chunks, in their order in movi.
  std::vector<Chunk> chunks;
  for (const Chunk& c : ChunksIn(avi, movi->data() + 4, movi->end())) {
    if (c.id == Id("LIST") || c.id == Id("JUNK")) continue;
    chunks.push_back(c);
  }
  for (int s = 0; s < streams; ++s) {
    const Bytes name = Bytes(1, "0123456789ABCDEF"[s / 16]) + "0123456789ABCDEF"[s % 16];
    for (const Chunk& c : chunks) {
      if (avi.compare(c.at, 2, name) == 0) {
        layout->ids.push_back(c.id);
        break;
      }
    }
  }
  if (layout->ids.size() != static_cast<std::size_t>(streams)) return false;
  const uint32_t video = layout->ids[0];
  for (const Chunk& c : chunks) layout->frames += c.id == video;
  const uint32_t perPart = (layout->frames + parts - 1) / parts;
  layout->firstData.assign(streams, 0);

  Bytes b = head;
  std::size_t next = 0;  // the next chunk of avi
  uint32_t firstPartFrames = 0;
  for (int part = 0; part < parts; ++part) {
    const std::size_t riff = part == 0 ? 0 : b.size();
    if (part > 0) b += Bytes("RIFF") + Bytes(4, '\0') + "AVIX";
    layout->parts.push_back(riff);
    const std::size_t list = b.size();
    b += Bytes("LIST") + Bytes(4, '\0') + "movi";
    std::vector<std::vector<Chunk>> written(streams);  // at: the new place
    uint32_t frames = 0;
    for (; next < chunks.size(); ++next) {
      const Chunk& c = chunks[next];
      if (c.id == video && frames == perPart && part + 1 < parts) break;
      frames += c.id == video;
      for (int s = 0; s < streams; ++s) {
        if (c.id != layout->ids[s]) continue;
        written[s].push_back({b.size(), c.id, c.size});
        if (layout->firstData[s] == 0) layout->firstData[s] = b.size() + 8;
      }
      b += avi.substr(c.at, c.end() - c.at);
    }
    if (part == 0) firstPartFrames = frames;
    // Each stream's chunk index, and its entry in the stream's "indx".
    for (int s = 0; s < streams; ++s) {
      const std::size_t ix = b.size();
      Bytes index(24 + 8 * written[s].size(), '\0');
      PutLe16(index, 0, 2);
      index[3] = 1;  // an index of chunks
      PutLe32(index, 4, static_cast<uint32_t>(written[s].size()));
      PutLe32(index, 8, layout->ids[s]);
      PutLe64(index, 12, list);
      uint64_t bytes = 0;
      for (std::size_t k = 0; k < written[s].size(); ++k) {
        PutLe32(index, 24 + 8 * k, static_cast<uint32_t>(written[s][k].data() - list));
        PutLe32(index, 28 + 8 * k, written[s][k].size);  // every chunk a key frame
        bytes += written[s][k].size;
      }
      const Bytes name = Bytes("ix") + "0123456789ABCDEF"[s / 16] + "0123456789ABCDEF"[s % 16];
      b += name + Bytes(4, '\0') + index;
      PutLe32(b, ix + 4, static_cast<uint32_t>(index.size()));
      const std::size_t entry = layout->indx[s] + 24 + 16 * part;
      PutLe64(b, entry, ix);
      PutLe32(b, entry + 8, static_cast<uint32_t>(8 + index.size()));
      // Frames of a video stream, blocks of a sound stream's samples.
      PutLe32(b, entry + 12, s == 0 ? static_cast<uint32_t>(written[s].size()) : static_cast<uint32_t>(bytes));
      PutLe32(b, layout->indx[s] + 8, layout->ids[s]);
    }
    PutLe32(b, list + 4, static_cast<uint32_t>(b.size() - list - 8));
    if (part == 0) {
      // The first part's own "idx1", offsets from the movi type.
      Bytes idx1;
      for (const Chunk& c : ChunksIn(b, list + 12, b.size())) {
        if (c.id == Id("ix00") || c.id == Id("ix01")) continue;
        Bytes e(16, '\0');
        PutLe32(e, 0, c.id);
        PutLe32(e, 4, 0x10);
        PutLe32(e, 8, static_cast<uint32_t>(c.at - (list + 8)));
        PutLe32(e, 12, c.size);
        idx1 += e;
      }
      b += Bytes("idx1") + Bytes(4, '\0') + idx1;
      PutLe32(b, b.size() - idx1.size() - 4, static_cast<uint32_t>(idx1.size()));
    }
    PutLe32(b, riff + 4, static_cast<uint32_t>(b.size() - riff - 8));
  }
  // The audio stream's durations are in samples of its block size.
  for (int s = 1; s < streams; ++s) {
    const std::size_t strf = b.find("strf", layout->indx[s - 1]);
    const uint32_t align = strf == Bytes::npos ? 1 : (static_cast<unsigned char>(b[strf + 8 + 12]) |
                                                      (static_cast<unsigned char>(b[strf + 8 + 13]) << 8));
    for (int part = 0; part < parts && align > 1; ++part) {
      const std::size_t entry = layout->indx[s] + 24 + 16 * part + 12;
      PutLe32(b, entry, Le32(b, entry) / align);
    }
  }
  PutLe32(b, layout->avih + 16, firstPartFrames);  // the main header counts the first part
  PutLe32(b, layout->dmlh, layout->frames);
  *out = b;
  return true;
}

}  // namespace odml
