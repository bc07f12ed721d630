#!/usr/bin/env bash
# One entry point for developers and CI:
#   scripts/dev.sh main    set up, then decode real words (the example in examples/)
#   scripts/dev.sh test    set up, then run every test: C++ (plain and ASan+UBSan), each fuzz
#                          target for 3 s over its seed corpus, Python, the wheel installed
#                          into a fresh venv, and the documentation site
#   scripts/dev.sh bench   set up, then run the benchmarks (C++, then each bench/bench_*.py)
#   scripts/dev.sh compare set up, install the peers, then print the speed table of the docs
#   scripts/dev.sh fuzz [seconds]   set up, then fuzz every function (default 300 s each)
#   scripts/dev.sh wheel   set up, then build the manylinux wheel into dist/ (auditwheel repair)
#   scripts/dev.sh docs    set up, then build the documentation site into build/docs/
# Set-up is idempotent: a second run installs and rebuilds nothing that has not changed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
venv=$root/.venv
jobs=$(nproc 2>/dev/null || echo 2)
# Debian packages beyond what the module's build needs, installed by the commands that use them:
# GoogleTest for the C++ tests and libfec, the CCSDS convention's reference, for the Python
# tests; clang and its libFuzzer runtime in Debian's default version (14 on Debian 12, 19 on 13)
# for the fuzz targets; Google Benchmark for the benchmarks; and the peers the compare table
# measures against (benchmark-only, never linked into the module).
test_apt_packages=(libgtest-dev libfec-dev)
fuzz_apt_packages=(clang libclang-rt-dev)
bench_apt_packages=(libbenchmark-dev)
compare_apt_packages=(libfec-dev libm4rie-dev libm4ri-dev)
# The documentation test renders the site's index page in a real browser.
docs_apt_packages=(chromium)

say() { printf '== %s\n' "$*" >&2; }

find_python() {
    local c
    for c in /usr/bin/python3.13 "$(pyenv root 2>/dev/null)"/versions/3.13*/bin/python3.13; do
        if [ -x "$c" ] && "$c" -c 'import sys; assert sys.version_info[:2] == (3, 13)' 2>/dev/null; then
            echo "$c"
            return
        fi
    done
    echo "CPython 3.13 not found (looked for /usr/bin/python3.13 and pyenv's 3.13)" >&2
    exit 1
}

apt_packages() {
    local missing=() p
    for p in "$@"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
    [ ${#missing[@]} -eq 0 ] && return
    say "installing Debian packages: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}

# Debian packages, the venv and the module; the arguments are further Debian packages to install.
setup() {
    local py
    py=$(find_python)
    # The module's build needs a C++ compiler; CMake and Ninja come from PyPI into the venv.
    local pkgs=(g++ "$@")
    # Debian's own interpreter needs its venv and headers packages; pyenv's has both.
    [ "$py" = /usr/bin/python3.13 ] && pkgs+=(python3.13-venv python3.13-dev)
    apt_packages "${pkgs[@]}"

    if [ ! -x "$venv/bin/python" ] || ! "$venv/bin/python" -c 'import sys; assert sys.version_info[:2] == (3, 13)' 2>/dev/null; then
        say "creating $venv with $py"
        rm -rf "$venv"
        "$py" -m venv "$venv"
    fi
    local stamp=$venv/.requirements-installed
    if [ ! -f "$stamp" ] || [ requirements-dev.txt -nt "$stamp" ]; then
        say "installing Python tools"
        "$venv/bin/python" -m pip install -q --upgrade pip
        "$venv/bin/python" -m pip install -q -r requirements-dev.txt
        touch "$stamp"
    fi
    export PATH=$venv/bin:$PATH
    install_module
}

# Rebuild and reinstall the extension only when its sources changed since the last install.
install_module() {
    local stamp=$venv/.module-installed
    if [ -f "$stamp" ] && [ -z "$(find src python CMakeLists.txt pyproject.toml -newer "$stamp" -print -quit)" ]; then
        return
    fi
    say "building and installing the rsl_engine module"
    "$venv/bin/python" -m pip install -q --no-build-isolation --no-deps \
        -C cmake.define.RSL_WERROR=ON .
    touch "$stamp"
}

# Configure and build one of the presets in CMakePresets.json (build/<preset>/).
cmake_build() {
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1" -j "$jobs" >"build/$1.log" 2>&1 || { cat "build/$1.log"; exit 1; }
}

cpp_tests() {
    say "C++ tests"
    cmake_build dev
    ctest --preset dev -j "$jobs"
    say "C++ tests under AddressSanitizer and UndefinedBehaviorSanitizer"
    cmake_build asan
    ctest --preset asan -j "$jobs"
}

# Runs every libFuzzer target for the given seconds over its committed seeds. New inputs go to
# build/fuzz-corpus/<target>/ (merge the useful ones into tests/fuzz/corpus/ with -merge=1);
# a crash, a sanitizer report, or a call longer than a second stops with the input kept in
# build/fuzz-artifacts/. wu_decode gets ten: a decode at the interpolation limits (about 2000
# equations in 2000 unknowns) takes milliseconds natively, but many times that under the
# sanitizers of the fuzzing build.
fuzz_targets() {
    local seconds=$1 t name timeout
    say "fuzzing every function for ${seconds} s each"
    cmake_build fuzz
    mkdir -p build/fuzz-artifacts
    # Absolute paths: the wu_decode target works in a scratch directory of its own.
    for t in build/fuzz/tests/fuzz/fuzz_*; do
        name=${t##*/fuzz_}
        mkdir -p "build/fuzz-corpus/$name"
        timeout=1
        [ "$name" = wu_decode ] && timeout=10
        "$t" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 -print_final_stats=1 \
            -artifact_prefix="$root/build/fuzz-artifacts/$name-" "$root/build/fuzz-corpus/$name" \
            "$root/tests/fuzz/corpus/$name" >"build/fuzz-$name.log" 2>&1 \
            || { tail -n 60 "build/fuzz-$name.log"; echo "fuzz_$name failed" >&2; exit 1; }
        printf '   %-20s %s\n' "$name" "$(grep -E '^stat::number_of_executed_units' \
            "build/fuzz-$name.log" | awk '{print $2}') executions"
    done
}

# The wheel for users: the same sources and build directory as the developer install, so a set-up
# tree builds it in seconds; no -march=native (the fast kernels are chosen at run time), and
# auditwheel gives it the manylinux tag of the oldest glibc and libstdc++ it needs.
wheel() {
    say "building the wheel"
    rm -rf build/wheelhouse dist
    "$venv/bin/python" -m pip wheel -q --no-build-isolation --no-deps -w build/wheelhouse \
        -C cmake.define.RSL_WERROR=ON .
    "$venv/bin/auditwheel" repair -w dist build/wheelhouse/rsl_engine-*.whl \
        >build/auditwheel.log 2>&1 \
        || { cat build/auditwheel.log; exit 1; }
    "$venv/bin/auditwheel" show dist/rsl_engine-*.whl
}

# Installs dist/'s wheel into a fresh venv with binary packages only (no compiler could run),
# then imports it and decodes a word, outside the source tree.
wheel_smoke() {
    local py tmp start
    py=$(find_python)
    tmp=$(mktemp -d)
    say "installing the wheel into a fresh venv"
    "$py" -m venv "$tmp/venv"
    start=$(date +%s)
    "$tmp/venv/bin/python" -m pip install -q --only-binary :all: dist/rsl_engine-*.whl
    say "installed in $(( $(date +%s) - start )) s"
    (cd "$tmp" && "$tmp/venv/bin/python" "$root/scripts/wheel_smoke.py")
    rm -rf "$tmp"
}

# The site from docs/ (guides in Markdown, the API from the installed package's docstrings);
# any warning fails it, unresolved references included (-n).
docs() {
    say "building the documentation into build/docs/"
    rm -rf build/docs build/docs-doctrees
    "$venv/bin/python" -m sphinx -W --keep-going -n -q -b html -d build/docs-doctrees docs \
        build/docs
}

# Its internal links and API entries, and chromium's rendering of the index page (kept in
# build/docs-index.png). The examples of every page run in the Python tests (tests/test_docs.py).
docs_test() {
    say "checking the documentation: links, API entries, the index page in chromium"
    "$venv/bin/python" scripts/check_docs.py build/docs build/docs-index.png
}

python_tests() {
    say "Python tests"
    "$venv/bin/python" -m pytest -q "$@"
}

cmd=${1:-}
[ $# -gt 0 ] && shift
case "$cmd" in
    setup) setup ;;
    main) setup; "$venv/bin/python" examples/decode.py "$@" ;;
    test) setup "${test_apt_packages[@]}" "${fuzz_apt_packages[@]}" "${docs_apt_packages[@]}"
          cpp_tests; fuzz_targets 3
          python_tests "$@"; wheel; wheel_smoke; docs; docs_test ;;
    fuzz) setup "${fuzz_apt_packages[@]}"; fuzz_targets "${1:-300}" ;;
    wheel) setup; wheel ;;
    docs) setup; docs ;;
    bench)
        setup "${bench_apt_packages[@]}"
        cmake_build bench
        for b in build/bench/bench/bench_*; do [ -x "$b" ] && "$b" "$@"; done
        # Every Python benchmark is a program: it prints its figures, ratios within its own run.
        for b in bench/bench_*.py; do say "$b"; "$venv/bin/python" "$b"; done
        ;;
    compare)
        setup "${bench_apt_packages[@]}" "${compare_apt_packages[@]}"
        cmake_build bench
        # wu_decode appends to ./debug.txt: the programs run in build/compare/, which keeps their
        # JSON (`python bench/compare.py --json build/compare` prints the table from it again).
        out=$root/build/compare
        rm -rf "$out"
        mkdir -p "$out"
        run_json() {
            local b=$1
            shift
            [ -x "build/bench/bench/$b" ] || { say "$b not built: its rows stay empty"; return; }
            say "running $b"
            (cd "$out" && "$root/build/bench/bench/$b" --benchmark_format=json "$@" >"$b.json")
        }
        run_json bench_nullspace_peers "$@"
        run_json bench_decode_peers "$@"
        # The whole native decode, structured interpolation against the dense elimination.
        run_json bench_list_decode --benchmark_filter='^BM_wu_decode/' "$@"
        [ -x build/bench/bench/bench_decode_peers ] &&
            build/bench/bench/bench_decode_peers --dump_words="$out/words.txt"
        say "timing wu_decode from Python; the table follows"
        (cd "$out" && "$venv/bin/python" "$root/bench/compare.py" --json . --words words.txt)
        ;;
    *) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
esac
