// SampleBlock: the record in which sound travels between an audio source,
// the sample routines and the audio engine.
#pragma once

#include "platform/audio/wave.h"
#include "platform/core/types.h"

// The first 16 bytes of a wave format record (no extra size).
struct SampleBlockFormat {
  WORD wFormatTag = 0;
  WORD nChannels = 0;
  DWORD nSamplesPerSec = 0;
  DWORD nAvgBytesPerSec = 0;
  WORD nBlockAlign = 0;
  WORD wBitsPerSample = 0;
};

struct SampleBlock {
  void* data = nullptr;
  LONG requested = 0;  // frames asked for
  LONG held = 0;       // frames that hold samples
  LONG capacity = 0;   // frames the memory holds; set by the block's owner
  SampleBlockFormat format;
  // Bytes the memory holds, when the owner says (0: capacity frames of any
  // source fit). A source reads no more frames than it can convert in place.
  // Last: the audio effect components see the fields before it as their own
  // block record, laid out alike.
  DWORD bytes = 0;
};

// Bytes a frame of this format takes in a block: read as stored, then
// converted in place to one float per channel.
inline DWORD BlockFrameBytes(WORD channels, WORD blockAlign) {
  const DWORD floats = static_cast<DWORD>(channels) * 4;
  return floats > blockAlign ? floats : blockAlign;
}

inline SampleBlockFormat BlockFormatOf(const WAVEFORMATEX& f) {
  SampleBlockFormat b;
  b.wFormatTag = f.wFormatTag;
  b.nChannels = f.nChannels;
  b.nSamplesPerSec = f.nSamplesPerSec;
  b.nAvgBytesPerSec = f.nAvgBytesPerSec;
  b.nBlockAlign = f.nBlockAlign;
  b.wBitsPerSample = f.wBitsPerSample;
  return b;
}
