// Text of bit literals and words, and the out-of-line members of the two
// abstract bit-blasting interfaces.
#include "zolv/theory/bv/bvlit.h"

#include "zolv/theory/bv/clausesink.h"
#include "zolv/theory/bv/wordclausifierinterface.h"
#include "zolv/terms/termmanager.h"
#include "zolv/utils/logger.h"

namespace zolv {
namespace bv {

std::ostream& operator<<(std::ostream& out, BvLit l)
{
  logfmt::bv_lit(out, l.value());
  return out;
}

std::ostream& operator<<(std::ostream& out, const BvLits& word)
{
  out << '[';
  // The test comes before the decrement, so the unsigned index stops after bit 0 and an empty word
  // prints "[ ]". A word with bit 0 true and bit 1 false prints "[ F, T ]".
  for (std::size_t i = word.size(); i-- > 0;) {
    out << ' ' << word[i];
    if (i) out << ',';
  }
  return out << " ]";
}

ClauseSink::~ClauseSink() = default;
// Both hooks do nothing by default, so a sink such as PlainSink need not override them.
void ClauseSink::set_logger(Logger*) {}
void ClauseSink::set_termination_test(const TerminationTest*) {}

WordClausifierInterface::~WordClausifierInterface() = default;

bool is_terminal_term(const TermManager* tm, const Term* t)
{
  const Symbol* s = t->get_symbol();
  // Covers numerals as well as variables, before any tag is looked at.
  if (s->arity == 0) return true;
  switch (tm->get_tag(s)) {
    case SymbolTag::ITE:
    case SymbolTag::ARRAY_READ:
    case SymbolTag::ARRAY_WRITE: return true;
    // The tag alone does not decide; the symbol must also be an uninterpreted function.
    case SymbolTag::UNKNOWN: return tm->is_uninterpreted_function(s);
    default: return false;
  }
}

int rounding_mode_code(const TermManager* tm, const Symbol* s)
{
  if (tm->is_fprounding_even(s)) return 0;
  if (tm->is_fprounding_zero(s)) return 1;
  if (tm->is_fprounding_plus_inf(s)) return 2;
  if (tm->is_fprounding_minus_inf(s)) return 3;
  if (tm->is_fprounding_away(s)) return 4;
  // Outside the codes 0 to 4, so callers can tell that s is no rounding mode.
  return -1;
}

}  // namespace bv
}  // namespace zolv
