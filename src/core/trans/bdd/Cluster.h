// A cluster: one conjunct of a partitioned transition relation with the
// two cubes of the variables quantified right after it is conjoined in an
// image (current-state and input, or current-state only; next-state in a
// backward list). ClusterIwls95 adds the benefit that placed it.
#ifndef QORVY_CORE_TRANS_BDD_CLUSTER_H
#define QORVY_CORE_TRANS_BDD_CLUSTER_H

#include "core/dd/dd.h"

typedef struct Cluster_TAG *Cluster_ptr;
typedef struct ClusterIwls95_TAG *ClusterIwls95_ptr;
typedef struct ClusterOptions_TAG *ClusterOptions_ptr;

#define CLUSTER(x) ((Cluster_ptr)(x))
#define CLUSTER_IWLS95(x) ((ClusterIwls95_ptr)(x))

// The three members set to the constant true. Released with
// Cluster_destroy (Object_destroy with the DD manager as its argument);
// Object_copy duplicates the three references.
Cluster_ptr Cluster_create(DDMgr_ptr dd);
void Cluster_destroy(Cluster_ptr self, DDMgr_ptr dd);
Cluster_ptr Cluster_copy(const Cluster_ptr self);

// True when the two relations are the same BDD node.
bool Cluster_is_equal(const Cluster_ptr a, const Cluster_ptr b);

// New references, or null when the member is null.
bdd_ptr Cluster_get_trans(const Cluster_ptr self);
bdd_ptr Cluster_get_quantification_state_input(const Cluster_ptr self);
bdd_ptr Cluster_get_quantification_state(const Cluster_ptr self);
// The old BDD is released, a new reference to the given one stored (a
// null BDD leaves the member null).
void Cluster_set_trans(Cluster_ptr self, DDMgr_ptr dd, bdd_ptr current);
void Cluster_set_quantification_state_input(Cluster_ptr self, DDMgr_ptr dd, bdd_ptr new_val);
void Cluster_set_quantification_state(Cluster_ptr self, DDMgr_ptr dd, bdd_ptr new_val);

// The cluster's relation, borrowed (no new reference).
bdd_ptr Cluster_peek_trans(const Cluster_ptr self);

// A cluster whose benefit is W1 v/w + W2 w/x - W3 y/z + W4 m/M with the
// weights of the options, each term only when its denominator is not 0.
ClusterIwls95_ptr ClusterIwls95_create(DDMgr_ptr dd, const ClusterOptions_ptr cl_options, double v_c,
                                       double w_c, double x_c, double y_c, double z_c, double min_c,
                                       double max_c);
double ClusterIwls95_get_benefit(const ClusterIwls95_ptr self);

#endif /* QORVY_CORE_TRANS_BDD_CLUSTER_H */
