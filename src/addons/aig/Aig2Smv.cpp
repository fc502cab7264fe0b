// The AIGER-to-model converter. Names come from the user's file and are
// built without a length limit; gate chains are as deep as the file, so
// define expansion and the recognition's rewrite walk with explicit stacks
// and memoise by node.
#include "addons/aig/Aig2Smv.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/fsm/compileBuild.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/node/node.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/TamrixEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprMgr_simplify.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/parser/keywords.h"

#define MODEL_LAYERS_CLASS "Model Class"

// Variable -> identifier. The header's M is only a claim: a table indexed
// by variable serves records dense enough for it, a hash map the others,
// so memory follows the variables the file defines.
class Aig2SmvSymbols {
 public:
  // Must run before set() and get(), since it fixes the storage for the object's lifetime.
  void init(const aiger *a)
  {
    // Widened to 64 bits before adding, because three unsigned counts can wrap in 32 bits.
    const uint64_t items = uint64_t(a->num_inputs) + a->num_latches + a->num_ands;
    // With 10 items the limit is 4 * 10 + 1024 = 1064, so a max_var of 1064 gets a table of 1065
    // slots and 1065 gets the map. The constant keeps small files on the table however sparse they
    // are.
    dense_ = uint64_t(a->max_var) <= 4 * items + 1024;
    if (dense_) table_.assign(static_cast<size_t>(a->max_var) + 1, nullptr);
    else map_.reserve(static_cast<size_t>(items));
  }
  void set(unsigned var, node_ptr id)
  {
    // The table is not grown here, so var must not exceed the header's max_var.
    if (dense_) table_[var] = id;
    else map_[var] = id;
  }
  // Null means that no item defined the variable. Both storages give the same answer, also for a
  // var beyond the table.
  node_ptr get(unsigned var) const
  {
    if (dense_) return var < table_.size() ? table_[var] : nullptr;
    auto it = map_.find(var);
    return it == map_.end() ? nullptr : it->second;
  }

 private:
  bool dense_ = true;
  std::vector<node_ptr> table_;
  std::unordered_map<unsigned, node_ptr> map_;
};

// State of one conversion. The two representation flags are set first, process() then fills the
// rest once, and the getters and the hierarchy builder read it.
struct Aig2Smv_TAG {
  TamrixEnv_ptr env;
  // Owned: Aig2Smv_destroy releases it through aiger_reset.
  aiger *aig;
  Aig2SmvSymbols symbols;
  // Keys of defs in the order they were defined. The hash map has no stable order, and the defines
  // are declared in this one.
  std::vector<node_ptr> def_order;
  std::unordered_map<node_ptr, node_ptr> defs;
  // Memo of Aig2Smv_expand_defines, kept between calls. Its entries hold only as long as defs does
  // not change.
  std::unordered_map<node_ptr, node_ptr> expansion;
  SymbTable_ptr st;
  SymbLayer_ptr layer;
  node_ptr init;
  node_ptr trans;
  // Null while the file has given no constraint, so the hierarchy then gets no INVAR at all.
  node_ptr invar;
  // Left side is SMALLINIT(latch) or NEXT(latch), right side its value. Filled only in the
  // functional representation.
  std::vector<std::pair<node_ptr, node_ptr>> assigns;  // file order
  std::vector<node_ptr> outputs;                       // file order
  bool outputs_as_justice;
  std::vector<node_ptr> bad;
  std::vector<std::vector<node_ptr>> justice;
  std::vector<node_ptr> fairness;
  bool sequential;
  bool processed;
  // Set when the recognition has rewritten init and trans. They then describe the model even if
  // functional is set, and assigns is ignored.
  bool recognised;
  bool functional;
  bool recognise;
};

namespace {

NodeMgr_ptr nodes_of(TamrixEnv_ptr env) { return static_cast<NodeMgr_ptr>(TamrixEnv_get_value(env, ENV_NODE_MGR)); }
ExprMgr_ptr exprs_of(TamrixEnv_ptr env) { return EXPR_MGR(TamrixEnv_get_value(env, ENV_EXPR_MANAGER)); }
StreamMgr_ptr streams_of(TamrixEnv_ptr env) { return STREAM_MGR(TamrixEnv_get_value(env, ENV_STREAM_MANAGER)); }

// Equal names must yield the same node pointer, because the taken set, the defines and the
// substitutions all compare nodes by address.
node_ptr ident(Aig2Smv_ptr self, const std::string &name)
{
  return NodeMgr_find_node(nodes_of(self->env), DOT, nullptr, sym_intern(self->env, name.c_str()));
}

// One name per item of the record. A file's name is kept when it reads
// back as an identifier of the model language and no earlier item holds
// it; otherwise the item takes its generated name, and while that is held
// too, the generated name with the first free suffix "_1", "_2", ... Items
// claim in a fixed order (inputs, latches, gates, fairness, justice, bad,
// outputs), so the outcome depends on the file alone. Each replaced name
// is said on the error stream, the first few of each kind one by one.
class Namer {
 public:
  explicit Namer(Aig2Smv_ptr self) : d_self(self) {}
  // Runs when process() returns, by either exit. With 25 clashes, 20 were printed one by one and
  // this line reports 5 more.
  ~Namer()
  {
    StreamMgr_ptr streams = streams_of(d_self->env);
    for (int k = 0; k < 2; ++k)
      if (d_count[k] > kShown)
        StreamMgr_print_error(streams, "read_aiger_model: %u more names replaced (%s)\n", d_count[k] - kShown,
                              k == 0 ? "already used" : "no identifiers");
  }
  Namer(const Namer &) = delete;
  Namer &operator=(const Namer &) = delete;

  // `what` and `index` say which item it is in the messages.
  node_ptr claim(const char *name, const std::string &generated, const char *what, unsigned index)
  {
    // Stays true for an item without a name, so a generated name that needs a suffix is counted as
    // a clash. Only a given name that does not read as an identifier clears it.
    bool clash = true;
    if (name != nullptr) {
      if (Parser_is_identifier_text(name)) {
        node_ptr id = ident(d_self, name);
        if (is_free(id)) return take(id);
      }
      else {
        clash = false;
      }
    }
    std::string chosen = generated;
    node_ptr id = ident(d_self, chosen);
    // If "_aiger_i0__" is held, the next tries are "_aiger_i0___1" and "_aiger_i0___2". A nameless
    // item that gets its plain generated name causes no message and no count.
    for (unsigned k = 1; !is_free(id); ++k) {
      chosen = generated + "_" + std::to_string(k);
      id = ident(d_self, chosen);
    }
    // Clashes and names that are no identifiers are counted apart: a file
    // full of the second kind still shows its clashes.
    if ((name != nullptr || chosen != generated) && ++d_count[clash ? 0 : 1] <= kShown)
      StreamMgr_print_error(streams_of(d_self->env),
                            "read_aiger_model: the name \"%s\" of %s %u %s; %s %u is named \"%s\"\n",
                            name != nullptr ? name : generated.c_str(), what, index,
                            clash ? "is already used" : "is no identifier of the model language", what, index,
                            chosen.c_str());
    return take(id);
  }

 private:
  static constexpr unsigned kShown = 20;
  // Both tests are needed: names are claimed well before they are declared, so the symbol table
  // does not know the earlier claims, while d_taken does not know symbols declared elsewhere.
  bool is_free(node_ptr id) const { return d_taken.count(id) == 0 && !SymbTable_is_symbol_declared(d_self->st, id); }
  node_ptr take(node_ptr id)
  {
    d_taken.insert(id);
    return id;
  }
  Aig2Smv_ptr d_self;
  std::unordered_set<node_ptr> d_taken;
  // Index 0 counts clashes, index 1 names that are no identifiers.
  unsigned d_count[2] = {0, 0};
};

SymbType_ptr bool_type(Aig2Smv_ptr self) { return SymbType_create(self->env, SYMB_TYPE_BOOLEAN, nullptr); }

// Rewrites with definitions unfolded and variables substituted, rebuilt
// with the simplifying constructors; memoised for one call.
node_ptr sub_and_simp(Aig2Smv_ptr self, node_ptr root, const std::unordered_map<node_ptr, node_ptr> &subst)
{
  ExprMgr_ptr exprs = exprs_of(self->env);
  std::unordered_map<node_ptr, node_ptr> memo;
  // A node is visited twice: first to push its operands, then, with expanded set, to combine their
  // results from the top of res.
  struct Frame {
    node_ptr n;
    bool expanded;
  };
  std::vector<Frame> stack{{root, false}};
  std::vector<node_ptr> res;
  while (!stack.empty()) {
    // The reference dies as soon as stack grows. That is why expanded is set before the push, the
    // loop restarts right after it, and n is a copy.
    Frame &f = stack.back();
    node_ptr n = f.n;
    // A gate shared by several parents may be pending on the stack more than once; the later
    // visits end here, so the work grows with the nodes and not with the paths. The definitions
    // must be acyclic, as a define reaching itself would be pushed again without end.
    auto hit = memo.find(n);
    if (hit != memo.end()) {
      res.push_back(hit->second);
      stack.pop_back();
      continue;
    }
    const int t = node_get_type(n);
    node_ptr out = nullptr;
    if (t == DOT || t == TRUE || t == FALSE || t == ATOM) {
      // A define is looked up before the substitution, so an entry of subst for a defined name has
      // no effect.
      auto d = self->defs.find(n);
      if (d != self->defs.end()) {
        if (!f.expanded) {
          f.expanded = true;
          stack.push_back({d->second, false});
          continue;
        }
        out = res.back();
        res.pop_back();
      }
      else {
        // The replacement is taken as it stands and not walked again. An input mapped to
        // NEXT(latch) therefore keeps that latch even if subst has an entry for it.
        auto s = subst.find(n);
        out = s != subst.end() ? s->second : n;
      }
    }
    else if (t == NOT || t == NEXT) {
      if (!f.expanded) {
        f.expanded = true;
        stack.push_back({car(n), false});
        continue;
      }
      node_ptr a = res.back();
      res.pop_back();
      out = t == NOT ? ExprMgr_not(exprs, a) : ExprMgr_next(exprs, a, self->st);
    }
    else if (t == AND || t == IFF || t == EQUAL) {
      if (!f.expanded) {
        f.expanded = true;
        // The right operand goes in first so that the left one is on top and finishes first. For
        // AND(x, y), res then ends in x', y', and the pops below yield b = y' before a = x'.
        // Swapping either pair alone would exchange the operands.
        stack.push_back({cdr(n), false});
        stack.push_back({car(n), false});
        continue;
      }
      node_ptr b = res.back();
      res.pop_back();
      node_ptr a = res.back();
      res.pop_back();
      out = t == AND ? ExprMgr_and(exprs, a, b) : t == IFF ? ExprMgr_iff(exprs, a, b) : ExprMgr_equal(exprs, a, b, self->st);
    }
    else {
      // The formulas built in this file from literals use only the kinds handled above; a new
      // connective needs a branch here and in Aig2Smv_expand_defines.
      error_unreachable_code();
    }
    memo[n] = out;
    res.push_back(out);
    stack.pop_back();
  }
  return res.back();
}

// True only for a plain input: a negated literal is a NOT node and fails the layer test. It is
// also false for all inputs of a file with constraints, where they are declared as state
// variables.
bool is_input(Aig2Smv_ptr self, node_ptr n) { return n != nullptr && SymbLayer_is_variable_in_layer(self->layer, n) && SymbTable_is_symbol_input_var(self->st, n); }

// Sorts the latches of the file by pattern; classify() fills it and apply_recognition() decides
// whether the mix fits.
struct Recognition {
  std::unordered_map<node_ptr, node_ptr> nondet;  // input -> latch
  std::vector<node_ptr> nondet_order;
  std::vector<node_ptr> init_candidates;
  std::vector<std::pair<node_ptr, node_ptr>> unrecognised;  // latch -> next (or null)
};

MasterPrinter_ptr wff_of(TamrixEnv_ptr env) { return MASTER_PRINTER(TamrixEnv_get_value(env, ENV_WFF_PRINTER)); }

// Puts one latch into one of three groups. A latch that starts at 0 and copies an input merely
// stores that input's value. One that starts at 0 and is then constantly 1 tells the first step
// from the later ones. Anything else is unrecognised and may turn out to be the latch that tracks
// whether the run is valid.
void classify(Aig2Smv_ptr self, Recognition &rec, node_ptr cur, node_ptr next, node_ptr reset)
{
  StreamMgr_ptr streams = streams_of(self->env);
  MasterPrinter_ptr wff = wff_of(self->env);
  const bool reset_false = node_get_type(reset) == FALSE;
  // An input can stand for one latch only, as the substitution maps it to a single node. A second
  // latch fed by the same input falls through to the unrecognised group.
  if (reset_false && is_input(self, next) && rec.nondet.count(next) == 0) {
    StreamMgr_nprint_output(streams, wff, "[MVR] \"next(%N) := %N\" -> Non determinism pattern recognized\n", cur, next);
    rec.nondet[next] = cur;
    rec.nondet_order.push_back(next);
  }
  else if (reset_false && node_get_type(next) == TRUE) {
    StreamMgr_nprint_output(streams, wff, "[MVR] \"next(%N) := TRUE\" -> Aiger initialized pattern recognized\n", cur);
    rec.init_candidates.push_back(cur);
  }
  else {
    StreamMgr_nprint_output(streams, wff, "[MVR] Pattern not recognized for variable '%N'\n", cur);
    StreamMgr_nprint_output(streams, wff, "-- Next value is '%N'\n", next);
    // Null records that the reset is not FALSE, which makes apply_recognition() refuse.
    rec.unrecognised.emplace_back(cur, reset_false ? next : nullptr);
  }
}

bool apply_recognition(Aig2Smv_ptr self, Recognition &rec)
{
  StreamMgr_ptr streams = streams_of(self->env);
  MasterPrinter_ptr wff = wff_of(self->env);
  ExprMgr_ptr exprs = exprs_of(self->env);
  NodeMgr_ptr nodes = nodes_of(self->env);
  const aiger *a = self->aig;
  // Only the outputs are rewritten below: bad, justice and fairness
  // entries would be left naming defines that are never declared.
  bool others = a->num_bad + a->num_fairness != 0;
  for (unsigned j = 0; j < a->num_justice; ++j) others = others || a->justice[j].num_lits != 0;
  if (others || a->num_constraints != 0 || rec.init_candidates.size() != 1 || rec.unrecognised.size() != 1 ||
      rec.unrecognised[0].second == nullptr) {
    StreamMgr_print_output(streams, "[MVR] Cannot apply Monitor Variables Recognition\n");
    return false;
  }
  node_ptr I = rec.init_candidates[0];
  node_ptr V = rec.unrecognised[0].first;
  node_ptr vnext = rec.unrecognised[0].second;
  StreamMgr_nprint_output(streams, wff, "[MVR] Using \"%N\" as initialization variable\n", I);
  StreamMgr_nprint_output(streams, wff, "[MVR] Using \"%N\" as model valid variable\n", V);
  StreamMgr_print_output(streams, "[MVR] Init Substitution\n");
  std::unordered_map<node_ptr, node_ptr> s;
  // In the first step the inputs carry the values the latches are about to load, so each input is
  // read as its latch to obtain a condition on initial states.
  for (auto &p : rec.nondet) s[p.first] = p.second;
  s[I] = ExprMgr_false(exprs);
  self->init = sub_and_simp(self, vnext, s);
  StreamMgr_print_output(streams, "[MVR] Trans Substitution\n");
  s.clear();
  s[I] = ExprMgr_true(exprs);
  s[V] = ExprMgr_true(exprs);
  // After the first step the latch holds the current value and the input the one to come, so the
  // input now stands for the latch's next value.
  for (auto &p : rec.nondet) s[p.first] = NodeMgr_find_node(nodes, NEXT, p.second, nullptr);
  self->trans = sub_and_simp(self, vnext, s);
  StreamMgr_print_output(streams, "[MVR] Outputs Substitution\n");
  s.clear();
  s[I] = ExprMgr_true(exprs);
  s[V] = ExprMgr_true(exprs);
  std::vector<node_ptr> outs;
  // The outputs stop being define names and become unfolded formulas, which is needed because no
  // defines are declared after a recognition. Walking from the back also reverses the list: o0, o1
  // becomes o1', o0'.
  for (auto it = self->outputs.rbegin(); it != self->outputs.rend(); ++it) outs.push_back(sub_and_simp(self, *it, s));
  self->outputs.assign(outs.begin(), outs.end());
  StreamMgr_print_output(streams, "[MVR] Cleanup: Removing monitor variables\n");
  // Must follow the three substitutions, and it keeps the monitor latches out of the variables
  // that the hierarchy builder later collects from the layer.
  SymbLayer_remove_var(self->layer, I);
  SymbLayer_remove_var(self->layer, V);
  StreamMgr_print_output(streams, "[MVR] Cleanup: Removing unused input variables\n");
  // Only inputs paired with a latch go away; an input outside the pattern stays declared.
  for (node_ptr i : rec.nondet_order) SymbLayer_remove_var(self->layer, i);
  return true;
}

// Does the whole translation once: names, variables, defines, properties, then latches and
// constraints. Every getter that depends on the result calls it first, so the representation flags
// must be set before any of them.
void process(Aig2Smv_ptr self)
{
  if (self->processed) return;
  aiger *a = self->aig;
  ExprMgr_ptr exprs = exprs_of(self->env);
  NodeMgr_ptr nodes = nodes_of(self->env);
  StreamMgr_ptr streams = streams_of(self->env);
  Namer names(self);
  // Inputs, latches and gates all get their nodes before any literal is resolved, because a gate
  // or a next state may refer to any of them. Dividing a literal by 2 drops the sign bit: literal
  // 6 is variable 3.
  for (unsigned i = 0; i < a->num_inputs; ++i)
    self->symbols.set(a->inputs[i].literal / 2,
                      names.claim(a->inputs[i].name, "_aiger_i" + std::to_string(i) + "__", "input", i));
  for (unsigned i = 0; i < a->num_latches; ++i)
    self->symbols.set(a->latches[i].literal / 2,
                      names.claim(a->latches[i].name, "_aiger_l" + std::to_string(i) + "__", "latch", i));
  for (unsigned i = 0; i < a->num_ands; ++i)
    self->symbols.set(a->ands[i].lit / 2, names.claim(nullptr, "___aiger_a" + std::to_string(i) + "__", "gate", i));
  // A trace of a file with invariant constraints holds them at every step
  // up to and including the bad one, each step read with its own inputs.
  // An input of the model labels the transition out of a state, so a bad
  // signal or constraint over inputs would be seen only where that
  // transition exists, and a next state breaking a constraint hides the
  // last step. There the file's inputs are state variables left free in
  // every step: constraints and bad signals are then over states alone,
  // and the constraints as INVAR still hold forever on infinite paths.
  const bool inputs_as_states = a->num_constraints != 0;
  for (unsigned i = 0; i < a->num_inputs; ++i) {
    node_ptr in = self->symbols.get(a->inputs[i].literal / 2);
    if (inputs_as_states) SymbLayer_declare_state_var(self->layer, in, bool_type(self));
    else SymbLayer_declare_input_var(self->layer, in, bool_type(self));
  }
  self->sequential = a->num_latches > 0;
  // The first body given for a name wins, and the name enters def_order only then, so no define is
  // declared twice.
  auto define = [&](node_ptr id, node_ptr body) {
    if (self->defs.emplace(id, body).second) self->def_order.push_back(id);
  };
  for (unsigned i = 0; i < a->num_ands; ++i)
    define(self->symbols.get(a->ands[i].lit / 2),
           ExprMgr_and(exprs, Aig2Smv_get_symbol(self, a->ands[i].in0), Aig2Smv_get_symbol(self, a->ands[i].in1)));
  // These get a define of their own even when the literal is a constant or a negation, so the
  // property lists can refer to them by name.
  for (unsigned i = 0; i < a->num_fairness; ++i) {
    node_ptr id = names.claim(a->fairness[i].name, "_aiger_f" + std::to_string(i) + "__", "fairness constraint", i);
    define(id, Aig2Smv_get_symbol(self, a->fairness[i].literal));
    self->fairness.push_back(id);
  }
  for (unsigned i = 0; i < a->num_justice; ++i) {
    std::vector<node_ptr> lits;
    for (unsigned j = 0; j < a->justice[i].num_lits; ++j) {
      const std::string generated = "_aiger_j_" + std::to_string(i) + "_" + std::to_string(j) + "__";
      // The file names the property and not its literals, so a property "p" with two literals
      // claims "p_0" and "p_1".
      const std::string given = a->justice[i].name != nullptr ? std::string(a->justice[i].name) + "_" + std::to_string(j) : "";
      node_ptr id = names.claim(a->justice[i].name != nullptr ? given.c_str() : nullptr, generated, "justice property", i);
      define(id, Aig2Smv_get_symbol(self, a->justice[i].lits[j]));
      lits.push_back(id);
    }
    self->justice.push_back(lits);
  }
  for (unsigned i = 0; i < a->num_bad; ++i) {
    node_ptr id = names.claim(a->bad[i].name, "_aiger_o" + std::to_string(i) + "__", "bad state property", i);
    define(id, Aig2Smv_get_symbol(self, a->bad[i].literal));
    self->bad.push_back(id);
  }
  // Outputs count as properties only in a file without bad, justice and fairness entries.
  // Otherwise self->outputs stays empty, and the output getters report none.
  const unsigned others = a->num_bad + a->num_justice + a->num_fairness;
  if (others != 0 && a->num_outputs != 0) {
    StreamMgr_print_output(streams,
                           "AIG input file cotains %u bads %u justice constraints, %u fairness constraints, and %u "
                           "outputs.\n",
                           a->num_bad, a->num_justice, a->num_fairness, a->num_outputs);
    StreamMgr_print_output(streams, "We ignore the outputs as properties, and we consider only bds, justice, and "
                                    "fairness as properties\n");
  }
  else if (a->num_outputs != 0) {
    if (a->num_outputs == 1) {
      StreamMgr_print_output(streams, "AIG input file cotains %u output\n", a->num_outputs);
      StreamMgr_print_output(streams, "We consider it as a bad property.\n");
      self->outputs_as_justice = false;
    }
    else {
      StreamMgr_print_output(streams, "AIG input file cotains %u outputs\n", a->num_outputs);
      StreamMgr_print_output(streams, "We consider them as justice properties.\n");
      self->outputs_as_justice = true;
    }
    for (unsigned i = 0; i < a->num_outputs; ++i) {
      // Shares the generated prefix "_aiger_o" with the bad state properties, which cannot collide
      // because this branch runs only when there are none.
      node_ptr id = names.claim(a->outputs[i].name, "_aiger_o" + std::to_string(i) + "__", "output", i);
      define(id, Aig2Smv_get_symbol(self, a->outputs[i].literal));
      self->outputs.push_back(id);
    }
  }
  Recognition rec;
  for (unsigned i = 0; i < a->num_latches; ++i) {
    const aiger_symbol &l = a->latches[i];
    node_ptr cur = self->symbols.get(l.literal / 2);
    node_ptr next = Aig2Smv_get_symbol(self, l.next_state);
    node_ptr reset = Aig2Smv_get_symbol(self, l.reset_value);
    SymbLayer_declare_state_var(self->layer, cur, bool_type(self));
    if (self->recognise) classify(self, rec, cur, next, reset);
    if (self->functional) {
      // AIGER marks an uninitialised latch by a reset equal to its own literal. Both then resolve
      // to the same node, no init assignment is made, and the latch may start with either value.
      if (reset != cur) self->assigns.emplace_back(NodeMgr_find_node(nodes, SMALLINIT, cur, nullptr), reset);
      self->assigns.emplace_back(NodeMgr_find_node(nodes, NEXT, cur, nullptr), next);
    }
    else {
      // The relational form needs no such test: for an uninitialised latch the equation compares
      // the latch with itself and excludes nothing.
      self->init = ExprMgr_and(exprs, ExprMgr_equal(exprs, cur, reset, self->st), self->init);
      self->trans = ExprMgr_and(
          exprs, ExprMgr_equal(exprs, NodeMgr_find_node(nodes, NEXT, cur, nullptr), next, self->st), self->trans);
    }
  }
  // Constraints claim no names. Their gates are still referred to by define, which works because a
  // file with constraints is refused by the recognition and so reaches the declarations below.
  for (unsigned i = 0; i < a->num_constraints; ++i) {
    node_ptr c = Aig2Smv_get_symbol(self, a->constraints[i].literal);
    self->invar = self->invar == nullptr ? c : ExprMgr_and(exprs, self->invar, c);
  }
  // Success skips the declaration of defines, since the rewritten formulas have them unfolded.
  // After a refusal the model is built as if recognition had not been asked for.
  if (self->recognise && apply_recognition(self, rec)) {
    self->recognised = true;
    self->processed = true;
    return;
  }
  for (node_ptr id : self->def_order) SymbLayer_declare_define(self->layer, id, nullptr, self->defs[id]);
  self->processed = true;
}

// Built from the back so that the list keeps the order of items. An empty vector gives null.
node_ptr cons_list(NodeMgr_ptr nodes, const std::vector<node_ptr> &items)
{
  node_ptr l = nullptr;
  for (auto it = items.rbegin(); it != items.rend(); ++it) l = NodeMgr_cons(nodes, *it, l);
  return l;
}

node_ptr spec(Aig2Smv_ptr self, int kind, node_ptr formula, const std::string &name)
{
  NodeMgr_ptr nodes = nodes_of(self->env);
  return NodeMgr_find_node(nodes, kind, NodeMgr_find_node(nodes, CONTEXT, nullptr, formula),
                           sym_intern(self->env, name.c_str()));
}

}  // namespace

// Takes over the record, to be released by Aig2Smv_destroy. The model layer is created at once but
// stays without symbols until process() runs. The default is the functional representation without
// recognition.
Aig2Smv_ptr Aig2Smv_create(SymbTable_ptr st, aiger *record)
{
  Aig2Smv_ptr self = new Aig2Smv_TAG();
  self->env = SymbTable_get_environment(st);
  self->aig = record;
  self->symbols.init(record);
  self->st = st;
  self->layer = SymbTable_create_layer(st, MODEL_LAYER_NAME, SYMB_LAYER_POS_BOTTOM);
  // The class may exist already from earlier use of the same table, so it is created only when
  // absent.
  if (!SymbTable_layer_class_exists(st, MODEL_LAYERS_CLASS)) SymbTable_create_layer_class(st, MODEL_LAYERS_CLASS);
  SymbTable_layer_add_to_class(st, MODEL_LAYER_NAME, MODEL_LAYERS_CLASS);
  SymbTable_set_default_layers_class_name(st, MODEL_LAYERS_CLASS);
  ExprMgr_ptr exprs = exprs_of(self->env);
  self->init = ExprMgr_true(exprs);
  self->trans = ExprMgr_true(exprs);
  self->invar = nullptr;
  self->outputs_as_justice = false;
  self->sequential = self->processed = self->recognised = false;
  self->functional = true;
  self->recognise = false;
  return self;
}

// Accepts null. The record goes with the converter, so a pointer from Aig2Smv_get_aiger must not
// be used afterwards; the layer and its symbols stay in the symbol table.
void Aig2Smv_destroy(Aig2Smv_ptr self)
{
  if (self == nullptr) return;
  aiger_reset(self->aig);
  delete self;
}

// Read while process() runs, so a later call changes nothing.
void Aig2Smv_use_monitor_vars_recognition(Aig2Smv_ptr self, bool enable) { self->recognise = enable; }
// Must be called before process() has run: it selects whether assigns or init and trans get
// filled, and the hierarchy builder reads the flag again to pick the same ones.
void Aig2Smv_use_relational_representation(Aig2Smv_ptr self, bool enable) { self->functional = !enable; }
aiger *Aig2Smv_get_aiger(Aig2Smv_ptr self) { return self->aig; }

// The lowest bit is the sign and the rest the variable: 6 gives variable 3, 7 its negation, while
// 0 and 1 are the constants. Variables resolve only once process() has given them names.
node_ptr Aig2Smv_get_symbol(Aig2Smv_ptr self, unsigned lit)
{
  ExprMgr_ptr exprs = exprs_of(self->env);
  if (lit == 0) return ExprMgr_false(exprs);
  if (lit == 1) return ExprMgr_true(exprs);
  node_ptr v = self->symbols.get(lit / 2);
  return (lit & 1u) ? ExprMgr_not(exprs, v) : v;
}

// Same two-visit walk as sub_and_simp, but without a substitution and with a memo that outlives
// the call, so expanding many roots over shared gates does each gate once. It does not run
// process() itself, and until that has run no name has a body to unfold.
node_ptr Aig2Smv_expand_defines(Aig2Smv_ptr self, node_ptr root)
{
  ExprMgr_ptr exprs = exprs_of(self->env);
  struct Frame {
    node_ptr n;
    bool expanded;
  };
  std::vector<Frame> stack{{root, false}};
  std::vector<node_ptr> res;
  while (!stack.empty()) {
    // Invalid after any push, so expanded is written first and the loop restarts.
    Frame &f = stack.back();
    node_ptr n = f.n;
    auto hit = self->expansion.find(n);
    if (hit != self->expansion.end()) {
      res.push_back(hit->second);
      stack.pop_back();
      continue;
    }
    const int t = node_get_type(n);
    node_ptr out = n;
    if (t == DOT || t == ATOM) {
      // A name without a define is a variable and stands for itself.
      auto d = self->defs.find(n);
      if (d != self->defs.end()) {
        if (!f.expanded) {
          f.expanded = true;
          stack.push_back({d->second, false});
          continue;
        }
        out = res.back();
        res.pop_back();
      }
    }
    else if (t == TRUE || t == FALSE) {
      out = n;
    }
    else if (t == NOT || t == NEXT) {
      if (!f.expanded) {
        f.expanded = true;
        stack.push_back({car(n), false});
        continue;
      }
      node_ptr a = res.back();
      res.pop_back();
      out = t == NOT ? ExprMgr_not(exprs, a) : ExprMgr_next(exprs, a, nullptr);
    }
    else if (t == AND || t == EQUAL) {
      if (!f.expanded) {
        f.expanded = true;
        stack.push_back({cdr(n), false});
        stack.push_back({car(n), false});
        continue;
      }
      node_ptr b = res.back();
      res.pop_back();
      node_ptr a = res.back();
      res.pop_back();
      out = t == AND ? ExprMgr_and(exprs, a, b) : ExprMgr_equal(exprs, a, b, nullptr);
    }
    else {
      error_unreachable_code();
    }
    self->expansion[n] = out;
    res.push_back(out);
    stack.pop_back();
  }
  return res.back();
}

// Runs the translation if needed, then turns the properties into specifications and the latches
// into either assignments or init and trans.
FlatHierarchy_ptr Aig2Smv_build_flat_hierarchy(Aig2Smv_ptr self)
{
  process(self);
  TamrixEnv_ptr env = self->env;
  ExprMgr_ptr exprs = exprs_of(env);
  NodeMgr_ptr nodes = nodes_of(env);
  std::vector<node_ptr> justice_c, ltl, invs;
  if (!self->outputs.empty() && self->outputs_as_justice) {
    // The outputs also become justice constraints of the model, besides the LTL specification
    // built from them.
    justice_c = self->outputs;
    // Violated exactly by a path on which every output holds infinitely
    // often, the form of a justice property over the outputs.
    node_ptr all = ExprMgr_true(exprs);
    // Starting from the last output keeps file order in the conjunction: for o0 and o1 it is G F
    // o0 & G F o1.
    for (auto it = self->outputs.rbegin(); it != self->outputs.rend(); ++it)
      all = ExprMgr_and(exprs,
                        NodeMgr_find_node(nodes, G, NodeMgr_find_node(nodes, F, *it, nullptr), nullptr),
                        all);
    ltl.push_back(spec(self, LTLSPEC, ExprMgr_not(exprs, all), "AIGER_LTL_SPEC"));
  }
  else if (!self->outputs.empty()) {
    // Reached with a single output only, so outputs[0] covers the whole list.
    invs.push_back(spec(self, INVARSPEC, ExprMgr_not(exprs, self->outputs[0]), "AIGER_ALWAYS"));
  }
  const size_t nb = self->bad.size();
  // The numbers in the names count down: of three bad properties, the first in the file is
  // AIGER_ALWAYS_2 and the last AIGER_ALWAYS_0. The justice names below do the same.
  for (size_t i = 0; i < nb; ++i)
    invs.push_back(spec(self, INVARSPEC, ExprMgr_not(exprs, self->bad[i]), "AIGER_ALWAYS_" + std::to_string(nb - 1 - i)));
  // File-wide fairness restricts the paths for every specification, so it goes into the model's
  // justice list and not into the formulas.
  for (node_ptr f : self->fairness) justice_c.push_back(f);
  const size_t nj = self->justice.size();
  for (size_t i = 0; i < nj; ++i) {
    node_ptr all = ExprMgr_true(exprs);
    const std::vector<node_ptr> &lits = self->justice[i];
    for (auto it = lits.rbegin(); it != lits.rend(); ++it)
      all = ExprMgr_and(exprs,
                        NodeMgr_find_node(nodes, G, NodeMgr_find_node(nodes, F, *it, nullptr), nullptr),
                        all);
    ltl.push_back(spec(self, LTLSPEC, ExprMgr_not(exprs, all), "AIGER_JUSTICE_" + std::to_string(nj - 1 - i)));
  }
  FlatHierarchy_ptr h = FlatHierarchy_create(self->st);
  // A recognised model has its content in init and trans even in functional mode, where assigns
  // still describes the removed monitor latches.
  if (!self->functional || self->recognised) {
    FlatHierarchy_set_init(h, self->init);
    FlatHierarchy_set_trans(h, self->trans);
  }
  else {
    std::vector<node_ptr> eqs;
    for (auto &p : self->assigns) eqs.push_back(NodeMgr_find_node(nodes, EQDEF, p.first, p.second));
    node_ptr list = nullptr;
    // Gives AND(e0, AND(e1, null)) in file order, and null if there are no assignments.
    for (auto it = eqs.rbegin(); it != eqs.rend(); ++it) list = NodeMgr_find_node(nodes, AND, *it, list);
    FlatHierarchy_set_assign(h, NodeMgr_cons(nodes, NodeMgr_cons(nodes, nullptr, list), nullptr));
    // The assignments are given to the hierarchy twice, as the one list above and here by left
    // side; a change to one must be made to the other.
    for (auto &p : self->assigns) FlatHierarchy_insert_assign(h, p.first, p.second);
  }
  if (self->invar != nullptr) FlatHierarchy_set_invar(h, self->invar);
  SymbLayerIterator iter;
  // Taken from the layer and not from the record, so variables removed by the recognition do not
  // come back.
  for (SymbLayer_gen_iter(self->layer, &iter, STT_VAR); !SymbLayer_iter_is_end(self->layer, &iter);
       SymbLayer_iter_next(self->layer, &iter))
    FlatHierarchy_add_var(h, SymbLayer_iter_get_symbol(self->layer, &iter));
  FlatHierarchy_set_justice(h, cons_list(nodes, justice_c));
  FlatHierarchy_set_ltlspec(h, cons_list(nodes, ltl));
  FlatHierarchy_set_invarspec(h, cons_list(nodes, invs));
  FlatHierarchy_calculate_vars_constrains(h);
  return h;
}

// May trigger the translation and so declare symbols. The answer is about the latches in the file,
// whatever the recognition removed.
bool Aig2Smv_is_sequential(Aig2Smv_ptr self)
{
  process(self);
  return self->sequential;
}
unsigned long Aig2Smv_outputs_num(Aig2Smv_ptr self)
{
  process(self);
  return self->outputs.size();
}
// The nodes are define names, or unfolded formulas in reverse order after a recognition.
node_ptr Aig2Smv_get_outputs(Aig2Smv_ptr self)
{
  process(self);
  return cons_list(nodes_of(self->env), self->outputs);
}
// In the functional representation this stays TRUE unless the recognition succeeded, because the
// resets are in assigns; Aig2Smv_get_trans behaves likewise for the next states.
node_ptr Aig2Smv_get_init(Aig2Smv_ptr self)
{
  process(self);
  return self->init;
}
node_ptr Aig2Smv_get_trans(Aig2Smv_ptr self)
{
  process(self);
  return self->trans;
}
SymbTable_ptr Aig2Smv_get_symbol_table(Aig2Smv_ptr self) { return self->st; }
