// The compress (.Z) decoder on hostile streams. The first byte picks the size of the pieces the
// stream is fed in and what the rest is: with its high bit clear, a stream after compress's
// magic, which fed in pieces decodes as it does whole (the same text, or the same reason);
// with it set, a text, which libarchive's writer compresses and the decoder reads back as it was.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "comparer/files/lzw_decoder.h"
#include "tests/compressing.h"

namespace {

struct Collected final : korven::TextSink {
  std::string text;
  bool put(const char* data, size_t size) override {
    text.append(data, size);
    return true;
  }
};

// The text, or "!" and the reason.
std::string decode(const std::string& stream, size_t piece) {
  Collected sink;
  korven::LzwDecoder decoder(sink);
  bool good = true;
  for (size_t at = 0; good && at < stream.size(); at += piece) {
    good = decoder.feed(stream.data() + at, std::min(piece, stream.size() - at));
  }
  if (good && decoder.finish()) return sink.text;
  if (decoder.reason() == nullptr) abort();  // the sink never fails here
  return std::string("!") + decoder.reason();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t piece = 1 + data[0] % 64;
  std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 0x80) {
    if (decode(harness::compressed(rest, harness::Packing::Compress), piece) != rest) abort();
    return 0;
  }
  std::string stream = "\x1f\x9d" + rest;
  if (decode(stream, piece) != decode(stream, stream.size() + 1)) abort();
  return 0;
}
