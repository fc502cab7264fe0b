// A clause sink in front of the sink that feeds the DPLL engine: the inner
// sink makes the literals and clauses, and on the way every atom of every
// literal and every clause that comes back is recorded in the classifier's
// current group. A template over the inner sink, whose type lives above
// this package (read here: its engine `dpll` and its literal `buffer`).
#pragma once

#include "zolv/dpll/clause.h"
#include "zolv/dpll/dpllsolver.h"
#include "zolv/itp/classifier.h"
#include "zolv/terms/termmanager.h"

namespace zolv::itp {

template <class DpllSink>
class AtomClassifierSink {
 public:
  AtomClassifierSink(TermManager* m, AtomClassifier* c, DpllSink* s) : manager(m), classifier(c), dpll_sink(s) {}

  void begin_clause(bool b) { dpll_sink->begin_clause(b); }
  // Nothing is recorded for a label: it enters the group when the labelled
  // subformula is met as a literal.
  void create_label(const Term* t) { dpll_sink->create_label(t); }

  void add_literal(const Term* term, bool negated)
  {
    const Term* base = term;
    while (manager->get_tag(base->symbol) == SymbolTag::NOT) base = base->get_child(0);
    DpllSolver* engine = dpll_sink->dpll;
    const int known = engine->proxy_for_term(base);
    // A new variable is recorded before it exists, so that a missing group
    // fails before the engine changes; its symbols are counted once it has
    // its term.
    if (known == -1) classifier->add_atom(engine->num_vars(), -1);
    dpll_sink->add_literal(term, negated);
    const int v = dpll::var(dpll_sink->buffer.back());
    if (known == -1 || !classifier->has_atom(v, classifier->current_group)) classifier->add_atom(v, -1);
  }

  // The clause the inner sink returns (a kept clause, or a detached record
  // when it always returns one), recorded in the current group.
  dpll::Clause* end_clause()
  {
    dpll::Clause* c = dpll_sink->end_clause();
    if (c) classifier->add_clause(c, -1);
    return c;
  }

  TermManager* manager;
  AtomClassifier* classifier;
  DpllSink* dpll_sink;
};

}  // namespace zolv::itp
