// The scanner line that located errors print and new nodes are stamped
// with, set for a scope.
#ifndef QORVY_CORE_NODE_NODE_LINE_H
#define QORVY_CORE_NODE_NODE_LINE_H

#include "core/node/node.h"

// Sets tamrix_yylineno for its lifetime and puts it back on every way out,
// errors unwinding through it included.
class NodeLineScope {
 public:
  explicit NodeLineScope(int line) : d_saved(tamrix_yylineno) { tamrix_yylineno = line; }
  ~NodeLineScope() { tamrix_yylineno = d_saved; }
  NodeLineScope(const NodeLineScope &) = delete;
  NodeLineScope &operator=(const NodeLineScope &) = delete;

 private:
  int d_saved;
};

#endif
