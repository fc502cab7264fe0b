// PSL formulas and SEREs to automata of the PSL automata library: the formula
// translator, the translator of a formula's negation (negation pushed inwards
// operator by operator) and the finite-word translator of SEREs, built
// bottom-up from the constructions of the library. Refused operators leave
// through the error manager, so a user's property never ends the program.
#include "addons/sugar/sugarTranslate.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "addons/sugar/sugarPsl.h"
#include "core/node/node.h"
#include "core/parser/psl/pslNode.h"
#include "core/parser/psl/pslLimits.h"
#include "core/parser/psl/pslSere.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"

namespace {

struct AutFree {
  void operator()(Sugar_Automaton *a) const
  {
    if (a != nullptr) Sugar_AutomatonFree(a);
  }
};
typedef std::unique_ptr<Sugar_Automaton, AutFree> Aut;

// Nesting deeper than this is refused: the translators recurse over the tree.
const int kMaxDepth = 2000;

// Sets of lengths (or of counts of a Boolean) as sorted, disjoint, non-adjacent
// intervals; a high end of kLongest stands for no upper end. The operations
// give up (false) past a budget of interval pairs, and the caller then builds
// the automaton by unrolling as before.
struct Counts {
  std::vector<std::pair<long, long>> iv;
  bool empty() const { return iv.empty(); }
  bool has(long x) const
  {
    for (const auto &[l, h] : iv)
      if (l <= x && x <= h) return true;
    return false;
  }
};

struct Ctx {
  explicit Ctx(TamrixEnv_ptr e) : env(e) {}
  TamrixEnv_ptr env;
  int depth = 0;
  bool strong_noted = false;  // the strong-consequence line is printed once
  // What end_letter and counts_of found for a SERE, each asked again at
  // every fusion and conjunction above it.
  std::map<std::pair<node_ptr, bool>, node_ptr> end_letters;
  std::map<std::pair<node_ptr, node_ptr>, std::pair<bool, Counts>> counts;
};

struct DepthGuard {
  Ctx &c;
  explicit DepthGuard(Ctx &ctx) : c(ctx)
  {
    if (++c.depth > kMaxDepth) {
      StreamMgr_print_error(streams(), "PSL expression nested more than %d levels deep: not translated\n",
                            kMaxDepth);
      ErrorMgr_tamrix_exit(errmgr(), 1);
    }
  }
  ~DepthGuard() { --c.depth; }
  StreamMgr_ptr streams() { return (StreamMgr_ptr)TamrixEnv_get_value(c.env, ENV_STREAM_MANAGER); }
  ErrorMgr_ptr errmgr() { return (ErrorMgr_ptr)TamrixEnv_get_value(c.env, ENV_ERROR_MANAGER); }
};

StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return (StreamMgr_ptr)TamrixEnv_get_value(env, ENV_STREAM_MANAGER); }
ErrorMgr_ptr errmgr_of(TamrixEnv_ptr env) { return (ErrorMgr_ptr)TamrixEnv_get_value(env, ENV_ERROR_MANAGER); }

// The printed text of a PSL expression (owned here).
std::string text_of(TamrixEnv_ptr env, node_ptr e)
{
  char *t = psl_node_sprint_expr(env, e);
  std::string s = t != nullptr ? t : "";
  free(t);
  return s;
}

// Refuses the operator: the message, then the error manager ends the command.
[[noreturn]] void refuse(Ctx &c, const char *format, int op, node_ptr e)
{
  StreamMgr_ptr s = streams_of(c.env);
  StreamMgr_print_error(s, format, op);
  if (e != nullptr) StreamMgr_print_error(s, "--- PSL expression = %s\n", text_of(c.env, e).c_str());
  ErrorMgr_tamrix_exit(errmgr_of(c.env), 1);
}

// The rows shared by both formula tables that are refused.
void refuse_unsupported(Ctx &c, int op, node_ptr e)
{
  if (op == PSL_REPLICATED)
    refuse(c, "Sugar_TamrixAutomatonGenerate: Unexpected \"forall\" construct\n", op, nullptr);
  if (op >= PSL_OP_WITHIN_S && op <= PSL_OP_WITHIN_INC)
    refuse(c, "Sugar_TamrixAutomatonGenerate: within_* \"%d\" operator not yet handled\n", op, nullptr);
  if (op >= PSL_OP_WHILENOT_S && op <= PSL_OP_WHILENOT_INC)
    refuse(c, "Sugar_TamrixAutomatonGenerate: whilenot_* \"%d\" operator not yet handled\n", op, nullptr);
  if (op >= PSL_OP_NEXT_EVENT_ALL_S && op <= PSL_OP_NEXT_SOME)
    refuse(c, "Sugar_TamrixAutomatonGenerate: next_* \"%d\" operator not yet handled\n", op, nullptr);
  (void)e;
}

// A Boolean subformula without next: one atom, at formula level as inside
// braces (a comparison under always is an atom, not an unknown operator).
// A negation is left to the tables, which flag the literal.
bool is_atom(node_ptr e)
{
  if (psl_node_is_id(e)) return true;
  if (e->type == NOT || e->type == PSL_OP_BITWISE_NOT) return false;
  if (psl_node_is_sere(e) || e->type >= PSL_CODE_BASE) return false;
  return psl_node_is_propositional(e, false);
}

Aut mk(Sugar_Automaton_ptr a) { return Aut(a); }

// A Boolean inside a SERE as the disjoint cubes of its truth table over its
// atoms (what its negations, conjunctions and disjunctions are made of), as
// at formula level where a negation flags a literal: labels that meet in
// fusions and products then conflict where the letters do, and a node that
// reads a and a & b splits on two atoms, not on two unrelated texts. Past six
// atoms it is one atom, as its text. No cube: it never holds.
typedef std::vector<std::pair<std::string, int>> LiteralCube;

std::vector<LiteralCube> boolean_cubes(Ctx &c, node_ptr e)
{
  const size_t kAtoms = 6;
  std::vector<std::string> atoms;
  // The Boolean in postfix order, walked without recursion (its depth is
  // the user's): each leaf names its atom, the rest their operator.
  struct Op {
    int type;
    int atom;
  };
  std::vector<Op> postfix;
  std::vector<std::pair<node_ptr, bool>> todo{{e, false}};
  while (!todo.empty()) {
    auto [x, expanded] = todo.back();
    todo.pop_back();
    const int t = x->type;
    const bool unary = t == NOT || t == PSL_OP_BITWISE_NOT, binary = t == AND || t == OR;
    if (expanded || t == TRUE || t == FALSE) {
      postfix.push_back({t, -1});
      continue;
    }
    if (unary || binary) {
      todo.push_back({x, true});
      if (binary) todo.push_back({x->right, false});
      todo.push_back({x->left, false});
      continue;
    }
    std::string text = text_of(c.env, x);
    size_t i = (size_t)(std::find(atoms.begin(), atoms.end(), text) - atoms.begin());
    if (i == atoms.size()) {
      if (atoms.size() == kAtoms) return {{{text_of(c.env, e), 0}}};
      atoms.push_back(std::move(text));
    }
    postfix.push_back({-1, (int)i});
  }
  // Atoms in text order: letter bit i is the i-th of them.
  std::vector<size_t> order(atoms.size()), bit(atoms.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return atoms[x] < atoms[y]; });
  for (size_t i = 0; i < order.size(); ++i) bit[order[i]] = i;
  std::vector<std::string> sorted;
  for (size_t i : order) sorted.push_back(atoms[i]);
  atoms = std::move(sorted);
  std::vector<char> stack;
  auto value = [&](unsigned letter) {
    stack.clear();
    for (const Op &op : postfix) {
      if (op.type == -1) {
        stack.push_back(((letter >> bit[(size_t)op.atom]) & 1u) != 0);
      } else if (op.type == TRUE || op.type == FALSE) {
        stack.push_back(op.type == TRUE);
      } else if (op.type == NOT || op.type == PSL_OP_BITWISE_NOT) {
        stack.back() = !stack.back();
      } else {
        const char r = stack.back();
        stack.pop_back();
        stack.back() = op.type == AND ? (stack.back() && r) : (stack.back() || r);
      }
    }
    return stack.back() != 0;
  };
  uint64_t letters = 0;
  for (unsigned x = 0; x < (1u << atoms.size()); ++x)
    if (value(x)) letters |= uint64_t{1} << x;
  std::vector<const char *> texts;
  for (const std::string &t : atoms) texts.push_back(t.c_str());
  std::vector<LiteralCube> out;
  for (const SugarLabel &l : SugarAutomatonLetterCubes(letters, texts)) {
    out.emplace_back();
    for (const SugarLiteral &x : l)
      if (x.atom != nullptr) out.back().emplace_back(x.atom, x.negated);
  }
  return out;
}

// The automaton of one letter of a Boolean: an edge per cube.
Aut boolean_letter(Ctx &c, node_ptr e)
{
  const std::vector<LiteralCube> cubes = boolean_cubes(c, e);
  if (cubes.empty()) return mk(SugarAutomatonIdentifier(nullptr, 1, 0));
  Aut a = mk(Sugar_AutomatonCreate());
  SugarNode *q0 = SugarAutomatonNewNode(a.get());
  SugarNode *q1 = SugarAutomatonNewNode(a.get());
  a->initial.push_back(SugarTerm{q0});
  a->accepting.push_back(q1);
  for (const LiteralCube &cube : cubes) {
    SugarLabel label;
    for (const auto &[t, negated] : cube) label.push_back({SugarAutomatonInternSymbol(a.get(), t.c_str()), negated});
    if (label.empty()) label.push_back({nullptr, 0});
    SugarAutomatonNewEdge(a.get(), q0, SugarTerm{q1}, label, 0);
  }
  return a;
}

Aut one_true_letter() { return mk(SugarAutomatonIdentifier(nullptr, 0, 0)); }
Aut any_word() { return mk(SugarAutomatonSelfLoopIdentifier(nullptr, 0)); }

void true_loops(Sugar_Automaton_ptr a)
{
  SugarTerm acc = a->accepting;
  for (SugarNode *n : acc) SugarAutomatonNewEdgeLoop(a, n);
}

Aut finish(Aut a)
{
  SugarAutomatonFlush(a.get());
  SugarAutomatonPruneLocs(a.get());
  return a;
}

void or_into(Aut &l, Aut r) { SugarAutomatonOr(l.get(), r.release()); }
void and_into(Aut &l, Aut r) { SugarAutomatonAndEq(l.get(), r.release()); }
void concat_into(Aut &l, Aut r, int mode) { SugarAutomatonConcat(l.get(), r.release(), mode); }
Aut until(Aut l, Aut r, int strong) { return mk(SugarAutomatonUntil(l.release(), r.release(), strong)); }

// Every literal of a re-pointed at a's own copy of its text (the texts of the
// automaton it was made from go with that automaton).
void adopt_texts(Sugar_Automaton_ptr a)
{
  SugarLabel l;
  for (SugarEdge *e : a->edges) {
    l = e->label.vec();
    for (SugarLiteral &x : l) x.atom = SugarAutomatonInternSymbol(a, x.atom);
    SugarAutomatonSetLabel(a, e, l);
  }
}

Aut gen(Ctx &c, node_ptr e);
Aut neg(Ctx &c, node_ptr e);
Aut sere(Ctx &c, node_ptr e);
node_ptr for_prefixes(Ctx &c, node_ptr e);
node_ptr for_any_start(Ctx &c, node_ptr e);
// The shorter form never reads: right end, then left end.
node_ptr never_form(Ctx &c, node_ptr e) { return for_any_start(c, for_prefixes(c, e)); }
bool length_bounds(Ctx &c, node_ptr e, long &lo, long &hi);
Aut counted_directly(Ctx &c, node_ptr e, long min_extent, bool *runs = nullptr, bool whole_texts = false);
// Shorter SEREs unroll as before (their automata are small either way).
const long kDirectFrom = 64;
const size_t kMinimalFrom = 64, kMinimalTo = 16384;
Aut minimal_if_smaller(Sugar_Automaton_ptr a);

// never over a chain of one Boolean (its edges lead to one node each, on
// that Boolean, its negation or TRUE; one start node), built at once: the
// automaton the complement, the node starting a run at every letter and the
// clean-up give, with the same nodes, ids, edges and orders, but without
// building and walking the intermediate automata (on long chains they cost
// more than the result). None for any other automaton, or where the
// clean-up would find nothing accepted.
Sugar_Automaton_ptr never_of_chain(Sugar_Automaton_ptr a)
{
  if (a->initial.size() != 1 || a->initial[0].size() != 1) return nullptr;
  // Literal kinds: the Boolean, its negation, TRUE, FALSE (only made here).
  enum Kind : unsigned char { kPos, kNeg, kTrue, kFalse };
  const char *atom = nullptr;
  const size_t n = a->nodes.size();
  std::vector<SugarNode *> nodes(a->nodes.begin(), a->nodes.end());
  for (size_t i = 0; i < n; ++i) nodes[i]->work_set = reinterpret_cast<void *>(i);
  auto index = [](const SugarNode *x) { return reinterpret_cast<size_t>(x->work_set); };
  for (SugarEdge *e : a->edges) {
    if (e->targets.size() != 1 || e->label.size() != 1) return nullptr;
    const SugarLiteral &l = e->label[0];
    if (l.atom == nullptr) {
      if (l.negated != 0) return nullptr;
      continue;
    }
    if (atom == nullptr) atom = l.atom;
    if (strcmp(atom, l.atom) != 0) return nullptr;
  }
  std::vector<char> accepting_a(n, 0);
  for (SugarNode *x : a->accepting) accepting_a[index(x)] = 1;
  // The complement: node i reads as node i of the chain, a sink accepts
  // anything, r (added for never) starts a run at every letter.
  const size_t sink = n, r = n + 1, all = n + 2;
  struct Edge {
    size_t source;
    Kind kind;
    size_t targets[3];
    size_t count;
    bool alive;
  };
  std::vector<Edge> edges;
  edges.reserve(2 * n + 2);
  edges.push_back({sink, kTrue, {sink}, 1, true});
  auto conflicts = [](Kind letter, Kind edge) {
    if (letter == kFalse) return true;
    return (letter == kPos && edge == kNeg) || (letter == kNeg && edge == kPos);
  };
  for (size_t i = 0; i < n; ++i) {
    const std::vector<SugarEdge *> &outs = nodes[i]->out_edges;
    if (outs.empty()) {
      edges.push_back({i, kTrue, {sink}, 1, true});
      continue;
    }
    if (outs.size() > 3) return nullptr;
    bool on_atom = false;
    for (SugarEdge *e : outs) on_atom = on_atom || e->label[0].atom != nullptr;
    // Both letters of the one variable: its negation first.
    for (int bit = 0; bit < 2; ++bit) {
      const Kind letter = on_atom ? (bit == 0 ? kNeg : kPos) : (bit == 0 ? kFalse : kTrue);
      Edge made{i, letter, {0, 0, 0}, 0, true};
      for (SugarEdge *e : outs) {
        const SugarLiteral &l = e->label[0];
        const Kind k = l.atom == nullptr ? kTrue : l.negated != 0 ? kNeg : kPos;
        if (conflicts(letter, k)) continue;
        const size_t t = index(e->targets[0]);
        if (std::find(made.targets, made.targets + made.count, t) == made.targets + made.count)
          made.targets[made.count++] = t;
      }
      if (made.count == 0) made.targets[made.count++] = sink;
      edges.push_back(made);
    }
  }
  const size_t start = index(a->initial[0][0]);
  std::vector<char> alive(all, 1);
  // FALSE edges go; the nodes no run reaches go last (the steps between
  // them keep what the start reaches).
  for (Edge &e : edges) e.alive = e.kind != kFalse;
  std::vector<std::vector<size_t>> outs(all);
  auto reach = [&](std::vector<size_t> from) {
    std::vector<char> seen(all, 0);
    for (size_t x : from) seen[x] = 1;
    while (!from.empty()) {
      const size_t x = from.back();
      from.pop_back();
      for (size_t k : outs[x])
        for (size_t u = 0; u < edges[k].count; ++u)
          if (!seen[edges[k].targets[u]]) {
            seen[edges[k].targets[u]] = 1;
            from.push_back(edges[k].targets[u]);
          }
    }
    return seen;
  };
  auto drop_unmarked = [&](const std::vector<char> &keep) {
    for (size_t x = 0; x < all; ++x)
      if (alive[x] && !keep[x]) alive[x] = 0;
    for (Edge &e : edges) {
      if (!e.alive) continue;
      bool ok = alive[e.source] != 0;
      for (size_t u = 0; u < e.count; ++u) ok = ok && alive[e.targets[u]] != 0;
      e.alive = ok;
    }
    for (auto &o : outs) o.clear();
    for (size_t k = 0; k < edges.size(); ++k)
      if (edges[k].alive) outs[edges[k].source].push_back(k);
  };
  edges.push_back({r, kTrue, {start, r}, 2, true});
  for (size_t k = 0; k < edges.size(); ++k)
    if (edges[k].alive) outs[edges[k].source].push_back(k);
  // Accepting: the sink, the nodes the chain does not accept, r.
  std::vector<char> accepting(all, 0);
  accepting[sink] = 1;
  accepting[r] = 1;
  for (size_t i = 0; i < n; ++i) accepting[i] = !accepting_a[i];
  // Nodes from which nothing accepting is reached go (every edge here has a
  // target).
  {
    std::vector<std::vector<size_t>> ins(all);
    for (const Edge &e : edges)
      if (e.alive)
        for (size_t u = 0; u < e.count; ++u) ins[e.targets[u]].push_back(e.source);
    std::vector<char> seen(all, 0);
    std::vector<size_t> work;
    for (size_t x = 0; x < all; ++x)
      if (alive[x] && accepting[x]) {
        seen[x] = 1;
        work.push_back(x);
      }
    while (!work.empty()) {
      const size_t x = work.back();
      work.pop_back();
      for (size_t p : ins[x])
        if (!seen[p]) {
          seen[p] = 1;
          work.push_back(p);
        }
    }
    // The start dropped leaves no initial term: the clean-up's own answer.
    if (!seen[start]) return nullptr;
    drop_unmarked(seen);
  }
  drop_unmarked(reach({start, r}));
  // Targets in id order without repeats, as the clean-up leaves them. Two
  // edges of a node to one target set would be merged there: such chains
  // take the steps.
  for (size_t x = 0; x < all; ++x) {
    if (!alive[x]) continue;
    for (size_t k : outs[x]) {
      Edge &e = edges[k];
      std::sort(e.targets, e.targets + e.count);
      e.count = (size_t)(std::unique(e.targets, e.targets + e.count) - e.targets);
    }
    for (size_t u = 0; u < outs[x].size(); ++u)
      for (size_t v = u + 1; v < outs[x].size(); ++v) {
        const Edge &e1 = edges[outs[x][u]], &e2 = edges[outs[x][v]];
        if (e1.count == e2.count && std::equal(e1.targets, e1.targets + e1.count, e2.targets)) return nullptr;
      }
  }

  Sugar_Automaton_ptr out = Sugar_AutomatonCreate();
  const char *text = atom != nullptr ? SugarAutomatonInternSymbol(out, atom) : nullptr;
  std::vector<SugarNode *> q(all, nullptr);
  for (size_t x = 0; x < all; ++x) {
    if (!alive[x]) continue;
    out->next_id = (int32_t)x;
    q[x] = SugarAutomatonNewNode(out);
  }
  out->next_id = (int32_t)all;
  SugarTerm targets;
  for (const Edge &e : edges) {
    if (!e.alive) continue;
    targets.clear();
    for (size_t u = 0; u < e.count; ++u) targets.push_back(q[e.targets[u]]);
    const SugarLiteral l = e.kind == kTrue ? SugarLiteral{nullptr, 0} : SugarLiteral{text, e.kind == kNeg ? 1 : 0};
    SugarAutomatonNewEdge(out, q[e.source], targets, SugarLabel{l}, 0);
  }
  out->initial.push_back(SugarTerm{q[start], q[r]});
  if (alive[sink]) out->accepting.push_back(q[sink]);
  for (size_t i = 0; i < n; ++i)
    if (alive[i] && accepting[i]) out->accepting.push_back(q[i]);
  out->accepting.push_back(q[r]);
  return out;
}

// The universal automaton of the words no prefix of which matches the SERE
// (with reduce, the operand and the result are pruned first); *distinct tells
// whether it is the complement of a run chain or of a minimal deterministic
// automaton, which is left unreduced. With
// never, the result is never's automaton where it is built at once (*never
// then true).
// With gave_up, whether the complement's simulation stopped at its budget
// with nothing merged.
Aut completed_complement(Ctx &c, node_ptr s, bool reduce, bool *distinct = nullptr, bool *never = nullptr,
                         bool *gave_up = nullptr)
{
  node_ptr t = for_prefixes(c, s);
  // The chain of one Boolean's runs has no two states of one future, nor has
  // its complement: reducing them finds nothing to merge, at a cost that
  // grows faster than the chain (the formula's own reduction follows).
  bool runs = false;
  // A chain built here is what sere would build again.
  // A chain that is the whole SERE meets no other label: its Booleans stay
  // whole texts, one atom each (the complement reads two letters a node).
  Aut a = counted_directly(c, t, kDirectFrom, &runs, true);
  if (a == nullptr) a = sere(c, t);
  if (reduce && !runs) SugarAutomatonPruneLocs(a.get());
  // The complement of a minimal deterministic automaton is deterministic
  // over each node's letters, one target an edge, its nodes of distinct
  // futures (complements of distinct live classes, and the sink's, which
  // accepts every word): the simulation merges nothing and has no two
  // targets of an edge to compare, so only its clean-up steps run.
  bool minimal = false, small = false;
  // Past a match anything is accepted: what an accepting node reads next
  // matters no more, and the minimal form has one such node.
  // Small ones take it only where it has fewer nodes: the prefix forms of
  // unions and fusions can be small where the SERE was not, and a union
  // whose parts one covers (a[->9] | {a[=35] : ...}) is folded only by the
  // subset construction; otherwise they are reduced by simulation as before.
  auto past_match = [](Sugar_Automaton_ptr x) {
    std::vector<SugarEdge *> past;
    for (SugarNode *y : x->accepting) past.insert(past.end(), y->out_edges.begin(), y->out_edges.end());
    SugarAutomatonFreeEdges(past);
    true_loops(x);
    SugarAutomatonFlush(x);
  };
  if (!runs && a->nodes.size() >= kMinimalFrom && a->nodes.size() <= kMinimalTo) {
    past_match(a.get());
    Aut d = minimal_if_smaller(a.get());
    if (d != nullptr) {
      a = std::move(d);
      minimal = true;
    }
  } else if (!runs && a->nodes.size() < kMinimalFrom) {
    Aut x = mk(Sugar_AutomatonCopy(a.get()));
    past_match(x.get());
    Aut d = minimal_if_smaller(x.get());
    if (d != nullptr && d->nodes.size() < a->nodes.size()) {
      a = std::move(d);
      minimal = small = true;
    } else {
      true_loops(a.get());
    }
  } else {
    true_loops(a.get());
  }
  if (never != nullptr) *never = false;
  if (runs && never != nullptr) {
    Aut d = mk(never_of_chain(a.get()));
    if (d != nullptr) {
      if (distinct != nullptr) *distinct = true;
      *never = true;
      return d;
    }
  }
  Aut n = mk(SugarAutomatonNegateNFA(c.env, a.get()));
  if (reduce && !runs && (!minimal || small)) SugarAutomatonPruneLocs(n.get());
  adopt_texts(n.get());
  a.reset();
  if (runs) {
    SugarAutomatonFlush(n.get());
  } else if (minimal && !small) {
    SugarAutomatonPruneLocsWithin(n.get(), 0);
  } else {
    // A small minimal form may still hold nodes of one future (the start
    // and the sink of a SERE that matches nothing): simulation is cheap there.
    const bool whole = SugarAutomatonPruneLocs(n.get());
    if (gave_up != nullptr) *gave_up = !whole;
  }
  if (distinct != nullptr) *distinct = runs || (minimal && !small);
  return n;
}

// No match of the SERE starts anywhere: only the words with a matching part
// count, so its shorter form for prefixes and then for any start serves.
// Over the complement of a run chain
// the simulation finds nothing to merge (each state of the chain still owes
// a different number of letters), nor over that of a minimal deterministic
// automaton (the node starting a run at every letter has one TRUE edge,
// which no other node's edge matches), so only the clean-up before it runs:
// on long chains the simulation took a third of the time, on large minimal
// operands more than half.
// Where the complement's simulation stopped at its budget with nothing to
// merge, so does the one over its always form: its pairs are those of the
// same nodes, at the same work, and those of one node more, and it stops
// among the same pairs. That work, the bulk of the time of long counted
// SEREs, is skipped.
Aut never_sere(Ctx &c, node_ptr s)
{
  bool distinct = false, built = false, gave_up = false;
  Aut n = completed_complement(c, never_form(c, s), false, &distinct, &built, &gave_up);
  if (built) return n;
  Aut a = mk(SugarAutomatonAlways(n.release()));
  SugarAutomatonFlush(a.get());
  if (distinct || gave_up) {
    SugarAutomatonPruneLocsWithin(a.get(), 0);
  } else {
    SugarAutomatonPruneLocs(a.get());
  }
  return a;
}

// A SERE read as a formula: some prefix matches it.
Aut sere_formula(Ctx &c, node_ptr s)
{
  Aut a = sere(c, for_prefixes(c, s));
  true_loops(a.get());
  return a;
}

int next_count(Ctx &c, node_ptr e)
{
  node_ptr when = psl_node_extended_next_get_when(e);
  if (when == nullptr) return 1;
  if (when->type != NUMBER) {
    StreamMgr_print_error(streams_of(c.env), "In PSL expression '%s'\n", text_of(c.env, e).c_str());
    ErrorMgr_error_psl_not_supported_feature_next_number(errmgr_of(c.env));
  }
  return psl_node_number_get_value(when);
}

Aut shift(Aut q, int count, bool weak)
{
  for (int i = 0; i < count; ++i) {
    Aut t = one_true_letter();
    concat_into(t, std::move(q), 0);
    // A weak next also holds where the word ends first.
    if (weak && !t->initial.empty() && !t->initial[0].empty()) t->accepting.push_back(t->initial[0][0]);
    q = std::move(t);
  }
  return q;
}

// Whether the finite-word automaton matches the empty word.
bool accepts_empty(Sugar_Automaton_ptr a)
{
  for (const SugarTerm &t : a->initial) {
    if (t.empty()) continue;
    bool all = true;
    for (SugarNode *n : t) all = all && std::find(a->accepting.begin(), a->accepting.end(), n) != a->accepting.end();
    if (all) return true;
  }
  return false;
}

// A weak SERE consequence would need the matches that never end; it is read
// as the strong one, and the user is told once per translation (an SMV
// comment, as the line may land in a printed model).
void note_strong(Ctx &c)
{
  if (c.strong_noted) return;
  c.strong_noted = true;
  StreamMgr_print_output((StreamMgr_ptr)TamrixEnv_get_value(c.env, ENV_STREAM_MANAGER),
                         "-- a SERE consequence of a suffix implication is read in its strong form (1)\n");
}

// Every match of p that ends on a letter starts the consequence on that
// letter (next: on the letter after it).
Aut implication(Ctx &c, Aut p, node_ptr cons, bool next)
{
  const bool sere_cons = psl_node_is_sere(cons);
  if (sere_cons) note_strong(c);
  // A matched consequence lets anything follow: its matched prefixes count.
  Aut q = sere_cons ? sere(c, for_prefixes(c, cons)) : gen(c, cons);
  if (next) {
    Aut t = one_true_letter();
    concat_into(t, std::move(q), 0);
    q = std::move(t);
  }
  // Matched consequence SEREs let anything follow; an infinite-word
  // consequence must keep its own acceptance.
  Aut a = mk(SugarAutomatonImplyNFA(c.env, p.get(), q.get(), sere_cons ? 1 : 0));
  adopt_texts(a.get());
  return a;
}

// Some match of p that ends on a letter is followed by a failing
// consequence, started on that letter (next: on the letter after it).
Aut violation(Ctx &c, Aut p, node_ptr cons, bool next)
{
  Aut q;
  if (psl_node_is_sere(cons)) {
    note_strong(c);
    Aut cs = sere(c, for_prefixes(c, cons));
    if (next) {
      Aut t = one_true_letter();
      concat_into(t, std::move(cs), 0);
      cs = std::move(t);
    }
    SugarAutomatonPruneLocs(cs.get());
    true_loops(cs.get());
    q = mk(SugarAutomatonNegateNFA(c.env, cs.get()));
    SugarAutomatonPruneLocs(q.get());
    adopt_texts(q.get());
    cs.reset();
  } else {
    q = neg(c, cons);
    if (next) q = shift(std::move(q), 1, false);
  }
  concat_into(p, std::move(q), 1);
  return p;
}

bool is_weak_next(int op) { return op == PSL_OP_NEXT || op == PSL_OP_X; }

// Constants and atoms in either polarity; refuses the operators neither
// translation takes. False when e is an operator to translate.
bool translate_leaf(Ctx &c, node_ptr e, bool negated, Aut &out)
{
  const int op = e->type;
  if (op == FALSE || op == TRUE) {
    out = mk(SugarAutomatonIdentifier(nullptr, (op == FALSE) != negated ? 1 : 0, 1));
    return true;
  }
  if (is_atom(e)) {
    out = mk(SugarAutomatonIdentifier(text_of(c.env, e).c_str(), negated ? 1 : 0, 1));
    SugarAutomatonFlush(out.get());
    return true;
  }
  refuse_unsupported(c, op, e);
  return false;
}

Aut gen(Ctx &c, node_ptr e)
{
  if (e == nullptr) return Aut();
  DepthGuard guard(c);
  const int op = e->type;
  Aut leaf;
  if (translate_leaf(c, e, false, leaf)) return leaf;
  node_ptr l = e->left;
  node_ptr r = e->right;
  Aut a;
  switch (op) {
    case IMPLIES: a = neg(c, l); or_into(a, gen(c, r)); break;
    case IFF: {
      a = gen(c, l);
      and_into(a, gen(c, r));
      Aut b = neg(c, l);
      and_into(b, neg(c, r));
      or_into(a, std::move(b));
      break;
    }
    case OR: a = gen(c, l); or_into(a, gen(c, r)); break;
    case AND: a = gen(c, l); and_into(a, gen(c, r)); break;
    case NOT:
    case PSL_OP_BITWISE_NOT: return neg(c, l);
    case U:
    case PSL_OP_UNTIL_S: a = until(gen(c, l), gen(c, r), 1); break;
    case PSL_OP_UNTIL:
    case PSL_OP_WEAK_UNTIL: a = until(gen(c, l), gen(c, r), 0); break;
    case V: {
      Aut both = gen(c, l);
      and_into(both, gen(c, r));
      a = until(gen(c, r), std::move(both), 0);
      break;
    }
    case PSL_OP_UNTIL_S_INC:
    case PSL_OP_UNTIL_INC: {
      Aut both = gen(c, r);
      and_into(both, gen(c, l));
      a = until(gen(c, l), std::move(both), op == PSL_OP_UNTIL_S_INC);
      break;
    }
    case PSL_OP_BEFORE_S:
    case PSL_OP_BEFORE: {
      Aut both = gen(c, l);
      and_into(both, neg(c, r));
      a = until(neg(c, r), std::move(both), op == PSL_OP_BEFORE_S);
      break;
    }
    case PSL_OP_BEFORE_S_INC:
    case PSL_OP_BEFORE_INC: a = until(neg(c, r), gen(c, l), op == PSL_OP_BEFORE_S_INC); break;
    case G:
    case PSL_OP_ALWAYS: a = mk(SugarAutomatonAlways(gen(c, l).release())); break;
    case F:
    case PSL_OP_EVENTUALLY_S: a = mk(SugarAutomatonEventually(gen(c, l).release())); break;
    case PSL_OP_NEVER:
      if (psl_node_is_sere(l)) return never_sere(c, l);
      return mk(SugarAutomatonAlways(neg(c, l).release()));
    case PSL_IMPL_OVERLAP:
    case PSL_IMPL_NEXT: {
      node_ptr prem = psl_node_suffix_implication_get_premise(e);
      node_ptr cons = psl_node_suffix_implication_get_consequence(e);
      Aut p = sere(c, prem);
      const bool from_start = op == PSL_IMPL_NEXT && accepts_empty(p.get());
      a = implication(c, std::move(p), cons, op == PSL_IMPL_NEXT);
      // The implication sees matches that end on a letter; an empty match
      // before |=> asks for the consequence from the first letter.
      if (from_start) and_into(a, implication(c, one_true_letter(), cons, false));
      break;
    }
    case PSL_IMPL_DIAMOND: {
      // Some match of the premise ends where the consequence holds.
      node_ptr prem = psl_node_suffix_implication_get_premise(e);
      node_ptr cons = psl_node_suffix_implication_get_consequence(e);
      a = sere(c, prem);
      concat_into(a, psl_node_is_sere(cons) ? sere_formula(c, cons) : gen(c, cons), 1);
      break;
    }
    case PSL_OP_NEXT_S:
    case PSL_OP_NEXT:
    case PSL_OP_X_S:
    case PSL_OP_X: return finish(shift(gen(c, psl_node_extended_next_get_expr(e)), next_count(c, e), is_weak_next(op)));
    case X: return finish(shift(gen(c, l), 1, false));
    default:
      if (psl_node_is_sere(e)) {
        a = sere_formula(c, e);
        break;
      }
      refuse(c, "Sugar_TamrixAutomatonGenerate: unknown PSL operator %d\n", op, e);
  }
  return finish(std::move(a));
}

Aut neg(Ctx &c, node_ptr e)
{
  if (e == nullptr) return Aut();
  DepthGuard guard(c);
  const int op = e->type;
  Aut leaf;
  if (translate_leaf(c, e, true, leaf)) return leaf;
  node_ptr l = e->left;
  node_ptr r = e->right;
  Aut a;
  switch (op) {
    case IMPLIES: a = gen(c, l); and_into(a, neg(c, r)); break;
    case IFF: {
      a = neg(c, l);
      or_into(a, neg(c, r));
      Aut b = gen(c, l);
      or_into(b, gen(c, r));
      and_into(a, std::move(b));
      break;
    }
    case OR: a = neg(c, l); and_into(a, neg(c, r)); break;
    case AND: a = neg(c, l); or_into(a, neg(c, r)); break;
    case NOT:
    case PSL_OP_BITWISE_NOT: return gen(c, l);
    case U:
    case PSL_OP_UNTIL_S:
    case PSL_OP_UNTIL:
    case PSL_OP_WEAK_UNTIL: {
      // !(p U q) = !q W (!p & !q); the weak form also owes an eventual !p.
      Aut both = neg(c, r);
      and_into(both, neg(c, l));
      a = until(neg(c, r), std::move(both), 0);
      if (op == PSL_OP_UNTIL || op == PSL_OP_WEAK_UNTIL)
        and_into(a, mk(SugarAutomatonEventually(neg(c, l).release())));
      break;
    }
    case V: a = until(neg(c, l), neg(c, r), 1); break;
    case PSL_OP_UNTIL_S_INC:
    case PSL_OP_UNTIL_INC:
      // !(p until!_ q) = (!p | !q) W !p = !q W !p; the weak form's negation
      // is the strong until.
      a = until(neg(c, r), neg(c, l), op == PSL_OP_UNTIL_INC);
      break;
    case PSL_OP_BEFORE_S:
    case PSL_OP_BEFORE:
      // a before b = !b U (a & !b); its negation (!a | b) W b is !a W b,
      // strong for the weak form.
      a = until(neg(c, l), gen(c, r), op == PSL_OP_BEFORE);
      break;
    case PSL_OP_BEFORE_S_INC:
    case PSL_OP_BEFORE_INC: {
      // a before_ b = !b U a; its negation is !a W (b & !a), strong for the
      // weak form.
      Aut both = gen(c, r);
      and_into(both, neg(c, l));
      a = until(neg(c, l), std::move(both), op == PSL_OP_BEFORE_INC);
      break;
    }
    case G:
    case PSL_OP_ALWAYS:
      if (psl_node_is_sere(l)) {
        a = one_true_letter();
        SugarAutomatonPlus(a.get());
        concat_into(a, completed_complement(c, l, true), 1);
        break;
      }
      a = mk(SugarAutomatonEventually(neg(c, l).release()));
      break;
    case F:
    case PSL_OP_EVENTUALLY_S:
      if (psl_node_is_sere(l)) return never_sere(c, l);
      a = mk(SugarAutomatonAlways(neg(c, l).release()));
      break;
    case PSL_OP_NEVER:
      if (psl_node_is_sere(l)) {
        a = any_word();
        concat_into(a, sere(c, for_prefixes(c, never_form(c, l))), 0);
        true_loops(a.get());
        break;
      }
      a = mk(SugarAutomatonEventually(gen(c, l).release()));
      break;
    case PSL_IMPL_OVERLAP:
    case PSL_IMPL_NEXT: {
      // Some match of the premise ends where the consequence fails.
      node_ptr prem = psl_node_suffix_implication_get_premise(e);
      node_ptr cons = psl_node_suffix_implication_get_consequence(e);
      Aut p = sere(c, prem);
      const bool from_start = op == PSL_IMPL_NEXT && accepts_empty(p.get());
      a = violation(c, std::move(p), cons, op == PSL_IMPL_NEXT);
      // An empty match before |=> also fails where the consequence fails
      // from the first letter.
      if (from_start) or_into(a, violation(c, one_true_letter(), cons, false));
      break;
    }
    case PSL_IMPL_DIAMOND: {
      // Every match of the premise ends where the consequence fails.
      node_ptr prem = psl_node_suffix_implication_get_premise(e);
      node_ptr cons = psl_node_suffix_implication_get_consequence(e);
      Aut p = sere(c, prem);
      Aut q = psl_node_is_sere(cons) ? completed_complement(c, cons, false) : neg(c, cons);
      a = mk(SugarAutomatonImplyNFA(c.env, p.get(), q.get(), 0));
      adopt_texts(a.get());
      break;
    }
    case PSL_OP_NEXT_S:
    case PSL_OP_NEXT:
    case PSL_OP_X_S:
    case PSL_OP_X: return finish(shift(neg(c, psl_node_extended_next_get_expr(e)), next_count(c, e), is_weak_next(op)));
    case X: return finish(shift(neg(c, l), 1, false));
    default:
      if (psl_node_is_sere(e)) {
        a = completed_complement(c, e, false);
        break;
      }
      refuse(c, "Sugar_TamrixAutomatonGenerate: unknown PSL operator %d\n", op, e);
  }
  return finish(std::move(a));
}

Aut gotos(const std::string &b, int n)
{
  Aut a = mk(SugarAutomatonGoto(b.c_str()));
  for (int i = 1; i < n; ++i) concat_into(a, mk(SugarAutomatonGoto(b.c_str())), 0);
  return a;
}

Aut not_b_star(const std::string &b)
{
  Aut a = mk(SugarAutomatonIdentifier(b.c_str(), 1, 0));
  SugarAutomatonStar(a.get());
  return a;
}

// The operand translated once and copied: translating it again for each
// copy redid its products and reductions, for nested counts at every level.
Aut copies_of(const Aut &one, int n)
{
  Aut a = mk(Sugar_AutomatonCopy(one.get()));
  for (int i = 1; i < n; ++i) concat_into(a, mk(Sugar_AutomatonCopy(one.get())), 0);
  return a;
}

Aut translated_operand(Ctx &c, node_ptr operand) { return operand != nullptr ? sere(c, operand) : one_true_letter(); }

const int kMaxCount = 100000;

int count_value(Ctx &c, node_ptr n, node_ptr e)
{
  const int v = psl_node_number_get_value(n);
  if (v < 0 || v > kMaxCount) {
    StreamMgr_print_error(streams_of(c.env), "SERE repetition count %d out of range 0..%d in '%s'\n", v,
                          kMaxCount, text_of(c.env, e).c_str());
    ErrorMgr_tamrix_exit(errmgr_of(c.env), 1);
  }
  return v;
}

// The chain of a count of one Boolean's runs or occurrences, built at once
// even where it is short, when it has fewer nodes than the n copies of the
// operand it replaces: a count of a count, short as its chain may be (the
// prefix form of nested counts keeps their least counts), unrolled into
// their product.
Aut shorter_chain(Ctx &c, node_ptr e, const Aut &one, long n)
{
  if (n < 2 || one == nullptr) return Aut();
  Aut d = counted_directly(c, e, 0);
  if (d != nullptr && d->nodes.size() >= (size_t)n * one->nodes.size()) d.reset();
  return d;
}

Aut repetition(Ctx &c, node_ptr e)
{
  const int rop = psl_node_sere_repeated_get_op(e);
  node_ptr operand = e->left != nullptr ? e->left->left : nullptr;
  node_ptr count = psl_node_sere_repeated_get_count(e);
  if (rop == PSL_REP_PLUS) {
    Aut r = operand != nullptr ? sere(c, operand) : one_true_letter();
    SugarAutomatonPlus(r.get());
    return r;
  }
  if (rop == PSL_REP_STAR) {
    if (count == nullptr) {
      Aut r = operand != nullptr ? sere(c, operand) : one_true_letter();
      SugarAutomatonStar(r.get());
      return r;
    }
    if (count->type == NUMBER) {
      const int n = count_value(c, count, e);
      if (n == 0) return mk(SugarAutomatonEpsilon(0));
      Aut one = translated_operand(c, operand);
      Aut d = shorter_chain(c, e, one, n);
      return d != nullptr ? std::move(d) : copies_of(one, n);
    }
    if (psl_node_is_range(count)) {
      node_ptr lo = psl_node_range_get_low(count);
      node_ptr hi = psl_node_range_get_high(count);
      const int low = lo != nullptr && lo->type == NUMBER ? count_value(c, lo, e) : 0;
      const int high = hi != nullptr && hi->type == NUMBER ? count_value(c, hi, e) : low + 1;
      // Translated when first needed, as before (a range of no copy reads none).
      Aut one;
      auto operand_once = [&]() -> const Aut & {
        if (one == nullptr) one = translated_operand(c, operand);
        return one;
      };
      if (high > 0) {
        Aut d = shorter_chain(c, e, operand_once(), high);
        if (d != nullptr) return d;
      }
      Aut a = low > 0 ? copies_of(operand_once(), low) : mk(SugarAutomatonEpsilon(0));
      if (hi != nullptr && hi->type == NUMBER) {
        // Each optional copy: one more repetition or none.
        for (int i = low; i < high; ++i) {
          Aut opt = copies_of(operand_once(), 1);
          or_into(opt, mk(SugarAutomatonEpsilon(0)));
          concat_into(a, std::move(opt), 0);
        }
        return a;
      }
      Aut tail = copies_of(operand_once(), 1);
      SugarAutomatonStar(tail.get());
      concat_into(a, std::move(tail), 0);
      return a;
    }
  }
  if (rop == PSL_REP_GOTO || rop == PSL_REP_EQUAL) {
    if (operand == nullptr || !psl_node_is_propositional(psl_node_sere_repeated_get_expr(e), false))
      refuse(c, "SugarTamrixAutomatonSere: unknown PSL SERE Repetition operator %d\n", rop, e);
    const std::string b = text_of(c.env, psl_node_sere_repeated_get_expr(e));
    const bool eq = rop == PSL_REP_EQUAL;
    // b[=n]: n occurrences of b, then any !b; b[=0] is !b[*]. b[->n]: n
    // occurrences ending on the last; b[->0] and b[->] read as b[->1].
    auto exactly = [&](int n) {
      if (eq && n == 0) return not_b_star(b);
      Aut a = gotos(b, n < 1 ? 1 : n);
      if (eq) concat_into(a, not_b_star(b), 0);
      return a;
    };
    if (count == nullptr) return gotos(b, 1);
    if (count->type == NUMBER) return exactly(count_value(c, count, e));
    if (psl_node_is_range(count)) {
      node_ptr lo = psl_node_range_get_low(count);
      node_ptr hi = psl_node_range_get_high(count);
      int low = lo != nullptr && lo->type == NUMBER ? count_value(c, lo, e) : 0;
      if (!eq && low < 1) low = 1;
      if (hi != nullptr && hi->type == NUMBER) {
        const int high = count_value(c, hi, e);
        Aut a = exactly(low);
        for (int i = low + 1; i <= high; ++i) or_into(a, exactly(i));
        return a;
      }
      // No upper limit: at least low occurrences. For [=] anything may
      // follow them; for [->] the word ends on a further occurrence or on
      // the last of them.
      if (eq) {
        Aut a = low > 0 ? gotos(b, low) : any_word();
        if (low > 0) concat_into(a, any_word(), 0);
        return a;
      }
      Aut a = gotos(b, low);
      Aut more = mk(SugarAutomatonGoto(b.c_str()));
      SugarAutomatonStar(more.get());
      concat_into(a, std::move(more), 0);
      return a;
    }
  }
  refuse(c, "SugarTamrixAutomatonSere: unknown PSL SERE Repetition operator %d\n", rop, e);
}

// Where only the words with a matched prefix count (a SERE read as a
// formula, or under never), a shorter SERE with the same such words serves:
// r[*lo:hi] has a matched prefix exactly when r[*lo] has, and of the last
// part of a concatenation only its own shortest matches count. Ranges of
// nested counts would otherwise unroll into products of their upper limits.
// A count the translator reads; anything else is left for it to judge.
bool count_number(node_ptr n, int &v)
{
  if (n == nullptr || n->type != NUMBER) return false;
  v = psl_node_number_get_value(n);
  return v >= 0 && v <= kMaxCount;
}

// The low count of a repetition whose count the translator takes (none: the
// operator's own), and whether it is a range (a star or plus of no count is).
bool low_count(node_ptr e, int &low, bool &ranged)
{
  const int rop = psl_node_sere_repeated_get_op(e);
  node_ptr count = psl_node_sere_repeated_get_count(e);
  low = 0;
  ranged = false;
  if (count == nullptr) {
    low = rop == PSL_REP_PLUS ? 1 : 0;
    ranged = rop == PSL_REP_STAR || rop == PSL_REP_PLUS;
    return true;
  }
  if (rop == PSL_REP_PLUS) return false;
  if (count->type == NUMBER) return count_number(count, low);
  if (!psl_node_is_range(count)) return false;
  node_ptr lo = psl_node_range_get_low(count), hi = psl_node_range_get_high(count);
  int high = 0;
  if (lo != nullptr && !count_number(lo, low)) return false;
  if (hi != nullptr && hi->type == NUMBER && (!count_number(hi, high) || high < low)) return false;
  ranged = true;
  return true;
}

// Whether the SERE matches the empty word, as the translator reads it; false
// when unsure.
bool nullable(Ctx &c, node_ptr e)
{
  if (e == nullptr || !psl_node_is_sere(e)) return false;
  DepthGuard guard(c);
  switch (e->type) {
    case PSL_SERE_BLOCK: return nullable(c, e->left);
    case PSL_SERE_SEQUENCE: return nullable(c, e->left) && nullable(c, e->right);
    case OR: return nullable(c, e->left) || nullable(c, e->right);
    case PSL_SERE_COMBINE: {
      node_ptr inner = e->left;
      if (inner == nullptr) return false;
      if (inner->type == OR) return nullable(c, inner->left) || nullable(c, inner->right);
      if (inner->type == PSL_OP_MATCH_AND || inner->type == AND)
        return nullable(c, inner->left) && nullable(c, inner->right);
      return false;
    }
    case PSL_SERE_REPEAT: {
      int low = 0;
      bool ranged = false;
      if (!low_count(e, low, ranged)) return false;
      const int rop = psl_node_sere_repeated_get_op(e);
      node_ptr operand = e->left != nullptr ? e->left->left : nullptr;
      if (rop == PSL_REP_STAR) return low == 0 || nullable(c, operand);
      if (rop == PSL_REP_PLUS) return nullable(c, operand);
      if (rop == PSL_REP_EQUAL)
        return low == 0 && psl_node_sere_repeated_get_count(e) != nullptr && operand != nullptr &&
               psl_node_is_propositional(operand, false);
      return false;
    }
    default: return false;
  }
}

// Whether every word of the SERE is a run of letters where b holds, of
// length at least *shortest (the least length it matches). Only Booleans
// that are b itself, concatenations, unions and star repetitions.
bool power_of(Ctx &c, node_ptr e, node_ptr &b, long &shortest)
{
  if (e == nullptr) return false;
  DepthGuard guard(c);
  if (!psl_node_is_sere(e)) {
    if (!psl_node_is_propositional(e, false)) return false;
    if (b == nullptr) b = e;
    shortest = 1;
    return b == e;
  }
  long l = 0, r = 0;
  switch (e->type) {
    case PSL_SERE_BLOCK: return power_of(c, e->left, b, shortest);
    case PSL_SERE_SEQUENCE:
      if (!power_of(c, e->left, b, l) || !power_of(c, e->right, b, r)) return false;
      shortest = l + r;
      return true;
    case OR:
      if (!power_of(c, e->left, b, l) || !power_of(c, e->right, b, r)) return false;
      shortest = std::min(l, r);
      return true;
    case PSL_SERE_REPEAT: {
      int low = 0;
      bool ranged = false;
      const int rop = psl_node_sere_repeated_get_op(e);
      node_ptr operand = e->left != nullptr ? e->left->left : nullptr;
      if ((rop != PSL_REP_STAR && rop != PSL_REP_PLUS) || operand == nullptr || !low_count(e, low, ranged))
        return false;
      if (!power_of(c, operand, b, l)) return false;
      // Past the largest count no shorter form is written.
      shortest = std::min(l * low, (long)kMaxCount + 1);
      return true;
    }
    default: return false;
  }
}

bool least_occurrences(Ctx &c, node_ptr e, node_ptr &b, long &least);

node_ptr unblocked(node_ptr e)
{
  while (e != nullptr && e->type == PSL_SERE_BLOCK) e = e->left;
  return e;
}

// Whether e (in braces or not) is s[*l], s[*l:h], s[*l:] or s[+] (l = 1)
// with l at least one; s is the operand (none for TRUE).
bool counted_operand(node_ptr e, node_ptr &s, int &l)
{
  e = unblocked(e);
  if (e == nullptr || e->type != PSL_SERE_REPEAT) return false;
  const int rop = psl_node_sere_repeated_get_op(e);
  bool ranged = false;
  if ((rop != PSL_REP_STAR && rop != PSL_REP_PLUS) || !low_count(e, l, ranged) || l < 1) return false;
  s = e->left != nullptr ? e->left->left : nullptr;
  return true;
}

// The disjuncts of a union in prefix form, through braces and both ways of
// writing a union.
void disjuncts_of(node_ptr e, std::vector<node_ptr> &out)
{
  node_ptr x = unblocked(e);
  if (x != nullptr && x->type == OR) {
    disjuncts_of(x->left, out);
    disjuncts_of(x->right, out);
  } else if (x != nullptr && x->type == PSL_SERE_COMBINE && x->left != nullptr && x->left->type == OR) {
    disjuncts_of(x->left->left, out);
    disjuncts_of(x->left->right, out);
  } else {
    out.push_back(e);
  }
}

// Whether every word with a prefix in y has one in x, for x and y in prefix
// form: the same SERE, b[->n] and b[->m] or s[*n] and s[*m] with n <= m.
bool prefixes_cover(node_ptr x, node_ptr y)
{
  x = unblocked(x);
  y = unblocked(y);
  if (x == y) return true;
  if (x == nullptr || y == nullptr || x->type != PSL_SERE_REPEAT || y->type != PSL_SERE_REPEAT) return false;
  const int op = psl_node_sere_repeated_get_op(x);
  if (op != psl_node_sere_repeated_get_op(y) || (op != PSL_REP_GOTO && op != PSL_REP_STAR)) return false;
  node_ptr sx = x->left != nullptr ? x->left->left : nullptr, sy = y->left != nullptr ? y->left->left : nullptr;
  int n = 0, m = 0;
  if (unblocked(sx) != unblocked(sy) || !count_number(psl_node_sere_repeated_get_count(x), n) ||
      !count_number(psl_node_sere_repeated_get_count(y), m))
    return false;
  if (op == PSL_REP_GOTO) return (sx != nullptr && psl_node_is_propositional(sx, false)) && std::max(n, 1) <= m;
  return n <= m;
}

// Whether every word with a prefix in t, a SERE in prefix form, keeps one
// with a letter of the Boolean b in front: counts of occurrences, runs of b
// (or of TRUE), the empty word and unions of these.
bool prepend_closed(node_ptr t, node_ptr b)
{
  t = unblocked(t);
  if (t == nullptr) return false;
  if (t == b || t->type == TRUE) return true;
  if (t->type == OR) return prepend_closed(t->left, b) && prepend_closed(t->right, b);
  if (t->type == PSL_SERE_COMBINE)
    return t->left != nullptr && t->left->type == OR && prepend_closed(t->left->left, b) &&
           prepend_closed(t->left->right, b);
  if (t->type != PSL_SERE_REPEAT) return false;
  const int op = psl_node_sere_repeated_get_op(t);
  node_ptr operand = t->left != nullptr ? t->left->left : nullptr;
  int n = 0;
  if (!count_number(psl_node_sere_repeated_get_count(t), n)) return false;
  if (op == PSL_REP_GOTO) return operand != nullptr && psl_node_is_propositional(operand, false);
  if (op != PSL_REP_STAR) return false;
  if (n == 0 || operand == nullptr) return true;
  operand = unblocked(operand);
  return operand == b || operand->type == TRUE;
}

// The union of l and r in prefix form without the disjuncts whose prefixes
// another one's cover (the higher of two counts of one operand: nested
// counts leave such pairs, and each would be unrolled); none when no
// disjunct goes.
node_ptr fewer_disjuncts(NodeMgr_ptr nm, node_ptr l, node_ptr r)
{
  std::vector<node_ptr> parts;
  disjuncts_of(l, parts);
  disjuncts_of(r, parts);
  // Only the same SERE again or a count of the same operand can cover a
  // disjunct, and among counts of one operand the least covers the others:
  // one pass keeps the first of each SERE and the least of each operand's
  // counts (the earlier of two that cover each other), where comparing all
  // pairs at every union of a chain cost its length cubed.
  std::vector<bool> gone(parts.size(), false);
  std::set<node_ptr> seen;
  std::map<std::pair<int, node_ptr>, size_t> least;
  for (size_t i = 0; i < parts.size(); ++i) {
    node_ptr x = unblocked(parts[i]);
    if (!seen.insert(x).second) {
      gone[i] = true;
      continue;
    }
    if (x == nullptr || x->type != PSL_SERE_REPEAT) continue;
    const int op = psl_node_sere_repeated_get_op(x);
    if (op != PSL_REP_GOTO && op != PSL_REP_STAR) continue;
    const std::pair<int, node_ptr> key(op, unblocked(x->left != nullptr ? x->left->left : nullptr));
    auto at = least.find(key);
    if (at == least.end()) {
      least.emplace(key, i);
    } else if (prefixes_cover(parts[at->second], parts[i])) {
      gone[i] = true;
    } else if (prefixes_cover(parts[i], parts[at->second])) {
      gone[at->second] = true;
      at->second = i;
    }
  }
  std::vector<node_ptr> kept;
  for (size_t i = 0; i < parts.size(); ++i)
    if (!gone[i]) kept.push_back(parts[i]);
  if (kept.size() == parts.size()) return nullptr;
  // Braced as the parser writes a union.
  auto braced = [&](node_ptr x) { return x->type == PSL_SERE_BLOCK ? x : psl_new_node(nm, PSL_SERE_BLOCK, x, nullptr); };
  node_ptr u = kept[0];
  for (size_t i = 1; i < kept.size(); ++i)
    u = psl_new_node(nm, PSL_SERE_COMBINE, psl_new_node(nm, OR, braced(u), braced(kept[i])), nullptr);
  return u;
}

node_ptr for_prefixes(Ctx &c, node_ptr e)
{
  if (e == nullptr || !psl_node_is_sere(e)) return e;
  DepthGuard guard(c);
  NodeMgr_ptr nm = (NodeMgr_ptr)TamrixEnv_get_value(c.env, ENV_NODE_MGR);
  auto node = [&](int op, node_ptr l, node_ptr r) { return psl_new_node(nm, op, l, r); };
  auto repeat = [&](int rop, node_ptr operand, int n) {
    return node(PSL_SERE_REPEAT, node(rop, operand, nullptr), psl_node_make_number(nm, n));
  };
  // The empty match is a prefix of every word.
  if (nullable(c, e)) return repeat(PSL_REP_STAR, nullptr, 0);
  // A run of b of some lengths: its shortest length.
  node_ptr b = nullptr;
  long shortest = 0;
  if (e->type != PSL_SERE_BLOCK && power_of(c, e, b, shortest) && shortest >= 1 && shortest <= kMaxCount) {
    node_ptr t = repeat(PSL_REP_STAR, node(PSL_SERE_BLOCK, b, nullptr), (int)shortest);
    return t == e ? e : t;
  }
  // Counts of one Boolean's occurrences: a matched prefix is there exactly
  // once the word holds the least count of a match (its prefix up to that
  // occurrence matches, as membership depends only on the count and on
  // ending with the Boolean), so b[->least] serves. The counts themselves
  // may be too many to list (ranges of nested counts).
  long least = 0;
  b = nullptr;
  if (e->type != PSL_SERE_BLOCK && least_occurrences(c, e, b, least) && b != nullptr && least >= 1 &&
      least <= kMaxCount) {
    node_ptr t = node(PSL_SERE_REPEAT, node(PSL_REP_GOTO, b, nullptr), psl_node_make_number(nm, (int)least));
    return t == e ? e : t;
  }
  switch (e->type) {
    case PSL_SERE_BLOCK: {
      node_ptr t = for_prefixes(c, e->left);
      return t == e->left ? e : node(PSL_SERE_BLOCK, t, nullptr);
    }
    case PSL_SERE_SEQUENCE: {
      node_ptr t = for_prefixes(c, e->right);
      // The left part is a match of its own then, so its prefixes serve.
      if (t == repeat(PSL_REP_STAR, nullptr, 0)) return for_prefixes(c, e->left);
      // s[*l:h] ; s[*m] is s[*l+m:h+m], whose prefixes are those of s[*l+m].
      node_ptr s = nullptr;
      int l = 0, m = 0;
      auto more_of_s = [&](node_ptr x) {
        node_ptr r = nullptr;
        m = 1;
        return unblocked(x) == unblocked(s) || (counted_operand(x, r, m) && r != nullptr && unblocked(r) == unblocked(s));
      };
      if (counted_operand(e->left, s, l) && s != nullptr && (more_of_s(e->right) || more_of_s(t)) &&
          (long)l + m <= kMaxCount)
        return for_prefixes(c, repeat(PSL_REP_STAR, s, l + m));
      // A run of b of some lengths followed by a part whose matched prefixes
      // stay matched under more b in front: the run's shortest length serves
      // (a later start of the part has a matched prefix from the earlier
      // one too), where each length would start a copy of the part.
      node_ptr pb = nullptr;
      long shortest = 0;
      if (power_of(c, e->left, pb, shortest) && shortest >= 1 && shortest <= kMaxCount && prepend_closed(t, pb)) {
        node_ptr r = node(PSL_SERE_SEQUENCE, repeat(PSL_REP_STAR, node(PSL_SERE_BLOCK, pb, nullptr), (int)shortest), t);
        return r == e ? e : r;
      }
      return t == e->right ? e : node(PSL_SERE_SEQUENCE, e->left, t);
    }
    case PSL_SERE_FUSE: {
      // A match of x : y goes on as one of y from x's last letter, so only
      // y's prefixes count; an empty word of y fuses with nothing, so a
      // nullable y (whose prefix form is the empty word) stays.
      long lo = 0, hi = 0;
      if (!length_bounds(c, e->right, lo, hi) || lo < 1) return e;
      node_ptr t = for_prefixes(c, e->right);
      return t == e->right ? e : node(PSL_SERE_FUSE, e->left, t);
    }
    case OR: {
      node_ptr l = for_prefixes(c, e->left), r = for_prefixes(c, e->right);
      node_ptr u = fewer_disjuncts(nm, l, r);
      if (u != nullptr) return u;
      return l == e->left && r == e->right ? e : node(OR, l, r);
    }
    case PSL_SERE_COMBINE: {
      node_ptr inner = e->left;
      if (inner == nullptr || inner->type != OR) return e;
      node_ptr l = for_prefixes(c, inner->left), r = for_prefixes(c, inner->right);
      node_ptr u = fewer_disjuncts(nm, l, r);
      if (u != nullptr) return u;
      return l == inner->left && r == inner->right ? e : node(PSL_SERE_COMBINE, node(OR, l, r), nullptr);
    }
    case PSL_SERE_REPEAT: break;
    default: return e;
  }
  const int rop = psl_node_sere_repeated_get_op(e);
  node_ptr operand = e->left != nullptr ? e->left->left : nullptr;
  node_ptr count = psl_node_sere_repeated_get_count(e);
  int low = 0;
  bool ranged = false;
  if (!low_count(e, low, ranged)) return e;
  if (rop == PSL_REP_STAR || rop == PSL_REP_PLUS) {
    if (low == 0) return repeat(PSL_REP_STAR, operand, 0);
    // (s[*l:h])[*n] is s[*nl:nh] (n counts of l..h sum to each count
    // between), whose prefixes are those of s[*nl], that is of
    // (s[*l])[*n-1] ; s[*l]: nested counts would otherwise unroll into
    // copies of copies that only the complement's prefix closure folds.
    // Unless s is a count again (its runs are then built at once), s[*l]
    // stays one operand, translated and reduced once for its copies.
    node_ptr s = nullptr, t = nullptr;
    int l = 0, k = 0;
    if (counted_operand(operand, s, l) && (long)low * l <= kMaxCount) {
      if (l == 1 || low == 1 || counted_operand(s, t, k)) return for_prefixes(c, repeat(PSL_REP_STAR, s, low * l));
      node_ptr part = repeat(PSL_REP_STAR, s, l);
      return node(PSL_SERE_SEQUENCE, repeat(PSL_REP_STAR, node(PSL_SERE_BLOCK, part, nullptr), low - 1),
                  for_prefixes(c, part));
    }
    node_ptr one = operand != nullptr ? operand : psl_node_make_true(nm);
    node_ptr last = for_prefixes(c, one);
    if (!ranged && last == one) return e;
    if (low == 1) return last;
    return node(PSL_SERE_SEQUENCE, repeat(PSL_REP_STAR, operand, low - 1), last);
  }
  if (rop != PSL_REP_GOTO && rop != PSL_REP_EQUAL) return e;
  if (operand == nullptr || count == nullptr || !psl_node_is_propositional(operand, false)) return e;
  // b[=n] is b[->n] followed by !b[*]; b[->n] below one reads as b[->1].
  if (rop == PSL_REP_EQUAL) {
    if (low == 0) return repeat(PSL_REP_STAR, nullptr, 0);
    return repeat(PSL_REP_GOTO, operand, low);
  }
  if (!ranged) return e;
  return repeat(PSL_REP_GOTO, operand, low < 1 ? 1 : low);
}

// Where a match may start at any letter (never: no word has a part that
// matches), a shorter SERE with the same words that end on a match serves:
// with X* the words of any letters, X*.s is X*.r. Only the left end of r
// shrinks, as only its right end does for for_prefixes, so under never the
// one form after the other keeps the words with a matching part. A part
// that matches the empty word goes, with the parts before it; r[*l:h] is
// r[*l] (each longer match ends on one of r[*l]) and a run of b its
// shortest. A count of prefix nodes otherwise ({X ; a} over a nullable X)
// left a chain of copies where the property only asks for no a.
node_ptr for_any_start(Ctx &c, node_ptr e)
{
  if (e == nullptr || !psl_node_is_sere(e)) return e;
  DepthGuard guard(c);
  NodeMgr_ptr nm = (NodeMgr_ptr)TamrixEnv_get_value(c.env, ENV_NODE_MGR);
  auto node = [&](int op, node_ptr l, node_ptr r) { return psl_new_node(nm, op, l, r); };
  auto repeat = [&](int rop, node_ptr operand, int n) {
    return node(PSL_SERE_REPEAT, node(rop, operand, nullptr), psl_node_make_number(nm, n));
  };
  node_ptr empty = repeat(PSL_REP_STAR, nullptr, 0);
  // X*.r is X* when r matches the empty word.
  if (nullable(c, e)) return empty;
  // Every word b^k (k at least the shortest, s) is X*.b^s.
  node_ptr b = nullptr;
  long shortest = 0;
  if (e->type != PSL_SERE_BLOCK && power_of(c, e, b, shortest) && shortest >= 1 && shortest <= kMaxCount) {
    node_ptr t = repeat(PSL_REP_STAR, node(PSL_SERE_BLOCK, b, nullptr), (int)shortest);
    return t == e ? e : t;
  }
  switch (e->type) {
    case PSL_SERE_BLOCK: {
      node_ptr t = for_any_start(c, e->left);
      return t == e->left ? e : node(PSL_SERE_BLOCK, t, nullptr);
    }
    case PSL_SERE_SEQUENCE: {
      // X*.l.r = (X*.l').r; with l' empty, X*.r.
      node_ptr l = for_any_start(c, e->left);
      if (l == empty) return for_any_start(c, e->right);
      return l == e->left ? e : node(PSL_SERE_SEQUENCE, l, e->right);
    }
    case PSL_SERE_FUSE: {
      // A word of X*.(l : r) is a word of X*.l and one of r sharing a
      // letter; with no empty word in l, none in l' either, and the letter
      // shared is the last of l' as of l.
      long lo = 0, hi = 0;
      if (!length_bounds(c, e->left, lo, hi) || lo < 1) return e;
      node_ptr l = for_any_start(c, e->left);
      return l == e->left ? e : node(PSL_SERE_FUSE, l, e->right);
    }
    case OR: {
      node_ptr l = for_any_start(c, e->left), r = for_any_start(c, e->right);
      return l == e->left && r == e->right ? e : node(OR, l, r);
    }
    case PSL_SERE_COMBINE: {
      node_ptr inner = e->left;
      if (inner == nullptr || inner->type != OR) return e;
      node_ptr l = for_any_start(c, inner->left), r = for_any_start(c, inner->right);
      return l == inner->left && r == inner->right ? e : node(PSL_SERE_COMBINE, node(OR, l, r), nullptr);
    }
    case PSL_SERE_REPEAT: break;
    default: return e;
  }
  const int rop = psl_node_sere_repeated_get_op(e);
  if (rop != PSL_REP_STAR && rop != PSL_REP_PLUS) return e;
  int low = 0;
  bool ranged = false;
  if (!low_count(e, low, ranged) || low < 1) return e;
  // X*.r^k for k from l on is X*.r^l = X*.r'.r^(l-1).
  node_ptr operand = e->left != nullptr ? e->left->left : nullptr;
  node_ptr one = operand != nullptr ? operand : psl_node_make_true(nm);
  node_ptr first = for_any_start(c, one);
  if (first == one) return ranged ? repeat(PSL_REP_STAR, operand, low) : e;
  if (low == 1) return first;
  return node(PSL_SERE_SEQUENCE, first, repeat(PSL_REP_STAR, operand, low - 1));
}

// Bounds on the lengths of the words a SERE matches, as the translator reads
// it (any bounds for one that matches nothing); false when unknown, an upper
// bound of kLongest when there is none.
const long kLongest = 1L << 40;

long add_lengths(long x, long y) { return std::min(x + y, kLongest); }
long times_length(long x, long k) { return x == 0 || k == 0 ? 0 : x >= kLongest / k ? kLongest : x * k; }

bool length_bounds(Ctx &c, node_ptr e, long &lo, long &hi)
{
  if (e == nullptr) return false;
  DepthGuard guard(c);
  if (e->type == TRUE || e->type == FALSE || (!psl_node_is_sere(e) && psl_node_is_propositional(e, false))) {
    lo = hi = 1;
    return true;
  }
  long l1 = 0, h1 = 0, l2 = 0, h2 = 0;
  auto both = [&](node_ptr x, node_ptr y) { return length_bounds(c, x, l1, h1) && length_bounds(c, y, l2, h2); };
  switch (e->type) {
    case PSL_SERE_BLOCK: return length_bounds(c, e->left, lo, hi);
    case PSL_SERE_SEQUENCE:
      if (!both(e->left, e->right)) return false;
      lo = add_lengths(l1, l2);
      hi = add_lengths(h1, h2);
      return true;
    case PSL_SERE_FUSE:
      // Two words of a letter at least share one.
      if (!both(e->left, e->right) || h1 < 1 || h2 < 1) return false;
      lo = add_lengths(std::max(l1, 1L), std::max(l2, 1L)) - 1;
      hi = add_lengths(h1, h2) - 1;
      return true;
    case OR:
      if (!both(e->left, e->right)) return false;
      lo = std::min(l1, l2);
      hi = std::max(h1, h2);
      return true;
    case PSL_SERE_COMBINE: {
      node_ptr inner = e->left;
      if (inner == nullptr || !both(inner->left, inner->right)) return false;
      if (inner->type == OR || inner->type == AND) {
        lo = inner->type == OR ? std::min(l1, l2) : std::max(l1, l2);
        hi = std::max(h1, h2);
        return true;
      }
      if (inner->type != PSL_OP_MATCH_AND || std::max(l1, l2) > std::min(h1, h2)) return false;
      lo = std::max(l1, l2);
      hi = std::min(h1, h2);
      return true;
    }
    case PSL_SERE_REPEAT: break;
    default: return false;
  }
  int low = 0;
  bool ranged = false;
  if (!low_count(e, low, ranged)) return false;
  const int rop = psl_node_sere_repeated_get_op(e);
  node_ptr operand = e->left != nullptr ? e->left->left : nullptr;
  node_ptr count = psl_node_sere_repeated_get_count(e);
  if (rop == PSL_REP_GOTO || rop == PSL_REP_EQUAL) {
    if (operand == nullptr || !psl_node_is_propositional(operand, false)) return false;
    lo = rop == PSL_REP_GOTO ? std::max(low, 1) : low;
    hi = kLongest;
    return true;
  }
  if (operand == nullptr) {
    l1 = h1 = 1;
  } else if (!length_bounds(c, operand, l1, h1)) {
    return false;
  }
  // The most copies: the count, the range's high count or none.
  long most = low;
  if (ranged) {
    node_ptr hn = count != nullptr ? psl_node_range_get_high(count) : nullptr;
    int high = 0;
    most = hn != nullptr && count_number(hn, high) ? high : kLongest;
  }
  lo = times_length(l1, low);
  hi = most == 0 || h1 == 0 ? 0 : most >= kLongest ? kLongest : times_length(h1, most);
  return true;
}

// The intersection of the conjunction's operands as sets of their nodes.
// Its size is known only as it is built: the operands run in step, so the
// pairs reached are often few, and a bound from the operands' sizes refused
// small intersections. Refused once past the bound on unrolled automata.
Aut product(Ctx &c, const Aut &conjunction, node_ptr e)
{
  Aut a = mk(Sugar_AutomatonSubsetConstruction(conjunction.get(), (size_t)PSL_MAX_EXPANSION_STATES));
  if (a == nullptr) {
    StreamMgr_print_error(streams_of(c.env), "SugarTamrixAutomatonSere: the automaton of this property would have "
                                             "more than " PSL_MAX_EXPANSION_STATES_TEXT
                                             " states (the product of an intersection); not translated\n");
    StreamMgr_print_error(streams_of(c.env), "--- PSL expression = %s\n", text_of(c.env, e).c_str());
    ErrorMgr_tamrix_exit(errmgr_of(c.env), 1);
  }
  return a;
}

const size_t kCountPairs = size_t{1} << 21;

Counts single(long lo, long hi) { return Counts{{{lo, hi}}}; }

void normalize(Counts &s)
{
  std::sort(s.iv.begin(), s.iv.end());
  size_t k = 0;
  for (const auto &x : s.iv) {
    if (k > 0 && x.first <= s.iv[k - 1].second + 1) {
      s.iv[k - 1].second = std::max(s.iv[k - 1].second, x.second);
      continue;
    }
    s.iv[k++] = x;
  }
  s.iv.resize(k);
}

Counts unite(const Counts &x, const Counts &y)
{
  Counts r = x;
  r.iv.insert(r.iv.end(), y.iv.begin(), y.iv.end());
  normalize(r);
  return r;
}

bool add_counts(const Counts &x, const Counts &y, Counts &r, size_t &budget)
{
  r.iv.clear();
  const size_t pairs = x.iv.size() * y.iv.size();
  if (pairs > budget) return false;
  budget -= pairs;
  for (const auto &[l1, h1] : x.iv)
    for (const auto &[l2, h2] : y.iv) r.iv.emplace_back(add_lengths(l1, l2), add_lengths(h1, h2));
  normalize(r);
  return true;
}

Counts with_zero(const Counts &x) { return unite(x, single(0, 0)); }

Counts without_zero(const Counts &x)
{
  Counts r;
  for (auto [l, h] : x.iv)
    if (h >= 1) r.iv.emplace_back(std::max(l, 1L), h);
  return r;
}

// x summed n times ({0} for none), by squaring.
bool power_counts(const Counts &x, long n, Counts &r, size_t &budget)
{
  r = single(0, 0);
  Counts base = x, t;
  for (; n > 0; n >>= 1) {
    if ((n & 1) != 0) {
      if (!add_counts(r, base, t, budget)) return false;
      r = t;
    }
    if (n > 1) {
      if (!add_counts(base, base, t, budget)) return false;
      base = t;
    }
  }
  return true;
}

// All sums of any number of members of x. With m its least positive member,
// the sums of at most k members are exact below (k + 1) m, and once they hold
// a run of m lengths from some l on, adding m reaches every length past l.
// Members of no common divisor reach such a run; others exhaust the budget.
bool star_counts(const Counts &x, Counts &r, size_t &budget)
{
  const Counts pos = without_zero(x);
  r = single(0, 0);
  if (pos.empty()) return true;
  // Members of a common divisor above 1 never reach a run: refused at once
  // rather than after the whole budget.
  long divisor = 0;
  for (const auto &[l, h] : pos.iv) divisor = h > l ? 1 : std::gcd(divisor, l);
  if (divisor > 1) return false;
  const long m = pos.iv.front().first;
  Counts step = with_zero(pos), t;
  for (long k = 1;; ++k) {
    if (!add_counts(r, step, t, budget)) return false;
    r = t;
    const long exact = times_length(k + 1, m);
    for (size_t i = 0; i < r.iv.size(); ++i) {
      const auto [l, h] = r.iv[i];
      if (l > exact) break;
      if (h >= kLongest || h - l + 1 >= m) {
        r.iv.resize(i + 1);
        r.iv[i].second = kLongest;
        return true;
      }
    }
  }
}

bool intersect_counts(const Counts &x, const Counts &y, Counts &r, size_t &budget)
{
  r.iv.clear();
  const size_t pairs = x.iv.size() + y.iv.size();
  if (pairs > budget) return false;
  budget -= pairs;
  size_t i = 0, j = 0;
  while (i < x.iv.size() && j < y.iv.size()) {
    const long l = std::max(x.iv[i].first, y.iv[j].first), h = std::min(x.iv[i].second, y.iv[j].second);
    if (l <= h) r.iv.emplace_back(l, h);
    (x.iv[i].second < y.iv[j].second ? i : j)++;
  }
  return true;
}

// The count and range of a repetition as the translator reads them: low,
// high (kLongest for none); false for what it refuses or leaves to others.
bool count_range(node_ptr e, long &low, long &high)
{
  node_ptr count = psl_node_sere_repeated_get_count(e);
  int lo = 0, hi = 0;
  bool ranged = false;
  if (!low_count(e, lo, ranged)) return false;
  low = lo;
  high = lo;
  if (!ranged) return true;
  high = kLongest;
  node_ptr hn = count != nullptr ? psl_node_range_get_high(count) : nullptr;
  if (hn != nullptr && hn->type == NUMBER) {
    if (!count_number(hn, hi) || hi < lo) return false;
    high = hi;
  }
  return true;
}

// A repetition's operator, count range and operand (none for [*] alone);
// false where count_range cannot read the count.
struct Repetition {
  int op;
  long low, high;
  node_ptr operand;
};

bool repetition_of(node_ptr e, Repetition &r)
{
  r.op = psl_node_sere_repeated_get_op(e);
  r.low = r.high = 0;
  r.operand = e->left != nullptr ? e->left->left : nullptr;
  return count_range(e, r.low, r.high);
}

// The letter of a run: a disjunction of conjunctions of Booleans, each
// conjunction a set of nodes sorted by identity and the disjunction sorted;
// empty while no Boolean has been read.
typedef std::vector<node_ptr> Cube;
typedef std::vector<Cube> Letter;

// More conjunctions than this are left to the unrolling.
const size_t kLetterCubes = 8;

// Every part of a run reads the same letter; a part that read none (only
// empty words) fits any.
bool same_letter(Letter &b, const Letter &x)
{
  if (x.empty()) return true;
  if (b.empty()) b = x;
  return b == x;
}

void sort_letter(Letter &x)
{
  std::sort(x.begin(), x.end());
  x.erase(std::unique(x.begin(), x.end()), x.end());
}

bool letter_or(const Letter &x, const Letter &y, Letter &r)
{
  r = x;
  r.insert(r.end(), y.begin(), y.end());
  sort_letter(r);
  return r.size() <= kLetterCubes;
}

bool letter_and(const Letter &x, const Letter &y, Letter &r)
{
  if (x.empty() || y.empty()) {
    r = x.empty() ? y : x;
    return true;
  }
  r.clear();
  if (x.size() * y.size() > kLetterCubes) return false;
  for (const Cube &p : x)
    for (const Cube &q : y) {
      Cube both = p;
      both.insert(both.end(), q.begin(), q.end());
      std::sort(both.begin(), both.end());
      both.erase(std::unique(both.begin(), both.end()), both.end());
      r.push_back(std::move(both));
    }
  sort_letter(r);
  return true;
}

// The lengths of a SERE every word of which is a run of one letter b. A
// length-matching conjunction of runs reads the conjunction of their letters
// over the lengths both have, a union of two one-letter SEREs reads one
// letter, the disjunction of theirs, and their fusion the conjunction: each
// way the product is a chain.
bool run_lengths(Ctx &c, node_ptr e, Letter &b, Counts &s, size_t &budget)
{
  if (e == nullptr) return false;
  DepthGuard guard(c);
  if (e->type == TRUE || e->type == FALSE) return false;
  if (!psl_node_is_sere(e)) {
    if (!psl_node_is_propositional(e, false)) return false;
    s = single(1, 1);
    return same_letter(b, Letter{Cube{e}});
  }
  Counts x, y;
  Letter bl, br, both;
  auto union_of = [&](node_ptr l, node_ptr r) {
    if (!run_lengths(c, l, bl, x, budget) || !run_lengths(c, r, br, y, budget)) return false;
    if (bl.empty() || br.empty() || bl == br) {
      s = unite(x, y);
      return same_letter(b, bl) && same_letter(b, br);
    }
    const Counts one = single(1, 1);
    if (x.iv != one.iv || y.iv != one.iv || !letter_or(bl, br, both)) return false;
    s = one;
    return same_letter(b, both);
  };
  switch (e->type) {
    case PSL_SERE_BLOCK: return run_lengths(c, e->left, b, s, budget);
    case PSL_SERE_SEQUENCE:
      return run_lengths(c, e->left, b, x, budget) && run_lengths(c, e->right, b, y, budget) &&
             add_counts(x, y, s, budget);
    case PSL_SERE_FUSE: {
      if (!run_lengths(c, e->left, bl, x, budget) || !run_lengths(c, e->right, br, y, budget)) return false;
      // Two one-letter SEREs fuse into one letter, the conjunction of theirs.
      if (!bl.empty() && !br.empty() && bl != br) {
        const Counts one = single(1, 1);
        if (x.iv != one.iv || y.iv != one.iv || !letter_and(bl, br, both)) return false;
        s = one;
        return same_letter(b, both);
      }
      if (!same_letter(b, bl) || !same_letter(b, br)) return false;
      // The shared letter counts once.
      Counts t;
      if (!add_counts(without_zero(x), without_zero(y), t, budget)) return false;
      s.iv.clear();
      for (auto [l, h] : t.iv) s.iv.emplace_back(l - 1, h >= kLongest ? kLongest : h - 1);
      return true;
    }
    case OR: return union_of(e->left, e->right);
    case PSL_SERE_COMBINE: {
      node_ptr inner = e->left;
      if (inner == nullptr || (inner->type != OR && inner->type != PSL_OP_MATCH_AND)) return false;
      if (inner->type == OR) return union_of(inner->left, inner->right);
      if (!run_lengths(c, inner->left, bl, x, budget) || !run_lengths(c, inner->right, br, y, budget)) return false;
      return letter_and(bl, br, both) && same_letter(b, both) && intersect_counts(x, y, s, budget);
    }
    case PSL_SERE_REPEAT: break;
    default: return false;
  }
  Repetition rep;
  if (!repetition_of(e, rep) || (rep.op != PSL_REP_STAR && rep.op != PSL_REP_PLUS)) return false;
  const long low = rep.low, high = rep.high;
  node_ptr operand = rep.operand;
  if (high == 0) {
    s = single(0, 0);
    return true;
  }
  if (operand == nullptr || !run_lengths(c, operand, b, x, budget)) return false;
  Counts first, rest;
  if (!power_counts(x, low, first, budget)) return false;
  if (high >= kLongest) {
    if (!star_counts(x, rest, budget)) return false;
  } else if (!power_counts(with_zero(x), high - low, rest, budget)) {
    return false;
  }
  return add_counts(first, rest, s, budget);
}

// Words over b as counts of b: those whose count is in full, those that end
// on b with a count in last, and the empty word when empty. Concatenation
// keeps this form: a word of the join splits after its n-th b wherever the
// left part has n of them.
struct Occurrences {
  Counts full, last;
  bool empty = false;
};

Occurrences concat_occurrences(const Occurrences &x, const Occurrences &y, size_t &budget, bool &ok)
{
  Occurrences r;
  const Counts any = unite(x.full, x.last);
  Counts t;
  ok = ok && add_counts(any, y.full, r.full, budget) && add_counts(any, y.last, t, budget);
  if (!ok) return r;
  r.last = t;
  if (x.empty) {
    r.full = unite(r.full, y.full);
    r.last = unite(r.last, y.last);
  }
  if (y.empty) {
    r.full = unite(r.full, x.full);
    r.last = unite(r.last, x.last);
  }
  r.empty = x.empty && y.empty;
  return r;
}

bool power_occurrences(const Occurrences &x, long n, Occurrences &r, size_t &budget)
{
  r = Occurrences{};
  r.empty = true;
  Occurrences base = x;
  bool ok = true;
  for (; n > 0 && ok; n >>= 1) {
    if ((n & 1) != 0) r = concat_occurrences(r, base, budget, ok);
    if (n > 1 && ok) base = concat_occurrences(base, base, budget, ok);
  }
  return ok;
}

// The two sides of a union, written either way; false for anything else.
bool union_sides(node_ptr e, node_ptr &l, node_ptr &r)
{
  l = e->left;
  r = e->right;
  if (e->type != PSL_SERE_COMBINE) return true;
  if (e->left == nullptr || e->left->type != OR) return false;
  l = e->left->left;
  r = e->left->right;
  return true;
}

// Whether the goto or equal repetition e counts the Boolean b (set on the
// first one met).
bool counts_same_boolean(node_ptr e, node_ptr &b)
{
  node_ptr operand = e->left != nullptr ? e->left->left : nullptr;
  node_ptr bool_expr = operand != nullptr ? psl_node_sere_repeated_get_expr(e) : nullptr;
  if (bool_expr == nullptr || !psl_node_is_propositional(bool_expr, false)) return false;
  if (bool_expr->type == TRUE || bool_expr->type == FALSE) return false;
  if (b == nullptr) b = bool_expr;
  return b == bool_expr;
}

// The SEREs built of b[->n], b[=n] (counts and ranges), concatenation, union
// and star repetitions over one Boolean b.
bool occurrences(Ctx &c, node_ptr e, node_ptr &b, Occurrences &s, size_t &budget)
{
  if (e == nullptr || !psl_node_is_sere(e)) return false;
  DepthGuard guard(c);
  Occurrences x, y;
  bool ok = true;
  switch (e->type) {
    case PSL_SERE_BLOCK: return occurrences(c, e->left, b, s, budget);
    case PSL_SERE_SEQUENCE:
      if (!occurrences(c, e->left, b, x, budget) || !occurrences(c, e->right, b, y, budget)) return false;
      s = concat_occurrences(x, y, budget, ok);
      return ok;
    case PSL_SERE_COMBINE:
    case OR: {
      node_ptr l = nullptr, r = nullptr;
      if (!union_sides(e, l, r)) return false;
      if (!occurrences(c, l, b, x, budget) || !occurrences(c, r, b, y, budget)) return false;
      s.full = unite(x.full, y.full);
      s.last = unite(x.last, y.last);
      s.empty = x.empty || y.empty;
      return true;
    }
    case PSL_SERE_REPEAT: break;
    default: return false;
  }
  Repetition rep;
  if (!repetition_of(e, rep)) return false;
  const int rop = rep.op;
  const long low = rep.low, high = rep.high;
  node_ptr operand = rep.operand;
  if (rop == PSL_REP_GOTO || rop == PSL_REP_EQUAL) {
    if (!counts_same_boolean(e, b)) return false;
    s = Occurrences{};
    if (rop == PSL_REP_GOTO) {
      // b[->0] and b[->] read as b[->1].
      s.last = single(std::max(low, 1L), std::max(high, 1L));
    } else {
      s.full = single(low, high);
      s.empty = low == 0;
    }
    return true;
  }
  if (rop != PSL_REP_STAR && rop != PSL_REP_PLUS) return false;
  if (high == 0) {
    s = Occurrences{};
    s.empty = true;
    return true;
  }
  if (operand == nullptr || !occurrences(c, operand, b, x, budget)) return false;
  Occurrences first, rest;
  if (!power_occurrences(x, low, first, budget)) return false;
  if (high >= kLongest) {
    // Any number of copies: the counts of the words before the last copy
    // are the sums of any number of copies' counts.
    Counts any;
    if (!star_counts(unite(x.full, x.last), any, budget)) return false;
    if (!add_counts(any, x.full, rest.full, budget) || !add_counts(any, x.last, rest.last, budget)) return false;
    rest.empty = true;
  } else {
    Occurrences opt = x;
    opt.empty = true;
    if (!power_occurrences(opt, high - low, rest, budget)) return false;
  }
  s = concat_occurrences(first, rest, budget, ok);
  return ok;
}

// The least count of b among the words of a SERE of one Boolean's
// occurrences (the SEREs occurrences reads), without listing the counts.
bool least_occurrences(Ctx &c, node_ptr e, node_ptr &b, long &least)
{
  if (e == nullptr || !psl_node_is_sere(e)) return false;
  DepthGuard guard(c);
  long x = 0, y = 0;
  switch (e->type) {
    case PSL_SERE_BLOCK: return least_occurrences(c, e->left, b, least);
    case PSL_SERE_SEQUENCE:
      if (!least_occurrences(c, e->left, b, x) || !least_occurrences(c, e->right, b, y)) return false;
      least = add_lengths(x, y);
      return true;
    case PSL_SERE_COMBINE:
    case OR: {
      node_ptr l = nullptr, r = nullptr;
      if (!union_sides(e, l, r)) return false;
      if (!least_occurrences(c, l, b, x) || !least_occurrences(c, r, b, y)) return false;
      least = std::min(x, y);
      return true;
    }
    case PSL_SERE_REPEAT: break;
    default: return false;
  }
  Repetition rep;
  if (!repetition_of(e, rep)) return false;
  const int rop = rep.op;
  const long low = rep.low, high = rep.high;
  node_ptr operand = rep.operand;
  if (rop == PSL_REP_GOTO || rop == PSL_REP_EQUAL) {
    if (!counts_same_boolean(e, b)) return false;
    // b[->0] and b[->] read as b[->1].
    least = rop == PSL_REP_GOTO ? std::max(low, 1L) : low;
    return true;
  }
  if (rop != PSL_REP_STAR && rop != PSL_REP_PLUS) return false;
  if (high == 0) {
    least = 0;
    return true;
  }
  if (operand == nullptr || !least_occurrences(c, operand, b, x)) return false;
  least = times_length(x, low);
  return true;
}

// The least t from which membership in each set no longer changes, and
// whether some set has an unbounded tail; false when it lies past the most
// states the unrolling translators may build.
bool settled_from(const std::vector<const Counts *> &sets, long &t, bool &tail)
{
  t = 0;
  tail = false;
  for (const Counts *s : sets) {
    if (s->empty()) continue;
    const auto [l, h] = s->iv.back();
    if (h >= kLongest) {
      tail = true;
      t = std::max(t, l);
    } else {
      t = std::max(t, h + 1);
    }
  }
  return t <= (long)PSL_MAX_EXPANSION_STATES;
}

// A chain with a state per length: the letter (conjunctions of Boolean
// texts, an edge each) leads on, the lengths of s accept, and past the last
// change the final state loops on the letter. Deterministic and, with no
// state that reaches no accepting one, with no two states of one future.
Aut run_chain(std::vector<LiteralCube> b, const Counts &s, long min_extent)
{
  long t = 0;
  bool tail = false;
  if (!settled_from({&s}, t, tail) || s.empty() || t < min_extent) return Aut();
  Aut a = mk(Sugar_AutomatonCreate());
  // In text order, so the printed labels do not depend on node addresses.
  for (auto &cube : b) {
    std::sort(cube.begin(), cube.end());
    cube.erase(std::unique(cube.begin(), cube.end()), cube.end());
  }
  std::sort(b.begin(), b.end());
  b.erase(std::unique(b.begin(), b.end()), b.end());
  std::vector<SugarLabel> on_b(b.size());
  for (size_t k = 0; k < b.size(); ++k) {
    for (const auto &[x, negated] : b[k]) {
      const SugarLiteral l{x.empty() ? nullptr : SugarAutomatonInternSymbol(a.get(), x.c_str()), negated};
      // Merged, so that a constant or a literal and its negation fold.
      on_b[k] = SugarAutomatonMergeLabelArray(SugarLabel{l}, on_b[k]);
    }
    if (on_b[k].empty()) on_b[k].push_back({nullptr, 0});
  }
  // Without a tail the states run up to the longest length, t - 1.
  const long last = tail ? t : t - 1;
  std::vector<SugarNode *> q((size_t)last + 1);
  for (auto &n : q) n = SugarAutomatonNewNode(a.get());
  a->initial.push_back(SugarTerm{q[0]});
  size_t k = 0;
  for (long i = 0; i <= last; ++i) {
    while (k < s.iv.size() && s.iv[k].second < i) ++k;
    if (k < s.iv.size() && s.iv[k].first <= i) a->accepting.push_back(q[(size_t)i]);
    if (i < last)
      for (const SugarLabel &l : on_b) SugarAutomatonNewEdge(a.get(), q[(size_t)i], SugarTerm{q[(size_t)i + 1]}, l, 0);
  }
  if (tail)
    for (const SugarLabel &l : on_b) SugarAutomatonNewEdge(a.get(), q[(size_t)last], SugarTerm{q[(size_t)last]}, l, 0);
  return a;
}

// The counting automaton of occurrences: a state per count, split in two
// (just read b, or not) only where ending on b changes acceptance; past the
// last change the final count stands for every larger one.
Aut occurrence_chain(const std::string &b, const Occurrences &s, long min_extent)
{
  long t = 0;
  bool tail = false;
  if (!settled_from({&s.full, &s.last}, t, tail) || (s.full.empty() && s.last.empty()) || t < min_extent)
    return Aut();
  // Count 0 never ends on b, so a tail starts at 1 at the earliest.
  if (tail) t = std::max(t, 1L);
  const Counts any = unite(s.full, s.last);
  Aut a = mk(Sugar_AutomatonCreate());
  const char *text = SugarAutomatonInternSymbol(a.get(), b.c_str());
  const SugarLabel on_b{{text, 0}}, off_b{{text, 1}};
  const long last = tail ? t : t - 1;
  // The start reads as count 0 does, and is that state when both accept
  // the empty word alike (so the chain has no two states of one future).
  const bool own_start = s.empty != s.full.has(0) || (!tail && last == 0 && !s.full.has(0));
  SugarNode *init = own_start ? SugarAutomatonNewNode(a.get()) : nullptr;
  if (s.empty && own_start) a->accepting.push_back(init);
  // after_b[i] (count i, last letter b) and other[i]; one node when alike.
  // Count 0 never ends on b.
  std::vector<SugarNode *> after_b((size_t)last + 1, nullptr), other((size_t)last + 1, nullptr);
  for (long i = 0; i <= last; ++i) {
    const bool in_full = s.full.has(i), in_any = any.has(i);
    // At the last count with no tail, a state that does not accept is dead.
    const bool dead_end = !tail && i == last;
    if (!dead_end || in_full) other[(size_t)i] = SugarAutomatonNewNode(a.get());
    if (i == 0 && !own_start) init = other[0];
    if (i == 0) continue;
    if (in_full || !in_any) {
      after_b[(size_t)i] = other[(size_t)i];
    } else {
      after_b[(size_t)i] = SugarAutomatonNewNode(a.get());
    }
    if (in_any && after_b[(size_t)i] != nullptr && after_b[(size_t)i] != other[(size_t)i])
      a->accepting.push_back(after_b[(size_t)i]);
    if (in_full) a->accepting.push_back(other[(size_t)i]);
  }
  if (s.full.has(0)) a->accepting.push_back(other[0]);
  auto edges_of = [&](SugarNode *from, long i) {
    if (from == nullptr) return;
    const long next = i < last ? i + 1 : i;
    SugarNode *on = (i < last || tail) ? after_b[(size_t)next] : nullptr;
    SugarNode *off = other[(size_t)i];
    if (on != nullptr && on == off) {
      SugarAutomatonNewEdge(a.get(), from, SugarTerm{on}, SugarLabel{{nullptr, 0}}, 0);
      return;
    }
    if (on != nullptr) SugarAutomatonNewEdge(a.get(), from, SugarTerm{on}, on_b, 0);
    if (off != nullptr) SugarAutomatonNewEdge(a.get(), from, SugarTerm{off}, off_b, 0);
  };
  a->initial.push_back(SugarTerm{init});
  if (own_start) edges_of(init, 0);
  for (long i = 0; i <= last; ++i) {
    edges_of(other[(size_t)i], i);
    if (after_b[(size_t)i] != other[(size_t)i]) edges_of(after_b[(size_t)i], i);
  }
  SugarAutomatonFlush(a.get());
  return a;
}

// The automaton of a SERE of one Boolean's runs or occurrence counts built
// directly from its set of lengths or counts (nested counts would otherwise
// unroll into copies of copies); none for any other SERE, or when its chain
// would be shorter than min_extent. *runs tells which of the two it is.
Aut counted_directly(Ctx &c, node_ptr e, long min_extent, bool *runs, bool whole_texts)
{
  if (runs != nullptr) *runs = false;
  if (e == nullptr || !psl_node_is_sere(e) || e->type == PSL_SERE_BLOCK) return Aut();
  size_t budget = kCountPairs;
  Letter letter;
  Counts s;
  if (run_lengths(c, e, letter, s, budget)) {
    // Only the empty word, of no Boolean.
    if (letter.empty()) return min_extent > 0 ? Aut() : mk(SugarAutomatonEpsilon(0));
    // Each conjunction of Booleans as the conjunctions of their cubes. Whole
    // texts only where each conjunction is one Boolean: texts of a
    // conjunction, as atoms of their own, would hide the atoms they share
    // (b and a & b would read as two atoms, three edges to the sink).
    for (const Cube &cube : letter) whole_texts = whole_texts && cube.size() == 1;
    std::vector<LiteralCube> texts;
    for (const Cube &cube : letter) {
      std::vector<LiteralCube> part{{}};
      for (node_ptr x : cube) {
        std::vector<LiteralCube> next;
        const std::vector<LiteralCube> cubes_of_x =
            whole_texts ? std::vector<LiteralCube>{{{text_of(c.env, x), 0}}} : boolean_cubes(c, x);
        for (const LiteralCube &p : part)
          for (const LiteralCube &q : cubes_of_x) {
            next.push_back(p);
            next.back().insert(next.back().end(), q.begin(), q.end());
          }
        part = std::move(next);
      }
      for (LiteralCube &p : part) texts.push_back(p.empty() ? LiteralCube{{std::string(), 0}} : std::move(p));
    }
    if (texts.empty()) return Aut();
    Aut a = run_chain(std::move(texts), s, min_extent);
    if (runs != nullptr) *runs = a != nullptr;
    return a;
  }
  budget = kCountPairs;
  node_ptr b = nullptr;
  Occurrences o;
  if (occurrences(c, e, b, o, budget) && b != nullptr) {
    Aut a = occurrence_chain(text_of(c.env, b), o, min_extent);
    // One accepting count past the start (the prefix form of a count): the
    // chain, closed under suffixes, and its complement keep one state per
    // count still owed, so there is nothing to merge either.
    if (runs != nullptr)
      *runs = a != nullptr && a->accepting.size() == 1 && a->initial.size() == 1 && a->initial[0].size() == 1 &&
              a->initial[0][0] != a->accepting[0];
    return a;
  }
  return Aut();
}

// Large automata of SEREs are made deterministic and minimal where that
// does not make them larger: the simulation leaves copies of copies and
// products whose minimal form is a fraction of them, and a deterministic
// operand keeps the products and the complement above it small. Smaller ones
// are reduced by simulation as before.
// The minimal deterministic form of a when it has no more nodes; none
// otherwise.
Aut minimal_if_smaller(Sugar_Automaton_ptr a)
{
  const size_t nodes = a->nodes.size();
  Aut d = mk(SugarAutomatonMinimalDfa(a, 2 * nodes + kMinimalFrom));
  if (d != nullptr && d->nodes.size() > nodes) d.reset();
  return d;
}

Aut reduced_sere(Aut a)
{
  SugarAutomatonFlush(a.get());
  if (a->nodes.size() >= kMinimalFrom && a->nodes.size() <= kMinimalTo) {
    Aut d = minimal_if_smaller(a.get());
    if (d != nullptr) return d;
  }
  SugarAutomatonPruneLocs(a.get());
  return a;
}

// Whether no accepting node is reached from the initial ones (edges read
// as they are, so a contradictory label still counts as a way on); an edge
// to no target accepts what follows.
bool matches_nothing(Sugar_Automaton_ptr a)
{
  std::set<const SugarNode *> accepting(a->accepting.begin(), a->accepting.end()), seen;
  std::vector<const SugarNode *> todo;
  for (const SugarTerm &t : a->initial)
    for (SugarNode *x : t)
      if (seen.insert(x).second) todo.push_back(x);
  while (!todo.empty()) {
    const SugarNode *x = todo.back();
    todo.pop_back();
    if (accepting.count(x) != 0) return false;
    for (SugarEdge *e : x->out_edges) {
      if (e->targets.empty()) return false;
      for (SugarNode *y : e->targets)
        if (seen.insert(y).second) todo.push_back(y);
    }
  }
  return true;
}

// Whether the translator takes the SERE without refusing it: operators it
// knows, counts in range. A part left untranslated must pass this, so that
// bad input is refused as before.
bool translatable(Ctx &c, node_ptr e)
{
  if (e == nullptr) return false;
  DepthGuard guard(c);
  if (e->type == TRUE || e->type == FALSE) return true;
  if (!psl_node_is_sere(e)) return psl_node_is_propositional(e, false);
  switch (e->type) {
    case PSL_SERE_BLOCK: return translatable(c, e->left);
    case PSL_SERE_SEQUENCE:
    case PSL_SERE_FUSE:
    case OR: return translatable(c, e->left) && translatable(c, e->right);
    case PSL_SERE_COMBINE: {
      node_ptr inner = e->left;
      return inner != nullptr && (inner->type == OR || inner->type == PSL_OP_MATCH_AND || inner->type == AND) &&
             translatable(c, inner->left) && translatable(c, inner->right);
    }
    case PSL_SERE_REPEAT: {
      const int rop = psl_node_sere_repeated_get_op(e);
      node_ptr operand = e->left != nullptr ? e->left->left : nullptr;
      node_ptr count = psl_node_sere_repeated_get_count(e);
      int v = 0;
      if (count != nullptr) {
        if (count->type == NUMBER) {
          if (!count_number(count, v)) return false;
        } else if (psl_node_is_range(count)) {
          node_ptr lo = psl_node_range_get_low(count), hi = psl_node_range_get_high(count);
          if ((lo != nullptr && lo->type == NUMBER && !count_number(lo, v)) ||
              (hi != nullptr && hi->type == NUMBER && !count_number(hi, v)))
            return false;
        } else {
          return false;
        }
      }
      if (rop == PSL_REP_STAR || rop == PSL_REP_PLUS) return operand == nullptr || translatable(c, operand);
      if (rop == PSL_REP_GOTO || rop == PSL_REP_EQUAL)
        return operand != nullptr && psl_node_is_propositional(psl_node_sere_repeated_get_expr(e), false);
      return false;
    }
    default: return false;
  }
}

// A left part that matches nothing leaves nothing to join the right one to
// (whose products and unrolled counts may be large).
bool nothing_to_join(Ctx &c, Sugar_Automaton_ptr left, node_ptr right)
{
  return matches_nothing(left) && translatable(c, right);
}

// The atoms of a Boolean, counted up to limit.
size_t boolean_leaves(node_ptr x, size_t limit)
{
  size_t n = 0;
  std::vector<node_ptr> todo{x};
  while (!todo.empty() && n < limit) {
    node_ptr y = todo.back();
    todo.pop_back();
    if (y == nullptr) continue;
    if (y->type == AND || y->type == OR) {
      todo.push_back(y->left);
      todo.push_back(y->right);
    } else if (y->type == NOT || y->type == PSL_OP_BITWISE_NOT) {
      todo.push_back(y->left);
    } else {
      ++n;
    }
  }
  return n;
}

node_ptr end_letter_of(Ctx &c, node_ptr e, bool last);

// A Boolean that the last letter (or the first) of every nonempty match of
// e satisfies; none where the translator cannot tell. A nonempty word of a
// repetition ends (starts) with a nonempty word of its operand, one of a
// concatenation with one of its near part unless that part may be empty,
// and b[->n] ends on b.
node_ptr end_letter(Ctx &c, node_ptr e, bool last)
{
  if (e == nullptr) return nullptr;
  if (!psl_node_is_sere(e)) return psl_node_is_propositional(e, false) ? e : nullptr;
  const auto key = std::make_pair(e, last);
  auto it = c.end_letters.find(key);
  if (it != c.end_letters.end()) return it->second;
  node_ptr x = end_letter_of(c, e, last);
  c.end_letters.emplace(key, x);
  return x;
}

node_ptr end_letter_of(Ctx &c, node_ptr e, bool last)
{
  DepthGuard guard(c);
  NodeMgr_ptr nm = (NodeMgr_ptr)TamrixEnv_get_value(c.env, ENV_NODE_MGR);
  // Past a few atoms a letter is left open: its cubes would cost more than
  // what they may save.
  const size_t kLeaves = 16;
  auto small = [&](node_ptr x, node_ptr y) {
    return boolean_leaves(x, kLeaves) + boolean_leaves(y, kLeaves) <= kLeaves;
  };
  auto either = [&](node_ptr x, node_ptr y) {
    if (x == nullptr || y == nullptr) return (node_ptr) nullptr;
    return x == y ? x : small(x, y) ? psl_new_node(nm, OR, x, y) : nullptr;
  };
  auto both = [&](node_ptr x, node_ptr y) {
    return x == nullptr ? y : y == nullptr || x == y || !small(x, y) ? x : psl_new_node(nm, AND, x, y);
  };
  switch (e->type) {
    case PSL_SERE_BLOCK: return end_letter(c, e->left, last);
    case PSL_SERE_SEQUENCE: {
      node_ptr near = last ? e->right : e->left, far = last ? e->left : e->right;
      node_ptr x = end_letter(c, near, last);
      long lo = 0, hi = 0;
      if (length_bounds(c, near, lo, hi) && lo >= 1) return x;
      return either(x, end_letter(c, far, last));
    }
    // Both parts of a fusion are nonempty.
    case PSL_SERE_FUSE: return end_letter(c, last ? e->right : e->left, last);
    case OR: return either(end_letter(c, e->left, last), end_letter(c, e->right, last));
    case PSL_SERE_COMBINE: {
      node_ptr inner = e->left;
      if (inner == nullptr) return nullptr;
      node_ptr x = end_letter(c, inner->left, last), y = end_letter(c, inner->right, last);
      // A match of the length-matching conjunction is one of both operands;
      // one of the other conjunction, or of a union, one of either.
      if (inner->type == PSL_OP_MATCH_AND) return both(x, y);
      return inner->type == OR || inner->type == AND ? either(x, y) : nullptr;
    }
    case PSL_SERE_REPEAT: {
      const int rop = psl_node_sere_repeated_get_op(e);
      node_ptr operand = e->left != nullptr ? e->left->left : nullptr;
      if (operand == nullptr) return nullptr;
      if (rop == PSL_REP_STAR || rop == PSL_REP_PLUS) return end_letter(c, operand, last);
      node_ptr b = psl_node_sere_repeated_get_expr(e);
      if (rop == PSL_REP_GOTO && last && psl_node_is_propositional(b, false)) return b;
      return nullptr;
    }
    default: return nullptr;
  }
}

// Whether no letter satisfies both Booleans (their atoms read as free).
bool no_common_letter(Ctx &c, node_ptr x, node_ptr y)
{
  if (x == nullptr || y == nullptr) return false;
  NodeMgr_ptr nm = (NodeMgr_ptr)TamrixEnv_get_value(c.env, ENV_NODE_MGR);
  return boolean_cubes(c, psl_new_node(nm, AND, x, y)).empty();
}

// A set that holds, for every word of e (as the translator reads e), the
// number of its letters where the Boolean b holds; false where it cannot
// tell. A
// letter that implies b counts one, one that implies !b none, any other
// either; a fusion's shared letter is counted on both sides, so its sums
// may be one less; a match of the other conjunction is one of an operand.
bool counts_of_uncached(Ctx &c, node_ptr e, node_ptr b, Counts &s, size_t &budget);

bool counts_of(Ctx &c, node_ptr e, node_ptr b, Counts &s, size_t &budget)
{
  if (e == nullptr) return false;
  const auto key = std::make_pair(e, b);
  auto it = c.counts.find(key);
  if (it == c.counts.end()) {
    Counts x;
    const bool ok = counts_of_uncached(c, e, b, x, budget);
    it = c.counts.emplace(key, std::make_pair(ok, ok ? std::move(x) : Counts{})).first;
  }
  if (it->second.first) s = it->second.second;
  return it->second.first;
}

bool counts_of_uncached(Ctx &c, node_ptr e, node_ptr b, Counts &s, size_t &budget)
{
  DepthGuard guard(c);
  NodeMgr_ptr nm = (NodeMgr_ptr)TamrixEnv_get_value(c.env, ENV_NODE_MGR);
  auto letter = [&](node_ptr x) {
    const bool on = !no_common_letter(c, x, b);
    const bool off = !no_common_letter(c, x, psl_new_node(nm, NOT, b, nullptr));
    s = on && off ? single(0, 1) : on ? single(1, 1) : off ? single(0, 0) : Counts{};
    return true;
  };
  if (!psl_node_is_sere(e)) return psl_node_is_propositional(e, false) && letter(e);
  Counts x, y;
  auto both = [&](node_ptr l, node_ptr r) {
    return counts_of(c, l, b, x, budget) && counts_of(c, r, b, y, budget);
  };
  // r[*low:high] over the counts x of r.
  auto repeated = [&](long low, long high) {
    Counts first, rest;
    if (!power_counts(x, low, first, budget)) return false;
    if (high >= kLongest) {
      // Sums of members of a common divisor: all counts from the least one.
      if (!star_counts(x, rest, budget)) {
        const Counts pos = without_zero(x);
        rest = pos.empty() ? single(0, 0) : with_zero(single(pos.iv.front().first, kLongest));
      }
    } else if (!power_counts(with_zero(x), high - low, rest, budget)) {
      return false;
    }
    return add_counts(first, rest, s, budget);
  };
  switch (e->type) {
    case PSL_SERE_BLOCK: return counts_of(c, e->left, b, s, budget);
    case PSL_SERE_SEQUENCE: return both(e->left, e->right) && add_counts(x, y, s, budget);
    case PSL_SERE_FUSE: {
      Counts t;
      if (!both(e->left, e->right) || !add_counts(x, y, t, budget)) return false;
      s.iv.clear();
      for (auto [l, h] : t.iv) s.iv.emplace_back(std::max(l - 1, 0L), h);
      normalize(s);
      return true;
    }
    case OR:
      if (!both(e->left, e->right)) return false;
      s = unite(x, y);
      return true;
    case PSL_SERE_COMBINE: {
      node_ptr inner = e->left;
      if (inner == nullptr || !both(inner->left, inner->right)) return false;
      if (inner->type == OR || inner->type == AND) {
        s = unite(x, y);
        return true;
      }
      return inner->type == PSL_OP_MATCH_AND && intersect_counts(x, y, s, budget);
    }
    case PSL_SERE_REPEAT: break;
    default: return false;
  }
  Repetition rep;
  if (!repetition_of(e, rep)) return false;
  const int rop = rep.op;
  const long low = rep.low, high = rep.high;
  node_ptr operand = rep.operand;
  if (rop == PSL_REP_STAR || rop == PSL_REP_PLUS) {
    if (high == 0) {
      s = single(0, 0);
      return true;
    }
    if (operand == nullptr) {
      x = single(0, 1);
    } else if (!counts_of(c, operand, b, x, budget)) {
      return false;
    }
    return repeated(low, high);
  }
  if ((rop != PSL_REP_GOTO && rop != PSL_REP_EQUAL) || operand == nullptr) return false;
  node_ptr v = psl_node_sere_repeated_get_expr(e);
  if (!psl_node_is_propositional(v, false)) return false;
  // v[->n] is {!v[*] ; v}[*n] (n at least one), v[=n] that followed by !v[*].
  node_ptr nv = psl_new_node(nm, NOT, v, nullptr);
  Counts off, on, run;
  if (!counts_of(c, nv, b, off, budget) || !counts_of(c, v, b, on, budget) || !star_counts(off, run, budget))
    return false;
  if (!add_counts(run, on, x, budget)) return false;
  if (rop == PSL_REP_GOTO) return repeated(std::max(low, 1L), std::max(high, 1L));
  Counts t;
  if (!repeated(low, high)) return false;
  t = s;
  return add_counts(t, run, s, budget);
}

// Whether two SEREs hold no count in common of some atom of theirs (the
// counts of a b[=n] against those of runs that each hold b or not).
bool no_common_count(Ctx &c, node_ptr l, node_ptr r)
{
  // The atoms of the operands' Booleans (as their cubes read them), a few.
  const size_t kAtoms = 4;
  std::vector<node_ptr> atoms, todo{l, r};
  while (!todo.empty() && atoms.size() < kAtoms) {
    node_ptr x = todo.back();
    todo.pop_back();
    if (x == nullptr || x->type == TRUE || x->type == FALSE) continue;
    const int t = x->type;
    if (!psl_node_is_sere(x)) {
      if (t == AND || t == OR) {
        todo.push_back(x->right);
        todo.push_back(x->left);
      } else if (t == NOT || t == PSL_OP_BITWISE_NOT) {
        todo.push_back(x->left);
      } else if (std::find(atoms.begin(), atoms.end(), x) == atoms.end()) {
        atoms.push_back(x);
      }
      continue;
    }
    if (t == PSL_SERE_BLOCK) {
      todo.push_back(x->left);
    } else if (t == PSL_SERE_SEQUENCE || t == PSL_SERE_FUSE || t == OR) {
      todo.push_back(x->right);
      todo.push_back(x->left);
    } else if (t == PSL_SERE_COMBINE && x->left != nullptr) {
      todo.push_back(x->left->right);
      todo.push_back(x->left->left);
    } else if (t == PSL_SERE_REPEAT && x->left != nullptr) {
      todo.push_back(x->left->left);
    }
  }
  for (node_ptr b : atoms) {
    size_t budget = kCountPairs;
    Counts x, y, both;
    if (counts_of(c, l, b, x, budget) && counts_of(c, r, b, y, budget) && intersect_counts(x, y, both, budget) &&
        both.empty())
      return true;
  }
  return false;
}

// Whether two SEREs have no word in common: no common length, no common
// count of an atom, or, where one lacks the empty word, no common last or
// first letter.
bool meet_in_no_word(Ctx &c, node_ptr l, node_ptr r)
{
  long l1 = 0, h1 = 0, l2 = 0, h2 = 0;
  const bool bounds = length_bounds(c, l, l1, h1) && length_bounds(c, r, l2, h2);
  if (bounds && (h1 < l2 || h2 < l1)) return true;
  if (bounds && std::max(l1, l2) >= 1 &&
      (no_common_letter(c, end_letter(c, l, true), end_letter(c, r, true)) ||
       no_common_letter(c, end_letter(c, l, false), end_letter(c, r, false))))
    return true;
  return no_common_count(c, l, r);
}

// Whether the operands of a length-matching conjunction have no word in
// common, disjunct by disjunct (a few pairs; refused operands are left to
// the translator).
bool conjunction_of_nothing(Ctx &c, node_ptr inner)
{
  std::vector<node_ptr> ls, rs;
  disjuncts_of(inner->left, ls);
  disjuncts_of(inner->right, rs);
  const size_t kPairs = 16;
  if (ls.size() * rs.size() > kPairs) {
    ls = {inner->left};
    rs = {inner->right};
  }
  for (node_ptr l : ls)
    for (node_ptr r : rs)
      if (!meet_in_no_word(c, l, r)) return false;
  return translatable(c, inner->left) && translatable(c, inner->right);
}

// A fusion whose left part ends on no letter its right part starts with
// matches nothing (a[->n] : !a): the left part, of as many nodes as its
// counts, need not be built to find that.
bool fuses_on_no_letter(Ctx &c, node_ptr l, node_ptr r)
{
  return no_common_letter(c, end_letter(c, l, true), end_letter(c, r, false)) && translatable(c, l) &&
         translatable(c, r);
}

Aut sere(Ctx &c, node_ptr e)
{
  if (e == nullptr) return Aut();
  DepthGuard guard(c);
  const int op = e->type;
  if (op == FALSE || op == TRUE) return mk(SugarAutomatonIdentifier(nullptr, op == FALSE ? 1 : 0, 0));
  if (!psl_node_is_sere(e) && psl_node_is_propositional(e, false)) {
    Aut a = boolean_letter(c, e);
    SugarAutomatonFlush(a.get());
    return a;
  }
  // Long runs and counts of one Boolean: built at once, already reduced.
  if (op != PSL_SERE_BLOCK && psl_node_is_sere(e)) {
    Aut d = counted_directly(c, e, kDirectFrom);
    if (d != nullptr) return d;
  }
  Aut a;
  switch (op) {
    case PSL_SERE_BLOCK: return sere(c, e->left);
    case PSL_SERE_COMBINE: {
      node_ptr inner = e->left;
      if (inner == nullptr) refuse(c, "SugarTamrixAutomatonSere: unknown PSL SERE operator %d\n", op, e);
      const int iop = inner->type;
      if (iop == OR) {
        a = sere(c, inner->left);
        or_into(a, sere(c, inner->right));
      } else if (iop == PSL_OP_MATCH_AND) {
        // Operands of no common length match nothing: no product to build.
        // Nor do those of no other word in common.
        long l1 = 0, h1 = 0, l2 = 0, h2 = 0;
        if ((length_bounds(c, inner->left, l1, h1) && length_bounds(c, inner->right, l2, h2) &&
             (h1 < l2 || h2 < l1)) ||
            conjunction_of_nothing(c, inner)) {
          a = mk(SugarAutomatonIdentifier(nullptr, 1, 0));
          break;
        }
        Aut x = sere(c, inner->left);
        if (nothing_to_join(c, x.get(), inner->right)) {
          a = std::move(x);
          break;
        }
        and_into(x, sere(c, inner->right));
        a = product(c, x, e);
      } else if (iop == AND) {
        Aut x = sere(c, inner->left);
        if (nothing_to_join(c, x.get(), inner->right)) {
          a = std::move(x);
          break;
        }
        concat_into(x, any_word(), 0);
        and_into(x, sere(c, inner->right));
        Aut y = sere(c, inner->left);
        Aut rr = sere(c, inner->right);
        concat_into(rr, any_word(), 0);
        and_into(y, std::move(rr));
        a = product(c, x, e);
        or_into(a, product(c, y, e));
      } else {
        refuse(c, "SugarTamrixAutomatonSere: unknown PSL SERE operator %d\n", iop, e);
      }
      break;
    }
    case PSL_SERE_SEQUENCE:
      a = sere(c, e->left);
      if (!nothing_to_join(c, a.get(), e->right)) concat_into(a, sere(c, e->right), 0);
      break;
    case PSL_SERE_FUSE:
      if (fuses_on_no_letter(c, e->left, e->right)) {
        a = mk(SugarAutomatonIdentifier(nullptr, 1, 0));
        break;
      }
      a = sere(c, e->left);
      if (!nothing_to_join(c, a.get(), e->right)) concat_into(a, sere(c, e->right), 1);
      break;
    case OR: a = sere(c, e->left); or_into(a, sere(c, e->right)); break;
    case PSL_SERE_REPEAT: a = repetition(c, e); break;
    default: refuse(c, "SugarTamrixAutomatonSere: unknown PSL SERE operator %d\n", op, e);
  }
  return reduced_sere(std::move(a));
}

}  // namespace

Sugar_Automaton_ptr Sugar_AutomatonSubsetConstruction(Sugar_Automaton_ptr a, size_t max_nodes)
{
  Sugar_Automaton_ptr n = Sugar_AutomatonCreate();
  // Looked up, not scanned: a long counted SERE makes as many subsets as
  // letters, and scans of them and of the accepting nodes were quadratic.
  const std::set<const SugarNode *> accepting(a->accepting.begin(), a->accepting.end());
  auto accepting_in_a = [&](const SugarTerm &set) {
    for (SugarNode *x : set)
      if (accepting.count(x) == 0) return false;
    return true;
  };
  std::vector<std::pair<SugarTerm, SugarNode *>> made;
  // Hashed: an ordered map's comparisons of long sets were a quarter of a
  // large product's construction. Only looked up, so no order is lost.
  struct SetHash {
    size_t operator()(const SugarTerm &set) const
    {
      size_t h = set.size();
      for (const SugarNode *x : set) h = h * 1000003u ^ static_cast<size_t>(static_cast<unsigned>(x->id));
      return h;
    }
  };
  std::unordered_map<SugarTerm, SugarNode *, SetHash> made_by_set;
  std::vector<size_t> work;
  auto find_or_make = [&](SugarTerm set) -> SugarNode * {
    std::sort(set.begin(), set.end(), [](const SugarNode *p, const SugarNode *q) { return p->id < q->id; });
    set.erase(std::unique(set.begin(), set.end()), set.end());
    auto it = made_by_set.find(set);
    if (it != made_by_set.end()) return it->second;
    if (made.size() >= max_nodes) return nullptr;
    SugarNode *q = SugarAutomatonNewNode(n);
    if (accepting_in_a(set)) n->accepting.push_back(q);
    made_by_set.emplace(set, q);
    made.emplace_back(set, q);
    work.push_back(made.size() - 1);
    return q;
  };
  for (SugarTerm &term : a->initial) {
    std::sort(term.begin(), term.end(), [](const SugarNode *p, const SugarNode *q) { return p->id < q->id; });
    SugarNode *q = find_or_make(term);
    if (q == nullptr) {
      Sugar_AutomatonFree(n);
      return nullptr;
    }
    bool present = false;
    for (const SugarTerm &t : n->initial) present = present || (!t.empty() && t[0] == q);
    if (!present) n->initial.push_back(SugarTerm{q});
  }
  while (!work.empty()) {
    const size_t i = work.back();
    work.pop_back();
    const SugarTerm set = made[i].first;
    SugarNode *q = made[i].second;
    bool dead = false;
    for (SugarNode *x : set) dead = dead || x->out_edges.empty();
    if (dead) continue;
    std::vector<size_t> pos(set.size(), 0);
    for (;;) {
      SugarLabel label;
      SugarTerm targets;
      bool contradiction = false;
      for (size_t k = 0; k < set.size(); ++k) {
        SugarEdge *e = set[k]->out_edges[pos[k]];
        label = SugarAutomatonMergeLabelArray(e->label, label);
        targets.insert(targets.end(), e->targets.begin(), e->targets.end());
      }
      if (label.size() == 1 && label[0].atom == nullptr && label[0].negated == 1) contradiction = true;
      if (!contradiction) {
        SugarNode *t = find_or_make(targets);
        if (t == nullptr) {
          Sugar_AutomatonFree(n);
          return nullptr;
        }
        for (SugarLiteral &l : label) l.atom = SugarAutomatonInternSymbol(n, l.atom);
        SugarAutomatonNewEdge(n, q, SugarTerm{t}, label, 1);
      }
      size_t k = 0;
      for (; k < set.size(); ++k) {
        if (++pos[k] < set[k]->out_edges.size()) break;
        pos[k] = 0;
      }
      if (k == set.size()) break;
    }
  }
  return n;
}

namespace {

// Counts unroll into copies and nested counts multiply: a property whose
// automaton would not fit is refused before any copy is made.
void check_size(TamrixEnv_ptr env, node_ptr psl, const char *who)
{
  if (!psl_node_check_expansion(env, psl, who)) ErrorMgr_tamrix_exit(errmgr_of(env), 1);
}

}  // namespace

Sugar_Automaton_ptr Sugar_TamrixAutomatonGenerate(TamrixEnv_ptr env, node_ptr psl)
{
  check_size(env, psl, "Sugar_TamrixAutomatonGenerate");
  Ctx c{env};
  return gen(c, psl).release();
}

Sugar_Automaton_ptr SugarTamrixAutomatonNot(TamrixEnv_ptr env, node_ptr psl)
{
  check_size(env, psl, "SugarTamrixAutomatonNot");
  Ctx c{env};
  return neg(c, psl).release();
}

node_ptr Sugar_SereForPrefixes(TamrixEnv_ptr env, node_ptr sere_node)
{
  Ctx c{env};
  return for_prefixes(c, sere_node);
}

node_ptr Sugar_SereForNever(TamrixEnv_ptr env, node_ptr sere_node)
{
  Ctx c{env};
  return never_form(c, sere_node);
}

Sugar_Automaton_ptr Sugar_SereCountedAutomaton(TamrixEnv_ptr env, node_ptr sere_node)
{
  Ctx c{env};
  return counted_directly(c, sere_node, 0, nullptr, true).release();
}

Sugar_Automaton_ptr SugarTamrixAutomatonSere(TamrixEnv_ptr env, node_ptr sere_node)
{
  check_size(env, sere_node, "SugarTamrixAutomatonSere");
  Ctx c{env};
  return sere(c, sere_node).release();
}
