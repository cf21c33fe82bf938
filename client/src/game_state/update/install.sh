#!/bin/sh
# Puts a downloaded build in the place of the program once the program has
# exited, starts it, and cleans up. Run by the update worker as
#   /bin/sh install.sh DOWNLOAD EXECUTABLE PARENT_ID
set -u

download=$1
executable=$2
parent_id=$3

update_dir=$(dirname -- "$download")
executable_dir=$(dirname -- "$executable")
token=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
staged="$executable_dir/.velmorin-update-$token"
backup="$staged.bak"

user_data_dir() {
    case "${XDG_CONFIG_HOME:-}" in
        /*) printf '%s/velmorin' "$XDG_CONFIG_HOME" ;;
        *) printf '%s/.config/velmorin' "${HOME:-}" ;;
    esac
}

fail() {
    message="Velmorin could not finish installing the update: $1
Temporary files: $update_dir
Backup, if created: $backup"
    printf '%s\n' "$message" >&2
    # Nobody may be watching standard error: the player finds this file beside their settings.
    folder=$(user_data_dir)
    mkdir -p -- "$folder" 2>/dev/null && printf '%s\n' "$message" >"$folder/update-error.txt" 2>/dev/null
    exit 1
}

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

# The new program is waited for: a shell learns that it could not be started
# (no interpreter or loader, not executable, its folder gone) only from the
# exec's own status, 126 or 127. Until it ends, the backup and the download stay.
(cd -- "$executable_dir" 2>/dev/null || exit 126; exec "$executable") &
wait "$!"
status=$?
case $status in
    126 | 127) fail "could not start $executable (status $status)" ;;
esac

rm -f -- "$backup" || fail "could not delete $backup"
rm -f -- "$download" || fail "could not delete $download"
rm -f -- "$0" || fail "could not delete $0"
rmdir -- "$update_dir" || fail "could not delete $update_dir"
exit 0
