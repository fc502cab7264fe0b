#!/bin/sh
# Stands in for the portfolio program, talking the protocol as $FAKE_MODE
# says. Modes that need a real witness run $REAL_PORTFOLIO on the model.
case "$FAKE_MODE" in
  bounds)
    cat > /dev/null
    printf 'u3 ic3\nu2 ic3\nu5 ic3\n. bmc\n' >&2
    echo 0 ;;
  witness|cut|big)
    out=$("$REAL_PORTFOLIO" "$@" 2>/dev/null)
    echo ". ic3" >&2
    code=$(printf '%s\n' "$out" | sed -n 1p)
    wit=$(printf '%s\n' "$out" | sed -n 2p)
    echo "$code"
    case "$FAKE_MODE" in
      witness) printf '%s\n' "$wit" ;;
      cut) printf '%s\n' "$wit" | cut -d' ' -f1-2 ;;
      big)
        # 200 KB of blanks before the witness: more than a pipe holds.
        head -c 200000 /dev/zero | tr '\0' ' '
        printf '%s\n' "$wit" ;;
    esac ;;
  badline)
    cat > /dev/null
    echo "x what" >&2 ;;
  silent3)
    cat > /dev/null
    exit 3 ;;
  reasons)
    cat > /dev/null
    printf 'u1 ic3\npelkor-portfolio: ic3: the prover stopped with an error\n' >&2
    printf 'pelkor-portfolio: bmc: ended by signal 9\npelkor-portfolio: no engine gave an answer\n' >&2
    exit 3 ;;
  nowitness)
    cat > /dev/null
    echo ". ic3" >&2
    echo 1 ;;
  *) exit 5 ;;
esac
