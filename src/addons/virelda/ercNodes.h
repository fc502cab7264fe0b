// Node kinds of ERC and URLO formulas (string constraints), built unshared by
// their parser.
#ifndef QORVY_ADDONS_VIRELDA_ERC_NODES_H
#define QORVY_ADDONS_VIRELDA_ERC_NODES_H

enum ErcNodeKind {
  ERC_ID = 265,
  ERC_STRING = 266,
  ERC_AND = 267,
  ERC_OR = 268,
  ERC_NOT = 269,
  ERC_FALSE = 270,
  ERC_TRUE = 271,
  ERC_IN = 272,
  ERC_EQUAL = 273,
  ERC_LT = 274,
  ERC_CONCAT = 276,
  ERC_EMPTY = 279,
  ERC_STAR = 281,
  ERC_SEQ = 282,
  ERC_UNION = 283,
  ERC_INTER = 284,
  ERC_FUN_FIRST = 285,  // getProtocol; the eighteen accessor functions follow
  ERC_FUN_GETPROTOCOL = 285,
  ERC_FUN_LAST = 302,
};

#endif
