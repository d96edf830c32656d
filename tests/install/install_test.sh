#!/usr/bin/env bash
# Installs the build into a temporary prefix, then builds and runs a tiny client
# against it twice: with find_package(VellJoystickModule) and with pkg-config.
#   install_test.sh BUILD_DIR SOURCE_DIR CXX "CXXFLAGS" "LDFLAGS" SCENARIO
set -euo pipefail
build_dir=$1 source_dir=$2 cxx=$3 cxxflags=$4 ldflags=$5 scenario=$6

work=$(mktemp -d "${TMPDIR:-/tmp}/vjm-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log"

for f in lib/libVellJoystickModule.so include/vjm/VellJoystickModule.h bin/vjm \
         lib/pkgconfig/VellJoystickModule.pc \
         lib/cmake/VellJoystickModule/VellJoystickModuleConfig.cmake \
         lib/udev/rules.d/70-velljoystickmodule.rules \
         share/VellJoystickModule/registry.reg.example; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done

export VJM_SIMULATION=$scenario

# CMake package.
cmake -S "$source_dir/tests/install/client" -B "$work/cmake-client" -G Ninja \
      -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
      -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
      -DCMAKE_BUILD_RPATH="$prefix/lib" >"$work/configure.log" \
  || { cat "$work/configure.log"; exit 1; }
cmake --build "$work/cmake-client" >"$work/build.log" || { cat "$work/build.log"; exit 1; }
out=$("$work/cmake-client/client")
echo "find_package client: $out"
[ "$out" = "joysticks: 1" ] || { echo "expected one simulated joystick"; exit 1; }

# pkg-config.
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
# shellcheck disable=SC2046,SC2086
"$cxx" -std=c++20 $cxxflags "$source_dir/tests/install/client/client.cpp" -o "$work/pc-client" \
       $(pkg-config --cflags --libs VellJoystickModule) $ldflags -Wl,-rpath,"$prefix/lib"
out=$("$work/pc-client")
echo "pkg-config client: $out"
[ "$out" = "joysticks: 1" ] || { echo "expected one simulated joystick"; exit 1; }
