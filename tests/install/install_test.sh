#!/usr/bin/env bash
# Installs the build into a fresh prefix, builds the C example player against
# the installed copy twice (pkg-config, then a CMake project that calls
# find_package(curlsim)), and plays one end between the two with the
# installed curling-match. Usage: install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Isolated players run as a user of their own under root: open to all.
chmod 755 "$work"
prefix=$work/prefix
example=$source/examples/c/draw_player.c

# 1. Install; the library carries its major version in its SONAME.
cmake --install "$build" --prefix "$prefix" > "$work/install.log"
libdir=$(dirname "$(find "$prefix" -name 'libcurlsim.so' -print -quit)")
soname=$(readelf -d "$libdir/libcurlsim.so" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')
[[ $soname == libcurlsim.so.0 ]] || { echo "SONAME is '$soname'"; exit 1; }
for header in curlsim/simulator.h curlsim/version.h; do
  [[ -f $prefix/include/$header ]] || { echo "$header not installed"; exit 1; }
done

# 2. pkg-config, from the installed .pc file only.
export PKG_CONFIG_PATH=$libdir/pkgconfig
[[ $(pkg-config --modversion curlsim) == "$(sed -n 's/.*CURLSIM_VERSION_STRING "\(.*\)"/\1/p' \
    "$prefix/include/curlsim/version.h")" ]]
# shellcheck disable=SC2046  # pkg-config's flags are words
cc -std=c11 -Wall -Wextra -Werror -D_POSIX_C_SOURCE=200809L "$example" \
  $(pkg-config --cflags --libs curlsim) -Wl,-rpath,"$libdir" -o "$work/draw_pkg_config"

# 3. CMake's find_package, from the installed package files only.
cmake -S "$source/tests/install/consumer" -B "$work/consumer" -G Ninja \
  -DCMAKE_PREFIX_PATH="$prefix" -DEXAMPLE_SOURCE="$example" \
  -DCMAKE_BUILD_RPATH="$libdir" > "$work/consumer.log"
cmake --build "$work/consumer" >> "$work/consumer.log"

# 4. Both players need the installed library, and play one end with the
# installed referee, which finds it beside itself.
# (ldd read whole: grep -q would close the pipe early, which pipefail counts
# as a failure.)
for player in "$work/draw_pkg_config" "$work/consumer/draw_player"; do
  needed=$(ldd "$player")
  [[ $needed == *"libcurlsim.so.0 => $libdir/"* ]] || { echo "$needed"; exit 1; }
done
"$prefix/bin/curling-match" --ends 1 --quiet --json \
  "$work/draw_pkg_config" "$work/consumer/draw_player" > "$work/result.json"
grep -q '"reason":"\(score\|draw\)"' "$work/result.json" || { cat "$work/result.json"; exit 1; }
echo "installed, built with pkg-config and with CMake, played"
