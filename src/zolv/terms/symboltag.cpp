/*
 * Turns a tag number into its printable name, through a table filled from the same list as the
 * enum.
 */
#include "zolv/terms/symboltag.h"

namespace zolv {

const char* SymbolTag::to_str(int t)
{
  static const char* const names[] = {
#define ZOLV_TAG(name) "SymbolTag::" #name,
#include "zolv/terms/symboltag.def"
#undef ZOLV_TAG
  };
  static_assert(sizeof(names) / sizeof(names[0]) == NUM_TAGS);
  if (t < 0 || t >= NUM_TAGS) return "";
  return names[t];
}

}  // namespace zolv
