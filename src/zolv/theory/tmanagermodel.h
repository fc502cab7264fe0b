// The theory manager's side of the array solver's model building: values
// of indices and elements from the other theories, the base value of an
// array type, and one rebuild of the other models per accepted assignment.
#pragma once

#include "zolv/theory/slotsolvers.h"
#include "zolv/utils/hashmap.h"

namespace zolv {

class TheoryManager;
class TheorySolver;
class DataType;
class Term;

class TManagerModelComputer : public arr::ModelComputer {
 public:
  explicit TManagerModelComputer(TheoryManager* m) : mgr(m) {}
  bool compute() override;
  const Term* operator()(const Term* t) override;
  void notify(const Term* t) override;
  int get_hint(const Term* t) override;
  const Term* get_base_array_value(const DataType* array_type) override;

  TheorySolver* find_read_handler(const Term* t);
  bool is_alien_type(TheorySolver* s, const Term* t);
  void set_rebuild() { rebuild = true; }
  bool needs_rebuild() const { return rebuild; }
  std::size_t num_representatives() const { return representatives.size(); }

 private:
  TheoryManager* mgr;
  bool rebuild = false;
  static constexpr int array_slot = 4;
  hsh::HashMap<const DataType*, const Term*> representatives;
};

}  // namespace zolv
