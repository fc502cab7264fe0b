// Array reads, writes and constant arrays: one interpreted symbol per pair of
// index and element types.
#include "zolv/terms/termmanager.h"

namespace zolv {

// Builds array terms and recognises their symbols. A term builder takes the index and element
// types out of an array type, asks a symbol maker for the symbol of that pair and hands it with
// the arguments to build. The symbol makers share one routine, which searches the registry chosen
// by the operator and creates a symbol only on a miss. The recognisers go the other way without
// the registries: they compare the symbol's tag and read both types back from its function type.
const Symbol* TermManager::make_array_symbol(const char* word, SymbolTag::tag tag, int which, const DataType* I,
                                             const DataType* E)
{
  ArrayRegistry& reg = arrays[which];
  ArrIndex key{I, E};
  auto it = reg.find(key);
  if (it != reg.end()) return it->second;
  const DataType* A = get_array_type(I, E);
  const DataType* type;
  // With A the array type, a read maps (A, I) to E, a write maps (A, I, E) to A, and a constant
  // array maps E to A.
  if (which == ARRAY_READ_REG)
    type = function_type({A, I}, E);
  else if (which == ARRAY_WRITE_REG)
    type = function_type({A, I, E}, A);
  else
    type = function_type({E}, A);
  std::string name = word + type_word(I) + "_" + type_word(E);
  const Symbol* s = add_interpreted_symbol(name.c_str(), type, tag);
  // Registered last, so a throw while the symbol is being added leaves no entry behind.
  reg.insert(std::make_pair(key, s));
  return s;
}

const Symbol* TermManager::make_array_read_symbol(const DataType* index, const DataType* element)
{
  return make_array_symbol("read_", SymbolTag::ARRAY_READ, ARRAY_READ_REG, index, element);
}

const Symbol* TermManager::make_array_write_symbol(const DataType* index, const DataType* element)
{
  return make_array_symbol("write_", SymbolTag::ARRAY_WRITE, ARRAY_WRITE_REG, index, element);
}

const Symbol* TermManager::make_array_const_symbol(const DataType* index, const DataType* element)
{
  return make_array_symbol("const_", SymbolTag::ARRAY_CONST, ARRAY_CONST_REG, index, element);
}

const Term* TermManager::make_array_read(const Term* a, const Term* i)
{
  const DataType *I, *E;
  if (!is_array_type(a->symbol->get_output_type(), &I, &E))
    throw error("type error. term " + a->to_shallow_str() + " is not an array");
  return build(make_array_read_symbol(I, E), "make_array_read", {a, i});
}

const Term* TermManager::make_array_write(const Term* a, const Term* i, const Term* v)
{
  const DataType *I, *E;
  if (!is_array_type(a->symbol->get_output_type(), &I, &E))
    throw error("type error. term " + a->to_shallow_str() + " is not an array");
  return build(make_array_write_symbol(I, E), "make_array_write", {a, i, v});
}

// The caller passes the whole array type because v can tell the element type but not the index
// type.
const Term* TermManager::make_array_const(const DataType* type, const Term* v)
{
  const DataType *I, *E;
  if (!is_array_type(type, &I, &E)) throw error("type error. type " + type->to_str() + " is not an array");
  return build(make_array_const_symbol(I, E), "make_array_const", {v});
}

bool TermManager::is_array_symbol(const Symbol* s, SymbolTag::tag tag, int arg, const DataType** index,
                                  const DataType** element) const
{
  if (get_tag(s) != tag) return false;
  // The array operand of a read or write, or the result of a constant array.
  const auto& c = s->type->get_components();
  // arg counts operands from 1, so 1 is the array of a read or write; 0 stands for no operand and
  // picks the last component, the result type.
  const DataType* A = arg ? c[arg] : c.back();
  return is_array_type(A, index, element);
}

bool TermManager::is_array_read(const Symbol* s, const DataType** index, const DataType** element) const
{
  return is_array_symbol(s, SymbolTag::ARRAY_READ, 1, index, element);
}

bool TermManager::is_array_write(const Symbol* s, const DataType** index, const DataType** element) const
{
  return is_array_symbol(s, SymbolTag::ARRAY_WRITE, 1, index, element);
}

bool TermManager::is_array_const(const Symbol* s, const DataType** index, const DataType** element) const
{
  return is_array_symbol(s, SymbolTag::ARRAY_CONST, 0, index, element);
}

}  // namespace zolv
