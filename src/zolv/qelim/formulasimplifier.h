// Removal of redundant constraint atoms from an elimination result: atoms
// on which the formula's value does not depend are found by checks against
// a copy over primed variables, then an interpolant between the formula and
// its negation, in which only the redundant atoms are not shared, gives an
// equivalent formula over the others.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "zolv/qelim/existelim.h"
#include "zolv/terms/termmanager.h"

namespace zolv::existelim {

class FormulaSimplifier {
 public:
  // simplifier may be null. Errors of the term manager, the environments
  // or the interpolation pass out.
  FormulaSimplifier(TermManager* mgr, Logger* logger, BoolSimplifier* simplifier)
      : mgr(mgr), logger(logger), simplifier(simplifier)
  {
  }
  const Term* operator()(const Term* formula);

  // The primed copy of an arithmetic variable, declared on first use.
  const Term* get_newvar(const Term* x, TermManager::TermMap& vars);

 private:
  bool is_constraint_atom(const Term* t) const;
  bool is_arith_var(const Term* t) const;

  TermManager* mgr;
  Logger* logger;
  BoolSimplifier* simplifier;
};

}  // namespace zolv::existelim
