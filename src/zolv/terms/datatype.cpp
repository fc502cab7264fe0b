#include "zolv/terms/datatype.h"

#include <vector>

namespace zolv {

std::uint64_t DataType::hash() const
{
  if (id) return id;
  std::uint64_t h = 0;
  for (const DataType* c : components) h ^= (h << 6) + (h >> 2) + c->hash();
  return h;
}

std::string DataType::to_str() const
{
  if (id) {
    if (!name.empty()) return name;
    return "T(" + std::to_string(id) + ")";
  }
  std::string s = "<";
  for (const DataType* c : components) {
    s += c->to_str();
    s += ", ";
  }
  s += ">";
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
  if (a == b) return true;
  for (auto it = supertypes.find(a); it != supertypes.end(); it = supertypes.find(a)) {
    a = it->second;
    if (a == b) return true;
  }
  if (a->is_simple() || a->components.empty() || b->is_simple() ||
      a->components.size() != b->components.size())
    return false;
  for (std::size_t i = 0; i < a->components.size(); ++i)
    if (!is_subtype(a->components[i], b->components[i])) return false;
  return true;
}

void TypeUniverse::set_subtype(const DataType* super, const DataType* sub)
{
  if (super == &application_type || sub == &application_type)
    throw error("the special application type can't occur in the subtype relation");
  if (supertypes.find(sub) != supertypes.end())
    throw error(sub->to_str() + " is already a subtype of another type");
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
  next_id = max_id + 1;
  std::vector<const DataType*> stale;
  for (auto& e : supertypes)
    if (removed.find(e.second) != removed.end()) stale.push_back(e.first);
  for (const DataType* t : stale) supertypes.erase(t);
  std::size_t n = removed.size();
  for (const DataType* t : removed) delete t;
  removed.clear();
  return n;
}

bool TypeUniverse::datatype_equal(const DataType& a, const DataType& b)
{
  if (a.id || b.id) return a.id == b.id;
  if (a.components.size() != b.components.size()) return false;
  for (std::size_t i = 0; i < a.components.size(); ++i)
    if (!datatype_equal(*a.components[i], *b.components[i])) return false;
  return true;
}

}  // namespace zolv
