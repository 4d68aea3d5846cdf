#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer) in build/fuzz
# and runs each for a short time on its committed seed corpus, two at a time. Any crash, leak,
# timeout or sanitizer report fails the script; the input that caused it is kept in
# build/fuzz/artifacts/<target>/ and the fuzzer's output is printed.
#
#   scripts/fuzz.sh [seconds-per-target]      default 10
#   scripts/fuzz.sh --seed                    regenerates the seed corpora in fuzz/corpus/
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/fuzz
seconds=10
seedOnly=0
case "${1:-}" in
--seed) seedOnly=1 ;;
'') ;;
*[!0-9]*)
    echo "usage: scripts/fuzz.sh [seconds-per-target] | --seed" >&2
    exit 2
    ;;
*) seconds=$1 ;;
esac

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DDEVADIRE_BUILD_FUZZ=ON -DDEVADIRE_BUILD_TESTS=OFF "${launcher[@]}" >/dev/null

if ((seedOnly)); then
    cmake --build "$build" -j "$(nproc)" --target fuzz_seed_maker
    "$build/fuzz/fuzz_seed_maker" fuzz/corpus
    mkdir -p fuzz/corpus/gif fuzz/corpus/pcx
    cp tests/data/components/*.gif fuzz/corpus/gif/
    cp tests/data/components/*.pcx fuzz/corpus/pcx/
    cp tests/data/engine/*.bmp fuzz/corpus/bitmap/
    cp tests/data/engine/*.wav fuzz/corpus/wav/
    cp tests/data/engine/*.voc fuzz/corpus/voc/
    du -sh fuzz/corpus
    exit 0
fi

cmake --build "$build" -j "$(nproc)" --target fuzz_all

targets=()
for program in "$build"/fuzz/fuzz_*; do
    name=$(basename "$program")
    [ "$name" = fuzz_seed_maker ] && continue
    targets+=("${name#fuzz_}")
done

# Inputs the runs find go to a scratch corpus, so the committed seeds stay as they are.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {
    local target=$1
    mkdir -p "$work/$target" "$build/artifacts/$target"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "$build/fuzz/fuzz_$target" "$work/$target" "fuzz/corpus/$target" -max_total_time="$seconds" \
        -timeout=25 -rss_limit_mb=2560 -max_len=65536 -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$target/" >"$work/$target.log" 2>&1
}

failed=()
parallel=$(nproc)
((parallel > 2)) && parallel=2
index=0
while ((index < ${#targets[@]})); do
    pids=()
    batch=()
    for ((slot = 0; slot < parallel && index < ${#targets[@]}; ++slot, ++index)); do
        run "${targets[index]}" &
        pids+=($!)
        batch+=("${targets[index]}")
    done
    for slot in "${!pids[@]}"; do
        target=${batch[slot]}
        if wait "${pids[slot]}"; then
            echo "fuzz_$target: $(grep -E '^#[0-9]+.*DONE' "$work/$target.log" | tail -n 1)"
        else
            echo "fuzz_$target: FAILED" >&2
            cat "$work/$target.log" >&2
            failed+=("$target")
        fi
    done
done

if ((${#failed[@]})); then
    echo "fuzz targets with findings: ${failed[*]} (inputs in $build/artifacts/)" >&2
    exit 1
fi
echo "all ${#targets[@]} fuzz targets ran ${seconds} s each without findings"
