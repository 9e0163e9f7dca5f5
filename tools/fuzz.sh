#!/usr/bin/env bash
# Builds and runs one libFuzzer harness for a given time.
# Usage: tools/fuzz.sh <name> <seconds> [extra libFuzzer flags...]
#   name: the harness fuzz/<name>_fuzzer.cpp (gif, png, ...)
# Seeds: the files matching $FUZZ_SEED_GLOB (default "*.<name>") under tests/fixtures/<name>/
# (and tests/fixtures/pngsuite/ for png; for sheet, the sprite-sheet engine's GIF path, "*.gif"
# under tests/fixtures/gif/; for png_sheet, its PNG path, "*.png" under tests/fixtures/png/ and
# the suite; for sheet_data, the data files under tests/fixtures/sheet_data/),
# plus any directories in $FUZZ_SEEDS (colon separated). All harnesses share the build in
# build-fuzz/ ($FUZZ_BUILD names another); the corpus grows in build-fuzz/<name>/corpus, and
# crashes, leaks and timeouts land in build-fuzz/<name>/artifacts/. One job per harness: the
# machines have two cores.
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:?usage: tools/fuzz.sh <name> <seconds> [libFuzzer flags...]}
seconds=${2:?usage: tools/fuzz.sh <name> <seconds> [libFuzzer flags...]}
shift 2
[ -f "fuzz/${name}_fuzzer.cpp" ] || { echo "no harness fuzz/${name}_fuzzer.cpp" >&2; exit 2; }

bash tools/deps.sh fuzz
build=$(realpath -m "${FUZZ_BUILD:-build-fuzz}")
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DTESSARY_FUZZ=ON -DTESSARY_WITH_QT=OFF -DTESSARY_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${name}_fuzzer"
harness=$(find "$build" -type f -name "${name}_fuzzer" -perm -u+x | head -n1)

work=$build/$name
corpus=$work/corpus
artifacts=$work/artifacts
mkdir -p "$corpus" "$artifacts"
seeds=$work/seeds
rm -rf "$seeds" && mkdir -p "$seeds"
# The PNG harness also starts from the conformance suite.
seed_root=tests/fixtures/$name
seed_glob=${FUZZ_SEED_GLOB:-*.$name}
if [ "$name" = sheet ]; then seed_root=tests/fixtures/gif; seed_glob=${FUZZ_SEED_GLOB:-*.gif}; fi
if [ "$name" = png_sheet ]; then seed_root=tests/fixtures/png; seed_glob=${FUZZ_SEED_GLOB:-*.png}; fi
# The data readers start from the data of every format, as the sheet command writes it.
if [ "$name" = sheet_data ]; then seed_root=tests/fixtures/sheet_data; seed_glob=${FUZZ_SEED_GLOB:-*}; fi
for dir in "$seed_root" $([[ $name = png* ]] && echo tests/fixtures/pngsuite); do
  [ -d "$dir" ] && find "$dir" -type f -name "$seed_glob" -exec cp {} "$seeds/" \;
done
seed_dirs=("$seeds")
IFS=: read -r -a extra <<<"${FUZZ_SEEDS:-}"
for dir in "${extra[@]}"; do [ -n "$dir" ] && seed_dirs+=("$(realpath "$dir")"); done

echo "Fuzzing $name for $seconds s; corpus $corpus, artifacts $artifacts"
cd "$work"
# Any sanitizer report ends the run with an abort, so libFuzzer saves the input as an artifact;
# UBSan alone would print and go on (the build also has -fno-sanitize-recover).
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:halt_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-abort_on_error=1:halt_on_error=1:print_stacktrace=1}
rm -f fuzz-0.log
before=$(ls artifacts | wc -l)
# -jobs=1 runs the fuzzer in a child that restarts after a crash and logs to fuzz-0.log.
"$harness" -max_total_time="$seconds" -jobs=1 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$artifacts/" "$@" "$corpus" "${seed_dirs[@]}" || true
tail -n 5 fuzz-0.log 2>/dev/null || true
artifacts_now=$(ls artifacts | wc -l)
# A report is a finding even should it not have stopped the run (options overridden, a report
# from a child process).
reports=$(grep -cE "runtime error:|ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|SUMMARY: [A-Za-z]+Sanitizer" \
  fuzz-0.log 2>/dev/null || true)
runs=$(grep -oE "^#[0-9]+" fuzz-0.log 2>/dev/null | tail -n 1 | tr -d '#' || true)
echo "Executions: ${runs:-unknown}; corpus: $(ls "$corpus" | wc -l) files"
echo "Artifacts found: $artifacts_now ($((artifacts_now - before)) new); sanitizer reports in the log: ${reports:-0}"
[ "$artifacts_now" -eq 0 ] && [ "${reports:-0}" -eq 0 ]
