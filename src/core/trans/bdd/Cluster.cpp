// Clusters of a partitioned transition relation and the IWLS95 clusters
// that carry their ordering benefit (Ranjan, Aziz, Brayton, Plessier and
// Somenzi, "Efficient BDD algorithms for FSM synthesis and verification",
// IWLS 1995).
#include "core/trans/bdd/Cluster.h"

#include "core/trans/bdd/ClusterOptions.h"
#include "core/trans/bdd/Cluster_private.h"
#include "core/utils/utils.h"

namespace {

void set_member(bdd_ptr *member, DDMgr_ptr dd, bdd_ptr value)
{
  if (*member != nullptr) bdd_free(dd, *member);
  *member = value != nullptr ? bdd_dup(value) : nullptr;
}

bdd_ptr dup_or_null(bdd_ptr f) { return f != nullptr ? bdd_dup(f) : nullptr; }

void cluster_finalize(Object_ptr object, void *arg)
{
  Cluster_ptr self = CLUSTER(object);
  cluster_deinit(self, DD_MGR(arg));
  FREE(self);
}

Object_ptr cluster_copy(const Object_ptr object)
{
  Cluster_ptr copy = ALLOC(Cluster, 1);
  cluster_copy_aux(CLUSTER(object), copy);
  return OBJECT(copy);
}

void cluster_iwls95_finalize(Object_ptr object, void *arg)
{
  ClusterIwls95_ptr self = CLUSTER_IWLS95(object);
  cluster_deinit(CLUSTER(self), DD_MGR(arg));
  FREE(self);
}

Object_ptr cluster_iwls95_copy(const Object_ptr object)
{
  ClusterIwls95_ptr self = CLUSTER_IWLS95(object);
  ClusterIwls95_ptr copy = ALLOC(ClusterIwls95, 1);
  cluster_copy_aux(CLUSTER(self), CLUSTER(copy));
  copy->benefit = self->benefit;
  return OBJECT(copy);
}

}  // namespace

void cluster_init(Cluster_ptr self, DDMgr_ptr dd)
{
  object_init(OBJECT(self));
  OBJECT(self)->finalize = cluster_finalize;
  OBJECT(self)->copy = cluster_copy;
  self->curr_cluster = bdd_true(dd);
  self->ex_state_input = bdd_true(dd);
  self->ex_state = bdd_true(dd);
}

void cluster_deinit(Cluster_ptr self, DDMgr_ptr dd)
{
  if (self->curr_cluster != nullptr) bdd_free(dd, self->curr_cluster);
  if (self->ex_state_input != nullptr) bdd_free(dd, self->ex_state_input);
  if (self->ex_state != nullptr) bdd_free(dd, self->ex_state);
  object_deinit(OBJECT(self));
}

void cluster_copy_aux(const Cluster_ptr self, Cluster_ptr copy)
{
  object_copy_aux(OBJECT(self), OBJECT(copy));
  copy->curr_cluster = dup_or_null(self->curr_cluster);
  copy->ex_state_input = dup_or_null(self->ex_state_input);
  copy->ex_state = dup_or_null(self->ex_state);
}

Cluster_ptr Cluster_create(DDMgr_ptr dd)
{
  Cluster_ptr self = ALLOC(Cluster, 1);
  cluster_init(self, dd);
  return self;
}

void Cluster_destroy(Cluster_ptr self, DDMgr_ptr dd) { Object_destroy(OBJECT(self), dd); }

Cluster_ptr Cluster_copy(const Cluster_ptr self) { return CLUSTER(Object_copy(OBJECT(self))); }

bool Cluster_is_equal(const Cluster_ptr a, const Cluster_ptr b)
{
  return a == b || a->curr_cluster == b->curr_cluster;
}

bdd_ptr Cluster_get_trans(const Cluster_ptr self) { return dup_or_null(self->curr_cluster); }

bdd_ptr Cluster_peek_trans(const Cluster_ptr self) { return self->curr_cluster; }

bdd_ptr Cluster_get_quantification_state_input(const Cluster_ptr self)
{
  return dup_or_null(self->ex_state_input);
}

bdd_ptr Cluster_get_quantification_state(const Cluster_ptr self)
{
  return dup_or_null(self->ex_state);
}

void Cluster_set_trans(Cluster_ptr self, DDMgr_ptr dd, bdd_ptr current)
{
  set_member(&self->curr_cluster, dd, current);
}

void Cluster_set_quantification_state_input(Cluster_ptr self, DDMgr_ptr dd, bdd_ptr new_val)
{
  set_member(&self->ex_state_input, dd, new_val);
}

void Cluster_set_quantification_state(Cluster_ptr self, DDMgr_ptr dd, bdd_ptr new_val)
{
  set_member(&self->ex_state, dd, new_val);
}

ClusterIwls95_ptr ClusterIwls95_create(DDMgr_ptr dd, const ClusterOptions_ptr cl_options, double v_c,
                                       double w_c, double x_c, double y_c, double z_c, double min_c,
                                       double max_c)
{
  ClusterIwls95_ptr self = ALLOC(ClusterIwls95, 1);
  cluster_init(CLUSTER(self), dd);
  OBJECT(self)->finalize = cluster_iwls95_finalize;
  OBJECT(self)->copy = cluster_iwls95_copy;

  self->benefit = iwls95_benefit(cl_options, v_c, w_c, x_c, y_c, z_c, min_c, max_c);
  return self;
}

double iwls95_benefit(const ClusterOptions_ptr cl_options, double v_c, double w_c, double x_c,
                      double y_c, double z_c, double min_c, double max_c)
{
  double benefit = 0.0;
  if (w_c != 0.0) benefit += ClusterOptions_get_w1(cl_options) * v_c / w_c;
  if (x_c != 0.0) benefit += ClusterOptions_get_w2(cl_options) * w_c / x_c;
  if (z_c != 0.0) benefit -= ClusterOptions_get_w3(cl_options) * y_c / z_c;
  if (max_c != 0.0) benefit += ClusterOptions_get_w4(cl_options) * min_c / max_c;
  return benefit;
}

double ClusterIwls95_get_benefit(const ClusterIwls95_ptr self) { return self->benefit; }
