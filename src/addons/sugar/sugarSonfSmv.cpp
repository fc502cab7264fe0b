// SMV encodings of the automata of SONF formulas always(b -> {r} op c): a
// universal encoding for |-> (every enabled edge is taken, c required on each
// edge into an accepting node) and a breakpoint encoding for <>-> (one path of
// obligations per node, L and R variables, R emptied infinitely often); the
// module assembly and its printer.
#include "addons/sugar/sugarSonf.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "addons/automata/AutomataLabel.h"
#include "addons/automata/AutomataLoc.h"
#include "addons/automata/AutomataManager.h"
#include "addons/automata/Automaton.h"
#include "addons/sugar/sugar.h"
#include "addons/sugar/sugarPsl.h"
#include "addons/sugar/sugarSmv.h"
#include "addons/sugar/sugarTranslate.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/symb_table.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/parser/psl/pslCoreConv.h"
#include "core/parser/psl/pslLimits.h"
#include "core/parser/psl/pslNode.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/NodeList.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/object.h"
#include "core/utils/utils.h"

namespace {

// Process-wide: names never repeat in a run.
unsigned si_automata_counter = 0;
// Advanced for each module built, not for each encoding, so the number in a module's name need not
// match the one in its variables, which comes from si_automata_counter.
unsigned psl_counter = 0;

// Gives -1 for a null node, so callers can compare a possibly missing child with a node code
// without a null test of their own.
int type_of(node_ptr n) { return n == nullptr ? -1 : node_get_type(n); }
NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR); }
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER); }

// What the memo tables point at; released with the tables.
struct Owned {
  // Stays null until something is recorded; sugar_sonf_release compares it with its argument and
  // leaves the records alone when another environment asks.
  TamrixEnv_ptr env = nullptr;
  std::vector<Sugar_Automaton_SMV_ptr> encodings;
  std::vector<Sugar_Automaton_ptr> automata;
  // The manager is kept beside the automaton built with it, because both have to be destroyed at
  // release, the automaton first.
  std::vector<std::pair<AutomataManager_ptr, Automaton_ptr>> addon;
};
Owned &owned()
{
  static Owned o;
  return o;
}

struct B {
  NodeMgr_ptr nm;
  node_ptr mk(int t, node_ptr l, node_ptr r = nullptr) { return NodeMgr_find_node(nm, t, l, r); }
  // A null accumulator means "no term yet", here and in disj. After a loop that may add nothing
  // the caller must put the neutral constant in its place: TRUE for a conjunction, FALSE for a
  // disjunction.
  node_ptr conj(node_ptr acc, node_ptr t) { return acc == nullptr ? t : mk(AND, acc, t); }
  node_ptr disj(node_ptr acc, node_ptr t) { return acc == nullptr ? t : mk(OR, acc, t); }
  node_ptr truth() { return mk(TRUE, nullptr); }
  node_ptr next(node_ptr x) { return mk(NEXT, x); }
  node_ptr imply(node_ptr a, node_ptr b) { return mk(IMPLIES, a, b); }
  node_ptr neg(node_ptr a) { return mk(NOT, a); }
};

// Names are built as strings: no length limit.
node_ptr state_var(TamrixEnv_ptr env, const char *base, unsigned counter, int id)
{
  // For base q_SI, counter 3 and node 7 the name is q_SI_3_7. Equal arguments give the same name,
  // so the encoders can ask for a variable again wherever they need it instead of storing it.
  return sym_intern(env, (std::string(base) + "_" + std::to_string(counter) + "_" + std::to_string(id)).c_str());
}

// The identifiers of a core expression, in first-seen order (labels are
// small Boolean formulas: recursion is bounded by their size).
void collect_atoms(node_ptr f, NodeList_ptr out)
{
  std::vector<node_ptr> stack{f};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    const int t = type_of(n);
    // A compound name such as a.b or a[2] is recorded whole and not descended into, otherwise its
    // parts would be listed as variables of their own.
    if (t == ATOM || t == DOT || t == ARRAY || t == BIT) {
      if (!NodeList_belongs_to(out, n)) NodeList_append(out, n);
      continue;
    }
    // Constants end the descent: a number's child field holds a value and not a node, so following
    // it would read an integer as a pointer. The range test relies on the number codes from
    // NUMBER_UNSIGNED_WORD to NUMBER_EXP being contiguous.
    if (t == NUMBER || t == TRUE || t == FALSE || t == FAILURE || (t >= NUMBER_UNSIGNED_WORD && t <= NUMBER_EXP))
      continue;
    // The right child is pushed first so that the left one is popped first, which gives the
    // left-to-right order of first appearance.
    stack.push_back(cdr(n));
    stack.push_back(car(n));
  }
}

// One edge of either library: label formula and target nodes by id.
struct Edge {
  node_ptr label;
  // The targets belong together: taking the edge moves to each of them at once. An empty list
  // leaves nothing to follow after the label.
  std::vector<int> targets;
};
// The common form both libraries are copied into, so that the encoders need to know neither.
// nodes, out and accepting are parallel and indexed by position, while targets and initial hold
// node ids; index_of leads from an id to a position.
struct Graph {
  std::vector<int> nodes;                 // node order
  std::vector<std::vector<Edge>> out;     // per node, in edge order
  std::vector<bool> accepting;            // per node
  std::vector<std::vector<int>> initial;  // terms of node ids
  bool any_accepting = false;
  int index_of(int id) const
  {
    for (size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i] == id) return (int)i;
    // Callers test for a negative result before they index accepting with it.
    return -1;
  }
};

Graph graph_of(TamrixEnv_ptr env, Sugar_Automaton_ptr a)
{
  B b{nodes_of(env)};
  Graph g;
  for (SugarNode *n : a->nodes) g.nodes.push_back(n->id);
  g.out.resize(g.nodes.size());
  g.accepting.assign(g.nodes.size(), false);
  for (SugarNode *n : a->accepting) {
    int i = g.index_of(n->id);
    if (i >= 0) g.accepting[i] = true, g.any_accepting = true;
  }
  // Walks in step with a->nodes, the order in which g.nodes was filled, so that out[i] belongs to
  // nodes[i].
  size_t i = 0;
  for (SugarNode *n : a->nodes) {
    for (SugarEdge *e : n->out_edges) {
      node_ptr f = get_formula_from_label(env, e->label);
      // An edge without a label formula gets TRUE, since the encoders put labels under AND and NOT
      // without a null test.
      Edge x{f == nullptr ? b.truth() : f, {}};
      for (SugarNode *t : e->targets) x.targets.push_back(t->id);
      g.out[i].push_back(x);
    }
    ++i;
  }
  for (const SugarTerm &t : a->initial) {
    std::vector<int> term;
    for (SugarNode *n : t) term.push_back(n->id);
    g.initial.push_back(term);
  }
  return g;
}

// In this library an edge has a single end location, so each target list has one element, and
// there is at most one initial term, holding one node.
Graph graph_of(Automaton_ptr a)
{
  Graph g;
  std::deque<AutomataLoc_ptr> *locs = AbstractAutomaton_get_location_list((AbstractAutomaton_ptr)a);
  for (AutomataLoc_ptr l : *locs) {
    g.nodes.push_back(AutomataLoc_get_id(l));
    g.accepting.push_back(AutomataLoc_is_final(l));
    if (AutomataLoc_is_final(l)) g.any_accepting = true;
    std::vector<Edge> edges;
    for (AutomataTransition_ptr t : *AutomataLoc_get_transitions(l))
      edges.push_back(Edge{AutomataLabel_get_expr(AutomataTransition_get_label(t)),
                           {AutomataLoc_get_id(AutomataTransition_get_end_location(t))}});
    g.out.push_back(edges);
  }
  AutomataLoc_ptr init = Automaton_get_unique_init_loc(a);
  if (init != nullptr) g.initial.push_back({AutomataLoc_get_id(init)});
  return g;
}

void warn_no_accepting(StreamMgr_ptr s)
{
  // The lines start with "--", the SMV comment mark, because they go to the same output stream as
  // the model text.
  for (int i = 0; i < 4; ++i)
    StreamMgr_print_output(s, "--WARNING!!!!! WARNING!!!!! WARNING!!!!! WARNING!!!!! WARNING!!!!!\n");
  for (int i = 0; i < 4; ++i) StreamMgr_print_output(s, "--The set of accepting states is empty!!!!!\n");
  for (int i = 0; i < 4; ++i)
    StreamMgr_print_output(s, "--WARNING!!!!! WARNING!!!!! WARNING!!!!! WARNING!!!!! WARNING!!!!!\n");
}

// Universal encoding of always(b -> {r} |-> c).
Sugar_Automaton_SMV_ptr implication(TamrixEnv_ptr env, const Graph &g, node_ptr b1, node_ptr c1)
{
  NodeMgr_ptr nm = nodes_of(env);
  B k{nm};
  // Drawn before the early return, so an encoding without variables uses up a number too.
  // conjunction draws from the same counter, and one number marks all the variables of one
  // encoding.
  const unsigned n = ++si_automata_counter;
  Sugar_Automaton_SMV_ptr s = Sugar_Automaton_SMVCreate(env);
  auto x = [&](int id) { return state_var(env, "q_SI", n, id); };
  // With no accepting node the premise can never be matched, so the implication holds whatever c
  // is. The constraints are TRUE and no state variable is declared.
  if (!g.any_accepting) {
    s->I = k.truth();
    s->TLR = k.truth();
    return s;
  }
  for (int id : g.nodes) s->LR = NodeMgr_cons(nm, x(id), s->LR);
  // Every match of the premise must be followed: all its runs start, one
  // per initial term (a choice among them would let a run dodge a match).
  node_ptr I = nullptr;
  for (const auto &t : g.initial)
    for (int id : t) I = k.conj(I, x(id));
  if (I == nullptr) I = k.truth();
  node_ptr T = nullptr;
  for (size_t q = 0; q < g.nodes.size(); ++q) {
    std::vector<node_ptr> forms, labels;
    for (const Edge &e : g.out[q]) {
      node_ptr t = nullptr;
      for (int u : e.targets) {
        node_ptr nx = k.next(x(u));
        int ui = g.index_of(u);
        // c1 stands outside the next operator: it is required in the state whose label completes
        // the match, which is the overlap that |-> asks for.
        if (ui >= 0 && g.accepting[ui]) nx = k.mk(AND, nx, c1);
        t = k.conj(t, nx);
      }
      forms.push_back(t == nullptr ? e.label : k.mk(AND, e.label, t));
      labels.push_back(e.label);
    }
    // A run that reaches a node without edges can complete no match, so nothing is demanded of it
    // and the node adds no constraint.
    if (forms.empty()) continue;
    // Every subset of the edges: its members taken, the others disabled.
    // Exponential in the out-degree, as the encoding is.
    if (forms.size() > 20) {
      // The loop below builds 2^m disjuncts for m edges: 20 edges already give 1048576.
      StreamMgr_print_error(streams_of(env), "SMV_AutSuffixImplication: a node has %zu edges, too many to encode\n",
                            forms.size());
      ErrorMgr_tamrix_exit((ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER), 1);
    }
    node_ptr D = nullptr;
    const size_t m = forms.size();
    // With edges a to node 1 and b to node 2, the masks 0 to 3 give !a & !b, then a & next(x1) &
    // !b, then b & next(x2) & !a, then both edges taken. Mask 0 is the case where the run dies
    // because no edge is enabled.
    for (unsigned long mask = 0; mask < (1ul << m); ++mask) {
      node_ptr c = nullptr;
      for (size_t i = 0; i < m; ++i)
        if (mask & (1ul << i)) c = k.conj(c, forms[i]);
      for (size_t i = 0; i < m; ++i)
        if (!(mask & (1ul << i))) c = k.conj(c, k.neg(labels[i]));
      D = D == nullptr ? c : k.mk(OR, c, D);
    }
    // Only this direction is needed: a state variable that is true without cause merely adds
    // obligations, so it cannot hide a violation.
    T = k.conj(T, k.imply(x(g.nodes[q]), D));
  }
  // The start condition is not put here but in TLR, which is printed as TRANS. It therefore
  // applies in every state where b1 holds and not only in the first, which is what the outer
  // always means.
  s->I = k.truth();
  s->TLR = T == nullptr ? k.imply(b1, I) : k.mk(AND, k.imply(b1, I), T);
  return s;
}

// Breakpoint encoding of always(b -> {r} <>-> c).
Sugar_Automaton_SMV_ptr conjunction(TamrixEnv_ptr env, const Graph &g, node_ptr b1, node_ptr c1)
{
  NodeMgr_ptr nm = nodes_of(env);
  B k{nm};
  const unsigned n = ++si_automata_counter;
  Sugar_Automaton_SMV_ptr s = Sugar_Automaton_SMVCreate(env);
  auto L = [&](int id) { return state_var(env, "q_SC_L", n, id); };
  auto R = [&](int id) { return state_var(env, "q_SC_R", n, id); };
  for (const auto &edges : g.out)
    for (const Edge &e : edges) collect_atoms(e.label, s->symbols);
  node_ptr rempty = sym_intern(env, ("__Rempty__" + std::to_string(n)).c_str());
  // L holds all open obligations and R the batch being waited for. E says that R is empty, N that
  // after such a point every obligation in L is copied into R, and S that R stays within L. New
  // obligations enter L only, so R can drain; if it empties again and again, no obligation is
  // postponed for ever.
  node_ptr E = nullptr, N = nullptr, S = nullptr;
  for (int id : g.nodes) {
    s->R = NodeMgr_cons(nm, R(id), s->R);
    s->L = NodeMgr_cons(nm, L(id), s->L);
    s->LR = NodeMgr_cons(nm, R(id), s->LR);
    // Each node's pair is kept adjacent, L before R, with later nodes in front: nodes 1 and 2 give
    // L2, R2, L1, R1.
    s->LR = NodeMgr_cons(nm, L(id), s->LR);
    E = k.conj(E, k.neg(R(id)));
    N = k.conj(N, k.next(k.imply(L(id), R(id))));
    S = k.conj(S, k.imply(R(id), L(id)));
  }
  node_ptr I = nullptr;
  // One match is enough here, so the terms are alternatives while the nodes within a term go
  // together: terms {1} and {2,3} give L1 | (L2 & L3). This is the opposite of implication, which
  // starts every term.
  for (const auto &t : g.initial) {
    node_ptr c = nullptr;
    for (int id : t) c = k.conj(c, L(id));
    if (c != nullptr) I = k.disj(I, c);
  }
  // With nowhere to start no match can exist, so b1 -> FALSE forbids b1 altogether.
  if (I == nullptr) I = k.mk(FALSE, nullptr);
  auto targets = [&](const Edge &e, bool left) {
    node_ptr t = nullptr;
    for (int u : e.targets) {
      node_ptr nx = k.next(left ? L(u) : R(u));
      int ui = g.index_of(u);
      // An edge into an accepting node offers a way out: either c1 holds now and the obligation
      // ends, or it moves on to the target. For label a and accepting node 2 the left part is a &
      // (next(L2) | c1).
      if (ui >= 0 && g.accepting[ui]) nx = k.mk(OR, nx, c1);
      t = k.conj(t, nx);
    }
    return t == nullptr ? k.truth() : t;
  };
  node_ptr TL = nullptr, TR = nullptr;
  for (size_t q = 0; q < g.nodes.size(); ++q) {
    const int id = g.nodes[q];
    // No match can be completed from a node without edges, so an obligation may not rest there.
    // Leaving the node unconstrained would let an obligation vanish unfulfilled.
    if (g.out[q].empty()) {
      TL = k.conj(TL, k.neg(L(id)));
      TR = k.conj(TR, k.neg(R(id)));
      continue;
    }
    node_ptr gL = nullptr, gR = nullptr;
    for (const Edge &e : g.out[q]) {
      // The edges are alternatives, so each obligation follows at least one enabled edge. L and R
      // get separate constraints over the same edges.
      gL = k.disj(gL, k.mk(AND, e.label, targets(e, true)));
      gR = k.disj(gR, k.mk(AND, e.label, targets(e, false)));
    }
    TL = k.conj(TL, k.imply(L(id), gL));
    TR = k.conj(TR, k.imply(R(id), gR));
  }
  // The encoding is still built, but no edge then offers c1 as a way out, so an obligation once
  // started cannot be met.
  if (!g.any_accepting) warn_no_accepting(streams_of(env));
  node_ptr tru = k.truth();
  if (E == nullptr) E = tru;
  s->I = tru;
  // Setting this symbol is what makes Sugar_Automaton_SMVGetLTLModule add the DEFINE and, without
  // observers, the JUSTICE. implication does not set it, as it needs no fairness.
  s->Rempty_symbol = rempty;
  s->Rempty = E;
  s->TLR = k.mk(AND, k.imply(b1, I),
                k.mk(AND, TL ? TL : tru, k.mk(AND, k.imply(rempty, N ? N : tru), k.mk(AND, TR ? TR : tru, S ? S : tru))));
  return s;
}

Sugar_Automaton_ptr sere_automaton(TamrixEnv_ptr env, node_ptr r)
{
  // The memo table only points at the automaton; the list in owned() is what frees it. A failed
  // construction is not stored, so a later call tries again.
  auto a = (Sugar_Automaton_ptr)sugar_automata_memoized(env, r);
  if (a != nullptr) return a;
  a = SugarTamrixAutomatonSere(env, r);
  if (a == nullptr) return nullptr;
  owned().env = env;
  owned().automata.push_back(a);
  sugar_automata_memoize(env, r, a);
  return a;
}

Sugar_Automaton_ptr formula_automaton(TamrixEnv_ptr env, node_ptr f)
{
  // Uses the same memo table as sere_automaton, here keyed by the node of the whole formula.
  auto a = (Sugar_Automaton_ptr)sugar_automata_memoized(env, f);
  if (a != nullptr) return a;
  a = Sugar_TamrixAutomatonGenerate(env, f);
  if (a == nullptr) return nullptr;
  owned().env = env;
  owned().automata.push_back(a);
  sugar_automata_memoize(env, f, a);
  return a;
}

// Counted repetitions rewritten into the operators the automata library
// builds, so that its route decides what the default one does: r[*n] is a
// concatenation of n copies, r[*lo:hi] adds hi-lo copies of (empty | r), the
// empty word being {FALSE}[*]; b[->n] repeats {!b[*] ; b} and b[=n] follows
// that with !b[*]. Powers are balanced concatenations: the library copies its
// operands at every operation, and a balanced tree keeps the total at
// n log n where a chain would be quadratic.
class CountUnroller {
 public:
  CountUnroller(TamrixEnv_ptr env) : env_(env), nm_(nodes_of(env)) {}

  // Rewrites bottom-up and keeps results per node, so a subterm shared by several parents is
  // rewritten once. The table lasts as long as the object, which is one call of addon_automaton.
  node_ptr run(node_ptr q)
  {
    if (q == nullptr || psl_node_is_leaf(q) || psl_node_is_id(q)) return q;
    auto hit = memo_.find(q);
    if (hit != memo_.end()) return hit->second;
    node_ptr res;
    if (node_get_type(q) == PSL_SERE_REPEAT && car(q) != nullptr) res = repeat(q);
    else if (PslNode_is_propositional(q)) res = q;
    else res = psl_new_node(nm_, node_get_type(q), run(car(q)), run(cdr(q)));
    memo_[q] = res;
    return res;
  }

 private:
  node_ptr braced(node_ptr b) { return psl_node_make_sere_propositional(nm_, b); }
  node_ptr star_of(node_ptr b) { return psl_node_make_sere_star(nm_, braced(b)); }
  node_ptr empty_word() { return star_of(psl_node_make_false(nm_)); }
  node_ptr cat(node_ptr a, node_ptr b) { return psl_node_make_sere_concat(nm_, a, b); }
  node_ptr alt(node_ptr a, node_ptr b) { return psl_node_make_sere_compound(nm_, a, OR, b); }

  node_ptr power(node_ptr r, long n)
  {
    if (n <= 0) return empty_word();
    if (n == 1) return r;
    // For n = 5, half is (r ; r) and rest is ((r ; r) ; r), joined into five copies. Both sides
    // refer to the same half node, so few new nodes are made.
    node_ptr half = power(r, n / 2);
    node_ptr rest = n % 2 == 0 ? half : cat(half, r);
    return cat(half, rest);
  }
  node_ptr range(node_ptr r, long lo, long hi)
  {
    // Needs lo <= hi, which counts has checked. r[*2:4] becomes (r ; r) followed by two copies of
    // (empty | r), which may match zero, one or two further times.
    if (hi == lo) return power(r, lo);
    node_ptr up = power(alt(empty_word(), r), hi - lo);
    return lo == 0 ? up : cat(power(r, lo), up);
  }
  long number(node_ptr q, node_ptr c)
  {
    long v = psl_node_number_get_value(c);
    // Each unit of a count stands for another copy of the operand, hence the upper limit. The
    // whole repetition is printed first so that the user can find it in the formula.
    if (v < 0 || v > PSL_MAX_UNROLL) {
      StreamMgr_nprint_error(streams_of(env_), (MasterPrinter_ptr)TamrixEnv_get_value(env_, ENV_WFF_PRINTER),
                             "Error in: %N\n", q);
      ErrorMgr_error_invalid_numeric_value((ErrorMgr_ptr)TamrixEnv_get_value(env_, ENV_ERROR_MANAGER), (int)v,
                                           "Repetition counts above " PSL_MAX_UNROLL_TEXT " are not supported.");
    }
    return v;
  }
  // The counts of q: false when q has none of the two forms.
  bool counts(node_ptr q, long *lo, long *hi)
  {
    node_ptr c = psl_node_sere_repeated_get_count(q);
    // Reached for b[->] and b[=] written without a count, which mean one occurrence; repeat deals
    // with a bare star or plus before it calls here.
    if (c == nullptr) return *lo = *hi = 1, true;
    if (node_get_type(c) == NUMBER) return *lo = *hi = number(q, c), true;
    if (node_get_type(c) == PSL_BOUNDS && type_of(car(c)) == NUMBER && type_of(cdr(c)) == NUMBER) {
      *lo = number(q, car(c));
      *hi = number(q, cdr(c));
      // Reversed bounds make the result false, and so does a bound that is not a plain number.
      // repeat then hands the node back unchanged.
      return *lo <= *hi;
    }
    return false;
  }
  node_ptr repeat(node_ptr q)
  {
    const int op = psl_node_sere_repeated_get_op(q);
    node_ptr operand = car(car(q));
    node_ptr c = psl_node_sere_repeated_get_count(q);
    long lo = 0, hi = 0;
    if (op == PSL_REP_STAR || op == PSL_REP_PLUS) {
      node_ptr r = run(operand);
      // Without a count there is nothing to unroll: the operator stays and only its operand is
      // rewritten.
      if (c == nullptr) return psl_new_node(nm_, node_get_type(q), psl_new_node(nm_, op, r, nullptr), nullptr);
      if (op == PSL_REP_PLUS || !counts(q, &lo, &hi)) return q;
      return range(r == nullptr ? braced(psl_node_make_true(nm_)) : r, lo, hi);
    }
    node_ptr b = psl_node_sere_repeated_get_expr(q);
    // The operand must be propositional because it is negated below, and a sequence has no such
    // negation.
    if ((op != PSL_REP_GOTO && op != PSL_REP_EQUAL) || b == nullptr || !PslNode_is_propositional(b) ||
        !counts(q, &lo, &hi))
      return q;
    node_ptr nb = psl_new_node(nm_, NOT, b, nullptr);
    // Each copy ends exactly at an occurrence of b. b[->1:2] becomes p ; (empty | p) with p =
    // {!b[*] ; b}, so the match ends at the first or the second occurrence.
    node_ptr hits = range(cat(star_of(nb), braced(b)), lo, hi);
    return op == PSL_REP_GOTO ? hits : cat(hits, star_of(nb));
  }

  TamrixEnv_ptr env_;
  NodeMgr_ptr nm_;
  std::unordered_map<node_ptr, node_ptr> memo_;
};

Automaton_ptr addon_automaton(TamrixEnv_ptr env, node_ptr r)
{
  auto a = (Automaton_ptr)sugar_automata_addon_memoized(env, r);
  if (a != nullptr) return a;
  AutomataManager_ptr m = AutomataManager_create(env);
  // Destroys the manager on every way out before ownership has passed to owned(), including a null
  // automaton and an exception.
  struct Hold {
    AutomataManager_ptr m;
    ~Hold()
    {
      if (m != nullptr) AutomataManager_destroy(m);
    }
  } hold{m};
  a = Automaton_create_from_sere(m, CountUnroller(env).run(r));
  if (a == nullptr) return nullptr;
  owned().env = env;
  owned().addon.emplace_back(m, a);
  // From here on owned() destroys the manager; leaving the pointer set would destroy it twice.
  hold.m = nullptr;
  sugar_automata_addon_memoize(env, r, a);
  return a;
}

node_ptr list_internal(TamrixEnv_ptr env, SymbTable_ptr st, node_ptr sonf_list, int use_tarn, bool addon)
{
  NodeMgr_ptr nm = nodes_of(env);
  std::vector<Sugar_Automaton_SMV_ptr> result;
  for (node_ptr l = sonf_list; l != nullptr; l = cdr(l)) {
    node_ptr f = car(l);
    // The two libraries build different automata (and names): the memo
    // tells them apart, or one route would silently reuse the other's.
    node_ptr key = NodeMgr_find_node(nm, GOTO, NodeMgr_find_node(nm, GOTO, f, NODE_FROM_INT(use_tarn)),
                                     NODE_FROM_INT(addon && use_tarn != 1 ? 1 : 0));
    // The last part of the key is 0 for both entry points when use_tarn is 1, since that route
    // does not depend on the library. A formula that occurs twice in the list yields the same
    // record twice, with the same variables.
    auto memo = (Sugar_Automaton_SMV_ptr)sos_automata_memoized(env, key);
    if (memo != nullptr) {
      result.push_back(memo);
      continue;
    }
    Sugar_Automaton_SMV_ptr enc = nullptr;
    if (use_tarn == 1) {
      // The translation knows no <>->: {r} <>-> c is !({r} |-> !c).
      node_ptr g = f;
      if (psl_node_is_sonf(f) && type_of(cdr(car(f))) == PSL_IMPL_DIAMOND) {
        // The suffix node keeps the SERE and the consequent as the two children of its left child,
        // and that layout is rebuilt here with the consequent negated. The memo key remains the
        // formula f as it was given.
        node_ptr sfx = cdr(car(f));
        node_ptr imp = psl_new_node(nm, PSL_IMPL_OVERLAP,
                                    psl_new_node(nm, COLON, car(car(sfx)), psl_new_node(nm, NOT, cdr(car(sfx)), nullptr)),
                                    cdr(sfx));
        g = psl_new_node(nm, type_of(f),
                         psl_new_node(nm, IMPLIES, car(car(f)), psl_new_node(nm, NOT, imp, nullptr)), nullptr);
      }
      enc = Sugar_AutomatonGetSMV(st, formula_automaton(env, g), 1);
    } else {
      // f must have the form always(b -> {r} op c) here: its parts are taken by position, without
      // a test.
      node_ptr impl = car(f);
      // b1 and c1 become core nodes because the encoders combine them with core operators. r stays
      // a PSL node, the form the automaton builders take.
      node_ptr b1 = PslNode_pslltl2ltl(env, car(impl), PSL_CONV_PSL_TO_CORE);
      node_ptr sfx = cdr(impl);
      node_ptr r = car(car(sfx));
      node_ptr c1 = PslNode_pslltl2ltl(env, cdr(car(sfx)), PSL_CONV_PSL_TO_CORE);
      const bool is_impl = psl_node_is_suffix_implication(sfx);
      if (addon) {
        Automaton_ptr a = addon_automaton(env, r);
        if (a != nullptr) {
          Graph g = graph_of(a);
          enc = is_impl ? implication(env, g, b1, c1) : conjunction(env, g, b1, c1);
        }
      } else {
        Sugar_Automaton_ptr a = sere_automaton(env, r);
        if (a != nullptr) {
          Graph g = graph_of(env, a);
          enc = is_impl ? implication(env, g, b1, c1) : conjunction(env, g, b1, c1);
        }
      }
    }
    if (enc == nullptr) {
      // Dropping the block would drop the formula's constraint: refuse.
      StreamMgr_nprint_error(streams_of(env), (MasterPrinter_ptr)TamrixEnv_get_value(env, ENV_WFF_PRINTER),
                             "psl_automata_list_fmcad: no automaton for %N\n", f);
      ErrorMgr_tamrix_exit((ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER), 1);
    }
    {
      owned().env = env;
      owned().encodings.push_back(enc);
      sos_automata_memoize(env, key, enc);
    }
    result.push_back(enc);
  }
  node_ptr out = nullptr;
  // Built from the back because cons prepends, so the result follows sonf_list. The elements are
  // encoding records cast to node_ptr and must not be printed or walked as nodes.
  for (auto it = result.rbegin(); it != result.rend(); ++it) out = NodeMgr_cons(nm, (node_ptr)*it, out);
  return out;
}

}  // namespace

node_ptr psl_automata_list_fmcad(TamrixEnv_ptr env, node_ptr sonf_list, int use_tarn)
{
  return list_internal(env, (SymbTable_ptr)TamrixEnv_get_value(env, ENV_SYMB_TABLE), sonf_list, use_tarn, false);
}

node_ptr psl_automata_list_fmcad_automata_addon(BoolEnc_ptr enc, node_ptr sonf_list, int use_tarn)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(enc));
  return list_internal(env, (SymbTable_ptr)TamrixEnv_get_value(env, ENV_SYMB_TABLE), sonf_list, use_tarn, true);
}

bool Sugar_Automaton_SMVGetLTLModule(TamrixEnv_ptr env, Sugar_Automaton_SMV *e, int observers, SugarSonfModule *out)
{
  if (e == nullptr) return false;
  *out = SugarSonfModule();
  // The number advances on every call, so asking twice for one record gives two module names over
  // the same variables.
  out->name = sym_intern(env, ("norm_psl_spec_" + std::to_string(++psl_counter)).c_str());
  // Does no bounds check: the calls below add at most six sections and the array holds eight. A
  // new section has to fit within that.
  auto add = [&](int kind, node_ptr body) { out->sections[out->count++] = SugarSonfSection{kind, body}; };
  add(VAR, e->LR);
  // The pair is stored under one EQDEF node, which the printer takes apart again with car and cdr.
  if (e->Rempty_symbol != nullptr) add(DEFINE, e->Rempty == nullptr ? nullptr : NodeMgr_find_node(nodes_of(env), EQDEF, e->Rempty_symbol, e->Rempty));
  add(TRANS, e->TLR);
  if (e->F != nullptr && e->Rempty_symbol != nullptr) add(INIT, e->Rempty_symbol);
  add(INIT, e->I);
  // This states that R empties infinitely often, without which the breakpoint constraints would
  // allow an obligation to be put off for ever. With observers on, the module leaves the fairness
  // out.
  if (observers == 0 && e->Rempty_symbol != nullptr) add(JUSTICE, e->Rempty_symbol);
  return true;
}

void psl_SONF_print_module(FILE *file, MasterPrinter_ptr printer, const SugarSonfModule &m, int with_header)
{
  auto pr = [&](node_ptr n) { print_node(printer, file, n); };
  if (with_header == 1) {
    std::fprintf(file, "MODULE ");
    pr(m.name);
    std::fprintf(file, "\n");
  }
  for (int i = 0; i < m.count; ++i) {
    const SugarSonfSection &s = m.sections[i];
    switch (s.kind) {
      case TRANS: std::fprintf(file, "TRANS\n   "); pr(s.body); std::fprintf(file, "\n"); break;
      case INIT: std::fprintf(file, "INIT\n   "); pr(s.body); std::fprintf(file, "\n"); break;
      case JUSTICE: std::fprintf(file, "JUSTICE\n   "); pr(s.body); std::fprintf(file, "\n"); break;
      case DEFINE:
        if (s.body == nullptr) break;
        std::fprintf(file, "DEFINE\n   ");
        pr(car(s.body));
        std::fprintf(file, " := ");
        pr(cdr(s.body));
        std::fprintf(file, ";\n");
        break;
      case VAR:
        // An encoding without state variables, such as an implication with no accepting node,
        // prints no VAR heading at all.
        if (s.body == nullptr) break;
        std::fprintf(file, "VAR\n");
        for (node_ptr l = s.body; l != nullptr; l = cdr(l)) {
          std::fprintf(file, "   ");
          pr(car(l));
          std::fprintf(file, " : boolean;\n");
        }
        break;
      default: error_unreachable_code();
    }
  }
}

void sugar_sonf_release(TamrixEnv_ptr env)
{
  Owned &o = owned();
  // A null env means that nothing has been recorded yet, so the loops below have nothing to do.
  if (o.env != nullptr && o.env != env) return;
  for (Sugar_Automaton_SMV_ptr s : o.encodings) Sugar_Automaton_SMVFree(env, s);
  for (Sugar_Automaton_ptr a : o.automata) Sugar_AutomatonFree(a);
  for (auto &p : o.addon) {
    Automaton_destroy(p.second);
    AutomataManager_destroy(p.first);
  }
  // Emptying the lists makes a second call harmless and lets the next environment start afresh.
  // The memo tables must be dropped along with this, as they still hold the freed pointers.
  o = Owned();
}
