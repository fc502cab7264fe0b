// The PSL-to-automaton translators: SERE automata against the direct matcher
// of SERE meaning on every short word, the shapes of the formula automata the
// translation's edge cases name, and refused operators leaving through the
// error manager (the command fails, the process goes on).
#include "sugar_support.h"

#include "addons/sugar/sugarSfts.h"
#include "addons/sugar/sugarTranslate.h"

namespace sugar_test {
namespace {

class Translate : public SugarEnv {
 protected:
  void agree(node_ptr sere, Sugar_Automaton_ptr a, unsigned letters, size_t max_len)
  {
    Matcher m = matcher(sere);
    int reported = 0;
    sweep(m, a, letters, max_len, [&](const std::vector<unsigned> &w, bool want, bool got) {
      if (want == got || reported >= 3) return;
      ++reported;
      std::string word;
      for (unsigned x : w) word += std::to_string(x) + " ";
      ADD_FAILURE() << text(sere) << " on [" << word << "]: matcher " << want << ", automaton " << got;
    });
  }

  Sugar_Automaton_ptr gen(node_ptr f)
  {
    Sugar_Automaton_ptr a = nullptr;
    EXPECT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { a = Sugar_TamrixAutomatonGenerate(env, f); }));
    return a;
  }

  // "label -> target" of every edge, sources and targets by position in nodes.
  std::vector<std::string> shape(Sugar_Automaton_ptr a)
  {
    std::map<const SugarNode *, int> pos;
    for (SugarNode *n : a->nodes) pos[n] = (int)pos.size();
    std::vector<std::string> out;
    for (SugarEdge *e : a->edges) {
      std::string s = std::to_string(pos[e->source]) + ":";
      for (const SugarLiteral &l : e->label)
        s += std::string(l.negated ? "!" : "") + (l.atom != nullptr ? l.atom : "TRUE");
      s += "->";
      for (SugarNode *t : e->targets) s += std::to_string(pos[t]);
      out.push_back(s);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(Translate, SeresAgreeWithTheirMeaning)
{
  node_ptr a = braces(atom("a")), b = braces(atom("b"));
  const std::vector<node_ptr> table = {
      seq(a, b),
      fuse(a, b),
      rep(PSL_REP_STAR, seq(a, b), range(1, 2)),
      rep(PSL_REP_STAR, a, range(0, 2)),
      rep(PSL_REP_STAR, a, range(2, -1)),
      rep(PSL_REP_GOTO, atom("b"), range(2, 3)),
      rep(PSL_REP_GOTO, atom("b"), range(1, -1)),
      rep(PSL_REP_EQUAL, atom("b"), range(1, 2)),
      rep(PSL_REP_EQUAL, atom("b"), range(2, -1)),
      comp(PSL_OP_MATCH_AND, seq(a, b), rep(PSL_REP_STAR, nullptr, nullptr)),
      comp(AND, a, seq(b, b)),
  };
  for (node_ptr s : table) {
    Sugar_Automaton_ptr aut = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { aut = SugarTamrixAutomatonSere(env, s); })) << text(s);
    agree(s, aut, 4, 6);
    Sugar_AutomatonFree(aut);
  }
  std::mt19937 rng(111);
  for (int i = 0; i < 60; ++i) {
    node_ptr s = sere(rng, 1 + i % 4, 2);
    Sugar_Automaton_ptr aut = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { aut = SugarTamrixAutomatonSere(env, s); })) << text(s);
    agree(s, aut, 4, 5);
    Sugar_AutomatonFree(aut);
  }
}

// Nested counts, ranges and stars over few Booleans, so that runs of one
// Boolean and empty matches come often.
class ShorterSeres : public Translate {
 protected:
  node_ptr counted(std::mt19937 &rng, int depth)
  {
    static const char *const kAtoms[] = {"a", "a", "b"};
    if (depth == 0 || rng() % 6 == 0) {
      node_ptr x = atom(kAtoms[rng() % 3]);
      return braces(rng() % 4 == 0 ? psl_new_node(nm, NOT, x, nullptr) : x);
    }
    auto sub = [&] { return counted(rng, depth - 1); };
    auto lo = [&] { return (int)(rng() % 3); };
    switch (rng() % 10) {
      case 0: return seq(sub(), sub());
      case 1: return comp(OR, sub(), sub());
      case 2: return fuse(sub(), sub());
      case 3: return comp(rng() % 2 ? PSL_OP_MATCH_AND : AND, sub(), sub());
      case 4: return rep(PSL_REP_STAR, braces(sub()), num(lo()));
      case 5: {
        const int l = lo();
        return rep(PSL_REP_STAR, braces(sub()), range(l, rng() % 3 == 0 ? -1 : l + (int)(rng() % 3)));
      }
      case 6: return rep(rng() % 2 ? PSL_REP_STAR : PSL_REP_PLUS, braces(sub()), nullptr);
      case 7: {
        // Gotos from one: the translator reads b[->0] as b[->1].
        const int op = rng() % 2 ? PSL_REP_GOTO : PSL_REP_EQUAL;
        const int l = lo() + (op == PSL_REP_GOTO ? 1 : 0);
        node_ptr count = rng() % 2 ? num(l) : range(l, rng() % 3 == 0 ? -1 : l + (int)(rng() % 2));
        return rep(op, atom(kAtoms[rng() % 3]), count);
      }
      default: return braces(sub());
    }
  }
};

// Where only the words with a matched prefix count, the shorter SERE has the
// same such words as the original by the matcher on every short word, and
// the translator's automaton of the shorter one matches what it means.
TEST_F(ShorterSeres, KeepTheWordsWithAMatchedPrefix)
{
  node_ptr a = braces(atom("a")), b = braces(atom("b"));
  node_ptr na = braces(mk(NOT, atom("a")));
  std::vector<node_ptr> table = {
      rep(PSL_REP_STAR, a, range(2, 4)),
      rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, na, range(1, 3))), num(2)),
      rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, a, range(2, 3))), range(1, 2)),
      seq(rep(PSL_REP_STAR, a, range(1, 3)), rep(PSL_REP_STAR, b, range(2, -1))),
      seq(b, rep(PSL_REP_STAR, braces(seq(a, b)), range(1, 3))),
      rep(PSL_REP_STAR, braces(seq(a, rep(PSL_REP_STAR, b, range(0, 2)))), num(2)),
      rep(PSL_REP_EQUAL, atom("b"), range(2, 3)),
      rep(PSL_REP_EQUAL, atom("b"), num(0)),
      rep(PSL_REP_GOTO, atom("b"), range(1, 3)),
      rep(PSL_REP_PLUS, braces(seq(a, rep(PSL_REP_STAR, b, nullptr))), nullptr),
      comp(OR, seq(a, rep(PSL_REP_STAR, b, range(1, 3))), rep(PSL_REP_STAR, a, num(3))),
      fuse(rep(PSL_REP_STAR, a, range(1, 2)), rep(PSL_REP_STAR, b, range(0, 2))),
      comp(PSL_OP_MATCH_AND, rep(PSL_REP_STAR, a, range(1, 3)), rep(PSL_REP_STAR, nullptr, nullptr)),
      seq(rep(PSL_REP_EQUAL, atom("b"), num(1)), rep(PSL_REP_GOTO, atom("b"), range(1, 2))),
      rep(PSL_REP_STAR, braces(rep(PSL_REP_EQUAL, atom("b"), range(1, 2))), range(2, 3)),
      comp(OR, rep(PSL_REP_GOTO, atom("b"), num(3)), seq(rep(PSL_REP_EQUAL, atom("b"), num(1)), rep(PSL_REP_EQUAL, atom("b"), num(1)))),
      rep(PSL_REP_PLUS, braces(rep(PSL_REP_EQUAL, atom("b"), num(1))), nullptr),
      seq(rep(PSL_REP_EQUAL, atom("b"), num(0)), rep(PSL_REP_GOTO, atom("b"), num(2))),
      seq(rep(PSL_REP_GOTO, atom("b"), range(2, 3)), rep(PSL_REP_STAR, braces(rep(PSL_REP_EQUAL, atom("b"), num(1))), num(2))),
      // Counts of counts, and counts followed by more of the same operand.
      rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, braces(seq(a, b)), range(1, 3))), num(2)),
      rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, braces(seq(a, b)), range(2, 3))), range(2, 3)),
      rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, braces(fuse(a, b)), range(1, 2))), range(2, 3))), num(2)),
      rep(PSL_REP_STAR, braces(rep(PSL_REP_PLUS, braces(seq(a, na)), nullptr)), range(2, 3)),
      rep(PSL_REP_PLUS, braces(rep(PSL_REP_STAR, braces(fuse(a, seq(b, a))), range(2, -1))), nullptr),
      rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, nullptr, range(1, 2))), num(2)),
      seq(rep(PSL_REP_STAR, braces(seq(a, b)), range(1, 2)), braces(seq(a, b))),
      seq(rep(PSL_REP_STAR, braces(seq(a, b)), range(1, 2)), rep(PSL_REP_STAR, braces(seq(a, b)), range(1, 3))),
      seq(rep(PSL_REP_STAR, braces(seq(a, b)), range(1, 2)), seq(braces(seq(a, b)), b)),
      seq(rep(PSL_REP_STAR, nullptr, range(1, 2)), rep(PSL_REP_STAR, braces(seq(a, b)), num(2))),
      seq(rep(PSL_REP_STAR, braces(seq(a, b)), num(1)), rep(PSL_REP_STAR, braces(seq(b, a)), range(1, 2))),
      seq(rep(PSL_REP_STAR, braces(seq(a, b)), range(1, 2)), rep(PSL_REP_STAR, a, range(0, 2))),
      // Fusions: the right part's prefixes, unless it has the empty match.
      fuse(a, rep(PSL_REP_STAR, b, range(2, 4))),
      fuse(seq(a, b), comp(OR, rep(PSL_REP_STAR, b, range(1, 3)), seq(a, a))),
      fuse(a, rep(PSL_REP_STAR, b, range(0, 2))),
      fuse(a, comp(OR, b, rep(PSL_REP_STAR, a, num(0)))),
      // Unions of counts of one operand, and of different ones.
      comp(OR, rep(PSL_REP_GOTO, atom("b"), num(3)), comp(OR, rep(PSL_REP_GOTO, atom("b"), num(2)), seq(a, a))),
      comp(OR, rep(PSL_REP_STAR, braces(seq(a, b)), num(2)), rep(PSL_REP_STAR, braces(seq(a, b)), num(1))),
      comp(OR, rep(PSL_REP_GOTO, atom("b"), num(2)), rep(PSL_REP_GOTO, atom("a"), num(1))),
      comp(OR, rep(PSL_REP_STAR, a, num(3)), rep(PSL_REP_STAR, b, num(1))),
      // Runs followed by parts that more of the run in front keeps matched,
      // and by parts it does not.
      seq(rep(PSL_REP_STAR, a, range(1, 4)), rep(PSL_REP_GOTO, atom("b"), num(2))),
      seq(rep(PSL_REP_STAR, a, range(1, 4)), comp(OR, rep(PSL_REP_STAR, a, num(2)), rep(PSL_REP_GOTO, atom("b"), num(1)))),
      seq(rep(PSL_REP_STAR, b, range(1, 3)), rep(PSL_REP_STAR, nullptr, num(2))),
      seq(rep(PSL_REP_STAR, a, range(1, 3)), rep(PSL_REP_STAR, b, num(2))),
      seq(rep(PSL_REP_STAR, a, range(1, 3)), comp(OR, rep(PSL_REP_STAR, a, num(2)), b)),
      seq(rep(PSL_REP_STAR, a, range(1, 3)), seq(rep(PSL_REP_GOTO, atom("b"), num(1)), a)),
      seq(rep(PSL_REP_STAR, braces(seq(a, b)), range(1, 3)), rep(PSL_REP_GOTO, atom("b"), num(2))),
  };
  std::mt19937 rng(149);
  for (int i = 0, n = generated(150, 600); i < n; ++i) table.push_back(counted(rng, 1 + i % 4));
  for (node_ptr s : table) {
    node_ptr t = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { t = Sugar_SereForPrefixes(env, s); })) << text(s);
    ASSERT_NE(t, nullptr) << text(s);
    Sugar_Automaton_ptr aut = nullptr;
    if (!ErrorMgr_protect(fw.errmgr(), [&] { aut = SugarTamrixAutomatonSere(env, t); })) {
      // Refused: the original must be refused too.
      Sugar_Automaton_ptr orig = nullptr;
      EXPECT_FALSE(ErrorMgr_protect(fw.errmgr(), [&] { orig = SugarTamrixAutomatonSere(env, s); }))
          << text(s) << " refused only as " << text(t);
      if (orig != nullptr) Sugar_AutomatonFree(orig);
      continue;
    }
    // Whether some prefix matched, in the sweep's word order, for a matcher.
    auto prefixed = [&](node_ptr sere, bool check_automaton) {
      std::vector<bool> out, on_path;
      Matcher m = matcher(sere);
      int reported = 0;
      sweep(m, aut, 4, 6, [&](const std::vector<unsigned> &w, bool want, bool got) {
        on_path.resize(w.size() + 1);
        on_path[w.size()] = want || (!w.empty() && on_path[w.size() - 1]);
        out.push_back(on_path[w.size()]);
        if (check_automaton && want != got && reported++ < 3)
          ADD_FAILURE() << text(t) << ": matcher " << want << ", automaton " << got;
      });
      return out;
    };
    const std::vector<bool> want = prefixed(s, false), got = prefixed(t, true);
    EXPECT_EQ(want, got) << text(s) << "  ==>  " << text(t);
    Sugar_AutomatonFree(aut);
  }
}

// A length-matching conjunction of operands with no common length matches
// nothing; one whose lengths meet, even at one length only, matches what the
// matcher says, on every short word.
TEST_F(ShorterSeres, ConjunctionsByLength)
{
  node_ptr a = braces(atom("a")), b = braces(atom("b"));
  auto both = [&](node_ptr x, node_ptr y) { return comp(PSL_OP_MATCH_AND, x, y); };
  std::vector<node_ptr> table = {
      both(rep(PSL_REP_STAR, a, range(2, 3)), rep(PSL_REP_STAR, b, range(4, 5))),
      both(rep(PSL_REP_STAR, a, range(2, 3)), rep(PSL_REP_STAR, b, range(3, 5))),
      both(fuse(rep(PSL_REP_STAR, a, num(2)), rep(PSL_REP_STAR, b, num(2))), rep(PSL_REP_STAR, nullptr, num(3))),
      both(fuse(rep(PSL_REP_STAR, a, num(2)), rep(PSL_REP_STAR, b, num(2))), rep(PSL_REP_STAR, nullptr, num(4))),
      both(seq(a, rep(PSL_REP_STAR, b, nullptr)), rep(PSL_REP_STAR, nullptr, num(0))),
      both(rep(PSL_REP_GOTO, atom("b"), num(3)), rep(PSL_REP_STAR, a, num(2))),
      both(rep(PSL_REP_GOTO, atom("b"), num(2)), rep(PSL_REP_STAR, a, range(1, 2))),
      both(rep(PSL_REP_EQUAL, atom("b"), num(2)), rep(PSL_REP_STAR, braces(seq(a, b)), num(1))),
      both(rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, a, range(1, 2))), range(2, 3)), rep(PSL_REP_STAR, b, num(7))),
      both(rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, a, range(1, 2))), range(2, 3)), rep(PSL_REP_STAR, b, num(6))),
      both(comp(AND, rep(PSL_REP_STAR, a, num(3)), b), rep(PSL_REP_STAR, b, num(2))),
      both(comp(AND, rep(PSL_REP_STAR, a, num(3)), b), rep(PSL_REP_STAR, b, num(3))),
      both(both(rep(PSL_REP_STAR, a, num(2)), rep(PSL_REP_STAR, b, num(3))), rep(PSL_REP_STAR, a, num(2))),
      both(rep(PSL_REP_PLUS, braces(rep(PSL_REP_STAR, a, num(0))), nullptr), rep(PSL_REP_STAR, b, num(0))),
  };
  std::mt19937 rng(1490);
  for (int i = 0, n = generated(120, 480); i < n; ++i) table.push_back(both(counted(rng, 1 + i % 3), counted(rng, 1 + i % 3)));
  for (node_ptr s : table) {
    Sugar_Automaton_ptr aut = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { aut = SugarTamrixAutomatonSere(env, s); })) << text(s);
    agree(s, aut, 4, 6);
    Sugar_AutomatonFree(aut);
  }
}

// Runs of one Boolean shrink to their shortest length, ranges to their low
// count, and a SERE with the empty match to the empty SERE; the rest stays.
TEST_F(ShorterSeres, Examples)
{
  node_ptr a = braces(atom("a")), b = braces(atom("b"));
  node_ptr na = braces(mk(NOT, atom("a")));
  const std::vector<std::pair<node_ptr, std::string>> rows = {
      {rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, na, range(26, 44))), num(26))),
           range(2, 28)),
       text(rep(PSL_REP_STAR, na, num(1352)))},
      {rep(PSL_REP_STAR, braces(seq(a, b)), range(2, 40)),
       text(seq(rep(PSL_REP_STAR, braces(seq(a, b)), num(1)), braces(seq(a, b))))},
      {seq(b, rep(PSL_REP_STAR, a, range(3, -1))), text(seq(b, rep(PSL_REP_STAR, a, num(3))))},
      {rep(PSL_REP_EQUAL, atom("b"), range(4, 9)), text(rep(PSL_REP_GOTO, atom("b"), num(4)))},
      {seq(b, rep(PSL_REP_EQUAL, atom("b"), range(0, 9))), text(b)},
      {rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, braces(rep(PSL_REP_GOTO, atom("a"), num(3))), nullptr)), num(9)),
       text(rep(PSL_REP_STAR, nullptr, num(0)))},
      {seq(a, rep(PSL_REP_STAR, b, num(4))), text(seq(a, rep(PSL_REP_STAR, b, num(4))))},
      {comp(PSL_OP_MATCH_AND, a, rep(PSL_REP_STAR, b, range(1, 3))),
       text(comp(PSL_OP_MATCH_AND, a, rep(PSL_REP_STAR, b, range(1, 3))))},
      {rep(PSL_REP_STAR, a, range(3, 1)), text(rep(PSL_REP_STAR, a, range(3, 1)))},  // left to the translator
      // Counts of occurrences: their least count, however many counts there are.
      {rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, braces(rep(PSL_REP_EQUAL, atom("b"), num(12))), range(4, 18))),
           num(21)),
       text(rep(PSL_REP_GOTO, atom("b"), num(1008)))},
      {seq(rep(PSL_REP_GOTO, atom("b"), range(5, 9)), rep(PSL_REP_EQUAL, atom("b"), num(3))),
       text(rep(PSL_REP_GOTO, atom("b"), num(8)))},
      {comp(OR, rep(PSL_REP_GOTO, atom("b"), num(7)), rep(PSL_REP_PLUS, braces(rep(PSL_REP_EQUAL, atom("b"), num(2))), nullptr)),
       text(rep(PSL_REP_GOTO, atom("b"), num(2)))},
      {seq(rep(PSL_REP_EQUAL, atom("b"), num(0)), rep(PSL_REP_GOTO, atom("b"), num(0))),
       text(rep(PSL_REP_GOTO, atom("b"), num(1)))},
      // A count of a range of counts is a range of counts: its least count.
      {rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, braces(seq(a, b)), range(1, 31))), num(49)),
       text(rep(PSL_REP_STAR, braces(seq(a, b)), num(49)))},
      {rep(PSL_REP_STAR, braces(rep(PSL_REP_PLUS, braces(seq(a, b)), nullptr)), range(3, 7)),
       text(rep(PSL_REP_STAR, braces(seq(a, b)), num(3)))},
      // ... with its least count of the operand kept as one operand.
      {rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, braces(seq(a, b)), range(3, 5))), range(4, 6)),
       text(seq(rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, braces(seq(a, b)), num(3))), num(3)),
                rep(PSL_REP_STAR, braces(seq(a, b)), num(3))))},
      {rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, braces(seq(a, b)), range(2, 3))), range(3, 5))),
           num(4)),
       text(seq(rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, braces(seq(a, b)), num(2))), num(11)),
                rep(PSL_REP_STAR, braces(seq(a, b)), num(2))))},
      // A range followed by its own operand, or a count of it, and a
      // sequence ending in a nullable part.
      {seq(rep(PSL_REP_STAR, braces(seq(a, b)), range(4, 9)), braces(seq(a, b))),
       text(rep(PSL_REP_STAR, braces(seq(a, b)), num(5)))},
      {seq(rep(PSL_REP_STAR, braces(seq(a, b)), range(4, 9)), rep(PSL_REP_STAR, braces(seq(a, b)), range(2, 3))),
       text(rep(PSL_REP_STAR, braces(seq(a, b)), num(6)))},
      {seq(rep(PSL_REP_STAR, braces(seq(a, b)), range(4, 9)), rep(PSL_REP_STAR, b, range(0, 3))),
       text(seq(rep(PSL_REP_STAR, braces(seq(a, b)), num(3)), braces(seq(a, b))))},
      // Two Booleans: not one count.
      {seq(rep(PSL_REP_GOTO, atom("a"), num(2)), rep(PSL_REP_GOTO, atom("b"), num(3))),
       text(seq(rep(PSL_REP_GOTO, atom("a"), num(2)), rep(PSL_REP_GOTO, atom("b"), num(3))))},
      // A fusion's right part in prefix form, unless it matches the empty word.
      {fuse(na, rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, b, range(3, 9))), num(4))),
       text(fuse(na, rep(PSL_REP_STAR, b, num(12))))},
      {fuse(na, rep(PSL_REP_STAR, b, range(0, 9))), text(fuse(na, rep(PSL_REP_STAR, b, range(0, 9))))},
      // Of two counts of one operand in a union, the lower.
      {comp(OR, comp(OR, rep(PSL_REP_STAR, a, num(43)), rep(PSL_REP_GOTO, atom("b"), num(47))),
            rep(PSL_REP_STAR, braces(rep(PSL_REP_EQUAL, atom("b"), num(48))), num(45))),
       text(comp(OR, rep(PSL_REP_STAR, a, num(43)), rep(PSL_REP_GOTO, atom("b"), num(47))))},
      {comp(OR, rep(PSL_REP_GOTO, atom("b"), num(4)), rep(PSL_REP_GOTO, atom("a"), num(2))),
       text(comp(OR, rep(PSL_REP_GOTO, atom("b"), num(4)), rep(PSL_REP_GOTO, atom("a"), num(2))))},
      // A range of runs before a part that more of the run in front keeps
      // matched: its shortest length; before one it does not keep, the range.
      {seq(rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, a, range(10, 45))), num(11)),
           comp(OR, rep(PSL_REP_STAR, a, num(43)), rep(PSL_REP_GOTO, atom("b"), num(47)))),
       text(seq(rep(PSL_REP_STAR, a, num(110)),
                comp(OR, rep(PSL_REP_STAR, a, num(43)), rep(PSL_REP_GOTO, atom("b"), num(47)))))},
      {seq(rep(PSL_REP_STAR, a, range(2, 9)), rep(PSL_REP_STAR, b, num(3))),
       text(seq(rep(PSL_REP_STAR, a, range(2, 9)), rep(PSL_REP_STAR, b, num(3))))},
  };
  for (const auto &[s, want] : rows) {
    node_ptr t = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { t = Sugar_SereForPrefixes(env, s); })) << text(s);
    EXPECT_EQ(text(t), want) << text(s);
  }
}

// Under never only the words with a part that matches count: the never form
// has the same such words as the original by the matcher on every short
// word, its automaton matches what it means, and the shrinking of its left
// end gives the shapes below.
TEST_F(ShorterSeres, NeverFormsKeepTheWordsWithAMatchingPart)
{
  node_ptr a = braces(atom("a")), b = braces(atom("b"));
  node_ptr na = braces(mk(NOT, atom("a")));
  const std::vector<std::pair<node_ptr, std::string>> rows = {
      // A nullable part on the left goes, and with it what precedes it.
      {seq(rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, b, range(0, 3))), range(2, 4))),
               range(2, 3)),
           a),
       text(a)},
      {seq(seq(rep(PSL_REP_STAR, b, nullptr), rep(PSL_REP_STAR, a, nullptr)), seq(rep(PSL_REP_EQUAL, atom("b"), num(0)), na)),
       text(na)},
      // A run on the left: its shortest length; a range: its low count.
      {seq(rep(PSL_REP_STAR, a, range(2, 9)), rep(PSL_REP_STAR, b, num(3))),
       text(seq(rep(PSL_REP_STAR, a, num(2)), rep(PSL_REP_STAR, b, num(3))))},
      {fuse(rep(PSL_REP_STAR, a, range(3, 5)), b), text(fuse(rep(PSL_REP_STAR, a, num(3)), b))},
      {seq(rep(PSL_REP_STAR, braces(seq(rep(PSL_REP_STAR, a, range(1, 4)), b)), range(2, 6)), na),
       text(seq(seq(braces(seq(rep(PSL_REP_STAR, a, num(1)), b)),
                    rep(PSL_REP_STAR, braces(seq(rep(PSL_REP_STAR, a, range(1, 4)), b)), num(1))),
                na))},
      // Where the left part is no match of its own, it stays.
      {seq(seq(b, rep(PSL_REP_STAR, a, nullptr)), na), text(seq(seq(b, rep(PSL_REP_STAR, a, nullptr)), na))},
      // A fusion whose left part may be empty, and an occurrence count, stay.
      {fuse(rep(PSL_REP_STAR, a, range(0, 5)), b), text(fuse(rep(PSL_REP_STAR, a, range(0, 5)), b))},
      {seq(rep(PSL_REP_GOTO, atom("b"), num(3)), a), text(seq(rep(PSL_REP_GOTO, atom("b"), num(3)), a))},
      {comp(PSL_OP_MATCH_AND, rep(PSL_REP_STAR, a, range(1, 3)), rep(PSL_REP_STAR, b, range(2, 4))),
       text(comp(PSL_OP_MATCH_AND, rep(PSL_REP_STAR, a, range(1, 3)), rep(PSL_REP_STAR, b, range(2, 4))))},
  };
  std::vector<node_ptr> table;
  for (const auto &[s, want] : rows) {
    node_ptr t = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { t = Sugar_SereForNever(env, s); })) << text(s);
    EXPECT_EQ(text(t), want) << text(s);
    table.push_back(s);
  }
  // Alone, and with a part on either side (the left end is what shrinks).
  std::mt19937 rng(1492);
  const int random = generated(120, 600);
  for (int i = 0; i < random; ++i) {
    node_ptr x = counted(rng, 1 + i % 4);
    if (i % 3 == 1) x = seq(x, counted(rng, 1 + i % 3));
    if (i % 3 == 2) x = fuse(x, counted(rng, 1 + i % 3));
    table.push_back(x);
  }
  const unsigned kLetters = 4;
  const size_t kLength = 6;
  // Whether some part of the word matched, for every word in the walk's order.
  auto with_a_match = [&](node_ptr sere) {
    const Matcher m = matcher(sere);
    std::vector<bool> out;
    std::vector<Column> cols, ever;
    std::vector<unsigned> word;
    std::function<void(bool)> walk = [&](bool before) {
      const size_t j = word.size();
      Column ev;
      cols.push_back(column(m, cols, ever, j == 0 ? 0 : word.back(), j, &ev));
      ever.push_back(ev);
      const bool now = before || cols.back()[m.root] != 0;
      out.push_back(now);
      if (j < kLength)
        for (unsigned x = 0; x < kLetters; ++x) {
          word.push_back(x);
          walk(now);
          word.pop_back();
        }
      cols.pop_back();
      ever.pop_back();
    };
    walk(false);
    return out;
  };
  int changed = 0;
  for (size_t k = 0; k < table.size(); ++k) {
    node_ptr s = table[k];
    node_ptr t = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { t = Sugar_SereForNever(env, s); })) << text(s);
    ASSERT_NE(t, nullptr) << text(s);
    if (t != Sugar_SereForPrefixes(env, s) && k >= rows.size()) ++changed;
    Sugar_Automaton_ptr aut = nullptr;
    if (!ErrorMgr_protect(fw.errmgr(), [&] { aut = SugarTamrixAutomatonSere(env, t); })) {
      Sugar_Automaton_ptr orig = nullptr;
      EXPECT_FALSE(ErrorMgr_protect(fw.errmgr(), [&] { orig = SugarTamrixAutomatonSere(env, s); }))
          << text(s) << " refused only as " << text(t);
      if (orig != nullptr) Sugar_AutomatonFree(orig);
      continue;
    }
    agree(t, aut, kLetters, kLength);
    Sugar_AutomatonFree(aut);
    EXPECT_EQ(with_a_match(s), with_a_match(t)) << text(s) << "  ==>  " << text(t);
  }
  // The random SEREs reach the rewrite, not only the table.
  EXPECT_GT(changed, random / 10);
}

// SEREs of one Boolean's runs, or of counts of its occurrences, nested with
// small counts, ranges, stars, the empty SERE and nullable operands.
class CountedSeres : public Translate {
 protected:
  node_ptr runs(std::mt19937 &rng, int depth, node_ptr b)
  {
    if (depth == 0 || rng() % 5 == 0) return braces(b);
    auto sub = [&] { return runs(rng, depth - 1, b); };
    auto lo = [&] { return (int)(rng() % 3); };
    switch (rng() % 9) {
      case 0: return seq(sub(), sub());
      case 1: return comp(OR, sub(), sub());
      case 2: return fuse(sub(), sub());
      case 3: return comp(PSL_OP_MATCH_AND, sub(), sub());
      case 4: return rep(PSL_REP_STAR, braces(sub()), num(lo()));
      case 5: {
        const int l = lo();
        return rep(PSL_REP_STAR, braces(sub()), range(l, rng() % 3 == 0 ? -1 : l + (int)(rng() % 3)));
      }
      case 6: return rep(rng() % 2 ? PSL_REP_STAR : PSL_REP_PLUS, braces(sub()), nullptr);
      case 7: return seq(sub(), rep(PSL_REP_STAR, nullptr, num(0)));
      default: return braces(sub());
    }
  }
  node_ptr counts(std::mt19937 &rng, int depth, node_ptr b)
  {
    auto lo = [&] { return (int)(rng() % 3); };
    if (depth == 0 || rng() % 4 == 0) {
      const int op = rng() % 2 ? PSL_REP_GOTO : PSL_REP_EQUAL;
      const int l = lo() + (op == PSL_REP_GOTO ? 1 : 0);
      node_ptr count = rng() % 2 ? num(l) : range(l, rng() % 3 == 0 ? -1 : l + (int)(rng() % 2));
      return rep(op, b, count);
    }
    auto sub = [&] { return counts(rng, depth - 1, b); };
    switch (rng() % 7) {
      case 0: return seq(sub(), sub());
      case 1: return comp(OR, sub(), sub());
      case 2: return rep(PSL_REP_STAR, braces(sub()), num(lo()));
      case 3: {
        const int l = lo();
        return rep(PSL_REP_STAR, braces(sub()), range(l, rng() % 3 == 0 ? -1 : l + (int)(rng() % 2)));
      }
      case 4: return rep(rng() % 2 ? PSL_REP_STAR : PSL_REP_PLUS, braces(sub()), nullptr);
      case 5: return seq(sub(), rep(PSL_REP_STAR, nullptr, num(0)));
      default: return braces(sub());
    }
  }
};

// The automata built from lengths and counts accept, on every short word,
// what the matcher matches.
TEST_F(CountedSeres, AgreeWithTheMatcher)
{
  node_ptr a = braces(atom("a")), na = braces(mk(NOT, atom("a"))), b = braces(atom("b"));
  node_ptr eps = rep(PSL_REP_STAR, nullptr, num(0));
  const std::vector<node_ptr> table = {
      rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, na, range(1, 2))), num(2))), range(0, 2)),
      rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, a, num(2))), range(1, 3)),
      rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, a, range(2, 3))), nullptr),
      rep(PSL_REP_PLUS, braces(rep(PSL_REP_STAR, a, range(2, 3))), nullptr),
      rep(PSL_REP_STAR, a, num(0)),
      seq(eps, rep(PSL_REP_STAR, a, range(0, 2))),
      fuse(rep(PSL_REP_STAR, a, range(1, 3)), rep(PSL_REP_STAR, a, range(2, -1))),
      comp(PSL_OP_MATCH_AND, rep(PSL_REP_STAR, a, range(1, 4)), rep(PSL_REP_STAR, braces(seq(a, rep(PSL_REP_STAR, a, range(0, 1)))), nullptr)),
      rep(PSL_REP_GOTO, atom("a"), num(1)),
      rep(PSL_REP_GOTO, atom("a"), range(1, -1)),
      rep(PSL_REP_EQUAL, atom("a"), num(0)),
      rep(PSL_REP_EQUAL, atom("a"), range(0, 2)),
      rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, braces(rep(PSL_REP_GOTO, atom("a"), num(2))), num(2))), range(0, 2)),
      rep(PSL_REP_STAR, braces(rep(PSL_REP_EQUAL, atom("a"), num(1))), nullptr),
      rep(PSL_REP_PLUS, braces(rep(PSL_REP_GOTO, atom("a"), range(1, 2))), nullptr),
      seq(rep(PSL_REP_EQUAL, atom("a"), num(1)), rep(PSL_REP_GOTO, atom("a"), num(1))),
      seq(rep(PSL_REP_GOTO, atom("a"), num(1)), rep(PSL_REP_EQUAL, atom("a"), range(0, 1))),
      comp(OR, rep(PSL_REP_EQUAL, atom("a"), num(2)), rep(PSL_REP_GOTO, atom("a"), range(3, -1))),
      // Length-matching conjunctions of runs of different Booleans: runs of
      // both, of the lengths they share.
      comp(PSL_OP_MATCH_AND, rep(PSL_REP_STAR, a, range(1, 4)),
           rep(PSL_REP_STAR, braces(seq(b, rep(PSL_REP_STAR, b, range(0, 1)))), nullptr)),
      rep(PSL_REP_STAR, braces(comp(PSL_OP_MATCH_AND, a, b)), range(2, 3)),
      seq(comp(PSL_OP_MATCH_AND, rep(PSL_REP_STAR, a, range(1, 3)), rep(PSL_REP_STAR, b, nullptr)),
          comp(PSL_OP_MATCH_AND, b, a)),
      comp(PSL_OP_MATCH_AND, rep(PSL_REP_STAR, na, range(0, 2)), rep(PSL_REP_STAR, a, range(0, 3))),
      rep(PSL_REP_PLUS,
          braces(comp(PSL_OP_MATCH_AND, rep(PSL_REP_STAR, a, range(1, 2)), rep(PSL_REP_STAR, b, range(1, -1)))),
          nullptr),
      comp(PSL_OP_MATCH_AND, rep(PSL_REP_STAR, b, range(2, -1)),
           comp(PSL_OP_MATCH_AND, rep(PSL_REP_STAR, a, num(3)), rep(PSL_REP_STAR, b, range(0, 5)))),
      // Unions of one-letter SEREs: runs of the disjunction of their letters.
      rep(PSL_REP_STAR, braces(comp(OR, a, b)), range(2, 4)),
      rep(PSL_REP_PLUS, braces(comp(OR, comp(OR, a, na), b)), nullptr),
      comp(PSL_OP_MATCH_AND, rep(PSL_REP_STAR, braces(comp(OR, a, b)), range(1, 3)), rep(PSL_REP_STAR, na, nullptr)),
      seq(comp(OR, a, b), rep(PSL_REP_STAR, braces(comp(OR, b, a)), num(2))),
      rep(PSL_REP_STAR, braces(comp(OR, comp(PSL_OP_MATCH_AND, a, b), b)), range(0, 3)),
      comp(OR, rep(PSL_REP_STAR, braces(comp(OR, a, b)), num(2)), rep(PSL_REP_STAR, braces(comp(OR, b, a)), num(3))),
      // Fusions of one-letter SEREs: runs of the conjunction of their letters.
      rep(PSL_REP_STAR, braces(fuse(b, braces(mk(AND, atom("a"), atom("b"))))), range(2, 4)),
      rep(PSL_REP_PLUS, braces(fuse(a, b)), nullptr),
      rep(PSL_REP_STAR, braces(fuse(a, na)), num(2)),
      seq(fuse(na, b), rep(PSL_REP_STAR, braces(fuse(na, b)), range(0, 2))),
      rep(PSL_REP_STAR, braces(fuse(comp(OR, a, b), na)), range(1, 3)),
      rep(PSL_REP_STAR, braces(fuse(fuse(a, b), comp(OR, na, b))), range(1, 3)),
      comp(PSL_OP_MATCH_AND, rep(PSL_REP_STAR, braces(fuse(a, b)), range(1, 3)), rep(PSL_REP_STAR, b, nullptr)),
      fuse(rep(PSL_REP_STAR, braces(fuse(b, a)), range(1, 2)), rep(PSL_REP_STAR, braces(fuse(a, b)), range(1, 2))),
  };
  auto check = [&](node_ptr s, bool must_build) {
    Sugar_Automaton_ptr aut = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { aut = Sugar_SereCountedAutomaton(env, s); })) << text(s);
    if (must_build) {
      ASSERT_NE(aut, nullptr) << text(s);
    }
    if (aut == nullptr) return;
    agree(s, aut, 4, must_build ? 7 : 6);
    Sugar_AutomatonFree(aut);
  };
  for (node_ptr s : table) check(s, true);
  std::mt19937 rng(1491);
  node_ptr bools[] = {atom("a"), mk(NOT, atom("a")), atom("b")};
  for (int i = 0, n = generated(160, 800); i < n; ++i) {
    node_ptr b = bools[rng() % 3];
    check(i % 2 ? runs(rng, 1 + i % 4, b) : counts(rng, 1 + i % 4, b), false);
  }
  // Conjunctions of runs of two Booleans, alone, repeated, or followed by
  // another conjunction of the same two.
  for (int i = 0, n = generated(80, 400); i < n; ++i) {
    node_ptr x = bools[rng() % 3], y = bools[rng() % 3];
    auto both = [&] { return comp(PSL_OP_MATCH_AND, runs(rng, 1 + i % 3, x), runs(rng, 1 + i % 3, y)); };
    node_ptr s = both();
    if (i % 3 == 1) s = rep(PSL_REP_STAR, braces(s), range((int)(rng() % 2), rng() % 2 ? -1 : 2));
    if (i % 3 == 2) s = seq(s, both());
    check(s, false);
  }
  // Runs of a union of two Booleans, alone or in a conjunction with runs of
  // a third.
  for (int i = 0, n = generated(60, 300); i < n; ++i) {
    node_ptr x = bools[rng() % 3], y = bools[rng() % 3], z = bools[rng() % 3];
    node_ptr s = runs(rng, 1 + i % 3, comp(OR, braces(x), braces(y)));
    if (i % 2 == 1) s = comp(PSL_OP_MATCH_AND, s, runs(rng, 1 + i % 3, z));
    check(s, false);
  }
  // Mixed Booleans and other operators are left to the unrolling.
  for (node_ptr s : {seq(a, braces(atom("b"))), comp(AND, a, rep(PSL_REP_STAR, a, num(2))),
                     seq(rep(PSL_REP_GOTO, atom("a"), num(1)), rep(PSL_REP_GOTO, atom("b"), num(1))),
                     seq(a, rep(PSL_REP_GOTO, atom("a"), num(1))), seq(comp(PSL_OP_MATCH_AND, a, b), a),
                     comp(OR, comp(PSL_OP_MATCH_AND, a, b), rep(PSL_REP_STAR, b, num(2))), comp(OR, a, rep(PSL_REP_STAR, b, num(2))),
                     seq(comp(OR, a, b), a), fuse(a, rep(PSL_REP_STAR, b, num(2))),
                     rep(PSL_REP_STAR, braces(fuse(rep(PSL_REP_STAR, a, range(1, 2)), b)), num(3)),
                     seq(fuse(a, b), a)}) {
    Sugar_Automaton_ptr aut = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { aut = Sugar_SereCountedAutomaton(env, s); })) << text(s);
    EXPECT_EQ(aut, nullptr) << text(s);
    if (aut != nullptr) Sugar_AutomatonFree(aut);
  }
}

// never of a long count of one Boolean's occurrences: its prefix form b[->n]
// is a chain of n counts whose complement is built unreduced. On words with
// b at random places a prefix is accepted exactly while it holds fewer than n
// b's, and the reduction finds nothing left to merge.
TEST_F(CountedSeres, NeverOfLongOccurrenceCounts)
{
  node_ptr b = atom("b");
  auto eq = [&](int n) { return rep(PSL_REP_EQUAL, b, num(n)); };
  auto go = [&](int n) { return rep(PSL_REP_GOTO, b, num(n)); };
  const std::vector<std::pair<node_ptr, int>> rows = {
      {go(70), 70},
      {rep(PSL_REP_STAR, braces(eq(3)), num(30)), 90},
      {rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, braces(go(2)), num(5))), num(8)), 80},
      {rep(PSL_REP_STAR, braces(eq(4)), range(20, 30)), 80},
      {seq(go(40), rep(PSL_REP_EQUAL, b, range(30, 45))), 70},
      {comp(OR, go(70), eq(75)), 70},
      {comp(OR, rep(PSL_REP_STAR, braces(go(3)), num(25)), rep(PSL_REP_STAR, braces(eq(2)), range(40, -1))), 75},
  };
  std::mt19937 rng(1493);
  for (const auto &[s, n] : rows) {
    Sugar_Automaton_ptr aut = gen(mk(PSL_OP_NEVER, s));
    ASSERT_NE(aut, nullptr) << text(s);
    Runner r = runner(aut);
    int reported = 0;
    for (int w = 0; w < 6; ++w) {
      std::set<std::vector<int>> configs = r.start;
      int bs = 0;
      // Letters: bit 1 is b; some words thin out the b's.
      const unsigned sparse = (unsigned)w;
      for (int j = 1; j <= n + 12; ++j) {
        const bool is_b = rng() % 8 >= sparse;
        bs += is_b ? 1 : 0;
        configs = step(r, configs, is_b ? 2u : 0u);
        const bool want = bs < n, got = accepts(r, configs);
        if (want != got && reported++ < 3)
          ADD_FAILURE() << "never " << text(s) << " after " << j << " letters, " << bs << " of them b: expected "
                        << want << ", automaton " << got;
        if (!got && !want) break;
      }
    }
    const size_t built = aut->nodes.size();
    Sugar_Automaton_ptr reduced = Sugar_AutomatonCopy(aut);
    SugarAutomatonPruneLocs(reduced);
    EXPECT_EQ(reduced->nodes.size(), built) << "never " << text(s);
    Sugar_AutomatonFree(reduced);
    Sugar_AutomatonFree(aut);
  }
}

// never over a long chain of one Boolean is built at once: it prints as the
// steps it stands for build it (the chain's complement, the node that starts
// a run at every letter, the clean-up), and on words where the Boolean holds
// in long stretches a prefix is accepted exactly while no stretch (runs) or
// no count of it (occurrences) has reached the SERE's shortest one.
TEST_F(CountedSeres, NeverOfOneBooleanChainsAsTheStepsBuildThem)
{
  node_ptr a = atom("a"), b = atom("b"), na = mk(NOT, a), ab = mk(AND, a, b);
  auto star = [&](node_ptr x, node_ptr count) { return rep(PSL_REP_STAR, braces(x), count); };
  auto go = [&](int n) { return rep(PSL_REP_GOTO, b, num(n)); };
  auto eq = [&](int n) { return rep(PSL_REP_EQUAL, b, num(n)); };
  // Letters: bit 0 is a, bit 1 is b.
  auto is_a = [](unsigned x) { return (x & 1u) != 0; };
  auto is_b = [](unsigned x) { return (x & 2u) != 0; };
  struct Row {
    node_ptr sere;
    std::function<bool(unsigned)> holds;  // the Boolean counted
    int n;                                // its shortest stretch or count
    bool stretch;                         // runs (else occurrences)
  };
  const std::vector<Row> rows = {
      {star(na, num(70)), [&](unsigned x) { return !is_a(x); }, 70, true},
      {star(star(ab, num(9)), range(8, 12)), [&](unsigned x) { return is_a(x) && is_b(x); }, 72, true},
      {seq(star(a, num(40)), star(star(a, num(5)), range(6, 9))), is_a, 70, true},
      {star(star(b, num(3)), num(22)), is_b, 66, true},
      {go(70), is_b, 70, false},
      {star(eq(3), num(30)), is_b, 90, false},
      {seq(go(40), rep(PSL_REP_EQUAL, b, range(30, 45))), is_b, 70, false},
  };
  auto printed = [](Sugar_Automaton_ptr x) {
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    Sugar_AutomatonTamrixPrint(f, x);
    fclose(f);
    std::string t(buf, len);
    free(buf);
    return t;
  };
  std::mt19937 rng(2417);
  for (const Row &row : rows) {
    Sugar_Automaton_ptr aut = gen(mk(PSL_OP_NEVER, row.sere));
    ASSERT_NE(aut, nullptr) << text(row.sere);
    // The steps, one by one.
    Sugar_Automaton_ptr chain = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] {
      chain = Sugar_SereCountedAutomaton(env, Sugar_SereForPrefixes(env, row.sere));
    })) << text(row.sere);
    ASSERT_NE(chain, nullptr) << text(row.sere);
    SugarTerm acc = chain->accepting;
    for (SugarNode *x : acc) SugarAutomatonNewEdgeLoop(chain, x);
    Sugar_Automaton_ptr steps = SugarAutomatonNegateNFA(env, chain);
    SugarAutomatonFlush(steps);
    steps = SugarAutomatonAlways(steps);
    SugarAutomatonFlush(steps);
    SugarAutomatonPruneLocsWithin(steps, 0);
    EXPECT_EQ(printed(aut), printed(steps)) << "never " << text(row.sere);
    Sugar_AutomatonFree(steps);
    Sugar_AutomatonFree(chain);

    Runner r = runner(aut);
    int reported = 0;
    for (int w = 0; w < 6; ++w) {
      std::set<std::vector<int>> configs = r.start;
      int stretch = 0, count = 0;
      // Some words break the Boolean more often than others.
      const unsigned breaks = 1u + (unsigned)w * 2u;
      for (int j = 1; j <= row.n * 2 + 12; ++j) {
        unsigned x = rng() % 4u;
        const bool keep = rng() % 64u >= breaks;
        for (int tries = 0; tries < 16 && row.holds(x) != keep; ++tries) x = rng() % 4u;
        const bool h = row.holds(x);
        stretch = h ? stretch + 1 : 0;
        count += h ? 1 : 0;
        configs = step(r, configs, x);
        const bool want = row.stretch ? stretch < row.n : count < row.n, got = accepts(r, configs);
        if (want != got && reported++ < 3)
          ADD_FAILURE() << "never " << text(row.sere) << " after " << j << " letters: expected " << want
                        << ", automaton " << got;
        if (!got && !want) break;
      }
    }
    Sugar_AutomatonFree(aut);
  }
}

// Long counts go the direct way through the translator: on runs of a with
// one letter changed anywhere, up to the matcher's longest word, it accepts
// what the matcher matches.
// Counts of counts of one Boolean's runs whose chain is short are built as
// the chain, not as the product of their counts: never of a run of 31 or
// more of a & b fused with 294 or more letters (matched once the first 31
// letters are a & b and 324 letters are read) keeps a node per letter up to
// the match, and the run of 1650 of a | b before 43 more or 47 of b one per
// letter of the run and per pair of counts after it.
TEST_F(CountedSeres, NestedCountsAsLongAsTheirMatches)
{
  node_ptr a = atom("a"), b = atom("b"), ab = mk(AND, a, b), aorb = mk(OR, a, b);
  auto star = [&](node_ptr x, node_ptr count) { return rep(PSL_REP_STAR, braces(x), count); };
  auto is_a = [](unsigned x) { return (x & 1u) != 0; };
  auto is_b = [](unsigned x) { return (x & 2u) != 0; };
  struct Row {
    node_ptr sere;
    size_t most;                                                  // nodes of never's automaton
    std::function<bool(const std::vector<unsigned> &)> matched;  // some prefix matches
    int length;                                                   // of the words tried
  };
  const std::vector<Row> rows = {
      {fuse(star(star(star(ab, range(31, 49)), nullptr), num(50)),
            star(star(mk(OR, mk(NOT, a), aorb), range(21, 37)), num(14))),
       400,
       [&](const std::vector<unsigned> &w) {
         if (w.size() < 324) return false;
         for (size_t i = 0; i < 31; ++i)
           if (!is_a(w[i]) || !is_b(w[i])) return false;
         return true;
       },
       330},
      {seq(star(star(star(aorb, range(10, 45)), num(11)), num(15)),
           comp(OR, comp(OR, star(aorb, num(43)), rep(PSL_REP_GOTO, b, num(47))),
                star(rep(PSL_REP_EQUAL, b, num(48)), num(45)))),
       1800,
       [&](const std::vector<unsigned> &w) {
         size_t run = 0, count = 0;
         for (size_t i = 0; i < w.size(); ++i) {
           const bool ok = is_a(w[i]) || is_b(w[i]);
           if (i < 1650 && !ok) return false;
           if (i < 1650) continue;
           if (run == i - 1650 && ok) ++run;
           if (is_b(w[i])) ++count;
           if (run >= 43 || count >= 47) return true;
         }
         return false;
       },
       1760},
  };
  std::mt19937 rng(3044);
  for (const Row &row : rows) {
    Sugar_Automaton_ptr aut = gen(mk(PSL_OP_NEVER, row.sere));
    ASSERT_NE(aut, nullptr) << text(row.sere);
    EXPECT_LE(aut->nodes.size(), row.most) << "never " << text(row.sere);
    Runner r = runner(aut);
    int reported = 0;
    for (int w = 0; w < 4; ++w) {
      // Mostly letters that keep the runs going, one letter in a few hundred
      // (more in later words) that breaks them.
      std::vector<unsigned> word;
      for (int j = 0; j < row.length; ++j) {
        unsigned x = 1u + rng() % 3u;
        if (rng() % 400u < (unsigned)w * 6u) x = rng() % 4u;
        if (w % 2 == 0 && j < 31) x = 3u;
        word.push_back(x);
      }
      std::set<std::vector<int>> configs = r.start;
      std::vector<unsigned> prefix;
      for (unsigned x : word) {
        configs = step(r, configs, x);
        prefix.push_back(x);
        const bool want = !row.matched(prefix), got = accepts(r, configs);
        if (want != got && reported++ < 3)
          ADD_FAILURE() << "never " << text(row.sere) << " after " << prefix.size() << " letters: expected " << want
                        << ", automaton " << got;
        if (!want) break;
      }
    }
    Sugar_AutomatonFree(aut);
  }
}

// A sequence, fusion or conjunction whose left part matches nothing matches
// nothing, whatever its right part: that part's product (of more states than
// the translator builds) is not built.
TEST_F(CountedSeres, NothingJoinedToALeftPartThatMatchesNothing)
{
  node_ptr a = atom("a"), b = atom("b");
  node_ptr none = fuse(rep(PSL_REP_STAR, braces(a), range(2, 5)), braces(mk(NOT, a)));
  node_ptr huge = comp(PSL_OP_MATCH_AND, rep(PSL_REP_EQUAL, b, num(3000)), rep(PSL_REP_EQUAL, a, num(3000)));
  const std::vector<node_ptr> table = {
      seq(none, huge),
      fuse(none, huge),
      comp(PSL_OP_MATCH_AND, none, huge),
      comp(AND, none, huge),
  };
  for (node_ptr s : table) {
    Sugar_Automaton_ptr aut = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { aut = SugarTamrixAutomatonSere(env, s); })) << text(s);
    Runner r = runner(aut);
    // No word of up to five letters over a and b is matched.
    std::set<std::vector<int>> configs = r.start;
    std::vector<std::set<std::vector<int>>> level{configs};
    for (int len = 0; len <= 5; ++len) {
      std::vector<std::set<std::vector<int>>> next;
      for (const auto &c : level) {
        EXPECT_FALSE(accepts(r, c)) << text(s) << " matches a word of " << len << " letters";
        if (len < 5)
          for (unsigned x = 0; x < 4; ++x) next.push_back(step(r, c, x));
      }
      level = std::move(next);
    }
    Sugar_AutomatonFree(aut);
  }
  // A right part the translator refuses is refused still.
  Sugar_Automaton_ptr aut = nullptr;
  EXPECT_FALSE(ErrorMgr_protect(fw.errmgr(), [&] {
    aut = SugarTamrixAutomatonSere(env, seq(none, rep(PSL_REP_STAR, braces(b), num(200000))));
  }));
  if (aut != nullptr) Sugar_AutomatonFree(aut);
}

// A fusion whose left part ends on no letter its right part starts with, or
// a length-matching conjunction whose operands end (or start) on no common
// letter, or no common count of an atom (disjunct by disjunct), matches
// nothing: read off the SEREs, through repetitions, gotos, concatenations with a part that may be
// empty, unions, both conjunctions and conjoined or negated Booleans. The
// rows beside each fold are the near misses (a part that may be empty,
// b[=n], the non-length-matching conjunction, the empty word both operands
// match, a fusion's shared letter, letters that leave the atom open, one
// pair of disjuncts that meets), where words do match.
// On every short word the automata match what the matcher does, on the
// table and on random fusions and conjunctions of nested counts.
TEST_F(ShorterSeres, FusionsAndConjunctionsOnNoCommonLetter)
{
  node_ptr a = braces(atom("a")), b = braces(atom("b"));
  node_ptr na = braces(mk(NOT, atom("a"))), nb = braces(mk(NOT, atom("b")));
  node_ptr t = braces(mk(TRUE, nullptr)), ab = braces(mk(AND, atom("a"), atom("b")));
  auto match_and = [&](node_ptr x, node_ptr y) { return comp(PSL_OP_MATCH_AND, x, y); };
  // With the number of letters of the shortest match (-1: none).
  const std::vector<std::pair<node_ptr, int>> table = {
      {fuse(rep(PSL_REP_GOTO, atom("a"), num(2)), na), -1},
      {fuse(rep(PSL_REP_GOTO, atom("a"), range(1, -1)), na), -1},
      {fuse(rep(PSL_REP_EQUAL, atom("a"), num(2)), na), 3},
      {fuse(rep(PSL_REP_STAR, braces(rep(PSL_REP_GOTO, atom("a"), num(2))), range(0, 2)), na), -1},
      {fuse(rep(PSL_REP_PLUS, a, nullptr), rep(PSL_REP_STAR, na, nullptr)), -1},
      {fuse(seq(na, a), na), -1},
      {fuse(seq(a, rep(PSL_REP_STAR, na, range(0, 1))), a), 1},
      {fuse(seq(a, rep(PSL_REP_STAR, nb, range(0, 1))), na), 2},
      {fuse(fuse(b, a), na), -1},
      {fuse(fuse(na, seq(t, a)), a), 2},
      {fuse(a, fuse(seq(a, t), na)), 2},
      {fuse(comp(OR, a, rep(PSL_REP_GOTO, atom("a"), num(1))), na), -1},
      {fuse(comp(OR, a, b), na), 1},
      {fuse(match_and(rep(PSL_REP_STAR, b, num(2)), seq(t, a)), na), -1},
      {fuse(match_and(rep(PSL_REP_STAR, b, num(2)), seq(t, a)), nb), -1},
      {fuse(match_and(rep(PSL_REP_STAR, b, num(2)), seq(t, a)), b), 2},
      {fuse(comp(AND, a, seq(b, b)), na), 2},
      {fuse(a, seq(na, b)), -1},
      {fuse(a, seq(rep(PSL_REP_STAR, na, range(0, 1)), a)), 1},
      {fuse(a, rep(PSL_REP_GOTO, atom("b"), num(2))), 2},
      {fuse(a, rep(PSL_REP_GOTO, atom("a"), num(1))), 1},
      {fuse(a, rep(PSL_REP_GOTO, mk(NOT, atom("a")), num(1))), 2},
      {fuse(braces(mk(AND, atom("a"), atom("b"))), braces(mk(OR, mk(NOT, atom("a")), mk(NOT, atom("b"))))), -1},
      {fuse(braces(mk(AND, atom("a"), atom("b"))), braces(mk(OR, mk(NOT, atom("a")), atom("b")))), 1},
      {match_and(seq(a, t), seq(na, t)), -1},
      {match_and(seq(t, a), rep(PSL_REP_GOTO, atom("a"), range(1, -1))), 2},
      {match_and(seq(t, na), rep(PSL_REP_GOTO, atom("a"), range(1, -1))), -1},
      {match_and(rep(PSL_REP_STAR, a, nullptr), rep(PSL_REP_STAR, na, nullptr)), 0},
      {match_and(rep(PSL_REP_STAR, a, nullptr), rep(PSL_REP_PLUS, na, nullptr)), -1},
      {match_and(seq(a, rep(PSL_REP_STAR, b, nullptr)), seq(a, rep(PSL_REP_STAR, nb, nullptr))), 1},
      // Operands of no common count of an atom.
      {match_and(rep(PSL_REP_STAR, braces(comp(OR, rep(PSL_REP_STAR, ab, num(2)), rep(PSL_REP_STAR, na, range(1, 3)))),
                     range(1, 2)),
                 rep(PSL_REP_EQUAL, atom("a"), num(3))),
       -1},
      {match_and(rep(PSL_REP_STAR, braces(comp(OR, rep(PSL_REP_STAR, ab, num(2)), rep(PSL_REP_STAR, na, range(1, 3)))),
                     range(1, 2)),
                 rep(PSL_REP_EQUAL, atom("a"), num(2))),
       2},
      {match_and(fuse(rep(PSL_REP_STAR, a, num(2)), rep(PSL_REP_STAR, a, num(2))),
                 rep(PSL_REP_EQUAL, atom("a"), num(3))),
       3},
      {match_and(comp(AND, ab, seq(b, b)), rep(PSL_REP_EQUAL, atom("a"), num(2))), 2},
      {match_and(rep(PSL_REP_STAR, a, num(3)), rep(PSL_REP_GOTO, atom("a"), num(2))), -1},
      {match_and(rep(PSL_REP_STAR, a, num(2)), rep(PSL_REP_GOTO, atom("a"), range(2, -1))), 2},
      {match_and(rep(PSL_REP_STAR, na, num(3)), rep(PSL_REP_EQUAL, atom("b"), num(1))), 3},
      {match_and(rep(PSL_REP_EQUAL, atom("a"), num(2)), seq(rep(PSL_REP_STAR, na, range(0, 2)), a)), -1},
      {match_and(rep(PSL_REP_EQUAL, atom("a"), range(2, 3)), seq(rep(PSL_REP_STAR, nb, range(0, 2)), a)), 2},
      {match_and(rep(PSL_REP_EQUAL, atom("a"), range(1, 3)), seq(rep(PSL_REP_STAR, nb, range(0, 2)), a)), 1},
      {match_and(rep(PSL_REP_EQUAL, mk(NOT, atom("a")), num(0)), rep(PSL_REP_STAR, a, num(2))), 2},
      // Disjunct by disjunct: every pair meets in no word, or one pair does.
      {match_and(comp(OR, rep(PSL_REP_STAR, a, num(3)), seq(b, na)),
                 comp(OR, rep(PSL_REP_STAR, na, num(3)), rep(PSL_REP_GOTO, atom("a"), num(1)))),
       -1},
      {match_and(comp(OR, rep(PSL_REP_STAR, a, num(3)), seq(b, na)),
                 comp(OR, rep(PSL_REP_STAR, na, num(3)), rep(PSL_REP_GOTO, atom("a"), num(3)))),
       3},
  };
  std::vector<node_ptr> seres;
  for (const auto &[s, shortest] : table) {
    seres.push_back(s);
    Matcher m = matcher(s);
    int least = -1;
    Sugar_Automaton_ptr aut = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { aut = SugarTamrixAutomatonSere(env, s); })) << text(s);
    sweep(m, aut, 4, 4, [&](const std::vector<unsigned> &w, bool want, bool) {
      if (want && (least < 0 || (int)w.size() < least)) least = (int)w.size();
    });
    Sugar_AutomatonFree(aut);
    EXPECT_EQ(least, shortest) << text(s);
  }
  // b[->0] and b[->] read as b[->1], and are counted so.
  for (node_ptr count : {num(0), (node_ptr) nullptr}) {
    Sugar_Automaton_ptr aut = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] {
      aut = SugarTamrixAutomatonSere(env, match_and(a, rep(PSL_REP_GOTO, atom("a"), count)));
    }));
    agree(match_and(a, rep(PSL_REP_GOTO, atom("a"), num(1))), aut, 4, 4);
    Sugar_AutomatonFree(aut);
  }
  std::mt19937 rng(22);
  for (int i = 0, n = generated(90, 600); i < n; ++i) {
    node_ptr x = counted(rng, 1 + i % 3), y = counted(rng, 1 + (i / 3) % 3);
    if (i % 4 == 1) y = braces(rng() % 2 ? mk(NOT, atom("a")) : atom("a"));
    seres.push_back(i % 3 == 2 ? match_and(x, y) : fuse(x, y));
  }
  for (size_t i = 0; i < seres.size(); ++i) {
    node_ptr s = seres[i];
    Sugar_Automaton_ptr aut = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { aut = SugarTamrixAutomatonSere(env, s); })) << text(s);
    agree(s, aut, 4, i < table.size() ? 6 : 5);
    Sugar_AutomatonFree(aut);
  }
}

TEST_F(CountedSeres, LongCountsThroughTheTranslator)
{
  node_ptr a = braces(atom("a")), na = braces(mk(NOT, atom("a")));
  const std::vector<node_ptr> table = {
      rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, a, range(2, 3))), range(10, 30)),
      rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, na, num(5))), range(2, 3))), range(3, 5)),
      seq(rep(PSL_REP_STAR, a, num(50)), rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, a, range(7, 9))), nullptr)),
      rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, braces(rep(PSL_REP_EQUAL, atom("a"), num(3))), num(4))), range(2, 6)),
      rep(PSL_REP_STAR, braces(rep(PSL_REP_GOTO, atom("a"), range(3, 5))), range(12, 14)),
      seq(rep(PSL_REP_GOTO, atom("a"), num(40)), rep(PSL_REP_EQUAL, atom("a"), range(1, 25))),
  };
  for (node_ptr s : table) {
    Sugar_Automaton_ptr aut = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { aut = SugarTamrixAutomatonSere(env, s); })) << text(s);
    Matcher m = matcher(s);
    Runner r = runner(aut);
    int reported = 0;
    // Letters: bit 0 is a, bit 1 is b. The word of a's (after an empty
    // first letter), then one walk per changed letter (none for the last),
    // both sides extended a letter at a time. A changed walk starts from
    // the a-word's state before its change: the prefix is the same.
    std::vector<Column> cols, ever;
    std::vector<std::set<std::vector<int>>> configs_at;
    auto extend = [&](std::vector<Column> &cs, std::vector<Column> &evs, std::set<std::vector<int>> &configs,
                      size_t j, unsigned x, size_t flip, unsigned other) {
      if (j > 0) configs = step(r, configs, x);
      Column ev;
      cs.push_back(column(m, cs, evs, x, j, &ev));
      evs.push_back(ev);
      const bool want = (cs.back()[m.root] & 1u) != 0, got = accepts(r, configs);
      if (want != got && reported++ < 3)
        ADD_FAILURE() << text(s) << " on a word of " << j << " letters, letter " << flip << " = " << other
                      << ": matcher " << want << ", automaton " << got;
    };
    std::set<std::vector<int>> configs = r.start;
    for (size_t j = 0; j <= 63; ++j) {
      extend(cols, ever, configs, j, j == 0 ? 0u : 1u, 63, 0u);
      configs_at.push_back(configs);
    }
    for (size_t flip = 0; flip < 63; ++flip)
      for (unsigned other : {0u, 2u}) {
        std::vector<Column> cs(cols.begin(), cols.begin() + flip + 1), evs(ever.begin(), ever.begin() + flip + 1);
        std::set<std::vector<int>> cf = configs_at[flip];
        for (size_t j = flip + 1; j <= 63; ++j) extend(cs, evs, cf, j, j - 1 == flip ? other : 1u, flip, other);
      }
    Sugar_AutomatonFree(aut);
  }
}

// never over long runs of a letter that conjoins Booleans (a fusion of
// one-letter SEREs, a length-matching conjunction of runs): the labels read
// the atoms, not the Booleans' texts as atoms of their own, with at most
// three edges a node (on, and the two cubes off a & b), and the automaton
// accepts a word exactly while it holds no run of the letter that long
// (counted by the test, letter by letter, on words mostly of the letter).
TEST_F(CountedSeres, NeverOfLongRunsOfConjoinedLetters)
{
  struct Row {
    const char *sere;
    long length;
    unsigned letter;  // bit 0 is a, bit 1 is b
  };
  const Row rows[] = {
      {"{{{{b} : {a & b}}[*8]}[*9]}", 72, 3},
      {"{{{a} : {!b}}[*70]}", 70, 1},
      {"{{{{a}[*6]} && {{b}[*6]}}[*11]}", 66, 3},
      {"{{{!a} : {{!b} | {a}}}[*65:70]}", 65, 0},
  };
  std::mt19937 rng(1493);
  for (const Row &row : rows) {
    const std::string never = std::string("never ") + row.sere;
    node_ptr f = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { f = psl_get_formula_from_string(env, never.c_str()); })) << never;
    ASSERT_NE(f, nullptr) << never;
    Sugar_Automaton_ptr aut = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { aut = Sugar_TamrixAutomatonGenerate(env, f); })) << never;
    ASSERT_NE(aut, nullptr) << never;
    EXPECT_LE(aut->edges.size(), 3 * aut->nodes.size()) << never;
    for (SugarEdge *e : aut->edges)
      for (const SugarLiteral &l : e->label)
        EXPECT_TRUE(l.atom == nullptr || std::string(l.atom) == "a" || std::string(l.atom) == "b")
            << never << ": a label reads " << l.atom;
    const Runner r = runner(aut);
    int reported = 0;
    for (int w = 0; w < 40; ++w) {
      std::set<std::vector<int>> configs = r.start;
      long run = 0;
      const unsigned noise = 20 + 40 * (unsigned)(w % 4);
      for (size_t j = 0; j <= 200; ++j) {
        const bool matched = run >= row.length;
        if (accepts(r, configs) == matched && reported++ < 3)
          ADD_FAILURE() << never << " after " << j << " letters: a run of " << run << ", automaton accepts "
                        << !matched;
        if (matched) break;
        const unsigned x = rng() % noise == 0 ? (unsigned)(rng() % 4) : row.letter;
        run = x == row.letter ? run + 1 : 0;
        configs = step(r, configs, x);
      }
    }
    Sugar_AutomatonFree(aut);
  }
}

// Repetitions of SEREs that are no run of one Boolean: the operand is
// translated once and its copies chained, alone, in ranges, nested and
// unbounded; on every short word the automaton matches what the matcher does.
TEST_F(ShorterSeres, RepeatedOperandsAgreeWithTheMatcher)
{
  node_ptr a = braces(atom("a")), b = braces(atom("b"));
  node_ptr ab = braces(seq(a, b));
  node_ptr both = braces(comp(PSL_OP_MATCH_AND, rep(PSL_REP_GOTO, atom("a"), num(1)), rep(PSL_REP_STAR, b, range(1, 2))));
  std::vector<node_ptr> table = {
      rep(PSL_REP_STAR, ab, num(3)),
      rep(PSL_REP_STAR, ab, range(1, 3)),
      rep(PSL_REP_STAR, ab, range(0, 2)),
      rep(PSL_REP_STAR, ab, range(2, -1)),
      rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, ab, range(0, 1))), num(3)),
      rep(PSL_REP_STAR, braces(rep(PSL_REP_STAR, ab, num(2))), range(1, 2)),
      rep(PSL_REP_STAR, braces(comp(OR, seq(a, b), b)), range(2, 3)),
      rep(PSL_REP_STAR, both, num(2)),
      rep(PSL_REP_STAR, both, range(1, -1)),
      seq(rep(PSL_REP_STAR, braces(fuse(a, seq(b, a))), num(2)), rep(PSL_REP_STAR, ab, range(0, 1))),
  };
  std::mt19937 rng(1492);
  for (int i = 0, n = generated(60, 300); i < n; ++i) {
    const int lo = (int)(rng() % 3);
    table.push_back(rep(PSL_REP_STAR, braces(seq(counted(rng, 1 + i % 2), counted(rng, 1 + i % 2))),
                        i % 3 == 0 ? num(lo) : range(lo, i % 3 == 1 ? lo + 1 + (int)(rng() % 2) : -1)));
  }
  for (node_ptr s : table) {
    Sugar_Automaton_ptr aut = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { aut = SugarTamrixAutomatonSere(env, s); })) << text(s);
    agree(s, aut, 4, 6);
    Sugar_AutomatonFree(aut);
  }
}

// A copy prints as its original: the same nodes, ids, edges, labels over its
// own texts, initial terms and accepting nodes, and it outlives it.
// A negated Boolean inside a SERE is its atom's literal flagged: where it
// meets the atom (fusions, length-matching conjunctions, concatenations
// read by one node) the labels conflict or share one atom. The automata
// match what the matcher does; those that match nothing leave never only
// TRUE edges; a node reading a Boolean and its negation splits in two.
TEST_F(Translate, NegatedBooleansMeetTheirAtoms)
{
  node_ptr a = atom("a"), na = mk(NOT, atom("a")), nna = mk(NOT, mk(NOT, atom("a")));
  node_ptr nt = mk(NOT, psl_node_make_true(nm));
  node_ptr nf = mk(NOT, psl_node_make_false(nm));
  auto star = [&](node_ptr x, node_ptr count) { return rep(PSL_REP_STAR, braces(x), count); };
  struct Row {
    node_ptr sere;
    bool matches_nothing;
  };
  const std::vector<Row> rows = {
      {fuse(rep(PSL_REP_GOTO, a, num(3)), na), true},
      {fuse(braces(a), braces(star(na, range(2, 4)))), true},
      {comp(PSL_OP_MATCH_AND, braces(a), braces(na)), true},
      {star(braces(fuse(rep(PSL_REP_GOTO, a, num(2)), star(na, range(1, 3)))), nullptr), false},
      {comp(PSL_OP_MATCH_AND, braces(star(nna, range(1, 3))), braces(star(na, range(0, 2)))), true},
      {fuse(braces(star(na, num(70))), braces(a)), true},
      {fuse(braces(star(na, num(70))), braces(nna)), true},
      {seq(braces(na), braces(nna)), false},
      {star(nt, range(1, 2)), true},
      {star(nf, num(3)), false},
      {seq(star(na, num(66)), braces(a)), false},
  };
  for (const Row &row : rows) {
    Sugar_Automaton_ptr aut = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { aut = SugarTamrixAutomatonSere(env, row.sere); }))
        << text(row.sere);
    agree(row.sere, aut, 4, 6);
    Sugar_AutomatonFree(aut);
    Sugar_Automaton_ptr never = gen(mk(PSL_OP_NEVER, row.sere));
    ASSERT_NE(never, nullptr) << text(row.sere);
    for (SugarEdge *e : never->edges) {
      if (row.matches_nothing) {
        EXPECT_TRUE(e->label.size() == 1 && e->label[0].atom == nullptr && e->label[0].negated == 0)
            << "never " << text(row.sere) << ": an edge reads a letter though nothing matches";
      }
    }
    for (SugarNode *n : never->nodes)
      EXPECT_LE(n->out_edges.size(), 2u) << "never " << text(row.sere) << ": a node splits on more than a";
    Sugar_AutomatonFree(never);
  }
}

// Nested counts under products and fusions whose words with a matched
// prefix a small automaton reads: never's automaton has at most a few nodes
// more than the least deterministic one (counted apart, by a minimisation of
// the test's own over the letters of a and b). One that matches nothing has
// only TRUE edges; on the others, on random words as long as the matcher
// reads, it accepts exactly while no factor matches, by the matcher.
TEST_F(Translate, NeverOfLargeOperandsWithSmallPrefixForms)
{
  struct Row {
    const char *sere;
    size_t most_nodes;
    bool matches_nothing;
  };
  const Row rows[] = {
      // 47 states.
      {"{{{b[->46]} ; {{{b}[*]} | {{!a}[*41]}}} && {{{{!a} && {a | b}} ; {{!a}[*]}}[*30:50]}}", 50, false},
      // 71 states.
      {"{{{{{a}[*39:39]} ; {a | b}} ; {{{a | b} | {b}} : {{a & b}[*30]}}} && {{{{a} : {a & b}} | {{b}[*]}}[*27]}}",
       74, false},
      {"{{{{{a}[*11]} : {a[->11]}} && {{{a & b} && {b}}[*49]}}[*24]}", 3, true},
      {"{{{{{!a}[*23]} | {{a & b}[*29:45]}}[*24]} && {{{a[->27]} : {{!a}[*33:42]}}[*]}}", 3, true},
      {"{{{{a & b}[*17]} && {{b[->2]} : {a | b}}} : {{{{a & b}[*36:46]}[*34]}[*]}}", 3, true},
  };
  // The matcher's longest word.
  const size_t kLetters = 63;
  std::mt19937 rng(1497);
  for (const Row &row : rows) {
    node_ptr f = nullptr;
    const std::string text_of_never = std::string("never ") + row.sere;
    ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { f = psl_get_formula_from_string(env, text_of_never.c_str()); }));
    ASSERT_NE(f, nullptr) << row.sere;
    Sugar_Automaton_ptr aut = gen(f);
    ASSERT_NE(aut, nullptr) << row.sere;
    EXPECT_LE(aut->nodes.size(), row.most_nodes) << row.sere;
    if (row.matches_nothing) {
      for (SugarEdge *e : aut->edges)
        EXPECT_TRUE(e->label.size() == 1 && e->label[0].atom == nullptr && e->label[0].negated == 0)
            << "never " << row.sere << ": an edge reads a letter though nothing matches";
      Sugar_AutomatonFree(aut);
      continue;
    }
    const Matcher m = matcher(f->left);
    const Runner r = runner(aut);
    int reported = 0;
    for (int w = 0; w < 12; ++w) {
      // Mostly !a & b or a & b, the letters the long matches read.
      std::vector<unsigned> word;
      for (size_t j = 0; j < kLetters; ++j) word.push_back(rng() % 24 == 0 ? rng() % 4u : w % 2 ? 3u : 2u);
      // The least end of a matching factor: each start read on its own.
      size_t first_end = word.size() + 1;
      for (size_t i = 0; i < word.size() && i < first_end; ++i) {
        std::vector<Column> cols, ever;
        for (size_t j = i; j <= word.size() && j < first_end; ++j) {
          Column ev;
          cols.push_back(column(m, cols, ever, j == i ? 0 : word[j - 1], j - i, &ev));
          ever.push_back(ev);
          if ((cols.back()[m.root] & 1u) != 0) first_end = j;
        }
      }
      std::set<std::vector<int>> configs = r.start;
      for (size_t j = 0; j <= word.size(); ++j) {
        if (j > 0) configs = step(r, configs, word[j - 1]);
        const bool matched = j >= first_end, got = accepts(r, configs);
        if (got == matched && reported++ < 3)
          ADD_FAILURE() << "never " << row.sere << " after " << j << " letters: a factor matched " << matched
                        << ", automaton accepts " << got;
        if (matched) break;
      }
    }
    Sugar_AutomatonFree(aut);
  }
}

// Under never a count of ranges of counts is read as its least count: the
// least deterministic automaton has 1716 states, the unrolled SERE 52
// thousand nodes that only the prefix closure folded. (Its words are longer
// than the matcher reads; the rewriting is checked on short ones above.)
TEST_F(Translate, NeverOfACountOfRangesIsItsLeastCount)
{
  const char *const sere = "{{{{{a | b}[*34]} ; {{a | b} | {a & b}}}[*1:31]}[*49]}";
  node_ptr f = nullptr;
  const std::string never = std::string("never ") + sere;
  ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { f = psl_get_formula_from_string(env, never.c_str()); }));
  ASSERT_NE(f, nullptr);
  Sugar_Automaton_ptr aut = gen(f);
  ASSERT_NE(aut, nullptr);
  EXPECT_LE(aut->nodes.size(), 1720u) << sere;
  Sugar_AutomatonFree(aut);
}

TEST_F(Translate, CopiesKeepEveryPart)
{
  node_ptr a = braces(atom("a")), b = braces(atom("b"));
  Sugar_Automaton_ptr x = nullptr;
  ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] {
    x = SugarTamrixAutomatonSere(env, comp(AND, rep(PSL_REP_STAR, braces(seq(a, b)), range(1, 2)), rep(PSL_REP_GOTO, atom("b"), num(2))));
  }));
  ASSERT_NE(x, nullptr);
  const std::vector<std::string> want = shape(x);
  std::vector<int> ids;
  std::vector<size_t> ins;
  for (SugarNode *n : x->nodes) {
    ids.push_back(n->id);
    ins.push_back(n->in_edges.size());
  }
  auto positions = [](Sugar_Automaton_ptr z, SugarNodes t) {
    std::vector<int> out;
    for (SugarNode *n : t) out.push_back(n->id);
    (void)z;
    return out;
  };
  const std::vector<int> acc = positions(x, x->accepting);
  std::vector<std::vector<int>> init;
  for (const SugarTerm &t : x->initial) init.push_back(positions(x, t));
  std::vector<bool> on_words;
  for (unsigned w = 0; w < 256; ++w) on_words.push_back(accepts_word(x, {w & 3, w >> 2 & 3, w >> 4 & 3, w >> 6 & 3}));
  Sugar_Automaton_ptr y = Sugar_AutomatonCopy(x);
  Sugar_AutomatonFree(x);
  EXPECT_EQ(shape(y), want);
  std::vector<int> yids;
  std::vector<size_t> yins;
  for (SugarNode *n : y->nodes) {
    yids.push_back(n->id);
    yins.push_back(n->in_edges.size());
    EXPECT_EQ(n->owner, y);
    for (SugarEdge *e : n->out_edges) EXPECT_EQ(e->source, n);
    for (SugarEdge *e : n->in_edges) EXPECT_NE(std::find(e->targets.begin(), e->targets.end(), n), e->targets.end());
  }
  EXPECT_EQ(yids, ids);
  EXPECT_EQ(yins, ins);
  for (SugarEdge *e : y->edges)
    for (SugarNode *t : e->targets)
      EXPECT_EQ(std::count(t->in_edges.begin(), t->in_edges.end(), e), std::count(e->targets.begin(), e->targets.end(), t));
  EXPECT_EQ(positions(y, y->accepting), acc);
  std::vector<std::vector<int>> yinit;
  for (const SugarTerm &t : y->initial) yinit.push_back(positions(y, t));
  EXPECT_EQ(yinit, init);
  for (SugarEdge *e : y->edges)
    for (const SugarLiteral &l : e->label)
      if (l.atom != nullptr) {
        bool own = false;
        for (const std::string &t : y->symbols) own = own || t.c_str() == l.atom;
        EXPECT_TRUE(own) << l.atom;
      }
  std::vector<bool> copied;
  for (unsigned w = 0; w < 256; ++w) copied.push_back(accepts_word(y, {w & 3, w >> 2 & 3, w >> 4 & 3, w >> 6 & 3}));
  EXPECT_EQ(copied, on_words);
  Sugar_AutomatonFree(y);
}

// b[->0] and b[->] read as b[->1]; on every short word the three agree.
TEST_F(Translate, GotoWithoutCountIsGotoOne)
{
  node_ptr one = rep(PSL_REP_GOTO, atom("b"), num(1));
  for (node_ptr s : {rep(PSL_REP_GOTO, atom("b"), num(0)), rep(PSL_REP_GOTO, atom("b"), nullptr)}) {
    Sugar_Automaton_ptr aut = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(fw.errmgr(), [&] { aut = SugarTamrixAutomatonSere(env, s); }));
    agree(one, aut, 4, 6);
    Sugar_AutomatonFree(aut);
  }
}

TEST_F(Translate, FormulaShapes)
{
  node_ptr p = atom("p"), q = atom("q");
  struct Row {
    node_ptr f;
    std::vector<std::string> edges;
  };
  node_ptr cmp = mk(EQUAL, atom("x"), num(3));
  const std::vector<Row> rows = {
      {p, {"0:p->1", "1:TRUE->1"}},
      {mk(NOT, p), {"0:!p->1", "1:TRUE->1"}},
      {mk(TRUE, nullptr), {"0:TRUE->1", "1:TRUE->1"}},
      {mk(FALSE, nullptr), {"0:!TRUE->1", "1:TRUE->1"}},
      // next[0] p is p; a comparison is one atom, as inside braces.
      {mk(PSL_OP_NEXT, p, mk(COLON, num(0), nullptr)), {"0:p->1", "1:TRUE->1"}},
      {cmp, {"0:" + text(cmp) + "->1", "1:TRUE->1"}},
  };
  for (const Row &r : rows) {
    Sugar_Automaton_ptr a = gen(r.f);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(shape(a), r.edges) << text(r.f);
    ASSERT_EQ(a->initial.size(), 1u);
    EXPECT_EQ(a->initial[0], (SugarTerm{a->nodes.front()}));
    EXPECT_EQ(a->accepting, (SugarTerm{*std::next(a->nodes.begin())}));
    Sugar_AutomatonFree(a);
  }
  // next[2] p: two TRUE letters before p.
  Sugar_Automaton_ptr shifted = gen(mk(PSL_OP_NEXT, p, mk(COLON, num(2), nullptr)));
  ASSERT_NE(shifted, nullptr);
  int trues = 0, ps = 0;
  for (SugarEdge *e : shifted->edges) {
    if (e->label.size() == 1 && e->label[0].atom == nullptr) ++trues;
    if (e->label.size() == 1 && e->label[0].atom != nullptr) ++ps;
  }
  EXPECT_EQ(ps, 1);
  EXPECT_GE(trues, 3);  // two steps and the accepting loop
  Sugar_AutomatonFree(shifted);
  // always (x = 3) and always {x = 3} name the same single atom.
  Sugar_Automaton_ptr f1 = gen(mk(PSL_OP_ALWAYS, cmp));
  Sugar_Automaton_ptr f2 = gen(mk(PSL_OP_ALWAYS, braces(cmp)));
  ASSERT_TRUE(f1 != nullptr && f2 != nullptr);
  EXPECT_EQ(std::vector<std::string>(f1->symbols.begin(), f1->symbols.end()), (std::vector<std::string>{text(cmp)}));
  EXPECT_EQ(std::vector<std::string>(f2->symbols.begin(), f2->symbols.end()), (std::vector<std::string>{text(cmp)}));
  EXPECT_EQ(shape(f1), shape(f2));
  Sugar_AutomatonFree(f1);
  Sugar_AutomatonFree(f2);
  (void)q;
}

// Refused operators: the message, then the error manager's way out; nothing
// ends the process and the translator works again afterwards.
TEST_F(Translate, RefusedOperatorsLeaveThroughTheErrorManager)
{
  node_ptr p = atom("p");
  for (int op : {PSL_OP_WITHIN, PSL_OP_WHILENOT, PSL_OP_NEXT_EVENT, PSL_OP_NEXT_ALL, PSL_OP_ABORT}) {
    node_ptr f = mk(op, p, p);
    Sugar_Automaton_ptr a = nullptr;
    EXPECT_FALSE(ErrorMgr_protect(fw.errmgr(), [&] { a = Sugar_TamrixAutomatonGenerate(env, f); })) << op;
    EXPECT_EQ(a, nullptr);
    EXPECT_FALSE(ErrorMgr_protect(fw.errmgr(), [&] { a = SugarTamrixAutomatonNot(env, f); })) << op;
  }
  Sugar_Automaton_ptr ok = gen(mk(PSL_OP_ALWAYS, p));
  EXPECT_NE(ok, nullptr);
  Sugar_AutomatonFree(ok);
}

// Nesting deeper than the translator recurses is refused, not a crash.
TEST_F(Translate, DeepNestingIsRefused)
{
  node_ptr f = atom("p");
  for (int i = 0; i < 5000; ++i) f = mk(PSL_OP_ALWAYS, mk(PSL_OP_EVENTUALLY_S, f));
  Sugar_Automaton_ptr a = nullptr;
  EXPECT_FALSE(ErrorMgr_protect(fw.errmgr(), [&] { a = Sugar_TamrixAutomatonGenerate(env, f); }));
  EXPECT_EQ(a, nullptr);
}

}  // namespace
}  // namespace sugar_test

namespace sugar_test {
namespace {

// SCC classes: a two-node cycle is strong; a lone node with a self-loop is
// weak non-accepting unless it accepts; a lone node without one is weak
// accepting. The marks are cleared afterwards; a long chain needs no deep
// recursion.
TEST_F(Translate, SccClasses)
{
  Sugar_Automaton_ptr a = Sugar_AutomatonCreate();
  std::vector<SugarNode *> q;
  for (int i = 0; i < 5; ++i) q.push_back(SugarAutomatonNewNode(a));
  const char *x = SugarAutomatonInternSymbol(a, "x");
  SugarAutomatonNewEdge(a, q[0], {q[1]}, {{x, 0}}, 0);
  SugarAutomatonNewEdge(a, q[1], {q[0], q[2]}, {{x, 0}}, 0);
  SugarAutomatonNewEdge(a, q[2], {q[2]}, {{x, 0}}, 0);
  SugarAutomatonNewEdge(a, q[3], {q[3]}, {{x, 0}}, 0);
  SugarAutomatonNewEdge(a, q[2], {q[4]}, {{x, 0}}, 0);
  a->accepting = {q[3]};
  SugarSccClasses *c = SugarAutomatonFindSCCs(a);
  auto sorted = [](std::vector<SugarNode *> v) {
    std::sort(v.begin(), v.end(), [](SugarNode *m, SugarNode *n) { return m->id < n->id; });
    return v;
  };
  EXPECT_EQ(sorted(c->strong), (std::vector<SugarNode *>{q[0], q[1]}));
  EXPECT_EQ(sorted(c->weak_nonaccepting), (std::vector<SugarNode *>{q[2]}));
  EXPECT_EQ(sorted(c->weak_accepting), (std::vector<SugarNode *>{q[3], q[4]}));
  for (SugarNode *n : a->nodes) EXPECT_EQ(n->aux, nullptr);
  delete c;
  Sugar_AutomatonFree(a);

  Sugar_Automaton_ptr chain = Sugar_AutomatonCreate();
  const char *y = SugarAutomatonInternSymbol(chain, "y");
  SugarNode *prev = SugarAutomatonNewNode(chain);
  SugarNode *first = prev;
  for (int i = 0; i < 100000; ++i) {
    SugarNode *n = SugarAutomatonNewNode(chain);
    SugarAutomatonNewEdge(chain, prev, {n}, {{y, 0}}, 0);
    prev = n;
  }
  SugarAutomatonNewEdge(chain, prev, {first}, {{y, 0}}, 0);
  SugarSccClasses *big = SugarAutomatonFindSCCs(chain);
  EXPECT_EQ(big->strong.size(), 100001u);
  delete big;
  Sugar_AutomatonFree(chain);
}

}  // namespace
}  // namespace sugar_test
