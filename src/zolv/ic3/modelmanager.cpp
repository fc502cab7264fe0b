// The and-inverter-graph transition-system model.
#include "zolv/ic3/modelmanager.h"

#include <algorithm>
#include <unordered_set>

namespace zolv::ic3 {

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

bool aig_lt(Expr a, Expr b) { return AigManager::aig_node(a)->id < AigManager::aig_node(b)->id; }

namespace {

std::size_t slot_of(std::uint64_t id, std::size_t mask) { return static_cast<std::size_t>(id * 0x9E3779B97F4A7C15ull >> 20) & mask; }

}  // namespace

bool TermIdSet::insert(const Term* t)
{
  if (2 * (d_count + 1) > d_slots.size()) {
    std::vector<std::uint64_t> old(d_slots.empty() ? 32 : 2 * d_slots.size(), 0);
    old.swap(d_slots);
    const std::size_t mask = d_slots.size() - 1;
    for (std::uint64_t k : old)
      if (k) {
        std::size_t i = slot_of(k - 1, mask);
        while (d_slots[i]) i = (i + 1) & mask;
        d_slots[i] = k;
      }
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
  if (d_slots.empty()) return false;
  const std::size_t mask = d_slots.size() - 1;
  for (std::size_t i = slot_of(t->id, mask); d_slots[i]; i = (i + 1) & mask)
    if (d_slots[i] == t->id + 1) return true;
  return false;
}

void TermIdSet::clear()
{
  d_slots.clear();
  d_count = 0;
}

void collect_vars(const TermManager* tm, const Term* root, std::vector<const Term*>& out, TermIdSet& seen)
{
  std::vector<const Term*> stack{root};
  while (!stack.empty()) {
    const Term* t = stack.back();
    stack.pop_back();
    if (!seen.insert(t)) continue;
    const Symbol* s = t->get_symbol();
    if (t->get_arity() == 0) {
      if (tm->is_constant(s)) out.push_back(t);
      continue;
    }
    for (std::size_t i = t->get_arity(); i-- > 0;) {
      const Term* c = t->get_child(i);
      if (!seen.contains(c)) stack.push_back(c);
    }
  }
}

ModelManager::ModelManager(TermManager* tm) : d_tm(tm), d_simpl(tm, &d_aig) {}

ModelManager::~ModelManager()
{
  while (d_builders) {
    PropertyWitnessBuilder* next = d_builders->next_builder;
    delete d_builders;
    d_builders = next;
  }
}

void ModelManager::init_from_smt2(const TermMap& statevars, const Term* init, const Term* trans,
                                  const std::vector<TermProperty>& props)
{
  hsh::HashMap<const Term*, Expr> cache;
  const Expr init_e = d_simpl.term2aig(init, cache), trans_e = d_simpl.term2aig(trans, cache);
  std::vector<Expr> props_e;
  for (const TermProperty& p : props) props_e.push_back(d_simpl.term2aig(p.term, cache));
  init_from_graphs(statevars, init, trans, props, init_e, trans_e, props_e, cache);
}

void ModelManager::init_from_graphs(const TermMap& statevars, const Term* init, const Term* trans,
                                    const std::vector<TermProperty>& props, Expr init_e, Expr trans_e,
                                    const std::vector<Expr>& props_e, hsh::HashMap<const Term*, Expr>& cache)
{
  d_init = init_e;
  d_trans = trans_e;
  d_functional = false;
  for (std::size_t i = 0; i < props.size(); ++i) d_properties.emplace_back(props_e[i], props[i].kind);

  std::vector<const Term*> trans_vars;
  TermIdSet seen;
  collect_vars(d_tm, trans, trans_vars, seen);
  std::unordered_set<const Term*> cur_terms, next_terms, input_terms;
  for (const auto& [c, n] : statevars) {
    cur_terms.insert(c);
    next_terms.insert(n);
  }
  std::vector<const Term*> inputs;
  for (const Term* v : trans_vars)
    if (!cur_terms.count(v) && !next_terms.count(v) && input_terms.insert(v).second) inputs.push_back(v);

  std::vector<const Term*> other_vars;
  seen.clear();
  collect_vars(d_tm, init, other_vars, seen);
  for (const TermProperty& p : props) collect_vars(d_tm, p.term, other_vars, seen);
  for (const Term* v : other_vars) {
    if (input_terms.count(v)) throw error("init and properties can't contain inputs");
    if (next_terms.count(v)) throw error("init and properties can't contain nexts");
    if (!cur_terms.count(v)) throw error("unknown variable in init or properties");
  }

  for (const auto& [c, n] : statevars) {
    Expr ce = d_simpl.term2aig(c, cache), ne = d_simpl.term2aig(n, cache);
    d_next[ce] = ne;
    d_cur[ne] = ce;
    d_statevars.push_back(ce);
  }
  for (const Term* i : inputs) d_inputs.push_back(d_simpl.term2aig(i, cache));
  std::sort(d_statevars.begin(), d_statevars.end(), aig_lt);
  std::sort(d_inputs.begin(), d_inputs.end(), aig_lt);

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
  return std::binary_search(d_inputs.begin(), d_inputs.end(), e, aig_lt) &&
         *std::lower_bound(d_inputs.begin(), d_inputs.end(), e, aig_lt) == e;
}

bool ModelManager::is_nextstatevar(Expr e) const { return d_cur.count(e) != 0; }

Expr ModelManager::next(Expr e) const
{
  auto it = d_next.find(e);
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
    Expr eq = AigManager::aig_not(d_aig.aig_and(AigManager::aig_not(d_aig.aig_and(c, f)),
                                                AigManager::aig_not(d_aig.aig_and(AigManager::aig_not(c),
                                                                                  AigManager::aig_not(f)))));
    r = r ? d_aig.aig_and(r, eq) : eq;
  }
  return r;
}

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
  d_trans = d_aig.aig_and(d_trans, d_aig.aig_iff(next(var), next_fn));
}

void ModelManager::add_aiger_flop(Expr var, Expr next_fn)
{
  d_statevars.push_back(var);
  Expr n = d_aig.aig_var(d_next_index++);
  d_next[var] = n;
  d_cur[n] = var;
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
  Property& p = d_properties.at(static_cast<std::size_t>(index));
  p.prop_status = status;
  for (PropertyWitnessBuilder* b = d_builders; b; b = b->next_builder) (*b)(this, p, witness);
  p.set_witness(witness);
}

void ModelManager::add_witness_builder(PropertyWitnessBuilder* b)
{
  b->next_builder = d_builders;
  d_builders = b;
}

Expr ModelManager::expr_implies(Expr a, Expr b) { return AigManager::aig_not(d_aig.aig_and(a, AigManager::aig_not(b))); }

}  // namespace zolv::ic3
