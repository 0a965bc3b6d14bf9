# Sourced by scripts/run and scripts/test: installs the Debian packages the build needs.
PACKAGES="cmake ninja-build g++ pkg-config qt6-base-dev qt6-serialport-dev libcddb2-dev \
libgtest-dev qtkeychain-qt6-dev fonts-dejavu-core libgl-dev xvfb"

# What scripts/bench needs besides: an X server without a screen, for start-up under X, and
# valgrind, whose callgrind counts the instructions of the in-process figures exactly on a
# machine without hardware counters and however busy it is.
BENCH_PACKAGES="xvfb valgrind"

# install_missing_packages [PKG...]: the packages named, else PACKAGES.
install_missing_packages() {
    local missing=()
    for p in ${*:-$PACKAGES}; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What scripts/run builds: the program and the changer simulator, no test.
RUN_TARGETS="tarvexplus tarvexplus-changer-sim"

# [BUILD_TARGETS="a b"] build_tree DIR [extra cmake args...]: every target unless BUILD_TARGETS names some.
build_tree() {
    local dir="$1"; shift
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$(nproc)" ${BUILD_TARGETS:+--target $BUILD_TARGETS}
}

# Fails when building RUN_TARGETS in the configured tree DIR would compile or link a test.
check_run_builds_no_test() {
    local dir="$1" steps
    steps="$(ninja -C "$dir" -t commands $RUN_TARGETS)" || return 1
    if grep -E '/tests/|[ /]test_[a-z]+|gtest' <<<"$steps" >/dev/null; then
        echo "scripts/run would build tests ($RUN_TARGETS):"
        grep -E '/tests/|[ /]test_[a-z]+|gtest' <<<"$steps" | head -n 5
        return 1
    fi
}
