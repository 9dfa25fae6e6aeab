#!/usr/bin/env bash
# Checks ./lix's up-to-date test on a scratch copy of the source layout: with
# nothing changed it runs lix without building; after any edit to what lix or
# the module is built from it builds first; edits elsewhere cost no build.
# cmake, scripts/packages and scripts/configure are stand-ins that log their
# calls; build/bin/lix is a stand-in that says it ran.
#   lix_wrapper_test.sh SOURCE_DIR
set -euo pipefail
source_dir=${1:?usage: lix_wrapper_test.sh SOURCE_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/src
log=$work/calls

mkdir -p "$root"/{host,module,session,strings/compare,rng,hostsim,tools/lix,cmake,docs,tests,python,scripts} \
         "$root/build/bin" "$root/build/lib" "$work/bin"
cp "$source_dir/lix" "$root/lix"
for f in host/host.h module/image.cpp session/context.cpp strings/compare/compcost.cpp rng/method.h \
         hostsim/call.cpp tools/lix/main.cpp tools/lix/CMakeLists.txt cmake/embed_text.cmake docs/functions.md \
         CMakeLists.txt tests/CMakeLists.txt CMakePresets.json build/CMakeCache.txt build/lib/liblixbotra.so \
         README.md tests/concat_test.cpp python/session.cpp; do
  touch "$root/$f"
done
stand_in() {  # PATH LINE: a script that logs LINE
  printf '#!/bin/sh\necho "%s" >>"%s"\n' "$2" "$log" >"$1"
  chmod +x "$1"
}
stand_in "$root/scripts/packages" packages
stand_in "$root/scripts/configure" configure
stand_in "$work/bin/cmake" build
printf 'touch "%s"\n' "$root/build/lib/liblixbotra.so" >>"$work/bin/cmake"
printf '#!/bin/sh\necho "lix $*"\n' >"$root/build/bin/lix"
chmod +x "$root/build/bin/lix"
sleep 0.05

# Each case: what it does to the tree | whether ./lix must build before running lix.
cases=(
  "|build"
  "|none"
  "touch strings/compare/compcost.cpp|build"
  "touch host/host.h|build"
  "touch rng/method.h|build"
  "touch session/context.cpp|build"
  "touch module/image.cpp|build"
  "touch hostsim/call.cpp|build"
  "touch tools/lix/main.cpp|build"
  "touch tools/lix/CMakeLists.txt|build"
  "touch docs/functions.md|build"
  "touch cmake/embed_text.cmake|build"
  "touch CMakeLists.txt|build"
  "touch tests/CMakeLists.txt|build"
  "touch CMakePresets.json|build"
  "touch build/CMakeCache.txt|build"
  "touch strings/compare/added.cpp|build"
  "rm strings/compare/added.cpp|build"
  "mv module/image.cpp module/image2.cpp|build"
  "rm build/lib/liblixbotra.so|build"
  "rm -f build/lix-build.stamp|build"
  "touch tests/concat_test.cpp|none"
  "touch python/session.cpp|none"
  "touch README.md|none"
  "|none"
)
failures=0
for case in "${cases[@]}"; do
  change=${case%|*}
  want=${case##*|}
  (cd "$root" && eval "$change")
  : >"$log"
  out=$(cd "$work" && PATH="$work/bin:$PATH" "$root/lix" eval "CAT(1)" 2>&1)
  got=none
  grep -qx build "$log" && got=build
  if [[ "$got" != "$want" || "$out" != "lix eval CAT(1)" ]]; then
    echo "after '${change:-nothing}': wanted $want, got $got; output: $out" >&2
    failures=$((failures + 1))
  fi
done
((failures == 0)) || { echo "$failures of ${#cases[@]} cases failed" >&2; exit 1; }
echo "${#cases[@]} cases passed"
