#!/usr/bin/env bash
# ./zenvo demo: runs the client against the local stand-in platform. It grows with the
# programs; until the launcher and the hall exist it lists what is built.
set -euo pipefail
BUILD="$1"; shift || true
echo "Zenvo游戏中心 — programs built so far in $BUILD/bin:"
found=0
for p in "$BUILD"/bin/*; do
  [ -x "$p" ] && [ -f "$p" ] || continue
  echo "  $(basename "$p")"
  found=1
done
[ $found -eq 1 ] || echo "  (none yet: the platform layer and its tests are in place)"
echo "The launcher (Dired), the hall (Halvix) and the stand-in servers (zenvo-devserver) join this demo as they land."
