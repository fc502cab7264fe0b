// Rewriting proofs so that resolutions on atoms mixed across the groups sit
// above the others: constructed edge cases, random refutations replayed by
// the independent checker, and one atom raised through 100,000 resolutions.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>

#include "unit/zolv/sweep_seed.h"
#include "unit/zolv/dpll/proof_check.h"
#include "zolv/dpll/dpllproof.h"
#include "zolv/dpll/dpllsolver.h"
#include "zolv/itp/classifier.h"
#include "zolv/itp/ielocalproofbuilder.h"
#include "zolv/terms/termmanager.h"
#include "zolv/utils/configuration.h"

namespace {

using zolv::Term;
using zolv::dpll::Lit;
using zolv::dpll::make_lit;
using zolv::dpll::negate;
using zolv::itp::IeLocalProofBuilder;
using Proof = zolv::proof::Proof;
using Chain = zolv::dpll::proof::BooleanResolutionChain;
using Hyp = zolv::dpll::proof::ClauseHyp;
using Lemma = zolv::dpll::proof::TheoryLemma;

// Plain atoms p0.. each in one of two groups; mixed atoms are conjunctions
// of a group-0 and a group-1 constant that no group holds as an atom.
struct Fixture {
  zolv::Configuration cfg;
  zolv::TermManager tm;
  zolv::DpllSolver dpll{&cfg.dpll, &tm};
  zolv::itp::AtomClassifier c;
  std::vector<int> plain, mixed;
  std::set<int> mixed_vars;
  Fixture(int n_plain, int n_mixed)
  {
    c.solver = &dpll;
    c.new_group_index();
    c.new_group_index();
    for (int i = 0; i < n_plain; ++i) plain.push_back(atom("p" + std::to_string(i), i % 2));
    for (int i = 0; i < n_mixed; ++i) {
      const Term* a = constant("a" + std::to_string(i));
      const Term* b = constant("b" + std::to_string(i));
      c.add_atom(var_of(a), 0);
      c.add_atom(var_of(b), 1);
      mixed.push_back(var_of(tm.make_and(a, b)));
      mixed_vars.insert(mixed.back());
    }
  }
  const Term* constant(const std::string& n) { return tm.make_constant(tm.make_symbol(n, tm.get_bool_type())); }
  int var_of(const Term* t)
  {
    int v = -1;
    dpll.make_proxy(t, &v);
    return v;
  }
  int atom(const std::string& n, int group)
  {
    int v = var_of(constant(n));
    c.add_atom(v, group);
    return v;
  }
  static zolv::dpll::Clause* clause(const std::vector<Lit>& l) { return zolv::dpll::Clause_new(false, 0, l, false, false); }
  static Hyp* hyp(const std::vector<Lit>& l) { return new Hyp(clause(l)); }
  static Lemma* lemma(const std::vector<Lit>& l) { return new Lemma(clause(l), nullptr); }
  // A chain that takes over one reference of each premise.
  static Chain* chain(Proof* first, std::vector<std::pair<Lit, Proof*>> steps)
  {
    auto* ch = new Chain(first);
    for (auto& s : steps) ch->add_step(s.first, s.second);
    return ch;
  }
};

std::vector<Lit> leaf_lits(const Proof* p)
{
  const zolv::dpll::Clause* c = nullptr;
  if (auto* h = dynamic_cast<const Hyp*>(p)) c = h->get_clause();
  if (auto* t = dynamic_cast<const Lemma*>(p)) c = t->get_clause();
  std::vector<Lit> out;
  for (std::uint32_t i = 0; c && i < c->size(); ++i) out.push_back((*c)[i]);
  std::sort(out.begin(), out.end());
  return out;
}

std::set<const Proof*> leaves(const Proof* root)
{
  std::set<const Proof*> seen, out;
  std::vector<const Proof*> stack{root};
  while (!stack.empty()) {
    const Proof* p = stack.back();
    stack.pop_back();
    if (!seen.insert(p).second) continue;
    if (auto* ch = dynamic_cast<const Chain*>(p)) {
      stack.push_back(ch->get_first());
      for (const auto& s : ch->get_steps()) stack.push_back(s.second);
    } else {
      out.insert(p);
    }
  }
  return out;
}

// The shape the interpolator needs: a resolution on a mixed atom is a
// one-step chain whose premises are leaves or again resolutions on mixed
// atoms, so that each such part holds no plain resolution. With strict, the
// premise with the positive literal must be a leaf.
std::string ie_local_fault(const Proof* root, const std::set<int>& mixed, bool strict = false)
{
  std::set<const Proof*> seen;
  std::vector<const Proof*> stack{root};
  auto is_leaf = [](const Proof* p) { return !dynamic_cast<const Chain*>(p); };
  auto mixed_res = [&](const Proof* p) {
    auto* c = dynamic_cast<const Chain*>(p);
    return c && c->get_steps().size() == 1 && mixed.count(zolv::dpll::var(c->get_steps()[0].first));
  };
  while (!stack.empty()) {
    const Proof* p = stack.back();
    stack.pop_back();
    if (!seen.insert(p).second) continue;
    auto* ch = dynamic_cast<const Chain*>(p);
    if (!ch) continue;
    stack.push_back(ch->get_first());
    for (const auto& s : ch->get_steps()) {
      stack.push_back(s.second);
      if (!mixed.count(zolv::dpll::var(s.first))) continue;
      if (ch->get_steps().size() != 1) return "a mixed pivot in a longer chain";
      const Proof* pos = zolv::dpll::sign(s.first) ? ch->get_first() : s.second;
      const Proof* other = zolv::dpll::sign(s.first) ? s.second : ch->get_first();
      if (strict && !is_leaf(pos)) return "a positive premise that is no leaf";
      for (const Proof* q : {pos, other})
        if (!is_leaf(q) && !mixed_res(q)) return "a plain resolution above a mixed one";
    }
  }
  return "";
}

// Replays a proof with its own leaves as the allowed inputs.
bool replay(const Proof* root, const std::set<const Proof*>& allowed, std::vector<Lit>& out, std::string& why)
{
  dpll_test::ProofCheck check;
  std::set<std::vector<Lit>> lemmas;
  for (const Proof* l : allowed) {
    if (dynamic_cast<const Lemma*>(l))
      lemmas.insert(leaf_lits(l));
    else
      check.add_input(leaf_lits(l));
  }
  check.lemma_ok = [&](const std::vector<Lit>& c) { return lemmas.count(c) > 0; };
  bool ok = check.derive(root, out);
  why = check.error;
  return ok;
}

TEST(IeLocal, NoMixedResolutionKeepsTheProof)
{
  Fixture f(2, 1);
  Lit p = make_lit(f.plain[0], false);
  Chain* root = Fixture::chain(Fixture::hyp({negate(p)}), {{p, Fixture::hyp({p})}});
  IeLocalProofBuilder b(&f.c);
  Proof* r = b.make_ie_local(root);
  EXPECT_EQ(r, root);
  EXPECT_EQ(root->get_refcount(), 2);
  zolv::dpll::proof::release(r);
  zolv::dpll::proof::release(root);
}

TEST(IeLocal, LeafResolutionsOnAMixedAtom)
{
  Fixture f(1, 1);
  const Lit d = make_lit(f.mixed[0], false);
  for (bool negative : {false, true}) {
    SCOPED_TRACE(negative ? "negative pivot" : "positive pivot");
    // With a negative pivot literal the first premise holds d.
    Hyp* with_neg = Fixture::hyp({negate(d)});
    Hyp* with_pos = Fixture::hyp({d});
    Chain* root = negative ? Fixture::chain(with_pos, {{negate(d), with_neg}})
                           : Fixture::chain(with_neg, {{d, with_pos}});
    IeLocalProofBuilder b(&f.c);
    Proof* r = b.make_ie_local(root);
    auto* rc = dynamic_cast<Chain*>(r);
    ASSERT_TRUE(rc);
    ASSERT_EQ(rc->get_steps().size(), 1u);
    EXPECT_EQ(rc->get_first(), with_neg);
    EXPECT_EQ(rc->get_steps()[0].first, d);
    EXPECT_EQ(rc->get_steps()[0].second, with_pos);
    zolv::dpll::proof::release(r);
    zolv::dpll::proof::release(root);
  }
}

TEST(IeLocal, MixedResolutionPushedIntoAPlainOne)
{
  // res_d(res_e(g, f), y) with g = {~d, ~e}, f = {~d, e}, y = {d}: becomes
  // res_e(res_d(g, y), res_d(f, y)).
  Fixture f(1, 1);
  const Lit d = make_lit(f.mixed[0], false), e = make_lit(f.plain[0], false);
  Hyp* g = Fixture::hyp({negate(d), negate(e)});
  Hyp* fp = Fixture::hyp({negate(d), e});
  Hyp* y = Fixture::hyp({d});
  Chain* root = Fixture::chain(Fixture::chain(g, {{e, fp}}), {{d, y}});
  IeLocalProofBuilder b(&f.c);
  Proof* r = b.make_ie_local(root);
  auto* rc = dynamic_cast<Chain*>(r);
  ASSERT_TRUE(rc);
  ASSERT_EQ(rc->get_steps().size(), 1u);
  EXPECT_EQ(rc->get_steps()[0].first, e);
  auto* left = dynamic_cast<Chain*>(rc->get_first());
  auto* right = dynamic_cast<Chain*>(rc->get_steps()[0].second);
  ASSERT_TRUE(left && right);
  EXPECT_EQ(left->get_first(), g);
  EXPECT_EQ(right->get_first(), fp);
  EXPECT_EQ(left->get_steps()[0].second, y);
  EXPECT_EQ(right->get_steps()[0].second, y);
  EXPECT_EQ(ie_local_fault(r, f.mixed_vars, true), "");
  zolv::dpll::proof::release(r);
  zolv::dpll::proof::release(root);
}

TEST(IeLocal, StitchShortCutsAndRaisedTwice)
{
  Fixture f(1, 1);
  const Lit d = make_lit(f.mixed[0], false), e = make_lit(f.plain[0], false);
  Hyp* a = Fixture::hyp({e});
  Hyp* b = Fixture::hyp({d});
  Hyp* c = Fixture::hyp({negate(d)});
  IeLocalProofBuilder builder(&f.c);
  for (Proof* p : {static_cast<Proof*>(a), static_cast<Proof*>(b), static_cast<Proof*>(c)}) builder.build_lit_set(p);
  // a lacks ~d: a alone; b lacks d on the right: b alone; no new node.
  EXPECT_EQ(builder.stitch(a, d, b, nullptr), a);
  EXPECT_EQ(builder.stitch(c, d, a, nullptr), a);
  Proof* n = builder.stitch(c, d, b, nullptr);
  EXPECT_NE(n, b);
  EXPECT_FALSE(builder.has_lit(n, d) || builder.has_lit(n, negate(d)));
  builder.set_raised(a, a);
  builder.set_raised(a, b);
  builder.set_raised(a, b);
  EXPECT_THROW(builder.set_raised(a, c), IeLocalProofBuilder::error);
  builder.reset();
  for (Proof* p : {static_cast<Proof*>(a), static_cast<Proof*>(b), static_cast<Proof*>(c)}) zolv::dpll::proof::release(p);
}

TEST(IeLocal, RebuildSkipsRestartsAndDropsSteps)
{
  // inner = res_d(res_e(g, f), y) with g = {~d, ~e}, f = {e, q}, y = {d, ~e}
  // derives {q, ~e}; raised it is res_d(g, y) = {~e}, so a chain above sees
  // a clause without q.
  Fixture f(2, 1);
  const Lit d = make_lit(f.mixed[0], false);
  const Lit e = make_lit(f.plain[0], false), q = make_lit(f.plain[1], false);
  enum Shape { SKIP, RESTART, SINGLE };
  for (Shape shape : {SKIP, RESTART, SINGLE}) {
    SCOPED_TRACE(shape);
    Hyp* g = Fixture::hyp({negate(d), negate(e)});
    Hyp* y = Fixture::hyp({d, negate(e)});
    Chain* inner = Fixture::chain(Fixture::chain(g, {{e, Fixture::hyp({e, q})}}), {{d, y}});
    Hyp* unit_e = Fixture::hyp({e});
    Chain* root = nullptr;
    // Steps of the result above the raised inner part.
    std::size_t steps = 0;
    if (shape == SKIP) {
      root = Fixture::chain(inner, {{negate(q), Fixture::hyp({negate(q)})}, {e, unit_e}});
      steps = 1;
    } else if (shape == RESTART) {
      root = Fixture::chain(Fixture::hyp({negate(q)}), {{q, inner}, {e, unit_e}});
      steps = 1;
    } else {
      root = Fixture::chain(inner, {{negate(q), Fixture::hyp({negate(q)})}});
      zolv::dpll::proof::release(unit_e);
    }
    std::set<const Proof*> before = leaves(root);
    IeLocalProofBuilder b(&f.c);
    Proof* r = b.make_ie_local(root);
    std::vector<Lit> base, out;
    std::string why;
    ASSERT_TRUE(replay(root, before, base, why)) << why;
    EXPECT_TRUE(replay(r, before, out, why)) << why;
    EXPECT_TRUE(std::includes(base.begin(), base.end(), out.begin(), out.end()));
    auto* rc = dynamic_cast<Chain*>(r);
    ASSERT_TRUE(rc);
    // The raised inner part: one resolution on d of g and y.
    auto* raised = shape == SINGLE ? rc : dynamic_cast<Chain*>(rc->get_first());
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->get_first(), g);
    ASSERT_EQ(raised->get_steps().size(), 1u);
    EXPECT_EQ(raised->get_steps()[0], std::make_pair(d, static_cast<Proof*>(y)));
    if (shape != SINGLE) {
      EXPECT_EQ(rc->get_steps().size(), steps);
      EXPECT_EQ(rc->get_steps()[0], std::make_pair(e, static_cast<Proof*>(unit_e)));
    }
    EXPECT_EQ(ie_local_fault(r, f.mixed_vars), "");
    zolv::dpll::proof::release(r);
    zolv::dpll::proof::release(root);
  }
}

// Two resolutions on the mixed d share X = res_e(g, f) and both are pushed
// through it to f, which is raised once and reused (a second raising made a
// second version: "set_raised on an already-raised proof").
TEST(IeLocal, APremiseSharedByTwoRaisingsIsRaisedOnce)
{
  Fixture f(4, 1);
  const Lit d = make_lit(f.mixed[0], false);
  const Lit e = make_lit(f.plain[0], false), k = make_lit(f.plain[1], false);
  const Lit w = make_lit(f.plain[2], false), z = make_lit(f.plain[3], false);
  // f = res_k({e, k}, {~k}) with the negative literal on the step: {e}.
  Chain* fe = Fixture::chain(Fixture::hyp({e, k}), {{negate(k), Fixture::hyp({negate(k)})}});
  Chain* x = Fixture::chain(Fixture::hyp({negate(d), negate(e)}), {{e, fe}});  // {~d}
  x->incr_ref();
  Chain* p1 = Fixture::chain(x, {{d, Fixture::lemma({d, e, w})}});  // {e, w}
  Chain* p2 = Fixture::chain(x, {{d, Fixture::lemma({d, e, z})}});  // {e, z}
  Hyp* not_e = Fixture::hyp({negate(e)});
  not_e->incr_ref();
  Chain* c1 = Fixture::chain(p1, {{negate(e), not_e}});  // {w}
  Chain* c2 = Fixture::chain(p2, {{negate(e), not_e}});  // {z}
  Chain* root = Fixture::chain(Fixture::hyp({negate(w), negate(z)}), {{w, c1}, {z, c2}});
  std::set<const Proof*> before = leaves(root);
  IeLocalProofBuilder b(&f.c);
  Proof* r = nullptr;
  ASSERT_NO_THROW(r = b.make_ie_local(root));
  std::vector<Lit> out;
  std::string why;
  EXPECT_TRUE(replay(r, before, out, why)) << why;
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(ie_local_fault(r, f.mixed_vars), "");
  zolv::dpll::proof::release(r);
  zolv::dpll::proof::release(root);
}

// res_d(res_e(g, f), y) where f = res_k(h, M) resolves on the plain k with
// M an ie-local part (a resolution on the mixed m): d goes to f, which is
// kept as it is; pushing k into M would put a plain resolution, and the
// hypothesis h, inside the ie-local part.
TEST(IeLocal, APlainResolutionIsNotPushedIntoAnIeLocalPart)
{
  Fixture f(2, 2);
  const Lit d = make_lit(f.mixed[0], false), m = make_lit(f.mixed[1], false);
  const Lit e = make_lit(f.plain[0], false), k = make_lit(f.plain[1], false);
  Chain* mpart = Fixture::chain(Fixture::lemma({negate(m), k}), {{m, Fixture::lemma({m, k})}});  // {k}
  Chain* fe = Fixture::chain(Fixture::hyp({negate(k), e}), {{k, mpart}});                         // {e}
  Chain* x = Fixture::chain(Fixture::hyp({negate(d), negate(e)}), {{e, fe}});                      // {~d}
  Chain* pd = Fixture::chain(x, {{d, Fixture::lemma({d, e})}});                                    // {e}
  Chain* root = Fixture::chain(pd, {{negate(e), Fixture::hyp({negate(e)})}});
  std::set<const Proof*> before = leaves(root);
  IeLocalProofBuilder b(&f.c);
  Proof* r = b.make_ie_local(root);
  std::vector<Lit> out;
  std::string why;
  EXPECT_TRUE(replay(r, before, out, why)) << why;
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(ie_local_fault(r, f.mixed_vars), "");
  zolv::dpll::proof::release(r);
  zolv::dpll::proof::release(root);
}

TEST(IeLocal, UnrecognizedRule)
{
  Fixture f(1, 1);
  const Lit d = make_lit(f.mixed[0], false), e = make_lit(f.plain[0], false);
  // A plain chain over a foreign node above a mixed resolution.
  struct Foreign : Proof {};
  Proof* foreign = new Foreign;
  Chain* mixed = Fixture::chain(Fixture::hyp({negate(d), negate(e)}), {{d, Fixture::hyp({d})}});
  Chain* root = Fixture::chain(mixed, {{e, foreign}});
  IeLocalProofBuilder b(&f.c);
  EXPECT_THROW(b.make_ie_local(root), IeLocalProofBuilder::error);
  b.reset();
  zolv::dpll::proof::release(root);
}

// Random refutations built backwards from the empty clause: a node with
// clause C resolves C+{~v} with C+{v}; equal clauses share one node, left
// spines become chains, and leaves with a mixed atom are theory lemmas.
struct RandomProof {
  Fixture& f;
  std::mt19937& rng;
  std::map<std::vector<Lit>, Proof*> nodes;
  int budget;
  Proof* build(const std::vector<Lit>& goal)
  {
    struct Item {
      std::vector<Lit> c;
      int var = -1;
      bool neg = false;
    };
    std::vector<Item> stack{{goal}};
    std::vector<int> vars = f.plain;
    vars.insert(vars.end(), f.mixed.begin(), f.mixed.end());
    while (!stack.empty()) {
      Item& it = stack.back();
      if (nodes.count(it.c)) {
        stack.pop_back();
        continue;
      }
      if (it.var < 0) {
        std::vector<int> free;
        for (int v : vars)
          if (!std::count(it.c.begin(), it.c.end(), make_lit(v, false)) &&
              !std::count(it.c.begin(), it.c.end(), make_lit(v, true)))
            free.push_back(v);
        if (free.empty() || budget <= 0 || (it.c.size() > 2 && rng() % 3 == 0)) {
          bool has_mixed = false;
          for (Lit l : it.c) has_mixed = has_mixed || f.mixed_vars.count(zolv::dpll::var(l));
          nodes[it.c] = has_mixed ? static_cast<Proof*>(Fixture::lemma(it.c)) : Fixture::hyp(it.c);
          stack.pop_back();
          continue;
        }
        --budget;
        it.var = free[rng() % free.size()];
        it.neg = rng() % 2;
        std::vector<Lit> a = it.c, b = it.c;
        a.push_back(make_lit(it.var, !it.neg));
        b.push_back(make_lit(it.var, it.neg));
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        Item copy = it;
        stack.push_back({a});
        stack.push_back({b});
        (void)copy;
        continue;
      }
      // first holds the negated pivot literal, the step's premise the literal.
      const Lit pivot = make_lit(it.var, it.neg);
      std::vector<Lit> a = it.c, b = it.c;
      a.push_back(negate(pivot));
      b.push_back(pivot);
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      Proof* first = nodes.at(a);
      Proof* second = nodes.at(b);
      first->incr_ref();
      second->incr_ref();
      auto* fc = dynamic_cast<Chain*>(first);
      Chain* ch;
      if (fc && fc->get_refcount() == 2 && rng() % 2) {
        // Extend the first premise's chain instead (a left spine).
        ch = new Chain(fc->get_first());
        fc->get_first()->incr_ref();
        for (const auto& s : fc->get_steps()) {
          s.second->incr_ref();
          ch->add_step(s.first, s.second);
        }
        zolv::dpll::proof::release(first);
      } else {
        ch = new Chain(first);
      }
      ch->add_step(pivot, second);
      nodes[it.c] = ch;
      stack.pop_back();
    }
    Proof* r = nodes.at(goal);
    r->incr_ref();
    return r;
  }
  ~RandomProof()
  {
    for (auto& [c, p] : nodes) zolv::dpll::proof::release(p);
  }
};

TEST(IeLocal, RandomRefutationsReplay)
{
  std::mt19937 rng(zolv_test::sweep_seed(88));
  int rewritten = 0;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    Fixture f(2 + round % 4, 1 + round % 3);
    Proof* root = nullptr;
    {
      RandomProof gen{f, rng, {}, 6 + round % 25};
      root = gen.build({});
    }
    auto* rc = dynamic_cast<Chain*>(root);
    if (!rc) {
      zolv::dpll::proof::release(root);
      continue;
    }
    std::set<const Proof*> before = leaves(root);
    IeLocalProofBuilder b(&f.c);
    Proof* r = b.make_ie_local(rc);
    rewritten += r != root;
    std::vector<Lit> out;
    std::string why;
    EXPECT_TRUE(replay(r, before, out, why)) << why;
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(ie_local_fault(r, f.mixed_vars), "");
    // The input proof is untouched.
    EXPECT_TRUE(replay(root, before, out, why)) << why;
    zolv::dpll::proof::release(r);
    zolv::dpll::proof::release(root);
  }
  EXPECT_GT(rewritten, 100);
}

TEST(IeLocal, OneAtomRaisedThroughManyResolutions)
{
  // {d, e1}, {~e1, e2}, ..., {~en}: a chain deriving {d}, resolved with {~d}
  // on the mixed d, which is pushed up through all n resolutions.
  const int n = 100000;
  Fixture f(0, 1);
  const Lit d = make_lit(f.mixed[0], false);
  std::vector<Lit> e;
  for (int i = 0; i <= n; ++i) e.push_back(make_lit(f.var_of(f.constant("e" + std::to_string(i))), false));
  for (int i = 0; i <= n; i += 1) f.c.add_atom(zolv::dpll::var(e[static_cast<std::size_t>(i)]), i % 2);
  Chain* y = new Chain(Fixture::hyp({d, e[1]}));
  for (int i = 1; i < n; ++i) y->add_step(negate(e[i]), Fixture::hyp({negate(e[i]), e[i + 1]}));
  y->add_step(negate(e[n]), Fixture::hyp({negate(e[n])}));
  Chain* root = Fixture::chain(Fixture::hyp({negate(d)}), {{d, y}});
  std::set<const Proof*> before = leaves(root);
  IeLocalProofBuilder b(&f.c);
  Proof* r = b.make_ie_local(root);
  std::vector<Lit> out;
  std::string why;
  EXPECT_TRUE(replay(r, before, out, why)) << why;
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(ie_local_fault(r, f.mixed_vars), "");
  zolv::dpll::proof::release(r);
  zolv::dpll::proof::release(root);
}

}  // namespace

namespace {

TEST(IeLocal, LogProofNumbersSharedNodes)
{
  Fixture f(1, 0);
  const Lit p = make_lit(f.plain[0], false);
  Hyp* leaf = Fixture::hyp({p, make_lit(77, true)});
  leaf->incr_ref();
  Chain* root = Fixture::chain(leaf, {{negate(p), leaf}});
  IeLocalProofBuilder b(&f.c);
  std::ostringstream out;
  b.log_proof(root, 0, out);
  EXPECT_EQ(out.str(), "@2(RES:\n @3(HYP: p0 <~77> ) [p0]\n #3)\n");
  zolv::dpll::proof::release(root);
}

}  // namespace
