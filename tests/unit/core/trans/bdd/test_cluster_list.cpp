// Cluster lists: the partitioning methods keep the relation and shape the
// clusters as specified, the schedule quantifies each variable after its
// last cluster, images and k-images agree with one and-abstract on the
// whole relation and with counting, and the list operations keep the list
// well formed.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core/trans/bdd/ClusterList_private.h"
#include "trans_env.h"

namespace qorvy_test {
namespace {

class ClusterListTest : public TransEnv {
 protected:
  void TearDown() override
  {
    for (ClusterList_ptr l : lists) ClusterList_destroy(l);
    lists.clear();
    if (options != nullptr) ClusterOptions_destroy(options);
    ClusterList_affinity_fault_for_tests(false);
    TransEnv::TearDown();
  }

  ClusterList_ptr own(ClusterList_ptr l)
  {
    lists.push_back(l);
    return l;
  }

  ClusterOptions_ptr opts_with(int threshold, bool affinity, bool append)
  {
    set_conj_part_threshold(fw.opts(), threshold);
    if (affinity) set_affinity(fw.opts());
    else unset_affinity(fw.opts());
    if (append) set_append_clusters(fw.opts());
    else unset_append_clusters(fw.opts());
    if (options != nullptr) ClusterOptions_destroy(options);
    options = ClusterOptions_create(fw.opts());
    return options;
  }

  // Relations over current, input and next bits of one state bit each, so
  // that every cluster is small and their supports overlap little.
  std::vector<bdd_ptr> bit_relations()
  {
    std::vector<bdd_ptr> out;
    for (int k = 0; k < kState; ++k) {
      std::vector<bdd_ptr> vars = {s[static_cast<size_t>(k)], n[static_cast<size_t>(k)],
                                   s[static_cast<size_t>((k + 1) % kState)]};
      if (k < kInputs) vars.push_back(i[static_cast<size_t>(k)]);
      out.push_back(random_fn(vars, 2));
    }
    return out;
  }

  std::vector<ClusterList_ptr> lists;
  ClusterOptions_ptr options = nullptr;
};

TEST_F(ClusterListTest, PlainThresholdZeroKeepsEveryConjunctAndAppendOffReverses)
{
  std::vector<bdd_ptr> rels = {s[0], n[1], i[0]};
  ClusterList_ptr in = own(list_of(rels));
  // More than 100 clusters choose the plain method; with affinity off any
  // list does.
  ClusterList_ptr appended = own(ClusterList_apply_threshold(in, opts_with(0, false, true)));
  EXPECT_EQ(relations_of(appended), rels);
  ClusterList_ptr prepended = own(ClusterList_apply_threshold(in, opts_with(0, false, false)));
  EXPECT_EQ(relations_of(prepended), (std::vector<bdd_ptr>{i[0], n[1], s[0]}));
  // A large threshold gathers them all in one cluster.
  ClusterList_ptr one = own(ClusterList_apply_threshold(in, opts_with(1000, false, true)));
  EXPECT_EQ(relations_of(one), (std::vector<bdd_ptr>{conj(rels)}));
  // An empty input gives an empty result.
  ClusterList_ptr empty = own(ClusterList_create(dd));
  EXPECT_EQ(ClusterList_length(own(ClusterList_apply_threshold(empty, opts_with(0, false, true)))), 0);
  EXPECT_EQ(ClusterList_length(own(ClusterList_apply_threshold(empty, opts_with(5, true, true)))), 0);
}

TEST_F(ClusterListTest, AffinityCopiesBigClustersInOrderAndMergesSmallOnes)
{
  bdd_ptr a = conj({s[0], s[1], s[2]}), b = conj({n[0], n[1], n[2]});
  // Both above the threshold (4 nodes each): copies, in input order when
  // appending, reversed when prepending.
  ClusterList_ptr in = own(list_of({a, b}));
  EXPECT_EQ(relations_of(own(ClusterList_apply_threshold(in, opts_with(2, true, true)))),
            (std::vector<bdd_ptr>{a, b}));
  EXPECT_EQ(relations_of(own(ClusterList_apply_threshold(in, opts_with(2, true, false)))),
            (std::vector<bdd_ptr>{b, a}));
  // A single small cluster: one copy of it.
  ClusterList_ptr single = own(list_of({a}));
  EXPECT_EQ(relations_of(own(ClusterList_apply_threshold(single, opts_with(100, true, true)))),
            (std::vector<bdd_ptr>{a}));
  // Three small clusters, the two sharing variables merged first; with a
  // big threshold all end in one cluster.
  bdd_ptr c = keep(bdd_iff(dd, s[0], n[0])), d = keep(bdd_iff(dd, s[0], n[1])), e = i[1];
  ClusterList_ptr three = own(list_of({c, e, d}));
  EXPECT_EQ(relations_of(own(ClusterList_apply_threshold(three, opts_with(1000, true, true)))),
            (std::vector<bdd_ptr>{conj({c, d, e})}));
}

TEST_F(ClusterListTest, EveryPartitionKeepsTheRelation)
{
  for (int round = 0; round < 8; ++round) {
    std::vector<bdd_ptr> rels = bit_relations();
    bdd_ptr whole = conj(rels);
    ClusterList_ptr in = own(list_of(rels));
    for (int t : {0, 3, 10, 1000}) {
      for (bool affinity : {false, true}) {
        for (bool append : {false, true}) {
          set_image_cluster_size(fw.opts(), t);
          ClusterOptions_ptr o = opts_with(t, affinity, append);
          ClusterList_ptr th = own(ClusterList_apply_threshold(in, o));
          EXPECT_EQ(conj(relations_of(th)), whole);
          ClusterList_ptr iw = own(ClusterList_apply_iwls95_partition(in, S, I, N, o));
          EXPECT_EQ(conj(relations_of(iw)), whole);
          EXPECT_TRUE(ClusterList_check_equality(iw, in));
          if (t == 0 && !affinity) {
            EXPECT_EQ(ClusterList_length(th), ClusterList_length(in));
          }
        }
      }
    }
    ClusterList_ptr mono = own(ClusterList_apply_monolithic(in));
    EXPECT_EQ(relations_of(mono), (std::vector<bdd_ptr>{whole}));
  }
}

TEST_F(ClusterListTest, AnInconsistentAffinityPoolFallsBackToPlainThreshold)
{
  std::vector<bdd_ptr> rels = bit_relations();
  ClusterList_ptr in = own(list_of(rels));
  ClusterList_ptr plain = own(ClusterList_apply_threshold(in, opts_with(1000, false, true)));
  ClusterList_affinity_fault_for_tests(true);
  ClusterList_ptr fell_back = own(ClusterList_apply_threshold(in, opts_with(1000, true, true)));
  ClusterList_affinity_fault_for_tests(false);
  EXPECT_EQ(relations_of(fell_back), relations_of(plain));
  EXPECT_EQ(conj(relations_of(fell_back)), conj(rels));
}

TEST_F(ClusterListTest, Iwls95OrderingTakesTheFirstOfEqualBenefitsAndScoresLoneVariables)
{
  // Two clusters over disjoint variables of the same shape: equal benefit,
  // so the earlier one comes first; each one's variables are its own, so
  // v = w and the first term is W1 = 6.
  bdd_ptr a = keep(bdd_iff(dd, s[0], n[0])), b = keep(bdd_iff(dd, s[1], n[1]));
  set_iwls95_preorder(fw.opts());
  set_image_cluster_size(fw.opts(), 0);
  ClusterOptions_ptr o = opts_with(0, false, true);
  for (auto order : {std::vector<bdd_ptr>{a, b}, std::vector<bdd_ptr>{b, a}}) {
    ClusterList_ptr in = own(list_of(order));
    ClusterList_ptr out = own(ClusterList_apply_iwls95_partition(in, S, I, N, o));
    std::vector<bdd_ptr> rels = relations_of(out);
    // Both at level 0 and 3 for s0 and s1: the W4 term differs, s1 is
    // deeper, so b always wins.
    EXPECT_EQ(rels, (std::vector<bdd_ptr>{b, a}));
  }
  // Same variables at the same depth: a tie, and the input order stays.
  bdd_ptr c = keep(bdd_xor(dd, s[0], n[0]));
  for (auto order : {std::vector<bdd_ptr>{a, c}, std::vector<bdd_ptr>{c, a}}) {
    ClusterList_ptr in = own(list_of(order));
    EXPECT_EQ(relations_of(own(ClusterList_apply_iwls95_partition(in, S, I, N, o))), order);
  }
  // The benefit of a lone cluster over s0, n0: v = w = 1, x = 2, y = 1,
  // z = 2, m = M = 0: 6 + 1/2 - 1/2.
  ClusterList_ptr lone = own(list_of({a}));
  ClusterList_ptr out = own(ClusterList_apply_iwls95_partition(lone, S, I, N, o));
  ASSERT_EQ(ClusterList_length(out), 1);
  EXPECT_DOUBLE_EQ(
      ClusterIwls95_get_benefit(CLUSTER_IWLS95(ClusterList_get_cluster(out, ClusterList_begin(out)))),
      6.0);
}

TEST_F(ClusterListTest, TheScheduleQuantifiesEachVariableAfterItsLastCluster)
{
  std::vector<bdd_ptr> rels = {keep(bdd_and(dd, s[0], n[0])), keep(bdd_and(dd, s[1], i[0])),
                               keep(bdd_and(dd, s[0], n[2]))};
  ClusterList_ptr l = own(list_of(rels));
  ClusterList_build_schedule(l, S, I);
  std::vector<bdd_ptr> si, st;
  for (ClusterListIterator_ptr it = ClusterList_begin(l); !ClusterListIterator_is_end(it);
       it = ClusterListIterator_next(it)) {
    si.push_back(keep(Cluster_get_quantification_state_input(ClusterList_get_cluster(l, it))));
    st.push_back(keep(Cluster_get_quantification_state(ClusterList_get_cluster(l, it))));
  }
  // s2, s3 and input 1 occur nowhere: quantified at the first cluster; s1
  // and input 0 after the second; s0 only after the last.
  EXPECT_EQ(si[0], keep(cube({s[2], s[3], i[1]})));
  EXPECT_EQ(st[0], keep(cube({s[2], s[3]})));
  EXPECT_EQ(si[1], keep(cube({s[1], s[2], s[3], i[0], i[1]})));
  EXPECT_EQ(st[1], keep(cube({s[1], s[2], s[3]})));
  EXPECT_EQ(si[2], cube_union(S, I));
  EXPECT_EQ(st[2], S);
}

TEST_F(ClusterListTest, ImagesEqualOneAndAbstractOnTheWholeRelation)
{
  for (int round = 0; round < 10; ++round) {
    std::vector<bdd_ptr> rels = bit_relations();
    bdd_ptr whole = conj(rels);
    ClusterList_ptr in = own(list_of(rels));
    ClusterOptions_ptr o = opts_with(round % 2 == 0 ? 0 : 6, round % 3 != 0, true);
    std::vector<ClusterList_ptr> forward = {own(ClusterList_apply_monolithic(in)),
                                            own(ClusterList_apply_threshold(in, o)),
                                            own(ClusterList_apply_iwls95_partition(in, S, I, N, o))};
    std::vector<ClusterList_ptr> backward = {own(ClusterList_apply_monolithic(in)),
                                             own(ClusterList_apply_threshold(in, o)),
                                             own(ClusterList_apply_iwls95_partition(in, N, I, S, o))};
    bdd_ptr from = random_fn(s), from_si = random_fn({s[0], s[1], i[0], i[1]});
    bdd_ptr to = random_fn(n), to_si = random_fn({n[0], n[2], i[0], i[1]});
    for (size_t k = 0; k < forward.size(); ++k) {
      ClusterList_build_schedule(forward[k], S, I);
      ClusterList_build_schedule(backward[k], N, I);
      EXPECT_EQ(keep(ClusterList_get_image_state(forward[k], from_si)),
                and_abstract(from_si, whole, cube_union(S, I)));
      EXPECT_EQ(keep(ClusterList_get_image_state_input(forward[k], from)), and_abstract(from, whole, S));
      EXPECT_EQ(keep(ClusterList_get_image_state(backward[k], to_si)),
                and_abstract(to_si, whole, cube_union(N, I)));
      EXPECT_EQ(keep(ClusterList_get_image_state_input(backward[k], to)), and_abstract(to, whole, N));
      // k = 1 is the plain image.
      EXPECT_EQ(keep(ClusterList_get_k_image_state(forward[k], from_si, 1)),
                and_abstract(from_si, whole, cube_union(S, I)));
      EXPECT_EQ(keep(ClusterList_get_k_image_state_input(backward[k], to, 1)),
                and_abstract(to, whole, N));
    }
  }
}

TEST_F(ClusterListTest, KImagesCountTheQuantifiedAssignments)
{
  // Count, for each next state, the current states and inputs from which
  // the relation leads there, one assignment at a time.
  for (int round = 0; round < 6; ++round) {
    std::vector<bdd_ptr> rels = bit_relations();
    bdd_ptr whole = conj(rels);
    ClusterList_ptr l = own(ClusterList_apply_threshold(own(list_of(rels)), opts_with(0, false, true)));
    ClusterList_build_schedule(l, S, I);
    for (int k : {2, 3, 5}) {
      bdd_ptr got = keep(ClusterList_get_k_image_state(l, whole, k));
      for (unsigned next = 0; next < (1u << kState); ++next) {
        int count = 0;
        for (unsigned cur = 0; cur < (1u << kState); ++cur) {
          for (unsigned in = 0; in < (1u << kInputs); ++in) {
            std::vector<int> values(static_cast<size_t>(nvars()), 0);
            for (int b = 0; b < kState; ++b) {
              values[static_cast<size_t>(3 * b)] = (cur >> b) & 1;
              values[static_cast<size_t>(3 * b + 1)] = (next >> b) & 1;
            }
            for (int b = 0; b < kInputs; ++b) values[static_cast<size_t>(3 * b + 2)] = (in >> b) & 1;
            count += calculate_bdd_value(dd, whole, values.data());
          }
        }
        std::vector<int> values(static_cast<size_t>(nvars()), 0);
        for (int b = 0; b < kState; ++b) values[static_cast<size_t>(3 * b + 1)] = (next >> b) & 1;
        EXPECT_EQ(calculate_bdd_value(dd, got, values.data()) != 0, count >= k)
            << "k " << k << " next " << next << " count " << count;
      }
    }
  }
}

TEST_F(ClusterListTest, KImageCountsDoNotWrapAround)
{
  // 40 quantified inputs left free: 2^40 assignments reach every point,
  // a count that 32-bit sums turn into 0.
  std::vector<bdd_ptr> many;
  for (int k = 0; k < 40; ++k) many.push_back(v(20 + k));
  bdd_ptr inputs = keep(cube(many));
  ClusterList_ptr l = own(list_of({n[0]}));
  ClusterList_build_schedule(l, S, inputs);
  bdd_ptr t = keep(bdd_true(dd));
  EXPECT_EQ(keep(ClusterList_get_k_image_state(l, t, 1)), n[0]);
  EXPECT_EQ(keep(ClusterList_get_k_image_state(l, t, INT_MAX)), n[0]);
}

TEST_F(ClusterListTest, TheProductAppendsCopiesAndSchedulesOverBothLists)
{
  std::vector<bdd_ptr> ra = bit_relations(), rb = {random_fn({s[0], n[3], i[1]})};
  ClusterList_ptr a = own(list_of(ra)), b = own(list_of(rb));
  ClusterList_build_schedule(a, S, I);
  ClusterList_build_schedule(b, S, I);
  ClusterList_apply_synchronous_product(a, b);
  std::vector<bdd_ptr> rels = relations_of(a);
  ASSERT_EQ(rels.size(), ra.size() + 1);
  EXPECT_EQ(rels.back(), rb[0]);
  EXPECT_NE(ClusterList_get_cluster(a, ClusterList_begin(a)), ClusterList_get_cluster(b, ClusterList_begin(b)));
  // The last cluster quantifies the full cubes.
  ClusterListIterator_ptr last = ClusterList_begin(a);
  while (!ClusterListIterator_is_end(ClusterListIterator_next(last))) last = ClusterListIterator_next(last);
  EXPECT_EQ(keep(Cluster_get_quantification_state(ClusterList_get_cluster(a, last))), S);
  EXPECT_EQ(keep(Cluster_get_quantification_state_input(ClusterList_get_cluster(a, last))),
            cube_union(S, I));
  bdd_ptr from = random_fn(s);
  EXPECT_EQ(keep(ClusterList_get_image_state(a, from)),
            and_abstract(from, conj({conj(ra), rb[0]}), cube_union(S, I)));
  EXPECT_EQ(ClusterList_length(b), 1);
}

TEST_F(ClusterListTest, TheJoinedProductConjoinsSmallRelationsIntoTheLastCluster)
{
  std::vector<bdd_ptr> ra = bit_relations(), rb = {random_fn({s[0], n[3], i[1]}), random_fn({s[2], n[0]})};
  const bdd_ptr whole = conj({conj(ra), conj(rb)});
  bdd_ptr from = random_fn(s), to = random_fn(n);
  struct Row {
    int threshold;
    size_t clusters;  // of the product
  };
  // The largest threshold takes both; 0 takes none (every relation has
  // nodes), as the plain product.
  for (const Row &row : {Row{100000, ra.size()}, Row{0, ra.size() + rb.size()}}) {
    ClusterList_ptr a = own(list_of(ra)), b = own(list_of(rb));
    ClusterList_build_schedule(a, S, I);
    ClusterList_build_schedule(b, S, I);
    ClusterList_apply_synchronous_product_joined(a, b, row.threshold);
    std::vector<bdd_ptr> rels = relations_of(a);
    ASSERT_EQ(rels.size(), row.clusters) << row.threshold;
    EXPECT_EQ(conj(rels), whole);
    if (row.threshold > 0) {
      std::vector<bdd_ptr> first(ra.begin(), ra.end() - 1);
      EXPECT_EQ(std::vector<bdd_ptr>(rels.begin(), rels.end() - 1), first);
      EXPECT_EQ(rels.back(), conj({ra.back(), conj(rb)}));
    }
    EXPECT_EQ(keep(ClusterList_get_image_state(a, from)), and_abstract(from, whole, cube_union(S, I)));
    // other is unchanged.
    EXPECT_EQ(relations_of(b), rb);
  }
  // The backward schedule quantifies next and input bits the same way.
  ClusterList_ptr back = own(list_of(ra)), more = own(list_of(rb));
  ClusterList_build_schedule(back, N, I);
  ClusterList_build_schedule(more, N, I);
  ClusterList_apply_synchronous_product_joined(back, more, 100000);
  EXPECT_EQ(keep(ClusterList_get_image_state(back, to)), and_abstract(to, whole, cube_union(N, I)));
  // A list joined with itself ends (its clusters are copied first): every
  // copy goes into the last cluster, and the relation stays the same.
  ClusterList_ptr self = own(list_of(ra));
  ClusterList_build_schedule(self, S, I);
  ClusterList_apply_synchronous_product_joined(self, self, 100000);
  EXPECT_EQ(relations_of(self).size(), ra.size());
  EXPECT_EQ(conj(relations_of(self)), conj(ra));
}

TEST_F(ClusterListTest, RemovingEqualAdjacentClustersLeavesAWellFormedList)
{
  Cluster_ptr probe = Cluster_create(dd);
  Cluster_set_trans(probe, dd, s[1]);
  for (auto shape : {std::vector<bdd_ptr>{s[1], s[1], s[0]}, std::vector<bdd_ptr>{s[0], s[1], s[1]},
                     std::vector<bdd_ptr>{s[1], s[0], s[1], s[1]}, std::vector<bdd_ptr>{s[1], s[1]}}) {
    ClusterList_ptr l = list_of(shape);
    std::vector<Cluster_ptr> removed;
    for (ClusterListIterator_ptr it = ClusterList_begin(l); !ClusterListIterator_is_end(it);
         it = ClusterListIterator_next(it))
      if (Cluster_is_equal(ClusterList_get_cluster(l, it), probe)) removed.push_back(ClusterList_get_cluster(l, it));
    EXPECT_EQ(ClusterList_remove_cluster(l, probe), static_cast<int>(removed.size()));
    for (Cluster_ptr c : removed) Cluster_destroy(c, dd);
    // Appending after the removal must land at the end.
    Cluster_ptr tail = Cluster_create(dd);
    Cluster_set_trans(tail, dd, n[0]);
    ClusterList_append_cluster(l, tail);
    std::vector<bdd_ptr> expect;
    for (bdd_ptr r : shape)
      if (r != s[1]) expect.push_back(r);
    expect.push_back(n[0]);
    EXPECT_EQ(relations_of(l), expect);
    ClusterList_reverse(l);
    Cluster_ptr head = Cluster_create(dd);
    Cluster_set_trans(head, dd, n[1]);
    ClusterList_append_cluster(l, head);
    std::vector<bdd_ptr> reversed(expect.rbegin(), expect.rend());
    reversed.push_back(n[1]);
    EXPECT_EQ(relations_of(l), reversed);
    ClusterList_destroy(l);
  }
  Cluster_destroy(probe, dd);
}

TEST_F(ClusterListTest, PrintingAndOptions)
{
  ClusterList_ptr l = own(list_of({s[0], keep(bdd_and(dd, s[0], n[0]))}));
  FILE *f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ClusterList_print_short_info(l, f);
  EXPECT_EQ(FrameworkEnv::read_file(f), "cluster 1\t:\tsize 2\ncluster 2\t:\tsize 3\n");
  std::fclose(f);

  // Weights: defaults, then a user option's text read in base 10.
  ClusterOptions_ptr o = opts_with(7, true, true);
  EXPECT_EQ(ClusterOptions_get_threshold(o), 7);
  EXPECT_EQ(ClusterOptions_get_w1(o), 6);
  EXPECT_EQ(ClusterOptions_get_w4(o), 2);
  ASSERT_TRUE(OptsHandler_register_generic_option(fw.opts(), "image_W1", "12", true));
  ClusterOptions_destroy(options);
  options = ClusterOptions_create(fw.opts());
  EXPECT_EQ(ClusterOptions_get_w1(options), 12);
  f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ClusterOptions_print(options, f);
  const std::string text = FrameworkEnv::read_file(f);
  std::fclose(f);
  EXPECT_NE(text.find("   Threshold Value of Bdd Size For Creating Clusters = 1000\n"
                      "   Affinity = enabled\n   Preorder = disabled\n   W1 = 12\n   W2 = 1\n"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace qorvy_test
