// Consistency checks of the manager: unique tables against their counters
// and reference counts against the edges of live nodes, the key counters,
// a heap profile, a node dump and the group-tree printer.
#include "kdd/kddOps.h"

#include <new>
#include <unordered_map>

#include "kdd/kddOpsInt.h"
#include "mtr/mtr.h"

// Accepts a complemented edge and prints the node behind it. The else child is printed as stored,
// so a complement mark shows up in its address.
void kddPrintNode(KddNode* f, FILE* fp) {
  KddNode* n = Kdd_Regular(f);
  std::fprintf(fp, "       node 0x%lx, id = %d, ref = %d, then = 0x%lx, else = 0x%lx\n",
               static_cast<unsigned long>(reinterpret_cast<uintptr_t>(n)), static_cast<int>(n->index),
               static_cast<int>(n->ref), static_cast<unsigned long>(reinterpret_cast<uintptr_t>(n->thenChild)),
               static_cast<unsigned long>(reinterpret_cast<uintptr_t>(n->elseChild)));
}

// A node released to count 0 carries the dead mark and no longer holds its
// children; one handed out and never referenced has count 0 too but is
// alive and holds them.
static inline bool kdd_is_dead(const KddNode* n) { return n->ref == 0 && kddIsDead(n); }

static inline unsigned kdd_level_of(KddManager* m, KddNode* n, bool zdd) {
  // Constants have no place in the order and get their index as level, which lets the child tests
  // below treat them as lying beneath the variables.
  if (kddIndex(n) == KDD_CONST_INDEX) return KDD_CONST_INDEX;
  return static_cast<unsigned>(zdd ? m->permZ[kddIndex(n)] : m->perm[kddIndex(n)]);
}

static int kdd_debug_check(KddManager* m);

// Returns 0 if the tables agree, 1 if a problem was found and -1 if memory ran out. The map of
// edges allocates as it grows, and catching the exception here keeps it from reaching callers.
int Kdd_DebugCheck(KddManager* m) {
  try {
    return kdd_debug_check(m);
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

// Walks the BDD, ZDD and constant tables, comparing each table's counters with the nodes found and
// adding up in one map the edges that live nodes hold. Reference counts are compared last, because
// a node such as a constant can have parents in both kinds of table.
static int kdd_debug_check(KddManager* m) {
  std::unordered_map<KddNode*, long> edges;
  bool problem = false;
  FILE* err = m->err;
  auto report = [&](const char* msg, KddNode* n) {
    std::fprintf(err, "%s", msg);
    kddPrintNode(n, err);
    problem = true;
  };
  for (int i = 0; i < m->size; i++) {
    int x = m->invperm[i];
    if (m->perm[x] != i)
      std::fprintf(err, "Permutation corrupted: invperm[%d] = %d\t perm[%d] = %d\n", i, x, x, m->perm[x]);
    KddSubtable* sub = &m->subtables[i];
    unsigned keys = 0, dead = 0;
    for (unsigned j = 0; j < sub->slots; j++) {
      // BDD chains end at the manager's sentinel, whereas the ZDD and constant chains end at null.
      // Using the wrong end would run off the chain.
      for (KddNode* n = sub->buckets[j]; n != &m->sentinel; n = n->next) {
        keys++;
        if (n->thenChild == nullptr || n->elseChild == nullptr) {
          report("Error: node has illegal Then or Else pointers\n", n);
          continue;
        }
        // Dead nodes are counted but not examined further: they no longer hold their children, so
        // their edges must not enter the reference comparison.
        if (kdd_is_dead(n)) {
          dead++;
          continue;
        }
        KddNode* T = n->thenChild;
        KddNode* E = Kdd_Regular(n->elseChild);
        if (static_cast<int>(n->index) != x) report("Error: node has illegal index\n", n);
        // Children must lie strictly below their parent: a node at level 3 may point to level 4 or
        // deeper, or to a constant.
        if (kdd_level_of(m, Kdd_Regular(T), false) <= static_cast<unsigned>(i) ||
            kdd_level_of(m, E, false) <= static_cast<unsigned>(i))
          report("Error: node has illegal children\n", n);
        // Only the else edge may carry a complement. This keeps each function to a single
        // representation, so that equal functions are equal pointers.
        if (Kdd_IsComplement(T)) report("Error: node has illegal form\n", n);
        // Compares the else edge with its complement mark intact. Else equal to then makes the
        // node redundant, but else equal to the complement of then is a proper node.
        if (n->elseChild == Kdd_Regular(T)) report("Error: node has identical children\n", n);
        // A count of 0 is not enough to complain: a fresh child that nobody has referenced also
        // has 0. Only the dead mark shows that it has released its own children.
        if (Kdd_Regular(T)->ref == 0 && kddIsDead(Kdd_Regular(T)))
          report("Error: live node has dead children\n", n);
        else if (E->ref == 0 && kddIsDead(E))
          report("Error: live node has dead children\n", n);
        edges[Kdd_Regular(T)]++;
        edges[E]++;
      }
    }
    if (keys != sub->keys) {
      std::fprintf(err, "Error: wrong number of total nodes\n");
      problem = true;
    }
    if (dead != sub->dead) {
      std::fprintf(err, "Error: wrong number of dead nodes\n");
      problem = true;
    }
  }
  for (int i = 0; i < m->sizeZ; i++) {
    int x = m->invpermZ[i];
    if (m->permZ[x] != i)
      std::fprintf(err, "Permutation corrupted: invpermZ[%d] = %d\t permZ[%d] = %d in ZDD\n", i, x, x, m->permZ[x]);
    KddSubtable* sub = &m->subtablesZ[i];
    unsigned keys = 0, dead = 0;
    for (unsigned j = 0; j < sub->slots; j++) {
      for (KddNode* n = sub->buckets[j]; n != nullptr; n = n->next) {
        keys++;
        if (n->thenChild == nullptr || n->elseChild == nullptr) {
          report("Error: ZDD node has illegal Then or Else pointers\n", n);
          continue;
        }
        if (kdd_is_dead(n)) {
          dead++;
          continue;
        }
        KddNode* T = n->thenChild;
        KddNode* E = n->elseChild;
        if (static_cast<int>(n->index) != x) report("Error: ZDD node has illegal index\n", n);
        // ZDDs use no complemented edges at all, so both children are tested, unlike the BDD pass,
        // where the else edge may have one.
        if (Kdd_IsComplement(T) || Kdd_IsComplement(E)) report("Error: ZDD node has complemented children\n", n);
        if (kdd_level_of(m, Kdd_Regular(T), true) <= static_cast<unsigned>(i) ||
            kdd_level_of(m, Kdd_Regular(E), true) <= static_cast<unsigned>(i)) {
          report("Error: ZDD node has illegal children\n", n);
          kddPrintNode(T, err);
          kddPrintNode(E, err);
        }
        // The zero-suppression rule: a node whose then child is the false leaf stands for its else
        // child and should never have been created.
        if (T == m->falseLeaf) report("Error: ZDD node has zero then child\n", n);
        if (kdd_is_dead(Kdd_Regular(T)) || kdd_is_dead(Kdd_Regular(E)))
          report("Error: ZDD live node has dead children\n", n);
        edges[T]++;
        edges[E]++;
      }
    }
    if (keys != sub->keys) {
      std::fprintf(err, "Error: wrong number of total nodes in ZDD\n");
      problem = true;
    }
    if (dead != sub->dead) {
      std::fprintf(err, "Error: wrong number of dead nodes in ZDD\n");
      problem = true;
    }
  }
  unsigned keys = 0, dead = 0;
  for (unsigned j = 0; j < m->constants.slots; j++) {
    for (KddNode* n = m->constants.buckets[j]; n != nullptr; n = n->next) {
      keys++;
      if (kdd_is_dead(n)) {
        dead++;
        continue;
      }
      if (n->index != KDD_CONST_INDEX) {
        std::fprintf(err, "Error: node has illegal index\n");
        std::fprintf(err, "       node 0x%lx, id = %d, ref = %d, value = %g\n",
                     static_cast<unsigned long>(reinterpret_cast<uintptr_t>(n)), static_cast<int>(n->index),
                     static_cast<int>(n->ref), static_cast<double>(reinterpret_cast<uintptr_t>(n->value)));
        problem = true;
      }
    }
  }
  if (keys != m->constants.keys) {
    std::fprintf(err, "Error: wrong number of total nodes in constants\n");
    problem = true;
  }
  if (dead != m->constants.dead) {
    std::fprintf(err, "Error: wrong number of dead nodes in constants\n");
    problem = true;
  }
  for (const auto& [node, count] : edges) {
    KddNode* n = Kdd_Regular(node);
    // References from outside the diagrams make ref larger than the edge count, so only a smaller
    // ref is an error: 3 edges with ref 5 is fine, 3 edges with ref 2 is not. A count at
    // KDD_MAXREF is saturated and no longer exact, so it is skipped.
    if (n->ref == KDD_MAXREF || static_cast<long>(n->ref) >= count) continue;
    std::fprintf(err, "ref count error at node 0x%lx, count = %d, id = %d, ref = %d, then = 0x%lx, else = 0x%lx\n",
                 static_cast<unsigned long>(reinterpret_cast<uintptr_t>(n)), static_cast<int>(count),
                 static_cast<int>(n->index), static_cast<int>(n->ref),
                 static_cast<unsigned long>(reinterpret_cast<uintptr_t>(n->thenChild)),
                 static_cast<unsigned long>(reinterpret_cast<uintptr_t>(n->elseChild)));
    problem = true;
    unsigned lev = kdd_level_of(m, n, false);
    // Lists possible parents to help trace the bad count. Only BDD levels above the node can
    // contain one, so a node at level 5 has levels 0 to 4 searched; a constant has all of them
    // searched. Dead parents are listed too, and the list goes to m->out, not m->err.
    for (int i = 0; i < m->size && static_cast<unsigned>(i) < lev; i++) {
      KddSubtable* sub = &m->subtables[i];
      for (unsigned j = 0; j < sub->slots; j++)
        for (KddNode* p = sub->buckets[j]; p != &m->sentinel; p = p->next)
          if (p->thenChild == n || Kdd_Regular(p->elseChild) == n)
            std::fprintf(m->out, "parent is at 0x%lx, id = %d, ref = %d, then = 0x%lx, else = 0x%lx\n",
                         static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)), static_cast<int>(p->index),
                         static_cast<int>(p->ref),
                         static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p->thenChild)),
                         static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p->elseChild)));
    }
  }
  return problem ? 1 : 0;
}

// Compares stored counters with the nodes actually present. The return value is the number of
// tables with a wrong key count; the other mismatches are printed but do not add to it.
int Kdd_CheckKeys(KddManager* m) {
  FILE* err = m->err;
  int errors = 0;
  long totalKeys = 0, totalSlots = 0, totalDead = 0, nonEmpty = 0;
  // Starts from the stored counters and subtracts one for each node met, so what remains is the
  // difference: a counter of 10 with 8 nodes leaves 2, with 12 nodes it leaves -2. The totals add
  // up the stored counters, not the nodes found.
  auto walk = [&](KddSubtable* sub, KddNode* end, long& keys, long& dead) {
    keys = sub->keys;
    dead = sub->dead;
    for (unsigned j = 0; j < sub->slots; j++) {
      KddNode* n = sub->buckets[j];
      if (n != end) nonEmpty++;
      for (; n != end; n = n->next) {
        keys--;
        if (kdd_is_dead(n)) dead--;
      }
    }
    totalKeys += sub->keys;
    totalSlots += kddCountedSlots(m, sub->slots);
    totalDead += sub->dead;
  };
  for (int i = 0; i < m->size; i++) {
    KddSubtable* sub = &m->subtables[i];
    // The shift fixes how many buckets the hash can address: 24 means 256. A shift outside 0 to 32
    // gives 0, which is tested first so that the remainder is never taken by zero.
    unsigned long pw = sub->shift >= 0 && sub->shift <= 32 ? 1ul << (32 - sub->shift) : 0;
    if (pw == 0 || sub->slots % pw != 0) {
      std::fprintf(err, "Unique table %d is not the right power of 2\n", i);
      std::fprintf(err, "    slots = %u shift = %d\n", sub->slots, sub->shift);
    }
    long k, d;
    walk(sub, &m->sentinel, k, d);
    if (k != 0) {
      std::fprintf(err, "Wrong number of keys found in unique table %d (difference=%d)\n", i, static_cast<int>(k));
      errors++;
    }
    if (d != 0)
      std::fprintf(err, "Wrong number of dead found in unique table no. %d (difference=%d)\n", i, static_cast<int>(d));
  }
  for (int i = 0; i < m->sizeZ; i++) {
    long k, d;
    walk(&m->subtablesZ[i], nullptr, k, d);
    if (k != 0) {
      std::fprintf(err, "Wrong number of keys found in ZDD unique table no. %d (difference=%d)\n", i,
                   static_cast<int>(k));
      errors++;
    }
    if (d != 0)
      std::fprintf(err, "Wrong number of dead found in ZDD unique table no. %d (difference=%d)\n", i,
                   static_cast<int>(d));
  }
  long k, d;
  walk(&m->constants, nullptr, k, d);
  if (k != 0) {
    std::fprintf(err, "Wrong number of keys found in the constant table (difference=%d)\n", static_cast<int>(k));
    errors++;
  }
  if (d != 0)
    std::fprintf(err, "Wrong number of dead found in the constant table (difference=%d)\n", static_cast<int>(d));
  // The sum covers the BDD, ZDD and constant tables, so constants have to be included in the
  // manager's own key totals for this to hold.
  if (totalKeys != static_cast<long>(m->keys) + m->keysZ)
    std::fprintf(err, "Wrong number of total keys found (difference=%d)\n",
                 static_cast<int>(totalKeys - static_cast<long>(m->keys)));
  if (totalSlots != static_cast<long>(m->slots))
    std::fprintf(err, "Wrong number of total slots found (difference=%d)\n",
                 static_cast<int>(totalSlots - static_cast<long>(m->slots)));
  // minDead must be recomputed whenever slots or gcFrac changes. With 1024 slots and a fraction of
  // 0.2 it is 204, the product cut to a whole number.
  unsigned minDead = static_cast<unsigned>(m->slots * m->gcFrac);
  if (m->minDead != minDead)
    std::fprintf(err, "Wrong number of minimum dead found (%d vs. %d)\n", static_cast<int>(m->minDead),
                 static_cast<int>(minDead));
  if (totalDead != static_cast<long>(m->dead) + m->deadZ)
    std::fprintf(err, "Wrong number of total dead found (difference=%d)\n",
                 static_cast<int>(totalDead - static_cast<long>(m->dead)));
  std::printf("Average length of non-empty lists = %g\n",
              nonEmpty > 0 ? static_cast<double>(m->keys) / static_cast<double>(nonEmpty) : 0.0);
  return errors;
}

// Prints live nodes per level, taken from the counters as keys minus dead, without walking any
// chain; wrong counters give a wrong profile. Returns 0 as soon as a write fails, otherwise 1.
int kddHeapProfile(KddManager* m) {
  FILE* out = m->out;
  if (std::fprintf(out, "*** DD heap profile for 0x%lx ***\n",
                   static_cast<unsigned long>(reinterpret_cast<uintptr_t>(m))) < 0)
    return 0;
  int nonEmpty = 0, largest = -1;
  long maxNodes = -1;
  for (int i = 0; i < m->size; i++) {
    long live = static_cast<long>(m->subtables[i].keys) - static_cast<long>(m->subtables[i].dead);
    if (live == 0) continue;
    nonEmpty++;
    if (std::fprintf(out, "%5d: %5d nodes\n", i, static_cast<int>(live)) < 0) return 0;
    // The strict comparison keeps the first of several equally large tables. If nothing is live,
    // both largest and maxNodes are still -1 in the summary.
    if (live > maxNodes) {
      maxNodes = live;
      largest = i;
    }
  }
  long live = static_cast<long>(m->constants.keys) - static_cast<long>(m->constants.dead);
  if (live != 0) {
    nonEmpty++;
    if (std::fprintf(out, "const: %5d nodes\n", static_cast<int>(live)) < 0) return 0;
    if (live > maxNodes) {
      maxNodes = live;
      largest = static_cast<int>(KDD_CONST_INDEX);
    }
  }
  // The constant table is the one added to m->size. If it is the largest, it is shown by
  // KDD_CONST_INDEX, not by a level.
  if (std::fprintf(out, "Summary: %d tables, %d non-empty, largest: %d ", m->size + 1, nonEmpty, largest) < 0)
    return 0;
  if (std::fprintf(out, "(with %d nodes)\n", static_cast<int>(maxNodes)) < 0) return 0;
  return 1;
}

// Prints a group as its first and last level, with nested groups in between. Without flags, a leaf
// of size 3 starting at level 2 prints (2,4), and a group of four levels split in two prints
// (0(0,1)(2,3)3).
static void kdd_print_groups(KddManager* m, MtrGroupNode* g, int zdd) {
  int n = zdd ? m->sizeZ : m->size;
  int* perm = zdd ? m->permZ : m->perm;
  // Groups store the index of their first variable, so the current order turns it into a level. An
  // index with no variable yet is printed unchanged, which avoids reading past perm.
  int level = static_cast<int>(g->index) < n ? perm[g->index] : static_cast<int>(g->index);
  std::printf("(%d", level);
  if ((g->flags & MTR_TERMINAL) != 0 || g->child == nullptr)
    std::printf(",");
  else
    for (MtrGroupNode* c = g->child; c != nullptr; c = c->younger) kdd_print_groups(m, c, zdd);
  // The last level follows from the size alone, which assumes that a group occupies adjacent
  // levels.
  std::printf("%d", level + static_cast<int>(g->size) - 1);
  if (g->flags != 0) {
    std::printf("|");
    if (g->flags & MTR_FIXED) std::printf("F");
    if (g->flags & MTR_NEWNODE) std::printf("N");
    if (g->flags & MTR_SOFT) std::printf("S");
  }
  std::printf(")");
  // Only the top of the tree ends the line, so nested calls stay on it. Started from an inner
  // group, the output has no line end.
  if (g->parent == nullptr) std::printf("\n");
}

// Prints nothing when silent is nonzero or there is no tree.
void kddPrintVarGroups(KddManager* m, MtrGroupNode* root, int zdd, int silent) {
  if (silent != 0 || root == nullptr) return;
  kdd_print_groups(m, root, zdd);
}
