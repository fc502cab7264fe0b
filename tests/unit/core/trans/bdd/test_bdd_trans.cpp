// The BDD transition relation: partitioning kinds and their names, the
// shapes of the forward and backward lists, images through the operation
// table, copies that outlive their source, the product and the refused
// type.
#include <gtest/gtest.h>

#include <string>

#include "core/trans/bdd/BddTrans.h"
#include "trans_env.h"

namespace qorvy_test {
namespace {

// Holds one random partitioned relation and its conjunction, whole. The tests build transition
// relations from the same cluster list and compare each result with a single and-abstract on
// whole, so no expected value depends on how the clusters were grouped.
class BddTransTest : public TransEnv {
 protected:
  // The list and options go before the base tear-down, since both were built from the
  // environment's dd and fw. A test that stops before make_clusters leaves them null.
  void TearDown() override
  {
    if (clusters != nullptr) ClusterList_destroy(clusters);
    if (options != nullptr) ClusterOptions_destroy(options);
    TransEnv::TearDown();
  }

  // Relation k links s[k], n[k], the next state bit and one input. Indices wrap, so the last
  // relation uses s[0] again and neighbouring clusters share variables, which makes the order of
  // quantification matter.
  void make_clusters()
  {
    std::vector<bdd_ptr> rels;
    for (int k = 0; k < kState; ++k)
      rels.push_back(random_fn({s[static_cast<size_t>(k)], n[static_cast<size_t>(k)],
                                s[static_cast<size_t>((k + 1) % kState)], i[static_cast<size_t>(k % kInputs)]},
                               2));
    whole = conj(rels);
    clusters = list_of(rels);
    // Both sizes must be set before ClusterOptions_create, which takes its values from the options
    // at that moment. Zero keeps the conjuncts apart, so the partitioned kinds really work on
    // several clusters.
    set_conj_part_threshold(fw.opts(), 0);
    set_image_cluster_size(fw.opts(), 0);
    options = ClusterOptions_create(fw.opts());
  }

  // The caller destroys the result; clusters and options stay with the fixture and serve several
  // calls.
  BddTrans_ptr make(TransType type) { return BddTrans_create(dd, clusters, S, I, N, type, options); }

  std::string info(BddTrans_ptr t)
  {
    FILE *f = std::tmpfile();
    BddTrans_print_short_info(t, f);
    std::string text = FrameworkEnv::read_file(f);
    std::fclose(f);
    return text;
  }

  ClusterList_ptr clusters = nullptr;
  ClusterOptions_ptr options = nullptr;
  bdd_ptr whole = nullptr;
};

TEST(TransTypeNames, AreWholeAndCaseSensitive)
{
  struct Row {
    const char *text;
    TransType type;
  };
  // A different case, a bare prefix or a trailing space each give -1: only the whole name matches.
  for (const Row &r : {Row{"Monolithic", 0}, Row{"Threshold", 1}, Row{"Iwls95CP", 2}, Row{"threshold", -1},
                       Row{"Iwls", -1}, Row{"Monolithic ", -1}, Row{"", -1}}) {
    EXPECT_EQ(TransType_from_string(r.text), r.type) << r.text;
  }
  EXPECT_EQ(TransType_from_string(nullptr), -1);
  EXPECT_STREQ(TransType_to_string(0), "Monolithic");
  EXPECT_STREQ(TransType_to_string(2), "Iwls95CP");
  EXPECT_STREQ(TransType_to_string(-1), "Unknown");
  EXPECT_STREQ(TransType_to_string(3), "Unknown");
}

TEST_F(BddTransTest, ImagesOfEveryKindEqualTheWholeRelation)
{
  make_clusters();
  for (TransType type : {TRANS_TYPE_MONOLITHIC, TRANS_TYPE_THRESHOLD, TRANS_TYPE_IWLS95CP}) {
    BddTrans_ptr t = make(type);
    EXPECT_EQ(BddTrans_get_type(t), type);
    // Both sets also constrain an input. The state images quantify inputs away together with the
    // state bits, while the state-input images leave them in the result.
    bdd_ptr from = random_fn({s[0], s[1], s[2], i[0]}), to = random_fn({n[0], n[3], i[1]});
    EXPECT_EQ(keep(BddTrans_get_forward_image_state(t, from)), and_abstract(from, whole, cube_union(S, I)));
    EXPECT_EQ(keep(BddTrans_get_forward_image_state_input(t, from)), and_abstract(from, whole, S));
    EXPECT_EQ(keep(BddTrans_get_backward_image_state(t, to)), and_abstract(to, whole, cube_union(N, I)));
    EXPECT_EQ(keep(BddTrans_get_backward_image_state_input(t, to)), and_abstract(to, whole, N));
    // With k = 1 a single quantified assignment is enough, so the result must equal the plain
    // image.
    EXPECT_EQ(keep(BddTrans_get_k_forward_image_state(t, from, 1)), and_abstract(from, whole, cube_union(S, I)));
    EXPECT_EQ(keep(BddTrans_get_k_backward_image_state_input(t, to, 1)), and_abstract(to, whole, N));
    EXPECT_EQ(keep(BddTrans_get_monolithic_bdd(t)), whole);
    // The returned list is the caller's to destroy, separately from t.
    ClusterList_ptr copy = BddTrans_get_clusterlist(t);
    EXPECT_EQ(conj(relations_of(copy)), whole);
    ClusterList_destroy(copy);
    BddTrans_destroy(t);
  }
}

TEST_F(BddTransTest, MonolithicHasOneClusterEachWayAndThresholdCopiesForwardBackward)
{
  make_clusters();
  BddTrans_ptr mono = make(TRANS_TYPE_MONOLITHIC);
  const std::string size = std::to_string(bdd_size(dd, whole));
  EXPECT_EQ(info(mono), "Forward Partitioning Schedule BDD cluster size (#nodes):\ncluster 1\t:\tsize " + size +
                            "\nBackward Partitioning Schedule BDD cluster size (#nodes):\ncluster 1\t:\tsize " +
                            size + "\n");
  BddTrans_destroy(mono);
  BddTrans_ptr th = make(TRANS_TYPE_THRESHOLD);
  const std::string text = info(th);
  const size_t mid = text.find("Backward");
  ASSERT_NE(mid, std::string::npos);
  // Compares what follows each heading line; the headings themselves differ, so they are cut off
  // first.
  EXPECT_EQ(text.substr(text.find('\n') + 1, mid - text.find('\n') - 1),
            text.substr(text.find('\n', mid) + 1));
  BddTrans_destroy(th);
}

TEST_F(BddTransTest, ACopyOutlivesItsSourceAndTheProductConjoins)
{
  make_clusters();
  BddTrans_ptr a = make(TRANS_TYPE_IWLS95CP);
  BddTrans_ptr copy = BddTrans_copy(a);
  // The source goes first, so a cluster still shared with the copy would show up in the images
  // below.
  BddTrans_destroy(a);
  bdd_ptr from = random_fn(s);
  EXPECT_EQ(keep(BddTrans_get_forward_image_state(copy, from)), and_abstract(from, whole, cube_union(S, I)));
  EXPECT_EQ(BddTrans_get_type(copy), TRANS_TYPE_IWLS95CP);

  bdd_ptr extra = random_fn({s[0], n[1], i[1]});
  ClusterList_ptr other_list = list_of({extra});
  BddTrans_ptr other = BddTrans_create(dd, other_list, S, I, N, TRANS_TYPE_MONOLITHIC, options);
  ClusterList_destroy(other_list);
  // Changes copy in place; other must still give the image of extra alone.
  BddTrans_apply_synchronous_product(copy, other);
  bdd_ptr both = conj({whole, extra});
  EXPECT_EQ(keep(BddTrans_get_forward_image_state(copy, from)), and_abstract(from, both, cube_union(S, I)));
  bdd_ptr to = random_fn(n);
  EXPECT_EQ(keep(BddTrans_get_backward_image_state(copy, to)), and_abstract(to, both, cube_union(N, I)));
  EXPECT_EQ(keep(BddTrans_get_forward_image_state(other, from)), and_abstract(from, extra, cube_union(S, I)));
  BddTrans_destroy(other);
  BddTrans_destroy(copy);
}

TEST_F(BddTransTest, AnUnknownTypeStopsTheProgram)
{
  make_clusters();
  // The call runs in a child process, so the exit with code 4 leaves this one to reach its
  // tear-down. Type 7 lies outside the valid 0 to 2.
  EXPECT_EXIT(make(7), ::testing::ExitedWithCode(4), "reached invalid code");
}

}  // namespace
}  // namespace qorvy_test
