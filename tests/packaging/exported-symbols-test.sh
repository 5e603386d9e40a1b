#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Lists the dynamic symbols the shared library defines and fails on any that is
# not part of its C interface (zqx_* and the eleven legacy calls), and on any
# legacy call or core C call that is missing.
# Usage: exported-symbols-test.sh LIBRARY NM_OR_OBJDUMP
# (for a Windows DLL, the target's objdump: its export table is listed)
set -euo pipefail
library=$1 nm=$2
legacy="OpenModelFile GetReferenceDate GetSegmentCount GetStepCount GetVariableCount GetStartTime GetEndTime
GetVariableName GetVariableText2 ReadStepTime ReadValue"
# "addr T name@@VERSION" -> "name"; the version node itself is an absolute symbol.
if [[ $library == *.dll ]]; then
  symbols=$("$nm" -p "$library" | awk '/\[Ordinal\/Name Pointer\] Table/ {on = 1; next} on && /^\t\[/ {print $NF} on && /^$/ {on = 0}' | sort -u)
else
  symbols=$("$nm" -D --defined-only "$library" | awk '$2 != "A" {print $3}' | sed 's/@.*//' | sort -u)
fi
[ -n "$symbols" ] || { echo "$library: no dynamic symbols listed"; exit 1; }
status=0
allowed="^(zqx_[A-Za-z0-9_]+|$(echo $legacy | tr ' ' '|'))$"
unexpected=$(grep -Ev "$allowed" <<<"$symbols" || true)
if [ -n "$unexpected" ]; then
  echo "exported but not part of the C interface:"
  sed 's/^/  /' <<<"$unexpected"
  status=1
fi
for name in $legacy zqx_version zqx_reader_open zqx_reader_close zqx_writer_create zqx_writer_close; do
  grep -qx "$name" <<<"$symbols" || { echo "missing: $name"; status=1; }
done
[ $status -eq 0 ] && echo "$(wc -l <<<"$symbols") symbols, all of the C interface"
exit $status
