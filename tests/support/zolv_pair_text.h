// Test support: a pair (term, value) of a solver model as "(= TERM VALUE)".
// A value alone is a numeral without its sort, and an integral value of a
// real term would read back as an integer in a logic with both: where the
// term is real the solver prints the equation, in which it writes the
// value as a real literal.
#ifndef QORVY_TESTS_SUPPORT_ZOLV_PAIR_TEXT_H
#define QORVY_TESTS_SUPPORT_ZOLV_PAIR_TEXT_H

#include <string>

#include "zolv/api/zolvane.h"

// The text, or empty (with the solver's message kept) when a part cannot
// be printed. Line breaks of shared subterms become spaces.
inline std::string zolv_pair_text(zolv_env env, zolv_term t, zolv_term v)
{
  auto text = [](char* s) {
    std::string r = s != nullptr ? s : "";
    zolv_free(s);
    for (char& c : r)
      if (c == '\n') c = ' ';
    return r;
  };
  if (zolv_type_equals(zolv_term_get_type(t), zolv_get_rational_type(env)) == 1) {
    zolv_term eq = zolv_make_equal(env, t, v);
    if (ZOLV_ERROR_TERM(eq)) return "";
    std::string r = text(zolv_to_smtlib2_term(env, eq));
    if (r.rfind("(= ", 0) == 0) return r;
    // Folded to a constant: the two sides stay apart below.
  }
  const std::string ts = text(zolv_to_smtlib2_term(env, t));
  const std::string vs = text(zolv_to_smtlib2_term(env, v));
  if (ts.empty() || vs.empty()) return "";
  return "(= " + ts + " " + vs + ")";
}

#endif
