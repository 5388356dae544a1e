#!/usr/bin/env bash
# Builds and runs Vorblix, or builds and runs every test.
#   ./build.sh run -- [options]   release build (the program and
#                                 build/release/tests/write_synthetic_romset), then run
#                                 vorblix with the options in the folder build.sh was
#                                 started from
#   ./build.sh test               sanitizer build, then every test through ctest,
#                                 then the saves beside the game under ThreadSanitizer
#                                 (the saver's tests and the program on a slow disk),
#                                 then each fuzzer for 20 seconds
#   ./build.sh fuzz [seconds]     clang build of the fuzzers (ROM zip check, save-state
#                                 reader, PNG reader, text file readers), each run for the seconds given (60 when
#                                 none); found inputs stay in build/fuzz/*/corpus
#   ./build.sh windows            cross-build of Vorblix.exe for 64-bit Windows: the folder
#                                 build/windows/Vorblix and build/windows/Vorblix.zip
#   ./build.sh test-windows       the unit and program tests cross-built for Windows and
#                                 run under Wine
# Missing Debian packages (listed in packages.txt, for the Windows commands also in
# packages-windows.txt) are installed first. The libraries built for Windows from
# Debian's source packages are kept in $VORBLIX_WINDOWS_CACHE (default
# ~/.cache/vorblix-windows) and reused.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# The program of "run" starts here, so that the paths given to it are the
# user's own.
caller="$PWD"
cd "$here"

usage() {
    echo "usage: ./build.sh run -- [options] | ./build.sh test | ./build.sh fuzz [seconds]" \
        "| ./build.sh windows | ./build.sh test-windows" >&2
    exit 2
}

# install_packages [LIST...]: the packages of packages.txt and of the lists given.
install_packages() {
    local wanted missing=() p
    mapfile -t wanted < <(cat packages.txt "$@" | grep -v '^\s*#' | sed 's/\s//g' | grep -v '^$')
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

# configure DIR [cmake options...]: runs cmake on DIR when it has no build
# files yet or was configured with other options (kept in DIR/build.sh-options),
# so that an option added here later reaches a folder configured before.
configure() {
    local dir="$1"; shift
    local launcher=()
    if command -v ccache >/dev/null 2>&1; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    local options
    options="$(printf '%q ' "${launcher[@]}" "$@")"
    if [ ! -f "$dir/build.ninja" ] || [ "$(cat "$dir/build.sh-options" 2>/dev/null)" != "$options" ]; then
        cmake -S . -B "$dir" -G Ninja "${launcher[@]}" "$@"
        printf '%s\n' "$options" >"$dir/build.sh-options"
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

# The Windows cross build. The libraries that Debian has no MinGW package of
# are built from the release's own source packages, fetched with apt-get
# source through deb-src copies of this machine's apt sources, once into the
# cache; zlib comes from Debian's MinGW package.
windows_cache="${VORBLIX_WINDOWS_CACHE:-$HOME/.cache/vorblix-windows}"
export VORBLIX_WINDOWS_PREFIX="$windows_cache/prefix"
windows_toolchain="$here/cmake/mingw-w64-x86_64.cmake"
# Where the DLLs that the built programs need are looked for (once the cross
# compiler is installed), one folder a line.
windows_dll_dirs() {
    echo "$VORBLIX_WINDOWS_PREFIX/bin"
    echo /usr/x86_64-w64-mingw32/lib
    dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)"
}

# Fetches and unpacks the source package NAME of this Debian release into
# the cache unless it is there; prints its folder.
windows_source() {
    local name="$1" apt="$windows_cache/apt" src="$windows_cache/src/$1" release
    if [ ! -f "$src/.unpacked" ]; then
        release="$(. /etc/os-release && echo "$VERSION_CODENAME")"
        mkdir -p "$apt/parts" "$apt/lists/partial" "$apt/cache/archives/partial"
        rm -f "$apt/parts/"*
        local f
        for f in /etc/apt/sources.list.d/*.sources; do
            [ -f "$f" ] && sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$apt/parts/$(basename "$f")"
        done
        if [ -f /etc/apt/sources.list ]; then
            sed -nE 's/^\s*deb\s/deb-src /p' /etc/apt/sources.list >"$apt/parts/machine.list"
        fi
        local apt_options=(-q -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt/parts"
                           -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache")
        if [ ! -f "$apt/lists/.updated" ]; then
            apt-get "${apt_options[@]}" update >&2
            touch "$apt/lists/.updated"
        fi
        rm -rf "$src" && mkdir -p "$src"
        (cd "$src" && apt-get "${apt_options[@]}" source "$name/$release" >&2)
        touch "$src/.unpacked"
    fi
    find "$src" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

# Builds and installs one library for Windows into the prefix unless done:
# windows_library NAME [cmake options...].
windows_library() {
    local name="$1"; shift
    local stamp="$windows_cache/built-$name"
    [ -f "$stamp" ] && return
    local src
    src="$(windows_source "$name")"
    echo "Building $(basename "$src") for Windows"
    rm -rf "$windows_cache/build/$name"
    cmake -S "$src" -B "$windows_cache/build/$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$windows_toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$VORBLIX_WINDOWS_PREFIX" "$@" >/dev/null
    cmake --build "$windows_cache/build/$name" >/dev/null
    cmake --install "$windows_cache/build/$name" >/dev/null
    rm -rf "$windows_cache/build/$name"
    touch "$stamp"
}

windows_libraries() {
    windows_library libsdl2 -DSDL_TEST=OFF
    windows_library libzip -DBUILD_SHARED_LIBS=ON -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF \
        -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF -DENABLE_GNUTLS=OFF -DENABLE_OPENSSL=OFF \
        -DENABLE_MBEDTLS=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF
    windows_library libpng1.6 -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_STATIC=OFF
}

# windows_configure DIR [cmake options...]: the project configured for Windows.
windows_configure() {
    local dir="$1"; shift
    # In a subshell: the Linux builds configured after this one must not find
    # the Windows libraries through pkg-config.
    (
        export PKG_CONFIG_LIBDIR="$VORBLIX_WINDOWS_PREFIX/lib/pkgconfig"
        configure "$dir" -DCMAKE_TOOLCHAIN_FILE="$windows_toolchain" -DCMAKE_PREFIX_PATH="$VORBLIX_WINDOWS_PREFIX" \
            -DVORBLIX_BENCH=OFF "$@"
    )
}

# Copies the DLLs that the programs given need (and the ones those need) from
# the cross build's folders into DIR: copy_windows_dlls DIR PROGRAM...
copy_windows_dlls() {
    local dir="$1"; shift
    local queue=("$@") done=" " file dll d dll_dirs
    mapfile -t dll_dirs < <(windows_dll_dirs)
    while [ ${#queue[@]} -gt 0 ]; do
        file="${queue[0]}"
        queue=("${queue[@]:1}")
        for dll in $(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
            case "$done" in *" ${dll,,} "*) continue ;; esac
            done+="${dll,,} "
            for d in "${dll_dirs[@]}"; do
                if [ -f "$d/$dll" ]; then
                    cp "$d/$dll" "$dir/"
                    queue+=("$d/$dll")
                    break
                fi
            done
        done
    done
}

build_windows_program() {
    install_packages packages-windows.txt
    windows_libraries
    windows_configure build/windows -DCMAKE_BUILD_TYPE=Release -DVORBLIX_TESTS=OFF
    cmake --build build/windows --target vorblix
    rm -rf build/windows/Vorblix build/windows/Vorblix.zip
    mkdir -p build/windows/Vorblix
    cp build/windows/src/Vorblix.exe build/windows/Vorblix/
    copy_windows_dlls build/windows/Vorblix build/windows/Vorblix/Vorblix.exe
    # Without their symbols the runtime DLLs are a tenth of their size.
    x86_64-w64-mingw32-strip --strip-unneeded build/windows/Vorblix/*.dll build/windows/Vorblix/Vorblix.exe
    (cd build/windows && cmake -E tar cf Vorblix.zip --format=zip Vorblix)
    echo "Built build/windows/Vorblix (Vorblix.exe and its DLLs) and build/windows/Vorblix.zip"
}

# Wine runs the Windows programs: a prefix of the build's own (made on the
# first run), no debug output, and the folders of the DLLs on its PATH.
wine_program() {
    local wine
    wine="$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)"
    local dlls="" d
    while read -r d; do dlls+="${dlls:+;}Z:${d//\//\\}"; done < <(windows_dll_dirs)
    mkdir -p build
    cat >build/wine.sh <<EOF
#!/bin/sh
# Runs a Windows program under Wine (written by build.sh).
export WINEPREFIX='$here/build/wine' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' WINEPATH='$dlls'
exec '$wine' "\$@"
EOF
    chmod +x build/wine.sh
    if [ ! -f build/wine/system.reg ]; then
        echo "Making the Wine prefix build/wine"
        build/wine.sh wineboot --init >/dev/null 2>&1 || true
        WINEPREFIX="$here/build/wine" "$(dirname "$wine")/wineserver" -w 2>/dev/null || true
    fi
}

# The folder that Wine's %APPDATA% names.
wine_appdata() {
    echo "$here/build/wine/drive_c/users/$(id -un)/AppData/Roaming"
}

# The Windows program and the Linux one on the same synthetic set: the same
# picture, the same hash log of a scripted run frame by frame, and after a
# run with a menu change the same settings.cfg, written under Windows into
# %APPDATA%\GulpoPort.
windows_program_checks() {
    local dir="$here/build/windows-test/checks" appdata
    appdata="$(wine_appdata)"
    rm -rf "$dir" "$appdata/GulpoPort"
    mkdir -p "$dir/linux" "$dir/windows"
    configure build/release -DCMAKE_BUILD_TYPE=Release
    cmake --build build/release --target vorblix write_synthetic_romset
    build/release/tests/write_synthetic_romset "$dir/synthetic.zip" starts >/dev/null
    local linux_exe="$here/build/release/src/vorblix" windows_exe="$here/build/windows-test/src/Vorblix.exe"
    # on SYSTEM ARGS...: one run in the system's folder of the checks, with
    # no settings folder but its own.
    on() {
        local system="$1"; shift
        if [ "$system" = linux ]; then
            (cd "$dir/linux" && env -u APPDATA XDG_CONFIG_HOME="$dir/linux/config" SDL_VIDEODRIVER=dummy \
                SDL_AUDIODRIVER=dummy "$linux_exe" "$@" >>run.log 2>&1)
        else
            (cd "$dir/windows" && env -u XDG_CONFIG_HOME -u APPDATA SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
                "$here/build/wine.sh" "$windows_exe" "$@" >>run.log 2>&1)
        fi
    }
    local system failed=0
    local script=(--scripted --fast --ticks 700 --hashlog hash.log --keys F8@100 --cmd-at 50:scanlines,200:restart)
    for system in linux windows; do
        on "$system" --rom ../synthetic.zip --dump 3 dump.png || { echo "the $system dump failed"; failed=1; }
        on "$system" --rom ../synthetic.zip "${script[@]}" || { echo "the $system scripted run failed"; failed=1; }
        on "$system" --rom ../synthetic.zip --ticks 120 --cmd-at 50:scanlines ||
            { echo "the $system run with a menu change failed"; failed=1; }
        # --autoplay 60 on the playing image goes here once the program has it.
    done
    check_same() {
        if cmp -s "$1" "$2"; then
            echo "Same under Linux and Windows: $3"
        else
            echo "Differs between Linux and Windows: $3 ($1, $2)"
            failed=1
        fi
    }
    check_same "$dir/linux/dump.png" "$dir/windows/dump.png" "the picture of --dump 3"
    check_same "$dir/linux/hash.log" "$dir/windows/hash.log" \
        "the hash log of a scripted run ($(wc -l <"$dir/linux/hash.log" 2>/dev/null || echo 0) frames)"
    check_same "$dir/linux/config/gulpo-port/settings.cfg" "$appdata/GulpoPort/settings.cfg" \
        "settings.cfg after a menu change, under Windows in %APPDATA%\\GulpoPort"
    if [ "$failed" != 0 ]; then
        tail -n 40 "$dir/linux/run.log" "$dir/windows/run.log"
        return 1
    fi
}

run_windows_tests() {
    install_packages packages-windows.txt
    windows_libraries
    windows_library googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
    wine_program
    windows_configure build/windows-test -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$here/build/wine.sh"
    cmake --build build/windows-test
    echo "Left out of the Windows tests (see tests/CMakeLists.txt for the reasons):"
    sed -n '/^set(windows_left_out$/,/)/p' tests/CMakeLists.txt | sed '1d;s/)$//;s/^ */    /'
    sed -n 's/^set(windows_left_out_folders \(.*\))$/    the folder tests\/\1/p' tests/CMakeLists.txt
    rm -rf "$(wine_appdata)/GulpoPort"
    ctest --test-dir build/windows-test --output-on-failure -j "$(nproc)"
    windows_program_checks
}

[ $# -ge 1 ] || usage
cmd="$1"; shift
case "$cmd" in
run)
    if [ $# -ge 1 ] && [ "$1" = "--" ]; then shift; fi
    install_packages
    configure build/release -DCMAKE_BUILD_TYPE=Release
    # write_synthetic_romset too: it writes a synthetic ROM set, so that the
    # program can be tried without one.
    cmake --build build/release --target vorblix write_synthetic_romset
    cd "$caller"
    exec "$here/build/release/src/vorblix" "$@"
    ;;
test)
    [ $# -eq 0 ] || usage
    install_packages
    configure build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORBLIX_SANITIZE=ON
    cmake --build build/test
    export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy
    export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ctest --test-dir build/test --output-on-failure -j "$(nproc)"
    # The saves run on a thread of their own: their tests and the program on
    # a slow disk once more under ThreadSanitizer (which does not go together
    # with the sanitizers above). A thread still in a save at exit is not
    # waited for, as in a normal build.
    configure build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORBLIX_THREAD_SANITIZE=ON -DVORBLIX_BENCH=OFF
    cmake --build build/tsan --target test_log test_app
    TSAN_OPTIONS=halt_on_error=1:atexit_sleep_ms=0 \
        ctest --test-dir build/tsan -R '^(Saver|ProgramSaves)\.' --output-on-failure -j "$(nproc)"
    run_fuzzers 20
    ;;
fuzz)
    [ $# -le 1 ] || usage
    seconds="${1:-60}"
    [[ "$seconds" =~ ^[0-9]+$ ]] || usage
    install_packages
    run_fuzzers "$seconds"
    ;;
windows)
    [ $# -eq 0 ] || usage
    build_windows_program
    ;;
test-windows)
    [ $# -eq 0 ] || usage
    run_windows_tests
    ;;
*)
    usage
    ;;
esac
