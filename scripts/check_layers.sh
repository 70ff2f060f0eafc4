#!/usr/bin/env bash
# The client is layered: a folder depends only on folders below it in this order. Fails, listing
# the offending lines, when a file includes a header of a higher folder or when a CMakeLists
# links a lower target to a higher one. Higher code reaches lower code directly; lower code
# reaches higher code only through the service interfaces it declares, and only client/wiring.cpp
# installs them (client/net thus includes nothing above client/core, and nothing below
# client/session includes it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

layers=(platform client/core client/net client/data client/world client/render client/gumps/framework
        client/gumps/login client/gumps/game client/media client/session client)

# The layer of a path, in awk: the index (from 1) of the longest folder that contains it, 0 for
# none. Every check below is one pass of grep or awk over the tree.
layer_awk='
  BEGIN { n = split(layers, name, " ") }
  function layer(path,   i, best, longest) {
    best = 0; longest = 0
    for (i = 1; i <= n; i++)
      if (index(path, name[i] "/") == 1 && length(name[i]) > longest) { best = i; longest = length(name[i]) }
    return best
  }'

failures=()

# Headers of a higher folder.
while IFS= read -r failure; do
  failures+=("$failure")
done < <(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' \
           '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(client|platform)/[^"]+"' platform client |
         LC_ALL=C sort -t: -k1,1 -k2,2n |
         awk -v layers="${layers[*]}" "$layer_awk"'
  {
    file = $0; sub(/:.*/, "", file)
    rest = substr($0, length(file) + 2); line = rest; sub(/:.*/, "", line)
    header = rest; sub(/^[^"]*"/, "", header); sub(/".*/, "", header)
    own = layer(file); theirs = layer(header)
    if (theirs > own)
      printf "%s:%s: includes %s (%s is above %s)\n", file, line, header, name[theirs], name[own]
  }')

# Links from a lower target to a higher one: the targets each CMakeLists defines take its
# folder's layer, then every target_link_libraries call is checked against them.
while IFS= read -r failure; do
  failures+=("$failure")
done < <(find platform client -name CMakeLists.txt | LC_ALL=C sort |
         xargs awk -v layers="${layers[*]}" "$layer_awk"'
  FNR == 1 { files[++count] = FILENAME }
  { line = $0; sub(/#.*/, "", line); text[FILENAME] = text[FILENAME] line " " }
  END {
    # Targets first, from every file, so that a link to a target defined later is seen.
    for (f = 1; f <= count; f++) {
      file = files[f]; rest = text[file]
      while (match(rest, /add_(library|executable)\([[:space:]]*[A-Za-z0-9_.-]+/)) {
        call = substr(rest, RSTART, RLENGTH); rest = substr(rest, RSTART + RLENGTH)
        sub(/.*\([[:space:]]*/, "", call)
        target_layer[call] = layer(file)
      }
    }
    for (f = 1; f <= count; f++) {
      file = files[f]; rest = text[file]
      while (match(rest, /target_link_libraries\([^)]*\)/)) {
        call = substr(rest, RSTART + 22, RLENGTH - 23); rest = substr(rest, RSTART + RLENGTH)
        words = split(call, word, /[[:space:]]+/)
        first = 1; while (first <= words && word[first] == "") first++
        target = word[first]
        if (!(target in target_layer)) continue
        for (w = first + 1; w <= words; w++) {
          item = word[w]
          if (item == "" || item == "PUBLIC" || item == "PRIVATE" || item == "INTERFACE") continue
          # A generator expression names its target after its last colon: $<$<CONFIG:Debug>:name>.
          sub(/.*:/, "", item); sub(/>.*/, "", item)
          if ((item in target_layer) && target_layer[item] > target_layer[target])
            printf "%s: %s links %s (%s is above %s)\n", file, target, item,
                   name[target_layer[item]], name[target_layer[target]]
        }
      }
    }
  }')

# Installs of service slots: only client/wiring.cpp (and tests) install. A slot's own setter
# (a function named Set..., or the world's chain helpers) may call install on it; anything else
# that calls install or reset on a slot, or calls such a setter, is reported.
installers=()
while IFS=: read -r file line name; do
  installers+=("$name")
  if [[ ! "$name" =~ ^(Set[A-Za-z]*|ChainWorldGumpServices|UnchainWorldGumpServices)$ ]]; then
    failures+=("$file:$line: installs a service slot outside client/wiring.cpp (in $name)")
  fi
done < <(find client -type f -name '*.cpp' ! -path client/wiring.cpp | sort | xargs awk '
  FNR == 1 { fn = "" }
  /^[A-Za-z][^;]*[A-Za-z0-9_]+\(/ && !/;[[:space:]]*$/ {
    s = $0; sub(/\(.*/, "", s); n = split(s, parts, /[^A-Za-z0-9_]+/); fn = parts[n]
  }
  /[A-Za-z0-9_]+Slot\(\)\.(install|reset)\(/ { print FILENAME ":" FNR ":" fn }')
if (( ${#installers[@]} > 0 )); then
  names=$(printf '%s\n' "${installers[@]}" | sort -u | paste -sd'|')
  while IFS= read -r hit; do
    [ -n "$hit" ] || continue
    failures+=("${hit%%:*}:$(cut -d: -f2 <<<"$hit"): installs a service slot outside client/wiring.cpp")
  done < <(find client -type f \( -name '*.cpp' -o -name '*.h' \) ! -path client/wiring.cpp | sort |
           xargs grep -nE "(^|[^A-Za-z0-9_])(${names})\(" |
           grep -vE ":[0-9]+:[[:space:]]*(//|\*|/\*)" |
           grep -vE ":[0-9]+:[^(]*[A-Za-z0-9_&*>][[:space:]]+(${names})\(" || true)
fi

if (( ${#failures[@]} > 0 )); then
  echo "check_layers: a lower folder depends on a higher one, or a slot is installed outside the wiring:" >&2
  printf '  %s\n' "${failures[@]}" >&2
  exit 1
fi
