// Term transformations around quantifier elimination: free-variable
// collection, splitting lemmas for arithmetic equalities, negation normal
// form, and Boolean simplification through and-inverter graphs.
#pragma once

#include <memory>
#include <vector>

#include "zolv/qelim/existelim.h"
#include "zolv/terms/termvisitor.h"
#include "zolv/utils/hashmap.h"

namespace zolv {
class PolarityChecker;
class TermAigSimplifier;
}  // namespace zolv

namespace zolv::existelim {

// Inserts every uninterpreted constant of the walked term into out.
class VarsCollector : public TermVisitorCallback {
 public:
  VarsCollector(TermManager* mgr, hsh::HashSet<const Term*>& out) : mgr(mgr), out(out) {}
  int visit(const Term* t, bool pre) override;

 private:
  TermManager* mgr;
  hsh::HashSet<const Term*>& out;
};

// For each arithmetic equality a = b met in the Boolean structure, the
// lemma a = b or not(b <= a) or not(a <= b): a false equality then comes
// with a strict inequality, which projections need.
class EqSplitter : public TermVisitorCallback {
 public:
  EqSplitter(TermManager* mgr, PolarityChecker* checker) : mgr(mgr), checker(checker) {}
  int visit(const Term* t, bool pre) override;
  bool occurs_negatively(const Term* t) const;
  const std::vector<const Term*>& get_result() const { return lemmas; }

 private:
  TermManager* mgr;
  PolarityChecker* checker;
  std::vector<const Term*> lemmas;
};

// Negation normal form over and, or and not; iff is expanded first. Both
// passes are iterative, so deep formulas are fine.
class NnfConverter {
 public:
  explicit NnfConverter(TermManager* mgr) : mgr(mgr) {}
  const Term* operator()(const Term* formula);

 private:
  bool is_connective(const Term* t) const;
  const Term* expand_iffs(const Term* formula);
  const Term* push_negations(const Term* formula);

  TermManager* mgr;
  hsh::HashMap<std::uintptr_t, const Term*> cache;  // term word | polarity bit
  hsh::HashMap<const Term*, const Term*> iff_cache;
  std::vector<const Term*> stack;
  std::vector<char> polarity;
  std::vector<const Term*> args;
};

class AigBoolSimplifier : public BoolSimplifier {
 public:
  explicit AigBoolSimplifier(TermManager* mgr);
  ~AigBoolSimplifier() override;
  const Term* operator()(const Term* formula) override;

 private:
  std::unique_ptr<TermAigSimplifier> simplifier;
};

}  // namespace zolv::existelim
