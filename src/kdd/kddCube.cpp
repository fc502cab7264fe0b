// Cube, prime and minterm operations: essential literals, prime expansion,
// a largest cube by shortest paths, the decreasing test, minterm
// enumeration, positive-cube difference, the deepest variable, and picking
// one cube or minterm at random or deterministically.
#include "kdd/kddOps.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "kdd/kddOpsInt.h"

// Answers questions about the cubes and minterms of decision diagrams whose edges can carry a
// complement mark. kddGetBranches pushes the mark of an edge down to both children, so the walks
// can treat the two cofactors as plain functions. Node-building recursions hold their intermediate
// results by reference and run under kddRetry, because a reordering invalidates a half-done walk;
// Kdd_PickAllTerms switches reordering off instead. A node returned as a result carries no
// reference for the caller, who must take one before the next operation, while the entries
// Kdd_PickAllTerms stores in its result array keep theirs.
void kddGetBranches(KddNode* f, KddNode** t, KddNode** e) {
  KddNode* F = Kdd_Regular(f);
  *t = Kdd_NotCond(F->thenChild, Kdd_IsComplement(f));
  *e = Kdd_NotCond(F->elseChild, Kdd_IsComplement(f));
}

// ---------------------------------------------------------------------------
// Essential variables.

static KddNode* kdd_essential_rec(KddManager* m, KddNode* f) {
  // The result is a cube of literals, with the constant one standing for the empty set. A literal
  // of the top variable is essential exactly when the opposite branch is zero; a literal further
  // down must be essential in both branches that are not zero.
  KddNode* one = m->trueLeaf;
  KddNode* zero = Kdd_Not(one);
  if (kddIsConstant(Kdd_Regular(f))) return one;
  // The address of the public function serves as the operation tag in the cache, so entries of
  // different one-operand operations do not mix.
  const void* id = reinterpret_cast<const void*>(Kdd_FindEssential);
  KddNode* r = kddCacheLookup1(m, id, f);
  if (r != nullptr) return r;
  KddNode *T, *E;
  kddGetBranches(f, &T, &E);
  // Both zeros count here: the complemented true leaf and the separate false leaf.
  auto isZero = [&](KddNode* n) { return n == zero || n == m->falseLeaf; };
  unsigned index = Kdd_Regular(f)->index;
  KddNode* x = m->vars[index];
  if (kddIsConstant(Kdd_Regular(T)) && !isZero(T)) {
    r = isZero(E) ? x : one;
  } else if (isZero(T)) {
    if (kddIsConstant(Kdd_Regular(E))) {
      r = Kdd_Not(x);
    } else {
      // With the then branch zero, f forces the top variable to 0, so its negative literal joins
      // whatever is essential in E.
      KddNode* s = kdd_essential_rec(m, E);
      if (s == nullptr) return nullptr;
      Kdd_Ref(s);
      KddHold hs(m, s, true);
      // Builds !x & s as the complement of (x ? 1 : !s), which keeps the then child regular. The
      // node can be made directly because s holds only variables below x.
      r = kddUniqueInter(m, static_cast<int>(index), one, Kdd_Not(s));
      if (r == nullptr) return nullptr;
      r = Kdd_Not(r);
      // The result is referenced before s is let go, since it is built on s. Kdd_Deref then gives
      // up the count without freeing the node, so it comes back alive but unowned.
      Kdd_Ref(r);
      hs.drop();
      Kdd_Deref(r);
    }
  } else {
    if (isZero(E)) {
      KddNode* s = kdd_essential_rec(m, T);
      if (s == nullptr) return nullptr;
      Kdd_Ref(s);
      KddHold hs(m, s, true);
      r = kddBddAndRecur(m, x, s);
      if (r == nullptr) return nullptr;
      Kdd_Ref(r);
      hs.drop();
      Kdd_Deref(r);
    } else if (kddIsConstant(Kdd_Regular(E))) {
      r = one;
    } else {
      KddNode* s1 = kdd_essential_rec(m, T);
      if (s1 == nullptr) return nullptr;
      // An empty set on one side makes the intersection empty, so the else branch need not be
      // visited.
      if (s1 == one) {
        r = one;
      } else {
        Kdd_Ref(s1);
        KddHold h1(m, s1, true);
        KddNode* s0 = kdd_essential_rec(m, E);
        if (s0 == nullptr) return nullptr;
        Kdd_Ref(s0);
        KddHold h0(m, s0, true);
        // Keeps the literals that occur in both cubes with the same phase. For f = (x & a & b) |
        // (!x & a & !b) the branches give a & b and a & !b, and what remains is a.
        r = kddBddLiteralSetIntersectionRecur(m, s1, s0);
        if (r == nullptr) return nullptr;
        Kdd_Ref(r);
        h1.drop();
        h0.drop();
        Kdd_Deref(r);
      }
    }
  }
  kddCacheInsert1(m, id, f, r);
  return r;
}

KddNode* Kdd_FindEssential(KddManager* m, KddNode* f) {
  return kddRetry(m, [&] { return kdd_essential_rec(m, f); });
}

// The literal is essential when f implies it: f <= x for a nonzero phase, f <= !x for phase 0. The
// zero function implies both, so it answers 1 for either phase.
int Kdd_bddIsVarEssential(KddManager* m, KddNode* f, int id, int phase) {
  KddNode* x = Kdd_bddIthVar(m, id);
  if (x == nullptr) return 0;
  return Kdd_bddLeq(m, f, Kdd_NotCond(x, phase == 0));
}

// ---------------------------------------------------------------------------
// Prime expansion.

KddNode* Kdd_bddMakePrime(KddManager* m, KddNode* cube, KddNode* f) {
  // Greedy expansion: each literal of the cube is dropped in turn, top first, and stays dropped if
  // the larger cube still implies f. With f = a and cube a & b & c, dropping a fails, then
  // dropping b leaves a & c and dropping c leaves a. Which prime comes out depends on the variable
  // order. A cube that does not imply f gives null.
  if (!Kdd_bddLeq(m, cube, f)) return nullptr;
  KddNode* zero = Kdd_Not(m->trueLeaf);
  for (;;) {
    // Cleared on each attempt so that the test after the walk sees only a reordering from this
    // attempt.
    m->reordered = 0;
    KddNode* res = cube;
    Kdd_Ref(res);
    KddHold hres(m, res, true);
    // The walk follows the original cube while res shrinks, so the caller must keep cube
    // referenced during the whole call.
    KddNode* scan = cube;
    bool fail = false;
    while (!kddIsConstant(Kdd_Regular(scan))) {
      KddNode* var = m->vars[Kdd_Regular(scan)->index];
      // The recursive step, not the public operation: a reordering must
      // restart the walk, whose position in the cube it invalidates.
      KddNode* expanded = kddBddExistAbstractRecur(m, res, var);
      if (expanded == nullptr) {
        fail = true;
        break;
      }
      Kdd_Ref(expanded);
      if (Kdd_bddLeq(m, expanded, f)) {
        res = expanded;
        hres.reset(res);
      } else {
        Kdd_IterDerefBdd(m, expanded);
      }
      // A cube has one zero branch at each node, and the walk follows the other one. Two branches
      // that are both not zero mean the argument is no cube, and the call ends with null.
      KddNode *t, *e;
      kddGetBranches(scan, &t, &e);
      if (t == zero) {
        scan = e;
      } else if (e == zero) {
        scan = t;
      } else {
        fail = true;
        break;
      }
    }
    // Tested before fail, because a step that returned null on account of a reordering must start
    // over and not be reported as a failure.
    if (m->reordered == 1) continue;
    // A walk that ends anywhere but at the true leaf, as it does for the zero cube, has no prime
    // to return.
    if (fail || scan != m->trueLeaf) return nullptr;
    hres.release();
    Kdd_Deref(res);
    return res;
  }
}

// ---------------------------------------------------------------------------
// Largest cube: shortest paths to one (pos) and to zero (neg).

namespace {
// Lengths counted in literals for a regular node: pos to reach one, neg to reach zero.
// KDD_LARGEST_CUBE_NONE marks a goal that cannot be reached.
struct PathPair {
  int pos, neg;
};
}  // namespace

// Memoized on regular nodes, so shared nodes are computed once and a complemented edge is served
// by swapping the two lengths. The then child needs no swap because then edges are kept regular.
// For a single variable, then gives {0, NONE} and else, after the swap, {NONE, 0}, so the pair is
// {1, 1}.
static PathPair kdd_pair_of(KddManager* m, KddNode* F, std::unordered_map<KddNode*, PathPair>& table) {
  if (kddIsConstant(F)) {
    if (F == m->falseLeaf) return {KDD_LARGEST_CUBE_NONE, 0};
    return {0, KDD_LARGEST_CUBE_NONE};
  }
  auto it = table.find(F);
  if (it != table.end()) return it->second;
  PathPair t = kdd_pair_of(m, Kdd_Regular(F->thenChild), table);
  PathPair e = kdd_pair_of(m, Kdd_Regular(F->elseChild), table);
  if (Kdd_IsComplement(F->elseChild)) std::swap(e.pos, e.neg);
  PathPair p{std::min(t.pos, e.pos) + 1, std::min(t.neg, e.neg) + 1};
  // An unreachable goal grows by one at each level; the cap brings it back to the marker value.
  if (p.pos > KDD_LARGEST_CUBE_NONE) p.pos = KDD_LARGEST_CUBE_NONE;
  if (p.neg > KDD_LARGEST_CUBE_NONE) p.neg = KDD_LARGEST_CUBE_NONE;
  table.emplace(F, p);
  return p;
}

static int kdd_edge_pos(KddManager* m, KddNode* f, std::unordered_map<KddNode*, PathPair>& table) {
  PathPair p = kdd_pair_of(m, Kdd_Regular(f), table);
  return Kdd_IsComplement(f) ? p.neg : p.pos;
}

// Computes the length of a shortest path from f to one, then walks down again, taking at each node
// a branch whose remaining length is exactly one less. The then branch wins a tie. For f = a | (b
// & c) with a on top the length is 1 and the cube is a. The zero function has no cube: zero is
// returned and length gets the marker.
KddNode* Kdd_LargestCube(KddManager* m, KddNode* f, int* length) {
  KddNode* zero = Kdd_Not(m->trueLeaf);
  if (f == zero || f == m->falseLeaf) {
    if (length != nullptr) *length = KDD_LARGEST_CUBE_NONE;
    return zero;
  }
  int cost = 0;
  KddNode* res = kddRetry(m, [&]() -> KddNode* {
    // Keyed by node address, so the table lives inside the retried function and is rebuilt on each
    // attempt.
    std::unordered_map<KddNode*, PathPair> table;
    cost = kdd_edge_pos(m, f, table);
    int c = cost;
    KddNode* cube = m->trueLeaf;
    Kdd_Ref(cube);
    KddHold hc(m, cube, true);
    KddNode* node = f;
    while (!kddIsConstant(Kdd_Regular(node))) {
      KddNode *t, *e;
      kddGetBranches(node, &t, &e);
      KddNode* var = m->vars[Kdd_Regular(node)->index];
      KddNode* lit;
      if (kdd_edge_pos(m, t, table) == c - 1) {
        lit = var;
        node = t;
      } else if (kdd_edge_pos(m, e, table) == c - 1) {
        lit = Kdd_Not(var);
        node = e;
      } else {
        std::fprintf(m->err, "We shouldn't be here!\n");
        m->errorCode = KDD_INTERNAL_ERROR;
        return nullptr;
      }
      KddNode* next = kddBddAndRecur(m, cube, lit);
      if (next == nullptr) return nullptr;
      Kdd_Ref(next);
      cube = next;
      hc.reset(cube);
      c--;
    }
    hc.release();
    Kdd_Deref(cube);
    return cube;
  });
  // length is written only on success, so a caller that gets null finds it unchanged.
  if (res != nullptr && length != nullptr) *length = cost;
  return res;
}

// ---------------------------------------------------------------------------
// Decreasing test.

static KddNode* kdd_decreasing_rec(KddManager* m, KddNode* f, KddNode* proj) {
  KddNode* one = m->trueLeaf;
  KddNode* zero = Kdd_Not(one);
  KddNode* F = Kdd_Regular(f);
  unsigned lf = kddLevel(m, F), lv = kddLevel(m, proj);
  // Below the level of the variable f cannot depend on it, and a function that does not depend on
  // a variable counts as decreasing in it.
  if (lf > lv) return one;
  const void* id = reinterpret_cast<const void*>(Kdd_Decreasing);
  KddNode* r = kddCacheLookup2(m, id, f, proj);
  if (r != nullptr) return r;
  KddNode *f1, *f0;
  kddGetBranches(f, &f1, &f0);
  if (lf == lv) {
    // With then edges regular, a regular function is 1 when all variables are 1, and a
    // complemented one is 0 there. So a regular f1 beside a complemented f0 already disproves f1
    // <= f0, without the full comparison.
    if (!Kdd_IsComplement(f1) && Kdd_IsComplement(f0)) return zero;
    r = Kdd_bddLeq(m, f1, f0) ? one : zero;
  } else {
    // Above the variable both cofactors have to be decreasing; the first zero settles the answer.
    // Results are only the constants one and zero, so nothing needs a reference.
    r = kdd_decreasing_rec(m, f1, proj);
    if (r == one) r = kdd_decreasing_rec(m, f0, proj);
  }
  kddCacheInsert2(m, id, f, proj, r);
  return r;
}

// Returns one if raising variable i from 0 to 1 can never turn f from 0 to 1, otherwise zero. Null
// means that i names no existing variable.
KddNode* Kdd_Decreasing(KddManager* m, KddNode* f, int i) {
  if (i < 0 || i >= m->size) {
    m->errorCode = KDD_INVALID_ARG;
    return nullptr;
  }
  return kdd_decreasing_rec(m, f, m->vars[i]);
}

// ---------------------------------------------------------------------------
// Minterm enumeration.

// The minterms of f over vars, in order: row(cube, rank, r) for each
// (false stops the walk), where the cube holds 0, 1 or 2 (absent) per
// variable index and r counts out its absent variables, bit c-1 of r for
// the c-th absent one in vars (rank), 0 there meaning a positive literal.
// Returns 0, or 1 after a printed error or a false row; written counts the
// rows that returned true.
// The cubes are those of Kdd_FirstCube / Kdd_NextCube, in their order: the
// paths to the true leaf, else branch first; walked here without a
// generator (nothing is made or freed, the root is held while rows are
// built).
template <class Row>
static int kdd_for_each_minterm(KddManager* m, KddNode* f, KddNode** vars, int n, int capacity, Row row, int* written) {
  int p = 0;
  int status = 0;
  std::vector<int> rank(static_cast<size_t>(n));
  // The variables' indices, read once: every reported path reads them all.
  std::vector<int> idx(static_cast<size_t>(n));
  for (int j = 0; j < n; j++) idx[static_cast<size_t>(j)] = static_cast<int>(Kdd_Regular(vars[j])->index);
  // Starts with each variable absent. An entry is set when a branch is entered and put back to 2
  // when its node is left, so a path never sees values from an earlier one.
  std::vector<int> cubeStore(static_cast<size_t>(m->size > 0 ? m->size : 1), 2);
  int* cube = cubeStore.data();
  struct Frame {
    KddNode* f;
    int stage;  // 0: else branch next, 1: then branch next, 2: done
  };
  std::vector<Frame> path;
  // A path holds at most one node per variable plus a leaf, so the stack does not grow past this.
  path.reserve(static_cast<size_t>(m->size) + 1);
  path.push_back({f, 0});
  kddSatInc(Kdd_Regular(f));
  const long limit = capacity < KDD_PICK_ALL_TERMS_LIMIT ? capacity : KDD_PICK_ALL_TERMS_LIMIT;
  KddNode* const zero = Kdd_Not(m->trueLeaf);
  while (status == 0 && !path.empty()) {
    Frame& fr = path.back();
    KddNode* F = Kdd_Regular(fr.f);
    if (!kddIsConstant(F)) {
      const bool neg = Kdd_IsComplement(fr.f);
      KddNode* e = Kdd_NotCond(F->elseChild, neg);
      // A branch to the false leaf (or the background) reports nothing:
      // not entered.
      if (fr.stage == 0) {
        fr.stage = 1;
        if (e != zero && e != m->background) {
          cube[F->index] = 0;
          path.push_back({e, 0});
        }
      } else if (fr.stage == 1) {
        KddNode* t = Kdd_NotCond(F->thenChild, neg);
        fr.stage = 2;
        if (t != e && t != zero && t != m->background) {
          cube[F->index] = 1;
          path.push_back({t, 0});
        }
      } else {
        cube[F->index] = 2;
        path.pop_back();
      }
      continue;
    }
    // Zero branches are never pushed, so this matters only when the root itself is such a leaf;
    // the walk then ends with no rows and status 0.
    const bool reported = fr.f != Kdd_Not(m->trueLeaf) && fr.f != m->background;
    path.pop_back();
    if (!reported) continue;
    // Only variables listed in vars are counted. With p = 8, a limit of 10 and two absent
    // variables, 8 + 4 exceeds the limit and the walk stops before the first row of this cube.
    int k = 0;
    for (int j = 0; j < n; j++) {
      int v = cube[idx[static_cast<size_t>(j)]];
      if (v != 0 && v != 1 && v != 2) {
        std::fprintf(m->err, "\nKdd_PickAllTerms: unexpected switch value %d\n", v);
        status = 1;
        break;
      }
      if (v >= 2) k++;
    }
    if (status != 0) break;
    // Rows are bounded before they are counted out: 2^k can overflow.
    if (k > 30 || p + (1L << k) > limit) {
      std::fprintf(m->err, "Kdd_PickAllTerms: more than %ld minterms\n", limit);
      m->errorCode = KDD_INVALID_ARG;
      status = 1;
      break;
    }
    // Ranks of variables fixed on this path may be left over from an earlier cube; they are
    // harmless because kdd_row_bit_at reads a rank only for an absent variable.
    long rows = 1L << k;
    // Rank of each absent variable among the absent ones of vars[0..j].
    if (k > 0)
      for (int j = 0, c = 0; j < n; j++)
        if (cube[idx[static_cast<size_t>(j)]] == 2) rank[static_cast<size_t>(j)] = ++c;
    for (long r = 0; r < rows; r++) {
      // A row that returns false is not counted, so it must release on its own whatever it had
      // built.
      if (!row(cube, rank, r)) {
        status = 1;
        break;
      }
      p++;
    }
  }
  kddSatDec(Kdd_Regular(f));
  *written = p;
  return status;
}

// The literal of vars[j] in row r of a cube: 1 positive, 0 negative.
static int kdd_row_bit_at(const int* cube, const std::vector<int>& rank, int index, int j, long r) {
  // A fixed variable gives its path value directly. For absent a and c with ranks 1 and 2, row 0
  // reads both as 1, and row 2 (binary 10) reads a as 1 and c as 0.
  int v = cube[index];
  return v == 2 ? (((r >> (rank[static_cast<size_t>(j)] - 1)) & 1) == 0 ? 1 : 0) : v;
}

static int kdd_row_bit(const int* cube, const std::vector<int>& rank, KddNode** vars, int j, long r) {
  return kdd_row_bit_at(cube, rank, static_cast<int>(Kdd_Regular(vars[j])->index), j, r);
}

// Projection functions of distinct variables: bottomUp lists them bottom
// variable first.
static bool kdd_distinct_projections(KddManager* m, KddNode** vars, int n, std::vector<int>& bottomUp) {
  // Complemented projections pass too, since the test looks at the regular node. bottomUp may be
  // incomplete when the result is false and is to be used only after true.
  bool direct = true;
  for (int j = 0; j < n && direct; j++) {
    KddNode* v = Kdd_Regular(vars[j]);
    direct = !kddIsConstant(v) && v->thenChild == m->trueLeaf && v->elseChild == Kdd_Not(m->trueLeaf);
    bottomUp.push_back(j);
  }
  if (direct) {
    std::sort(bottomUp.begin(), bottomUp.end(),
              [&](int a, int b) { return m->perm[Kdd_Regular(vars[a])->index] > m->perm[Kdd_Regular(vars[b])->index]; });
    // Sorting by level puts repeated variables side by side, so comparing neighbours finds each
    // duplicate.
    for (int j = 1; j < n && direct; j++)
      direct = Kdd_Regular(vars[bottomUp[j - 1]])->index != Kdd_Regular(vars[bottomUp[j]])->index;
  }
  return direct;
}

// Fills result with one minterm per row and returns 0, or 1 on failure. Each stored minterm holds
// a reference that the caller must release.
int Kdd_PickAllTerms(KddManager* m, KddNode* f, KddNode** vars, int n, KddNode** result, int capacity) {
  if (result == nullptr) {
    std::fprintf(m->err, "Kdd_PickAllTerms: result == NULL\n");
    return 1;
  }
  if (f == nullptr || n < 0 || (n > 0 && vars == nullptr) || capacity < 0) {
    std::fprintf(m->err, "Kdd_PickAllTerms: invalid arguments\n");
    m->errorCode = KDD_INVALID_ARG;
    return 1;
  }
  int method = 0;
  int wasOn = Kdd_ReorderingStatus(m, &method);
  // The walk keeps raw node pointers on its stack and the direct build relies on a fixed level
  // order; a reordering between two rows would upset both. The argument checks come before this,
  // so their early returns leave the setting untouched.
  if (wasOn) Kdd_AutodynDisable(m);
  // Projection functions of distinct variables (the usual call) have their
  // minterms built directly, bottom variable first, one node per literal;
  // other arrays go through conjunctions.
  std::vector<int> bottomUp;
  const bool direct = kdd_distinct_projections(m, vars, n, bottomUp);
  KddNode* one = m->trueLeaf;
  // Conjoins the literal of vars[j] to acc (referenced; released, also on
  // failure, which returns NULL).
  auto add_literal = [&](KddNode* acc, int j, int bit) -> KddNode* {
    KddNode* next;
    bool negate = false;
    if (direct) {
      // x & acc or !x & acc, with a regular then child.
      KddNode* x = Kdd_Regular(vars[j]);
      // A complemented entry of vars flips the literal: bit 0 of !x is x, hence positive.
      const bool positive = (bit == 1) != Kdd_IsComplement(vars[j]);
      if (positive && !Kdd_IsComplement(acc))
        next = kddUniqueInter(m, static_cast<int>(x->index), acc, Kdd_Not(one));
      else if (positive)
        next = kddUniqueInter(m, static_cast<int>(x->index), Kdd_Not(acc), one);
      else
        next = kddUniqueInter(m, static_cast<int>(x->index), one, Kdd_Not(acc));
      // A node with acc as its then child is possible only if acc is regular. Otherwise x & acc is
      // stored as !(x ? !acc : 1), and !x & acc is always stored as !(x ? 1 : !acc); the
      // complement is put back on the edge afterwards.
      negate = !positive || Kdd_IsComplement(acc);
    } else {
      next = Kdd_bddAnd(m, acc, Kdd_NotCond(vars[j], bit == 0));
    }
    if (next != nullptr) {
      next = Kdd_NotCond(next, negate);
      // The new node takes its reference before acc loses its own, because it is built on acc.
      Kdd_Ref(next);
    }
    Kdd_RecursiveDeref(m, acc);
    return next;
  };
  // Serves as the write position inside the row function and then receives the walk's own count.
  // The two agree, since neither advances on a failed row.
  int p = 0;
  const int status = kdd_for_each_minterm(
      m, f, vars, n, capacity,
      [&](const int* cube, const std::vector<int>& rank, long r) {
        KddNode* acc = one;
        Kdd_Ref(acc);
        if (direct) {
          for (int j : bottomUp)
            if ((acc = add_literal(acc, j, kdd_row_bit(cube, rank, vars, j, r))) == nullptr) break;
        } else {
          for (int j = n - 1; j >= 0; j--)
            if ((acc = add_literal(acc, j, kdd_row_bit(cube, rank, vars, j, r))) == nullptr) break;
        }
        if (acc == nullptr) return false;
        result[p++] = acc;
        return true;
      },
      &p);
  if (status != 0) {
    // Nothing is the caller's after a failure.
    for (int i = 0; i < p; i++) {
      Kdd_RecursiveDeref(m, result[i]);
      result[i] = nullptr;
    }
  }
  if (wasOn) Kdd_AutodynEnable(m, method);
  return status;
}

// Gives the same rows in the same order as Kdd_PickAllTerms, but each as the list of variable
// indices that are 1, topmost variable first. Projections of distinct variables are required here,
// and on failure of the walk the output is left empty.
int Kdd_PickAllTermsIndices(KddManager* m, KddNode* f, KddNode** vars, int n, int capacity,
                            std::vector<std::vector<int>>* positive) {
  if (positive == nullptr || f == nullptr || n < 0 || (n > 0 && vars == nullptr) || capacity < 0) {
    std::fprintf(m->err, "Kdd_PickAllTerms: invalid arguments\n");
    m->errorCode = KDD_INVALID_ARG;
    return 1;
  }
  std::vector<int> bottomUp;
  if (!kdd_distinct_projections(m, vars, n, bottomUp)) {
    std::fprintf(m->err, "Kdd_PickAllTerms: the variables are no distinct projections\n");
    m->errorCode = KDD_INVALID_ARG;
    return 1;
  }
  positive->clear();
  positive->reserve(static_cast<size_t>(std::min(capacity, KDD_PICK_ALL_TERMS_LIMIT)));
  // The variables top first: position in vars, index, complement.
  struct Var {
    int j, index;
    bool complement;
  };
  std::vector<Var> top_down;
  for (auto it = bottomUp.rbegin(); it != bottomUp.rend(); ++it)
    top_down.push_back({*it, static_cast<int>(Kdd_Regular(vars[*it])->index), Kdd_IsComplement(vars[*it]) != 0});
  // No node is made: reordering cannot run.
  int written = 0;
  const int status = kdd_for_each_minterm(
      m, f, vars, n, capacity,
      [&](const int* cube, const std::vector<int>& rank, long r) {
        positive->emplace_back();
        std::vector<int>& on = positive->back();
        on.reserve(static_cast<size_t>(n));
        for (const Var& v : top_down) {
          // For a complemented entry a negative literal means that the variable itself is 1, hence
          // the comparison with the mark.
          if ((kdd_row_bit_at(cube, rank, v.index, v.j, r) == 1) != v.complement) on.push_back(v.index);
        }
        return true;
      },
      &written);
  if (status != 0) positive->clear();
  return status;
}

// ---------------------------------------------------------------------------
// Positive-cube difference and the deepest variable.

static bool kdd_positive_cube(KddManager* m, KddNode* f) {
  // Accepts a chain of regular nodes whose else branches are all zero, ending in the true leaf;
  // the constant one passes as the empty cube.
  KddNode* zero = Kdd_Not(m->trueLeaf);
  if (Kdd_IsComplement(f)) return false;
  while (f != m->trueLeaf) {
    if (Kdd_IsComplement(f) || kddIsConstant(f) || f->elseChild != zero) return false;
    f = f->thenChild;
  }
  return true;
}

static KddNode* kdd_cube_diff_rec(KddManager* m, KddNode* f, KddNode* g) {
  KddNode* one = m->trueLeaf;
  KddNode* zero = Kdd_Not(one);
  for (;;) {
    if (f == zero || g == zero) {
      if (m->fatalErrorFn != nullptr)
        m->fatalErrorFn(m, m->err, "kdd_bddCubeDiff: f == FALSE || g == FALSE", m->env);
      m->errorCode = KDD_INVALID_ARG;
      return nullptr;
    }
    // Once f is used up nothing is left to keep, whatever remains of g.
    if (f == one) return one;
    unsigned lf = kddLevel(m, f), lg = kddLevel(m, g);
    // Both cubes are walked like sorted lists. A variable of f above the top of g is not in g and
    // is kept; equal variables are dropped from both; a variable only in g is skipped. For f = a &
    // b & c and g = b & d, in that order of levels, the result is a & c.
    if (lf < lg) {
      KddNode* r = kdd_cube_diff_rec(m, f->thenChild, g);
      if (r == nullptr || r == zero) return r;
      Kdd_Ref(r);
      KddHold hr(m, r, true);
      KddNode* res = kddUniqueInter(m, static_cast<int>(f->index), r, zero);
      if (res == nullptr) return nullptr;
      hr.release();
      Kdd_Deref(r);
      return res;
    }
    if (lf == lg) f = f->thenChild;
    g = g->thenChild;
  }
}

// Returns the cube of the variables in f that are not in g. The recursion follows then children
// without looking at complement marks, so both arguments are checked to be positive cubes first.
KddNode* Kdd_bddCubeDiff(KddManager* m, KddNode* f, KddNode* g) {
  if (!kdd_positive_cube(m, f)) {
    std::fprintf(m->err, "Error: (arg_1) Can only abstract positive cubes\n");
    m->errorCode = KDD_INVALID_ARG;
    return nullptr;
  }
  if (!kdd_positive_cube(m, g)) {
    std::fprintf(m->err, "Error: (arg_2) Can only abstract positive cubes\n");
    m->errorCode = KDD_INVALID_ARG;
    return nullptr;
  }
  return kddRetry(m, [&] { return kdd_cube_diff_rec(m, f, g); });
}

// Visits each node once and returns the index of the variable at the greatest level seen. For a
// constant f no level is recorded and the result is the variable at level 0.
int Kdd_BddGetLowestVar(KddManager* m, KddNode* f) {
  // Explicit stack: marks in bit 0 of the chain link, cleared afterwards.
  unsigned deepest = 0;
  std::vector<KddNode*> stack{Kdd_Regular(f)};
  std::vector<KddNode*> marked;
  while (!stack.empty()) {
    KddNode* n = stack.back();
    stack.pop_back();
    if (kddIsConstant(n) || (reinterpret_cast<uintptr_t>(n->next) & 1) != 0) continue;
    // While the marks are set the chain links are not valid pointers, so no unique table lookup
    // may happen before the loop that clears them.
    n->next = reinterpret_cast<KddNode*>(reinterpret_cast<uintptr_t>(n->next) | 1);
    marked.push_back(n);
    unsigned l = kddLevel(m, n);
    if (l > deepest) deepest = l;
    stack.push_back(Kdd_Regular(n->thenChild));
    stack.push_back(Kdd_Regular(n->elseChild));
  }
  for (KddNode* n : marked) n->next = reinterpret_cast<KddNode*>(reinterpret_cast<uintptr_t>(n->next) & ~uintptr_t(1));
  return Kdd_ReadInvPerm(m, static_cast<int>(deepest));
}

// ---------------------------------------------------------------------------
// Picking.

int Kdd_bddPickOneCube(KddManager* m, KddNode* f, char* string) {
  KddNode* one = m->trueLeaf;
  KddNode* zero = Kdd_Not(one);
  // The zero function has no cube, so it gives 0 before string is touched. Otherwise string needs
  // room for m->size entries: 0 negative, 1 positive, 2 absent.
  if (string == nullptr || f == nullptr || f == zero) return 0;
  for (int i = 0; i < m->size; i++) string[i] = 2;
  KddNode* node = f;
  while (node != one) {
    KddNode *t, *e;
    kddGetBranches(node, &t, &e);
    unsigned index = Kdd_Regular(node)->index;
    // The walk never steps into zero, so it must end at one. For a | b with a on top, the outcome
    // is either a = 1 with b absent, or a = 0 and b = 1. The choice is even at each node, not over
    // the cubes or minterms.
    if (t == zero) {
      string[index] = 0;
      node = e;
    } else if (e == zero) {
      string[index] = 1;
      node = t;
    } else {
      bool dir = (Kdd_Random() & 0x2000) != 0;
      string[index] = dir ? 1 : 0;
      node = dir ? t : e;
    }
  }
  return 1;
}

// Deterministic for a given variable order. A branch that is already one ends the walk at once,
// the then branch being tested first; otherwise the walk goes to the then branch unless that is
// zero. For a | b with a on top this gives a = 1 and b absent.
int Kdd_bddPickOneCubeNR(KddManager* m, KddNode* f, char* string) {
  KddNode* one = m->trueLeaf;
  KddNode* zero = Kdd_Not(one);
  if (string == nullptr || f == nullptr || f == zero) return 0;
  for (int i = 0; i < m->size; i++) string[i] = 2;
  if (f == one) return 1;
  KddNode* node = f;
  for (;;) {
    KddNode *t, *e;
    kddGetBranches(node, &t, &e);
    unsigned index = Kdd_Regular(node)->index;
    if (t == one) {
      string[index] = 1;
      return 1;
    }
    if (e == one) {
      string[index] = 0;
      return 1;
    }
    if (t == zero) {
      string[index] = 0;
      node = e;
    } else {
      string[index] = 1;
      node = t;
    }
  }
}

// Minterm over vars from a cube string; random or zero for absent ones.
static KddNode* kdd_pick_minterm(KddManager* m, KddNode* f, KddNode** vars, int n, bool random) {
  if (f == nullptr || n < 0 || (n > 0 && vars == nullptr)) {
    m->errorCode = KDD_INVALID_ARG;
    return nullptr;
  }
  std::vector<char> string(static_cast<size_t>(m->size > 0 ? m->size : 1));
  std::vector<int> indices(static_cast<size_t>(n));
  for (int i = 0; i < n; i++) {
    indices[i] = static_cast<int>(Kdd_Regular(vars[i])->index);
    // Keeps the later accesses to string in range; the index is read from the regular node, so
    // complemented entries are accepted.
    if (indices[i] >= m->size) {
      m->errorCode = KDD_INVALID_ARG;
      return nullptr;
    }
  }
  // Fails with null for the zero function, which has no minterm.
  if (!(random ? Kdd_bddPickOneCube(m, f, string.data()) : Kdd_bddPickOneCubeNR(m, f, string.data()))) return nullptr;
  for (int i = 0; i < n; i++)
    if (string[indices[i]] == 2) string[indices[i]] = random ? static_cast<char>((Kdd_Random() & 0x20) >> 5) : 0;
  KddNode* res = m->trueLeaf;
  Kdd_Ref(res);
  auto step = [&](int i) -> bool {
    KddNode* lit = Kdd_NotCond(vars[i], string[indices[i]] == 0);
    KddNode* next = random ? Kdd_bddAnd(m, res, lit) : Kdd_bddIte(m, res, lit, Kdd_Not(m->trueLeaf));
    if (next == nullptr) {
      Kdd_IterDerefBdd(m, res);
      return false;
    }
    // next is referenced before res is released, so that nodes shared by the two survive.
    Kdd_Ref(next);
    Kdd_IterDerefBdd(m, res);
    res = next;
    return true;
  };
  // The minterm does not depend on the order of the conjunctions, its cost
  // does: a literal conjoined below the result walks all of it. Taken from
  // the bottom level up, each literal lands on top and costs one node.
  std::vector<int> order(static_cast<size_t>(n));
  for (int i = 0; i < n; i++) order[i] = i;
  // The levels are read once. If a conjunction reorders the variables, the remaining literals may
  // cost more, but the minterm stays the same.
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return m->perm[indices[a]] > m->perm[indices[b]]; });
  for (int i : order)
    if (!step(i)) return nullptr;
  // If f depends on a variable missing from vars, the conjunction can reach outside f. For f = a &
  // b and vars holding only a, the result a does not imply f and null is returned.
  if (!random) {
    if (!Kdd_bddLeq(m, res, f)) {
      Kdd_IterDerefBdd(m, res);
      return nullptr;
    }
  }
  Kdd_Deref(res);
  return res;
}

KddNode* Kdd_bddPickOneMinterm(KddManager* m, KddNode* f, KddNode** vars, int n) {
  return kdd_pick_minterm(m, f, vars, n, true);
}

KddNode* Kdd_bddPickOneMintermNR(KddManager* m, KddNode* f, KddNode** vars, int n) {
  return kdd_pick_minterm(m, f, vars, n, false);
}

// Conjoins from the last index to the first, so an array listed top variable first puts each
// literal above the cube built so far. An n of zero gives the constant one, the empty cube.
KddNode* Kdd_IndicesToCube(KddManager* m, int* array, int n) {
  if (n > 0 && array == nullptr) {
    m->errorCode = KDD_INVALID_ARG;
    return nullptr;
  }
  KddNode* cube = m->trueLeaf;
  Kdd_Ref(cube);
  for (int i = n - 1; i >= 0; i--) {
    KddNode* var = Kdd_bddIthVar(m, array[i]);
    KddNode* next = var == nullptr ? nullptr : Kdd_bddAnd(m, var, cube);
    if (next == nullptr) {
      Kdd_IterDerefBdd(m, cube);
      if (var == nullptr) m->errorCode = KDD_INVALID_ARG;
      return nullptr;
    }
    Kdd_Ref(next);
    Kdd_IterDerefBdd(m, cube);
    cube = next;
  }
  Kdd_Deref(cube);
  return cube;
}
