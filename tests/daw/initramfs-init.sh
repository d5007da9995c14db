#!/bin/sh
# /init of the DAW stage's virtual machine (busybox). Loads the modules, puts
# the host's root file system (9p tag "hostroot", read-only) under a tmpfs so
# programs may write where they are used to, mounts the run's folder (9p tag
# "out") on /out, and hands over to the guest script named by daw.guest= on
# the kernel's command line.
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for module in $(cat /modules); do
    modprobe "$module" || echo "init: no module $module"
done
halt() { echo "init: $*"; echo o >/proc/sysrq-trigger; sleep 10; }
mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=512000,cache=loose hostroot /lower || halt "no host root"
mount -t tmpfs -o size=2g tmpfs /rw
mkdir -p /rw/upper /rw/work
mount -t overlay -o lowerdir=/lower,upperdir=/rw/upper,workdir=/rw/work overlay /root || halt "no overlay"
mkdir -p /root/out
mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000 out /root/out || halt "no out folder"
guest=$(sed -n 's/.*daw\.guest=\([^ ]*\).*/\1/p' /proc/cmdline)
[ -f "/root$guest" ] || halt "no guest script $guest"
mount --move /dev /root/dev
mount --move /proc /root/proc
mount --move /sys /root/sys
exec switch_root /root /bin/sh "$guest"
