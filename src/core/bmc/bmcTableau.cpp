// Tableaux of LTL formulas in negation normal form over bounded paths. The
// future-time encoding reads the path directly; the past-time encoding
// unrolls a loop as often as the nesting of past operators needs. Both
// memoise every operator result under (formula, time, k, l) in the symbol
// table's "btlh" hash. Walks along time are loops; only the formula
// nesting recurses.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/bmc/bmcBmc.h"
#include "core/bmc/bmcModel.h"
#include "core/bmc/bmcUtils.h"
#include "core/bmc/bmc.h"
#include "core/utils/TamrixEnv.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/be/BeEnc.h"
#include "core/fsm/be/BeFsm.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/assoc.h"
#include "core/utils/utils.h"
#include "core/wff/wff.h"

namespace {

const char *const kMemoName = "btlh";
// Open end of a walk towards the future. It lies one below the largest 32-bit int, so that e - t0
// + 1 in project still fits when t0 is 0.
const int kUnbounded = 2147483646;

SymbTable_ptr st_of(BeEnc_ptr enc) { return BaseEnc_get_symb_table(BASE_ENC(enc)); }
TamrixEnv_ptr env_of(BeEnc_ptr enc) { return SymbTable_get_environment(st_of(enc)); }
ErrorMgr_ptr errmgr_of(BeEnc_ptr enc) { return ERROR_MGR(TamrixEnv_get_value(env_of(enc), ENV_ERROR_MANAGER)); }
NodeMgr_ptr nodes_of(BeEnc_ptr enc)
{
  return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env_of(enc), ENV_NODE_MGR));
}
OptsHandler_ptr opts_of(BeEnc_ptr enc) { return OPTS_HANDLER(TamrixEnv_get_value(env_of(enc), ENV_OPTS_HANDLER)); }

hash_ptr Bmc_Tableau_get_handled_hash(SymbTable_ptr st, const char *name)
{
  if (std::string(name) != kMemoName) error_unreachable_code();
  return SymbTable_get_handled_hash_ptr(st, name, nullptr, nullptr, nullptr, nullptr,
                                        SymbTable_clear_handled_remove_action_hash, nullptr);
}

// The key is a chain of shared nodes, so equal arguments give the same pointer and the hash can
// compare by address. Nothing in the key tells the two encodings apart: an entry made by one is
// returned to the other, so both must mean the same for equal arguments.
node_ptr memo_key(BeEnc_ptr enc, node_ptr f, int time, int k, int l)
{
  NodeMgr_ptr nodes = nodes_of(enc);
  return NodeMgr_find_node(
      nodes, CONS, f,
      NodeMgr_find_node(nodes, CONS, NODE_FROM_INT(time),
                        NodeMgr_find_node(nodes, CONS, NODE_FROM_INT(k), NODE_FROM_INT(l))));
}

// Null stands for "not computed yet", which works only as long as no stored BE is itself a null
// pointer.
be_ptr memo_lookup(BeEnc_ptr enc, node_ptr key)
{
  return static_cast<be_ptr>(find_assoc(Bmc_Tableau_get_handled_hash(st_of(enc), kMemoName), key));
}

void memo_insert(BeEnc_ptr enc, node_ptr key, be_ptr be)
{
  insert_assoc(Bmc_Tableau_get_handled_hash(st_of(enc), kMemoName), key, be);
}

bool is_name(node_ptr f)
{
  switch (node_get_type(f)) {
    case DOT:
    case ATOM:
    case BIT:
    case ARRAY: return true;
    default: return false;
  }
}

// A Boolean variable of the encoding, with the checks of array elements.
void check_variable(BeEnc_ptr enc, node_ptr name, bool under_not)
{
  SymbTable_ptr st = st_of(enc);
  if (node_get_type(name) == ARRAY) {
    if (!SymbTable_is_symbol_declared(st, name))
      ErrorMgr_internal_error(errmgr_of(enc), under_not ? "Unexpected scalar or undefined node\n"
                                                        : "Unexpected array node\n");
    if (!SymbTable_is_symbol_bool_var(st, name)) {
      TamrixEnv_ptr env = env_of(enc);
      FILE *err = StreamMgr_get_error_stream(STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)));
      char *text = sprint_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), name);
      std::fprintf(err, "Detected scalar array variable '%s'", text != nullptr ? text : "");
      std::free(text);
      ErrorMgr_internal_error(errmgr_of(enc),
                              "Scalar array variable has been found where a boolean variable had to be used "
                              "instead.\nThis might be due to a bug on your model.");
    }
  } else if (under_not && !SymbTable_is_symbol_declared(st, name)) {
    ErrorMgr_internal_error(errmgr_of(enc), "Unexpected scalar or undefined node\n");
  }
}

// The BE of a name or its negation at one time, with the variable checked before it is looked up
// in the encoding.
be_ptr timed_literal(BeEnc_ptr enc, node_ptr name, bool negated, int time, bool last_of_no_loop)
{
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  check_variable(enc, name, negated);
  // No transition leaves the last state of a path without a loop, so an input there has no value
  // to rely on. Both the plain and the negated literal become false, which is why this return
  // comes before the negation.
  if (last_of_no_loop && SymbTable_is_symbol_input_var(st_of(enc), name)) return Be_Falsity(mgr);
  be_ptr v = BeEnc_name_to_timed(enc, name, time);
  return negated ? Be_Not(mgr, v) : v;
}

// ---- Future time -------------------------------------------------------------

be_ptr future_at(BeEnc_ptr enc, node_ptr f, int i, int k, int l);

// Builds one operator at time i from its operands through future_at, which memoises them. With a
// loop, position k is the same state as l, so the distinct positions are 0 to k - 1.
be_ptr future_op(BeEnc_ptr enc, node_ptr f, int i, int k, int l)
{
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  const bool no_loop = Bmc_Utils_IsNoLoopback(l);
  switch (node_get_type(f)) {
    case AND: {
      be_ptr q = future_at(enc, cdr(f), i, k, l);
      return Be_And(mgr, future_at(enc, car(f), i, k, l), q);
    }
    case OR: {
      be_ptr q = future_at(enc, cdr(f), i, k, l);
      return Be_Or(mgr, future_at(enc, car(f), i, k, l), q);
    }
    case IFF: {
      be_ptr q = future_at(enc, cdr(f), i, k, l);
      return Be_Iff(mgr, future_at(enc, car(f), i, k, l), q);
    }
    case X: {
      const int succ = Bmc_Utils_GetSuccTime(i, k, l);
      // Without a loop the last position has no successor, so nothing can be claimed about the
      // next state.
      if (Bmc_Utils_IsNoLoopback(succ)) return Be_Falsity(mgr);
      return future_at(enc, car(f), succ, k, l);
    }
    case G: {
      // A finite prefix without a loop cannot show that something holds forever.
      if (no_loop) return Be_Falsity(mgr);
      be_ptr acc = Be_Truth(mgr);
      // The walk begins at min(i, l) because looping back can reach positions before i. With i =
      // 3, k = 5, l = 1 it covers 4, 3, 2 and 1.
      for (int j = k - 1; j >= std::min(i, l); --j) {
        be_ptr p = future_at(enc, car(f), j, k, l);
        if (Be_IsFalse(mgr, p)) return Be_Falsity(mgr);
        acc = Be_And(mgr, acc, p);
      }
      return acc;
    }
    case F: {
      // Without a loop position k is a state of its own and must be tried; with a loop it repeats
      // l and is left out.
      const int from = no_loop ? k : k - 1;
      const int to = no_loop ? i : std::min(i, l);
      be_ptr acc = Be_Falsity(mgr);
      for (int j = from; j >= to; --j) {
        be_ptr p = future_at(enc, car(f), j, k, l);
        if (Be_IsTrue(mgr, p)) return Be_Truth(mgr);
        acc = Be_Or(mgr, acc, p);
      }
      return acc;
    }
    case U:
    case V: {
      const bool until = node_get_type(f) == U;
      // The number of distinct positions reachable from i. With i = 3, k = 5, l = 1 it is 5 - 1 =
      // 4, and the successors give the order 3, 4, 1, 2. The order matters here, unlike for G and
      // F, because p must hold before q.
      const int n = no_loop ? k - i + 1 : k - std::min(i, l);
      std::vector<int> times;
      for (int j = i, m = 0; m < std::max(n, 1); ++m) {
        times.push_back(j);
        j = Bmc_Utils_GetSuccTime(j, k, l);
      }
      // Folded from the last position back to the first.
      const int last = times.back();
      be_ptr acc;
      if (until) {
        acc = future_at(enc, cdr(f), last, k, l);
      } else {
        acc = future_at(enc, cdr(f), last, k, l);
        // On a loop, q at every position is enough for V, even if p does not occur. Without one
        // the path may continue, so p has to release q at the last position at the latest.
        if (no_loop) acc = Be_And(mgr, future_at(enc, car(f), last, k, l), acc);
      }
      // Starts at the last position but one, since the last is already in acc. Testing before
      // decrementing keeps the unsigned index from running below zero, and a single position skips
      // the loop.
      for (size_t m = times.size() - 1; m-- > 0;) {
        be_ptr p = future_at(enc, car(f), times[m], k, l);
        be_ptr q = future_at(enc, cdr(f), times[m], k, l);
        // One step of the usual expansions: p U q is q or (p and the rest), p V q is q and (p or
        // the rest).
        acc = until ? Be_Or(mgr, q, Be_And(mgr, p, acc)) : Be_And(mgr, q, Be_Or(mgr, p, acc));
      }
      return acc;
    }
    // There is no break after this call or the next one, so both rely on the error call not
    // returning.
    case IMPLIES: ErrorMgr_internal_error(errmgr_of(enc), "'Implies' should had been nnf-ed away!\n");
    case EX:
    case AX:
    case EF:
    case AF:
    case EG:
    case AG:
    case EU:
    case AU:
    case EBF:
    case ABF:
    case EBG:
    case ABG:
    case EBU:
    case ABU:
      ErrorMgr_internal_error(errmgr_of(enc), "Unexpected CTL operator, node type %d\n", node_get_type(f));
    default: error_unreachable_code();
  }
}

// Constants and literals are answered directly; operators go through the memo, so a subformula
// shared by several parents is built once for each time and loop.
be_ptr future_at(BeEnc_ptr enc, node_ptr f, int i, int k, int l)
{
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  const bool last_no_loop = i == k && Bmc_Utils_IsNoLoopback(l);
  switch (node_get_type(f)) {
    case TRUE: return Be_Truth(mgr);
    case FALSE: return Be_Falsity(mgr);
    case DOT:
    case ATOM:
    case BIT:
    case ARRAY: return timed_literal(enc, f, false, i, last_no_loop);
    case NOT:
      // Negation is accepted only directly on a variable name, as negation normal form requires;
      // even a negated constant is rejected.
      if (!is_name(car(f))) ErrorMgr_internal_error(errmgr_of(enc), "Unexpected scalar or undefined node\n");
      return timed_literal(enc, car(f), true, i, last_no_loop);
    default: break;
  }
  node_ptr key = memo_key(enc, f, i, k, l);
  be_ptr memo = memo_lookup(enc, key);
  if (memo != nullptr) return memo;
  be_ptr result = future_op(enc, f, i, k, l);
  memo_insert(enc, key, result);
  return result;
}

// ---- Past time ---------------------------------------------------------------

struct TimeDomain {
  int start;
  int step;
  // How many positions the walk visits. It alone ends the walk, since next would go round the loop
  // forever.
  int count;
  int last;
  int wrap;
  // With last = 4 and wrap = 2, the positions after 3 are 4, 2, 3 and so on.
  int next(int t) const { return t == last ? wrap : t + step; }
};

bool is_past_op(int type)
{
  switch (type) {
    case S:
    case T:
    case Y:
    case Z:
    case H:
    case O: return true;
    default: return false;
  }
}

bool is_binary(int type)
{
  switch (type) {
    case AND:
    case OR:
    case IFF:
    case U:
    case V:
    case S:
    case T: return true;
    default: return false;
  }
}

// Evaluates formulas with past operators on virtual times. On a loop, times from k on are further
// copies of the loop body: operators see them as distinct because their past differs, and literal
// folds them back onto real states. The at method picks the operator, evaluate_on combines
// operands over a walk, and project lays out that walk.
class PastTableau {
 public:
  explicit PastTableau(BeEnc_ptr enc) : d_enc(enc), d_mgr(BeEnc_get_be_manager(enc)) {}

  be_ptr at(node_ptr f, int i, int k, int l)
  {
    const bool no_loop = Bmc_Utils_IsNoLoopback(l);
    // Before the start nothing holds. This is what makes Y false at time 0.
    if (i < 0) return Be_Falsity(d_mgr);
    // Times after k do not exist without a loop, so X at k becomes false here, and G cannot be
    // shown on a finite prefix.
    if (no_loop && (i > k || node_get_type(f) == G)) return Be_Falsity(d_mgr);
    switch (node_get_type(f)) {
      case TRUE: return Be_Truth(d_mgr);
      case FALSE: return Be_Falsity(d_mgr);
      case DOT:
      case ATOM:
      case BIT:
      case ARRAY: return literal(f, false, i, k, l);
      case NOT:
        if (!is_name(car(f))) ErrorMgr_internal_error(errmgr_of(d_enc), "Unexpected scalar or undefined node\n");
        return literal(car(f), true, i, k, l);
      default: break;
    }
    node_ptr key = memo_key(d_enc, f, i, k, l);
    be_ptr memo = memo_lookup(d_enc, key);
    if (memo != nullptr) return memo;
    be_ptr result;
    node_ptr p = car(f), q = cdr(f);
    switch (node_get_type(f)) {
      case AND: {
        be_ptr a = at(p, i, k, l);
        result = Be_And(d_mgr, a, at(q, i, k, l));
        break;
      }
      case OR: {
        be_ptr a = at(p, i, k, l);
        result = Be_Or(d_mgr, a, at(q, i, k, l));
        break;
      }
      case IFF: {
        be_ptr a = at(p, i, k, l);
        result = Be_Iff(d_mgr, a, at(q, i, k, l));
        break;
      }
      // F, G, O and H are the binary operators without the side operand. The end is open towards
      // the future and 0 towards the past; conj selects "at all positions" rather than "at some
      // position".
      case F: result = evaluate_on(p, nullptr, i, kUnbounded, k, l, false, 1); break;
      case U: result = evaluate_on(p, q, i, kUnbounded, k, l, false, 1); break;
      case G: result = evaluate_on(p, nullptr, i, kUnbounded, k, l, true, 1); break;
      case V:
        // Without a loop the path may go on past k, so q must be released
        // within the bound (as in the future-time encoding).
        if (no_loop) result = released_within_bound(p, q, i, k, l);
        else result = evaluate_on(p, q, i, kUnbounded, k, l, true, 1);
        break;
      case O: result = evaluate_on(p, nullptr, i, 0, k, l, false, -1); break;
      case S: result = evaluate_on(p, q, i, 0, k, l, false, -1); break;
      case H: result = evaluate_on(p, nullptr, i, 0, k, l, true, -1); break;
      case T: result = evaluate_on(p, q, i, 0, k, l, true, -1); break;
      // X and Y use a walk of one position, whose start and end are equal, so that a time beyond
      // the unrolled loop is folded by project. The conjunction of a single value is that value.
      case X: result = evaluate_on(p, nullptr, i + 1, i + 1, k, l, true, 1); break;
      case Y: result = evaluate_on(p, nullptr, i - 1, i - 1, k, l, true, 1); break;
      case Z:
        // Z differs from Y only at time 0, where there is no previous state and Z holds.
        result = i == 0 ? Be_Truth(d_mgr) : evaluate_on(p, nullptr, i - 1, i - 1, k, l, true, 1);
        break;
      default:
        ErrorMgr_internal_error(errmgr_of(d_enc), "Unexpected operator, node type %d", node_get_type(f));
    }
    memo_insert(d_enc, key, result);
    return result;
  }

  // Combines the operands over the positions from t0 towards e. With conj false the result is an
  // OR over t of q at t and p at all positions before t; with conj true, AND and OR change places.
  // For p U q at 0, k = 2 and no loop this gives q0, or q1 and p0, or q2 and p0 and p1.
  be_ptr evaluate_on(node_ptr p, node_ptr q, int t0, int e, int k, int l, bool conj, int step)
  {
    // The walk follows the operand that decides the result: q for a binary operator, otherwise p.
    const TimeDomain d = project(q != nullptr ? q : p, t0, e, k, l, true, step);
    be_ptr r = conj ? Be_Truth(d_mgr) : Be_Falsity(d_mgr);
    // An empty walk gives the neutral element: true for a conjunction, false for a disjunction.
    if (d.count <= 0) return r;
    int t = d.start;
    for (int n = 0; n < d.count; ++n, t = d.next(t)) {
      be_ptr tt;
      if (q == nullptr) {
        tt = at(p, t, k, l);
      } else {
        tt = at(q, t, k, l);
        // The side operand gets its own walk from t0 up to but excluding t. It is projected
        // separately because p and q may nest past operators to different depths and so repeat
        // from different times.
        const TimeDomain in = project(p, t0, t, k, l, false, step);
        int u = in.start;
        for (int m = 0; m < in.count; ++m, u = in.next(u)) {
          be_ptr pu = at(p, u, k, l);
          tt = conj ? Be_Or(d_mgr, tt, pu) : Be_And(d_mgr, tt, pu);
        }
      }
      r = conj ? Be_And(d_mgr, r, tt) : Be_Or(d_mgr, r, tt);
    }
    return r;
  }

  // OR over j = i .. k of (p_j AND q_i AND ... AND q_j).
  be_ptr released_within_bound(node_ptr p, node_ptr q, int i, int k, int l)
  {
    be_ptr r = Be_Falsity(d_mgr);
    be_ptr qs = Be_Truth(d_mgr);
    for (int j = i; j <= k; ++j) {
      // The q at j is added before p at j is used, since the releasing position needs both. For i
      // = 0 and k = 1 the result is p0 and q0, or p1 and q0 and q1.
      qs = Be_And(d_mgr, qs, at(q, j, k, l));
      r = Be_Or(d_mgr, r, Be_And(d_mgr, at(p, j, k, l), qs));
    }
    return r;
  }

  // Lays out the positions from t0 to e on which f can still take new values. The outer walk
  // includes e and the inner one stops before it. An end that lies before t0 on a loop was reached
  // by wrapping, so it is moved forward by whole loop lengths first.
  TimeDomain project(node_ptr f, int t0, int e, int k, int l, bool outer, int step)
  {
    const int o = outer ? 1 : 0;
    const int no_loop_code = Bmc_Utils_GetNoLoopback();
    // The no-loop code fills last and wrap for walks that go straight on. It must not equal a time
    // the walk visits, or next would jump.
    TimeDomain d{t0, step, 0, no_loop_code, no_loop_code};
    if (Bmc_Utils_IsNoLoopback(l)) {
      d.count = e == kUnbounded ? o + (k - t0) : o + std::abs(e - t0);
      return d;
    }
    if (step < 0) {
      // Towards the past the walk does not wrap: it goes down through the unrolled copies to the
      // real start. From t0 = 6 to e = 4 an inner walk visits 6 and 5.
      d.count = o + t0 - e;
      return d;
    }
    const int tau_f = tau(f);
    const int h = k - l;
    // Each level of past nesting can look one copy of the loop further back before its values
    // repeat, so the repeating part moves up by tau loop lengths. With k = 5, l = 2 and tau = 1
    // the length is 3 and the repeating part is 5 to 7 instead of 2 to 4.
    const int kk = k + h * tau_f;
    const int ll = l + h * tau_f;
    while (e < t0) e += h;
    // A time beyond the unrolled part is moved to the equal position in its last copy. With ll =
    // 5, kk = 8 and h = 3, time 9 becomes 5 + 4 % 3 = 6.
    d.start = t0 < kk ? t0 : ll + (t0 - ll) % h;
    // From kk - 1 the walk returns to ll. A walk that starts in the repeating part is cut to h
    // positions, one full round, as more would repeat the same terms.
    d.last = kk - 1;
    d.wrap = ll;
    if (t0 < ll) d.count = outer ? 1 + std::min(e, kk - 1) - t0 : std::min(e, kk) - t0;
    else d.count = outer ? std::min(h, e - t0 + 1) : std::min(h, e - t0);
    return d;
  }

  // The largest number of past operators nested within each other in f. Future operators add
  // nothing, and a negation counts as 0 because it stands directly on a name.
  int tau(node_ptr f)
  {
    if (f == nullptr) return 0;
    switch (node_get_type(f)) {
      case TRUE:
      case FALSE:
      case DOT:
      case ATOM:
      case BIT:
      case ARRAY: return 0;
      default: break;
    }
    auto it = d_tau.find(f);
    if (it != d_tau.end()) return it->second;
    const int type = node_get_type(f);
    int v = is_binary(type) ? std::max(tau(car(f)), tau(cdr(f))) : (type == NOT ? 0 : tau(car(f)));
    if (is_past_op(type)) ++v;
    d_tau[f] = v;
    return v;
  }

 private:
  be_ptr literal(node_ptr name, bool negated, int i, int k, int l)
  {
    int j = i;
    const bool no_loop = Bmc_Utils_IsNoLoopback(l);
    // Folds a virtual time onto a real state of the loop. With k = 5 and l = 2, time 9 becomes 2 +
    // 7 % 3 = 3, and k itself becomes l.
    if (!no_loop && i >= k) j = l + (i - l) % (k - l);
    check_variable(d_enc, name, negated);
    // Same rule as in timed_literal: an input at the last position of an open path makes either
    // polarity false.
    if (no_loop && j == k && SymbTable_is_symbol_input_var(st_of(d_enc), name)) return Be_Falsity(d_mgr);
    be_ptr v = BeEnc_name_to_timed(d_enc, name, j);
    return negated ? Be_Not(d_mgr, v) : v;
  }

  BeEnc_ptr d_enc;
  Be_Manager_ptr d_mgr;
  // Nesting depths already computed, kept for the life of this object, so that shared subformulas
  // are measured once.
  std::unordered_map<node_ptr, int> d_tau;
};

bool use_past_encoding(BeEnc_ptr enc, node_ptr f)
{
  return !isPureFuture(f) || opt_bmc_force_pltl_tableau(opts_of(enc));
}

// True on paths whose state k equals some earlier state. With k = 0 there is no earlier state and
// the result is false.
be_ptr loop_exists(BeEnc_ptr enc, int k)
{
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  be_ptr r = Be_Falsity(mgr);
  for (int i = 0; i < k; ++i) r = Be_Or(mgr, r, Bmc_Tableau_GetLoopCondition(enc, k, i));
  return r;
}

// The map holds 2 for a pure formula and 1 for one with a past operator, so each shared operator
// node is examined once.
bool pure_future_rec(node_ptr f, std::unordered_map<node_ptr, int> &seen)
{
  if (f == nullptr) return true;
  switch (node_get_type(f)) {
    case TRUE:
    case FALSE:
    case DOT:
    case ATOM:
    case BIT:
    case ARRAY: return true;
    default: break;
  }
  auto it = seen.find(f);
  if (it != seen.end()) return it->second == 2;
  const int type = node_get_type(f);
  bool pure;
  if (is_past_op(type)) pure = false;
  else if (type == AND || type == OR || type == IFF || type == U || type == V)
    pure = pure_future_rec(car(f), seen) && pure_future_rec(cdr(f), seen);
  else pure = pure_future_rec(car(f), seen);
  seen[f] = pure ? 2 : 1;
  return pure;
}

}  // namespace

bool isPureFuture(const node_ptr pltl_wff)
{
  std::unordered_map<node_ptr, int> seen;
  return pure_future_rec(pltl_wff, seen);
}

// Equates every current-state variable at times k and l. Input variables are not compared, so two
// states count as equal whatever inputs led out of them. A model without state variables gives
// true.
be_ptr Bmc_Tableau_GetLoopCondition(const BeEnc_ptr be_enc, const int k, const int l)
{
  Be_Manager_ptr mgr = BeEnc_get_be_manager(be_enc);
  be_ptr r = Be_Truth(mgr);
  for (int v = BeEnc_get_first_untimed_var_index(be_enc, BE_VAR_TYPE_CURR); v >= 0;
       v = BeEnc_get_next_var_index(be_enc, v, BE_VAR_TYPE_CURR)) {
    r = Be_And(mgr, r, Be_Iff(mgr, BeEnc_index_to_timed(be_enc, v, k), BeEnc_index_to_timed(be_enc, v, l)));
  }
  return r;
}

be_ptr BmcInt_Tableau_GetAtTime(const BeEnc_ptr be_enc, const node_ptr ltl_wff, const int time, const int k,
                                const int l)
{
  return future_at(be_enc, ltl_wff, time, k, l);
}

// Only the meaning of the formula at time 0; the caller has to add the loop condition and
// fairness.
be_ptr Bmc_TableauPLTL_GetTableau(const BeEnc_ptr be_enc, const node_ptr pltl_wff, const int k, const int l)
{
  PastTableau t(be_enc);
  return t.at(pltl_wff, 0, k, l);
}

be_ptr Bmc_TableauPLTL_GetSingleLoop(const BeFsm_ptr be_fsm, const node_ptr pltl_wff, const int k, const int l)
{
  BeEnc_ptr enc = BeFsm_get_be_encoding(be_fsm);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  be_ptr loop = Bmc_Tableau_GetLoopCondition(enc, k, l);
  be_ptr fair = Bmc_Model_GetFairness(be_fsm, k, l);
  return Be_And(mgr, loop, Be_And(mgr, fair, Bmc_TableauPLTL_GetTableau(enc, pltl_wff, k, l)));
}

// Requires the formula at every time of the path, as G would, with the loop going back to 0 so
// that all positions from 0 to k - 1 belong to it.
be_ptr Bmc_TableauPLTL_GetAllTimeTableau(const BeEnc_ptr be_enc, const node_ptr pltl_wff, const int k)
{
  PastTableau t(be_enc);
  return t.evaluate_on(pltl_wff, nullptr, 0, kUnbounded, k, 0, true, 1);
}

be_ptr Bmc_Tableau_GetNoLoop(const BeFsm_ptr be_fsm, const node_ptr ltl_wff, const int k)
{
  BeEnc_ptr enc = BeFsm_get_be_encoding(be_fsm);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  const int no_loop = Bmc_Utils_GetNoLoopback();
  be_ptr fair = Bmc_Model_GetFairness(be_fsm, k, no_loop);
  // When fairness cannot be met without a loop, the result is false whatever the formula says, so
  // the tableau is not built.
  if (Be_IsFalse(mgr, fair)) return Be_Falsity(mgr);
  if (use_past_encoding(enc, ltl_wff)) return Bmc_TableauPLTL_GetTableau(enc, ltl_wff, k, no_loop);
  return Be_And(mgr, fair, future_at(enc, ltl_wff, 0, k, no_loop));
}

be_ptr Bmc_Tableau_GetSingleLoop(const BeFsm_ptr be_fsm, const node_ptr ltl_wff, const int k, const int l)
{
  BeEnc_ptr enc = BeFsm_get_be_encoding(be_fsm);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  if (use_past_encoding(enc, ltl_wff)) return Bmc_TableauPLTL_GetSingleLoop(be_fsm, ltl_wff, k, l);
  be_ptr loop = Bmc_Tableau_GetLoopCondition(enc, k, l);
  be_ptr tab = future_at(enc, ltl_wff, 0, k, l);
  return Be_And(mgr, loop, Be_And(mgr, tab, Bmc_Model_GetFairness(be_fsm, k, l)));
}

// One disjunct for each loop start from l to k - 1, each tying its own tableau and fairness to its
// own loop condition. If l is not below k the result is false.
be_ptr Bmc_Tableau_GetAllLoops(const BeFsm_ptr be_fsm, const node_ptr ltl_wff, const int k, const int l)
{
  BeEnc_ptr enc = BeFsm_get_be_encoding(be_fsm);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  be_ptr r = Be_Falsity(mgr);
  if (use_past_encoding(enc, ltl_wff)) {
    for (int j = l; j < k; ++j) {
      be_ptr single = Bmc_TableauPLTL_GetSingleLoop(be_fsm, ltl_wff, k, j);
      if (!Be_IsFalse(mgr, single)) r = Be_Or(mgr, r, single);
    }
    return r;
  }
  for (int j = l; j < k; ++j) {
    be_ptr tab = Be_And(mgr, future_at(enc, ltl_wff, 0, k, j), Bmc_Model_GetFairness(be_fsm, k, j));
    r = Be_Or(mgr, r, Be_And(mgr, tab, Bmc_Tableau_GetLoopCondition(enc, k, j)));
    // Once the disjunction is true, further loops cannot change it.
    if (Be_IsTrue(mgr, r)) break;
  }
  return r;
}

// A shortcut for formulas with one level of temporal operators: for most shapes the tableau does
// not depend on where the loop starts, so one tableau with the loop at 0 is joined with "some loop
// exists". Apart from the cases for X, fairness is not added, so the caller must make sure there
// is none.
be_ptr Bmc_Tableau_GetAllLoopsDepth1(const BeFsm_ptr be_fsm, const node_ptr ltl_wff, const int k)
{
  BeEnc_ptr enc = BeFsm_get_be_encoding(be_fsm);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  NodeMgr_ptr nodes = nodes_of(enc);
  const bool past = use_past_encoding(enc, ltl_wff);
  const int type = node_get_type(ltl_wff);
  switch (type) {
    case DOT:
    case ATOM:
    case BIT:
    case ARRAY:
    case NOT:
    case TRUE:
    case FALSE:
      if (!past) ErrorMgr_internal_error(errmgr_of(enc), "Unexpected formula with depth zero had been found.\n");
      break;
    case U:
    // A loop adds no witness here: seen from time 0 it offers positions 0 to k - 1, which the
    // no-loop tableau combined with this result already covers.
    case F: return Be_Falsity(mgr);
    case X:
      if (past) return k <= 1 ? Bmc_TableauPLTL_GetSingleLoop(be_fsm, ltl_wff, k, 0) : Be_Falsity(mgr);
      if (k == 0) {
        be_ptr tab = Be_And(mgr, future_at(enc, car(ltl_wff), 0, 0, 0), Bmc_Model_GetFairness(be_fsm, 0, 0));
        return Be_And(mgr, tab, Bmc_Tableau_GetLoopCondition(enc, 0, 0));
      }
      return Be_Falsity(mgr);
    case V:
      // If p releases q, the no-loop tableau has that case already. What a loop adds is q holding
      // forever, so only G of the right operand is built.
      if (past) return Be_And(mgr, loop_exists(enc, k), Bmc_TableauPLTL_GetAllTimeTableau(enc, cdr(ltl_wff), k));
      return Be_And(mgr, loop_exists(enc, k),
                    future_at(enc, NodeMgr_find_node(nodes, G, cdr(ltl_wff), nullptr), 0, k, 0));
    default: break;
  }
  if (past) {
    PastTableau t(enc);
    return Be_And(mgr, loop_exists(enc, k), t.at(ltl_wff, 0, k, 0));
  }
  return Be_And(mgr, loop_exists(enc, k), future_at(enc, ltl_wff, 0, k, 0));
}

// Chooses by l among no loop, one given loop and all of them. In the last case the open path and
// the loops are joined by OR, as either kind may be a witness.
be_ptr Bmc_Tableau_GetLtlTableau(const BeFsm_ptr be_fsm, const node_ptr ltl_wff, const int k, const int l)
{
  BeEnc_ptr enc = BeFsm_get_be_encoding(be_fsm);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  if (Bmc_Utils_IsAllLoopbacks(l)) {
    be_ptr n = Bmc_Tableau_GetNoLoop(be_fsm, ltl_wff, k);
    // At bound 0 there is no earlier state to loop back to.
    if (k == 0) return Be_Or(mgr, n, Be_Falsity(mgr));
    // The shortcuts below leave fairness out, so they are taken only when the model has no
    // fairness constraints.
    if (opt_bmc_optimized_tableau(opts_of(enc)) && BeFsm_get_fairness_list(be_fsm) == nullptr) {
      const int depth = Wff_get_depth(env_of(enc), ltl_wff);
      // Without temporal operators only the state at time 0 matters, and a loop cannot change it.
      if (depth == 0) return Be_Or(mgr, n, Be_Falsity(mgr));
      if (depth == 1) return Be_Or(mgr, n, Bmc_Tableau_GetAllLoopsDepth1(be_fsm, ltl_wff, k));
    }
    return Be_Or(mgr, n, Bmc_Tableau_GetAllLoops(be_fsm, ltl_wff, k, 0));
  }
  if (Bmc_Utils_IsNoLoopback(l)) return Bmc_Tableau_GetNoLoop(be_fsm, ltl_wff, k);
  return Bmc_Tableau_GetSingleLoop(be_fsm, ltl_wff, k, l);
}
