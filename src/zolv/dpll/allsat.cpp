// All-SAT enumeration: every accepted complete model, projected on the
// important variables, goes to the hook and is then blocked, until no
// further model exists.
#include <algorithm>

#include "zolv/dpll/dpllsolver.h"

namespace zolv {

using dpll::make_lit;
using dpll::negate;
using dpll::sign;
using dpll::var;

int DpllSolver::allsat(const AllSatModelFoundHook* hook, const std::vector<int>& important)
{
  struct Reset {
    DpllSolver* s;
    ~Reset()
    {
      s->allsat_important.clear();
      s->allsat_count = 0;
      s->allsat_mode = false;
      s->allsat_hook = nullptr;
    }
  } reset{this};
  allsat_important = important;
  allsat_hook = hook;
  allsat_mode = true;
  allsat_count = 0;
  if (num_vars() == 0) return -2;
  // The cubes are read off the assignment of the important atoms: none of
  // them may be eliminated during the enumeration.
  std::vector<int> blocked = important;
  if (blocked.empty())
    for (int v = 0; v < num_vars(); ++v)
      if (get_proxy_term(v)) blocked.push_back(v);
  FrozenForCall frozen(*this, blocked);
  if (solve()) return -2;
  return allsat_count;
}

bool DpllSolver::allsat_backjump_and_learn()
{
  std::vector<Lit> block;
  allsat_blocking_clause(block, config->allsat_minimize_model && ghost_filter);
  if (!btpoint_lits.empty()) block.push_back(negate(btpoint_lits.back()));
  // Nothing to block: the one (empty) projection has been reported and the
  // enumeration is complete.
  if (block.empty()) return false;
  sort_theory_clause(block);
  // The blocking clause is kept (as a glue clause, which reduction keeps):
  // the clause learnt from it alone could be dropped by a reduction and
  // let the model come back.
  Clause* c = store_clause(block, true, true);
  c->set_lbd(1);
  if (proof_logging) {
    // Under proofs the blocking clause is a hypothesis of the enumeration.
    c->retain();
    store_proof(c, new proof::AllSatNewClause(c));
  }
  c->retain();
  return backjump_and_learn(c, false);
}

void DpllSolver::allsat_blocking_clause(std::vector<Lit>& block, bool minimize)
{
  ++allsat_count;
  block.clear();
  auto add = [this, &block](int v) {
    if (v < 0 || v >= num_vars() || !get_proxy_term(v)) return;
    lbool x = assigns[static_cast<std::size_t>(v)];
    if (x & 2) return;
    block.push_back(make_lit(v, x == l_True));
  };
  if (allsat_important.empty())
    for (int v = 0; v < num_vars(); ++v) add(v);
  else
    for (int v : allsat_important) add(v);

  if (minimize) {
    model.assign(assigns.begin(), assigns.end());
    auto true_in_model = [this](Lit l) { return (model[static_cast<std::size_t>(var(l))] ^ sign(l)) == l_True; };
    std::size_t before = block.size(), j = 0;
    for (std::size_t i = 0; i < block.size(); ++i) {
      Lit l = block[i];
      std::size_t v = static_cast<std::size_t>(var(l));
      if (levels[v] <= static_cast<int>(btpoint_lits.size())) {
        block[j++] = l;
        continue;
      }
      lbool mv = model[v];
      model[v] = l_Undef;
      bool needed = false;
      if (const std::vector<Clause*>* occ = ghost_filter->get_clauses_of(negate(l))) {
        for (const Clause* c : *occ) {
          bool sat = false;
          for (std::size_t k = 0; k < c->size() && !sat; ++k) sat = true_in_model((*c)[k]);
          if (!sat) {
            needed = true;
            break;
          }
        }
      }
      if (needed) {
        model[v] = mv;
        block[j++] = l;
      }
    }
    block.resize(j);
    if (logger->verbosity() >= 4)
      log(4) << "allsat minimization, orig: " << before << ", now: " << block.size() << endlog;
  }

  if (allsat_hook) {
    allsat_model_lits.clear();
    for (Lit l : block) allsat_model_lits.push_back(TheoryLit(get_proxy_term(var(l)), !sign(l)));
    if (!(*allsat_hook)(allsat_model_lits)) throw interrupted("AllSat hook returned false, aborting");
  }
}

}  // namespace zolv
