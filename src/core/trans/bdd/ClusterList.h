// A list of clusters: the partitioned form of a transition relation, the
// partitioning methods (monolithic, threshold, threshold with affinity,
// IWLS95 ordering), the early-quantification schedule and the image and
// k-image computations over a scheduled list. The list owns its clusters.
#ifndef QORVY_CORE_TRANS_BDD_CLUSTERLIST_H
#define QORVY_CORE_TRANS_BDD_CLUSTERLIST_H

#include <cstdio>

#include "core/dd/dd.h"
#include "core/trans/bdd/Cluster.h"
#include "core/trans/bdd/ClusterOptions.h"

typedef struct ClusterList_TAG *ClusterList_ptr;
// A cell of the list; the end is null.
typedef node_ptr ClusterListIterator_ptr;

#define CLUSTER_LIST(x) ((ClusterList_ptr)(x))

ClusterList_ptr ClusterList_create(DDMgr_ptr dd);
// Destroys every cluster, the cells and the record.
void ClusterList_destroy(ClusterList_ptr self);
// New copies of the clusters, in order.
ClusterList_ptr ClusterList_copy(const ClusterList_ptr self);

// The list takes the cluster.
void ClusterList_append_cluster(ClusterList_ptr self, Cluster_ptr cluster);
void ClusterList_prepend_cluster(ClusterList_ptr self, Cluster_ptr cluster);

ClusterListIterator_ptr ClusterList_begin(const ClusterList_ptr self);
ClusterListIterator_ptr ClusterListIterator_next(const ClusterListIterator_ptr iter);
bool ClusterListIterator_is_end(const ClusterListIterator_ptr iter);
Cluster_ptr ClusterList_get_cluster(const ClusterList_ptr self, const ClusterListIterator_ptr iter);
// Replaces the cluster of the cell; the old one is not released.
void ClusterList_set_cluster(ClusterList_ptr self, ClusterListIterator_ptr iter, Cluster_ptr cluster);

int ClusterList_length(const ClusterList_ptr self);
DDMgr_ptr ClusterList_get_dd_manager(const ClusterList_ptr self);
// In place: the first cell becomes the last.
void ClusterList_reverse(ClusterList_ptr self);
// Unlinks every cell whose cluster Cluster_is_equal to the given one; the
// clusters are not released. Returns how many cells went.
int ClusterList_remove_cluster(ClusterList_ptr self, Cluster_ptr cluster);

// New references: the conjunction of the relations (true for an empty
// list); the union of their supports as a cube.
bdd_ptr ClusterList_get_monolithic_bdd(const ClusterList_ptr self);
bdd_ptr ClusterList_get_clusters_cube(const ClusterList_ptr self);
// The two conjunctions are the same BDD.
bool ClusterList_check_equality(const ClusterList_ptr self, const ClusterList_ptr other);

// Each method returns a new list of new clusters and leaves its input and
// the input's clusters alone.
// One cluster: the conjunction of every relation.
ClusterList_ptr ClusterList_apply_monolithic(const ClusterList_ptr self);
// Threshold with affinity for lists of at most 100 clusters when affinity
// is on, plain threshold otherwise, with conj_part_threshold.
ClusterList_ptr ClusterList_apply_threshold(const ClusterList_ptr self,
                                            const ClusterOptions_ptr cl_options);
// The IWLS95 method with the state, input and next-state cubes of the
// direction (exchange current and next for a backward list).
ClusterList_ptr ClusterList_apply_iwls95_partition(const ClusterList_ptr self, bdd_ptr state_vars_cube,
                                                   bdd_ptr input_vars_cube,
                                                   bdd_ptr next_state_vars_cube,
                                                   const ClusterOptions_ptr cl_options);

// Fills the two quantification cubes of every cluster: each variable is
// quantified after the last cluster that depends on it.
void ClusterList_build_schedule(ClusterList_ptr self, bdd_ptr state_vars_cube,
                                bdd_ptr input_vars_cube);

// Images over a scheduled list (new references): the set conjoined with
// the clusters in order, quantifying the state-and-input cubes (resp. the
// state cubes) on the way.
bdd_ptr ClusterList_get_image_state(const ClusterList_ptr self, bdd_ptr s);
bdd_ptr ClusterList_get_image_state_input(const ClusterList_ptr self, bdd_ptr s);
// The points reached from the set through at least k distinct assignments
// of the quantified variables.
bdd_ptr ClusterList_get_k_image_state(const ClusterList_ptr self, bdd_ptr s, int k);
bdd_ptr ClusterList_get_k_image_state_input(const ClusterList_ptr self, bdd_ptr s, int k);

// Appends copies of the other list's clusters and builds the schedule
// again over the union of both lists' cubes; other is unchanged.
void ClusterList_apply_synchronous_product(ClusterList_ptr self, const ClusterList_ptr other);
// The same, except that each of other's relations is conjoined into this
// list's last cluster while both have at most threshold nodes (the test of
// threshold clustering), and appended as a copy otherwise.
void ClusterList_apply_synchronous_product_joined(ClusterList_ptr self, const ClusterList_ptr other, int threshold);

// "cluster %d\t:\tsize %d\n" for each cluster, numbered from 1.
void ClusterList_print_short_info(const ClusterList_ptr self, FILE *file);

#endif /* QORVY_CORE_TRANS_BDD_CLUSTERLIST_H */
