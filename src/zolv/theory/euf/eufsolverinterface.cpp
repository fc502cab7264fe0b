// The equality theory solver over the E-graph: atoms, assumptions, checks,
// conflicts and lazy explanations, interface equalities, statistics.
#include "zolv/theory/euf/eufsolverinterface.h"

#include "zolv/dpll/dpllproof.h"
#include "zolv/terms/termmanager.h"
#include "zolv/theory/eqpropagator.h"
#include "zolv/theory/interfaceeq.h"
#include "zolv/theory/theoryeq.h"

namespace zolv {

// The interface equality EUF hands to the other theories; it explains
// itself through the owner's E-graph.
class EufSolverInterface::EufEq : public TheoryEq {
 public:
  EufEq(const Term* a, const Term* b, EufSolverInterface* owner)
      : TheoryEq(a->get_id() <= b->get_id() ? a : b, a->get_id() <= b->get_id() ? b : a), d_owner(owner)
  {
  }
  bool explain(std::vector<TheoryLit>& out, dpll::proof::TheoryProof** proof) override
  {
    euf::Solver* g = d_owner->d_egraph;
    const Term* ra = g->get_representative(left);
    if (!ra || ra != g->get_representative(right)) return false;
    out.clear();
    std::vector<const Term*> reasons;
    euf::EqProof* p = g->get_congruence_reason(left, right, reasons);
    for (const Term* r : reasons) {
      if (TheoryEq* teq = d_owner->get_teq(TheoryLit(r))) {
        std::vector<TheoryLit> sub;
        teq->explain(sub, proof);
        out.insert(out.end(), sub.begin(), sub.end());
      } else {
        out.push_back(TheoryLit(r));
      }
    }
    if (proof) {
      TermManager* m = d_owner->get_term_manager();
      if (left->get_symbol()->get_output_type() != m->get_bool_type())
        p = new euf::EqNeq(make_interface_equality(m, left, right), p, nullptr);
      if (*proof) (*proof)->decr_ref();
      *proof = new dpll::proof::TheoryProof(d_owner, p);
    } else {
      euf::release(p);
    }
    return true;
  }
  TheoryEq* new_copy() const override { return new EufEq(left, right, d_owner); }
  void destroy() override { delete this; }

 private:
  EufSolverInterface* d_owner;
};

class EufSolverInterface::EufEqPropagator : public euf::EqPropagator {
 public:
  EufEqPropagator(EufSolverInterface* owner, TheoryEqPropagator* target) : d_owner(owner), d_target(target) {}
  bool propagate(const Term* a, const Term* b, unsigned long) override
  {
    EufEq eq(a, b, d_owner);
    return d_target->propagate(d_owner, &eq);
  }

 private:
  EufSolverInterface* d_owner;
  TheoryEqPropagator* d_target;
};

EufSolverInterface::EufSolverInterface(Configuration::Theory::Euf* config, TermManager* manager)
    : EufSolverBase(manager), d_config(config), d_egraph(new euf::Solver(manager))
{
  d_egraph->set_backtrack_keep_told(true);
  d_egraph->set_collect_congruences(config->dyn_ack > 0);
  bool proofs = config->parent && config->parent->parent && config->parent->parent->proof_generation;
  d_egraph->set_proofs_enabled(proofs);
}

EufSolverInterface::~EufSolverInterface()
{
  delete d_propagator;
  drop_last_proof();
  delete d_itp;
  delete d_egraph;
  for (auto& e : d_teqs) e.second->destroy();
}

void EufSolverInterface::drop_last_proof()
{
  euf::release(d_last_proof);
  d_last_proof = nullptr;
}

void EufSolverInterface::set_logger(Logger* logger)
{
  TheorySolver::set_logger(logger);
  d_egraph->set_logger(logger);
}

void EufSolverInterface::set_eq_propagator(TheoryEqPropagator* propagator)
{
  delete d_propagator;
  d_propagator = new EufEqPropagator(this, propagator);
  d_egraph->set_eq_propagator(d_propagator);
}

void EufSolverInterface::set_extensions(bool arrays, bool cardinality)
{
  d_arrays = arrays;
  d_finite_sorts = cardinality;
  d_fragment.clear();
}

bool EufSolverInterface::is_array_symbol(const Symbol* s) const
{
  if (!d_arrays) return false;
  SymbolTag::tag tag = d_mgr->get_tag(s);
  return tag == SymbolTag::ARRAY_READ || tag == SymbolTag::ARRAY_WRITE || tag == SymbolTag::ARRAY_CONST;
}

bool EufSolverInterface::owns_atom(const Term* atom) const
{
  const Symbol* s = atom->get_symbol();
  if (!d_mgr->is_interpreted(s) || is_array_symbol(s)) return true;
  if (!d_mgr->is_equality(s, nullptr)) return false;
  for (std::size_t i = 0; i < 2; ++i) {
    const Symbol* side = atom->get_child(i)->get_symbol();
    if (side->arity > 0 && (!d_mgr->is_interpreted(side) || is_array_symbol(side))) return true;
  }
  return false;
}

bool EufSolverInterface::arithmetic_shared() const
{
  return d_config->parent && d_config->parent->la.enabled;
}

bool EufSolverInterface::words_shared() const
{
  return d_finite_sorts && d_config->parent && d_config->parent->bv.enabled;
}

bool EufSolverInterface::floats_shared() const { return d_config->parent && d_config->parent->fp.enabled; }

bool EufSolverInterface::in_fragment(const Term* atom)
{
  // Iterative, memoised per term: atoms share their subterms.
  std::vector<const Term*> stack;
  for (std::uint64_t i = 0; i < atom->get_arity(); ++i) stack.push_back(atom->get_child(i));
  bool ok = true;
  while (ok && !stack.empty()) {
    const Term* t = stack.back();
    auto known = d_fragment.find(t);
    if (known != d_fragment.end()) {
      stack.pop_back();
      ok = known->second == 1;
      continue;
    }
    const Symbol* s = t->get_symbol();
    const DataType* type = s->get_output_type();
    if (d_mgr->is_finite_domain_type(type, nullptr) && (!d_finite_sorts || type == d_mgr->get_bool_type())) {
      d_fragment[t] = 0;
      ok = false;
      continue;
    }
    // The rounding-mode constants are the values of their sort, as
    // numerals are of theirs: declined, r = RTP from the floating-point
    // solver never merged (g r) with (g RTP).
    if (d_mgr->is_term_ite(s, nullptr) || d_mgr->is_number(s, nullptr) || (floats_shared() && d_mgr->is_fprounding_constant(s))) {
      d_fragment[t] = 1;
      stack.pop_back();
      continue;
    }
    // Sums, products and floors are the arithmetic solver's: to EUF they
    // are opaque terms shared with it, whose equalities reach EUF through
    // theory combination (an equality a = 1 - b must merge f(a) with
    // f(1 - b); declined, f(floor(x)) = 2 would go to the arithmetic alone
    // with f(floor(x)) a free variable).
    SymbolTag::tag tag = d_mgr->get_tag(s);
    if ((tag == SymbolTag::PLUS || tag == SymbolTag::TIMES || tag == SymbolTag::FLOOR) && arithmetic_shared()) {
      d_fragment[t] = 1;
      stack.pop_back();
      continue;
    }
    // Word operators likewise are the bit-vector solver's (either one),
    // which bit-blasts the atoms over applications too: f(x + 1) meets f(y)
    // through the interface equality of x + 1 and y.
    if (tag >= SymbolTag::BV_CONCAT && tag <= SymbolTag::BV_SEXT && words_shared()) {
      d_fragment[t] = 1;
      stack.pop_back();
      continue;
    }
    // Floating-point operator terms likewise are the floating-point
    // solver's: without them EUF would decline (f (fp.add r x y)) != (f y),
    // the floating-point solver would take it with both applications as
    // free constants, and congruence would never be applied.
    if (is_fp_operator(tag) && floats_shared()) {
      d_fragment[t] = 1;
      stack.pop_back();
      continue;
    }
    if (d_mgr->is_interpreted(s) && !is_array_symbol(s)) {
      d_fragment[t] = 0;
      ok = false;
      continue;
    }
    // Children first; t is decided once they all are.
    bool pending = false;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
      auto c = d_fragment.find(t->get_child(i));
      if (c == d_fragment.end()) {
        stack.push_back(t->get_child(i));
        pending = true;
      } else if (c->second == 0) {
        d_fragment[t] = 0;
        ok = false;
        break;
      }
    }
    if (!ok || pending) continue;
    d_fragment[t] = 1;
    stack.pop_back();
  }
  return ok;
}

std::pair<bool, bool> EufSolverInterface::tell_atom(const Term* atom)
{
  bool owned = owns_atom(atom);
  bool wanted = owned || d_mgr->is_equality(atom->get_symbol(), nullptr);
  // An atom over terms of theories that do not share their terms with EUF
  // (bit-vectors, floating point, Boolean or other finite-sorted arguments
  // without the cardinality checker) is declined: deciding it as
  // uninterpreted could answer satisfiable wrongly, so the manager refuses
  // it instead. Sums and products are shared with the arithmetic solver.
  if (wanted && !in_fragment(atom)) owned = wanted = false;
  // Classes of a finite sort that EUF alone constrains: equalities over an
  // application of such a sort (the bit-vector solver decides the atoms
  // over constants and numerals itself, and declines these).
  const DataType* side = nullptr;
  if (wanted && d_mgr->is_equality(atom->get_symbol(), &side) && side && side != d_mgr->get_bool_type() &&
      d_mgr->is_finite_domain_type(side, nullptr))
    for (std::size_t k = 0; k < 2; ++k) {
      const Symbol* f = atom->get_child(k)->get_symbol();
      if (f->arity > 0 && (!d_mgr->is_interpreted(f) || is_array_symbol(f))) d_took_finite = true;
    }
  log(4, "EUF") << "tell_atom: " << outshallowterm{d_mgr, atom} << endlog;
  d_egraph->tell_atom(atom);
  return {owned, wanted};
}

void EufSolverInterface::retract_atom(const Term* atom)
{
  if (!d_egraph->has_node(atom)) return;
  log(4, "EUF") << "retract_atom: " << outshallowterm{d_mgr, atom} << endlog;
  if (d_levels > 0) d_unwound_open_levels = true;
  d_egraph->retract_atom(atom);
}

bool EufSolverInterface::is_alien(const Term* t)
{
  const Symbol* s = t->get_symbol();
  if (d_mgr->is_equality(s, nullptr)) return is_alien(t->get_child(0)) || is_alien(t->get_child(1));
  if (d_mgr->is_term_ite(s, nullptr)) return d_mgr->is_finite_domain_type(s->get_output_type(), nullptr);
  if (d_mgr->is_interpreted(s)) return true;
  if (s->arity > 0) return false;
  return d_mgr->is_finite_domain_type(s->get_output_type(), nullptr);
}

void EufSolverInterface::new_decision_level()
{
  log(3, "EUF") << "new decision level: " << endlog;
  if (d_levels == 0) d_level0_size = d_egraph->get_undo_stack().size();
  d_egraph->push_checkpoint();
  ++d_levels;
}

void EufSolverInterface::cancel_until(int level)
{
  log(3, "EUF") << "canceling until: " << level << endlog;
  unsigned target = static_cast<unsigned>(level);
  if (d_levels >= target) {
    if (d_egraph->get_checkpoint_level() < d_levels) d_levels = static_cast<unsigned>(d_egraph->get_checkpoint_level());
    if (target < d_levels) {
      d_egraph->backtrack(d_levels - target);
      d_levels = target;
    }
  }
  d_pending.clear();
}

// A scope keeps what was asserted at level 0 when it opened; its pop, at
// level 0, takes back the level-0 assertions made inside it (the engine
// gives the surviving ones again with its next check).
void EufSolverInterface::push_backtrack_point()
{
  d_scope_marks.push_back(d_levels == 0 ? d_egraph->get_undo_stack().size() : d_level0_size);
  ++d_bt_points;
  d_egraph->set_backtrack_keep_told_checkpoint_limit(d_bt_points);
}

void EufSolverInterface::pop_backtrack_point()
{
  --d_bt_points;
  d_unwound_open_levels = false;
  d_egraph->set_backtrack_keep_told_checkpoint_limit(d_bt_points);
  if (d_scope_marks.empty()) return;
  std::uint64_t mark = d_scope_marks.back();
  d_scope_marks.pop_back();
  if (d_levels == 0 && d_egraph->get_undo_stack().size() > mark) d_egraph->backtrack_at(mark);
  d_pending.clear();
}

bool EufSolverInterface::assume(TheoryLit lit)
{
  log(4, "EUF") << "assume lit: " << outtlit(d_mgr, lit) << endlog;
  d_pending.push_back(lit);
  auto it = d_teqs.find(lit);
  if (it != d_teqs.end()) {
    it->second->destroy();
    d_teqs.erase(it);
  }
  return true;
}

bool EufSolverInterface::assume(TheoryEq* eq)
{
  const Term* e = make_interface_equality(d_mgr, eq->left, eq->right);
  log(4, "EUF") << "assume eq: " << outshallowterm{d_mgr, e} << endlog;
  if (d_egraph->has_node(e)) return true;
  d_egraph->tell_atom(e);
  TheoryLit l(e);
  auto it = d_teqs.find(l);
  if (it != d_teqs.end()) it->second->destroy();
  d_teqs[l] = eq->new_copy();
  d_pending.push_back(l);
  return true;
}

TheoryEq* EufSolverInterface::get_teq(TheoryLit lit) const
{
  auto it = d_teqs.find(lit);
  return it == d_teqs.end() ? nullptr : it->second;
}

bool EufSolverInterface::check(bool approx)
{
  if (!d_pending.empty() && d_termination) (*d_termination)();
  bool ok = d_egraph->check();
  while (ok && !d_pending.empty()) {
    TheoryLit l = d_pending.front();
    log(4, "EUF") << "assume: " << outtlit(d_mgr, l) << endlog;
    const Term* a = l.atom();
    if (!d_egraph->has_node(a)) d_egraph->tell_atom(a);
    d_egraph->push_constraint(a, !l.is_negated());
    d_pending.pop_front();
    ok = d_egraph->check();
  }
  log(4, "EUF") << "check(" << (approx ? 1 : 0) << "): " << (ok ? 1 : 0) << endlog;
  if (!ok && approx && enabled_dyn_ack()) {
    // The congruences used are those of the conflict's explanation.
    std::vector<const Term*> atoms;
    bool negate_first;
    euf::release(d_egraph->get_conflict(atoms, negate_first));
    enqueue_dyn_ack_lemmas();
  }
  return ok;
}

void EufSolverInterface::to_literals(std::vector<TheoryLit>& out)
{
  for (const Term* r : d_reasons) {
    if (TheoryEq* teq = get_teq(TheoryLit(r))) {
      std::vector<TheoryLit> sub;
      teq->explain(sub, nullptr);
      out.insert(out.end(), sub.begin(), sub.end());
    } else {
      out.push_back(TheoryLit(r));
    }
  }
}

void EufSolverInterface::get_conflict(std::vector<TheoryLit>& out)
{
  out.clear();
  d_reasons.clear();
  drop_last_proof();
  bool negate_first = false;
  d_last_proof = d_egraph->get_conflict(d_reasons, negate_first);
  if (!d_reasons.empty() && negate_first) {
    out.push_back(TheoryLit(d_reasons[0], true));
    d_reasons.erase(d_reasons.begin());
  }
  to_literals(out);
  log(4, "EUF") << "get_conflict: " << outtlitlist(d_mgr, &out) << endlog;
}

proof::Proof* EufSolverInterface::get_conflict_proof()
{
  if (d_last_proof) d_last_proof->incr_ref();
  return d_last_proof;
}

TheoryLit EufSolverInterface::get_next_implied()
{
  const Term* atom;
  bool negated;
  unsigned long stamp;
  while (d_egraph->get_next_implied(&atom, &negated, &stamp)) {
    TheoryLit l(atom, negated);
    if (d_teqs.find(l) != d_teqs.end()) continue;
    d_stamps[atom] = stamp;
    log(4, "EUF") << "get_next_implied: " << outtlit(d_mgr, l) << endlog;
    return l;
  }
  return tlit_Undef;
}

bool EufSolverInterface::get_explanation(TheoryLit lit, bool now, std::vector<TheoryLit>& out)
{
  if (!now) return false;
  auto it = d_stamps.find(lit.atom());
  // A literal never handed out has no stamp to explain from.
  if (it == d_stamps.end()) return false;
  d_reasons.clear();
  drop_last_proof();
  bool negate_first = false;
  d_last_proof = d_egraph->get_implied_reason(lit.atom(), it->second, lit.is_negated(), d_reasons, negate_first);
  out.clear();
  if (!d_reasons.empty() && negate_first) {
    out.push_back(TheoryLit(d_reasons[0], true));
    d_reasons.erase(d_reasons.begin());
  }
  to_literals(out);
  return true;
}

proof::Proof* EufSolverInterface::get_implied_proof(TheoryLit)
{
  if (d_last_proof) d_last_proof->incr_ref();
  return d_last_proof;
}

const Term* EufSolverInterface::get_class_representative(const Term* term) const
{
  return d_egraph->get_representative(term);
}

bool EufSolverInterface::equal_in_model(const Term* a, const Term* b)
{
  const Term* ra = d_egraph->get_representative(a);
  return ra && ra == d_egraph->get_representative(b);
}

TheorySolver::Stats EufSolverInterface::get_stats() const
{
  const euf::Solver::Stats& s = d_egraph->get_stats();
  Stats out = {{"egraph nodes created", std::to_string(s.nodes_created)},
               {"egraph nodes deleted", std::to_string(s.nodes_deleted)},
               {"num asserted equalities", std::to_string(s.eqs_asserted)},
               {"num asserted inequalities", std::to_string(s.neqs_asserted)},
               {"num merges", std::to_string(s.merges)},
               {"num merges undone", std::to_string(s.merges_undone)},
               {"num atoms retold", std::to_string(s.atoms_retold)}};
  if (enabled_dyn_ack()) {
    out.emplace_back("dynamic ackermann lemmas generated", std::to_string(d_lemmas_generated));
    out.emplace_back("dynamic ackermann lemmas deleted", std::to_string(d_lemmas_deleted));
  }
  return out;
}

euf::ItpBackend* EufSolverInterface::itp_backend()
{
  if (!d_itp) {
    if (!d_itp_maker) throw error("euf: interpolation not supported");
    d_itp = d_itp_maker(d_mgr, d_egraph);
  }
  return d_itp;
}

const Term* EufSolverInterface::get_theory_interpolant(itp::TheoryClassifier* classifier, proof::Proof* proof)
{
  return itp_backend()->get_interpolant(classifier, proof);
}

std::pair<proof::Proof*, proof::Proof*> EufSolverInterface::split_mixed_proof(itp::TheoryClassifier* classifier,
                                                                              proof::Proof* proof, itp::EqItpMap* map)
{
  return itp_backend()->split_mixed_proof(classifier, proof, map);
}

TheorySolver* EufSolverFactory::make(int slot, Configuration::Theory* config, TermManager* manager, DpllSolver* dpll,
                                     TheorySolver* euf) const
{
  if (slot == TheoryManager::EUF) {
    auto* s = new EufSolverInterface(&config->euf, manager);
    s->set_itp_maker(d_itp);
    return s;
  }
  return SolverFactory::make(slot, config, manager, dpll, euf);
}

}  // namespace zolv
