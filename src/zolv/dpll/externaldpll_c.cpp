/*
 * Adapts a table of plain C functions to the engine interface the hook works with. Each method
 * fetches its function through need(), passes the table's user pointer first and turns bool
 * arguments into 1 or 0. Operations that yield only a status go through check(), which turns a
 * nonzero status into an exception. The table is copied at construction, but what the user pointer
 * refers to must outlive the adapter.
 */
#include "zolv/dpll/externaldpll_c.h"

namespace zolv {

namespace {

void check(int answer, const char* what)
{
  if (answer != 0) throw Exception(std::string("error reported by the external SAT solver on ") + what);
}

// A callback left out answers as an error of its operation.
template <class F>
F need(F f, const char* what)
{
  // Tested at the time of use, so a table with gaps is accepted until the absent operation is
  // needed.
  if (!f) throw Exception(std::string("error reported by the external SAT solver on ") + what);
  return f;
}

}  // namespace

CExternalDpllInterface::CExternalDpllInterface(const ExternalSatCallbacks& callbacks) : cb(callbacks) {}

void CExternalDpllInterface::add_clause(std::vector<int>& literals, bool second, bool in_callback)
{
  // The terminator is added only when absent; the hook's lists already end in 0.
  if (literals.empty() || literals.back() != 0) literals.push_back(0);
  need(cb.add_clause, "add_clause")(cb.user, literals.data(), second ? 1 : 0, in_callback ? 1 : 0);
}

int CExternalDpllInterface::solve(std::vector<int>& assumptions, std::vector<int>& conflict)
{
  if (assumptions.empty() || assumptions.back() != 0) assumptions.push_back(0);
  // Starts as null so that an engine that sets no conflict list leaves the conflict empty.
  const int* list = nullptr;
  int answer = need(cb.solve, "solve")(cb.user, assumptions.data(), &list);
  // Old contents go whatever the answer, so a satisfiable result never shows an earlier conflict.
  conflict.clear();
  if (answer == -1) throw Exception("external SAT solver returned unknown");
  if (answer == 0 && list)
    for (const int* p = list; *p != 0; ++p) conflict.push_back(*p);
  return answer;
}

int CExternalDpllInterface::model_value(int var)
{
  int m = need(cb.model_value, "model_value")(cb.user, var);
  // False is 0 in the C table but -1 in the interface: 1 stays 1, 0 becomes -1, and other values
  // become 0.
  return m == 1 ? 1 : m == 0 ? -1 : 0;
}

void CExternalDpllInterface::set_decision_var(int var, bool yes)
{
  check(need(cb.set_decision_var, "set_decision_var")(cb.user, var, yes ? 1 : 0), "set_decision_var");
}

void CExternalDpllInterface::set_frozen(int var, bool yes)
{
  check(need(cb.set_frozen, "set_frozen")(cb.user, var, yes ? 1 : 0), "set_frozen");
}

int CExternalDpllInterface::new_var(bool first, bool second)
{
  return need(cb.new_var, "new_var")(cb.user, first ? 1 : 0, second ? 1 : 0);
}

void CExternalDpllInterface::enqueue_assignment(int literal)
{
  check(need(cb.enqueue_assignment, "enqueue_assignment")(cb.user, literal), "enqueue_assignment");
}

void CExternalDpllInterface::remove_clauses_containing(int var)
{
  check(need(cb.remove_clauses_containing, "remove_clauses_containing")(cb.user, var), "remove_clauses_containing");
}

void CExternalDpllInterface::reset_interface() { check(need(cb.reset, "reset")(cb.user), "reset"); }

void CExternalDpllInterface::set_callback_sink(dpll::DpllCallbackEvents* sink)
{
  check(need(cb.set_callback, "set_callback")(cb.user, sink), "set_callback");
}

}  // namespace zolv
