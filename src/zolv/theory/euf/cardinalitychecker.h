// Keeps the E-graph classes of finite sorts (bit-vectors, rounding modes)
// within the number of values of their sort: at a full Boolean model it
// first tries to merge each class with the value another theory gives it,
// and when that contradicts EUF it asks the search for instantiation or
// pigeonhole clauses that force classes together.
#pragma once

#include <deque>
#include <vector>

#include "zolv/terms/datatype.h"
#include "zolv/terms/term.h"
#include "zolv/theory/euf/eufsolver.h"
#include "zolv/theory/slotsolvers.h"
#include "zolv/utils/exception.h"
#include "zolv/utils/hashmap.h"

namespace zolv {

class CardinalityChecker : public CardinalityCheckerBase {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  // Classes of equal sorts share one counter: simple sorts by hash,
  // compound ones component by component.
  struct OccMap_hash_eq {
    std::uint64_t operator()(const DataType* t) const { return t->hash(); }
    bool operator()(const DataType* a, const DataType* b) const;
  };
  typedef hsh::HashMap<const DataType*, std::uint64_t, OccMap_hash_eq, OccMap_hash_eq> Counters;

  explicit CardinalityChecker(euf::Solver* egraph);
  ~CardinalityChecker() override;
  CardinalityChecker(const CardinalityChecker&) = delete;
  CardinalityChecker& operator=(const CardinalityChecker&) = delete;

  void set_logger(Logger* l) override;
  // True when lemmas were queued: a violation the model could not absorb.
  bool check() override;
  bool has_lemmas() const override { return !d_pending.empty(); }
  // The oldest pending clause; permanent, no interface terms, no id.
  TheorySolver::LemmaInfo get_lemma(std::vector<TheoryLit>& out) override;
  // A new plain node with one reference; the caller releases it.
  proof::Proof* get_lemma_proof(void*) override;
  void retract_lemma(void*) override {}
  // Always raises error.
  const Term* get_theory_interpolant(itp::TheoryClassifier*, proof::Proof*) override;
  void begin_build_model() override;
  void end_build_model() override;
  void forget_model_fixes() override;

  // The first value a value solver gives t, else t.
  const Term* get_value(const Term* t);
  void create_numbers(const DataType* type, unsigned long n, std::vector<const Term*>& out);
  bool do_check_fix_euf_model(const std::vector<const Term*>& reps, Counters& counters);
  bool do_check_generate_lemmas(const std::vector<const Term*>& reps, Counters& counters);
  bool model_fixed() const { return d_model_fixed; }
  const std::vector<const Term*>& get_model_fixes() const { return d_model_fixes; }

 private:
  Logger& log(int level);
  const DataType* type_of(const Term* t) const { return t->get_symbol()->get_output_type(); }
  // Representatives of sort type, in E-graph order.
  void of_type(const std::vector<const Term*>& reps, const DataType* type, std::vector<const Term*>& out) const;

  TermManager* d_mgr;
  bool d_owns_logger = true;
  hsh::HashSet<const Term*> d_forced;
  const std::uint64_t d_instantiation_bound = 256;
  std::deque<std::vector<TheoryLit>> d_pending;
  bool d_model_fixed = false;
  bool d_fixes_pushed = false;
  std::vector<const Term*> d_model_fixes;
};

}  // namespace zolv
