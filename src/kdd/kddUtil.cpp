// Utilities over diagrams: minterm counting (with an exponent kept beside
// the mantissa, so that wide supports still count), node counts, supports,
// cube and node generators, minterm printing and the package's random
// number generator (L'Ecuyer's combined generator with a Bays-Durham
// shuffle).
#include "kdd/kddInt.h"

#include <cmath>
#include <cstring>
#include <new>
#include <unordered_map>

// ---------------------------------------------------------------------------
// Visit marks in bit 0 of the chain link.

static inline bool kdd_is_marked(const KddNode* n) { return (reinterpret_cast<uintptr_t>(n->next) & 1) != 0; }
static inline void kdd_flip_mark(KddNode* n) { n->next = Kdd_Not(n->next); }

// Takes a regular pointer and counts a shared node once, since a marked node adds 0. The
// then-child is followed without Kdd_Regular, so the walk relies on then-edges carrying no
// complement bit. While marks are set, next is not a usable pointer, so each caller must clear
// them before anything follows a chain.
static int kdd_mark_count(KddNode* n) {
  if (kdd_is_marked(n)) return 0;
  kdd_flip_mark(n);
  if (kddIsConstant(n)) return 1;
  return 1 + kdd_mark_count(n->thenChild) + kdd_mark_count(Kdd_Regular(n->elseChild));
}

// Stops at the first unmarked node, which is enough because the marking walk reached every node
// through marked parents.
static void kdd_clear_marks(KddNode* n) {
  if (!kdd_is_marked(n)) return;
  kdd_flip_mark(n);
  if (kddIsConstant(n)) return;
  kdd_clear_marks(n->thenChild);
  kdd_clear_marks(Kdd_Regular(n->elseChild));
}

// The leaf is included in the count, and f and its complement give the same size.
int Kdd_DagSize(KddNode* f) {
  KddNode* F = Kdd_Regular(f);
  int count = kdd_mark_count(F);
  kdd_clear_marks(F);
  return count;
}

// Clears the marks while collecting, so no separate clearing pass is needed. A node is stored
// after its children, which puts the root in the last slot; Kdd_GenFree depends on that order.
static void kdd_fill_array(KddNode* n, KddNode** array, int* pos) {
  if (!kdd_is_marked(n)) return;
  kdd_flip_mark(n);
  if (!kddIsConstant(n)) {
    kdd_fill_array(n->thenChild, array, pos);
    kdd_fill_array(Kdd_Regular(n->elseChild), array, pos);
  }
  array[(*pos)++] = n;
}

// f must be regular. The array takes no references on its nodes, and the caller releases it with
// kddMMfree. On failure the marks are removed before returning, as kdd_fill_array will not run to
// do so.
KddNode** kddNodeArray(KddNode* f, int* n) {
  int count = kdd_mark_count(f);
  KddNode** array = static_cast<KddNode**>(kddMMalloc(sizeof(KddNode*) * count));
  if (array == nullptr) {
    kdd_clear_marks(f);
    return nullptr;
  }
  int pos = 0;
  kdd_fill_array(f, array, &pos);
  *n = count;
  return array;
}

// ---------------------------------------------------------------------------
// Minterm count. A count is m x 2^e with m in [0.5, 1) (or 0), so that the
// fraction of satisfying assignments neither underflows nor, scaled by
// 2^nvars, overflows before the end.

namespace {
struct ExtCount {
  double m;
  long e;
};

// Brings the mantissa back to [0.5, 1): 1.5 x 2^3 becomes 0.75 x 2^4. Zero gets exponent 0, so
// that it has a single form.
inline ExtCount ext_norm(double m, long e) {
  if (m == 0.0) return {0.0, 0};
  int k;
  double mm = std::frexp(m, &k);
  return {mm, e + k};
}

// Returns (a + b) / 2, the satisfying fraction of a node whose children have fractions a and b.
// Halving is done by lowering the exponent by one. For 1 = {0.5, 1} and 0.5 = {0.5, 0}, d is 1,
// the sum is 0.5 + 0.25 = 0.75, and the result is {0.75, 0}.
inline ExtCount ext_half_sum(ExtCount a, ExtCount b) {
  if (a.m == 0.0) return {b.m, b.m == 0.0 ? 0 : b.e - 1};
  if (b.m == 0.0) return {a.m, a.e - 1};
  if (a.e < b.e) std::swap(a, b);
  long d = a.e - b.e;
  // A mantissa shifted down by more than 1100 bits is below the smallest double, so it is dropped;
  // the test also keeps d within int for ldexp.
  double sum = d > 1100 ? a.m : a.m + std::ldexp(b.m, static_cast<int>(-d));
  return ext_norm(sum, a.e - 1);
}

// The memo is keyed by edge, complement bit included, so a node reached in both polarities is
// counted once for each. Counting creates no nodes, so the memo can hold plain pointers without
// references.
struct MintermCounter {
  KddNode* background;
  KddNode* valFalse;
  std::unordered_map<KddNode*, ExtCount> memo;

  ExtCount count(KddNode* e) {
    KddNode* N = Kdd_Regular(e);
    if (kddIsConstant(N)) {
      // The comparison uses e and not N, because false is the complemented true leaf. Any other
      // constant counts as fraction 1, written 0.5 x 2^1.
      if (e == background || e == valFalse) return {0.0, 0};
      return {0.5, 1};
    }
    auto it = memo.find(e);
    if (it != memo.end()) return it->second;
    KddNode* T = N->thenChild;
    KddNode* E = N->elseChild;
    // The complement of a node is the node with both children complemented, so the bit is passed
    // down.
    if (Kdd_IsComplement(e)) {
      T = Kdd_Not(T);
      E = Kdd_Not(E);
    }
    ExtCount t = count(T);
    ExtCount el = count(E);
    ExtCount r = ext_half_sum(t, el);
    memo.emplace(e, r);
    return r;
  }
};
}  // namespace

// Multiplies the fraction by 2^nvars. A single variable has fraction {0.5, 0}; with nvars 3 the
// exponent becomes 3 and the count is 4. Returns -1.0 when the memo runs out of memory.
double Kdd_CountMinterm(KddManager* m, KddNode* f, int nvars) {
  try {
    MintermCounter c{m->background, Kdd_Not(m->trueLeaf), {}};
    ExtCount r = c.count(f);
    if (r.m == 0.0) return 0.0;
    long e = r.e + nvars;
    // Both limits lie well outside the range of a double, so the result is already infinite or
    // zero there, and the cast to int below stays in range.
    if (e > 2000) return HUGE_VAL;
    if (e < -2000) return 0.0;
    return std::ldexp(r.m, static_cast<int>(e));
  } catch (const std::bad_alloc&) {
    return -1.0;
  }
}

// An nvars of 0 stands for all of the manager's variables. The size is at least 1 because the leaf
// counts, so the division is defined.
double Kdd_Density(KddManager* m, KddNode* f, int nvars) {
  if (nvars == 0) nvars = m->size;
  double minterms = Kdd_CountMinterm(m, f, nvars);
  if (minterms == -1.0) return -1.0;
  return minterms / Kdd_DagSize(f);
}

// ---------------------------------------------------------------------------
// Supports.

static void kdd_support_step(KddNode* f, int* support) {
  // Constants return before being marked, so the leaf stays unmarked here and kdd_clear_flag stops
  // at it.
  if (kddIsConstant(f) || kdd_is_marked(f)) return;
  support[f->index] = 1;
  kdd_support_step(f->thenChild, support);
  kdd_support_step(Kdd_Regular(f->elseChild), support);
  kdd_flip_mark(f);
}

static void kdd_clear_flag(KddNode* f) {
  if (!kdd_is_marked(f)) return;
  kdd_flip_mark(f);
  if (kddIsConstant(f)) return;
  kdd_clear_flag(f->thenChild);
  kdd_clear_flag(Kdd_Regular(f->elseChild));
}

// Arrays indexed by variable take the larger of the two counts, so one array covers indices of
// either kind.
static int kdd_support_size(KddManager* m) { return m->size > m->sizeZ ? m->size : m->sizeZ; }

// Conjoins the projection functions of the marked indices bottom-up by
// level into cubes[which[i]] (which[i] < 0: none), starting over when a
// reordering interrupts a conjunction: the walk reads the order, which the
// reordering changed. False when a conjunction fails.
static bool kdd_cubes_of(KddManager* m, const int* which, KddNode** cubes, int ncubes) {
  int n = kdd_support_size(m);
  for (;;) {
    // Reset for each attempt, so that the test after a failure sees only a reordering from this
    // attempt.
    m->reordered = 0;
    for (int c = 0; c < ncubes; c++) {
      cubes[c] = m->trueLeaf;
      kddSatInc(cubes[c]);
    }
    bool failed = false;
    // Going from the lowest level up, each variable lies above all those already in its cube, so a
    // conjunction only puts one node on top.
    for (int j = n - 1; j >= 0; j--) {
      int i = j < m->size ? m->invperm[j] : j;
      if (i >= m->size || which[i] < 0) continue;
      KddNode*& res = cubes[which[i]];
      KddNode* var = m->vars[i];
      // The variable and the partial cube are both referenced during the conjunction, which may
      // collect or reorder.
      kddSatInc(var);
      KddNode* tmp = kddBddAndRecur(m, res, var);
      if (tmp == nullptr) {
        Kdd_RecursiveDeref(m, var);
        failed = true;
        break;
      }
      // The new cube is referenced before the old one is released, because it contains the old
      // one's nodes.
      kddSatInc(Kdd_Regular(tmp));
      Kdd_RecursiveDeref(m, res);
      Kdd_RecursiveDeref(m, var);
      res = tmp;
    }
    if (!failed) {
      // A plain decrement hands the cubes back without a reference but leaves their children's
      // counts alone. The caller must reference them before its next operation.
      for (int c = 0; c < ncubes; c++) kddSatDec(Kdd_Regular(cubes[c]));
      return true;
    }
    for (int c = 0; c < ncubes; c++) Kdd_RecursiveDeref(m, cubes[c]);
    // Only a reordering is worth another attempt; with any other failure the partial cubes are
    // already released and the caller gets false.
    if (m->reordered != 1) return false;
  }
}

// The cube of the marked indices (support[i] != 0).
static KddNode* kdd_cube_of(KddManager* m, int* support) {
  int n = kdd_support_size(m);
  // Turns marks into cube numbers in place: {1, 0, 1} becomes {0, -1, 0}, which puts indices 0 and
  // 2 in cube 0.
  for (int i = 0; i < n; i++) support[i] = support[i] ? 0 : -1;
  KddNode* res;
  return kdd_cubes_of(m, support, &res, 1) ? res : nullptr;
}

static int* kdd_support_array(KddManager* m) {
  int n = kdd_support_size(m);
  // At least one element is requested, so that a null result means failure even with no variables.
  int* support = static_cast<int*>(kddMMalloc(sizeof(int) * (n > 0 ? n : 1)));
  if (support == nullptr) {
    m->errorCode = KDD_MEMORY_OUT;
    return nullptr;
  }
  for (int i = 0; i < n; i++) support[i] = 0;
  return support;
}

KddNode* Kdd_Support(KddManager* m, KddNode* f) {
  int* support = kdd_support_array(m);
  if (support == nullptr) return nullptr;
  kdd_support_step(Kdd_Regular(f), support);
  // The marks must be gone before the cube is built, since building it looks nodes up through the
  // same next links.
  kdd_clear_flag(Kdd_Regular(f));
  KddNode* res = kdd_cube_of(m, support);
  kddMMfree(support);
  return res;
}

KddNode* Kdd_VectorSupport(KddManager* m, KddNode** F, int n) {
  int* support = kdd_support_array(m);
  if (support == nullptr) return nullptr;
  for (int i = 0; i < n; i++) kdd_support_step(Kdd_Regular(F[i]), support);
  // Clearing waits until all roots are walked, so parts shared between them are visited once.
  for (int i = 0; i < n; i++) kdd_clear_flag(Kdd_Regular(F[i]));
  KddNode* res = kdd_cube_of(m, support);
  kddMMfree(support);
  return res;
}

// Below the first variable outside the set on a path every variable is
// lower, so the walk stops there; and below the best found so far.
static void kdd_top_outside_step(KddManager* m, KddNode* f, const char* inside, int* best) {
  if (kddIsConstant(f) || kdd_is_marked(f)) return;
  kdd_flip_mark(f);
  // The node stays marked although nothing below it was visited. That loses nothing, because best
  // only moves to higher levels and the node would be cut off again.
  if (*best >= 0 && m->perm[f->index] >= m->perm[*best]) return;
  if (!inside[f->index]) {
    *best = static_cast<int>(f->index);
    return;
  }
  kdd_top_outside_step(m, f->thenChild, inside, best);
  kdd_top_outside_step(m, Kdd_Regular(f->elseChild), inside, best);
}

// Returns a variable index, not a level, or -1 when every support variable is inside the set.
int Kdd_VectorTopSupportOutside(KddManager* m, KddNode** F, int n, const char* inside) {
  int best = -1;
  for (int i = 0; i < n; i++) kdd_top_outside_step(m, Kdd_Regular(F[i]), inside, &best);
  for (int i = 0; i < n; i++) kdd_clear_flag(Kdd_Regular(F[i]));
  return best;
}

// The three outputs are written only on success, and the cubes come back without a reference, as
// from Kdd_Support.
int Kdd_ClassifySupport(KddManager* m, KddNode* f, KddNode* g, KddNode** common, KddNode** onlyF,
                        KddNode** onlyG) {
  int* supportF = kdd_support_array(m);
  if (supportF == nullptr) return 0;
  int* supportG = kdd_support_array(m);
  if (supportG == nullptr) {
    kddMMfree(supportF);
    return 0;
  }
  kdd_support_step(Kdd_Regular(f), supportF);
  kdd_clear_flag(Kdd_Regular(f));
  // f's marks are cleared before this walk; otherwise it would stop at nodes shared with f and
  // miss their variables.
  kdd_support_step(Kdd_Regular(g), supportG);
  kdd_clear_flag(Kdd_Regular(g));
  // supportF is reused to hold cube numbers. With f on indices 0 and 1 and g on 1 and 2, it goes
  // from {1, 1, 0} to {1, 0, 2}; an index in neither support becomes -1.
  int n = kdd_support_size(m);
  // Cube 0 common, 1 only f's, 2 only g's.
  for (int i = 0; i < n; i++)
    supportF[i] = supportF[i] && supportG[i] ? 0 : supportF[i] ? 1 : supportG[i] ? 2 : -1;
  KddNode* cubes[3];
  bool ok = kdd_cubes_of(m, supportF, cubes, 3);
  kddMMfree(supportF);
  kddMMfree(supportG);
  if (!ok) return 0;
  *common = cubes[0];
  *onlyF = cubes[1];
  *onlyG = cubes[2];
  return 1;
}

// ---------------------------------------------------------------------------
// Generators. Every edge a generator holds carries a reference of its own,
// so collections (and reorderings, which keep referenced nodes) between two
// steps cannot invalidate it.

static constexpr int kGenCubes = 0;
static constexpr int kGenNodes = 2;

// The stack keeps the edge with its complement bit, while the reference goes to the regular node.
static void kdd_gen_push(KddGen* gen, KddNode* e) {
  kddSatInc(Kdd_Regular(e));
  gen->stack[gen->sp++] = e;
}

// Gives back the generator's reference to the root: a root that nobody else
// holds any more dies, unless it had no reference to begin with (a result
// not yet referenced by its owner), which goes back to that state.
static void kdd_gen_release_root(KddGen* gen, KddNode* root) {
  KddNode* r = Kdd_Regular(root);
  if (r->ref == 1 && !gen->rootWasFree)
    Kdd_RecursiveDeref(gen->manager, r);
  else
    kddSatDec(r);
}

static void kdd_gen_pop(KddGen* gen) {
  KddNode* e = gen->stack[--gen->sp];
  gen->stack[gen->sp] = nullptr;
  // Every entry but the root keeps its parent's reference, so a plain
  // decrement is exact.
  if (gen->sp == 0)
    kdd_gen_release_root(gen, e);
  else
    kddSatDec(Kdd_Regular(e));
}

// Backtracks to the next unexplored then-branch; false when exhausted.
static bool kdd_gen_backtrack(KddGen* gen) {
  for (;;) {
    // Only the root is left, so there is no parent with another branch. Popping it leaves sp at 0,
    // and Kdd_GenFree then has nothing more to pop.
    if (gen->sp == 1) {
      kdd_gen_pop(gen);
      gen->status = 0;
      return false;
    }
    KddNode* top = gen->stack[gen->sp - 1];
    KddNode* parent = gen->stack[gen->sp - 2];
    KddNode* preg = Kdd_Regular(parent);
    // The stack holds edges with the parent's complement already applied, so the same must be done
    // to the then-child before comparing.
    KddNode* thenChild = Kdd_NotCond(preg->thenChild, Kdd_IsComplement(parent));
    if (thenChild != top) {
      gen->cube[preg->index] = 1;
      kdd_gen_pop(gen);
      kdd_gen_push(gen, thenChild);
      return true;
    }
    // Both branches are done. The variable returns to 2, not on the path, since the next path may
    // skip it.
    gen->cube[preg->index] = 2;
    kdd_gen_pop(gen);
  }
}

// Descends along else-branches to a leaf worth reporting.
static void kdd_gen_find(KddGen* gen) {
  // For the conjunction of variables 0 and 1, with 0 on top, the else-branch of 0 ends in false
  // and backtracking sets cube[0] to 1. The else-branch of 1 does the same for cube[1], and the
  // then-branch reaches true with cube {1, 1}.
  KddManager* m = gen->manager;
  for (;;) {
    KddNode* top = gen->stack[gen->sp - 1];
    KddNode* treg = Kdd_Regular(top);
    if (!kddIsConstant(treg)) {
      gen->cube[treg->index] = 0;
      kdd_gen_push(gen, Kdd_NotCond(treg->elseChild, Kdd_IsComplement(top)));
      continue;
    }
    if (top == Kdd_Not(m->trueLeaf) || top == m->background) {
      if (!kdd_gen_backtrack(gen)) return;
      continue;
    }
    gen->status = 1;
    gen->value = treg->value;
    return;
  }
}

// A function with no cube still yields a generator, with status 0 and the outputs untouched, so
// callers test Kdd_IsGenEmpty. The cube array belongs to the generator, changes with each step and
// goes away in Kdd_GenFree.
KddGen* Kdd_FirstCube(KddManager* m, KddNode* f, int** cube, node_ptr* value) {
  if (m == nullptr || f == nullptr) return nullptr;
  KddGen* gen = static_cast<KddGen*>(kddMMalloc(sizeof(KddGen)));
  if (gen == nullptr) {
    m->errorCode = KDD_MEMORY_OUT;
    return nullptr;
  }
  std::memset(static_cast<void*>(gen), 0, sizeof(KddGen));
  gen->manager = m;
  gen->type = kGenCubes;
  gen->status = 0;
  gen->value = m->falseLeaf->value;
  int nvars = m->size;
  gen->cube = static_cast<int*>(kddMMalloc(sizeof(int) * (nvars > 0 ? nvars : 1)));
  // A path holds at most one node per variable plus the leaf, hence nvars + 1 entries.
  gen->stack = static_cast<KddNode**>(kddMMalloc(sizeof(KddNode*) * (nvars + 1)));
  if (gen->cube == nullptr || gen->stack == nullptr) {
    kddMMfree(gen->cube);
    kddMMfree(gen->stack);
    kddMMfree(gen);
    m->errorCode = KDD_MEMORY_OUT;
    return nullptr;
  }
  for (int i = 0; i < nvars; i++) gen->cube[i] = 2;
  for (int i = 0; i <= nvars; i++) gen->stack[i] = nullptr;
  gen->sp = 0;
  // Read before the push below raises the count, or a free root could not be recognised.
  gen->rootWasFree = Kdd_Regular(f)->ref == 0;
  kdd_gen_push(gen, f);
  kdd_gen_find(gen);
  if (gen->status == 1) {
    *cube = gen->cube;
    *value = gen->value;
  }
  return gen;
}

int Kdd_NextCube(KddGen* gen, int** cube, node_ptr* value) {
  if (gen == nullptr || gen->status == 0) return 0;
  // Backtracking leaves an unexplored then-child on top of the stack, from which kdd_gen_find
  // descends.
  if (!kdd_gen_backtrack(gen)) return 0;
  kdd_gen_find(gen);
  if (gen->status == 0) return 0;
  *cube = gen->cube;
  *value = gen->value;
  return 1;
}

// Nodes come out children first, beginning with a leaf and ending with the root, as regular
// pointers.
KddGen* Kdd_FirstNode(KddManager* m, KddNode* f, KddNode** node) {
  if (m == nullptr || f == nullptr) return nullptr;
  KddGen* gen = static_cast<KddGen*>(kddMMalloc(sizeof(KddGen)));
  if (gen == nullptr) {
    m->errorCode = KDD_MEMORY_OUT;
    return nullptr;
  }
  std::memset(static_cast<void*>(gen), 0, sizeof(KddGen));
  gen->manager = m;
  gen->type = kGenNodes;
  gen->status = 0;
  int count = 0;
  gen->stack = kddNodeArray(Kdd_Regular(f), &count);
  if (gen->stack == nullptr) {
    kddMMfree(gen);
    m->errorCode = KDD_MEMORY_OUT;
    return nullptr;
  }
  gen->count = count;
  gen->rootWasFree = Kdd_Regular(f)->ref == 0;
  for (int i = 0; i < count; i++) kddSatInc(gen->stack[i]);
  gen->sp = 0;
  if (count > 0) {
    gen->status = 1;
    gen->node = gen->stack[0];
    *node = gen->node;
  }
  return gen;
}

int Kdd_NextNode(KddGen* gen, KddNode** node) {
  if (gen == nullptr || gen->status == 0) return 0;
  // In a node generator sp is the position in the array, not a stack depth.
  gen->sp++;
  if (gen->sp >= gen->count) {
    gen->status = 0;
    return 0;
  }
  gen->node = gen->stack[gen->sp];
  *node = gen->node;
  return 1;
}

int Kdd_IsGenEmpty(KddGen* gen) { return gen == nullptr || gen->status == 0 ? 1 : 0; }

int Kdd_GenFree(KddGen* gen) {
  if (gen == nullptr) return 0;
  if (gen->type == kGenCubes) {
    while (gen->sp > 0) kdd_gen_pop(gen);
    kddMMfree(gen->cube);
    kddMMfree(gen->stack);
  } else if (gen->type == kGenNodes) {
    // The root is the last entry; the others keep their parents' references.
    for (int i = 0; i + 1 < gen->count; i++) kddSatDec(gen->stack[i]);
    // The root goes last: releasing it may kill its descendants, whose counts must by then hold no
    // reference from the generator.
    if (gen->count > 0) kdd_gen_release_root(gen, gen->stack[gen->count - 1]);
    kddMMfree(gen->stack);
  }
  kddMMfree(gen);
  return 0;
}

// ---------------------------------------------------------------------------
// Diagnostics and printing.

double Kdd_AverageDistance(KddManager* m) {
  if (m->size == 0) return 0.0;
  double total = 0, measurements = 0;
  // Distances are in bytes between addresses. The average over child and chain links shows how
  // scattered the nodes are in memory.
  auto dist = [](const void* a, const void* b) {
    intptr_t d = reinterpret_cast<intptr_t>(a) - reinterpret_cast<intptr_t>(b);
    return static_cast<double>(d < 0 ? -d : d);
  };
  for (int i = 0; i < m->size; i++) {
    KddSubtable* s = &m->subtables[i];
    for (unsigned j = 0; j < s->slots; j++) {
      for (KddNode* n = s->buckets[j]; n != &m->sentinel; n = n->next) {
        total += dist(n, n->thenChild) + dist(n, Kdd_Regular(n->elseChild));
        measurements += 2;
        if (n->next != nullptr) {
          total += dist(n, n->next);
          measurements += 1;
        }
      }
    }
  }
  for (unsigned j = 0; j < m->constants.slots; j++) {
    for (KddNode* n = m->constants.buckets[j]; n != nullptr; n = n->next) {
      if (n->next != nullptr) {
        total += dist(n, n->next);
        measurements += 1;
      }
    }
  }
  return measurements == 0 ? 0.0 : total / measurements;
}

// Prints one line per path to a leaf other than false and background, else-branches first. For the
// disjunction of variables 0 and 1, with 0 on top, the lines start with 01 and 1-.
static void kdd_print_minterm_aux(KddManager* m, KddNode* node, int* list, KddNode* background, KddNode* valFalse) {
  KddNode* N = Kdd_Regular(node);
  if (kddIsConstant(N)) {
    if (node == background || node == valFalse) return;
    for (int i = 0; i < m->size; i++) {
      int v = list[i];
      std::fputc(v == 0 ? '0' : v == 1 ? '1' : '-', m->out);
    }
    std::fputc(' ', m->out);
    if (m->printNodeFn != nullptr)
      m->printNodeFn(m, m->out, N->value, m->env);
    else
      std::fprintf(m->out, "%p", static_cast<void*>(N->value));
    std::fputc('\n', m->out);
    return;
  }
  KddNode* T = N->thenChild;
  KddNode* E = N->elseChild;
  if (Kdd_IsComplement(node)) {
    T = Kdd_Not(T);
    E = Kdd_Not(E);
  }
  list[N->index] = 0;
  kdd_print_minterm_aux(m, E, list, background, valFalse);
  list[N->index] = 1;
  kdd_print_minterm_aux(m, T, list, background, valFalse);
  // Without this reset, a later path that skips the variable would print a stale 1 in place of a
  // dash.
  list[N->index] = 2;
}

int Kdd_PrintMinterm(KddManager* m, KddNode* f) {
  int* list = static_cast<int*>(kddMMalloc(sizeof(int) * (m->size > 0 ? m->size : 1)));
  if (list == nullptr) {
    m->errorCode = KDD_MEMORY_OUT;
    return 0;
  }
  for (int i = 0; i < m->size; i++) list[i] = 2;
  kdd_print_minterm_aux(m, f, list, m->background, Kdd_Not(m->trueLeaf));
  kddMMfree(list);
  return 1;
}

// ---------------------------------------------------------------------------
// Random numbers.

static constexpr long kModulus1 = 2147483563;
static constexpr long kModulus2 = 2147483399;
static constexpr int kShuffleSize = 64;
// Maps a value in 1 to kModulus1 - 1 to a table slot: the divisor is 33554431, and 2147483562
// divided by it gives 63, the last slot.
static constexpr long kDivisor = 1 + (kModulus1 - 1) / kShuffleSize;

// Zero marks the generator as unseeded. This state is shared by the whole process, so all managers
// draw from one sequence.
static long kddRand = 0;
static long kddRand2 = 0;
static long shuffleSelect = 0;
static long shuffleTable[kShuffleSize];

// Computes 40014 * x mod kModulus1 without forming the full product, using kModulus1 = 40014 *
// 53668 + 12211. For x = 53668, w is 1 and the result is -12211, which the correction turns into
// 2147471352.
static inline long kdd_step1(long x) {
  long w = x / 53668;
  x = 40014 * (x - w * 53668) - w * 12211;
  if (x < 0) x += kModulus1;
  return x;
}

// The same scheme for the second modulus, which equals 40692 * 52774 + 3791.
static inline long kdd_step2(long y) {
  long w = y / 52774;
  y = 40692 * (y - w * 52774) - w * 3791;
  if (y < 0) y += kModulus2;
  return y;
}

void Kdd_Srandom(long seed) {
  // Zero is replaced because both steps map 0 to 0 and the sequence would never leave it.
  if (seed < 0)
    kddRand = -seed;
  else if (seed == 0)
    kddRand = 1;
  else
    kddRand = seed;
  kddRand2 = kddRand;
  // The 75 rounds fill all 64 slots and then overwrite the first 11 with later values.
  for (int i = 0; i < kShuffleSize + 11; i++) {
    kddRand = kdd_step1(kddRand);
    shuffleTable[i % kShuffleSize] = kddRand;
  }
  shuffleSelect = shuffleTable[1];
}

long Kdd_Random() {
  if (kddRand == 0) Kdd_Srandom(1);
  kddRand = kdd_step1(kddRand);
  kddRand2 = kdd_step2(kddRand2);
  // The previous selection picks the slot, whose old value is used and then replaced by the newest
  // one, so outputs leave in a different order than they were generated.
  int i = static_cast<int>(shuffleSelect / kDivisor);
  shuffleSelect = shuffleTable[i] - kddRand2;
  shuffleTable[i] = kddRand;
  // Wraps the difference back to 1 or more: 10 - 25 = -15 becomes 2147483547, and the call returns
  // 2147483546.
  if (shuffleSelect < 1) shuffleSelect += kModulus1 - 1;
  return shuffleSelect - 1;
}
