// The DAG manager: hash-consing, marks and the free list, collection (also
// of chains far deeper than any call stack), freeing everything, the
// traversal's callback protocol and repeatable statistics.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/dag/dag.h"

namespace {

// Builds the sons argument of Dag_VertexLookup. The array comes from malloc and no caller here
// frees it, because the lookup takes it over. Complemented pointers are copied as they are, so the
// sign of a son survives.
Dag_Vertex **sons_array(std::initializer_list<Dag_Vertex *> sons)
{
  Dag_Vertex **a = (Dag_Vertex **)std::malloc(sizeof(Dag_Vertex *) * sons.size());
  size_t i = 0;
  for (Dag_Vertex *s : sons) a[i++] = s;
  return a;
}

class DagTest : public ::testing::Test {
 protected:
  void SetUp() override { dag = Dag_ManagerAlloc(); }
  void TearDown() override { Dag_ManagerFree(dag, nullptr, nullptr); }
  // A leaf has symbol 1 and no sons. Dag_VertexInsert does not enter it in the hash table, which
  // is why the table counts below leave leaves out.
  Dag_Vertex *leaf(int data) { return Dag_VertexInsert(dag, 1, data, nullptr, 0); }
  // Symbol and data are fixed at 2 and 0, so two calls give the same vertex exactly when both sons
  // agree, signs included.
  Dag_Vertex *node(Dag_Vertex *a, Dag_Vertex *b)
  {
    return Dag_VertexLookup(dag, 2, 0, sons_array({a, b}), 2);
  }
  Dag_Manager *dag = nullptr;
};

TEST_F(DagTest, LookupSharesEqualVerticesAndTellsComplementedSonsApart)
{
  Dag_Vertex *x = leaf(1), *y = leaf(2);
  Dag_Vertex *a = node(x, y);
  EXPECT_EQ(node(x, y), a);  // the second sons array is freed (leak check)
  Dag_Vertex *b = node(x, Dag_VertexSet(y));
  EXPECT_NE(b, a);
  // Finding an existing vertex must not mark its sons again, or the counts of 4 checked below
  // would come out higher.
  EXPECT_EQ(node(x, Dag_VertexSet(y)), b);
  EXPECT_NE(Dag_VertexLookup(dag, 3, 0, sons_array({x, y}), 2), a);  // symbol
  EXPECT_NE(Dag_VertexLookup(dag, 2, 7, sons_array({x, y}), 2), a);  // data
  // A negative symbol or a null manager gives null instead of a vertex.
  EXPECT_EQ(Dag_VertexLookup(dag, -1, 0, sons_array({x, y}), 2), nullptr);
  EXPECT_EQ(Dag_VertexLookup(nullptr, 2, 0, sons_array({x, y}), 2), nullptr);
  EXPECT_EQ(Dag_VertexInsert(dag, -2, 0, nullptr, 0), nullptr);
  // Four parents: the sons' marks count them.
  EXPECT_EQ(x->mark, 4);
  EXPECT_EQ(y->mark, 4);
  EXPECT_EQ(a->mark, 0);
}

TEST_F(DagTest, UnmarkNeverGoesBelowZero)
{
  Dag_Vertex *x = leaf(1);
  // A new vertex starts with mark 0, and unmarking it must leave 0, not -1. The return value is
  // the mark after the call.
  EXPECT_EQ(Dag_VertexUnmark(x), 0);
  EXPECT_EQ(x->mark, 0);
  Dag_VertexMark(x);
  Dag_VertexMark(x);
  EXPECT_EQ(Dag_VertexUnmark(x), 1);
}

TEST_F(DagTest, CollectionFreesUnreferencedVerticesAndOrphanedSons)
{
  Dag_Vertex *x = leaf(1), *y = leaf(2), *z = leaf(3);
  Dag_VertexMark(x);  // an outside holder
  Dag_Vertex *a = node(x, y);
  Dag_Vertex *top = node(a, z);
  Dag_Vertex *kept = node(y, z);
  Dag_VertexMark(kept);
  Dag_Vertex *unused = node(x, z);
  (void)unused;
  (void)top;
  // The counter is read first so that the difference covers this collection alone.
  int before = Dag_ManagerGetFreed(dag);
  Dag_ManagerGC(dag, nullptr, nullptr);
  // top and unused had no parent; a went with top. x is marked, y and z
  // are sons of the marked kept.
  EXPECT_EQ(Dag_ManagerGetFreed(dag) - before, 3);
  EXPECT_EQ(Dag_ManagerGetLive(dag), 4);
  // Before the collection x has 3 marks (holder, a, unused), y has 2 (a, kept) and z has 3 (top,
  // kept, unused). Each freed parent gives one back per son, which leaves 1 everywhere.
  EXPECT_EQ(x->mark, 1);
  EXPECT_EQ(y->mark, 1);
  EXPECT_EQ(z->mark, 1);
  // The survivors are still found by contents.
  EXPECT_EQ(node(y, z), kept);
  // Only kept is in the table; the three leaves are live but were inserted outside it.
  EXPECT_EQ(Dag_ManagerGetTableEntries(dag), 1);
}

TEST_F(DagTest, CollectingADeepChainNeedsNoCallStack)
{
  // Each link is the only parent of the previous one: collecting the top
  // frees the whole chain.
  const int depth = 120000;
  Dag_Vertex *chain = leaf(0);
  for (int i = 1; i <= depth; ++i) chain = node(chain, leaf(i));
  long live = Dag_ManagerGetLive(dag);
  // The chain starts with one leaf and each step adds a leaf and a node: 2 * 120000 + 1 = 240001
  // vertices.
  EXPECT_EQ(live, 2L * depth + 1);
  // Nothing marks the top, so the freeing runs through 120000 levels. One recursive call per level
  // could overflow the stack.
  Dag_ManagerGC(dag, nullptr, nullptr);
  EXPECT_EQ(Dag_ManagerGetLive(dag), 0);
  EXPECT_EQ(Dag_ManagerGetTableEntries(dag), 0);
}

TEST_F(DagTest, TheTableFindsEverySurvivorAfterRandomCollections)
{
  // Enough vertices for long probe runs; every round collects a random part
  // and then looks everything up again.
  std::vector<Dag_Vertex *> leaves;
  for (int i = 0; i < 200; ++i) leaves.push_back(leaf(i));
  // These marks keep the leaves alive through every collection, since leaves[] is used again after
  // each one.
  for (Dag_Vertex *l : leaves) Dag_VertexMark(l);
  // A fixed seed makes the random keys and choices repeat from run to run. The high bits are used
  // because the low bits of such a generator have short periods.
  uint64_t state = 12345;
  auto rnd = [&state]() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (unsigned)(state >> 33);
  };
  struct Key {
    int a, b, sign;
  };
  std::vector<Key> keys;
  // With 200 * 200 * 2 = 80000 possible keys, 30000 draws contain repeats. Equal keys share one
  // vertex, which then takes one mark per kept key and survives if at least one of them is kept.
  for (int i = 0; i < 30000; ++i) keys.push_back({(int)(rnd() % 200), (int)(rnd() % 200), (int)(rnd() % 2)});
  auto lookup = [&](const Key &k) {
    Dag_Vertex *b = leaves[(size_t)k.b];
    return node(leaves[(size_t)k.a], k.sign ? Dag_VertexSet(b) : b);
  };
  std::vector<Dag_Vertex *> current;
  for (const Key &k : keys) current.push_back(lookup(k));
  for (int round = 0; round < 4; ++round) {
    std::vector<bool> kept(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
      kept[i] = rnd() % 3 != 0;
      if (kept[i]) Dag_VertexMark(current[i]);
    }
    Dag_ManagerGC(dag, nullptr, nullptr);
    // Taken before the lookups: a survivor the table failed to find would be built anew and raise
    // this count.
    long live = Dag_ManagerGetLive(dag);
    for (size_t i = 0; i < keys.size(); ++i) {
      if (kept[i]) {
        ASSERT_EQ(lookup(keys[i]), current[i]) << round << " " << i;
      }
    }
    EXPECT_EQ(Dag_ManagerGetLive(dag), live);  // survivors were all found
    for (size_t i = 0; i < keys.size(); ++i) {
      // Dropped keys are built again here. Their old pointers in current may refer to freed
      // vertices, so each entry must be replaced before the next round marks it.
      Dag_Vertex *v = lookup(keys[i]);
      EXPECT_EQ(v->symbol, 2);
      EXPECT_EQ(v->sons[0], leaves[(size_t)keys[i].a]);
      current[i] = v;
    }
    // The marks are taken back so that the next round's choice alone decides what survives.
    for (size_t i = 0; i < keys.size(); ++i)
      if (kept[i]) Dag_VertexUnmark(current[i]);
    // Every live vertex but the 200 leaves has to be in the table.
    EXPECT_EQ(Dag_ManagerGetTableEntries(dag), Dag_ManagerGetLive(dag) - 200);
  }
}

int g_released = 0;
void count_release(void *) { ++g_released; }

// Stays outside the fixture because it frees the manager itself, with a callback that counts
// releases.
TEST(DagFreeTest, FreeingTheManagerReleasesEveryVertexMarkedOrNot)
{
  Dag_Manager *dag = Dag_ManagerAlloc();
  Dag_Vertex *x = Dag_VertexInsert(dag, 1, 1, nullptr, 0);
  Dag_VertexMark(x);
  Dag_Vertex *y = Dag_VertexInsert(dag, 1, 2, nullptr, 0);
  // y, once marked and then a son, is on no free list any more.
  Dag_VertexMark(y);
  Dag_Vertex *a = Dag_VertexLookup(dag, 2, 0, sons_array({x, y}), 2);
  Dag_VertexMark(a);
  // b is the one vertex without a mark, so the collection takes it alone; x, y and a are held by
  // marks of their own.
  Dag_Vertex *b = Dag_VertexLookup(dag, 2, 0, sons_array({a, Dag_VertexSet(y)}), 2);
  (void)b;
  Dag_ManagerGC(dag, nullptr, count_release);
  int collected = g_released;
  g_released = 0;
  // Has to be read before the manager is freed, as it is the number of releases expected from that
  // call.
  int live = (int)Dag_ManagerGetLive(dag);
  Dag_ManagerFree(dag, nullptr, count_release);
  EXPECT_EQ(collected, 1);  // b
  EXPECT_EQ(g_released, live);
  EXPECT_EQ(live, 3);
  Dag_ManagerFree(nullptr, nullptr, nullptr);
  Dag_ManagerGC(nullptr, nullptr, nullptr);
}

// Records the callback sequence of a traversal.
struct Trace {
  std::string log;
  // Answer for vertices other than root. 0 enters a vertex on its first visit only, -1 enters it
  // on every visit, and 1 keeps the traversal out of it.
  int setAnswer = 0;
  int rootAnswer = 0;
  Dag_Vertex *root = nullptr;
};

std::string name_of(Dag_Vertex *v) { return std::to_string(v->data); }

// Called before a vertex is entered, and its answer decides whether that happens. The quote in the
// log records a complemented edge.
int trace_set(Dag_Vertex *v, void *data, int sign)
{
  Trace *t = (Trace *)data;
  t->log += "S" + name_of(v) + (sign ? "'" : "") + " ";
  return v == t->root ? t->rootAnswer : t->setAnswer;
}
void trace_first(Dag_Vertex *v, void *data, int) { ((Trace *)data)->log += "F" + name_of(v) + " "; }
void trace_back(Dag_Vertex *v, void *data, int) { ((Trace *)data)->log += "B" + name_of(v) + " "; }
void trace_last(Dag_Vertex *v, void *data, int) { ((Trace *)data)->log += "L" + name_of(v) + " "; }

TEST_F(DagTest, TraversalCallsBackOncePerSonAndEntersSharedSonsAsToldBySet)
{
  // 10 = (11 = (1, 2), 12 = (1', 11)): son 1 is shared (with both signs),
  // and so is 11.
  Dag_Vertex *x1 = leaf(1), *x2 = leaf(2);
  Dag_Vertex *n11 = Dag_VertexLookup(dag, 2, 11, sons_array({x1, x2}), 2);
  Dag_Vertex *n12 = Dag_VertexLookup(dag, 2, 12, sons_array({Dag_VertexSet(x1), n11}), 2);
  Dag_Vertex *n10 = Dag_VertexLookup(dag, 2, 10, sons_array({n11, n12}), 2);
  Dag_DfsFunctions f = {trace_set, trace_first, trace_back, trace_last};

  Trace once;
  once.root = n10;
  Dag_Dfs(n10, &f, &once);
  EXPECT_EQ(once.log,
            "S10 F10 S11 F11 S1 F1 L1 B11 S2 F2 L2 B11 L11 B10 "
            "S12 F12 S1' B12 S11 B12 L12 B10 L10 ");

  Trace again;
  again.root = n10;
  again.setAnswer = -1;
  Dag_Dfs(n10, &f, &again);
  EXPECT_EQ(again.log,
            "S10 F10 S11 F11 S1 F1 L1 B11 S2 F2 L2 B11 L11 B10 "
            "S12 F12 S1' F1 L1 B12 S11 F11 S1 F1 L1 B11 S2 F2 L2 B11 L11 B12 L12 B10 L10 ");

  Trace skipped;
  skipped.root = n10;
  // 11 and 12 are announced but not entered, so no leaf appears. The back call on 10 still follows
  // each son.
  skipped.setAnswer = 1;
  Dag_Dfs(n10, &f, &skipped);
  EXPECT_EQ(skipped.log, "S10 F10 S11 B10 S12 B10 L10 ");

  Trace none;
  none.root = n10;
  none.rootAnswer = 1;
  // When the root itself is refused, its set call is the whole traversal. The sign of the starting
  // pointer reaches the callback.
  Dag_Dfs(Dag_VertexSet(n10), &f, &none);
  EXPECT_EQ(none.log, "S10' ");

  Trace leafOnly;
  // root is null here, so setAnswer 0 applies to x2 itself. Earlier traversals entered x2 too, so
  // entering it now shows that visits are not carried over.
  Dag_Dfs(x2, &f, &leafOnly);
  EXPECT_EQ(leafOnly.log, "S2 F2 L2 ");
  Dag_Dfs(nullptr, &f, &leafOnly);
}

TEST_F(DagTest, CleanTraversalResetsTheScratchSlots)
{
  Dag_Vertex *x = leaf(1), *y = leaf(2);
  Dag_Vertex *a = node(x, y);
  // The slots get nonzero values first, as otherwise the reset would not show.
  for (Dag_Vertex *v : {x, y, a}) {
    v->gRef = v;
    v->iRef = 9;
  }
  Dag_Dfs(Dag_VertexSet(a), Dag_ManagerGetDfsCleanFun(dag), nullptr);
  for (Dag_Vertex *v : {x, y, a}) {
    EXPECT_EQ(v->gRef, nullptr);
    EXPECT_EQ(v->iRef, 0);
  }
}

std::string stats_of(Dag_Manager *dag, int cluster)
{
  char *buf = nullptr;
  size_t len = 0;
  // The buffer and its length are dependable only after the stream is flushed or closed, so the
  // string is built after fclose. The buffer then belongs to the caller.
  FILE *f = open_memstream(&buf, &len);
  Dag_PrintStats(dag, cluster, f);
  std::fclose(f);
  std::string s(buf, len);
  std::free(buf);
  return s;
}

TEST(DagStatsTest, StatisticsRepeatFromRunToRun)
{
  // The hash weights come from a fixed seed and sons hash by creation
  // number, so two managers built alike print the same.
  std::string first;
  for (int run = 0; run < 2; ++run) {
    Dag_Manager *dag = Dag_ManagerAlloc();
    std::vector<Dag_Vertex *> vs;
    for (int i = 0; i < 50; ++i) vs.push_back(Dag_VertexInsert(dag, 1, i, nullptr, 0));
    for (int i = 0; i + 1 < 50; ++i)
      Dag_VertexLookup(dag, 2, 0, sons_array({vs[i], Dag_VertexSet(vs[i + 1])}), 2);
    // One table vertex with two parents.
    Dag_Vertex *shared = Dag_VertexLookup(dag, 2, 0, sons_array({vs[0], vs[1]}), 2);
    Dag_VertexLookup(dag, 3, 0, sons_array({shared, vs[2]}), 2);
    Dag_VertexLookup(dag, 3, 0, sons_array({shared, vs[3]}), 2);
    std::string s = stats_of(dag, 0);
    if (run == 0) first = s;
    else EXPECT_EQ(s, first);
    // 49 neighbour pairs, shared and its two parents make 52. The pair (0, 1') differs from shared
    // by the sign of its second son, and the 50 leaves are not counted.
    EXPECT_NE(s.find("Total            52\n"), std::string::npos) << s;
    EXPECT_NE(s.find("Shared            1\n"), std::string::npos) << s;
    EXPECT_NE(s.find("Min               0\n"), std::string::npos) << s;
    Dag_ManagerFree(dag, nullptr, nullptr);
  }
}

TEST(DagStatsTest, ClusterLinesCoverEveryBin)
{
  Dag_Manager *dag = Dag_ManagerAlloc();
  Dag_Vertex *x = Dag_VertexInsert(dag, 1, 1, nullptr, 0);
  Dag_VertexLookup(dag, 2, 0, sons_array({x}), 1);
  std::string s = stats_of(dag, 16384);
  // 65536 bins: four full clusters and the closing line of the rest.
  int lines = 0, total = 0;
  size_t pos = 0;
  // atoi reads the count that starts each cluster line. The counts add up to 1, the only table
  // vertex, and the text after the fifth line must already be the mean.
  for (int i = 0; i < 5; ++i) {
    size_t end = s.find('\n', pos);
    total += std::atoi(s.substr(pos, end - pos).c_str());
    pos = end + 1;
    ++lines;
  }
  EXPECT_EQ(lines, 5);
  EXPECT_EQ(total, 1);
  EXPECT_EQ(s.compare(pos, 4, "Mean"), 0) << s;
  Dag_ManagerFree(dag, nullptr, nullptr);
}

}  // namespace
