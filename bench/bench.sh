#!/usr/bin/env bash
# One run that compares what matters: the engine and processBlock per frame
# against the ladder floor (crumbotron_bench), then the LV2 against peer synths
# through lilv (bench/lv2-through-lilv), all on the machine as it is right now.
#
#   bench/bench.sh                 # everything
#   BENCH_FILTER=HeldNote bench/bench.sh   # only matching crumbotron_bench cases
#   RUNS=5 SECONDS_PER_RUN=20 bench/bench.sh
#   BENCH_CPU=0 bench/bench.sh            # the core to run on (default: the last)
#
# Needs: the build folder (scripts/test.sh makes it), python3 and liblilv-dev;
# the peers from Debian (mda-lv2 zynaddsubfx-lv2 synthv1-lv2 dpf-plugins-lv2)
# are compared where they are installed.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build}
# Everything runs on one core: the cores of a virtual machine need not be
# equally fast (here one of the two ran everything a third slower), and a
# comparison is only fair when every contender runs on the same one.
cpu=${BENCH_CPU:-$(($(nproc) - 1))}
pin=(taskset -c "$cpu")
runs=${RUNS:-7}
seconds=${SECONDS_PER_RUN:-120}
bundle_dir="$PWD/$build/lv2"
ours=https://tallowmere-labs.example/plugins/crumbotron
peers=(http://drobilla.net/plugins/mda/JX10
       http://zynaddsubfx.sourceforge.net
       http://synthv1.sourceforge.net/lv2
       http://distrho.sf.net/plugins/Nekobi)

nice -n 10 cmake --build "$build" --target crumbotron_bench Crumbotron_LV2 -j2 >/dev/null

if [ ! -x "$build/lv2_through_lilv" ] || [ bench/lv2-through-lilv/lv2_through_lilv.cpp -nt "$build/lv2_through_lilv" ]; then
    g++ -O2 -std=c++17 -o "$build/lv2_through_lilv" bench/lv2-through-lilv/lv2_through_lilv.cpp $(pkg-config --cflags --libs lilv-0)
fi
if [ ! -x "$build/lv2_instances" ] || [ bench/lv2-instances/lv2_instances.cpp -nt "$build/lv2_instances" ]; then
    g++ -O2 -std=c++17 -o "$build/lv2_instances" bench/lv2-instances/lv2_instances.cpp -ldl
fi

echo "== crumbotron_bench: ns per frame at 48 kHz, median and fastest of 9 repetitions in random order, the ladder floor timed between the batches of each"
# Repetitions in random order across all cases, so a slow spell of the
# machine is spread over the cases instead of landing on a few of them.
"${pin[@]}" "$build/crumbotron_bench" --benchmark_filter="${BENCH_FILTER:-.}" --benchmark_repetitions=9 \
    --benchmark_enable_random_interleaving=true --benchmark_min_time=0.2 \
    --benchmark_report_aggregates_only=true --benchmark_format=json --benchmark_out="$build/bench.json" \
    --benchmark_out_format=json >/dev/null
python3 - "$build/bench.json" <<'PY'
import json, sys
rows, fastest = {}, {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    name = b["run_name"].replace("/manual_time", "")
    if b.get("aggregate_name") == "median":
        rows[name] = b
    elif b.get("aggregate_name") == "min":
        fastest[name] = b
# The repetitions ran in random order; the table goes case by case.
cases = ["Floor", "Idle", "HeldNote", "Noise", "FullGlitch", "Chaos", "Recording", "Heaviest"]
def order(name):
    parts = name.split("/")
    case = next((i for i, c in enumerate(cases) if c in parts), -1)
    block = int(parts[-1].split(":")[1]) if parts[-1].startswith("block:") else 0
    return (case, parts[0] != "Engine", block, name)
print(f"{'case':32} {'ns/frame':>9} {'x floor':>8} {'realtime x':>11}   fastest: {'ns/frame':>9} {'x floor':>8}")
for name, b in sorted(rows.items(), key=lambda item: order(item[0])):
    if "ns_per_frame" in b:
        f = fastest.get(name, b)
        print(f"{name:32} {b['ns_per_frame']:9.1f} {b['x_floor']:8.2f} {b['realtime_x']:11.0f}   "
              f"         {f['ns_per_frame']:9.1f} {f['x_floor']:8.2f}")
    else:
        print(f"{name:32} {b['real_time']:9.3f} {b['time_unit']}")
for family in ("Engine", "ProcessBlock"):
    key32, key2048 = f"{family}/HeldNote/block:32", f"{family}/HeldNote/block:2048"
    if key32 in rows and key2048 in rows:
        ratio = lambda table: table[key32]["ns_per_frame"] / table[key2048]["ns_per_frame"]
        print(f"{family} held note, block 32 / block 2048: {ratio (rows):.3f} (fastest: {ratio (fastest):.3f})")
PY

echo
echo "== lv2_through_lilv: median of $runs rounds, each a fresh process per plug-in, ${seconds} s of the same line at 48 kHz, block 256"
export LV2_PATH="$bundle_dir:${LV2_PATH:-/usr/lib/lv2:/usr/local/lib/lv2}"
export QT_QPA_PLATFORM=offscreen
results=$(mktemp)
# The peers that are not installed are left out; ours must be there.
contenders=("$ours")
for uri in "${peers[@]}"; do
    status=0
    "$build/lv2_through_lilv" "$uri" --seconds 0.1 >/dev/null 2>&1 || status=$?
    if [ "$status" -eq 3 ]; then
        echo "$uri is not installed: left out"
    else
        contenders+=("$uri")
    fi
done
# Round by round, every plug-in once per round: a slow spell on a shared
# machine then lands on all of them rather than on whichever ran during it.
for round in $(seq "$runs"); do
    for uri in "${contenders[@]}"; do
        if out=$(timeout 900 "${pin[@]}" "$build/lv2_through_lilv" "$uri" --seconds "$seconds" --rate 48000 --block 256 2>/dev/null); then
            awk -v r="$round" -v u="$uri" '/^ns_per_frame:/{n=$2} /^describe_ms:/{d=$2} /^instantiate_ms:/{i=$2} END{print r, u, n, d, i}' <<<"$out" >>"$results"
        else
            echo "$uri failed" >&2
        fi
    done
done
# Within one round the plug-ins run seconds apart and share the machine's
# mood, so each ratio is taken round by round and its median reported; the
# fastest run of each is the one least disturbed.
python3 - "$results" "$ours" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    round_, uri, ns, describe, inst = line.split()
    runs.setdefault(uri, {})[round_] = (float(ns), float(describe), float(inst))
ours = runs.get(sys.argv[2], {})
# describe: lilv reading the plug-in's data file, at the host's first question
# about its ports; inst: making the instance once the ports are known.
print(f"{'plug-in':44} {'ns/frame':>9} {'fastest':>8} {'ours/it':>8} {'describe':>9} {'inst ms':>8} {'ours/it':>8}")
for uri, by_round in runs.items():
    ns = [r[0] for r in by_round.values()]
    describe = [r[1] for r in by_round.values()]
    inst = [r[2] for r in by_round.values()]
    shared = [k for k in by_round if k in ours]
    ns_ratio = statistics.median(ours[k][0] / by_round[k][0] for k in shared) if shared else float("nan")
    inst_ratio = statistics.median(ours[k][2] / by_round[k][2] for k in shared) if shared else float("nan")
    print(f"{uri:44} {statistics.median(ns):9.2f} {min(ns):8.2f} {ns_ratio:8.2f}"
          f" {statistics.median(describe):9.2f} {statistics.median(inst):8.2f} {inst_ratio:8.2f}")
PY
rm -f "$results"

echo
echo "== instantiation taken apart: median of $runs fresh processes, ms"
printf '%-12s %9s %15s %16s %15s\n' plug-in "open .so" "first instance" "second instance" "activate first"
for library in "$bundle_dir/Crumbotron.lv2/Crumbotron.so" /usr/lib/lv2/Nekobi.lv2/Nekobi_dsp.so; do
    [ -f "$library" ] || continue
    for _ in $(seq "$runs"); do "${pin[@]}" "$build/lv2_instances" "$library"; done | python3 -c '
import statistics, sys
rows = [list(map(float, line.split())) for line in sys.stdin if line.strip()]
name = sys.argv[1]
print(f"{name:12} " + " ".join(f"{statistics.median(column):{width}.3f}" for column, width in zip(zip(*rows), (9, 15, 16, 15))))
' "$(basename "$library" .so)"
done
