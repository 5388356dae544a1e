#!/usr/bin/env bash
# Builds and runs Vorblix, or builds and runs every test.
#   ./build.sh run -- [options]   release build, then run vorblix with the options
#   ./build.sh test               sanitizer build, then every test through ctest,
#                                 then each fuzzer for 20 seconds
#   ./build.sh fuzz [seconds]     clang build of the fuzzers (ROM zip check, save-state
#                                 reader, PNG reader, text file readers), each run for the seconds given (60 when
#                                 none); found inputs stay in build/fuzz/*/corpus
# Missing Debian packages (listed in packages.txt) are installed first.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$here"

usage() {
    echo "usage: ./build.sh run -- [options] | ./build.sh test | ./build.sh fuzz [seconds]" >&2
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

# Runs one fuzzer: fuzz_one NAME WHAT SECONDS, with the targets fuzz_NAME and
# fuzz_NAME_seed. New inputs go to build/fuzz/NAME/corpus; the seed folder is
# only read. The fuzzer's own output goes to build/fuzz/NAME/fuzz.log, a
# failing input to build/fuzz/NAME/crash-* (or leak-*, timeout-*).
fuzz_one() {
    local name="$1" what="$2" seconds="$3" dir="build/fuzz/$1"
    mkdir -p "$dir/corpus" "$dir/seed"
    "build/fuzz/tests/fuzz_${name}_seed" "$dir/seed"
    echo "Fuzzing $what for $seconds seconds"
    if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "build/fuzz/tests/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$dir/" "$dir/corpus" "$dir/seed" >"$dir/fuzz.log" 2>&1; then
        tail -n 60 "$dir/fuzz.log"
        echo "The fuzzer found a failing input ($dir/fuzz.log)." >&2
        return 1
    fi
    grep -E '^Done [0-9]+ runs' "$dir/fuzz.log" || true
}

run_fuzzers() {
    local seconds="$1"
    configure build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
        -DCMAKE_CXX_COMPILER=clang++-14 -DVORBLIX_SANITIZE=ON -DVORBLIX_FUZZ=ON -DVORBLIX_BENCH=OFF
    cmake --build build/fuzz --target fuzz_romset fuzz_romset_seed fuzz_state fuzz_state_seed \
        fuzz_surround fuzz_surround_seed fuzz_text fuzz_text_seed
    fuzz_one romset "the ROM zip check" "$seconds"
    fuzz_one state "the save-state reader" "$seconds"
    fuzz_one surround "the PNG reader" "$seconds"
    fuzz_one text "the text file readers" "$seconds"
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
    run_fuzzers 20
    ;;
fuzz)
    [ $# -le 1 ] || usage
    seconds="${1:-60}"
    [[ "$seconds" =~ ^[0-9]+$ ]] || usage
    install_packages
    run_fuzzers "$seconds"
    ;;
*)
    usage
    ;;
esac
