// Text of bit literals and words, and the out-of-line members of the two
// abstract bit-blasting interfaces.
#include "zolv/theory/bv/bvlit.h"

#include "zolv/theory/bv/clausesink.h"
#include "zolv/theory/bv/wordclausifierinterface.h"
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
  for (std::size_t i = word.size(); i-- > 0;) {
    out << ' ' << word[i];
    if (i) out << ',';
  }
  return out << " ]";
}

ClauseSink::~ClauseSink() = default;
void ClauseSink::set_logger(Logger*) {}
void ClauseSink::set_termination_test(const TerminationTest*) {}

WordClausifierInterface::~WordClausifierInterface() = default;

}  // namespace bv
}  // namespace zolv
