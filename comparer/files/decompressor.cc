#include "comparer/files/decompressor.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <new>

#include "comparer/files/archive_library.h"
#include "comparer/files/lzw_decoder.h"

namespace korven {

namespace {

using namespace std::string_view_literals;

struct Signature {
  Compression compression;
  std::string_view bytes;
};

constexpr Signature kSignatures[] = {
    {Compression::Gzip, "\x1f\x8b"sv},
    {Compression::Compress, "\x1f\x9d"sv},
    {Compression::Xz, "\xfd\x37\x7a\x58\x5a\x00"sv},
    {Compression::Zstd, "\x28\xb5\x2f\xfd"sv},
    {Compression::Lz4, "\x04\x22\x4d\x18"sv},
};

// bzip2: "BZh", the block size 1 to 9, then the magic of a first block or of the end of an empty
// stream.
constexpr std::string_view kBzip2Blocks[] = {"\x31\x41\x59\x26\x53\x59"sv,
                                             "\x17\x72\x45\x38\x50\x90"sv};

// Whether bytes agree with a bzip2 signature as far as they go.
bool agreesWithBzip2(std::string_view bytes) {
  if (!"BZh"sv.starts_with(bytes.substr(0, 3))) return false;
  if (bytes.size() > 3 && (bytes[3] < '1' || bytes[3] > '9')) return false;
  if (bytes.size() <= 4) return true;
  std::string_view block = bytes.substr(4, 6);
  return std::any_of(std::begin(kBzip2Blocks), std::end(kBzip2Blocks),
                     [&](std::string_view magic) { return magic.starts_with(block); });
}

constexpr size_t kOutputSize = 1 << 20;
constexpr char kNoReason[] = "damaged or cut short compressed data";

// The compressed bytes: first those the caller read already, then the file's.
struct Source {
  Disk& disk;
  int handle;
  char* buffer;
  size_t capacity;
  size_t filled;
  bool started = false;
  int errorNumber = 0;

  // The next bytes, in buffer; 0 at the end of the file, -1 when a read fails.
  ssize_t next() {
    if (!started) {
      started = true;
      return static_cast<ssize_t>(filled);
    }
    ssize_t got = disk.read(handle, buffer, capacity);
    if (got < 0) errorNumber = disk.lastError();
    return got;
  }
};

struct Run {
  Source source;
  Disk& disk;
  int target;
  DecompressionFailure& failure;
  std::unique_ptr<char[]> output{new char[kOutputSize]};

  bool write(const char* data, size_t size) {
    while (size != 0) {
      ssize_t put = disk.write(target, data, size);
      if (put < 0) {
        failure.errorNumber = disk.lastError();
        return false;
      }
      data += put;
      size -= static_cast<size_t>(put);
    }
    return true;
  }
  bool readFailed() {
    failure.errorNumber = source.errorNumber;
    return false;
  }
  // The first line of the decompressor's reason, or a reason of our own when it gives none.
  bool damaged(const char* reason) {
    std::string_view text = reason ? reason : "";
    text = text.substr(0, text.find('\n'));
    failure.reason = text.empty() ? kNoReason : std::string(text);
    return false;
  }
};

// The members one after the other, each checked by zlib against its CRC-32 and length. Zero
// bytes after the last member are padding; anything else there is damage.
bool inflateGzip(Run& run) {
  z_stream stream = {};
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
  std::unique_ptr<z_stream, int (*)(z_stream*)> end(&stream, inflateEnd);
  bool sourceEnded = false;
  bool betweenMembers = false;
  bool padding = false;
  for (;;) {
    if (stream.avail_in == 0 && !sourceEnded) {
      ssize_t got = run.source.next();
      if (got < 0) return run.readFailed();
      sourceEnded = got == 0;
      stream.next_in = reinterpret_cast<Bytef*>(run.source.buffer);
      stream.avail_in = static_cast<uInt>(got);
    }
    if (betweenMembers) {
      if (stream.avail_in == 0) {
        if (sourceEnded) return true;
        continue;
      }
      padding = padding || *stream.next_in == 0;
      if (padding) {
        Bytef* limit = stream.next_in + stream.avail_in;
        if (std::find_if(stream.next_in, limit, [](Bytef b) { return b != 0; }) != limit) {
          return run.damaged(nullptr);
        }
        stream.avail_in = 0;
        continue;
      }
      inflateReset(&stream);
      betweenMembers = false;
    }
    stream.next_out = reinterpret_cast<Bytef*>(run.output.get());
    stream.avail_out = kOutputSize;
    int status = inflate(&stream, Z_NO_FLUSH);
    size_t produced = kOutputSize - stream.avail_out;
    if (produced != 0 && !run.write(run.output.get(), produced)) return false;
    if (status == Z_MEM_ERROR) throw std::bad_alloc();
    // A buffer error asks for more input; when there is none the stream is cut short, and zlib
    // says nothing.
    bool cut = status == Z_BUF_ERROR && stream.avail_in == 0 && sourceEnded;
    if (cut || (status != Z_OK && status != Z_BUF_ERROR && status != Z_STREAM_END)) {
      return run.damaged(stream.msg);
    }
    betweenMembers = status == Z_STREAM_END;
  }
}

la_ssize_t readCompressed(struct archive*, void* data, const void** block) {
  Source& source = *static_cast<Source*>(data);
  ssize_t got = source.next();
  *block = source.buffer;
  return got < 0 ? ARCHIVE_FATAL : got;
}

// The archive's failure: a read of ours that failed, or the decompressor's reason.
bool archiveFailed(Run& run, const ArchiveLibrary& lib, struct archive* archive) {
  if (run.source.errorNumber != 0) return run.readFailed();
  return run.damaged(lib.errorString(archive));
}

// Through libarchive, as one raw entry (or none, for an empty stream), with only the one filter.
bool unpack(Run& run, Compression compression) {
  std::string unloaded;
  const ArchiveLibrary* loaded = archiveLibrary(unloaded);
  if (loaded == nullptr) return run.damaged(unloaded.c_str());
  const ArchiveLibrary& lib = *loaded;
  struct archive* archive = lib.readNew();
  if (!archive) throw std::bad_alloc();
  std::unique_ptr<struct archive, int (*)(struct archive*)> owner(archive, lib.readFree);
  int code = 0;
  int supported = ARCHIVE_FATAL;
  switch (compression) {
    case Compression::Bzip2:
      code = ARCHIVE_FILTER_BZIP2;
      supported = lib.supportBzip2(archive);
      break;
    case Compression::Xz:
      code = ARCHIVE_FILTER_XZ;
      supported = lib.supportXz(archive);
      break;
    case Compression::Zstd:
      code = ARCHIVE_FILTER_ZSTD;
      supported = lib.supportZstd(archive);
      break;
    case Compression::Lz4:
      code = ARCHIVE_FILTER_LZ4;
      supported = lib.supportLz4(archive);
      break;
    case Compression::Gzip:
    case Compression::Compress:
    case Compression::None:
      break;
  }
  // Anything but OK is a filter that would run an outside program.
  if (supported != ARCHIVE_OK) return run.damaged(lib.errorString(archive));
  lib.supportRaw(archive);
  lib.supportEmpty(archive);
  // An appended filter is the only one: libarchive does not look into what it unpacks for
  // another compression.
  if (lib.appendFilter(archive, code) != 0) {
    return run.damaged(lib.errorString(archive));
  }
  if (lib.open(archive, &run.source, nullptr, readCompressed, nullptr) != ARCHIVE_OK) {
    return archiveFailed(run, lib, archive);
  }
  // Opening tries the first data for a format; a cut stream there leaves only the error behind
  // and would read as an empty one.
  if (lib.errorNumber(archive) != 0 || lib.errorString(archive) != nullptr) {
    return archiveFailed(run, lib, archive);
  }
  if (lib.filterCount(archive) < 2 || lib.filterCode(archive, 0) != code) {
    return run.damaged(nullptr);  // not taken for that compression: never read as it stands
  }
  struct archive_entry* entry = nullptr;
  int status = lib.nextHeader(archive, &entry);
  if (status != ARCHIVE_OK && status != ARCHIVE_EOF) return archiveFailed(run, lib, archive);
  for (la_ssize_t got = 1; status == ARCHIVE_OK && got != 0;) {
    got = lib.readData(archive, run.output.get(), kOutputSize);
    if (got < 0) return archiveFailed(run, lib, archive);
    if (!run.write(run.output.get(), static_cast<size_t>(got))) return false;
  }
  // A read that failed once the stream was whole is a failure all the same.
  return run.source.errorNumber == 0 || run.readFailed();
}

// compress by our own decoder. libarchive (3.6) cannot be given its compress filter as the only
// one: appended before the open it crashes, after the open it is refused; and found by looking,
// it looks again into what it unpacked, so that a .Z text that is itself a .Z stream would be
// unpacked twice.
bool decodeCompress(Run& run) {
  struct Writer final : TextSink {
    explicit Writer(Run& r) : run(r) {}
    bool put(const char* data, size_t size) override { return run.write(data, size); }
    Run& run;
  };
  Writer writer(run);
  LzwDecoder decoder(writer);
  auto failed = [&] { return decoder.reason() ? run.damaged(decoder.reason()) : false; };
  for (;;) {
    ssize_t got = run.source.next();
    if (got < 0) return run.readFailed();
    if (got == 0) break;
    if (!decoder.feed(run.source.buffer, static_cast<size_t>(got))) return failed();
  }
  return decoder.finish() || failed();
}

}  // namespace

Compression compressionOf(std::string_view bytes) {
  for (const Signature& signature : kSignatures) {
    if (bytes.starts_with(signature.bytes)) return signature.compression;
  }
  if (bytes.size() >= kSignatureLength && agreesWithBzip2(bytes.substr(0, kSignatureLength))) {
    return Compression::Bzip2;
  }
  return Compression::None;
}

bool mayBeginSignature(std::string_view bytes) {
  if (bytes.size() >= kSignatureLength) return false;
  for (const Signature& signature : kSignatures) {
    if (bytes.size() < signature.bytes.size() && signature.bytes.starts_with(bytes)) return true;
  }
  return agreesWithBzip2(bytes);
}

bool decompress(Disk& disk, Compression compression, int source, std::span<char> buffer,
                size_t filled, int target, DecompressionFailure& failure) {
  failure = {};
  Run run{{disk, source, buffer.data(), buffer.size(), filled}, disk, target, failure};
  switch (compression) {
    case Compression::Gzip:
      return inflateGzip(run);
    case Compression::Compress:
      return decodeCompress(run);
    default:
      return unpack(run, compression);
  }
}

}  // namespace korven
