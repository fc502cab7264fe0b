// Simplification of the Boolean structure of formulas through an
// and-inverter graph: the formula goes into the graph, whose structural
// hashing and local rewriting do the work, and comes back as a term. Every
// maximal non-Boolean sub-term (atom) is one graph variable and comes back
// unchanged.
#pragma once

#include <string>
#include <vector>

#include "zolv/terms/aigmanager.h"
#include "zolv/terms/termmanager.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/hashmap.h"

namespace zolv {

class TermAigSimplifier {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  // With a null aig the simplifier makes and owns a graph manager; else it
  // works on the caller's, which must outlive the simplifier.
  TermAigSimplifier(TermManager* tm, AigManager* aig);
  ~TermAigSimplifier();
  TermAigSimplifier(const TermAigSimplifier&) = delete;
  TermAigSimplifier& operator=(const TermAigSimplifier&) = delete;

  const Term* operator()(const Term* formula) { return aig2term(term2aig(formula)); }
  unsigned long term2aig(const Term* formula);
  // The same over a cache the caller keeps across calls (so that shared
  // sub-terms of many formulas are translated once); the caller must not
  // keep it past the life of its terms.
  unsigned long term2aig(const Term* formula, hsh::HashMap<const Term*, unsigned long>& cache);
  // Raises error for a graph variable this simplifier did not assign.
  const Term* aig2term(unsigned long literal);
  // The graph variable of an atom; atoms are numbered from 1 in order of
  // first request and keep their number for the simplifier's life.
  unsigned long aig_var(const Term* atom);
  // Raises error for an index this simplifier did not assign.
  const Term* aig_term(int index) const;
  std::string aig2str(unsigned long literal) const;

  AigManager* get_aig_manager() const { return d_aig; }
  // aig2term without the term manager's rules and type checks: the graph
  // is simplified already and all its terms are Boolean, so the rules only
  // cost time (a large interpolant's terms).
  void set_plain_terms(bool yes) { d_plain_terms = yes; }

 private:
  TermManager* d_tm;
  hsh::HashMap<int, const Term*> d_var2atom;
  hsh::HashMap<const Term*, int> d_atom2var;
  AigManager* d_aig;
  int d_next_var;
  bool d_owns_aig;
  bool d_plain_terms = false;
  // aig2term's memo, by node id and sign (2 id + negated); the entries a
  // call set are listed and cleared when it ends, so no term outlives it.
  std::vector<const Term*> d_memo;
  std::vector<std::size_t> d_touched;
};

}  // namespace zolv
