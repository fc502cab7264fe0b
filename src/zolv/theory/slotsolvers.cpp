// The out-of-line members of the slot solvers' least forms.
#include "zolv/theory/slotsolvers.h"

namespace zolv {

TheorySolver::LemmaInfo CardinalityChecker::get_lemma(std::vector<TheoryLit>& out)
{
  out = std::move(d_pending.back());
  d_pending.pop_back();
  TheorySolver::LemmaInfo info;
  info.flags = TheorySolver::LemmaInfo::PERMANENT | TheorySolver::LemmaInfo::NO_INTERFACE_TERMS;
  return info;
}

}  // namespace zolv
