// Arrays by lemmas on demand: the solver registers the array terms of the
// atoms, hands out the unconditional write and extensionality lemmas once
// per term, and at each complete check takes a candidate model of the
// non-array terms, propagates every read along writes, parent writes and
// the array equalities that hold, and refines with a lemma only where the
// candidate violates the array axioms.
#pragma once

#include <deque>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "zolv/theory/arr/arrmodelcomputer.h"
#include "zolv/theory/euf/eufsolver.h"
#include "zolv/theory/slotsolvers.h"
#include "zolv/utils/configuration.h"
#include "zolv/utils/hashmap.h"
#include "zolv/utils/logger.h"
#include "zolv/utils/termination.h"

namespace zolv {

class TermManager;

namespace arr {

class ArraySolverLOD {
 public:
  enum Type : std::int32_t { DOWN = 0, UP = 1, EQ = 2, INIT = 3, EUF_EQ = 4 };
  struct ToCheck {
    const Term* read = nullptr;
    const Term* current = nullptr;
    const Term* previous = nullptr;
    std::int32_t type = INIT;
    std::string to_str() const;
  };

  // euf is the equality solver in use; with "theory.euf.enabled" false the
  // solver makes one of its own with default settings.
  ArraySolverLOD(Configuration::Theory::Arr* config, TermManager* mgr, EufSolverBase* euf);
  ~ArraySolverLOD();
  ArraySolverLOD(const ArraySolverLOD&) = delete;
  ArraySolverLOD& operator=(const ArraySolverLOD&) = delete;

  void set_logger(Logger* l);
  void set_termination_test(const TerminationTest* t) { termination_test = t; }
  void set_model_computer(ModelComputer* c) { model_computer = c; }

  std::pair<bool, bool> tell_atom(const Term* atom);
  void retract_atom(const Term* atom);
  bool assume(TheoryLit lit);
  void new_decision_level();
  void cancel_until(int level);
  void push_backtrack_point();
  void pop_backtrack_point();
  bool check(bool approx);
  void get_conflict(std::vector<TheoryLit>& out);
  bool has_lemmas() const;
  TheorySolver::LemmaInfo get_lemma(std::vector<TheoryLit>& out);
  void retract_lemma(void*) {}
  void build_model();
  const Term* get_model_value(const Term* t);
  TheorySolver::Stats get_stats() const;

  // Read by tests.
  std::size_t num_pending_write_lemmas() const { return pending_write_lemmas.size(); }
  std::size_t num_pending_ext_lemmas() const { return pending_ext_lemmas.size(); }
  std::size_t num_refinement_lemmas_queued() const { return lemma_queue.size(); }
  unsigned long levels() const { return num_levels; }
  const std::vector<TheoryLit>& get_trail() const { return trail; }
  bool owns_own_euf() const { return owns_euf; }
  bool is_witness_read(const Term* r) const { return witness_reads.find(r) != witness_reads.end(); }

 private:
  bool is_array_eq(const Term* t) const;
  bool walk(const Term* atom);
  void unwalk(const Term* atom);
  bool do_tell_array_term(const Term* t, const Term* atom);
  void note_foreign_arrays(const Term* t, const Term* atom);
  void do_remove_array_term(const Term* t, const Term* atom);
  const Term* witness_of(const Term* eq);
  bool build_internal_model();
  const Term* compute_model_value(const Term* t);
  // Equal values, or one class of the equality solver: an array-valued
  // read's value is its class's term, the other array's its evaluated
  // parts, and the two never meet.
  bool same_in_model(const Term* a, const Term* b);
  const Term* index_value(const Term* i);
  const Term* non_read_member(const Term* t);
  void assign_term_levels(const std::vector<const Term*>& reads);
  // Runs the queue; false when it found lemmas (in pass_lemmas).
  bool check_queue();
  bool joined(const Term* t);
  bool lifts_reads(const Term* w);
  void calculate_reason(ToCheck t, std::vector<const Term*>& eqs, std::vector<const Term*>& idxs);
  void step_reason(const ToCheck& t, std::vector<const Term*>& eqs, std::vector<const Term*>& idxs);
  // Adds to lemma_lits "i = u" for each write index i (none when u is
  // null); true when one holds outright.
  bool push_index_literals(const std::vector<const Term*>& idxs, const Term* u);
  void read_over_read_lemma(const ToCheck& x, const ToCheck& t);
  void const_lemma(const ToCheck& t);
  // Constant arrays' defaults passed along writes and equalities at an
  // index nothing names; queues a lemma where two of different value meet.
  void check_defaults();
  std::vector<const Term*> generic_indices(const DataType* index);
  bool pass_defaults(const DataType* index, const Term* u);
  void default_reason(ToCheck t, std::vector<const Term*>& eqs, std::vector<const Term*>& idxs);
  void add_index_literal(const Term* i1, const Term* i2, const Term* g);
  Logger& log(int level);

  Configuration::Theory::Arr* config;
  TermManager* mgr;
  ModelComputer* model_computer = nullptr;
  Logger* logger;
  bool owns_logger = true;
  const TerminationTest* termination_test = nullptr;
  // Steps of the complete check's queue since the last poll of the test.
  std::uint32_t steps_since_poll = 0;
  // Every term of the atoms told: its references (atoms and registered
  // terms taking it), the atom that brought it first and whether it holds
  // array terms.
  struct Registration {
    std::uint64_t refs = 0;
    const Term* atom = nullptr;
    bool found = false;
  };
  hsh::HashMap<const Term*, Registration> registered;
  hsh::HashMap<const Term*, hsh::HashMap<const Term*, ToCheck>> reached;
  hsh::HashMap<const Term*, hsh::HashSet<const Term*>> write_parents;
  hsh::HashMap<const Term*, const Term*> witness_reads;
  hsh::HashMap<const Term*, hsh::HashSet<const Term*>> read_atoms;
  std::vector<const Term*> read_terms;
  hsh::HashMap<const Term*, const Term*> write_atoms;
  // Write lemmas not handed out yet, each with its write.
  std::vector<std::pair<const Term*, const Term*>> pending_write_lemmas;
  hsh::HashSet<const Term*> array_eqs;
  // Arrays that other symbols take as arguments (f(a), m[a]), by type, in
  // the order met; each pair of one type gets an extensionality lemma.
  hsh::HashSet<const Term*> foreign_arrays;
  hsh::HashMap<const DataType*, std::vector<const Term*>> foreign_by_type;
  // Their equality atoms: kept like the arrays, when the search drops the
  // atom it took from the lemma.
  hsh::HashSet<const Term*> foreign_pairs;
  hsh::HashMap<const Term*, const Term*> model_cache;
  // Per pass of the defaults: the record that reached each array first.
  hsh::HashMap<const Term*, ToCheck> defaults_reached;
  // Per check: for a class of the equality solver holding reads, the member
  // that is no read (null when there is none), by representative.
  hsh::HashMap<const Term*, const Term*> read_class_member;
  // Representatives whose value compute_model_value is working out.
  hsh::HashSet<const Term*> evaluating;
  hsh::HashSet<const Term*> lemma_index_atoms;
  hsh::HashSet<const Term*> known_atoms;
  hsh::HashMap<const Term*, std::uint64_t> const_refs;
  hsh::HashMap<const Term*, const Term*> const_roots;
  hsh::HashMap<const Term*, std::int32_t> term_levels;
  // Per check: classes holding more than one array, by representative;
  // writes a read of their base must be passed up to.
  hsh::HashMap<const Term*, bool> joined_classes;
  hsh::HashMap<const Term*, bool> lifting_writes;
  std::vector<std::pair<const Term*, const Term*>> pending_ext_lemmas;
  // Write and extensionality lemmas handed out inside backtrack points, and
  // how many there were when each open point was pushed.
  std::vector<std::pair<const Term*, const Term*>> given_write_lemmas;
  std::vector<std::pair<const Term*, const Term*>> given_ext_lemmas;
  std::vector<std::pair<std::size_t, std::size_t>> given_marks;
  std::vector<TheoryLit> trail;
  unsigned long num_levels = 0;
  std::deque<ToCheck> queue;
  Configuration own_config;
  EufSolverBase* euf;
  bool owns_euf = false;
  euf::Solver* egraph;
  std::vector<TheoryLit> lemma_lits;
  std::vector<const Term*> reason_terms;
  std::deque<std::vector<TheoryLit>> lemma_queue;
  // The lemmas of the pass so far, and those the last lazy check stopped at.
  std::vector<std::vector<TheoryLit>> pass_lemmas;
  std::vector<std::vector<TheoryLit>> last_lazy_lemmas;
  std::uint64_t next_lemma_id = 1;
  ModelBuilder* model_builder = nullptr;
  std::uint64_t num_write_lemmas = 0, num_ext_lemmas = 0, num_refinement_lemmas = 0, num_euf_conflicts = 0;
};

std::ostream& operator<<(std::ostream& out, const ArraySolverLOD::ToCheck& t);

}  // namespace arr
}  // namespace zolv
