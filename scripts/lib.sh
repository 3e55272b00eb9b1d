# lib.sh: what setup.sh, example.sh and test.sh share (sourced, from the repository
# root): installing Debian packages and making a Python environment with the module.

# Installs those of the Debian packages that are not installed yet.
install_debs() {
  local need=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || need+=("$pkg")
  done
  [ ${#need[@]} -gt 0 ] || return 0
  echo "== apt-get install ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
}

# The Debian packages that the interpreter $1 needs to make a venv and to build an
# extension module against (none for an interpreter that brings its own).
python_debs() {
  local py=$1
  command -v "$py" >/dev/null 2>&1 || { echo python3 python3-venv python3-dev; return; }
  "$py" -c 'import ensurepip' 2>/dev/null || echo python3-venv
  "$py" -c 'import os, sys, sysconfig
sys.exit(not os.path.isfile(os.path.join(sysconfig.get_paths()["include"], "Python.h")))' || echo python3-dev
}

# The package of the clang fuzzing runtime that goes with the installed clang: named
# after its major version since LLVM 14; older releases have it in libclang-common.
clang_rt_deb() {
  local major pkg
  major=$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1)
  pkg=libclang-rt-$major-dev
  if dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    echo "$pkg"
    return
  fi
  apt-cache show "$pkg" >/dev/null 2>&1 || apt-get update -qq >/dev/null
  if apt-cache show "$pkg" >/dev/null 2>&1; then echo "$pkg"; fi
}

# pip repeats a warning per package about index locations this machine does not have.
quiet_pip() { "$@" 2> >(grep -v '^WARNING: Location' >&2); }

# The pip options that build the module with its test hooks, in a build folder of its
# own. Spelled --config-settings, which pip knows since 22.1 (Debian 12's is 23.0.1;
# -C came with 23.1).
test_hooks_options=(--config-settings=cmake.define.TESVORI_TEST_HOOKS=ON
                    "--config-settings=build-dir=build/test-hooks-{wheel_tag}")

# Makes the environment $2 with the interpreter $1 unless it exists, installs what
# pyproject.toml lists for the build and the extras $3..., then the module: as users get
# it, or, after the extras, --test-hooks: with the hooks that the tests use.
python_env() {
  local py=$1 venv=$2 requirements extras=() options=()
  shift 2
  for arg in "$@"; do
    if [ "$arg" = --test-hooks ]; then options=("${test_hooks_options[@]}"); else extras+=("$arg"); fi
  done
  [ -x "$venv/bin/python" ] || "$py" -m venv "$venv"
  mapfile -t requirements < <("$venv/bin/python" scripts/requirements.py "${extras[@]}")
  echo "-- $venv: installing ${requirements[*]}"
  quiet_pip "$venv/bin/python" -m pip install -q "${requirements[@]}"
  echo "-- $venv: building and installing the module${options:+ with its test hooks} (minutes the first time)"
  quiet_pip "$venv/bin/python" -m pip install -q --no-build-isolation "${options[@]}" .
}
