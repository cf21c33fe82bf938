#!/bin/sh
# Puts a downloaded build in the place of the program once the program has
# exited, starts it, and cleans up as soon as it runs. Run by the update worker as
#   /bin/sh install.sh DOWNLOAD EXECUTABLE PARENT_ID
set -u

download=$1
executable=$2
parent_id=$3

update_dir=$(dirname -- "$download")
executable_dir=$(dirname -- "$executable")
backup=
started=
started_at=
state=

user_data_dir() {
    case "${XDG_CONFIG_HOME:-}" in
        /*) printf '%s/velmorin' "$XDG_CONFIG_HOME" ;;
        *) printf '%s/.config/velmorin' "${HOME:-}" ;;
    esac
}

fail() {
    trap '' HUP INT TERM PIPE
    message="Velmorin could not finish installing the update: $1
Temporary files: $update_dir
Backup, if created: $backup"
    # Nobody may be watching standard error (it may even be a pipe nobody reads
    # any more): the player finds this file beside their settings.
    folder=$(user_data_dir)
    mkdir -p -- "$folder" 2>/dev/null && printf '%s\n' "$message" >"$folder/update-error.txt" 2>/dev/null
    printf '%s\n' "$message" >&2
    exit 1
}

clean_up() {
    # Once begun, it is finished whatever the script is told.
    trap '' HUP INT TERM
    rm -f -- "$backup" || fail "could not delete $backup"
    rm -f -- "$download" || fail "could not delete $download"
    rm -f -- "$0" || fail "could not delete $0"
    rmdir -- "$update_dir" || fail "could not delete $update_dir"
    exit 0
}

# Sets `state` from what the system reports of the started process: "running"
# once its executable is the installed file and it has a thread of its own (the
# dynamic loader, which can still fail with 127 after the exec, starts none; the
# game starts its interrupt thread first thing); "ended" once it is a zombie,
# reaped, or its id names a later process; else "starting". Builtins only: the
# first look, before any command has let the shell reap the process, takes its
# start time, which tells it from a later process given the same id.
look_at_started() {
    if ! read -r stat 2>/dev/null <"/proc/$started/stat"; then
        state=ended
        return
    fi
    # The fields after the command name, which may hold spaces and parentheses.
    set -- ${stat##*) }
    if [ "$#" -lt 20 ]; then
        state=ended
        return
    fi
    [ -n "$started_at" ] || started_at=${20}
    if [ "${20}" != "$started_at" ] || [ "$1" = Z ] || [ "$1" = X ]; then
        state=ended
    elif [ "${18}" -gt 1 ] && [ "/proc/$started/exe" -ef "$executable" ]; then
        state=running
    else
        state=starting
    fi
}

# Told to stop: a new build known to run is cleaned up after; before that,
# every file stays and the message says where.
stop() {
    if [ -n "$started" ] && [ -n "$started_at" ]; then
        look_at_started
        [ "$state" != running ] || clean_up
    fi
    fail "told to stop (SIG$1) before the new build was known to run"
}
trap 'stop TERM' TERM
trap 'stop HUP' HUP
trap 'stop INT' INT

token=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
staged="$executable_dir/.velmorin-update-$token"
backup="$staged.bak"

waited=0
while kill -0 "$parent_id" 2>/dev/null; do
    [ "$waited" -lt 120 ] || fail "the program (process $parent_id) was still running after 120 seconds"
    sleep 1
    waited=$((waited + 1))
done

cp -- "$download" "$staged" 2>/dev/null || fail "could not copy $download to $staged"
chmod 755 -- "$staged" 2>/dev/null || fail "could not make $staged executable"

# A hard link keeps the old program as the backup; the rename then swaps the new one in at once.
attempt=1
while :; do
    if ln -f -- "$executable" "$backup" 2>/dev/null && mv -f -- "$staged" "$executable" 2>/dev/null; then
        break
    fi
    [ "$attempt" -lt 60 ] || fail "could not replace $executable with $staged"
    attempt=$((attempt + 1))
    sleep 1
done

# A start that fails (no interpreter or loader, not executable, its folder
# gone, a library missing) shows only in the process's status, 126 or 127: the
# files stay until the new build is seen to run.
(cd -- "$executable_dir" 2>/dev/null || exit 126; exec "$executable") &
started=$!
if [ -r "/proc/$$/stat" ]; then
    looks=0
    while :; do
        look_at_started
        [ "$state" = starting ] || break
        # Quick looks while the game starts; a build that never shows that it
        # runs is then looked at once a second until it ends.
        looks=$((looks + 1))
        if [ "$looks" -le 100 ]; then sleep 0.05 2>/dev/null || sleep 1; else sleep 1; fi
    done
    [ "$state" = running ] && clean_up
fi
# Ended before it was seen to run, or no process table to look at: its status
# tells. Any status but those of a failed start is the program's own.
wait "$started"
status=$?
case $status in
    126 | 127) fail "could not start $executable (status $status)" ;;
esac
clean_up
