#!/usr/bin/env bash
# tests/daw/kernel.sh WORK
# Makes the virtual machine's boot files in WORK, once (later runs reuse them):
#   WORK/kernel/       Debian's own kernel package (the one linux-image-amd64
#                      depends on) and busybox-static, fetched with apt-get
#                      download and unpacked there, not installed
#   WORK/initramfs.gz  busybox, the kernel modules for 9p, overlayfs and
#                      ALSA's dummy card and sequencer, and initramfs-init.sh
#                      as its /init
# This machine's own kernel has no ALSA, and Qtractor's engine needs the ALSA
# sequencer: the stock kernel brings it as modules.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(cd "${1:?usage: kernel.sh WORK}" && pwd)"
kernel="$work/kernel"
modules=(virtio_pci 9pnet_virtio 9p overlay snd-dummy snd-seq snd-seq-dummy)

vmlinuz() { find "$kernel/image/boot" -maxdepth 1 -name 'vmlinuz-*' 2>/dev/null | sort | tail -1; }

if [ -z "$(vmlinuz)" ] || [ ! -x "$kernel/busybox/bin/busybox" ]; then
    apt-cache show linux-image-amd64 >/dev/null 2>&1 || apt-get update >/dev/null
    image="$(apt-cache depends linux-image-amd64 | sed -n 's/^ *Depends: \(linux-image-[0-9][^ ]*\).*/\1/p' | head -1)"
    [ -n "$image" ] || { echo "kernel.sh: apt-cache names no kernel for linux-image-amd64" >&2; exit 1; }
    rm -rf "$kernel" "$work/initramfs.gz"
    mkdir -p "$kernel"
    (cd "$kernel" && apt-get download "$image" busybox-static >"$kernel/download.log" 2>&1) \
        || { cat "$kernel/download.log" >&2; exit 1; }
    dpkg-deb -x "$kernel/$image"_*.deb "$kernel/image"
    dpkg-deb -x "$kernel"/busybox-static_*.deb "$kernel/busybox"
fi
[ -s "$work/initramfs.gz" ] && exit 0

version="$(basename "$(vmlinuz)")"
version="${version#vmlinuz-}"
moduleRoot="$(find "$kernel/image" -type d -path "*/lib/modules/$version")"
busybox="$kernel/busybox/bin/busybox"
[ -s "$moduleRoot/modules.dep" ] || "$busybox" depmod -b "${moduleRoot%/lib/modules/*}" "$version"

tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{bin,dev,proc,sys,lower,rw,root,lib/modules/"$version"}
cp "$busybox" "$tree/bin/busybox"
"$busybox" --list | grep -vx busybox | while read -r applet; do ln -s busybox "$tree/bin/$applet"; done
cp "$here/initramfs-init.sh" "$tree/init"
chmod +x "$tree/init"

# Each module with the modules it needs, as modules.dep lists them.
for module in "${modules[@]}"; do
    line="$(grep -E "/${module}\.ko[^:/]*:" "$moduleRoot/modules.dep")" \
        || { echo "kernel.sh: the kernel has no module $module" >&2; exit 1; }
    for file in ${line%%:*} ${line#*:}; do
        mkdir -p "$tree/lib/modules/$version/$(dirname "$file")"
        cp "$moduleRoot/$file" "$tree/lib/modules/$version/$file"
    done
done
cp "$moduleRoot/modules.dep" "$tree/lib/modules/$version/"
echo "${modules[*]}" >"$tree/modules"
(cd "$tree" && find . | "$busybox" cpio -o -H newc 2>/dev/null | gzip -1) >"$work/initramfs.gz.part"
mv "$work/initramfs.gz.part" "$work/initramfs.gz"
