#!/usr/bin/env bash
# morvane play against a real JACK server (the dummy backend, no sound card):
# a chord from a JACK MIDI client comes back in tune; the sound is kept when
# the player stops and played again by the next start; a saved sound the
# plug-in refuses is kept aside; a server that goes away ends the player
# cleanly with the sound kept. Exit status 77 (skipped) without jackd.
# usage: play_through_jack.sh MORVANE JACK_CHORD_CLIENT
set -uo pipefail
morvane=$1
client=$2

skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAILED: $*"; for f in "$work"/*.log; do echo "--- $f"; cat "$f"; done; exit 1; }
command -v jackd >/dev/null && command -v jack_wait >/dev/null ||
  skip "no JACK server here (install Debian's jackd2) to play through"

work=$(mktemp -d)
export JACK_DEFAULT_SERVER="morvane-test-$$" JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
export XDG_DATA_HOME="$work/data"
state="$XDG_DATA_HOME/morvane/player.state"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Runs the command until it succeeds, for at most a minute (a busy machine
# runs the player slowly); fails then.
eventually() {
  local until=$((SECONDS + 60))
  until "$@"; do
    [ "$SECONDS" -lt "$until" ] || return 1
    sleep 0.1
  done
}

start_jack() {
  jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >>"$work/jackd.log" 2>&1 &
  jackd_pid=$!
  pids+=("$jackd_pid")
  jack_wait -w -t 60 >/dev/null || skip "the JACK server did not start: $(tail -n 1 "$work/jackd.log")"
}

# Starts the player with the given options; waits until it plays.
start_player() {   # LOG OPTIONS...
  local log=$1; shift
  "$morvane" play --no-editor --audio jack "$@" >"$work/$log" 2>&1 &
  player_pid=$!
  pids+=("$player_pid")
  eventually playing "$log" || fail "the player did not start"
}
playing() {   # LOG
  grep -q "to stop" "$work/$1" && return 0
  kill -0 "$player_pid" 2>/dev/null || fail "the player ended early"
  return 1
}
player_ended() { ! kill -0 "$player_pid" 2>/dev/null; }

# Stops the player as Ctrl-C does; expects exit status $1.
stop_player() {
  kill -INT "$player_pid"
  wait "$player_pid"
  local status=$?
  [ "$status" -eq "$1" ] || fail "the player ended with status $status, not $1"
}

start_jack
"$morvane" preset init "$work/Chord Test.owp" >/dev/null || fail "cannot write a preset"

echo "== a chord through the player, from a JACK MIDI client"
"$client" >"$work/client.log" 2>&1 &
client_pid=$!
pids+=("$client_pid")
start_player play1.log --preset "$work/Chord Test.owp" --set 129=2
wait "$client_pid" || fail "the chord did not come back as played"
cat "$work/client.log"
grep -q "MIDI input: morvane-test:keys" "$work/play1.log" || fail "the player did not name the MIDI input it took"
eventually grep -q "MIDI input gone: morvane-test:keys" "$work/play1.log" ||
  fail "the player did not notice its MIDI input go"
stop_player 0
[ -s "$state" ] && grep -q "Chord Test" "$state" || fail "the sound was not kept in $state"
"$morvane" preset show "$state" >/dev/null || fail "the kept sound is not a valid state"

echo "== the next start plays the kept sound"
before=$(md5sum <"$state")
start_player play2.log
grep -q "the sound of the last session" "$work/play2.log" || fail "the kept sound was not loaded"
stop_player 0
[ "$(md5sum <"$state")" = "$before" ] || fail "the kept sound changed on its way through the player"

echo "== a kept sound the plug-in refuses is set aside, not overwritten"
printf 'not a sound' >"$state"
start_player play3.log
grep -q "refused" "$work/play3.log" || fail "the refusal was not reported"
stop_player 0
[ "$(cat "$state.refused")" = "not a sound" ] || fail "the refused file was not kept aside"
"$morvane" preset show "$state" >/dev/null || fail "no valid sound was kept after the refusal"

echo "== the JACK server goes away while the player plays"
start_player play4.log --preset "$work/Chord Test.owp" --set 129=2
kill "$jackd_pid"
eventually player_ended || fail "the player went on without its audio output"
wait "$player_pid"
status=$?
[ "$status" -eq 2 ] || fail "the player ended with status $status, not 2"
grep -q "the audio output stopped" "$work/play4.log" || fail "the loss was not reported"
grep -q "Chord Test" "$state" || fail "the sound was not kept after the loss"

# A server killed with a client attached leaves its slot in JACK's shared
# registry, which holds eight; only a server of the same name frees it, so
# one is started and stopped cleanly, or repeated runs would find no room.
wait "$jackd_pid" 2>/dev/null
start_jack
kill "$jackd_pid"
wait "$jackd_pid" 2>/dev/null
echo "passed"
