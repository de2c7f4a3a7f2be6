#!/bin/sh
# Starts Wine with the address layout it expects: wine-launch.sh WINE [ARGUMENTS...]
#
# Debian's Wine comes without its preloader, so nothing holds the low addresses that Wine needs
# at fixed places (the shared user data at 0x7ffe0000) while the kernel puts the loader's heap
# anywhere in the gigabyte above the loader. About one start in five thousand found its heap
# there and ended at once, with status 1 and no output ("failed to map the shared user data").
# Without address-space randomisation the heap lies right after the loader, clear of them. Where
# the system does not allow that (a container's seccomp filter may refuse it), Wine starts as is.
wine=$1
shift
arch=$(uname -m)
if setarch "$arch" -R true 2>/dev/null; then
  exec setarch "$arch" -R "$wine" "$@"
fi
exec "$wine" "$@"
