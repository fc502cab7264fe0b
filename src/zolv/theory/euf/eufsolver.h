// The E-graph: congruence closure over curried term nodes with union by
// size, signature hashing, an undo stack with checkpoints, and explanations
// from a proof forest (Nieuwenhuis and Oliveras, "Fast congruence closure
// and extensions"). Conflicts are ordinary results; the reason stays in the
// conflict record until asked for.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "zolv/theory/euf/eqproof.h"
#include "zolv/theory/theorysolver.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/keys.h"
#include "zolv/utils/logger.h"

namespace zolv {

class Term;
class TermManager;

namespace euf {

class EqNode {
 public:
  enum NodeKind { TERM = 0, SYMB = 1, CONS = 2 };

  std::int32_t class_id;
  std::int32_t id;
  unsigned kind : 2;
  unsigned class_size : 29;
  EqNode* root;
  EqNode* next_in_class;
  EqNode* leader;
  EqNode* uses;
  unsigned mark : 1;
  unsigned use_count : 31;
  EqNode* head;
  EqNode* tail;
  EqNode* next_head_use;
  EqNode* next_tail_use;
  union {
    const Term* term;
    std::int64_t symbol_key;
  };
  EqNode* proof_parent;
  struct DiseqRecord* diseqs;

  std::string to_str() const;
};

std::ostream& operator<<(std::ostream& out, const EqNode* n);

// The empty argument list shared by all E-graphs.
EqNode* nil_node();

struct DiseqRecord {
  EqNode* other;
  const Term* atom;
  DiseqRecord* next;
};

// Chooses which of two class roots survives a merge.
class EqRootSelector {
 public:
  virtual ~EqRootSelector() = default;
  virtual void operator()(EqNode*& keep, EqNode*& absorb) = 0;
};

// Told of every pair of told terms that became equal by congruence.
class EqPropagator {
 public:
  virtual ~EqPropagator() = default;
  virtual bool propagate(const Term* a, const Term* b, unsigned long stamp) = 0;
};

class Solver {
 public:
  // Broken caller contracts (a missing node, a non-conflict given to
  // get_proof): the owner reports them, the process goes on.
  typedef TheorySolver::error error;

  enum UndoKind : unsigned char {
    UNDO_CHECKPOINT = 0,
    UNDO_SYMBOL = 1,
    UNDO_CONS = 2,
    UNDO_TELL = 3,
    UNDO_MERGE = 4,
    UNDO_EQ = 5,
    UNDO_NEQ = 6,
    UNDO_PROOF = 7
  };
  struct undo_cell {
    unsigned char kind;
    void* op1;
    void* op2;
    void* op3;
    void* op4;
  };

  class UndoStack {
   public:
    static constexpr int BLOCK = 1622;
    UndoStack();
    ~UndoStack();
    UndoStack(const UndoStack&) = delete;
    UndoStack& operator=(const UndoStack&) = delete;
    void push_back(const undo_cell& c);
    undo_cell& back() { return d_current->cells[d_used - 1]; }
    void pop_back();
    const undo_cell& at(std::uint64_t i) const;
    std::uint64_t size() const { return d_size; }
    bool empty() const { return d_size == 0; }
    // Blocks allocated so far, and the position of the current one (0 for
    // the first): the block structure is observable for tests.
    int num_blocks() const;
    int current_block_index() const;
    int used_in_current() const { return d_used; }

   private:
    struct Block {
      undo_cell cells[BLOCK];
      Block* next;
      Block* prev;
    };
    Block* d_first;
    Block* d_current;
    std::uint64_t d_size = 0;
    int d_used = 0;
  };

  struct pending_eq {
    EqNode* a;
    EqNode* b;
  };

  struct Conflict {
    EqNode* node_a = nullptr;
    EqNode* node_b = nullptr;
    const Term* atom = nullptr;
    bool numeric = false;
    const Term* numeral_a = nullptr;
    const Term* numeral_b = nullptr;
  };

  struct Stats {
    std::uint64_t nodes_created = 0, nodes_deleted = 0, eqs_asserted = 0, neqs_asserted = 0, merges = 0,
                  merges_undone = 0, atoms_retold = 0;
  };

  typedef std::pair<const Term*, const Term*> TermPair;

  explicit Solver(TermManager* manager);
  ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  void set_logger(Logger* l) { d_logger = l; }
  void set_eq_propagator(EqPropagator* p) { d_eq_propagator = p; }
  EqPropagator* get_eq_propagator() const { return d_eq_propagator; }
  void set_root_selector(EqRootSelector* s) { d_root_selector = s; }
  void set_deduction_level(int l) { d_deduction_level = l; }
  int get_deduction_level() const { return d_deduction_level; }
  void set_proofs_enabled(bool on) { d_proofs_enabled = on; }
  bool proofs_enabled() const { return d_proofs_enabled; }
  void set_collect_congruences(bool on) { d_collect_congruences = on; }

  // Nodes. tell_atom writes an UNDO_TELL record; nodes of subterms are made
  // without one, bottom up with an explicit stack.
  EqNode* tell_atom(const Term* atom);
  // Raises error when t has no node and create is false.
  EqNode* node_of_term(const Term* t, bool create);
  bool has_node(const Term* t) const;
  EqNode* get_true_node();
  EqNode* get_false_node();

  // Assertions: false when the E-graph is (or became) inconsistent.
  bool push_constraint(const Term* atom, bool value);
  bool push_constraint(const Term* a, const Term* b, bool value);
  bool assert_eq(EqNode* a, EqNode* b, const Term* atom);
  bool assert_neq(EqNode* a, EqNode* b, const Term* atom);
  bool check() const { return d_consistent; }

  bool unmergeable(EqNode* a, EqNode* b);
  bool unmergeable_terms(const Term* a, const Term* b);
  bool get_next_implied(const Term** atom, bool* negated, unsigned long* stamp);

  const Term* get_representative(const Term* t) const;
  void get_congruence_class(const Term* t, std::vector<const Term*>& out) const;
  void get_all_representatives(std::vector<const Term*>* out) const;
  bool collect_disequalities(const Term* a, const Term* b, std::vector<const Term*>& out);
  // t's class is held apart from some other class by a disequality.
  bool has_disequalities(const Term* t) const;
  bool is_up(const Term* atom) const;
  bool get_node_symbol_id(const Term* t, long& out) const;
  bool equivalent_symbol_nodes(const Term* a, const Term* b) const;

  // Undo stack and checkpoints.
  void push_checkpoint();
  void backtrack(unsigned long n);
  void backtrack_at(unsigned long size);
  void retract_atom(const Term* atom);
  void reset();
  void set_backtrack_keep_told(bool on) { d_keep_told = on; }
  bool get_backtrack_keep_told() const { return d_keep_told; }
  void set_backtrack_keep_told_checkpoint_limit(unsigned long limit);
  void backtrack_one(bool keep);
  void debug_dump();
  const UndoStack& get_undo_stack() const { return d_undo; }
  std::uint64_t get_checkpoint_level() const { return d_checkpoint_level; }

  // Explanations. Every returned proof carries one reference for the
  // caller (null when proofs are off).
  EqProof* get_conflict(std::vector<const Term*>& out, bool& negate_first);
  EqProof* get_implied_reason(const Term* atom, unsigned long stamp, bool negated, std::vector<const Term*>& out,
                              bool& negate_first);
  EqProof* get_implied_reason(const Term* atom, bool negated, std::vector<const Term*>& out, bool& negate_first);
  EqProof* get_congruence_reason(const Term* a, const Term* b, std::vector<const Term*>& out);
  // Raises error with the conflict set when the atoms reproduce no
  // conflict (the E-graph is left as before).
  EqProof* get_proof(const std::vector<const Term*>& atoms);
  EqProof* get_real_proof(EqConflict* c) { return get_proof(c->get_atoms()); }
  const Term* get_hyp(EqNode* a, EqNode* b) const;
  EqProof* get_hyp_proof(EqNode* a, EqNode* b) const;
  EqProof* make_hyp_proof(const Term* atom);
  bool neq_needs_negation(const Term* atom) const;

  const std::vector<TermPair>& get_used_congruences() const { return d_used_congruences; }
  bool get_top_level_congruence() const { return d_top_level_congruence; }
  const Conflict& get_conflict_record() const { return d_conflict; }
  const Stats& get_stats() const { return d_stats; }
  TermManager* get_manager() const { return d_mgr; }

 private:
  typedef std::pair<int, int> IntPair;
  typedef std::pair<EqNode*, EqNode*> NodePair;

  EqNode* new_node();
  void free_node(EqNode* n);
  EqNode* get_symbol_node(const Term* t, bool create);
  EqNode* make_node(const Term* t);
  EqNode* cons(EqNode* h, EqNode* t, const Term* term);
  std::int64_t symbol_key(const Term* t) const;
  TermPair ordered(const Term* a, const Term* b) const;
  bool is_numeral(const EqNode* n) const;
  bool is_leq(const Term* atom) const;
  void add_proof_edge(EqNode* x, EqNode* y);
  void propagate_eq(EqNode* x, EqNode* y);
  void try_deductions(EqNode* x, EqNode* y);
  void queue_class(EqNode* member, std::deque<std::pair<const Term*, std::uint64_t>>& q);
  void choose_roots(EqNode* x, EqNode* y, EqNode*& keep, EqNode*& absorb);
  void insert_use(EqNode* ring_root, EqNode* n, bool tail);
  void remove_diseq(EqNode* root, DiseqRecord* r);
  EqNode* nca(EqNode* a, EqNode* b);
  void retell();
  void clear_deductions();

  void start_explanation();
  EqProof* explain_by_trans(EqNode* a, EqNode* b, hsh::HashSet<const Term*>& atoms);
  EqProof* explain_by_congr(EqNode* a, EqNode* b, hsh::HashSet<const Term*>& atoms);
  EqProof* edge_step(EqNode* n, EqNode* p, hsh::HashSet<const Term*>& atoms);
  EqProof* explain(EqNode* a, EqNode* b) { return explain_by_trans(a, b, d_reason_atoms); }
  EqProof* conflict_proof(std::vector<const Term*>* out, bool& negate_first);
  EqProof* cache_ref(EqProof* p)
  {
    if (p) p->incr_ref();
    return p;
  }

  TermManager* d_mgr;
  Logger* d_logger = nullptr;
  EqPropagator* d_eq_propagator = nullptr;
  MemoryPool<sizeof(EqNode)> d_node_pool;
  MemoryPool<sizeof(DiseqRecord)> d_diseq_pool;
  std::int32_t d_last_node_id = 0;
  std::vector<pending_eq> d_pending;
  std::vector<EqNode*> d_term_nodes;
  hsh::HashMap<IntPair, EqNode*, PairHasher> d_signatures;
  hsh::HashMap<IntPair, EqNode*, PairHasher> d_cons_cells;
  hsh::HashMap<TermPair, EqProof*, PairHasher> d_hyp_proofs;
  hsh::HashMap<TermPair, const Term*, PairHasher> d_asserted_pairs;
  hsh::HashMap<std::int64_t, EqNode*> d_symbol_nodes;
  UndoStack d_undo;
  bool d_consistent = true;
  Conflict d_conflict;
  hsh::HashSet<const Term*> d_reason_atoms;
  int d_deduction_level = 2;
  std::deque<std::pair<const Term*, std::uint64_t>> d_implied_true, d_implied_false;
  EqNode* d_true_node = nullptr;
  EqNode* d_false_node = nullptr;
  hsh::HashMap<NodePair, EqProof*, PairHasher> d_explained;
  bool d_collect_congruences = false;
  bool d_top_level_congruence = false;
  std::vector<TermPair> d_used_congruences;
  bool d_proofs_enabled = false;
  bool d_retracting = false;
  EqRootSelector* d_root_selector = nullptr;
  std::uint64_t d_checkpoint_level = 0;
  bool d_keep_told = false;
  std::uint64_t d_keep_told_limit = 0;
  // An atom, null (dropped), or a level marker 2L + 1 that ends the run of
  // atoms of its level. Levels fall from front to back.
  std::vector<std::uintptr_t> d_told_to_replay;
  // Runs before this place were dropped by a lower limit already.
  std::size_t d_replay_dropped = 0;
  Stats d_stats;
};

}  // namespace euf
}  // namespace zolv
