// The anonymiser base class: the map from original to anonymous identifiers,
// the bounded caches of anonymised expressions, and the map files.
#include "core/node/anonymizers/NodeAnonymizerBase.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/utils/TamrixEnv.h"
#include "core/node/MasterNodeWalker.h"
#include "core/node/anonymizers/NodeAnonymizerBase_private.h"
#include "core/node/anonymizers/PrinterNonAmbiguousDot.h"
#include "core/node/normalizers/MasterNormalizer.h"
#include "core/node/printers/MasterPrinter.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/ustring.h"
#include "core/utils/utils.h"

// Replaces identifiers in expressions by generated names and turns them back, using one two-way
// map per anonymiser. NodeAnonymizerBase_map_expr descends to the nodes that is_id accepts, has
// translate look up or create a name for each, and rebuilds the tree above them;
// NodeAnonymizerBase_map_back does the same through the inverse map. The operations translate,
// build_anonymous, is_leaf and is_id are function pointers that a derived class may replace after
// node_anonymizer_base_init, and is_id has to be replaced. The map can be written as text and read
// again, with pairs merged only where they agree with the existing ones.
static void node_anonymizer_base_finalize(Object_ptr object, void *dummy);

static bool ptr_eq(const void *a, const void *b, void *arg)
{
  (void)arg;
  return a == b;
}

static uint64_t ptr_hash(const void *key, void *arg)
{
  (void)arg;
  uint64_t x = (uint64_t)(uintptr_t)key;
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  return x;
}

static NodeMgr_ptr anonymizer_nodemgr(NodeAnonymizerBase_ptr self)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  return (NodeMgr_ptr)TamrixEnv_get_value(env, ENV_NODE_MGR);
}

// Going through NodeMgr_find_node makes equal string pointers yield one atom record, which the
// address comparisons in this class depend on.
static node_ptr anonymizer_intern(NodeAnonymizerBase_ptr self, const char *text)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  UStringMgr_ptr strings = USTRING_MGR(TamrixEnv_get_value(env, ENV_STRING_MGR));
  return NodeMgr_find_node(anonymizer_nodemgr(self), ATOM,
                           (node_ptr)UStringMgr_find_string(strings, text), nullptr);
}

// ---- Life cycle -------------------------------------------------------------

void node_anonymizer_base_init(NodeAnonymizerBase_ptr self, TamrixEnv_ptr env,
                               const char *default_prefix, size_t memoization_threshold)
{
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = node_anonymizer_base_finalize;
  OBJECT(self)->copy = nullptr;

  self->map = BiMap_create();
  // A cache needs room for one entry even when the size is below two.
  const uint64_t capacity = memoization_threshold / 2 > 0 ? memoization_threshold / 2 : 1;
  // A size of 1000 gives 500 entries to each cache, and a size of 0 or 1 gives one.
  self->expr_cache = LRUCache_create(capacity, ptr_eq, ptr_hash, nullptr, nullptr);
  self->back_cache = LRUCache_create(capacity, ptr_eq, ptr_hash, nullptr, nullptr);
  self->memoization_threshold = memoization_threshold;
  self->counter = 1;
  self->default_prefix = util_strsav(default_prefix != nullptr ? default_prefix : "x");

  self->translate = node_anonymizer_base_translate;
  self->build_anonymous = node_anonymizer_base_build_anonymous;
  self->is_leaf = node_anonymizer_base_is_leaf;
  self->is_id = node_anonymizer_base_is_id;
}

void node_anonymizer_base_deinit(NodeAnonymizerBase_ptr self)
{
  BiMap_destroy(self->map);
  LRUCache_destroy(self->expr_cache);
  LRUCache_destroy(self->back_cache);
  FREE(self->default_prefix);
  env_object_deinit(ENV_OBJECT(self));
}

static void node_anonymizer_base_finalize(Object_ptr object, void *dummy)
{
  (void)dummy;
  node_anonymizer_base_deinit(NODE_ANONYMIZER_BASE(object));
  FREE(object);
}

void NodeAnonymizerBase_destroy(NodeAnonymizerBase_ptr self)
{
  Object_destroy(OBJECT(self), nullptr);
}

// ---- Default operations -----------------------------------------------------

node_ptr node_anonymizer_base_normalize(NodeAnonymizerBase_ptr self, node_ptr id)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  MasterNormalizer_ptr normalizer =
      MASTER_NORMALIZER(TamrixEnv_get_value(env, ENV_NODE_NORMALIZER));
  return MasterNormalizer_normalize_node(normalizer, id);
}

node_ptr node_anonymizer_base_translate(NodeAnonymizerBase_ptr self, node_ptr id,
                                        const char *prefix)
{
  // Lookup and insertion both use the normalised form, so the other methods normalise an
  // identifier too before they ask the map.
  node_ptr original = node_anonymizer_base_normalize(self, id);
  node_ptr anonymous = BiMap_get(self->map, original);
  if (anonymous != nullptr) return anonymous;

  // Names read from a map file may already use the next generated name.
  do {
    // Each round needs a new name, or the loop would not end; the counter in build_anonymous
    // provides it. If x1 already belongs to another original while the counter is 1 and the prefix
    // is x, the first round is rejected and the second yields x2. The string is this method's to
    // free.
    char *name = self->build_anonymous(self, original, prefix);
    anonymous = anonymizer_intern(self, name);
    FREE(name);
  } while (BiMap_codomain_contains(self->map, anonymous));

  BiMap_put(self->map, original, anonymous);
  return anonymous;
}

char *node_anonymizer_base_build_anonymous(NodeAnonymizerBase_ptr self, node_ptr id,
                                           const char *prefix)
{
  (void)id;
  const char *p = (prefix != nullptr && prefix[0] != '\0') ? prefix : self->default_prefix;
  // Room for the prefix, the 20 digits of the largest 64-bit counter and the terminator, with a
  // little to spare.
  const size_t len = strlen(p) + 24;
  char *res = ALLOC(char, len);
  const int c = snprintf(res, len, "%s%zu", p, self->counter);
  SNPRINTF_CHECK(c, len);
  // One counter serves all prefixes: starting at 1, a call with prefix a and then one with b
  // produce a1 and b2.
  self->counter++;
  return res;
}

bool node_anonymizer_base_is_leaf(NodeAnonymizerBase_ptr self, node_ptr expr)
{
  // The call goes through the pointer so that a derived class's identifiers count as leaves even
  // when they have children.
  return node_is_leaf(expr) || self->is_id(self, expr);
}

bool node_anonymizer_base_is_id(NodeAnonymizerBase_ptr self, node_ptr expr)
{
  (void)self;
  (void)expr;
  fprintf(stderr,
          "Error: NodeAnonymizerBase is an abstract class and method is_id has "
          "to be implemented by the subclasses\n");
  error_unreachable_code();
}

// ---- Anonymising and mapping back --------------------------------------------

node_ptr NodeAnonymizerBase_map_expr(NodeAnonymizerBase_ptr self, node_ptr expr)
{
  if (expr == nullptr) return nullptr;
  // Identifiers are tested before leaves, because the default is_leaf is also true for identifiers
  // and would return them untranslated.
  if (self->is_id(self, expr)) return self->translate(self, expr, "");
  if (self->is_leaf(self, expr)) return expr;

  node_ptr cached = (node_ptr)LRUCache_lookup(self->expr_cache, expr);
  if (cached != nullptr) return cached;

  // The right child goes first and this fixes the numbering: with two new atoms a and b as left
  // and right child and the counter at 1, b takes number 1 and a takes 2. Swapping the calls would
  // change the generated names.
  node_ptr right = NodeAnonymizerBase_map_expr(self, cdr(expr));
  node_ptr left = NodeAnonymizerBase_map_expr(self, car(expr));
  node_ptr res = NodeMgr_find_node(anonymizer_nodemgr(self), node_get_type(expr), left,
                                   right);
  LRUCache_insert(self->expr_cache, expr, res);
  return res;
}

node_ptr NodeAnonymizerBase_map_back(NodeAnonymizerBase_ptr self, node_ptr expr)
{
  if (expr == nullptr) return nullptr;
  if (self->is_id(self, expr)) {
    node_ptr anonymous = node_anonymizer_base_normalize(self, expr);
    // The result of the inverse lookup is returned as it is, with no fallback to the identifier
    // passed in.
    return BiMap_inverse_get(self->map, anonymous);
  }
  if (self->is_leaf(self, expr)) return expr;

  node_ptr cached = (node_ptr)LRUCache_lookup(self->back_cache, expr);
  if (cached != nullptr) return cached;

  node_ptr right = NodeAnonymizerBase_map_back(self, cdr(expr));
  node_ptr left = NodeAnonymizerBase_map_back(self, car(expr));
  node_ptr res = NodeMgr_find_node(anonymizer_nodemgr(self), node_get_type(expr), left,
                                   right);
  LRUCache_insert(self->back_cache, expr, res);
  return res;
}

void NodeAnonymizerBase_map(NodeAnonymizerBase_ptr self, node_ptr id, const char *prefix)
{
  (void)self->translate(self, id, prefix);
}

void NodeAnonymizerBase_force_map(NodeAnonymizerBase_ptr self, node_ptr id,
                                  node_ptr anonymous_id)
{
  // Only the original is normalised; the anonymous node is stored as given, so it should already
  // have the normalised form that map_back looks up.
  BiMap_put(self->map, node_anonymizer_base_normalize(self, id), anonymous_id);
}

bool NodeAnonymizerBase_is_id_original(NodeAnonymizerBase_ptr self, node_ptr id)
{
  return BiMap_domain_contains(self->map, node_anonymizer_base_normalize(self, id));
}

bool NodeAnonymizerBase_is_id_anonymous(NodeAnonymizerBase_ptr self, node_ptr id)
{
  return BiMap_codomain_contains(self->map, node_anonymizer_base_normalize(self, id));
}

bool NodeAnonymizerBase_is_map_empty(NodeAnonymizerBase_ptr self)
{
  return BiMap_is_empty(self->map);
}

size_t NodeAnonymizerBase_get_map_size(NodeAnonymizerBase_ptr self)
{
  return (size_t)BiMap_size(self->map);
}

// ---- Map files ----------------------------------------------------------------

bool NodeAnonymizerBase_print_map(NodeAnonymizerBase_ptr self, FILE *stream)
{
  TamrixEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  MasterPrinter_ptr printer = MasterPrinter_create(env);
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(printer),
                                   NODE_WALKER(PrinterNonAmbiguousDot_create(env)));
  StreamTypeArg target;
  target.file = stream;
  MasterPrinter_set_stream_type(printer, PRINT_TO_FILE, &target, nullptr);

  // The reader skips the first line unconditionally, so this heading has to stay exactly one line.
  bool ok = fprintf(stream, "ORIGINAL ID %s ANONYMOUS ID\n", ":") >= 0;
  bool last_written = false;
  BiMapIter iter;
  BI_MAP_FOREACH(self->map, iter) {
    node_ptr original = BiMap_iter_get_domain_element(self->map, &iter);
    node_ptr anonymous = BiMap_iter_get_codomain_element(self->map, &iter);
    ok = ok && MasterPrinter_print_node(printer, original);
    ok = ok && MasterPrinter_print_string(printer, ":");
    last_written = ok && MasterPrinter_print_node(printer, anonymous);
    ok = last_written && MasterPrinter_print_string(printer, "\n");
  }
  // Flushing stands left of the && so that it happens even after a failed write.
  ok = MasterPrinter_flush_stream(printer) && ok;
  MasterPrinter_destroy(printer);
  // An empty map leaves last_written false, so it is reported as not written.
  return last_written && ok;
}

namespace {

// Reads one field of a map line in the dotted notation of the map printer.
class FieldReader {
 public:
  FieldReader(NodeAnonymizerBase_ptr anonymizer, const std::string &text)
      : d_anon(anonymizer), d_text(text)
  {
  }

  // The node of the whole field; null when it is malformed.
  node_ptr read()
  {
    node_ptr res = part();
    // Text left over after one complete part makes the field malformed.
    if (d_pos != d_text.size()) return nullptr;
    return res;
  }

 private:
  // Parses one part by its first character: a dot introduces a prefix and a last component, a
  // comma stands for an absent prefix, and other text is a name closed by a comma or the end. The
  // field ..a,b,c, becomes DOT(DOT(a, b), c), and .,a gives DOT(null, a).
  node_ptr part()
  {
    // Dotted names nest as deep as the name; a field is one line, and a
    // bound on the depth keeps a hostile file from exhausting the stack.
    if (++d_depth > kMaxDepth) {
      d_bad = true;
      return nullptr;
    }
    node_ptr res = nullptr;
    if (d_pos < d_text.size() && d_text[d_pos] == '.') {
      ++d_pos;
      node_ptr prefix = part();
      node_ptr last = part();
      // A null prefix is accepted, a null last component is not.
      if (!d_bad && last != nullptr) {
        res = NodeMgr_find_node(anonymizer_nodemgr(d_anon), DOT, prefix, last);
      }
      else {
        d_bad = true;
      }
    }
    else if (d_pos < d_text.size() && d_text[d_pos] == ',') {
      ++d_pos;
    }
    else {
      std::string name;
      while (d_pos < d_text.size() && d_text[d_pos] != '.' && d_text[d_pos] != ',') {
        char c = d_text[d_pos++];
        // A backslash takes the next character literally, apart from n and r, so a\.b is one atom
        // holding a dot.
        if (c == '\\' && d_pos < d_text.size()) {
          c = d_text[d_pos++];
          if (c == 'n') c = '\n';
          else if (c == 'r') c = '\r';
        }
        name += c;
      }
      if (d_pos < d_text.size() && d_text[d_pos] == ',') ++d_pos;
      // An empty name also arises when the text ends too early, as in .a where the last component
      // is missing.
      if (name.empty()) d_bad = true;
      else res = anonymizer_intern(d_anon, name.c_str());
    }
    --d_depth;
    return d_bad ? nullptr : res;
  }

  static constexpr int kMaxDepth = 10000;
  NodeAnonymizerBase_ptr d_anon;
  const std::string &d_text;
  size_t d_pos = 0;
  int d_depth = 0;
  bool d_bad = false;
};

// The fields of a line cut at the unescaped separators; empty fields are
// dropped.
std::vector<std::string> split_fields(const std::string &line)
{
  std::vector<std::string> fields;
  std::string cur;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // Both characters are kept, because FieldReader still has to tell an escaped dot or comma from
    // a bare one. The line a\:b:x1 yields the fields a\:b and x1.
    if (c == '\\' && i + 1 < line.size()) {
      cur += c;
      cur += line[++i];
    }
    else if (c == ':' || c == '\n' || c == '\r') {
      if (!cur.empty()) fields.push_back(cur);
      cur.clear();
    }
    else {
      cur += c;
    }
  }
  if (!cur.empty()) fields.push_back(cur);
  return fields;
}

}  // namespace

// Returns true on failure, unlike NodeAnonymizerBase_print_map. Pairs are collected and checked
// before the merge, so a malformed line leaves the anonymiser's map untouched.
bool NodeAnonymizerBase_read_map_from_stream(NodeAnonymizerBase_ptr self, FILE *stream)
{
  // Whole lines whatever their length: a truncated line would be misread.
  char *line = nullptr;
  size_t cap = 0;
  bool first = true;
  bool failed = false;
  std::vector<std::pair<node_ptr, node_ptr>> pairs;
  while (!failed && getline(&line, &cap, stream) >= 0) {
    if (first) {
      first = false;
      continue;
    }
    const std::vector<std::string> fields = split_fields(line);
    // A blank line is an error too, since it yields no fields.
    if (fields.size() != 2) {
      failed = true;
      break;
    }
    node_ptr original = FieldReader(self, fields[0]).read();
    node_ptr anonymous = FieldReader(self, fields[1]).read();
    if (original == nullptr || anonymous == nullptr) {
      failed = true;
      break;
    }
    pairs.emplace_back(original, anonymous);
  }
  free(line);
  if (failed) return true;

  BiMap_ptr map = BiMap_create();
  for (const auto &p : pairs) {
    // A file pairing one name twice is a conflict the merge must see.
    if (BiMap_domain_contains(map, p.first) || BiMap_codomain_contains(map, p.second)) {
      // An exact repeat of a pair is skipped; after a with x1, both a with x2 and b with x1 are
      // conflicts.
      if (BiMap_get(map, p.first) == p.second) continue;
      BiMap_destroy(map);
      return true;
    }
    BiMap_put(map, p.first, p.second);
  }
  const bool res = NodeAnonymizer_read_map_from_bimap(self, map);
  BiMap_destroy(map);
  return res;
}

// Returns true on a conflict. Pairs merged before the conflicting one stay in the anonymiser's
// map, and the argument remains the caller's to destroy.
bool NodeAnonymizer_read_map_from_bimap(NodeAnonymizerBase_ptr self, BiMap_ptr map)
{
  BiMapIter iter;
  BI_MAP_FOREACH(map, iter) {
    node_ptr original =
        node_anonymizer_base_normalize(self, BiMap_iter_get_domain_element(map, &iter));
    node_ptr anonymous = BiMap_iter_get_codomain_element(map, &iter);
    node_ptr known = BiMap_get(self->map, original);
    if (known != nullptr) {
      if (known != anonymous) return true;
      continue;
    }
    // The original is new at this point, so an anonymous name already in use belongs to another
    // original and the pair would break the one-to-one map.
    if (BiMap_codomain_contains(self->map, anonymous)) return true;
    BiMap_put(self->map, original, anonymous);
  }
  return false;
}
