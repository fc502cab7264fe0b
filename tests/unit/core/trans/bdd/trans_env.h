// A started framework with a decision-diagram manager whose variables play
// current-state, next-state and input bits, random relations over them,
// and images computed the long way: one and-abstract on the whole
// relation, or by counting assignments one by one.
#ifndef QORVY_TESTS_UNIT_CORE_TRANS_BDD_TRANS_ENV_H
#define QORVY_TESTS_UNIT_CORE_TRANS_BDD_TRANS_ENV_H

#include <random>
#include <vector>

#include "../../dd/dd_env.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/trans/bdd/ClusterList.h"
#include "kdd/kdd.h"

namespace qorvy_test {

class TransEnv : public DdEnv {
 protected:
  // Bits: state k is variable 3k, its next copy 3k + 1, input k 3k + 2 (the
  // first kInputs of them), so that the three kinds interleave.
  static constexpr int kState = 4;
  static constexpr int kInputs = 2;

  void SetUp() override
  {
    DdEnv::SetUp();
    for (int k = 0; k < kState; ++k) {
      s.push_back(v(3 * k));
      n.push_back(v(3 * k + 1));
    }
    for (int k = 0; k < kInputs; ++k) i.push_back(v(3 * k + 2));
    S = keep(cube(s));
    N = keep(cube(n));
    I = keep(cube(i));
  }

  bdd_ptr cube(const std::vector<bdd_ptr> &vars)
  {
    bdd_ptr c = bdd_true(dd);
    for (bdd_ptr x : vars) bdd_and_accumulate(dd, &c, x);
    return c;
  }

  // A random function of the variables: a disjunction of a few random
  // partial cubes (kept).
  bdd_ptr random_fn(const std::vector<bdd_ptr> &vars, int terms = 3)
  {
    bdd_ptr f = bdd_false(dd);
    for (int t = 0; t < terms; ++t) {
      bdd_ptr c = bdd_true(dd);
      for (bdd_ptr x : vars) {
        const unsigned pick = rng() % 3;
        if (pick == 2) continue;
        bdd_ptr lit = pick == 1 ? bdd_dup(x) : bdd_not(dd, x);
        bdd_and_accumulate(dd, &c, lit);
        bdd_free(dd, lit);
      }
      bdd_or_accumulate(dd, &f, c);
      bdd_free(dd, c);
    }
    return keep(f);
  }

  std::vector<bdd_ptr> all_vars() const
  {
    std::vector<bdd_ptr> all = s;
    all.insert(all.end(), n.begin(), n.end());
    all.insert(all.end(), i.begin(), i.end());
    return all;
  }

  // A list of clusters, one per relation.
  ClusterList_ptr list_of(const std::vector<bdd_ptr> &relations)
  {
    ClusterList_ptr list = ClusterList_create(dd);
    for (bdd_ptr r : relations) {
      Cluster_ptr c = Cluster_create(dd);
      Cluster_set_trans(c, dd, r);
      ClusterList_append_cluster(list, c);
    }
    return list;
  }

  std::vector<bdd_ptr> relations_of(ClusterList_ptr list)
  {
    std::vector<bdd_ptr> out;
    for (ClusterListIterator_ptr it = ClusterList_begin(list); !ClusterListIterator_is_end(it);
         it = ClusterListIterator_next(it))
      out.push_back(keep(Cluster_get_trans(ClusterList_get_cluster(list, it))));
    return out;
  }

  bdd_ptr conj(const std::vector<bdd_ptr> &fs)
  {
    bdd_ptr r = bdd_true(dd);
    for (bdd_ptr f : fs) bdd_and_accumulate(dd, &r, f);
    return keep(r);
  }

  // The package's own and-abstract on whole BDDs (kept).
  bdd_ptr and_abstract(bdd_ptr a, bdd_ptr b, bdd_ptr c)
  {
    KddNode *r = Kdd_bddAndAbstract(DDMgr_get_dd_manager(dd), a, b, c);
    Kdd_Ref(r);
    return keep(r);
  }

  bdd_ptr cube_union(bdd_ptr a, bdd_ptr b) { return keep(bdd_cube_union(dd, a, b)); }

  int nvars() const { return 3 * kState; }

  std::mt19937 rng{20240611u};
  std::vector<bdd_ptr> s, n, i;
  bdd_ptr S = nullptr, N = nullptr, I = nullptr;
};

}  // namespace qorvy_test

#endif
