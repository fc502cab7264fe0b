// Kivu: interpolation sequences strengthened by IC3 (after Vizel and
// Gurfinkel, "Interpolating property directed reachability", 2014). IC3
// style frames are asserted into a bounded unrolling; the shortest suffix
// of it that excludes a bad state at the last frame gives an
// interpolation sequence, and an IC3 over the same frames blocks in each
// later frame every state outside the previous frame and the frame's
// interpolant. An empty frame proves the property.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "pelkor/ic3.h"
#include "pelkor/itp.h"
#include "pelkor/prover.h"

namespace pelkor {

class KivuIC3 : public IC3 {
 public:
  KivuIC3(const Options &opts, Model *model, uint64_t prop);

  int32_t prove() override { return 2; }
  std::vector<std::pair<std::string, std::string>> get_stats() override { return {}; }
  void set_search_bound_callback(SearchBoundCallback *) override {}
  int32_t get_counterexample_trace(std::vector<AigList> *) override { return -2; }
  bool get_final_invariant(std::vector<AigList> *) override { return false; }

  void init() { initialize(); }
  // The states of level a (a = 0: the initial states), model's manager.
  AigLit frame(size_t a);
  void reset_prop_solver(size_t a, const AigList &itps);
  void strengthen(size_t from, size_t to);
  void mksafe(std::vector<std::vector<AigList>> &frames, int g, const AigList &itps);
};

class Kivu : public Prover {
 public:
  typedef AigList Cube;
  typedef std::vector<Cube> Frame;

  // Throws Prover::error without a proof-producing solver.
  Kivu(const Options &opts, Model *model, uint64_t prop);
  ~Kivu() override;
  Kivu(const Kivu &) = delete;
  Kivu &operator=(const Kivu &) = delete;

  int32_t prove() override;
  std::vector<std::pair<std::string, std::string>> get_stats() override;
  void set_search_bound_callback(SearchBoundCallback *cb) override { callback = cb; }
  int32_t get_counterexample_trace(std::vector<AigList> *out) override;
  bool get_final_invariant(std::vector<AigList> *out) override;

  bool setup_init_trans();
  bool init_has_inputs();
  bool check_init();
  void new_frame();
  bool seen(const Cube &cube, size_t j);
  void unroll_frames();
  int get_interpolants();
  void extract_cex();
  void print_frames();

  Options opts;
  Model *model;
  uint64_t prop;
  AigLit init = 0, trans = 0, property = 0;
  SatSolverFactory *factory = nullptr;
  std::unique_ptr<ItpUnroll> unroller;
  std::unique_ptr<SatSolver> itp_solver;
  std::unique_ptr<ItpManager> itp;
  int32_t result = 0;
  std::vector<SatLit> clause;
  std::vector<SatLit> assumptions;
  AigList itps;
  std::vector<Frame> frames;
  std::vector<int> frame_groups;
  std::vector<SatLit> frame_acts;
  std::vector<std::vector<Cube>> asserted;
  SearchBoundCallback *callback = nullptr;
  std::vector<AigList> trace;
  int32_t verbosity;
  int32_t depth = 0;
  int32_t num_itp = 0;
  double prove_time = 0, clausify_time = 0, solve_time = 0, itp_time = 0, ic3_time = 0;

 private:
  struct CubeHash {
    size_t operator()(const Cube &c) const
    {
      uint64_t h = 0;
      for (AigLit l : c) h = h * 0x9e3779b97f4a7c15ULL + l;
      return static_cast<size_t>(h ^ (h >> 29));
    }
  };
  // The cubes of `asserted`, per frame, so that `seen` does not scan the list.
  std::vector<std::unordered_set<Cube, CubeHash>> asserted_index;

  SatLit cl(AigLit a, int group) { return itp->clausify(a, group); }
  bool solve();
};

}  // namespace pelkor
