// Term transformations around quantifier elimination: free-variable
// collection, splitting lemmas for arithmetic equalities, negation normal
// form, and Boolean simplification through and-inverter graphs.
#pragma once

#include <cstdint>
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

// Whether some term of vars occurs in t.
bool mentions_any(const Term* t, const hsh::HashSet<const Term*>& vars);

// For each arithmetic equality a = b met in the Boolean structure, the
// lemma a = b or not(b <= a) or not(a <= b): a false equality then comes
// with a strict inequality, which projections need.
class EqSplitter : public TermVisitorCallback {
 public:
  EqSplitter(TermManager* mgr, PolarityChecker* checker) : mgr(mgr), checker(checker) {}
  int visit(const Term* t, bool pre) override;
  bool occurs_negatively(const Term* t) const;
  const std::vector<const Term*>& get_result() const { return lemmas; }
  // The equality of each lemma, in the same order.
  const std::vector<const Term*>& get_equalities() const { return equalities; }

 private:
  TermManager* mgr;
  PolarityChecker* checker;
  std::vector<const Term*> lemmas;
  std::vector<const Term*> equalities;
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

// Projects a subset of each model that implies formula on its own: formula
// is evaluated three-valued on the model's literals (an atom without one is
// unknown), and a true disjunction (a false conjunction) keeps only its
// cheapest justified argument. A smaller cube projects to a larger region,
// which blocks more of the models still to come. The subset's disequalities
// without a variable of vars (the variables to eliminate) are appended to
// inner's projection of the rest as they are, so formula needs the splitting
// lemmas of the other equalities only. A model on which formula is not true
// three-valued (its atoms rewritten by the solver) goes to inner whole.
class ImplicantProjection : public Projection {
 public:
  ImplicantProjection(TermManager* mgr, const Term* formula, const std::vector<const Term*>& vars, Projection& inner);
  void operator()(const std::vector<TheoryLit>& model, std::vector<TheoryLit>& out) override;
  // Models whose cube was kept whole (formula not true three-valued on it).
  int whole_models() const { return whole; }

 private:
  struct Value {
    signed char v;       // 1 true, 0 false, -1 unknown
    std::uint32_t cost;  // literals a justification of v takes
  };
  bool is_connective(const Term* t) const;
  void evaluate();
  void select(std::vector<char>& keep);
  bool mentions_eliminated(const Term* atom);

  TermManager* mgr;
  const Term* formula;
  Projection& inner;
  hsh::HashMap<const Term*, std::size_t> literal_of;  // atom -> index in the model
  const std::vector<TheoryLit>* model = nullptr;
  hsh::HashMap<const Term*, Value> values;
  std::vector<const Term*> stack;
  std::vector<TheoryLit> subset, kept;
  hsh::HashSet<const Term*> eliminated;
  hsh::HashMap<const Term*, bool> mentions;
  int whole = 0;
};

class AigBoolSimplifier : public BoolSimplifier {
 public:
  explicit AigBoolSimplifier(TermManager* mgr);
  ~AigBoolSimplifier() override;
  const Term* operator()(const Term* formula) override;
  // Kept as a graph literal: a cube goes into the graph, and the term is
  // built from the graph when asked for.
  std::unique_ptr<Disjunction> disjunction(TermManager* mgr) override;

 private:
  class GraphDisjunction;
  std::unique_ptr<TermAigSimplifier> simplifier;
};

}  // namespace zolv::existelim
