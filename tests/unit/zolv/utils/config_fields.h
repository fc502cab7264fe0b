// Every field of a solver configuration record with its default and the
// option that sets it (empty for fields no option sets), written out here
// independently of the option table, and a printable view of each field.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "zolv/utils/configuration.h"

namespace zolv {
namespace testing_fields {

// Builds a table with one row per listed configuration field, pairing its path and option name
// with the expected default and a getter, so that a test can compare a Configuration with the
// table as plain text. The repr overloads turn the field types into that text, the macros in
// all_fields stamp out the rows, and snapshot runs the getters on one configuration. Expected
// defaults are strings in the exact form repr prints, so a change to an overload has to be matched
// in the rows. The table keeps no state between calls, as all_fields builds it anew.
inline std::string repr(bool b) { return b ? "true" : "false"; }
inline std::string repr(int v) { return std::to_string(v); }
// The u suffix keeps unsigned fields apart from int ones: an unsigned 10 prints as 10u, an int 10
// as 10. A field that changes between the two types therefore no longer matches its row.
inline std::string repr(unsigned int v) { return std::to_string(v) + "u"; }
// Seventeen significant digits are enough to tell any two different finite doubles apart, so
// comparing the texts is as strict as comparing the values. 0.2 comes out as 0.20000000000000001,
// while 1.5 is exact in binary and prints as 1.5.
inline std::string repr(double d)
{
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", d);
  return buf;
}
// Meant for std::string arguments. A bare string literal would pick the bool overload and print
// true, because pointer to bool is a standard conversion and outranks the user-defined one to
// std::string.
inline std::string repr(const std::string& s) { return "'" + s + "'"; }
// Elements follow each other without a separator, the quotes marking where each starts and ends: a
// and b give ['a''b'], and an empty vector gives [].
inline std::string repr(const std::vector<std::string>& v)
{
  std::string s = "[";
  for (const std::string& e : v) s += "'" + e + "'";
  return s + "]";
}

// One row of the table. def and the result of get are both repr text, so checking a default is the
// string comparison get(c) == def on a freshly built Configuration.
struct Field {
  std::string path;
  std::string option;
  std::string def;
  std::function<std::string(const Configuration&)> get;
};

// Rows come in the same order on every call. A field added to the configuration gets no row by
// itself; it needs a ZF line here, or a ZD line in ZDPLL if all three DPLL sections have it.
inline std::vector<Field> all_fields()
{
  std::vector<Field> rows;
// PATH is used twice, stringized as the row's path and as the member access in the getter, so the
// two cannot drift apart and a misspelled field fails to compile. The field's type picks the repr
// overload at compile time, which settles the form DEF must take.
#define ZF(PATH, OPTION, DEF) \
  rows.push_back({#PATH, OPTION, DEF, [](const Configuration& c) { return repr(c.PATH); }})
  ZF(verbosity, "verbosity", "0u");
  ZF(proof_generation, "proof_generation", "false");
  ZF(interpolation, "interpolation", "false");
  ZF(model_generation, "model_generation", "false");
  ZF(bool_model_generation, "bool_model_generation", "false");
  ZF(unsat_core_generation, "unsat_core_generation", "0");
  ZF(shallow_incrementality, "shallow_incrementality", "false");
  ZF(random_seed, "random_seed", "91648253");
  ZF(debug.api_call_trace, "debug.api_call_trace", "0");
  ZF(debug.api_call_trace_filename, "debug.api_call_trace_filename", "''");
  ZF(debug.api_call_trace_dump_config, "debug.api_call_trace_dump_config", "true");
  ZF(debug.dump_theory_lemmas, "debug.dump_theory_lemmas", "false");
  ZF(debug.log_sections, "debug.log_sections", "['']");
  ZF(debug.solver_enabled, "debug.solver_enabled", "true");
  ZF(preprocessor.toplevel_propagation, "preprocessor.toplevel_propagation", "true");
  ZF(preprocessor.toplevel_propagation_limit, "preprocessor.toplevel_propagation_limit", "0");
  ZF(preprocessor.simplification, "preprocessor.simplification", "1");
  ZF(preprocessor.free_input_propagation, "preprocessor.free_input_propagation", "false");
  ZF(preprocessor.ite_minimization, "preprocessor.ite_minimization", "false");
  ZF(preprocessor.ite_minimization_call_limit, "preprocessor.ite_minimization_call_limit", "150000");
  ZF(printer.bv_number_format, "printer.bv_number_format", "0");
  ZF(printer.fp_number_format, "printer.fp_number_format", "1");
  ZF(theory.interface_eq_policy, "theory.interface_eq_policy", "2");
  ZF(theory.pairwise_interface_eq, "theory.pairwise_interface_eq", "true");
  ZF(theory.eq_propagation, "theory.eq_propagation", "true");
  ZF(theory.pure_literal_filtering, "theory.pure_literal_filtering", "false");
  ZF(theory.euf.enabled, "theory.euf.enabled", "true");
  ZF(theory.euf.tell_all_atoms, "", "false");
  ZF(theory.euf.dyn_ack, "theory.euf.dyn_ack", "0");
  ZF(theory.euf.dyn_ack_threshold, "theory.euf.dyn_ack_threshold", "1u");
  ZF(theory.euf.dyn_ack_limit, "theory.euf.dyn_ack_limit", "1000u");
  ZF(theory.la.enabled, "theory.la.enabled", "true");
  ZF(theory.la.lazy_expl_threshold, "theory.la.lazy_expl_threshold", "10u");
  ZF(theory.la.split_rat_eq, "theory.la.split_rat_eq", "true");
  ZF(theory.la.delay_alien, "theory.la.delay_alien", "false");
  ZF(theory.la.pivoting_greedy_threshold, "theory.la.pivoting_greedy_threshold", "0");
  ZF(theory.la.interpolation_mode, "", "0");
  ZF(theory.la.interpolation_laz_use_floor, "theory.la.interpolation_laz_use_floor", "true");
  ZF(theory.la.pure_equality_filtering, "theory.la.pure_equality_filtering", "false");
  ZF(theory.la.detect_euf_fragment, "theory.la.detect_euf_fragment", "false");
  ZF(theory.la.deduction_enabled, "theory.la.deduction_enabled", "true");
  ZF(theory.la.laz_equality_elimination, "theory.la.laz_equality_elimination", "true");
  ZF(theory.la.laz_internal_branch_and_bound, "theory.la.laz_internal_branch_and_bound", "true");
  ZF(theory.la.laz_internal_branch_and_bound_limit, "theory.la.laz_internal_branch_and_bound_limit", "1");
  ZF(theory.la.laz_cuts_from_proofs_mode, "theory.la.laz_cuts_from_proofs_mode", "2");
  ZF(theory.la.laz_enabled, "theory.la.laz_enabled", "true");
  ZF(theory.arr.enabled, "theory.arr.enabled", "true");
  ZF(theory.arr.mode, "theory.arr.mode", "0");
  ZF(theory.arr.lazy_lemmas, "theory.arr.lazy_lemmas", "true");
  ZF(theory.arr.check_on_approx, "theory.arr.check_on_approx", "false");
  ZF(theory.arr.auto_wr_lemma, "theory.arr.auto_wr_lemma", "true");
  ZF(theory.arr.enable_wr_lemmas, "theory.arr.enable_wr_lemmas", "true");
  ZF(theory.arr.enable_row_lemmas, "theory.arr.enable_row_lemmas", "true");
  ZF(theory.arr.enable_ext_lemmas, "theory.arr.enable_ext_lemmas", "true");
  ZF(theory.arr.max_wr_lemmas, "theory.arr.max_wr_lemmas", "0");
  ZF(theory.arr.max_row_lemmas, "theory.arr.max_row_lemmas", "0");
  ZF(theory.arr.max_ext_lemmas, "theory.arr.max_ext_lemmas", "0");
  ZF(theory.arr.enable_ext_polarity, "theory.arr.enable_ext_polarity", "true");
  ZF(theory.arr.enable_ext_arg, "theory.arr.enable_ext_arg", "true");
  ZF(theory.arr.enable_witness, "theory.arr.enable_witness", "false");
  ZF(theory.arr.enable_nonlinear, "theory.arr.enable_nonlinear", "true");
  ZF(theory.arr.enable_nonlinear_strat, "theory.arr.enable_nonlinear_strat", "false");
  ZF(theory.arr.enable_foreign, "theory.arr.enable_foreign", "false");
  ZF(theory.arr.permanent_lemma_inst, "theory.arr.permanent_lemma_inst", "false");
  ZF(theory.arr.debug_filename, "theory.arr.debug_filename", "''");
  ZF(theory.arr.debug_data, "theory.arr.debug_data", "false");
  ZF(theory.arr.debug_lemmas, "theory.arr.debug_lemmas", "false");
  ZF(theory.bv.enabled, "theory.bv.enabled", "true");
  ZF(theory.bv.delay_propagated_eqs, "theory.bv.delay_propagated_eqs", "true");
  ZF(theory.bv.eager, "theory.bv.eager", "true");
  ZF(theory.bv.bit_blast_mode, "theory.bv.bit_blast_mode", "0");
  ZF(theory.bv.interpolation_mode, "theory.bv.interpolation_mode", "0");
  ZF(theory.bv.proof_simplification, "theory.bv.proof_simplification", "false");
  ZF(theory.fp.enabled, "theory.fp.enabled", "true");
  ZF(theory.fp.mode, "theory.fp.mode", "1");
  ZF(theory.fp.bv_combination_enabled, "theory.fp.bv_combination_enabled", "true");
  ZF(theory.fp.acdcl_conflict_generalization, "theory.fp.acdcl_conflict_generalization", "2");
  ZF(theory.fp.interpolation_mode, "theory.fp.interpolation_mode", "0");
  ZF(theory.fp.acdcl_single_propagation_limit, "theory.fp.acdcl_single_propagation_limit", "0");
  ZF(theory.fp.acdcl_single_generalization_limit, "theory.fp.acdcl_single_generalization_limit", "0");
  ZF(theory.fp.acdcl_generalization_fair, "theory.fp.acdcl_generalization_fair", "true");
  // The next six rows name the same fields as theory.bv, held separately under theory.fp.bv;
  // bit_blast_mode is the one whose default differs, 2 here against 0 there.
  ZF(theory.fp.bv.enabled, "", "true");
  ZF(theory.fp.bv.delay_propagated_eqs, "", "true");
  ZF(theory.fp.bv.eager, "", "true");
  ZF(theory.fp.bv.bit_blast_mode, "theory.fp.bit_blast_mode", "2");
  ZF(theory.fp.bv.interpolation_mode, "", "0");
  ZF(theory.fp.bv.proof_simplification, "", "false");

  // The three DPLL sections. FAM names the prefix of the options that set a
  // field of the inner sections, MAIN whether the main section's option
  // exists for the field.
#define ZD(SEC, OPT, FAM, FIELD, DEF)                                                    \
  rows.push_back({#SEC "." #FIELD, FAM ? std::string(OPT) + #FIELD : std::string(), DEF, \
                  [](const Configuration& c) { return repr(c.SEC.FIELD); }})
// Adds the same 32 rows for one section. The third argument of each ZD line decides on the option:
// true gives one to every section, !INNER only to a section passed INNER as false, and false to
// none. So store_tlemmas gets dpll.store_tlemmas in the main section and an empty option in the
// inner ones, while restart_strategy has an option in all three. Defaults such as repr(1 / 0.95)
// are computed in double and printed like the field, which saves writing out 17 digits.
#define ZDPLL(SEC, OPT, INNER, BRF, RS, BCP, GLUCOSE)                                    \
  ZD(SEC, OPT, false, var_inc_factor, repr(1 / 0.95));                                   \
  ZD(SEC, OPT, false, clause_inc_factor, repr(1 / 0.999));                               \
  ZD(SEC, OPT, true, branching_random_frequency, BRF);                                   \
  ZD(SEC, OPT, true, restart_strategy, RS);                                              \
  ZD(SEC, OPT, true, restart_initial, "200");                                            \
  ZD(SEC, OPT, true, restart_geometric_factor, "1.5");                                   \
  ZD(SEC, OPT, false, agility_decay, repr(0.9999));                                      \
  ZD(SEC, OPT, false, agility_upper, repr(0.2));                                         \
  ZD(SEC, OPT, false, agility_lower, repr(0.15));                                        \
  ZD(SEC, OPT, false, reduce_db_factor, repr(1.6));                                      \
  ZD(SEC, OPT, false, learnt_minimization, "true");                                      \
  ZD(SEC, OPT, false, clause_simplification, "true");                                    \
  ZD(SEC, OPT, !INNER, store_tlemmas, "false");                                          \
  ZD(SEC, OPT, true, branching_initial_phase, "0");                                      \
  ZD(SEC, OPT, true, branching_cache_phase, BCP);                                        \
  ZD(SEC, OPT, true, branching_random_invalidate_phase_cache, "false");                  \
  ZD(SEC, OPT, true, branching_random_ignore_polarity, "true");                          \
  ZD(SEC, OPT, true, ghost_filtering, "false");                                          \
  ZD(SEC, OPT, !INNER, minimize_model, "false");                                         \
  ZD(SEC, OPT, !INNER, allsat_minimize_model, "false");                                  \
  ZD(SEC, OPT, !INNER, pop_btpoint_reset_var_order, "true");                             \
  ZD(SEC, OPT, true, glucose_var_activity, GLUCOSE);                                     \
  ZD(SEC, OPT, true, glucose_learnt_minimization, GLUCOSE);                              \
  ZD(SEC, OPT, !INNER, interpolation_mode, "0");                                         \
  ZD(SEC, OPT, !INNER, proof_simplification, "false");                                   \
  ZD(SEC, OPT, !INNER, preprocessor.mode, "0");                                          \
  ZD(SEC, OPT, !INNER, preprocessor.clause_size_limit, "20");                            \
  ZD(SEC, OPT, !INNER, preprocessor.subsumption_size_limit, "1000");                     \
  ZD(SEC, OPT, !INNER, preprocessor.elimination_grow_limit, "0");                        \
  ZD(SEC, OPT, !INNER, preprocessor.elimination_phase, "1");                             \
  ZD(SEC, OPT, !INNER, preprocessor.elimination_recent_vars_only, "false");              \
  ZD(SEC, OPT, !INNER, preprocessor.try_reelimination, "true")
  ZDPLL(dpll, "dpll.", false, repr(0.02), "0", "2", "false");
  // The zero frequency is given as a plain 0, which is what %.17g prints for a double zero.
  ZDPLL(theory.bv.lazydpll, "theory.bv.lazydpll.", true, "0", "0", "2", "false");
  // Path and option prefix differ here: theory.fp.bv.lazydpll.restart_strategy is set by
  // theory.fp.dpll.restart_strategy, with 3 as its default. Of the three sections, this one alone
  // expects both glucose fields on.
  ZDPLL(theory.fp.bv.lazydpll, "theory.fp.dpll.", true, repr(0.01), "3", "1", "true");
#undef ZDPLL
#undef ZD
#undef ZF
  return rows;
}

// Field values by path.
inline std::vector<std::pair<std::string, std::string>> snapshot(const Configuration& c)
{
  // The values are copied out as text, so a snapshot stays as it was when the configuration
  // changes later. Entry i is the same field in every snapshot, which lets two be compared pair by
  // pair to see what an option changed.
  std::vector<std::pair<std::string, std::string>> s;
  for (const Field& f : all_fields()) s.emplace_back(f.path, f.get(c));
  return s;
}

}  // namespace testing_fields
}  // namespace zolv
