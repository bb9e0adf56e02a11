/*
 * Makes the display form of a name by upper-casing a copy byte by byte.
 */
#include "comparer/reading/comparer_options.h"

#include "comparer/reading/markup.h"

namespace korven {

std::string shownName(const std::string& name) {
  std::string shown = name;
  for (char& c : shown) c = toUpperAscii(c);
  return shown;
}

}  // namespace korven
