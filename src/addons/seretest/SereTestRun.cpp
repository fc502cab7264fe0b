// SERE test runs: the test SERE of a pattern file and its bindings, the
// automata of both libraries built operator by operator, the conversion of a
// PSL-library automaton into the add-on's class, the result lines of the four
// test types, and the printing of one SERE's automata.
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "addons/automata/AutomataLabel.h"
#include "addons/automata/AutomataLoc.h"
#include "addons/automata/AutomataManager.h"
#include "addons/automata/Automaton.h"
#include "addons/automata/automata_private.h"
#include "addons/seretest/SereTest.h"
#include "addons/sugar/sugarExpand.h"
#include "addons/sugar/sugarSere.h"
#include "addons/sugar/sugarTranslate.h"
#include "core/parser/parser.h"
#include "core/parser/psl/pslNode.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/ustring.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/enc/bdd/BddEnc.h"

namespace {

// Builds the automata of a SERE with two libraries, times the work and compares the answers. A
// test is read by replacing the placeholders of a pattern with their bound SEREs, and the chosen
// test type then runs on each SERE of the result. Both constructions use the same post-order walk,
// evaluate, with their own pair of functions: one names the operands of an operator, the other
// combines their automata. A converter moves the PSL library's automaton into the add-on's class,
// so that one set of checks serves both. Two commands sit on top.
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER); }
ErrorMgr_ptr errors_of(TamrixEnv_ptr env) { return (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER); }
NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR); }

// User CPU time of the process, without system time: 2 seconds and 500000 microseconds give 2.5.
// Callers subtract two readings to time a step.
double user_seconds()
{
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return (double)usage.ru_utime.tv_sec + (double)usage.ru_utime.tv_usec * 1e-6;
}

// Lets a unique_ptr own an automaton, so that it is destroyed also when an error unwinds through a
// construction.
struct AutDeleter {
  void operator()(Automaton_ptr a) const
  {
    if (a != nullptr) Automaton_destroy(a);
  }
};
typedef std::unique_ptr<Automaton_TAG, AutDeleter> AutHold;

// The PSL library releases its automata with a function of its own, so the two kinds of holder
// cannot stand in for each other.
struct SugarDeleter {
  void operator()(Sugar_Automaton_ptr a) const
  {
    if (a != nullptr) Sugar_AutomatonFree(a);
  }
};
typedef std::unique_ptr<Sugar_Automaton, SugarDeleter> SugarHold;

// A formula leaf rather than a SERE operator (atoms, comparisons, Boolean
// connectives over them).
bool is_propositional_leaf(node_ptr e)
{
  // A loop down a chain of negations (its length is the user's).
  for (;;) {
    if (e == nullptr) return false;
    const int t = node_get_type(e);
    // Tested before the propositional check, so braces around an atom do not count as a leaf; the
    // block case of the callers deals with them.
    if (t == PSL_SERE_BLOCK || t == PSL_SERE_SEQUENCE || t == PSL_SERE_FUSE || t == PSL_SERE_COMBINE ||
        t == PSL_SERE_REPEAT)
      return false;
    if (!PslNode_is_propositional(e)) return false;
    if (t != NOT) return true;
    // A negation counts as a leaf when what it negates does: !!p is one, while a negation over
    // braces or a sequence ends at that operator and is not.
    e = car(e);
  }
}

// Post-order evaluation over an explicit stack (SERE trees are user-sized).
// make receives the results of the children in order and owns them; when
// an error leaves the walk the pending results are released.
template <class R>
R evaluate(node_ptr root, const std::function<std::vector<node_ptr>(node_ptr)> &kids,
           const std::function<R(node_ptr, std::vector<R> &)> &make, const std::function<void(R)> &release)
{
  // A node whose result is still open. The size of parts also serves as the index of the next
  // child, so no separate counter is kept.
  struct Frame {
    node_ptr n;
    std::vector<node_ptr> kids;
    std::vector<R> parts;
  };
  std::vector<Frame> stack;
  // Stands outside the try block: an error while listing the root's children finds no results that
  // would need releasing.
  stack.push_back({root, kids(root), {}});
  R last{};
  bool have_last = false;
  try {
    for (;;) {
      Frame &f = stack.back();
      // The result made last belongs to the frame now on top, which is its parent. For a sequence
      // of a and b the order is a, b, then the sequence.
      if (have_last) {
        f.parts.push_back(last);
        have_last = false;
      }
      if (f.parts.size() < f.kids.size()) {
        node_ptr child = f.kids[f.parts.size()];
        // Fetched before the push, because push_back may move the frames and leave f dangling; f
        // is bound afresh on the next turn.
        std::vector<node_ptr> grand = kids(child);
        stack.push_back({child, std::move(grand), {}});
        continue;
      }
      // Results and frame leave the stack before make runs. If make fails, the handler below then
      // finds nothing that make already owns and releases nothing twice.
      std::vector<R> parts = std::move(f.parts);
      f.parts.clear();
      node_ptr n = f.n;
      stack.pop_back();
      last = make(n, parts);
      have_last = true;
      if (stack.empty()) return last;
    }
  } catch (...) {
    // Frames still open hold the results of children that were finished before the error; without
    // this loop they would leak.
    for (Frame &f : stack)
      for (R r : f.parts) release(r);
    throw;
  }
}

// ---- The add-on's compositional construction ---------------------------------

std::vector<node_ptr> aut_kids(AutomataManager_ptr manager, node_ptr s)
{
  // Operators are rejected here, on the way down, before any operand of the rejected node is
  // built. This also means that aut_make sees just the operators let through below.
  ErrorMgr_ptr errmgr = automata_error_manager(manager);
  if (s == nullptr) automata_error_unknown_sere_operator(errmgr, 0);
  if (is_propositional_leaf(s)) return {};
  switch (node_get_type(s)) {
    case NOT: return {car(s)};
    // Braces around a propositional expression have no child, since aut_make builds them in one
    // piece; other braces hand on the automaton of their content.
    case PSL_SERE_BLOCK: return PslNode_is_propositional(car(s)) ? std::vector<node_ptr>{} : std::vector{car(s)};
    case PSL_SERE_SEQUENCE:
    case PSL_SERE_FUSE: return {car(s), cdr(s)};
    case PSL_SERE_COMBINE: {
      // A compound keeps its operator one level down: car(s) is the operator node, and the two
      // operands are the children of that node.
      const int op = node_get_type(car(s));
      if (op != AND && op != PSL_OP_MATCH_AND && op != OR) automata_error_unknown_sere_operator(errmgr, PSL_SERE_COMBINE);
      return {car(car(s)), cdr(car(s))};
    }
    case PSL_SERE_REPEAT: {
      const int op = node_get_type(car(s));
      // Counts, [=n] and [->n] are handled by neither construction.
      if ((op != PSL_REP_STAR && op != PSL_REP_PLUS) || cdr(s) != nullptr)
        automata_error_unknown_sere_operator(errmgr, PSL_SERE_REPEAT);
      node_ptr operand = car(car(s));
      // A bare [*] or [+] has nothing to build below it; aut_make supplies the automaton of true
      // as its operand.
      if (operand == nullptr) return {};
      // The SERE inside the operand's braces; an unbraced operand as it stands.
      return {node_get_type(operand) == PSL_SERE_BLOCK ? car(operand) : operand};
    }
    default: automata_error_unknown_sere_operator(errmgr, node_get_type(s));
  }
}

// Combines the operands' automata into the automaton of s, which the caller owns. parts follows
// the list that aut_kids gave for the same node, so the two functions must change together: the
// indexes into held rely on that number of children.
Automaton_ptr aut_make(AutomataManager_ptr manager, node_ptr s, std::vector<Automaton_ptr> &parts)
{
  ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(AutomataManager_get_environment(manager), ENV_EXPR_MANAGER));
  std::vector<AutHold> held;
  // Takes over the operands before any work is done, so they are destroyed on return as well as
  // when a construction step fails.
  for (Automaton_ptr p : parts) held.emplace_back(p);
  parts.clear();
  AutHold result;
  if (is_propositional_leaf(s)) {
    result.reset(Automaton_create_from_expr(manager, s));
  } else {
    switch (node_get_type(s)) {
      case NOT: result.reset(Automaton_complement(manager, held[0].get())); break;
      case PSL_SERE_BLOCK:
        // A child's automaton becomes the result itself and is released from held, which would
        // otherwise destroy it on return. The operator calls around it merely borrow their
        // operands through get.
        result.reset(held.empty() ? Automaton_create_from_sere(manager, s) : held[0].release());
        break;
      case PSL_SERE_SEQUENCE: result.reset(Automaton_concatenation(manager, held[0].get(), held[1].get())); break;
      case PSL_SERE_FUSE: result.reset(Automaton_fusion(manager, held[0].get(), held[1].get())); break;
      case PSL_SERE_COMBINE: {
        const int op = node_get_type(car(s));
        // The last branch stands for PSL_OP_MATCH_AND, the one remaining operator that aut_kids
        // accepts here.
        result.reset(op == AND   ? Automaton_and(manager, held[0].get(), held[1].get())
                     : op == OR ? Automaton_union(manager, held[0].get(), held[1].get())
                                : Automaton_intersection(manager, held[0].get(), held[1].get()));
        break;
      }
      case PSL_SERE_REPEAT: {
        const bool star = node_get_type(car(s)) == PSL_REP_STAR;
        AutHold operand;
        // The operand is true when the repetition has none, so a bare [*] is built as the star of
        // true.
        if (held.empty()) operand.reset(Automaton_create_from_expr(manager, ExprMgr_true(exprs)));
        else operand = std::move(held[0]);
        result.reset(star ? Automaton_kleene_star(manager, operand.get())
                          : Automaton_kleene_plus(manager, operand.get()));
        break;
      }
      default: automata_error_unknown_sere_operator(automata_error_manager(manager), node_get_type(s));
    }
  }
  // Done after each operator, so that the next one starts from the reduced operand. reset deletes
  // the old automaton once the reduction has read it, which requires the reduction to return a
  // different object.
  if (AutomataManager_is_minimize_automaton(manager)) result.reset(Automaton_nfa_reduction(manager, result.get()));
  return result.release();
}

// ---- The PSL library's compositional construction ------------------------------

std::vector<node_ptr> sugar_kids(TamrixEnv_ptr env, node_ptr s)
{
  ErrorMgr_ptr errmgr = errors_of(env);
  if (s == nullptr) automata_error_unknown_sere_operator(errmgr, 0);
  if (is_propositional_leaf(s)) return {};
  switch (node_get_type(s)) {
    case NOT: return {car(s)};
    case PSL_SERE_BLOCK: return PslNode_is_propositional(car(s)) ? std::vector<node_ptr>{} : std::vector{car(s)};
    case PSL_SERE_SEQUENCE:
    case PSL_SERE_FUSE: return {car(s), cdr(s)};
    case PSL_SERE_COMBINE: {
      const int op = node_get_type(car(s));
      // Both operands are listed twice because the construction of & uses up two copies of each.
      // An operand below three nested & operators is thus built 2*2*2 = 8 times.
      if (op == AND) return {car(car(s)), cdr(car(s)), car(car(s)), cdr(car(s))};
      if (op == PSL_OP_MATCH_AND || op == OR) return {car(car(s)), cdr(car(s))};
      automata_error_unknown_sere_operator(errmgr, PSL_SERE_COMBINE);
    }
    case PSL_SERE_REPEAT: {
      const int op = node_get_type(car(s));
      if ((op != PSL_REP_STAR && op != PSL_REP_PLUS) || cdr(s) != nullptr)
        automata_error_unknown_sere_operator(errmgr, PSL_SERE_REPEAT);
      node_ptr operand = psl_node_sere_repeated_get_expr(s);
      // A propositional operand is not listed, since sugar_make translates it itself. A braced
      // operand is no leaf and comes back as a child.
      if (operand == nullptr || is_propositional_leaf(operand)) return {};
      return {operand};
    }
    default: automata_error_unknown_sere_operator(errmgr, node_get_type(s));
  }
}

// The finite-word automaton of a propositional SERE, in its braces form.
// The SERE translator itself: the formula translator reads a SERE as "some
// prefix matches" and adds TRUE loops to its accepting nodes.
Sugar_Automaton_ptr sugar_of_propositional(TamrixEnv_ptr env, node_ptr e)
{
  // An expression that already has its braces is used as it stands; any other is wrapped first.
  node_ptr braced = node_get_type(e) == PSL_SERE_BLOCK ? e : psl_new_node(nodes_of(env), PSL_SERE_BLOCK, e, nullptr);
  return SugarTamrixAutomatonSere(env, braced);
}

// PSL-library counterpart of aut_make, tied to sugar_kids in the same way. The concatenation,
// union and intersection calls change their first argument in place and are given the second one
// through release, so an entry of held must not be used again once it has been passed on.
Sugar_Automaton_ptr sugar_make(TamrixEnv_ptr env, node_ptr s, std::vector<Sugar_Automaton_ptr> &parts, int flush)
{
  std::vector<SugarHold> held;
  for (Sugar_Automaton_ptr p : parts) held.emplace_back(p);
  parts.clear();
  SugarHold result;
  if (is_propositional_leaf(s)) {
    result.reset(sugar_of_propositional(env, s));
  } else {
    switch (node_get_type(s)) {
      case NOT: result.reset(SugarAutomatonNegate(held[0].get())); break;
      case PSL_SERE_BLOCK: result.reset(held.empty() ? sugar_of_propositional(env, s) : held[0].release()); break;
      case PSL_SERE_SEQUENCE:
      case PSL_SERE_FUSE:
        // The last argument tells a fusion (1) from a sequence (0). The first operand is extended
        // in place and then becomes the result.
        SugarAutomatonConcat(held[0].get(), held[1].release(), node_get_type(s) == PSL_SERE_FUSE ? 1 : 0);
        result = std::move(held[0]);
        break;
      case PSL_SERE_COMBINE: {
        const int op = node_get_type(car(s));
        if (op == PSL_OP_MATCH_AND) {
          SugarAutomatonAndEq(held[0].get(), held[1].release());
          // The subset construction returns a separate automaton, so the altered first operand
          // stays in held and is freed there.
          result.reset(Sugar_AutomatonSubsetConstruction(held[0].get()));
        } else if (op == OR) {
          SugarAutomatonOr(held[0].get(), held[1].release());
          result = std::move(held[0]);
        } else {
          // L & R: L matches and R matches a prefix, or the other way round.
          SugarAutomatonConcat(held[3].get(), SugarAutomatonSelfLoopIdentifier(nullptr, 0), 0);
          // x is built from the second pair of copies: the self loop without an identifier carries
          // the label true, so R may be followed by anything, and L has to match the whole word.
          SugarAutomatonAndEq(held[2].get(), held[3].release());
          SugarHold x(Sugar_AutomatonSubsetConstruction(held[2].get()));
          // The mirrored case, from the first pair of copies. When L matches two steps and R
          // three, y accepts the three steps, with the last one covered by the true loop after L.
          SugarAutomatonConcat(held[0].get(), SugarAutomatonSelfLoopIdentifier(nullptr, 0), 0);
          SugarAutomatonAndEq(held[0].get(), held[1].release());
          SugarHold y(Sugar_AutomatonSubsetConstruction(held[0].get()));
          SugarAutomatonOr(y.get(), x.release());
          result = std::move(y);
        }
        break;
      }
      case PSL_SERE_REPEAT: {
        const bool star = node_get_type(car(s)) == PSL_REP_STAR;
        node_ptr operand = psl_node_sere_repeated_get_expr(s);
        SugarHold a;
        if (operand == nullptr) {
          // A null identifier stands for true. For the star the operand is already a loop, for the
          // plus it is a single step.
          a.reset(star ? SugarAutomatonSelfLoopIdentifier(nullptr, 0) : SugarAutomatonIdentifier(nullptr, 0, 0));
        } else {
          // held is empty here when the operand is propositional, because sugar_kids did not list
          // it.
          a = held.empty() ? SugarHold(sugar_of_propositional(env, operand)) : std::move(held[0]);
        }
        if (star) SugarAutomatonStar(a.get());
        else SugarAutomatonPlus(a.get());
        result = std::move(a);
        break;
      }
      default: automata_error_unknown_sere_operator(errors_of(env), node_get_type(s));
    }
  }
  // Follows the minimize setting at the callers in this code and applies after each operator,
  // while the pruning on the next line is unconditional.
  if (flush) SugarAutomatonFlush(result.get());
  SugarAutomatonPruneLocs(result.get());
  return result.release();
}

// ---- Reading a test ------------------------------------------------------------

node_ptr substitute_atoms(TamrixEnv_ptr env, node_ptr tree, const std::unordered_map<node_ptr, node_ptr> &bindings)
{
  // Rebuilds the pattern bottom-up, with each atom replaced by the SERE bound to it. The pattern
  // itself is not changed.
  NodeMgr_ptr nm = nodes_of(env);
  std::function<std::vector<node_ptr>(node_ptr)> kids = [](node_ptr n) -> std::vector<node_ptr> {
    // Stops at atoms, whose left child is a string and must not be followed as a node.
    if (n == nullptr || node_get_type(n) == ATOM) return {};
    return {car(n), cdr(n)};
  };
  // none stands as itself; the walk never descends into it.
  std::function<node_ptr(node_ptr, std::vector<node_ptr> &)> make = [&](node_ptr n,
                                                                       std::vector<node_ptr> &parts) -> node_ptr {
    if (n == nullptr) return nullptr;
    if (node_get_type(n) == ATOM) {
      // The lookup compares node pointers, so the key made from a binding line has to be the very
      // node that the pattern parser created for that placeholder.
      auto it = bindings.find(n);
      if (it == bindings.end()) {
        StreamMgr_print_error(streams_of(env), "No association found for pattern!\n");
        ErrorMgr_tamrix_exit(errors_of(env), 1);
      }
      // The bound SERE goes in as it is and is not searched for placeholders, so its own atoms
      // need no binding.
      return it->second;
    }
    return psl_new_node(nm, (PslOp)node_get_type(n), parts[0], parts[1]);
  };
  // There is nothing to release: nodes come from the node manager and are not owned by the walk.
  std::function<void(node_ptr)> release = [](node_ptr) {};
  if (tree == nullptr) return nullptr;
  return evaluate<node_ptr>(tree, kids, make, release);
}

// ---- Conversion --------------------------------------------------------------

struct Conversion {
  AutomataManager_ptr manager;
  TamrixEnv_ptr env;
  Automaton_ptr r;
  std::unordered_map<SugarNode *, AutomataLoc_ptr> map;

  // Creates the location of a node on first request and reuses it afterwards. The new location is
  // added to r at once, so the map holds plain references.
  AutomataLoc_ptr find_loc(SugarNode *node)
  {
    auto it = map.find(node);
    if (it != map.end()) return it->second;
    AbstractAutomaton_ptr base = ABSTRACT_AUTOMATON(r);
    AutomataLoc_ptr l = base->create_loc(base, AutomataManager_get_label_type(manager),
                                         AutomataManager_is_keep_support_set_in_location(manager));
    base->add_loc(base, l);
    map.emplace(node, l);
    return l;
  }

  // Gives a new label that the caller has to destroy or pass on. A literal without a name stands
  // for true, or for false when negated.
  AutomataLabel_ptr literal_label(const SugarLiteral &lit)
  {
    const AutomataLabelType type = AutomataManager_get_label_type(manager);
    BddEnc_ptr enc = AutomataManager_get_bdd_enc(manager);
    ExprMgr_ptr exprs = EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER));
    if (lit.atom == nullptr || lit.atom[0] == '\0')
      return automata_create_label_from_expr(type, enc, lit.negated ? ExprMgr_false(exprs) : ExprMgr_true(exprs));
    node_ptr parsed = nullptr;
    int status = 1;
    // The model parser leaves through the error manager on a syntax error;
    // the label's own message follows it.
    const bool read = ErrorMgr_protect(errors_of(env),
                                       [&] { status = Parser_ReadSimpExprFromString(env, lit.atom, &parsed); });
    // The parser wraps a simple expression in a SIMPWFF node. Anything else is refused, and the
    // label is built from the expression inside the wrapper.
    if (!read || status != 0 || parsed == nullptr || node_get_type(parsed) != SIMPWFF) {
      StreamMgr_print_error(streams_of(env), "Parsing error: label %s must be \"simple expressions\".\n", lit.atom);
      ErrorMgr_tamrix_exit(errors_of(env), 1);
    }
    AutomataLabel_ptr l = automata_create_label_from_expr(type, enc, car(parsed));
    if (!lit.negated) return l;
    // The complement is a new label, so the positive one it was made from is destroyed here.
    AutomataLabel_ptr c = AutomataLabel_complement(l);
    AutomataLabel_destroy(l);
    return c;
  }

  // Adds one transition per edge with a satisfiable label. With from_initial set, the edges start
  // at the automaton's unique initial location, otherwise at the location of their own source
  // node.
  void create_edges(const std::vector<SugarEdge *> &edges, bool from_initial)
  {
    for (SugarEdge *e : edges) {
      AutomataLoc_ptr source = from_initial ? Automaton_get_unique_init_loc(r) : find_loc(e->source);
      AutomataLoc_ptr target = find_loc(e->targets.at(0));
      AutomataLabel_ptr label = nullptr;
      // The literals of an edge are joined by "and": for p and !q the label is first p, then the
      // intersection of p with the complement of q.
      for (const SugarLiteral &lit : e->label) {
        AutomataLabel_ptr one;
        try {
          one = literal_label(lit);
        } catch (...) {
          // A name that cannot be parsed leaves literal_label as an error; the label collected so
          // far belongs to this loop and would leak.
          if (label != nullptr) AutomataLabel_destroy(label);
          throw;
        }
        if (label == nullptr) {
          label = one;
        } else {
          AutomataLabel_ptr both = AutomataLabel_intersection(label, one);
          AutomataLabel_destroy(label);
          AutomataLabel_destroy(one);
          label = both;
        }
      }
      // An edge without literals can always be taken, so it gets the label true.
      if (label == nullptr) label = literal_label({nullptr, 0});
      // An unsatisfiable label gives no transition, though the two locations exist by now. A
      // satisfiable label passes to the transition and is not destroyed here.
      if (AutomataLabel_is_sat(label))
        AutomataLoc_create_transition(source, target, label, automata_error_manager(manager));
      else
        AutomataLabel_destroy(label);
    }
  }
};

// ---- Result lines ----------------------------------------------------------------

int run_one(node_ptr s, FILE *out, AutomataManager_ptr manager, int test_type)
{
  TamrixEnv_ptr env = AutomataManager_get_environment(manager);
  // The manager's minimize setting also steers the PSL-library construction, where it is passed as
  // the flush argument, so one option covers both sides.
  const int f = AutomataManager_is_minimize_automaton(manager) ? 1 : 0;
  double t0, t1, t2, t3, t4;
  switch (test_type) {
    case AUT_EMPTY: {
      t0 = user_seconds();
      AutHold a(Automaton_create_from_sere(manager, s));
      t1 = user_seconds() - t0;
      t0 = user_seconds();
      const int e = Automaton_emptyness_check(manager, a.get()) ? 1 : 0;
      t2 = user_seconds() - t0;
      // Columns are construction time, check time and the answer, where 1 means that the language
      // is empty. The next call adds the number of locations and of transitions.
      fprintf(out, "%lf\t%lf\t%d", t1, t2, e);
      fprintf(out, "\t%d\t%ld\n", AbstractAutomaton_get_location_count(ABSTRACT_AUTOMATON(a.get())),
              (long)AbstractAutomaton_get_transitions_count(ABSTRACT_AUTOMATON(a.get())));
      return e;
    }
    case SUGAR_EMPTY: {
      t0 = user_seconds();
      SugarHold g(automata_sere_test_sugar_tarn_from_sere(env, s, f));
      t1 = user_seconds() - t0;
      t0 = user_seconds();
      // Checked by the graph search on the library's own automaton, so this test type needs no
      // conversion.
      const int e = automata_sere_test_is_tarn_automaton_empty(g.get());
      t2 = user_seconds() - t0;
      fprintf(out, "%lf\t%lf\t%d", t1, t2, e);
      fprintf(out, "\t%d\t%ld\n", (int)g->nodes.size(), (long)g->edges.size());
      return e;
    }
    case CROSS_EMPTY: {
      t0 = user_seconds();
      AutHold a(Automaton_create_from_sere(manager, s));
      t1 = user_seconds() - t0;
      t0 = user_seconds();
      const int e1 = Automaton_emptyness_check(manager, a.get()) ? 1 : 0;
      t2 = user_seconds() - t0;
      // Frees the first automaton before the second construction starts, so the two are not held
      // in memory together.
      a.reset();
      t0 = user_seconds();
      SugarHold g(automata_sere_test_sugar_tarn_from_sere(env, s, f));
      t3 = user_seconds() - t0;
      // Falls between two timed steps, so the conversion is not part of t3 or t4.
      AutHold c(automata_sere_test_convert_tarn_automaton(manager, g.get()));
      g.reset();
      t0 = user_seconds();
      const int e2 = Automaton_emptyness_check(manager, c.get()) ? 1 : 0;
      t4 = user_seconds() - t0;
      fprintf(out, "%lf\t%lf\t%d", t1, t2, e1);
      fprintf(out, "\t");
      fprintf(out, "%lf\t%lf\t%d", t3, t4, e2);
      // The last column is 1 when both sides gave the same answer, both empty or both non-empty.
      fprintf(out, "\t%d\n", e1 == e2 ? 1 : 0);
      return e1 == e2 ? 1 : 0;
    }
    default: {
      // This branch serves CROSS_TEST and compares languages rather than emptiness.
      t0 = user_seconds();
      SugarHold g(automata_sere_test_sugar_tarn_from_sere(env, s, f));
      t3 = user_seconds() - t0;
      AutHold c(automata_sere_test_convert_tarn_automaton(manager, g.get()));
      g.reset();
      t0 = user_seconds();
      // Uses the operator-by-operator construction of the add-on, while the other test types call
      // Automaton_create_from_sere.
      AutHold o(automata_test_run_create_aut_from_sere(manager, s));
      t1 = user_seconds() - t0;
      t0 = user_seconds();
      AutHold nc(Automaton_complement(manager, c.get()));
      t4 = user_seconds() - t0;
      t0 = user_seconds();
      AutHold no(Automaton_complement(manager, o.get()));
      t2 = user_seconds() - t0;
      // Holds the words accepted by the add-on's automaton but not by the converted one; e1 is 1
      // when there are none.
      AutHold i1(Automaton_intersection(manager, o.get(), nc.get()));
      const int e1 = Automaton_emptyness_check(manager, i1.get()) ? 1 : 0;
      // The opposite direction. The two automata accept the same language exactly when e1 and e2
      // are both 1.
      AutHold i2(Automaton_intersection(manager, c.get(), no.get()));
      const int e2 = Automaton_emptyness_check(manager, i2.get()) ? 1 : 0;
      // Here t1 and t3 are the construction times, and t2 and t4 the times of the complements. The
      // intersections and their checks are not timed.
      fprintf(out, "%lf\t%lf\t%d", t1, t2, e1);
      fprintf(out, "\t");
      fprintf(out, "%lf\t%lf\t%d", t3, t4, e2);
      fprintf(out, "\t%d\n", e1 == e2 ? 1 : 0);
      return e1 == e2 ? 1 : 0;
    }
  }
}

const char *kNoEncoding = "The variables must be built before. Use the \"encode_variables\" command.\n";

bool has_bdd_encoding(TamrixEnv_ptr env)
{
  // An encoder entry that exists but is null counts as no encoding, too.
  return TamrixEnv_has_value(env, ENV_BDD_ENCODER) && TamrixEnv_get_value(env, ENV_BDD_ENCODER) != nullptr;
}

}  // namespace

// Add-on construction of a whole SERE, which the caller owns. Operands are built before their
// operator, on an explicit stack, so deep nesting does not use up the call stack.
Automaton_ptr automata_test_run_create_aut_from_sere(AutomataManager_ptr manager, node_ptr sere)
{
  std::function<std::vector<node_ptr>(node_ptr)> kids = [&](node_ptr n) { return aut_kids(manager, n); };
  std::function<Automaton_ptr(node_ptr, std::vector<Automaton_ptr> &)> make =
      [&](node_ptr n, std::vector<Automaton_ptr> &parts) { return aut_make(manager, n, parts); };
  std::function<void(Automaton_ptr)> release = [](Automaton_ptr a) { Automaton_destroy(a); };
  return evaluate<Automaton_ptr>(sere, kids, make, release);
}

// The same walk for the PSL library. The caller owns the result and frees it with
// Sugar_AutomatonFree.
Sugar_Automaton_ptr automata_sere_test_sugar_tarn_from_sere(TamrixEnv_ptr env, node_ptr sere, int flush)
{
  std::function<std::vector<node_ptr>(node_ptr)> kids = [&](node_ptr n) { return sugar_kids(env, n); };
  std::function<Sugar_Automaton_ptr(node_ptr, std::vector<Sugar_Automaton_ptr> &)> make =
      [&](node_ptr n, std::vector<Sugar_Automaton_ptr> &parts) { return sugar_make(env, n, parts, flush); };
  std::function<void(Sugar_Automaton_ptr)> release = [](Sugar_Automaton_ptr a) { Sugar_AutomatonFree(a); };
  return evaluate<Sugar_Automaton_ptr>(sere, kids, make, release);
}

// Searches the graph from the initial nodes and returns 0 at the first accepting node it meets, or
// 1 when none can be reached. Edge labels are not examined, so the answer concerns the shape of
// the graph.
int automata_sere_test_is_tarn_automaton_empty(Sugar_Automaton_ptr automaton)
{
  std::unordered_map<SugarNode *, bool> accepting;
  for (SugarNode *n : automaton->accepting) accepting[n] = true;
  std::vector<SugarNode *> stack;
  std::unordered_map<SugarNode *, bool> seen;
  for (const SugarTerm &term : automaton->initial)
    for (SugarNode *n : term) {
      // An accepting initial node settles the matter before any edge is followed, because the
      // empty word is then accepted.
      if (accepting.count(n)) return 0;
      if (!seen[n]) {
        seen[n] = true;
        stack.push_back(n);
      }
    }
  while (!stack.empty()) {
    SugarNode *n = stack.back();
    stack.pop_back();
    for (SugarEdge *e : n->out_edges) {
      if (e->targets.empty()) continue;
      SugarNode *t = e->targets[0];
      if (accepting.count(t)) return 0;
      // Reading a missing entry creates it as false, so an unknown node counts as unseen. Marking
      // it before the push keeps loops from running forever.
      if (!seen[t]) {
        seen[t] = true;
        stack.push_back(t);
      }
    }
  }
  return 1;
}

// Copies a PSL-library automaton into a new automaton of the add-on and leaves g to its owner.
// Several initial nodes are merged into the one initial location that the target has.
Automaton_ptr automata_sere_test_convert_tarn_automaton(AutomataManager_ptr manager, Sugar_Automaton_ptr g)
{
  TamrixEnv_ptr env = AutomataManager_get_environment(manager);
  AutHold hold(Automaton_create_empty(manager));
  Conversion conv{manager, env, hold.get(), {}};
  std::vector<SugarNode *> initial;
  for (const SugarTerm &term : g->initial) {
    // An initial term with more than one node means that all of them start together. The target
    // has no counterpart for that, so the command ends.
    if (term.size() > 1) {
      StreamMgr_print_error(streams_of(env), "Found two initial location in AND. The automaton is not an NFA, so it "
                                             "cannot be converted!\n");
      ErrorMgr_tamrix_exit(errors_of(env), 1);
    }
    if (term.empty()) continue;
    initial.push_back(term[0]);
    // The first step out of an initial node is copied to the unique initial location. The later
    // pass over the edges repeats it from the node's own location, which matters when the node is
    // entered again.
    conv.create_edges(term[0]->out_edges, true);
  }
  bool init_final = false;
  for (SugarNode *n : g->accepting) {
    Automaton_set_location_final(hold.get(), conv.find_loc(n), true);
    if (!init_final) {
      // If an initial node accepts, the merged initial location must accept as well, or the empty
      // word would be lost. One such node is enough.
      for (SugarNode *i : initial)
        if (i == n) init_final = true;
      if (init_final) Automaton_set_location_final(hold.get(), Automaton_get_unique_init_loc(hold.get()), true);
    }
  }
  // Copied into a vector because create_edges takes one.
  std::vector<SugarEdge *> edges(g->edges.begin(), g->edges.end());
  conv.create_edges(edges, false);
  // The pruned automaton is a separate object: hold still destroys the unpruned one on return.
  return Automaton_prune(manager, hold.get());
}

// Returns the test SERE, or a comma list of them, with the placeholders filled in. The command
// ends on a malformed pattern or binding line and on a placeholder that has no binding.
node_ptr AutomataTestRun_read_test_sere(TamrixEnv_ptr env, FILE *pattern_file, FILE *binding_file, int rewrite)
{
  node_ptr pattern = automata_sere_test_util_parse_test_sere_file(env, pattern_file);
  if (pattern == nullptr) {
    StreamMgr_print_error(streams_of(env), "Parsing error of SERE test file.");
    ErrorMgr_tamrix_exit(errors_of(env), 1);
  }
  std::unordered_map<node_ptr, node_ptr> bindings;
  for (;;) {
    char *line = automata_sere_test_util_read_line(binding_file);
    if (line == nullptr) break;
    std::string text(line);
    free(line);
    // The line is split at its first semicolon, so the SERE may contain more of them: "~a~;{b;c}"
    // binds "~a~" to "{b;c}".
    const size_t semi = text.find(';');
    if (semi == std::string::npos) {
      StreamMgr_print_error(streams_of(env), "Pattern not found in %s!\n", text.c_str());
      ErrorMgr_tamrix_exit(errors_of(env), 1);
    }
    // Made in the same form as the pattern's atoms, with the name taken from the shared string
    // table, so that the later lookup by pointer can find it.
    node_ptr atom = psl_new_node(nodes_of(env), ATOM,
                                 (node_ptr)UStringMgr_find_string(
                                     (UStringMgr_ptr)TamrixEnv_get_value(env, ENV_STRING_MGR),
                                     text.substr(0, semi).c_str()),
                                 nullptr);
    // A later line for the same placeholder replaces the earlier one. The pointer stays within the
    // string even if nothing follows the semicolon.
    bindings[atom] = automata_sere_test_util_parse_sere(env, text.c_str() + semi + 1);
  }
  node_ptr result = substitute_atoms(env, pattern, bindings);
  if (!rewrite) return result;
  // Each SERE of a list is rewritten on its own; the list stays a list.
  std::vector<node_ptr> seres = sere_test_list_items(result);
  node_ptr t = nullptr;
  // Walks the items from the last to the first and nests to the left: s0, s1, s2 become
  // COMMA(COMMA(s2, s1), s0), with each item rewritten.
  for (size_t i = seres.size(); i-- > 0;) {
    node_ptr r = PSL_rewrite_sere(env, seres[i]);
    t = t == nullptr ? r : psl_new_node(nodes_of(env), COMMA, t, r);
  }
  return t;
}

// Writes one result line per SERE of the test and returns 1 if at least one run returned a nonzero
// value. What that value means depends on the test type: emptiness for the first two, agreement
// for the cross tests.
int AutomataTestRun_check_correctness(FILE *pattern_file, FILE *binding_file, FILE *out, int rewrite,
                                      AutomataManager_ptr manager, int test_type)
{
  TamrixEnv_ptr env = AutomataManager_get_environment(manager);
  node_ptr sere = AutomataTestRun_read_test_sere(env, pattern_file, binding_file, rewrite);
  int result = 0;
  for (node_ptr s : sere_test_list_items(sere))
    if (run_one(s, out, manager, test_type) != 0) result = 1;
  fflush(out);
  return result;
}

// Builds the SERE with both libraries and reports on each. The graphs of the add-on's automaton
// and of the converted one go to file, the figures to the manager's streams.
void AutomataTestRun_print_automaton(TamrixEnv_ptr env, const char *sere_text, int minimize, FILE *file)
{
  StreamMgr_ptr streams = streams_of(env);
  node_ptr s = automata_sere_test_util_parse_sere(env, sere_text);
  // Destroys the manager on leaving. It is declared before the automata, so these are destroyed
  // first, in reverse order of declaration, while their manager still exists.
  struct ManagerHold {
    AutomataManager_ptr m;
    ~ManagerHold() { AutomataManager_destroy(m); }
  } manager{AutomataManager_create(env)};
  AutomataManager_set_minimize_automaton(manager.m, minimize);
  double t0 = user_seconds();
  AutHold a(Automaton_create_from_sere(manager.m, s));
  const double t = user_seconds() - t0;
  AbstractAutomaton_print_dot(ABSTRACT_AUTOMATON(a.get()), env, file);
  StreamMgr_print_output(streams, "Construction time: %f\n", t);
  StreamMgr_print_output(streams, "Duplicated trans: %d\n",
                         (int)AbstractAutomaton_get_transitions_duplicate_count(ABSTRACT_AUTOMATON(a.get())));
  StreamMgr_print_output(streams, "Tot locations: %d\n", AbstractAutomaton_get_location_count(ABSTRACT_AUTOMATON(a.get())));
  StreamMgr_print_output(streams, "Tot trans: %ld\n",
                         (long)AbstractAutomaton_get_transitions_count(ABSTRACT_AUTOMATON(a.get())));
  StreamMgr_print_error(streams, "Empty: %d\n", Automaton_emptyness_check(manager.m, a.get()) ? 1 : 0);
  // The first automaton is dropped before the second library starts; its figures are already
  // printed.
  a.reset();
  StreamMgr_print_output(streams, "Creating sugar\n");
  // The same minimize flag that was set on the manager is the flush argument here, so both
  // constructions follow one option.
  SugarHold g(automata_sere_test_sugar_tarn_from_sere(env, s, minimize));
  StreamMgr_print_output(streams, "Tot locations: %d\n", (int)g->nodes.size());
  StreamMgr_print_output(streams, "Tot trans: %d\n", (int)g->edges.size());
  StreamMgr_print_error(streams, "Empty: %d\n", automata_sere_test_is_tarn_automaton_empty(g.get()));
  StreamMgr_print_output(streams, "Transforming sugar\n");
  AutHold c(automata_sere_test_convert_tarn_automaton(manager.m, g.get()));
  // The converted automaton is complete in itself, so the source can go before printing.
  g.reset();
  AbstractAutomaton_print_dot(ABSTRACT_AUTOMATON(c.get()), env, file);
  StreamMgr_print_output(streams, "Duplicated trans: %d\n",
                         (int)AbstractAutomaton_get_transitions_duplicate_count(ABSTRACT_AUTOMATON(c.get())));
  StreamMgr_print_output(streams, "Tot locations: %d\n", AbstractAutomaton_get_location_count(ABSTRACT_AUTOMATON(c.get())));
  StreamMgr_print_output(streams, "Tot trans: %ld\n",
                         (long)AbstractAutomaton_get_transitions_count(ABSTRACT_AUTOMATON(c.get())));
  StreamMgr_print_error(streams, "Empty: %d\n", Automaton_emptyness_check(manager.m, c.get()) ? 1 : 0);
}

namespace {

// Closes the file on the early returns of the commands below as well as on the normal one. It
// stays null when output goes to the stream.
struct FileHold {
  FILE *f = nullptr;
  ~FileHold()
  {
    if (f != nullptr) fclose(f);
  }
};

void print_automaton_usage(StreamMgr_ptr streams)
{
  StreamMgr_print_error(streams, "usage: automata_print_automaton [-h] -p <sere>  [-o <out_file_name>]\n");
  StreamMgr_print_error(streams, "  -h \t\t Prints the command usage.\n");
  StreamMgr_print_error(streams, "  -p <sere>\t Sere formula to convert to  automaton.\n");
  StreamMgr_print_error(streams, "  -o <out_file_name>\t Prints the automaton on  out_file_name .\n\n");
}

void performs_test_usage(StreamMgr_ptr streams)
{
  StreamMgr_print_error(streams,
                        "usage: automata_performs_test [-h] -i <fname>  -p <fname> [-t <type>] [-l <label_type>] [-e "
                        "<test_type>] [-k] [-c] [-s] [-a] [-o <fname>] [-z]\n");
  StreamMgr_print_error(streams, "  -h \t\t Prints the command usage.\n");
  StreamMgr_print_error(streams, "  -i <fname>\t Read test patterns from fname.\n");
  StreamMgr_print_error(streams, "  -p <fname>\t Read formulas associated to pattern from fname.\n");
  StreamMgr_print_error(streams,
                        "  -t <algo_type>\t Read the type of algorithm to use. Allowed values are heuristic, alphabet "
                        "and transitions.\n");
  StreamMgr_print_error(streams, "  -l <label_type>\t Read the label type to use. Allowed values are BDD.\n");
  StreamMgr_print_error(streams, "  -k \t\t Keep the type of automaton during operations.\n");
  StreamMgr_print_error(streams, "  -c \t\t Keep the complete flag information.\n");
  StreamMgr_print_error(streams, "  -s \t\t Memoize suppor set in automaton location.\n");
  StreamMgr_print_error(streams, "  -n \t\t Minimize automaton during construction.\n");
  StreamMgr_print_error(streams,
                        "  -r <minim_algo>\t Choose the algorithm used for minimization. Allowed values are: "
                        "BISIMULATION.\n");
  StreamMgr_print_error(streams, "  -a \t\t Use length abstraction.\n");
  StreamMgr_print_error(streams,
                        "  -e <test_type>\t Choose the type of test to perform Allowed values are: AUT_EMPTY | "
                        "SUGAR_EMPTY | CROSS_EMPTY | CROSS_TEST .\n");
  StreamMgr_print_error(streams, "  -o <fname>\t Output file for test results.\n");
  StreamMgr_print_error(streams, "  -z \t\t Rewrite input sere");
}

}  // namespace

// Returns 0 after printing and 1 for wrong options, an output file that cannot be opened or a
// missing encoding. The option -h shares the default branch with unknown options and therefore
// also returns 1.
int CommandAutomataPrintAutomaton(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr streams = streams_of(env);
  const char *sere = nullptr, *out_name = nullptr;
  int minimize = 0;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hp:o:n")) != EOF) {
    switch (c) {
      case 'p': sere = util_optarg; break;
      case 'o': out_name = util_optarg; break;
      case 'n': minimize = 1; break;
      default: print_automaton_usage(streams); return 1;
    }
  }
  const std::string sere_text = sere != nullptr ? sere : "";
  if (sere == nullptr) {
    StreamMgr_print_error(streams, "No sere formula was specified.\n");
    print_automaton_usage(streams);
    return 1;
  }
  FileHold out;
  if (out_name != nullptr) {
    // Opened before the encoding is checked, so the file is emptied even if the command then stops
    // for lack of one.
    out.f = fopen(out_name, "w");
    if (out.f == nullptr) {
      StreamMgr_print_error(streams, "Unable to open output file \"%s\".\n", out_name);
      return 1;
    }
  }
  // Labels are BDDs of the model's encoding.
  if (!has_bdd_encoding(env)) {
    StreamMgr_print_error(streams, "%s", kNoEncoding);
    return 1;
  }
  // Without -o the graphs go to the output stream, among the figures printed there.
  AutomataTestRun_print_automaton(env, sere_text.c_str(), minimize,
                                  out.f != nullptr ? out.f : StreamMgr_get_output_stream(streams));
  if (out.f != nullptr) fflush(out.f);
  return 0;
}

// Reads the options, checks them step by step, sets up a manager and runs one test. The verdict is
// found in the result lines: the command returns 0 once the test has run, whatever the outcome.
int CommandAutomataPerformsTest(TamrixEnv_ptr env, int argc, char **argv)
{
  StreamMgr_ptr streams = streams_of(env);
  std::string pattern_name, binding_name, algo, label, test, reduction, out_name;
  bool has_pattern = false, has_binding = false, has_algo = false, has_label = false, has_test = false,
       has_reduction = false, has_out = false;
  bool keep_type = false, keep_complete = false, keep_support = false, minimize = false, length_abs = false,
       rewrite = false;
  util_getopt_reset();
  int c;
  bool bad = false;
  while ((c = util_getopt(argc, argv, "hi:p:t:l:kcsnr:ae:o:z")) != EOF) {
    switch (c) {
      case 'i': pattern_name = util_optarg; has_pattern = true; break;
      case 'p': binding_name = util_optarg; has_binding = true; break;
      case 't': algo = util_optarg; has_algo = true; break;
      case 'l': label = util_optarg; has_label = true; break;
      case 'k': keep_type = true; break;
      case 'c': keep_complete = true; break;
      case 's': keep_support = true; break;
      case 'n': minimize = true; break;
      case 'r': reduction = util_optarg; has_reduction = true; break;
      case 'a': length_abs = true; break;
      case 'e': test = util_optarg; has_test = true; break;
      case 'o': out_name = util_optarg; has_out = true; break;
      case 'z': rewrite = true; break;
      // Remembers the error and lets the loop finish; -h comes here too. The usage is then printed
      // once, however many options were wrong.
      default: bad = true; break;
    }
  }
  // util_optind short of argc means that arguments without an option were left over, and these are
  // refused too.
  if (bad || util_optind != argc) {
    performs_test_usage(streams);
    return 1;
  }
  if (!has_pattern) {
    StreamMgr_print_error(streams, "The sere input file must be specified.\n");
    return 1;
  }
  FileHold patterns, bindings, out;
  patterns.f = fopen(pattern_name.c_str(), "r");
  if (patterns.f == nullptr) {
    StreamMgr_print_error(streams, "Unable to open sere file \"%s\".\n", pattern_name.c_str());
    return 1;
  }
  if (!has_binding) {
    StreamMgr_print_error(streams, "The formula input file must be specified.\n");
    return 1;
  }
  bindings.f = fopen(binding_name.c_str(), "r");
  if (bindings.f == nullptr) {
    StreamMgr_print_error(streams, "Unable to open formulas file \"%s\".\n", binding_name.c_str());
    return 1;
  }
  if (has_out) {
    // Opened for appending, so the lines of successive runs collect in one file.
    out.f = fopen(out_name.c_str(), "a");
    if (out.f == nullptr) {
      StreamMgr_print_error(streams, "Unable to open output file \"%s\".\n", out_name.c_str());
      return 1;
    }
  }
  // The manager takes the BDD encoding the labels are built on.
  if (!has_bdd_encoding(env)) {
    StreamMgr_print_error(streams, "%s", kNoEncoding);
    return 1;
  }
  // Declared after the files, so the manager is destroyed before they are closed. It also covers
  // the early returns in the option checks that follow.
  struct ManagerHold {
    AutomataManager_ptr m;
    ~ManagerHold() { AutomataManager_destroy(m); }
  } manager{AutomataManager_create(env)};
  AutomataManager_ptr m = manager.m;
  // Without -t the manager keeps the algorithm it was created with; an unknown name is an error
  // and does not fall back to that.
  if (has_algo) {
    if (algo == "heuristic") AutomataManager_set_algorithm_type(m, AUTOMATA_ALGO_HEURISTIC);
    else if (algo == "alphabet") AutomataManager_set_algorithm_type(m, AUTOMATA_ALGO_ALPHABET);
    else if (algo == "transitions") AutomataManager_set_algorithm_type(m, AUTOMATA_ALGO_TRANSITIONS);
    else {
      StreamMgr_print_error(streams, "Unknown algorithm type \"%s\".\n", algo.c_str());
      return 1;
    }
  }
  if (has_label) {
    if (label == "BDD") AutomataManager_set_label_type(m, AUTOMATA_LABEL_BDD);
    else if (label == "HYBRID") AutomataManager_set_label_type(m, AUTOMATA_LABEL_HYBRID);
    else {
      StreamMgr_print_error(streams, "Unknown label type \"%s\".\n", label.c_str());
      return 1;
    }
  }
  // The one setting here without a default: a missing -e is refused, as each test type writes
  // different columns.
  if (!has_test) {
    StreamMgr_print_error(streams, "The type of test to perform must be specified!\n");
    return 1;
  }
  int test_type;
  if (test == "AUT_EMPTY") test_type = AUT_EMPTY;
  else if (test == "SUGAR_EMPTY") test_type = SUGAR_EMPTY;
  else if (test == "CROSS_EMPTY") test_type = CROSS_EMPTY;
  else if (test == "CROSS_TEST") test_type = CROSS_TEST;
  else {
    StreamMgr_print_error(streams, "The type of test %s is not valid!\n", test.c_str());
    return 1;
  }
  // Used when -r is absent. The default is written out because the setter further down is called
  // in either case.
  AutomataReductionAlgoType reduction_type = AUTOMATA_REDUCTION_BISIMULATION;
  if (has_reduction) {
    if (reduction == "BISIMULATION") reduction_type = AUTOMATA_REDUCTION_BISIMULATION;
    else if (reduction == "BRZOZOWSKI") reduction_type = AUTOMATA_REDUCTION_BRZOZOWSKI;
    else {
      StreamMgr_print_error(streams, "The type of minimization algorithm %s is not valid!\n", reduction.c_str());
      return 1;
    }
  }
  // Hybrid labels take no expression and have no combinator: no automaton
  // of a SERE can be labelled with them.
  if (AutomataManager_get_label_type(m) == AUTOMATA_LABEL_HYBRID) {
    StreamMgr_print_error(streams, "Error: label type HYBRID cannot be used for SERE tests\n");
    return 1;
  }
  // The settings have to be in place before the run, since the constructions ask the manager for
  // them while they work.
  AutomataManager_set_reduction_algo_type(m, reduction_type);
  AutomataManager_set_keep_automaton_type(m, keep_type);
  AutomataManager_set_keep_complete(m, keep_complete);
  AutomataManager_set_keep_support_set_in_location(m, keep_support);
  AutomataManager_set_minimize_automaton(m, minimize);
  AutomataManager_set_use_length_abstraction(m, length_abs);
  // Results go to the output stream unless -o named a file.
  FILE *dest = out.f != nullptr ? out.f : StreamMgr_get_output_stream(streams);
  (void)AutomataTestRun_check_correctness(patterns.f, bindings.f, dest, rewrite ? 1 : 0, m, test_type);
  fflush(dest);
  return 0;
}
