// Booleanisation: flat expressions over scalar, word and Boolean variables
// rewritten over Boolean variables only, through the BDD encoding. It sits
// with the encodings because atoms over scalars are evaluated as ADDs.
#ifndef QORVY_CORE_ENC_COMPILEBEVAL_H
#define QORVY_CORE_ENC_COMPILEBEVAL_H

typedef struct node_TAG *node_ptr;
typedef struct BddEnc_TAG *BddEnc_ptr;
typedef struct SymbLayer_TAG *SymbLayer_ptr;

// The flat expression rewritten over Boolean variables only (Boolean
// variables, the bits of scalar and word variables, determinisation
// variables); null for null. Atoms over scalars are evaluated through the
// encoding; a non-deterministic choice becomes fresh Boolean variables
// declared in det_layer, and without a layer only Boolean choices may be
// booleanised. With the option boolconv_uses_prednorm the expression is
// predicate-normalised first. Results are memoised in the table's "cbeh"
// (emptied on symbol removal). Errors are located errors of the error
// manager and end the current command.
node_ptr Compile_expr2bexpr(BddEnc_ptr enc, SymbLayer_ptr det_layer, node_ptr expr);
// The same for an expression known to be deterministic: no normalisation,
// no determinisation layer.
node_ptr Compile_detexpr2bexpr(BddEnc_ptr enc, node_ptr expr);
// A conjunction given as a CONS or AND spine (wrapped in one NEXT: every
// element inside next), booleanised element by element from the last and
// conjoined, stopping at the first FALSE; null elements count as true.
node_ptr Compile_detexpr2bexpr_list(BddEnc_ptr enc, node_ptr list);

#endif
