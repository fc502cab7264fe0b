/*
 * Builds, prints, compares and reclaims types. Compound types are looked up by a hash fixed at
 * construction and by datatype_equal, so equal component lists share one object while it is in the
 * table. Subtyping is a map from a type to its direct supertype, which is_subtype climbs and
 * set_subtype keeps free of cycles. remove_type only parks a type; the next gc or the destructor
 * frees it.
 */
#include "zolv/terms/datatype.h"

#include <string>
#include <utility>
#include <vector>

namespace zolv {

// The hash depends on component order: component hashes 2 and 3 give 2, then 2 ^ (128 + 0 + 3) =
// 129, while 3 and 2 give 193.
DataType::DataType(const std::vector<const DataType*>& c) : id(0), components(c), hash_value(0)
{
  for (const DataType* t : components) hash_value ^= (hash_value << 6) + (hash_value >> 2) + t->hash();
}

std::uint64_t DataType::hash() const { return hash_value; }

std::string DataType::to_str() const
{
  auto simple = [](const DataType* t) { return t->name.empty() ? "T(" + std::to_string(t->id) + ")" : t->name; };
  if (id) return simple(this);
  // An explicit stack: nested types may be far deeper than the call stack.
  std::string s = "<";
  std::vector<std::pair<const DataType*, std::size_t>> todo{{this, 0}};
  while (!todo.empty()) {
    const DataType* t = todo.back().first;
    std::size_t i = todo.back().second;
    if (i == t->components.size()) {
      // A separator follows each component, the last included, so a pair of a and b prints as "<a,
      // b, >".
      s += ">";
      todo.pop_back();
      if (!todo.empty()) s += ", ";
      continue;
    }
    // Advance before the emplace_back below, which may move the stack's elements.
    ++todo.back().second;
    const DataType* c = t->components[i];
    if (c->id) {
      s += simple(c);
      s += ", ";
    } else {
      s += "<";
      todo.emplace_back(c, 0);
    }
  }
  return s;
}

const std::string& DataType::get_name() const
{
  if (!id) throw TypeUniverse::error("Not a simple type!");
  return name;
}

const DataType* DataType::get_component(std::size_t i) const
{
  if (id) throw TypeUniverse::error(to_str() + " is a simple type");
  if (i >= components.size()) throw TypeUniverse::error(to_str() + " has not enough components");
  return components[i];
}

std::ostream& operator<<(std::ostream& out, const DataType* t)
{
  return out << t->to_str();
}

TypeUniverse::TypeUniverse() : next_id(2), application_type(1, "->") {}

TypeUniverse::~TypeUniverse()
{
  for (DataType* t : types) delete t;
  for (const DataType* t : removed) delete t;
}

// The name is not looked up: two calls with the same name give two types with different ids.
const DataType* TypeUniverse::make_type(const std::string& name)
{
  DataType* t = new DataType(next_id, name);
  ++next_id;
  types.insert(t);
  return t;
}

const DataType* TypeUniverse::make_type(const std::vector<const DataType*>& components)
{
  DataType probe(components);
  if (!types.empty()) {
    auto it = types.find(&probe);
    if (it != types.end()) return *it;
  }
  DataType* t = new DataType(components);
  types.insert(t);
  return t;
}

bool TypeUniverse::is_subtype(const DataType* a, const DataType* b) const
{
  // Position by position, with a stack of the pairs still to compare.
  std::vector<std::pair<const DataType*, const DataType*>> todo{{a, b}};
  while (!todo.empty()) {
    auto [x, y] = todo.back();
    todo.pop_back();
    if (x == y) continue;
    bool up = false;
    // Climb the supertypes of x. If y is not met, x is left at the topmost one, and its components
    // are those compared below.
    for (auto it = supertypes.find(x); it != supertypes.end(); it = supertypes.find(x)) {
      x = it->second;
      if (x == y) {
        up = true;
        break;
      }
    }
    if (up) continue;
    if (x->is_simple() || x->components.empty() || y->is_simple() || x->components.size() != y->components.size())
      return false;
    for (std::size_t i = x->components.size(); i-- > 0;) todo.emplace_back(x->components[i], y->components[i]);
  }
  return true;
}

void TypeUniverse::set_subtype(const DataType* super, const DataType* sub)
{
  if (super == &application_type || sub == &application_type)
    throw error("the special application type can't occur in the subtype relation");
  if (supertypes.find(sub) != supertypes.end())
    throw error(sub->to_str() + " is already a subtype of another type");
  // This also rejects super == sub. A cycle in the map could keep the climb in is_subtype from
  // ending.
  if (is_subtype(super, sub)) throw error(super->to_str() + " is a subtype of " + sub->to_str());
  supertypes[sub] = super;
}

void TypeUniverse::remove_type(const DataType* t)
{
  removed.insert(t);
  DataType* key = const_cast<DataType*>(t);
  // Only this very object leaves the table (an equal compound type is the same object).
  auto it = types.find(key);
  if (it != types.end() && *it == t) types.erase(it);
  supertypes.erase(t);
}

// Frees the types not in keep and those parked earlier, and returns their number. An empty keep
// frees them all. Components of kept types are not followed, so the caller must list them too.
std::size_t TypeUniverse::gc(const hsh::HashSet<const DataType*>& keep)
{
  std::uint64_t max_id = 1;
  std::vector<DataType*> out;
  for (DataType* t : types) {
    if (!keep.empty() && keep.find(t) != keep.end()) {
      if (t->id > max_id) max_id = t->id;
    } else {
      out.push_back(t);
    }
  }
  for (DataType* t : out) {
    auto it = types.find(t);
    if (it != types.end() && *it == t) types.erase(it);
    supertypes.erase(t);
    removed.insert(t);
  }
  // Ids are reused: with simple types 2 and 5 kept the next id is 6; with none kept it is 2, as 1
  // belongs to the application type.
  next_id = max_id + 1;
  std::vector<const DataType*> stale;
  for (auto& e : supertypes)
    if (removed.find(e.second) != removed.end()) stale.push_back(e.first);
  for (const DataType* t : stale) supertypes.erase(t);
  std::size_t n = removed.size();
  // Deletion comes last because the table lookups above may compare types through their component
  // pointers.
  for (const DataType* t : removed) delete t;
  removed.clear();
  return n;
}

bool TypeUniverse::datatype_equal(const DataType& a, const DataType& b)
{
  std::vector<std::pair<const DataType*, const DataType*>> todo{{&a, &b}};
  while (!todo.empty()) {
    auto [x, y] = todo.back();
    todo.pop_back();
    // Simple types compare by id, not by name. A compound type has id 0, so it never equals a
    // simple one.
    if (x->id || y->id) {
      if (x->id != y->id) return false;
      continue;
    }
    // Equal structures hash alike; the shortcuts keep the walk off long
    // shared or differing chains of nested types.
    if (x == y) continue;
    if (x->hash_value != y->hash_value || x->components.size() != y->components.size()) return false;
    for (std::size_t i = x->components.size(); i-- > 0;) todo.emplace_back(x->components[i], y->components[i]);
  }
  return true;
}

}  // namespace zolv
