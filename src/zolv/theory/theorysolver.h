// The interface every theory solver implements, with a default for each
// operation: a harmless answer (nothing to report) or an error saying that
// the solver lacks the capability, so a solver overrides only what it can do.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "zolv/utils/exception.h"
#include "zolv/utils/keys.h"
#include "zolv/utils/logger.h"
#include "zolv/utils/proof.h"
#include "zolv/utils/termination.h"

namespace zolv {

class Term;
class TermManager;
class PolarityChecker;
class TheoryEq;
class TheoryEqPropagator;
class ProofManager;
class ExternalProof;

namespace itp {
class GroupClassifier;
class TheoryClassifier;
class EqItpMap;
}  // namespace itp

class TheorySolver {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  // Floating-point operator terms (by tag) that the equality solver takes
  // as opaque terms shared with the floating-point solver.
  static bool is_fp_operator(int tag);

  // What get_lemma returns besides the clause.
  struct LemmaInfo {
    // 0x01 permanent (a problem clause, told to the preprocessor and the
    // ghost filter); 0x10 with 0x01: ghost filter only, kept as learnt;
    // 0x02 no interface-term collection for the new atoms, which become
    // manager-made variables; 0x04 dep valid: new variables get a decision
    // dependency on dep's variable; 0x08 interpolation groups from dep (or
    // the compatible ones); 0x20 new variables are problem variables under
    // model generation.
    enum : unsigned char {
      PERMANENT = 0x01,
      NO_INTERFACE_TERMS = 0x02,
      DEPENDENCY = 0x04,
      ITP_GROUPS = 0x08,
      LEARNT_GHOST = 0x10,
      PROBLEM_VARS = 0x20
    };
    void* id = nullptr;
    unsigned char flags = 0;
    const Term* dep = nullptr;
    // Bit k set: the variable the lemma's literal k creates is not
    // decided, only set by propagation, as long as another literal of the
    // lemma is a decision variable (within one search; a complete check
    // that finds the lemma unsatisfied makes it a decision again).
    std::uint32_t undecided = 0;
  };

  typedef std::vector<std::pair<std::string, std::string>> Stats;

  explicit TheorySolver(TermManager* manager);
  virtual ~TheorySolver();
  TheorySolver(const TheorySolver&) = delete;
  TheorySolver& operator=(const TheorySolver&) = delete;

  virtual const char* get_name() const;
  virtual bool is_euf_extension() const;
  // Deletes the solver's own logger; the new one stays its caller's.
  virtual void set_logger(Logger* logger);
  virtual void set_termination_test(const TerminationTest* test);
  virtual void set_eq_propagator(TheoryEqPropagator* propagator);
  virtual void set_polarity_checker(const PolarityChecker* checker);
  // (belongs to this theory, wants the atom's truth value).
  virtual std::pair<bool, bool> tell_atom(const Term* atom);
  virtual void retract_atom(const Term* atom);
  virtual void new_decision_level();
  virtual void cancel_until(int level);
  virtual void push_backtrack_point();
  // At level 0, drops what was assumed at level 0 inside the point. The
  // manager calls it above level 0 only when every solver told an atom
  // answered pop_keeps_open_levels and nothing was assumed at level 0
  // inside the point; the assumptions of the open levels must then stay.
  virtual void pop_backtrack_point();
  // After the retractions of a pop, above level 0: true when the solver
  // still holds exactly what it was assumed on the open levels (a solver
  // that cannot tell answers false, and the engine gives them again).
  virtual bool pop_keeps_open_levels() const;
  // False when the solver sees a conflict; ask get_conflict then.
  virtual bool assume(TheoryLit lit);
  // eq stays the caller's; keep eq->new_copy() to hold on to it.
  virtual bool assume(TheoryEq* eq);
  // False: a conflict (ask get_conflict). True: none found, but while
  // has_lemmas() holds after it the check is not done: the answer waits for
  // the lemmas to be added and the literals checked again.
  virtual bool check(bool approx);
  // A search of the main engine starts whose engine searches on after a
  // complete check the solver gave up on: from now on check(false) may
  // answer true with gave_up() set, for an assignment it could neither
  // refute nor satisfy within its budget. The budget must grow with each
  // such answer, so that every search ends.
  virtual void begin_search() {}
  virtual bool gave_up() const { return false; }
  // After gave_up(): literals of the solver's atoms that a model of its
  // own constraints makes true, as phases for the next search.
  virtual void get_give_up_phases(std::vector<TheoryLit>& out) { out.clear(); }
  // out is empty on entry and receives assumed-true literals that
  // contradict each other.
  virtual void get_conflict(std::vector<TheoryLit>& out);
  virtual proof::Proof* get_conflict_proof();
  virtual TheoryLit get_next_implied();
  // With now false the solver may decline (false) and be asked again with
  // now true when the reason is needed.
  virtual bool get_explanation(TheoryLit lit, bool now, std::vector<TheoryLit>& out);
  virtual proof::Proof* get_implied_proof(TheoryLit lit);
  virtual bool has_lemmas();
  virtual LemmaInfo get_lemma(std::vector<TheoryLit>& out);
  virtual proof::Proof* get_lemma_proof(void* id);
  virtual void retract_lemma(void* id);
  virtual void build_model();
  virtual const Term* get_model_value(const Term* term);
  virtual int get_model_value_hint(const Term* term);
  virtual void build_abstract_model();
  virtual bool equal_in_model(const Term* a, const Term* b);
  // How theory combination may bucket term by its model value, so that it
  // asks equal_in_model only within buckets: VALUE sets key, and
  // equal_in_model(term, u) can hold only for u of VALUE with the same key
  // or u of ANY; NONE, equal_in_model(term, u) is false for every other u;
  // ANY, only equal_in_model can tell.
  enum class ModelKey { NONE, VALUE, ANY };
  virtual ModelKey model_key(const Term* term, std::uint64_t* key);
  virtual bool is_alien(const Term* term);
  virtual void notify_interface_term(const Term* term);
  virtual void retract_interface_term(const Term* term);
  virtual bool is_interesting_interface_equality(const Term* a, const Term* b);
  // False only when is_interesting_interface_equality(term, u) and (u,
  // term) are false for every u that is no number.
  virtual bool may_be_interesting(const Term* term);
  // An equality the manager made of a pair of interface terms on its own,
  // no formula asking for it: just told as an atom.
  virtual void notify_eager_interface_equality(const Term* eq);
  virtual Stats get_stats() const;
  virtual void set_classifier(itp::GroupClassifier* classifier);
  virtual const Term* get_theory_interpolant(itp::TheoryClassifier* classifier, proof::Proof* proof);
  // True when every lemma is an instance of the theory's axioms with no
  // interpolant of the theory's own: the interpolators take such a lemma as
  // a valid clause, a leaf of the propositional system.
  virtual bool lemmas_are_axiom_instances() const { return false; }
  virtual std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryClassifier* classifier,
                                                                    proof::Proof* proof, itp::EqItpMap* map);
  virtual ExternalProof* get_external_proof(ProofManager* manager, proof::Proof* proof);

  // Selects section and level; writes "<section> - " first when the line
  // will print.
  Logger& log(int level, const char* section);

  TermManager* get_term_manager() const { return d_mgr; }
  Logger* get_logger() const { return d_logger; }
  const TerminationTest* get_termination_test() const { return d_termination; }
  const PolarityChecker* get_polarity_checker() const { return d_polarity; }
  itp::GroupClassifier* get_classifier() const { return d_classifier; }

 protected:
  TermManager* const d_mgr;
  Logger* d_logger;
  bool d_owns_logger = true;
  const TerminationTest* d_termination = nullptr;
  const PolarityChecker* d_polarity = nullptr;
  itp::GroupClassifier* d_classifier = nullptr;
};

}  // namespace zolv
