// libarchive, loaded when the first input that needs it is opened: a run on plain or gzip inputs
// does not pay for loading it and the dozen libraries behind it (a few milliseconds at every
// start, more than a small comparison takes).
#pragma once

#include <archive.h>

#include <string>

namespace korven {

// The functions the decompressor calls, as the library holds them.
struct ArchiveLibrary {
  decltype(&archive_read_new) readNew = nullptr;
  decltype(&archive_read_free) readFree = nullptr;
  decltype(&archive_read_support_filter_bzip2) supportBzip2 = nullptr;
  decltype(&archive_read_support_filter_xz) supportXz = nullptr;
  decltype(&archive_read_support_filter_zstd) supportZstd = nullptr;
  decltype(&archive_read_support_filter_lz4) supportLz4 = nullptr;
  decltype(&archive_read_support_format_raw) supportRaw = nullptr;
  decltype(&archive_read_support_format_empty) supportEmpty = nullptr;
  decltype(&archive_read_append_filter) appendFilter = nullptr;
  decltype(&archive_read_open) open = nullptr;
  decltype(&archive_read_next_header) nextHeader = nullptr;
  decltype(&archive_read_data) readData = nullptr;
  decltype(&archive_filter_count) filterCount = nullptr;
  decltype(&archive_filter_code) filterCode = nullptr;
  decltype(&archive_errno) errorNumber = nullptr;
  decltype(&archive_error_string) errorString = nullptr;
};

// The library's file name as the build found it ("libarchive.so.13").
extern const char kArchiveLibraryName[];

// Loads the library of that name and finds its functions; false, with the loader's reason (one
// line), when it cannot. A loaded library stays loaded.
bool loadArchiveLibrary(const char* name, ArchiveLibrary& library, std::string& reason);

// The library of kArchiveLibraryName, loaded by the first call; nullptr, with the reason, when it
// cannot be (every later call gives the same answer).
const ArchiveLibrary* archiveLibrary(std::string& reason);

}  // namespace korven
