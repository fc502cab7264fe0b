// SERE rewriting. Every walk over a SERE is iterative (an explicit stack of
// frames), because unrolled counts make spines as long as the count; results
// are hash-consed and memoised per node, so shared subterms are rewritten once.
#include "addons/sugar/sugarSere.h"

#include <deque>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "addons/sugar/sugar.h"
#include "addons/sugar/sugarPsl.h"
#include "core/node/node.h"
#include "core/parser/psl/pslNode.h"
#include "core/opt/opt.h"
#include "core/utils/Logger.h"
#include "core/utils/TamrixEnv.h"

namespace {

// Passes of the fixpoint; every pass keeps the meaning, so stopping early is safe.
const int kMaxPasses = 1000;

// A null node answers -1, so the predicates below can be asked about a missing child or count
// without a null check of their own.
int type_of(node_ptr n) { return n == nullptr ? -1 : node_get_type(n); }

// The right child may be left out, as for NOT, a brace block or a constant. The rewriting relies
// on equal nodes being shared: pointer comparison and the per-node maps stand for structural
// equality.
node_ptr mk(NodeMgr_ptr nm, int op, node_ptr l, node_ptr r = nullptr)
{
  return psl_new_node(nm, op, l, r);
}

// A constant can arrive as the symbol TRUE or as the number 1. Numbers other than 0 and 1 count as
// neither true nor false, so the constructors leave them in place.
bool is_true(node_ptr n)
{
  return type_of(n) == TRUE || (type_of(n) == NUMBER && node_get_int(n) == 1);
}
bool is_false(node_ptr n)
{
  return type_of(n) == FALSE || (type_of(n) == NUMBER && node_get_int(n) == 0);
}

bool is_boolean(node_ptr n) { return n != nullptr && PslNode_is_propositional(n) && !psl_node_is_sere(n); }
// Accepts both {a} and a bare a. A caller that then needs the plain Boolean goes through
// boolean_of; one that needs a SERE operand goes through braces.
bool prop_sere(node_ptr n) { return psl_node_sere_is_propositional(n) || is_boolean(n); }

// The Boolean inside the braces of a propositional SERE.
node_ptr boolean_of(node_ptr n)
{
  while (type_of(n) == PSL_SERE_BLOCK) n = car(n);
  // The loop peels off braces whatever they hold, unlike strip, so {{a}} gives a. The rewriter
  // also uses it to unwrap the operand of a repetition; a null operand comes back as null.
  return n;
}

// Braces around a SERE are looked through; braces around a Boolean stay.
node_ptr strip(node_ptr n)
{
  while (type_of(n) == PSL_SERE_BLOCK && psl_node_is_sere(car(n))) n = car(n);
  // For example {a;b} gives a;b, while {a} is returned as it is, because its braces are what makes
  // the Boolean a one-letter SERE.
  return n;
}

bool is_repeat(node_ptr n) { return type_of(strip(n)) == PSL_SERE_REPEAT; }
// A repetition is a PSL_SERE_REPEAT whose car is the operator node, with the operand below that,
// and whose cdr is the count or null. This and repeat_count are to be used after is_repeat has
// answered true.
int repeat_op(node_ptr n) { return type_of(car(strip(n))); }
node_ptr repeat_count(node_ptr n) { return cdr(strip(n)); }
// Looks through braces, so a true answer does not mean that n itself is the repeat node. Code that
// goes on to take car or cdr of n must also test its type, as unrolls and the prop_star test do.
bool star_with_count(node_ptr n) { return is_repeat(n) && repeat_op(n) == PSL_REP_STAR && repeat_count(n) != nullptr; }
bool star_without_count(node_ptr n)
{
  return is_repeat(n) && repeat_op(n) == PSL_REP_STAR && repeat_count(n) == nullptr;
}
bool propstar_no_count(node_ptr n) { return psl_node_is_propstar(n) && repeat_count(n) == nullptr; }

// The repeated operand without braces; TRUE for a bare [*] or [+].
node_ptr operand_of(NodeMgr_ptr nm, node_ptr n)
{
  node_ptr e = psl_node_sere_repeated_get_expr(strip(n));
  return e == nullptr ? mk(nm, TRUE, nullptr) : e;
}

// Adds a single layer at most: a node that is already a block is returned unchanged, so repeated
// use does not pile up braces.
node_ptr braces(NodeMgr_ptr nm, node_ptr x)
{
  return type_of(x) == PSL_SERE_BLOCK ? x : mk(nm, PSL_SERE_BLOCK, x);
}
node_ptr compound(NodeMgr_ptr nm, node_ptr l, int op, node_ptr r)
{
  return psl_node_make_sere_compound(nm, l, (PslOp)op, r);
}
node_ptr star_of(NodeMgr_ptr nm, int op, node_ptr x)
{
  return mk(nm, PSL_SERE_REPEAT, mk(nm, op, x), nullptr);
}
// The empty word is written as TRUE[*0]. The star-count removal leaves a zero count alone, so this
// form survives it and is_empty_sere can recognise it later.
node_ptr empty_sere(NodeMgr_ptr nm)
{
  return mk(nm, PSL_SERE_REPEAT, mk(nm, PSL_REP_STAR, mk(nm, TRUE, nullptr)),
            NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(0), nullptr));
}
// n copies of s, right-nested.
node_ptr copies(NodeMgr_ptr nm, node_ptr s, long n)
{
  // Needs n of at least 1, since the result starts from one copy: n = 0 would also give s. For n =
  // 3 the result is s ; (s ; s), with the same node s shared three times.
  node_ptr r = s;
  for (long i = 1; i < n; ++i) r = mk(nm, PSL_SERE_SEQUENCE, s, r);
  return r;
}

bool is_empty_sere(node_ptr n)
{
  n = strip(n);
  // The operand does not matter, as zero repetitions of anything give the empty word. A range such
  // as 0 to 0 is not recognised here; the star-count removal turns it into the plain zero form.
  return star_with_count(n) && type_of(repeat_count(n)) == NUMBER && node_get_int(repeat_count(n)) == 0;
}

// Post-order evaluation of a per-node integer property, iteratively.
template <class Leaf, class Combine>
int fold(node_ptr root, Leaf leaf, Combine combine)
{
  // leaf either sets the value and returns true, or lists the children whose values are needed and
  // returns false. combine then receives those values in the order in which the children were
  // listed. The map makes a subterm shared by many parents cost one evaluation.
  std::unordered_map<node_ptr, int> done;
  std::vector<std::pair<node_ptr, bool>> todo{{root, false}};
  while (!todo.empty()) {
    auto [n, expanded] = todo.back();
    todo.pop_back();
    if (done.count(n) != 0) continue;
    int v;
    std::vector<node_ptr> kids;
    // Runs twice for an inner node, once before and once after its children are evaluated, so leaf
    // must list the same children both times and keep no state.
    if (leaf(n, &v, &kids)) {
      done[n] = v;
      continue;
    }
    if (!expanded) {
      // The node goes back under its children, so by the time it is popped again the values of its
      // children are in the map and the at() below cannot fail.
      todo.push_back({n, true});
      for (node_ptr k : kids)
        if (done.count(k) == 0) todo.push_back({k, false});
      continue;
    }
    std::vector<int> vals;
    for (node_ptr k : kids) vals.push_back(done.at(k));
    done[n] = combine(n, vals);
  }
  return done.at(root);
}

// The smallest count a repetition's count asks for (0 without one); -1 when
// it cannot be read.
long least_count(node_ptr c)
{
  if (c == nullptr) return 0;
  // A fixed count of 3 gives 3, and a range from 2 to 5 gives its lower bound 2. The -1 for an
  // unreadable count is distinct from 0, so such a repetition is not taken to accept zero
  // iterations.
  if (type_of(c) == NUMBER) return node_get_int(c);
  if (type_of(c) == PSL_BOUNDS && type_of(car(c)) == NUMBER) return node_get_int(car(c));
  return -1;
}

}  // namespace

// ---- Simplifying Boolean constructors ---------------------------------------

node_ptr Psl_make_and(NodeMgr_ptr nm, node_ptr a, node_ptr b)
{
  // Pointer equality is enough here because equal terms share one node. It also spots a
  // conjunction of a term with its own negation, which folds to FALSE; deeper contradictions are
  // not looked for.
  if (a == b) return a;
  if ((type_of(a) == NOT && car(a) == b) || (type_of(b) == NOT && car(b) == a)) return mk(nm, FALSE, nullptr);
  if (is_true(a)) return b;
  if (is_false(a)) return mk(nm, FALSE, nullptr);
  if (is_true(b)) return a;
  if (is_false(b)) return mk(nm, FALSE, nullptr);
  return mk(nm, AND, a, b);
}

node_ptr Psl_make_or(NodeMgr_ptr nm, node_ptr a, node_ptr b)
{
  if (a == b) return a;
  // Dual of the conjunction: a term or its negation covers every case, so the pair folds to TRUE,
  // as does a true left side.
  if ((type_of(a) == NOT && car(a) == b) || (type_of(b) == NOT && car(b) == a) || is_true(a))
    return mk(nm, TRUE, nullptr);
  if (is_false(a)) return b;
  if (is_true(b)) return mk(nm, TRUE, nullptr);
  if (is_false(b)) return a;
  return mk(nm, OR, a, b);
}

node_ptr Psl_make_not(NodeMgr_ptr nm, node_ptr a)
{
  if (is_true(a)) return mk(nm, FALSE, nullptr);
  if (is_false(a)) return mk(nm, TRUE, nullptr);
  // Removes a double negation instead of stacking NOT nodes, which keeps the one-level complement
  // tests of the other constructors effective.
  if (type_of(a) == NOT) return car(a);
  return mk(nm, NOT, a);
}

node_ptr Psl_make_imply(NodeMgr_ptr nm, node_ptr a, node_ptr b)
{
  if (a == b) return mk(nm, TRUE, nullptr);
  // If a is the negation of b, then a implies b reads b or b, which is b. The next line handles
  // the mirrored case: a implies not a is just not a, the node already held in b.
  if (type_of(a) == NOT && car(a) == b) return b;
  if ((type_of(b) == NOT && car(b) == a) || is_true(a)) return b;
  if (is_true(b) || is_false(a)) return mk(nm, TRUE, nullptr);
  // An implication with a false conclusion is the negation of its premise, so !p implies FALSE
  // becomes p rather than a double negation.
  if (is_false(b)) return type_of(a) == NOT ? car(a) : mk(nm, NOT, a);
  return mk(nm, IMPLIES, a, b);
}

node_ptr Psl_make_imply_or_and(NodeMgr_ptr nm, int op, node_ptr a, node_ptr b)
{
  // IMPLIES selects the implication; whatever other operator is passed gives the conjunction.
  return op == IMPLIES ? Psl_make_imply(nm, a, b) : Psl_make_and(nm, a, b);
}

// ---- Queries ----------------------------------------------------------------

bool psl_sere_contain_empty(node_ptr sere)
{
  if (sere == nullptr) return false;
  return fold(
             sere,
             [](node_ptr n, int *v, std::vector<node_ptr> *kids) {
               // This test comes before the repetition case so that a zero count answers 1
               // directly. A propositional SERE consumes exactly one letter and therefore answers
               // 0.
               if (is_empty_sere(n)) return *v = 1, true;
               if (prop_sere(n)) return *v = 0, true;
               switch (type_of(n)) {
                 case PSL_SERE_BLOCK: kids->push_back(car(n)); return false;
                 case PSL_SERE_SEQUENCE: kids->push_back(car(n)); kids->push_back(cdr(n)); return false;
                 // A fusion overlaps its two sides on a shared letter, so it has at least one
                 // letter even if both sides accept the empty word.
                 case PSL_SERE_FUSE: return *v = 0, true;
                 case PSL_SERE_COMBINE:
                   kids->push_back(car(car(n)));
                   kids->push_back(cdr(car(n)));
                   return false;
                 case PSL_SERE_REPEAT: {
                   // Repetitions of an operand with the empty word contain it too.
                   const int rep = repeat_op(n);
                   node_ptr c = cdr(n);
                   // An unreadable count gives -1 and so is not treated as zero. With
                   // PSL_REP_EQUAL a missing count also yields 0 from least_count, which is why
                   // that operator additionally requires a count to be present.
                   const bool zero = least_count(c) == 0;
                   if ((rep == PSL_REP_STAR && zero) || (rep == PSL_REP_EQUAL && c != nullptr && zero))
                     return *v = 1, true;
                   if ((rep == PSL_REP_STAR || rep == PSL_REP_PLUS) && car(car(n)) != nullptr) {
                     kids->push_back(car(car(n)));
                     return false;
                   }
                   return *v = 0, true;
                 }
                 default: return *v = 0, true;
               }
             },
             [](node_ptr n, const std::vector<int> &k) {
               switch (type_of(n)) {
                 case PSL_SERE_BLOCK: return k[0];
                 // A concatenation is empty only when both parts are. A disjunction needs one side
                 // that accepts the empty word, the conjunctions need both.
                 case PSL_SERE_SEQUENCE: return k[0] & k[1];
                 case PSL_SERE_COMBINE: return type_of(car(n)) == OR ? (k[0] | k[1]) : (k[0] & k[1]);
                 case PSL_SERE_REPEAT: return k[0];
                 default: return 0;
               }
             }) != 0;
}

bool psl_sere_never_matches(node_ptr sere)
{
  if (sere == nullptr) return false;
  return fold(
             sere,
             [&](node_ptr n, int *v, std::vector<node_ptr> *kids) {
               if (prop_sere(n)) {
                 node_ptr b = boolean_of(n);
                 // Recognises the constant false and the negation of true. A contradiction such as
                 // a & !a is not detected unless a constructor has already folded it, so a 0
                 // answer is no proof that the SERE can match.
                 return *v = is_false(b) || (type_of(b) == NOT && is_true(car(b))), true;
               }
               switch (type_of(n)) {
                 case PSL_SERE_BLOCK: kids->push_back(car(n)); return false;
                 case PSL_SERE_SEQUENCE:
                 case PSL_SERE_FUSE: kids->push_back(car(n)); kids->push_back(cdr(n)); return false;
                 case PSL_SERE_COMBINE:
                   kids->push_back(car(car(n)));
                   kids->push_back(cdr(car(n)));
                   return false;
                 case PSL_SERE_REPEAT: {
                   // Only a repetition that needs at least one match of its
                   // operand inherits the operand's emptiness.
                   const int rep = repeat_op(n);
                   const long lo = rep == PSL_REP_PLUS ? 1 : least_count(cdr(n));
                   // Zero iterations always match, so a false operand does no harm there: FALSE[*]
                   // still accepts the empty word, while FALSE[+] cannot match. A bare repetition
                   // has no operand to inherit from, and an unreadable count is answered with 0 as
                   // well.
                   if (lo <= 0 || car(car(n)) == nullptr) return *v = 0, true;
                   kids->push_back(car(car(n)));
                   return false;
                 }
                 default: return *v = 0, true;
               }
             },
             [](node_ptr n, const std::vector<int> &k) {
               switch (type_of(n)) {
                 case PSL_SERE_BLOCK: return k[0];
                 case PSL_SERE_SEQUENCE:
                 // Both a sequence and a fusion need a match of each part, so one impossible part
                 // makes the whole impossible.
                 case PSL_SERE_FUSE: return k[0] | k[1];
                 // A disjunction needs both sides empty; the conjunctions
                 // (&, &&, within) either one.
                 case PSL_SERE_COMBINE: return type_of(car(n)) == OR ? (k[0] & k[1]) : (k[0] | k[1]);
                 case PSL_SERE_REPEAT: return k[0];
                 default: return 0;
               }
             }) != 0;
}

// Gives the one length shared by all words of the SERE, or -1 when none is known. Repetitions
// other than the zero count, and compounds, answer -1 even where a fixed length could be worked
// out. The star rule of rules_andeq uses the result.
int psl_sere_compute_length(TamrixEnv_ptr env, node_ptr sere)
{
  if (sere == nullptr) return -1;
  OptsHandler_ptr opts = (OptsHandler_ptr)TamrixEnv_get_value(env, ENV_OPTS_HANDLER);
  Logger_ptr logger = (Logger_ptr)TamrixEnv_get_value(env, ENV_LOGGER);
  const bool verbose = opts != nullptr && opt_verbose_level_gt(opts, 2);
  return fold(
      sere,
      [](node_ptr n, int *v, std::vector<node_ptr> *kids) {
        if (prop_sere(n)) return *v = 1, true;
        if (is_empty_sere(n)) return *v = 0, true;
        switch (type_of(n)) {
          case PSL_SERE_BLOCK: kids->push_back(car(n)); return false;
          case PSL_SERE_SEQUENCE:
          case PSL_SERE_FUSE: kids->push_back(car(n)); kids->push_back(cdr(n)); return false;
          default: return *v = -1, true;
        }
      },
      [&](node_ptr n, const std::vector<int> &k) {
        if (type_of(n) == PSL_SERE_BLOCK) return k[0];
        if (verbose) {
          // The texts are built just for the log and are owned here, hence the two calls to free
          // below.
          char *l = psl_node_sprint_expr(env, car(n));
          char *r = psl_node_sprint_expr(env, cdr(n));
          Logger_log(logger, "\n-- %s: r1 = %s", "psl_sere_compute_length", l);
          Logger_log(logger, "\n-- %s: l(r1) = %d\n", "psl_sere_compute_length", k[0]);
          Logger_log(logger, "\n-- %s: r2 = %s", "psl_sere_compute_length", r);
          Logger_log(logger, "\n-- %s: l(r2) = %d\n", "psl_sere_compute_length", k[1]);
          free(l);
          free(r);
        }
        // An unknown part makes the total unknown. Otherwise lengths add up, less one for a fusion
        // because its sides share a letter: parts of 2 and 3 letters give 5 in a sequence and 4 in
        // a fusion.
        if (k[0] < 0 || k[1] < 0) return -1;
        return type_of(n) == PSL_SERE_SEQUENCE ? k[0] + k[1] : k[0] + k[1] - 1;
      });
}

node_ptr psl_node_sere_get_leftmost_prop_star(node_ptr sere)
{
  // Follows car all the way down, also through nodes that are not part of the sequence spine. The
  // rules therefore call it after the prop_star test has confirmed a star at the left end.
  for (node_ptr x = sere; x != nullptr && !psl_node_is_leaf(x); x = car(x))
    if (psl_node_is_propstar(x)) return x;
  return nullptr;
}

namespace {

// The spine walk shared by the is_concat_fusion tests; what answers 1 is
// decided by the test.
template <class Test>
int spine_walk(node_ptr x, int left_side, Test test)
{
  while (x != nullptr) {
    // A non-negative answer from the test ends the walk with that value; -1 means the node decides
    // nothing and the walk goes one step further down the chosen side. Running into another kind
    // of node, such as a compound, answers 0.
    int t = test(x);
    if (t >= 0) return t;
    switch (type_of(x)) {
      case PSL_SERE_BLOCK: x = car(x); break;
      case PSL_SERE_SEQUENCE:
      case PSL_SERE_FUSE: x = left_side ? car(x) : cdr(x); break;
      default: return 0;
    }
  }
  return 0;
}

}  // namespace

int PSL_sere_rewrite_1_is_concat_fusion(node_ptr sere, int left_side)
{
  // Answers 1 when the leftmost (or rightmost) element is a braced Boolean, the letter that the
  // rules split off. The match is on the block itself, so a bare Boolean at the end of the spine
  // does not count.
  return spine_walk(sere, left_side, [](node_ptr x) {
    return type_of(x) == PSL_SERE_BLOCK && !psl_node_is_sere(car(x)) ? 1 : -1;
  });
}

int PSL_sere_rewrite_1_is_concat_fusion_prop_star(node_ptr sere, int left_side)
{
  return spine_walk(sere, left_side, [](node_ptr x) {
    // A star that carries a count is refused, because the splitting rules assume that the number
    // of iterations is free. The type test is needed since star_with_count looks through braces
    // and would also accept a block around the star.
    if (star_with_count(x) && type_of(x) == PSL_SERE_REPEAT) return 0;
    if (type_of(x) == PSL_SERE_REPEAT && psl_node_is_propstar(x)) return 1;
    if (type_of(x) == PSL_SERE_BLOCK && !psl_node_is_sere(car(x))) return 0;
    return -1;
  });
}

int PSL_sere_rewrite_1_is_concat_fusion_prop_plus(node_ptr sere, int left_side)
{
  return spine_walk(sere, left_side, [](node_ptr x) {
    if (type_of(x) == PSL_SERE_REPEAT)
      return repeat_op(x) == PSL_REP_PLUS && car(car(x)) != nullptr &&
                     prop_sere(car(car(x)))
                 ? 1
                 : 0;
    if (type_of(x) == PSL_SERE_BLOCK && !psl_node_is_sere(car(x))) return 0;
    return -1;
  });
}

// Answers -1 when sere is itself end, 0 when end is not met on the chosen spine, and otherwise the
// operator of the node that holds end directly. For ({a};b):c with end {a} on the left this is the
// sequence, not the outer fusion. Callers test for a result above 0 before pruning.
int PSL_sere_rewrite_1_get_op(node_ptr sere, node_ptr end, int left_side)
{
  if (psl_node_is_equal(sere, end)) return -1;
  node_ptr x = strip(sere);
  while (type_of(x) == PSL_SERE_SEQUENCE || type_of(x) == PSL_SERE_FUSE) {
    node_ptr child = left_side ? car(x) : cdr(x);
    // The child is compared before its braces are stripped, since end is normally itself a braced
    // letter or a star taken from the same spine.
    if (psl_node_is_equal(child, end)) return type_of(x);
    x = strip(child);
  }
  return 0;
}

node_ptr psl_node_prune_date07(NodeMgr_ptr nm, node_ptr sere, node_ptr end, int left_side)
{
  // Null means that nothing is left once end is removed. The rules avoid this by asking
  // PSL_sere_rewrite_1_get_op first, which answers -1 in that case.
  if (psl_node_is_equal(sere, end)) return nullptr;
  if (psl_node_sere_is_propositional(sere)) return sere;
  // The spine down to the node holding end, then rebuilt upwards.
  std::vector<node_ptr> spine;
  node_ptr x = strip(sere);
  node_ptr rest = x;
  while (type_of(x) == PSL_SERE_SEQUENCE || type_of(x) == PSL_SERE_FUSE) {
    node_ptr child = left_side ? car(x) : cdr(x);
    if (psl_node_is_equal(child, end)) {
      // The sibling of end takes the place of their parent. Taking {a} off the left of ({a};b);c
      // puts the outer sequence on the spine, leaves b as the rest, and rebuilds b;c.
      rest = left_side ? cdr(x) : car(x);
      break;
    }
    spine.push_back(x);
    x = strip(child);
    rest = x;
  }
  // Goes from the innermost spine node outwards, so each new parent receives the side already
  // rebuilt. The nodes of the input are not modified, since they may be shared with other terms.
  for (auto it = spine.rbegin(); it != spine.rend(); ++it)
    rest = left_side ? mk(nm, type_of(*it), rest, cdr(*it)) : mk(nm, type_of(*it), car(*it), rest);
  return rest;
}

// ---- Star-count removal -----------------------------------------------------

node_ptr psl_node_sere_remove_star_count(NodeMgr_ptr nm, node_ptr sere)
{
  if (sere == nullptr) return nullptr;
  std::unordered_map<node_ptr, node_ptr> done;
  // These nodes are returned as they are. A repetition without a count counts as terminal too, so
  // counts nested inside its operand are left in place.
  auto terminal = [](node_ptr n) {
    return n == nullptr || psl_node_is_leaf(n) || psl_node_is_id(n) || psl_node_sere_is_propositional(n) ||
           (type_of(n) == PSL_SERE_REPEAT && !star_with_count(n));
  };
  auto unrolls = [](node_ptr n) {
    if (!star_with_count(n) || type_of(n) != PSL_SERE_REPEAT) return false;
    node_ptr c = cdr(n);
    // A count of 0 is not unrolled, as there is no copy to make; such a repetition is rebuilt
    // unchanged by the general branch.
    return type_of(c) == PSL_BOUNDS || (type_of(c) == NUMBER && node_get_int(c) > 0);
  };
  std::vector<std::pair<node_ptr, bool>> todo{{sere, false}};
  auto kids = [&](node_ptr n) {
    std::vector<node_ptr> k;
    // An unrolled repetition needs just its operand. The general branch visits both children, and
    // for a compound this includes the operator node, which is rebuilt like any other pair.
    if (type_of(n) == PSL_SERE_BLOCK) k.push_back(car(n));
    else if (unrolls(n)) k.push_back(car(car(n)));
    else {
      k.push_back(car(n));
      k.push_back(cdr(n));
    }
    return k;
  };
  while (!todo.empty()) {
    auto [n, expanded] = todo.back();
    todo.pop_back();
    if (done.count(n) != 0) continue;
    if (terminal(n)) {
      done[n] = n;
      continue;
    }
    std::vector<node_ptr> k = kids(n);
    if (!expanded) {
      todo.push_back({n, true});
      for (node_ptr c : k)
        if (c != nullptr && done.count(c) == 0) todo.push_back({c, false});
      continue;
    }
    auto res = [&](node_ptr c) { return c == nullptr ? nullptr : done.at(c); };
    node_ptr out;
    if (type_of(n) == PSL_SERE_BLOCK) {
      // The braces are dropped, as the grouping is already given by the tree. Braced Booleans do
      // not get here: they are terminal and keep theirs.
      out = res(car(n));
    } else if (unrolls(n)) {
      // A bare [*n] has no operand and stands for n arbitrary letters, so {TRUE} is what gets
      // copied.
      node_ptr s = car(car(n)) == nullptr ? braces(nm, mk(nm, TRUE, nullptr)) : res(car(car(n)));
      node_ptr c = cdr(n);
      if (type_of(c) == NUMBER) {
        out = copies(nm, s, node_get_int(c));
      } else {
        node_ptr lo_n = car(c), hi_n = cdr(c);
        long lo = type_of(lo_n) == NUMBER ? node_get_int(lo_n) : 0;
        if (lo < 0) lo = 0;
        if (type_of(hi_n) != NUMBER) {
          // No upper bound: lo copies followed by any number of further ones.
          node_ptr tail = star_of(nm, PSL_REP_STAR, s);
          // With a lower bound of 2 this gives (s;s) ; s[*]; with 0 the star alone is enough. The
          // case split also keeps copies from being called with 0.
          out = lo == 0 ? tail : mk(nm, PSL_SERE_SEQUENCE, copies(nm, s, lo), tail);
        } else {
          long hi = node_get_int(hi_n);
          if (hi < lo) hi = lo;
          // The disjuncts share their copies: k copies is s ; (k - 1 copies).
          out = lo == 0 ? empty_sere(nm) : nullptr;
          node_ptr chain = nullptr;
          for (long k = 1; k <= hi; ++k) {
            // The chain grows from the first copy although disjuncts are added from lo on. For
            // bounds 2 to 3 it is s, then s;s, which becomes the result, then s;(s;s), giving
            // (s;s) | (s;(s;s)). With a lower bound of 0 the result starts as the empty word
            // instead.
            chain = chain == nullptr ? s : mk(nm, PSL_SERE_SEQUENCE, s, chain);
            if (k < lo) continue;
            out = out == nullptr ? chain : compound(nm, out, OR, chain);
          }
        }
      }
    } else {
      out = mk(nm, type_of(n), res(car(n)), res(cdr(n)));
    }
    done[n] = out;
  }
  return done.at(sere);
}

// ---- One rewrite pass ---------------------------------------------------------

namespace {

// K_ANDEQ is the length-matching conjunction &&, K_AMP the plain & whose sides may end at
// different letters. K_OTHER covers nodes that are just rebuilt from their rewritten children,
// such as sequences and fusions.
enum Kind { K_BRACE, K_ANDEQ, K_AMP, K_OR, K_OTHER };

// One suspended call of the rewriter. s and t receive the rewritten sides, lc and rc their changed
// flags, and q a single nested result. Child frames write to these through pointers, so a frame
// must keep its address while its children run.
struct Frame {
  node_ptr r;
  int *flag;       // the caller's changed flag
  node_ptr *out;   // where the result goes
  int stage = 0;
  Kind kind = K_OTHER;
  node_ptr s = nullptr, t = nullptr, q = nullptr;
  int lc = 0, rc = 0;
  // A rule whose result embeds the rewrite of `pending`: head op Q or Q op head.
  node_ptr pending = nullptr, head = nullptr;
  // The operator that joins head and the rewritten rest; q_right tells whether the rest goes to
  // the right of head (a letter split off at the left end) or to its left.
  int join = 0;
  bool q_right = true;
};

class Rewriter {
 public:
  explicit Rewriter(TamrixEnv_ptr env)
      : env_(env), nm_((NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR))
  {
  }

  node_ptr run(node_ptr root, int *changed)
  {
    node_ptr result = nullptr;
    frames_.push_back(Frame{root, changed, &result});
    while (!frames_.empty()) {
      Frame &f = frames_.back();
      // step returns true only on paths that have pushed no frame, so the frame removed here is f
      // itself. When it returns false, a child is on top and runs first.
      if (step(f)) frames_.pop_back();
    }
    return result;
  }

 private:
  void call(node_ptr r, int *flag, node_ptr *out) { frames_.push_back(Frame{r, flag, out}); }

  void finish(Frame &f, node_ptr q)
  {
    // The key is the node as it came in and the value is the outcome of this pass, so a shared
    // subterm met again is answered from the memo.
    sere_memoize(env_, f.r, q);
    *f.out = q;
  }

  // Advances the frame; true when it is done.
  bool step(Frame &f)
  {
    NodeMgr_ptr nm = nm_;
    switch (f.stage) {
      case 0: {
        node_ptr r = f.r;
        if (r == nullptr) return *f.out = nullptr, true;
        // Nothing to rewrite, and the changed flag is not written. The same holds for a memo hit
        // below, so whoever starts a run must set the flag to 0 first.
        if (psl_node_is_leaf(r) || psl_node_is_id(r) || psl_node_sere_is_propositional(r))
          return *f.out = r, true;
        void *memo = sere_memoized(env_, r);
        if (memo != nullptr) return *f.out = (node_ptr)memo, true;
        if (type_of(r) == PSL_SERE_BLOCK) {
          f.kind = K_BRACE;
          f.stage = 1;
          // The child reports straight into this frame's flag, because dropping the braces is not
          // itself counted as a change.
          call(car(r), f.flag, &f.q);
          return false;
        }
        if (type_of(r) == PSL_SERE_COMBINE) {
          const int op = type_of(car(r));
          f.kind = op == PSL_OP_MATCH_AND ? K_ANDEQ : op == AND ? K_AMP : K_OR;
          f.stage = 1;
          // A compound keeps its operator node in car and both sides below it, so the left side is
          // car(car(r)) and the right one cdr(car(r)).
          call(car(car(r)), &f.lc, &f.s);
          return false;
        }
        if (type_of(r) == PSL_SERE_REPEAT) {
          node_ptr opnode = car(r);
          node_ptr operand = boolean_of(car(opnode));
          // The operand loses its braces but is not rewritten inside, and no change is reported.
          // Operator and count are carried over as they are.
          finish(f, mk(nm, PSL_SERE_REPEAT, mk(nm, type_of(opnode), operand, cdr(opnode)), cdr(r)));
          return true;
        }
        f.kind = K_OTHER;
        f.stage = 1;
        call(car(r), &f.lc, &f.s);
        return false;
      }
      case 1:
        if (f.kind == K_BRACE) return finish(f, f.q), true;
        f.stage = 2;
        // The right side starts after the left one has finished; its flag is kept apart from lc so
        // that the two can be merged in stage 2.
        call(f.kind == K_OTHER ? cdr(f.r) : cdr(car(f.r)), &f.rc, &f.t);
        return false;
      case 2: {
        if (f.kind == K_OTHER) {
          *f.flag = f.lc || f.rc;
          return finish(f, mk(nm, type_of(f.r), f.s, f.t)), true;
        }
        node_ptr q = nullptr;
        bool fired = false;
        if (f.kind == K_ANDEQ) q = rules_andeq(f, &fired);
        else if (f.kind == K_AMP) q = rules_amp(f, &fired);
        else q = rules_or(f, &fired);
        // The chosen rule has split off a letter and left a rest to rewrite. Doing it through
        // another frame instead of a recursive call keeps the machine stack flat for premises with
        // thousands of letters.
        if (f.pending != nullptr) {
          f.stage = 3;
          call(f.pending, &f.lc, &f.q);
          return false;
        }
        // A fired rule counts as a change even if the sides were stable, since its result may
        // allow further rules in the next pass.
        if (fired) *f.flag = 1;
        else *f.flag = f.lc || f.rc;
        return finish(f, q), true;
      }
      case 3: {
        *f.flag = 1;
        // For {a};x && {b};y the head is {a & b} and f.q the rewrite of x && y, which gives {a &
        // b} ; f.q. Rules working at the right end put the head last.
        node_ptr q = f.q_right ? mk(nm, f.join, f.head, f.q) : mk(nm, f.join, f.q, f.head);
        return finish(f, q), true;
      }
      default: return true;
    }
  }

  node_ptr andeq(node_ptr a, node_ptr b) { return compound(nm_, a, PSL_OP_MATCH_AND, b); }
  node_ptr amp(node_ptr a, node_ptr b) { return compound(nm_, a, AND, b); }
  node_ptr disj(node_ptr a, node_ptr b) { return compound(nm_, a, OR, b); }
  node_ptr seqn(node_ptr a, node_ptr b) { return mk(nm_, PSL_SERE_SEQUENCE, a, b); }
  node_ptr fusen(node_ptr a, node_ptr b) { return mk(nm_, PSL_SERE_FUSE, a, b); }
  node_ptr band(node_ptr a, node_ptr b) { return braces(nm_, Psl_make_and(nm_, a, b)); }

  // A repetition whose one-letter words are those of its operand: [*], [+]
  // and a single goto.
  bool one_letter_is_operand(node_ptr n)
  {
    if (!is_repeat(n)) return false;
    node_ptr c = repeat_count(n);
    switch (repeat_op(n)) {
      // A star with a count is refused, as a[*2] has no one-letter word in common with a.
      case PSL_REP_STAR: return c == nullptr;
      case PSL_REP_PLUS: return true;
      case PSL_REP_GOTO:
      case PSL_REP_EQUAL: return c == nullptr || (type_of(c) == NUMBER && node_get_int(c) == 1);
      default: return false;
    }
  }
  // [*] or [+] without count: the repetition operator a rule may keep.
  int star_or_plus(node_ptr n)
  {
    if (!is_repeat(n) || repeat_count(n) != nullptr) return 0;
    return repeat_op(n) == PSL_REP_STAR || repeat_op(n) == PSL_REP_PLUS ? repeat_op(n) : 0;
  }

  // Leaves the work to stage 3 of step: the rule returns null, and step looks at pending before it
  // would use that result.
  void defer(Frame &f, node_ptr pending, node_ptr head, int join, bool q_right)
  {
    f.pending = pending;
    f.head = head;
    f.join = join;
    f.q_right = q_right;
  }

  node_ptr rules_andeq(Frame &f, bool *fired)
  {
    NodeMgr_ptr nm = nm_;
    // The rules below match on the shape without outer braces and are tried in order, the purely
    // Boolean cases first. Later rules rely on the earlier ones having taken those shapes.
    node_ptr s = strip(f.s), t = strip(f.t);
    *fired = true;
    const bool ps = prop_sere(s), pt = prop_sere(t);
    // Two one-letter SEREs that must match the same word reduce to one letter satisfying both: {a}
    // && {b} gives {a & b}.
    if (ps && pt) return band(boolean_of(s), boolean_of(t));
    if (ps && one_letter_is_operand(t))
      return andeq(psl_node_sere_get_leftmost(braces(nm, s)), braces(nm, operand_of(nm, t)));
    if (pt && one_letter_is_operand(s))
      return andeq(psl_node_sere_get_leftmost(braces(nm, t)), braces(nm, operand_of(nm, s)));
    if (ps && type_of(t) == PSL_SERE_FUSE)
      return andeq(andeq(psl_node_sere_get_leftmost(braces(nm, s)), car(t)), cdr(t));
    if (pt && type_of(s) == PSL_SERE_FUSE)
      return andeq(andeq(psl_node_sere_get_leftmost(braces(nm, t)), car(s)), cdr(s));
    if ((ps && type_of(t) == PSL_SERE_SEQUENCE) || (pt && type_of(s) == PSL_SERE_SEQUENCE)) {
      node_ptr p = ps ? s : t, c = ps ? t : s;
      const bool e1 = psl_sere_contain_empty(car(c)), e2 = psl_sere_contain_empty(cdr(c));
      // A single letter matched by r1;r2 must come wholly from one part while the other is empty.
      // For {p} && (b[*];c) just the first part can be empty, so {p} && c remains. If neither part
      // can be empty the word has at least two letters, and the result is {FALSE}.
      if (e1 && e2) return disj(andeq(p, car(c)), andeq(p, cdr(c)));
      if (e1) return andeq(p, cdr(c));
      if (e2) return andeq(p, car(c));
      return braces(nm, mk(nm, FALSE, nullptr));
    }
    // The star constrains each letter separately, so it can be handed to both parts: a[*] && (x;y)
    // becomes (a[*] && x) ; (a[*] && y). For a fusion the shared letter is simply checked on both
    // sides.
    if (psl_node_is_propstar(s) && (type_of(t) == PSL_SERE_SEQUENCE || type_of(t) == PSL_SERE_FUSE))
      return mk(nm, type_of(t), andeq(s, car(t)), andeq(s, cdr(t)));
    if (psl_node_is_propstar(t) && (type_of(s) == PSL_SERE_SEQUENCE || type_of(s) == PSL_SERE_FUSE))
      return mk(nm, type_of(s), andeq(t, car(s)), andeq(t, cdr(s)));
    if (propstar_no_count(s) && propstar_no_count(t))
      return star_of(nm, PSL_REP_STAR, band(operand_of(nm, s), operand_of(nm, t)));
    // Each iteration of the other operand must itself consist of letters allowed by the star, so
    // a[*] && r[+] becomes (a[*] && r)[+]. The operator of the other side is kept, and with it
    // whether the empty word is accepted.
    if (propstar_no_count(s) && star_or_plus(t) != 0)
      return star_of(nm, star_or_plus(t), andeq(s, braces(nm, operand_of(nm, t))));
    if (propstar_no_count(t) && star_or_plus(s) != 0)
      return star_of(nm, star_or_plus(s), andeq(t, braces(nm, operand_of(nm, s))));
    if (PSL_sere_rewrite_1_is_concat_fusion(s, 1) && PSL_sere_rewrite_1_is_concat_fusion(t, 1)) {
      node_ptr ls = psl_node_sere_get_leftmost(s), lt = psl_node_sere_get_leftmost(t);
      int op = PSL_sere_rewrite_1_get_op(s, ls, 1);
      // Both sides must join their first letter with the same operator. For {a};x && {b}:y the
      // rests start at different letters and cannot be matched against each other.
      if (op > 0 && op == PSL_sere_rewrite_1_get_op(t, lt, 1)) {
        defer(f, andeq(psl_node_prune_date07(nm, s, ls, 1), psl_node_prune_date07(nm, t, lt, 1)),
              band(car(ls), car(lt)), op, true);
        return nullptr;
      }
    }
    if (PSL_sere_rewrite_1_is_concat_fusion(s, 0) && PSL_sere_rewrite_1_is_concat_fusion(t, 0)) {
      node_ptr rs = psl_node_sere_get_rightmost(s), rt = psl_node_sere_get_rightmost(t);
      int op = PSL_sere_rewrite_1_get_op(s, rs, 0);
      // Mirror image of the rule before: x;{a} && y;{b} becomes (x && y) ; {a & b}, reached when
      // the left ends offer no common letter to split off.
      if (op > 0 && op == PSL_sere_rewrite_1_get_op(t, rt, 0)) {
        defer(f, andeq(psl_node_prune_date07(nm, s, rs, 0), psl_node_prune_date07(nm, t, rt, 0)),
              band(car(rs), car(rt)), op, false);
        return nullptr;
      }
    }
    // A star at the left end splits into "no iteration" and "one more"; only
    // for concatenation (a fused star needs at least one iteration).
    const bool sp = PSL_sere_rewrite_1_is_concat_fusion_prop_star(s, 1) != 0;
    const bool tp = PSL_sere_rewrite_1_is_concat_fusion_prop_star(t, 1) != 0;
    const bool sb = PSL_sere_rewrite_1_is_concat_fusion(s, 1) != 0;
    const bool tb = PSL_sere_rewrite_1_is_concat_fusion(t, 1) != 0;
    // With s = p[*];x and t = {b};y, the result is (x && t) | ({p & b} ; (s && y)). The first part
    // ends the star at once; the second spends one iteration on the letter b and keeps s whole, so
    // that the star may go on.
    if (sp && tb) {
      node_ptr p = psl_node_sere_get_leftmost_prop_star(s), lt = psl_node_sere_get_leftmost(t);
      if (PSL_sere_rewrite_1_get_op(s, p, 1) == PSL_SERE_SEQUENCE &&
          PSL_sere_rewrite_1_get_op(t, lt, 1) == PSL_SERE_SEQUENCE)
        return disj(andeq(psl_node_prune_date07(nm, s, p, 1), t),
                    seqn(band(operand_of(nm, p), car(lt)), andeq(s, psl_node_prune_date07(nm, t, lt, 1))));
    }
    if (sb && tp) {
      node_ptr p = psl_node_sere_get_leftmost_prop_star(t), ls = psl_node_sere_get_leftmost(s);
      if (PSL_sere_rewrite_1_get_op(t, p, 1) == PSL_SERE_SEQUENCE &&
          PSL_sere_rewrite_1_get_op(s, ls, 1) == PSL_SERE_SEQUENCE)
        return disj(andeq(psl_node_prune_date07(nm, t, p, 1), s),
                    seqn(band(operand_of(nm, p), car(ls)), andeq(t, psl_node_prune_date07(nm, s, ls, 1))));
    }
    // Both stars run together first, then one of them stops: a[*];x && b[*];y gives (a & b)[*] ;
    // ((x && t) | (s && y)). The stars stay inside s and t because the one that has not stopped
    // may still continue.
    if (sp && tp) {
      node_ptr p1 = psl_node_sere_get_leftmost_prop_star(s), p2 = psl_node_sere_get_leftmost_prop_star(t);
      if (PSL_sere_rewrite_1_get_op(s, p1, 1) == PSL_SERE_SEQUENCE &&
          PSL_sere_rewrite_1_get_op(t, p2, 1) == PSL_SERE_SEQUENCE)
        return seqn(star_of(nm, PSL_REP_STAR, band(operand_of(nm, p1), operand_of(nm, p2))),
                    disj(andeq(psl_node_prune_date07(nm, s, p1, 1), t),
                         andeq(s, psl_node_prune_date07(nm, t, p2, 1))));
    }
    if (star_without_count(s) && star_without_count(t)) {
      node_ptr e1 = operand_of(nm, s), e2 = operand_of(nm, t);
      const int l1 = psl_sere_compute_length(env_, prop_sere(e1) ? braces(nm, e1) : e1);
      const int l2 = psl_sere_compute_length(env_, prop_sere(e2) ? braces(nm, e2) : e2);
      // A length of 0 has no common multiple: the rule does not apply.
      if (l1 > 0 && l2 > 0) {
        // Words of both stars have lengths that are multiples of l1 and of l2, hence of their
        // least common multiple. With lengths 2 and 3 it is 6, so three copies of the first
        // operand are matched against two of the second, under one star.
        const long l = std::lcm((long)l1, (long)l2);
        node_ptr x1 = prop_sere(e1) ? braces(nm, e1) : e1;
        node_ptr x2 = prop_sere(e2) ? braces(nm, e2) : e2;
        return star_of(nm, PSL_REP_STAR, andeq(copies(nm, x1, l / l1), copies(nm, x2, l / l2)));
      }
    }
    *fired = false;
    // No rule applies, so the conjunction is rebuilt from the rewritten sides with their braces
    // intact. step then reports a change just if one of the sides changed.
    return braces(nm, andeq(f.s, f.t));
  }

  node_ptr rules_amp(Frame &f, bool *fired)
  {
    NodeMgr_ptr nm = nm_;
    node_ptr s = strip(f.s), t = strip(f.t);
    *fired = true;
    const bool ps = prop_sere(s), pt = prop_sere(t);
    if (ps && pt) return band(boolean_of(s), boolean_of(t));
    if ((ps && PSL_sere_rewrite_1_is_concat_fusion(t, 1)) || (pt && PSL_sere_rewrite_1_is_concat_fusion(s, 1))) {
      node_ptr p = ps ? s : t, c = ps ? t : s;
      node_ptr lc = psl_node_sere_get_leftmost(c);
      int op = PSL_sere_rewrite_1_get_op(c, lc, 1);
      if (op > 0) {
        // The one-letter side is used up by the first letter of the other, so nothing is left to
        // conjoin with the rest: {p} & ({c};x) becomes {p & c} ; x. The rest alone is still
        // rewritten.
        defer(f, psl_node_prune_date07(nm, c, lc, 1), band(boolean_of(p), car(lc)), op, true);
        return nullptr;
      }
    }
    // A Boolean against a longer SERE: the SERE starting with that letter, or
    // the letter alone when a prefix of at most one letter matches.
    if ((ps && type_of(t) == PSL_SERE_SEQUENCE) || (pt && type_of(s) == PSL_SERE_SEQUENCE)) {
      node_ptr p = ps ? s : t, c = ps ? t : s;
      const bool e1 = psl_sere_contain_empty(car(c)), e2 = psl_sere_contain_empty(cdr(c));
      // Fusing puts p on the first letter of c without having to know how c begins. The fusion
      // needs a letter of c, so the words where c is empty are missing from it; for {a} &
      // (b[*];c[*]) they are added as the separate disjunct {a}.
      node_ptr head = fusen(braces(nm, p), c);
      if (e1 && e2) return disj(head, braces(nm, p));
      return head;
    }
    if (PSL_sere_rewrite_1_is_concat_fusion(s, 1) && PSL_sere_rewrite_1_is_concat_fusion(t, 1)) {
      node_ptr ls = psl_node_sere_get_leftmost(s), lt = psl_node_sere_get_leftmost(t);
      int op = PSL_sere_rewrite_1_get_op(s, ls, 1);
      if (op > 0 && op == PSL_sere_rewrite_1_get_op(t, lt, 1)) {
        // After the common first letter the rests stay under &, since one side may still end
        // before the other.
        defer(f, amp(psl_node_prune_date07(nm, s, ls, 1), psl_node_prune_date07(nm, t, lt, 1)),
              band(car(ls), car(lt)), op, true);
        return nullptr;
      }
    }
    if ((ps && is_repeat(t) && !star_with_count(t)) || (pt && is_repeat(s) && !star_with_count(s))) {
      node_ptr p = ps ? s : t, r = ps ? t : s;
      node_ptr head = fusen(braces(nm, p), r);
      // An operand such as r[*] is also satisfied by the empty word, in which case {p} alone
      // matches. For r[+] with an r that needs a letter, the fusion {p}:r[+] is enough.
      return psl_sere_contain_empty(r) ? disj(braces(nm, p), head) : head;
    }
    if ((ps && type_of(t) == PSL_SERE_FUSE) || (pt && type_of(s) == PSL_SERE_FUSE))
      return ps ? fusen(braces(nm, s), t) : fusen(braces(nm, t), s);
    // For a[*] & t the star may stop at or before the end of t, even at once with the empty word,
    // which leaves t. Otherwise it outlasts t: it holds along all of t and then continues, which
    // is (a[*] && t) ; a[*].
    if (psl_node_is_propstar(s)) return disj(f.t, seqn(andeq(s, t), s));
    if (psl_node_is_propstar(t)) return disj(f.s, seqn(andeq(t, s), t));
    // Each star accepts the empty word, so either side may end immediately and leave the other to
    // match freely. Conversely, a match of the conjunction is as long as its longer side and so
    // matches that side.
    if (star_without_count(s) && star_without_count(t)) return disj(f.s, f.t);
    node_ptr any = star_of(nm, PSL_REP_STAR, mk(nm, TRUE, nullptr));
    // The star either ends no later than t, or runs beyond it. The second case pads t with
    // arbitrary letters to the length of the star, turning the plain conjunction into a
    // length-matching one.
    if (star_without_count(s)) return disj(f.t, andeq(s, seqn(t, any)));
    if (star_without_count(t)) return disj(f.s, andeq(t, seqn(s, any)));
    *fired = false;
    return amp(f.s, f.t);
  }

  node_ptr rules_or(Frame &f, bool *fired)
  {
    NodeMgr_ptr nm = nm_;
    node_ptr s = f.s, t = f.t;
    *fired = false;
    if (PSL_sere_rewrite_1_is_concat_fusion(s, 1) && PSL_sere_rewrite_1_is_concat_fusion(t, 1)) {
      node_ptr ls = psl_node_sere_get_leftmost(s), lt = psl_node_sere_get_leftmost(t);
      // A letter common to both disjuncts is factored out: ({a};x) | ({a};y) becomes {a} ; (x |
      // y). This needs equal letters, unlike the conjunction rules, which can combine different
      // ones, and the same operator after the letter.
      if (psl_node_is_equal(ls, lt)) {
        int o1 = PSL_sere_rewrite_1_get_op(s, ls, 1), o2 = PSL_sere_rewrite_1_get_op(t, lt, 1);
        if (o1 == o2 && o1 > 0) {
          *fired = true;
          defer(f, disj(psl_node_prune_date07(nm, s, ls, 1), psl_node_prune_date07(nm, t, lt, 1)), ls, o1,
                true);
          return nullptr;
        }
        // Both disjuncts are this very letter, so one copy is enough. No change is reported for
        // it.
        if (o1 == -1 && o2 == -1) return ls;
      }
    }
    return disj(s, t);
  }

  TamrixEnv_ptr env_;
  NodeMgr_ptr nm_;
  // A deque keeps references to its elements valid when frames are added or removed at the end.
  // The pointers handed out by call into a waiting frame, and the reference f held by run and
  // step, depend on this; a vector would move the frames as it grows.
  std::deque<Frame> frames_;
};

}  // namespace

// Performs one pass. *changed is written just when a compound or rebuilt node is processed, so the
// caller must clear it beforehand.
node_ptr PSL_sere_rewrite_1(TamrixEnv_ptr env, node_ptr sere, int *changed)
{
  Rewriter r(env);
  return r.run(sere, changed);
}

node_ptr PSL_rewrite_sere(TamrixEnv_ptr env, node_ptr sere)
{
  if (sere == nullptr) return nullptr;
  // The suffix rules ask again for each rest of a long premise, a part of a
  // rewrite already done: answered from the memo, without another walk of
  // the whole rest.
  if (void *memo = sere_memoized(env, sere)) return (node_ptr)memo;
  NodeMgr_ptr nm = (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
  // Counts are unrolled before the passes because the rules for repetitions handle free counts,
  // and mostly turn away a star that still has one.
  node_ptr start = psl_node_sere_remove_star_count(nm, sere);
  node_ptr current = start;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    int changed = 0;
    current = PSL_sere_rewrite_1(env, current, &changed);
    // A pass that reports no change marks the fixpoint. The flag is cleared for each pass, as the
    // rewriter does not reset it on the paths that leave a node alone.
    if (changed == 0) break;
  }
  // Stored after the passes, so that this entry holds the final form and not the outcome of the
  // first pass. The second entry lets a later request with the original counts skip the unrolling
  // as well.
  sere_memoize(env, start, current);
  if (sere != start) sere_memoize(env, sere, current);
  return current;
}
