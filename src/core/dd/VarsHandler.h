// The variable handler: ranges of BDD variable levels (groups) handed out
// to the BDD encodings that share one decision-diagram manager. Encodings
// asking for the same shape may share a group; a new group gets a fixed
// block of the package's group tree, so that reordering moves its
// variables together.
#ifndef QORVY_CORE_DD_VARSHANDLER_H
#define QORVY_CORE_DD_VARSHANDLER_H

#include <cstdint>
#include <cstdio>

#include "core/dd/dd.h"

typedef struct VarsHandler_TAG *VarsHandler_ptr;
typedef struct VarsReservation_TAG *VarsReservation_ptr;

#define VARS_HANDLER(x) ((VarsHandler_ptr)(x))

// The handler does not own the manager. Destroying it destroys every
// group; reservations still held read -1 as levels afterwards.
VarsHandler_ptr VarsHandler_create(DDMgr_ptr dd);
void VarsHandler_destroy(VarsHandler_ptr self);
DDMgr_ptr VarsHandler_get_dd_manager(const VarsHandler_ptr self);

// size consecutive levels from from_level (a negative level: on new
// variables at the bottom), shared with an equal existing group (or made a
// logical part of a group of the same chunk that holds the range) when
// can_share; otherwise a new group. The group's low level goes to *low.
// The reservation belongs to the caller, who gives it back to
// VarsHandler_release_group or VarsHandler_dissolve_group. Too many
// variables and a failed block are reported through the error manager.
VarsReservation_ptr VarsHandler_reserve_group(VarsHandler_ptr self, int from_level, int size,
                                              int chunk, bool can_share, int *low);
// Whether a shared reservation of the range would not clash with a group.
bool VarsHandler_can_group(const VarsHandler_ptr self, int from_level, int size, int chunk);
// Frees the reservation; true when at least one group went away.
bool VarsHandler_release_group(VarsHandler_ptr self, VarsReservation_ptr reservation);
// Removes the reservation's group with its subtree at once (its enclosing
// groups are split into their parts); frees the reservation.
void VarsHandler_dissolve_group(VarsHandler_ptr self, VarsReservation_ptr reservation);
// The same for n reservations, the levels brought up to date once: nothing
// may reorder in between.
void VarsHandler_dissolve_groups(VarsHandler_ptr self, VarsReservation_ptr *reservations, int n);
// Brings the groups' levels up to date after the package reordered.
void VarsHandler_update_levels(VarsHandler_ptr self);
// One line per group, depth first.
void VarsHandler_print(const VarsHandler_ptr self, FILE *file);

uint64_t VarsReservation_get_id(const VarsReservation_ptr self);
int VarsReservation_get_low_level(const VarsReservation_ptr self);
int VarsReservation_get_high_level(const VarsReservation_ptr self);
// False once its group was destroyed.
bool VarsReservation_is_valid(const VarsReservation_ptr self);

#endif
