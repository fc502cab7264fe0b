// Loopback values of bounded paths: the two codes, their text form and
// their checks against a bound.
#ifndef QORVY_CORE_BMC_BMCUTILS_H
#define QORVY_CORE_BMC_BMCUTILS_H

#include <cstddef>

// Outcome values of the checks and conversions.
enum { BMC_UTILS_OUTCOME_FAILURE = 0, BMC_UTILS_OUTCOME_SUCCESS = 5 };

int Bmc_Utils_GetNoLoopback(void);
int Bmc_Utils_GetAllLoopbacks(void);
const char *Bmc_Utils_GetAllLoopbacksString(void);
bool Bmc_Utils_IsNoLoopback(int l);
bool Bmc_Utils_IsAllLoopbacks(int l);
bool Bmc_Utils_IsSingleLoopback(int l);
bool Bmc_Utils_IsNoLoopbackString(const char *text);
bool Bmc_Utils_IsAllLoopbacksString(const char *text);
// l + k for a relative (negative, not a code) loop; l otherwise.
int Bmc_Utils_RelLoop2AbsLoop(int l, int k);
// 5 when k >= 0 and l is a code or 0 <= l < k, else 0.
int Bmc_Utils_Check_k_l(int k, int l);
int Bmc_Utils_GetSuccTime(int i, int k, int l);
// "*", "X" or a decimal integer; *outcome (when given) is 5 on success.
int Bmc_Utils_ConvertLoopFromString(const char *text, int *outcome);
// Text form of l into buffer (at most size-3 characters fit); a text that
// does not fit ends the process with status 5.
void Bmc_Utils_ConvertLoopFromInteger(int l, char *buffer, size_t size);

#endif
