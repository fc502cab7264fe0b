// The glue the bit-blasting solvers share: interface-equality conflicts,
// explanations, shared-bit ties and conflicts through interface equalities.
#include "zolv/theory/bv/blastglue.h"

#include "zolv/dpll/dpllsolver.h"
#include "zolv/theory/bv/eagerclausesink.h"
#include "zolv/theory/eqpropagator.h"

namespace zolv {
namespace bv {

// Keeps the state and does the translation that several bit-blasting solvers need around the main
// engine. A pending conflict owns a copy of its equality from set until forget, and may depend on
// a proxy literal, so check can drop it once the engine no longer holds that proxy false. The free
// functions tie word bits to shared Boolean terms, classify terms as own or foreign, and rewrite
// literals into the reasons of the equalities behind them.
void EqConflict::set(TheoryEq* eq, int level, TheoryLit lit)
{
  forget();
  d_eq = eq->new_copy();
  d_level = level;
  d_lit = lit;
}

void EqConflict::forget()
{
  if (d_eq) d_eq->destroy();
  d_eq = nullptr;
  d_lit = tlit_Undef;
}

bool EqConflict::check(DpllSolver* dpll)
{
  if (!d_eq) return true;
  // With no proxy the equality is false by itself, so no change in the engine's assignment can
  // lift the conflict; only forget, or explain through it, clears it.
  if (d_lit == tlit_Undef) return false;
  const int v = dpll->proxy_for_term(d_lit.atom());
  // A proxy the engine has dropped gives a negative v and counts as no longer false, so var_value
  // is not asked about it.
  if (v >= 0 && dpll->var_value(v) == l_False) return false;
  forget();
  return true;
}

void EqConflict::explain(std::vector<TheoryLit>& out)
{
  if (!d_eq) return;
  d_eq->explain(out, nullptr);
  if (d_lit != tlit_Undef) out.push_back(d_lit.negate());
  forget();
}

bool take_explanation(hsh::HashMap<TheoryLit, std::vector<TheoryLit>>& explanations, TheoryLit lit, bool needed,
                      bool delay, std::vector<TheoryLit>& out)
{
  // An explanation refused here stays in the table, so a later call with needed set still finds
  // it.
  if (!needed && delay) return false;
  auto it = explanations.find(lit);
  if (it == explanations.end()) return false;
  out.swap(it->second);
  explanations.erase(it);
  return true;
}

void tie_shared_bits(DpllSolver* dpll, eager::EagerClauseSink& sink, const BvLits& bits,
                     const std::vector<const Term*>& shared)
{
  for (std::size_t i = 0; i < shared.size() && i < bits.size(); ++i) {
    if (!shared[i]) continue;
    int v = -1;
    dpll->make_proxy(shared[i], &v);
    const BvLit x = bvlit_of_var(v);
    // The two clauses together say x holds exactly when the bit does: x true forces bits[i] true,
    // and x false forces it false.
    sink.clause(-x, bits[i]);
    sink.clause(x, -bits[i]);
  }
}

void shared_bit_values(DpllSolver* dpll, FpBvCombination* combination, const Term* t, std::vector<lbool>& values)
{
  values.clear();
  if (!combination) return;
  std::vector<const Term*> shared;
  combination->get_bits(t, shared);
  for (const Term* b : shared) {
    const int v = b ? dpll->proxy_for_term(b) : -1;
    // Pushing l_Undef for a null or unknown bit keeps values[i] aligned with the i-th shared bit.
    values.push_back(v < 0 ? l_Undef : dpll->var_value(v));
  }
}

bool is_word_atom(const Term* atom, TermManager* mgr)
{
  switch (mgr->get_tag(atom->get_symbol())) {
    case SymbolTag::EQ:
      return atom->get_arity() == 2 && mgr->is_bv_type(atom->get_child(0)->get_symbol()->get_output_type(), nullptr);
    case SymbolTag::BV_ULT:
    case SymbolTag::BV_SLT:
    case SymbolTag::BV_ULE:
    case SymbolTag::BV_SLE: return true;
    default: return false;
  }
}

bool is_word_alien(const Term* t, TermManager* mgr, bool own_connectives)
{
  const Symbol* s = t->get_symbol();
  const SymbolTag::tag tag = mgr->get_tag(s);
  if (tag == SymbolTag::AND || tag == SymbolTag::OR || tag == SymbolTag::NOT || tag == SymbolTag::IFF)
    return !own_connectives;
  // This is a range test, so it relies on the word operators' tags lying contiguously between
  // BV_CONCAT and BV_SEXT.
  if ((tag >= SymbolTag::BV_CONCAT && tag <= SymbolTag::BV_SEXT) || tag == SymbolTag::FP_TO_BV ||
      tag == SymbolTag::FP_AS_IEEEBV || tag == SymbolTag::INT_TO_BV)
    return false;
  if (tag == SymbolTag::EQ)
    return is_word_alien(t->get_child(0), mgr, own_connectives) || is_word_alien(t->get_child(1), mgr, own_connectives);
  if (!mgr->is_bv_type(s->get_output_type(), nullptr)) return true;
  return !(mgr->is_constant(s) || mgr->is_term_ite(s, nullptr) || mgr->is_number(s, nullptr));
}

void explain_equality_conflict(TheoryEq* eq, bool proofs, proof::Proof*& own, std::vector<TheoryLit>& out)
{
  dpll::proof::TheoryProof* p = nullptr;
  eq->explain(out, proofs ? &p : nullptr);
  own = p;
}

void explain_through_equalities(const std::vector<TheoryLit>& lits, const hsh::HashMap<TheoryLit, TheoryEq*>& eqs,
                                TheorySolver* self, bool proofs, proof::Proof*& own, std::vector<TheoryLit>& out)
{
  proof::TheoryCombinationChain* chain = nullptr;
  std::vector<TheoryLit> reasons;
  for (TheoryLit l : lits) {
    auto it = eqs.find(l);
    if (it != eqs.end()) {
      reasons.clear();
      dpll::proof::TheoryProof* p = nullptr;
      if (it->second->explain(reasons, proofs ? &p : nullptr)) {
        out.insert(out.end(), reasons.begin(), reasons.end());
        if (proofs) {
          // The first expanded equality wraps own in a chain and later ones extend that same
          // chain. For literals a, e1, e2 with reasons {p, q} for e1 and {r} for e2, out gains a,
          // p, q, r and the chain gets two links.
          if (!chain) {
            chain = new proof::TheoryCombinationChain(new dpll::proof::TheoryProof(self, own));
            own = chain;
          }
          chain->add_to_chain(it->second->new_copy(), p);
        }
        continue;
      }
      if (p) p->decr_ref();
    }
    // Reached for a literal with no equality behind it, and for one whose equality gave no
    // explanation; either stands for itself in the conflict.
    out.push_back(l);
  }
}

}  // namespace bv
}  // namespace zolv
