// Compressed inputs for the comparer's tests and fuzz targets, made in the process: gzip
// through zlib, the other compressions through libarchive's writer, each as its own tool
// writes a single stream.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace harness {

enum class Packing { Gzip, Bzip2, Xz, Zstd, Lz4, Compress };

inline constexpr Packing kPackings[] = {Packing::Gzip, Packing::Bzip2, Packing::Xz,
                                        Packing::Zstd, Packing::Lz4,   Packing::Compress};

inline const char* packingName(Packing packing) {
  static const char* const names[] = {"gzip", "bzip2", "xz", "zstd", "lz4", "compress"};
  return names[static_cast<int>(packing)];
}

// One gzip member.
inline std::string gzipped(const std::string& text) {
  z_stream stream = {};
  if (deflateInit2(&stream, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  std::string out(deflateBound(&stream, text.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

// XXH64 with seed 0, which a zstd frame's content checksum takes the low 32 bits of.
inline uint64_t xxh64(const std::string& data) {
  constexpr uint64_t p1 = 0x9E3779B185EBCA87ULL, p2 = 0xC2B2AE3D27D4EB4FULL,
                     p3 = 0x165667B19E3779F9ULL, p4 = 0x85EBCA77C2B2AE63ULL,
                     p5 = 0x27D4EB2F165667C5ULL;
  auto rotl = [](uint64_t x, int r) { return (x << r) | (x >> (64 - r)); };
  auto round = [&](uint64_t acc, uint64_t input) { return rotl(acc + input * p2, 31) * p1; };
  auto read64 = [&](size_t at) {
    uint64_t v;
    std::memcpy(&v, data.data() + at, 8);
    return v;
  };
  size_t at = 0;
  const size_t size = data.size();
  uint64_t h;
  if (size >= 32) {
    uint64_t v[4] = {p1 + p2, p2, 0, 0 - p1};
    for (; at + 32 <= size; at += 32) {
      for (int i = 0; i < 4; ++i) v[i] = round(v[i], read64(at + 8 * i));
    }
    h = rotl(v[0], 1) + rotl(v[1], 7) + rotl(v[2], 12) + rotl(v[3], 18);
    for (uint64_t lane : v) h = (h ^ round(0, lane)) * p1 + p4;
  } else {
    h = p5;
  }
  h += size;
  for (; at + 8 <= size; at += 8) h = rotl(h ^ round(0, read64(at)), 27) * p1 + p4;
  if (at + 4 <= size) {
    uint32_t word;
    std::memcpy(&word, data.data() + at, 4);
    h = rotl(h ^ (uint64_t{word} * p1), 23) * p2 + p3;
    at += 4;
  }
  for (; at < size; ++at) h = rotl(h ^ (static_cast<unsigned char>(data[at]) * p5), 11) * p1;
  h = (h ^ (h >> 33)) * p2;
  h = (h ^ (h >> 29)) * p3;
  return h ^ (h >> 32);
}

inline std::string compressed(const std::string& text, Packing packing) {
  if (packing == Packing::Gzip) return gzipped(text);
  // libarchive's compress writer puts a code for one NUL into an empty stream.
  if (packing == Packing::Compress && text.empty()) return std::string("\x1f\x9d\x90", 3);
  if (packing == Packing::Lz4 && text.empty()) {
    // libarchive's writer fails on an empty lz4 stream: the frame that lz4 writes for one, with
    // its header and content checksums.
    return std::string("\x04\x22\x4d\x18\x64\x40\xa7\x00\x00\x00\x00\x05\x5d\xcc\x02", 15);
  }
  static const int codes[] = {0,
                              ARCHIVE_FILTER_BZIP2,
                              ARCHIVE_FILTER_XZ,
                              ARCHIVE_FILTER_ZSTD,
                              ARCHIVE_FILTER_LZ4,
                              ARCHIVE_FILTER_COMPRESS};
  std::string out;
  std::unique_ptr<struct archive, int (*)(struct archive*)> writer(archive_write_new(),
                                                                   archive_write_free);
  struct archive* a = writer.get();
  auto append = [](struct archive*, void* data, const void* buffer, size_t size) -> la_ssize_t {
    static_cast<std::string*>(data)->append(static_cast<const char*>(buffer), size);
    return static_cast<la_ssize_t>(size);
  };
  std::unique_ptr<struct archive_entry, void (*)(struct archive_entry*)> entry(archive_entry_new(),
                                                                               archive_entry_free);
  archive_entry_set_pathname(entry.get(), "data");
  archive_entry_set_filetype(entry.get(), AE_IFREG);
  archive_entry_set_size(entry.get(), static_cast<la_int64_t>(text.size()));
  if (archive_write_add_filter(a, codes[static_cast<int>(packing)]) != ARCHIVE_OK ||
      archive_write_set_format_raw(a) != ARCHIVE_OK ||
      archive_write_set_bytes_in_last_block(a, 1) != ARCHIVE_OK ||
      archive_write_open(a, &out, nullptr, append, nullptr) != ARCHIVE_OK ||
      archive_write_header(a, entry.get()) != ARCHIVE_OK ||
      (!text.empty() &&
       archive_write_data(a, text.data(), text.size()) != static_cast<la_ssize_t>(text.size())) ||
      archive_write_close(a) != ARCHIVE_OK) {
    const char* reason = archive_error_string(a);
    throw std::runtime_error(std::string("compressing: ") + (reason ? reason : "failed"));
  }
  if (packing == Packing::Zstd) {
    // The writer leaves out the content checksum that the zstd tool writes: one frame, its
    // descriptor's flag set and the checksum after its last block.
    out[4] = static_cast<char>(out[4] | 0x04);
    uint32_t checksum = static_cast<uint32_t>(xxh64(text));
    for (int i = 0; i < 4; ++i) out += static_cast<char>(checksum >> (8 * i));
  }
  return out;
}

}  // namespace harness
