// Test hook of the affinity method.
#ifndef QORVY_CORE_TRANS_BDD_CLUSTERLIST_PRIVATE_H
#define QORVY_CORE_TRANS_BDD_CLUSTERLIST_PRIVATE_H

// While set, the affinity method loses the newest entry of its pool after
// its first pass, as if its bookkeeping were inconsistent; it must then
// fall back to plain threshold clustering.
void ClusterList_affinity_fault_for_tests(bool lose_an_entry);

#endif /* QORVY_CORE_TRANS_BDD_CLUSTERLIST_PRIVATE_H */
