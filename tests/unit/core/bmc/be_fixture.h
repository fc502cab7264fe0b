// A started framework with a Boolean and a BE encoding over the main symbol
// table, a model layer of Boolean and scalar variables committed to both,
// and an evaluator of Boolean expressions of the test's own.
#ifndef QORVY_TESTS_UNIT_CORE_BMC_BE_FIXTURE_H
#define QORVY_TESTS_UNIT_CORE_BMC_BE_FIXTURE_H

#include <functional>
#include <map>

#include "../enc/enc_env.h"
#include "../rbc/circuit_env.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/be/BeEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/opt/opt.h"
#include "core/wff/wff.h"

namespace qorvy_test {

// Prepares the encodings that BMC tests build on and offers short helpers for making variables,
// expressions and timed circuits. A test declares its variables in the model layer with state,
// input, frozen or scalar, calls commit once they are all there, and then asks bv or at for their
// be form. The BE encoding is created over the Boolean one, so set-up and tear-down follow that
// order and its reverse. The evaluator works on expression nodes alone and needs no commit.
class BeEnv : public EncEnv {
 protected:
  void SetUp() override
  {
    EncEnv::SetUp();
    bool_enc = BoolEnc_create(st);
    enc = BeEnc_create(st, bool_enc);
    be = BeEnc_get_be_manager(enc);
    model = layer("model");
  }
  void TearDown() override
  {
    BeEnc_destroy(enc);
    BoolEnc_destroy(bool_enc);
    EncEnv::TearDown();
  }
  node_ptr state(const char *name)
  {
    node_ptr v = var(name);
    SymbLayer_declare_state_var(model, v, bool_type());
    return v;
  }
  node_ptr input(const char *name)
  {
    node_ptr v = var(name);
    SymbLayer_declare_input_var(model, v, bool_type());
    return v;
  }
  node_ptr frozen(const char *name)
  {
    node_ptr v = var(name);
    SymbLayer_declare_frozen_var(model, v, bool_type());
    return v;
  }
  node_ptr scalar(const char *name, int lo, int hi)
  {
    node_ptr values = nullptr;
    // Each CONS goes in front, so counting down yields an ascending list: lo 1 and hi 3 give 1, 2,
    // 3. With lo above hi the list stays null.
    for (int v = hi; v >= lo; --v) values = node(CONS, num(v), values);
    node_ptr v = var(name);
    SymbLayer_declare_state_var(model, v, enum_type(values));
    return v;
  }
  void commit()
  {
    // Both encodings find the layer by the name given in SetUp, and the Boolean one takes it first
    // because the BE encoding rests on it.
    BaseEnc_commit_layer(BASE_ENC(bool_enc), "model");
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
  }
  be_ptr bv(node_ptr name) { return BeEnc_name_to_untimed(enc, name); }
  be_ptr at(node_ptr name, int t) { return BeEnc_name_to_timed(enc, name, t); }
  node_ptr nx(node_ptr e) { return node(NEXT, e); }
  // Unlike nx, this builds the temporal X that eval understands; a NEXT node would reach the value
  // callback whole.
  node_ptr next_op(node_ptr e) { return node(NodeType::X, e); }
  OptsHandler_ptr opts() { return fw.opts(); }
  ErrorMgr_ptr errmgr() { return fw.errmgr(); }
  template <class Work>
  bool fails(Work &&work)
  {
    return !ErrorMgr_protect(errmgr(), work);
  }
  Rbc rbc(be_ptr b) { return static_cast<Rbc>(Be_Manager_Be2Spec(be, b)); }

  // The value of a Boolean expression with value(name, time) for the
  // variables (X counts the time up).
  bool eval(node_ptr e, const std::function<bool(node_ptr, int)> &value, int time = 0)
  {
    // Any type without a case goes to the callback with the current time, so X X p from time 0
    // asks for p at time 2. The right side of AND and OR may not be visited.
    switch (node_get_type(e)) {
      case TRUE: return true;
      case FALSE: return false;
      case NOT: return !eval(car(e), value, time);
      case AND: return eval(car(e), value, time) && eval(cdr(e), value, time);
      case OR: return eval(car(e), value, time) || eval(cdr(e), value, time);
      case IFF: return eval(car(e), value, time) == eval(cdr(e), value, time);
      case NodeType::X: return eval(car(e), value, time + 1);
      default: return value(e, time);
    }
  }

  BoolEnc_ptr bool_enc = nullptr;
  BeEnc_ptr enc = nullptr;
  Be_Manager_ptr be = nullptr;
  SymbLayer_ptr model = nullptr;
};

}  // namespace qorvy_test

#endif
