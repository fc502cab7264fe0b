// The model-to-AIGER converter. Expressions are hash-consed nodes, so one
// literal per node shares every common subformula; every walk over init,
// trans and property expressions uses an explicit stack, since both can be
// as deep as the model is large.
#include "addons/aig/Smv2Aig.h"

#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "addons/aig/Aig2Smv.h"
#include "addons/aig/Smv2AigLatches.h"
#include "addons/aig/Smv2AigWalk.h"
#include "addons/aig/aig.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/fsm/compileBuild.h"
#include "core/compile/compileFlatten.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/BaseEnc.h"
#include "core/enc/BoolEncClient.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/sexp/BoolSexpFsm.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/ltl/ltl.h"
#include "core/ltl/ltl2smv/ltl2smv.h"
#include "core/node/node.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/prop/Prop.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/NodeList.h"
#include "core/utils/Pair.h"
#include "core/utils/Set.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/array.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/compile/wffRewrite.h"
#include "core/enc/compileBEval.h"

// State of one conversion. A property is set first, then convert fills aig and the literal maps
// once and later calls reuse them. The encoder, the machine and the symbol table are borrowed,
// while aig and layer belong to this object and go in Smv2Aig_destroy.
struct Smv2Aig_TAG {
  TamrixEnv_ptr env;
  BddEnc_ptr enc;
  BoolSexpFsm_ptr fsm;
  SymbTable_ptr st;
  aiger *aig;
  // Literal of each converted node. Under next the key is the NEXT node of the expression, so the
  // current and next value of one variable have separate entries.
  std::unordered_map<node_ptr, unsigned> var2lit;
  // Keyed by the even literal and filled for inputs and latches, not for gates.
  std::unordered_map<unsigned, node_ptr> lit2var;
  // Keyed by compact variable index, for literals read from a binary file, where writing may have
  // renumbered them.
  std::unordered_map<unsigned, node_ptr> index2var;
  // What each latch becomes one step later, as an expression over the current step. A variable
  // that is neither here nor in inputs cannot be converted.
  std::unordered_map<node_ptr, node_ptr> next_fun;
  // State variable to the input that picks its next value; read by substitute and filled by
  // convert_normal.
  std::unordered_map<node_ptr, node_ptr> subst;
  // Latches in the order they are first pushed, so the numbering does not depend on the iteration
  // order of the hash maps.
  std::vector<node_ptr> latch_stack;
  std::unordered_set<node_ptr> inputs;
  // Holds scalar names, not bits: a bit has to go through scalar_of before it is looked up here.
  std::unordered_set<node_ptr> frozen;
  // A latch that is false at step 0 and true from step 1 on. It tells the step that loads the
  // initial state from the ordinary ones.
  node_ptr init_flag;
  // A latch that is true while the steps taken so far satisfy INIT, TRANS and INVAR. Once it drops
  // after step 1 it stays false.
  node_ptr valid_flag;
  // Helper variables of the property, that is the invariant monitor or the tableau. The two flags
  // and the "__aig_next_" inputs are bare identifiers and are not declared here.
  SymbLayer_ptr layer;
  bool layer_committed;
  // Extra INIT, TRANS, INVAR of the property (monitor or tableau).
  node_ptr extra_init;
  node_ptr extra_trans;
  node_ptr extra_invar;
  // One entry is a bad state expression; two or more are the members of one justice set. convert
  // tells the two kinds apart by the size alone.
  std::vector<node_ptr> props;
  bool has_property;
  bool converted;
  bool from_aiger;
  // The next unused even literal; the odd one after it is its negation.
  unsigned next_lit;
};

namespace {

NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR)); }
ExprMgr_ptr exprs_of(TamrixEnv_ptr env) { return EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER)); }
OptsHandler_ptr opts_of(TamrixEnv_ptr env) { return OPTS_HANDLER(TamrixEnv_get_value(env, ENV_OPTS_HANDLER)); }
ErrorMgr_ptr errors_of(TamrixEnv_ptr env) { return ERROR_MGR(TamrixEnv_get_value(env, ENV_ERROR_MANAGER)); }
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }

// Builds a name without context and declares nothing in the symbol table.
node_ptr ident(TamrixEnv_ptr env, const char *name)
{
  return NodeMgr_find_node(nodes_of(env), DOT, nullptr, sym_intern(env, name));
}

std::string print_node(TamrixEnv_ptr env, node_ptr n)
{
  char *s = sprint_node(MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)), n);
  std::string r = s != nullptr ? s : "";
  std::free(s);
  return r;
}

node_ptr and_nil(TamrixEnv_ptr env, node_ptr a, node_ptr b) { return ExprMgr_and_nil(exprs_of(env), a, b); }

// Bits and array elements count as variables too, since after the boolean encoding they are leaves
// of an expression.
bool is_var_node(node_ptr n)
{
  const int t = node_get_type(n);
  return t == DOT || t == ARRAY || t == BIT || t == ATOM;
}

// The scalar variable of a bit, else the node.
node_ptr scalar_of(node_ptr v) { return node_get_type(v) == BIT ? car(v) : v; }

// Literals go up in steps of two, because the low bit is the sign: after 6 comes 8, and 7 means
// not 6.
unsigned new_lit(Smv2Aig_ptr self)
{
  if (self->next_lit > 2 * AIGER_MAX_VAR)
    ErrorMgr_internal_error(errors_of(self->env), "Too many AIGER variables\n");
  const unsigned l = self->next_lit;
  self->next_lit += 2;
  return l;
}

// Nodes are hash-consed, so this is the very node that stands for next(n) inside an expression. A
// literal stored under it is found from either side.
node_ptr next_key(Smv2Aig_ptr self, node_ptr n) { return NodeMgr_find_node(nodes_of(self->env), NEXT, n, nullptr); }

// The literal of an expression, built iteratively: frames are visited
// twice, first to push the operands, then to combine their results.
unsigned expr_to_aig(Smv2Aig_ptr self, node_ptr root, bool root_next)
{
  struct Frame {
    node_ptr n;
    bool nx;
    int stage;
    unsigned g;
  };
  std::vector<Frame> stack{{root, root_next, 0, 0}};
  // Acts as the operand stack: each finished frame leaves exactly one literal, which its parent
  // pops.
  std::vector<unsigned> res;
  aiger *aig = self->aig;
  auto key_of = [&](node_ptr n, bool nx) { return nx ? next_key(self, n) : n; };
  auto gate = [&](unsigned a, unsigned b) {
    const unsigned g = new_lit(self);
    aiger_add_and(aig, g, a, b);
    return g;
  };
  while (!stack.empty()) {
    Frame &f = stack.back();
    node_ptr n = f.n;
    const bool nx = f.nx;
    // The lookup belongs to the first visit alone. On its second visit a latch is already in
    // var2lit, and a hit there would skip filling in its next literal.
    if (f.stage == 0) {
      if (n == nullptr) ErrorMgr_internal_error(errors_of(self->env), "Smv2Aig: empty expression\n");
      node_ptr key = key_of(n, nx);
      auto it = self->var2lit.find(key);
      if (it != self->var2lit.end()) {
        res.push_back(it->second);
        stack.pop_back();
        continue;
      }
    }
    const int type = node_get_type(n);
    switch (type) {
      case TRUE:
      case FALSE:
        // AIGER fixes literal 1 as true and literal 0 as false, so constants need no gate.
        res.push_back(type == TRUE ? 1u : 0u);
        stack.pop_back();
        continue;
      case FAILURE:
        // A FAILURE node counts as false here, so a case that ends in one yields false when no
        // branch applies.
        res.push_back(0u);
        stack.pop_back();
        continue;
      case DOT:
      case ARRAY:
      case BIT:
      case ATOM: {
        if (nx) {
          // The next value of a variable: convert it, then read the
          // literal of its next function (an input keeps its literal).
          if (f.stage == 0) {
            f.stage = 1;
            stack.push_back({n, false, 0, 0});
            continue;
          }
          const unsigned b = res.back();
          res.pop_back();
          auto nk = self->var2lit.find(next_key(self, n));
          res.push_back(nk != self->var2lit.end() ? nk->second : b);
          stack.pop_back();
          continue;
        }
        if (f.stage == 0) {
          const unsigned b = new_lit(self);
          // Stored before the next function is converted. A latch whose function reads itself,
          // directly or through other latches, then finds this literal and the walk ends.
          self->var2lit[n] = b;
          self->lit2var[b] = n;
          const std::string name = print_node(self->env, n);
          if (self->inputs.count(n) != 0) {
            aiger_add_input(aig, b, name.c_str());
            res.push_back(b);
            stack.pop_back();
            continue;
          }
          auto nf = self->next_fun.find(n);
          // Each variable met has to be a known input or have a next function; convert_normal
          // registers both before the first call.
          if (nf == self->next_fun.end()) {
            Logger_ptr logger = LOGGER(TamrixEnv_get_value(self->env, ENV_LOGGER));
            Logger_log(logger, "%s\n", name.c_str());
            error_unreachable_code_msg("Smv2Aig: variable without next function\n");
          }
          // Latches stand in the order they are met; the next literal is
          // filled in once its function is converted.
          aiger_add_latch(aig, b, 0, name.c_str());
          f.stage = 1;
          // An index rather than a pointer, because converting the function may add latches and
          // make the library move the array.
          f.g = aig->num_latches - 1;
          stack.push_back({nf->second, false, 0, 0});
          continue;
        }
        const unsigned d = res.back();
        res.pop_back();
        aig->latches[f.g].next_state = d;
        const unsigned b = aig->latches[f.g].literal;
        // A reset equal to the latch's own literal means uninitialised in AIGER. A frozen variable
        // thus starts with a free value and, being its own next function, keeps it. Other latches
        // made here start at 0.
        if (self->frozen.count(scalar_of(n)) != 0) aiger_add_reset(aig, b, b);
        // Lets a later next(n) resolve to the function's literal, without a gate of its own.
        self->var2lit[next_key(self, n)] = d;
        res.push_back(b);
        stack.pop_back();
        continue;
      }
      case NEXT:
        if (f.stage == 0) {
          f.stage = 1;
          // The operand is converted in next mode. The break below then stores its literal under
          // this node as well.
          stack.push_back({car(n), true, 0, 0});
          continue;
        }
        break;
      case NOT:
        if (f.stage == 0) {
          f.stage = 1;
          stack.push_back({car(n), nx, 0, 0});
          continue;
        }
        // Negation flips the low bit and costs no gate: 6 becomes 7 and 7 becomes 6.
        res.back() ^= 1u;
        break;
      case AND:
      case OR:
      case IMPLIES:
      case IFF:
      case XNOR:
      case XOR:
      case EQUAL:
      case NOTEQUAL:
        if (f.stage == 0) {
          f.stage = 1;
          // The gate's literal comes before its operands'.
          if (type == AND) f.g = new_lit(self);
          node_ptr l = car(n), r = cdr(n);
          // The right operand is pushed first so that the left one is converted first. The results
          // are therefore popped in the order right, left.
          stack.push_back({r, nx, 0, 0});
          stack.push_back({l, nx, 0, 0});
          continue;
        }
        {
          const unsigned b = res.back();
          res.pop_back();
          const unsigned a = res.back();
          res.pop_back();
          unsigned out = 0;
          if (type == AND) {
            aiger_add_and(aig, f.g, a, b);
            out = f.g;
          }
          else if (type == OR) {
            // By De Morgan, a | b is !(!a & !b).
            out = gate(a ^ 1u, b ^ 1u) ^ 1u;
          }
          else if (type == IMPLIES) {
            // a -> b is !(a & !b).
            out = gate(a, b ^ 1u) ^ 1u;
          }
          else {
            // e1 is a & !b and e2 is b & !a; the operands are equal when neither holds. With a = 1
            // and b = 0, e1 is 1, so out is 0 for IFF and is flipped to 1 for XOR.
            const unsigned e1 = gate(a, b ^ 1u);
            const unsigned e2 = gate(b, a ^ 1u);
            out = gate(e1 ^ 1u, e2 ^ 1u);
            if (type == XOR || type == NOTEQUAL) out ^= 1u;
          }
          res.push_back(out);
        }
        break;
      case CASE:
      case IFTHENELSE:
        // (c : v) rest: f = c & v, f' = !c & rest, result !(!f & !f').
        if (f.stage == 0) {
          f.stage = 1;
          // Pushed in reverse so that the condition is converted first, then the value, then the
          // rest; the pops below take them back in the opposite order.
          stack.push_back({cdr(n), nx, 0, 0});
          stack.push_back({cdr(car(n)), nx, 0, 0});
          stack.push_back({car(car(n)), nx, 0, 0});
          continue;
        }
        {
          const unsigned r = res.back();
          res.pop_back();
          const unsigned v = res.back();
          res.pop_back();
          const unsigned c = res.back();
          res.pop_back();
          const unsigned f1 = gate(c, v);
          const unsigned f2 = gate(c ^ 1u, r);
          res.push_back(gate(f1 ^ 1u, f2 ^ 1u) ^ 1u);
        }
        break;
      default:
        error_unreachable_code_msg("Smv2Aig: unexpected expression kind %d\n", type);
    }
    // Memoised under the mode it was converted in, so a shared subexpression gets its gates once
    // per mode. Variables and constants leave the switch with continue and do not come here.
    self->var2lit[key_of(n, nx)] = res.back();
    stack.pop_back();
  }
  return res.back();
}

// Variables with a substitute replaced by it: everywhere in current mode;
// only under next in next mode, where inputs and frozen variables lose
// their next.
node_ptr substitute(Smv2Aig_ptr self, node_ptr root, bool next_mode)
{
  NodeMgr_ptr nodes = nodes_of(self->env);
  auto leaf = [&](node_ptr n, bool under, node_ptr &out) {
    if (!is_var_node(n)) return false;
    // Under next, inputs and frozen variables have no substitute: their
    // next value is their value.
    if (!next_mode || under) {
      auto s = self->subst.find(n);
      if (s != self->subst.end()) out = s->second;
    }
    return true;
  };
  return smv2aig_rewrite(nodes, root, leaf, [&](node_ptr inner) {
    return next_mode ? inner : NodeMgr_find_node(nodes, NEXT, inner, nullptr);
  });
}

// Does nothing while the layer is empty and leaves the flag unset, so a call after variables have
// been declared still commits.
void commit_layer(Smv2Aig_ptr self)
{
  if (self->layer_committed || SymbLayer_get_vars_num(self->layer) == 0) return;
  const char *name = SymbLayer_get_name(self->layer);
  // The boolean encoding gets the layer before the BDD encoding, which is its client and builds on
  // the boolean variables.
  BaseEnc_commit_layer(BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self->enc))), name);
  BaseEnc_commit_layer(BASE_ENC(self->enc), name);
  self->layer_committed = true;
}

// Boolean state, input and frozen variables of a layer, in its order.
void layer_bool_vars(SymbLayer_ptr layer, std::vector<node_ptr> &out, std::unordered_set<node_ptr> &seen)
{
  SymbLayerIterator iter;
  SymbLayer_gen_iter(layer, &iter, STT_VAR);
  SymbLayer_iter_set_filter(layer, &iter, SymbLayer_iter_filter_bool_vars, nullptr);
  for (; !SymbLayer_iter_is_end(layer, &iter); SymbLayer_iter_next(layer, &iter)) {
    node_ptr v = SymbLayer_iter_get_symbol(layer, &iter);
    if (seen.insert(v).second) out.push_back(v);
  }
}

// Gathers the variables of the default layers and, if the class exists, of the artifact layers;
// the converter's own layer comes last. The order fixes the order of the latches, and seen keeps a
// variable that turns up twice from being listed twice.
std::vector<node_ptr> collect_bool_vars(Smv2Aig_ptr self)
{
  std::vector<node_ptr> out;
  std::unordered_set<node_ptr> seen;
  BoolEnc_ptr benc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self->enc));
  std::vector<const char *> classes{SymbTable_get_default_layers_class_name(self->st)};
  if (SymbTable_layer_class_exists(self->st, ARTIFACTS_LAYERS_CLASS)) classes.push_back(ARTIFACTS_LAYERS_CLASS);
  for (const char *cls : classes) {
    array_t *names = SymbTable_get_class_layer_names(self->st, cls);
    if (names == nullptr) continue;
    for (int i = 0; i < array_size(names); ++i) {
      const char *name = array_fetch(const char *, names, i);
      SymbLayer_ptr layer = SymbTable_get_layer(self->st, name);
      if (layer == nullptr || layer == self->layer) continue;
      layer_bool_vars(layer, out, seen);
      // The bits of a scalar variable live in a separate boolean layer. That layer is taken only
      // if the boolean encoding holds it.
      const char *bname = BoolEnc_scalar_layer_to_bool_layer(benc, name);
      SymbLayer_ptr bl = bname != nullptr ? SymbTable_get_layer(self->st, bname) : nullptr;
      if (bl != nullptr && BaseEnc_layer_occurs(BASE_ENC(benc), bname)) layer_bool_vars(bl, out, seen);
    }
  }
  layer_bool_vars(self->layer, out, seen);
  return out;
}

// Pushing a variable again replaces its next function but keeps its first place in the order.
void push_latch(Smv2Aig_ptr self, node_ptr v, node_ptr next)
{
  const bool had = self->next_fun.count(v) != 0;
  self->next_fun[v] = next;
  if (!had) self->latch_stack.push_back(v);
}

// Copies the record that was read, literal for literal, instead of rebuilding it from the machine.
// Resets, next literals and constraints keep their meaning, so no validity flag is needed here.
// Outputs are entered only in var2lit, so that a property can refer to them.
void convert_fast(Smv2Aig_ptr self)
{
  Aig2Smv_ptr a2s = static_cast<Aig2Smv_ptr>(TamrixEnv_get_value(self->env, AIG2SMV_ENV_KEY));
  aiger *in = Aig2Smv_get_aiger(a2s);
  if (opt_verbose_level_gt(opts_of(self->env), 0))
    Logger_log(LOGGER(TamrixEnv_get_value(self->env, ENV_LOGGER)),
               "smv2aig: using fast conversion from the input aiger\n");
  for (unsigned i = 0; i < in->num_inputs; ++i) {
    const unsigned l = in->inputs[i].literal;
    node_ptr v = Aig2Smv_get_symbol(a2s, l);
    aiger_add_input(self->aig, l, nullptr);
    self->inputs.insert(v);
    self->lit2var[l] = v;
    self->var2lit[v] = l;
  }
  for (unsigned i = 0; i < in->num_latches; ++i) {
    const aiger_symbol &s = in->latches[i];
    node_ptr v = Aig2Smv_get_symbol(a2s, s.literal);
    aiger_add_latch(self->aig, s.literal, s.next_state, nullptr);
    aiger_add_reset(self->aig, s.literal, s.reset_value);
    self->lit2var[s.literal] = v;
    self->var2lit[v] = s.literal;
  }
  for (unsigned i = 0; i < in->num_constraints; ++i) aiger_add_constraint(self->aig, in->constraints[i].literal, nullptr);
  for (unsigned i = 0; i < in->num_fairness; ++i) aiger_add_fairness(self->aig, in->fairness[i].literal, nullptr);
  for (unsigned i = 0; i < in->num_ands; ++i) {
    const aiger_and &g = in->ands[i];
    self->var2lit[Aig2Smv_get_symbol(a2s, g.lit)] = g.lit;
    aiger_add_and(self->aig, g.lit, g.in0, g.in1);
  }
  for (unsigned i = 0; i < in->num_outputs; ++i)
    self->var2lit[Aig2Smv_get_symbol(a2s, in->outputs[i].literal)] = in->outputs[i].literal;
  // The first even literal past those of the record, for gates the property adds: with max_var 5
  // it is 12.
  self->next_lit = 2 * in->max_var + 2;
}

// Encodes an arbitrary INIT and TRANS as latches. A state variable without an extracted function
// is a latch fed by a free input, and valid_flag records whether the inputs' choices obeyed the
// constraints. Step 0 of the circuit only picks the initial state, so model state k appears at
// circuit step k + 1.
void convert_normal(Smv2Aig_ptr self)
{
  TamrixEnv_ptr env = self->env;
  ExprMgr_ptr exprs = exprs_of(env);
  NodeMgr_ptr nodes = nodes_of(env);
  SexpFsm_ptr sexp = SEXP_FSM(self->fsm);
  node_ptr invar = and_nil(env, SexpFsm_get_invar(sexp), self->extra_invar);
  node_ptr init = and_nil(env, SexpFsm_get_init(sexp), self->extra_init);
  node_ptr trans = and_nil(env, SexpFsm_get_trans(sexp), self->extra_trans);
  // INVAR is folded into the initial condition and into both ends of each transition, which lets
  // valid_flag cover it without a separate constraint.
  node_ptr init1 = and_nil(env, invar, init);
  node_ptr trans1 = and_nil(env, invar, trans);
  if (invar != nullptr) trans1 = and_nil(env, NodeMgr_find_node(nodes, NEXT, invar, nullptr), trans1);

  // The flags are pushed first, so they get literals 2 and 4. The value given to valid_flag here
  // is a placeholder that is replaced below.
  push_latch(self, self->init_flag, ExprMgr_true(exprs));
  push_latch(self, self->valid_flag, ExprMgr_true(exprs));

  std::unordered_map<node_ptr, Smv2AigLatch> extracted;
  if (OptsHandler_get_bool_option_value(opts_of(env), AIG_NEW_ENCODING_OPTION)) {
    // Both constraints are passed by address, so this has to run before they are substituted and
    // built into valid_flag.
    for (const Smv2AigLatch &l : smv2aig_extract_latches(env, self->st, &init1, &trans1)) extracted[l.var] = l;
  }
  for (node_ptr v : collect_bool_vars(self)) {
    node_ptr w = scalar_of(v);
    auto ex = extracted.find(v);
    if (ex != extracted.end() && SymbTable_is_symbol_state_var(self->st, w)) {
      // While init_flag is still false the latch loads its initial value, afterwards its own
      // function; this matches the one-step shift of the other variables.
      push_latch(self, v,
                 NodeMgr_find_node(nodes, CASE,
                                   NodeMgr_find_node(nodes, COLON, ExprMgr_not(exprs, self->init_flag), ex->second.init),
                                   ex->second.value));
    }
    else if (SymbTable_is_symbol_frozen_var(self->st, w)) {
      self->frozen.insert(w);
      // Its own next function, so the value never changes after the free start set in expr_to_aig.
      push_latch(self, v, v);
    }
    else if (SymbTable_is_symbol_input_var(self->st, w)) {
      self->inputs.insert(v);
    }
    else {
      // A variable no constraint reads is still free: the properties and
      // fairness constraints may read it.
      std::string name = "__aig_next_" + print_node(env, v);
      node_ptr i = ident(env, name.c_str());
      // For a variable printed as x, the latch x takes the value of the input __aig_next_x one
      // step later.
      self->subst[v] = i;
      self->inputs.insert(i);
      push_latch(self, v, i);
    }
  }
  // At step 0 the inputs hold the values that become the initial state, so INIT is tested on them
  // rather than on the latches. With no constraint at all the test is simply true.
  node_ptr init2 = init1 != nullptr ? substitute(self, init1, false) : ExprMgr_true(exprs);
  node_ptr trans2 = trans1 != nullptr ? substitute(self, trans1, true) : ExprMgr_true(exprs);
  // Built directly: the flags are not declared, so no typed simplification.
  node_ptr valid_next = NodeMgr_find_node(
      nodes, CASE, NodeMgr_find_node(nodes, COLON, ExprMgr_not(exprs, self->init_flag), init2),
      NodeMgr_find_node(nodes, AND, self->valid_flag, trans2));
  // Take INIT x and TRANS next(x) <-> !x, with i as the input of x. At step 0 i = 1 passes INIT,
  // so step 1 has x = 1 and the flag true. There i = 0 satisfies i <-> !x and keeps the flag,
  // while i = 1 clears it for good.
  self->next_fun[self->valid_flag] = valid_next;
  // A latch reached earlier through another one's function is already in var2lit, so its turn here
  // costs one lookup.
  for (size_t i = 0; i < self->latch_stack.size(); ++i) expr_to_aig(self, self->latch_stack[i], false);
}

// Runs once; the property has to be set before, since its expressions and helper constraints are
// read here. The latches are converted first so that the property finds their literals.
void convert(Smv2Aig_ptr self)
{
  if (self->converted) return;
  if (self->from_aiger) convert_fast(self);
  else convert_normal(self);
  // An invariant gives exactly one entry. The LTL paths push at least two, a leading TRUE among
  // them, so they take the other branch.
  if (self->props.size() == 1) {
    aiger_add_bad(self->aig, expr_to_aig(self, self->props[0], false), nullptr);
  }
  else {
    std::vector<unsigned> lits;
    for (node_ptr p : self->props) lits.push_back(expr_to_aig(self, p, false));
    aiger_add_justice(self->aig, static_cast<unsigned>(lits.size()), lits.empty() ? nullptr : lits.data(), nullptr);
  }
  const char *problem = aiger_check(self->aig);
  if (problem != nullptr)
    ErrorMgr_internal_error(errors_of(self->env), "Aiger reported an error: '%s'\n", problem);
  // Compact indices: inputs 1..I then latches, in the order they were
  // added (the order a binary write keeps).
  self->index2var.clear();
  // With 2 inputs and 3 latches, the inputs get the indices 1 and 2 and the latches 3 to 5. Gates
  // get no entry, as no variable stands for them.
  for (unsigned i = 0; i < self->aig->num_inputs; ++i) {
    auto it = self->lit2var.find(self->aig->inputs[i].literal);
    if (it != self->lit2var.end()) self->index2var[i + 1] = it->second;
  }
  for (unsigned i = 0; i < self->aig->num_latches; ++i) {
    auto it = self->lit2var.find(self->aig->latches[i].literal);
    if (it != self->lit2var.end()) self->index2var[self->aig->num_inputs + i + 1] = it->second;
  }
  self->converted = true;
}

// Whether every leaf of the expression is a signal of the file read.
bool speaks_of_file(Aig2Smv_ptr a2s, const std::unordered_set<node_ptr> &accepted, node_ptr root)
{
  std::vector<node_ptr> stack{root};
  std::unordered_set<node_ptr> seen;
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == nullptr) return false;
    if (!seen.insert(n).second || accepted.count(n) != 0) continue;
    switch (node_get_type(n)) {
      case TRUE:
      case FALSE: break;
      case CASE:
      case IFTHENELSE:
        stack.push_back(car(car(n)));
        stack.push_back(cdr(car(n)));
        stack.push_back(cdr(n));
        break;
      case IMPLIES:
      case IFF:
      case OR:
      case XOR:
      case XNOR:
      case AND:
        stack.push_back(car(n));
        stack.push_back(cdr(n));
        break;
      case NOT: stack.push_back(car(n)); break;
      case DOT:
      case ATOM: {
        node_ptr e = Aig2Smv_expand_defines(a2s, n);
        if (e == n) return false;
        stack.push_back(e);
        break;
      }
      case FAILURE: return false;
      default: return false;
    }
  }
  return true;
}

// Recognises a property that can be stated over the record read by read_aiger_model. On success it
// fills props and sets from_aiger; on failure it leaves the converter untouched, so the caller can
// go on with the normal encoding.
bool try_fast_path(Smv2Aig_ptr self, node_ptr p, bool invariant)
{
  Aig2Smv_ptr a2s = static_cast<Aig2Smv_ptr>(TamrixEnv_get_value(self->env, AIG2SMV_ENV_KEY));
  if (a2s == nullptr || p == nullptr) return false;
  aiger *in = Aig2Smv_get_aiger(a2s);
  std::unordered_set<node_ptr> accepted;
  auto accept = [&](unsigned l) { accepted.insert(Aig2Smv_get_symbol(a2s, l)); };
  for (unsigned i = 0; i < in->num_inputs; ++i) accept(in->inputs[i].literal);
  for (unsigned i = 0; i < in->num_latches; ++i) accept(in->latches[i].literal);
  for (unsigned i = 0; i < in->num_ands; ++i) accept(in->ands[i].lit);
  for (unsigned i = 0; i < in->num_outputs; ++i) accept(in->outputs[i].literal);
  // The file's signals must still be the model's variables (the hierarchy
  // read from the file, not a later model).
  for (unsigned i = 0; i < in->num_latches; ++i)
    if (!SymbTable_is_symbol_var(self->st, Aig2Smv_get_symbol(a2s, in->latches[i].literal))) return false;
  ExprMgr_ptr exprs = exprs_of(self->env);
  std::vector<node_ptr> candidates;
  if (invariant) {
    candidates.push_back(p);
  }
  else {
    // Accepts the shape !(G F a & G F b & ...). A path violating it makes a, b and the rest true
    // infinitely often, which is what a justice set asks for.
    if (node_get_type(p) != NOT) return false;
    std::vector<node_ptr> stack{car(p)};
    std::vector<node_ptr> leaves;
    while (!stack.empty()) {
      node_ptr n = stack.back();
      stack.pop_back();
      if (n != nullptr && node_get_type(n) == AND) {
        // Right before left, so the conjuncts are collected from left to right.
        stack.push_back(cdr(n));
        stack.push_back(car(n));
      }
      else if (n != nullptr && node_get_type(n) == G && car(n) != nullptr &&
               node_get_type(car(n)) == F) {
        candidates.push_back(car(car(n)));
      }
      else {
        return false;
      }
    }
  }
  for (node_ptr c : candidates)
    if (!speaks_of_file(a2s, accepted, c)) return false;
  if (invariant) {
    self->props.push_back(ExprMgr_not(exprs, Aig2Smv_expand_defines(a2s, p)));
  }
  else {
    // The TRUE keeps the count above one even for a single G F, so convert emits a justice set and
    // not a bad state. For !(G F a & G F b) props is TRUE, a, b.
    self->props.push_back(ExprMgr_true(exprs));
    for (node_ptr c : candidates) self->props.push_back(Aig2Smv_expand_defines(a2s, c));
  }
  self->from_aiger = true;
  return true;
}

// The bad state is valid_flag & !s: a state counts as a violation only on a path that obeys the
// model.
void set_invariant(Smv2Aig_ptr self, Prop_ptr prop, node_ptr p)
{
  TamrixEnv_ptr env = self->env;
  ExprMgr_ptr exprs = exprs_of(env);
  NodeMgr_ptr nodes = nodes_of(env);
  node_ptr s;
  if (Prop_needs_rewriting(self->st, prop)) {
    // The property cannot be tested on a single state as it stands, so a monitor m starts true and
    // takes the value of p at each step. If p fails on the move from state k to k + 1, m is false
    // in state k + 1.
    node_ptr m = SymbTable_get_fresh_symbol_name(self->st, "aig_invar_monitor_var");
    SymbLayer_declare_state_var(self->layer, m, SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
    // Has to come before the boolean conversion below, which needs m in the encodings.
    commit_layer(self);
    self->extra_init = and_nil(env, self->extra_init, m);
    node_ptr eq = NodeMgr_find_node(nodes, IFF, NodeMgr_find_node(nodes, NEXT, m, nullptr), p);
    self->extra_trans = and_nil(env, self->extra_trans, Compile_expr2bexpr(self->enc, self->layer, eq));
    s = m;
  }
  else {
    s = Compile_expr2bexpr(self->enc, self->layer, p);
  }
  self->props.push_back(ExprMgr_not(exprs, ExprMgr_implies(exprs, self->valid_flag, s)));
}

// Builds the tableau of the negated property, so a fair path of model and tableau together is a
// counterexample. Its INIT, TRANS and INVAR go into the extra constraints and both machines'
// justice conditions into props.
void set_ltl(Smv2Aig_ptr self, node_ptr p)
{
  TamrixEnv_ptr env = self->env;
  ExprMgr_ptr exprs = exprs_of(env);
  FlatHierarchy_ptr h = FlatHierarchy_create(self->st);
  struct Guard {
    FlatHierarchy_ptr h;
    ~Guard() { FlatHierarchy_destroy(h); }
  } guard{h};
  Pair_ptr rw = Wff_Rewrite_rewrite_formula(env, WFF_REWRITE_METHOD_NEXT_STEP, WFF_REWRITE_KIND_INPUTS_AND_NEXT,
                                            self->layer, h, p, LTLSPEC);
  node_ptr f = static_cast<node_ptr>(Pair_get_first(rw));
  Pair_destroy(rw);
  node_ptr ctx = nullptr;
  // The rewritten formula may carry a context; the negation has to go inside it, so the two are
  // taken apart and the context is passed separately.
  if (f != nullptr && node_get_type(f) == CONTEXT) {
    ctx = car(f);
    f = cdr(f);
  }
  Ltl_spec_to_hierarchy(env, ExprMgr_not(exprs, f), ctx, ltl2smv, self->layer, h);
  if (FlatHierarchy_get_ltlspec(h) != nullptr || FlatHierarchy_get_spec(h) != nullptr)
    ErrorMgr_internal_error(errors_of(env), "Smv2Aig: the tableau left temporal specifications\n");
  // The tableau has just declared its variables in the layer; they need an encoding before the
  // boolean machine is built from them.
  commit_layer(self);
  SymbLayerIterator iter;
  SymbLayer_gen_iter(self->layer, &iter, STT_VAR);
  // The tableau's machine raises on a model whose property cannot be encoded
  // (an out-of-range shift): the set and the machine must go either way.
  struct Hold {
    Set_t vars;
    BoolSexpFsm_ptr tab = nullptr;
    ~Hold()
    {
      if (tab != nullptr) BoolSexpFsm_destroy(tab);
      Set_ReleaseSet(vars);
    }
  } hold{SymbLayer_iter_to_set(self->layer, iter)};
  hold.tab = BoolSexpFsm_create(h, hold.vars, self->enc, self->layer);
  SexpFsm_ptr ts = SEXP_FSM(hold.tab);
  self->extra_init = and_nil(env, SexpFsm_get_init(ts), self->extra_init);
  self->extra_trans = and_nil(env, SexpFsm_get_trans(ts), self->extra_trans);
  self->extra_invar = and_nil(env, SexpFsm_get_invar(ts), self->extra_invar);
  self->props.push_back(ExprMgr_true(exprs));
  // The flag cannot recover after step 1, so being true infinitely often means it holds from step
  // 1 on, and the whole path obeys the model.
  self->props.push_back(self->valid_flag);
  std::vector<node_ptr> model_j, tab_j;
  for (node_ptr l = SexpFsm_get_justice(SEXP_FSM(self->fsm)); l != nullptr; l = cdr(l)) model_j.push_back(car(l));
  for (node_ptr l = SexpFsm_get_justice(ts); l != nullptr; l = cdr(l)) tab_j.push_back(car(l));
  // The two justice lists are added in reverse list order, the model's conditions before the
  // tableau's.
  for (auto it = model_j.rbegin(); it != model_j.rend(); ++it)
    self->props.push_back(ExprMgr_and(exprs, *it, self->valid_flag));
  for (auto it = tab_j.rbegin(); it != tab_j.rend(); ++it) self->props.push_back(*it);
}

}  // namespace

// Conversion does not start here. The layer is created at once, so each converter has to be
// destroyed to take it out of the symbol table again.
Smv2Aig_ptr Smv2Aig_create(BddEnc_ptr enc, BoolSexpFsm_ptr fsm)
{
  Smv2Aig_ptr self = new Smv2Aig_TAG();
  SymbTable_ptr st = SexpFsm_get_symb_table(SEXP_FSM(fsm));
  self->env = SymbTable_get_environment(st);
  self->enc = enc;
  self->fsm = fsm;
  self->st = st;
  self->aig = aiger_init();
  self->init_flag = ident(self->env, "__aig_initialized__");
  self->valid_flag = ident(self->env, "__aig_model_valid__");
  self->layer = SymbTable_create_layer(st, nullptr, SYMB_LAYER_POS_DEFAULT);
  self->layer_committed = false;
  self->extra_init = self->extra_trans = self->extra_invar = nullptr;
  self->has_property = self->converted = self->from_aiger = false;
  // Literals 0 and 1 are the constants, so the first variable is 2.
  self->next_lit = 2;
  return self;
}

void Smv2Aig_destroy(Smv2Aig_ptr self)
{
  if (self == nullptr) return;
  aiger_reset(self->aig);
  const char *name = SymbLayer_get_name(self->layer);
  BaseEnc_ptr bdd = BASE_ENC(self->enc);
  BaseEnc_ptr boolean = BASE_ENC(BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self->enc)));
  // The layer leaves the encodings in the reverse of the order it was committed, and both before
  // the symbol table drops it. If it was never committed, both tests fail and only the table is
  // touched.
  if (BaseEnc_layer_occurs(bdd, name)) BaseEnc_remove_layer(bdd, name);
  if (BaseEnc_layer_occurs(boolean, name)) BaseEnc_remove_layer(boolean, name);
  SymbTable_remove_layer(self->st, self->layer);
  delete self;
}

// The first property wins: a second call, or one after the conversion, is ignored. A type other
// than invariant is handled as LTL.
void Smv2Aig_set_property(Smv2Aig_ptr self, Prop_ptr prop)
{
  if (self->has_property || self->converted) return;
  self->has_property = true;
  node_ptr p = Prop_get_flattened_expr(prop, self->st);
  // A context node is split into the context (car) and the expression (cdr), so that names are
  // resolved where the property was written.
  if (p != nullptr && node_get_type(p) == CONTEXT) p = Compile_FlattenSexp(self->st, cdr(p), car(p));
  else if (p != nullptr) p = Compile_FlattenSexp(self->st, p, nullptr);
  const bool invariant = Prop_get_type(prop) == Prop_Invar;
  if (try_fast_path(self, p, invariant)) return;
  if (invariant) set_invariant(self, prop, p);
  else set_ltl(self, p);
}

aiger *Smv2Aig_get_aiger_manager(Smv2Aig_ptr self)
{
  convert(self);
  return self->aig;
}

// Returns the library's result, which is nonzero on success. The file stays open and belongs to
// the caller.
int Smv2Aig_dump(Smv2Aig_ptr self, FILE *file, bool binary)
{
  convert(self);
  return aiger_write_to_file(self->aig, binary ? AIGER_MODE_BINARY : AIGER_MODE_ASCII, file);
}

// With an output name it writes self to that one file and ignores props. Otherwise each property
// gets a converter and a file of its own. The paths written are returned; failed is only ever set
// to true, so the caller has to clear it first.
std::vector<std::string> Smv2Aig_write_aig(TamrixEnv_ptr env, Smv2Aig_ptr self, bool binary, const char *output,
                                           const char *dir, const char *prefix, const std::vector<Prop_ptr> &props,
                                           bool *failed)
{
  std::vector<std::string> written;
  const char *ext = binary ? "aig" : "aag";
  const std::string d = dir != nullptr ? dir : ".";
  // An absolute name stays as it is; others are taken in the directory.
  auto in_dir = [&](const std::string &name) { return !name.empty() && name[0] == '/' ? name : d + "/" + name; };
  // A name made of the suffix alone does not count, since there would be nothing in front of it.
  auto has_suffix = [](const std::string &name, const char *suffix) {
    const size_t n = std::strlen(suffix);
    return name.size() > n && name.compare(name.size() - n, n, suffix) == 0;
  };
  ErrorMgr_ptr errors = errors_of(env);
  auto write_one = [&](Smv2Aig_ptr conv, const std::string &path) {
    FILE *f = std::fopen(path.c_str(), binary ? "wb" : "w");
    if (f == nullptr) {
      ErrorMgr_warning_msg(errors, "File %s cannot be opened for writing\n", path.c_str());
      *failed = true;
      return false;
    }
    const int ok = Smv2Aig_dump(conv, f, binary);
    // Buffered data may reach the disk only on closing, so a failure there counts as a failed
    // write.
    const bool closed = std::fclose(f) == 0;
    if (!ok || !closed) {
      ErrorMgr_warning_msg(errors, "File %s could not be written\n", path.c_str());
      *failed = true;
      // A partial file is removed, so the paths returned are the ones that were written
      // completely.
      std::remove(path.c_str());
      return false;
    }
    written.push_back(path);
    return true;
  };
  if (output != nullptr) {
    // A name that already ends with an AIGER extension keeps it.
    const std::string name = output;
    // The extension in the name does not change the format: "m.aig" without binary is still
    // written as ASCII.
    write_one(self, in_dir(has_suffix(name, ".aag") || has_suffix(name, ".aig") ? name : name + "." + ext));
    return written;
  }
  int n = 0;
  BddEnc_ptr enc = BDD_ENC(TamrixEnv_get_value(env, ENV_BDD_ENCODER));
  BoolSexpFsm_ptr fsm = BOOL_SEXP_FSM(TamrixEnv_get_value(env, ENV_BOOL_FSM));
  for (Prop_ptr p : props) {
    Smv2Aig_ptr conv = Smv2Aig_create(enc, fsm);
    struct Guard {
      Smv2Aig_ptr c;
      // Runs at the end of each round, so one property's helper layer is gone before the next
      // converter is created.
      ~Guard() { Smv2Aig_destroy(c); }
    } guard{conv};
    Smv2Aig_set_property(conv, p);
    // With the prefix "m", an invariant followed by an LTL property gives m_invar_0.aag and
    // m_ltl_1.aag.
    const std::string path = in_dir(std::string(prefix != nullptr ? prefix : "") + "_" +
                                    (Prop_get_type(p) == Prop_Invar ? "invar" : "ltl") + "_" + std::to_string(n) + "." +
                                    ext);
    // The number moves on only after a successful write, so a failed file's number is used again
    // by the next property.
    if (write_one(conv, path)) ++n;
  }
  return written;
}

// Unlike the reverse lookups this does not start the conversion, so before it the map is empty.
// The 0 for an unknown node is also the literal of false.
unsigned Smv2Aig_var_to_lit(Smv2Aig_ptr self, node_ptr var)
{
  auto it = self->var2lit.find(var);
  return it != self->var2lit.end() ? it->second : 0u;
}

node_ptr Smv2Aig_lit_to_var_internal(Smv2Aig_ptr self, unsigned lit, bool by_index)
{
  convert(self);
  if (by_index) {
    // Halving drops the sign bit: 6 and 7 both ask for index 3.
    auto it = self->index2var.find(lit / 2);
    return it != self->index2var.end() ? it->second : nullptr;
  }
  // Clears the sign bit, so a literal and its negation give the same variable. A gate's literal
  // gives null.
  auto it = self->lit2var.find(lit & ~1u);
  return it != self->lit2var.end() ? it->second : nullptr;
}

node_ptr Smv2Aig_lit_to_var(Smv2Aig_ptr self, unsigned lit, bool by_index)
{
  node_ptr v = Smv2Aig_lit_to_var_internal(self, lit, by_index);
  // On the error stream with a line end, so it cannot glue into a trace.
  if (v == nullptr) StreamMgr_print_error(streams_of(self->env), "Error: %u (%d)\n", lit, by_index ? 1 : 0);
  return v;
}

// Settled when the property is set, so it can be asked before the conversion.
bool Smv2Aig_is_from_aiger(Smv2Aig_ptr self) { return self->from_aiger; }

// Tells the monitor and tableau variables from those of the model, for instance when a trace is
// shown. The variables of other layers give false.
bool Smv2Aig_is_variable_aux(Smv2Aig_ptr self, node_ptr var)
{
  return var != nullptr && SymbLayer_is_variable_in_layer(self->layer, var);
}

bool Smv2Aig_is_symbol_aux(Smv2Aig_ptr self, node_ptr sym)
{
  return sym != nullptr && SymbLayer_is_symbol_in_layer(self->layer, sym);
}
