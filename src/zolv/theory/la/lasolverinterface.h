// The theory solver for linear arithmetic: an adapter between the theory
// manager and the rational simplex. Atoms become simplex constraints
// through the term and constraint mappers; asserted literals are queued and
// pushed in one batch per check; conflicts, implications, split and unit
// lemmas, models and the answers theory combination needs are handed back.
// Integer atoms go to the integer layer (equality elimination and
// branch-and-bound lemmas) once one is told; with the layer switched off a
// satisfiable answer whose integer variables are not integral is refused.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "zolv/theory/la/constraintmapper.h"
#include "zolv/theory/la/laitpbackend.h"
#include "zolv/theory/la/lasolver.h"
#include "zolv/theory/la/lazsolver.h"
#include "zolv/theory/la/laproof.h"
#include "zolv/theory/la/termmapper.h"
#include "zolv/theory/theorymanager.h"
#include "zolv/theory/theoryeq.h"
#include "zolv/theory/theorysolver.h"
#include "zolv/utils/configuration.h"
#include "zolv/utils/hashmap.h"

namespace zolv {

namespace la {

// The proof of a one-literal lemma.
class LaUnitLemma : public LaProof {
 public:
  explicit LaUnitLemma(TheoryLit lit) : lit_(lit) {}
  TheoryLit lit_;
};

// The proof of a split lemma: a <= b and b <= a give a = b.
class LaEqSplitLemma : public LaProof {
 public:
  LaEqSplitLemma(const Term* e, const Term* le1, const Term* le2) : equality_(e), le1_(le1), le2_(le2) {}
  const Term* equality_;
  const Term* le1_;
  const Term* le2_;
};

}  // namespace la

class LaSolverInterface : public TheorySolver {
 public:
  // Split bit and deferred bit of split equalities; a split lemma's <=
  // atom keeps the pointer of its equality instead.
  typedef std::uintptr_t SplitInfo;
  enum : std::uintptr_t { SPLIT = 1, DEFERRED = 2 };

  struct Expl {
    std::vector<int> constraints;
    proof::Proof* proof = nullptr;
  };

  // A stack of equalities, each listed once.
  struct EqToSplitList {
    std::vector<const Term*> items;
    hsh::HashSet<const Term*> members;
    void push_back(const Term* e)
    {
      if (members.insert(e).second) items.push_back(e);
    }
    bool empty() const { return items.empty(); }
    bool contains(const Term* e) const { return members.find(e) != members.end(); }
    void remove(const Term* e);
    const Term* pop();
  };

  struct TeqHash {
    std::uint64_t operator()(const TheoryEq* q) const;
    bool operator()(const TheoryEq* a, const TheoryEq* b) const { return a->left == b->left && a->right == b->right; }
  };

  LaSolverInterface(Configuration::Theory::La* config, TermManager* tm);
  ~LaSolverInterface() override;

  const char* get_name() const override { return "la"; }
  void set_logger(Logger* logger) override;
  void set_termination_test(const TerminationTest* test) override;
  std::pair<bool, bool> tell_atom(const Term* atom) override;
  void retract_atom(const Term* atom) override;
  void new_decision_level() override;
  void cancel_until(int level) override;
  void push_backtrack_point() override;
  void pop_backtrack_point() override;
  bool pop_keeps_open_levels() const override { return !retracted_asserted_ && (!simplex_ || !simplex_->retract_pivoted_); }
  bool assume(TheoryLit lit) override;
  bool assume(TheoryEq* eq) override;
  bool check(bool approx) override;
  void get_conflict(std::vector<TheoryLit>& out) override;
  proof::Proof* get_conflict_proof() override;
  TheoryLit get_next_implied() override;
  bool get_explanation(TheoryLit lit, bool force, std::vector<TheoryLit>& out) override;
  proof::Proof* get_implied_proof(TheoryLit lit) override;
  bool has_lemmas() override;
  LemmaInfo get_lemma(std::vector<TheoryLit>& out) override;
  proof::Proof* get_lemma_proof(void* id) override;
  void retract_lemma(void* id) override;
  void build_model() override;
  const Term* get_model_value(const Term* term) override;
  void build_abstract_model() override;
  bool equal_in_model(const Term* a, const Term* b) override;
  ModelKey model_key(const Term* term, std::uint64_t* key) override;
  bool is_alien(const Term* term) override;
  void notify_interface_term(const Term* term) override;
  void retract_interface_term(const Term* term) override;
  bool is_interesting_interface_equality(const Term* a, const Term* b) override;
  bool may_be_interesting(const Term* term) override;
  void notify_eager_interface_equality(const Term* eq) override;
  Stats get_stats() const override;
  const Term* get_theory_interpolant(itp::TheoryClassifier* classifier, proof::Proof* proof) override;
  std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryClassifier* classifier,
                                                            proof::Proof* proof, itp::EqItpMap* map) override;
  ExternalProof* get_external_proof(ProofManager* manager, proof::Proof* proof) override;

  bool should_handle(const Term* atom) const;
  bool check_int(const la::LinearTerm& t) const;
  // An equation over integer variables alone whose coefficients' gcd does
  // not divide its constant: no integers meet it, so its disequality holds
  // everywhere and its split would only add strict sides (thin wedges
  // beside the other bounds, which branching walks a value at a time).
  bool int_equation_unsolvable(const la::LinearTerm& t) const;
  void retract_internal_constraints_upto(int id);
  void print_extra_stats(std::ostream& out) const;
  void push_euf_fragment();
  bool check_nonlinear_model();

  Configuration::Theory::La* config_;
  la::Solver* simplex_ = nullptr;
  la::LinearTermMapper mapper_;
  la::ConstraintMapper cmapper_;
  std::vector<int> level_sizes_;
  int level_size_ = 0;
  hsh::HashMap<const Term*, SplitInfo> split_info_;
  // Equalities split because an integral model met their disequality.
  hsh::HashSet<const Term*> strict_splits_;
  // The eager interface equalities kept whole.
  hsh::HashSet<const Term*> whole_ieqs_;
  // The equalities split for the integer layer in order, and where each
  // backtrack point began: their lemmas go with the point's pop.
  std::vector<const Term*> strict_trail_;
  std::vector<std::size_t> strict_marks_;
  bool has_int_ = false;
  bool last_check_sat_ = true;
  hsh::HashMap<int, Expl> expls_;
  int last_implied_ = 0;
  std::deque<int> pending_;
  // The decision level each pending constraint was given at.
  std::deque<int> pending_levels_;
  void push_pending(int c)
  {
    pending_.push_back(c);
    pending_levels_.push_back(static_cast<int>(level_sizes_.size()));
  }
  std::deque<int> delayed_;
  std::vector<std::pair<const Term*, int>> told_atoms_;
  EqToSplitList eqs_to_split_;
  unsigned long num_eq_split_ = 0;
  std::vector<TheoryLit> unit_lemmas_;
  hsh::HashMap<const TheoryEq*, std::uintptr_t, TeqHash, TeqHash> ieq_info_;
  hsh::HashMap<int, TheoryEq*> ieq_by_constraint_;
  TheoryEq* false_ieq_ = nullptr;
  bool has_compound_vars_ = false;
  int compound_vars_constraint_ = -1;
  std::vector<la::Equation> model_diseqs_;
  bool euf_fragment_ = true;
  std::deque<int> euf_queue_;
  int euf_levels_ = 0;
  int euf_exit_constraint_ = -1;
  // Since the last pop, a retraction took a constraint the simplex had
  // asserted, or left the fragment the open levels were given in.
  bool retracted_asserted_ = false;
  // The open backtrack points.
  int backtrack_points_ = 0;
  int delayed_levels_ = 0;
  // Delayed constraints a satisfiable complete check left pushed: the
  // model that check found is the one the combination and the model store
  // read, so it keeps satisfying them until the state next changes.
  int delayed_kept_ = 0;
  void release_kept_delayed();
  hsh::HashSet<TheoryLit> split_atoms_;
  hsh::HashSet<const Term*> iface_terms_;
  proof::Proof* last_proof_ = nullptr;
  bool proofs_ = false;
  // The equality solver runs beside: applications are interface terms.
  bool euf_combined_ = false;
  bool arr_combined_ = false;
  laz::Solver* laz_ = nullptr;
  std::vector<const Term*> bb_clause_;
  unsigned long num_rat_conflicts_ = 0, num_int_failures_ = 0, num_int_checks_ = 0;
  void create_laz_solver_if_needed();
  // The interpolator's maker (none: interpolation requests are refused)
  // and the interpolator, made on the first request.
  la::ItpBackendMaker itp_maker_ = nullptr;
  la::ItpBackend* itp_ = nullptr;

 private:
  la::ItpBackend* itp_backend();
  bool is_numeric(const Term* t) const;
  bool is_plain_side(const Term* t);
  // Whether an alien term is a leaf of the atom's sides; *nested: one sits
  // inside a sum or product.
  bool has_alien_leaf(const Term* atom, bool* nested);
  void append_explained(int k, std::vector<TheoryLit>& out, proof::Proof*& chain_base, bool& chained);
  void check_integrality();
};

// The manager's solver factory with linear arithmetic in slot 1 and the
// other slots left to the factory it wraps.
class LaSolverFactory : public TheoryManager::SolverFactory {
 public:
  explicit LaSolverFactory(const TheoryManager::SolverFactory* base, la::ItpBackendMaker itp = nullptr)
      : d_base(base), d_itp(itp)
  {
  }
  TheorySolver* make(int slot, Configuration::Theory* config, TermManager* manager, DpllSolver* dpll,
                     TheorySolver* euf) const override;

 private:
  const TheoryManager::SolverFactory* d_base;
  la::ItpBackendMaker d_itp;
};

}  // namespace zolv
