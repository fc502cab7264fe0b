/*
 * Extracts an unsatisfiable core in two layers. One walks a proof graph and collects its
 * hypothesis clauses; the other maps such clauses back to the asserted terms through an owner map.
 * Assertions and clauses are recorded on two parallel trails, with a null entry in both for each
 * backtrack point, so a pop unwinds them together. The core is computed lazily when iteration
 * starts, from the proof or from the extractor if one is set, unless a formula already known to be
 * unsatisfiable by itself has fixed it.
 */
#include "zolv/proof/unsatcore.h"

#include <algorithm>
#include <typeinfo>

#include "zolv/dpll/dpllproof.h"
#include "zolv/dpll/dpllsolver.h"
#include "zolv/terms/termmanager.h"

namespace zolv {

// ---------------------------------------------------------------------------
// CNFUnsatCoreStore

CNFUnsatCoreStore::CNFUnsatCoreStore(proof::Proof* r) : root(r)
{
  if (root) root->incr_ref();
}

CNFUnsatCoreStore::~CNFUnsatCoreStore()
{
  for (auto it = clauses.rbegin(); it != clauses.rend(); ++it) dpll::Clause::release(*it);
  dpll::proof::release(root);
}

void CNFUnsatCoreStore::compute()
{
  // Set before the walk, so a null root counts as computed and yields an empty range.
  computed = true;
  if (!root) return;
  using dpll::proof::BooleanResolutionChain;
  using dpll::proof::ClauseHyp;
  proof::ScratchScope visited;
  std::vector<proof::Proof*> stack{root};
  // Most premises are shared: one met before is not pushed again.
  auto push = [&](proof::Proof* k) {
    // The test only keeps the stack small. A node can still be pushed twice before its first
    // visit, which is why the pop marks it and skips repeats.
    if (k && !k->get_scratch()) stack.push_back(k);
  };
  while (!stack.empty()) {
    proof::Proof* n = stack.back();
    stack.pop_back();
    if (!visited.mark(n)) continue;
    // The two kinds of a Boolean proof by their exact type first; a cast
    // only for the others.
    const std::type_info& type = typeid(*n);
    auto* ch = type == typeid(BooleanResolutionChain) ? static_cast<BooleanResolutionChain*>(n)
               : type == typeid(ClauseHyp)            ? nullptr
                                                      : dynamic_cast<BooleanResolutionChain*>(n);
    if (ch) {
      // Pushed in reverse so that premises are visited in chain order.
      const auto& steps = ch->get_steps();
      for (auto it = steps.rbegin(); it != steps.rend(); ++it) push(it->second);
      // Pushed last, so popped first: with first premise A and steps B, C the pushes are C, B, A
      // and the visits A, B, C.
      push(ch->get_first());
    } else if (auto* h = type == typeid(ClauseHyp) ? static_cast<ClauseHyp*>(n) : dynamic_cast<ClauseHyp*>(n)) {
      // This reference is paired with the release in the destructor.
      h->get_clause()->retain();
      clauses.push_back(h->get_clause());
    }
  }
}

// ---------------------------------------------------------------------------
// UnsatCoreStore

UnsatCoreStore::UnsatCoreStore(DpllSolver* e) : engine(e) {}

UnsatCoreStore::~UnsatCoreStore()
{
  for (dpll::Clause* c : clause_trail)
    if (c) dpll::Clause::release(c);
}

void UnsatCoreStore::add_formula(const Term* f)
{
  formulas.push_back(f);
  ++groups[f].live;
  if (!computed && f == engine->get_term_manager()->make_false()) set_trivial_unsat_core();
}

void UnsatCoreStore::add_clause(dpll::Clause* c)
{
  const Term* owner = nullptr;
  for (auto it = formulas.rbegin(); it != formulas.rend() && !owner; ++it)
    if (*it) owner = *it;
    else break;
  // A clause made after a backtrack point and before any formula of it
  // belongs to no formula.
  if (!owner) return;
  // The first owner wins. A repeated clause gets no second trail entry or reference, so each
  // non-null trail entry matches exactly one owner entry, which the pop and the external
  // computation rely on.
  if (!owners.insert({c, owner}).second) return;
  c->retain();
  clause_trail.push_back(c);
}

void UnsatCoreStore::push_backtrack_point()
{
  formulas.push_back(nullptr);
  clause_trail.push_back(nullptr);
}

void UnsatCoreStore::pop_backtrack_point()
{
  // A trivial core depends on one formula only and survives until the loop below pops that
  // formula; other cores are dropped at once.
  if (trivial_index < 0) {
    core.clear();
    computed = false;
  }
  while (!clause_trail.empty()) {
    dpll::Clause* c = clause_trail.back();
    clause_trail.pop_back();
    if (!c) break;
    owners.erase(owners.find(c));
    dpll::Clause::release(c);
  }
  while (!formulas.empty()) {
    const Term* f = formulas.back();
    if (static_cast<int>(formulas.size()) - 1 == trivial_index) {
      core.clear();
      computed = false;
      trivial_index = -1;
    }
    formulas.pop_back();
    if (!f) break;
    auto g = groups.find(f);
    if (g != groups.end() && --(*g).second.live == 0) groups.erase(g);
  }
}

void UnsatCoreStore::set_trivial_unsat_core()
{
  if (trivial_index >= 0) return;
  // Searches backwards past the null markers; with no formula recorded nothing changes.
  for (std::size_t i = formulas.size(); i-- > 0;)
    if (formulas[i]) {
      trivial_index = static_cast<int>(i);
      core.clear();
      core.insert(formulas[i]);
      computed = true;
      return;
    }
}

void UnsatCoreStore::ensure_computed()
{
  if (computed) return;
  if (extractor)
    compute_external();
  else
    compute_from_proof();
}

UnsatCoreStore::iterator UnsatCoreStore::begin()
{
  ensure_computed();
  return core.begin();
}

UnsatCoreStore::iterator UnsatCoreStore::end()
{
  ensure_computed();
  return core.end();
}

void UnsatCoreStore::compute_from_proof()
{
  proof::Proof* p = engine->get_unsat_proof();
  if (!p) throw error("no unsatisfiability proof, impossible to compute unsat core");
  hsh::HashSet<const Term*> result;
  CNFUnsatCoreStore inputs(p);
  for (dpll::Clause* c : inputs) {
    auto o = owners.find(c);
    // Clauses without an owner are passed over, and several clauses of one formula add it once.
    if (o != owners.end()) result.insert((*o).second);
  }
  // Marked computed only now: a failure is reported again at every request.
  core = std::move(result);
  computed = true;
}

void UnsatCoreStore::clause_to_dimacs(const dpll::Clause* c, const hsh::HashSet<int>& skip, std::vector<int>& out)
{
  out.clear();
  for (std::uint32_t i = 0; i < c->size(); ++i) {
    dpll::Lit l = (*c)[i];
    int v = dpll::var(l);
    // Compared before the shift by one, so skip holds engine variable numbers. The shift is needed
    // because 0 has no sign: variable 4 positive and variable 0 negated give {-1, 5}.
    if (skip.find(v) != skip.end()) continue;
    out.push_back(dpll::sign(l) ? -(v + 1) : v + 1);
  }
  std::sort(out.begin(), out.end());
}

namespace {

bool DimacsClause_lt(const dpll::Clause* a, const dpll::Clause* b)
{
  if (a->id() != b->id()) return a->id() < b->id();
  // Equal non-zero ids tie; only clauses with id 0 are ordered by size and then by literals.
  if (a->id() != 0) return false;
  if (a->size() != b->size()) return a->size() < b->size();
  for (std::uint32_t i = 0; i < a->size(); ++i)
    if ((*a)[i] != (*b)[i]) return (*a)[i] < (*b)[i];
  return false;
}

}  // namespace

void UnsatCoreStore::compute_external()
{
  hsh::HashSet<int> skip;
  std::vector<int> open;
  engine->get_backtrack_points(open);
  for (int v : open) skip.insert(v);

  // The recording order, not the owner map's, so that equal clauses keep a
  // fixed order from run to run.
  std::vector<dpll::Clause*> sorted;
  for (dpll::Clause* c : clause_trail)
    if (c) sorted.push_back(c);
  std::stable_sort(sorted.begin(), sorted.end(), DimacsClause_lt);

  std::vector<std::vector<int>> clauses;
  std::vector<int> group_of_clause;
  hsh::HashMap<const Term*, int> number;
  // The null at index 0 keeps group numbers equal to indices, since 0 is the theory group. Clauses
  // owned by F, G, F get groups 1, 2, 1; a result of {0, 2} then means the core {G}, and 3 is
  // rejected.
  std::vector<const Term*> by_number{nullptr};
  for (dpll::Clause* c : sorted) {
    clauses.emplace_back();
    clause_to_dimacs(c, skip, clauses.back());
    const Term* f = (*owners.find(c)).second;
    auto n = number.find(f);
    int g;
    if (n == number.end()) {
      g = static_cast<int>(by_number.size());
      number[f] = g;
      by_number.push_back(f);
    } else {
      g = (*n).second;
    }
    group_of_clause.push_back(g);
  }
  for (const dpll::Clause* c : engine->get_theory_clauses()) {
    clauses.emplace_back();
    clause_to_dimacs(c, skip, clauses.back());
    group_of_clause.push_back(0);
  }

  std::vector<int> result;
  if (!(*extractor)(clauses, group_of_clause, result))
    throw error("failure in computing unsat core with external extractor");
  hsh::HashSet<const Term*> found;
  for (int g : result) {
    if (g == 0) continue;
    // A group the extractor was never given is a failure, not an index.
    if (g < 0 || g >= static_cast<int>(by_number.size()))
      throw error("failure in computing unsat core with external extractor");
    found.insert(by_number[static_cast<std::size_t>(g)]);
  }
  core = std::move(found);
  computed = true;
}

}  // namespace zolv
