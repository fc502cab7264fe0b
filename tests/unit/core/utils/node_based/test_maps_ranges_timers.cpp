// The LRU cache, the bijective map, range checks and named timers.
#include "../../node/node_env.h"
#include "core/utils/BiMap.h"
#include "core/utils/LRUCache.h"
#include "core/node/range_check.h"
#include "core/utils/timers.h"
#include "core/node/node_errors.h"

#include <string>
#include <vector>

namespace qorvy_test {
namespace {

// Log of what the cache hands to its release callback. Every eviction, replacement, removal, clear
// and destroy in the cache test is checked by how many pairs land here, so the test empties the
// log before each step to count that step alone.
struct Released {
  std::vector<std::pair<std::string, std::string>> pairs;
};

// The last argument is the pointer given to LRUCache_create, here the test's log. Building strings
// from the two pointers copies the text, so the log stays readable after the cache has dropped the
// entry.
void release_pair(void *key, void *value, void *arg)
{
  static_cast<Released *>(arg)->pairs.emplace_back((const char *)key, (const char *)value);
}

// Equality and hash both work on the text, not on the pointer. They must agree: two keys that
// compare equal have to hash alike, or a lookup would search in the wrong place.
bool str_eq(const void *a, const void *b, void *) { return std::string((const char *)a) == (const char *)b; }
uint64_t str_hash(const void *k, void *) { return std::hash<std::string>{}((const char *)k); }

TEST(LRUCacheTest, EvictsTheLeastRecentlyUsed)
{
  Released rel;
  // Capacity is two entries, so a third distinct key forces an eviction. The log must outlive the
  // cache because destroying the cache still writes to it.
  LRUCache_ptr c = LRUCache_create(2, str_eq, str_hash, release_pair, &rel);
  EXPECT_FALSE(LRUCache_insert(c, "a", "va"));
  EXPECT_FALSE(LRUCache_insert(c, "b", "vb"));
  // This lookup decides the test: it makes "a" newer than "b", so the insert of "c" evicts "b".
  // Without it "a", the older insertion, would go.
  EXPECT_STREQ((const char *)LRUCache_lookup(c, "a"), "va");
  EXPECT_FALSE(LRUCache_insert(c, "c", "vc"));
  ASSERT_EQ(rel.pairs.size(), 1u);
  EXPECT_EQ(rel.pairs[0], std::make_pair(std::string("b"), std::string("vb")));
  EXPECT_EQ(LRUCache_lookup(c, "b"), nullptr);
  // Looking up "a" before "c" leaves "a" as the oldest entry. The later insert of "d" can then
  // show that replacing "a" really moved it to the front.
  EXPECT_STREQ((const char *)LRUCache_lookup(c, "a"), "va");
  EXPECT_STREQ((const char *)LRUCache_lookup(c, "c"), "vc");

  // Replacing a present key releases the old pair once and makes it newest.
  rel.pairs.clear();
  EXPECT_TRUE(LRUCache_insert(c, "a", "va2"));
  ASSERT_EQ(rel.pairs.size(), 1u);
  EXPECT_EQ(rel.pairs[0].second, "va");
  EXPECT_FALSE(LRUCache_insert(c, "d", "vd"));  // evicts c, not a
  EXPECT_EQ(LRUCache_lookup(c, "c"), nullptr);
  EXPECT_STREQ((const char *)LRUCache_lookup(c, "a"), "va2");

  // The cache now holds "d" and "a". Removing an absent key returns false and must not call the
  // release function.
  rel.pairs.clear();
  EXPECT_FALSE(LRUCache_remove(c, "zz"));
  EXPECT_TRUE(rel.pairs.empty());
  EXPECT_TRUE(LRUCache_remove(c, "d"));
  EXPECT_EQ(rel.pairs.size(), 1u);

  // Only "a" is left after "d" was removed, so clearing releases exactly one pair.
  rel.pairs.clear();
  LRUCache_clear(c);
  EXPECT_EQ(rel.pairs.size(), 1u);
  EXPECT_EQ(LRUCache_lookup(c, "a"), nullptr);
  // A cleared cache keeps its capacity of two: after "e" and "f", the insert of "g" evicts "e".
  EXPECT_FALSE(LRUCache_insert(c, "e", "ve"));
  EXPECT_FALSE(LRUCache_insert(c, "f", "vf"));
  EXPECT_FALSE(LRUCache_insert(c, "g", "vg"));
  EXPECT_EQ(LRUCache_lookup(c, "e"), nullptr);

  int seen = 0;
  // Iteration runs over the cache's underlying hash, in no order the test relies on. It checks
  // that key and value still belong together, such as "f" with "vf", and the count shows that both
  // entries were visited.
  for (OAHashIter it = OAHash_get_first_iter(OA_HASH(c)); !OAHash_iter_is_end(OA_HASH(c), it);
       it = OAHash_iter_next(OA_HASH(c), it)) {
    void *k, *v;
    LRUCache_iter_values(c, it, &k, &v);
    EXPECT_EQ(std::string("v") + (const char *)k, (const char *)v);
    ++seen;
  }
  EXPECT_EQ(seen, 2);
  rel.pairs.clear();
  LRUCache_destroy(c);
  EXPECT_EQ(rel.pairs.size(), 2u);
}

using BiMapTest = NodeEnv;

TEST_F(BiMapTest, BothDirectionsAndInsertionOrder)
{
  BiMap_ptr m = BiMap_create();
  node_ptr d[] = {atom("x"), atom("y"), atom("z")};
  node_ptr c[] = {atom("v1"), atom("v2"), atom("v3")};
  // Entries go in as x to v1, y to v2, z to v3. The iteration below depends on this order, because
  // index i is compared with the i-th insertion.
  for (int i = 0; i < 3; ++i) BiMap_put(m, d[i], c[i]);
  EXPECT_EQ(BiMap_inverse_get(m, c[2]), d[2]);
  EXPECT_EQ(BiMap_get(m, d[2]), c[2]);
  EXPECT_EQ(BiMap_get(m, d[0]), c[0]);
  EXPECT_EQ(BiMap_inverse_get(m, c[1]), d[1]);
  EXPECT_EQ(BiMap_get(m, atom("absent")), nullptr);
  EXPECT_FALSE(BiMap_domain_contains(m, atom("absent")));
  EXPECT_TRUE(BiMap_codomain_contains(m, c[0]));
  EXPECT_EQ(BiMap_size(m), 3);
  int i = 0;
  BiMapIter it;
  BI_MAP_FOREACH(m, it)
  {
    EXPECT_EQ(BiMap_iter_get_domain_element(m, &it), d[i]);
    EXPECT_EQ(BiMap_iter_get_codomain_element(m, &it), c[i]);
    ++i;
  }
  // Guards against a loop that never ran or stopped early, in which case the checks inside it
  // would prove nothing.
  EXPECT_EQ(i, 3);
  BiMap_clear(m);
  EXPECT_TRUE(BiMap_is_empty(m));
  EXPECT_EQ(BiMap_get(m, d[0]), nullptr);
  BiMap_destroy(m);
}

using RangeCheckTest = NodeEnv;

TEST_F(RangeCheckTest, ValuesOutsideTheRangeAreReported)
{
  node_ptr range = NodeMgr_cons(nodes(), num(1), NodeMgr_cons(nodes(), num(2), nullptr));
  node_ptr fail = ErrorMgr_failure_make(errmgr, "div", FAILURE_DIV_BY_ZERO, 1);
  // The variable and its admitted values, 1 and 2, are stored in the environment. Later checks
  // pass only the list of values to test.
  Utils_set_data_for_range_check(env, atom("v"), range);

  // Failure nodes and admitted values pass silently (error mode by default).
  node_ptr ok = NodeMgr_cons(nodes(), fail, NodeMgr_cons(nodes(), num(2), nullptr));
  // ErrorMgr_protect returns true when the function runs to its end and false when an error is
  // raised inside it.
  EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { Utils_range_check(env, ok); }));
  EXPECT_EQ(err(), "");

  // Both values lie outside the range. In error mode the check stops at the first, so 7 is
  // reported and 8 is not.
  node_ptr bad = NodeMgr_cons(nodes(), num(7), NodeMgr_cons(nodes(), num(8), nullptr));
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Utils_range_check(env, bad); }));
  const std::string error_text = err();
  EXPECT_NE(error_text.find("cannot assign value 7 to variable v"), std::string::npos)
      << error_text;
  EXPECT_EQ(error_text.find("value 8"), std::string::npos) << error_text;

  // In warning mode the same list is walked to its end: the call completes and reports 7 as well
  // as 8.
  Utils_set_mode_for_range_check(env, false);
  EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { Utils_range_check(env, bad); }));
  // The captured text keeps growing, so the part written by the earlier error is cut off by its
  // length.
  const std::string warnings = err().substr(error_text.size());
  EXPECT_NE(warnings.find("Warning: cannot assign value 7 to variable v\n"),
            std::string::npos)
      << warnings;
  EXPECT_NE(warnings.find("Warning: cannot assign value 8 to variable v\n"),
            std::string::npos)
      << warnings;

  // An empty list of values is an error even in warning mode.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Utils_range_check(env, nullptr); }));
  EXPECT_NE(err().find("Utils_range_check: n == Nil"), std::string::npos);
}

TEST_F(RangeCheckTest, MembershipAndSubranges)
{
  node_ptr range = NodeMgr_cons(nodes(), num(1), NodeMgr_cons(nodes(), num(2), nullptr));
  EXPECT_TRUE(Utils_is_in_range(num(2), range));
  EXPECT_FALSE(Utils_is_in_range(num(3), range));
  // A null range admits nothing.
  EXPECT_FALSE(Utils_is_in_range(num(1), nullptr));
  // A list of values is in range only if each element is: 1 and 2 pass, while 1 and 5 fail because
  // of 5.
  EXPECT_TRUE(Utils_is_in_range(NodeMgr_cons(nodes(), num(1), NodeMgr_cons(nodes(), num(2), nullptr)),
                                range));
  EXPECT_FALSE(Utils_is_in_range(NodeMgr_cons(nodes(), num(1), NodeMgr_cons(nodes(), num(5), nullptr)),
                                 range));
  struct Row {
    int lo, hi;
    bool ok, not_negative;
  };
  // A subrange is valid when its low end does not exceed its high end, so 0..0 counts. The
  // stricter check also wants a low end of at least zero, which rejects -1..4.
  const Row rows[] = {{3, 1, false, false}, {-1, 4, true, false}, {0, 0, true, true}, {2, 9, true, true}};
  for (const Row &r : rows) {
    node_ptr sub = node(TWODOTS, num(r.lo), num(r.hi));
    EXPECT_EQ(Utils_check_subrange(sub), r.ok) << r.lo << ".." << r.hi;
    EXPECT_EQ(Utils_check_subrange_not_negative(sub), r.not_negative) << r.lo << ".." << r.hi;
  }
  node_ptr fail = ErrorMgr_failure_make(errmgr, "boom", FAILURE_DIV_BY_ZERO, 4);
  EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { Utils_failure_node_check(env, num(1)); }));
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Utils_failure_node_check(env, fail); }));
  EXPECT_NE(err().find("boom"), std::string::npos) << err();
}

using TimerTest = NodeEnv;

TEST_F(TimerTest, TimersAreFoundByTheirText)
{
  Utils_pkg_init(env);
  // Two arrays with equal text have different addresses, whereas two equal literals might be
  // merged into one. This makes a match by pointer fail here.
  char first[] = "parse";
  char second[] = "parse";
  Utils_start_timer(env, first);
  Utils_stop_timer(env, second);  // same timer through another buffer
  EXPECT_EQ(err(), "");
  Utils_stop_timer(env, "never started");
  EXPECT_NE(err().find("Timer \"never started\" was never started"), std::string::npos);
  Utils_reset_timer(env, second);
  Utils_print_timer(env, first, "time:");
  Utils_pkg_quit(env);
}

}  // namespace
}  // namespace qorvy_test
