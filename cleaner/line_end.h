// How written lines end: the index file's own style is kept.
#pragma once

namespace korsweep {

enum class LineEnd { CrLf, Lf };

}  // namespace korsweep
