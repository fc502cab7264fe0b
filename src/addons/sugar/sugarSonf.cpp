// The two SONF compilers of PSL properties into SMV text and their commands.
// Both normalise the property into an LTL part and SONF formulas
// always(b -> {r} op c) encoded by automata of r; the second scheme first
// removes nested suffix operators by rewriting, splits SONF formulas with
// fresh variables until their premises are simple, and prints the LTL part as
// INIT, INVAR, TRANS and an LTLSPEC.
#include "addons/sugar/sugarSonf.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <unordered_map>
#include <string>
#include <vector>

#include "addons/sugar/sugar.h"
#include "addons/sugar/sugarLtl.h"
#include "addons/sugar/sugarPsl.h"
#include "addons/sugar/sugarSere.h"
#include "addons/sugar/sugarSmv.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/node/node.h"
#include "core/ltl/ltl2smv/ltl2smv.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/opt.h"
#include "core/parser/psl/pslCoreConv.h"
#include "core/parser/psl/pslNode.h"
#include "core/parser/psl/pslSere.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/object.h"
#include "core/utils/utils.h"
#include "shell/utils/utilsCmdOutput.h"

namespace {

// Both recursion guards use this bound but end differently: Depth reports an error and exits,
// while pop_globally hands back the remaining formula unchanged, which still means the same.
const int kMaxDepth = 2000;
// Every pass keeps the meaning; the cap only guards against a rule cycle.
const int kMaxPasses = 100000;

// Process-wide: fresh names never repeat in a run.
int date07_new_var_uniq_id = 0;
// Raised before each use, so the first tableau is ltl_spec_1. It runs for the whole process, which
// keeps the tableaux of several properties in one run apart.
int ltl_spec_counter = 0;

// The -1 for null lets callers compare against a node type without testing for null first, as
// strip and binary do.
int type_of(node_ptr n) { return n == nullptr ? -1 : node_get_type(n); }
NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR); }
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER); }
ErrorMgr_ptr errors_of(TamrixEnv_ptr env) { return (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER); }
SymbTable_ptr symbols_of(TamrixEnv_ptr env) { return (SymbTable_ptr)TamrixEnv_get_value(env, ENV_SYMB_TABLE); }
MasterPrinter_ptr printer_of(TamrixEnv_ptr env) { return (MasterPrinter_ptr)TamrixEnv_get_value(env, ENV_WFF_PRINTER); }

// Scope guard that counts the nesting of one recursive pass through a counter owned by the
// rewriter. The counter is zeroed before the exit, and the destructor lowers only a positive
// count, so outer guards that unwind afterwards cannot take it below zero and a later run starts
// with the full depth.
struct Depth {
  TamrixEnv_ptr env;
  int *d;
  Depth(TamrixEnv_ptr e, int *depth, const char *who) : env(e), d(depth)
  {
    if (++*d > kMaxDepth) {
      *d = 0;
      StreamMgr_print_error(streams_of(env), "%s: formula nested more than %d levels deep\n", who, kMaxDepth);
      ErrorMgr_tamrix_exit(errors_of(env), 1);
    }
  }
  ~Depth()
  {
    if (*d > 0) --*d;
  }
};

// Changes the list in place, so its cells must not be shared with another structure. The caller
// has to keep the result, because an empty list gets its head here. Each call walks to the end, so
// building a list of n elements this way takes quadratic time.
node_ptr append(NodeMgr_ptr nm, node_ptr list, node_ptr e)
{
  node_ptr cell = NodeMgr_cons(nm, e, nullptr);
  if (list == nullptr) return cell;
  node_ptr last = list;
  while (cdr(last) != nullptr) last = cdr(last);
  setcdr(last, cell);
  return list;
}

// A snapshot of the elements: the callers can then free or extend the cons list while they work
// through the formulas it held.
std::vector<node_ptr> to_vector(node_ptr list)
{
  std::vector<node_ptr> v;
  for (; list != nullptr; list = cdr(list)) v.push_back(car(list));
  return v;
}

// Relies on the SERE node types being numbered without gaps from PSL_SERE_BLOCK to
// PSL_SERE_REPEAT; a type added outside that range would not be taken for a SERE here.
bool is_sere(node_ptr n) { return n != nullptr && type_of(n) >= PSL_SERE_BLOCK && type_of(n) <= PSL_SERE_REPEAT; }
bool is_prop(node_ptr n) { return n != nullptr && !is_sere(n) && PslNode_is_propositional(n); }

// Braces around a SERE are looked through.
node_ptr strip(node_ptr n)
{
  while (type_of(n) == PSL_SERE_BLOCK && is_sere(car(n))) n = car(n);
  return n;
}
// Goes one step further than strip, which stops at braces around a Boolean. For {{p}} strip gives
// {p}, since p is not a SERE, while this gives p, the form needed as an operand of a logical
// connective.
node_ptr boolean_of(node_ptr n)
{
  while (type_of(n) == PSL_SERE_BLOCK) n = car(n);
  return n;
}
// True just for a literal [*0]. A SERE such as p[*] that accepts the empty word among others is
// not one, and needs the contains-empty query instead.
bool is_empty_sere(node_ptr n)
{
  n = strip(n);
  return type_of(n) == PSL_SERE_REPEAT && type_of(car(n)) == PSL_REP_STAR && type_of(cdr(n)) == NUMBER &&
         node_get_int(cdr(n)) == 0;
}
// The two parts of a | compound, looking through braces.
bool disjunction(node_ptr n, node_ptr *a, node_ptr *b)
{
  n = strip(n);
  // The operator is a node of its own below PSL_SERE_COMBINE, so the operands sit one level deeper
  // than those that binary reads. On false both outputs are left untouched.
  if (type_of(n) != PSL_SERE_COMBINE || type_of(car(n)) != OR) return false;
  *a = car(car(n));
  *b = cdr(car(n));
  return true;
}
bool binary(node_ptr n, int op, node_ptr *a, node_ptr *b)
{
  n = strip(n);
  if (type_of(n) != op) return false;
  *a = car(n);
  *b = cdr(n);
  return true;
}
// e when n is e[*] with e propositional; a counted e[*k] is not one (e[*0]
// is the empty SERE, not any number of e).
node_ptr prop_star_operand(node_ptr n)
{
  n = strip(n);
  // A repetition keeps its count in cdr, so a null cdr means an unbounded star.
  if (!psl_node_is_propstar(n) || cdr(n) != nullptr) return nullptr;
  return boolean_of(car(car(n)));
}

// ---- Suffix-operator elimination ------------------------------------------------

// The right operand of the fusion that joins the leftmost element b of P.
// An empty match of it cannot fuse, so it must not be read as part of the
// rest, which could then match from b's letter on without it.
node_ptr fused_operand(node_ptr P, node_ptr b)
{
  // Walks down the left spine until the left operand is b, by identity or by structure. For {b :
  // r2} ; r3 the first step sees the sequence, the second the fusion, and r2 is returned. Null
  // means b is not the left operand of any node on the spine, as when P is b alone.
  for (node_ptr x = strip(P); type_of(x) == PSL_SERE_SEQUENCE || type_of(x) == PSL_SERE_FUSE; x = strip(car(x)))
    if (car(x) == b || psl_node_is_equal(car(x), b)) return cdr(x);
  return nullptr;
}

// Turns suffix formulas {r} op c into plain temporal operators where a rule fits. pass does the
// lookup, the depth check and the storing, and rule makes one step and calls pass on the smaller
// formulas it builds. One call need not reach the end, so date_internal repeats it until changed
// stays false.
struct SuffixRewriter {
  TamrixEnv_ptr env;
  NodeMgr_ptr nm;
  int depth = 0;
  // Whether a SERE accepts the empty word, kept for the rewrite: the rules
  // ask it of every rest of a long concatenation, which would be quadratic in
  // its length. A concatenation's answer is its parts' conjunction (as the
  // full query folds it), so the chain is split here, without recursion.
  std::unordered_map<node_ptr, bool> empty_memo;
  // Post-order walk with its own stack. A sequence is met twice: first it is marked and its two
  // parts are pushed above it, then, with both answers in the memo, it is folded. For p ; q[*] the
  // parts give false and true, so the whole cannot be empty.
  bool contains_empty(node_ptr r)
  {
    if (r == nullptr) return psl_sere_contain_empty(r);
    std::vector<std::pair<node_ptr, bool>> work{{r, false}};
    while (!work.empty()) {
      // Copied out of the stack, not referenced, because the pushes below may move the stack's
      // storage.
      auto [n, expanded] = work.back();
      if (empty_memo.count(n) != 0) {
        work.pop_back();
        continue;
      }
      // Whatever is not a complete two-part sequence goes to the library query. The folding below
      // may therefore rely on both operands being present.
      if (type_of(n) != PSL_SERE_SEQUENCE || car(n) == nullptr || cdr(n) == nullptr) {
        empty_memo[n] = psl_sere_contain_empty(n);
        work.pop_back();
        continue;
      }
      if (!expanded) {
        work.back().second = true;
        work.emplace_back(car(n), false);
        work.emplace_back(cdr(n), false);
        continue;
      }
      empty_memo[n] = empty_memo.at(car(n)) && empty_memo.at(cdr(n));
      work.pop_back();
    }
    return empty_memo.at(r);
  }

  node_ptr mk(int op, node_ptr l, node_ptr r = nullptr) { return psl_new_node(nm, op, l, r); }
  node_ptr strong() { return mk(NOT, nullptr, nullptr); }
  // Builds {x} op y in the shape the accessors expect: the operator node holds a COLON pair and,
  // as its second child, the strength mark, a NOT without operands. Every suffix formula the rules
  // create is marked this way.
  node_ptr s(int op, node_ptr x, node_ptr y) { return mk(op, mk(COLON, x, y), strong()); }

  node_ptr pass(node_ptr f, bool *changed)
  {
    if (f == nullptr || psl_node_is_leaf(f) || psl_node_is_id(f)) return f;
    // A hit leaves changed alone, so a result taken from the memo does not by itself ask for
    // another round.
    node_ptr memo = (node_ptr)suffix_operator_memoized(env, f);
    if (memo != nullptr) return memo;
    Depth guard(env, &depth, "PSL_suffix_operators_rewrite_1");
    node_ptr result = rule(f, changed);
    suffix_operator_memoize(env, f, result);
    return result;
  }

  // The first rule that fits wins, so the order matters: the empty and the one-letter premise come
  // before the rules that take a SERE apart. In all of them |-> demands the consequence after
  // every match and yields implications and releases, while <>-> demands one match and yields
  // conjunctions and strong untils.
  node_ptr rule(node_ptr f, bool *changed)
  {
    const int op = type_of(f);
    if (!psl_node_is_suffix_expression(f)) {
      bool cl = false, cr = false;
      node_ptr l = pass(car(f), &cl);
      node_ptr r = pass(cdr(f), &cr);
      if (cl || cr) *changed = true;
      switch (op) {
        case IMPLIES: return Psl_make_imply(nm, l, r);
        case OR: return Psl_make_or(nm, l, r);
        case AND: return Psl_make_and(nm, l, r);
        case NOT:
          // The mark has no operand to negate and must come through as the same node, or the
          // formula above it would lose its strength.
          if (l == nullptr) return f;  // the strength mark
          return Psl_make_not(nm, l);
        default: return mk(op, l, r);
      }
    }
    if (op == PSL_IMPL_NEXT) {
      StreamMgr_print_error(streams_of(env), "%s: Unexpected suffix operator |=> \n", "PSL_suffix_operators_rewrite_1");
      error_unreachable_code();
    }
    const bool conj = op == PSL_IMPL_DIAMOND;
    auto join = [&](node_ptr p, node_ptr q) { return conj ? Psl_make_and(nm, p, q) : Psl_make_imply(nm, p, q); };
    node_ptr premise = psl_node_suffix_expression_get_premise(f);
    node_ptr c = psl_node_suffix_expression_get_consequence(f);
    node_ptr P = PSL_rewrite_sere(env, premise);
    node_ptr r1, r2;
    if (is_empty_sere(P)) {
      *changed = true;
      // The empty word has no last letter at which the consequence could be due: |-> then demands
      // nothing, and <>-> asks for a match that cannot exist.
      return mk(conj ? FALSE : TRUE, nullptr);
    }
    if (psl_node_sere_is_propositional(P)) {
      *changed = true;
      return join(boolean_of(P), c);
    }
    if (PSL_sere_rewrite_1_is_concat_fusion(P, 1) == 1) {
      node_ptr b = psl_node_sere_get_leftmost(P);
      node_ptr R = psl_node_prune_date07(nm, P, b, 1);
      const int j = PSL_sere_rewrite_1_get_op(P, b, 1);
      // Peels off the first letter: {b ; R} |-> c becomes b -> X({R} |-> c), and a fusion drops
      // the X because R starts on b's own cycle. R must not accept the empty word: in {p ; q[*]}
      // |-> c the letter p alone is already a match, so c is due at p too, and the peeled form
      // would lose that.
      if (R != nullptr && !contains_empty(R) && (j == PSL_SERE_SEQUENCE || j == PSL_SERE_FUSE) &&
          (j != PSL_SERE_FUSE || !contains_empty(fused_operand(P, b)))) {
        *changed = true;
        node_ptr t = pass(s(op, R, c), changed);
        if (j == PSL_SERE_SEQUENCE) t = mk(PSL_OP_X_S, t);
        return join(boolean_of(b), t);
      }
    }
    if (disjunction(P, &r1, &r2)) {
      *changed = true;
      node_ptr a = pass(s(op, r1, c), changed);
      node_ptr b = pass(s(op, r2, c), changed);
      // |-> must hold for the matches of both alternatives, whereas <>-> is content with a match
      // of either one.
      return conj ? Psl_make_or(nm, a, b) : Psl_make_and(nm, a, b);
    }
    if (binary(P, PSL_SERE_SEQUENCE, &r1, &r2)) {
      node_ptr e;
      // {e[+] ; R}: e now, then R from any later moment that e reached.
      node_ptr plus = strip(r1);
      if (type_of(plus) == PSL_SERE_REPEAT && type_of(car(plus)) == PSL_REP_PLUS && cdr(plus) == nullptr &&
          car(car(plus)) != nullptr && is_prop(boolean_of(car(car(plus)))) && r2 != nullptr &&
          !contains_empty(r2)) {
        e = boolean_of(car(car(plus)));
        *changed = true;
        node_ptr t = pass(s(op, r2, c), changed);
        // Suppose e holds at cycles 0 and 1 but not at 2. R may then start at 1 or 2, and the
        // release !e V t under X demands t at exactly these two, including the cycle where e first
        // fails. For <>-> the strong until picks one of them.
        return conj ? Psl_make_and(nm, e, mk(PSL_OP_X_S, mk(PSL_OP_UNTIL_S, e, t)))
                    : Psl_make_imply(nm, e, mk(PSL_OP_X_S, mk(V, Psl_make_not(nm, e), t)));
      }
      // As for e[+], but with no letter of e required R may start at once, so the outer e and the
      // X fall away. Since e[*] accepts the empty word, the test on P really asks that the second
      // part does not.
      if ((e = prop_star_operand(r1)) != nullptr && !contains_empty(P)) {
        *changed = true;
        node_ptr t = pass(s(op, r2, c), changed);
        return conj ? mk(PSL_OP_UNTIL_S, e, t) : mk(V, Psl_make_not(nm, e), t);
      }
      // With both parts non-empty, the first letter of r2 falls exactly one cycle after the last
      // of r1, which is what the X expresses. If either could be empty that distance would vary,
      // and the formula is left to the rules below.
      if (!contains_empty(r1) && !contains_empty(r2)) {
        *changed = true;
        node_ptr inner = pass(s(op, r2, c), changed);
        return pass(s(op, r1, mk(PSL_OP_X_S, inner)), changed);
      }
      if ((e = prop_star_operand(r2)) != nullptr && !contains_empty(P)) {
        *changed = true;
        // The repetition at the end is moved into the consequence. Take {p ; q[*]} |-> c with p at
        // 0 and q at 1 and 2 but not at 3: c is due at 0, 1 and 2. X !q is first true at 2, so the
        // release asks for c up to and including 2.
        node_ptr g = conj ? mk(PSL_OP_UNTIL_S, mk(PSL_OP_X_S, e), c)
                          : mk(V, mk(PSL_OP_X_S, Psl_make_not(nm, e)), c);
        return pass(s(op, r1, g), changed);
      }
    }
    // Fused parts share a cycle, so the second formula starts where the first match ends, with no
    // X between them.
    if (binary(P, PSL_SERE_FUSE, &r1, &r2)) {
      *changed = true;
      node_ptr inner = pass(s(op, r2, c), changed);
      return pass(s(op, r1, inner), changed);
    }
    bool cc = false;
    node_ptr c2 = pass(c, &cc);
    // No rule took the premise apart, so the suffix operator stays for the later stages. A premise
    // that PSL_rewrite_sere replaced counts as a change, since its new form may fit a rule in the
    // next round.
    if (cc || P != premise) *changed = true;
    return s(op, P, c2);
  }
};

// ---- SONF splitting ----------------------------------------------------------------

struct SonfSplitter {
  TamrixEnv_ptr env;
  NodeMgr_ptr nm;
  // Borrowed: the caller keeps ownership. Fresh variables are entered in it while the formulas are
  // being split, so it must outlive the splitter.
  normalized_psl out;
  int depth = 0;

  node_ptr mk(int op, node_ptr l, node_ptr r = nullptr) { return psl_new_node(nm, op, l, r); }
  node_ptr strong() { return mk(NOT, nullptr, nullptr); }
  node_ptr s(int op, node_ptr x, node_ptr y) { return mk(op, mk(COLON, x, y), strong()); }
  node_ptr G(node_ptr x) { return mk(PSL_OP_ALWAYS, x); }

  // One variable per key, remembered in the environment: the same formula gets the same name when
  // it is met again. It is entered in out even on a memo hit, because the memo may come from an
  // earlier property while each printed text needs its own declaration.
  node_ptr var(node_ptr key)
  {
    node_ptr v = (node_ptr)sonf_replace_var_normalize_memoized(env, key);
    if (v == nullptr) {
      v = sym_intern(env, ("__date07_P" + std::to_string(++date07_new_var_uniq_id)).c_str());
      sonf_replace_var_normalize_memoize(env, key, v);
    }
    normalized_psl_add_new_symbol(nm, out, PslNode_convert_id(env, v, PSL_CONV_PSL_TO_CORE));
    return v;
  }
  // Gives one formula several distinct keys, for rules that need two variables. GOTO serves as a
  // tag, and the second child is an integer stored in a pointer field, so these nodes must not be
  // walked as formulas.
  node_ptr key(node_ptr f, int i) { return NodeMgr_find_node(nm, GOTO, f, NODE_FROM_INT(i)); }

  // Splits always(b -> {r} op c) into a conjunction of such formulas with simpler premises, linked
  // by fresh variables. Conjunctions are entered and all other formulas come back as they are, so
  // the pieces can be fed in again until nothing changes.
  node_ptr pass(node_ptr f, bool *changed)
  {
    if (f == nullptr || psl_node_is_leaf(f) || psl_node_is_id(f)) return f;
    Depth guard(env, &depth, "PSL_sonf_rewrite_1");
    OptsHandler_ptr opts = (OptsHandler_ptr)TamrixEnv_get_value(env, ENV_OPTS_HANDLER);
    if (opt_verbose_level_gt(opts, 2))
      StreamMgr_nprint_error(streams_of(env), printer_of(env), "--- %s: rewriting formula %N\n", "PSL_sonf_rewrite_1",
                             f);
    if (type_of(f) == AND) {
      bool a = false, b = false;
      node_ptr l = pass(car(f), &a);
      node_ptr r = pass(cdr(f), &b);
      if (a || b) *changed = true;
      return Psl_make_and(nm, l, r);
    }
    if (!psl_node_is_sonf(f)) return f;
    // Here f is always(b -> suffix): its only child is the implication, whose left side is the
    // trigger and whose right side is the suffix formula.
    node_ptr b = car(car(f));
    node_ptr sfx = cdr(car(f));
    const int op = type_of(sfx);
    if (op == PSL_IMPL_NEXT) {
      StreamMgr_print_error(streams_of(env), "%s: Unexpected suffix operator |=> \n", "PSL_sonf_rewrite_1");
      error_unreachable_code();
    }
    const bool conj = op == PSL_IMPL_DIAMOND;
    node_ptr r = psl_node_suffix_expression_get_premise(sfx);
    node_ptr c = psl_node_suffix_expression_get_consequence(sfx);
    node_ptr r1, r2;
    if (psl_node_sere_is_propositional(r)) {
      *changed = true;
      node_ptr e = boolean_of(r);
      return G(Psl_make_imply(nm, b, conj ? Psl_make_and(nm, e, c) : Psl_make_imply(nm, e, c)));
    }
    if (binary(r, PSL_SERE_FUSE, &r1, &r2)) {
      *changed = true;
      // One variable is enough for a fusion, since v marks both the last cycle of r1 and the first
      // of r2.
      node_ptr v = var(f);
      node_ptr A = pass(G(mk(IMPLIES, b, s(op, r1, v))), changed);
      node_ptr B = pass(G(mk(IMPLIES, v, s(op, r2, c))), changed);
      return Psl_make_and(nm, A, B);
    }
    // y marks the end of r1 and z the start of r2, tied by always(y -> X z). With b at cycle 0 and
    // r1 two letters long, y holds at 1, z at 2, and r2 is read from 2. A part that could be empty
    // would break this fixed step, so such a sequence stays whole for the automaton.
    if (binary(r, PSL_SERE_SEQUENCE, &r1, &r2) && !psl_sere_contain_empty(r1) && !psl_sere_contain_empty(r2)) {
      *changed = true;
      node_ptr y = var(key(f, 1));
      node_ptr z = var(key(f, 2));
      node_ptr A = pass(G(mk(IMPLIES, b, s(op, r1, y))), changed);
      node_ptr B = pass(G(mk(IMPLIES, z, s(op, r2, c))), changed);
      return Psl_make_and(nm, G(Psl_make_imply(nm, y, mk(PSL_OP_X_S, z))), Psl_make_and(nm, A, B));
    }
    if (disjunction(r, &r1, &r2)) {
      *changed = true;
      node_ptr y = var(key(f, 1));
      node_ptr z = var(key(f, 2));
      // Under <>-> each trigger may choose its alternative, and y and z record that choice. Under
      // |-> both alternatives bind, so the trigger can be repeated in two separate formulas.
      if (conj) {
        node_ptr A = pass(G(mk(IMPLIES, y, s(op, r1, c))), changed);
        node_ptr B = pass(G(mk(IMPLIES, z, s(op, r2, c))), changed);
        return Psl_make_and(nm, G(Psl_make_imply(nm, b, Psl_make_or(nm, y, z))), Psl_make_and(nm, A, B));
      }
      node_ptr A = pass(G(mk(IMPLIES, b, s(op, r1, c))), changed);
      node_ptr B = pass(G(mk(IMPLIES, b, s(op, r2, c))), changed);
      return Psl_make_and(nm, A, B);
    }
    if (is_empty_sere(r)) {
      *changed = true;
      // An empty premise has no match: under <>-> the trigger must then never occur, and under |->
      // nothing is demanded.
      return conj ? G(Psl_make_not(nm, b)) : mk(TRUE, nullptr);
    }
    // {e[*]} and {e[+]} under |-> (the empty match holds nothing): v marks
    // the end of every iteration, and the next iteration starts one cycle
    // later, so it is read through {TRUE ; e} (an overlapping {e} would chain
    // fused iterations). Under <>-> the repetition stays for the automaton,
    // whose fairness keeps an iteration from being put off forever.
    node_ptr rs = strip(r);
    if (!conj && type_of(rs) == PSL_SERE_REPEAT && cdr(rs) == nullptr &&
        (type_of(car(rs)) == PSL_REP_PLUS || type_of(car(rs)) == PSL_REP_STAR) && car(car(rs)) != nullptr &&
        !psl_sere_contain_empty(car(car(rs)))) {
      *changed = true;
      node_ptr e = car(car(rs));
      if (!is_sere(e)) e = mk(PSL_SERE_BLOCK, e);
      node_ptr v = var(f);
      // With e = {p ; q} and b at cycle 0, a match at 0 and 1 sets v at 1. The leading TRUE
      // consumes cycle 1, so the next iteration is read at 2 and 3 and sets v at 3; c is due at 1
      // and 3.
      node_ptr again = mk(PSL_SERE_SEQUENCE, mk(PSL_SERE_BLOCK, mk(TRUE, nullptr)), e);
      node_ptr A = pass(G(mk(IMPLIES, b, s(op, e, v))), changed);
      node_ptr B = pass(G(mk(IMPLIES, v, s(op, again, v))), changed);
      return Psl_make_and(nm, G(Psl_make_imply(nm, v, c)), Psl_make_and(nm, A, B));
    }
    return f;
  }
};

void extract_sonf_ltl(TamrixEnv_ptr env, node_ptr f, normalized_psl n, std::vector<node_ptr> *sonfs)
{
  NodeMgr_ptr nm = nodes_of(env);
  std::vector<node_ptr> stack{f};
  while (!stack.empty()) {
    node_ptr x = stack.back();
    stack.pop_back();
    if (x == nullptr || type_of(x) == TRUE) continue;
    if (psl_node_is_sonf(x)) {
      sonfs->push_back(x);
    } else if (type_of(x) == AND) {
      // The right side is pushed first so that the left one is taken first, which keeps the
      // conjuncts in their written order.
      stack.push_back(cdr(x));
      stack.push_back(car(x));
    } else {
      // Any other formula is an obligation of the LTL part.
      normalized_psl_add_ltls(nm, n, PslNode_pslltl2ltl(env, x, PSL_CONV_PSL_TO_CORE));
    }
  }
}

// The identifiers of f, each once, in first-seen order.
std::vector<node_ptr> extract_atoms_list(TamrixEnv_ptr env, node_ptr f)
{
  std::vector<node_ptr> out;
  std::set<node_ptr> seen;
  std::vector<node_ptr> stack{f};
  while (!stack.empty()) {
    node_ptr x = stack.back();
    stack.pop_back();
    if (x == nullptr) continue;
    const int t = type_of(x);
    // A dotted name is taken as a whole and its parts are not entered. Duplicates are detected on
    // the converted name, the one that gets printed.
    if (t == ATOM || t == DOT) {
      node_ptr id = PslNode_convert_id(env, x, PSL_CONV_PSL_TO_CORE);
      if (seen.insert(id).second) out.push_back(id);
      continue;
    }
    if (psl_node_is_leaf(x)) continue;
    stack.push_back(cdr(x));
    stack.push_back(car(x));
  }
  return out;
}

// G G x is G x; conjunctions of G formulas become one G. Past the depth
// bound the rest is left as it is: popping only shapes the formula.
node_ptr pop_globally(NodeMgr_ptr nm, node_ptr f, int depth = 0)
{
  if (depth > kMaxDepth) return f;
  auto mk = [&](int t, node_ptr l, node_ptr r = nullptr) { return NodeMgr_find_node(nm, t, l, r); };
  auto pop = [&](node_ptr x) { return pop_globally(nm, x, depth + 1); };
  for (int guard = 0; guard < kMaxPasses; ++guard) {
    if (f == nullptr) return nullptr;
    // The context stays outermost, where the callers look for it when they remove it.
    if (type_of(f) == CONTEXT) return mk(CONTEXT, car(f), pop(cdr(f)));
    if (type_of(f) == G && type_of(car(f)) == G) {
      f = car(f);
      continue;
    }
    if (type_of(f) == AND) {
      node_ptr a = pop(car(f)), b = pop(cdr(f));
      // Without a G around the conjunction both sides must be G formulas: G p & G q is G(p & q),
      // but G p & q is not.
      if (type_of(a) == G && type_of(b) == G) {
        f = mk(G, mk(AND, car(a), car(b)));
        continue;
      }
      return mk(AND, a, b);
    }
    if (type_of(f) == G && type_of(car(f)) == AND) {
      node_ptr a = pop(car(car(f))), b = pop(cdr(car(f)));
      // Inside an outer G one such side is enough, because G(G p & q) equals G(p & q). The loop
      // then looks at the new formula again.
      if (type_of(a) == G || type_of(b) == G) {
        if (type_of(a) == G) a = car(a);
        if (type_of(b) == G) b = car(b);
        f = mk(G, mk(AND, a, b));
        continue;
      }
      return mk(G, mk(AND, a, b));
    }
    return f;
  }
  return f;
}

FILE *out_of(TamrixEnv_ptr env) { return StreamMgr_get_output_stream(streams_of(env)); }

void print_n(TamrixEnv_ptr env, node_ptr n) { print_node(printer_of(env), out_of(env), n); }

// Prints a block for each automaton and, when observers is 1, one joint fairness condition in
// place of separate ones. Each automaton gets an observer whose RF remembers that its Rempty has
// held, and RFAll is true once all of them have. The text continues the module being printed, and
// the observer module comes last because it opens a new one.
void print_blocks_and_observers(TamrixEnv_ptr env, node_ptr automata, int observers, const char *block_title,
                                const char *observer_title)
{
  FILE *out = out_of(env);
  MasterPrinter_ptr printer = printer_of(env);
  for (node_ptr l = automata; l != nullptr; l = cdr(l)) {
    SugarSonfModule m;
    if (!Sugar_Automaton_SMVGetLTLModule(env, (Sugar_Automaton_SMV *)car(l), observers, &m)) continue;
    std::fprintf(out, "%s", block_title);
    psl_SONF_print_module(out, printer, m, 0);
  }
  if (observers != 1 || automata == nullptr) return;
  std::fprintf(out, "%s", observer_title);
  std::fprintf(out, "\n");
  std::vector<node_ptr> names;
  for (node_ptr l = automata; l != nullptr; l = cdr(l)) {
    auto e = (Sugar_Automaton_SMV *)car(l);
    if (e != nullptr && e->Rempty_symbol != nullptr) names.push_back(e->Rempty_symbol);
  }
  for (node_ptr r : names) {
    std::fprintf(out, "\nVAR MR");
    print_n(env, r);
    std::fprintf(out, " : MR__Rempty__(");
    print_n(env, r);
    std::fprintf(out, ", RFAll);\n");
  }
  // The leading TRUE lets each observer add its term in the same form and keeps the define well
  // formed when there are no names.
  std::fprintf(out, "\nDEFINE RFAll := TRUE ");
  for (node_ptr r : names) {
    std::fprintf(out, " & MR");
    print_n(env, r);
    std::fprintf(out, ".RF");
  }
  std::fprintf(out, ";\n");
  if (names.empty()) return;
  // Boolean constants in the case: the type checker takes no 0 and 1 there.
  static const char *const lines[] = {
      "\nJUSTICE RFAll\n",      "\nMODULE MR__Rempty__(__Rempty__i, RFAll)\n",
      "    VAR\n",              "      RF : boolean;\n",
      "    ASSIGN\n",           "      init(RF) := __Rempty__i;\n",
      "    next(RF) := case\n", "      RFAll     : FALSE;\n",
      "    __Rempty__i : TRUE;\n", "    TRUE        : RF;\n",
      "    esac;\n"};
  // Example with two automata: the first Rempty holds at step 1, so its RF is true from 2; the
  // second holds at 4, so its RF is true at 5. RFAll holds at 5 and clears both for step 6. RFAll
  // infinitely often therefore means that each Rempty is seen infinitely often.
  for (const char *line : lines) std::fprintf(out, "%s", line);
}

bool refused_obe(TamrixEnv_ptr env, node_ptr formula, const char *who)
{
  node_ptr f = type_of(formula) == CONTEXT ? cdr(formula) : formula;
  // The propositional test comes first, so a plain Boolean formula passes whatever the OBE query
  // would say of it.
  if (f != nullptr && !PslNode_is_propositional(f) && PslNode_is_obe(f)) {
    StreamMgr_print_error(streams_of(env), "%s: formula cannot be OBE\n", who);
    return true;
  }
  return false;
}

// The negation goes below the context node: outside it, type_of would no longer find CONTEXT on
// top and body_of could not remove it.
node_ptr negate_context(TamrixEnv_ptr env, node_ptr f, bool simplified)
{
  NodeMgr_ptr nm = nodes_of(env);
  if (type_of(f) == CONTEXT) {
    node_ptr n = simplified ? Psl_make_not(nm, cdr(f)) : psl_new_node(nm, NOT, cdr(f), nullptr);
    return NodeMgr_find_node(nm, CONTEXT, car(f), n);
  }
  return simplified ? Psl_make_not(nm, f) : psl_new_node(nm, NOT, f, nullptr);
}

// The PSL formula without its context: the compilers print names as the
// model declares them in main.
node_ptr body_of(node_ptr f) { return type_of(f) == CONTEXT ? cdr(f) : f; }

void print_symbol_decls(TamrixEnv_ptr env, node_ptr symbols)
{
  FILE *out = out_of(env);
  std::fprintf(out, "--variables for normalization symbols: \n");
  for (node_ptr l = symbols; l != nullptr; l = cdr(l)) {
    std::fprintf(out, "VAR ");
    print_n(env, car(l));
    std::fprintf(out, ": boolean;\n");
  }
}

// Writes the module header as well, so it has to come before every other section of the text. All
// names are declared as Booleans, whatever type a loaded model gives them.
void print_atom_decls(TamrixEnv_ptr env, node_ptr f)
{
  FILE *out = out_of(env);
  std::fprintf(out, "\nMODULE main\n\n");
  std::fprintf(out, "--variables for model symbols: \n");
  for (node_ptr a : extract_atoms_list(env, f)) {
    std::fprintf(out, "VAR ");
    print_n(env, a);
    std::fprintf(out, " : boolean;\n");
  }
}

struct NormHold {
  NodeMgr_ptr nm;
  normalized_psl n = nullptr;
  ~NormHold() { normalized_psl_destroy(nm, n); }
};

struct ListHold {
  NodeMgr_ptr nm;
  node_ptr l = nullptr;
  ~ListHold() { free_list(nm, l); }
};

// The constraints of the text (the split LTL part, the automata blocks)
// block the steps they reject, so a finite path of the product may end in a
// dead end and witness nothing. A counterexample to !(rest) must be an
// infinite path: with JUSTICE TRUE bounded search takes only loops (an
// LTLSPEC F FALSE asks for that by itself), and BDD fair states are as before.
void print_infinite_only(FILE *out)
{
  std::fprintf(out, "-- witnesses are infinite paths (the constraints block what they reject)\nJUSTICE\n\tTRUE\n\n");
}

// The order of the stages is fixed: negate, bring to negation normal form, remove suffix
// operators, normalise, split, and then print the LTL part followed by the automata. Returns 1 for
// a refused formula before anything is printed, otherwise 0. enc is read only when addon is set.
int date_internal(TamrixEnv_ptr env, node_ptr formula, int negate, int complete, int observers, int use_tarn,
                  bool addon, BoolEnc_ptr enc)
{
  NodeMgr_ptr nm = nodes_of(env);
  if (refused_obe(env, formula, "psl_print_SONF_DATE_internal")) return 1;
  if (!psl_node_check_expansion(env, formula, "psl_print_SONF_DATE_internal")) return 1;
  node_ptr f = PslNode_remove_forall_replicators(env, formula);
  if (negate == 1) f = negate_context(env, f, true);
  f = body_of(f);
  node_ptr n = PslNNF(env, LTL_simplify_and_equal(symbols_of(env), f));

  SuffixRewriter sr{env, nm, 0, {}};
  node_ptr s = n;
  for (int i = 0; i < kMaxPasses; ++i) {
    bool changed = false;
    s = sr.pass(s, &changed);
    if (!changed) break;
  }
  // Stores the end result for the starting formula too, so if the same node comes again one lookup
  // yields the finished form and the loop above ends after one round.
  suffix_operator_memoize(env, n, s);

  NormHold N{nm, PslNormalize_fmcad(env, s)};
  if (N.n == nullptr) N.n = normalized_psl_create();
  // The names come from the formula before splitting, so the splitter's fresh variables are not
  // among them; print_symbol_decls declares those.
  if (complete == 1) print_atom_decls(env, s);

  SonfSplitter sp{env, nm, N.n};
  std::vector<node_ptr> sonfs;
  for (node_ptr x : to_vector(N.n->psl)) {
    for (int i = 0; i < kMaxPasses; ++i) {
      bool changed = false;
      x = sp.pass(x, &changed);
      if (!changed) break;
    }
    extract_sonf_ltl(env, x, N.n, &sonfs);
  }
  // Only the SONF pieces go on to the automata. A formula that was not split is in sonfs as the
  // same node, so this step depends on the formulas outliving the cells of the old list.
  free_list(nm, N.n->psl);
  N.n->psl = nullptr;
  for (node_ptr x : sonfs) N.n->psl = append(nm, N.n->psl, x);

  print_symbol_decls(env, N.n->new_symbols);

  auto mk = [&](int t, node_ptr l, node_ptr r = nullptr) { return NodeMgr_find_node(nm, t, l, r); };
  node_ptr ltl = pop_globally(nm, N.n->ltl);
  std::vector<node_ptr> K;
  node_ptr gathered = nullptr;
  for (node_ptr x : to_vector(N.n->ltls)) {
    // Example: from G p, q and G r the bodies are gathered as r & p, K becomes q and G(r & p), and
    // the final formula is G(r & p) & (q & TRUE). One G over all the bodies gives the extraction
    // below a single conjunction to sort.
    if (type_of(x) == G) gathered = gathered == nullptr ? car(x) : mk(AND, car(x), gathered);
    else K.push_back(x);
  }
  if (gathered != nullptr) K.push_back(mk(G, gathered));
  if (ltl == nullptr) ltl = mk(TRUE, nullptr);
  if (type_of(ltl) == CONTEXT) ltl = cdr(ltl) == nullptr ? mk(TRUE, nullptr) : cdr(ltl);
  for (node_ptr x : K) ltl = mk(AND, x, ltl);
  ltl = LTL_rewrite_SB00_EH00(symbols_of(env), ltl);
  node_ptr rest = nullptr, init = nullptr, invar = nullptr, trans = nullptr;
  LTL_extract_invar_trans(nm, ltl, &rest, &init, &invar, &trans);

  FILE *out = out_of(env);
  auto section = [&](const char *head, node_ptr x) {
    if (x == nullptr) return;
    std::fprintf(out, "%s", head);
    print_n(env, x);
    std::fprintf(out, "\n\n");
  };
  section("-- Init component\nINIT\n\t", init);
  section("-- Invariant component\nINVAR\n\t", invar);
  section("-- transition relation component\nTRANS\n\t", trans);
  if (rest != nullptr) {
    std::fprintf(out, "LTLSPEC \n\t!(");
    print_n(env, rest);
    std::fprintf(out, ");\n\n");
    print_infinite_only(out);
  } else {
    // The constraints already carry the whole property. F FALSE fails on every infinite path, so
    // any fair path of the text is a counterexample and thus a witness.
    std::fprintf(out, "LTLSPEC \n\tF FALSE;\n");
  }

  ListHold A{nm};
  A.l = addon ? psl_automata_list_fmcad_automata_addon(enc, N.n->psl, use_tarn)
              : psl_automata_list_fmcad(env, N.n->psl, use_tarn);
  print_blocks_and_observers(env, A.l, observers, "\n-- MODULE for SOS property\n",
                             "\n\n-- OBSERVERS FOR SOS FAIRNESSES");
  std::fflush(out);
  return 0;
}

// The framework's LTL tableau of f printed as sections of the module being
// printed (old mode); its name goes on names.
void print_ltl_module(TamrixEnv_ptr env, node_ptr f, node_ptr *names)
{
  NodeMgr_ptr nm = nodes_of(env);
  // The number is raised first and then used for both the tableau and its name, so the two agree.
  ++ltl_spec_counter;
  if (type_of(f) == CONTEXT) f = cdr(f);
  node_ptr module = ltl2smv(env, (unsigned)ltl_spec_counter, f);
  *names = append(nm, *names, sym_intern(env, ("ltl_spec_" + std::to_string(ltl_spec_counter)).c_str()));
  FILE *out = out_of(env);
  // The body lists the sections newest first.
  std::vector<node_ptr> sections = to_vector(cdr(module));
  for (auto it = sections.rbegin(); it != sections.rend(); ++it) {
    node_ptr s = *it;
    const int k = type_of(s);
    if (k == VAR || k == DEFINE) {
      std::vector<node_ptr> items = to_vector(car(s));
      // An empty section is skipped so that no VAR or DEFINE heading stands without entries.
      if (items.empty()) continue;
      std::fprintf(out, k == VAR ? "VAR\n" : "DEFINE\n");
      for (auto i = items.rbegin(); i != items.rend(); ++i) {
        std::fprintf(out, "   ");
        print_n(env, car(*i));
        if (k == VAR) {
          std::fprintf(out, " : boolean;\n");
        } else {
          std::fprintf(out, " := ");
          print_n(env, cdr(*i));
          std::fprintf(out, ";\n");
        }
      }
      continue;
    }
    std::fprintf(out, k == INIT ? "INIT\n   " : k == TRANS ? "TRANS\n   " : "JUSTICE\n   ");
    print_n(env, car(s));
    std::fprintf(out, "\n");
  }
}

// With sonf 1 the property is normalised into an LTL part and SONF formulas; otherwise the whole
// formula becomes the only element of the list given to the automata. With old 1 the LTL parts are
// printed as tableau sections, else they are joined into one LTLSPEC. Returns 1 when the formula
// is refused and 0 otherwise.
int fmcad_internal(TamrixEnv_ptr env, node_ptr formula, int negate, int complete, int observers, int use_tarn,
                   int sonf, int old, bool addon)
{
  NodeMgr_ptr nm = nodes_of(env);
  if (refused_obe(env, formula, "PSL_CommandPrintSONFSMV_fmcad")) return 1;
  if (!psl_node_check_expansion(env, formula, "PSL_CommandPrintSONFSMV_fmcad")) return 1;
  node_ptr f = PslNode_remove_forall_replicators(env, formula);
  NormHold N{nm};
  node_ptr spec = nullptr;
  if (sonf == 1) {
    if (negate == 1) f = negate_context(env, f, false);
    f = body_of(f);
    f = PslNNF(env, LTL_simplify_and_equal(symbols_of(env), f));
    N.n = PslNormalize_fmcad(env, f);
    if (N.n == nullptr) N.n = normalized_psl_create();
    N.n->ltl = LTL_rewrite_SB00_EH00(symbols_of(env), pop_globally(nm, N.n->ltl));
    if (old != 1) {
      spec = N.n->ltl;
      if (type_of(spec) == CONTEXT) spec = cdr(spec);
      // The LTL part and the obligations from normalisation must hold together on one path, so
      // they are joined before the single negation in the LTLSPEC.
      for (node_ptr x : to_vector(N.n->ltls)) spec = spec == nullptr ? x : NodeMgr_find_node(nm, AND, spec, x);
      if (spec != nullptr) spec = LTL_rewrite_SB00_EH00(symbols_of(env), spec);
    }
  } else {
    f = body_of(f);
    N.n = normalized_psl_create();
    N.n->psl = NodeMgr_cons(nm, f, nullptr);
  }
  FILE *out = out_of(env);
  if (complete == 1) print_atom_decls(env, f);
  print_symbol_decls(env, N.n->new_symbols);
  node_ptr names = nullptr;
  ListHold name_hold{nm};
  if (old == 1 && sonf == 1) {
    std::fprintf(out, "\n-- MODULE for LTL structure\n");
    print_ltl_module(env, N.n->ltl, &names);
    // The G formulas gathered into one, the others in order.
    std::vector<node_ptr> plain;
    node_ptr g = nullptr;
    for (node_ptr x : to_vector(N.n->ltls)) {
      if (type_of(x) == G) g = g == nullptr ? car(x) : NodeMgr_find_node(nm, AND, car(x), g);
      else plain.push_back(x);
    }
    if (g != nullptr) plain.push_back(NodeMgr_find_node(nm, G, g, nullptr));
    for (node_ptr x : plain) {
      std::fprintf(out, "\n-- MODULE for LTL property\n");
      print_ltl_module(env, LTL_rewrite_SB00_EH00(symbols_of(env), x), &names);
    }
    // Handed over once the list is complete, since append supplies a new head for the first name.
    name_hold.l = names;
  }
  // Only SONF formulas have an encoding of their own; anything else the
  // monolithic mode hands over goes through the whole-formula translation.
  const int tarn = (sonf == 0 && !psl_node_is_sonf(f)) ? 1 : use_tarn;
  ListHold A{nm};
  if (addon) {
    // The encoder must already be registered in the environment; run_command tests that before it
    // lets the addon variant start.
    A.l = psl_automata_list_fmcad_automata_addon((BoolEnc_ptr)TamrixEnv_get_value(env, ENV_BOOL_ENCODER), N.n->psl,
                                                 tarn);
  } else {
    A.l = psl_automata_list_fmcad(env, N.n->psl, tarn);
  }
  if (old == 1) {
    std::fprintf(out, "\nLTLSPEC F FALSE\n");
  } else if (spec != nullptr) {
    std::fprintf(out, "\nLTLSPEC \n\t!(");
    print_n(env, spec);
    std::fprintf(out, ");\n");
    print_infinite_only(out);
  } else {
    std::fprintf(out, "LTLSPEC \n\tF FALSE;\n");
  }
  print_blocks_and_observers(env, A.l, observers, "\n-- MODULE for PSL property\n",
                             "\n\n-- OBSERVERS FOR PSL FAIRNESSES");
  std::fflush(out);
  return 0;
}

// ---- Commands ------------------------------------------------------------------------

int usage_fmcad(TamrixEnv_ptr env)
{
  static const char *const lines[] = {
      "\nUsage: psl_printSONFSMV [-h | -p \"formula\"] [-x] [-c] [-m] [-l] [-o <filename>]\n",
      "  -h \t\tPrints the command usage.\n",
      "  -x \t\tNegates the formula.\n",
      "  -c \t\tPrints a complete module.\n",
      "  -m \t\tUses pager.\n",
      "  -p \t\tSpecifies the formula.\n",
      "  -o \t\tSpecifies the output file.\n\n",
      "  -a \t\tDo not apply MH to PSL fairnesses.\n\n",
      "  -g \t\tUse tarn library.\n\n",
      "  -l \t\tUse automata addon library.\n\n",
      "  -s \t\tDisable SONF (monolithic approach).\n\n"};
  for (const char *l : lines) StreamMgr_print_error(streams_of(env), "%s", l);
  return 1;
}

int usage_date07(TamrixEnv_ptr env)
{
  static const char *const lines[] = {
      "\nUsage: psl_printSONFSMV_date07 [-h | -p \"formula\"] [-x] [-c] [-m] [-l] [-o <filename>]\n",
      "  -h \t\tPrints the command usage.\n",
      "  -x \t\tNegates the formula.\n",
      "  -n # \t\tuses formula # in the property database.\n",
      "  -c \t\tPrints a complete module.\n",
      "  -m \t\tUses pager.\n",
      "  -p \t\tSpecifies the formula.\n",
      "  -o \t\tSpecifies the output file.\n",
      "  -l \t\tUses automata addon library.\n",
      "  -a \t\tDo not apply MH to PSL fairnesses.\n\n"};
  for (const char *l : lines) StreamMgr_print_error(streams_of(env), "%s", l);
  return 1;
}

// The defaults give the usual run: observers and SONF are on, and -a and -s switch them off. The
// flags reach the compilers as 0 or 1, which is what their comparisons with 1 expect.
struct CmdArgs {
  bool negate = false, complete = false, observers = true, tarn = false, addon = false, sonf = true, pager = false;
  bool have_text = false, have_index = false, have_file = false;
  std::string text, file;
  int index = -1;
};

// 0: go on; otherwise the command's result is *result.
bool read_args(TamrixEnv_ptr env, int argc, char **argv, const char *optstring, int (*usage)(TamrixEnv_ptr),
               CmdArgs *a, int *result)
{
  // Returning true means that the options are complete and the command goes on; false ends it with
  // the value in *result.
  PropDb_ptr db = (PropDb_ptr)TamrixEnv_get_value(env, ENV_PROP_DB);
  // The option scanner keeps its position between calls, so without the reset it would start where
  // the previous command stopped.
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, optstring)) != EOF) {
    switch (c) {
      case 'h': *result = usage(env); return false;
      case 'a': a->observers = false; break;
      case 'c': a->complete = true; break;
      case 'g': a->tarn = true; break;
      case 'l': a->addon = true; break;
      case 's': a->sonf = false; break;
      case 'x': a->negate = true; break;
      case 'p':
        // The formula may be given once, as text or as an index, so a second -p or -n is refused
        // as well. The comma expression stores the usage result and then returns false.
        if (a->have_text || a->have_index) return *result = usage(env), false;
        a->have_text = true;
        a->text = util_optarg;
        break;
      case 'n':
        if (a->have_text || a->have_index) return *result = usage(env), false;
        a->have_index = true;
        a->index = PropDb_get_prop_index_from_string(db, util_optarg);
        if (a->index == -1) return *result = 1, false;
        break;
      case 'm':
        if (a->have_file) return *result = usage(env), false;
        a->pager = true;
        break;
      case 'o':
        if (a->pager) return *result = usage(env), false;
        a->have_file = true;
        a->file = util_optarg;
        break;
      default: *result = 0; return false;
    }
  }
  if (argc != util_optind) {
    StreamMgr_print_error(streams_of(env), "You specified one or more invalid options.\n\n");
    *result = 0;
    return false;
  }
  return true;
}

// Each null return comes with *result set to 1. A formula taken from the property database still
// belongs to its property, so it must not be released here.
node_ptr formula_of(TamrixEnv_ptr env, const CmdArgs &a, const char *who, int *result)
{
  if (a.have_text) {
    node_ptr f = psl_get_formula_from_string(env, a.text.c_str());
    if (f == nullptr) {
      StreamMgr_print_error(streams_of(env), "%s: error in parsing formula: %s\n", who, a.text.c_str());
      *result = 1;
    }
    return f;
  }
  if (a.have_index) {
    Prop_ptr p = PropDb_get_prop_at_index((PropDb_ptr)TamrixEnv_get_value(env, ENV_PROP_DB), a.index);
    node_ptr f = p == nullptr ? nullptr : Prop_get_expr(p);
    if (f == nullptr) {
      *result = 1;
      return nullptr;
    }
    if (Prop_get_type(p) != Prop_Psl) {
      StreamMgr_print_error(streams_of(env), "%s: property %d is not a PSL property\n", who, a.index);
      *result = 1;
      return nullptr;
    }
    return f;
  }
  StreamMgr_print_error(streams_of(env), "%s: no formula specified\n", who);
  *result = 1;
  return nullptr;
}

int run_command(TamrixEnv_ptr env, int argc, char **argv, bool date07)
{
  const char *who = date07 ? "PSL_CommandPrintSONFSMV_date07" : "PSL_CommandPrintSONFSMV_fmcad";
  CmdArgs a;
  int result = 0;
  if (!read_args(env, argc, argv, date07 ? "hamxcgln:p:o:" : "hamxcglsn:p:o:", date07 ? usage_date07 : usage_fmcad,
                 &a, &result))
    return result;
  // The text is written to memory and copied out only when the compilation
  // has succeeded: one that stops half-way (an automaton that cannot be
  // built) or is refused leaves no partial model behind, and no file is
  // created for it.
  struct Buffer {
    // open_memstream updates data and size at a flush or close. The stream is therefore closed
    // before the memory is freed: closing it may still write to the buffer and move it.
    char *data = nullptr;
    size_t size = 0;
    FILE *f = nullptr;
    ~Buffer()
    {
      if (f != nullptr) std::fclose(f);
      std::free(data);
    }
  } buffer;
  buffer.f = open_memstream(&buffer.data, &buffer.size);
  if (buffer.f == nullptr) {
    StreamMgr_print_error(streams_of(env), "%s: no memory for the text\n", who);
    return 1;
  }
  // Streams are swapped by reset and set: setting over a file closes it,
  // and neither the earlier stream nor ours is the swap's to close.
  struct Restore {
    // Declared after the buffer and so destroyed before it: on every early return the earlier
    // stream is back in place before the memory stream is closed. The active flag makes a second
    // put_back do nothing, which allows the explicit call further down.
    StreamMgr_ptr s;
    FILE *old = nullptr;
    bool active = false;
    void put_back()
    {
      if (!active) return;
      active = false;
      StreamMgr_reset_output_stream(s);
      StreamMgr_set_output_stream(s, old);
    }
    ~Restore() { put_back(); }
  } restore{streams_of(env)};
  restore.old = StreamMgr_reset_output_stream(restore.s);
  restore.active = true;
  StreamMgr_set_output_stream(restore.s, buffer.f);
  node_ptr f = formula_of(env, a, who, &result);
  if (f == nullptr) return result == 0 ? 1 : result;
  if (a.addon && !TamrixEnv_has_value(env, ENV_BOOL_ENCODER)) {
    StreamMgr_print_error(streams_of(env), "%s: -l needs the Boolean encoding (use encode_variables first)\n", who);
    return 1;
  }
  int r;
  if (date07) {
    r = a.addon ? psl_print_SONF_DATE_automata_addon((BoolEnc_ptr)TamrixEnv_get_value(env, ENV_BOOL_ENCODER), f,
                                                     a.negate, a.complete, a.observers, a.tarn)
                : psl_print_SONF_DATE(env, f, a.negate, a.complete, a.observers, a.tarn);
  } else {
    r = a.addon ? psl_print_SONF_automata_addon(env, f, a.negate, a.complete, a.observers, a.tarn, a.sonf, 0)
                : psl_print_SONF(env, f, a.negate, a.complete, a.observers, a.tarn, a.sonf, 0);
  }
  // A refusal is the compiler's result; a compilation is the command's success.
  if (r == 1) return 1;
  // Without this flush data and size could lag behind what was written. The stream is put back
  // next, so that the message about the output file goes to the user and not into the buffer.
  std::fflush(buffer.f);
  restore.put_back();
  // The file is appended to, the pager gets a pipe.
  UtilsCmdOutput output(env, a.have_file ? a.file.c_str() : nullptr, a.pager);
  if (output.open("Unable to open file \"%s\".\n", "a") != 0) return 1;
  if (a.have_file) StreamMgr_print_output(streams_of(env), "Output to file: %s\n", a.file.c_str());
  if (buffer.size > 0) std::fwrite(buffer.data, 1, buffer.size, output.stream());
  std::fflush(output.stream());
  return 0;
}

}  // namespace

// Nothing is caught or buffered here: the text goes straight to the current output stream, so a
// caller that wants no partial text on an exit has to redirect it as run_command does.
int psl_print_SONF(TamrixEnv_ptr env, node_ptr formula, int negate, int complete, int observers, int use_tarn,
                   int sonf, int old)
{
  return fmcad_internal(env, formula, negate, complete, observers, use_tarn, sonf, old, false);
}

int psl_print_SONF_automata_addon(TamrixEnv_ptr env, node_ptr formula, int negate, int complete, int observers,
                                  int use_tarn, int sonf, int old)
{
  return fmcad_internal(env, formula, negate, complete, observers, use_tarn, sonf, old, true);
}

int psl_print_SONF_DATE(TamrixEnv_ptr env, node_ptr formula, int negate, int complete, int observers, int use_tarn)
{
  return date_internal(env, formula, negate, complete, observers, use_tarn, false, nullptr);
}

int psl_print_SONF_DATE_automata_addon(BoolEnc_ptr enc, node_ptr formula, int negate, int complete, int observers,
                                       int use_tarn)
{
  // The environment is taken from the encoder, so the formula must belong to that same
  // environment.
  return date_internal(EnvObject_get_environment(ENV_OBJECT(enc)), formula, negate, complete, observers, use_tarn,
                       true, enc);
}

int PSL_CommandPrintSONFSMV_fmcad(TamrixEnv_ptr env, int argc, char **argv)
{
  return run_command(env, argc, argv, false);
}

int PSL_CommandPrintSONFSMV_date07(TamrixEnv_ptr env, int argc, char **argv)
{
  return run_command(env, argc, argv, true);
}
