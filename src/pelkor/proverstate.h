// The object behind a library handle and its proof pipeline:
// simplification, the prefix check of temporal decomposition, live-
// constraint extraction and the engine named by the algorithm option.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pelkor/aig.h"
#include "pelkor/model.h"
#include "pelkor/opts.h"
#include "pelkor/prover.h"
#include "pelkor/seqsimpl.h"

namespace pelkor {

class CSearchBoundCallback : public Prover::SearchBoundCallback {
 public:
  CSearchBoundCallback(void (*fn)(int32_t, void *), void *user) : bound_fn(fn), bound_user(user) {}
  // A registration without a function is kept and never called.
  void operator()(int32_t bound) const override
  {
    if (bound_fn != nullptr) bound_fn(bound, bound_user);
  }

  void (*bound_fn)(int32_t, void *);
  void *bound_user;
};

class ProverState {
 public:
  ProverState() : model(new Model()), opts(new Options()) {}
  ~ProverState();
  ProverState(const ProverState &) = delete;
  ProverState &operator=(const ProverState &) = delete;

  // The verdict goes to result; exceptions pass through.
  void prove(uint32_t prop_index);
  // Deletes the engine, then the simplifier whose model it may use.
  void clear_proof();

  std::unique_ptr<Model> model;
  std::unique_ptr<Options> opts;
  std::unique_ptr<Prover> prover;
  int32_t result = -1;
  bool initialized = false;
  int32_t prop_index = -1;
  std::string optval;
  std::unique_ptr<CSearchBoundCallback> bound_cb;
  std::unique_ptr<SeqSimpl> simplifier;
  std::vector<AigList> init_clauses;
};

// The witness array of a trace (loop index at least 0 for a lasso, -1 for
// a path, anything below for an invariant's clauses), literals of
// variables above maxvar left out; none when the allocation fails.
int32_t *write_witness(const std::vector<AigList> &cubes, int32_t loop, int32_t maxvar);

// The allocator of the arrays and texts handed out (tests make it fail).
typedef void *(*AllocFn)(size_t);
void set_alloc_fn(AllocFn fn);
void *alloc_out(size_t n);
// A copy of s from alloc_out, or none.
char *copy_out(const std::string &s);

}  // namespace pelkor

// The handle of the exported functions.
struct pelkor_handle {
  pelkor::ProverState state;
};

namespace pelkor {

// pelkor_prove, and on -1 the reason in why (when given): the exported
// function drops it, the programs print it.
int prove_explained(pelkor_handle *h, uint32_t prop_index, std::string *why);

}  // namespace pelkor
