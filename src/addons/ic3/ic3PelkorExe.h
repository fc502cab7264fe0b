// The AIG library run as a separate program: the stand-alone executable
// (named by PELKOR) on an AIGER file written for each property, and the
// finite portfolio (option "ic3.sat_portfolio_exe") fed binary AIGER on its
// standard input. Verdicts and counterexamples go to the property as in
// process.
#ifndef QORVY_ADDONS_IC3_IC3PELKOREXE_H
#define QORVY_ADDONS_IC3_IC3PELKOREXE_H

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "addons/ic3/ic3Pelkor.h"

// The executable path: PELKOR, else "pelkor" beside the running program,
// else the one of the build tree.
std::string Ic3_pelkor_exe_path(void);

// The argument vector given to the executable (path first).
std::vector<std::string> Ic3_pelkor_exe_args(const char *exe, const char *model, const char *ctx,
                                             const Ic3_pelkor_opts *opts);

// Runs the executable on the model file; its exit status, 128 + the signal
// of a killed one, -1 when it could not be run. A missing executable or a
// refused liveness optimisation ends the command through the error manager.
int Ic3_call_pelkor_exe(TamrixEnv_ptr env, const char *model, const char *ctx, const Ic3_pelkor_opts *opts);

// A new witness array (see pelkor_witness) read from a result context
// file, freed with free(); the loop index first for a liveness record.
int32_t *Ic3_read_pelkor_ctx_from_file(FILE *file, const Ic3_pelkor_opts *opts, bool reencoded);

// List forms: 0, every property checked in list order (each by the
// portfolio when the record's portfolio is set).
int Ic3_aiger_check_invar_properties_exe(TamrixEnv_ptr env, NodeList_ptr props, Ic3_pelkor_opts *opts,
                                         BddEnc_ptr enc);
int Ic3_aiger_check_ltl_properties_exe(TamrixEnv_ptr env, NodeList_ptr props, Ic3_pelkor_opts *opts,
                                       BddEnc_ptr enc);
int Ic3_check_properties_as_invar_exe(TamrixEnv_ptr env, NodeList_ptr props, Ic3_pelkor_opts *opts,
                                      BddEnc_ptr enc);

// One property: through the executable or through the portfolio.
Trace_ptr Ic3_aiger_check_property_exe(TamrixEnv_ptr env, Prop_ptr prop, Ic3_pelkor_opts *opts, BddEnc_ptr enc);
Trace_ptr Ic3_aiger_check_property_portfolio(TamrixEnv_ptr env, Prop_ptr prop, Ic3_pelkor_opts *opts,
                                             BddEnc_ptr enc);

// Highest bound reported per engine; a recorded 0 counts as none.
typedef std::map<std::string, long> Ic3ParBoundMap;
Ic3ParBoundMap *ic3_par_boundmap_create(void);
// True when the report is new: the engine's first, or a higher bound.
bool ic3_par_boundmap_update(Ic3ParBoundMap *map, const char *engine, long bound);
void ic3_par_boundmap_destroy(Ic3ParBoundMap *map);

// One line without its line feed, of any length; false at the end of the
// file before a line feed (what was read stays in line).
bool ic3_par_getline(FILE *file, std::string &line);

// Reads a portfolio child's progress lines from its standard error: growing
// bounds are printed on out, the solution line ends the reading (1); any
// other line is shown on err (when not NULL) and the reading goes on to the
// end, which is then a failure (-1); 0 when the child ended without a line.
int ic3_par_read_progress(FILE *child_err, FILE *out, FILE *err);

// What the portfolio child said: the result code (-1 until one is read),
// the witness (empty when none came) and whether a solution line came.
struct Ic3PortfolioAnswer {
  int result = -1;
  bool solution = false;
  std::vector<int32_t> witness;
};

// Talks to a finite portfolio child over its three pipes: writes the model
// (size bytes) and closes the child's input, reads the protocol lines of
// its standard error (printing solutions and growing bounds on out, other
// lines on err), then
// the result code and witness from its standard output. 1 a solution read,
// 0 none announced, -1 a failure. Owns the descriptors.
int pelkor_subprocess_communicate(int in_fd, int out_fd, int err_fd, const std::string &model, FILE *out, FILE *err,
                                  Ic3PortfolioAnswer *answer);

#endif
