// The clause sink of the eager solvers: bit variables are variables of the
// main DPLL engine (bit literal v + 2 for engine variable v), the proxy of a
// Boolean atom is the engine's own variable of it, and every clause goes to
// the engine at once.
#pragma once

#include <cstdint>
#include <vector>

#include "zolv/dpll/dpllsolver.h"
#include "zolv/theory/bv/clausesink.h"
#include "zolv/utils/lbool.h"

namespace zolv {
namespace bv {
namespace eager {

class EagerClauseSink : public ClauseSink {
 public:
  // The engine is not owned; proxies are enabled.
  explicit EagerClauseSink(DpllSolver* dpll) : dpll(dpll), proxies_enabled(true) {}

  BvLit new_atom() override;
  // With proxies enabled: the engine's variable of the atom, made when the
  // atom has none; answers true. Disabled: false, out untouched.
  bool get_proxy(const Term* atom, BvLit* out) override;
  void add_clause() override;

  void enable_proxy(bool on) { proxies_enabled = on; }
  // The engine's value of variable var, not adjusted for a sign: from its
  // last model when from_model is set or the engine runs a SAT
  // preprocessor, else from the current assignment; undefined beyond either.
  lbool value(int var, bool from_model) const;
  DpllSolver* get_dpll() const { return dpll; }
  // Clauses and variables given to the engine so far.
  std::uint64_t clauses_made() const { return num_clauses; }
  std::uint64_t vars_made() const { return num_vars; }

  // The engine literal of a bit literal that is no constant.
  static dpll::Lit to_dpll(BvLit l) { return dpll::make_lit(l.var(), l.is_negative()); }

 private:
  DpllSolver* dpll;
  std::vector<dpll::Lit> dpll_clause;
  bool proxies_enabled;
  std::uint64_t num_clauses = 0, num_vars = 0;
};

}  // namespace eager
}  // namespace bv
}  // namespace zolv
