// Traces from SAT models, circuit inlining before CNF conversion, the
// assertion of BEs into solvers and file-name macros.
#include "core/bmc/bmcUtils.h"

#include <cstring>
#include <map>
#include <unordered_set>
#include <vector>

#include "core/enc/be/bmcConv.h"
#include "core/utils/TamrixEnv.h"
#include "core/compile/compile.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/BoolEncClient.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/be/BeEnc.h"
#include "core/enc/bool/BitValues.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/node/node.h"
#include "core/opt/opt.h"
#include "core/parser/parser.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/wff/ExprMgr.h"
#include "core/enc/compileBEval.h"

namespace {

TamrixEnv_ptr env_of(BeEnc_ptr enc) { return SymbTable_get_environment(BaseEnc_get_symb_table(BASE_ENC(enc))); }

// One step's values being collected: direct values and the bits of scalar
// variables.
struct StepValues {
  // Values of variables that are not bits of a scalar, in the order in which the model lists them.
  std::vector<std::pair<node_ptr, node_ptr>> direct;
  // The vectors belong to this struct: bits_of creates them and store destroys them, so every
  // StepValues that collected bits has to go through store.
  std::map<node_ptr, BitValues_ptr> bits;  // keyed by the scalar variable
};

// The bit values of the scalar variable at the step, made on first use.
BitValues_ptr bits_of(StepValues &sv, BoolEnc_ptr bool_enc, node_ptr scalar)
{
  // One vector per scalar and step, so that bits arriving in any order, with other literals
  // between them, end up in the same value.
  auto it = sv.bits.find(scalar);
  if (it == sv.bits.end()) it = sv.bits.emplace(scalar, BitValues_create(bool_enc, scalar)).first;
  return it->second;
}

// Stores the collected values into the step and releases the bit vectors.
void store(Trace_ptr trace, TraceIter step, BoolEnc_ptr bool_enc, StepValues &sv)
{
  for (const auto &d : sv.direct) (void)Trace_step_put_value(trace, step, d.first, d.second);
  for (auto &b : sv.bits) {
    // A scalar that the trace does not show gets no value, but its vector is still destroyed
    // below.
    if (Trace_symbol_in_language(trace, b.first))
      (void)Trace_step_put_value(trace, step, b.first, BoolEnc_get_value_from_var_bits(bool_enc, b.second));
    BitValues_destroy(b.second);
  }
  // The map now holds destroyed vectors. Clearing it keeps a second store of the same struct from
  // destroying them again.
  sv.direct.clear();
  sv.bits.clear();
}

// The default of a variable without a value: FALSE for a Boolean, the
// value of unassigned bits for a scalar.
node_ptr default_value(SymbTable_ptr st, BoolEnc_ptr bool_enc, ExprMgr_ptr exprs, node_ptr var,
                       std::map<node_ptr, BitValues_ptr> &unassigned)
{
  if (SymbTable_is_symbol_bool_var(st, var)) return ExprMgr_false(exprs);
  // No bit of these vectors is ever set, so one per variable serves all steps. The caller owns the
  // map and destroys the vectors once the last step is done.
  auto it = unassigned.find(var);
  if (it == unassigned.end()) it = unassigned.emplace(var, BitValues_create(bool_enc, var)).first;
  return BoolEnc_get_value_from_var_bits(bool_enc, it->second);
}

}  // namespace

Trace_ptr Bmc_create_trace_from_cnf_model(const BeEnc_ptr be_enc, const NodeList_ptr symbols, const char *desc,
                                          const TraceType type, const Slist_ptr cnf_model, int k)
{
  Trace_ptr trace = Trace_create(BaseEnc_get_symb_table(BASE_ENC(be_enc)), desc, type, symbols, false);
  return Bmc_fill_trace_from_cnf_model(be_enc, cnf_model, k, trace);
}

// Works in three passes: the trace is extended by k steps, the literals are sorted into one
// StepValues per step, and these are stored before the gaps get defaults. The trace should come
// with its first step only, since the steps appended here are taken as times 1 to k. k must be at
// least 0, because untimed literals go to step 0.
Trace_ptr Bmc_fill_trace_from_cnf_model(const BeEnc_ptr be_enc, const Slist_ptr cnf_model, int k, Trace_ptr trace)
{
  Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(be_enc));
  TamrixEnv_ptr env = env_of(be_enc);
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));

  std::vector<TraceIter> steps{Trace_first_iter(trace)};
  for (int t = 1; t <= k; ++t) steps.push_back(Trace_append_step(trace));
  // Runs parallel to steps: values[s] is what steps[s] will receive, for s from 0 to k.
  std::vector<StepValues> values(static_cast<size_t>(k) + 1);

  for (Siter it = Slist_first(cnf_model); !Siter_is_end(it); it = Siter_next(it)) {
    // The list carries the integer literals themselves, cast to pointers; no element may be
    // dereferenced.
    const int cnf = static_cast<int>(reinterpret_cast<intptr_t>(Siter_element(it)));
    const int literal = Be_CnfLiteral2BeLiteral(be, cnf);
    // Zero stands for a CNF literal with no BE literal behind it, so there is no variable to show.
    if (literal == 0) continue;
    const int index = Be_BeLiteral2BeIndex(be, literal);
    if (!BeEnc_is_var_index_valid(be_enc, index)) continue;
    // The index is split in two: the untimed part gives the name and the kind of variable, the
    // time gives the step.
    const int untimed = BeEnc_index_to_untimed_index(be_enc, index);
    const int time = BeEnc_index_to_time(be_enc, index);
    node_ptr name = BeEnc_index_to_name(be_enc, untimed);
    // The inputs at time t lead into the state at time t + 1.
    int s = time;
    // With k = 2, an input at time 0 goes to step 1 and one at time 1 to step 2. An input at time
    // 2 would need step 3 and is dropped by the next test, while a state variable at time 2 stays
    // in step 2.
    if (BeEnc_is_index_input_var(be_enc, untimed) && time >= 0) s = time + 1;
    if (s > k) continue;
    // A negative time belongs to no step of the path, so the value is shown at step 0. Without the
    // clamp the cast to size_t below would turn it into a huge index.
    if (s < 0) s = 0;
    node_ptr value = Be_BeLiteral_IsSignPositive(be, literal) ? ExprMgr_true(exprs) : ExprMgr_false(exprs);
    StepValues &sv = values[static_cast<size_t>(s)];
    // A single bit says nothing about the scalar's value yet. It is only recorded here, and store
    // turns the whole vector into a value.
    if (BoolEnc_is_var_bit(bool_enc, name)) {
      BitValues_set(bits_of(sv, bool_enc, BoolEnc_get_scalar_var_from_bit(bool_enc, name)),
                    BoolEnc_get_index_from_bit(bool_enc, name),
                    Be_BeLiteral_IsSignPositive(be, literal) ? BIT_VALUE_TRUE : BIT_VALUE_FALSE);
    }
    else {
      sv.direct.emplace_back(name, value);
    }
  }
  // Storing waits until the whole model is read, because the bits of one scalar may be spread all
  // over the list.
  for (size_t s = 0; s < values.size(); ++s) store(trace, steps[s], bool_enc, values[s]);
  bmc_trace_utils_complete_trace(trace, bool_enc);
  return trace;
}

// Gives a default to each variable that has no value at a step, so that the trace shows one even
// where the model left it open. Values already present are kept, which is why the model's values
// must be stored before this call.
void bmc_trace_utils_complete_trace(Trace_ptr trace, const BoolEnc_ptr bool_enc)
{
  SymbTable_ptr st = Trace_get_symb_table(trace);
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(SymbTable_get_environment(st), ENV_EXPR_MANAGER));
  std::map<node_ptr, BitValues_ptr> unassigned;
  for (TraceIter step = Trace_first_iter(trace); step != nullptr; step = TraceIter_get_next(step)) {
    TraceSymbolIterator it;
    node_ptr var;
    // The symbol iterator is used up by one pass and has to be set up again for every step.
    Trace_symbols_iter(&it, trace, TRACE_ITER_SI_VARS);
    while (Trace_symbols_iter_fetch(&it, &var)) {
      if (Trace_symbol_is_assigned(trace, step, var)) continue;
      // Inputs are shown at the step they lead into, and nothing leads into the first one, so they
      // stay without a value there.
      if (step == Trace_first_iter(trace) && trace_symbol_get_section(trace, var) == TRACE_SECTION_INPUT_VAR)
        continue;
      (void)Trace_step_put_value(trace, step, var, default_value(st, bool_enc, exprs, var, unassigned));
    }
  }
  for (auto &u : unassigned) BitValues_destroy(u.second);
}

// Fills a trace that the caller made. The solver must still hold the model of a satisfiable
// answer.
Trace_ptr Bmc_Utils_fill_cntexample(BeEnc_ptr be_enc, SatSolver_ptr solver, const int k, Trace_ptr trace)
{
  return Bmc_fill_trace_from_cnf_model(be_enc, SatSolver_get_model(solver), k, trace);
}

// The problem itself is ignored: the trace is built from the solver's model alone.
Trace_ptr Bmc_Utils_generate_cntexample(BeEnc_ptr be_enc, SatSolver_ptr solver, be_ptr, const int k,
                                        const char *trace_name, NodeList_ptr symbols)
{
  return Bmc_create_trace_from_cnf_model(be_enc, symbols, trace_name, TRACE_TYPE_CNTEXAMPLE,
                                         SatSolver_get_model(solver), k);
}

Trace_ptr Bmc_Utils_generate_and_print_cntexample(BeEnc_ptr be_enc, TraceMgr_ptr tm, SatSolver_ptr solver,
                                                  be_ptr be_prob, const int k, const char *trace_name,
                                                  NodeList_ptr symbols)
{
  Trace_ptr trace = Bmc_Utils_generate_cntexample(be_enc, solver, be_prob, k, trace_name, symbols);
  StreamMgr_print_output(STREAM_MGR(TamrixEnv_get_value(env_of(be_enc), ENV_STREAM_MANAGER)),
                         "-- as demonstrated by the following execution sequence\n");
  // The plugin call below is not handed the trace, so the trace has to be registered with the
  // manager first.
  TraceMgr_register_trace(tm, trace);
  (void)TraceMgr_execute_plugin(tm, nullptr, -1, -1);
  return trace;
}

// Extends a trace by one step from the model of a single transition: the inputs at time 0 and the
// state they lead to at time 1 share the new step. Unlike Bmc_fill_trace_from_cnf_model, it starts
// from defaults for all state and input variables of the trace and overwrites them with the
// model's values, so no completion pass is needed. Earlier steps are not touched.
void bmc_trace_utils_append_input_state(Trace_ptr trace, BeEnc_ptr be_enc, const Slist_ptr cnf_model)
{
  Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(be_enc));
  SymbTable_ptr st = Trace_get_symb_table(trace);
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(SymbTable_get_environment(st), ENV_EXPR_MANAGER));
  TraceIter step = Trace_append_step(trace);

  // Defaults first: FALSE, or bits all unassigned.
  std::map<node_ptr, node_ptr> direct;
  // Owned by this function; each vector is destroyed right after its value is stored.
  std::map<node_ptr, BitValues_ptr> scalars;
  TraceSymbolIterator it;
  node_ptr var;
  Trace_symbols_iter(&it, trace, TRACE_ITER_S_VARS | TRACE_ITER_I_VARS);
  while (Trace_symbols_iter_fetch(&it, &var)) {
    if (SymbTable_is_symbol_bool_var(st, var))
      direct[var] = ExprMgr_false(exprs);
    else
      scalars[var] = BitValues_create(bool_enc, var);
  }
  for (Siter lit = Slist_first(cnf_model); !Siter_is_end(lit); lit = Siter_next(lit)) {
    const int literal = Be_CnfLiteral2BeLiteral(be, static_cast<int>(reinterpret_cast<intptr_t>(Siter_element(lit))));
    if (literal == 0) continue;
    const int index = Be_BeLiteral2BeIndex(be, literal);
    if (!BeEnc_is_var_index_valid(be_enc, index)) continue;
    const int untimed = BeEnc_index_to_untimed_index(be_enc, index);
    const int time = BeEnc_index_to_time(be_enc, index);
    const bool input = BeEnc_is_index_input_var(be_enc, untimed);
    const bool state = BeEnc_is_index_state_var(be_enc, untimed);
    // The state at time 0 is the source of the transition, not part of the new step, and is
    // skipped like any other time.
    if (!((input && time == 0) || (state && time == 1))) continue;
    node_ptr name = BeEnc_index_to_name(be_enc, untimed);
    const bool positive = Be_BeLiteral_IsSignPositive(be, literal);
    if (BoolEnc_is_var_bit(bool_enc, name)) {
      auto found = scalars.find(BoolEnc_get_scalar_var_from_bit(bool_enc, name));
      // Only variables that the trace lists were entered above, so a scalar missing here is one
      // that the trace does not show.
      if (found != scalars.end())
        BitValues_set(found->second, BoolEnc_get_index_from_bit(bool_enc, name),
                      positive ? BIT_VALUE_TRUE : BIT_VALUE_FALSE);
    }
    else if (direct.count(name) != 0) {
      direct[name] = positive ? ExprMgr_true(exprs) : ExprMgr_false(exprs);
    }
  }
  for (const auto &d : direct) (void)Trace_step_put_value(trace, step, d.first, d.second);
  for (auto &s : scalars) {
    (void)Trace_step_put_value(trace, step, s.first, BoolEnc_get_value_from_var_bits(bool_enc, s.second));
    BitValues_destroy(s.second);
  }
}

be_ptr Bmc_Utils_apply_inlining(Be_Manager_ptr be_mgr, be_ptr f)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(Be_Manager_GetEnvironment(be_mgr), ENV_OPTS_HANDLER));
  if (!opt_rbc_inlining(opts)) return f;
  // Without the equivalences a model may leave inlined variables open, and
  // a trace would show defaults where the equivalences force values.
  return Be_apply_inlining(be_mgr, f, opt_counter_examples(opts));
}

// Keeps the equivalences whatever the counterexample option says, because formulas reach an
// incremental solver one by one. Suppose (x <-> y) & p comes first and x & !y later: if inlining
// had dropped the equivalence from the first, the solver would no longer see that the two
// contradict each other.
be_ptr Bmc_Utils_apply_inlining4inc(Be_Manager_ptr be_mgr, be_ptr f)
{
  OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(Be_Manager_GetEnvironment(be_mgr), ENV_OPTS_HANDLER));
  if (!opt_rbc_inlining(opts)) return f;
  return Be_apply_inlining(be_mgr, f, true);
}

// Asserts the problem for good, in the solver's permanent group. Adding the CNF only brings in its
// clauses; it is SatSolver_set_polarity that requires the formula to be true. The 1 given to the
// conversion and the 1 given there belong together: the CNF is built for the polarity in which it
// is then asserted.
void Bmc_Utils_add_be_into_non_inc_solver_positively(SatSolver_ptr solver, be_ptr prob, BeEnc_ptr be_enc)
{
  Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
  Be_Cnf_ptr cnf = Be_ConvertToCnf(be, Bmc_Utils_apply_inlining(be, prob), 1);
  SatSolverGroup group = SatSolver_get_permanent_group(solver);
  SatSolver_add(solver, cnf, group);
  SatSolver_set_polarity(solver, cnf, 1, group);
  // The CNF belongs to this function and is needed only until both solver calls are done.
  Be_Cnf_Delete(cnf);
}

// Same steps as the non-incremental version, but the caller chooses the group, and both the
// clauses and the polarity must go to that same group.
void Bmc_Utils_add_be_into_inc_solver_positively(SatIncSolver_ptr solver, SatSolverGroup group, be_ptr prob,
                                                 BeEnc_ptr be_enc)
{
  Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
  Be_Cnf_ptr cnf = Be_ConvertToCnf(be, Bmc_Utils_apply_inlining4inc(be, prob), 1);
  SatSolver_add(SAT_SOLVER(solver), cnf, group);
  SatSolver_set_polarity(SAT_SOLVER(solver), cnf, 1, group);
  Be_Cnf_Delete(cnf);
}

// Copies the name into the buffer, cut to buf_len - 1 characters, and then expands the table's
// macros in place. With buf_len 4, "abcdef" becomes "abc" before any expansion. The entries run in
// table order, each on the result of the one before, so their order can matter.
void Bmc_Utils_ExpandMacrosInFilename(const char *filename_to_be_expanded, const SubstString *table,
                                      size_t table_len, char *filename_expanded, size_t buf_len)
{
  // With no room even for the terminator, buf_len - 1 would wrap around to a huge size.
  if (buf_len == 0) return;
  std::strncpy(filename_expanded, filename_to_be_expanded, buf_len - 1);
  // strncpy writes no terminator when the name fills the space it is given.
  filename_expanded[buf_len - 1] = '\0';
  for (size_t i = 0; i < table_len; ++i) (void)apply_string_macro_expansion(&table[i], filename_expanded, buf_len);
}

// ---- Constraint strings --------------------------------------------------------

namespace {

// Whether the Boolean expression takes the next value of an input, which
// no machine has (the conversion would report it as an internal error).
bool has_next_input(SymbTable_ptr st, node_ptr bexpr)
{
  std::vector<node_ptr> todo{bexpr};
  std::unordered_set<node_ptr> seen;
  while (!todo.empty()) {
    node_ptr f = todo.back();
    todo.pop_back();
    // Children may be null, as the right one of a unary operator is, and shared subexpressions are
    // visited once, which keeps the walk linear in the number of distinct nodes.
    if (f == nullptr || !seen.insert(f).second) continue;
    switch (node_get_type(f)) {
      case NEXT:
        if (SymbTable_is_symbol_input_var(st, car(f))) return true;
        break;
      // These are leaves for the search. Their children are not Boolean operands, and a NUMBER
      // holds an integer in place of a node, so following it would read a bogus pointer.
      case DOT:
      case ATOM:
      case BIT:
      case ARRAY:
      case NUMBER:
      case TRUE:
      case FALSE: continue;
      default: break;
    }
    todo.push_back(car(f));
    todo.push_back(cdr(f));
  }
  return false;
}

// Takes a string through parsing, type checking, conversion to a Boolean expression and conversion
// to a BE. Whatever step fails, the caller sees the same final error and a null *expr. On success
// *expr is the expression as parsed, before it was made Boolean; expr may be null when that is not
// wanted.
be_ptr costraint_from_string(BeEnc_ptr be_enc, BddEnc_ptr bdd_enc, const char *str, bool accept_next,
                             node_ptr *expr)
{
  TamrixEnv_ptr env = env_of(be_enc);
  ErrorMgr_ptr errors = ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER));
  be_ptr result = nullptr;
  node_ptr parsed_expr = nullptr;
  // Errors raised inside make ok false, while the plain returns leave ok true and result null. The
  // test after the block therefore needs both.
  const bool ok = ErrorMgr_protect(errors, [&] {
    node_ptr parsed = nullptr;
    const int rc = accept_next ? Parser_ReadNextExprFromString(env, str, &parsed)
                               : Parser_ReadSimpExprFromString(env, str, &parsed);
    // The parser wraps the expression in a node whose type tells which of the two readers ran; the
    // expression is its left child. The null test has to come before the type is read.
    if (rc != 0 || parsed == nullptr || node_get_type(parsed) != (accept_next ? NEXTWFF : SIMPWFF)) return;
    node_ptr e = car(parsed);
    if (!TypeChecker_is_expression_wellformed(BaseEnc_get_type_checker(BASE_ENC(bdd_enc)), e, nullptr))
      ErrorMgr_error_type_system_violation(errors);
    node_ptr bexpr = Compile_detexpr2bexpr(bdd_enc, e);
    if (has_next_input(BaseEnc_get_symb_table(BASE_ENC(be_enc)), bexpr)) return;
    result = Bmc_Conv_Bexp2Be(be_enc, bexpr);
    parsed_expr = e;
  });
  if (!ok || result == nullptr) {
    // Set before the error is raised, since ErrorMgr_rpterr does not come back here.
    if (expr != nullptr) *expr = nullptr;
    ErrorMgr_rpterr(errors, "Conversion from expression to BE (aka RBC) failed.");
  }
  if (expr != nullptr) *expr = parsed_expr;
  return result;
}

}  // namespace

be_ptr Bmc_Utils_simple_costraint_from_string(BeEnc_ptr be_enc, BddEnc_ptr bdd_enc, const char *str,
                                              node_ptr *expr)
{
  return costraint_from_string(be_enc, bdd_enc, str, false, expr);
}

// Accepts next() in the string, but only over variables that are not inputs: next(x) is converted
// for a Boolean state variable x, and ends in the conversion error for an input x.
be_ptr Bmc_Utils_next_costraint_from_string(BeEnc_ptr be_enc, BddEnc_ptr bdd_enc, const char *str, node_ptr *expr)
{
  return costraint_from_string(be_enc, bdd_enc, str, true, expr);
}
