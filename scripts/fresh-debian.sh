#!/usr/bin/env bash
# Usage: scripts/fresh-debian.sh COMMAND...
# Runs COMMAND in the committed tree (HEAD) inside a fresh minimal Debian 12, so that a step
# missing from the install script fails here as it would on a new machine. The bootstrapped
# system is kept in $FRESH_BASE and copied afresh for every run; only downloaded packages are
# shared between runs. Exits 3 when no fresh system can be made here (not root, no debootstrap,
# no mirror), 1 when the command fails.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -gt 0 ] || { echo "usage: $0 COMMAND..." >&2; exit 2; }

base=${FRESH_BASE:-/var/tmp/fresh-debian-base}
packages=${FRESH_PACKAGES:-$base.packages}

cannot() {
  echo "fresh Debian 12: cannot be made here: $*"
  exit 3
}

[ "$(id -u)" -eq 0 ] || cannot "it takes root"
command -v debootstrap > /dev/null || apt-get install -y -qq debootstrap > /dev/null 2>&1 ||
  cannot "debootstrap is missing and could not be installed"

mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2> /dev/null | head -n 1)
[ -n "$mirror" ] || mirror=$(awk '/^deb /{print $2; exit}' /etc/apt/sources.list 2> /dev/null)
[ -n "$mirror" ] || mirror=http://deb.debian.org/debian

# Made beside the base and renamed, so that a broken bootstrap is never kept.
if [ ! -x "$base/bin/bash" ]; then
  rm -rf "$base.new"
  debootstrap --variant=minbase bookworm "$base.new" "$mirror" > "$base.log" 2>&1 ||
    cannot "debootstrap failed (log: $base.log)"
  cp /etc/apt/sources.list.d/debian.sources "$base.new/etc/apt/sources.list.d/" 2> /dev/null || true
  rm -rf "$base"
  mv "$base.new" "$base"
fi

run=$(mktemp -d "${base}.run.XXXXXX")
mounted=()
leave() {
  # Processes the tests left behind (a bus, a keyring, an X server) keep the mounts busy.
  for process in /proc/[0-9]*; do
    [ "$(readlink "$process/root" 2> /dev/null)" = "$run" ] && kill -9 "${process#/proc/}" 2> /dev/null
  done
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2> /dev/null || umount -l "${mounted[i]}" 2> /dev/null || true
  done
  # Never delete through a mount that is still there: it would reach the machine's own files.
  if findmnt -rn -o TARGET | grep -q "^$run/"; then
    echo "fresh Debian 12: $run still has mounts; left in place"
  else
    rm -rf --one-file-system "$run"
  fi
}
trap leave EXIT

cp -a "$base/." "$run"
cp /etc/resolv.conf "$run/etc/resolv.conf" 2> /dev/null || true
mkdir -p "$packages/partial" "$run/home/user/project"
git archive HEAD | tar -x -C "$run/home/user/project"
for folder in proc sys dev; do
  mount --bind "/$folder" "$run/$folder" || cannot "/$folder cannot be bound into it"
  mounted+=("$run/$folder")
done
mount --bind "$packages" "$run/var/cache/apt/archives" || cannot "the package cache cannot be bound into it"
mounted+=("$run/var/cache/apt/archives")
chroot "$run" apt-get update -qq > /dev/null 2>&1 || cannot "its package mirror $mirror does not answer"

echo "fresh Debian 12: running $*"
started=$SECONDS
if chroot "$run" /bin/bash -c 'cd /home/user/project && "$@"' fresh "$@"; then
  echo "fresh Debian 12: the test command passes ($((SECONDS - started)) s)"
else
  echo "fresh Debian 12: the test command FAILED ($((SECONDS - started)) s)"
  exit 1
fi
