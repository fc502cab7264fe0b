// Encoding of a declared transition system before an engine sees it: the
// constraint encoder replaces term-level if-then-else and other constructs
// by fresh variables with side constraints, which are kept in force by
// making their variables state variables and imposing the constraints in
// every state. The visible-variable witness builder shows counterexamples
// over the variables of the system as the user declared it.
#pragma once

#include <unordered_set>
#include <utility>
#include <vector>

#include "zolv/ic3/smtmodelmanager.h"

namespace zolv::ic3 {

class SmtModelConstraintEncoder {
 public:
  // scan is scan_relation of init, trans and props.
  SmtModelConstraintEncoder(TermManager* tm, const TermMap* statevars, const Term* init, const Term* trans,
                            const std::vector<TermProperty>& props, const RelationScan& scan);
  // Whether it changed the formulas.
  bool operator()();

  TermManager* tm;
  const Term* init;
  const Term* trans;
  const TermMap* statevars;
  std::vector<TermProperty> props;
  std::vector<std::pair<const Term*, const Term*>> new_statevars;
  // Every variable of the system as declared.
  std::unordered_set<const Term*> vars;

 private:
  bool d_needs_encoding;
};

class VisibleVarsWitnessBuilder : public PropertyWitnessBuilder {
 public:
  VisibleVarsWitnessBuilder(const std::unordered_set<const Term*>* visible, const std::vector<const Term*>* statevars)
      : d_visible(visible), d_statevars(statevars)
  {
  }
  // Rewrites counterexamples (status violated) and answers true; leaves
  // invariants alone and answers false.
  bool operator()(ModelManager* model, const Property& property, Witness& witness) override;

 private:
  const std::unordered_set<const Term*>* d_visible;
  const std::vector<const Term*>* d_statevars;
};

}  // namespace zolv::ic3
