#!/usr/bin/env bash
# Lists the end-to-end case folders below a folder, one a line, as paths
# relative to it (such as rules/cycle), in a fixed order: a case folder is
# one that holds expected_status, at any depth, so a folder of subjects and a
# single subject folder are walked alike.
# usage: case_folders.sh FOLDER
set -u
cd "$1" || exit 1
find . -name expected_status -printf '%h\n' | sed 's#^\./##' | LC_ALL=C sort
