#!/bin/sh
# pkg-config for the Windows sysroot: every library is static, so private dependencies count.
exec pkg-config --static "$@"
