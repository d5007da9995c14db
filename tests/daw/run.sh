#!/usr/bin/env bash
# tests/daw/run.sh [BUILD_DIR [FORMAT...]]
# Crumbotron played in a real DAW: Debian 12's Qtractor (0.9.31) plays the
# CLAP and the LV2 (FORMATs "clap", "lv2"; both by default) from MIDI clips,
# and the takes are measured against crumbotron-render's renderings of the
# same MIDI (measure.py says what passes).
#
# Qtractor's engine needs the ALSA sequencer, which this kind of machine's
# kernel lacks, so it runs in a virtual machine (qemu, software emulation):
# Debian's own stock kernel with ALSA's dummy card and sequencer as modules,
# whose root file system is this machine's own /, shared read-only over 9p
# under a tmpfs. So the virtual machine runs the Qtractor, JACK, X server and
# Crumbotron build that are on this machine; nothing is copied into it.
#
# Needs root (apt-get installs what is missing, and fetches the kernel).
# Everything goes to CRUMBOTRON_DAW_WORK (default BUILD_DIR/daw): kernel/ and
# initramfs.gz, kept for the next run, and out/, made anew each run: the
# references, and for each format the takes (*.wav), the screenshots, the
# sessions as Qtractor saved them and its logs. The last line is
# "N passed, N failed"; the status is 0 only when every check passed.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$source_dir/build}" && pwd)"
shift || true
formats=("$@")
[ ${#formats[@]} -gt 0 ] || formats=(clap lv2)
work="${CRUMBOTRON_DAW_WORK:-$build/daw}"
out="$work/out"
python=/usr/bin/python3   # Debian's, with Debian's numpy
say() { echo "[$(date +%T)] $*"; }

for format in "${formats[@]}"; do
    case "$format" in
        clap) needed="$build/clap/Crumbotron.clap" ;;
        lv2) needed="$build/lv2/Crumbotron.lv2/manifest.ttl" ;;
        *) echo "run.sh: no format \"$format\" (clap, lv2; Debian's Qtractor has no VST3)" >&2; exit 2 ;;
    esac
    [ -e "$needed" ] || { echo "run.sh: no $needed: build it first" >&2; exit 2; }
done
[ -x "$build/crumbotron-render" ] || { echo "run.sh: no $build/crumbotron-render: build it first" >&2; exit 2; }
case "$build$work" in *[[:space:]]*) echo "run.sh: the paths must hold no spaces (sessions and LV2_PATH name them)" >&2; exit 2 ;; esac

mkdir -p "$work"
"$source_dir/scripts/install-missing.sh" qemu-system-x86 qtractor jackd2 jack-capture xvfb xdotool imagemagick \
    python3-numpy >"$work/packages.log" 2>&1 || { cat "$work/packages.log" >&2; exit 2; }

say "the virtual machine's kernel and initramfs ($work)"
"$here/kernel.sh" "$work"

rm -rf "$out"
mkdir -p "$out"
printf '%s\n' "${formats[@]}" >"$out/formats"
echo "$build/lv2" >"$out/lv2-path"
"$python" "$here/material.py" "$out" "$build" "${formats[@]}"
while read -r name options; do
    # shellcheck disable=SC2086
    "$build/crumbotron-render" "$out/reference-$name.wav" --seed 1 $options >/dev/null
done <"$out/references.txt"

# Software emulation, which needs no /dev/kvm: the same on every machine.
cpus=$(nproc)
[ "$cpus" -le 4 ] || cpus=4
limit=1500   # seconds: two and a half times what two processors take
say "Qtractor in the virtual machine ($cpus processors, emulated): about 10 minutes, at most $limit s; its log: $out/scenario.log"
vmlinuz="$(find "$work/kernel/image/boot" -maxdepth 1 -name 'vmlinuz-*' | sort | tail -1)"
status=0
timeout "$limit" qemu-system-x86_64 -accel tcg,thread=multi -cpu max -smp "$cpus" -m 3072 \
    -nographic -no-reboot -nic none \
    -kernel "$vmlinuz" -initrd "$work/initramfs.gz" \
    -append "console=ttyS0 quiet panic=-1 daw.guest=$here/guest.sh" \
    -fsdev local,id=root,path=/,security_model=none,readonly=on,multidevs=remap \
    -device virtio-9p-pci,fsdev=root,mount_tag=hostroot \
    -fsdev local,id=out,path="$out",security_model=none,multidevs=remap \
    -device virtio-9p-pci,fsdev=out,mount_tag=out >"$out/console.log" 2>&1 || status=$?
case $status in
    0) ;;
    124) say "the virtual machine was stopped after $limit s, unfinished (its console: $out/console.log)" ;;
    *) say "qemu ended with status $status (its console: $out/console.log)" ;;
esac
cat "$out/scenario.log" 2>/dev/null || say "the scenario left no log: see $out/console.log"
grep -q '^scenario exit status ' "$out/scenario.log" 2>/dev/null || say "the scenario did not finish: what it left is judged below"

say "the takes, screenshots, sessions and logs: $out/<format>/"
"$python" "$here/measure.py" "$out" "$source_dir" "${formats[@]}"
