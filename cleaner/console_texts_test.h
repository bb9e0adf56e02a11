// What KORSWEEP writes before and instead of a run, as the tests expect it.
#pragma once

#include <string>

namespace korsweep {

inline const std::string kBanner =
    "\nKORSWEEP index-cleaner/KORVEN companion-program, version 2.1\n\n";
inline const std::string kUsage =
    "Usage: KORSWEEP [options] index-file [out-file]\n"
    "          index-file    name of index file to clean\n"
    "          out-file      name of cleaned index-file to write\n"
    "Options:  /?            display this message\n"
    "          /C            clean all comments, including copy-able ones\n";

}  // namespace korsweep
