// Where the shared benchmark data is: $QORVY_SHARED_DATA, else shared/data
// beside the project, else /work/shared/data. Callers skip when it is absent.
#ifndef QORVY_TESTS_SUPPORT_SHARED_DATA_H
#define QORVY_TESTS_SUPPORT_SHARED_DATA_H

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace qorvy_test {

inline std::string shared_data_dir()
{
  const char *d = std::getenv("QORVY_SHARED_DATA");
  if (d != nullptr && *d != '\0') return d;
#ifdef QORVY_SHARED_DATA_BESIDE
  struct stat st;
  if (stat(QORVY_SHARED_DATA_BESIDE, &st) == 0 && S_ISDIR(st.st_mode)) return QORVY_SHARED_DATA_BESIDE;
#endif
  return "/work/shared/data";
}

}  // namespace qorvy_test

#endif
