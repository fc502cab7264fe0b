// The BDD transition relation and its standard transition object, a pair of
// cluster lists scheduled for forward and backward images.
#include "core/trans/bdd/BddTrans.h"

#include "core/utils/TamrixEnv.h"
#include "core/trans/GenericTrans_private.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/utils.h"

// Wraps a transition of unknown layout together with the functions that work on it, and supplies
// one such transition, a pair of cluster lists. BddTrans_create clusters the relation, builds a
// schedule for each direction and passes the pair to BddTrans_generic_create, which fills the
// record. The public calls then forward to the stored functions with the transition as first
// argument, and the image calls add a kind for direction and inputs. The object owns its
// transition: finalizing destroys it and copying duplicates it, both through the stored functions.
struct BddTrans_TAG {
  INHERITS_FROM(GenericTrans);
  // Only the stored functions know what this points to. They must all have been written for the
  // same representation.
  void *transition;
  BddTransCopyFn copy;
  BddTransDestroyFn destroy;
  BddTransImageFn compute_image;
  BddTransKImageFn compute_k_image;
  BddTransMonolithicFn get_monolithic_bdd;
  BddTransClusterListFn get_clusterlist;
  BddTransProductFn synchronous_product;
  BddTransPrintFn print_short_info;
};

namespace {

// One relation held twice. The backward list is scheduled with current and next-state variables
// exchanged, so the same ClusterList image functions serve both directions. The pair owns both
// lists.
struct ClusterListPair {
  ClusterList_ptr forward;
  ClusterList_ptr backward;
};

ClusterListPair *pair_of(void *transition) { return static_cast<ClusterListPair *>(transition); }

void *clusterlist_pair_copy(void *transition)
{
  ClusterListPair *p = pair_of(transition);
  // Each list is copied, so that a product applied later to the copy works on lists of its own.
  ClusterListPair *copy = new ClusterListPair{ClusterList_copy(p->forward), nullptr};
  copy->backward = ClusterList_copy(p->backward);
  return copy;
}

void clusterlist_pair_destroy(void *transition)
{
  ClusterListPair *p = pair_of(transition);
  // Either list can be null when BddTrans_create fails before the pair is complete.
  if (p->forward != nullptr) ClusterList_destroy(p->forward);
  if (p->backward != nullptr) ClusterList_destroy(p->backward);
  delete p;
}

// Declared as not returning, so the image functions need no value after their default case. The
// environment is reached through the list's DD manager because these functions receive only the
// transition.
[[noreturn]] void impossible_kind(ClusterList_ptr list)
{
  TamrixEnv_ptr env = DDMgr_get_environment(ClusterList_get_dd_manager(list));
  ErrorMgr_internal_error(ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)),
                          "impossible code in bdd_trans_clusterlist_compute_image");
}

bdd_ptr clusterlist_pair_image(void *transition, bdd_ptr s, int kind)
{
  ClusterListPair *p = pair_of(transition);
  // The kind chooses two things: the list, forward or backward, and whether the result is over
  // states or over states and inputs.
  switch (kind) {
    case TRANS_IMAGE_FORWARD_STATE: return ClusterList_get_image_state(p->forward, s);
    case TRANS_IMAGE_FORWARD_STATE_INPUT: return ClusterList_get_image_state_input(p->forward, s);
    case TRANS_IMAGE_BACKWARD_STATE: return ClusterList_get_image_state(p->backward, s);
    case TRANS_IMAGE_BACKWARD_STATE_INPUT: return ClusterList_get_image_state_input(p->backward, s);
    default: impossible_kind(p->forward);
  }
}

bdd_ptr clusterlist_pair_k_image(void *transition, bdd_ptr s, int k, int kind)
{
  ClusterListPair *p = pair_of(transition);
  // The same choice as in clusterlist_pair_image, with k handed on. The two switches must accept
  // the same kinds.
  switch (kind) {
    case TRANS_IMAGE_FORWARD_STATE: return ClusterList_get_k_image_state(p->forward, s, k);
    case TRANS_IMAGE_FORWARD_STATE_INPUT: return ClusterList_get_k_image_state_input(p->forward, s, k);
    case TRANS_IMAGE_BACKWARD_STATE: return ClusterList_get_k_image_state(p->backward, s, k);
    case TRANS_IMAGE_BACKWARD_STATE_INPUT:
      return ClusterList_get_k_image_state_input(p->backward, s, k);
    default: impossible_kind(p->forward);
  }
}

bdd_ptr clusterlist_pair_monolithic(void *transition)
{
  // Both lists describe the same relation, so the forward one is enough.
  return ClusterList_get_monolithic_bdd(pair_of(transition)->forward);
}

ClusterList_ptr clusterlist_pair_clusterlist(void *transition)
{
  // The caller gets a list of its own and must destroy it; the transition keeps its list.
  return ClusterList_copy(pair_of(transition)->forward);
}

void clusterlist_pair_product(void *transition, void *other)
{
  ClusterListPair *p = pair_of(transition), *o = pair_of(other);
  // The product goes into both lists. With only one updated, forward and backward images would
  // follow different relations.
  ClusterList_apply_synchronous_product(p->forward, o->forward);
  ClusterList_apply_synchronous_product(p->backward, o->backward);
}

void clusterlist_pair_print(void *transition, FILE *file)
{
  ClusterListPair *p = pair_of(transition);
  std::fprintf(file, "Forward Partitioning Schedule BDD cluster size (#nodes):\n");
  ClusterList_print_short_info(p->forward, file);
  std::fprintf(file, "Backward Partitioning Schedule BDD cluster size (#nodes):\n");
  ClusterList_print_short_info(p->backward, file);
}

void bdd_trans_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  BddTrans_ptr self = BDD_TRANS(object);
  // The transition is destroyed while the record and its base part still exist, since the destroy
  // pointer is read from the record.
  if (self->transition != nullptr) self->destroy(self->transition);
  generic_trans_deinit(GENERIC_TRANS(self));
  FREE(self);
}

Object_ptr bdd_trans_copy(const Object_ptr object)
{
  BddTrans_ptr self = BDD_TRANS(object);
  BddTrans_ptr copy = ALLOC(BddTrans_TAG, 1);
  generic_trans_copy_aux(GENERIC_TRANS(self), GENERIC_TRANS(copy));
  // The copy works with the same functions as the original, including copy and destroy, so it can
  // itself be copied and released.
  copy->copy = self->copy;
  copy->destroy = self->destroy;
  copy->compute_image = self->compute_image;
  copy->compute_k_image = self->compute_k_image;
  copy->get_monolithic_bdd = self->get_monolithic_bdd;
  copy->get_clusterlist = self->get_clusterlist;
  copy->synchronous_product = self->synchronous_product;
  copy->print_short_info = self->print_short_info;
  // The field is null while the copy function runs, so the new record never shares the original's
  // transition.
  copy->transition = nullptr;
  copy->transition = self->copy(self->transition);
  return OBJECT(copy);
}

}  // namespace

BddTrans_ptr BddTrans_generic_create(TamrixEnv_ptr env, TransType trans_type, void *transition,
                                     BddTransCopyFn copy, BddTransDestroyFn destroy,
                                     BddTransImageFn compute_image, BddTransKImageFn compute_k_image,
                                     BddTransMonolithicFn get_monolithic_bdd,
                                     BddTransProductFn synchronous_product,
                                     BddTransPrintFn print_short_info,
                                     BddTransClusterListFn get_clusterlist)
{
  // Takes over the transition: from here on the object's finalizer releases it with destroy, and
  // the caller must not do so.
  BddTrans_ptr self = ALLOC(BddTrans_TAG, 1);
  generic_trans_init(GENERIC_TRANS(self), env, trans_type);
  // Replaces the functions that generic_trans_init has just installed, so it must come after that
  // call. The generic ones would leave the transition unreleased and copy only the base part.
  OBJECT(self)->finalize = bdd_trans_finalize;
  OBJECT(self)->copy = bdd_trans_copy;
  self->transition = transition;
  self->copy = copy;
  self->destroy = destroy;
  self->compute_image = compute_image;
  self->compute_k_image = compute_k_image;
  self->get_monolithic_bdd = get_monolithic_bdd;
  self->get_clusterlist = get_clusterlist;
  self->synchronous_product = synchronous_product;
  self->print_short_info = print_short_info;
  return self;
}

BddTrans_ptr BddTrans_create(DDMgr_ptr dd, const ClusterList_ptr clusters, bdd_ptr state_vars_cube,
                             bdd_ptr input_vars_cube, bdd_ptr next_state_vars_cube,
                             TransType trans_type, const ClusterOptions_ptr cl_options)
{
  // Both lists start as null so that the handler below can release the pair at whatever point a
  // step fails.
  ClusterListPair *pair = new ClusterListPair{nullptr, nullptr};
  try {
    switch (trans_type) {
      case TRANS_TYPE_MONOLITHIC:
        pair->forward = ClusterList_apply_monolithic(clusters);
        // This clustering takes no variable cubes, so one result serves both directions. It is
        // copied before the schedules are built because those differ; the threshold case does the
        // same.
        pair->backward = ClusterList_copy(pair->forward);
        break;
      case TRANS_TYPE_THRESHOLD:
        pair->forward = ClusterList_apply_threshold(clusters, cl_options);
        pair->backward = ClusterList_copy(pair->forward);
        break;
      case TRANS_TYPE_IWLS95CP:
        // Here the partition depends on which variables are quantified, so each direction is
        // computed from the original clusters.
        pair->forward = ClusterList_apply_iwls95_partition(clusters, state_vars_cube, input_vars_cube,
                                                           next_state_vars_cube, cl_options);
        // The same ordering with current and next-state variables exchanged.
        pair->backward = ClusterList_apply_iwls95_partition(clusters, next_state_vars_cube,
                                                            input_vars_cube, state_vars_cube, cl_options);
        break;
      // Reached for a type without a clustering method, such as TRANS_TYPE_INVALID.
      default: error_unreachable_code();
    }
    // A forward image quantifies out the current-state and input variables, a backward image the
    // next-state and input variables. Each schedule is therefore built with its own cube.
    ClusterList_build_schedule(pair->forward, state_vars_cube, input_vars_cube);
    ClusterList_build_schedule(pair->backward, next_state_vars_cube, input_vars_cube);
  }
  catch (...) {
    // The pair has no other owner yet, so it is released here before the error goes on to the
    // caller.
    clusterlist_pair_destroy(pair);
    throw;
  }
  // The environment comes from the DD manager. The pair now belongs to the new object.
  return BddTrans_generic_create(DDMgr_get_environment(dd), trans_type, pair, clusterlist_pair_copy,
                                 clusterlist_pair_destroy, clusterlist_pair_image,
                                 clusterlist_pair_k_image, clusterlist_pair_monolithic,
                                 clusterlist_pair_product, clusterlist_pair_print,
                                 clusterlist_pair_clusterlist);
}

// Copies through the object's copy pointer, which is bdd_trans_copy, so the transition is
// duplicated as well.
BddTrans_ptr BddTrans_copy(const BddTrans_ptr self) { return BDD_TRANS(Object_copy(OBJECT(self))); }

void BddTrans_destroy(BddTrans_ptr self) { Object_destroy(OBJECT(self), nullptr); }

TransType BddTrans_get_type(const BddTrans_ptr self) { return GenericTrans_get_type(GENERIC_TRANS(self)); }

// The pointer still belongs to the object. It must not be destroyed by the caller or used after
// the object is gone.
void *BddTrans_get_transition(const BddTrans_ptr self) { return self->transition; }

bdd_ptr BddTrans_get_forward_image_state(const BddTrans_ptr self, bdd_ptr s)
{
  // This and the seven calls that follow differ only in the kind they pass and in whether they use
  // the k-step function. A new kind needs a case in both switches of the cluster-list pair.
  return self->compute_image(self->transition, s, TRANS_IMAGE_FORWARD_STATE);
}

bdd_ptr BddTrans_get_forward_image_state_input(const BddTrans_ptr self, bdd_ptr s)
{
  return self->compute_image(self->transition, s, TRANS_IMAGE_FORWARD_STATE_INPUT);
}

bdd_ptr BddTrans_get_backward_image_state(const BddTrans_ptr self, bdd_ptr s)
{
  return self->compute_image(self->transition, s, TRANS_IMAGE_BACKWARD_STATE);
}

bdd_ptr BddTrans_get_backward_image_state_input(const BddTrans_ptr self, bdd_ptr s)
{
  return self->compute_image(self->transition, s, TRANS_IMAGE_BACKWARD_STATE_INPUT);
}

bdd_ptr BddTrans_get_k_forward_image_state(const BddTrans_ptr self, bdd_ptr s, int k)
{
  return self->compute_k_image(self->transition, s, k, TRANS_IMAGE_FORWARD_STATE);
}

bdd_ptr BddTrans_get_k_forward_image_state_input(const BddTrans_ptr self, bdd_ptr s, int k)
{
  return self->compute_k_image(self->transition, s, k, TRANS_IMAGE_FORWARD_STATE_INPUT);
}

bdd_ptr BddTrans_get_k_backward_image_state(const BddTrans_ptr self, bdd_ptr s, int k)
{
  return self->compute_k_image(self->transition, s, k, TRANS_IMAGE_BACKWARD_STATE);
}

bdd_ptr BddTrans_get_k_backward_image_state_input(const BddTrans_ptr self, bdd_ptr s, int k)
{
  return self->compute_k_image(self->transition, s, k, TRANS_IMAGE_BACKWARD_STATE_INPUT);
}

bdd_ptr BddTrans_get_monolithic_bdd(const BddTrans_ptr self)
{
  return self->get_monolithic_bdd(self->transition);
}

ClusterList_ptr BddTrans_get_clusterlist(const BddTrans_ptr self)
{
  return self->get_clusterlist(self->transition);
}

void BddTrans_apply_synchronous_product(BddTrans_ptr self, const BddTrans_ptr other)
{
  // The function of self interprets both transitions, so other must use the same representation.
  // Only self's function is consulted.
  self->synchronous_product(self->transition, other->transition);
}

void BddTrans_apply_synchronous_product_joined(BddTrans_ptr self, const BddTrans_ptr other, int threshold)
{
  // Comparing the function pointers is how cluster-list pairs are recognised: casting a transition
  // of another layout with pair_of would misread its memory. When either side is something else,
  // the plain product is used and the threshold has no effect.
  if (self->synchronous_product != clusterlist_pair_product || other->synchronous_product != clusterlist_pair_product) {
    BddTrans_apply_synchronous_product(self, other);
    return;
  }
  ClusterListPair *p = pair_of(self->transition), *o = pair_of(other->transition);
  // As in the plain product, both directions are updated with the same threshold so that they stay
  // the same relation.
  ClusterList_apply_synchronous_product_joined(p->forward, o->forward, threshold);
  ClusterList_apply_synchronous_product_joined(p->backward, o->backward, threshold);
}

void BddTrans_print_short_info(const BddTrans_ptr self, FILE *file)
{
  self->print_short_info(self->transition, file);
}
