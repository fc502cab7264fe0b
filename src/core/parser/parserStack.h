// Heap blocks of the generated parsers' grown state and value stacks. An error
// leaves a parser through the error manager's exception, past the parser's own
// release of its stack, so the blocks are tracked here and an abandoned parse
// releases those taken since it started (parses nest: PSL inside a model).
#ifndef QORVY_CORE_PARSER_PARSER_STACK_H
#define QORVY_CORE_PARSER_PARSER_STACK_H

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <vector>

inline std::vector<void *> &parser_stack_blocks()
{
  static std::vector<void *> blocks;
  return blocks;
}

inline void *parser_stack_alloc(std::size_t size)
{
  void *block = std::malloc(size);
  if (block != nullptr) parser_stack_blocks().push_back(block);
  return block;
}

inline void parser_stack_free(void *block)
{
  if (block == nullptr) return;
  std::vector<void *> &blocks = parser_stack_blocks();
  auto it = std::find(blocks.rbegin(), blocks.rend(), block);
  if (it != blocks.rend()) blocks.erase(std::next(it).base());
  std::free(block);
}

inline void *parser_stack_realloc(void *block, std::size_t size)
{
  if (block == nullptr) return parser_stack_alloc(size);
  void *grown = std::realloc(block, size);
  if (grown == nullptr) return nullptr;
  std::vector<void *> &blocks = parser_stack_blocks();
  auto it = std::find(blocks.rbegin(), blocks.rend(), block);
  if (it != blocks.rend()) *it = grown;
  else blocks.push_back(grown);
  return grown;
}

// How many blocks are live now: the mark of a parse about to start.
inline std::size_t parser_stack_mark() { return parser_stack_blocks().size(); }

// Releases the blocks taken since `mark` (by a parse that did not return).
inline void parser_stack_release_from(std::size_t mark)
{
  std::vector<void *> &blocks = parser_stack_blocks();
  while (blocks.size() > mark) {
    std::free(blocks.back());
    blocks.pop_back();
  }
}

#endif
