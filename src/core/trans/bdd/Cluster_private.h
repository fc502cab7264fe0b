// The records of Cluster and ClusterIwls95, for the classes built on them.
#ifndef QORVY_CORE_TRANS_BDD_CLUSTER_PRIVATE_H
#define QORVY_CORE_TRANS_BDD_CLUSTER_PRIVATE_H

#include "core/trans/bdd/Cluster.h"
#include "core/utils/object_private.h"

typedef struct Cluster_TAG {
  INHERITS_FROM(Object);
  bdd_ptr curr_cluster;
  bdd_ptr ex_state_input;
  bdd_ptr ex_state;
} Cluster;

typedef struct ClusterIwls95_TAG {
  INHERITS_FROM(Cluster);
  double benefit;
} ClusterIwls95;

void cluster_init(Cluster_ptr self, DDMgr_ptr dd);
void cluster_deinit(Cluster_ptr self, DDMgr_ptr dd);
void cluster_copy_aux(const Cluster_ptr self, Cluster_ptr copy);

// The IWLS95 benefit of ClusterIwls95_create.
double iwls95_benefit(const ClusterOptions_ptr cl_options, double v_c, double w_c, double x_c,
                      double y_c, double z_c, double min_c, double max_c);

#endif /* QORVY_CORE_TRANS_BDD_CLUSTER_PRIVATE_H */
