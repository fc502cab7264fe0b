// The and-inverter-graph transition-system model.
#include "zolv/ic3/modelmanager.h"

#include <algorithm>
#include <unordered_set>

#include "zolv/terms/symboltag.h"

namespace zolv::ic3 {

// The witness is held by a unique_ptr, so a copy needs its own; a property without one stays
// without.
Property::Property(const Property& o) : expr(o.expr), prop_kind(o.prop_kind), prop_status(o.prop_status)
{
  if (o.d_witness) d_witness = std::make_unique<Witness>(*o.d_witness);
}

Property& Property::operator=(const Property& o)
{
  if (this == &o) return *this;
  expr = o.expr;
  prop_kind = o.prop_kind;
  prop_status = o.prop_status;
  if (o.d_witness)
    set_witness(*o.d_witness);
  else
    d_witness.reset();
  return *this;
}

void Property::set_witness(const Witness& w)
{
  if (!d_witness)
    d_witness = std::make_unique<Witness>(w);
  else
    *d_witness = w;
}

// Only node ids are compared, so two different expressions on one node count as equivalent.
// Searches using this order must still test for equality.
bool aig_lt(Expr a, Expr b) { return AigManager::aig_node(a)->id < AigManager::aig_node(b)->id; }

namespace {

// The mask must be a power of two minus one, which holds because tables start at 32 slots and
// double.
std::size_t slot_of(std::uint64_t id, std::size_t mask) { return static_cast<std::size_t>(id * 0x9E3779B97F4A7C15ull >> 20) & mask; }

}  // namespace

// Chooses between a larger hash table and a bitmap. The bitmap wins once the words needed to reach
// the highest id are no more than the slots of the doubled table. A first id of 500 needs 8 words
// against 32 slots, so the set is a bitmap at once; a first id of 5000 needs 79 and starts a
// table, which can turn into a bitmap when it would grow to 128 slots.
void TermIdSet::grow(std::uint64_t id)
{
  const std::size_t size = d_slots.empty() ? 32 : 2 * d_slots.size();
  std::uint64_t top = id;
  for (std::uint64_t k : d_slots)
    if (k && k - 1 > top) top = k - 1;
  const std::size_t words = static_cast<std::size_t>(top >> 6) + 1;
  if (words <= size) {
    d_bits.assign(words, 0);
    for (std::uint64_t k : d_slots)
      if (k) d_bits[(k - 1) >> 6] |= std::uint64_t(1) << ((k - 1) & 63);
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<std::uint64_t>().swap(d_slots);
    d_dense = true;
    return;
  }
  std::vector<std::uint64_t> old(size, 0);
  old.swap(d_slots);
  const std::size_t mask = d_slots.size() - 1;
  // The old entries are distinct, so reinsertion only has to find a free slot and needs no
  // comparison.
  for (std::uint64_t k : old)
    if (k) {
      std::size_t i = slot_of(k - 1, mask);
      while (d_slots[i]) i = (i + 1) & mask;
      d_slots[i] = k;
    }
}

// Returns true only when the term was not yet in the set. The table is grown before it would be
// more than half full, so the probe loop below is sure to meet an empty slot: with 32 slots, the
// 17th term triggers it.
bool TermIdSet::insert(const Term* t)
{
  if (!d_dense && 2 * (d_count + 1) > d_slots.size()) grow(t->id);
  if (d_dense) {
    const std::size_t w = static_cast<std::size_t>(t->id >> 6);
    const std::uint64_t bit = std::uint64_t(1) << (t->id & 63);
    // At least doubling the bitmap keeps a run of rising ids from resizing it at each new word.
    if (w >= d_bits.size()) d_bits.resize(std::max(w + 1, 2 * d_bits.size()), 0);
    if (d_bits[w] & bit) return false;
    d_bits[w] |= bit;
    ++d_count;
    return true;
  }
  const std::size_t mask = d_slots.size() - 1;
  for (std::size_t i = slot_of(t->id, mask);; i = (i + 1) & mask) {
    if (d_slots[i] == t->id + 1) return false;
    if (!d_slots[i]) {
      d_slots[i] = t->id + 1;
      ++d_count;
      return true;
    }
  }
}

bool TermIdSet::contains(const Term* t) const
{
  if (d_dense) {
    const std::size_t w = static_cast<std::size_t>(t->id >> 6);
    // An id beyond the bitmap is simply absent; looking it up does not enlarge the bitmap.
    return w < d_bits.size() && (d_bits[w] >> (t->id & 63) & 1);
  }
  // Without slots the mask would wrap round to the largest value and the probe would read outside
  // the vector.
  if (d_slots.empty()) return false;
  const std::size_t mask = d_slots.size() - 1;
  for (std::size_t i = slot_of(t->id, mask); d_slots[i]; i = (i + 1) & mask)
    if (d_slots[i] == t->id + 1) return true;
  return false;
}

void TermIdSet::clear()
{
  // The set goes back to an empty table, so the next insert calls grow and chooses the
  // representation afresh.
  d_slots.clear();
  d_bits.clear();
  d_count = 0;
  d_dense = false;
}

// Appends the variables under root to out, using an explicit stack so that deep terms cannot
// exhaust the call stack. Because seen belongs to the caller, passing it to several calls reports
// a variable only at its first occurrence over all of them.
void collect_vars(const TermManager* tm, const Term* root, std::vector<const Term*>& out, TermIdSet& seen)
{
  std::vector<const Term*> stack{root};
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    // The test before pushing does not make this one redundant: for f(x, x) both occurrences of x
    // are pushed before either is visited.
    if (!seen.insert(t)) continue;
    const Symbol* s = t->get_symbol();
    if (t->get_arity() == 0) {
      if (tm->is_constant(s)) out.push_back(t);
      continue;
    }
    // Children are pushed last to first so that the leftmost is popped first.
    for (std::size_t i = t->get_arity(); i-- > 0;) {
      const Term* c = t->get_child(i);
      if (!seen.contains(c)) stack.push_back(c);
    }
  }
}

RelationScan scan_relation(TermManager* tm, const Term* init, const Term* trans, const std::vector<TermProperty>& props)
{
  RelationScan r;
  const Term* const t_true = tm->make_true();
  const Term* const t_false = tm->make_false();
  auto constant = [&](const Term* x) { return x == t_true || x == t_false || tm->is_number(x->symbol, nullptr); };
  // One set serves all the walks, so a term shared between formulas is counted and reported once,
  // under the formula walked first.
  TermIdSet seen;
  std::vector<const Term*> stack;
  auto walk = [&](const Term* root, std::vector<const Term*>& vars) {
    stack.push_back(root);
    while (!stack.empty()) {
      const Term* t = stack.back();
      stack.pop_back();
      if (!seen.insert(t)) continue;
      const Symbol* s = t->get_symbol();
      const std::size_t n = t->get_arity();
      switch (tm->get_tag(s)) {
        case SymbolTag::AND:
        // A conjunction or disjunction of n children becomes n - 1 two-input nodes, so five
        // children count as 4; an equivalence takes three.
        case SymbolTag::OR: r.graph_nodes += n > 0 ? n - 1 : 0; break;
        case SymbolTag::IFF: r.graph_nodes += 3; break;
        case SymbolTag::NOT:
        case SymbolTag::TRUE:
        case SymbolTag::FALSE: break;
        case SymbolTag::ITE:
        case SymbolTag::TIMES:
        case SymbolTag::FLOOR:
        case SymbolTag::INT_MOD_CONGR:
        case SymbolTag::INT_FROM_UBV:
        case SymbolTag::INT_FROM_SBV:
        case SymbolTag::INT_TO_BV:
          r.needs_encoding = true;
          r.boolean = false;
          break;
        default:
          if (n == 0 && tm->is_constant(s)) {
            ++r.graph_nodes;
            vars.push_back(t);
            break;
          }
          r.boolean = false;
          // Besides term-level if-then-else, a binary atom between two constants, such as 3 <= 5,
          // asks for encoding.
          if (tm->is_term_ite(s, nullptr) ||
              (n == 2 && tm->is_atom(t) && constant(t->get_child(0)) && constant(t->get_child(1))))
            r.needs_encoding = true;
      }
      for (std::size_t i = n; i-- > 0;) {
        const Term* c = t->get_child(i);
        if (!seen.contains(c)) stack.push_back(c);
      }
    }
  };
  // trans has to be walked last: a variable it shares with init or a property is then listed only
  // in init_prop_vars, and more_trans_vars holds just what trans adds.
  walk(init, r.init_prop_vars);
  for (const TermProperty& p : props) walk(p.term, r.init_prop_vars);
  walk(trans, r.more_trans_vars);
  return r;
}

ModelManager::ModelManager(TermManager* tm) : d_tm(tm), d_simpl(tm, &d_aig) {}

ModelManager::~ModelManager()
{
  // The model owns its chained builders. The link is read before the delete, since it is stored in
  // the builder itself.
  while (d_builders) {
    PropertyWitnessBuilder* next = d_builders->next_builder;
    delete d_builders;
    d_builders = next;
  }
}

void ModelManager::init_from_smt2(const TermMap& statevars, const Term* init, const Term* trans,
                                  const std::vector<TermProperty>& props, const RelationScan* scan)
{
  // A caller that has already scanned the same formulas can pass the result; with null the scan is
  // made here and lives in own until the end of the call.
  RelationScan own;
  if (!scan) {
    own = scan_relation(d_tm, init, trans, props);
    scan = &own;
  }
  if (scan->boolean) d_aig.reserve(d_aig.num_nodes() + scan->graph_nodes);
  // One cache serves all the conversions, so a variable met in init, trans and a property becomes
  // the same expression, and init_from_graphs finds that expression again when it pairs the state
  // variables.
  hsh::HashMap<const Term*, Expr> cache;
  const Expr init_e = d_simpl.term2aig(init, cache), trans_e = d_simpl.term2aig(trans, cache);
  std::vector<Expr> props_e;
  for (const TermProperty& p : props) props_e.push_back(d_simpl.term2aig(p.term, cache));
  init_from_graphs(statevars, trans, props, init_e, trans_e, props_e, cache, *scan);
}

void ModelManager::check_init_prop_vars(const Term* trans, const RelationScan& scan,
                                        const std::function<bool(const Term*)>& is_cur,
                                        const std::function<bool(const Term*)>& is_next) const
{
  // A variable under init or a property and under trans too is not in
  // the scan's trans list, so which of the two errors a variable of
  // neither kind gets is asked of trans only then.
  std::unordered_set<const Term*> in_trans;
  bool trans_known = false;
  for (const Term* v : scan.init_prop_vars) {
    if (is_next(v)) throw error("init and properties can't contain nexts");
    if (is_cur(v)) continue;
    if (!trans_known) {
      std::vector<const Term*> found;
      TermIdSet seen;
      collect_vars(d_tm, trans, found, seen);
      in_trans.insert(found.begin(), found.end());
      trans_known = true;
    }
    if (in_trans.count(v)) throw error("init and properties can't contain inputs");
    throw error("unknown variable in init or properties");
  }
}

void ModelManager::init_from_graphs(const TermMap& statevars, const Term* trans,
                                    const std::vector<TermProperty>& props, Expr init_e, Expr trans_e,
                                    const std::vector<Expr>& props_e, hsh::HashMap<const Term*, Expr>& cache,
                                    const RelationScan& scan)
{
  d_init = init_e;
  d_trans = trans_e;
  // From here on the system is held as two relation graphs, and init_relation and trans_relation
  // return them directly instead of building them from flops.
  d_functional = false;
  for (std::size_t i = 0; i < props.size(); ++i) d_properties.emplace_back(props_e[i], props[i].kind);

  std::unordered_set<const Term*> cur_terms, next_terms;
  for (const auto& [c, n] : statevars) {
    cur_terms.insert(c);
    next_terms.insert(n);
  }
  check_init_prop_vars(
      trans, scan, [&](const Term* v) { return cur_terms.count(v) != 0; },
      [&](const Term* v) { return next_terms.count(v) != 0; });
  // Every variable under init and the properties is a current-state one,
  // so the inputs are the further variables of trans of neither kind.
  std::vector<const Term*> inputs;
  for (const Term* v : scan.more_trans_vars)
    if (!cur_terms.count(v) && !next_terms.count(v)) inputs.push_back(v);

  for (const auto& [c, n] : statevars) {
    Expr ce = d_simpl.term2aig(c, cache), ne = d_simpl.term2aig(n, cache);
    d_next[ce] = ne;
    d_cur[ne] = ce;
    d_statevars.push_back(ce);
  }
  for (const Term* i : inputs) d_inputs.push_back(d_simpl.term2aig(i, cache));
  std::sort(d_statevars.begin(), d_statevars.end(), aig_lt);
  // is_inputvar does a binary search, so d_inputs must be in aig_lt order.
  std::sort(d_inputs.begin(), d_inputs.end(), aig_lt);

  // Finds the highest variable index in use so that new variables cannot collide with it: if the
  // highest is 12, new_state_var hands out 13 and 14. With no variables at all, numbering starts
  // at 1.
  int top = 0;
  auto see = [&](Expr e) {
    if (AigManager::aig_is_leaf(e)) top = std::max(top, AigManager::aig_var_index(e));
  };
  for (Expr s : d_statevars) {
    see(s);
    see(d_next[s]);
  }
  for (Expr i : d_inputs) see(i);
  d_next_index = top + 1;
}

bool ModelManager::is_statevar(Expr e) const { return d_next.count(e) != 0; }

bool ModelManager::is_inputvar(Expr e) const
{
  // The first search makes sure that lower_bound does not return end(), which must not be
  // dereferenced. The equality then rejects a different expression on the same node as an input.
  return std::binary_search(d_inputs.begin(), d_inputs.end(), e, aig_lt) &&
         *std::lower_bound(d_inputs.begin(), d_inputs.end(), e, aig_lt) == e;
}

bool ModelManager::is_nextstatevar(Expr e) const { return d_cur.count(e) != 0; }

Expr ModelManager::next(Expr e) const
{
  auto it = d_next.find(e);
  // The value 0 stands for "no successor"; cur answers the same way for anything that is not a
  // next-state variable.
  return it == d_next.end() ? 0 : it->second;
}

Expr ModelManager::cur(Expr e) const
{
  auto it = d_cur.find(e);
  return it == d_cur.end() ? 0 : it->second;
}

Expr ModelManager::init_relation()
{
  if (!d_functional) return d_init;
  Expr r = 0;
  for (Expr s : d_statevars) {
    auto it = d_flops.find(s);
    // A state variable without a flop adds no constraint. If none has one, the result is 0 and not
    // a true formula.
    if (it == d_flops.end()) continue;
    r = r ? d_aig.aig_and(r, it->second.init) : it->second.init;
  }
  return r;
}

Expr ModelManager::trans_relation()
{
  if (!d_functional) return d_trans;
  Expr r = 0;
  for (Expr s : d_statevars) {
    auto it = d_flops.find(s);
    if (it == d_flops.end()) continue;
    Expr c = next(s), f = it->second.next_fn;
    // Equivalence built from conjunctions and negations: not (not (c and f) and not (not c and not
    // f)). With c true and f false both inner conjunctions are false, so the outer one holds and
    // its negation gives false, as it should.
    Expr eq = AigManager::aig_not(d_aig.aig_and(AigManager::aig_not(d_aig.aig_and(c, f)),
                                                AigManager::aig_not(d_aig.aig_and(AigManager::aig_not(c),
                                                                                  AigManager::aig_not(f)))));
    r = r ? d_aig.aig_and(r, eq) : eq;
  }
  return r;
}

// Takes two consecutive indices, one for the variable and one for its successor. The variable is
// unconstrained until add_latch is called for it.
Expr ModelManager::new_state_var()
{
  Expr c = d_aig.aig_var(d_next_index), n = d_aig.aig_var(d_next_index + 1);
  d_next_index += 2;
  d_statevars.push_back(c);
  d_next[c] = n;
  d_cur[n] = c;
  return c;
}

void ModelManager::add_latch(Expr var, Expr init, Expr next_fn)
{
  if (d_functional) {
    d_flops[var] = Flop{init, next_fn};
    return;
  }
  d_init = d_aig.aig_and(d_init, d_aig.aig_iff(var, init));
  // var must already have a successor, for instance from new_state_var, because next returns 0 for
  // an unknown variable.
  d_trans = d_aig.aig_and(d_trans, d_aig.aig_iff(next(var), next_fn));
}

void ModelManager::add_aiger_flop(Expr var, Expr next_fn)
{
  d_statevars.push_back(var);
  // Only the successor gets a new index; var comes from the caller, so d_next_index must already
  // lie above the caller's own indices.
  Expr n = d_aig.aig_var(d_next_index++);
  d_next[var] = n;
  d_cur[n] = var;
  // The negated variable as initial condition makes the flop start at false.
  d_flops[var] = Flop{AigManager::aig_not(var), next_fn};
}

Expr ModelManager::init_function(Expr var) const
{
  auto it = d_flops.find(var);
  return it == d_flops.end() ? 0 : it->second.init;
}

Expr ModelManager::trans_function(Expr var) const
{
  auto it = d_flops.find(var);
  return it == d_flops.end() ? 0 : it->second.next_fn;
}

void ModelManager::set_witness(int index, Property::status status, Witness& witness)
{
  // at() throws for an index out of range, and a negative index becomes a huge one in the cast and
  // throws as well.
  Property& p = d_properties.at(static_cast<std::size_t>(index));
  // The status is set before the builders run because they may read it: VisibleVarsWitnessBuilder
  // rewrites only violated properties. Builders edit the caller's witness in place, and the
  // property stores a copy of the final result.
  p.prop_status = status;
  for (PropertyWitnessBuilder* b = d_builders; b; b = b->next_builder) (*b)(this, p, witness);
  p.set_witness(witness);
}

void ModelManager::add_witness_builder(PropertyWitnessBuilder* b)
{
  // Builders are put at the front, so the one added last runs first. The model deletes them in its
  // destructor, so each must come from new and be added only once.
  b->next_builder = d_builders;
  d_builders = b;
}

// An implication is written as not (a and not b), which is false only when a holds and b does not.
Expr ModelManager::expr_implies(Expr a, Expr b) { return AigManager::aig_not(d_aig.aig_and(a, AigManager::aig_not(b))); }

}  // namespace zolv::ic3
