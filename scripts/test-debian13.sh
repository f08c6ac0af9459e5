#!/usr/bin/env bash
# Builds the project and runs its whole plain test suite (end-to-end tests included) in a Debian 13
# root, as on a fresh machine of that release, beside whatever this machine runs.
#
# The bare root is made once with debootstrap from the Debian archive this machine's apt uses and
# kept as a tarball in $QUORIN_ROOT_CACHE (default /var/cache/quorin20); the packages it downloads
# are kept there too. Each run unpacks a fresh copy, copies the checkout in (tracked and untracked
# files, no build folders), installs what the project needs through scripts/install-deps.sh and runs
# scripts/test.sh there without the sanitizer pass. The copy is removed afterwards; the run's log is
# out/debian13/test.log. Needs root (for debootstrap, chroot and the mounts).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
suite=${QUORIN_DEBIAN_SUITE:-trixie}
cache=${QUORIN_ROOT_CACHE:-/var/cache/quorin20}
logs=$here/out/debian13
mkdir -p "$cache" "$logs"

if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=QUORIN_DEBIAN_SUITE,QUORIN_ROOT_CACHE,QUORIN_E2E_SLOWDOWN "$0" "$@"
fi

# The archive: the first Debian URI of this machine's apt sources (deb822 or one-line form).
archive() {
  local found
  found=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
            awk '/^URIs:/ { for (i = 2; i <= NF; i++) if ($i ~ /\/debian\/?$/) { print $i; exit } }')
  if [ -z "$found" ]; then
    found=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
              awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\/.*\/debian\/?$/) { print $i; exit } }')
  fi
  [ -n "$found" ] || { echo "no Debian archive in this machine's apt sources" >&2; exit 2; }
  echo "${found%/}"
}

for tool in debootstrap unshare; do
  if ! command -v "$tool" >/dev/null; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap util-linux
  fi
done

step() { printf '%s %s\n' "$(date -u +%H:%M:%S)" "$*"; }

bare=$cache/$suite-minbase.tar
if [ ! -s "$bare" ]; then
  step "making the bare $suite root"
  fresh=$(mktemp -d "$cache/bare.XXXXXX")
  trap 'rm -rf "$fresh"' EXIT
  debootstrap --variant=minbase "$suite" "$fresh" "$(archive)" >"$logs/debootstrap.log" 2>&1 ||
    { tail -n 20 "$logs/debootstrap.log" >&2; exit 1; }
  tar -C "$fresh" -cf "$bare.part" .
  mv "$bare.part" "$bare"
  rm -rf "$fresh"
  trap - EXIT
fi

root=$(mktemp -d "$cache/root.XXXXXX")
trap 'rm -rf --one-file-system "$root"' EXIT
step "unpacking the $suite root"
tar -C "$root" -xf "$bare"
chmod 755 "$root"   # its / as on a machine: the tests run the program as another user too
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
mkdir -p "$cache/$suite-archives/partial" "$root/src"
# The checkout as it stands, without what a build left.
git -C "$here" ls-files -z --cached --others --exclude-standard |
  (cd "$here" && tar --null -T - -cf -) | tar -C "$root/src" -xf -

step "installing the packages, building and testing in $suite (log: ${logs#"$here"/}/test.log)"
# A mount and pid namespace of its own: the mounts go with it, and so does every process the tests
# leave behind.
set +e
unshare --mount --pid --fork --kill-child --propagation private bash -c '
  set -e
  root=$1 archives=$2
  mount --rbind /dev "$root/dev"
  mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys"
  mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
  mount --bind "$archives" "$root/var/cache/apt/archives"
  exec chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 TERM=dumb ${QUORIN_E2E_SLOWDOWN:+QUORIN_E2E_SLOWDOWN=$QUORIN_E2E_SLOWDOWN} \
    bash -c "cd /src && QUORIN_ASAN_TESTS= bash scripts/test.sh"
' quorin-debian13 "$root" "$cache/$suite-archives" >"$logs/test.log" 2>&1
status=$?
set -e
# The closing lines say how many tests ran and which failed.
grep -E '^[0-9]+% tests passed|^The following tests FAILED|^\s+[0-9]+ - .*\((Failed|Timeout|Subprocess)' "$logs/test.log" || true
[ $status -eq 0 ] || tail -n 40 "$logs/test.log"
step "$suite: $([ $status -eq 0 ] && echo passed || echo "failed ($status)")"
exit $status
