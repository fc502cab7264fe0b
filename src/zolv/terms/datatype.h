// Types of terms: simple types (an id and a name) and compound types (an
// ordered list of components, shared by structure). All are owned by one
// TypeUniverse and compared by pointer.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "zolv/utils/exception.h"
#include "zolv/utils/hashmap.h"

namespace zolv {

class TypeUniverse;

class DataType {
 public:
  std::uint64_t hash() const;
  std::string to_str() const;
  const std::string& get_name() const;
  const DataType* get_component(std::size_t i) const;

  std::uint64_t get_id() const { return id; }
  bool is_simple() const { return id != 0; }
  const std::vector<const DataType*>& get_components() const { return components; }

 private:
  friend class TypeUniverse;
  DataType(std::uint64_t i, const std::string& n) : id(i), name(n), hash_value(i) {}
  explicit DataType(const std::vector<const DataType*>& c);

  std::uint64_t id;
  std::string name;
  std::vector<const DataType*> components;
  // Kept from construction: the components never change, and walking them
  // on every lookup made deeply nested types quadratic to build.
  std::uint64_t hash_value;
};

std::ostream& operator<<(std::ostream& out, const DataType* t);

class TypeUniverse {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  struct DataType_hash {
    std::uint64_t operator()(const DataType* t) const { return t->hash(); }
  };
  struct DataType_eq {
    bool operator()(const DataType* a, const DataType* b) const { return datatype_equal(*a, *b); }
  };

  TypeUniverse();
  ~TypeUniverse();
  TypeUniverse(const TypeUniverse&) = delete;
  TypeUniverse& operator=(const TypeUniverse&) = delete;

  const DataType* make_type(const std::string& name);
  const DataType* make_type(const std::vector<const DataType*>& components);
  const DataType* get_application_type() const { return &application_type; }

  bool is_subtype(const DataType* a, const DataType* b) const;
  void set_subtype(const DataType* super, const DataType* sub);
  void remove_type(const DataType* t);
  std::size_t gc(const hsh::HashSet<const DataType*>& keep);

  static bool datatype_equal(const DataType& a, const DataType& b);

  std::uint64_t get_next_id() const { return next_id; }
  std::size_t size() const { return types.size(); }

 private:
  hsh::HashSet<DataType*, DataType_hash, DataType_eq> types;
  hsh::HashMap<const DataType*, const DataType*> supertypes;
  std::uint64_t next_id;
  DataType application_type;
  hsh::HashSet<const DataType*> removed;
};

}  // namespace zolv
