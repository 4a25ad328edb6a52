#!/usr/bin/env bash
# Builds setup.exe and the language libraries a second time, from a clone of
# the source in another folder into another build folder, and compares them
# byte for byte with the first build's files: nothing of the time or of the
# place of a build may end up in what ships.
# usage: check.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1 build=$2

# Another place, with another path length than the first build's.
work=$(mktemp -d "${TMPDIR:-/tmp}/setup-second-build.XXXXXX")
trap 'rm -rf "$work"' EXIT
clone=$work/source-clone
git clone -q --no-hardlinks "$src" "$clone"
# The first build saw the working tree as it is: changes not committed yet
# and new files come along.
if ! git -C "$src" diff --quiet HEAD; then
  git -C "$src" diff --binary HEAD | git -C "$clone" apply --whitespace=nowarn
fi
(cd "$src" && git ls-files --others --exclude-standard -z | xargs -0r cp --parents -t "$clone")

files=(setup.exe)
targets=(setup)
for library in "$build"/res/setup???.dll; do
  name=$(basename "$library")
  files+=("res/$name")
  targets+=("${name%.dll}")
done
[ ${#files[@]} -eq 8 ] || { echo "expected setup.exe and 7 language libraries in $build, found ${files[*]}" >&2; exit 1; }

cmake -S "$clone" -B "$work/b2" -DCMAKE_TOOLCHAIN_FILE="$clone/cmake/toolchain-i686-mingw.cmake" \
      -DBUILD_TESTING=OFF >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; exit 1; }
cmake --build "$work/b2" -j"$(nproc)" --target "${targets[@]}" >"$work/build.log" 2>&1 \
  || { tail -40 "$work/build.log" >&2; exit 1; }

status=0
for file in "${files[@]}"; do
  if cmp -s "$build/$file" "$work/b2/$file"; then
    echo "same: $file ($(stat -c %s "$build/$file") bytes)"
  else
    echo "DIFFERS: $file" >&2
    cmp -l "$build/$file" "$work/b2/$file" | head -5 >&2 || true
    status=1
  fi
done
# Neither build's folder may appear in the files.
for file in "${files[@]}"; do
  for place in "$src" "$build" "$clone" "$work"; do
    if grep -qaF "$place" "$build/$file" "$work/b2/$file"; then
      echo "$file names the build folder $place" >&2
      status=1
    fi
  done
done
exit $status
