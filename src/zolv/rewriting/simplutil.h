// Small helpers shared by the functor files (not installed for other
// packages).
#pragma once

#include <initializer_list>
#include <vector>

#include "zolv/terms/termmanager.h"
#include "zolv/utils/bvnumber.h"
#include "zolv/utils/qnumber.h"

namespace zolv {
namespace termsimpl {

// Builds the application raw from arguments held in locals. The buffer is
// filled and consumed with no builder call in between, so a functor that
// re-enters the simplifier cannot see it half-written.
inline const Term* build_raw(TermManager* tm, const Symbol* s, std::initializer_list<const Term*> args)
{
  thread_local std::vector<const Term*> buf;
  buf.assign(args);
  return tm->do_make_term(s, buf);
}

inline bool number_of(const TermManager* tm, const Term* t, QNumber* v)
{
  return tm->is_number(t->symbol, v);
}

inline bool is_number(const TermManager* tm, const Term* t)
{
  return tm->is_number(t->symbol, nullptr);
}

inline const Term* make_bool(const TermManager* tm, bool b)
{
  return b ? tm->make_true() : tm->make_false();
}

// The signed value of a w-bit vector held as 0 <= v < 2^w.
inline QNumber bv_signed(QNumber v, unsigned long w)
{
  if (BVNumber::test_bit(v, w - 1)) v -= BVNumber::pow2(w);
  return v;
}

inline const DataType* type_of(const Term* t)
{
  return t->symbol->get_output_type();
}

}  // namespace termsimpl
}  // namespace zolv
