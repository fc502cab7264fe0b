// SMT BMC of SERE properties: a witness is an initial path along which the
// sequence matches from the first frame to the last. The rewritten sequence
// is encoded over an interval of frames by its operators (the classic
// bounded semantics of regular expressions), pruned by the range of lengths
// each sub-sequence can match.
#include <cstdio>
#include <map>
#include <tuple>
#include <unordered_map>

#include "addons/sugar/sugarSere.h"
#include "addons/zolvane/bmc/ZolvBmc.h"
#include "addons/zolvane/bmc/ZolvBmc_private.h"
#include "core/compile/compileFlatten.h"
#include "core/mc/mcCtl.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/parser/psl/pslCoreConv.h"
#include "core/parser/psl/pslNode.h"
#include "core/utils/Logger.h"

using namespace zolvbmc;

namespace {

// Nesting bound of the walks over a sequence: beyond it a clear error
// instead of an exhausted stack.
const int k_max_depth = 2000;

// Ranges already computed, shared by all callers and keyed by node address, so an entry means
// something only while its node lives. range_rec creates the map on first use.
std::unordered_map<node_ptr, node_ptr> *s_ranges = nullptr;

NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR)); }

// Peels nested brackets down to the operator inside them; a null sequence comes back as null.
PslNode_ptr strip(PslNode_ptr e)
{
  while (e != nullptr && psl_node_is_serebrackets(e)) e = psl_node_get_left(e);
  return e;
}

bool is_element(PslNode_ptr e)
{
  return e != nullptr && (psl_node_sere_is_propositional(e) || PslNode_is_propositional(e));
}

PslNode_ptr element_expr(PslNode_ptr e)
{
  return psl_node_is_serebrackets(e) ? psl_node_sere_propositional_get_expr(e) : e;
}

// Both walks count on ErrorMgr_rpterr not returning: they have no exit of their own after this
// call.
void too_deep(TamrixEnv_ptr env)
{
  ErrorMgr_rpterr(errmgr_of(env), "the sere is nested more than %d levels deep", k_max_depth);
}

node_ptr range_rec(TamrixEnv_ptr env, node_ptr sere, int depth);

// A range is a TWODOTS node over two NUMBER nodes. An upper end of -1 means no limit, so it must
// be tested for before any comparison or sum: 2..-1 reads "two frames or more".
int low_of(node_ptr r) { return node_get_int(car(r)); }
int up_of(node_ptr r) { return node_get_int(cdr(r)); }

}  // namespace

node_ptr zolv_bmc_gen_seresat_range_new(TamrixEnv_ptr env, int low, int up)
{
  NodeMgr_ptr nm = nodes_of(env);
  return NodeMgr_find_node(nm, TWODOTS, NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(low), nullptr),
                           NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(up), nullptr));
}

int zolv_bmc_gen_seresat_range_get_low(node_ptr range) { return low_of(range); }
int zolv_bmc_gen_seresat_range_get_up(node_ptr range) { return up_of(range); }

// Resetting the pointer lets the next range query start a new map, and makes a second call
// harmless.
void zolv_bmc_gen_seresat_range_memoization_quit(void)
{
  delete s_ranges;
  s_ranges = nullptr;
}

namespace {

// Works bottom-up: the range of an operator is derived from those of its operands, as the number
// of frames a match may span. The order of the tests matters, since the first one that accepts the
// node decides. Null means an operator without a rule, and every caller passes it up.
node_ptr range_rec(TamrixEnv_ptr env, node_ptr sere, int depth)
{
  if (depth > k_max_depth) too_deep(env);
  if (s_ranges == nullptr) s_ranges = new std::unordered_map<node_ptr, node_ptr>();
  auto it = s_ranges->find(sere);
  if (it != s_ranges->end()) return it->second;
  PslNode_ptr e = PslNode_convert_from_node_ptr(sere);
  auto sub = [&](PslNode_ptr x) { return range_rec(env, PslNode_convert_to_node_ptr(x), depth + 1); };
  node_ptr r = nullptr;
  bool matched = false;
  int low = 0, up = 0;
  // Zero repetitions match only the empty interval, so this case comes before the element test,
  // which would give one frame.
  if (psl_node_sere_is_star_count_zero(e)) {
    low = up = 0;
    matched = true;
  } else if (is_element(e)) {
    low = up = 1;
    matched = true;
  } else if (psl_node_sere_is_concat(e) || psl_node_sere_is_fusion(e)) {
    const bool concat = psl_node_sere_is_concat(e);
    node_ptr x = sub(concat ? psl_node_sere_concat_get_left(e) : psl_node_sere_fusion_get_left(e));
    if (x == nullptr) return nullptr;
    node_ptr y = sub(concat ? psl_node_sere_concat_get_right(e) : psl_node_sere_fusion_get_right(e));
    if (y == nullptr) return nullptr;
    const int lx = low_of(x), ly = low_of(y), ux = up_of(x), uy = up_of(y);
    if (concat) {
      // Lengths add up, and an open end on either side keeps the sum open: 1..1 followed by 0..-1
      // gives 1..-1.
      low = lx == -1 || ly == -1 ? -1 : lx + ly;
      up = ux == -1 || uy == -1 ? -1 : ux + uy;
    } else {
      // The two parts share one frame, so one is taken off the sum: 2..3 fused with 1..4 gives
      // 2..6. A fusion spans at least the shared frame, hence the floor of 1. With 0..0 and 1..1
      // the result is 1..0, a range no length fits, so compute answers false for every interval.
      low = lx == -1 || ly == -1 ? -1 : (lx + ly <= 1 ? 1 : lx + ly - 1);
      up = ux == -1 || uy == -1 ? -1 : (ux + uy <= 1 ? 0 : ux + uy - 1);
    }
    matched = true;
  } else if (psl_node_sere_is_repeated(e)) {
    // Every repetition kind: the encoding refuses the ones it cannot say.
    low = 0;
    // The widest range, which prunes nothing; a repetition count is not looked at here.
    up = -1;
    matched = true;
  } else if (psl_node_sere_is_or(e) || psl_node_sere_is_2ampersand(e)) {
    PslNode_ptr c = strip(e);
    node_ptr x = sub(psl_node_sere_compound_get_left(c));
    if (x == nullptr) return nullptr;
    node_ptr y = sub(psl_node_sere_compound_get_right(c));
    if (y == nullptr) return nullptr;
    const int lx = low_of(x), ly = low_of(y), ux = up_of(x), uy = up_of(y);
    if (psl_node_sere_is_or(e)) {
      // Either operand may match: the smaller low, the larger up.
      low = lx == -1 || lx >= ly ? ly : lx;
      up = uy == -1 || ux < uy ? uy : ux;
      // The comparison above takes -1 for a small number: with ux = -1 and uy = 3 it picks 3. This
      // line restores the open end.
      if (ux == -1) up = -1;
    } else {
      // Both match the same frames: the larger low, the smaller up.
      low = lx == -1 || lx >= ly ? lx : ly;
      // An open end gives way to the other operand's limit: 1..-1 and 2..3 give 2..3. Operands
      // with no common length, such as 3..3 and 1..1, give the empty range 3..1.
      up = uy == -1 || (ux != -1 && ux < uy) ? ux : uy;
    }
    matched = true;
  } else if (psl_node_is_sere_compound_binary(e) && psl_node_sere_compound_get_left(e) != nullptr &&
             psl_node_get_op(psl_node_sere_compound_get_left(e)) == NOT) {
    low = 0;
    up = -1;
    matched = true;
  } else if (psl_node_is_serebrackets(e)) {
    r = sub(psl_node_get_left(e));
    if (r == nullptr) return nullptr;
  }
  if (matched) r = zolv_bmc_gen_seresat_range_new(env, low, up);
  // Only the innermost unhandled expression is reported, because the enclosing calls return null
  // before they get here. Failures are not memoised, so a later query prints the message again.
  if (r == nullptr) {
    StreamMgr_nprint_error(streams_of(env), MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)),
                           "zolv_bmc_gen_seresat_range_compute: not handled expression:\n%N\n", sere);
    return nullptr;
  }
  (*s_ranges)[sere] = r;
  return r;
}

// The encoding of a sequence over [s, e) of a path of a frames, memoised
// per (sequence, s, e): without it a chain of concatenations is
// exponential in its length.
class SereSat {
 public:
  SereSat(TamrixEnv_ptr env, SymbTable_ptr st, node_ptr context, int a)
      : d_env(env), d_st(st), d_e(exprs_of(env)), d_context(context), d_a(a)
  {
  }
  // Null when the sequence holds an operator the encoding does not handle.
  node_ptr encode(PslNode_ptr x, int s, int e, int depth = 0)
  {
    if (depth > k_max_depth) too_deep(d_env);
    // The symbol table, the context and the path length are fixed for the object, so they need not
    // be part of the key.
    const auto key = std::make_tuple(PslNode_convert_to_node_ptr(x), s, e);
    auto it = d_memo.find(key);
    if (it != d_memo.end()) return it->second;
    node_ptr r = compute(x, s, e, depth);
    d_memo.emplace(key, r);
    return r;
  }

 private:
  // Two results must be kept apart: false says that the sequence cannot match this interval, null
  // that it cannot be encoded. Null therefore ends the whole encoding instead of being dropped
  // from a disjunction.
  node_ptr compute(PslNode_ptr x, int s, int e, int depth)
  {
    node_ptr range = range_rec(d_env, PslNode_convert_to_node_ptr(x), 0);
    if (range == nullptr) return nullptr;
    const int low = low_of(range), up = up_of(range);
    // The interval has e - s frames. With a range of 2..3, the interval [1, 2) holds one frame and
    // is refused at once, without trying any split.
    if (low == -1 || low > e - s || (up != -1 && up < e - s)) return ExprMgr_false(d_e);
    x = strip(x);
    if (psl_node_sere_is_star_count_zero(x)) return s == e ? ExprMgr_true(d_e) : ExprMgr_false(d_e);
    if (is_element(x)) {
      if (e != s + 1) return ExprMgr_false(d_e);
      PslNode_ptr p = element_expr(x);
      // The path has frames 0 .. d_a - 1, so an element on the last one has no successor to read.
      // With d_a = 3, an element with a next over [2, 3) would need frame 3.
      if (PslNode_propositional_contains_next(p) && e == d_a) return ExprMgr_false(d_e);
      node_ptr core = PslNode_convert_psl_to_core(d_env, p);
      node_ptr flat = Compile_FlattenSexp(d_st, core, d_context);
      return ZolvBmc_untimed_expr_to_time(d_env, d_st, flat, s);
    }
    if (psl_node_sere_is_concat(x) || psl_node_sere_is_fusion(x)) {
      const bool concat = psl_node_sere_is_concat(x);
      PslNode_ptr l = concat ? psl_node_sere_concat_get_left(x) : psl_node_sere_fusion_get_left(x);
      PslNode_ptr r = concat ? psl_node_sere_concat_get_right(x) : psl_node_sere_fusion_get_right(x);
      // One disjunct per split point. Over [0, 2) a concatenation tries [0, 0) with [0, 2), [0, 1)
      // with [1, 2), and [0, 2) with [2, 2); a fusion tries [0, 1) with [0, 2), and [0, 2) with
      // [1, 2).
      node_ptr acc = ExprMgr_false(d_e);
      // Fusion shares frame i - 1 between the two parts.
      for (int i = concat ? s : s + 1; i <= e && !ExprMgr_is_true(d_e, acc); ++i) {
        node_ptr a = encode(l, s, i, depth + 1);
        if (a == nullptr) return nullptr;
        // A left part that cannot match settles this split, so the right part is not encoded for
        // it.
        if (ExprMgr_is_false(d_e, a)) continue;
        node_ptr b = encode(r, concat ? i : i - 1, e, depth + 1);
        if (b == nullptr) return nullptr;
        acc = ExprMgr_or(d_e, acc, ExprMgr_and(d_e, a, b));
      }
      return acc;
    }
    if (psl_node_sere_is_star(x) && !psl_node_sere_is_star_count(x)) {
      // Zero repetitions match the empty interval; this also ends the recursion on x below.
      if (s == e) return ExprMgr_true(d_e);
      PslNode_ptr body = psl_node_sere_star_get_starred(x);
      if (body == nullptr) body = psl_node_make_true(nodes_of(d_env));  // [*] alone: TRUE[*]
      node_ptr acc = ExprMgr_false(d_e);
      // The first repetition takes at least one frame, so the rest is always a shorter interval.
      // Starting at s would ask for x over [s, e) again before its result is memoised and never
      // end. No match is lost, as an empty repetition adds no frames.
      for (int i = s + 1; i <= e && !ExprMgr_is_true(d_e, acc); ++i) {
        node_ptr a = encode(body, s, i, depth + 1);
        if (a == nullptr) return nullptr;
        if (ExprMgr_is_false(d_e, a)) continue;
        node_ptr b = encode(x, i, e, depth + 1);
        if (b == nullptr) return nullptr;
        acc = ExprMgr_or(d_e, acc, ExprMgr_and(d_e, a, b));
      }
      return acc;
    }
    if (psl_node_sere_is_or(x) || psl_node_sere_is_2ampersand(x)) {
      const bool disj = psl_node_sere_is_or(x);
      node_ptr a = encode(psl_node_sere_compound_get_left(x), s, e, depth + 1);
      if (a == nullptr) return nullptr;
      // The left operand alone decides here, so the right one is neither encoded nor checked for
      // operators without an encoding.
      if (disj && ExprMgr_is_true(d_e, a)) return a;
      if (!disj && ExprMgr_is_false(d_e, a)) return a;
      node_ptr b = encode(psl_node_sere_compound_get_right(x), s, e, depth + 1);
      if (b == nullptr) return nullptr;
      return disj ? ExprMgr_or(d_e, a, b) : ExprMgr_and(d_e, a, b);
    }
    if (psl_node_is_sere_compound_binary(x) && psl_node_sere_compound_get_left(x) != nullptr &&
        psl_node_get_op(psl_node_sere_compound_get_left(x)) == NOT) {
      node_ptr a = encode(psl_node_sere_compound_get_left(x), s, e, depth + 1);
      if (a == nullptr) return nullptr;
      return ExprMgr_not(d_e, a);
    }
    // Repetitions other than the plain star end here, for instance a star with a nonzero count:
    // range_rec gave them a range, but they have no encoding.
    return nullptr;
  }

  TamrixEnv_ptr d_env;
  SymbTable_ptr d_st;
  ExprMgr_ptr d_e;
  node_ptr d_context;
  // Number of frames of the path, needed to tell whether an element's next state exists.
  int d_a;
  // Entries depend on d_a: an element with a next over [0, 1) is false for a path of one frame but
  // a formula for two. The memo must not outlive one path length.
  std::map<std::tuple<node_ptr, int, int>, node_ptr> d_memo;
};

}  // namespace

node_ptr zolv_bmc_gen_seresat_range_compute(TamrixEnv_ptr env, node_ptr sere) { return range_rec(env, sere, 0); }

// Builds a new encoder for each call, so formulas made for one path length are not reused for
// another.
node_ptr Zolv_Bmc_Gen_SereSat(TamrixEnv_ptr env, SymbTable_ptr st, node_ptr context, node_ptr sere, int a, int s,
                              int e)
{
  SereSat enc(env, st, context, a);
  return enc.encode(PslNode_convert_from_node_ptr(sere), s, e);
}

node_ptr Zolv_Bmc_Gen_SereProblem(ZolvEnc_ptr enc, SexpFsm_ptr fsm, node_ptr context, node_ptr sere, node_ptr x,
                                  int n)
{
  TamrixEnv_ptr env = env_of(enc);
  ExprMgr_ptr e = exprs_of(env);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  // Without a frame there is no path to match, so bound 0 is unsatisfiable by construction.
  if (n <= 0) return ExprMgr_false(e);
  node_ptr rewritten = PSL_rewrite_sere(env, sere);
  // The interval is the whole path: a match of a mere prefix does not count.
  node_ptr match = Zolv_Bmc_Gen_SereSat(env, st, context, rewritten, n, 0, n);
  if (match == nullptr) return nullptr;
  // An initial path of n frames with the validity masks of every frame
  // (as the other generators have them), X at its last frame.
  node_ptr path = ExprMgr_and(e, ZolvBmc_Model_GetInit0(enc, fsm), ZolvBmc_Model_GetUnrolling(enc, fsm, 0, n - 1));
  node_ptr last = n == 1 ? x : ZolvBmc_untimed_expr_to_time(env, st, x, n - 1);
  return ExprMgr_and(e, ExprMgr_and(e, path, match), last);
}

// Tries paths of 0 to k frames and stops at the first witness, which is thus a shortest one. The
// status becomes true only with a witness that can be shown; running out of bounds leaves it
// unchanged and still returns 0. A result of 1 means that the sequence could not be encoded.
int ZolvBmc_GenSolveSere(TamrixEnv_ptr env, ZolvEnc_ptr enc, Prop_ptr prop, int k, bool solve_flag, int t,
                         const char *dump_template, int dump_format)
{
  if (Prop_get_status(prop) != Prop_Unchecked) return 0;
  node_ptr sere = Prop_get_expr(prop);
  node_ptr context = nullptr;
  if (sere != nullptr && node_get_type(sere) == CONTEXT) {
    context = car(sere);
    sere = cdr(sere);
  }
  ZolvEnc_reset_assertions(enc);
  SexpFsm_ptr fsm = Prop_compute_ground_sexp_fsm(env, prop);
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  ExprMgr_ptr e = exprs_of(env);
  FILE *out = out_of(env);
  for (int n = 0; n <= k; ++n) {
    node_ptr problem = Zolv_Bmc_Gen_SereProblem(enc, fsm, context, sere, ExprMgr_true(e), n);
    if (problem == nullptr) {
      StreamMgr_print_error(streams_of(env), "\nThe encoding of the sere failed,\n");
      StreamMgr_print_error(streams_of(env), "the sere contains some not expected operators\n");
      return 1;
    }
    if (dump_template != nullptr) {
      const std::string name = zolv_bmc_dump_expand_filename(env, n, 0, Prop_get_index(prop), dump_template,
                                                             "_bmc_sere", zolv_bmc_dump_format_to_string(env, dump_format));
      if (!name.empty() && dump_format == 2) (void)zolv_bmc_dump_to_file(enc, problem, name.c_str(), dump_format);
    }
    if (!solve_flag) continue;
    // Each problem is complete from frame 0, so it is asserted above a backtrack point and dropped
    // before the next bound.
    ZolvEnc_push_backtrack_point(enc);
    assert_expr(enc, problem);
    const int sat = solve(enc);
    if (t > 0) zolv_bmc_print_theory_lemmas(env, st, ZolvEnc_get_theory_lemmas(enc), t);
    // A satisfiable answer implies n >= 1, so n - 1 is a valid frame. If its values cannot be
    // shown, the search ends without a verdict and larger bounds are not tried.
    if (sat == 1 && !evidence_shown(enc, fsm, n - 1)) {
      ZolvEnc_pop_backtrack_point(enc);
      std::fprintf(out, "-- no witness found with bound %d\n", n);
      return 0;
    }
    if (sat == 1) {
      // Stays -1 when traces are switched off. Otherwise the trace is extracted before the pop,
      // while the solver still holds the model of this problem.
      int index = -1;
      // The witness spans frames 0 .. n - 1; frame n is not constrained.
      if (opt_counter_examples(opts_of(env)))
        index = extract_register_trace(enc, fsm, "ZOLV BMC Counterexample", n - 1);
      ZolvEnc_pop_backtrack_point(enc);
      print_prop_line(env, "-- ", prop, false, "is true\n");
      print_trace(env, prop, index);
      Prop_set_status(prop, Prop_True);
      return 0;
    }
    std::fprintf(out, "-- no witness found with bound %d", n);
    if (opt_verbose_level_gt(opts_of(env), 2)) {
      Logger_ptr logger = LOGGER(TamrixEnv_get_value(env, ENV_LOGGER));
      Logger_log(logger, " for ");
      print_spec(Logger_get_stream(logger), prop, get_prop_print_method(opts_of(env)));
    }
    std::fprintf(out, "\n");
    ZolvEnc_pop_backtrack_point(enc);
  }
  return 0;
}

int Zolvane_bmc_check_sere(TamrixEnv_ptr env, Prop_ptr prop, int k, int t, bool no_solve, int dump_format,
                           const char *dump_template)
{
  ZolvEnc_ptr enc = zolv_bmc_new_encoder(bdd_enc_of(env));
  int result = 1;
  // An error raised inside must not skip the destruction of the encoder below. In that case the
  // function returns 1, the same as for a sequence that cannot be encoded.
  const bool ok = ErrorMgr_protect(errmgr_of(env), [&]() {
    result = ZolvBmc_GenSolveSere(env, enc, prop, k, !no_solve, t, dump_template, dump_format);
  });
  ZolvEnc_destroy(enc);
  return ok ? result : 1;
}

// Stops at the first property that fails to run and returns its code, leaving the later ones
// untouched. An empty list gives 0.
int Zolvane_bmc_check_sere_props(TamrixEnv_ptr env, NodeList_ptr props, int k, int t, bool no_solve,
                                 int dump_format, const char *dump_template)
{
  for (ListIter_ptr it = NodeList_get_first_iter(props); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    const int r = Zolvane_bmc_check_sere(env, reinterpret_cast<Prop_ptr>(NodeList_get_elem_at(props, it)), k, t,
                                         no_solve, dump_format, dump_template);
    if (r != 0) return r;
  }
  return 0;
}
