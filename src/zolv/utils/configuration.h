// The settings of one solver instance: a tree of sections created with
// their defaults, filled by the configuration setter and then only read.
// Each solver component is handed the section that concerns it; sections
// other than Debug and Printer point back to the record that encloses them.
//
// Sections cannot be copy-constructed: a copy outside its record would point
// back into another one. Assigning a section copies its back-references as
// they are; copy whole records with copy_to (or the record's own copy
// constructor and assignment, which use it) and DPLL sections with
// Dpll::copy_to.
#pragma once

#include <string>
#include <vector>

namespace zolv {

class Configuration {
 public:
  class Debug {
   public:
    Debug() = default;
    Debug(const Debug&) = delete;
    Debug& operator=(const Debug&) = default;
    ~Debug() = default;

    int api_call_trace = 0;
    std::string api_call_trace_filename;
    bool api_call_trace_dump_config = true;
    bool dump_theory_lemmas = false;
    // Logger sections to enable; empty means all of them.
    std::vector<std::string> log_sections{std::string()};
    bool solver_enabled = true;
  };

  class Preprocessor {
   public:
    explicit Preprocessor(Configuration* p) : parent(p) {}
    Preprocessor(const Preprocessor&) = delete;
    Preprocessor& operator=(const Preprocessor&) = default;

    bool toplevel_propagation = true;
    int toplevel_propagation_limit = 0;
    int simplification = 1;
    bool free_input_propagation = false;
    bool ite_minimization = false;
    int ite_minimization_call_limit = 150000;
    Configuration* parent;
  };

  // One DPLL engine: the main one and the inner engines of the bit-vector
  // and floating-point solvers.
  class Dpll {
   public:
    class Preprocessor {
     public:
      explicit Preprocessor(Dpll* p) : parent(p) {}
      Preprocessor(const Preprocessor&) = delete;
      Preprocessor& operator=(const Preprocessor&) = default;

      int mode = 0;
      int clause_size_limit = 20;
      int subsumption_size_limit = 1000;
      int elimination_grow_limit = 0;
      int elimination_phase = 1;
      bool elimination_recent_vars_only = false;
      bool try_reelimination = true;
      Dpll* parent;
    };

    explicit Dpll(Configuration* p) : preprocessor(this), parent(p) {}
    Dpll(const Dpll&) = delete;
    Dpll& operator=(const Dpll&) = default;

    // Copies every field, the preprocessor part included, into dst except
    // dst's own parent; dst's preprocessor then points back to dst.
    void copy_to(Dpll* dst) const;

    // The activity increments grow by these factors after each conflict.
    double var_inc_factor = 1 / 0.95;
    double clause_inc_factor = 1 / 0.999;
    double branching_random_frequency = 0.02;
    int restart_strategy = 0;
    int restart_initial = 200;
    double restart_geometric_factor = 1.5;
    // Agility: a running average of phase flips, decayed on every
    // assignment; with restart strategy 2 it doubles the Luby unit at or
    // above the upper mark and halves it (down to restart_initial) at or
    // below the lower one.
    double agility_decay = 0.9999;
    double agility_upper = 0.2;
    double agility_lower = 0.15;
    double reduce_db_factor = 1.6;
    bool learnt_minimization = true;
    // The engine's own clause simplification when the SAT-level
    // preprocessor is off.
    bool clause_simplification = true;
    bool store_tlemmas = false;
    int branching_initial_phase = 0;
    int branching_cache_phase = 2;
    bool branching_random_invalidate_phase_cache = false;
    bool branching_random_ignore_polarity = true;
    bool ghost_filtering = false;
    bool minimize_model = false;
    bool allsat_minimize_model = false;
    bool pop_btpoint_reset_var_order = true;
    bool glucose_var_activity = false;
    bool glucose_learnt_minimization = false;
    int interpolation_mode = 0;
    bool proof_simplification = false;
    Preprocessor preprocessor;
    Configuration* parent;
  };

  class Theory {
   public:
    class Euf {
     public:
      explicit Euf(Theory* p) : parent(p) {}
      Euf(const Euf&) = delete;
      Euf& operator=(const Euf&) = default;

      bool enabled = true;
      // Every told atom concerns the solver, not only its own atoms and
      // equalities.
      bool tell_all_atoms = false;
      int dyn_ack = 0;
      unsigned int dyn_ack_threshold = 1;
      unsigned int dyn_ack_limit = 1000;
      Theory* parent;
    };

    class La {
     public:
      explicit La(Theory* p) : parent(p) {}
      La(const La&) = delete;
      La& operator=(const La&) = default;

      bool enabled = true;
      unsigned int lazy_expl_threshold = 10;
      bool split_rat_eq = true;
      bool delay_alien = false;
      int pivoting_greedy_threshold = 0;
      // Kind of LA interpolation: 0, 1 or 2; other values act as 0.
      int interpolation_mode = 0;
      bool interpolation_laz_use_floor = true;
      bool pure_equality_filtering = false;
      bool detect_euf_fragment = false;
      bool deduction_enabled = true;
      bool laz_equality_elimination = true;
      bool laz_internal_branch_and_bound = true;
      int laz_internal_branch_and_bound_limit = 1;
      // Cuts are split on only inside a box (every variable bounded on both
      // sides): along an unbounded direction they drove branch and bound
      // outward without end.
      int laz_cuts_from_proofs_mode = 2;
      bool laz_enabled = true;
      Theory* parent;
    };

    class Arr {
     public:
      explicit Arr(Theory* p) : parent(p) {}
      Arr(const Arr&) = delete;
      Arr& operator=(const Arr&) = default;

      bool enabled = true;
      int mode = 0;
      bool lazy_lemmas = true;
      bool check_on_approx = false;
      bool auto_wr_lemma = true;
      bool enable_wr_lemmas = true;
      bool enable_row_lemmas = true;
      bool enable_ext_lemmas = true;
      int max_wr_lemmas = 0;
      int max_row_lemmas = 0;
      int max_ext_lemmas = 0;
      bool enable_ext_polarity = true;
      bool enable_ext_arg = true;
      bool enable_witness = false;
      bool enable_nonlinear = true;
      bool enable_nonlinear_strat = false;
      bool enable_foreign = false;
      bool permanent_lemma_inst = false;
      std::string debug_filename;
      bool debug_data = false;
      bool debug_lemmas = false;
      Theory* parent;
    };

    class Bv {
     public:
      // lazydpll is built with the configuration enclosing the theory.
      explicit Bv(Theory* p);
      Bv(const Bv&) = delete;
      Bv& operator=(const Bv&) = default;

      bool enabled = true;
      bool delay_propagated_eqs = true;
      bool eager = true;
      int bit_blast_mode = 0;
      int interpolation_mode = 0;
      bool proof_simplification = false;
      Dpll lazydpll;
      Theory* parent;
    };

    class Fp {
     public:
      explicit Fp(Theory* p);
      Fp(const Fp&) = delete;
      Fp& operator=(const Fp&) = default;

      bool enabled = true;
      int mode = 1;
      bool bv_combination_enabled = true;
      int acdcl_conflict_generalization = 2;
      int interpolation_mode = 0;
      int acdcl_single_propagation_limit = 0;
      int acdcl_single_generalization_limit = 0;
      bool acdcl_generalization_fair = true;
      // The bit-blasting of the FP solver.
      Bv bv;
      Theory* parent;
    };

    explicit Theory(Configuration* p) : parent(p), euf(this), la(this), arr(this), bv(this), fp(this)
    {
    }
    Theory(const Theory&) = delete;
    Theory& operator=(const Theory&) = default;

    int interface_eq_policy = 2;
    bool pairwise_interface_eq = true;
    bool eq_propagation = true;
    bool pure_literal_filtering = false;
    Configuration* parent;
    Euf euf;
    La la;
    Arr arr;
    Bv bv;
    Fp fp;
  };

  class Printer {
   public:
    Printer() = default;
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = default;

    int bv_number_format = 0;
    int fp_number_format = 1;
  };

  Configuration();
  // Both go through copy_to, so the copy's back-references point into it.
  Configuration(const Configuration& o);
  Configuration& operator=(const Configuration& o);
  ~Configuration() = default;

  // Copies every field into dst; afterwards every back-reference inside dst
  // refers to the enclosing record inside dst.
  void copy_to(Configuration* dst) const;

  unsigned int verbosity = 0;
  bool proof_generation = false;
  bool interpolation = false;
  bool model_generation = false;
  bool bool_model_generation = false;
  int unsat_core_generation = 0;
  bool shallow_incrementality = false;
  int random_seed = 91648253;
  Debug debug;
  Preprocessor preprocessor;
  Dpll dpll;
  Theory theory;
  Printer printer;

 private:
  void link_parents();
};

}  // namespace zolv
