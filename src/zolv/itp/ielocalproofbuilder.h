// Rewrites a resolution proof so that resolutions on atoms mixed across the
// interpolation groups sit above all other resolutions, next to the theory
// lemmas they come from: the labelled interpolator can then take each such
// part as one unit. Mixedness depends only on the groups, so one rewritten
// proof serves every partition.
#pragma once

#include <iostream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "zolv/dpll/dpllproof.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/hashmap.h"

namespace zolv::itp {

class AtomClassifier;

class IeLocalProofBuilder {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };
  typedef zolv::proof::Proof Proof;
  typedef dpll::proof::BooleanResolutionChain Chain;
  typedef dpll::Lit Lit;

  explicit IeLocalProofBuilder(AtomClassifier* classifier);
  ~IeLocalProofBuilder();
  IeLocalProofBuilder(const IeLocalProofBuilder&) = delete;
  IeLocalProofBuilder& operator=(const IeLocalProofBuilder&) = delete;

  // The caller receives one reference on the result.
  Proof* make_ie_local(Chain* root);
  void reset();

  bool must_raise(Lit l);
  Proof* stitch(Proof* p1, Lit l, Proof* p2, Proof* orig);
  Proof* do_raise(Proof* p);
  Proof* make_binary(Proof* n);
  void set_raised(Proof* n, Proof* r);
  Proof* get_raised(Proof* n);
  bool has_lit(Proof* n, Lit l) { return contains(lits(n), l); }
  bool lit_set_contained(Proof* n, Proof* p1, Lit l, Proof* p2);
  void build_lit_set(Proof* n);
  // Diagnostic dump of the DAG; a node met again is written "#" and its
  // number. Iterative.
  void log_proof(Proof* n, int indent, std::ostream& out = std::cout);

 private:
  typedef std::vector<Lit> LitSet;  // sorted, no duplicates

  void write_lit(std::ostream& out, Lit l, bool lemma);
  static bool contains(const LitSet& s, Lit l);
  static void add_all(LitSet& dst, const LitSet& src);
  static void remove_pivot(LitSet& s, Lit l);
  LitSet& lits(Proof* n) { return lit_sets[n]; }
  bool has_lit_set(Proof* n) const { return lit_sets.find(n) != lit_sets.end(); }
  void set_clause_lits(Proof* n);
  void find_subproofs_to_rewrite(Chain* root, std::vector<Chain*>& out);
  void do_make_ie_local(Chain* p);
  Chain* new_res(Proof* first);
  void add_step(Chain* n, Lit l, Proof* p);
  // Memoised: a pivot pushed into a subproof shared by several paths is
  // resolved there once, so the raising works over a DAG, not a tree.
  Proof* res(Proof* q, Lit d, Proof* r);
  Proof* rebuild(Chain* x, const std::vector<Proof*>& premises);

  AtomClassifier* classifier;
  hsh::HashMap<Proof*, LitSet> lit_sets;
  hsh::HashMap<Proof*, Proof*> rewritten;
  hsh::HashMap<Proof*, Proof*> raised;
  hsh::HashMap<Proof*, Proof*> binary;
  // One reference each, released by reset.
  std::vector<Proof*> created;
  std::map<std::tuple<Proof*, Lit, Proof*>, Proof*> resolved;
  hsh::HashMap<int, bool> mixed_vars;
};

}  // namespace zolv::itp
