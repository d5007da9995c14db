#!/usr/bin/env bash
# One run that compares what matters: the engine and processBlock per frame
# against the ladder floor (crumbotron_bench), then the LV2 against peer synths
# through lilv (lv2bench), all on the machine as it is right now.
#
#   bench/bench.sh                 # everything
#   BENCH_FILTER=HeldNote bench/bench.sh   # only matching crumbotron_bench cases
#   RUNS=5 SECONDS_PER_RUN=20 bench/bench.sh
#
# Needs: the build folder (scripts/test.sh makes it), python3, liblilv-dev and
# the peers from Debian: mda-lv2 zynaddsubfx-lv2 synthv1-lv2 dpf-plugins-lv2.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build}
runs=${RUNS:-7}
seconds=${SECONDS_PER_RUN:-120}
lv2bench_source=${LV2BENCH_SOURCE:-../shared/tools/lv2bench/lv2bench.cpp}
bundle_dir="$PWD/$build/Crumbotron_artefacts/Release/LV2"
ours=https://tallowmere-labs.example/plugins/crumbotron
peers=(http://drobilla.net/plugins/mda/JX10
       http://zynaddsubfx.sourceforge.net
       http://synthv1.sourceforge.net/lv2
       http://distrho.sf.net/plugins/Nekobi)

nice -n 10 cmake --build "$build" --target crumbotron_bench Crumbotron_LV2 -j2 >/dev/null

if [ ! -x "$build/lv2bench" ] || [ "$lv2bench_source" -nt "$build/lv2bench" ]; then
    g++ -O2 -std=c++17 -o "$build/lv2bench" "$lv2bench_source" $(pkg-config --cflags --libs lilv-0)
fi
if [ ! -x "$build/lv2_instances" ] || [ bench/lv2-instances/lv2_instances.cpp -nt "$build/lv2_instances" ]; then
    g++ -O2 -std=c++17 -o "$build/lv2_instances" bench/lv2-instances/lv2_instances.cpp -ldl
fi

echo "== crumbotron_bench: ns per frame at 48 kHz, median of 5 repetitions, each with the ladder floor timed beside it"
"$build/crumbotron_bench" --benchmark_filter="${BENCH_FILTER:-.}" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_format=json --benchmark_out="$build/bench.json" \
    --benchmark_out_format=json >/dev/null
python3 - "$build/bench.json" <<'PY'
import json, sys
rows = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        rows[b["run_name"].replace("/manual_time", "")] = b
print(f"{'case':44} {'ns/frame':>9} {'x floor':>8} {'realtime x':>11}")
for name, b in rows.items():
    if "ns_per_frame" in b:
        print(f"{name:44} {b['ns_per_frame']:9.1f} {b['x_floor']:8.2f} {b['realtime_x']:11.0f}")
    else:
        print(f"{name:44} {b['real_time']:9.3f} {b['time_unit']}")
for family in ("Engine", "ProcessBlock"):
    small, large = rows.get(f"{family}/HeldNote/block:32"), rows.get(f"{family}/HeldNote/block:2048")
    if small and large:
        print(f"{family} held note, block 32 / block 2048: {small['ns_per_frame'] / large['ns_per_frame']:.3f}")
PY

echo
echo "== lv2bench: median of $runs rounds, each a fresh process per plug-in, ${seconds} s of the same line at 48 kHz, block 256"
export LV2_PATH="$bundle_dir:${LV2_PATH:-/usr/lib/lv2:/usr/local/lib/lv2}"
export QT_QPA_PLATFORM=offscreen
results=$(mktemp)
# Round by round, every plug-in once per round: a slow spell on a shared
# machine then lands on all of them rather than on whichever ran during it.
for _ in $(seq "$runs"); do
    for uri in "$ours" "${peers[@]}"; do
        if out=$(timeout 900 "$build/lv2bench" "$uri" --seconds "$seconds" --rate 48000 --block 256 2>/dev/null); then
            awk -v u="$uri" '/^ns_per_frame:/{n=$2} /^instantiate_ms:/{i=$2} END{print u, n, i}' <<<"$out" >>"$results"
        else
            echo "$uri failed" >&2
        fi
    done
done
python3 - "$results" "$ours" <<'PY'
import statistics, sys
by_uri = {}
for line in open(sys.argv[1]):
    uri, ns, inst = line.split()
    by_uri.setdefault(uri, []).append((float(ns), float(inst)))
ours = sys.argv[2]
median = lambda values: statistics.median(values)
our_ns = median([r[0] for r in by_uri[ours]]) if ours in by_uri else float("nan")
our_inst = median([r[1] for r in by_uri[ours]]) if ours in by_uri else float("nan")
print(f"{'plug-in':44} {'ns/frame':>9} {'(min..max)':>17} {'ours/it':>8} {'inst ms':>8} {'ours/it':>8}")
for uri, rows in by_uri.items():
    ns = [r[0] for r in rows]; inst = [r[1] for r in rows]
    print(f"{uri:44} {median(ns):9.2f} {'(%.1f..%.1f)' % (min(ns), max(ns)):>17} {our_ns / median(ns):8.2f}"
          f" {median(inst):8.2f} {our_inst / median(inst):8.2f}")
PY
rm -f "$results"

echo
echo "== instantiation taken apart: median of $runs fresh processes, ms"
printf '%-12s %9s %15s %16s\n' plug-in "open .so" "first instance" "second instance"
for library in "$bundle_dir/Crumbotron.lv2/libCrumbotron.so" /usr/lib/lv2/Nekobi.lv2/Nekobi_dsp.so; do
    [ -f "$library" ] || continue
    for _ in $(seq "$runs"); do "$build/lv2_instances" "$library"; done | python3 -c '
import statistics, sys
rows = [list(map(float, line.split())) for line in sys.stdin if line.strip()]
name = sys.argv[1]
print(f"{name:12} " + " ".join(f"{statistics.median(column):{width}.3f}" for column, width in zip(zip(*rows), (9, 15, 16))))
' "$(basename "$library" .so)"
done
