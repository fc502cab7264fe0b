// The non-incremental SBMC tableau (the linear encoding of past LTL of
// Biere, Heljanko, Junttila, Latvala and Schuppan): every subformula gets a
// value per time and per virtual unrolling of the loop, and one
// loop-selector variable chooses the loop. One build is one object: its
// memo, caches, slots and past depth live and die with it. Chains along
// time are filled by loops, so only the formula nesting recurses.
#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/bmc/bmc.h"
#include "core/bmc/bmcBmc.h"
#include "core/bmc/bmcModel.h"
#include "core/bmc/bmcUtils.h"
#include "core/bmc/sbmc/sbmcBmc.h"
#include "core/bmc/sbmc/sbmcStructs.h"
#include "core/bmc/sbmc/sbmcUtils.h"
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
#include "core/utils/utils.h"

namespace {

// The node kinds that stand for a boolean variable, and the ones get_f accepts under NOT.
bool is_name(int type) { return type == DOT || type == ATOM || type == ARRAY || type == BIT; }

// Used just to choose the error text: CTL operators are rejected like any other unexpected
// operator.
bool is_ctl(int type)
{
  switch (type) {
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
    case ABU: return true;
    default: return false;
  }
}

// NOT counts as a leaf because formulas arrive in negation normal form. It then stands over a
// name, which get_f checks, and has no past operator below it.
bool is_past_leaf(node_ptr f)
{
  const int type = node_get_type(f);
  return is_name(type) || type == TRUE || type == FALSE || type == NOT;
}

// Post-order with an explicit stack: a deeply nested formula must not
// exhaust the call stack.
int past_depth_of(node_ptr root, std::unordered_map<node_ptr, int> &memo)
{
  if (is_past_leaf(root)) return 0;
  // Leaves are never entered in the memo, so they have to be answered here; at() would throw for
  // them.
  auto depth = [&memo](node_ptr f) { return is_past_leaf(f) ? 0 : memo.at(f); };
  // The flag says that the operands of the node have already been pushed, so that on its second
  // visit their depths are in the memo.
  std::vector<std::pair<node_ptr, bool>> work{{root, false}};
  while (!work.empty()) {
    const auto [f, expanded] = work.back();
    // A subformula shared by two parents can be pushed twice before it is computed; the later
    // visit is dropped here.
    if (memo.count(f) != 0) {
      work.pop_back();
      continue;
    }
    const int type = node_get_type(f);
    // binary says that there is a right operand to look at, adds that the operator looks back and
    // so raises the depth by one.
    bool binary = false, adds = false;
    switch (type) {
      case AND:
      case OR:
      case IFF:
      case U:
      case V: binary = true; break;
      case S:
      case T:
        binary = true;
        adds = true;
        break;
      case X:
      case G:
      case F: break;
      case Y:
      case Z:
      case H:
      case O: adds = true; break;
      default: error_unreachable_code();
    }
    if (!expanded) {
      // Must be set before the pushes, which can move the vector's storage. f and expanded are
      // copies and stay valid.
      work.back().second = true;
      if (binary && !is_past_leaf(cdr(f))) work.emplace_back(cdr(f), false);
      if (!is_past_leaf(car(f))) work.emplace_back(car(f), false);
      continue;
    }
    work.pop_back();
    // The deeper operand counts, plus one for a past operator. For O (p AND Y q), Y q gives 1, the
    // AND keeps 1 and the O makes it 2; future operators add nothing.
    const int d = binary ? std::max(depth(car(f)), depth(cdr(f))) : depth(car(f));
    memo[f] = adds ? d + 1 : d;
  }
  return memo.at(root);
}

// Names one value of the translation: subformula, by pointer, at time i in virtual unrolling d.
struct Key {
  node_ptr f;
  int i;
  int d;
  bool operator==(const Key &o) const { return f == o.f && i == o.i && d == o.d; }
};
struct KeyHash {
  size_t operator()(const Key &k) const
  {
    // Colliding hashes cost time but not correctness, since equality compares all three parts.
    return std::hash<const void *>()(k.f) ^ (static_cast<size_t>(k.i) * 0x9e3779b97f4a7c15ULL) ^
           (static_cast<size_t>(k.d) << 40);
  }
};

// Builds the value of one formula for one bound. get_f looks a value up or has compute_f derive it
// from the operands and the neighbouring time. At time k, last_f and last_g continue through the
// loop, and prev steps back for past operators. Depth d runs from 0 to the formula's past depth:
// each further pass round the loop may see a different past, until that depth is reached.
class Tableau {
 public:
  Tableau(BeEnc_ptr enc, node_ptr f, int k, int l)
      : d_enc(enc),
        d_mgr(BeEnc_get_be_manager(enc)),
        d_st(BaseEnc_get_symb_table(BASE_ENC(enc))),
        d_env(SymbTable_get_environment(d_st)),
        d_k(k),
        d_l(l),
        d_all(Bmc_Utils_IsAllLoopbacks(l)),
        d_none(Bmc_Utils_IsNoLoopback(l))
  {
    OptsHandler_ptr opts = OPTS_HANDLER(TamrixEnv_get_value(d_env, ENV_OPTS_HANDLER));
    // The options are read before the slots are numbered, because number_slots depends on the
    // GF/FG option.
    d_il_opt = opt_bmc_sbmc_il_opt(opts);
    d_gf_fg_opt = opt_bmc_sbmc_gf_fg_opt(opts);
    d_cache_opt = opt_bmc_sbmc_cache(opts);
    d_lvar = sbmc_loop_var_name_get(d_env);
    // Also fills d_pd for the non-leaf subformulas, so that later pd calls are plain lookups.
    d_P = past_depth_of(f, d_pd);
    d_slots = Bmc_Hash_new_htable(d_env);
    number_slots(f);
    if (d_cache_opt) {
      // The count includes the names and connectives marked -2, so it bounds the slot numbers from
      // above. With 3 entries, k = 4 and past depth 1 this gives 3 * 5 * 2 = 30 places.
      const size_t n = static_cast<size_t>(Bmc_Hash_size(d_slots)) * static_cast<size_t>(k + 1) *
                       static_cast<size_t>(d_P + 1);
      d_cache_f.assign(n, nullptr);
      d_cache_g.assign(n, nullptr);
      // Entry j - 1 holds il(j), for j from 1 to k. The vector stays empty when either option is
      // off, which sends il to its uncached way.
      if (d_il_opt) d_cache_il.assign(static_cast<size_t>(k), nullptr);
    }
  }
  ~Tableau() { Bmc_Hash_delete_table(d_slots); }
  // A copy would share d_slots, and both destructors would delete it.
  Tableau(const Tableau &) = delete;
  Tableau &operator=(const Tableau &) = delete;

  be_ptr top(node_ptr f)
  {
    be_ptr r = get_f(f, 0, 0);
    // For one loop or none the selectors are constants, so there is nothing to constrain.
    if (!d_all) return r;
    be_ptr am = Be_Truth(d_mgr);
    be_ptr seen = Be_Falsity(d_mgr);
    // At most one selector may be true: seen collects l_0 to l_i and forbids l_{i+1}. For k = 3
    // this gives l_0 -> not l_1, and l_0 or l_1 -> not l_2. It is allowed that none is true, which
    // is the path without a loop.
    for (int i = 0; i <= d_k - 2; ++i) {
      seen = Be_Or(d_mgr, seen, el(i));
      am = Be_And(d_mgr, am, Be_Implies(d_mgr, seen, Be_Not(d_mgr, el(i + 1))));
    }
    // A selector may be chosen only if its loop really closes: l_j implies the loop condition for
    // k and j.
    be_ptr ld = Be_Truth(d_mgr);
    for (int j = d_k - 1; j >= 0; --j)
      ld = Be_And(d_mgr, ld, Be_Implies(d_mgr, el(j), Bmc_SBMCTableau_GetLoopCondition(d_enc, d_k, j)));
    return Be_And(d_mgr, r, Be_And(d_mgr, ld, am));
  }

 private:
  int pd(node_ptr g) { return past_depth_of(g, d_pd); }
  // -1 for a subformula that was not numbered, -2 for names and connectives; users test for s >=
  // 0.
  int slot(node_ptr g) { return Bmc_Hash_find(d_slots, g); }
  size_t cache_index(int s, int d, int i) const
  {
    // Time varies fastest, then depth, then slot. With k = 4 and past depth 1, slot 2 at depth 1
    // and time 3 is 3 + 5 * (1 + 2 * 2) = 28.
    return static_cast<size_t>(i) + static_cast<size_t>(d_k + 1) * (static_cast<size_t>(d) +
                                                                   static_cast<size_t>(d_P + 1) * static_cast<size_t>(s));
  }
  // Recognises G F r and F G r, which are then handled as a single operator. False for every
  // formula when the option is off.
  bool is_gf_fg(node_ptr g) const
  {
    if (!d_gf_fg_opt) return false;
    const int t = node_get_type(g);
    if (t != G && t != F) return false;
    const int inner = node_get_type(car(g));
    return (t == G && inner == F) || (t == F && inner == G);
  }

  // Slots: temporal subformulas get 0, 1, ...; connectives and atoms -2.
  void number_slots(node_ptr f)
  {
    Bmc_Stack_ptr stack = Bmc_Stack_new_stack(d_env);
    // Deletes the stack on every way out, an exception included.
    struct StackGuard {
      Bmc_Stack_ptr s;
      ~StackGuard() { Bmc_Stack_delete(s); }
    } guard{stack};
    int next = 0;
    Bmc_Stack_push(stack, f);
    while (Bmc_Stack_size(stack) > 0) {
      node_ptr g = Bmc_Stack_pop(stack);
      // Already numbered: a shared subformula keeps its one slot.
      if (Bmc_Hash_find(d_slots, g) != -1) continue;
      const int type = node_get_type(g);
      if (is_name(type) || type == TRUE || type == FALSE) {
        Bmc_Hash_insert(d_slots, g, -2);
        continue;
      }
      switch (type) {
        case AND:
        case OR:
        case IFF:
          Bmc_Hash_insert(d_slots, g, -2);
          // The right operand is pushed first, so the left one is numbered first. In (p U q) AND G
          // r the AND gets -2, p U q gets 0 and G r gets 1.
          Bmc_Stack_push(stack, cdr(g));
          Bmc_Stack_push(stack, car(g));
          break;
        case NOT:
          Bmc_Hash_insert(d_slots, g, -2);
          Bmc_Stack_push(stack, car(g));
          break;
        case S:
        case U:
        case T:
        case V:
          Bmc_Hash_insert(d_slots, g, next++);
          Bmc_Stack_push(stack, cdr(g));
          Bmc_Stack_push(stack, car(g));
          break;
        case X:
        case Y:
        case Z:
        case H:
        case O:
          Bmc_Hash_insert(d_slots, g, next++);
          Bmc_Stack_push(stack, car(g));
          break;
        case G:
        case F:
          Bmc_Hash_insert(d_slots, g, next++);
          // The inner operator of a GF or FG pair is stepped over and gets no slot. If last_g asks
          // for its value later, that value is kept in d_memo alone.
          Bmc_Stack_push(stack, is_gf_fg(g) ? car(car(g)) : car(g));
          break;
        default: error_unreachable_code();
      }
    }
  }

  // The loop selector at j: the variable for all loops; for one loopback
  // l the constant that selects j = l; no loop selects nothing.
  be_ptr el(int j)
  {
    // Needs the loop variable to be set in the environment before the build.
    if (d_all) return BeEnc_name_to_timed(d_enc, d_lvar, j);
    if (d_none) return Be_Falsity(d_mgr);
    return j == d_l ? Be_Truth(d_mgr) : Be_Falsity(d_mgr);
  }

  // il_i = l_0 OR ... OR l_{i-1}, built along i.
  be_ptr il(int i)
  {
    // True when state i lies on the loop. With k = 3 and l_1 chosen, il(1) is false while il(2)
    // and il(3) are true. i must be at least 1.
    if (static_cast<size_t>(i) <= d_cache_il.size()) {
      for (int j = 1; j <= i; ++j) {
        be_ptr &slot_j = d_cache_il[static_cast<size_t>(j - 1)];
        // Each entry extends the one before it by a single selector, so the disjunctions share
        // their parts.
        if (slot_j == nullptr) slot_j = j == 1 ? el(0) : Be_Or(d_mgr, d_cache_il[static_cast<size_t>(j - 2)], el(j - 1));
      }
      return d_cache_il[static_cast<size_t>(i - 1)];
    }
    be_ptr r = el(0);
    for (int j = 2; j <= i; ++j) r = Be_Or(d_mgr, r, el(j - 1));
    return r;
  }

  // Array elements must be declared and boolean wherever they occur. Other names are checked under
  // a negation only, for being declared.
  void check_variable(node_ptr name, bool under_not)
  {
    ErrorMgr_ptr err = ERROR_MGR(TamrixEnv_get_value(d_env, ENV_ERROR_MANAGER));
    if (node_get_type(name) == ARRAY) {
      if (!SymbTable_is_symbol_declared(d_st, name))
        ErrorMgr_internal_error(err, under_not ? "Unexpected scalar or undefined node\n" : "Unexpected array node\n");
      if (!SymbTable_is_symbol_bool_var(d_st, name)) {
        FILE *errf = StreamMgr_get_error_stream(STREAM_MGR(TamrixEnv_get_value(d_env, ENV_STREAM_MANAGER)));
        char *text = sprint_node(MASTER_PRINTER(TamrixEnv_get_value(d_env, ENV_WFF_PRINTER)), name);
        std::fprintf(errf, "Detected scalar array variable '%s'", text != nullptr ? text : "");
        std::free(text);
        ErrorMgr_internal_error(err,
                                "Scalar array variable has been found where a boolean variable had to be used "
                                "instead.\nThis might be due to a bug on your model.");
      }
    } else if (under_not && !SymbTable_is_symbol_declared(d_st, name)) {
      ErrorMgr_internal_error(err, "Unexpected scalar or undefined node\n");
    }
  }

  be_ptr literal(node_ptr name, bool negated, int i)
  {
    check_variable(name, negated);
    if (i == d_k && SymbTable_is_symbol_input_var(d_st, name)) {
      // No transition leaves k: on a lasso the input at k is the one at
      // the state k equals, the loop selector's time; without a loop there
      // is none.
      if (d_none) return Be_Falsity(d_mgr);
      // State k equals state l here, so the input at l stands in for the one at k.
      if (!d_all) {
        be_ptr v = BeEnc_name_to_timed(d_enc, name, d_l);
        return negated ? Be_Not(d_mgr, v) : v;
      }
      // The negation goes inside, on the input at j. If no selector is true, both the literal and
      // its negation are false at k, so one must not be built by negating the other.
      be_ptr r = Be_Falsity(d_mgr);
      for (int j = 0; j < d_k; ++j) {
        be_ptr v = BeEnc_name_to_timed(d_enc, name, j);
        r = Be_Or(d_mgr, r, Be_And(d_mgr, el(j), negated ? Be_Not(d_mgr, v) : v));
      }
      return r;
    }
    be_ptr v = BeEnc_name_to_timed(d_enc, name, i);
    return negated ? Be_Not(d_mgr, v) : v;
  }

  be_ptr lookup_f(node_ptr g, int i, int d)
  {
    const int s = slot(g);
    // The array answers for numbered operators. The rest, and every value when the cache is off,
    // comes from d_memo.
    if (d_cache_opt && s >= 0) {
      be_ptr c = d_cache_f[cache_index(s, d, i)];
      if (c != nullptr) return c;
    }
    auto it = d_memo.find(Key{g, i, d});
    return it == d_memo.end() ? nullptr : it->second;
  }

  void store_f(node_ptr g, int i, int d, be_ptr r)
  {
    const int type = node_get_type(g);
    const int s = slot(g);
    // X, Y and Z have slots but are not written to the array, so lookup_f finds them in d_memo,
    // which receives every stored value.
    const bool cached = type == S || type == U || type == T || type == V || type == G || type == F ||
                        type == H || type == O;
    if (cached && d_cache_opt && s >= 0) d_cache_f[cache_index(s, d, i)] = r;
    d_memo[Key{g, i, d}] = r;
  }

  be_ptr get_f(node_ptr g, int i, int d)
  {
    const int type = node_get_type(g);
    switch (type) {
      case TRUE: return Be_Truth(d_mgr);
      case FALSE: return Be_Falsity(d_mgr);
      case DOT:
      case ATOM:
      case BIT:
      case ARRAY: return literal(g, false, i);
      case NOT:
        // Negation over anything but a name means that the formula was not brought to negation
        // normal form.
        if (!is_name(node_get_type(car(g))))
          ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(d_env, ENV_ERROR_MANAGER)),
                                  "Unexpected scalar or undefined node\n");
        return literal(car(g), true, i);
      default: break;
    }
    be_ptr known = lookup_f(g, i, d);
    if (known != nullptr) return known;
    // Fill the time chain the value rests on first, one step at a time.
    switch (type) {
      case X:
      case U:
      case V:
        // The value at i rests on the one at i + 1, so the chain is filled from k downwards. For k
        // = 5 and i = 0 the times 5, 4, 3, 2, 1 come first, and each step finds its neighbour
        // ready instead of recursing along time.
        for (int j = d_k; j > i; --j)
          if (lookup_f(g, j, d) == nullptr) store_f(g, j, d, compute_f(g, j, d));
        break;
      case G:
      case F:
        if (is_gf_fg(g)) {
          // A GF or FG pair has the same value at every time, so the one at k is enough.
          if (i < d_k && lookup_f(g, d_k, d) == nullptr) store_f(g, d_k, d, compute_f(g, d_k, d));
        } else {
          for (int j = d_k; j > i; --j)
            if (lookup_f(g, j, d) == nullptr) store_f(g, j, d, compute_f(g, j, d));
        }
        break;
      case Y:
      case Z:
      case S:
      case T:
      case H:
      case O:
        // Past operators rest on i - 1 and are filled upwards. Beyond depth 0 the chain starts at
        // 1, because prev at time 1 goes to time k of the unrolling before and not to time 0.
        for (int j = d == 0 ? 0 : 1; j < i; ++j)
          if (lookup_f(g, j, d) == nullptr) store_f(g, j, d, compute_f(g, j, d));
        break;
      default: break;
    }
    be_ptr r = compute_f(g, i, d);
    store_f(g, i, d, r);
    return r;
  }

  // The value of g one step back (past operators).
  be_ptr prev(node_ptr g, int i, int d)
  {
    // Time 0 at depth 0 has no predecessor; compute_f answers that case before calling here.
    if (d == 0 && 0 < i && i <= d_k) return get_f(g, i - 1, 0);
    if (d > 0 && 1 < i && i <= d_k) {
      // If l_{i-1} is chosen, state i is the first of the loop and was entered from k, in the
      // previous unrolling. With k = 4 and l = 2, time 3 at depth 1 looks back to time 4 at depth
      // 0, and time 4 at depth 1 to time 3 at depth 1.
      be_ptr back = get_f(g, d_k, d - 1);
      return Be_Ite(d_mgr, el(i - 1), back, get_f(g, i - 1, d));
    }
    if (d > 0 && i == 1) return get_f(g, d_k, d - 1);
    error_unreachable_code();
  }

  // Derives one value and leaves the storing to get_f. Calling it directly would bypass the memo
  // and the filled chain.
  be_ptr compute_f(node_ptr g, int i, int d)
  {
    const int type = node_get_type(g);
    ErrorMgr_ptr err = ERROR_MGR(TamrixEnv_get_value(d_env, ENV_ERROR_MANAGER));
    node_ptr p = car(g), q = cdr(g);
    switch (type) {
      case AND: {
        // The right operand is built in its own statement, as C++ does not fix the order in which
        // the arguments of a call are evaluated.
        be_ptr b = get_f(q, i, d);
        return Be_And(d_mgr, get_f(p, i, d), b);
      }
      case OR: {
        be_ptr b = get_f(q, i, d);
        return Be_Or(d_mgr, get_f(p, i, d), b);
      }
      case IFF: {
        be_ptr b = get_f(q, i, d);
        return Be_Iff(d_mgr, get_f(p, i, d), b);
      }
      case X: {
        if (i < d_k) return get_f(p, i + 1, d);
        const int pdg = pd(g);
        // Crossing from k into the loop enters the next unrolling, up to the past depth of g. With
        // past depth 2, depth 0 goes to 1, 1 to 2, and 2 stays at 2.
        return last_f(p, d < pdg ? d + 1 : pdg);
      }
      case U:
      case V: {
        const int pdg = pd(g);
        be_ptr n;
        int e = d;
        if (i < d_k) n = get_f(g, i + 1, d);
        else if (d < pdg) n = last_f(g, d + 1);
        else {
          // In the deepest unrolling the value would depend on itself round the loop. last_g
          // breaks this cycle with a translation that stops at k, and the operands are then taken
          // at that depth too.
          n = last_g(g, pdg);
          e = pdg;
        }
        be_ptr qv = get_f(q, i, e);
        be_ptr pv = get_f(p, i, e);
        // The usual expansion, with n as the value at the next state: U is q or (p and n), V is q
        // and (p or n).
        if (type == U) return Be_Or(d_mgr, qv, Be_And(d_mgr, pv, n));
        return Be_And(d_mgr, qv, Be_Or(d_mgr, pv, n));
      }
      case G:
      case F: {
        const int pdg = pd(g);
        if (is_gf_fg(g)) return i < d_k ? get_f(g, d_k, d) : gf_fg_last(g, pdg);
        be_ptr m;
        // Same three cases as for U and V: the next time, the next unrolling, or at the deepest
        // one a value that does not wrap.
        if (i < d_k) m = get_f(g, i + 1, d);
        else if (d < pdg) m = last_f(g, d + 1);
        else m = gf_fg_last(g, pdg);
        be_ptr pv = get_f(p, i, d);
        return type == G ? Be_And(d_mgr, pv, m) : Be_Or(d_mgr, pv, m);
      }
      case Y:
      case Z:
        // The first state has no predecessor, and this is where the two differ: Y is false there
        // and Z is true.
        if (d == 0 && i == 0) return type == Y ? Be_Falsity(d_mgr) : Be_Truth(d_mgr);
        return prev(p, i, d);
      case S:
      case T: {
        // With nothing before time 0, both S and T come down to their right operand.
        if (d == 0 && i == 0) return get_f(q, 0, 0);
        // The operator's own value one step back, which get_f has already filled in along the
        // chain.
        be_ptr back = prev(g, i, d);
        be_ptr qv = get_f(q, i, d);
        be_ptr pv = get_f(p, i, d);
        if (type == S) return Be_Or(d_mgr, qv, Be_And(d_mgr, pv, back));
        return Be_And(d_mgr, qv, Be_Or(d_mgr, pv, back));
      }
      case O:
      case H: {
        if (d == 0 && i == 0) return get_f(p, 0, 0);
        be_ptr back = prev(g, i, d);
        be_ptr pv = get_f(p, i, d);
        return type == O ? Be_Or(d_mgr, pv, back) : Be_And(d_mgr, pv, back);
      }
      case IMPLIES: ErrorMgr_internal_error(err, "'Implies' should had been nnf-ed away!\n");
      default:
        if (is_ctl(type)) ErrorMgr_internal_error(err, "f: Unexpected CTL operator, node type %d\n", type);
        ErrorMgr_internal_error(err, "f: Unexpected operator, node type %d\n", type);
    }
  }

  // The value after the last state: at the successor of k on the loop.
  be_ptr last_f(node_ptr g, int d)
  {
    if (d_all) {
      // If l_{c-1} is chosen, state k equals state c - 1 and its successor is c. For k = 3 this is
      // (g at 3 and l_2) or (g at 2 and l_1) or (g at 1 and l_0). It is false when no loop is
      // chosen.
      be_ptr r = Be_Falsity(d_mgr);
      for (int c = d_k; c >= 1; --c) r = Be_Or(d_mgr, r, Be_And(d_mgr, get_f(g, c, d), el(c - 1)));
      return r;
    }
    if (d_none) return Be_Falsity(d_mgr);
    // The single loop has a fixed successor of k, so one value is enough.
    return get_f(g, d_l + 1, d);
  }

  // Like last_f, but over the g-translation, so the value does not come back round the loop to k.
  be_ptr last_g(node_ptr g, int d)
  {
    if (d_all) {
      be_ptr r = Be_Falsity(d_mgr);
      for (int c = d_k; c >= 1; --c) r = Be_Or(d_mgr, r, Be_And(d_mgr, get_g(g, c, d), el(c - 1)));
      return r;
    }
    if (d_none) return Be_Falsity(d_mgr);
    return get_g(g, d_l + 1, d);
  }

  // The g-translation follows the path from i to k without wrapping; it
  // is folded from k back to i.
  be_ptr get_g(node_ptr g, int i, int d)
  {
    const int type = node_get_type(g);
    ErrorMgr_ptr err = ERROR_MGR(TamrixEnv_get_value(d_env, ENV_ERROR_MANAGER));
    if (is_ctl(type)) ErrorMgr_internal_error(err, "g: Unexpected CTL operator, node type %d\n", type);
    if (type == IMPLIES) ErrorMgr_internal_error(err, "'Implies' should had been nnf-ed away!\n");
    if (type != U && type != V && type != G && type != F) error_unreachable_code();
    const int s = d_cache_opt ? slot(g) : -1;
    auto cached = [&](int j) -> be_ptr { return s >= 0 ? d_cache_g[cache_index(s, d, j)] : nullptr; };
    // Looks for the first time from i on that is already cached, and folds only the times before
    // it. With k = 4, i = 1 and times 3 and 4 cached, j stops at 3 and the loop below computes 2
    // and 1. With nothing cached j ends at k + 1 and the fold starts at k.
    int j = i;
    while (j <= d_k && cached(j) == nullptr) ++j;
    be_ptr acc = j <= d_k ? cached(j) : nullptr;
    for (int m = j - 1; m >= i; --m) {
      be_ptr v;
      if (type == U || type == V) {
        be_ptr qv = get_f(cdr(g), m, d);
        // The path ends here, so acc is not used: U needs q by k at the latest, and V needs no
        // more than q at k.
        if (m == d_k) v = qv;
        else {
          be_ptr pv = get_f(car(g), m, d);
          v = type == U ? Be_Or(d_mgr, qv, Be_And(d_mgr, pv, acc)) : Be_And(d_mgr, qv, Be_Or(d_mgr, pv, acc));
        }
      } else {
        be_ptr pv = get_f(car(g), m, d);
        if (m == d_k) v = pv;
        else v = type == G ? Be_And(d_mgr, pv, acc) : Be_Or(d_mgr, pv, acc);
      }
      if (s >= 0) d_cache_g[cache_index(s, d, m)] = v;
      acc = v;
    }
    return acc;
  }

  // The value that G, F or a GF/FG pair takes from beyond k in the deepest unrolling.
  be_ptr gf_fg_last(node_ptr g, int d)
  {
    if (d_il_opt && d_k != 0) {
      const int type = node_get_type(g);
      const bool gf = is_gf_fg(g);
      // On a loop, G r and F G r both require r at all loop states, whereas F r and G F r require
      // it at one of them.
      if ((gf && type == F) || (!gf && type == G)) return global_il(gf ? car(car(g)) : car(g), d);
      if ((gf && type == G) || (!gf && type == F)) return eventually_il(gf ? car(car(g)) : car(g), d);
      error_unreachable_code();
    }
    if (d_k != 0 || !d_il_opt) return last_g(g, d);
    // The in-loop form is off for this computation only; restored on every
    // way out.
    struct Restore {
      bool &flag;
      ~Restore() { flag = true; }
    } restore{d_il_opt};
    // For k = 0 there are no loop states to range over, so the g-translation is used. The flag was
    // true on reaching this point, which is why the guard can simply set it back to true.
    d_il_opt = false;
    return last_g(g, d);
  }

  be_ptr global_il(node_ptr r, int d)
  {
    if (d_all) {
      be_ptr acc = Be_Truth(d_mgr);
      // States before the loop are excused: either state i is not on the loop or r holds there.
      for (int i = 1; i <= d_k; ++i) acc = Be_And(d_mgr, Be_Or(d_mgr, Be_Not(d_mgr, il(i)), get_f(r, i, d)), acc);
      // il(k) is the disjunction of all selectors and so demands a loop. Without it a path with no
      // loop would satisfy every clause.
      return Be_And(d_mgr, acc, il(d_k));
    }
    if (d_none) return Be_Falsity(d_mgr);
    be_ptr acc = Be_Truth(d_mgr);
    // State l equals state k, so the times l + 1 to k cover the whole loop: 2, 3 and 4 for l = 1
    // and k = 4.
    for (int i = d_l + 1; i <= d_k; ++i) acc = Be_And(d_mgr, acc, get_f(r, i, d));
    return acc;
  }

  be_ptr eventually_il(node_ptr r, int d)
  {
    if (d_all) {
      be_ptr acc = Be_Falsity(d_mgr);
      // No separate demand for a loop is needed, as without one every il(i) is false and so is the
      // result.
      for (int i = 1; i <= d_k; ++i) acc = Be_Or(d_mgr, acc, Be_And(d_mgr, il(i), get_f(r, i, d)));
      return acc;
    }
    if (d_none) return Be_Falsity(d_mgr);
    be_ptr acc = Be_Falsity(d_mgr);
    for (int i = d_l + 1; i <= d_k; ++i) acc = Be_Or(d_mgr, acc, get_f(r, i, d));
    return acc;
  }

  // Members are initialised in this order, and d_env is read from d_st, so it has to stay after
  // it.
  BeEnc_ptr d_enc;
  Be_Manager_ptr d_mgr;
  SymbTable_ptr d_st;
  TamrixEnv_ptr d_env;
  const int d_k;
  const int d_l;
  const bool d_all;
  const bool d_none;
  // Not constant: gf_fg_last switches it off for the length of one computation.
  bool d_il_opt = true;
  bool d_gf_fg_opt = true;
  bool d_cache_opt = true;
  // Read by el when all loops are encoded; null if the environment has no loop variable.
  node_ptr d_lvar = nullptr;
  // Past depth of the whole formula, the largest value that d takes.
  int d_P = 0;
  std::unordered_map<node_ptr, int> d_pd;
  // Owned, and freed by the destructor.
  hash_ptr_bmc d_slots = nullptr;
  std::unordered_map<Key, be_ptr, KeyHash> d_memo;
  // Indexed through cache_index, null where nothing has been computed yet. Both arrays are empty
  // when the cache option is off.
  std::vector<be_ptr> d_cache_f;
  std::vector<be_ptr> d_cache_g;
  std::vector<be_ptr> d_cache_il;
};

}  // namespace

int bmc_past_depth(const node_ptr ltl_wff)
{
  std::unordered_map<node_ptr, int> memo;
  return past_depth_of(ltl_wff, memo);
}

be_ptr Bmc_SBMCTableau_GetLoopCondition(const BeEnc_ptr be_enc, const int k, const int l)
{
  return Bmc_Tableau_GetLoopCondition(be_enc, k, l);
}

// The unnamed argument is ignored: the value built is the one at time 0 whatever time is passed.
be_ptr BmcInt_SBMCTableau_GetAtTime(const BeEnc_ptr be_enc, const node_ptr ltl_wff, const int, const int k,
                                    const int l)
{
  Tableau t(be_enc, ltl_wff, k, l);
  return t.top(ltl_wff);
}

be_ptr Bmc_SBMCTableau_GetNoLoop(const BeFsm_ptr be_fsm, const node_ptr ltl_wff, const int k)
{
  return BmcInt_SBMCTableau_GetAtTime(BeFsm_get_be_encoding(be_fsm), ltl_wff, 0, k, Bmc_Utils_GetNoLoopback());
}

be_ptr Bmc_SBMCTableau_GetSingleLoop(const BeFsm_ptr be_fsm, const node_ptr ltl_wff, const int k, const int l)
{
  BeEnc_ptr enc = BeFsm_get_be_encoding(be_fsm);
  Be_Manager_ptr mgr = BeEnc_get_be_manager(enc);
  be_ptr loop = Bmc_SBMCTableau_GetLoopCondition(enc, k, l);
  // The loop condition has to be added here, because Tableau::top adds loop conditions only when
  // all loops are encoded.
  return Be_And(mgr, loop, BmcInt_SBMCTableau_GetAtTime(enc, ltl_wff, 0, k, l));
}

be_ptr Bmc_SBMCTableau_GetAllLoops(const BeFsm_ptr be_fsm, const node_ptr ltl_wff, const int k, const int l)
{
  // Nothing to add: for the all-loops value of l, top already ties every selector to its loop
  // condition.
  return BmcInt_SBMCTableau_GetAtTime(BeFsm_get_be_encoding(be_fsm), ltl_wff, 0, k, l);
}

be_ptr Bmc_Gen_SBMCProblem(const BeFsm_ptr be_fsm, const node_ptr ltl_wff, const int k, const int l)
{
  Be_Manager_ptr mgr = BeEnc_get_be_manager(BeFsm_get_be_encoding(be_fsm));
  be_ptr tableau;
  // The two special values of l are tested first; any other value is taken as the state to which k
  // loops back.
  if (Bmc_Utils_IsAllLoopbacks(l)) tableau = Bmc_SBMCTableau_GetAllLoops(be_fsm, ltl_wff, k, l);
  else if (Bmc_Utils_IsNoLoopback(l)) tableau = Bmc_SBMCTableau_GetNoLoop(be_fsm, ltl_wff, k);
  else tableau = Bmc_SBMCTableau_GetSingleLoop(be_fsm, ltl_wff, k, l);
  // The tableau constrains just the formula and the loop. The conjunction with the path of length
  // k from an initial state ties it to the model.
  return Be_And(mgr, Bmc_Model_GetPathWithInit(be_fsm, k), tableau);
}
