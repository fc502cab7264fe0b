// The word constant and word-number manager records.
#ifndef QORVY_CORE_UTILS_WORDNUMBER_PRIVATE_H
#define QORVY_CORE_UTILS_WORDNUMBER_PRIVATE_H

#include <map>
#include <utility>

#include "core/utils/WordNumberMgr.h"
#include "core/utils/assoc.h"
#include "core/utils/object_private.h"
#include "core/utils/ustring.h"

typedef struct WordNumber_TAG {
  WordNumberValue value;   // always below 2 to the power width
  int width;               // 1 to 64
  string_ptr parsed_string;
} WordNumber;

typedef struct WordNumberMgr_TAG {
  EnvObject __parent__;
  hash_ptr numbers;        // literal text -> WordNumber, owned
  // (width, value) -> WordNumber, owned
  std::map<std::pair<int, WordNumberValue>, WordNumber_ptr> *by_value;
  UStringMgr_ptr strings;  // literal texts
} WordNumberMgr;

// All ones in the low width bits; width up to 64.
inline WordNumberValue word_number_mask(int width)
{
  return width >= 64 ? ~(WordNumberValue)0
                     : (((WordNumberValue)1 << width) - 1);
}

#endif
