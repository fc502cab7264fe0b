// The transition-system model the engines work on: state variables with
// next-state copies, inputs, initial and transition relations and
// properties, all as literals of an and-inverter graph, built from solver
// terms through the term-to-graph simplifier; and the chain of witness
// translators that carry a witness back to the model the user gave.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "zolv/rewriting/aigsimplifier.h"
#include "zolv/terms/aigmanager.h"
#include "zolv/terms/termmanager.h"
#include "zolv/utils/exception.h"

namespace zolv::ic3 {

typedef std::uint64_t Expr;
typedef std::vector<Expr> Cube;
typedef std::vector<Cube> Witness;
typedef std::unordered_map<const Term*, const Term*> TermMap;

class Property {
 public:
  enum kind { INVARIANT = 0, LIVENESS = 1 };
  enum status { VIOLATED = 0, HOLDS = 1, UNKNOWN = 2 };

  Property() = default;
  Property(Expr e, kind k) : expr(e), prop_kind(k) {}
  Property(const Property& o);
  Property& operator=(const Property& o);
  ~Property() = default;

  void set_witness(const Witness& w);
  const Witness* witness() const { return d_witness.get(); }

  Expr expr = 0;
  kind prop_kind = INVARIANT;
  status prop_status = UNKNOWN;

 private:
  std::unique_ptr<Witness> d_witness;
};

struct TermProperty {
  const Term* term;
  Property::kind kind;
};

// What setting up a transition system asks of its formulas, found in one
// walk over init and the properties and then trans with one visited set:
// the variables under init and the properties, the further ones under
// trans (a variable under both is in the first list only), whether every
// atom is a Boolean variable, and whether an operator needs the constraint
// encoder (if-then-else, products, floors, congruences, integer-word
// casts, or a predicate between two constants).
struct RelationScan {
  std::vector<const Term*> init_prop_vars;
  std::vector<const Term*> more_trans_vars;
  bool boolean = true;
  bool needs_encoding = false;
  // At most the graph nodes the formulas make (for Boolean ones).
  std::size_t graph_nodes = 0;
};
RelationScan scan_relation(TermManager* tm, const Term* init, const Term* trans,
                           const std::vector<TermProperty>& props);

class ModelManager;

// Rewrites a witness in place, for the model it was registered with.
class PropertyWitnessBuilder {
 public:
  virtual ~PropertyWitnessBuilder() = default;
  virtual bool operator()(ModelManager* model, const Property& property, Witness& witness) = 0;
  PropertyWitnessBuilder* next_builder = nullptr;
};

// Whether a's node was created before b's (negation ignored).
bool aig_lt(Expr a, Expr b);

class ModelManager {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };
  struct Flop {
    Expr init = 0;
    Expr next_fn = 0;
  };

  explicit ModelManager(TermManager* tm);
  virtual ~ModelManager();
  ModelManager(const ModelManager&) = delete;
  ModelManager& operator=(const ModelManager&) = delete;

  // Throws error at the first variable of init or a property that is an
  // input, a next-state copy or undeclared; the model is then unusable.
  // scan, when given, is scan_relation of these very formulas.
  virtual void init_from_smt2(const TermMap& statevars, const Term* init, const Term* trans,
                              const std::vector<TermProperty>& props, const RelationScan* scan = nullptr);
  virtual bool is_functional() const { return d_functional; }
  virtual bool is_boolean() const { return true; }
  virtual bool is_statevar(Expr e) const;
  virtual bool is_inputvar(Expr e) const;
  virtual bool is_nextstatevar(Expr e) const;
  virtual Expr next(Expr e) const;
  virtual Expr cur(Expr e) const;
  virtual Expr init_relation();
  virtual Expr trans_relation();
  virtual Expr new_state_var();
  virtual void add_latch(Expr var, Expr init, Expr next_fn);

  void add_aiger_flop(Expr var, Expr next_fn);
  Expr init_function(Expr var) const;
  Expr trans_function(Expr var) const;
  const std::vector<Expr>& statevars() const { return d_statevars; }
  const std::vector<Expr>& inputs() const { return d_inputs; }
  std::vector<Property>& properties() { return d_properties; }
  const std::vector<Property>& properties() const { return d_properties; }
  // Sets the status, runs the builders (the last added first) on the
  // witness and stores the result with the property.
  void set_witness(int index, Property::status status, Witness& witness);
  // Takes ownership.
  void add_witness_builder(PropertyWitnessBuilder* b);
  Expr expr_implies(Expr a, Expr b);
  // A graph variable no other part of the model uses (the timed copies of
  // the unroller).
  virtual Expr fresh_graph_var() { return d_aig.aig_var(d_next_index++); }

  TermManager* get_term_manager() const { return d_tm; }
  AigManager* get_aig_manager() { return &d_aig; }
  int next_free_index() const { return d_next_index; }

 protected:
  // init_from_smt2 with the graphs of init, trans and the properties
  // already made over one cache, which it goes on filling.
  void init_from_graphs(const TermMap& statevars, const Term* trans,
                        const std::vector<TermProperty>& props, Expr init_e, Expr trans_e,
                        const std::vector<Expr>& props_e, hsh::HashMap<const Term*, Expr>& cache,
                        const RelationScan& scan);
  // Throws error at the first variable under init or the properties that is
  // no current-state variable; a further one under trans that is neither
  // kind of state variable is an input.
  void check_init_prop_vars(const Term* trans, const RelationScan& scan, const std::function<bool(const Term*)>& is_cur,
                            const std::function<bool(const Term*)>& is_next) const;

  TermManager* d_tm;
  AigManager d_aig;
  TermAigSimplifier d_simpl;
  std::vector<Expr> d_inputs;
  std::vector<Property> d_properties;
  std::vector<Expr> d_statevars;
  std::unordered_map<Expr, Flop> d_flops;
  // Mutable: the term-level model records next and current images computed
  // on demand.
  mutable std::unordered_map<Expr, Expr> d_next;
  mutable std::unordered_map<Expr, Expr> d_cur;
  int d_next_index = 0;
  Expr d_init = 0;
  Expr d_trans = 0;
  bool d_functional = false;
  PropertyWitnessBuilder* d_builders = nullptr;
};

// A set of terms keyed by id (open addressing): the walks over whole
// transition relations meet every term once, and a node-based set would
// allocate per term. Ids are numbered densely, so a set whose table would
// take more words than one bit per id up to the largest becomes that bit
// map (a walk over most of the terms then touches an eighth of a byte per
// term, not sixteen bytes).
class TermIdSet {
 public:
  // True when t was not in the set.
  bool insert(const Term* t);
  bool contains(const Term* t) const;
  void clear();

 private:
  void grow(std::uint64_t id);

  std::vector<std::uint64_t> d_slots;  // id + 1; 0 is free
  std::vector<std::uint64_t> d_bits;   // once dense: bit id
  std::size_t d_count = 0;
  bool d_dense = false;
};

// The uninterpreted constants under the roots, each once, in order of first
// visit (depth first, arguments left to right); seen is shared across calls.
void collect_vars(const TermManager* tm, const Term* root, std::vector<const Term*>& out, TermIdSet& seen);

}  // namespace zolv::ic3
