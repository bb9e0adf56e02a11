// Matching the directories of two tables by name, and the list of deleted directories.
#pragma once

#include <cstdint>
#include <string_view>

#include "comparer/merging/merge_context.h"

namespace korven {

// Marks the records of table that other lacks and returns how many there are.
uint32_t compareDirectoryLists(DirectoryTable& table, const DirectoryTable& other);
// Same name: a to z without regard to case, every other character exactly.
bool directoryNamesEqual(std::string_view a, std::string_view b);
void writeDeletedDirectories(MergeContext& context);

}  // namespace korven
