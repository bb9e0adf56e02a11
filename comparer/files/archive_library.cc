/*
 * Fills a table of libarchive functions at run time with dlopen and dlsym. The first step that
 * fails ends the attempt, and the loader's pending message becomes the reason. The outcome of one
 * attempt, good or bad, is kept in a static that later callers share.
 */
#include "comparer/files/archive_library.h"

#include <dlfcn.h>

namespace korven {

namespace {

// The loader's reason, its first line.
std::string loaderReason() {
  // dlerror clears the message it returns, so this runs once per failure, before any other dl
  // call.
  const char* text = dlerror();
  std::string reason = text != nullptr ? text : "cannot be loaded";
  return reason.substr(0, reason.find('\n'));
}

// Function is deduced from the field, so the symbol's name must match the field's declared type:
// the cast checks nothing.
template <typename Function>
bool find(void* handle, const char* symbol, Function& function) {
  function = reinterpret_cast<Function>(dlsym(handle, symbol));
  return function != nullptr;
}

}  // namespace

const char kArchiveLibraryName[] = KORVEN_ARCHIVE_LIBRARY;

bool loadArchiveLibrary(const char* name, ArchiveLibrary& library, std::string& reason) {
  void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    reason = loaderReason();
    return false;
  }
  ArchiveLibrary found;
  // && stops at the first missing symbol, so loaderReason describes that one.
  bool whole = find(handle, "archive_read_new", found.readNew) &&
               find(handle, "archive_read_free", found.readFree) &&
               find(handle, "archive_read_support_filter_bzip2", found.supportBzip2) &&
               find(handle, "archive_read_support_filter_xz", found.supportXz) &&
               find(handle, "archive_read_support_filter_zstd", found.supportZstd) &&
               find(handle, "archive_read_support_filter_lz4", found.supportLz4) &&
               find(handle, "archive_read_support_format_raw", found.supportRaw) &&
               find(handle, "archive_read_support_format_empty", found.supportEmpty) &&
               find(handle, "archive_read_append_filter", found.appendFilter) &&
               find(handle, "archive_read_open", found.open) &&
               find(handle, "archive_read_next_header", found.nextHeader) &&
               find(handle, "archive_read_data", found.readData) &&
               find(handle, "archive_filter_count", found.filterCount) &&
               find(handle, "archive_filter_code", found.filterCode) &&
               find(handle, "archive_errno", found.errorNumber) &&
               find(handle, "archive_error_string", found.errorString);
  if (!whole) {
    reason = loaderReason();
    return false;
  }
  // Copied only when complete: after a failure the caller's table is as it was.
  library = found;
  return true;
}

const ArchiveLibrary* archiveLibrary(std::string& reason) {
  struct Loaded {
    ArchiveLibrary library;
    std::string reason;
    // Must stay the last member: its initializer writes library and reason, which have to be
    // constructed first.
    bool ok = loadArchiveLibrary(kArchiveLibraryName, library, reason);
  };
  static const Loaded loaded;
  // Success overwrites the caller's reason too, with an empty string.
  reason = loaded.reason;
  return loaded.ok ? &loaded.library : nullptr;
}

}  // namespace korven
