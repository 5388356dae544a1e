#!/usr/bin/env bash
# ./build.sh run builds in the repository and runs the program in the
# caller's folder, so that relative paths (--rom gulpo.zip, --shot x.png) are
# the user's. cmake is replaced by a stand-in whose "build" makes a program
# that prints its folder and arguments, so nothing is really built.
set -euo pipefail
build_sh="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/repo" "$work/bin" "$work/caller"
cp "$build_sh" "$work/repo/build.sh"
echo bash >"$work/repo/packages.txt"  # installed: nothing to install
cat >"$work/bin/cmake" <<'STUB'
#!/bin/sh
if [ "$1" = "--build" ]; then
    mkdir -p "$2/src"
    printf '#!/bin/sh\necho "folder: $(pwd)"\necho "arguments: $*"\n' >"$2/src/vorblix"
    chmod +x "$2/src/vorblix"
else
    while [ $# -gt 0 ]; do
        if [ "$1" = "-B" ]; then mkdir -p "$2" && touch "$2/build.ninja"; fi
        shift
    done
fi
STUB
chmod +x "$work/bin/cmake"
out="$(cd "$work/caller" && PATH="$work/bin:$PATH" bash "$work/repo/build.sh" run -- --rom gulpo.zip --shot 'a b.png')"
expected_folder="folder: $(cd "$work/caller" && pwd)"
if ! grep -qxF "$expected_folder" <<<"$out" || ! grep -qxF "arguments: --rom gulpo.zip --shot a b.png" <<<"$out"; then
    echo "expected \"$expected_folder\" and the arguments as given, got:"
    echo "$out"
    exit 1
fi
echo "build.sh run: the program ran in the caller's folder with the arguments as given"
