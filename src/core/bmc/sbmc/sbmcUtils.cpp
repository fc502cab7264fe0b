// SBMC utilities. Names are built as growing strings, so no identifier or
// counter is too long for them.
#include "core/bmc/sbmc/sbmcUtils.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/enc/be/bmcConv.h"
#include "core/bmc/bmcUtils.h"
#include "core/utils/TamrixEnv.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/BoolEncClient.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/be/BeEnc.h"
#include "core/enc/bool/BitValues.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/be/BeFsm.h"
#include "core/fsm/sexp/BoolSexpFsm.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/prop/Prop.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/w2w.h"
#include "core/wff/wff.h"
#include "core/enc/compileBEval.h"
#include "core/compile/compileLayers.h"
#include "core/mc/mcCtl.h"

namespace {

ErrorMgr_ptr errmgr_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR)); }
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
MasterPrinter_ptr printer_of(TamrixEnv_ptr env)
{
  return MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER));
}
Logger_ptr logger_of(TamrixEnv_ptr env) { return LOGGER(TamrixEnv_get_value(env, ENV_LOGGER)); }
TamrixEnv_ptr env_of(BeEnc_ptr enc) { return SymbTable_get_environment(BaseEnc_get_symb_table(BASE_ENC(enc))); }

// Types treated as leaves by sbmc_find_formula_vars: a DOT, ARRAY or BIT node stands for one
// variable as a whole, so its operands are not searched for further names.
bool is_name(int type) { return type == DOT || type == ATOM || type == ARRAY || type == BIT; }

}  // namespace

// ---- Unique ids and fresh variables -------------------------------------------

// Stored shifted by 2, so that the id -1 is not the null pointer.
int sbmc_unique_id_of(TamrixEnv_ptr env, const char *key)
{
  // A key that was never stepped reads as id -1. Otherwise the pointer slot holds the id plus 2,
  // so a stored 2 reads back as 0 and a stored 1 as -1.
  if (!TamrixEnv_has_value(env, key)) return -1;
  const auto stored = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(TamrixEnv_get_value(env, key)));
  return static_cast<int>(stored) - 2;
}

// Each key has its own counter, which lives in the environment and outlasts any one call.
void sbmc_unique_id_step(TamrixEnv_ptr env, const char *key)
{
  // Adding 3 to the decoded id is one step plus the storage shift of 2. A missing key gives -1 + 3
  // = 2, which decodes to 0, so the first step yields id 0 and the next one id 1.
  const auto stored = static_cast<uintptr_t>(static_cast<uint32_t>(sbmc_unique_id_of(env, key) + 3));
  (void)TamrixEnv_set_or_replace_value(env, key, reinterpret_cast<void *>(stored));
}

int sbmc_get_unique_id(TamrixEnv_ptr env) { return sbmc_unique_id_of(env, SBMC_UNIQUE_ID); }
void sbmc_increment_unique_id(TamrixEnv_ptr env) { sbmc_unique_id_step(env, SBMC_UNIQUE_ID); }

// Declares a boolean state variable whose name starts with the current id of the key. The id is
// only read here, so two calls with the same name need a sbmc_unique_id_step between them, or a
// name that differs, to avoid the redefinition error.
node_ptr sbmc_add_numbered_state_variable(TamrixEnv_ptr env, const char *key, SymbLayer_ptr layer,
                                          const char *name)
{
  // With id 4 and name "#LTL_t7" the symbol is "4_#LTL_t7". Before any step the prefix is "-1".
  const std::string text = std::to_string(sbmc_unique_id_of(env, key)) + "_" + name;
  node_ptr var = NodeMgr_find_node(nodes_of(env), DOT, nullptr, sym_intern(env, text.c_str()));
  // This must be asked before the declaration below, while the layer can still tell whether the
  // name is free.
  if (!SymbLayer_can_declare_var(layer, var)) ErrorMgr_error_redefining(errmgr_of(env), var);
  SymbLayer_declare_state_var(layer, var, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
  return var;
}

node_ptr sbmc_add_new_state_variable(TamrixEnv_ptr env, SymbLayer_ptr layer, const char *name)
{
  return sbmc_add_numbered_state_variable(env, SBMC_UNIQUE_ID, layer, name);
}

// Returns n new variables in the order they were made. The caller owns the counter and must pass
// the same one on to later calls: under an unchanged id, it is the only part of the name that
// differs.
std::vector<node_ptr> sbmc_numbered_fresh_state_vars(TamrixEnv_ptr env, const char *key, SymbLayer_ptr layer,
                                                     unsigned n, unsigned *counter)
{
  std::vector<node_ptr> vars;
  vars.reserve(n);
  for (unsigned i = 0; i < n; ++i) {
    // Starting from a counter of 5 with n = 2, the names are "#LTL_t5" and "#LTL_t6", and the
    // counter is left at 7 for the next call.
    const std::string name = "#LTL_t" + std::to_string(*counter);
    *counter += 1;
    vars.push_back(sbmc_add_numbered_state_variable(env, key, layer, name.c_str()));
  }
  return vars;
}

node_ptr sbmc_1_fresh_state_var(TamrixEnv_ptr env, SymbLayer_ptr layer, unsigned *index)
{
  // Asking for exactly one variable makes index 0 valid.
  return sbmc_numbered_fresh_state_vars(env, SBMC_UNIQUE_ID, layer, 1, index)[0];
}

std::vector<node_ptr> sbmc_n_fresh_state_vars(TamrixEnv_ptr env, SymbLayer_ptr layer, unsigned n, unsigned *index)
{
  return sbmc_numbered_fresh_state_vars(env, SBMC_UNIQUE_ID, layer, n, index);
}

void sbmc_allocate_trans_vars(TamrixEnv_ptr env, sbmc_node_info *info, SymbLayer_ptr layer, NodeList_ptr pd0,
                              NodeList_ptr pdx, unsigned *counter)
{
  sbmc_give_trans_vars(env, SBMC_UNIQUE_ID, info, layer, pd0, pdx, counter);
}

// ---- The loop selector ------------------------------------------------------

const char *sbmc_loop_var_layer_name(void) { return SBMC_LOOPVAR_LAYER_NAME; }

// Creates a layer holding only the loop selector and commits it to the three encodings. The
// selector's name is kept in the environment through sbmc_loop_var_name_set, so that other code
// can find the variable without being handed it.
void sbmc_add_loop_variable(BddEnc_ptr bdd_enc, BeFsm_ptr fsm)
{
  BeEnc_ptr be_enc = BeFsm_get_be_encoding(fsm);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(be_enc));
  TamrixEnv_ptr env = SymbTable_get_environment(st);
  // Clears away a layer still in place from an earlier call, since the new one is created under
  // the same fixed name.
  if (TamrixEnv_get_flag(env, SBMC_LOOPVAR_LAYER_ADDED)) sbmc_remove_loop_variable(bdd_enc, fsm);
  SymbLayer_ptr layer = SymbTable_create_layer(st, SBMC_LOOPVAR_LAYER_NAME, SYMB_LAYER_POS_BOTTOM);
  // From here on the caller's guard removes the layer, whatever happens.
  TamrixEnv_set_flag(env, SBMC_LOOPVAR_LAYER_ADDED, true);
  // The step comes before the variable is made, so each call names its selector with a fresh id
  // instead of repeating the one used last time.
  sbmc_increment_unique_id(env);
  node_ptr l = sbmc_add_new_state_variable(env, layer, "#SBMC_LTL_l");
  sbmc_loop_var_name_set(env, l);
  // The boolean encoding comes first because the BE encoding is its client and builds on the
  // variables it knows.
  BaseEnc_commit_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(be_enc))), SBMC_LOOPVAR_LAYER_NAME);
  BaseEnc_commit_layer(BASE_ENC(be_enc), SBMC_LOOPVAR_LAYER_NAME);
  BaseEnc_commit_layer(BASE_ENC(bdd_enc), SBMC_LOOPVAR_LAYER_NAME);
}

// ---- The formula ---------------------------------------------------------------

bool sbmc_has_compassion(Prop_ptr prop)
{
  BoolSexpFsm_ptr fsm = Prop_get_bool_sexp_fsm(prop);
  // A property without an FSM of its own gives false, as does one whose FSM has a null compassion
  // list.
  return fsm != nullptr && SexpFsm_get_compassion(SEXP_FSM(fsm)) != nullptr;
}

// Builds the formula whose models are counterexamples: the negated property, restricted to fair
// paths. For a property p with justice constraints q and r the result is !p & G F q & G F r, in
// negation normal form.
node_ptr sbmc_make_boolean_formula(BddEnc_ptr bdd_enc, Prop_ptr ltlprop)
{
  TamrixEnv_ptr env = SymbTable_get_environment(BaseEnc_get_symb_table(BASE_ENC(bdd_enc)));
  NodeMgr_ptr nodes = nodes_of(env);
  node_ptr f = Wff_make_not(nodes, Compile_detexpr2bexpr(bdd_enc, Prop_get_expr_core(ltlprop)));
  BoolSexpFsm_ptr fsm = Prop_get_bool_sexp_fsm(ltlprop);
  // The FSM attached to the property takes precedence; the one in the environment is used only if
  // there is none. With neither, no fairness is added.
  if (fsm == nullptr) fsm = BOOL_SEXP_FSM(TamrixEnv_get_value(env, ENV_BOOL_FSM));
  if (fsm != nullptr) {
    node_ptr kept = Bmc_CheckFairnessListForPropositionalFormulae(env, SexpFsm_get_justice(SEXP_FSM(fsm)));
    // Every kept constraint must hold infinitely often, hence one G F conjunct for each. An empty
    // list leaves the formula as it was.
    for (node_ptr l = kept; l != nullptr; l = cdr(l))
      f = Wff_make_and(nodes, f, Wff_make_globally(nodes, Wff_make_eventually(nodes, car(l))));
    // Only the list cells are given back; the constraints themselves are now part of f. This is
    // done before the compassion check so that the error does not leave the list behind.
    free_list(nodes, kept);
    if (SexpFsm_get_compassion(SEXP_FSM(fsm)) != nullptr)
      ErrorMgr_internal_error(errmgr_of(env), "%s:%d: Compassion not handled", __FILE__, __LINE__);
  }
  return Wff2Nnf(env, f);
}

// Collects each variable of the formula once, walking it with an explicit stack so that deep
// formulas do not use up the call stack. The caller must destroy the returned list, which is empty
// for a null formula. As names are prepended, the last one found comes first: p U (q & p) gives q,
// p.
NodeList_ptr sbmc_find_formula_vars(TamrixEnv_ptr env, node_ptr ltlspec)
{
  if (opt_verbose_level_ge(opts_of(env), 5))
    Logger_nlog(logger_of(env), printer_of(env), "Finding vars occurring in %N\n", ltlspec);
  NodeList_ptr result = NodeList_create();
  // Holds the nodes that are completely dealt with, by address. A subformula shared by several
  // parents is therefore expanded once.
  std::unordered_set<node_ptr> visited;
  std::vector<node_ptr> work;
  if (ltlspec != nullptr) work.push_back(ltlspec);
  while (!work.empty()) {
    node_ptr n = work.back();
    // The same node can be stacked twice before it is handled. For p & p both operands are pushed;
    // the first p popped is recorded and the second is dropped here.
    if (visited.count(n) != 0) {
      work.pop_back();
      continue;
    }
    const int type = node_get_type(n);
    if (is_name(type)) {
      visited.insert(n);
      work.pop_back();
      NodeList_prepend(result, n);
      continue;
    }
    switch (type) {
      case TRUE:
      case FALSE:
        // Constants hold no variables but must still be marked, or their parent would push them
        // again and never finish.
        visited.insert(n);
        work.pop_back();
        continue;
      case IMPLIES:
      case IFF:
      case OR:
      case XOR:
      case XNOR:
      case AND:
      case S:
      case U:
      case T:
      case V: {
        node_ptr l = car(n), r = cdr(n);
        // An operator stays on the stack until its operands are visited. It is thus seen at least
        // twice unless they were already done: first to push what is missing, then to be marked
        // and popped.
        const bool lv = visited.count(l) != 0, rv = visited.count(r) != 0;
        if (lv && rv) {
          visited.insert(n);
          work.pop_back();
        } else {
          // The right operand below the left one: the left is taken first.
          if (!rv) work.push_back(r);
          if (!lv) work.push_back(l);
        }
        continue;
      }
      case NOT:
      case X:
      case G:
      case F:
      case Y:
      case Z:
      case H:
      case O: {
        node_ptr c = car(n);
        if (visited.count(c) != 0) {
          visited.insert(n);
          work.pop_back();
        } else {
          work.push_back(c);
        }
        continue;
      }
      default: {
        FILE *err = StreamMgr_get_error_stream(STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)));
        print_node(printer_of(env), err, n);
        std::fputs("\n", err);
        // The partial list is given up before the error is raised, as no caller will receive it.
        NodeList_destroy(result);
        ErrorMgr_internal_error(errmgr_of(env), "%s:%d: Something not implemented", __FILE__, __LINE__);
      }
    }
  }
  return result;
}

void sbmc_find_relevant_vars(state_vars_struct_ptr svs, BeFsm_ptr be_fsm, node_ptr bltlspec)
{
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(BeFsm_get_be_encoding(be_fsm)));
  NodeList_ptr vars = sbmc_find_formula_vars(SymbTable_get_environment(st), bltlspec);
  // Ties the list to this scope, so it is destroyed on normal return and also if the sorting below
  // leaves by an exception.
  struct Release {
    NodeList_ptr l;
    ~Release() { NodeList_destroy(l); }
  } release{vars};
  sbmc_sort_relevant_vars(svs, st, vars);
}

// Splits the variables into the state and input lists of svs, then builds the list of system
// variables from those two and the transition variables. The list passed in is only read and stays
// with the caller.
void sbmc_sort_relevant_vars(state_vars_struct_ptr svs, SymbTable_ptr st, NodeList_ptr vars)
{
  TamrixEnv_ptr env = SymbTable_get_environment(st);
  // An empty list is reused; a filled one is destroyed and replaced, so results of an earlier call
  // do not mix with the new ones. Pointers to the old lists that a caller kept are then no longer
  // valid.
  auto renew = [](NodeList_ptr l) {
    if (NodeList_is_empty(l)) return l;
    NodeList_destroy(l);
    return NodeList_create();
  };
  sbmc_state_vars_set_formula_state_vars(svs, renew(sbmc_state_vars_get_formula_state_vars(svs)));
  sbmc_state_vars_set_formula_input_vars(svs, renew(sbmc_state_vars_get_formula_input_vars(svs)));
  sbmc_state_vars_set_simple_path_system_vars(svs, renew(sbmc_state_vars_get_simple_path_system_vars(svs)));
  // Fetched only after the renewal above, since the lists held before it may have been destroyed.
  NodeList_ptr states = sbmc_state_vars_get_formula_state_vars(svs);
  NodeList_ptr inputs = sbmc_state_vars_get_formula_input_vars(svs);
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(vars, it);
    // Frozen variables pass all three tests without being stored: they keep one value along a
    // path, so they cannot tell two states apart.
    if (SymbTable_is_symbol_state_var(st, v)) NodeList_append(states, v);
    else if (SymbTable_is_symbol_input_var(st, v)) NodeList_append(inputs, v);
    else if (!SymbTable_is_symbol_frozen_var(st, v))
      ErrorMgr_internal_error(errmgr_of(env), "%s:%d: Unknown variable type (nor state nor input nor frozen)",
                              __FILE__, __LINE__);
  }
  NodeList_ptr system = sbmc_state_vars_get_simple_path_system_vars(svs);
  // The order is transition, state, then input variables, and a variable already present is not
  // added again. With t in the first list, a and b in the second and i in the third, the result is
  // t, a, b, i. The membership test scans the list, so the cost grows with the square of its
  // length.
  for (NodeList_ptr from : {sbmc_state_vars_get_trans_state_vars(svs), states, inputs})
    for (ListIter_ptr it = NodeList_get_first_iter(from); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      node_ptr v = NodeList_get_elem_at(from, it);
      if (!NodeList_belongs_to(system, v)) NodeList_append(system, v);
    }
}

// Removes the named layer from the symbol table, and does nothing if there is no such layer.
void sbmc_drop_layer(SymbTable_ptr st, const char *name)
{
  // The class must exist before membership in it can be asked. The name is taken out of the class
  // first, so the class does not go on listing a layer that is gone.
  if (SymbTable_layer_class_exists(st, ARTIFACTS_LAYERS_CLASS) &&
      SymbTable_is_layer_in_class(st, name, ARTIFACTS_LAYERS_CLASS))
    SymbTable_layer_remove_from_class(st, name, ARTIFACTS_LAYERS_CLASS);
  SymbLayer_ptr layer = SymbTable_get_layer(st, name);
  if (layer != nullptr) SymbTable_remove_layer(st, layer);
}

void sbmc_print_verdict(TamrixEnv_ptr env, Prop_ptr prop, int k, const char *verdict)
{
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  FILE *out = StreamMgr_get_output_stream(streams);
  std::fprintf(out, "-- terminating with bound %d.\n", k);
  std::fprintf(out, "-- ");
  print_spec(out, prop, get_prop_print_method(opts_of(env)));
  std::fprintf(out, "  %s\n", verdict);
  // Flushing here makes the verdict visible at once, even if a long run follows.
  StreamMgr_flush_streams(streams);
}

// The format is handed to fprintf with k as its sole argument, so it must contain exactly one
// conversion for an int and no line end, which is added below.
void sbmc_print_bound_line(TamrixEnv_ptr env, Prop_ptr prop, const char *format, int k)
{
  FILE *out = StreamMgr_get_output_stream(STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)));
  std::fprintf(out, format, k);
  if (opt_verbose_level_gt(opts_of(env), 2)) {
    Logger_log(logger_of(env), " for ");
    print_spec(Logger_get_stream(logger_of(env)), prop, get_prop_print_method(opts_of(env)));
  }
  std::fprintf(out, "\n");
  std::fflush(out);
}

// ---- Counterexamples -------------------------------------------------------------

namespace {

// Values gathered for one trace step. Plain booleans are kept in direct, while bits are grouped
// under the scalar variable they encode, because its value can be decoded only when the whole
// model has been read.
struct StepValues {
  std::vector<std::pair<node_ptr, node_ptr>> direct;
  std::map<node_ptr, BitValues_ptr> bits;
};

}  // namespace

// Turns the solver's model into values of the trace. It first sorts the model's literals by step,
// as they come in no useful order, then writes them step by step, completes and freezes the trace,
// and reports the loop. The trace is expected to have just its first step; k more are appended,
// and the same trace is returned.
Trace_ptr Sbmc_Utils_fill_cntexample(BeEnc_ptr be_enc, sbmc_MetaSolver *solver, node_ptr l_var, const int k,
                                     Trace_ptr trace)
{
  Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(be_enc));
  TamrixEnv_ptr env = env_of(be_enc);
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
  std::vector<TraceIter> steps{Trace_first_iter(trace)};
  for (int t = 1; t <= k; ++t) steps.push_back(Trace_append_step(trace));
  // One entry per state 0 to k, matching the iterators in steps index by index.
  std::vector<StepValues> values(static_cast<size_t>(k) + 1);
  int loop = -1;

  Slist_ptr model = sbmc_MS_get_model(solver);
  for (Siter it = Slist_first(model); !Siter_is_end(it); it = Siter_next(it)) {
    const int cnf = static_cast<int>(reinterpret_cast<intptr_t>(Siter_element(it)));
    if (cnf == 0) continue;
    // A model literal is followed from CNF to BE literal, to BE index, and then to an untimed
    // variable and a time. Those with no counterpart in this chain, such as variables added by the
    // CNF conversion, are skipped.
    const int literal = Be_CnfLiteral2BeLiteral(be, cnf);
    if (literal == 0) continue;
    const int index = Be_BeLiteral2BeIndex(be, literal);
    if (!BeEnc_is_var_index_valid(be_enc, index)) continue;
    const int untimed = BeEnc_index_to_untimed_index(be_enc, index);
    int i = BeEnc_index_to_time(be_enc, index);
    const bool frozen = BeEnc_is_index_frozen_var(be_enc, untimed);
    // Time 2 is state 0 and time k + 2 is state k, so other times have no step in the trace.
    // Frozen variables have no time of their own and are exempt.
    if (!frozen && !(2 <= i && i <= k + 2)) continue;
    // The inputs of a step come from the time before it.
    if (BeEnc_is_index_input_var(be_enc, untimed)) {
      // With k = 3, an input at time 2 goes to step 1, the step it leads into. An input at time 5
      // would belong to step 4, which does not exist, and is dropped.
      i += 1;
      if (static_cast<unsigned>(k) < static_cast<unsigned>(i - 2)) continue;
    }
    node_ptr name = BeEnc_index_to_name(be_enc, untimed);
    const bool positive = Be_BeLiteral_IsSignPositive(be, literal);
    // The selector is not a variable of the model, so it is kept out of the trace. Where it is
    // true marks the loop: true at time 4 gives loop state 2. If it is true nowhere, loop stays
    // -1.
    if (name == l_var) {
      if (positive) loop = i - 2;
      continue;
    }
    // Frozen variables are stored once, in step 0. For the rest, the range check above has made i
    // at least 2, so the subtraction cannot go below zero.
    const size_t s = frozen || i < 0 ? 0 : static_cast<size_t>(i - 2);
    StepValues &sv = values[s];
    if (BoolEnc_is_var_bit(bool_enc, name)) {
      node_ptr scalar = BoolEnc_get_scalar_var_from_bit(bool_enc, name);
      auto found = sv.bits.find(scalar);
      // The first bit seen of a scalar in this step creates its BitValues; later bits fill in the
      // same one.
      if (found == sv.bits.end()) found = sv.bits.emplace(scalar, BitValues_create(bool_enc, scalar)).first;
      BitValues_set(found->second, BoolEnc_get_index_from_bit(bool_enc, name),
                    positive ? BIT_VALUE_TRUE : BIT_VALUE_FALSE);
    } else {
      sv.direct.emplace_back(name, positive ? ExprMgr_true(exprs) : ExprMgr_false(exprs));
    }
  }
  for (size_t s = 0; s < values.size(); ++s) {
    for (const auto &d : values[s].direct) (void)Trace_step_put_value(trace, steps[s], d.first, d.second);
    for (auto &b : values[s].bits) {
      // Scalars outside the trace's language get no value, but their BitValues must be destroyed
      // all the same, as this function created them.
      if (Trace_symbol_in_language(trace, b.first))
        (void)Trace_step_put_value(trace, steps[s], b.first, BoolEnc_get_value_from_var_bits(bool_enc, b.second));
      BitValues_destroy(b.second);
    }
  }
  // Completion runs once all model values are in, and before the freeze that ends the building of
  // the trace.
  bmc_trace_utils_complete_trace(trace, bool_enc);
  Trace_freeze(trace);
  StreamMgr_ptr streams = STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER));
  if (loop < 0) {
    StreamMgr_print_output(streams, "   the execution has no loop\n");
  } else {
    StreamMgr_print_output(streams, "   the loop starts at state %d (that is redundantly printed also as state %d)\n",
                           loop, k + 1);
    Trace_step_force_loopback(trace, Trace_ith_iter(trace, static_cast<unsigned>(loop)));
  }
  return trace;
}

// Creates the counterexample trace over the given symbols and fills it from the model, so the
// solver must still hold the model of the bound k.
Trace_ptr Sbmc_Utils_generate_cntexample(BeEnc_ptr be_enc, sbmc_MetaSolver *solver, node_ptr l_var, const int k,
                                         const char *trace_name, NodeList_ptr symbols)
{
  Trace_ptr trace =
      Trace_create(BaseEnc_get_symb_table(BASE_ENC(be_enc)), trace_name, TRACE_TYPE_CNTEXAMPLE, symbols, false);
  return Sbmc_Utils_fill_cntexample(be_enc, solver, l_var, k, trace);
}

Trace_ptr Sbmc_Utils_generate_and_print_cntexample(BeEnc_ptr be_enc, TraceMgr_ptr tm, sbmc_MetaSolver *solver,
                                                   node_ptr l_var, const int k, const char *trace_name,
                                                   NodeList_ptr symbols)
{
  Trace_ptr trace = Sbmc_Utils_generate_cntexample(be_enc, solver, l_var, k, trace_name, symbols);
  // The heading goes out before the plugin runs, so that it stands above whatever the plugin
  // prints.
  StreamMgr_print_output(STREAM_MGR(TamrixEnv_get_value(env_of(be_enc), ENV_STREAM_MANAGER)),
                         "-- as demonstrated by the following execution sequence\n");
  // Registering comes before the plugin is run through the manager. The trace returned below is
  // the registered one, not a copy.
  TraceMgr_register_trace(tm, trace);
  (void)TraceMgr_execute_plugin(tm, nullptr, -1, -1);
  return trace;
}

// ---- Diagnostics ------------------------------------------------------------------

std::string sbmc_real_k_string(const unsigned k_real)
{
  if (k_real == static_cast<unsigned>(sbmc_L_state())) return "L";
  if (k_real == static_cast<unsigned>(sbmc_E_state())) return "E";
  return std::to_string(k_real - 2);
}

// The stream argument is ignored; the line goes to the logger, and only at verbosity 2 or more.
// The same holds for the two functions that follow.
void sbmc_print_Fvarmap(TamrixEnv_ptr env, FILE *, node_ptr var, node_ptr formula)
{
  if (!opt_verbose_level_ge(opts_of(env), 2)) return;
  Logger_nlog(logger_of(env), printer_of(env), "<<F %N>> = %N;\n", formula, var);
}

void sbmc_print_Gvarmap(TamrixEnv_ptr env, FILE *, node_ptr var, node_ptr formula)
{
  if (!opt_verbose_level_ge(opts_of(env), 2)) return;
  Logger_nlog(logger_of(env), printer_of(env), "<<G %N>> = %N;\n", formula, var);
}

void sbmc_print_varmap(TamrixEnv_ptr env, FILE *, node_ptr node, sbmc_node_info *info)
{
  if (!opt_verbose_level_ge(opts_of(env), 2)) return;
  std::vector<node_ptr> *vars = sbmc_node_info_get_trans_vars(info);
  if (vars == nullptr) return;
  // The bound is inclusive: a past depth of 2 prints three lines, for depths 0, 1 and 2, so the
  // vector must hold one entry more than the past depth.
  for (unsigned d = 0; d <= static_cast<unsigned>(sbmc_node_info_get_past_depth(info)); ++d)
    Logger_nlog(logger_of(env), printer_of(env), "[[%N]]^%u = %N;\n", node, d, (*vars)[d]);
}

void sbmc_print_node(TamrixEnv_ptr env, FILE *out, const char *prefix, node_ptr node, const char *postfix)
{
  // Prefix and postfix are optional, and null prints nothing.
  if (prefix != nullptr) std::fputs(prefix, out);
  print_node(printer_of(env), out, node);
  if (postfix != nullptr) std::fputs(postfix, out);
}

void sbmc_print_node_list(TamrixEnv_ptr env, FILE *out, NodeList_ptr list)
{
  bool first = true;
  for (ListIter_ptr it = NodeList_get_first_iter(list); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    // Writing the comma before each element but the first leaves none at the end, and an empty
    // list prints nothing.
    if (!first) std::fputs(",", out);
    first = false;
    print_node(printer_of(env), out, NodeList_get_elem_at(list, it));
  }
}
