#!/usr/bin/env bash
# Builds and runs Vorblix, or builds and runs every test.
#   ./build.sh run -- [options]   release build, then run vorblix with the options
#   ./build.sh test               sanitizer build, then every test through ctest
# Missing Debian packages (listed in packages.txt) are installed first.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$here"

usage() {
    echo "usage: ./build.sh run -- [options] | ./build.sh test" >&2
    exit 2
}

install_packages() {
    local wanted missing=() p
    mapfile -t wanted < <(grep -v '^\s*#' packages.txt | sed 's/\s//g' | grep -v '^$')
    if dpkg -s "${wanted[@]}" >/dev/null 2>&1; then
        return
    fi
    for p in "${wanted[@]}"; do
        dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
    done
    echo "Installing missing packages: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" != 0 ]; then
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

configure() {
    local dir="$1"; shift
    if [ ! -f "$dir/build.ninja" ]; then
        local launcher=()
        if command -v ccache >/dev/null 2>&1; then
            launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
        fi
        cmake -S . -B "$dir" -G Ninja "${launcher[@]}" "$@"
    fi
}

[ $# -ge 1 ] || usage
cmd="$1"; shift
case "$cmd" in
run)
    if [ $# -ge 1 ] && [ "$1" = "--" ]; then shift; fi
    install_packages
    configure build/release -DCMAKE_BUILD_TYPE=Release
    cmake --build build/release --target vorblix
    exec build/release/src/vorblix "$@"
    ;;
test)
    [ $# -eq 0 ] || usage
    install_packages
    configure build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORBLIX_SANITIZE=ON
    cmake --build build/test
    export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy
    export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ctest --test-dir build/test --output-on-failure -j "$(nproc)"
    ;;
*)
    usage
    ;;
esac
