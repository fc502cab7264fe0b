// Chain statistics of the DAG's unique table.
#include "core/dag/dag.h"
#include "core/dag/dagInt.h"

#include <climits>

// Per bin: the chain length, summed per cluster of clustSz bins (one line
// each, plus the rest after the last bin); then mean, variance, extremes,
// total and the number of vertices with two or more references.
void Dag_PrintStats(Dag_Manager *m, int clustSz, FILE *stream)
{
  if (m == nullptr || stream == nullptr) return;
  float total = 0;
  int shared = 0;
  int cluster = 0;
  int minLen = INT_MAX;
  int maxLen = 0;
  std::vector<int> lengths(m->numBins);
  for (size_t b = 0; b < m->numBins; ++b) {
    int len = 0;
    for (Dag_Vertex *v = m->bins[b]; v != nullptr; v = v->chain) {
      len += 1;
      if (v->mark >= 2) shared += 1;
    }
    lengths[b] = len;
    total += (float)len;
    cluster += len;
    if (len < minLen) minLen = len;
    if (len > maxLen) maxLen = len;
    if (clustSz > 0 && (b + 1) % (size_t)clustSz == 0) {
      std::fprintf(stream, "%6d\n", cluster);
      cluster = 0;
    }
  }
  if (clustSz > 0) std::fprintf(stream, "%6d\n", cluster);
  double bins = (double)m->numBins;
  double mean = total / bins;
  double var = 0;
  for (int len : lengths) var += (len - mean) * (len - mean);
  var = m->numBins > 1 ? var / (bins - 1) : 0;
  if (m->numBins == 0) minLen = 0;
  std::fprintf(stream, "Mean     %10.3f\n", mean);
  std::fprintf(stream, "Variance %10.3f\n", var);
  std::fprintf(stream, "Min      %10d\n", minLen);
  std::fprintf(stream, "Max      %10d\n", maxLen);
  std::fprintf(stream, "Total    %10.0f\n", total);
  std::fprintf(stream, "Shared   %10d\n", shared);
}
