// Every public operation that makes BDD or ADD nodes, run with automatic
// reordering forced at its first new node (trigger 0), under several
// reordering methods. An interrupted operation starts over in the new order;
// its result must still be right. Operands are random functions of six
// variables given by truth tables; results are read back by walking the
// graph and compared with tables computed here, and the manager must hold
// no stray reference and pass its consistency check afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kdd/kddInt.h"
#include "kdd/kddOps.h"
#include "kdd_add_leaves.h"

namespace {

using namespace kddleaf;

// Runs a table of rows in fresh managers, once per reordering method. A row draws or writes down
// its inputs, turns them into diagrams with reordering off, calls one or more operations through
// forced() and compares the graph it gets back with a result worked out from the same inputs by
// plain bit or integer arithmetic. start() must come before a row and finish() after it; between
// them the helpers share the manager, the random generator, the list of held references and the
// reordering count. That count tells the test which rows went through without being interrupted.
constexpr int N = 6;
constexpr unsigned kAll = (1u << N) - 1;
// Truth table over the 64 assignments; bit a is the value on assignment a,
// whose bit i is the value of variable i.
using Tab = uint64_t;
// ADDs: the leaf value on each assignment.
using Leaves = std::vector<node_ptr>;

bool at(Tab t, unsigned a) { return (t >> a) & 1; }
Tab tab_of(const std::function<bool(unsigned)>& p) {
  Tab t = 0;
  for (unsigned a = 0; a < 64; a++)
    if (p(a)) t |= Tab(1) << a;
  return t;
}
// For i = 0 this is 0xAAAAAAAAAAAAAAAA: the odd assignments are the ones with bit 0 set.
Tab var_tab(int i) {
  return tab_of([=](unsigned a) { return (a >> i) & 1; });
}
Tab cube_tab(unsigned mask) {
  return tab_of([=](unsigned a) { return (a & mask) == mask; });
}
// Values of f with the variables of mask ranging over all their values.
template <class Fn>
void over(unsigned a, unsigned mask, Fn fn) {
  // Walks the subsets of mask downwards: 0b101 gives 101, 100, 001, 000. The exit test has to sit
  // after the call, since subset 0 must be visited and (0 - 1) & mask would start over at mask. An
  // empty mask calls fn once, with a itself.
  for (unsigned s = mask;; s = (s - 1) & mask) {
    fn((a & ~mask) | s);
    if (s == 0) break;
  }
}
Tab exist_tab(Tab t, unsigned mask) {
  return tab_of([&](unsigned a) {
    bool any = false;
    over(a, mask, [&](unsigned b) { any |= at(t, b); });
    return any;
  });
}
unsigned support_of(Tab t) {
  unsigned s = 0;
  for (int i = 0; i < N; i++)
    for (unsigned a = 0; a < 64; a++)
      if (at(t, a) != at(t, a ^ (1u << i))) s |= 1u << i;
  return s;
}
// The literals every assignment of t shares: (mask of variables, values).
std::pair<unsigned, unsigned> literals_of(Tab t) {
  // ones keeps the bits that are 1 in all assignments of t, zeros those that are 0 in all. For t =
  // {000101, 000111} they end as 000101 and 111000, so the mask is 111101 and the cube x0 x2 !x3
  // !x4 !x5. An empty t leaves both at kAll, a meaningless pair that callers must rule out.
  unsigned ones = kAll, zeros = kAll;
  for (unsigned a = 0; a < 64; a++)
    if (at(t, a)) {
      ones &= a;
      zeros &= ~a;
    }
  return {ones | zeros, ones};
}
Tab literal_cube(unsigned mask, unsigned values) {
  return tab_of([=](unsigned a) { return (a & mask) == (values & mask); });
}
// literals_of gives the smallest cube around a nonempty t, so t is a cube exactly when that cube
// adds no assignment.
bool is_cube(Tab t) {
  auto [mask, values] = literals_of(t);
  return t != 0 && t == literal_cube(mask, values);
}
int popcount(unsigned x) { return __builtin_popcount(x); }

// The rows below work through the fixture's helpers.
class ForcedReorder : public ::testing::TestWithParam<int> {
 public:
  // Seeded by the method number, so a failure repeats with the same operands and the methods get
  // different ones.
  void SetUp() override { gen.seed(static_cast<unsigned>(GetParam()) * 7919u + 1); }

  // A fresh manager per operation, so that nothing it makes exists before.
  void start() {
    m = Kdd_Init(N, 0, 256, 4096, 0, num(0), num(1), truth(false), truth(true), nullptr, nullptr, nullptr,
                 nullptr, nullptr);
    ASSERT_NE(m, nullptr);
    // Reseeding for each manager keeps the random picks of a row independent of the rows run
    // before it.
    Kdd_Srandom(5);
  }
  void finish() {
    // The consistency check comes while the results are still referenced. Then the held references
    // are dropped, one per entry, so a nonzero count from Kdd_CheckZeroRef points to a reference
    // that an operation or a row left behind.
    EXPECT_EQ(Kdd_DebugCheck(m), 0);
    for (KddNode* r : held) Kdd_RecursiveDeref(m, r);
    held.clear();
    EXPECT_EQ(Kdd_CheckZeroRef(m), 0);
    Kdd_Quit(m);
    m = nullptr;
  }
  // Takes one reference, which finish() gives back. It is meant for results that arrive
  // unreferenced and must run before the next call that can free nodes; a result that already
  // carries a reference goes straight into held. A null result is reported as a failure, not
  // stored, and still returned.
  KddNode* keep(KddNode* r) {
    EXPECT_NE(r, nullptr);
    if (r != nullptr) {
      Kdd_Ref(r);
      held.push_back(r);
    }
    return r;
  }
  // Runs op with automatic reordering forced at the first new node.
  template <class Op>
  auto forced(Op op) {
    int before = Kdd_ReadReorderings(m);
    Kdd_AutodynEnable(m, GetParam());
    // A threshold of 0 nodes is already passed, so the first node op creates sets off a
    // reordering.
    Kdd_SetNextReordering(m, 0);
    auto r = op();
    // Off again before the caller looks at the result: the checks and later operands then work in
    // a fixed order, and a result not yet referenced is in no danger from a further automatic
    // reordering.
    Kdd_AutodynDisable(m);
    reorderings += Kdd_ReadReorderings(m) - before;
    return r;
  }

  KddNode* var(int i) { return Kdd_bddIthVar(m, i); }
  // The BDD of a table, built by if-then-else on the variables (no
  // reordering is on while operands are built); only the result is kept.
  KddNode* bdd(Tab t) { return keep(bdd_rec(t, N - 1, 0)); }
  // a holds the values chosen so far for the variables numbered above i; at i < 0 it is a complete
  // assignment and the table is read. FALSE is written as the complemented TRUE leaf.
  KddNode* bdd_rec(Tab t, int i, unsigned a) {
    if (i < 0) return at(t, a) ? m->trueLeaf : Kdd_Not(m->trueLeaf);
    KddNode* hi = bdd_rec(t, i - 1, a | (1u << i));
    Kdd_Ref(hi);
    KddNode* lo = bdd_rec(t, i - 1, a);
    Kdd_Ref(lo);
    KddNode* r = Kdd_bddIte(m, var(i), hi, lo);
    // r is referenced before its parts are released because it may share them: where hi and lo are
    // equal, r is that same node. Kdd_Deref then lowers the count without freeing, so r goes back
    // unreferenced, as keep expects.
    Kdd_Ref(r);
    Kdd_RecursiveDeref(m, hi);
    Kdd_RecursiveDeref(m, lo);
    Kdd_Deref(r);
    return r;
  }
  Tab table(KddNode* f) {
    return tab_of([&](unsigned a) {
      KddNode* e = f;
      bool c = false;
      for (;;) {
        // c is the parity of complement marks met so far. An odd number on the path inverts the
        // leaf.
        c ^= Kdd_IsComplement(e);
        KddNode* n = Kdd_Regular(e);
        if (n->index == KDD_CONST_INDEX) return n == m->trueLeaf ? !c : c;
        // Branches by variable index, not by level, so the table comes out the same in whatever
        // order the reordering left. For a variable with index 6 or 7 the shift gives 0 and the
        // else branch is taken.
        e = (a >> n->index) & 1 ? n->thenChild : n->elseChild;
      }
    });
  }
  // ADDs: a leaf value per assignment.
  KddNode* add(const Leaves& v) { return keep(add_rec(v, N - 1, 0)); }
  KddNode* add_rec(const Leaves& v, int i, unsigned a) {
    if (i < 0) return Kdd_addConst(m, v[a]);
    KddNode* hi = add_rec(v, i - 1, a | (1u << i));
    Kdd_Ref(hi);
    KddNode* lo = add_rec(v, i - 1, a);
    Kdd_Ref(lo);
    // Unlike var(), the ADD variable node gets a reference of its own here, dropped with hi and lo
    // after r has been secured.
    KddNode* x = Kdd_addIthVar(m, i);
    Kdd_Ref(x);
    KddNode* r = Kdd_addIte(m, x, hi, lo);
    Kdd_Ref(r);
    for (KddNode* n : {hi, lo, x}) Kdd_RecursiveDeref(m, n);
    Kdd_Deref(r);
    return r;
  }
  // ADD arcs carry no complement mark, so no parity is tracked; the value stored at the leaf is
  // the answer.
  node_ptr leaf_at(KddNode* f, unsigned a) {
    while (!kddIsConstant(f)) f = (a >> f->index) & 1 ? f->thenChild : f->elseChild;
    return f->value;
  }
  Leaves leaves(KddNode* f) {
    Leaves v;
    for (unsigned a = 0; a < 64; a++) v.push_back(leaf_at(f, a));
    return v;
  }
  Leaves leaves_of(const std::function<node_ptr(unsigned)>& p) {
    Leaves v;
    for (unsigned a = 0; a < 64; a++) v.push_back(p(a));
    return v;
  }
  Leaves bool_leaves(Tab t) {
    // Comparisons of Leaves go element by element on node_ptr, so truth() and num() have to return
    // an equal node_ptr for equal arguments.
    return leaves_of([&](unsigned a) { return truth(at(t, a)); });
  }
  Leaves random_numbers() {
    return leaves_of([&](unsigned) { return num(static_cast<int>(gen() % 5)); });
  }
  int value(node_ptr v) { return val(v)->v; }

  Tab random_tab() {
    Tab t;
    // Two 32-bit draws fill the table. Constant tables are drawn again: with a constant operand
    // many operations can return at once, without the new node that forces a reordering.
    do t = (Tab(gen()) << 32) ^ gen();
    while (t == 0 || ~t == 0);
    return t;
  }
  // About one assignment in eight: quantified, it stays far from TRUE.
  Tab sparse_tab() { return random_tab() & random_tab() & random_tab(); }
  unsigned pair_mask() {
    // The offset from i is between 1 and N - 1, so j differs from i: i = 4 with an offset of 4
    // gives (4 + 4) % 6 = 2.
    unsigned i = gen() % N, j = (i + 1 + gen() % (N - 1)) % N;
    return (1u << i) | (1u << j);
  }
  unsigned random_mask() {
    unsigned s;
    // Between two and five variables: the full set is excluded, since abstracting it would leave a
    // constant result.
    do s = gen() & kAll;
    while (popcount(s) < 2 || s == kAll);
    return s;
  }
  KddNode* cube(unsigned mask) { return bdd(cube_tab(mask)); }

  KddManager* m = nullptr;
  std::vector<KddNode*> held;
  std::mt19937 gen;
  int reorderings = 0;
};

struct Row {
  const char* name;
  // Builds operands, runs the operation through forced() and checks it.
  std::function<void(ForcedReorder&)> run;
  // The operation switches reordering off while it runs.
  bool unreordered = false;
};

// Two-operand BDD operators against their tables.
Row binary(const char* name, KddNode* (*op)(KddManager*, KddNode*, KddNode*), Tab (*want)(Tab, Tab)) {
  return {name, [=](ForcedReorder& t) {
            Tab a = t.random_tab(), b = t.random_tab();
            KddNode* f = t.bdd(a);
            KddNode* g = t.bdd(b);
            KddNode* r = t.keep(t.forced([&] { return op(t.m, f, g); }));
            EXPECT_EQ(t.table(r), want(a, b));
          }};
}

std::vector<Row> bdd_rows() {
  std::vector<Row> rows = {
      binary("and", Kdd_bddAnd, [](Tab a, Tab b) { return a & b; }),
      binary("or", Kdd_bddOr, [](Tab a, Tab b) { return a | b; }),
      binary("nand", Kdd_bddNand, [](Tab a, Tab b) { return ~(a & b); }),
      binary("nor", Kdd_bddNor, [](Tab a, Tab b) { return ~(a | b); }),
      binary("xor", Kdd_bddXor, [](Tab a, Tab b) { return a ^ b; }),
      binary("xnor", Kdd_bddXnor, [](Tab a, Tab b) { return ~(a ^ b); }),
  };
  auto add_row = [&](const char* name, std::function<void(ForcedReorder&)> fn) { rows.push_back({name, fn}); };

  add_row("ite", [](ForcedReorder& t) {
    Tab a = t.random_tab(), b = t.random_tab(), c = t.random_tab();
    KddNode *f = t.bdd(a), *g = t.bdd(b), *h = t.bdd(c);
    KddNode* r = t.keep(t.forced([&] { return Kdd_bddIte(t.m, f, g, h); }));
    EXPECT_EQ(t.table(r), (a & b) | (~a & c));
  });
  add_row("and with a limit", [](ForcedReorder& t) {
    Tab a = t.random_tab(), b = t.random_tab();
    KddNode *f = t.bdd(a), *g = t.bdd(b);
    // The limit of 1 << 20 is far beyond what six variables can need, so the call must finish as
    // the unlimited one would.
    KddNode* r = t.keep(t.forced([&] { return Kdd_bddAndLimit(t.m, f, g, 1u << 20); }));
    EXPECT_EQ(t.table(r), a & b);
  });
  add_row("relational product", [](ForcedReorder& t) {
    // Joining two random tables thins a out to about one assignment in four; otherwise quantifying
    // two variables would push the product closer to TRUE.
    Tab a = t.random_tab() & t.random_tab(), b = t.random_tab();
    unsigned s = t.pair_mask();
    KddNode *f = t.bdd(a), *g = t.bdd(b), *c = t.cube(s);
    KddNode* r = t.keep(t.forced([&] { return Kdd_bddAndAbstract(t.m, f, g, c); }));
    EXPECT_EQ(t.table(r), exist_tab(a & b, s));
  });
  add_row("relational product with a limit", [](ForcedReorder& t) {
    Tab a = t.random_tab() & t.random_tab(), b = t.random_tab();
    unsigned s = t.pair_mask();
    KddNode *f = t.bdd(a), *g = t.bdd(b), *c = t.cube(s);
    KddNode* r = t.keep(t.forced([&] { return Kdd_bddAndAbstractLimit(t.m, f, g, c, 1u << 20); }));
    EXPECT_EQ(t.table(r), exist_tab(a & b, s));
  });
  add_row("existential abstraction", [](ForcedReorder& t) {
    Tab a = t.sparse_tab();
    unsigned s = t.pair_mask();
    KddNode *f = t.bdd(a), *c = t.cube(s);
    KddNode* r = t.keep(t.forced([&] { return Kdd_bddExistAbstract(t.m, f, c); }));
    EXPECT_EQ(t.table(r), exist_tab(a, s));
  });
  add_row("universal abstraction", [](ForcedReorder& t) {
    Tab a = ~t.sparse_tab();
    unsigned s = t.pair_mask();
    KddNode *f = t.bdd(a), *c = t.cube(s);
    KddNode* r = t.keep(t.forced([&] { return Kdd_bddUnivAbstract(t.m, f, c); }));
    // That f holds for all values is the same as there being no value where f fails, so exist_tab
    // serves with both ends negated.
    EXPECT_EQ(t.table(r), ~exist_tab(~a, s));
  });
  add_row("Boolean difference", [](ForcedReorder& t) {
    Tab a = t.random_tab();
    int v = static_cast<int>(t.gen() % N);
    KddNode* f = t.bdd(a);
    KddNode* r = t.keep(t.forced([&] { return Kdd_bddBooleanDiff(t.m, f, v); }));
    EXPECT_EQ(t.table(r), tab_of([&](unsigned x) { return at(a, x) != at(a, x ^ (1u << v)); }));
  });
  add_row("support", [](ForcedReorder& t) {
    // x0 x5 + x2: the support skips variables.
    Tab a = (var_tab(0) & var_tab(5)) | var_tab(2);
    KddNode* f = t.bdd(a);
    KddNode* r = t.keep(t.forced([&] { return Kdd_Support(t.m, f); }));
    EXPECT_EQ(t.table(r), cube_tab(support_of(a)));
  });
  add_row("vector support", [](ForcedReorder& t) {
    Tab a = var_tab(1) ^ var_tab(4), b = var_tab(0) | var_tab(4);
    KddNode* fs[2] = {t.bdd(a), t.bdd(b)};
    KddNode* r = t.keep(t.forced([&] { return Kdd_VectorSupport(t.m, fs, 2); }));
    EXPECT_EQ(t.table(r), cube_tab(support_of(a) | support_of(b)));
  });
  add_row("support classification", [](ForcedReorder& t) {
    Tab a = (var_tab(0) & var_tab(1)) ^ var_tab(3), b = var_tab(1) | (var_tab(3) & var_tab(5));
    KddNode *f = t.bdd(a), *g = t.bdd(b);
    KddNode *common = nullptr, *onlyF = nullptr, *onlyG = nullptr;
    ASSERT_EQ(t.forced([&] { return Kdd_ClassifySupport(t.m, f, g, &common, &onlyF, &onlyG); }), 1);
    // The three cubes come back unreferenced. With supports {0, 1, 3} and {1, 3, 5} they are x1
    // x3, x0 and x5.
    for (KddNode* r : {common, onlyF, onlyG}) t.keep(r);
    unsigned sa = support_of(a), sb = support_of(b);
    EXPECT_EQ(t.table(common), cube_tab(sa & sb));
    EXPECT_EQ(t.table(onlyF), cube_tab(sa & ~sb));
    EXPECT_EQ(t.table(onlyG), cube_tab(sb & ~sa));
  });
  add_row("composition", [](ForcedReorder& t) {
    Tab a = t.random_tab(), b = t.random_tab();
    int v = static_cast<int>(t.gen() % N);
    KddNode *f = t.bdd(a), *g = t.bdd(b);
    KddNode* r = t.keep(t.forced([&] { return Kdd_bddCompose(t.m, f, g, v); }));
    EXPECT_EQ(t.table(r), tab_of([&](unsigned x) { return at(a, at(b, x) ? x | (1u << v) : x & ~(1u << v)); }));
  });
  add_row("vector composition", [](ForcedReorder& t) {
    Tab a = t.random_tab();
    Tab vec[N];
    KddNode* vector[N];
    for (int i = 0; i < N; i++) {
      // Variables 1 and 4 get a random function in all runs, so there is work at two depths; the
      // rest are left to a coin toss. An entry left alone is the variable itself, which
      // substitutes nothing.
      bool substituted = i == 1 || i == 4 || t.gen() % 2 == 0;
      vec[i] = substituted ? t.random_tab() : var_tab(i);
      vector[i] = substituted ? t.bdd(vec[i]) : t.var(i);
    }
    KddNode* f = t.bdd(a);
    KddNode* r = t.keep(t.forced([&] { return Kdd_bddVectorCompose(t.m, f, vector); }));
    EXPECT_EQ(t.table(r), tab_of([&](unsigned x) {
                unsigned y = 0;
                for (int i = 0; i < N; i++) y |= unsigned(at(vec[i], x)) << i;
                return at(a, y);
              }));
  });
  add_row("vector composition of one variable deep in the order", [](ForcedReorder& t) {
    // f = x0 x3 + x1 x4 + x2 x5 with x2 := x3 xor x4: the deepest level
    // substituted moves when the order changes.
    Tab x[N];
    for (int i = 0; i < N; i++) x[i] = var_tab(i);
    Tab a = (x[0] & x[3]) | (x[1] & x[4]) | (x[2] & x[5]);
    KddNode* vector[N];
    for (int i = 0; i < N; i++) vector[i] = t.var(i);
    vector[2] = t.bdd(x[3] ^ x[4]);
    KddNode* f = t.bdd(a);
    KddNode* r = t.keep(t.forced([&] { return Kdd_bddVectorCompose(t.m, f, vector); }));
    EXPECT_EQ(t.table(r), (x[0] & x[3]) | (x[1] & x[4]) | ((x[3] ^ x[4]) & x[5]));
  });
  // Variable i replaced by variable perm[i].
  auto permuted = [](Tab a, const int* perm) {
    return tab_of([=](unsigned x) {
      unsigned y = 0;
      // Bit i of y comes from bit perm[i] of x. With perm = {5, 3, 2, 1, 4, 0} and x = 000010,
      // perm[3] = 1 sets bit 3, so f is read at 001000.
      for (int i = 0; i < N; i++) y |= ((x >> perm[i]) & 1u) << i;
      return at(a, y);
    });
  };
  add_row("permutation", [=](ForcedReorder& t) {
    Tab a = t.random_tab();
    int perm[N] = {0, 1, 2, 3, 4, 5};
    std::shuffle(perm, perm + N, t.gen);
    KddNode* f = t.bdd(a);
    KddNode* r = t.keep(t.forced([&] { return Kdd_bddPermute(t.m, f, perm); }));
    EXPECT_EQ(t.table(r), permuted(a, perm));
  });
  add_row("swapping variables", [=](ForcedReorder& t) {
    Tab a = t.random_tab();
    KddNode* f = t.bdd(a);
    KddNode* xs[2] = {t.var(0), t.var(1)};
    KddNode* ys[2] = {t.var(5), t.var(3)};
    KddNode* r = t.keep(t.forced([&] { return Kdd_bddSwapVariables(t.m, f, xs, ys, 2); }));
    const int perm[N] = {5, 3, 2, 1, 4, 0};
    EXPECT_EQ(t.table(r), permuted(a, perm));
  });
  add_row("adjacent permutation", [=](ForcedReorder& t) {
    Tab a = t.random_tab();
    KddNode* f = t.bdd(a);
    KddNode* xs[N];
    for (int i = 0; i < N; i++) xs[i] = t.var(i);
    KddNode* r = t.keep(t.forced([&] { return Kdd_bddAdjPermuteX(t.m, f, xs, N); }));
    // The result swaps the first two variables in each group of three and leaves the third: 0 with
    // 1 and 3 with 4, while 2 and 5 stay.
    const int perm[N] = {1, 0, 2, 4, 3, 5};
    EXPECT_EQ(t.table(r), permuted(a, perm));
  });
  add_row("variable map", [=](ForcedReorder& t) {
    Tab a = t.random_tab();
    KddNode* f = t.bdd(a);
    KddNode* xs[2] = {t.var(2), t.var(4)};
    KddNode* ys[2] = {t.var(0), t.var(5)};
    // The map is stored in the manager, so it is set before forced() and has to stay right when
    // the order changes under it.
    ASSERT_EQ(Kdd_SetVarMap(t.m, xs, ys, 2), 1);
    KddNode* r = t.keep(t.forced([&] { return Kdd_bddVarMap(t.m, f); }));
    const int perm[N] = {2, 1, 0, 3, 5, 4};
    EXPECT_EQ(t.table(r), permuted(a, perm));
  });
  add_row("constrain", [](ForcedReorder& t) {
    Tab a = t.random_tab(), c = t.random_tab();
    KddNode *f = t.bdd(a), *g = t.bdd(c);
    KddNode* r = t.keep(t.forced([&] { return Kdd_bddConstrain(t.m, f, g); }));
    // f at the point of c nearest to x, distances weighted by level in
    // the order the result was made in (the top level weighs most).
    EXPECT_EQ(t.table(r), tab_of([&](unsigned x) {
                unsigned best = 0;
                long bestDist = -1;
                for (unsigned y = 0; y < 64; y++) {
                  if (!at(c, y)) continue;
                  long d = 0;
                  // The top level weighs 32 and the bottom one 1. A level outweighs all those
                  // below it together (32 against 16 + 8 + 4 + 2 + 1 = 31), so two points of c are
                  // never equally far from x and the nearest is unique.
                  for (int i = 0; i < N; i++)
                    if (((x ^ y) >> i) & 1) d += 1L << (N - 1 - Kdd_ReadPerm(t.m, i));
                  if (bestDist < 0 || d < bestDist) {
                    bestDist = d;
                    best = y;
                  }
                }
                return at(a, best);
              }));
  });
  add_row("restrict", [](ForcedReorder& t) {
    Tab a = t.random_tab(), c = t.random_tab();
    KddNode *f = t.bdd(a), *g = t.bdd(c);
    KddNode* r = t.keep(t.forced([&] { return Kdd_bddRestrict(t.m, f, g); }));
    EXPECT_EQ((t.table(r) ^ a) & c, 0u) << "differs from f on the care set";
    EXPECT_LE(Kdd_DagSize(r), Kdd_DagSize(f));
  });
  add_row("constrain decomposition", [](ForcedReorder& t) {
    Tab a = t.random_tab();
    KddNode* f = t.bdd(a);
    KddNode** parts = t.forced([&] { return Kdd_bddConstrainDecomp(t.m, f); });
    ASSERT_NE(parts, nullptr);
    Tab all = ~Tab(0);
    for (int i = 0; i < N; i++) {
      all &= t.table(parts[i]);
      // The parts come with a reference, so they go into held without keep(). The array belongs to
      // the caller and is freed apart from the nodes it lists.
      t.held.push_back(parts[i]);
    }
    kddMMfree(parts);
    EXPECT_EQ(all, a);
  });
  add_row("literal set intersection", [](ForcedReorder& t) {
    // x0 !x2 x3 !x5 and x0 x2 x3 !x4 !x5 share x0 x3 !x5.
    KddNode* f = t.bdd(literal_cube(0b101101, 0b001001));
    KddNode* g = t.bdd(literal_cube(0b111101, 0b001101));
    KddNode* r = t.keep(t.forced([&] { return Kdd_bddLiteralSetIntersection(t.m, f, g); }));
    EXPECT_EQ(t.table(r), literal_cube(0b101001, 0b001001));
  });
  add_row("essential literals", [](ForcedReorder& t) {
    // Random functions inside the cube x0 x2 !x5 have those essentials.
    Tab a = (t.random_tab() | t.random_tab()) & literal_cube(0b100101, 0b000101);
    KddNode* f = t.bdd(a);
    KddNode* r = t.keep(t.forced([&] { return Kdd_FindEssential(t.m, f); }));
    auto [mask, values] = literals_of(a);
    // The literals are computed from a, not taken from the cube above, as a random function inside
    // it may imply more.
    EXPECT_EQ(t.table(r), literal_cube(mask, values));
  });
  add_row("prime expansion", [](ForcedReorder& t) {
    Tab a = t.random_tab();
    unsigned x = 0;
    while (!at(a, x)) x++;
    KddNode* f = t.bdd(a);
    KddNode* minterm = t.bdd(literal_cube(kAll, x));
    KddNode* r = t.keep(t.forced([&] { return Kdd_bddMakePrime(t.m, minterm, f); }));
    Tab p = t.table(r);
    ASSERT_TRUE(is_cube(p));
    EXPECT_TRUE(at(p, x));
    EXPECT_EQ(p & ~a, 0u);
    auto [mask, values] = literals_of(p);
    for (int i = 0; i < N; i++)
      if ((mask >> i) & 1) {
        // Without literal i the cube must reach outside f; the bit in values for the dropped
        // variable is ignored, because literal_cube masks it.
        EXPECT_NE(literal_cube(mask & ~(1u << i), values) & ~a, 0u) << "not prime";
      }
  });
  add_row("largest cube", [](ForcedReorder& t) {
    Tab a = t.random_tab();
    KddNode* f = t.bdd(a);
    int length = -1;
    KddNode* r = t.keep(t.forced([&] { return Kdd_LargestCube(t.m, f, &length); }));
    Tab p = t.table(r);
    ASSERT_TRUE(is_cube(p));
    EXPECT_EQ(p & ~a, 0u);
    EXPECT_EQ(popcount(literals_of(p).first), length);
    // The shortest path to one of f as the graph now stands.
    std::function<int(KddNode*)> shortest = [&](KddNode* e) -> int {
      KddNode* n = Kdd_Regular(e);
      // 1000 stands for no path to one: the longest real path has six nodes, so it loses against
      // any that exists, even with the steps added on the way up.
      if (n->index == KDD_CONST_INDEX) return Kdd_IsComplement(e) ? 1000 : 0;
      bool c = Kdd_IsComplement(e);
      // One literal per node on the path. The complement mark of e is passed down to both
      // children, so the leaf test above sees the right sign.
      return 1 + std::min(shortest(Kdd_NotCond(n->thenChild, c)), shortest(Kdd_NotCond(n->elseChild, c)));
    };
    EXPECT_EQ(length, shortest(f));
  });
  add_row("all minterms", [](ForcedReorder& t) {
    // Requiring x0 or x3 leaves at most 48 assignments, so part of out stays unused and the loop
    // goes by the number of ones in a.
    Tab a = t.random_tab() & (var_tab(0) | var_tab(3));
    KddNode* f = t.bdd(a);
    KddNode* vars[N];
    for (int i = 0; i < N; i++) vars[i] = t.var(i);
    KddNode* out[64] = {};
    ASSERT_EQ(t.forced([&] { return Kdd_PickAllTerms(t.m, f, vars, N, out, 64); }), 0);
    Tab seen = 0;
    for (int k = 0; k < __builtin_popcountll(a); k++) {
      Tab p = t.table(out[k]);
      EXPECT_EQ(__builtin_popcountll(p), 1);
      seen |= p;
      t.held.push_back(out[k]);
    }
    EXPECT_EQ(seen, a);
  });
  // Marks the row just added, so it has to follow that add_row directly. The all-minterms call
  // suspends reordering, and without the mark the final check would report it.
  rows.back().unreordered = true;
  add_row("cube difference", [](ForcedReorder& t) {
    KddNode *f = t.cube(0b111011), *g = t.cube(0b010010);
    KddNode* r = t.keep(t.forced([&] { return Kdd_bddCubeDiff(t.m, f, g); }));
    EXPECT_EQ(t.table(r), cube_tab(0b101001));
  });
  for (bool nr : {false, true}) {
    add_row(nr ? "one minterm (non-random)" : "one minterm", [nr](ForcedReorder& t) {
      Tab a = t.random_tab();
      KddNode* f = t.bdd(a);
      KddNode* vars[N];
      for (int i = 0; i < N; i++) vars[i] = t.var(i);
      KddNode* r = t.keep(t.forced([&] {
        return nr ? Kdd_bddPickOneMintermNR(t.m, f, vars, N) : Kdd_bddPickOneMinterm(t.m, f, vars, N);
      }));
      Tab p = t.table(r);
      EXPECT_EQ(__builtin_popcountll(p), 1);
      EXPECT_EQ(p & ~a, 0u);
    });
  }
  add_row("cube of indices", [](ForcedReorder& t) {
    int idx[3] = {5, 0, 2};
    KddNode* r = t.keep(t.forced([&] { return Kdd_IndicesToCube(t.m, idx, 3); }));
    EXPECT_EQ(t.table(r), cube_tab(0b100101));
  });
  add_row("new variables", [](ForcedReorder& t) {
    Tab a = t.random_tab();
    KddNode* f = t.bdd(a);
    KddNode* v = t.forced([&] { return Kdd_bddNewVar(t.m); });
    // Indices are handed out in sequence, so the new variables get 6 and 7 wherever they are
    // placed. The second goes in at level 2, which shifts the levels from there down, and f must
    // keep its meaning all the same.
    ASSERT_EQ(Kdd_NodeReadIndex(v), static_cast<unsigned>(N));
    KddNode* w = t.forced([&] { return Kdd_bddNewVarAtLevel(t.m, 2); });
    ASSERT_EQ(Kdd_NodeReadIndex(w), static_cast<unsigned>(N + 1));
    EXPECT_EQ(Kdd_ReadPerm(t.m, N + 1), 2);
    KddNode* g = t.keep(t.forced([&] { return Kdd_bddAnd(t.m, f, Kdd_Not(v)); }));
    EXPECT_EQ(t.table(g), a);  // the tables read the new variables as 0
  });
  return rows;
}

std::vector<Row> add_rows() {
  std::vector<Row> rows;
  auto add_row = [&](const char* name, std::function<void(ForcedReorder&)> fn) { rows.push_back({name, fn}); };
  auto bool_op = [&](const char* name, KddNode* (*op)(KddManager*, KddNode*, KddNode*), bool (*want)(bool, bool)) {
    add_row(name, [=](ForcedReorder& t) {
      Tab a = t.random_tab(), b = t.random_tab();
      KddNode *f = t.add(t.bool_leaves(a)), *g = t.add(t.bool_leaves(b));
      KddNode* r = t.keep(t.forced([&] { return op(t.m, f, g); }));
      EXPECT_EQ(t.leaves(r), t.leaves_of([&](unsigned x) { return truth(want(at(a, x), at(b, x))); }));
    });
  };
  bool_op("ADD or", Kdd_addOr, [](bool x, bool y) { return x || y; });
  bool_op("ADD and", Kdd_addAnd, [](bool x, bool y) { return x && y; });
  bool_op("ADD xor", Kdd_addXor, [](bool x, bool y) { return x != y; });
  add_row("ADD not", [](ForcedReorder& t) {
    Tab a = t.random_tab();
    KddNode* f = t.add(t.bool_leaves(a));
    KddNode* r = t.keep(t.forced([&] { return Kdd_addNot(t.m, f); }));
    EXPECT_EQ(t.leaves(r), t.bool_leaves(~a));
  });
  add_row("ADD accumulated and", [](ForcedReorder& t) {
    Tab a = t.random_tab(), b = t.random_tab();
    KddNode* slot = t.add(t.bool_leaves(a));
    Kdd_Ref(slot);  // the slot's own reference, given up by the call
    KddNode* g = t.add(t.bool_leaves(b));
    ASSERT_EQ(t.forced([&] { return Kdd_addAccumulateAnd(t.m, &slot, g); }), 1);
    // The slot now owns a reference to the result, so it is pushed as it is. The old operand still
    // has the one that add() took.
    t.held.push_back(slot);
    EXPECT_EQ(t.leaves(slot), t.bool_leaves(a & b));
  });
  add_row("ADD apply", [](ForcedReorder& t) {
    Leaves x = t.random_numbers(), y = t.random_numbers();
    KddNode *f = t.add(x), *g = t.add(y);
    KddNode* r = t.keep(t.forced([&] { return Kdd_addApply(t.m, plus, f, g, nullptr); }));
    EXPECT_EQ(t.leaves(r), t.leaves_of([&](unsigned a) { return num(t.value(x[a]) + t.value(y[a])); }));
  });
  add_row("ADD leaf partition", [](ForcedReorder& t) {
    Leaves x = t.random_numbers();
    KddNode* f = t.add(x);
    std::vector<std::pair<node_ptr, KddNode*>> parts;
    ASSERT_EQ(t.forced([&] { return Kdd_addLeafPartition(t.m, f, 1000, &parts); }), 1);
    std::vector<node_ptr> values(x.begin(), x.end());
    // Blocks are expected in ascending order of node_ptr, one per distinct value; the sort and
    // unique build that list.
    std::sort(values.begin(), values.end(), std::less<node_ptr>());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    ASSERT_EQ(parts.size(), values.size());
    for (size_t i = 0; i < parts.size(); i++) {
      t.held.push_back(parts[i].second);
      EXPECT_EQ(parts[i].first, values[i]);
      EXPECT_EQ(t.leaves(parts[i].second), t.leaves_of([&](unsigned a) { return truth(x[a] == values[i]); }));
    }
  });
  add_row("ADD abstraction", [](ForcedReorder& t) {
    Leaves x = t.random_numbers();
    unsigned s = t.random_mask();
    KddNode* f = t.add(x);
    KddNode* c = t.add(t.bool_leaves(cube_tab(s)));
    KddNode* r = t.keep(t.forced([&] { return Kdd_addAbstract(t.m, plus, f, c, nullptr); }));
    EXPECT_EQ(t.leaves(r), t.leaves_of([&](unsigned a) {
                int sum = 0;
                // Variables of the cube that f does not depend on count too: a leaf 3 summed over
                // two such variables gives 4 * 3 = 12.
                over(a, s, [&](unsigned b) { sum += t.value(x[b]); });
                return num(sum);
              }));
  });
  add_row("ADD if-then-else", [](ForcedReorder& t) {
    Tab a = t.random_tab();
    Leaves x = t.random_numbers(), y = t.random_numbers();
    KddNode *c = t.add(t.bool_leaves(a)), *f = t.add(x), *g = t.add(y);
    KddNode* r = t.keep(t.forced([&] { return Kdd_addIte(t.m, c, f, g); }));
    EXPECT_EQ(t.leaves(r), t.leaves_of([&](unsigned v) { return at(a, v) ? x[v] : y[v]; }));
  });
  add_row("ADD if-then and else", [](ForcedReorder& t) {
    Tab a = t.random_tab();
    Leaves x = t.random_numbers(), y = t.random_numbers();
    KddNode *c = t.add(t.bool_leaves(a)), *f = t.add(x), *g = t.add(y);
    KddNode* partial = t.keep(t.forced([&] { return Kdd_addIfThen(t.m, c, f); }));
    // Where the condition fails, the partial result holds the undefined value, and this is what
    // Kdd_addElse fills with g in the next step.
    EXPECT_EQ(t.leaves(partial), t.leaves_of([&](unsigned v) { return at(a, v) ? x[v] : KDD_UNDEFINED_VALUE(); }));
    KddNode* r = t.keep(t.forced([&] { return Kdd_addElse(t.m, partial, g); }));
    EXPECT_EQ(t.leaves(r), t.leaves_of([&](unsigned v) { return at(a, v) ? x[v] : y[v]; }));
    KddNode* whole = t.keep(t.forced([&] { return Kdd_addIfThenElse(t.m, c, g); }));
    EXPECT_EQ(t.leaves(whole), y);
  });
  add_row("ADD cube difference", [](ForcedReorder& t) {
    KddNode* f = t.add(t.bool_leaves(cube_tab(0b110101)));
    KddNode* g = t.add(t.bool_leaves(cube_tab(0b010001)));
    KddNode* r = t.keep(t.forced([&] { return Kdd_addCubeDiff(t.m, f, g); }));
    EXPECT_EQ(t.leaves(r), t.bool_leaves(cube_tab(0b100100)));
  });
  add_row("BDD to ADD and back", [](ForcedReorder& t) {
    Tab a = t.random_tab();
    KddNode* f = t.bdd(a);
    KddNode* r = t.keep(t.forced([&] { return Kdd_BddToAdd(t.m, f); }));
    EXPECT_EQ(t.leaves(r), t.bool_leaves(a));
    KddNode* n = t.keep(t.forced([&] { return Kdd_BddTo01Add(t.m, Kdd_Not(f)); }));
    // The input is the complement of f, so 1 stands where a is 0; this checks that the complement
    // mark on the root reaches the leaves.
    EXPECT_EQ(t.leaves(n), t.leaves_of([&](unsigned v) { return num(at(a, v) ? 0 : 1); }));
    KddNode* g = t.add(t.bool_leaves(~a));
    KddNode* back = t.keep(t.forced([&] { return Kdd_addBddBooleanMap(t.m, g); }));
    EXPECT_EQ(t.table(back), ~a);
  });
  add_row("ADD composition", [](ForcedReorder& t) {
    Leaves x = t.random_numbers();
    Tab b = t.random_tab();
    int v = static_cast<int>(t.gen() % N);
    KddNode *f = t.add(x), *g = t.add(t.bool_leaves(b));
    KddNode* r = t.keep(t.forced([&] { return Kdd_addCompose(t.m, f, g, v); }));
    EXPECT_EQ(t.leaves(r), t.leaves_of([&](unsigned a) { return x[at(b, a) ? a | (1u << v) : a & ~(1u << v)]; }));
  });
  add_row("ADD permutation and swap", [](ForcedReorder& t) {
    Leaves x = t.random_numbers();
    KddNode* f = t.add(x);
    int perm[N] = {3, 0, 5, 1, 2, 4};
    KddNode* r = t.keep(t.forced([&] { return Kdd_addPermute(t.m, f, perm); }));
    auto moved = [&](const int* p) {
      return t.leaves_of([&](unsigned a) {
        unsigned y = 0;
        for (int i = 0; i < N; i++) y |= ((a >> p[i]) & 1u) << i;
        // Both permutations are checked by reading x at the rearranged assignment. The swap is its
        // own inverse but perm is not, so it is perm that tests the direction of the mapping.
        return x[y];
      });
    };
    EXPECT_EQ(t.leaves(r), moved(perm));
    KddNode* xs[1] = {t.var(1)};
    KddNode* ys[1] = {t.var(4)};
    KddNode* s = t.keep(t.forced([&] { return Kdd_addSwapVariables(t.m, f, xs, ys, 1); }));
    const int swap[N] = {0, 4, 2, 3, 1, 5};
    EXPECT_EQ(t.leaves(s), moved(swap));
  });
  add_row("ADD restrict", [](ForcedReorder& t) {
    Leaves x = t.random_numbers();
    Tab c = t.random_tab();
    KddNode *f = t.add(x), *g = t.add(t.bool_leaves(c));
    KddNode* r = t.keep(t.forced([&] { return Kdd_addRestrict(t.m, f, g); }));
    Leaves got = t.leaves(r);
    for (unsigned a = 0; a < 64; a++)
      if (at(c, a)) {
        // Where c is 0 the operation is free to choose, so those leaves are not compared.
        EXPECT_EQ(got[a], x[a]) << a;
      }
  });
  add_row("ADD variables", [](ForcedReorder& t) {
    KddNode* v = t.keep(t.forced([&] { return Kdd_addIthVar(t.m, 3); }));
    EXPECT_EQ(t.leaves(v), t.bool_leaves(var_tab(3)));
    KddNode* w = t.keep(t.forced([&] { return Kdd_addNewVarAtLevel(t.m, 1); }));
    // Inserted at level 1; the reordering that interrupted it may have moved it.
    EXPECT_EQ(Kdd_NodeReadIndex(w), static_cast<unsigned>(N));
    // Assignments have six bits, so the new variable with index 6 reads as 0 and all leaves come
    // out false.
    EXPECT_EQ(t.leaves(w), t.bool_leaves(0));
  });
  return rows;
}

TEST_P(ForcedReorder, EveryOperationStaysRight) {
  std::vector<Row> rows = bdd_rows();
  for (Row& r : add_rows()) rows.push_back(r);
  std::string uninterrupted;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A failed ASSERT in a row returns from that row, not from the test, so finish() still runs
    // and the next row starts with a new manager and an empty held list.
    start();
    reorderings = 0;
    row.run(*this);
    // An unmarked row is reported if none of its calls was interrupted; gathering the names shows
    // all such rows at once.
    if (reorderings == 0 && !row.unreordered) uninterrupted += std::string(" ") + row.name;
    finish();
  }
  // Every operation makes new nodes, so a reordering interrupts it.
  EXPECT_EQ(uninterrupted, "");
}

// Sifting, group sifting, window of three, symmetric sifting, annealing.
INSTANTIATE_TEST_SUITE_P(Methods, ForcedReorder, ::testing::Values(4, 14, 9, 6, 16),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "method" + std::to_string(info.param);
                         });

}  // namespace
