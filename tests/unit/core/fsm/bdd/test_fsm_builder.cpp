// The machine builder: clusters of TRANS and the variables' parts, the
// trans ordering file, refused models, and independent machines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bdd_fsm_env.h"
#include "core/utils/ErrorMgr.h"

namespace qorvy_test {
namespace {

// Builds BDD machines from small models and compares their transition clusters, constraints and
// error texts with expected ones. A test loads a model text, takes a scalar machine or a finished
// BDD machine from it, and reads cluster lists back as vectors in list order, so both content and
// order are checked. Options set on the framework (partition threshold, affinity, trans order
// file) steer the build and must therefore be set before the machine is built. Refused input runs
// under fails(), after which the message is looked up in the error output.
class FsmBuilderTest : public BddFsmEnv {
 protected:
  // The list got from the machine is destroyed here too, so the BDDs are kept first and the vector
  // stays usable afterwards.
  std::vector<bdd_ptr> forward_clusters(BddFsm_ptr m)
  {
    ClusterList_ptr l = BddTrans_get_clusterlist(BddFsm_get_trans(m));
    std::vector<bdd_ptr> out;
    for (ClusterListIterator_ptr it = ClusterList_begin(l); !ClusterListIterator_is_end(it);
         it = ClusterListIterator_next(it))
      out.push_back(keep(Cluster_get_trans(ClusterList_get_cluster(l, it))));
    ClusterList_destroy(l);
    return out;
  }
  // Takes over the list and destroys it, which lets a test pass a freshly built list straight in.
  std::vector<bdd_ptr> clusters_of(ClusterList_ptr l)
  {
    std::vector<bdd_ptr> out;
    for (ClusterListIterator_ptr it = ClusterList_begin(l); !ClusterListIterator_is_end(it);
         it = ClusterListIterator_next(it))
      out.push_back(keep(Cluster_get_trans(ClusterList_get_cluster(l, it))));
    ClusterList_destroy(l);
    return out;
  }
  template <class Work>
  bool fails(Work &&work)
  {
    // ErrorMgr_protect yields false when the work raised an error, so the result is negated.
    return !ErrorMgr_protect(fw.errmgr(), work);
  }
  // With threshold 0 and affinity off, conjuncts are not merged into larger clusters, so a test
  // can expect one cluster for each distinct conjunct.
  void one_per_conjunct()
  {
    set_conj_part_threshold(fw.opts(), 0);
    unset_affinity(fw.opts());
  }
};

TEST_F(FsmBuilderTest, AModelWithoutTransHasOneTrueCluster)
{
  load("MODULE main\nVAR a : boolean;\nINIT a\n");
  BddFsm_ptr m = machine();
  EXPECT_EQ(forward_clusters(m), (std::vector<bdd_ptr>{bdd("TRUE")}));
  // An empty expression counts as TRUE.
  EXPECT_EQ(clusters_of(FsmBuilder_clusterize_expr(builder, enc, nullptr)), (std::vector<bdd_ptr>{bdd("TRUE")}));
}

TEST_F(FsmBuilderTest, ConjunctsOfOneBddGiveOneClusterAndTrueGivesNone)
{
  // Three of the five conjuncts are spellings of next(a) = b. The other two are TRUE: the
  // constant, and next(b) | !next(b) | a, which is a tautology. One cluster remains.
  load("MODULE main\nVAR a : boolean; b : boolean;\n"
       "TRANS (next(a) = b) & TRUE & (b = next(a)) & !(next(a) != b) & (next(b) | !next(b) | a)\n");
  one_per_conjunct();
  BddFsm_ptr m = machine();
  EXPECT_EQ(forward_clusters(m), (std::vector<bdd_ptr>{bdd("next(a) = b")}));
  // Repeated sub-expressions go before clusterising.
  SexpFsm_ptr s = scalar();
  node_ptr t = SexpFsm_get_trans(s);
  // Both sides of this AND are the same node, so the whole transition expression occurs twice.
  node_ptr twice = NodeMgr_find_node(nodes, AND, t, t);
  EXPECT_EQ(clusters_of(FsmBuilder_clusterize_expr(builder, enc, twice)), (std::vector<bdd_ptr>{bdd("next(a) = b")}));
  // A TRUE expression alone is one cluster.
  EXPECT_EQ(clusters_of(FsmBuilder_clusterize_expr(builder, enc, ExprMgr_true(exprs))),
            (std::vector<bdd_ptr>{bdd("TRUE")}));
}

TEST_F(FsmBuilderTest, ClustersFollowTransWhateverTheTransOrderFile)
{
  load("MODULE main\nVAR a : boolean; b : boolean; c : boolean;\n"
       "ASSIGN next(a) := b; next(b) := c; next(c) := a;\n");
  one_per_conjunct();
  const std::vector<bdd_ptr> in_trans_order = {bdd("next(a) = b"), bdd("next(b) = c"), bdd("next(c) = a")};
  EXPECT_EQ(forward_clusters(machine()), in_trans_order);
  // The variables' parts are already conjuncts of TRANS (no inlining): the
  // file, naming one variable outside the machine and omitting another,
  // changes nothing.
  const std::string order = dir + "/trans.ord";
  files.push_back(order);
  FILE *f = std::fopen(order.c_str(), "w");
  std::fputs("c\nzz\na\n", f);
  std::fclose(f);
  set_trans_order_file(fw.opts(), order.c_str());
  unset_affinity(fw.opts());
  EXPECT_EQ(forward_clusters(machine()), in_trans_order);
  reset_trans_order_file(fw.opts());
}

TEST_F(FsmBuilderTest, AMissingOrMalformedTransOrderFileBuildsNothing)
{
  load(kCounter);
  set_trans_order_file(fw.opts(), "missing.ord");
  SexpFsm_ptr s = scalar();
  // Starts as null so the check after the failed build means something: the error leaves the
  // lambda before the assignment happens.
  BddFsm_ptr m = nullptr;
  EXPECT_TRUE(fails([&] { m = FsmBuilder_create_bdd_fsm(builder, enc, s, TRANS_TYPE_THRESHOLD); }));
  EXPECT_EQ(m, nullptr);
  EXPECT_NE(new_err().find("While opening the specified trans ordering file:\nError: file 'missing.ord' not found.\n"),
            std::string::npos);

  const std::string bad = dir + "/bad.ord";
  files.push_back(bad);
  FILE *f = std::fopen(bad.c_str(), "w");
  // This file can be opened but does not parse as a list of variables, so the failure comes from
  // reading it and not from finding it.
  std::fputs("x [[ ;\n", f);
  std::fclose(f);
  set_trans_order_file(fw.opts(), bad.c_str());
  EXPECT_TRUE(fails([&] { m = FsmBuilder_create_bdd_fsm(builder, enc, s, TRANS_TYPE_THRESHOLD); }));
  EXPECT_EQ(m, nullptr);
  reset_trans_order_file(fw.opts());
}

TEST_F(FsmBuilderTest, InfinitePrecisionVariablesAreRefused)
{
  // The integer n has no finite range to encode; one such variable is enough to refuse the
  // machine, although b alone could be encoded.
  load("MODULE main\nVAR n : integer; b : boolean;\nASSIGN next(b) := n > 0;\n");
  SexpFsm_ptr s = scalar();
  EXPECT_TRUE(fails([&] { own(FsmBuilder_create_bdd_fsm(builder, enc, s, TRANS_TYPE_THRESHOLD)); }));
  EXPECT_NE(new_err().find("Impossible to build a BDD FSM with infinite precision variables"), std::string::npos);
}

TEST_F(FsmBuilderTest, ScalarMachinesComeFromThePartsOnlyAndAreIndependent)
{
  load("MODULE main\nVAR a : boolean; b : boolean;\nIVAR i : boolean;\nINIT a\nINVAR a | b\n"
       "TRANS next(b) = i\n");
  SexpFsm_ptr one = scalar();
  SexpFsm_ptr two = scalar();
  EXPECT_NE(one, two);
  // With no input constraint the scalar machine's section is null, while the BDD machine below
  // reports TRUE for it.
  EXPECT_EQ(SexpFsm_get_input(one), nullptr);
  BddHold init(dd, BddEnc_expr_to_bdd(enc, SexpFsm_get_init(one), nullptr));
  EXPECT_EQ(init.get(), bdd("a"));
  BddHold trans(dd, BddEnc_expr_to_bdd(enc, SexpFsm_get_trans(two), nullptr));
  EXPECT_EQ(trans.get(), bdd("next(b) = i"));
  // The caller's hierarchy keeps its sections.
  EXPECT_NE(FlatHierarchy_get_init(hierarchy), nullptr);
  SexpFsm_destroy(one);
  // The destroyed machine is the first one recorded, so its entry is removed from the front to
  // keep a dangling pointer out of the vector. This relies on no scalar() call before it in this
  // test.
  sexp_machines.erase(sexp_machines.begin());
  BddFsm_ptr m = machine();
  BddHold invar(dd, BddFsm_get_state_constraints(m));
  EXPECT_EQ(invar.get(), bdd("a | b"));
  BddHold input(dd, BddFsm_get_input_constraints(m));
  EXPECT_TRUE(bdd_is_true(dd, input.get()));
}

}  // namespace
}  // namespace qorvy_test
