// The fairness constraints of a BDD machine as lists of BDDs: a
// JusticeList holds sets p (visited infinitely often), a CompassionList
// pairs (p, q) (p infinitely often implies q infinitely often). Both are
// FairnessList; a new entry goes in front, so iteration runs from the
// newest entry to the first one appended.
#ifndef QORVY_CORE_FSM_BDD_FAIRNESSLIST_H
#define QORVY_CORE_FSM_BDD_FAIRNESSLIST_H

#include "core/dd/dd.h"

typedef struct FairnessList_TAG *FairnessList_ptr;
typedef struct FairnessList_TAG *JusticeList_ptr;
typedef struct FairnessList_TAG *CompassionList_ptr;
// A cell of the list; the end is null.
typedef node_ptr FairnessListIterator_ptr;

#define FAIRNESS_LIST(x) ((FairnessList_ptr)(x))
#define JUSTICE_LIST(x) ((JusticeList_ptr)(x))
#define COMPASSION_LIST(x) ((CompassionList_ptr)(x))

// Empty lists over the manager (not owned). Released with
// FairnessList_destroy (or Object_destroy); Object_copy (or
// FairnessList_copy) gives a list of the same shape and order, each BDD
// duplicated.
FairnessList_ptr FairnessList_create(DDMgr_ptr dd);
JusticeList_ptr JusticeList_create(DDMgr_ptr dd);
CompassionList_ptr CompassionList_create(DDMgr_ptr dd);
FairnessList_ptr FairnessList_copy(const FairnessList_ptr self);
void FairnessList_destroy(FairnessList_ptr self);

DDMgr_ptr FairnessList_get_dd_manager(const FairnessList_ptr self);
bool FairnessList_is_empty(const FairnessList_ptr self);
FairnessListIterator_ptr FairnessList_begin(const FairnessList_ptr self);
bool FairnessListIterator_is_end(const FairnessListIterator_ptr iter);
// The end stays the end.
FairnessListIterator_ptr FairnessListIterator_next(const FairnessListIterator_ptr iter);

// The entry holds its own reference to p; get_p gives a new reference.
void JusticeList_append_p(JusticeList_ptr self, bdd_ptr p);
bdd_ptr JusticeList_get_p(const JusticeList_ptr self, const FairnessListIterator_ptr iter);
// Each entry of other, in other's iteration order, appended to self.
void JusticeList_apply_synchronous_product(JusticeList_ptr self, const JusticeList_ptr other);

void CompassionList_append_p_q(CompassionList_ptr self, bdd_ptr p, bdd_ptr q);
bdd_ptr CompassionList_get_p(const CompassionList_ptr self, const FairnessListIterator_ptr iter);
bdd_ptr CompassionList_get_q(const CompassionList_ptr self, const FairnessListIterator_ptr iter);
void CompassionList_apply_synchronous_product(CompassionList_ptr self,
                                              const CompassionList_ptr other);

#endif /* QORVY_CORE_FSM_BDD_FAIRNESSLIST_H */
