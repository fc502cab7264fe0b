// The settings of the transition-system engines: one option parser per
// engine section whose values are copied into plain records the engines
// read, and five solver configurations, one per solver role, built from the
// solver options given for that role plus fixed settings of the role.
// Settings are collected by set_option and load and applied by
// update_options.
#pragma once

#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "zolv/utils/configsetter.h"
#include "zolv/utils/configuration.h"
#include "zolv/utils/optparser.h"

namespace zolv::ic3 {

struct IC3CoreOptions {
  bool use_relind = true;
  bool try_norelind = false;
  bool short_cex = false;
  bool use_ctg = false;
  int genmodel_maxfail = 2;
  int genmodel_maxiter = 32;
  bool genmodel_dr = false;
  std::string sat_solver = "zolvane";
  int solve_approx_limit = 0;
  int max_frames = 0;
  int indgen_down_maxfail = 3;
  int indgen_maxiter = 0;
};

struct SmtPreimageOptions {
  bool preimage_use_qelim = true;
  bool preimage_split_eq = true;
  int preimage_qelim_maxpivots = 1000;
  bool preimage_use_lw = false;
};

struct SmtGeneralizerOptions {
  bool cubegen_use_itp = true;
};

struct IC3SmtOptions {
  SmtPreimageOptions preimage;
  SmtGeneralizerOptions generalizer;
  bool cube_semsub = true;
};

struct AbsRefinerOptions {
  bool refine_consider_trace = true;
  bool refine_minimize_preds = true;
  int max_init_preds = 0;
  int refine_minimize_preds_maxiter = 1;
  int refine_minimize_preds_maxfail = 1;
  int refinement_mode = 0;
};

struct IC3SmtAbsOptions {
  AbsRefinerOptions refiner;
  bool add_initial_reset = false;
  bool make_simple_property = false;
};

struct ParamRegionOptions {
  // Single-cube extraction projects by Fourier-Motzkin (else by virtual
  // substitution); no option sets it.
  bool use_fm = true;
  int param_blktrace_maxlen = 0;
  int param_blktrace_maxpiv = 0;
  bool param_minreg = true;
  bool param_monotonic = false;
};

struct IC3SmtParamOptions {
  ParamRegionOptions region;
  bool param_blk_ptrace = true;
  bool param_blk_preg_qflush = false;
};

struct CTIGAROptions {
  int refine_caf_threshold = 3;
  bool refine_add_extra_preds = true;
  bool use_lifting = true;
  int max_init_preds = 0;
  int refine_max_steps = 1;
};

struct IC3SatSolverOptions {
  int reset_frequency = 250;
};

struct ZolvaneOptions : IC3SatSolverOptions {
  ZolvaneOptions() { reset_frequency = 1000; }
  Configuration config;
};

struct RimsatOptions : IC3SatSolverOptions {
  bool rnd_init = false;
  bool luby = true;
  float rnd_freq = 0.0f;
  float rnd_seed = 42.0f;
  float var_decay = 0.95f;
  float cla_decay = 0.999f;
  float rinc = 2.0f;
  float gc_frac = 0.2f;
  int rfirst = 100;
  int ccmin_mode = 2;
  int phase_saving = 2;
  int min_learnts = 0;
};

struct HornClausesOptions {
  int optimization_level = 2;
};

struct KLivenessOptions {
  bool use_counter = true;
  bool use_kzeno = true;
  int kzeno_increment = -1;
  int kzeno_increment_frequency = -1;
  int max_k = 0;
  int min_k = 0;
  bool bmc = false;
};

struct BmcOptions {
  bool use_kliveness = false;
  int max_k = 0;
};

class OptionsManager : public ConfigurationSetter {
 public:
  enum ZolvaneMode { ZOLVANE_SOLVER = 0, ZOLVANE_QELIM = 1, ZOLVANE_ITP = 2, ZOLVANE_ITPGEN = 3, ZOLVANE_DUALRAIL = 4 };
  static constexpr int NUM_ROLES = 5;

  OptionsManager();
  ~OptionsManager() override;
  OptionsManager(const OptionsManager&) = delete;
  OptionsManager& operator=(const OptionsManager&) = delete;

  // Engine sections go to their parser now (its errors propagate); solver
  // sections ("zolvane" and the role names) are stored and checked at the
  // next update. Throws "unknown options section " and the name otherwise.
  void set_option(const std::string& section, const std::string& name, const std::string& value);
  // Configuration text with priority 2, then update_options(0); false on
  // any error.
  bool load(std::istream& in);
  bool load(const std::string& path);
  // Applies every stored setting to the records and rebuilds the role
  // configurations for a model of these feature bits. Throws on a bad
  // stored value, an unknown solver or a bad refinement mode.
  void update_options(unsigned features);
  // The role's configuration copied into the zolvane record, which the next
  // call overwrites. While bmc_search is set, the main solver's copy takes
  // the bounded model checker's search settings for the options no section
  // names (see bmc_search_settings).
  ZolvaneOptions* zolvaneopts(ZolvaneMode role);
  // Inprocessing (bounded variable elimination and subsumption at every
  // check) and Luby restarts of unit 100: each depth adds one more copy of
  // the transition relation whose gate variables elimination removes, and
  // the searches are short.
  void bmc_search_settings(Configuration* c) const;
  bool bmc_search = false;
  RimsatOptions* rimsatopts() { return &rimsat; }
  // The third flag has no effect.
  void print_help(std::ostream& out, bool ic3, bool zolvane, bool unused) const;
  // Every role configuration back to the solver defaults.
  void reset();

  void initialize_ic3_options();
  void initialize_zolv_options();
  void initialize_rimsat_options();
  void update_ic3_options();
  void update_zolv_options(int role, unsigned features);
  void update_rimsat_options();

  // The role's configuration as the last update left it.
  const Configuration& role_config(int role) const { return *d_roles[role]; }
  static const char* role_name(int role);

  IC3CoreOptions ic3core;
  IC3SmtOptions ic3smt;
  IC3SmtAbsOptions ic3ipa;
  IC3SmtParamOptions ic3param;
  CTIGAROptions ctigar;
  ZolvaneOptions zolvane;
  RimsatOptions rimsat;
  HornClausesOptions horn;
  KLivenessOptions klive;
  BmcOptions bmc;

 private:
  void do_parse_config(const std::string& section);
  OptionParser& section_parser(const std::string& name) const;
  static void init_config(Configuration* c, int role, unsigned features);
  static void finish_config(Configuration* c, int role);

  std::vector<std::unique_ptr<Configuration>> d_roles;
  std::map<std::string, std::unique_ptr<OptionParser>> d_section_parsers;
};

}  // namespace zolv::ic3
