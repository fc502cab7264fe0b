// The exported functions and the proof pipeline behind a handle. Every
// exception stops at this boundary and becomes -1 or none.
#include "pelkor/pelkor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <sstream>

#include "pelkor/liveextract.h"
#include "pelkor/proverstate.h"

namespace pelkor {

namespace {

// Runs a proof for a handle and turns its result into plain C data. A handle's ProverState holds
// the model, the options, the callback and the initial clauses. ProverState::prove() builds the
// simplifier and engine from them and leaves both in place, because the witness and statistics
// calls read from them later. pelkor_init must succeed before a proof can start, while options,
// callback and clauses can be set earlier and are used by the next proof. Output buffers come from
// one allocation function shared by all handles.
AllocFn alloc_fn = std::malloc;

}  // namespace

void *alloc_out(size_t n) { return alloc_fn(n); }

char *copy_out(const std::string &s)
{
  // The extra byte holds the terminator: "ic3" takes four bytes. A failed allocation comes back as
  // null, which callers have to check.
  char *p = static_cast<char *>(alloc_fn(s.size() + 1));
  if (p != nullptr) std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

// Null selects malloc again, so alloc_fn can be called without a check.
void set_alloc_fn(AllocFn fn) { alloc_fn = fn != nullptr ? fn : std::malloc; }

ProverState::~ProverState()
{
  bound_cb.reset();
  clear_proof();
  // The clauses hold literals of the model's manager, so they go before the model.
  init_clauses.clear();
  opts.reset();
  model.reset();
}

// The engine goes first because it may be working on a model it got from the simplifier.
void ProverState::clear_proof()
{
  prover.reset();
  simplifier.reset();
}

void ProverState::prove(uint32_t index)
{
  clear_proof();
  prop_index = static_cast<int32_t>(index);
  // Stays -1 if anything below throws, so pelkor_witness gives nothing for a proof that did not
  // finish.
  result = -1;
  const bool live = model->properties().at(index).type == Property::LIVENESS;
  Model *m = model.get();
  const Options &o = *opts;
  const bool simplify = o.simpl || o.simpl_td > 0 || o.simpl_td_min > 0;
  // With full_cex alone the simplifier is built but not run: m stays the handle's own model, yet
  // pelkor_witness still passes traces through get_trace().
  if (simplify || o.full_cex) simplifier.reset(new SeqSimpl(o, model.get()));
  if (simplify) {
    m = simplifier->simplify();
    const int d = simplifier->get_td_depth();
    if (d > 0) {
      // Before moving on to the model of td(), a bounded search limited to depth d looks for a
      // violation in the prefix. If it finds one, that BMC engine stays as the prover, so the
      // trace and statistics come from it. Liveness properties skip this search.
      if (o.td_prefix_bmc && !live) {
        Options bo = o;
        bo.maxdepth = d;
        bo.bmc_mindepth = 0;
        prover.reset(Prover::create("bmc", bo, m, index));
        if (prover->prove() == 0) {
          result = 1;
          return;
        }
        prover.reset();
      }
      m = simplifier->td();
    }
  }
  if (live && o.simpl_live_extract > 0) {
    // Runs on m as the steps above left it, since that is the model the engine gets.
    LiveConstraintExtractor ex(o, m);
    ex(index);
  }
  // A rejected "-a" leaves a name the factory does not know: the proof
  // fails instead of calling through a missing engine.
  prover.reset(Prover::create(o.algorithm, o, m, index));
  // The engine gets a plain pointer and the handle keeps ownership. Callback and clauses have to
  // be in place before prove() starts.
  if (bound_cb) prover->set_search_bound_callback(bound_cb.get());
  prover->set_initial_clauses(init_clauses);
  const int32_t r = prover->prove();
  // Engines answer 1 for proved and 0 for violated, the reverse of the exported codes; any other
  // answer becomes 2.
  result = r == 1 ? 0 : r == 0 ? 1 : 2;
}

// Sizes the buffer first, then fills it. With loop 1, maxvar 10 and the cubes {3, not 5} and {},
// len is 2 + 3 + 2 = 7 and the output is 1, 6, 11, 0, 1, 0, 0. Literals that are left out only
// make the output shorter than len.
int32_t *write_witness(const std::vector<AigList> &cubes, int32_t loop, int32_t maxvar)
{
  size_t len = 1 + (loop >= 0 ? 1 : 0);
  for (const AigList &c : cubes) len += std::max<size_t>(c.size(), 1) + 1;
  int32_t *w = static_cast<int32_t *>(alloc_fn(len * sizeof(int32_t)));
  if (w == nullptr) return nullptr;
  size_t k = 0;
  if (loop >= 0) w[k++] = loop;
  for (const AigList &c : cubes) {
    const size_t start = k;
    for (AigLit l : c) {
      const int32_t v = aig_var_index(l);
      if (v > maxvar || v < 0) continue;
      w[k++] = 2 * v + (aig_sign(l) ? 1 : 0);
    }
    // Without this 1, an empty step would be a lone 0 right after the previous 0 and would read as
    // the end of the witness.
    if (k == start) w[k++] = 1;
    w[k++] = 0;
  }
  w[k++] = 0;
  return w;
}

int prove_explained(pelkor_handle *h, uint32_t prop_index, std::string *why)
{
  auto failed = [why](const char *text) {
    if (why != nullptr) *why = text;
    return -1;
  };
  if (h == nullptr) return failed("no handle");
  ProverState &st = h->state;
  if (!st.initialized) return failed("no model");
  // A call refused up to here leaves the state alone, so the result and witness of an earlier
  // proof remain available.
  if (prop_index >= st.model->properties().size()) return failed("no such property");
  try {
    st.prove(prop_index);
    // On success why is left untouched; it is written only together with a -1.
    return st.result;
  } catch (const std::bad_alloc &) {
    st.result = -1;
    return failed("out of memory");
  } catch (const std::exception &e) {
    st.result = -1;
    return failed(e.what());
  } catch (...) {
    st.result = -1;
    return failed("unknown error");
  }
}

}  // namespace pelkor

using pelkor::ProverState;

extern "C" {

pelkor_handle *pelkor_new(void)
{
  try {
    return new pelkor_handle();
  } catch (...) {
    return nullptr;
  }
}

int pelkor_init(pelkor_handle *h, aiger *record)
{
  // A handle takes one model: after a success further calls are refused, after a refused record
  // another can be tried.
  if (h == nullptr || record == nullptr || h->state.initialized) return -1;
  ProverState &st = h->state;
  try {
    // Built in place: initial clauses stored before name variables of this
    // model's manager.
    if (!st.model->init_from_aiger(record)) {
      // A refused record may leave the model partly filled, so an empty one takes its place. The
      // stored clauses are first rebuilt with the same indices and signs in the new manager,
      // because the old one goes away with its model.
      std::unique_ptr<pelkor::Model> fresh(new pelkor::Model());
      for (pelkor::AigList &c : st.init_clauses)
        for (pelkor::AigLit &l : c) {
          pelkor::AigLit v = fresh->aig_manager->aig_var(pelkor::aig_var_index(l));
          l = pelkor::aig_sign(l) ? pelkor::aig_not(v) : v;
        }
      st.model = std::move(fresh);
      return -1;
    }
    st.initialized = true;
    if (st.opts->verb > 0)
      std::cout << "initialized model with " << st.model->statevars().size() << " latches, "
                << st.model->inputs().size() << " inputs and " << st.model->properties().size() << " properties"
                << std::endl;
    return 0;
  } catch (...) {
    return -1;
  }
}

int pelkor_setopt(pelkor_handle *h, const char *name, const char *value)
{
  if (h == nullptr || name == nullptr || value == nullptr) return -1;
  try {
    h->state.opts->set(name, value);
    return 0;
  } catch (...) {
    return -1;
  }
}

const char *pelkor_getopt(pelkor_handle *h, const char *name)
{
  if (h == nullptr || name == nullptr) return nullptr;
  try {
    std::string v = h->state.opts->get(name);
    // The copy in the handle keeps the returned pointer valid after v is gone.
    h->state.optval = v;
    return h->state.optval.c_str();
  } catch (...) {
    return nullptr;
  }
}

int pelkor_set_search_bound_callback(pelkor_handle *h, pelkor_search_bound_fn fn, void *user)
{
  if (h == nullptr) return -1;
  try {
    // A registration without a function is refused; nothing would be called.
    if (fn == nullptr) return -1;
    h->state.bound_cb.reset(new pelkor::CSearchBoundCallback(fn, user));
    return 0;
  } catch (...) {
    return -1;
  }
}

// Reads AIGER literals, each clause ended by 0 and the list by one more 0. The list 2, 5, 0, 4, 0,
// 0 gives the clauses {1, not 2} and {2}: half the number is the variable, an odd number negates
// it. Even an empty list needs two zeros, since the number after a 0 is read too.
int pelkor_set_initial_clauses(pelkor_handle *h, const int32_t *list)
{
  if (h == nullptr || list == nullptr) return -1;
  try {
    ProverState &st = h->state;
    // Parsing fills a local list, so a negative literal leaves the stored clauses as they were.
    std::vector<pelkor::AigList> clauses(1);
    size_t i = 0;
    for (;; i++) {
      const int32_t v = list[i];
      if (v != 0) {
        // AIGER literals are non-negative; a negative one names no variable.
        if (v < 0) return -1;
        pelkor::AigLit x = st.model->aig_manager->aig_var(v / 2);
        clauses.back().push_back((v & 1) ? pelkor::aig_not(x) : x);
        continue;
      }
      if (list[i + 1] == 0) break;
      clauses.emplace_back();
    }
    // The list was empty, but clauses started with one open clause; dropping it makes the call
    // remove all stored clauses instead of adding an empty one.
    if (i == 0) clauses.clear();
    bool has_empty = false;
    for (const pelkor::AigList &c : clauses)
      if (c.empty()) has_empty = true;
    st.init_clauses.swap(clauses);
    return has_empty ? -1 : 0;
  } catch (...) {
    return -1;
  }
}

int pelkor_prove(pelkor_handle *h, uint32_t prop_index) { return pelkor::prove_explained(h, prop_index, nullptr); }

int32_t *pelkor_witness(pelkor_handle *h)
{
  if (h == nullptr) return nullptr;
  ProverState &st = h->state;
  if (st.result < 0 || !st.prover) return nullptr;
  try {
    std::vector<pelkor::AigList> cubes;
    int32_t loop = -1;
    if (st.result == 1) {
      loop = st.prover->get_counterexample_trace(&cubes);
      if (loop < -1) return nullptr;
      // The engine's trace belongs to the model it ran on; get_trace() turns it into one for the
      // handle's model and may change the loop step.
      if (st.simplifier) {
        std::vector<pelkor::AigList> lifted;
        int out_loop = -1;
        st.simplifier->get_trace(static_cast<size_t>(st.prop_index), cubes, loop, lifted, out_loop);
        cubes.swap(lifted);
        loop = out_loop;
      }
    } else {
      if (!st.prover->get_final_invariant(&cubes)) return nullptr;
      // Any negative value keeps write_witness() from writing a loop step, which an invariant does
      // not have.
      loop = -2;
      // Leaving out a literal of the engine's own variables would change
      // what its clause means (an empty clause reads as false): no witness.
      const int32_t maxvar = st.model->aiger_maxvar;
      for (const pelkor::AigList &c : cubes)
        for (pelkor::AigLit l : c)
          if (pelkor::aig_var_index(l) > maxvar) return nullptr;
    }
    return pelkor::write_witness(cubes, loop, st.model->aiger_maxvar);
  } catch (...) {
    return nullptr;
  }
}

// Needs an engine but no result, so statistics can also be read after an engine failed during its
// proof. Two entries take five pointers: name, value, name, value and the closing null.
char **pelkor_stats(pelkor_handle *h)
{
  if (h == nullptr || !h->state.prover) return nullptr;
  char **arr = nullptr;
  size_t made = 0;
  try {
    std::vector<std::pair<std::string, std::string>> stats = h->state.prover->get_stats();
    arr = static_cast<char **>(pelkor::alloc_out((2 * stats.size() + 1) * sizeof(char *)));
    if (arr == nullptr) return nullptr;
    for (const auto &s : stats) {
      for (const std::string *t : {&s.first, &s.second}) {
        char *c = pelkor::copy_out(*t);
        if (c == nullptr) throw std::bad_alloc();
        arr[made++] = c;
      }
    }
    arr[made] = nullptr;
    return arr;
  } catch (...) {
    for (size_t i = 0; i < made; i++) std::free(arr[i]);
    std::free(arr);
    return nullptr;
  }
}

// Needs only the options, so it works before pelkor_init.
char *pelkor_opthelp(pelkor_handle *h)
{
  if (h == nullptr) return nullptr;
  try {
    std::ostringstream out;
    h->state.opts->print_help(out, "");
    return pelkor::copy_out(out.str());
  } catch (...) {
    return nullptr;
  }
}

void pelkor_delete(pelkor_handle *h) { delete h; }

void pelkor_free(void *p) { std::free(p); }

}  // extern "C"
