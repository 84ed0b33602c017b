#!/usr/bin/env bash
# Installs what is missing, builds, and then either runs the main job on the bundled sample
# ("run") or runs every test, once plainly and once under AddressSanitizer+UBSan ("test").
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-run}"

# What the build, the tests and the README's commands use: compilers and libraries, the MinGW cross
# compilers and objdump for the test programs, fonts for the listing's face, pdftotext for the
# printing tests, clang-format for the format check; for the tests, an X server of its own that the
# lost-display test can end.
packages=(cmake ninja-build g++ libgtest-dev libbenchmark-dev binutils gcc-mingw-w64-i686 gcc-mingw-w64-x86-64
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 libzydis-dev qt6-base-dev fonts-liberation poppler-utils clang-format git)
[ "$mode" = test ] && packages+=(xvfb)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

jobs="$(nproc)"
werror=OFF
[ "$mode" = test ] && werror=ON # a warning fails the test run, not a user's build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORBIX_WERROR=$werror >/dev/null
ninja -C build -j "$jobs"

case "$mode" in
  run)
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
      echo "Opening samples/hello.exe in the program window (build/zorbix)."
      exec build/zorbix samples/hello.exe
    fi
    echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): the program window cannot open here."
    echo "Writing the listing with the batch tool instead."
    build/zorbix-dasm -o build/sample.alf samples/hello.exe
    echo "Listing of samples/hello.exe written to build/sample.alf:"
    head -n 60 build/sample.alf
    ;;
  test)
    (cd build && ctest --output-on-failure -j "$jobs")
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORBIX_SANITIZE=ON -DZORBIX_BENCH=OFF \
      -DZORBIX_WERROR=ON >/dev/null
    ninja -C build-asan -j "$jobs"
    (cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$jobs")
    ;;
  *)
    echo "usage: scripts/setup.sh [run|test]" >&2
    exit 2
    ;;
esac
