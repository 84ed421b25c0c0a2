#!/bin/sh
# Runs a command on the current display under the openbox window manager, once openbox is up
# (its start-up command marks the moment), waiting up to a minute, as a busy machine may take.
# Usage: with_openbox.sh COMMAND [ARGS...]
ready="$(mktemp -u)"
openbox --startup "touch $ready" >/dev/null 2>&1 &
for _ in $(seq 600); do
    [ -e "$ready" ] && break
    sleep 0.1
done
[ -e "$ready" ] || { echo "with_openbox.sh: openbox did not start" >&2; exit 1; }
rm -f "$ready"
exec "$@"
