// The AIG model: loading from an AIGER record, the initial-state and
// transition relations, copying and moving. Every walk over the circuit is
// an explicit stack or one pass in node-id order.
#include "pelkor/model.h"

#include <algorithm>
#include <climits>
#include <iostream>
#include <stdexcept>

#include "aiger/aiger.h"
#include "pelkor/bigalloc.h"

namespace pelkor {

namespace {

// a <-> b, with the conjunction of the negated operands built first.
AigLit equiv(AigManager &m, AigLit a, AigLit b)
{
  AigLit neg = m.aig_and(aig_not(a), aig_not(b));
  AigLit pos = m.aig_and(a, b);
  return aig_not(m.aig_and(aig_not(pos), aig_not(neg)));
}

AigLit lor(AigManager &m, AigLit a, AigLit b) { return aig_not(m.aig_and(aig_not(a), aig_not(b))); }

// AIGER literal -> AIG literal: a vector when the record is dense, a hash
// map when its largest index is far beyond what it defines.
class LitTable {
 public:
  LitTable(unsigned max_var, uint64_t items)
  {
    // With 100 defined items the vector serves up to a largest index of 1424; beyond that the map
    // takes over.
    dense_ = static_cast<uint64_t>(max_var) <= 4 * items + 1024;
    // There is one slot for each polarity, so literals run from 0 to 2 * max_var + 1. A zero slot
    // means absent, which is why stored values must be nonzero.
    if (dense_) vec_.assign(2 * (static_cast<size_t>(max_var) + 1), 0);
  }
  bool has(unsigned lit) const
  {
    if (dense_) return lit < vec_.size() && vec_[lit] != 0;
    return map_.count(lit) != 0;
  }
  AigLit get(unsigned lit) const
  {
    if (dense_) return lit < vec_.size() ? vec_[lit] : 0;
    auto it = map_.find(lit);
    return it == map_.end() ? 0 : it->second;
  }
  void set(unsigned lit, AigLit a)
  {
    if (dense_) {
      if (lit < vec_.size()) vec_[lit] = a;
    } else {
      map_[lit] = a;
    }
  }
  // The literal with its negation bit cleared, negated back; 0 if unknown.
  AigLit translate(unsigned lit) const
  {
    // Gates and latches are entered under their even literal, and the odd one may have no entry,
    // so the sign is applied here. Literal 1 becomes the negation of entry 0, which is true.
    AigLit a = get(lit & ~1u);
    if (a == 0) return 0;
    return (lit & 1) ? aig_not(a) : a;
  }

 private:
  bool dense_;
  std::vector<AigLit, BigAllocator<AigLit>> vec_;
  std::unordered_map<unsigned, AigLit> map_;
};

}  // namespace

Property::Property(const Property &o) : lit(o.lit), type(o.type), status(o.status)
{
  // The witness is owned by one property, so a copy gets its own steps and later changes to either
  // do not reach the other.
  if (o.witness) witness.reset(new std::vector<AigList>(*o.witness));
}

Property &Property::operator=(const Property &o)
{
  if (this == &o) return *this;
  lit = o.lit;
  type = o.type;
  status = o.status;
  if (o.witness)
    witness.reset(new std::vector<AigList>(*o.witness));
  else
    witness.reset();
  return *this;
}

void Property::set_witness(const std::vector<AigList> &steps)
{
  if (witness)
    *witness = steps;
  else
    witness.reset(new std::vector<AigList>(steps));
}

Model::Model()
    : aig_manager(new AigManager()), constraint_lit(0), next_var_index(0), aiger_maxvar(0)
{
  constraint_lit = aig_manager->aig_true();
}

Model::~Model() { delete aig_manager; }

AigLit Model::init_value(AigLit sv) const
{
  auto it = latches.find(sv);
  return it == latches.end() ? 0 : it->second.init_fn;
}

AigLit Model::next_value(AigLit sv) const
{
  auto it = latches.find(sv);
  return it == latches.end() ? 0 : it->second.next_fn;
}

AigLit Model::next(AigLit sv) const
{
  auto it = next_of.find(sv);
  return it == next_of.end() ? 0 : it->second;
}

AigLit Model::cur(AigLit nv) const
{
  auto it = cur_of.find(nv);
  return it == cur_of.end() ? 0 : it->second;
}

void Model::add_aiger_input(AigLit a)
{
  input_vars.push_back(a);
  input_set.insert(a);
}

// Gives sv a fresh next-state copy and records the pair in both directions; is_statevar and
// is_nextstatevar rest on these two maps. sv must be new, since a second call would list it twice
// in state_vars. Each call uses up one variable index.
void Model::add_aiger_latch(AigLit sv, AigLit init, AigLit next)
{
  state_vars.push_back(sv);
  AigLit nv = fresh_var();
  next_of[sv] = nv;
  cur_of[nv] = sv;
  latches[sv] = Latch{init, next};
}

void Model::add_aiger_property(AigLit a, Property::kind type) { props.emplace_back(a, type); }

void Model::add_aiger_constraint(AigLit a) { constraint_lit = aig_manager->aig_and(constraint_lit, a); }

void Model::set_aiger_constraint(AigLit a) { constraint_lit = a; }

AigLit Model::fresh_var()
{
  // Stopping at INT32_MAX keeps the increment below from overflowing.
  if (next_var_index == INT32_MAX) throw std::overflow_error("no variable index left for a fresh variable");
  return aig_manager->aig_var(next_var_index++);
}

AigLit Model::init_relation()
{
  AigLit r = constraint_lit;
  // A latch whose initial value is its own literal, AIGER's form for an uninitialised one, yields
  // sv <-> sv and so stays free.
  for (AigLit sv : state_vars) r = aig_manager->aig_and(r, equiv(*aig_manager, sv, init_value(sv)));
  return r;
}

AigLit Model::init_formula(AigLit sv)
{
  if (!is_statevar(sv)) return 0;
  return equiv(*aig_manager, sv, init_value(sv));
}

AigLit Model::trans_relation()
{
  AigManager &m = *aig_manager;
  AigLit t = m.aig_true(), c2 = m.aig_true();
  if (constraint_lit != m.aig_true()) {
    t = constraint_lit;
    // The constraint over the next state: state variables replaced by their
    // copies, rebuilt bottom-up (memo indexed by node id).
    AigIdMap<AigLit> memo;
    memo.data.reserve(m.get_next_id());
    AigList stack{aig_regular(constraint_lit)};
    bool reads_input = false;
    while (!stack.empty()) {
      AigLit n = stack.back();
      // A shared node can be pushed by several parents before it is built; the later visits just
      // drop it.
      if (memo[n] != 0) {
        stack.pop_back();
        continue;
      }
      if (!aig_is_and(n)) {
        stack.pop_back();
        // State variables move to their next-state copies, while inputs, constants and other
        // variables stand for themselves.
        AigLit nv = is_statevar(n) ? next(n) : n;
        if (is_inputvar(n)) reads_input = true;
        memo[n] = nv;
        continue;
      }
      AigLit l = aig_left(n), r = aig_right(n);
      bool pushed = false;
      if (memo[r] == 0) stack.push_back(aig_regular(r)), pushed = true;
      if (memo[l] == 0) stack.push_back(aig_regular(l)), pushed = true;
      // The node stays on the stack until both children have an image, and is then built on a
      // later visit.
      if (pushed) continue;
      stack.pop_back();
      // The memo is indexed by node and holds the image of the regular literal, so each edge's
      // sign is put back here.
      AigLit x = aig_sign(l) ? aig_not(memo[l]) : memo[l];
      AigLit y = aig_sign(r) ? aig_not(memo[r]) : memo[r];
      memo[n] = m.aig_and(x, y);
    }
    AigLit img = memo[constraint_lit];
    c2 = aig_sign(constraint_lit) ? aig_not(img) : img;
    // Inputs have no next-state copies: a constraint that reads them, taken
    // over the next state with this step's inputs, would refuse real paths
    // (the next step's inputs are free). Each frame asserts it with its own.
    if (reads_input) c2 = m.aig_true();
  }
  AigLit res = m.aig_and(t, c2);
  // Ties each next-state copy to its latch's next-state function over the current state and
  // inputs.
  for (AigLit sv : state_vars) res = m.aig_and(res, equiv(m, next(sv), next_value(sv)));
  return res;
}

// Rebuilds the circuit in a new manager. dst must be another model, because its manager is deleted
// before anything is read. Inputs and state variables keep their indices and order, but properties
// arrive with the default status and no witness.
void Model::copy_to(Model &dst) const
{
  delete dst.aig_manager;
  dst.aig_manager = new AigManager();
  AigManager &d = *dst.aig_manager;
  // Set before the latches are added, since each of them takes a fresh copy variable. From an
  // index of 20 with 3 latches, the copies in dst get 20 to 22 and the counter ends at 23, so
  // next-state copies need not have the source's indices.
  dst.next_var_index = next_var_index;
  dst.aiger_maxvar = aiger_maxvar;
  dst.input_vars.clear();
  dst.state_vars.clear();
  dst.props.clear();
  dst.latches.clear();
  dst.next_of.clear();
  dst.cur_of.clear();
  dst.input_set.clear();
  dst.constraint_lit = d.aig_true();

  AigIdMap<AigLit> map;
  map.data.reserve(aig_manager->get_next_id());
  for (AigLit v : input_vars) map[v] = d.aig_var(aig_var_index(v));
  for (AigLit v : state_vars) map[v] = d.aig_var(aig_var_index(v));
  map[aig_manager->aig_true()] = d.aig_true();
  AigList ands(aig_manager->ands_begin(), aig_manager->ands_end());
  // Children must be mapped before their parents, and id order gives that in a single pass.
  if (!std::is_sorted(ands.begin(), ands.end(), aig_lt)) std::sort(ands.begin(), ands.end(), aig_lt);
  for (AigLit n : ands) {
    AigLit l = aig_left(n), r = aig_right(n);
    AigLit ml = map[l], mr = map[r];
    // A gate over a variable not mapped yet is left out here; mapped() builds it later if a latch,
    // the constraint or a property needs it.
    if (ml == 0 || mr == 0) continue;
    map[n] = d.aig_and(aig_sign(l) ? aig_not(ml) : ml, aig_sign(r) ? aig_not(mr) : mr);
  }
  // A literal whose cone reaches variables that were not copied (made by
  // an engine) keeps those variables by index.
  AigList stack;
  // Returns the image of a, first building what is missing of its cone. Results go into the shared
  // map, so cones that overlap are built once.
  auto mapped = [&](AigLit a) -> AigLit {
    if (map[a] == 0) {
      stack.assign(1, aig_regular(a));
      while (!stack.empty()) {
        AigLit n = stack.back();
        if (map[n] != 0) {
          stack.pop_back();
          continue;
        }
        if (!aig_is_and(n)) {
          stack.pop_back();
          map[n] = d.aig_var(aig_var_index(n));
          continue;
        }
        AigLit l = aig_left(n), r = aig_right(n);
        bool pushed = false;
        if (map[r] == 0) stack.push_back(aig_regular(r)), pushed = true;
        if (map[l] == 0) stack.push_back(aig_regular(l)), pushed = true;
        if (pushed) continue;
        stack.pop_back();
        AigLit ml = map[l], mr = map[r];
        map[n] = d.aig_and(aig_sign(l) ? aig_not(ml) : ml, aig_sign(r) ? aig_not(mr) : mr);
      }
    }
    AigLit img = map[a];
    return aig_sign(a) ? aig_not(img) : img;
  };
  for (AigLit v : input_vars) dst.add_aiger_input(mapped(v));
  for (AigLit v : state_vars) {
    const Latch &l = latches.at(v);
    AigLit init = mapped(l.init_fn), next = mapped(l.next_fn);
    dst.add_aiger_latch(mapped(v), init, next);
  }
  dst.set_aiger_constraint(mapped(constraint_lit));
  for (const Property &p : props) dst.add_aiger_property(mapped(p.lit), p.type);
}

// Hands over the manager itself, so literals keep their meaning and nothing is rebuilt. dst must
// be another model. Afterwards this one has no manager and holds dst's former lists, whose
// literals belonged to the deleted manager; it can be destroyed or refilled by copy_to, but must
// not build literals before that.
void Model::transfer_to(Model &dst)
{
  delete dst.aig_manager;
  dst.aig_manager = aig_manager;
  aig_manager = nullptr;
  dst.input_vars.swap(input_vars);
  dst.state_vars.swap(state_vars);
  dst.props.swap(props);
  dst.latches.swap(latches);
  dst.next_of.swap(next_of);
  dst.cur_of.swap(cur_of);
  dst.input_set.swap(input_set);
  dst.constraint_lit = constraint_lit;
  dst.next_var_index = next_var_index;
}

// Loads into a fresh model, as inputs, latches and properties are appended to what is there. The
// order is variables, gates, latch functions, then properties, because each stage translates
// literals that the earlier ones entered. A record refused by the two checks at the start leaves
// the model unchanged.
bool Model::init_from_aiger(aiger *record)
{
  // Undefined literals or cyclic gates would send the gate walk below
  // through a gate that does not exist, or round a cycle forever.
  if (record == nullptr || aiger_check(record) != nullptr) return false;
  const aiger &r = *record;
  // Every fresh variable the loading makes must have an index.
  uint64_t extra = r.num_latches;
  uint64_t nfair = r.num_fairness;
  for (unsigned j = 0; j < r.num_justice; j++) {
    uint64_t g = r.justice[j].num_lits + nfair;
    // A monitor needs g flags, a next-state copy for each, and one input. With 3 latches and one
    // justice property of 2 literals plus 1 fairness condition, g is 3 and extra is 3 + 7 = 10. A
    // single condition needs no monitor.
    if (g != 1) extra += 2 * g + 1;
  }
  if (static_cast<uint64_t>(r.max_var) + 1 + extra > static_cast<uint64_t>(INT32_MAX)) return false;
  // The defined variables, kept as the literal table is: a mark array by
  // the header's M would cost the address space of its largest index.
  const uint64_t items = static_cast<uint64_t>(r.num_inputs) + r.num_latches + r.num_ands;
  LitTable defined(r.max_var, items);
  defined.set(0, 1);
  for (unsigned i = 0; i < r.num_inputs; i++) defined.set(r.inputs[i].literal & ~1u, 1);
  for (unsigned i = 0; i < r.num_latches; i++) defined.set(r.latches[i].literal & ~1u, 1);
  for (unsigned i = 0; i < r.num_ands; i++) defined.set(r.ands[i].lit & ~1u, 1);
  auto marked = [&](unsigned lit) { return defined.has(lit & ~1u); };

  AigManager &m = *aig_manager;
  // File variables keep their AIGER index, literal 7 being variable 3 negated, so fresh ones start
  // above the largest index.
  next_var_index = static_cast<int32_t>(r.max_var) + 1;
  aiger_maxvar = static_cast<int32_t>(r.max_var);
  LitTable table(r.max_var, items);
  for (unsigned i = 0; i < r.num_inputs; i++) {
    unsigned lit = r.inputs[i].literal;
    if (!marked(lit)) continue;
    AigLit v = m.aig_var(static_cast<int>(lit >> 1));
    add_aiger_input(v);
    table.set(lit, v);
  }
  // Gates may read latches, so the latch variables are entered now, and the latches themselves are
  // added once their functions can be translated.
  for (unsigned i = 0; i < r.num_latches; i++) {
    unsigned lit = r.latches[i].literal;
    if (marked(lit)) table.set(lit, m.aig_var(static_cast<int>(lit >> 1)));
  }
  table.set(0, m.aig_false());
  table.set(1, m.aig_true());

  std::vector<unsigned, BigAllocator<unsigned>> stack;
  // Builds gates in whatever order the record lists them. For gate 8 with inputs 7 and 4, where 4
  // is known, 7 is pushed, which pushes 6; once gate 6 is built, 7 becomes its negation and 8 can
  // follow.
  for (unsigned g = 0; g < r.num_ands; g++) {
    stack.assign(1, r.ands[g].lit);
    while (!stack.empty()) {
      unsigned e = stack.back();
      if (table.has(e) || !marked(e)) {
        stack.pop_back();
        continue;
      }
      if (e & 1) {
        if (table.has(e - 1)) {
          table.set(e, aig_not(table.get(e - 1)));
          stack.pop_back();
        } else {
          stack.push_back(e - 1);
        }
        continue;
      }
      const aiger_and *a = aiger_is_and(record, e);
      if (a == nullptr) return false;  // checked above; never for a valid record
      bool pushed = false;
      if (!table.has(a->in0)) stack.push_back(a->in0), pushed = true;
      if (!table.has(a->in1)) stack.push_back(a->in1), pushed = true;
      if (pushed) continue;
      stack.pop_back();
      table.set(e, m.aig_and(table.get(a->in0), table.get(a->in1)));
    }
  }
  for (unsigned i = 0; i < r.num_latches; i++) {
    const aiger_symbol &l = r.latches[i];
    if (!marked(l.literal)) continue;
    add_aiger_latch(m.aig_var(static_cast<int>(l.literal >> 1)), table.translate(l.reset_value),
                    table.translate(l.next_state));
  }
  // A sole output with neither bad nor justice entries is read as the bad signal, as in older
  // AIGER files. In other cases outputs are not read. Bad signals are negated because a property
  // literal states what should hold.
  if (r.num_outputs == 1 && r.num_bad == 0 && r.num_justice == 0) {
    add_aiger_property(aig_not(table.translate(r.outputs[0].literal)), Property::SAFETY);
  } else {
    for (unsigned i = 0; i < r.num_bad; i++)
      add_aiger_property(aig_not(table.translate(r.bad[i].literal)), Property::SAFETY);
  }
  for (unsigned i = 0; i < r.num_constraints; i++)
    if (marked(r.constraints[i].literal)) add_aiger_constraint(table.translate(r.constraints[i].literal));

  // Justice with fairness: a monitor whose flag k records that condition k
  // held since all conditions last held; the free input r may clear them.
  const unsigned nf = r.num_fairness;
  for (unsigned j = 0; j < r.num_justice; j++) {
    const aiger_symbol &just = r.justice[j];
    const uint64_t g = static_cast<uint64_t>(just.num_lits) + nf;
    // Fairness conditions come first, then the justice literals, so k runs over both as one list.
    auto cond = [&](uint64_t k) {
      return table.translate(k < nf ? r.fairness[k].literal : just.lits[k - nf]);
    };
    AigLit acc = m.aig_true();
    // One condition that holds infinitely often is already the event to watch, so it serves
    // without flags.
    if (g == 1) {
      acc = cond(0);
    } else {
      AigList s, w;
      for (uint64_t k = 0; k < g; k++) s.push_back(fresh_var());
      for (uint64_t k = 0; k < g; k++) {
        // A condition counts as seen if it holds now or its flag is set, so acc is true in the
        // very step that completes the set.
        w.push_back(lor(m, cond(k), s[k]));
        acc = m.aig_and(acc, w[k]);
      }
      AigLit rv = fresh_var();
      add_aiger_input(rv);
      AigLit z = lor(m, rv, acc);
      // With two conditions, the first at step 0 and the second at step 1, the flags go 00, 10 and
      // acc holds at step 1, which clears them to 00. Had the input been true at step 0, the first
      // condition would have to occur again.
      for (uint64_t k = 0; k < g; k++) add_aiger_latch(s[k], m.aig_false(), m.aig_and(aig_not(z), w[k]));
    }
    // The event recurs forever exactly when each condition does, so the property says that it
    // eventually stops. With no condition at all acc is true, and any infinite path violates the
    // property.
    add_aiger_property(aig_not(acc), Property::LIVENESS);
  }
  return true;
}

bool Model::init_from_aiger(const char *file_name)
{
  aiger *r = aiger_init();
  if (r == nullptr) return false;
  bool ok = false;
  // The library returns null on success and an error text otherwise.
  if (aiger_open_and_read_from_file(r, file_name) == nullptr) ok = init_from_aiger(r);
  // The model keeps no pointer into the record, so it is freed whether or not the load worked.
  aiger_reset(r);
  return ok;
}

void Model::debug_dump(bool brief)
{
  std::ostream &out = std::cout;
  out << "BEGIN MODEL DUMP\n";
  out << "INPUTS " << input_vars.size() << "\n";
  for (AigLit v : input_vars) out << AigManager::aig2str(v) << "\n";
  out << "\nSTATEVARS " << state_vars.size() << "\n";
  for (AigLit v : state_vars) out << AigManager::aig2str(v) << "\n";
  if (!brief) {
    out << "\nLATCHES\n";
    for (size_t i = 0; i < state_vars.size(); i++) {
      out << "-- " << i << " --\n";
      out << "INIT\n";
      AigManager::aig2aiger(init_value(state_vars[i]), out);
      out << "NEXT\n";
      AigManager::aig2aiger(next_value(state_vars[i]), out);
    }
    out << "\nCONSTRAINT\n";
    AigManager::aig2aiger(constraint_lit, out);
    out << "\nPROPERTIES\n";
    for (size_t i = 0; i < props.size(); i++) {
      out << "-- " << i << " --\n";
      AigManager::aig2aiger(props[i].lit, out);
    }
  }
  out << "END MODEL DUMP" << std::endl;
}

}  // namespace pelkor
