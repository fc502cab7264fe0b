// Dumps of BMC problems: DIMACS CNF files with the table from CNF variables
// back to model variables and times, and graph files of the problem.
#ifndef QORVY_CORE_BMC_BMCDUMP_H
#define QORVY_CORE_BMC_BMCDUMP_H

#include <cstdio>
#include <string>

#include "core/be/be.h"
#include "core/bmc/bmcBmc.h"

typedef struct BeEnc_TAG *BeEnc_ptr;
typedef struct Prop_TAG *Prop_ptr;
typedef struct TamrixEnv_TAG *TamrixEnv_ptr;

// Writes the problem of bound k and loopback l under the expanded template;
// 0 on success (or type 0), 1 when the file could not be written (after a
// message on the error stream).
int Bmc_Dump_WriteProblem(const BeEnc_ptr be_enc, const Be_Cnf_ptr cnf, Prop_ptr prop, const int k, const int loop,
                          const BmcDumpType dump_type, const char *dump_fname_template);
int Bmc_Dump_DimacsProblemFilename(const BeEnc_ptr be_enc, const Be_Cnf_ptr cnf, const char *fname, const int k);
int Bmc_Dump_DimacsInvarProblemFilename(const BeEnc_ptr be_enc, const Be_Cnf_ptr cnf, const char *fname);
void Bmc_Dump_DimacsProblem(const BeEnc_ptr be_enc, const Be_Cnf_ptr cnf, const int k, FILE *dimacsfile);
void Bmc_Dump_DimacsInvarProblem(const BeEnc_ptr be_enc, const Be_Cnf_ptr cnf, FILE *dimacsfile);

// The template with "@@", "@F", "@f", "@k", "@l" and "@n" expanded (no
// length limit).
std::string Bmc_Dump_ExpandFilename(TamrixEnv_ptr env, const char *dump_fname_template, int k, int loop,
                                    int prop_index);

#endif /* QORVY_CORE_BMC_BMCDUMP_H */
