// Matching the directories of two tables by name, and the list of deleted directories.
#pragma once

#include <cstdint>
#include <string_view>

#include "comparer/merging/merge_context.h"

namespace korven {

// Marks the records of table that other lacks and returns how many there are; with listing, the
// tables are of two listings.
uint32_t compareDirectoryLists(DirectoryTable& table, const DirectoryTable& other,
                               bool listing = false);
// Same name: a to z without regard to case, every other character exactly.
bool directoryNamesEqual(std::string_view a, std::string_view b);
// Same directory of a listing: the same bytes, once a leading "./" is taken off each (ls writes
// "./pub" or "pub" for one directory, as it was called; "." stays ".").
bool listedDirectoryNamesEqual(std::string_view a, std::string_view b);
void writeDeletedDirectories(MergeContext& context);

}  // namespace korven
