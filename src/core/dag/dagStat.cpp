// Chain statistics of the DAG's unique table.
#include "core/dag/dag.h"
#include "core/dag/dagInt.h"

#include <climits>

// Per bin (slot of the table): the number of entries whose hash leads there,
// which is the chain length a chained table of the same size would have;
// summed per cluster of clustSz bins (one line each, plus the rest after the
// last bin); then mean, variance, extremes, total and the number of entries
// with two or more references.
void Dag_PrintStats(Dag_Manager *m, int clustSz, FILE *stream)
{
  if (m == nullptr || stream == nullptr) return;
  std::vector<int> lengths(m->numSlots, 0);
  int shared = 0;
  for (size_t i = 0; i < m->numSlots; ++i) {
    const Dag_Manager::Slot &s = m->slots[i];
    if (s.vertex == nullptr) continue;
    lengths[s.hash & (m->numSlots - 1)] += 1;
    if (s.vertex->mark >= 2) shared += 1;
  }
  float total = 0;
  int cluster = 0;
  int minLen = m->numSlots > 0 ? INT_MAX : 0;
  int maxLen = 0;
  for (size_t b = 0; b < m->numSlots; ++b) {
    int len = lengths[b];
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
  double bins = (double)m->numSlots;
  double mean = bins > 0 ? total / bins : 0;
  double var = 0;
  for (int len : lengths) var += (len - mean) * (len - mean);
  var = m->numSlots > 1 ? var / (bins - 1) : 0;
  std::fprintf(stream, "Mean     %10.3f\n", mean);
  std::fprintf(stream, "Variance %10.3f\n", var);
  std::fprintf(stream, "Min      %10d\n", minLen);
  std::fprintf(stream, "Max      %10d\n", maxLen);
  std::fprintf(stream, "Total    %10.0f\n", total);
  std::fprintf(stream, "Shared   %10d\n", shared);
}
