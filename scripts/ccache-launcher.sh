#!/usr/bin/env bash
# Compiler launcher: runs the compiler through ccache with every path under the checkout taken relative to the
# build folder, so a second worktree or a fresh clone of the same tree hits the cache that the first one filled.
here=$(cd "$(dirname "$0")/.." && pwd)
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
exec ccache "$@"
