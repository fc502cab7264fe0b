// The BDD transition relation of a machine: a GenericTrans whose relation
// sits behind an opaque transition object and a table of operations. The
// standard object (BddTrans_create) is a pair of cluster lists, one
// ordered and scheduled for forward images, one for backward images.
// Images do not shift variables: a forward image takes a set over current
// state (and input) variables and gives one over next-state variables (and
// inputs, for the states-inputs kind); a backward image the other way.
#ifndef QORVY_CORE_TRANS_BDD_BDDTRANS_H
#define QORVY_CORE_TRANS_BDD_BDDTRANS_H

#include <cstdio>

#include "core/dd/dd.h"
#include "core/trans/GenericTrans.h"
#include "core/trans/bdd/ClusterList.h"
#include "core/trans/bdd/ClusterOptions.h"

typedef struct BddTrans_TAG *BddTrans_ptr;

#define BDD_TRANS(x) ((BddTrans_ptr)(x))

// Image kinds of the compute operations.
enum BddTransImageKind {
  TRANS_IMAGE_FORWARD_STATE = 0,
  TRANS_IMAGE_FORWARD_STATE_INPUT = 1,
  TRANS_IMAGE_BACKWARD_STATE = 2,
  TRANS_IMAGE_BACKWARD_STATE_INPUT = 3
};

// The operations on the transition object.
typedef void *(*BddTransCopyFn)(void *transition);
typedef void (*BddTransDestroyFn)(void *transition);
typedef bdd_ptr (*BddTransImageFn)(void *transition, bdd_ptr set, int kind);
typedef bdd_ptr (*BddTransKImageFn)(void *transition, bdd_ptr set, int k, int kind);
typedef bdd_ptr (*BddTransMonolithicFn)(void *transition);
typedef ClusterList_ptr (*BddTransClusterListFn)(void *transition);
typedef void (*BddTransProductFn)(void *transition, void *other);
typedef void (*BddTransPrintFn)(void *transition, FILE *file);

// The standard relation of the clusters (only read: the caller keeps and
// destroys the list) partitioned by the type (Monolithic, Threshold or
// Iwls95CP), the forward list scheduled over the state and input cubes,
// the backward list over the next-state and input cubes. Any other type
// stops the program (status 4). The environment is the DD manager's.
BddTrans_ptr BddTrans_create(DDMgr_ptr dd, const ClusterList_ptr clusters, bdd_ptr state_vars_cube,
                             bdd_ptr input_vars_cube, bdd_ptr next_state_vars_cube,
                             TransType trans_type, const ClusterOptions_ptr cl_options);
// A relation over any transition object, which it then owns.
BddTrans_ptr BddTrans_generic_create(TamrixEnv_ptr env, TransType trans_type, void *transition,
                                     BddTransCopyFn copy, BddTransDestroyFn destroy,
                                     BddTransImageFn compute_image, BddTransKImageFn compute_k_image,
                                     BddTransMonolithicFn get_monolithic_bdd,
                                     BddTransProductFn synchronous_product,
                                     BddTransPrintFn print_short_info,
                                     BddTransClusterListFn get_clusterlist);
// Same type and operations, the transition object copied.
BddTrans_ptr BddTrans_copy(const BddTrans_ptr self);
void BddTrans_destroy(BddTrans_ptr self);

TransType BddTrans_get_type(const BddTrans_ptr self);
// The transition object (owned by the relation).
void *BddTrans_get_transition(const BddTrans_ptr self);

// Images, new references. The standard ones quantify, on the forward
// list, current-state and input variables (state) or current-state ones
// only (state_input); on the backward list next-state and input variables
// or next-state ones only. A kind outside 0-3 given to the standard
// operations is an internal error.
bdd_ptr BddTrans_get_forward_image_state(const BddTrans_ptr self, bdd_ptr s);
bdd_ptr BddTrans_get_forward_image_state_input(const BddTrans_ptr self, bdd_ptr s);
bdd_ptr BddTrans_get_backward_image_state(const BddTrans_ptr self, bdd_ptr s);
bdd_ptr BddTrans_get_backward_image_state_input(const BddTrans_ptr self, bdd_ptr s);
// The points reached through at least k distinct assignments of the
// quantified variables.
bdd_ptr BddTrans_get_k_forward_image_state(const BddTrans_ptr self, bdd_ptr s, int k);
bdd_ptr BddTrans_get_k_forward_image_state_input(const BddTrans_ptr self, bdd_ptr s, int k);
bdd_ptr BddTrans_get_k_backward_image_state(const BddTrans_ptr self, bdd_ptr s, int k);
bdd_ptr BddTrans_get_k_backward_image_state_input(const BddTrans_ptr self, bdd_ptr s, int k);

// The whole relation as one BDD (a new reference).
bdd_ptr BddTrans_get_monolithic_bdd(const BddTrans_ptr self);
// A new list (copies of the forward clusters for the standard relation)
// that the caller destroys.
ClusterList_ptr BddTrans_get_clusterlist(const BddTrans_ptr self);
// Conjoins the other relation into this one; other is unchanged.
void BddTrans_apply_synchronous_product(BddTrans_ptr self, const BddTrans_ptr other);
// The same; for two cluster-list relations each of other's clusters joins
// this one's last cluster while both have at most threshold nodes
// (ClusterList_apply_synchronous_product_joined), so that a small relation
// added to a small one costs one conjunction per image, not two.
void BddTrans_apply_synchronous_product_joined(BddTrans_ptr self, const BddTrans_ptr other, int threshold);
// The sizes of the parts: the forward and the backward clusters under
// their headings for the standard relation.
void BddTrans_print_short_info(const BddTrans_ptr self, FILE *file);

#endif /* QORVY_CORE_TRANS_BDD_BDDTRANS_H */
