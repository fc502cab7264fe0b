// The Boolean-expression machine record.
#include "core/fsm/be/BeFsm.h"

#include "core/enc/be/bmcConv.h"
#include "core/utils/TamrixEnv.h"
#include "core/fsm/machines.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/be/BeEnc.h"
#include "core/node/node.h"
#include "core/utils/utils.h"

// Keeps a machine as a plain record of BE pointers and a fairness list, filled either with ready
// values or by converting a Boolean machine. The getters return the stored pointers themselves.
// The product replaces only self's fields, with new conjunctions and new list cells in front, so a
// copy made earlier still describes the machine as it was.
struct BeFsm_TAG {
  BeEnc_ptr be_enc;
  be_ptr init;
  be_ptr invar;
  be_ptr trans;
  node_ptr fairness;
};

BeFsm_ptr BeFsm_create(BeEnc_ptr be_enc, const be_ptr init, const be_ptr invar, const be_ptr trans,
                       const node_ptr list_of_be_fairness)
{
  BeFsm_ptr self = ALLOC(struct BeFsm_TAG, 1);
  self->be_enc = be_enc;
  self->init = init;
  self->invar = invar;
  self->trans = trans;
  self->fairness = list_of_be_fairness;
  return self;
}

BeFsm_ptr BeFsm_create_from_sexp_fsm(BeEnc_ptr be_enc, const BoolSexpFsm_ptr bfsm)
{
  SexpFsm_ptr fsm = SEXP_FSM(bfsm);
  TamrixEnv_ptr env = SymbTable_get_environment(BaseEnc_get_symb_table(BASE_ENC(be_enc)));
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR));
  node_ptr kept = Bmc_CheckFairnessListForPropositionalFormulae(env, SexpFsm_get_justice(fsm));
  node_ptr fairness = Bmc_Conv_BexpList2BeList(be_enc, kept);
  be_ptr trans = Bmc_Conv_Bexp2Be(be_enc, SexpFsm_get_trans(fsm));
  be_ptr invar = Bmc_Conv_Bexp2Be(be_enc, SexpFsm_get_invar(fsm));
  be_ptr init = Bmc_Conv_Bexp2Be(be_enc, SexpFsm_get_init(fsm));
  BeFsm_ptr self = BeFsm_create(be_enc, init, invar, trans, fairness);
  // The filtered list served only as input to the conversion; the machine holds the list of BEs
  // made from it.
  free_list(nodes, kept);
  return self;
}

BeFsm_ptr BeFsm_copy(BeFsm_ptr self)
{
  return BeFsm_create(self->be_enc, self->init, self->invar, self->trans, self->fairness);
}

void BeFsm_destroy(BeFsm_ptr self) { FREE(self); }

BeEnc_ptr BeFsm_get_be_encoding(const BeFsm_ptr self) { return self->be_enc; }
be_ptr BeFsm_get_init(const BeFsm_ptr self) { return self->init; }
be_ptr BeFsm_get_invar(const BeFsm_ptr self) { return self->invar; }
be_ptr BeFsm_get_trans(const BeFsm_ptr self) { return self->trans; }
node_ptr BeFsm_get_fairness_list(const BeFsm_ptr self) { return self->fairness; }

void BeFsm_apply_synchronous_product(BeFsm_ptr self, const BeFsm_ptr other)
{
  // The conjunctions are built in the manager of self's encoding, so other's expressions must
  // belong to that manager too.
  Be_Manager_ptr be = BeEnc_get_be_manager(self->be_enc);
  NodeMgr_ptr nodes = static_cast<NodeMgr_ptr>(TamrixEnv_get_value(
      SymbTable_get_environment(BaseEnc_get_symb_table(BASE_ENC(self->be_enc))), ENV_NODE_MGR));
  // With self [a] and other [c, b] the result is [b, c, a]. The walk reads other's cells without
  // changing them, and a product with itself ends because the new cells go in front of the ones
  // being walked.
  for (node_ptr l = other->fairness; l != nullptr; l = cdr(l)) self->fairness = NodeMgr_cons(nodes, car(l), self->fairness);
  self->init = Be_And(be, self->init, other->init);
  self->trans = Be_And(be, self->trans, other->trans);
  self->invar = Be_And(be, self->invar, other->invar);
}
