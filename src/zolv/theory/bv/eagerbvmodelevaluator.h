// Values of bit-vector terms read from the bits a bit-blaster gave them in
// the main DPLL engine; terms that were never bit-blasted are rebuilt bottom
// up over the values of their parts, with the term manager's simplifier
// folding the constants.
#pragma once

#include <vector>

#include "zolv/terms/termvisitor.h"
#include "zolv/theory/bv/eagerclausesink.h"
#include "zolv/theory/bv/wordclausifierinterface.h"
#include "zolv/utils/hashmap.h"

namespace zolv {

class TermManager;

namespace bv {
namespace eager {

class EagerBVModelEvaluator {
 public:
  typedef hsh::HashMap<const Term*, const Term*> ValueCache;

  // The callback of the bottom-up walk.
  class EvaluatorVisitor {
   public:
    EvaluatorVisitor(EagerBVModelEvaluator* ev, ValueCache& cache, bool from_model)
        : d_ev(ev), d_cache(cache), d_from_model(from_model)
    {
    }
    int visit(const Term* t, bool preorder);

   private:
    EagerBVModelEvaluator* d_ev;
    ValueCache& d_cache;
    std::vector<const Term*> d_args;
    bool d_from_model;
  };

  // None of the three is owned.
  EagerBVModelEvaluator(TermManager* tm, WordClausifierInterface* bb, EagerClauseSink* sink)
      : d_tm(tm), d_bb(bb), d_sink(sink)
  {
  }

  // The value of a bit-vector term as a numeral of its width (unassigned
  // bits read 0), or null. Without bits and with evaluate_nonterminals set,
  // a non-terminal is rebuilt from its parts.
  const Term* operator()(const Term* t, bool evaluate_nonterminals, bool from_model);
  // The value of a term without bits of its own, rebuilt bottom up with
  // simplifications on; the manager's setting is restored on every way out.
  // Null when no value results.
  const Term* evaluate_with_current_model(const Term* t, bool from_model);

 private:
  friend class EvaluatorVisitor;
  // The truth value of a bit: constants as they are, unassigned as false.
  bool bit_value(BvLit b, bool from_model) const;
  // The value of a Boolean leaf: its bit, else its engine variable, else
  // false.
  const Term* bool_value(const Term* t, bool from_model);

  TermManager* d_tm;
  WordClausifierInterface* d_bb;
  EagerClauseSink* d_sink;
  BvLits d_bits;
};

}  // namespace eager
}  // namespace bv
}  // namespace zolv
