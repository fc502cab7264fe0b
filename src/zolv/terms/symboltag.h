// Operator kinds of interpreted symbols. A symbol does not carry its tag:
// the term manager keeps the table from interpreted symbols to tags.
#pragma once

#include <cstdint>

namespace zolv {

struct SymbolTag {
  enum tag : std::int32_t {
#define ZOLV_TAG(name) name,
#include "zolv/terms/symboltag.def"
#undef ZOLV_TAG
  };
  static constexpr int NUM_TAGS = INT_TO_BV + 1;

  // "SymbolTag::" and the tag's name; "" for a value outside the range.
  static const char* to_str(int t);
};

}  // namespace zolv
