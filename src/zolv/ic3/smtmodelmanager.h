// The term-level transition-system model: the graph model plus the state
// variables, next-state copies and inputs as terms, whether the system is
// purely Boolean, the theories it uses (feature bits), next- and
// current-state images of predicates, fresh variables with reserved names,
// and the engine inputs attached to a model (parameters, predicates, the
// k-zeno time variable and bounds).
#pragma once

#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "zolv/ic3/modelmanager.h"

namespace zolv::ic3 {

class SmtModelManager : public ModelManager {
 public:
  enum Feature : unsigned { BOOLEAN = 1, ARITH = 2, UF = 4, BV = 8, ARRAYS = 16, FUNCTIONAL = 32 };

  struct KLiveData {
    const Term* counter = nullptr;
    const Term* time_copy = nullptr;
    const Term* bound_var = nullptr;
    const Term* bound = nullptr;
    Expr live_var = 0;
    Expr time_hold = 0;
    bool initialized = false;
  };

  explicit SmtModelManager(TermManager* tm);
  ~SmtModelManager() override;

  // Throws ModelManager::error: "init contains Term-ITEs", "trans contains
  // Term-ITEs", "property contains Term-ITEs", or a variable error.
  void init_from_smt2(const TermMap& statevars, const Term* init, const Term* trans,
                      const std::vector<TermProperty>& props, const RelationScan* scan = nullptr) override;
  bool is_boolean() const override { return d_boolean; }
  // Whether t holds a floor or a modular congruence. Integer interpolants
  // may hold both, and only an environment's preprocessing gives them their
  // definitions: the engines' back ends take atoms as they stand, so a
  // floor there would be a free integer and a congruence an atom no theory
  // decides.
  bool has_preprocessed_terms(const Term* t) const { return has_tag(t, true); }
  bool has_congruences(const Term* t) const { return has_tag(t, false); }
  // A congruence atom a = b (mod m) as a - b = m * floor((a - b) / m), which
  // holds only floors; any other term as it is.
  const Term* congruence_as_floor(const Term* t);
  // The bounds floor(u) <= u and not (floor(u) + 1 <= u) of each floor in t
  // that is not in done (which gains it): a back end given them reads the
  // floor exactly. They are valid, so they may be asserted anywhere.
  void floor_bounds(const Term* t, std::unordered_set<const Term*>* done, std::vector<Expr>* out);
  bool is_statevar(Expr e) const override;
  Expr next(Expr e) const override;
  Expr cur(Expr e) const override;
  Expr init_relation() override { return d_init; }
  Expr trans_relation() override { return d_trans; }
  Expr new_state_var() override;
  virtual unsigned get_features() const { return d_features; }
  // Graph variables of this model are numbered by the term-to-graph
  // simplifier, so a fresh one is made through a fresh Boolean term
  // (".{at}" and a number), never by an index of its own.
  Expr fresh_graph_var() override;

  Expr expr(const Term* t) const { return d_simpl_mut().term2aig(t); }
  // Raises the simplifier's error for an id it did not make.
  const Term* term(Expr e) const { return d_simpl_mut().aig2term(e); }

  const Term* theory_newvar(const DataType* type, const std::string& name, bool make_next);
  const Term* theory_newvar(const Term* like, bool make_next, const std::string& suffix);
  const Term* theory_next(const Term* t) const;
  const Term* theory_cur(const Term* t) const;
  bool is_theory_statevar(const Term* t) const { return d_state_set.count(t) != 0; }
  bool is_theory_inputvar(const Term* t) const { return d_input_set.count(t) != 0; }
  bool is_theory_nextstatevar(const Term* t) const { return d_next_set.count(t) != 0; }
  bool is_state_predicate(const Term* t, bool inputs_allowed) const;
  bool is_input_predicate(const Term* t) const;
  bool check_ite(const Term* t) const;
  unsigned extract_features(const Term* t) const;
  // The model as an annotated script; "-" is standard output. False when
  // the file cannot be opened.
  bool dump_smt2(const std::string& file_name);

  // "time var should be a state variable" unless t is a theory state
  // variable.
  void set_kzeno_time_var(const Term* t);
  // "bad property index" unless the index names a liveness property with a
  // record; "property already initialized, can't set kzeno bound".
  void set_kzeno_bound(std::uint64_t index, const Term* bound);
  KLiveData get_klive_data(std::size_t index) const;
  // Adds the k-liveness counter of a liveness property (and, with use_kzeno,
  // the k-zeno time copies; with fixed_bound the bound never grows) to the
  // init and trans relations and fills its record. Throws "invalid klive
  // property index", "no kzeno bound for the property", "klive data already
  // initialized for property", "non-state var found in kzeno bound",
  // "Boolean var found in kzeno bound".
  void setup_klive(std::size_t index, bool use_kzeno, bool fixed_bound);

  // In-place transformations, each with a witness translator on the
  // model's chain (the last made runs first): a reset state before the
  // initial states; the property replaced by one Boolean state variable;
  // every next-state value a fresh input (once only). Term manager errors
  // pass out and leave the model partly transformed.
  void add_initial_reset();
  void make_simple_property(std::size_t index);
  void make_functional();
  // The reset variable of add_initial_reset; 0 before.
  Expr reset_expr() const { return d_reset; }

  std::vector<const Term*> theory_statevars;
  std::vector<const Term*> theory_nextstatevars;
  std::vector<const Term*> theory_inputs;
  std::vector<const Term*> params;
  std::vector<const Term*> predicates;
  const Term* kzeno_time_var = nullptr;

 protected:
  // Whether t holds a congruence, or (with floors) a floor.
  bool has_tag(const Term* t, bool floors) const;
  TermAigSimplifier& d_simpl_mut() const { return const_cast<TermAigSimplifier&>(d_simpl); }
  Expr image(Expr v, bool to_next) const;
  const Term* next_image(const Term* t) const;
  const Term* fresh_bool_statevar(const std::string& text);

  std::unordered_set<const Term*> d_state_set, d_input_set, d_next_set;
  TermMap d_term_next, d_term_cur;
  bool d_boolean = true;
  unsigned d_features = BOOLEAN;
  mutable std::map<std::pair<const Term*, bool>, bool> d_statepred_memo;
  std::uint64_t d_fresh = 1;
  Expr d_reset = 0;
  std::vector<KLiveData> d_klive;
};

}  // namespace zolv::ic3
