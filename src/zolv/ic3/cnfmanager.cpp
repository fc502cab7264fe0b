// On-demand clausification of graph edges for a back end.
#include "zolv/ic3/cnfmanager.h"

#include <cstdlib>

#include "zolv/terms/aigcnf.h"

namespace zolv::ic3 {

CnfManager::CnfManager(ModelManager* model, IC3SatSolver* solver, bool dual_rail)
    : d_model(model), d_aig(model->get_aig_manager()), d_solver(solver), d_dual(dual_rail)
{
  SatLit t = d_solver->new_var();
  d_labels[d_aig->aig_true()] = t;
  d_solver->add_clause(t);
  // In dual rail the next variable is the false rail of true: a search free
  // to set it would read the constant false as true.
  if (d_dual) d_solver->add_clause(-d_solver->new_var());
}

SatLit CnfManager::lookup(Expr e) const
{
  auto it = d_labels.find(e & ~Expr(1));
  if (it == d_labels.end()) return satLit_Undef;
  const int d = it->second;
  if (!(e & 1)) return d;
  return d_dual ? d + 1 : -d;
}

SatLit CnfManager::clausify(Expr e)
{
  SatLit l = lookup(e);
  if (l != satLit_Undef) return l;
  ClauseSink sink(this);
  if (d_dual)
    d_aig->aig2cnf_tseitin(e, sink);
  else
    d_aig->aig2cnf_ls(e, sink);
  return sink.result;
}

int CnfManager::label_gate(Expr node)
{
  int a = d_solver->new_var();
  const bool gate = !d_gate_decisions && !AigManager::aig_is_leaf(node);
  if (gate) d_solver->set_decision_var(a, false);
  if (d_dual) {
    int b = d_solver->new_var();
    if (gate) d_solver->set_decision_var(b, false);
    // The two rails are never both true.
    d_solver->add_clause(-a, -b);
  }
  d_labels[node] = a;
  return a;
}

int CnfManager::ClauseSink::give(Expr node) { return owner->label_gate(node); }

void CnfManager::ClauseSink::emit(const std::vector<int>& clause)
{
  if (owner->d_dual) {
    owner->end_dr_clause(clause);
    return;
  }
  owner->d_clause.assign(clause.begin(), clause.end());
  owner->d_solver->add_clause(owner->d_clause);
}

// The gate clause (o, l1, ..., lk), o the gate's own literal, becomes one
// clause on the gate's true rail and one on its false rail.
void CnfManager::end_dr_clause(const std::vector<int>& clause)
{
  auto rail = [](int l) { return l > 0 ? l : -l + 1; };
  const int o = clause[0];
  const int g = std::abs(o);
  d_clause.clear();
  d_second.clear();
  if (o < 0) {
    d_clause.push_back(-g);
    d_second.push_back(g + 1);
    for (std::size_t i = 1; i < clause.size(); ++i) {
      d_clause.push_back(rail(clause[i]));
      d_second.push_back(-rail(-clause[i]));
    }
  } else {
    d_clause.push_back(g);
    d_second.push_back(-(g + 1));
    for (std::size_t i = 1; i < clause.size(); ++i) {
      d_clause.push_back(-rail(-clause[i]));
      d_second.push_back(rail(clause[i]));
    }
  }
  d_solver->add_clause(d_clause);
  d_solver->add_clause(d_second);
}

SmtCnfManager::SmtCnfManager(SmtModelManager* model, IC3SmtSolver* solver)
    : CnfManager(model, solver, false), d_smt_model(model), d_smt(solver)
{
}

SatLit SmtCnfManager::clausify(Expr e)
{
  SatLit l = lookup(e);
  if (l != satLit_Undef) return l;
  SmtClauseSink sink(this);
  d_aig->aig2cnf_ls(e, sink);
  return sink.result;
}

int SmtCnfManager::SmtClauseSink::give(Expr node)
{
  if (AigManager::aig_is_leaf(node)) {
    const Term* t = smt->d_smt_model->term(node);
    TermManager* tm = smt->d_smt_model->get_term_manager();
    if (t && tm->is_atom(t)) {
      SatLit v = smt->d_smt->proxy_var(t, true);
      if (v > 0) {
        smt->d_labels[node] = v;
        return v;
      }
    }
  }
  return smt->label_gate(node);
}

}  // namespace zolv::ic3
