// BDDs and ADDs back to expressions: the direct conversion into an
// if-then-else over the encoded Boolean variables (multi-valued leaves
// optionally becoming fresh Boolean variables of a layer), and the readable
// conversion into a formula over the model's own variables, with its
// printing.
#include <cmath>
#include <string>
#include <vector>

#include "core/cinit/TamrixEnv.h"
#include "core/compile/compileDag.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/enc/bdd/BddEnc_private.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/NodeList.h"
#include "core/utils/OStream.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/assoc.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_simplify.h"

namespace {

ExprMgr_ptr exprs_of(const BddEnc_ptr self) { return EXPR_MGR(TamrixEnv_get_value(bdd_enc_env(self), ENV_EXPR_MANAGER)); }
NodeMgr_ptr nodes_of(const BddEnc_ptr self)
{
  return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(bdd_enc_env(self), ENV_NODE_MGR));
}
ErrorMgr_ptr errors_of(const BddEnc_ptr self) { return ERROR_MGR(TamrixEnv_get_value(bdd_enc_env(self), ENV_ERROR_MANAGER)); }
StreamMgr_ptr streams_of(const BddEnc_ptr self)
{
  return STREAM_MGR(TamrixEnv_get_value(bdd_enc_env(self), ENV_STREAM_MANAGER));
}

// The expression of a leaf: single values unchanged, a list of several
// values a choice (fresh Boolean variables of the layer, or a union).
node_ptr leaf_to_expr(BddEnc_ptr self, node_ptr leaf, SymbLayer_ptr layer, bool scalar)
{
  if (leaf == nullptr || node_get_type(leaf) != CONS) return leaf;
  if (cdr(leaf) == nullptr) return car(leaf);
  if (layer != nullptr) {
    Set_t bits = Set_MakeEmpty();
    node_ptr choice = BoolEnc_get_values_bool_encoding(bdd_enc_bool_enc(self), leaf, &bits);
    if (!scalar) choice = ExprMgr_simplify(exprs_of(self), bdd_enc_symb_table(self), choice);
    TamrixEnv_ptr env = bdd_enc_env(self);
    SET_FOREACH(bits, it)
    {
      node_ptr bit = static_cast<node_ptr>(Set_GetMember(bits, it));
      SymbLayer_declare_state_var(layer, bit, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
    }
    Set_ReleaseSet(bits);
    return choice;
  }
  NodeMgr_ptr nodes = nodes_of(self);
  node_ptr res = car(leaf);
  for (node_ptr l = cdr(leaf); l != nullptr; l = cdr(l)) res = NodeMgr_find_node(nodes, UNION, car(l), res);
  return res;
}

}  // namespace

node_ptr bdd_enc_add2expr(BddEnc_ptr self, add_ptr add, SymbLayer_ptr layer, bool scalar, int *unnamed)
{
  BddEncReorderingLock lock(self);
  DDMgr_ptr dd = self->dd;
  ExprMgr_ptr exprs = exprs_of(self);
  SymbTable_ptr st = bdd_enc_symb_table(self);
  // Node identities stay valid while reordering is suspended, so the memo
  // may key on them. The walk is a post-order on an explicit stack: ADD
  // paths are as long as the number of variables.
  hash_ptr memo = new_assoc();
  struct Release {
    hash_ptr h;
    ~Release() { free_assoc(h); }
  } release{memo};

  struct Frame {
    add_ptr f;
    bool expanded;
  };
  std::vector<Frame> frames{{add, false}};
  while (!frames.empty()) {
    Frame fr = frames.back();
    add_ptr f = fr.f;
    if (find_assoc(memo, f) != nullptr) {
      frames.pop_back();
      continue;
    }
    if (add_isleaf(f)) {
      node_ptr e = leaf_to_expr(self, add_get_leaf(dd, f), layer, scalar);
      insert_assoc(memo, f, e);
      frames.pop_back();
      continue;
    }
    add_ptr t = add_then(dd, f);
    add_ptr e = add_else(dd, f);
    if (!fr.expanded) {
      frames.back().expanded = true;
      if (find_assoc(memo, e) == nullptr) frames.push_back({e, false});
      if (find_assoc(memo, t) == nullptr) frames.push_back({t, false});
      continue;
    }
    frames.pop_back();
    node_ptr te = static_cast<node_ptr>(find_assoc(memo, t));
    node_ptr ee = static_cast<node_ptr>(find_assoc(memo, e));
    const int index = add_index(dd, f);
    node_ptr name = BddEnc_get_var_name_from_index(self, index);
    if (name == nullptr) {
      StreamMgr_print_error(streams_of(self), "bdd_enc_add2expr_recur: No variable associated to BDD variable %d\n",
                            index);
      if (unnamed != nullptr) *unnamed = index;
      return nullptr;
    }
    insert_assoc(memo, f, ExprMgr_ite(exprs, name, te, ee, st));
  }
  return static_cast<node_ptr>(find_assoc(memo, add));
}

node_ptr BddEnc_add_to_expr(BddEnc_ptr self, add_ptr add, SymbLayer_ptr det_layer)
{
  return bdd_enc_add2expr(self, add, det_layer, false, nullptr);
}

node_ptr BddEnc_add_to_scalar_expr(BddEnc_ptr self, add_ptr add, SymbLayer_ptr det_layer)
{
  return bdd_enc_add2expr(self, add, det_layer, true, nullptr);
}

node_ptr BddEnc_bdd_to_expr(BddEnc_ptr self, bdd_ptr bdd)
{
  add_ptr add = bdd_to_add(self->dd, bdd);
  int unnamed = -1;
  node_ptr res = bdd_enc_add2expr(self, add, nullptr, false, &unnamed);
  add_free(self->dd, add);
  if (res == nullptr) bdd_enc_report_unnamed_index(self, unnamed);
  return res;
}

void bdd_enc_report_unnamed_index(BddEnc_ptr self, int index)
{
  ErrorMgr_rpterr(errors_of(self), "BDD variable %d has no variable of the encoding", index);
}
