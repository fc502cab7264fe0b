// Loopback values of bounded paths. A loop is an absolute time (>= 0), a
// time relative to the bound (< 0), or one of two codes chosen near the
// bottom of the int range so that no relative value meets them.
#include "core/bmc/bmcUtils.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "core/utils/utils.h"

namespace {
const int kNoLoopback = INT_MIN + 2;
const int kAllLoopbacks = INT_MIN + 3;
const char *const kNoLoopbackString = "X";
const char *const kAllLoopbacksString = "*";
}  // namespace

int Bmc_Utils_GetNoLoopback(void) { return kNoLoopback; }
int Bmc_Utils_GetAllLoopbacks(void) { return kAllLoopbacks; }
const char *Bmc_Utils_GetAllLoopbacksString(void) { return kAllLoopbacksString; }
bool Bmc_Utils_IsNoLoopback(int l) { return l == kNoLoopback; }
bool Bmc_Utils_IsAllLoopbacks(int l) { return l == kAllLoopbacks; }

bool Bmc_Utils_IsSingleLoopback(int l)
{
  return !Bmc_Utils_IsNoLoopback(l) && !Bmc_Utils_IsAllLoopbacks(l);
}

bool Bmc_Utils_IsNoLoopbackString(const char *text)
{
  return text != nullptr && std::strcmp(text, kNoLoopbackString) == 0;
}

bool Bmc_Utils_IsAllLoopbacksString(const char *text)
{
  return text != nullptr && std::strcmp(text, kAllLoopbacksString) == 0;
}

int Bmc_Utils_RelLoop2AbsLoop(int l, int k)
{
  if (l < 0 && Bmc_Utils_IsSingleLoopback(l)) return l + k;
  return l;
}

int Bmc_Utils_Check_k_l(int k, int l)
{
  if (k < 0) return BMC_UTILS_OUTCOME_FAILURE;
  if (!Bmc_Utils_IsSingleLoopback(l)) return BMC_UTILS_OUTCOME_SUCCESS;
  if (l >= 0 && l < k) return BMC_UTILS_OUTCOME_SUCCESS;
  return BMC_UTILS_OUTCOME_FAILURE;
}

int Bmc_Utils_GetSuccTime(int i, int k, int l)
{
  if (Bmc_Utils_IsNoLoopback(l)) return (i < k) ? i + 1 : l;
  return (i < k - 1) ? i + 1 : l;
}

int Bmc_Utils_ConvertLoopFromString(const char *text, int *outcome)
{
  int result = 0;
  int ok = BMC_UTILS_OUTCOME_FAILURE;
  if (text == nullptr) {
    result = 0;
  }
  else if (Bmc_Utils_IsAllLoopbacksString(text)) {
    result = kAllLoopbacks;
    ok = BMC_UTILS_OUTCOME_SUCCESS;
  }
  else if (Bmc_Utils_IsNoLoopbackString(text)) {
    result = kNoLoopback;
    ok = BMC_UTILS_OUTCOME_SUCCESS;
  }
  else {
    // A number that reads as one of the codes would be taken for it later.
    if (util_str2int(text, &result) == 0 && Bmc_Utils_IsSingleLoopback(result))
      ok = BMC_UTILS_OUTCOME_SUCCESS;
  }
  if (outcome != nullptr) *outcome = ok;
  return result;
}

void Bmc_Utils_ConvertLoopFromInteger(int l, char *buffer, size_t size)
{
  buffer[size - 1] = '\0';
  const size_t room = size - 2;
  int chars;
  if (Bmc_Utils_IsAllLoopbacks(l))
    chars = std::snprintf(buffer, room, "%s", kAllLoopbacksString);
  else if (Bmc_Utils_IsNoLoopback(l))
    chars = std::snprintf(buffer, room, "%s", kNoLoopbackString);
  else
    chars = std::snprintf(buffer, room, "%d", l);
  SNPRINTF_CHECK(chars, room);
}
