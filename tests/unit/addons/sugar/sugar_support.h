// Shared parts of the PSL automata tests: a fixture with the parser and the
// add-on's memo tables, builders of PSL SERE trees, a matcher of SEREs written
// from the PSL definition of tight satisfaction (no code shared with the
// library), a composer of SERE automata from the library's constructions, and
// an acceptance check of automata on finite words.
#ifndef QORVY_TESTS_UNIT_ADDONS_SUGAR_SUGAR_SUPPORT_H
#define QORVY_TESTS_UNIT_ADDONS_SUGAR_SUGAR_SUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "addons/sugar/sugar.h"
#include "addons/sugar/sugarAutomaton.h"
#include "addons/sugar/sugarPsl.h"
#include "core/node/node.h"
#include "core/parser/psl/pslNode.h"
#include "core/utils/ErrorMgr.h"
#include "support/framework_env.h"

namespace sugar_test {

// Generated cases: the default run takes the first `ci`, QORVY_SWEEPS all.
inline int generated(int ci, int all) { return std::getenv("QORVY_SWEEPS") ? all : ci; }

// Decides in two independent ways whether a SERE matches a finite word and lets a test compare the
// answers. One way lowers the tree to a Matcher and fills a table of match positions, column by
// column. The other composes an automaton with build(), turns it into a Runner and steps sets of
// configurations. sweep() drives both over the same words and hands both verdicts to the test's
// callback. Booleans on either side end in holds(), where a letter is a bit mask of the atoms that
// are true. The text caches are shared by all automata of a test, so runner() must come before any
// stepping.
class SugarEnv : public ::testing::Test {
 protected:
  // The framework has to be up before the managers can be read from env. The add-on's quit
  // function is handed to fw, which is why TearDown has nothing to call but down().
  void SetUp() override
  {
    fw.up<qorvy_test::kReaderLayer>();
    env = fw.env();
    nm = (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
    strings = (UStringMgr_ptr)TamrixEnv_get_value(env, ENV_STRING_MGR);
    SugarTamrix_Init(env);
    fw.push_quit(SugarTamrix_Quit);
  }
  void TearDown() override { fw.down(); }

  // ---- PSL trees as the parser builds them --------------------------------
  node_ptr atom(const char *name)
  {
    return NodeMgr_find_node(nm, ATOM, (node_ptr)UStringMgr_find_string(strings, name), nullptr);
  }
  node_ptr num(int n) { return NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(n), nullptr); }
  node_ptr mk(int op, node_ptr l, node_ptr r = nullptr) { return psl_new_node(nm, op, l, r); }
  node_ptr braces(node_ptr x)
  {
    // A tree that already is a block is returned as it is, so fuse() and comp() can wrap operands
    // without doubling the braces.
    return node_get_type(x) == PSL_SERE_BLOCK ? x : mk(PSL_SERE_BLOCK, x);
  }
  node_ptr seq(node_ptr l, node_ptr r) { return mk(PSL_SERE_SEQUENCE, l, r); }
  node_ptr fuse(node_ptr l, node_ptr r) { return mk(PSL_SERE_FUSE, braces(l), braces(r)); }
  node_ptr comp(int op, node_ptr l, node_ptr r)
  {
    return mk(PSL_SERE_COMBINE, mk(op, braces(l), braces(r)));
  }
  node_ptr rep(int op, node_ptr operand, node_ptr count)
  {
    return mk(PSL_SERE_REPEAT, mk(op, operand), count);
  }
  node_ptr range(int lo, int hi)
  {
    // A negative hi stands for an open range. bounds() turns PSL_INFINITY back into -1, and
    // repeat() and repeat_automaton() read it the same way.
    return mk(PSL_BOUNDS, num(lo), hi < 0 ? mk(PSL_INFINITY, nullptr) : num(hi));
  }

  std::string text(node_ptr n)
  {
    char *t = psl_node_sprint_expr(env, n);
    std::string s = t == nullptr ? "" : t;
    // The printed text is owned by the caller, so it is copied into the string and then released;
    // a null result becomes the empty string.
    free(t);
    return s;
  }

  // ---- The meaning of SEREs ------------------------------------------------
  // Booleans over the atoms a, b, c (bits 1, 2, 4 of a letter).
  bool holds(node_ptr e, unsigned letter)
  {
    // Letter 5 (binary 101) makes a and c true and b false, so "a & !b" holds on it. Constants and
    // numbers ignore the letter, and a node that is no Boolean fails the test here, at evaluation,
    // not when the SERE is lowered.
    switch (node_get_type(e)) {
      case TRUE: return true;
      case FALSE: return false;
      case NUMBER: return node_get_int(e) != 0;
      case ATOM: {
        auto it = atom_bits_.find(e);
        if (it == atom_bits_.end()) {
          const std::string name = UStringMgr_get_string_text((string_ptr)car(e));
          // Names other than a to d all share bit 16, so two such atoms can't be told apart by a
          // letter. A sweep over 4 letters (0 to 3) varies a and b and leaves the rest false; 8
          // letters are needed to vary c.
          const unsigned bit = name == "a" ? 1u : name == "b" ? 2u : name == "c" ? 4u : name == "d" ? 8u : 16u;
          it = atom_bits_.emplace(e, bit).first;
        }
        return (letter & it->second) != 0;
      }
      case NOT: return !holds(car(e), letter);
      case AND: return holds(car(e), letter) && holds(cdr(e), letter);
      case OR: return holds(car(e), letter) || holds(cdr(e), letter);
      case IMPLIES: return !holds(car(e), letter) || holds(cdr(e), letter);
      case IFF: return holds(car(e), letter) == holds(cdr(e), letter);
      case PSL_SERE_BLOCK: return holds(car(e), letter);
      case CONTEXT: return holds(cdr(e), letter);  // names read back by the model parser
      default: ADD_FAILURE() << "not a Boolean: " << node_get_type(e); return false;
    }
  }

  // Matcher of SEREs: the SERE is first reduced to Booleans, the empty word,
  // concatenation, fusion, union, length-matching and non-length-matching
  // conjunction and the star, following the definitions of the repetitions.
  struct Op {
    // CAT is concatenation, FUS fusion with one shared letter, ANDEQ the length-matching
    // conjunction and AMP the other one. BOOL uses b; x and y are indices into Matcher::ops, with
    // -1 where there is no operand. Operands are added before the op that uses them, so their
    // indices are smaller, and column() depends on that to work in a single pass.
    enum Kind { BOOL, EPS, NONE, CAT, FUS, OR, ANDEQ, AMP, STAR } kind;
    node_ptr b;
    int x, y;
  };
  struct Matcher {
    std::vector<Op> ops;
    int root = -1;
  };

  int add(Matcher &m, Op op)
  {
    m.ops.push_back(op);
    return (int)m.ops.size() - 1;
  }
  int cat_n(Matcher &m, const std::function<int()> &part, int n)
  {
    // Starting from the empty word makes n = 0 match just that word. part is called anew for each
    // copy, so the copies are separate ops.
    int r = add(m, {Op::EPS, nullptr, -1, -1});
    for (int i = 0; i < n; ++i) r = add(m, {Op::CAT, nullptr, r, part()});
    return r;
  }
  // part repeated lo..hi times (hi < 0: no upper limit).
  int repeat(Matcher &m, const std::function<int()> &part, int lo, int hi)
  {
    // An open range is lo copies followed by a star: 2 and up becomes part, part, part[*].
    if (hi < 0) return add(m, {Op::CAT, nullptr, cat_n(m, part, lo), add(m, {Op::STAR, nullptr, part(), -1})});
    // A closed range is the union of its exact counts: 1..3 gives one copy, or two, or three. The
    // union starts from NONE, so a range with lo > hi matches nothing, not even the empty word.
    int r = add(m, {Op::NONE, nullptr, -1, -1});
    for (int k = lo; k <= hi; ++k) r = add(m, {Op::OR, nullptr, r, cat_n(m, part, k)});
    return r;
  }
  void bounds(node_ptr count, int dflt, int &lo, int &hi)
  {
    // dflt is the count meant when none is written, such as 1 for b[->]. A single number n gives
    // lo = hi = n.
    if (count == nullptr) {
      lo = hi = dflt;
    } else if (node_get_type(count) == NUMBER) {
      lo = hi = node_get_int(count);
    } else {
      lo = node_get_int(car(count));
      hi = node_get_type(cdr(count)) == PSL_INFINITY ? -1 : node_get_int(cdr(count));
    }
  }

  // Returns the index of the op that stands for s. Blocks vanish, since grouping is already in the
  // tree, and a node that is no SERE operator becomes a one-letter BOOL.
  int lower(Matcher &m, node_ptr s)
  {
    switch (node_get_type(s)) {
      case PSL_SERE_BLOCK: return lower(m, car(s));
      case PSL_SERE_SEQUENCE: return add(m, {Op::CAT, nullptr, lower(m, car(s)), lower(m, cdr(s))});
      case PSL_SERE_FUSE: return add(m, {Op::FUS, nullptr, lower(m, car(s)), lower(m, cdr(s))});
      case PSL_SERE_COMBINE: {
        node_ptr bin = car(s);
        int x = lower(m, car(bin)), y = lower(m, cdr(bin));
        switch (node_get_type(bin)) {
          case OR: return add(m, {Op::OR, nullptr, x, y});
          case AND: return add(m, {Op::AMP, nullptr, x, y});
          case PSL_OP_MATCH_AND: return add(m, {Op::ANDEQ, nullptr, x, y});
          default: ADD_FAILURE() << "compound " << node_get_type(bin); return x;
        }
      }
      case PSL_SERE_REPEAT: {
        node_ptr opnode = car(s);
        node_ptr operand = car(opnode);
        node_ptr count = cdr(s);
        int lo, hi;
        switch (node_get_type(opnode)) {
          case PSL_REP_STAR: {
            auto part = [&] {
              // A bare [*] has no operand and repeats "any letter", written as the Boolean TRUE.
              return operand == nullptr ? add(m, {Op::BOOL, mk(TRUE, nullptr), -1, -1})
                                        : lower(m, operand);
            };
            if (count == nullptr) return add(m, {Op::STAR, nullptr, part(), -1});
            bounds(count, 0, lo, hi);
            return repeat(m, part, lo, hi);
          }
          case PSL_REP_PLUS: {
            auto part = [&] {
              return operand == nullptr ? add(m, {Op::BOOL, mk(TRUE, nullptr), -1, -1})
                                        : lower(m, operand);
            };
            // One part and then a star of it. If part matches the empty word, so does the whole,
            // as it should for [+].
            return add(m, {Op::CAT, nullptr, part(), add(m, {Op::STAR, nullptr, part(), -1})});
          }
          case PSL_REP_GOTO:
          case PSL_REP_EQUAL: {
            // b[->1] is any run of !b followed by b; b[=n] is b[->n] then !b.
            node_ptr b = operand;
            node_ptr nb = mk(NOT, b);
            auto one = [&] {
              // With b = a, the word !a !a a is matched by two rounds of the star and the final
              // BOOL, while a alone uses no round.
              return add(m, {Op::CAT, nullptr,
                             add(m, {Op::STAR, nullptr, add(m, {Op::BOOL, nb, -1, -1}), -1}),
                             add(m, {Op::BOOL, b, -1, -1})});
            };
            bounds(count, 1, lo, hi);
            // For b[=0] this is just the empty word, and the star added below then matches any run
            // of letters without b.
            int r = repeat(m, one, lo, hi);
            if (node_get_type(opnode) == PSL_REP_EQUAL)
              r = add(m, {Op::CAT, nullptr, r,
                          add(m, {Op::STAR, nullptr, add(m, {Op::BOOL, nb, -1, -1}), -1})});
            return r;
          }
          default: ADD_FAILURE() << "repetition " << node_get_type(opnode); return -1;
        }
      }
      default:
        return add(m, {Op::BOOL, s, -1, -1});
    }
  }

  Matcher matcher(node_ptr sere)
  {
    Matcher m;
    m.root = lower(m, sere);
    return m;
  }

  // Column j of every op: bit i set when the op matches letters i..j-1.
  typedef std::vector<uint64_t> Column;  // bit i: from letter i; words up to 63 letters
  // Computes column j from columns 0 to j-1, for words that grow at the end. letter is the last
  // one, number j-1, and isn't used when j is 0. cols and ever must hold exactly the columns of
  // the current prefix. Start positions are bits of a 64-bit word, so j may not pass 63.
  Column column(const Matcher &m, const std::vector<Column> &cols, const std::vector<Column> &ever,
                unsigned letter, size_t j, Column *ever_out)
  {
    Column c(m.ops.size(), 0);
    Column ev(m.ops.size(), 0);
    for (size_t o = 0; o < m.ops.size(); ++o) {
      const Op &op = m.ops[o];
      uint64_t v = 0;
      const uint64_t one = 1;
      // Column j is still being built and isn't in cols yet, so a lookup at k == j goes to c,
      // where the operands are already filled in.
      auto col = [&](size_t k, int idx) { return k == j ? c[idx] : cols[k][idx]; };
      auto evr = [&](int idx) { return ev[idx]; };
      switch (op.kind) {
        // A Boolean takes exactly one letter, so the match ending at j can start only at j-1.
        case Op::BOOL: v = (j >= 1 && holds(op.b, letter)) ? one << (j - 1) : 0; break;
        case Op::EPS: v = one << j; break;
        case Op::NONE: v = 0; break;
        case Op::CAT:
          // k is the split: y matches letters k..j-1, and column k of x gives the starts from
          // which x ends right before k. k = j lets y be empty, and k = i lets x be empty.
          for (size_t k = 0; k <= j; ++k)
            if (col(j, op.y) & (one << k)) v |= col(k, op.x);
          break;
        case Op::FUS:
          // Letter k belongs to both sides, so x is read from column k+1. In a three-letter word
          // with x on letters 0..1 and y on 1..2, j = 3 and k = 1: y has bit 1 set and x has bit 0
          // in column 2. The mask keeps starts 0..k and so drops an empty match of x at k+1; k < j
          // does the same for y. Without both, fusion would accept words with no shared letter.
          for (size_t k = 0; k < j; ++k)
            if (col(j, op.y) & (one << k)) v |= col(k + 1, op.x) & ((one << (k + 1)) - 1);
          break;
        case Op::OR: v = c[op.x] | c[op.y]; break;
        case Op::ANDEQ: v = c[op.x] & c[op.y]; break;
        // Both sides start at the same letter; one ends at j and the other ended there or earlier,
        // which is what ev records.
        case Op::AMP: v = (c[op.x] & evr(op.y)) | (c[op.y] & evr(op.x)); break;
        case Op::STAR:
          // The empty word matches at each j. Otherwise the last round covers k..j-1 and the star
          // itself has matched up to k. Keeping k < j leaves out empty rounds, which add nothing
          // and would need this op's own unfinished value.
          v = one << j;
          for (size_t k = 0; k < j; ++k)
            if (c[op.x] & (one << k)) v |= cols[k][o];
          break;
      }
      c[o] = v;
      // Bit i says that the op has matched from letter i with an end at j or before. Operands must
      // have theirs set before an AMP reads it, which the order of ops ensures.
      ev[o] = (j == 0 ? 0 : ever[j - 1][o]) | v;
    }
    *ever_out = ev;
    return c;
  }

  // ---- Automata ----------------------------------------------------------
  // The Boolean of an atom text, parsed back from the text.
  node_ptr atom_formula(const char *p)
  {
    auto hit = by_text_.find(p);
    if (hit != by_text_.end()) return hit->second;
    // The explicit std::string selects the other overload, which caches by content; passing p on
    // would recurse. The address lookup in front saves building a string for each literal checked.
    node_ptr f = atom_formula(std::string(p));
    by_text_[p] = f;
    return f;
  }
  node_ptr atom_formula(const std::string &t)
  {
    auto it = parsed_.find(t);
    if (it != parsed_.end()) return it->second;
    node_ptr f = nullptr;
    // A syntax error in the text ends up as a false result here, so it can be reported together
    // with the text that caused it.
    const bool done = ErrorMgr_protect(fw.errmgr(), [&] { f = psl_get_formula_from_string(env, t.c_str()); });
    EXPECT_TRUE(done && f != nullptr) << "atom text does not parse: " << t;
    parsed_[t] = f;
    return f;
  }

  bool label_holds(SugarCube label, unsigned letter)
  {
    // A label is a conjunction, so an empty one holds on each letter. A null atom means true, and
    // negated it means false, a label no letter satisfies.
    for (const SugarLiteral &l : label) {
      bool v = l.atom == nullptr ? true : holds(atom_formula(l.atom), letter);
      if (l.negated) v = !v;
      if (!v) return false;
    }
    return true;
  }

  // Acceptance under the finite-word reading: a configuration is the set of
  // nodes a run holds; it is accepted when every node is accepting.
  struct Runner {
    std::map<const SugarNode *, int> index;
    // edges[n] lists the moves out of node n. The targets of one edge are entered together, while
    // different edges are alternatives; the terms of start are alternatives in the same way.
    std::vector<std::vector<std::pair<SugarLabel, std::vector<int>>>> edges;
    std::vector<char> accepting;
    std::set<std::vector<int>> start;
  };
  Runner runner(Sugar_Automaton_ptr a)
  {
    by_text_.clear();  // texts of released automata may share addresses with new ones
    Runner r;
    // Since C++17 the right side is evaluated before operator[] inserts n, so numbering starts at
    // 0 and stays below the size that edges and accepting get next.
    for (SugarNode *n : a->nodes) r.index[n] = (int)r.index.size();
    r.edges.resize(r.index.size());
    r.accepting.assign(r.index.size(), 0);
    for (SugarNode *n : a->accepting) r.accepting[r.index.at(n)] = 1;
    for (SugarEdge *e : a->edges) {
      std::vector<int> t;
      for (SugarNode *x : e->targets) t.push_back(r.index.at(x));
      r.edges[r.index.at(e->source)].push_back({e->label.vec(), t});
    }
    for (const SugarTerm &t : a->initial) {
      std::vector<int> c;
      for (SugarNode *x : t) c.push_back(r.index.at(x));
      std::sort(c.begin(), c.end());
      // Sorted and without duplicates, a configuration has one form, so the surrounding set merges
      // equal ones and the number of configurations stays bounded.
      c.erase(std::unique(c.begin(), c.end()), c.end());
      r.start.insert(c);
    }
    return r;
  }
  std::set<std::vector<int>> step(const Runner &r, const std::set<std::vector<int>> &configs,
                                  unsigned letter)
  {
    std::set<std::vector<int>> out;
    for (const std::vector<int> &c : configs) {
      // Every node of the configuration must take one enabled edge, and partial collects all
      // combinations: two choices for one node and three for another give six successors before
      // merging. A node with no enabled edge empties partial and the configuration dies. An empty
      // configuration has nothing to move, so it survives any letter as itself.
      std::vector<std::vector<int>> partial{{}};
      for (int n : c) {
        std::vector<std::vector<int>> next;
        for (const auto &e : r.edges[n]) {
          if (!label_holds(e.first, letter)) continue;
          for (const auto &p : partial) {
            std::vector<int> q = p;
            q.insert(q.end(), e.second.begin(), e.second.end());
            next.push_back(q);
          }
        }
        partial = std::move(next);
        if (partial.empty()) break;
      }
      for (auto &p : partial) {
        std::sort(p.begin(), p.end());
        p.erase(std::unique(p.begin(), p.end()), p.end());
        out.insert(p);
      }
    }
    return out;
  }
  bool accepts(const Runner &r, const std::set<std::vector<int>> &configs)
  {
    // No configuration left means rejection, but a configuration without nodes has nothing
    // unfulfilled and accepts.
    for (const std::vector<int> &c : configs) {
      bool all = true;
      for (int n : c) all = all && r.accepting[n];
      if (all) return true;
    }
    return false;
  }
  bool accepts_word(Sugar_Automaton_ptr a, const std::vector<unsigned> &w)
  {
    // Builds the runner again for each word; to test many words on one automaton, build it once
    // and use the other overload.
    return accepts_word(runner(a), w);
  }
  bool accepts_word(const Runner &r, const std::vector<unsigned> &w)
  {
    std::set<std::vector<int>> c = r.start;
    for (unsigned x : w) c = step(r, c, x);
    return accepts(r, c);
  }

  // Every word over `letters` letters up to max_len, walked as a tree so that
  // both sides extend one prefix at a time; check(word, expected, got).
  void sweep(const Matcher &m, Sugar_Automaton_ptr a, unsigned letters, size_t max_len,
             const std::function<void(const std::vector<unsigned> &, bool, bool)> &check)
  {
    Runner r = runner(a);
    std::vector<Column> cols, ever;
    std::vector<unsigned> word;
    std::function<void(const std::set<std::vector<int>> &)> walk =
        [&](const std::set<std::vector<int>> &configs) {
          const size_t j = word.size();
          Column ev;
          // column() runs before its result is pushed, so it sees exactly j earlier columns. The
          // first call has no last letter, hence the 0.
          cols.push_back(column(m, cols, ever, j == 0 ? 0 : word.back(), j, &ev));
          ever.push_back(ev);
          // Bit 0 of the root's column means a match from the first letter to the last, that is,
          // of the whole word. The empty word is checked first, and 4 letters with max_len 5 give
          // 1 + 4 + 16 + 64 + 256 + 1024 = 1365 checks.
          check(word, (cols.back()[m.root] & 1u) != 0, accepts(r, configs));
          if (j < max_len)
            for (unsigned x = 0; x < letters; ++x) {
              word.push_back(x);
              walk(step(r, configs, x));
              word.pop_back();
            }
          // Undoes this prefix's columns so that the caller's next letter finds the tables as they
          // were.
          cols.pop_back();
          ever.pop_back();
        };
    walk(r.start);
  }

  // Turns the alternating automaton of a length-matching conjunction into a
  // nondeterministic one over sets of nodes (a test-side subset construction).
  Sugar_Automaton_ptr to_nfa(Sugar_Automaton_ptr a)
  {
    Sugar_Automaton_ptr out = Sugar_AutomatonCreate();
    std::map<std::vector<SugarNode *>, SugarNode *> made;
    std::vector<std::vector<SugarNode *>> todo;
    // Gives the one node of out that stands for the set c. Sorting by id and removing duplicates
    // makes a set reached by different routes hit the same entry in made, so it is queued once and
    // the loop below ends. The node accepts when all members do, which includes the empty set.
    auto node_of = [&](std::vector<SugarNode *> c) {
      std::sort(c.begin(), c.end(), [](const SugarNode *x, const SugarNode *y) { return x->id < y->id; });
      c.erase(std::unique(c.begin(), c.end()), c.end());
      auto it = made.find(c);
      if (it != made.end()) return it->second;
      SugarNode *n = SugarAutomatonNewNode(out);
      made[c] = n;
      bool all = true;
      for (SugarNode *x : c)
        all = all && std::find(a->accepting.begin(), a->accepting.end(), x) != a->accepting.end();
      if (all) out->accepting.push_back(n);
      todo.push_back(c);
      return n;
    };
    for (const SugarTerm &t : a->initial) out->initial.push_back(SugarTerm{node_of(t)});
    while (!todo.empty()) {
      std::vector<SugarNode *> c = todo.back();
      todo.pop_back();
      SugarNode *src = made[c];
      // Starts with one move that asks nothing and goes nowhere, then combines it with an edge of
      // each member. For the empty set that move remains and becomes a loop on any letter, as in
      // step(). A member without edges leaves no moves at all.
      std::vector<std::pair<SugarLabel, std::vector<SugarNode *>>> moves{{SugarLabel{}, {}}};
      for (SugarNode *x : c) {
        std::vector<std::pair<SugarLabel, std::vector<SugarNode *>>> next;
        for (SugarEdge *e : x->out_edges)
          for (const auto &mv : moves) {
            SugarLabel l = SugarAutomatonMergeLabelArray(e->label, mv.first);
            std::vector<SugarNode *> t = mv.second;
            t.insert(t.end(), e->targets.begin(), e->targets.end());
            next.push_back({l, t});
          }
        moves = std::move(next);
      }
      for (auto &mv : moves) {
        // The atoms come from a, which is freed at the end, so they are interned again in out
        // before an edge keeps them.
        for (SugarLiteral &l : mv.first) l.atom = SugarAutomatonInternSymbol(out, l.atom);
        SugarNode *dst = node_of(mv.second);
        SugarAutomatonNewEdge(out, src, SugarTerm{dst}, mv.first, 0);
      }
    }
    Sugar_AutomatonFree(a);
    return finish(out);
  }

  Sugar_Automaton_ptr finish(Sugar_Automaton_ptr a)
  {
    // The flush always happens; only the pruning depends on reduce, so tests can also exercise the
    // constructions on unreduced automata.
    SugarAutomatonFlush(a);
    if (reduce) SugarAutomatonPruneLocs(a);
    return a;
  }

  // The automaton of a SERE composed from the library's constructions, every
  // intermediate result flushed and reduced.
  Sugar_Automaton_ptr build(node_ptr s)
  {
    // Follows the same cases as lower() but through the library, so an operator added to one needs
    // its counterpart in the other. The last argument of SugarAutomatonConcat chooses plain
    // concatenation (0) or fusion (1).
    switch (node_get_type(s)) {
      case PSL_SERE_BLOCK: return build(car(s));
      case PSL_SERE_SEQUENCE: {
        Sugar_Automaton_ptr l = build(car(s));
        SugarAutomatonConcat(l, build(cdr(s)), 0);
        return finish(l);
      }
      case PSL_SERE_FUSE: {
        Sugar_Automaton_ptr l = build(car(s));
        SugarAutomatonConcat(l, build(cdr(s)), 1);
        return finish(l);
      }
      case PSL_SERE_COMBINE: {
        node_ptr bin = car(s);
        switch (node_get_type(bin)) {
          case OR: {
            Sugar_Automaton_ptr l = build(car(bin));
            SugarAutomatonOr(l, build(cdr(bin)));
            return finish(l);
          }
          case PSL_OP_MATCH_AND: {
            Sugar_Automaton_ptr l = build(car(bin));
            SugarAutomatonAndEq(l, build(cdr(bin)));
            return to_nfa(l);
          }
          case AND: {
            // x is "left, then any letters" matched in equal length with right, and y is the
            // mirror image; their union lets either side end first. For {a} & {b ; c} on two
            // letters, x accepts: a takes the first letter and the loop the second. The operands
            // are built anew for each half because the constructions change their automata in
            // place.
            Sugar_Automaton_ptr x = build(car(bin));
            SugarAutomatonConcat(x, SugarAutomatonSelfLoopIdentifier(nullptr, 0), 0);
            SugarAutomatonAndEq(x, build(cdr(bin)));
            x = to_nfa(x);
            Sugar_Automaton_ptr y = build(cdr(bin));
            SugarAutomatonConcat(y, SugarAutomatonSelfLoopIdentifier(nullptr, 0), 0);
            SugarAutomatonAndEq(y, build(car(bin)));
            y = to_nfa(y);
            SugarAutomatonOr(x, y);
            return finish(x);
          }
          default: ADD_FAILURE() << "compound " << node_get_type(bin); return nullptr;
        }
      }
      case PSL_SERE_REPEAT: {
        node_ptr opnode = car(s);
        node_ptr operand = car(opnode);
        node_ptr count = cdr(s);
        int lo, hi;
        auto part = [&]() {
          return operand == nullptr ? SugarAutomatonIdentifier(nullptr, 0, 0) : build(operand);
        };
        switch (node_get_type(opnode)) {
          case PSL_REP_STAR:
            if (count == nullptr) {
              Sugar_Automaton_ptr r = part();
              SugarAutomatonStar(r);
              return finish(r);
            }
            bounds(count, 0, lo, hi);
            return repeat_automaton(part, lo, hi);
          case PSL_REP_PLUS: {
            Sugar_Automaton_ptr r = part();
            SugarAutomatonPlus(r);
            return finish(r);
          }
          case PSL_REP_GOTO:
          case PSL_REP_EQUAL: {
            const std::string b = text(operand);
            bounds(count, 1, lo, hi);
            Sugar_Automaton_ptr r = repeat_automaton([&] { return SugarAutomatonGoto(b.c_str()); }, lo, hi);
            if (node_get_type(opnode) == PSL_REP_EQUAL) {
              // The 1 negates the atom, so this star is the run of !b letters that may follow the
              // last b.
              Sugar_Automaton_ptr tail = SugarAutomatonIdentifier(b.c_str(), 1, 0);
              SugarAutomatonStar(tail);
              SugarAutomatonConcat(r, tail, 0);
              r = finish(r);
            }
            return r;
          }
          default: ADD_FAILURE(); return nullptr;
        }
      }
      case TRUE: return SugarAutomatonIdentifier(nullptr, 0, 0);
      case FALSE: return SugarAutomatonIdentifier(nullptr, 1, 0);
      default: {
        // The whole Boolean, such as a & b, becomes a single atom text; atom_formula() parses it
        // back when a label is checked.
        const std::string t = text(s);
        return finish(SugarAutomatonIdentifier(t.c_str(), 0, 0));
      }
    }
  }
  // lo copies, then hi - lo optional ones (hi < 0: a star).
  Sugar_Automaton_ptr repeat_automaton(const std::function<Sugar_Automaton_ptr()> &part, int lo, int hi)
  {
    // The empty word is the neutral start, so lo = hi = 0 accepts just that.
    Sugar_Automaton_ptr r = SugarAutomatonEpsilon(0);
    for (int i = 0; i < lo; ++i) {
      SugarAutomatonConcat(r, part(), 0);
      r = finish(r);
    }
    if (hi < 0) {
      Sugar_Automaton_ptr p = part();
      SugarAutomatonStar(p);
      SugarAutomatonConcat(r, finish(p), 0);
      return finish(r);
    }
    // For 1..3 the result is p, then (p or empty) twice. This agrees with repeat() for lo <= hi,
    // which holds for the ranges count() makes.
    for (int i = lo; i < hi; ++i) {
      Sugar_Automaton_ptr p = part();
      SugarAutomatonOr(p, SugarAutomatonEpsilon(0));
      SugarAutomatonConcat(r, finish(p), 0);
      r = finish(r);
    }
    return r;
  }

  // ---- Generated SEREs -----------------------------------------------------
  node_ptr boolean(std::mt19937 &rng, int atoms)
  {
    // atoms must be 1 to 3, since it is both the divisor and the limit of the index into names.
    const char *names[] = {"a", "b", "c"};
    node_ptr x = atom(names[rng() % atoms]);
    switch (rng() % 6) {
      case 0: return mk(NOT, x);
      case 1: return mk(AND, x, atom(names[rng() % atoms]));
      case 2: return mk(OR, mk(NOT, x), atom(names[rng() % atoms]));
      case 3: return rng() % 4 == 0 ? mk(TRUE, nullptr) : x;
      default: return x;
    }
  }
  node_ptr count(std::mt19937 &rng, int lo_min, bool allow_inf = true)
  {
    // lo_min keeps zero counts out where the caller passes 1, as for [->]. Counts stay small, at
    // most lo_min + 3, because repetitions nest and each copy enlarges the automaton.
    switch (rng() % 4) {
      case 0: return nullptr;
      case 1: return num(lo_min + (int)(rng() % 3));
      case 2: {
        int lo = lo_min + (int)(rng() % 2);
        return range(lo, lo + (int)(rng() % 3));
      }
      default:
        return allow_inf && rng() % 3 == 0 ? range(lo_min + (int)(rng() % 2), -1) : num(lo_min + 1);
    }
  }
  node_ptr sere(std::mt19937 &rng, int depth, int atoms)
  {
    // Depth falls with each recursive call, so generation ends; one time in five it stops early
    // with a Boolean, which gives uneven trees.
    if (depth == 0 || rng() % 5 == 0) return braces(boolean(rng, atoms));
    switch (rng() % 12) {
      case 0:
      case 1: return seq(sere(rng, depth - 1, atoms), sere(rng, depth - 1, atoms));
      case 2: return fuse(sere(rng, depth - 1, atoms), sere(rng, depth - 1, atoms));
      case 3:
      case 4:
      case 5:
        // With gen_compound off, these cases give sequences instead, and no |, & or && appears
        // anywhere in the tree.
        if (!gen_compound) return seq(sere(rng, depth - 1, atoms), sere(rng, depth - 1, atoms));
        // The two draws give |, & and && a third each: 1/3, then half of the remaining 2/3.
        if (rng() % 3 == 0) return comp(OR, sere(rng, depth - 1, atoms), sere(rng, depth - 1, atoms));
        if (rng() % 2 == 0) return comp(AND, sere(rng, depth - 1, atoms), sere(rng, depth - 1, atoms));
        return comp(PSL_OP_MATCH_AND, sere(rng, depth - 1, atoms), sere(rng, depth - 1, atoms));
      case 6: return rep(PSL_REP_STAR, braces(sere(rng, depth - 1, atoms)), count(rng, 0));
      case 7: return rep(PSL_REP_PLUS, braces(sere(rng, depth - 1, atoms)), nullptr);
      case 8: return rep(PSL_REP_GOTO, boolean(rng, atoms), count(rng, 1, false));
      case 9: {
        node_ptr c = count(rng, 0, false);  // the grammar wants a count for [=]
        return rep(PSL_REP_EQUAL, boolean(rng, atoms), c != nullptr ? c : num(1));
      }
      case 10: return rng() % 2 ? rep(PSL_REP_STAR, nullptr, nullptr) : rep(PSL_REP_PLUS, nullptr, nullptr);
      default: return braces(sere(rng, depth - 1, atoms));
    }
  }

  qorvy_test::FrameworkEnv fw;
  TamrixEnv_ptr env = nullptr;
  NodeMgr_ptr nm = nullptr;
  UStringMgr_ptr strings = nullptr;
  // Keyed by content, so unlike by_text_ it stays valid when automata are freed and spares parsing
  // the same text again.
  std::map<std::string, node_ptr> parsed_;
  // Atom texts by address, valid for the automaton of the last runner.
  std::map<const char *, node_ptr> by_text_;
  std::map<node_ptr, unsigned> atom_bits_;
  bool gen_compound = true;
  bool reduce = true;  // prune and reduce every intermediate automaton
};

}  // namespace sugar_test

#endif
