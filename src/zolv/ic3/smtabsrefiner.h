// The refiners of IC3 with implicit predicate abstraction: the predicates
// of the abstraction with the formula tying each to its abstract copy, the
// initial predicates (atoms of the property and the initial formula, user
// predicates), and the check of an abstract counterexample on the concrete
// system. SmtAbsRefiner refines by visible variables (the state variables
// an unsat core needs); SmtItpAbsRefiner by the atoms of sequence
// interpolants of the unrolled path (after Cimatti, Griggio, Mover and
// Tonetta, "IC3 modulo theories via implicit predicate abstraction",
// TACAS 2014).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zolv/env/environment.h"
#include "zolv/ic3/ic3core.h"
#include "zolv/ic3/optionsmanager.h"
#include "zolv/ic3/smtabstractor.h"
#include "zolv/ic3/smtmodelmanager.h"
#include "zolv/utils/configuration.h"
#include "zolv/utils/hashmap.h"

namespace zolv::ic3 {

// Collects the atoms of a term (Boolean subterms whose symbol is no
// connective), never looking inside an atom; iterative, each subterm once.
class PredExtractor {
 public:
  PredExtractor(SmtModelManager* model, hsh::HashSet<Expr>* out) : model(model), out(out) {}
  void operator()(const Term* root);

 private:
  SmtModelManager* model;
  hsh::HashSet<Expr>* out;
};

class SmtAbsRefiner {
 public:
  // Borrows both.
  SmtAbsRefiner(SmtAbstractor* abstractor, OptionsManager* options);
  virtual ~SmtAbsRefiner() = default;
  SmtAbsRefiner(const SmtAbsRefiner&) = delete;
  SmtAbsRefiner& operator=(const SmtAbsRefiner&) = delete;

  // Takes the model's current init and trans, and the property.
  virtual void initialize(Expr property);
  // Computed on the first call; later calls answer the list as it then is.
  virtual const std::vector<Expr>* get_initial_predicates();
  // True: spurious, the new predicates added; false: not refuted. Throws
  // Prover::error "refinement failure" (-5) when a refuted trace yields no
  // predicate.
  virtual bool refine(const std::vector<Cube>& trace);
  virtual bool get_counterexample_trace(std::vector<Cube>* out);
  virtual bool debug_check_concrete_bug(const std::vector<Cube>& trace);

  void set_init(Expr f);
  void set_trans(Expr f);
  void set_property(Expr f);
  // Effective before the first get_initial_predicates.
  void add_initial_predicates(const Cube& list) { extra_predicates.insert(extra_predicates.end(), list.begin(), list.end()); }
  void add_predicates(const Cube& list);
  void set_predicates(const Cube& list);
  const std::vector<Expr>& get_new_predicates() const { return new_predicates; }
  const std::vector<Expr>& get_all_predicates() const { return all_predicates; }
  void add_new_predicates();

  static std::uint64_t count_atoms(SmtModelManager* model, Expr f);

  Expr get_init() const { return init; }
  Expr get_trans() const { return trans; }
  Expr get_property() const { return property; }
  Expr get_eq() const { return eq; }

 protected:
  SmtModelManager* model() const { return d_smt; }
  Expr equiv(Expr a, Expr b);
  void advance_rng(std::size_t draws);

  SmtAbstractor* abstractor;
  OptionsManager* options;
  SmtModelManager* d_smt;
  std::uint64_t rng_state = 42;
  Expr init = 0, trans = 0, property = 0;
  Expr abs_init = 0, abs_trans = 0, abs_property = 0;
  Expr eq = 0;
  std::vector<Expr> all_predicates, new_predicates, extra_predicates;
  hsh::HashSet<Expr> predicate_set, atom_set;
  std::vector<Cube> cex_trace;
  bool initial_done = false;
};

class SmtItpAbsRefiner : public SmtAbsRefiner {
 public:
  SmtItpAbsRefiner(SmtAbstractor* abstractor, OptionsManager* options);
  ~SmtItpAbsRefiner() override;

  bool refine(const std::vector<Cube>& trace) override;

  // The pieces of a refinement, public for tests of single steps.
  void add_concrete_step(int i);
  void create_concrete_bmc_path(int m);
  void add_trace_elem(const std::vector<Cube>& trace, int i, int group, bool abstract);
  const Term* cube2term(const Cube& c, bool abstract, int step);
  void extract_new_predicates(int m, int group);
  void minimize_new_predicates(const std::vector<Cube>& trace);
  void create_abstract_bmc_path(int m);
  const Term* create_assumption_label(int k);
  void build_cex_trace(int n);
  Expr make_equal(const Term* x, const Term* v);

  Environment* get_environment() const { return env; }
  const std::vector<int>& get_groups() const { return groups; }
  // The groups whose interpolants the last extraction took, in order (a
  // test hook: the positions are the counts of leading groups).
  const std::vector<std::size_t>& get_interpolant_positions() const { return itp_positions; }
  // How many formulas the last refinement asserted per group.
  std::size_t num_asserted(int group) const;

 private:
  void assert_in(int group, const Term* f);

  Configuration itp_config;
  Environment* env = nullptr;
  std::vector<int> groups;
  std::vector<std::size_t> itp_positions;
  std::vector<std::pair<int, std::size_t>> asserted;
  const std::vector<Cube>* cur_trace = nullptr;
};

}  // namespace zolv::ic3
