#!/usr/bin/env bash
# Times the C-Score p-value chain on small field-like matrices with the engine
# of git revision REV and with the working tree's, each built as Release and
# as Linux distributions build packages (build type None, CXXFLAGS -O2), the
# four runs taking turns on one core. Prints each build's fastest time per
# shape and new/old ratios; the chain's results must agree across builds.
# Usage, from the project's root: bench/build_types/build_types.sh REV [ROUNDS]
set -euo pipefail
rev=${1:?usage: bench/build_types/build_types.sh REV [ROUNDS]}
rounds=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
[ -d engine ] || { echo "run from the project's root" >&2; exit 1; }
w=$(mktemp -d /tmp/build-types.XXXXXX)
trap 'rm -rf "$w"' EXIT
mkdir -p "$w/old-src"
git archive "$rev" engine | tar -x -C "$w/old-src"
core=$(( $(nproc) - 1 ))
for side in old new; do
  src=$([ $side = old ] && echo "$w/old-src/engine" || echo "$PWD/engine")
  for type in o2 release; do
    if [ $type = o2 ]; then args=(-DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS=-O2); else args=(-DCMAKE_BUILD_TYPE=Release); fi
    cmake -S "$here" -B "$w/$side-$type" -G Ninja "${args[@]}" -DENGINE_DIR="$src" >"$w/$side-$type.log" 2>&1
    cmake --build "$w/$side-$type" >>"$w/$side-$type.log" 2>&1 || { tail -20 "$w/$side-$type.log"; exit 1; }
  done
done
builds=(old-o2 new-o2 old-release new-release)
for r in $(seq "$rounds"); do
  for b in "${builds[@]}"; do taskset -c "$core" "$w/$b/chain_timing" 2 >"$w/$b.round$r"; done
done
# Fastest of the rounds per build and shape.
for b in "${builds[@]}"; do
  cat "$w/$b".round* | awk -v b="$b" '{ if (!($1 in t) || $2 < t[$1]) t[$1] = $2; r[$1] = $3 " " $4 " " $5 }
    END { for (s in t) print b, s, t[s], r[s] }' >"$w/$b.best"
done
bad=0
for b in new-o2 old-release new-release; do
  diff <(awk '{print $2, $4, $5, $6}' "$w/old-o2.best" | sort) <(awk '{print $2, $4, $5, $6}' "$w/$b.best" | sort) >/dev/null || { echo "results of $b differ from old-o2"; bad=1; }
done
printf '%-8s %10s %10s %7s %12s %12s %7s\n' shape old-O2 new-O2 ratio old-Release new-Release ratio
join <(awk '{print $2, $3}' "$w/old-o2.best" | sort) <(awk '{print $2, $3}' "$w/new-o2.best" | sort) |
  join - <(awk '{print $2, $3}' "$w/old-release.best" | sort) |
  join - <(awk '{print $2, $3}' "$w/new-release.best" | sort) |
  sort -t x -k1,1n -k2,2n |
  awk '{ printf "%-8s %9.3fs %9.3fs %7.3f %11.3fs %11.3fs %7.3f\n", $1, $2, $3, $3 / $2, $4, $5, $5 / $4 }'
exit $bad
