// The competition AIGER files of the shared data directory (read at run
// time; tests skip when they are absent) and the verdicts of expected.csv.
#ifndef QORVY_TESTS_SUPPORT_HWMCC_FILES_H
#define QORVY_TESTS_SUPPORT_HWMCC_FILES_H

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "shared_data.h"

namespace qorvy_test {

struct HwmccFile {
  std::string set;   // "hwmcc08" or "hwmcc20"
  std::string name;  // file name
  std::string path;
  std::string verdict;  // abc_pdr column: "safe", "unsafe(frame N)", "undecided"
  double abc_seconds = -1;
};

// Every .aig file of both sets, sorted by set and name.
inline std::vector<HwmccFile> hwmcc_files()
{
  std::vector<HwmccFile> out;
  for (const char *set : {"hwmcc08", "hwmcc20"}) {
    std::string dir = shared_data_dir() + "/hwmcc-aiger/" + set;
    std::map<std::string, std::pair<std::string, double>> expected;
    std::ifstream csv(dir + "/expected.csv");
    std::string line;
    std::getline(csv, line);
    while (std::getline(csv, line)) {
      std::stringstream ss(line);
      std::string name, verdict, secs;
      std::getline(ss, name, ',');
      std::getline(ss, verdict, ',');
      std::getline(ss, secs, ',');
      expected[name] = {verdict, std::atof(secs.c_str())};
    }
    DIR *d = opendir(dir.c_str());
    if (d == nullptr) continue;
    std::vector<std::string> names;
    while (struct dirent *e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".aig") == 0) names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string &n : names) {
      HwmccFile f;
      f.set = set;
      f.name = n;
      f.path = dir + "/" + n;
      auto it = expected.find(n);
      if (it != expected.end()) {
        f.verdict = it->second.first;
        f.abc_seconds = it->second.second;
      }
      out.push_back(f);
    }
  }
  return out;
}

inline std::string read_whole_file(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace qorvy_test

#endif
