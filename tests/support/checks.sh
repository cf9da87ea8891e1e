# Sourced by the test scripts (Wine, DOSBox, static checks): counted checks
# and the closing line, "NAME: N passed, N failed", that CTest's log shows.
failures=0
passes=0

check() { # description, then a command that must succeed
  local what=$1
  shift
  if "$@"; then
    passes=$((passes + 1))
  else
    failures=$((failures + 1))
    echo "FAIL: $what"
  fi
}

finish() { # name
  echo "$1: $passes passed, $failures failed"
  [ "$failures" -eq 0 ]
}
