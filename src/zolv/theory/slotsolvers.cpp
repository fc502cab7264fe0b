// The out-of-line members of the slot solvers' least forms.
#include "zolv/theory/slotsolvers.h"

#include "zolv/terms/term.h"

namespace zolv {

TheorySolver::LemmaInfo CardinalityCheckerBase::get_lemma(std::vector<TheoryLit>& out)
{
  out.clear();
  TheorySolver::LemmaInfo info;
  info.flags = TheorySolver::LemmaInfo::PERMANENT | TheorySolver::LemmaInfo::NO_INTERFACE_TERMS;
  return info;
}

}  // namespace zolv
