// The settings of the clustering methods, read once from the option
// registry: the conjunct threshold, affinity, IWLS95 preordering, the side
// on which new clusters go, the cluster size of the IWLS95 method and the
// four weights of its benefit.
#ifndef QORVY_CORE_TRANS_BDD_CLUSTEROPTIONS_H
#define QORVY_CORE_TRANS_BDD_CLUSTEROPTIONS_H

#include <cstdio>

typedef struct OptsHandler_TAG *OptsHandler_ptr;
typedef struct ClusterOptions_TAG *ClusterOptions_ptr;

#define CLUSTER_OPTIONS(x) ((ClusterOptions_ptr)(x))

// conj_part_threshold, affinity, iwls95preorder, append_clusters and
// image_cluster_size; the weights from the options "image_W1" to
// "image_W4" when such options exist (their text read in base 10), else 6,
// 1, 1 and 2. Released with ClusterOptions_destroy.
ClusterOptions_ptr ClusterOptions_create(OptsHandler_ptr options);
void ClusterOptions_destroy(ClusterOptions_ptr self);

int ClusterOptions_get_threshold(const ClusterOptions_ptr self);
bool ClusterOptions_is_affinity(const ClusterOptions_ptr self);
bool ClusterOptions_clusters_appended(const ClusterOptions_ptr self);
bool ClusterOptions_is_iwls95_preorder(const ClusterOptions_ptr self);
int ClusterOptions_get_cluster_size(const ClusterOptions_ptr self);
int ClusterOptions_get_w1(const ClusterOptions_ptr self);
int ClusterOptions_get_w2(const ClusterOptions_ptr self);
int ClusterOptions_get_w3(const ClusterOptions_ptr self);
int ClusterOptions_get_w4(const ClusterOptions_ptr self);

void ClusterOptions_print(const ClusterOptions_ptr self, FILE *file);

#endif /* QORVY_CORE_TRANS_BDD_CLUSTEROPTIONS_H */
