#!/bin/sh
# The first process of the DAW stage's virtual machine, on the host's own
# file system: runs the Qtractor scenario on the run's folder (/out), its
# output in /out/scenario.log, then powers the machine off.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
# A home of its own: the host's ~/.config must not change what Qtractor does.
export HOME=/tmp/daw-home LANG=C.UTF-8 XDG_RUNTIME_DIR=/tmp/daw-runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" /dev/shm /dev/pts
chmod 700 "$XDG_RUNTIME_DIR"
mount -t tmpfs tmpfs /dev/shm
mount -t devpts devpts /dev/pts
ip link set lo up 2>/dev/null
sh "$(dirname "$0")/scenario.sh" /out >/out/scenario.log 2>&1
echo "scenario exit status $?" >>/out/scenario.log
sync
echo o >/proc/sysrq-trigger
sleep 60
