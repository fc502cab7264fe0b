// Cross-check of the SERE rewriting against the meaning of SEREs: for random
// SEREs r, the core formula of "always {r}" is evaluated on random lasso
// words and compared with "at every position some segment matches r",
// decided by a direct matcher of SEREs that shares no code with the
// rewriting.
#include "core/parser/psl/pslCoreConv.h"
#include "core/parser/psl/pslNode.h"
#include "../parser_env.h"

#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace qorvy_test {
namespace {

// An infinite word u v^omega over the atoms a, b, c, one bit each.
struct Lasso {
  // Each letter is a mask of the atoms true at that position: a is 1, b is 2 and c is 4. After the
  // last letter the word goes on at index loop, which must be smaller than the number of letters.
  std::vector<unsigned> letters;
  size_t loop = 0;
  unsigned at(size_t p) const
  {
    const size_t n = letters.size();
    if (p < n) return letters[p];
    // With three letters and loop 1, positions 3, 4 and 5 read letters 1, 2 and 1. A loop equal to
    // the length would divide by zero here.
    return letters[loop + (p - loop) % (n - loop)];
  }
  size_t succ(size_t p) const { return p + 1 < letters.size() ? p + 1 : loop; }
};

// Two independent judges of the same property live here: ltl() evaluates the converted formula,
// and match() decides the parsed SERE directly. They share only prop(), which evaluates a
// proposition on one letter. match() reads the current word from the member and caches its answers
// in memo, so memo has to be cleared whenever word changes.
class SereSemanticsTest : public ParserEnv {
 public:
  node_ptr psl(const std::string &text)
  {
    const char *argv[1] = {text.c_str()};
    node_ptr tree = nullptr;
    int rc = -1;
    const bool done = ErrorMgr_protect(
        errmgr, [&] { rc = Parser_read_psl_from_string(env, 1, argv, &tree); });
    EXPECT_TRUE(done && rc == 0) << text;
    return done && rc == 0 ? tree : nullptr;
  }

  int atom_bit(node_ptr n)
  {
    const std::string name = UStringMgr_get_string_text((string_ptr)car(n));
    // Any name other than a or b counts as c, which is enough for the atoms that gen() writes.
    return name == "a" ? 1 : name == "b" ? 2 : 4;
  }

  bool prop(node_ptr e, unsigned letter)
  {
    switch (node_get_type(e)) {
    case TRUE: return true;
    case FALSE: return false;
    case ATOM: return (letter & atom_bit(e)) != 0;
    case NOT: return !prop(car(e), letter);
    case AND: return prop(car(e), letter) && prop(cdr(e), letter);
    case OR: return prop(car(e), letter) || prop(cdr(e), letter);
    default: ADD_FAILURE() << "unexpected proposition " << node_get_type(e); return false;
    }
  }

  // The core formula at every position of the lasso's cycle-closed positions.
  std::vector<bool> ltl(node_ptr f, const Lasso &w)
  {
    // One truth value for each stored position is enough, because every later position has the
    // same future as one inside the loop.
    const size_t n = w.letters.size();
    std::vector<bool> v(n);
    switch (node_get_type(f)) {
    case TRUE: case FALSE: case ATOM:
      for (size_t i = 0; i < n; ++i) v[i] = prop(f, w.letters[i]);
      return v;
    case NOT: {
      std::vector<bool> p = ltl(car(f), w);
      for (size_t i = 0; i < n; ++i) v[i] = !p[i];
      return v;
    }
    case AND: case OR: {
      std::vector<bool> p = ltl(car(f), w), q = ltl(cdr(f), w);
      for (size_t i = 0; i < n; ++i) v[i] = node_get_type(f) == AND ? p[i] && q[i] : p[i] || q[i];
      return v;
    }
    case X: {
      std::vector<bool> p = ltl(car(f), w);
      // The last position takes its value from the start of the loop, not from beyond the vector.
      for (size_t i = 0; i < n; ++i) v[i] = p[w.succ(i)];
      return v;
    }
    case U: case F: case G: {
      const int t = node_get_type(f);
      // p stays true for F and G, so F q is computed as "true until q". G q is computed as "not F
      // not q", by negating q before the fixpoint and the result after it.
      std::vector<bool> p(n, true), q;
      if (t == U) p = ltl(car(f), w);
      q = ltl(t == U ? cdr(f) : car(f), w);
      if (t == G) for (size_t i = 0; i < n; ++i) q[i] = !q[i];
      // least fixpoint of v = q or (p and next v)
      std::vector<bool> u(n, false);
      // Values only change from false to true and there are n of them, so these rounds are more
      // than enough to settle. Starting from false matters: on a word of a alone, "a U b" stays
      // false, whereas a start from true would keep it true.
      for (size_t round = 0; round < 2 * n + 2; ++round) {
        for (size_t k = n; k-- > 0;) u[k] = q[k] || (p[k] && u[w.succ(k)]);
      }
      if (t == G) for (size_t i = 0; i < n; ++i) u[i] = !u[i];
      return u;
    }
    default:
      ADD_FAILURE() << "unexpected operator " << node_get_type(f);
      return v;
    }
  }

  // Does w[i, j) match the SERE?
  bool match(node_ptr r, size_t i, size_t j)
  {
    // The same node and segment come up again under many splits, and without the cache the search
    // would grow exponentially. The key leaves out the word, on which the answer also depends.
    const auto key = std::make_tuple(r, i, j);
    auto it = memo.find(key);
    if (it != memo.end()) return it->second;
    bool res = false;
    switch (node_get_type(r)) {
    case PSL_SERE_BLOCK:
      // A block holds either another SERE, which gets the whole segment, or a proposition, which
      // matches exactly one letter.
      if (psl_node_is_sere(car(r))) res = match(car(r), i, j);
      else res = j == i + 1 && prop(car(r), word.at(i));
      break;
    case PSL_SERE_SEQUENCE:
      // The split point may be at either end, so one of the two parts can match the empty segment.
      for (size_t k = i; k <= j && !res; ++k) res = match(car(r), i, k) && match(cdr(r), k, j);
      break;
    case PSL_SERE_FUSE:
      // Both parts share letter k. For the segment [0, 3) and k = 1 the left part is [0, 2) and
      // the right one [1, 3). An empty segment has no letter to share and never matches.
      for (size_t k = i; k < j && !res; ++k) res = match(car(r), i, k + 1) && match(cdr(r), k, j);
      break;
    case PSL_SERE_COMBINE: {
      node_ptr in = car(r);
      if (node_get_type(in) == OR) res = match(car(in), i, j) || match(cdr(in), i, j);
      else if (node_get_type(in) == PSL_OP_MATCH_AND) res = match(car(in), i, j) && match(cdr(in), i, j);
      else {
        // For & one operand must cover the whole segment and the other some prefix of it, in
        // either order.
        for (size_t k = i; k <= j && !res; ++k) {
          res = (match(car(in), i, j) && match(cdr(in), i, k)) ||
                (match(cdr(in), i, j) && match(car(in), i, k));
        }
      }
      break;
    }
    case PSL_SERE_REPEAT: {
      node_ptr rep = car(r);
      // A bare [*] or [+] has no body and repeats a block that accepts any letter.
      node_ptr body = car(rep) != nullptr ? car(rep) : true_block();
      // A count is looked at before the kind of repetition. Without one, star and plus differ only
      // in that star also accepts the empty segment.
      if (cdr(r) != nullptr) res = repeat(body, node_get_int(cdr(r)), i, j);
      else if (node_get_type(rep) == PSL_REP_STAR) res = j == i || star(body, i, j);
      else res = star(body, i, j);
      break;
    }
    default:
      ADD_FAILURE() << "unexpected SERE " << node_get_type(r);
    }
    memo[key] = res;
    return res;
  }

  // One or more matches of body covering [i, j).
  bool star(node_ptr body, size_t i, size_t j)
  {
    // Each step takes at least one letter, so the recursion ends even for a body that could match
    // nothing.
    for (size_t k = i + 1; k <= j; ++k) {
      if (match(body, i, k) && (k == j || star(body, k, j))) return true;
    }
    return false;
  }

  bool repeat(node_ptr body, int n, size_t i, size_t j)
  {
    if (n == 0) return i == j;
    // The first copy may be empty here; the recursion still ends because n drops by one each time.
    for (size_t k = i; k <= j; ++k) {
      if (match(body, i, k) && repeat(body, n - 1, k, j)) return true;
    }
    return false;
  }

  node_ptr true_block()
  {
    NodeMgr_ptr m = nodes();
    return NodeMgr_find_node(m, PSL_SERE_BLOCK, NodeMgr_find_node(m, TRUE, nullptr, nullptr),
                             nullptr);
  }

  Lasso word;
  std::map<std::tuple<node_ptr, size_t, size_t>, bool> memo;
};

std::string gen(std::mt19937 &rng, int depth)
{
  auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
  static const char *const atoms[] = {"a", "b", "c", "!a"};
  // At depth 0 only cases 0 and 1 remain, which do not recurse. Cases 2 and 3 are the same, which
  // makes plain sequences twice as likely as the other forms.
  const int k = depth <= 0 ? pick(2) : pick(11);
  switch (k) {
  case 0: return atoms[pick(4)];
  case 1: return std::string(atoms[pick(3)]) + "[*" + std::to_string(1 + pick(3)) + "]";
  case 2: return gen(rng, depth - 1) + " ; " + gen(rng, depth - 1);
  case 3: return gen(rng, depth - 1) + " ; " + gen(rng, depth - 1);
  case 4: return "{" + gen(rng, depth - 1) + "} : {" + gen(rng, depth - 1) + "}";
  case 5: return "{" + gen(rng, depth - 1) + "} | {" + gen(rng, depth - 1) + "}";
  case 6: return "{" + gen(rng, depth - 1) + "} & {" + gen(rng, depth - 1) + "}";
  case 7: return "{" + gen(rng, depth - 1) + "} && {" + gen(rng, depth - 1) + "}";
  case 8: return std::string(atoms[pick(3)]) + (pick(2) ? "[*]" : "[+]") + " ; " + gen(rng, depth - 1);
  case 9: return gen(rng, depth - 1) + " ; " + (pick(2) ? "[*]" : "[+]") + " ; " + gen(rng, depth - 1);
  default: return gen(rng, depth - 1) + " ; " + atoms[pick(3)] + "[*]" + " ; " + gen(rng, depth - 1);
  }
}

TEST_F(SereSemanticsTest, AlwaysOfASereHoldsWhereSomeSegmentMatches)
{
  // A fixed seed gives the same random numbers on each run, so a failing round can be repeated.
  std::mt19937 rng(20261215);
  for (int round = 0; round < 150; ++round) {
    const std::string text = "always {" + gen(rng, 3) + "}";
    node_ptr t = psl(text);
    ASSERT_NE(t, nullptr) << text;
    node_ptr core = nullptr;
    StreamMgr_set_error_stream(streams, errors);
    // SEREs outside the handled forms are refused; nothing to compare then.
    if (!ErrorMgr_protect(errmgr, [&] { core = PslNode_convert_psl_to_core(env, t); })) continue;
    ASSERT_EQ(node_get_type(core), G) << text;
    // The matcher gets the SERE of the parsed tree, not anything taken from the converted formula.
    node_ptr sere = car(t);

    for (int trial = 0; trial < 12; ++trial) {
      // Words have one to five letters, and taking loop modulo the size keeps it inside the word.
      word.letters.assign(1 + rng() % 5, 0);
      for (unsigned &l : word.letters) l = rng() % 8;
      word.loop = rng() % word.letters.size();
      memo.clear();
      // The outer G is taken off, so the formula is compared at each position and a mismatch names
      // the exact one.
      const std::vector<bool> body = ltl(car(core), word);
      const size_t n = word.letters.size();
      // positions of the lasso are its first n; a match needs at most a
      // few turns of the loop
      for (size_t i = 0; i < n; ++i) {
        bool matched = false;
        for (size_t j = i; j <= i + 4 * n + 12 && !matched; ++j) matched = match(sere, i, j);
        ASSERT_EQ(body[i], matched) << text << " at position " << i << " of a word of "
                                    << n << " letters looping to " << word.loop
                                    << "\ncore: " << sexp(core);
      }
    }
  }
}

}  // namespace
}  // namespace qorvy_test
