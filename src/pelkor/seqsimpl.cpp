// Sequential simplification. Every step builds a new model by copying in
// node-id order (children before parents), never editing in place and
// never recursing.
#include "pelkor/seqsimpl.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <string>

#include "pelkor/prover.h"
#include "pelkor/unroll.h"

namespace pelkor {

namespace {

// Shrinks a sequential model before a proof and carries counterexamples back to the input model.
// simplify() simulates with unknown inputs, substitutes latches found constant or equal, then
// alternates cone reduction with structural latch merging until nothing merges. td() may then move
// the initial states td_depth steps ahead, and keeps that only if enough latches disappear.
// get_trace() relies on found, td_applied, td_depth and td_vars left by those two, so the order is
// simplify, td, get_trace. Variable indices survive each copy, which lets a trace be mapped back
// by index.
AigLit signed_as(AigLit src, AigLit img) { return aig_sign(src) ? aig_not(img) : img; }

struct BitsHash {
  size_t operator()(const std::vector<bool> &v) const { return std::hash<std::vector<bool>>()(v); }
};

}  // namespace

// Builds an image literal in dst for each kept node of src: inputs and latches first, then gates,
// then the latch functions, properties and constraint that read them. keep holds unsigned
// literals, and null keeps everything. inits, when given, runs parallel to src's statevars(). The
// entries of subst are rewritten into literals of dst.
void copy_with_subst(Model *src, Model *dst, AigSubst &subst, const AigLitSet *keep, const AigList *inits,
                     const std::vector<Property> *props)
{
  AigManager &s = *src->aig_manager;
  AigManager &d = *dst->aig_manager;
  auto selected = [&](AigLit a) { return keep == nullptr || keep->count(aig_regular(a)) != 0; };
  AigIdMap<AigLit> image;
  image.data.reserve(s.get_next_id());
  image[s.aig_true()] = d.aig_true();
  for (AigLit x : src->inputs()) {
    if (!selected(x)) continue;
    AigLit v = d.aig_var(aig_var_index(x));
    dst->add_aiger_input(v);
    image[x] = v;
  }
  for (AigLit x : src->statevars()) {
    if (!selected(x)) continue;
    auto it = subst.find(x);
    AigLit img;
    if (it == subst.end()) {
      img = d.aig_var(aig_var_index(x));
    } else {
      // The target must be a constant or a variable, possibly negated, never a gate. Chains are
      // not followed: with x to y and y to true, x would still become y. Callers therefore map to
      // latches that are not substituted themselves.
      AigLit e = it->second;
      if (aig_regular(e) == s.aig_true())
        img = signed_as(e, d.aig_true());
      else
        img = signed_as(e, d.aig_var(aig_var_index(e)));
      it->second = img;
    }
    image[x] = img;
  }
  // Carried over so that variables made later in dst do not reuse an index already copied.
  dst->next_var_index = src->next_var_index;
  dst->aiger_maxvar = src->aiger_maxvar;
  // A variable leaf that is neither an input nor a latch (made by an engine
  // or a stage) keeps its index.
  auto leaf = [&](AigLit n) -> AigLit {
    AigLit &img = image[n];
    if (img == 0 && !aig_is_and(n) && selected(n)) img = d.aig_var(aig_var_index(n));
    return img;
  };
  AigList ands(s.ands_begin(), s.ands_end());
  if (!std::is_sorted(ands.begin(), ands.end(), aig_lt)) std::sort(ands.begin(), ands.end(), aig_lt);
  for (AigLit n : ands) {
    if (!selected(n)) continue;
    AigLit l = aig_left(n), r = aig_right(n);
    AigLit il = leaf(aig_regular(l)), ir = leaf(aig_regular(r));
    // A zero image means a child was not kept. The gate is skipped, and mapped() throws only if
    // something that is copied needs it.
    if (il == 0 || ir == 0) continue;
    image[n] = d.aig_and(signed_as(l, il), signed_as(r, ir));
  }
  auto mapped = [&](AigLit a) -> AigLit {
    AigLit img = leaf(aig_regular(a));
    if (img == 0) throw std::logic_error("copy_with_subst: literal without image");
    return signed_as(a, img);
  };
  const AigList &sv = src->statevars();
  for (size_t i = 0; i < sv.size(); i++) {
    AigLit x = sv[i];
    if (!selected(x)) continue;
    AigLit init = inits != nullptr ? (*inits)[i] : src->init_value(x);
    // A substituted latch is still added under its own variable. Its readers now use the image, so
    // nothing reaches it and a following Coi pass drops it.
    dst->add_aiger_latch(d.aig_var(aig_var_index(x)), mapped(init), mapped(src->next_value(x)));
  }
  const std::vector<Property> &pl = props != nullptr ? *props : src->properties();
  // Properties whose literal was not kept are left out, so property indices agree with src only
  // when none is dropped.
  for (const Property &p : pl)
    if (selected(p.lit)) dst->add_aiger_property(mapped(p.lit), p.type);
  if (selected(src->constraint())) dst->set_aiger_constraint(mapped(src->constraint()));
}

Model *Coi::simplify(const std::vector<Property> &props)
{
  // Walks back from the properties and the constraint with an explicit stack. A latch pulls in
  // both its initial value and its next-state function; the visited set ends the walk on latch
  // feedback. An empty list stands for all properties of the source.
  const std::vector<Property> &pl = props.empty() ? source->properties() : props;
  AigList stack;
  for (const Property &p : pl) stack.push_back(p.lit);
  stack.push_back(source->constraint());
  AigLitSet visited;
  while (!stack.empty()) {
    AigLit a = aig_regular(stack.back());
    stack.pop_back();
    if (!visited.insert(a).second) continue;
    if (source->is_statevar(a)) {
      stack.push_back(source->init_value(a));
      stack.push_back(source->next_value(a));
    } else if (aig_is_and(a)) {
      stack.push_back(aig_left(a));
      stack.push_back(aig_right(a));
    }
  }
  Model tmp;
  AigSubst empty;
  // No property list is passed, so a property that was not asked for is still copied if its
  // literal happens to lie in the cone.
  copy_with_subst(source, &tmp, empty, &visited, nullptr, nullptr);
  // The result belongs to this object, and the next call replaces it.
  model.reset(new Model());
  tmp.transfer_to(*model);
  return model.get();
}

// ---------------------------------------------------------------------------
// Ternary simulation

void TSim::simulate(int abstract_after)
{
  // Runs the model with all inputs unknown, so state i covers each concrete state reachable in i
  // steps. The run ends when a state repeats, when no latch value is known, or when the size bound
  // is hit; info sums up the values each latch took.
  states.clear();
  info.clear();
  cycle_start = -1;
  const AigList &sv = model->statevars();
  const AigManager &m = *model->aig_manager;
  std::vector<xbool::value> inputs(model->inputs().size(), xbool::X);
  states.emplace_back();
  for (AigLit x : sv) {
    AigLit i = model->init_value(x);
    // An uninitialised latch, or one whose initial value is computed from other signals, starts as
    // unknown.
    xbool::value v = i == m.aig_true() ? xbool::T : i == m.aig_false() ? xbool::F : xbool::X;
    states[0].push_back(v);
    info[x] = ValInfo(static_cast<uint8_t>(v), v == xbool::X);
  }
  struct StateIdx_hash_eq {
    const std::vector<std::vector<xbool::value>> *st;
    size_t operator()(int32_t i) const
    {
      uint64_t h = 0;
      for (xbool::value v : (*st)[static_cast<size_t>(i)]) h = 5 * h + static_cast<uint64_t>(v);
      return static_cast<size_t>(h);
    }
    bool operator()(int32_t a, int32_t b) const
    {
      return (*st)[static_cast<size_t>(a)] == (*st)[static_cast<size_t>(b)];
    }
  };
  // The set stores state indices and hashes the states behind them. It points to the outer vector,
  // so growth does no harm, but a state must not change once its index is inserted; that is why
  // abstraction comes before the insertion.
  StateIdx_hash_eq he{&states};
  std::unordered_set<int32_t, StateIdx_hash_eq, StateIdx_hash_eq> seen(16, he, he);
  seen.insert(0);
  ModelSim sim(model);
  sim.init(states[0]);
  if (verbosity > 1)
    std::cout << "tsim: reached state 0: " << ModelSim::state2str(states[0]) << std::endl;
  bool abstracted = false, all_x = false, gave_up = false;
  for (int32_t i = 1;; i++) {
    if (static_cast<uint64_t>(states.size()) * std::max<size_t>(sv.size(), 1) > max_entries ||
        i == INT32_MAX) {
      gave_up = true;
      break;
    }
    states.emplace_back();
    sim.step(inputs);
    std::vector<xbool::value> &cur = states.back();
    bool any_known = false;
    for (AigLit x : sv) {
      xbool::value v = sim.value(x);
      cur.push_back(v);
      if (v != xbool::X) any_known = true;
      ValInfo &vi = info[x];
      // Once unknown, a latch stays marked. Otherwise val moves from 0 or 1 to 2 at the first
      // change: values 0, 0, 1 leave val at 2 with seen_x false, which is not constant but still
      // usable for equivalences.
      if (vi.seen_x) continue;
      if (v == xbool::X)
        vi = ValInfo(2, true);
      else if (static_cast<uint8_t>(v) != vi.val)
        vi.val = 2;
    }
    // Each latch is marked as seen unknown by now, so further steps could teach nothing.
    if (!any_known) {
      all_x = true;
      break;
    }
    if (verbosity > 1)
      std::cout << "tsim: reached state " << i << ": " << ModelSim::state2str(cur) << std::endl;
    auto it = seen.find(i);
    if (it != seen.end()) {
      // If state 3 equals state 1, the cycle starts at 1. After an abstraction the sequence is no
      // longer the plain simulation, so no cycle start is reported.
      if (!abstracted) cycle_start = *it;
      break;
    }
    // With abstract_after at 25, abstraction is tried at steps 30, 40 and so on until the run
    // closes.
    if (abstract_after > 0 && i > abstract_after && i % 10 == 0) {
      if (abstract_cur_state(states[static_cast<size_t>(i)], states[static_cast<size_t>(i) - 1]) > 0) {
        // The simulator must continue from the weakened state, or its next step would not follow
        // from the recorded one.
        sim.init(states[static_cast<size_t>(i)]);
        abstracted = true;
      }
      // Looked up again because the weakened state may equal an earlier one.
      it = seen.find(i);
      if (it != seen.end()) {
        if (!abstracted) cycle_start = *it;
        break;
      }
    }
    seen.insert(i);
  }
  if (gave_up) {
    // The sequence did not close within the bound: nothing is known.
    for (auto &e : info) e.second = ValInfo();
    cycle_start = -1;
  }
  if (verbosity > 0) {
    if (all_x) std::cout << "tsim: reached all X state" << std::endl;
    std::cout << "tsim: performed " << states.size() << " steps" << std::endl;
    if (cycle_start >= 0) std::cout << "tsim: found cycle from " << cycle_start << std::endl;
  }
}

// Gives 0 when the latch is not known to be constant. The sign is applied to the constant: for a
// latch stuck at true, its negation gives false.
AigLit TSim::is_const(AigLit lit) const
{
  auto it = info.find(aig_regular(lit));
  if (it == info.end() || it->second.seen_x || it->second.val > 1) return 0;
  AigLit c = it->second.val == 1 ? model->aig_manager->aig_true() : model->aig_manager->aig_false();
  return aig_sign(lit) ? aig_not(c) : c;
}

bool TSim::is_concrete(AigLit lit) const
{
  auto it = info.find(aig_regular(lit));
  return it != info.end() && !it->second.seen_x;
}

void TSim::extract_concrete_states(std::vector<std::vector<bool>> *out)
{
  out->clear();
  const AigList &sv = model->statevars();
  for (size_t j = 0; j < sv.size(); j++) {
    // An entry is added for each latch so that positions match statevars(). It stays empty for a
    // latch that is constant or was ever unknown, and callers read empty as no candidate.
    out->emplace_back();
    auto it = info.find(sv[j]);
    if (it == info.end()) it = info.emplace(sv[j], ValInfo()).first;
    if (it->second.seen_x || it->second.val != 2) continue;
    std::vector<bool> &bits = out->back();
    bits.reserve(states.size());
    for (const auto &s : states) bits.push_back(s[j] != xbool::F);
  }
}

// Makes unknown those latches that differ from the previous state, which speeds up convergence.
// With cur 1, 0, X and prev 0, 0, 1 the result is X, 0, X and the count is 1.
size_t TSim::abstract_cur_state(std::vector<xbool::value> &cur, const std::vector<xbool::value> &prev)
{
  size_t n = std::min(cur.size(), std::min(prev.size(), model->statevars().size())), changed = 0;
  for (size_t j = 0; j < n; j++)
    if (cur[j] != prev[j] && cur[j] != xbool::X) {
      cur[j] = xbool::X;
      changed++;
    }
  return changed;
}

// ---------------------------------------------------------------------------
// Simplification

SeqSimpl::SeqSimpl(const Options &o, Model *in)
    : opts(o), input(in), verbosity(o.verb), td_steps(o.simpl_td), td_min(o.simpl_td_min)
{
}

// Merges latches whose next-state functions are the same node up to sign and whose initial values
// agree under that sign. If x starts at 0 with next g, and y starts at 1 with next not g, then y
// becomes not x. When nothing merges it returns false and leaves out untouched.
bool SeqSimpl::merge_equivalent_latches(Model *in, Model *out)
{
  AigSubst subst;
  std::unordered_map<AigLit, AigLit> by_next;
  const AigLit T = in->aig_manager->aig_true(), F = in->aig_manager->aig_false();
  for (AigLit x : in->statevars()) {
    AigLit t = in->init_value(x), n = in->next_value(x);
    // A latch that starts at a constant and keeps loading the same constant never changes.
    if (n == T && t == T) {
      subst[x] = T;
      found = true;
    } else if (n == F && t == F) {
      subst[x] = F;
      found = true;
    } else {
      auto it = by_next.find(aig_regular(n));
      if (it != by_next.end()) {
        AigLit v = it->second, w = aig_regular(v);
        bool same = aig_sign(n) == aig_sign(v);
        AigLit f = in->init_value(w);
        if (!same) f = aig_not(f);
        // Without equal starting values the latches could differ at step 0, so both stay. An
        // uninitialised latch has itself as its initial value and so does not match another
        // uninitialised one.
        if (t == f) {
          subst[x] = same ? w : aig_not(w);
          found = true;
        }
      } else {
        // Stores the literal whose next value is the unsigned node: a latch x with next not g is
        // entered as not x under g. Only the first latch for a node is entered, so a
        // representative is never substituted itself.
        by_next[aig_regular(n)] = aig_sign(n) ? aig_not(x) : x;
      }
    }
  }
  if (subst.empty()) return false;
  if (verbosity > 0) std::cout << "seqsimpl: found " << subst.size() << " latch equivalences" << std::endl;
  copy_with_subst(in, out, subst, nullptr, nullptr, nullptr);
  return true;
}

// Returns false and fills out with a plain copy when simulation finds nothing to substitute. In
// that case cycle_start is not written, so the caller's initial value stays in place.
bool SeqSimpl::do_model_simplification(Model &in, Model &out, int *cycle_start)
{
  TSim sim(&in, verbosity);
  sim.simulate(opts.tsim_abstract_start);
  std::vector<std::vector<bool>> bits;
  sim.extract_concrete_states(&bits);
  AigSubst subst;
  size_t nconst = 0, neq = 0;
  const AigList &sv = in.statevars();
  // The first latch with each bit vector, so the search below is one lookup.
  std::unordered_map<std::vector<bool>, size_t, BitsHash> first;
  for (size_t i = 0; i < sv.size(); i++) {
    AigLit c = sim.is_const(sv[i]);
    if (c != 0) {
      if (find_constants) {
        subst[sv[i]] = c;
        nconst++;
        found = true;
      }
    } else if (!bits[i].empty() && find_equivalences) {
      // The first latch with a given history represents the later ones. Only equal histories
      // match; latches that are complements of each other are left to the structural merge.
      auto ins = first.emplace(bits[i], i);
      if (!ins.second) {
        subst[sv[i]] = sv[ins.first->second];
        neq++;
        found = true;
      }
    }
  }
  if (subst.empty()) {
    copy_with_subst(&in, &out, subst, nullptr, nullptr, nullptr);
    return false;
  }
  if (verbosity > 0)
    std::cout << "tsim: found " << nconst << " constants and " << neq << " latch equivalences" << std::endl;
  std::unique_ptr<Model> work(new Model());
  copy_with_subst(&in, work.get(), subst, nullptr, nullptr, nullptr);
  // Merging two latches can make the next-state functions of others coincide, so the pass repeats.
  // It ends because each merge leaves at least one latch unread, and the next cone reduction
  // removes it.
  for (;;) {
    Coi coi(work.get());
    Model *reduced = coi.simplify({});
    std::unique_ptr<Model> next(new Model());
    if (merge_equivalent_latches(reduced, next.get())) {
      work = std::move(next);
      continue;
    }
    reduced->transfer_to(out);
    if (cycle_start != nullptr) *cycle_start = sim.get_cycle_start();
    return true;
  }
}

// Chooses the unrolling depth from the cycle start c, capped by td_steps and raised to td_min; -1
// means no decomposition. With a cap of 10 and a minimum of 3, c = 5 gives 5, 40 gives 10, 1 gives
// 3, and -1 (no cycle) gives 3.
int SeqSimpl::compute_td_depth(int c) const
{
  const int N = td_steps, M = td_min;
  if (N <= 0 && M <= 0) return -1;
  int d;
  if (c < 0 || N == 0) {
    d = M != 0 ? M : c;
  } else {
    d = std::min(N, c);
    if (M != 0 && M > d) d = M;
  }
  return d > 0 ? d : -1;
}

// Must run before td(), which works on the model and depth stored here. The returned model stays
// owned by this object.
Model *SeqSimpl::simplify()
{
  int cycle = -1;
  std::unique_ptr<Model> result(new Model());
  simplified = do_model_simplification(*input, *result, &cycle);
  td_depth = compute_td_depth(cycle);
  model = std::move(result);
  if (simplified && verbosity > 0)
    std::cout << "seqsimpl: (" << input->statevars().size() << ", " << input->inputs().size() << ") -> ("
              << model->statevars().size() << ", " << model->inputs().size() << ")" << std::endl;
  return model.get();
}

// ---------------------------------------------------------------------------
// Temporal decomposition

bool SeqSimpl::check_td_factor(const Model &before, const Model &after) const
{
  const size_t L = before.statevars().size();
  if (L == 0) return false;
  // Percentage of latches left. With a factor of 90, going from 100 latches to 89 is accepted and
  // to 90 is not.
  const double ratio = static_cast<double>(after.statevars().size()) / static_cast<double>(L) * 100.0;
  return static_cast<double>(opts.simpl_td_factor) > ratio;
}

// Replaces the initial states of m by the states reached after K steps, written over fresh
// variables for the inputs and uninitialised latches of the prefix. It returns false before
// changing m when decomposition is off or an initial value is not supported.
bool SeqSimpl::do_temporal_decomposition(Model &m, int h)
{
  const int N = td_steps, M = td_min;
  if (N <= 0 && M <= 0) return false;
  int K;
  if (h >= 0 && N != 0) {
    // The same limits as in compute_td_depth, so a depth computed there passes through unchanged.
    int d = std::min(N, h);
    K = (M != 0 && M >= d) ? M : d;
  } else {
    K = M != 0 ? M : h;
  }
  if (K <= 0) return false;
  AigManager &aig = *m.aig_manager;
  const AigList &sv = m.statevars();
  // A fresh variable stands for an uninitialised latch's first value; an
  // initial value computed from other signals would be lost that way.
  for (AigLit x : sv) {
    AigLit i = m.init_value(x);
    if (i != aig.aig_true() && i != aig.aig_false() && i != x) return false;
  }
  if (verbosity > 0) std::cout << "tdecomp: unrolling " << K << " cycles" << std::endl;
  // Variables numbered from here on are created by the unrolling, and all of them are registered
  // as inputs further down.
  const int32_t base = m.next_var_index;
  AigList inits, fresh_init(sv.size(), 0);
  std::vector<Property> new_props;
  {
    ModelUnroll un(&m, false);
    for (size_t i = 0; i < sv.size(); i++) {
      AigLit init = m.init_value(sv[i]);
      if (init == aig.aig_true() || init == aig.aig_false()) {
        // Seeding the cache fixes the values at step 0 before anything is unrolled on top of them.
        un.cache.emplace(ModelUnroll::Key{sv[i], 0}, init);
      } else {
        fresh_init[i] = m.fresh_var();
        un.cache.emplace(ModelUnroll::Key{sv[i], 0}, fresh_init[i]);
      }
    }
    for (AigLit x : m.inputs()) un.cache.emplace(ModelUnroll::Key{x, 0}, m.fresh_var());
    // The new initial values, in the order of statevars() as copy_with_subst expects.
    for (AigLit x : sv) inits.push_back(un.unroll(x, K));
    // Copied first, because each constraint added below changes the model's own. Without the
    // constraints of steps 0 to K, the new initial states could come from a prefix that the model
    // forbids.
    const AigLit C = m.constraint();
    for (int j = 0; j <= K; j++) m.add_aiger_constraint(un.unroll(C, j));
    // Without a separate check of the prefix, its steps are folded into each property, so a
    // violation there falsifies the new property too.
    if (!opts.td_prefix_bmc) {
      for (const Property &p : m.properties()) {
        AigLit v = p.lit;
        for (int j = 0; j <= K; j++) v = aig.aig_and(v, un.unroll(p.lit, j));
        new_props.emplace_back(v, p.type);
      }
    }
    td_vars.clear();
    const AigList in_copy = m.inputs();
    for (AigLit x : in_copy)
      for (int j = 0; j <= K; j++)
        td_vars[aig_var_index(un.unroll(x, j))] = {aig_var_index(x), j};
    for (size_t i = 0; i < sv.size(); i++)
      if (fresh_init[i] != 0) td_vars[aig_var_index(fresh_init[i])] = {aig_var_index(sv[i]), 0};
  }
  // Done only after td_vars has been filled, so that the fresh variables are not themselves taken
  // for original inputs.
  for (int32_t v = base; v < m.next_var_index; v++) m.add_aiger_input(aig.aig_var(v));
  Model copy;
  AigSubst empty;
  copy_with_subst(&m, &copy, empty, nullptr, &inits, opts.td_prefix_bmc ? nullptr : &new_props);
  copy.transfer_to(m);
  td_depth = K;
  return true;
}

Model *SeqSimpl::td()
{
  if (td_depth <= 0 || !model) return model.get();
  Model backup;
  AigSubst empty;
  // The decomposition overwrites *model, so a copy is needed to go back to if too few latches
  // disappear. Both outcomes are moved into the same object, so the pointer returned by simplify()
  // stays valid.
  copy_with_subst(model.get(), &backup, empty, nullptr, nullptr, nullptr);
  if (do_temporal_decomposition(*model, td_depth)) {
    Model result;
    do_model_simplification(*model, result, nullptr);
    if (check_td_factor(*model, result)) {
      td_applied = true;
      if (verbosity > 0)
        std::cout << "tdecomp: (" << model->statevars().size() << ", " << model->inputs().size() << ") -> ("
                  << result.statevars().size() << ", " << result.inputs().size() << ")" << std::endl;
      result.transfer_to(*model);
    } else {
      if (verbosity > 0) std::cout << "tdecomp: no improvement found, reverting original model" << std::endl;
      td_depth = 0;
      backup.transfer_to(*model);
    }
  }
  return model.get();
}

// ---------------------------------------------------------------------------
// Counterexample lifting

void SeqSimpl::get_trace(size_t prop_index, const std::vector<AigList> &trace, int loop, std::vector<AigList> &out,
                         int &out_loop)
{
  // Lifts a trace in three stages: rebuild the steps cut off by decomposition, translate the
  // remaining steps to input-model variables, then replay on the input model to recover latch
  // values. For a liveness lasso the replay also has to close a loop again.
  out.clear();
  Model &in = *input;
  AigManager &aig = *in.aig_manager;
  const AigList &inputs = in.inputs();
  const AigList &sv = in.statevars();
  // Variable index -> variable of the input model (inputs and latches only).
  std::unordered_map<int32_t, AigLit> var_of;
  std::unordered_map<int32_t, size_t> input_pos, state_pos;
  for (size_t i = 0; i < inputs.size(); i++) {
    var_of[aig_var_index(inputs[i])] = inputs[i];
    input_pos[aig_var_index(inputs[i])] = i;
  }
  for (size_t i = 0; i < sv.size(); i++) {
    var_of[aig_var_index(sv[i])] = sv[i];
    state_pos[aig_var_index(sv[i])] = i;
  }
  const bool live = prop_index < in.properties().size() && in.properties()[prop_index].type == Property::LIVENESS;
  size_t P = 0;
  if (td_applied && td_depth > 0) {
    if (verbosity > 0) std::cout << "tdecomp: completing cex trace with " << td_depth << " initial steps" << std::endl;
    out.resize(static_cast<size_t>(td_depth));
    P = static_cast<size_t>(td_depth);
    if (!trace.empty())
      for (AigLit l : trace[0]) {
        auto it = td_vars.find(aig_var_index(l));
        // The prefix values sit in trace[0] as fresh variables. With td_depth 3, a negated
        // variable recorded as {12, 2} puts not v12 into out[2]. Copies for step 3 are skipped,
        // because trace[0] itself becomes out[3].
        if (it == td_vars.end() || it->second.second >= td_depth) continue;
        AigLit v = aig.aig_var(it->second.first);
        out[static_cast<size_t>(it->second.second)].push_back(aig_sign(l) ? aig_not(v) : v);
      }
  }
  for (const AigList &step : trace) {
    out.emplace_back();
    for (AigLit l : step) {
      auto it = var_of.find(aig_var_index(l));
      // Variables that the input model does not have as an input or latch are dropped here.
      if (it != var_of.end()) out.back().push_back(aig_sign(l) ? aig_not(it->second) : it->second);
    }
  }
  // With three prefix steps, loop index 2 becomes 5.
  out_loop = loop < 0 ? -1 : static_cast<int>(P) + loop;
  if (!(td_applied || found || opts.full_cex)) return;

  if (verbosity > 0) std::cout << "seqsimpl: completing cex trace with simulation" << std::endl;
  // Comparing states for a loop needs definite values, so unassigned signals count as false there;
  // otherwise they stay unknown and are left out of the latch values.
  const xbool::value D = (live || opts.full_cex) ? xbool::F : xbool::X;
  std::vector<xbool::value> ivals(inputs.size(), D), svals(sv.size(), D);
  for (size_t i = 0; i < sv.size(); i++) {
    AigLit init = in.init_value(sv[i]);
    if (init == aig.aig_true()) svals[i] = xbool::T;
    if (init == aig.aig_false()) svals[i] = xbool::F;
  }
  // The trace chooses the starting values of uninitialised latches. They are read now because the
  // replay below strips latch literals from each step.
  if (!out.empty())
    for (AigLit l : out[0]) {
      auto it = state_pos.find(aig_var_index(l));
      if (it != state_pos.end()) svals[it->second] = aig_sign(l) ? xbool::F : xbool::T;
    }
  ModelSim sim(&in);
  sim.init(svals);
  const AigLit plit = prop_index < in.properties().size() ? in.properties()[prop_index].lit : aig.aig_true();
  std::vector<bool> bad;  // for a live property: the bad event at each step
  auto list_inputs = [&](AigList &step) {
    step.clear();
    // Writes a literal for each input in order, so the first inputs.size() literals of a step are
    // its inputs. The loop search relies on this layout.
    for (size_t i = 0; i < inputs.size(); i++) step.push_back(ivals[i] != xbool::F ? inputs[i] : aig_not(inputs[i]));
  };
  auto append_state_and_step = [&](AigList &step) {
    // Latches are listed before the simulator moves, so a step holds its inputs together with the
    // state in which they are applied.
    for (AigLit x : sv) {
      xbool::value v = sim.value(x);
      if (v != xbool::X) step.push_back(v == xbool::T ? x : aig_not(x));
    }
    // The property's value at this step: a latch is read before the step
    // moves it, gates and inputs after the step has set them.
    const bool latch_prop = in.is_statevar(aig_regular(plit));
    xbool::value pv = latch_prop ? sim.value(plit) : xbool::X;
    sim.step(ivals);
    if (!latch_prop) pv = sim.value(plit);
    // Stays parallel to out, one entry per replayed step.
    bad.push_back(pv == xbool::F);
  };
  auto set_inputs = [&](const AigList &lits) {
    // Reset first, so that an input missing from this step does not keep its value from the
    // previous one.
    std::fill(ivals.begin(), ivals.end(), D);
    for (AigLit l : lits) {
      auto it = input_pos.find(aig_var_index(l));
      if (it != input_pos.end() && aig_regular(l) == inputs[it->second])
        ivals[it->second] = aig_sign(l) ? xbool::F : xbool::T;
    }
  };
  for (AigList &step : out) {
    set_inputs(step);
    AigList kept;
    for (AigLit l : step) {
      auto it = input_pos.find(aig_var_index(l));
      if (it != input_pos.end() && aig_regular(l) == inputs[it->second]) kept.push_back(l);
    }
    step.swap(kept);
    if (live) list_inputs(step);
    append_state_and_step(step);
  }
  if (!(live && loop >= 0)) return;

  // Repeat the loop's inputs until the replayed state closes a loop that
  // holds the property's bad event.
  const size_t L = P + static_cast<size_t>(loop);
  const size_t n = out.size();
  const size_t before = out.size();
  // s is the step whose inputs were replayed last and k counts the added steps. With L = 2 and n =
  // 5, the inputs of steps 2, 3, 4, 2 and so on are repeated.
  size_t k = 0, s = n;
  const size_t nI = inputs.size();
  std::vector<xbool::value> cur(sv.size());
  // Each added step scans the trace: keep the bound small (a bug shows as an error, not a hang).
  const size_t limit = 4096 + 64 * n;
  for (;;) {
    for (size_t j = 0; j < sv.size(); j++) cur[j] = sim.value(sv[j]);
    bool bad_seen = false;
    // Scan from the end so that bad_seen tells whether [i, end] holds one.
    size_t close = SIZE_MAX;
    for (size_t i = out.size(); i-- > L;) {
      if (bad[i]) bad_seen = true;
      if (!bad_seen) continue;
      const AigList &st = out[i];
      // A shorter step has a latch of unknown value and cannot be matched.
      bool equal = st.size() == nI + sv.size();
      for (size_t j = 0; equal && j < sv.size(); j++)
        equal = (aig_sign(st[nI + j]) ? xbool::F : xbool::T) == cur[j];
      // The scan runs backwards and overwrites close, so the earliest matching step wins.
      if (equal) close = i;
    }
    if (close != SIZE_MAX) {
      out_loop = static_cast<int>(close);
      if (k > 0 && verbosity > 0)
        std::cout << "extended looping trace from size " << before << " to size " << out.size() << std::endl;
      return;
    }
    if (k > 0 && verbosity > 0 && k % 10 == 0) std::cout << "extending trace to size " << out.size() << std::endl;
    if (k >= limit) throw Prover::error("the looping trace does not close on the model");
    s = s + 1 < n ? s + 1 : L;
    // Copied out, because the emplace_back below may move the steps in memory.
    AigList src(out[s].begin(), out[s].begin() + static_cast<std::ptrdiff_t>(std::min(nI, out[s].size())));
    set_inputs(src);
    out.emplace_back();
    AigList &step = out.back();
    list_inputs(step);
    append_state_and_step(step);
    k++;
  }
}

}  // namespace pelkor
