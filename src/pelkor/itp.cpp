// The interpolation manager. Gates are encoded per group (a gate used by
// two groups gets two variables), leaves share one variable across groups,
// so a clause is a B clause exactly when all its variables occur in B
// groups. Every walk uses an explicit stack.
#include "pelkor/itp.h"

#include <stdexcept>
#include <string>

#include "pelkor/prover.h"

namespace pelkor {

namespace {

// While this is null, new_proof_solver takes the factory named in the options; once set, it
// overrides that name.
SatSolverFactory *installed_proof_factory = nullptr;

int32_t var_of(SatLit l) { return l < 0 ? -l : l; }

}  // namespace

void set_proof_factory(SatSolverFactory *f) { installed_proof_factory = f; }

// The argument true asks the factory for a solver that records proofs. An unknown solver name and
// a factory that returns null both end in Prover::error, so the caller never receives null.
SatSolver *new_proof_solver(const Options &opts)
{
  SatSolverFactory *f = installed_proof_factory;
  if (f == nullptr) f = SatSolverFactory::get(opts.solver);
  if (f == nullptr) throw Prover::error("unknown solver `" + opts.solver + "'");
  SatSolver *s = f->new_satsolver(true);
  if (s == nullptr) throw Prover::error("no proof generation available for solver " + opts.solver);
  return s;
}

uint64_t get_proof(SatSolver *s, const Options &opts)
{
  // A root of 0 is no proof: walking it would read a node that is not there.
  const uint64_t p = s->get_unsat_proof();
  if (p == 0) throw Prover::error("no proof generation available for solver " + opts.solver);
  return p;
}

// ---- group sink ----

void ItpSatSolver::add_clause(const std::vector<SatLit> &clause)
{
  solver->add_clause(clause);
  // Recording the variables here is what later tells which group a clause touches. A clause sent
  // straight to the solver would leave its variables out of the group.
  for (SatLit l : clause) {
    const int32_t v = var_of(l);
    vars->insert(v);
    if (v > max_var) max_var = v;
  }
}

// ---- unroller ----

AigLit ItpUnroll::unroll(AigLit a, int frame)
{
  if (frame < 0) throw std::invalid_argument("unroll: negative time frame");
  // Results are cached per regular node and frame, and signs are applied only on reading, by img.
  // The stacks nodes and frames move in step; an entry stays on them until what it depends on is
  // cached.
  auto cached = [&](AigLit n, int32_t f) -> bool { return cache.find(Key{n, f}) != cache.end(); };
  auto img = [&](AigLit x, int32_t f) {
    const AigLit r = cache.at(Key{aig_regular(x), f});
    return aig_sign(x) ? aig_not(r) : r;
  };
  AigList nodes{aig_regular(a)};
  std::vector<int32_t> frames{frame};
  while (!nodes.empty()) {
    const AigLit n = nodes.back();
    const int32_t f = frames.back();
    if (cached(n, f)) {
      nodes.pop_back();
      frames.pop_back();
      continue;
    }
    if (aig_is_and(n)) {
      const AigLit l = aig_left(n), r = aig_right(n);
      const bool hl = cached(aig_regular(l), f), hr = cached(aig_regular(r), f);
      if (hl && hr) {
        nodes.pop_back();
        frames.pop_back();
        const AigLit x = own_aig.aig_and(img(l, f), img(r, f));
        cache.emplace(Key{n, f}, x);
        continue;
      }
      if (!hr) nodes.push_back(aig_regular(r)), frames.push_back(f);
      if (!hl) nodes.push_back(aig_regular(l)), frames.push_back(f);
      continue;
    }
    // The next value of a state variable at frame f is its current value at frame f + 1. Both get
    // the same variable, which is what links consecutive frames: the next state of x at frame 0
    // and x itself at frame 1 are one literal.
    if (model->is_nextstatevar(n)) {
      const AigLit sv = model->cur(n);
      if (!cached(sv, f + 1)) {
        nodes.push_back(sv);
        frames.push_back(f + 1);
        continue;
      }
      nodes.pop_back();
      frames.pop_back();
      // A copy: the insertion may move the entry it reads.
      const AigLit v = cache.at(Key{sv, f + 1});
      cache.emplace(Key{n, f}, v);
      continue;
    }
    nodes.pop_back();
    frames.pop_back();
    if (n == model->aig_manager->aig_true()) {
      cache.emplace(Key{n, f}, own_aig.aig_true());
      continue;
    }
    // A state variable or an input (anything else alike): frame 0 keeps the
    // index, later frames take fresh ones.
    AigLit v;
    if (f == 0) {
      v = own_aig.aig_var(aig_var_index(n));
    } else {
      if (fresh_var_index == INT32_MAX) throw std::overflow_error("unroll: no variable index left");
      v = own_aig.aig_var(fresh_var_index++);
    }
    // Copies of n from different frames all map back to n, so base can forget the frame.
    base_map[v] = n;
    cache.emplace(Key{n, f}, v);
  }
  return img(a, frame);
}

// Translates a literal of the unrolled graph into the model's own graph, rebuilding gates bottom
// up. An entry of 0 in base_map means not translated yet. Leaves must have been entered by unroll
// beforehand, and one without an entry raises logic_error.
AigLit ItpUnroll::base(AigLit a)
{
  AigManager &m = *model->aig_manager;
  base_map[own_aig.aig_true()] = m.aig_true();
  AigList stack{aig_regular(a)};
  while (!stack.empty()) {
    const AigLit n = stack.back();
    if (base_map[n] != 0) {
      stack.pop_back();
      continue;
    }
    if (!aig_is_and(n)) throw std::logic_error("base: a variable the unroller did not make");
    const AigLit l = aig_left(n), r = aig_right(n);
    const AigLit bl = base_map[l], br = base_map[r];
    if (bl != 0 && br != 0) {
      stack.pop_back();
      base_map[n] = m.aig_and(aig_sign(l) ? aig_not(bl) : bl, aig_sign(r) ? aig_not(br) : br);
      continue;
    }
    if (br == 0) stack.push_back(aig_regular(r));
    if (bl == 0) stack.push_back(aig_regular(l));
  }
  const AigLit b = base_map[a];
  return aig_sign(a) ? aig_not(b) : b;
}

// ---- manager ----

ItpManager::ItpManager(AigManager *a, SatSolver *s, bool simple) : aig(a), solver(s), simple_cnf(simple) {}

ItpManager::~ItpManager()
{
  // Released in the reverse order of their making: a converter writes to its sink, and a sink
  // points into its group's variable set. The solver and the graph are not deleted here.
  convs.clear();
  sinks.clear();
  group_vars.clear();
}

int ItpManager::new_group()
{
  const int g = num_groups();
  // The four vectors are indexed by group and must grow together. The set is allocated on its own
  // so that the pointer kept by the sink stays valid when group_vars reallocates.
  group_vars.push_back(std::make_unique<SatLitSet>());
  sinks.push_back(std::make_unique<ItpSatSolver>(solver, group_vars.back().get()));
  leaf_proxy.emplace_back();
  convs.push_back(std::make_unique<CnfConv>(aig, sinks.back().get(), simple_cnf, false));
  if (sinks.back()->max_var > max_var) max_var = sinks.back()->max_var;
  return g;
}

void ItpManager::set_group(int32_t var, int group)
{
  group_vars.at(static_cast<size_t>(group))->insert(var);
  if (var > max_var) max_var = var;
}

// Gives each leaf below a one solver variable, shared by all groups, and labels it in this group's
// converter. It has to run before the conversion, which would otherwise meet leaves without their
// shared label and lose the link between groups.
void ItpManager::add_vars(AigLit a, int group)
{
  CnfConv &conv = *convs[static_cast<size_t>(group)];
  visited.clear();
  stack.clear();
  stack.push_back(aig_regular(a));
  while (!stack.empty()) {
    const AigLit n = stack.back();
    stack.pop_back();
    if (!visited.insert(n).second) continue;
    if (aig_is_and(n)) {
      // A gate this group converted already has its leaves registered.
      if (conv.lookup(n) != satLit_Undef) continue;
      stack.push_back(aig_regular(aig_right(n)));
      stack.push_back(aig_regular(aig_left(n)));
      continue;
    }
    const uint64_t id = aig_id(n);
    if (id >= node_var.size()) node_var.resize(id + 1, 0);
    // Solver variables start at 1, so 0 marks a node that has none yet.
    if (node_var[id] == 0) {
      const int32_t v = solver->new_var();
      node_var[id] = v;
      var_node[v] = n;
    }
    if (conv.lookup(n) == satLit_Undef) conv.set_label(n, node_var[id]);
  }
}

SatLit ItpManager::clausify(AigLit a, int group)
{
  const size_t g = static_cast<size_t>(group);
  CnfConv &conv = *convs.at(g);
  ItpSatSolver &sink = *sinks[g];
  SatLit r = conv.lookup(a);
  if (r == satLit_Undef) {
    add_vars(a, group);
    r = conv.clausify(a);
  }
  // A leaf's variable is shared with other groups, so a clause made of it
  // alone would count as a B clause whoever asserts it: the group gets its
  // own variable equal to the leaf, and that is the literal it asserts.
  if (var_node.count(var_of(r)) != 0) {
    auto it = leaf_proxy[g].find(aig_regular(a));
    SatLit p;
    if (it != leaf_proxy[g].end()) {
      p = it->second;
    } else {
      const SatLit x = conv.lookup(aig_regular(a));
      p = sink.new_var();
      // Both clauses go through the sink, so proxy and leaf are recorded for this group. With leaf
      // variable 5 and proxy 9 they are (-9 5) and (9 -5), and asserting the negated leaf means
      // asserting -9.
      sink.add_clause(-p, x);
      sink.add_clause(p, -x);
      leaf_proxy[g][aig_regular(a)] = p;
    }
    r = aig_sign(a) ? -p : p;
  }
  // The returned literal may be asserted without passing through the sink, so its variable is
  // registered here as well.
  group_vars[g]->insert(var_of(r));
  if (var_of(r) > max_var) max_var = var_of(r);
  if (sink.max_var > max_var) max_var = sink.max_var;
  return r;
}

SatLit ItpManager::lookup(AigLit a, int group) { return convs.at(static_cast<size_t>(group))->lookup(a); }

void ItpManager::gc()
{
  for (auto &c : convs) c->gc();
}

void ItpManager::setup_groups_mask(const std::vector<int> &groups)
{
  // Indexed by solver variable, hence one more than max_var, which therefore has to cover every
  // variable registered in a group. Starting from all false drops the groups of an earlier call.
  mask.assign(static_cast<size_t>(max_var) + 1, false);
  for (int g : groups)
    for (SatLit v : *group_vars.at(static_cast<size_t>(g))) mask[static_cast<size_t>(v)] = true;
}

// Returns 0 for a variable that stands for no leaf, such as a gate or a proxy; callers must test
// for it before using the result as a literal.
AigLit ItpManager::getvar(SatLit l, ItpUnroll *unroller)
{
  auto it = var_node.find(var_of(l));
  if (it == var_node.end()) return 0;
  AigLit x = unroller != nullptr ? unroller->base(it->second) : it->second;
  return l < 0 ? aig_not(x) : x;
}

// Computes McMillan's interpolant over the proof, whose nodes are memoised so that shared parts
// are handled once. Take A clauses (p) and (-p x) and B clause (-x). The leaves give false, x and
// true; resolving on p, local to A, gives false or x, and resolving on x, known to B, gives x and
// true, so the result is x.
AigLit ItpManager::interpolant_base(uint64_t proof, const std::vector<int> &b_groups, ItpUnroll *unroller)
{
  setup_groups_mask(b_groups);
  // With an unroller the result is built over the model's own variables, without frames; otherwise
  // it stays in the manager's graph.
  AigManager &target = unroller != nullptr ? *unroller->model->aig_manager : *aig;
  auto lor = [&](AigLit x, AigLit y) { return aig_not(target.aig_and(aig_not(x), aig_not(y))); };
  std::unordered_map<uint64_t, AigLit> memo;
  std::vector<uint64_t> work{proof};
  while (!work.empty()) {
    const uint64_t e = work.back();
    if (memo.count(e) != 0) {
      work.pop_back();
      continue;
    }
    const size_t n = solver->proof_size(e);
    if (solver->proof_is_res(e)) {
      // The first visit pushes the children still without a result and leaves the node on the
      // stack; the visit that finds them all in memo combines them.
      bool pending = false;
      for (size_t i = 0; i < n; i++) {
        SatLit pivot = 0;
        uint64_t child = 0;
        if (!solver->proof_res(e, i, pivot, child)) throw std::runtime_error("interpolant: proof node unreadable");
        if (memo.count(child) == 0) {
          work.push_back(child);
          pending = true;
        }
      }
      if (pending) continue;
      work.pop_back();
      AigLit itp = 0;
      for (size_t i = 0; i < n; i++) {
        SatLit pivot = 0;
        uint64_t child = 0;
        solver->proof_res(e, i, pivot, child);
        const AigLit c = memo.at(child);
        // The first child only starts the chain, so its pivot is not used. Each later child is
        // resolved in on its own pivot: a variable of the B groups joins by and, one local to A by
        // or.
        if (i == 0)
          itp = c;
        else
          itp = in_groups(pivot) ? target.aig_and(itp, c) : lor(itp, c);
      }
      memo.emplace(e, itp == 0 ? target.aig_true() : itp);
      continue;
    }
    work.pop_back();
    bool a_clause = false;
    // One variable outside the B groups makes it an A clause. A clause made wholly of B variables
    // gets true, whichever group added it.
    for (size_t i = 0; i < n && !a_clause; i++) a_clause = !in_groups(solver->proof_lit(e, i));
    AigLit itp = target.aig_true();
    if (a_clause) {
      itp = target.aig_false();
      for (size_t i = 0; i < n; i++) {
        const SatLit l = solver->proof_lit(e, i);
        if (!in_groups(l)) continue;
        const AigLit x = getvar(l, unroller);
        if (x != 0) itp = lor(itp, x);
      }
    }
    memo.emplace(e, itp);
  }
  return memo.at(proof);
}

}  // namespace pelkor
