// Compressed indexes: the compression a file's first bytes name, and its text written whole into
// another file, so that everything above reads plain text.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "comparer/files/disk.h"

namespace korven {

enum class Compression { None, Gzip, Bzip2, Xz, Zstd, Lz4, Compress };

// The most first bytes that tell a compression.
inline constexpr size_t kSignatureLength = 10;

// The compression that a file beginning with bytes is in; None for any other file (bytes shorter
// than kSignatureLength are the whole file).
Compression compressionOf(std::string_view bytes);
// Whether a file beginning with bytes may yet turn out compressed when more of it is read.
bool mayBeginSignature(std::string_view bytes);

struct DecompressionFailure {
  int errorNumber = 0;  // a read or write that failed; 0 for a stream that is damaged
  std::string reason;   // the decompressor's, one line
};

// Writes the text of a compressed stream to target. The stream's first `filled` bytes are in
// buffer; the rest is read from source through the same buffer. False, with the failure
// described, for a damaged or cut stream, a failed read or a failed write.
bool decompress(Disk& disk, Compression compression, int source, std::span<char> buffer,
                size_t filled, int target, DecompressionFailure& failure);

}  // namespace korven
