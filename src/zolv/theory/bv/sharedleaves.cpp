#include "zolv/theory/bv/sharedleaves.h"

#include <vector>

#include "zolv/terms/termmanager.h"
#include "zolv/theory/theorysolver.h"

namespace zolv {
namespace bv {

// The terms the equality solver takes atoms over: applications and array
// reads over words, numbers, sums and other applications. Boolean arguments
// it declines, so such leaves stay refused (else it would decide their atoms
// alone); floating-point operator terms it shares with the floating-point
// solver (below).
bool SharedLeaves::takes(const Configuration::Theory* theory, const Term* t) const
{
  const Symbol* s = t->get_symbol();
  if (s->get_output_type() == d_mgr->get_bool_type()) return false;
  if (!d_mgr->is_interpreted(s) || d_mgr->is_number(s, nullptr)) return true;
  const SymbolTag::tag tag = d_mgr->get_tag(s);
  if (tag >= SymbolTag::BV_CONCAT && tag <= SymbolTag::BV_SEXT) return true;
  if (tag == SymbolTag::ARRAY_READ || tag == SymbolTag::ARRAY_WRITE || tag == SymbolTag::ARRAY_CONST)
    return theory->arr.enabled;
  if (tag == SymbolTag::PLUS || tag == SymbolTag::TIMES) return theory->la.enabled;
  return false;
}

bool SharedLeaves::shared_with_euf(const Term* leaf)
{
  const Configuration::Theory* theory = d_config->parent;
  if (!theory || !theory->euf.enabled) return false;
  // Array reads are leaves too: the array solver values them, and a model
  // it cannot complete is refused by the model store.
  if (!d_mgr->is_uninterpreted_function(leaf->get_symbol()) &&
      !(theory->arr.enabled && d_mgr->get_tag(leaf->get_symbol()) == SymbolTag::ARRAY_READ))
    return false;
  std::vector<const Term*> stack{leaf};
  bool ok = true;
  while (!stack.empty() && ok) {
    const Term* t = stack.back();
    auto known = d_shared.find(t);
    if (known != d_shared.end()) {
      stack.pop_back();
      ok = known->second != 0;
      continue;
    }
    // As in the atoms, an if-then-else is a leaf: its branches are atoms.
    // So is a floating-point operator term, which the equality solver
    // shares with the floating-point solver as an opaque term.
    if (d_mgr->is_term_ite(t->get_symbol(), nullptr) ||
        (theory->fp.enabled && TheorySolver::is_fp_operator(d_mgr->get_tag(t->get_symbol())))) {
      d_shared[t] = 1;
      stack.pop_back();
      continue;
    }
    if (!takes(theory, t)) {
      d_shared[t] = 0;
      ok = false;
      break;
    }
    bool pending = false;
    for (std::uint64_t i = 0; i < t->get_arity() && ok; ++i) {
      auto c = d_shared.find(t->get_child(i));
      if (c == d_shared.end()) {
        stack.push_back(t->get_child(i));
        pending = true;
      } else if (!c->second) {
        d_shared[t] = 0;
        ok = false;
      }
    }
    if (!ok || pending) continue;
    d_shared[t] = 1;
    stack.pop_back();
  }
  return ok;
}

}  // namespace bv
}  // namespace zolv
