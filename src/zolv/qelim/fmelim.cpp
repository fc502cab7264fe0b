// Fourier-Motzkin projection of one model's literals (the projection step
// of the all-SMT quantifier elimination loop).
#include "zolv/qelim/fmelim.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "zolv/terms/termmanager.h"
#include "zolv/terms/termvisitor.h"
#include "zolv/theory/la/constraintmapper.h"
#include "zolv/theory/la/lasolver.h"

namespace zolv::existelim {

namespace {

// Turns one cube of literals into a cube over the kept variables, by way of linear constraints and
// a simplex solver private to the call. The call operator drives everything: it drops or passes
// through literals it need not project, substitutes solved equalities, pairs up inequalities with
// elim_var, then tests what is left for redundancy and writes it out as literals. The mapper and
// the cached linear forms outlive a call, while the solver, the slack variables and the constraint
// ids of derived constraints belong to it alone. Each step relies on the earlier ones, above all
// on atoms being mapped before the solver is told anything.
const char* const SECTION = "EXISTELIM";

// Result order: comparison code, then fewer entries, then the entries
// (variable id, then coefficient), then the constant.
bool LinearTerm_lt(const la::LinearTerm* a, const la::LinearTerm* b)
{
  if (a->op_ != b->op_) return a->op_ < b->op_;
  const auto& x = a->eq_.coeffs();
  const auto& y = b->eq_.coeffs();
  if (x.size() != y.size()) return x.size() < y.size();
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (x[i].var != y[i].var) return x[i].var < y[i].var;
    if (x[i].coeff != y[i].coeff) return x[i].coeff < y[i].coeff;
  }
  return a->constant_ < b->constant_;
}

// EQ is neither strict nor lower. These two tests are meant for inequalities; equalities are
// substituted away before any pairing.
bool is_strict(int op) { return op == la::LinearTerm::LT || op == la::LinearTerm::GT; }
bool is_lower(int op) { return op == la::LinearTerm::GE || op == la::LinearTerm::GT; }

// Every uninterpreted constant below the atom is a variable to eliminate.
class OnlyElimVars : public TermVisitorCallback {
 public:
  // Both visitors hold the set by reference, so it must outlive the visit.
  OnlyElimVars(TermManager* m, const hsh::HashSet<const Term*>& vars) : m(m), vars(vars) {}
  int visit(const Term* t, bool pre) override
  {
    if (!pre) return TV_PROCESS;
    // One constant outside the set settles the answer, so the visit stops there.
    if (m->is_constant(t->get_symbol()) && vars.find(t) == vars.end()) {
      result = false;
      return TV_ABORT;
    }
    return TV_PROCESS;
  }
  TermManager* m;
  const hsh::HashSet<const Term*>& vars;
  // Starts true, so an atom with no uninterpreted constant at all also counts as having only
  // variables to eliminate.
  bool result = true;
};

// The converse test to OnlyElimVars: a single variable to eliminate anywhere in the term is
// enough.
class MentionsElimVar : public TermVisitorCallback {
 public:
  MentionsElimVar(TermManager* m, const hsh::HashSet<const Term*>& vars) : m(m), vars(vars) {}
  int visit(const Term* t, bool pre) override
  {
    if (pre && vars.find(t) != vars.end()) {
      result = true;
      return TV_ABORT;
    }
    return TV_PROCESS;
  }
  TermManager* m;
  const hsh::HashSet<const Term*>& vars;
  bool result = false;
};

}  // namespace

// Heap order for choosing the next variable. Eliminating one with p upper and q lower bounds tries
// to build p*q resolvents, so short lists go first. It refers to the live containers, so its
// answers change as constraints are consumed and the heap must be rebuilt after each elimination.
struct FMElim::VarPriority {
  const hsh::HashMap<int, std::vector<la::LinearTerm*>>& occurrences;
  const hsh::HashSet<la::LinearTerm*>& consumed;

  std::size_t getsize(const std::vector<la::LinearTerm*>& l) const
  {
    // Consumed constraints stay in the lists and are skipped here, so a list's plain size may
    // overstate the work left.
    std::size_t n = 0;
    for (la::LinearTerm* t : l)
      if (consumed.find(t) == consumed.end()) ++n;
    return n;
  }
  // a has the lower priority: the heap's top has the fewest live
  // occurrences, ties going to the smallest id.
  bool operator()(int a, int b) const
  {
    if (occurrences.empty()) return a > b;
    auto ia = occurrences.find(a);
    auto ib = occurrences.find(b);
    bool ha = ia != occurrences.end(), hb = ib != occurrences.end();
    if (ha != hb) return !ha;
    if (!ha) return a > b;
    std::size_t la = getsize(ia->second), lb = getsize(ib->second);
    if (la != lb) return la > lb;
    return a > b;
  }
};

FMElim::FMElim(TermManager* mgr, Logger* logger, const Term*, const std::vector<const Term*>& vars, bool keep_diseqs,
               bool split_eq)
    : term_manager(mgr), logger(logger), mapper(mgr), keep_diseqs(keep_diseqs), split_eq(split_eq)
{
  // Every variable goes into var_terms, which works on terms; only the non-Boolean ones get a
  // mapper id in vars_to_eliminate. A Boolean is eliminated by dropping its literal, never by
  // arithmetic.
  for (const Term* v : vars) {
    var_terms.insert(v);
    if (v->get_symbol()->get_output_type() != mgr->get_bool_type()) vars_to_eliminate.insert(mapper.variable(v, false));
  }
}

FMElim::~FMElim()
{
  // Frees the cached forms of literals, which delete_linear refuses to touch, the result
  // constraints of past calls, and whatever a call ended by an exception left behind.
  for (la::LinearTerm* t : owned_linears) delete t;
}

bool FMElim::is_diseq(TheoryLit l) const
{
  return l.is_negated() && term_manager->is_equality(l.atom()->get_symbol(), nullptr);
}

// True when the atom itself is a variable to eliminate, that is, for a literal b or not b of an
// eliminated Boolean. Arithmetic atoms give false even if all their variables are to go.
bool FMElim::all_vars_to_eliminate(TheoryLit l) const { return var_terms.find(l.atom()) != var_terms.end(); }

// Stricter than the name suggests: the answer is true only if no kept constant occurs. With x to
// eliminate and y kept, x = 3 gives true and x = y gives false.
bool FMElim::has_vars_to_eliminate(TheoryLit l)
{
  OnlyElimVars cb(term_manager, var_terms);
  TermVisitor<OnlyElimVars> visitor(&cb);
  visitor.visit(l.atom(), true);
  return cb.result;
}

// Raises an error for an opaque unknown such as x*y when x is to be eliminated. If x and y are
// both kept, the product is harmless and is treated like any other variable.
void FMElim::check_linear(const la::LinearTerm* L)
{
  // The mapper reads a product of unknowns (or an application) as one
  // unknown; one over a variable to eliminate cannot be projected.
  for (const la::Equation::VarCoeff& e : L->eq_.coeffs()) {
    const Term* t = mapper.term(e.var);
    if (!t || term_manager->is_constant(t->get_symbol())) continue;
    MentionsElimVar cb(term_manager, var_terms);
    TermVisitor<MentionsElimVar> visitor(&cb);
    visitor.visit(t, true);
    if (cb.result) throw la::LinearTermMapper::error("unsupported term: " + t->to_str());
  }
}

// Marks, by position in model, the literals that take no further part. Without keep_diseqs every
// negated equality is marked; with it, only those over nothing but variables to eliminate.
std::vector<char> FMElim::minimize_model(const std::vector<TheoryLit>& model)
{
  std::vector<char> drop(model.size(), 0);
  for (std::size_t i = 0; i < model.size(); ++i) {
    TheoryLit l = model[i];
    if (is_diseq(l))
      drop[i] = keep_diseqs ? has_vars_to_eliminate(l) : 1;
    else
      drop[i] = all_vars_to_eliminate(l);
  }
  return drop;
}

// The coefficient of v once the constraint is read as an upper bound: x >= 1 counts as -x <= -1,
// so x gets -1. A positive result means t bounds v from above, a negative one from below.
QNumber FMElim::get_coeff(int v, const la::LinearTerm* t)
{
  QNumber c = t->eq_.get_coeff(v);
  if (is_lower(t->op_)) c.self_neg();
  return c;
}

// Combines an upper and a lower bound on v so that v cancels; returns null if they are not such a
// pair. For 2x + y <= 4 and 3x - z >= 0 the signed coefficients of x are 2 and -3, so m1 = 3 and
// m2 = -2, and the sum is 3y + 2z <= 12. The result is registered in owned_linears.
la::LinearTerm* FMElim::elim_var(int v, const la::LinearTerm* t1, const la::LinearTerm* t2)
{
  QNumber c1 = get_coeff(v, t1), c2 = get_coeff(v, t2);
  if (c1 == 0 || c2 == 0) return nullptr;
  if ((c1 < QNumber(0l)) == (c2 < QNumber(0l))) return nullptr;
  la::LinearTerm* r = new_linear();
  QNumber m1 = c2.abs(), m2 = c1.abs();
  // A lower bound is multiplied by a negative factor, which flips it to an upper bound. That is
  // why the result can only be LT or LE.
  if (is_lower(t1->op_)) m1.self_neg();
  if (is_lower(t2->op_)) m2.self_neg();
  for (const la::Equation::VarCoeff& e : t1->eq_.coeffs()) r->add_variable(e.var, m1 * e.coeff);
  for (const la::Equation::VarCoeff& e : t2->eq_.coeffs()) r->add_variable(e.var, m2 * e.coeff);
  r->constant_ = m1 * t1->constant_ + m2 * t2->constant_;
  r->op_ = is_strict(t1->op_) || is_strict(t2->op_) ? la::LinearTerm::LT : la::LinearTerm::LE;
  return r;
}

// An id without an entry is its own root, so nothing has to be registered first. Only x itself is
// repointed to the root.
int FMElim::uf_find(int x)
{
  int r = x;
  for (;;) {
    auto it = uf_parent.find(r);
    if (it == uf_parent.end() || it->second == r) break;
    r = it->second;
  }
  uf_parent[x] = r;
  return r;
}

void FMElim::uf_union(int a, int b)
{
  int ra = uf_find(a), rb = uf_find(b);
  if (ra == rb) return;
  // The smaller id becomes the root.
  if (ra < rb)
    uf_parent[rb] = ra;
  else
    uf_parent[ra] = rb;
}

void FMElim::operator()(const std::vector<TheoryLit>& model, std::vector<TheoryLit>& out)
{
  Logger& log = *logger;
  // model is still read after this, so out must be a different vector.
  out.clear();
  log(SECTION) << loglevel(4) << ";   minimizing model..." << endlog;
  std::vector<char> drop = minimize_model(model);

  // 1. Classification. Atoms are mapped before anything is told, so that
  // the slack variables of this call come after every real variable and can
  // be given back at its end.
  std::vector<la::LinearTerm*> eqs, ineqs;
  std::vector<std::pair<int, la::LinearTerm*>> background;
  for (std::size_t i = 0; i < model.size(); ++i) {
    TheoryLit l = model[i];
    log(SECTION) << loglevel(4) << "TL: " << outtlit<TermManager, TheoryLit>(term_manager, l) << " removed? "
                 << (drop[i] != 0) << endlog;
    if (drop[i]) continue;
    if (keep_diseqs && is_diseq(l)) {
      out.push_back(l);
      continue;
    }
    // Literals of eliminated Booleans were dropped above, so this one is over a kept Boolean and
    // goes out unchanged.
    if (term_manager->is_constant(l.atom()->get_symbol())) {
      out.push_back(l);
      continue;
    }
    int id = mapper.lit_to_constraint(l);
    if (id == 0) {
      // Both polarities are mapped now, so that their ids lie below first_fresh and survive the
      // release at the end of step 6.
      id = mapper.map_term(l.atom(), l.is_negated(), nullptr, true);
      mapper.map_term(l.atom(), !l.is_negated(), nullptr, true);
    }
    la::LinearTerm* L = get_linear(id);
    check_linear(L);
    bool elim = false;
    for (const la::Equation::VarCoeff& e : L->eq_.coeffs())
      if (vars_to_eliminate.find(e.var) != vars_to_eliminate.end()) {
        elim = true;
        break;
      }
    if (elim) {
      (L->op_ == la::LinearTerm::EQ ? eqs : ineqs).push_back(L);
    } else {
      // No variable to eliminate occurs: the literal goes out as it stands, and its constraint
      // later helps to show projected ones redundant.
      background.emplace_back(id, L);
      out.push_back(l);
    }
  }

  const int first_slack = mapper.next_var_id_;
  auto solver = std::make_unique<la::Solver>(false, 0);
  solver->deduction_level_ = 0;
  solver->remove_unconstrained_ = false;
  solver->termination_test_ = solver_termination_test;
  la::ConstraintMapper cmapper(&mapper);
  la_solver = solver.get();
  auto tell = [&](int id, la::LinearTerm& t) {
    // A variable-free constraint has no variable to bound; callers decide
    // it by its constant instead.
    if (!t.eq_.empty()) cmapper.tell_constraint(solver.get(), id, t, false);
  };
  // Told here but pushed only in step 6, so the filter in step 4 does not see the background.
  std::vector<int> background_ids;
  for (auto& [id, L] : background) {
    if (L->eq_.empty()) continue;
    tell(id, *L);
    background_ids.push_back(id);
  }

  // 2. Equalities.
  log(SECTION) << loglevel(4) << ";   substituting " << eqs.size() << " equalities..." << endlog;
  Subst subst;
  if (get_eq_subst(eqs, subst)) {
    for (la::LinearTerm*& t : ineqs) {
      // One pass may bring in a variable that was solved later. With x := y and y := z, x <= 5
      // becomes y <= 5 and then z <= 5. The loop ends when substitute returns its argument.
      for (;;) {
        la::LinearTerm* r = substitute(t, subst);
        if (r == t) break;
        delete_linear(t);
        t = r;
      }
    }
  }

  // 3. Occurrence lists; components without a kept variable are dropped.
  std::vector<la::LinearTerm*> result;
  hsh::HashSet<la::LinearTerm*> consumed;
  uf_init();
  free_vars.clear();
  for (la::LinearTerm* t : ineqs) {
    bool has_elim = false;
    // 0 stands for "no variable yet", here and in free_class, so variable ids must not be 0.
    // Chaining neighbours joins all variables of one constraint.
    int prev = 0;
    for (const la::Equation::VarCoeff& e : t->eq_.coeffs()) {
      if (vars_to_eliminate.find(e.var) != vars_to_eliminate.end()) {
        occurrences[e.var].push_back(t);
        has_elim = true;
      } else {
        free_vars.insert(e.var);
      }
      if (prev) uf_union(prev, e.var);
      prev = e.var;
    }
    if (!has_elim) result.push_back(t);
  }
  int free_class = 0;
  if (!free_vars.empty()) {
    // All kept variables are merged into one class, so a single comparison tells whether a
    // variable is connected to any of them.
    int first = *free_vars.begin();
    for (int v : free_vars)
      if (v != first) uf_union(first, v);
    free_class = uf_find(first);
  }
  std::vector<int> heap;
  for (auto& [x, list] : occurrences) {
    // A component without kept variables is satisfied by the model, so its projection is true. If
    // no kept variable occurs at all, free_class is 0 and every variable goes through the
    // elimination instead.
    if (free_class != 0 && uf_find(x) != free_class) {
      for (la::LinearTerm* t : list) consumed.insert(t);
    } else {
      heap.push_back(x);
    }
  }
  VarPriority prio{occurrences, consumed};
  std::make_heap(heap.begin(), heap.end(), prio);

  // 4. Pairwise elimination.
  log(SECTION) << loglevel(4) << ";   projecting " << ineqs.size() << " inequalities..." << endlog;
  // Ids from here on belong to derived constraints and are released together after the final
  // filter.
  const int first_fresh = mapper.next_constraint_id_;
  solver->check(false);
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), prio);
    int v = heap.back();
    heap.pop_back();
    // A copy: kept resolvents are appended to the lists, v's own included.
    std::vector<la::LinearTerm*> list = occurrences[v];
    std::vector<la::LinearTerm*> kept;
    int pushed = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (consumed.find(list[i]) != consumed.end()) continue;
      for (std::size_t j = i + 1; j < list.size(); ++j) {
        if (consumed.find(list[j]) != consumed.end()) continue;
        poll();
        la::LinearTerm* r = elim_var(v, list[i], list[j]);
        if (!r) continue;
        if (r->eq_.empty()) {
          // 0 < k or 0 <= k: true ones say nothing; a false one (an
          // inconsistent cube) must stay in the projection.
          if (r->is_true())
            delete_linear(r);
          else
            result.push_back(r);
          continue;
        }
        int op = r->op_;
        int nid = fresh_id();
        // tell reads op_, so the negation is told by inverting it for a moment. If the negation is
        // consistent with the resolvents already kept for v, r adds something. After z <= 3 is
        // kept, z <= 5 is dropped, because z > 5 contradicts it.
        r->op_ = la::LinearTerm::invert_op(op);
        tell(nid, *r);
        r->op_ = op;
        bool sat = solver->push_constraint(nid) && solver->check(false);
        solver->pop_constraint();
        if (sat) {
          int kid = fresh_id();
          tell(kid, *r);
          bool ok = solver->push_constraint(kid);
          kept.push_back(r);
          ++pushed;
          if (!ok || !solver->check(false)) {
            std::vector<int> conflict = solver->conflict_;
            std::sort(conflict.begin(), conflict.end());
            std::printf("ERROR, UNSAT! Conflict set is: ");
            for (int c : conflict) std::printf("%d ", c);
            std::printf("\n");
          }
        } else {
          delete_linear(r);
          solver->check(false);
        }
      }
    }
    // Every constraint on v goes, paired or not. If v has only lower bounds, such as x >= y and x
    // >= z, nothing replaces them, since a large enough x always exists.
    for (la::LinearTerm* t : list) consumed.insert(t);
    for (la::LinearTerm* r : kept)
      for (const la::Equation::VarCoeff& e : r->eq_.coeffs()) occurrences[e.var].push_back(r);
    std::make_heap(heap.begin(), heap.end(), prio);
    // Empties the stack again, so that the next variable's resolvents are filtered only against
    // each other.
    for (int k = 0; k < pushed; ++k) solver->pop_constraint();
  }

  // 5. Collection and sorting.
  {
    hsh::HashSet<la::LinearTerm*> collected;
    for (auto& [x, list] : occurrences)
      for (la::LinearTerm* t : list)
        if (consumed.find(t) == consumed.end() && collected.insert(t).second) result.push_back(t);
  }
  // Consumed constraints (those of components without a kept variable
  // too) are released now; cached literal forms survive.
  {
    // consumed is a set, so a constraint listed under several variables is deleted once. From here
    // the occurrence lists may hold dangling pointers and must not be followed.
    std::vector<la::LinearTerm*> gone;
    for (la::LinearTerm* t : consumed) gone.push_back(t);
    for (la::LinearTerm* t : gone) delete_linear(t);
  }
  // The order also matters to the filter: of two equivalent constraints the earlier one is tested
  // first and dropped.
  std::sort(result.begin(), result.end(), LinearTerm_lt);

  // 6. Final filter: each constraint against the background and the others.
  log(SECTION) << loglevel(4) << ";   removing redundancies on " << result.size() << " constraints..." << endlog;
  std::size_t n = result.size();
  // a_id names the constraint itself, b_id its negation.
  std::vector<int> a_id(n), b_id(n);
  std::vector<char> redundant(n, 0);
  for (std::size_t k = 0; k < n; ++k) {
    la::LinearTerm* t = result[k];
    a_id[k] = fresh_id();
    // Substitution can leave a constraint without variables, such as 0 <= 2, which says nothing.
    if (t->is_true()) {
      redundant[k] = 1;
      b_id[k] = fresh_id();
      continue;
    }
    if (t->eq_.empty()) {
      // A false variable-free constraint: kept, never told.
      b_id[k] = fresh_id();
      continue;
    }
    tell(a_id[k], *t);
    b_id[k] = fresh_id();
    int op = t->op_;
    t->op_ = la::LinearTerm::invert_op(op);
    tell(b_id[k], *t);
    t->op_ = op;
  }
  // Pushed once and left on the stack, beneath the constraints of every test below.
  for (int id : background_ids) solver->push_constraint(id);
  poll();
  solver->check(false);
  for (std::size_t k = 0; k < n; ++k) {
    if (redundant[k] || result[k]->eq_.empty()) continue;
    std::size_t depth = solver->constraint_stack_.size();
    // A constraint is redundant if its negation contradicts the background and the others not yet
    // dropped. For z <= 3 and z <= 5, z > 3 agrees with z <= 5, so the first stays; z > 5
    // contradicts z <= 3, so the second goes. Leaving out dropped ones keeps two equal constraints
    // from removing each other.
    bool sat = solver->push_constraint(b_id[k]);
    for (std::size_t j = 0; j < n && sat; ++j)
      if (j != k && !redundant[j] && !result[j]->eq_.empty()) sat = solver->push_constraint(a_id[j]);
    poll();
    if (sat) sat = solver->check(false);
    while (solver->constraint_stack_.size() > depth) solver->pop_constraint();
    if (!sat) redundant[k] = 1;
  }
  while (mapper.next_constraint_id_ > first_fresh) mapper.free_constraint(mapper.next_constraint_id_ - 1);

  // 7. Output.
  for (std::size_t k = 0; k < n; ++k) {
    if (redundant[k]) continue;
    const Term* t = result[k]->eq_.empty() ? term_manager->make_false() : get_term(result[k]);
    // get_term writes strict bounds as negations, y < 3 as not (3 <= y), while a literal keeps its
    // sign apart from the atom.
    if (term_manager->get_tag(t->get_symbol()) == SymbolTag::NOT)
      out.push_back(TheoryLit(t->get_child(0), true));
    else
      out.push_back(TheoryLit(t));
  }
  // A solved variable that is kept still carries information. From x = y and x = z with x
  // eliminated, one equality defines x and vanishes, and the other, now between y and z, must be
  // output.
  for (auto& [v, s] : subst) {
    if (vars_to_eliminate.find(v) != vars_to_eliminate.end()) continue;
    TheoryLit eq;
    if (!should_keep_eq_subst(subst, v, s, eq)) continue;
    const Term* e = eq.atom();
    if (split_eq && term_manager->is_equality(e->get_symbol(), nullptr)) {
      out.push_back(TheoryLit(term_manager->make_leq(e->get_child(0), e->get_child(1))));
      out.push_back(TheoryLit(term_manager->make_leq(e->get_child(1), e->get_child(0))));
    } else {
      out.push_back(eq);
    }
  }
  log(SECTION) << loglevel(4) << ";   generated projection with " << out.size() << " constraints" << endlog;
  occurrences.clear();
  // Read before the solver is destroyed on return.
  last_pivots = solver->num_pivots_;
  la_solver = nullptr;
  // The call's slacks are forgotten with its solver.
  mapper.next_var_id_ = first_slack;
}

}  // namespace zolv::existelim
