#!/usr/bin/env bash
# ./zenvo demo [--headless] [--verbose]: runs the client against the local stand-in platform.
#
# It stages a program directory (the launcher "Dired", the hall "Halvix", the skin folder,
# "Config.ini" and "serverinfo.ini" pointing at the stand-in servers), publishes that client as
# the update item "plaza" on the stand-in update server, serves the stand-in web site
# (devserver/site: the official site, pay, shop, service and activity pages the client links
# to), starts zenvo-devserver with the demo world and starts the launcher. Everything lives
# below build/demo; the settings store and the runtime folder are the demo's own, so the user's
# real ones are never touched.
#
# With a display the demo lasts as long as the launcher or the hall runs: 切换帐号 in the hall
# goes back to the launcher, and closing the last window ends the demo. The client's messages go
# to build/demo/client.log; --verbose shows them on the terminal instead, with the embedded web
# engine's own reports (ZENVO_VERBOSE=1).
#
# The sample game 五子棋 ("ZenvoGobang.exe" and its level file) is installed in the program
# directory, with the level files of the other demo games, so its room can be entered and played;
# so is the stream game 视频斗地主 ("ZenvoStreamLandlord.exe" with the channel library libConduix.so).
#
# --headless: no display needed. The demo account is remembered with automatic sign-in, so the
# launcher hands over to the hall without a click; the hall then enters the 五子棋 room, sits down
# at a free table and lets the game client play one game on its own (ZENVO_DEMO_ROOM,
# ZENVO_GAME_AUTOPLAY), checks that its panel shows the changed score and leaves the room; then it
# does the same in the stream room 视频斗地主 (one hand on autoplay) and ends.
# Every window the client and the game show is saved as a PNG into build/demo/screenshots; the
# demo ends with 0 once the hall played its game and closed.
set -euo pipefail

BUILD="$1"
shift || true
HEADLESS=0
VERBOSE=0
for arg in "$@"; do
  case "$arg" in
    --headless) HEADLESS=1 ;;
    --verbose) VERBOSE=1 ;;
    *) echo "zenvo demo: unknown option '$arg' (use --headless, --verbose)" >&2; exit 2 ;;
  esac
done
if [ "$VERBOSE" -eq 1 ]; then export ZENVO_VERBOSE=1; fi

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BIN="$BUILD/bin"
DEMO="$(dirname "$BUILD")/demo"
PROGRAM="$DEMO/program"
WEB="$DEMO/web"
SHOTS="$DEMO/screenshots"
ACCOUNT="zhangsan"
PASSWORD="zs123456"
VERSION="1.0.0"
DEMO_ROOM=4  # 五子棋
DEMO_STREAM_ROOM=15  # 视频斗地主

for p in Dired Halvix zenvo-devserver zenvo-tool ZenvoGobang ZenvoStreamLandlord libConduix.so; do
  if [ ! -e "$BIN/$p" ]; then
    echo "zenvo demo: $BIN/$p is missing; the build did not produce it" >&2
    exit 1
  fi
done

# Nothing of an earlier run stays: programs, settings, published versions, screenshots.
rm -rf "$DEMO"
mkdir -p "$PROGRAM" "$WEB/update" "$SHOTS" "$DEMO/runtime"
chmod 700 "$DEMO/runtime"
export ZENVO_SETTINGS_DB="$DEMO/registry.db"
export ZENVO_RUNTIME_DIR="$DEMO/runtime"
export ZENVO_UPDATE_URLS="http://127.0.0.1:6580/update"
export ZENVO_LOGIN_HOST="127.0.0.1"
mkdir -p "$DEMO/xdg" && chmod 700 "$DEMO/xdg"
export XDG_RUNTIME_DIR="$DEMO/xdg"
if [ "$(id -u)" -eq 0 ]; then
  # The embedded web pages' engine refuses to run as root inside its sandbox.
  export QTWEBENGINE_DISABLE_SANDBOX=1
  export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu"
fi

echo "zenvo demo: staging the client in $PROGRAM"
cp "$BIN/Dired" "$BIN/Halvix" "$PROGRAM/"
cp -r "$ROOT/skin" "$PROGRAM/skin"
rm -f "$PROGRAM/skin/README.md"
# The games: 五子棋's client, and every demo game's level file ("<game>/GameLevel.ini").
cp "$BIN/ZenvoGobang" "$PROGRAM/ZenvoGobang.exe"
cp "$BIN/ZenvoStreamLandlord" "$PROGRAM/ZenvoStreamLandlord.exe"
cp "$BIN/libConduix.so" "$PROGRAM/"
for levels in "$ROOT"/games/levels/*/; do
  mkdir -p "$PROGRAM/$(basename "$levels")"
  cp "$levels/GameLevel.ini" "$PROGRAM/$(basename "$levels")/"
done

# watch_log FILE SECONDS PID PATTERN [COUNT [FAILURE]]: follows FILE (the lines there and those
# still to come) until COUNT lines (default 1) matched the extended regular expression PATTERN,
# and prints "done"; a line matching FAILURE first prints "failed". Prints nothing when SECONDS
# pass first, or when process PID (empty: none) ends first.
watch_log() {
  local file="$1" seconds="$2" pid="$3" pattern="$4" count="${5:-1}" failure="${6:-}" line seen=0
  local follow=(tail -s 0.1 -n +1 -F)
  [ -n "$pid" ] && follow+=(--pid="$pid")
  coproc FOLLOW { exec timeout "$seconds" "${follow[@]}" "$file" 2>/dev/null; }
  local follower=$FOLLOW_PID
  while IFS= read -r line <&"${FOLLOW[0]}"; do
    if [ -n "$failure" ] && [[ $line =~ $failure ]]; then echo failed; break; fi
    if [[ $line =~ $pattern ]] && [ $((seen += 1)) -ge "$count" ]; then echo done; break; fi
  done
  kill "$follower" 2>/dev/null || true
  wait "$follower" 2>/dev/null || true
}

# wait_for_exit SECONDS PID...: waits until the processes have ended; false after SECONDS.
wait_for_exit() {
  local seconds="$1" pid; shift
  for pid in "$@"; do
    timeout "$seconds" tail --pid="$pid" -s 0.05 -f /dev/null 2>/dev/null || return 1
  done
}

SERVER_PID=""
cleanup() {
  # Stopping the demo leaves nothing running: the client's programs and the stand-in servers.
  pkill -f "^$PROGRAM/(Dired|Halvix|ZenvoGobang|ZenvoStreamLandlord)" 2>/dev/null || true
  if [ -n "$SERVER_PID" ]; then kill "$SERVER_PID" 2>/dev/null || true; wait "$SERVER_PID" 2>/dev/null || true; fi
}
trap cleanup EXIT INT TERM

# The stand-in web site beside the update files: every page the launcher and the hall link to.
cp -r "$ROOT/devserver/site/." "$WEB/"

echo "zenvo demo: publishing the client as update item \"plaza\" version $VERSION"
"$BIN/zenvo-tool" publish --name plaza --version "$VERSION" "$PROGRAM" "$WEB/update" >/dev/null

echo "zenvo demo: starting zenvo-devserver with the demo world"
"$BIN/zenvo-devserver" --web-root "$WEB" --write-config "$PROGRAM" --accounts-db "$DEMO/accounts.db" \
  >"$DEMO/devserver.out" 2>"$DEMO/devserver.log" &
SERVER_PID=$!
# It reports its web server (a line "web http://...") once every server listens.
if [ "$(watch_log "$DEMO/devserver.out" 10 "$SERVER_PID" '^web http')" != "done" ]; then
  echo "zenvo demo: zenvo-devserver did not start (are ports 6511, 6512, 6514 and 6580 free?):" >&2
  cat "$DEMO/devserver.log" >&2
  exit 1
fi

# The staged client is the published one: bring its recorded version up to date, so the
# launcher finds it current ("最新版本").
"$BIN/zenvo-tool" update download plaza --dir "$PROGRAM" >/dev/null

if [ "$HEADLESS" -eq 0 ]; then
  echo "zenvo demo: starting the launcher. Demo accounts: zhangsan / zs123456, lisi / ls123456, wangwu / ww123456."
  echo "            The web pages are at http://127.0.0.1:6580/. Close the last window of the client to end the demo."
  if [ "$VERBOSE" -eq 1 ]; then
    "$PROGRAM/Dired" || true
  else
    echo "            The client's messages go to $DEMO/client.log (--verbose shows them here)."
    "$PROGRAM/Dired" >"$DEMO/client.log" 2>&1 || true
  fi
  # The launcher hands over to the hall, and the hall back to the launcher when the player
  # switches accounts (each starts the other before it ends): the demo lasts while either runs.
  while pids=$(pgrep -f "^$PROGRAM/(Dired|Halvix)( |\$)"); do
    # shellcheck disable=SC2086
    wait_for_exit 86400 $pids || true
  done
  echo "zenvo demo: the client's last window closed; the demo ends."
  exit 0
fi

export QT_QPA_PLATFORM=offscreen
export ZENVO_SNAPSHOT_DIR="$SHOTS"
echo "zenvo demo: remembering $ACCOUNT with automatic sign-in"
"$BIN/zenvo-tool" logon --dir "$PROGRAM" --remember --auto --product Halvix "$ACCOUNT" "$PASSWORD" >"$DEMO/logon.out"
echo "zenvo demo: starting the launcher headless; the hall plays one game of 五子棋 and one hand of 视频斗地主; screenshots go to $SHOTS"
export ZENVO_DEMO_ROOM="$DEMO_ROOM,$DEMO_STREAM_ROOM" ZENVO_GAME_AUTOPLAY=1
"$PROGRAM/Dired" >"$DEMO/client.log" 2>&1 &
# The hall reports on its games; it is done after leaving its second room (or on a failure).
outcome=$(watch_log "$DEMO/client.log" 480 "" '^demo: left the room' 2 '^demo: failed')
if [ "$outcome" = "done" ]; then
  # The hall ends by itself after leaving the room.
  hall=$(pgrep -f "^$PROGRAM/Halvix" || true)
  # shellcheck disable=SC2086
  [ -z "$hall" ] || wait_for_exit 10 $hall || true
  grep "^demo: " "$DEMO/client.log" | sed 's/^demo: /zenvo demo: hall: /'
  if pgrep -f "^$PROGRAM/(Halvix|ZenvoGobang|ZenvoStreamLandlord)" >/dev/null; then
    echo "zenvo demo: the hall or its game client is still running after the game" >&2
    exit 1
  fi
  echo "zenvo demo: the hall played a game and closed; screenshots:"
  ls "$SHOTS" | sed 's/^/  /'
  exit 0
fi
grep "^demo: " "$DEMO/client.log" 2>/dev/null | sed 's/^demo: /zenvo demo: hall: /' >&2 || true
if [ "$outcome" = "failed" ]; then
  echo "zenvo demo: the hall failed its games; see $DEMO/client.log and $DEMO/devserver.log" >&2
else
  echo "zenvo demo: the hall did not play its games within 8 minutes; see $DEMO/client.log and $DEMO/devserver.log" >&2
fi
exit 1
