// The clustering settings read from the option registry.
#include "core/trans/bdd/ClusterOptions.h"

#include <cstdlib>

#include "core/opt/OptsHandler.h"
#include "core/opt/opt.h"
#include "core/utils/utils.h"

// Takes a snapshot of the clustering settings: creation copies each value out of the registry into
// a plain record, and the getters and the printer then read only that record. A later change to an
// option therefore shows only in a record created afterwards. The record keeps no pointer into the
// registry.
struct ClusterOptions_TAG {
  int threshold;
  bool affinity;
  bool preorder;
  bool append;
  int cluster_size;
  int w1;
  int w2;
  int w3;
  int w4;
};

namespace {

// The weights are not registered options: the user makes one by setting
// it, and its text is read as a number.
int weight(OptsHandler_ptr options, const char *name, int fallback)
{
  // A weight nobody has set has no registry entry, so this test comes before the value is asked
  // for.
  if (!OptsHandler_is_option_registered(options, name)) return fallback;
  const char *text = OptsHandler_get_string_option_value(options, name);
  if (text == nullptr) return fallback;
  // strtol stops where the number ends and gives 0 when the text does not start with one: "12abc"
  // yields 12, while "abc" yields 0 and not the fallback.
  return static_cast<int>(std::strtol(text, nullptr, 10));
}

const char *enabled(bool flag) { return flag ? "enabled" : "disabled"; }

}  // namespace

ClusterOptions_ptr ClusterOptions_create(OptsHandler_ptr options)
{
  ClusterOptions_ptr self = ALLOC(ClusterOptions_TAG, 1);
  self->threshold = get_conj_part_threshold(options);
  self->affinity = opt_affinity(options);
  self->preorder = opt_iwls95_preorder(options);
  self->append = opt_append_clusters(options);
  self->cluster_size = get_image_cluster_size(options);
  // The weights fall back one by one: with only image_W2 set, to "5", the four are 6, 5, 1 and 2.
  self->w1 = weight(options, "image_W1", 6);
  self->w2 = weight(options, "image_W2", 1);
  self->w3 = weight(options, "image_W3", 1);
  self->w4 = weight(options, "image_W4", 2);
  return self;
}

// The record holds only numbers and flags, so freeing it releases everything.
void ClusterOptions_destroy(ClusterOptions_ptr self) { FREE(self); }

int ClusterOptions_get_threshold(const ClusterOptions_ptr self) { return self->threshold; }
bool ClusterOptions_is_affinity(const ClusterOptions_ptr self) { return self->affinity; }
bool ClusterOptions_clusters_appended(const ClusterOptions_ptr self) { return self->append; }
bool ClusterOptions_is_iwls95_preorder(const ClusterOptions_ptr self) { return self->preorder; }
int ClusterOptions_get_cluster_size(const ClusterOptions_ptr self) { return self->cluster_size; }
int ClusterOptions_get_w1(const ClusterOptions_ptr self) { return self->w1; }
int ClusterOptions_get_w2(const ClusterOptions_ptr self) { return self->w2; }
int ClusterOptions_get_w3(const ClusterOptions_ptr self) { return self->w3; }
int ClusterOptions_get_w4(const ClusterOptions_ptr self) { return self->w4; }

void ClusterOptions_print(const ClusterOptions_ptr self, FILE *file)
{
  std::fprintf(file, "Printing cluster options:\n");
  // The size shown is the IWLS95 cluster size; the conjunct threshold and the append flag are not
  // printed.
  std::fprintf(file, "   Threshold Value of Bdd Size For Creating Clusters = %d\n", self->cluster_size);
  std::fprintf(file, "   Affinity = %s\n", enabled(self->affinity));
  std::fprintf(file, "   Preorder = %s\n", enabled(self->preorder));
  // The widths pad the numbers: the default weights print as "W1 =  6" and "W2 = 1".
  std::fprintf(file, "   W1 =%3d\n", self->w1);
  std::fprintf(file, "   W2 =%2d\n", self->w2);
  std::fprintf(file, "   W3 =%2d\n", self->w3);
  std::fprintf(file, "   W4 =%2d\n", self->w4);
  std::fprintf(file, "Use \"set image_cluster_size value\" to set this to desired value.\n");
  std::fprintf(file, "Use \"set image_verbosity value\" to set this to desired value.\n");
  std::fprintf(file, "Use \"set image_W? value\" to set these to the desired values.\n");
}
