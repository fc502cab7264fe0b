// Trace steps as Boolean expressions over the variables of a BE encoding.
#include <vector>

#include "core/enc/be/bmcConv.h"
#include "core/utils/TamrixEnv.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/BoolEncClient.h"
#include "core/enc/be/BeEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/node/node.h"
#include "core/trace/TraceUtils.h"
#include "core/bmc/SATTraceExecutor.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/WordNumber.h"
#include "core/utils/object.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/enc/compileBEval.h"

namespace {

// var = value over the bits of an enumerative encoding: the if-then-else
// tree over bits with TRUE at the leaves equal to the value. The tree is as
// deep as the variable has bits, so the walk keeps its own stack.
be_ptr enum_equality(BeEnc_ptr enc, node_ptr encoding, node_ptr value)
{
  // A post-order walk: a node is pushed back marked expanded below its two branches, so both
  // results are on `done` when it comes up again. With values 0 to 3 over bits b1 and b0, asking
  // for 2 gives Ite(b1, FALSE-only branch, Ite(b0, ...)) or its mirror, whichever way the tree
  // places the leaf 2. A value no leaf carries gives FALSE throughout.
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  struct Frame {
    node_ptr e;
    bool expanded;
  };
  std::vector<Frame> todo{{encoding, false}};
  std::vector<be_ptr> done;
  while (!todo.empty()) {
    Frame f = todo.back();
    todo.pop_back();
    if (node_get_type(f.e) != IFTHENELSE) {
      // Leaves are compared by node address, so the value must be the very node used in the
      // encoding, not an equal copy.
      done.push_back(f.e == value ? Be_Truth(be) : Be_Falsity(be));
      continue;
    }
    if (!f.expanded) {
      // The else branch is pushed before the then branch, so the then result lands on `done`
      // first. The two pops further down rely on that order; swapping either side would exchange
      // the branches.
      todo.push_back({f.e, true});
      todo.push_back({cdr(f.e), false});
      todo.push_back({cdr(car(f.e)), false});
      continue;
    }
    be_ptr else_part = done.back();
    done.pop_back();
    be_ptr then_part = done.back();
    done.pop_back();
    done.push_back(Be_Ite(be, BeEnc_name_to_untimed(enc, car(car(f.e))), then_part, else_part));
  }
  return done.back();
}

// Conjoins one literal per bit, the bit itself where the constant has 1 and its negation where it
// has 0. With width 3 and bits 0 and 2 set, the result is b0 AND NOT b1 AND b2. The width is that
// of the variable's type, and a value that is no word constant yields FALSE, which makes the whole
// step unsatisfiable.
be_ptr word_equality(BeEnc_ptr enc, BoolEnc_ptr bool_enc, node_ptr var, int width, node_ptr value)
{
  Be_Manager_ptr be = BeEnc_get_be_manager(enc);
  // Only a constant has bits to read.
  if (value == nullptr ||
      (node_get_type(value) != NUMBER_UNSIGNED_WORD && node_get_type(value) != NUMBER_SIGNED_WORD))
    return Be_Falsity(be);
  WordNumber_ptr w = reinterpret_cast<WordNumber_ptr>(car(value));
  be_ptr result = Be_Truth(be);
  for (int i = 0; i < width; ++i) {
    be_ptr bit = BeEnc_name_to_untimed(enc, BoolEnc_make_var_bit(bool_enc, var, i));
    result = Be_And(be, result, WordNumber_get_bit(w, i) ? bit : Be_Not(be, bit));
  }
  return result;
}

}  // namespace

// Each assignment fetched becomes one equality that is conjoined to the result, so a step with
// nothing under the mask stays TRUE. Variables are encoded directly from their bits; defines take
// the longer way through the booleaniser.
be_ptr TraceUtils_fetch_as_be(const Trace_ptr trace, const TraceIter step, TraceIteratorType mask,
                              BeEnc_ptr be_enc, BddEnc_ptr bdd_enc)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(trace));
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(be_enc));
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(be_enc));
  Be_Manager_ptr be = BeEnc_get_be_manager(be_enc);
  be_ptr result = Be_Truth(be);
  TraceStepIterator it;
  node_ptr symbol, value;
  Trace_step_iter(&it, trace, step, mask);
  while (Trace_step_iter_fetch(&it, &symbol, &value)) {
    const bool is_set = TraceUtils_is_set_value(value);
    if (!SymbTable_is_symbol_var(st, symbol)) {
      // A define's value constrains the variables of its body: the equality
      // goes through the booleaniser, which needs the BDD encoding.
      if (bdd_enc == nullptr || !SymbTable_is_symbol_define(st, symbol)) continue;
      // A set value means the define may take any of its members, so membership replaces equality.
      node_ptr cond = is_set ? ExprMgr_setin(exprs, symbol, value, nullptr) : ExprMgr_equal(exprs, symbol, value, nullptr);
      node_ptr bexp = Compile_detexpr2bexpr(bdd_enc, cond);
      result = Be_And(be, result, Bmc_Conv_Bexp2Be(be_enc, bexp));
      continue;
    }
    SymbType_ptr type = SymbTable_get_var_type(st, symbol);
    auto equality = [&](node_ptr one) -> be_ptr {
      // The type picks the encoding: a single literal, a bit-by-bit comparison, or a walk of the
      // value tree. For a boolean, a value other than TRUE gives the negated variable.
      if (SymbType_is_boolean(type)) {
        be_ptr v = BeEnc_name_to_untimed(be_enc, symbol);
        return ExprMgr_is_true(exprs, one) ? v : Be_Not(be, v);
      }
      if (SymbType_is_word(type)) return word_equality(be_enc, bool_enc, symbol, SymbType_get_word_width(type), one);
      if (SymbType_is_enum(type)) return enum_equality(be_enc, BoolEnc_get_var_encoding(bool_enc, symbol), one);
      ErrorMgr_rpterr(static_cast<ErrorMgr_ptr>(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                      "variables of this type cannot be encoded as Boolean expressions");
      return nullptr;
    };
    be_ptr eq;
    if (is_set) {
      // Membership: one of the set's values, its union tree walked with a
      // stack of its own.
      eq = Be_Falsity(be);
      // For the set {1, 3} this builds FALSE OR x=1 OR x=3. Null entries are passed over, and the
      // initial FALSE is neutral for the disjunction.
      std::vector<node_ptr> todo{value};
      while (!todo.empty()) {
        node_ptr n = todo.back();
        todo.pop_back();
        if (n == nullptr) continue;
        if (node_get_type(n) == UNION) {
          // The right side goes in first so that the left one is handled first, keeping the order
          // of the union.
          todo.push_back(cdr(n));
          todo.push_back(car(n));
          continue;
        }
        eq = Be_Or(be, eq, equality(n));
      }
    }
    else {
      eq = equality(value);
    }
    result = Be_And(be, result, eq);
  }
  return result;
}

// The two partial executors differ just in the last argument, the restart flag. The name "sat" can
// serve twice because complete and partial executors are registered through separate calls and are
// looked up by kind.
void TraceExec_register_sat_executors(TraceMgr_ptr mgr, const BeFsm_ptr fsm, const BeEnc_ptr be_enc,
                                      const BddEnc_ptr bdd_enc)
{
  TraceMgr_register_complete_trace_executor(
      mgr, "sat", "SAT complete trace execution",
      COMPLETE_TRACE_EXECUTOR(SATCompleteTraceExecutor_create(fsm, be_enc, bdd_enc)));
  TraceMgr_register_partial_trace_executor(
      mgr, "sat", "SAT partial trace execution (no restart)",
      PARTIAL_TRACE_EXECUTOR(SATPartialTraceExecutor_create(fsm, be_enc, bdd_enc, false)));
  TraceMgr_register_partial_trace_executor(
      mgr, "sat_r", "SAT partial trace execution (restart)",
      PARTIAL_TRACE_EXECUTOR(SATPartialTraceExecutor_create(fsm, be_enc, bdd_enc, true)));
}
