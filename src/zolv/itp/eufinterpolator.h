// Craig interpolants of congruence-closure conflicts. The E-graph's proof of
// a conflict becomes a congruence graph (paths of equality edges, congruence
// edges with their argument paths), every edge coloured A or B (congruences
// between A-local and B-local terms cut through a new middle term); the
// interpolant collects, for each B-coloured run an A run relies on, what A
// contributes, following the coloured-congruence-graph construction of
// Fuchs, Goel, Grundy, Krstic and Tinelli (2009). Proofs holding equalities
// that mix A and B terms are split around a shared term.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "zolv/theory/euf/eqproof.h"
#include "zolv/theory/euf/eufsolver.h"
#include "zolv/theory/itpclassifier.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/hashmap.h"

namespace zolv {

class Symbol;
class Term;
class TermManager;

namespace euf {

class Interpolator {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  // An unordered pair of terms: both orientations hash and compare alike.
  struct EufItpEdge {
    const Term* lhs;
    const Term* rhs;
    const Term* lo() const { return lhs < rhs ? lhs : rhs; }
    const Term* hi() const { return lhs < rhs ? rhs : lhs; }
  };
  struct EdgeHash {
    std::uint64_t operator()(const EufItpEdge& e) const
    {
      return reinterpret_cast<std::uintptr_t>(e.lo()) ^ reinterpret_cast<std::uintptr_t>(e.hi());
    }
    bool operator()(const EufItpEdge& a, const EufItpEdge& b) const { return a.lo() == b.lo() && a.hi() == b.hi(); }
  };
  // rhs of each edge is the lhs of the next; the path proves first lhs =
  // last rhs. Paths are shared by handle.
  typedef std::vector<EufItpEdge> Path;
  typedef std::vector<Path*> PathList;
  typedef hsh::HashMap<EufItpEdge, PathList, EdgeHash, EdgeHash> ParentMap;
  typedef hsh::HashMap<EufItpEdge, bool, EdgeHash, EdgeHash> ColorMap;

  // Paths made and dropped by the thousand (one per hypothesis of every
  // conflict) are recycled; a path of the pool is an empty vector that kept
  // its storage.
  class PathPool {
   public:
    PathPool() = default;
    PathPool(const PathPool&) = delete;
    PathPool& operator=(const PathPool&) = delete;
    ~PathPool()
    {
      for (Path* p : d_free) delete p;
    }
    Path* make()
    {
      if (d_free.empty()) return new Path;
      Path* p = d_free.back();
      d_free.pop_back();
      return p;
    }
    void drop(Path* p)
    {
      if (!p) return;
      if (d_free.size() >= 4096 || p->capacity() > 64) {
        delete p;
        return;
      }
      p->clear();
      d_free.push_back(p);
    }

   private:
    std::vector<Path*> d_free;
  };

  // The congruence graph of one conflict. It owns its main path and every
  // argument path; a path referenced twice is destroyed once (into pool
  // when one is given).
  struct EufItpGraph {
    Path* path = nullptr;
    ParentMap parents;
    ColorMap colors;  // true: B
    PathPool* pool = nullptr;
    EufItpGraph() = default;
    EufItpGraph(const EufItpGraph&) = delete;
    EufItpGraph& operator=(const EufItpGraph&) = delete;
    ~EufItpGraph() { clear(); }
    void clear();
  };

  typedef std::vector<std::pair<Path*, bool>> Factorization;
  typedef hsh::HashSet<Path*> PremiseSet;

  Interpolator(TermManager* mgr, Solver* owner);
  ~Interpolator();
  Interpolator(const Interpolator&) = delete;
  Interpolator& operator=(const Interpolator&) = delete;

  void set_classifier(itp::TheoryClassifier* c) { classifier = c; }

  // The interpolant of an EqNeq or EqNumericNeq conflict; a term of the
  // manager. Errors: the texts of the error tables.
  const Term* get_interpolant(itp::TheoryClassifier* c, EqProof* proof);
  // The conflict split at its AB-mixed equalities; each non-null proof
  // returned carries one reference for the caller.
  std::pair<EqProof*, EqProof*> split_mixed_proof(itp::TheoryClassifier* c, EqProof* proof,
                                                  itp::EqItpMap& map);

  // The graph and its colouring.
  void make_graph(const Term* t, EqProof* proof, EufItpGraph& graph);
  bool do_make_graph(const Term* t, EqProof* proof, EufItpGraph& graph, const hsh::HashSet<const Term*>* allowed_atoms);
  EqProof* recompute_proof(const Term* t, EqProof* proof, hsh::HashSet<const Term*>& hyps);
  void extract_constraints(EqProof* proof, hsh::HashSet<const Term*>& out);
  bool make_colored(EufItpGraph& in, EufItpGraph& out);
  // make_colored's result in g itself when no congruence needs a cut (the
  // common case): colours of the congruence edges by their terms; false,
  // g unchanged, otherwise.
  bool color_in_place(EufItpGraph& g);
  bool are_compatible(const Term* a, const Term* b);
  const Term* split_AB_mixed_path(const Path* p, Path*& first, Path*& second);
  const Term* make_term_nosimpl(const Symbol* s, const std::vector<const Term*>& args);

  // Interpolants on the coloured graph.
  const Term* get_A_interpolant(EufItpGraph& g);
  const Term* get_B_interpolant(EufItpGraph& g, Path* p);
  const Term* get_A_justification(EufItpGraph& g, Path* p);
  PremiseSet* get_B_premise_set(EufItpGraph& g, Path* p);
  Factorization* get_factorization(EufItpGraph& g, Path* p);
  const Term* path_to_term(const Path* p);
  Factorization* find_in_factorization_cache(Path* p);
  Factorization* store_in_factorization_cache(Path* p);
  void clear_factorization_cache();
  PremiseSet* find_in_premise_cache(Path* p);
  PremiseSet* store_in_premise_cache(Path* p);
  void clear_premise_cache();
  // Writes euf_a_imp_itp.NNN.smt and euf_b_and_itp.NNN.smt (both
  // unsatisfiable when itp is right); unopenable files are skipped.
  void debug_dump_interpolation_check(EqProof* proof, const Term* itp);

  // Diagnostics.
  void dump_edge(const EufItpEdge& e, std::ostream& out) const;
  void dump_path(const Path* p, std::ostream& out) const;
  void dump_graph(const EufItpGraph& g, std::ostream& out) const;
  std::string edge_to_str(const EufItpEdge& e) const;
  std::string path_to_str(const Path* p) const;
  std::string graph_to_str(const EufItpGraph& g) const;
  void dump_proof(EqProof* p);
  void do_dump_proof(EqProof* p, int depth);

  // Read by tests: the private solver holds no assertions between requests.
  std::uint64_t own_checkpoint_level() const { return own_solver->get_checkpoint_level(); }

 private:
  int status(const Term* t);
  int atom_status(const Term* t);
  // Every assertion of an operation in the private solver sits under this
  // checkpoint, removed on every exit (errors included), so the next
  // request never sees stale hypotheses.
  class Checkpoint {
   public:
    explicit Checkpoint(Solver* s) : d_solver(s) { s->push_checkpoint(); }
    ~Checkpoint() { d_solver->backtrack(1); }
    Checkpoint(const Checkpoint&) = delete;
    Checkpoint& operator=(const Checkpoint&) = delete;

   private:
    Solver* d_solver;
  };

  PathPool path_pool;
  // The graphs of get_interpolant (after the pool: they go first).
  EufItpGraph conflict_graph, cut_graph;
  struct GraphScratch {
    std::vector<const Term*> hyp_atoms, congruence_terms;
    std::vector<EqProof*> proof_stack;
    hsh::HashMap<EqProof*, Path*> paths;
    hsh::HashSet<Path*> used;
    hsh::HashSet<const Term*> pending, seen;
  } graph_scratch;
  hsh::HashMap<Path*, Factorization*> factorization_cache;
  hsh::HashMap<Path*, PremiseSet*> premise_cache;
  hsh::HashMap<Path*, const Term*> b_memo;
  std::vector<Factorization*> free_factorizations;
  std::vector<PremiseSet*> free_premise_sets;
  TermManager* mgr;
  Solver* owner_solver;
  itp::TheoryClassifier* classifier = nullptr;
  Solver* own_solver;
  hsh::HashMap<const Term*, const Term*> nosimpl_terms;
  std::vector<const Term*> explanation;
  hsh::HashSet<const Term*> constraints;
  int dump_count = 1;
};

}  // namespace euf
}  // namespace zolv

#include "zolv/theory/euf/eufitpbackend.h"

namespace zolv::euf {

// The maker the equality solver interface receives through
// EufSolverFactory.
ItpBackend* make_itp_backend(TermManager* manager, Solver* egraph);

}  // namespace zolv::euf
