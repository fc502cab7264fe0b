// Builds a framework trace from an AIGER witness of the AIG library.
#include "addons/ic3/ic3Trace.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "addons/aig/Smv2Aig.h"
#include "addons/zolvane/enc/ZolvEnc.h"
#include "addons/zolvane/models/ZolvModels.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/enc/BoolEncClient.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/bool/BitValues.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/enc/BaseEnc.h"
#include "core/fsm/machines.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/node.h"
#include "core/utils/TamrixEnv.h"
#include "core/trace/Trace.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/NodeList.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

struct Pending {
  BitValues_ptr bits = nullptr;  // a booleanised scalar variable
  node_ptr value = nullptr;      // a Boolean variable
};

// One step's values as the witness gives them: bits of a booleanised
// scalar are gathered until the step is put into the trace.
class StepValues {
 public:
  StepValues(BoolEnc_ptr benc, ExprMgr_ptr exprs, SymbTable_ptr st) : d_benc(benc), d_exprs(exprs), d_st(st) {}
  ~StepValues() { clear(); }

  void literal(node_ptr v, bool value)
  {
    if (BoolEnc_is_var_bit(d_benc, v)) {
      node_ptr scalar = BoolEnc_get_scalar_var_from_bit(d_benc, v);
      Pending &p = d_pending[scalar];
      if (p.bits == nullptr) {
        p.bits = BitValues_create(d_benc, scalar);
        d_order.push_back(scalar);
      }
      BitValues_set(p.bits, BoolEnc_get_index_from_bit(d_benc, v), value ? BIT_VALUE_TRUE : BIT_VALUE_FALSE);
    }
    else {
      set(v, value ? ExprMgr_true(d_exprs) : ExprMgr_false(d_exprs));
    }
  }
  void set(node_ptr v, node_ptr value)
  {
    Pending &p = d_pending[v];
    if (p.bits == nullptr && p.value == nullptr) d_order.push_back(v);
    p.value = value;
  }
  // Puts the step's state values at cur and its inputs in a step of their
  // own after it (unless skip_inputs); returns that step, or null.
  TraceIter put(Trace_ptr trace, TraceIter cur, bool skip_inputs)
  {
    TraceIter input_step = nullptr;
    for (node_ptr var : d_order) {
      Pending &p = d_pending[var];
      node_ptr value = p.value;
      if (p.bits != nullptr) {
        value = BoolEnc_get_value_from_var_bits(d_benc, p.bits);
        BitValues_destroy(p.bits);
        p.bits = nullptr;
      }
      if (!Trace_symbol_in_language(trace, var) || value == nullptr) continue;
      if (SymbTable_is_symbol_input_var(d_st, var)) {
        if (skip_inputs) continue;
        if (input_step == nullptr) input_step = Trace_append_step(trace);
        Trace_step_put_value(trace, input_step, var, value);
      }
      else {
        Trace_step_put_value(trace, cur, var, value);
      }
    }
    clear();
    return input_step;
  }

 private:
  void clear()
  {
    for (auto &kv : d_pending)
      if (kv.second.bits != nullptr) BitValues_destroy(kv.second.bits);
    d_pending.clear();
    d_order.clear();
  }
  BoolEnc_ptr d_benc;
  ExprMgr_ptr d_exprs;
  SymbTable_ptr d_st;
  std::unordered_map<node_ptr, Pending> d_pending;
  std::vector<node_ptr> d_order;
};

// The model's variables the witness leaves out join the language: a trace
// is replayed only over every variable of the model (an input that nothing
// reads, and every input of a trace without steps, has no witness value).
// Returns the inputs among them.
std::vector<node_ptr> add_model_vars(TamrixEnv_ptr env, SymbTable_ptr st, NodeList_ptr symbols,
                                     std::unordered_set<node_ptr> &seen)
{
  std::vector<node_ptr> inputs;
  if (!TamrixEnv_has_value(env, ENV_SEXP_FSM)) return inputs;
  NodeList_ptr vars = SexpFsm_get_vars_list(SEXP_FSM(TamrixEnv_get_value(env, ENV_SEXP_FSM)));
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(vars, it);
    if (!seen.insert(v).second) continue;
    NodeList_append(symbols, v);
    if (SymbTable_is_symbol_input_var(st, v)) inputs.push_back(v);
  }
  return inputs;
}

// An input the witness never values is one the engine's system does not
// read (its witness gives the inputs it reads): any value of its type makes
// the same run, here its zero. Arrays are left without one (the trace then
// shows as incomplete, never as a wrong run).
void fill_free_inputs(Trace_ptr trace, const std::vector<node_ptr> &inputs, BoolEnc_ptr benc, ExprMgr_ptr exprs,
                      ZolvEnc_ptr zenc)
{
  SymbTable_ptr st = Trace_get_symb_table(trace);
  for (TraceIter step = TraceIter_get_next(Trace_first_iter(trace)); !TraceIter_is_end(step);
       step = TraceIter_get_next(step)) {
    for (node_ptr v : inputs) {
      SymbType_ptr type = SymbTable_get_var_type(st, v);
      node_ptr value = nullptr;
      if (SymbType_is_boolean(type)) {
        value = ExprMgr_false(exprs);
      }
      else if ((SymbType_is_enum(type) || SymbType_is_word(type)) && BoolEnc_is_var_scalar(benc, v)) {
        BitValues_ptr bits = BitValues_create(benc, v);
        NodeList_ptr list = BitValues_get_bits(bits);
        for (ListIter_ptr b = NodeList_get_first_iter(list); !ListIter_is_end(b); b = ListIter_get_next(b))
          BitValues_set(bits, BoolEnc_get_index_from_bit(benc, NodeList_get_elem_at(list, b)), BIT_VALUE_FALSE);
        value = BoolEnc_get_value_from_var_bits(benc, bits);
        BitValues_destroy(bits);
      }
      else if (zenc != nullptr) {
        value = zolv_model_extract_var_assign(zenc, v, zolv_term{nullptr});
      }
      if (value != nullptr) Trace_step_put_value(trace, step, v, value);
    }
  }
}

}  // namespace

Trace_ptr ic3_aiger_create_trace(TamrixEnv_ptr env, const int32_t *witness, const Ic3_pelkor_opts *opts,
                                 bool reencoded, BoolEnc_ptr benc, Smv2Aig_ptr conv, BoolSexpFsm_ptr fsm,
                                 ExprMgr_ptr exprs)
{
  (void)fsm;
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(benc));
  // The steps: runs of nonzero literals ended by 0, the array by an empty run.
  std::vector<std::vector<unsigned>> steps;
  size_t k = opts->liveness ? 1 : 0;
  for (;;) {
    std::vector<unsigned> step;
    while (witness[k] != 0) step.push_back(static_cast<unsigned>(witness[k++]));
    ++k;
    if (step.empty()) break;
    steps.push_back(step);
  }
  auto model_var = [&](unsigned lit) -> node_ptr {
    if (lit < 2) return nullptr;  // the empty step's literal 1
    node_ptr v = Smv2Aig_lit_to_var_internal(conv, lit, reencoded);
    if (v == nullptr || Smv2Aig_is_variable_aux(conv, v)) return nullptr;
    if (!SymbTable_is_symbol_var(st, v)) return nullptr;
    return v;
  };
  NodeList_ptr symbols = NodeList_create();
  std::unordered_set<node_ptr> seen;
  for (const auto &step : steps)
    for (unsigned lit : step) {
      node_ptr v = model_var(lit);
      if (v == nullptr) continue;
      if (BoolEnc_is_var_bit(benc, v)) v = BoolEnc_get_scalar_var_from_bit(benc, v);
      if (SymbTable_is_symbol_var(st, v) && seen.insert(v).second) NodeList_append(symbols, v);
    }
  const std::vector<node_ptr> free_inputs = add_model_vars(env, st, symbols, seen);
  SymbTableIterator iter;
  SymbTable_gen_iter(st, &iter, STT_DEFINE);
  // The tableau's defines leave with the converter: a trace naming them
  // could not be replayed or printed afterwards.
  for (; !SymbTable_iter_is_end(st, &iter); SymbTable_iter_next(st, &iter)) {
    node_ptr d = SymbTable_iter_get_symbol(st, &iter);
    if (!Smv2Aig_is_symbol_aux(conv, d)) NodeList_append(symbols, d);
  }
  SymbTable_iter_release(st, &iter);
  Trace_ptr trace = Trace_create(st, "IC3 counterexample", TRACE_TYPE_CNTEXAMPLE, symbols, false);
  NodeList_destroy(symbols);

  // A model made from the framework spends AIGER step 0 on choosing the
  // initial state: its latch values are no model state.
  const bool from_aiger = Smv2Aig_is_from_aiger(conv);
  const size_t first = from_aiger ? 0 : 1;
  // A lasso's last step leads back to step `loop`: its inputs are kept and
  // the loop state is repeated after it, the form in which the framework
  // sees a loopback.
  const int32_t loop = opts->liveness ? witness[0] : -1;
  const bool lasso = loop >= 0 && static_cast<size_t>(loop) < steps.size();
  TraceIter cur = Trace_first_iter(trace);
  StepValues values(benc, exprs, st);
  for (size_t s = first; s < steps.size(); ++s) {
    const bool last = s + 1 == steps.size() && !lasso;
    for (unsigned lit : steps[s]) {
      node_ptr v = model_var(lit);
      if (v != nullptr) values.literal(v, (lit & 1u) == 0);
    }
    // A bad signal of an AIGER file may read inputs: there the last step's
    // inputs form one more step, without which the trace would not show the
    // violation. A property of the framework's model reads states only, and
    // a transition out of its last state need not exist.
    TraceIter input_step = values.put(trace, cur, last && !from_aiger);
    if (!last) cur = input_step != nullptr ? input_step : Trace_append_step(trace);
  }
  if (lasso) {
    // A loop into the library's initial-choice step means its first real state.
    const size_t target = static_cast<size_t>(loop) < first ? first : static_cast<size_t>(loop);
    TraceIter from = Trace_ith_iter(trace, static_cast<unsigned>(target - first + 1));
    TraceStepIterator it;
    Trace_step_iter(&it, trace, from, TRACE_ITER_S_VARS);
    node_ptr symbol = nullptr;
    node_ptr value = nullptr;
    while (Trace_step_iter_fetch(&it, &symbol, &value)) Trace_step_put_value(trace, cur, symbol, value);
  }
  fill_free_inputs(trace, free_inputs, benc, exprs, nullptr);
  return trace;
}

Trace_ptr ic3_smt_create_trace(const zolv_term *witness, ZolvEnc_ptr enc, ExprMgr_ptr exprs, SymbLayer_ptr hidden)
{
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  BoolEnc_ptr benc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc));
  zolv_env solver = ZolvEnc_get_environment(enc);
  std::vector<std::vector<zolv_term>> steps;
  for (size_t k = 0;;) {
    std::vector<zolv_term> step;
    while (!ZOLV_ERROR_TERM(witness[k])) step.push_back(witness[k++]);
    ++k;
    if (step.empty()) break;
    steps.push_back(step);
  }
  auto keep = [&](node_ptr v) {
    return v != nullptr && SymbTable_is_symbol_var(st, v) &&
           (hidden == nullptr || !SymbLayer_is_variable_in_layer(hidden, v));
  };
  auto var_of = [&](zolv_term t) -> node_ptr {
    int time = -1;
    return ZolvEnc_timed_var_from_term(enc, t, &time);
  };
  // The variable side of an equality, with its value term.
  auto equality = [&](zolv_term t, zolv_term *value) -> node_ptr {
    node_ptr v = var_of(zolv_term_get_arg(t, 0));
    if (keep(v)) {
      *value = zolv_term_get_arg(t, 1);
      return v;
    }
    v = var_of(zolv_term_get_arg(t, 1));
    *value = zolv_term_get_arg(t, 0);
    return keep(v) ? v : nullptr;
  };
  auto literal = [&](zolv_term t, bool *value) -> node_ptr {
    *value = true;
    if (zolv_term_is_not(solver, t) != 0) {
      *value = false;
      t = zolv_term_get_arg(t, 0);
    }
    node_ptr v = var_of(t);
    return keep(v) ? v : nullptr;
  };

  NodeList_ptr symbols = NodeList_create();
  std::unordered_set<node_ptr> seen;
  for (const auto &step : steps)
    for (zolv_term t : step) {
      zolv_term value{nullptr};
      bool b = false;
      node_ptr v = zolv_term_is_equal(solver, t) != 0 ? equality(t, &value) : literal(t, &b);
      if (v == nullptr) continue;
      if (BoolEnc_is_var_bit(benc, v)) v = BoolEnc_get_scalar_var_from_bit(benc, v);
      if (keep(v) && seen.insert(v).second) NodeList_append(symbols, v);
    }
  const std::vector<node_ptr> free_inputs =
      add_model_vars(EnvObject_get_environment(ENV_OBJECT(enc)), st, symbols, seen);
  SymbTableIterator iter;
  SymbTable_gen_iter(st, &iter, STT_DEFINE);
  for (; !SymbTable_iter_is_end(st, &iter); SymbTable_iter_next(st, &iter)) {
    node_ptr d = SymbTable_iter_get_symbol(st, &iter);
    if (hidden == nullptr || !SymbLayer_is_symbol_in_layer(hidden, d)) NodeList_append(symbols, d);
  }
  SymbTable_iter_release(st, &iter);
  Trace_ptr trace = Trace_create(st, "IC3 smt counterexample", TRACE_TYPE_CNTEXAMPLE, symbols, false);
  NodeList_destroy(symbols);

  TraceIter cur = Trace_first_iter(trace);
  StepValues values(benc, exprs, st);
  // A value the trace cannot hold (an integer past 32 bits) ends the
  // command through the error manager: the trace is not left behind.
  try {
    for (size_t s = 0; s < steps.size(); ++s) {
      for (zolv_term t : steps[s]) {
        if (zolv_term_is_equal(solver, t) != 0) {
          zolv_term value{nullptr};
          node_ptr v = equality(t, &value);
          if (v != nullptr) values.set(v, zolv_model_extract_var_assign(enc, v, value));
          continue;
        }
        bool value = false;
        node_ptr v = literal(t, &value);
        if (v != nullptr) values.literal(v, value);
      }
      TraceIter input_step = values.put(trace, cur, false);
      if (s + 1 < steps.size()) cur = input_step != nullptr ? input_step : Trace_append_step(trace);
    }
    fill_free_inputs(trace, free_inputs, benc, exprs, enc);
  }
  catch (const ErrorMgrJump &) {
    Trace_destroy(trace);
    throw;
  }
  return trace;
}
