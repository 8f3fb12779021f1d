#!/usr/bin/env bash
# Builds the Debian source of the installed libxml2, with Debian's patches,
# as a static library under AddressSanitizer and UndefinedBehaviorSanitizer,
# with libFuzzer's coverage hooks (-fsanitize=fuzzer-no-link: the fuzz
# targets steer by the branches libxml2 takes, not only by their own), and
# prints the folder it is installed in (its only output; the rest goes to
# standard error).
# The build is kept: a second run finds it and does nothing.
#
# The system's libxml2 is uninstrumented, so a read or write past one of its
# own buffers shows only when the damage surfaces somewhere else, or never;
# linked to this build (cmake -DQUORVAN_LIBXML2_PREFIX=<folder>), the fuzz
# targets and `make test-xml-asan` stop at the faulty access itself.
#
#   tools/build-libxml2-asan.sh
#   LIBXML2_ASAN_CACHE=DIR  where builds are kept
#                           (default ${XDG_CACHE_HOME:-$HOME/.cache}/quorvan)
#   JOBS=N                  parallel compile jobs (default: the number of cores)
#
# Runs as root, or through sudo, when it has to install build packages or add
# a source entry for Debian's source packages.
set -euo pipefail

say() { echo "build-libxml2-asan: $*" >&2; }

version=$(dpkg-query -W -f='${Version}' libxml2 2>/dev/null || true)
if [ -z "$version" ]; then
    say "libxml2 is not installed; run tools/install-deps.sh first."
    exit 1
fi
# The sanitizer runtime that links the library must be the one it was built for.
clang_major=$(clang -dumpversion 2>/dev/null | cut -d. -f1 || true)
cache=${LIBXML2_ASAN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvan}
# The name holds what the build is made with: a build with other flags is
# another folder, never taken for this one.
variant="asan-fuzz"
name="libxml2-${version}-${variant}-clang${clang_major:-none}"
prefix="$cache/$name"

if [ -f "$prefix/lib/libxml2.a" ]; then
    echo "$prefix"
    exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

# Build packages, Debian's only, installed when missing.
packages=(clang libclang-rt-dev dpkg-dev make autoconf automake libtool pkg-config xz-utils
          libicu-dev liblzma-dev zlib1g-dev)
missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
updated=false
if [ ${#missing[@]} -gt 0 ]; then
    say "installing ${missing[*]}"
    $sudo apt-get update -q >&2
    updated=true
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
    clang_major=$(clang -dumpversion | cut -d. -f1)
    name="libxml2-${version}-${variant}-clang${clang_major}"
    prefix="$cache/$name"
fi

# Another run (another worktree) may be building the same library.
mkdir -p "$cache"
exec 9>"$cache/.$name.lock"
flock 9
if [ -f "$prefix/lib/libxml2.a" ]; then
    echo "$prefix"
    exit 0
fi

source_known() {
    local versions
    versions=$(apt-cache showsrc libxml2 2>/dev/null || true)
    grep -qxF "Version: $version" <<<"$versions"
}

# A deb-src entry beside each deb entry of the system's own Debian sources.
add_source_entries() {
    local listed=/etc/apt/sources.list.d/debian.sources
    if [ -f "$listed" ]; then
        say "adding deb-src entries as /etc/apt/sources.list.d/quorvan-deb-src.sources"
        sed -e 's/^Types:.*/Types: deb-src/' "$listed" |
            $sudo tee /etc/apt/sources.list.d/quorvan-deb-src.sources >/dev/null
    elif grep -Eqs '^[[:space:]]*deb[[:space:]]' /etc/apt/sources.list; then
        say "adding deb-src entries as /etc/apt/sources.list.d/quorvan-deb-src.list"
        sed -n -e 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list |
            $sudo tee /etc/apt/sources.list.d/quorvan-deb-src.list >/dev/null
    else
        say "no Debian source entry to copy; add a deb-src entry for bookworm and bookworm-security."
        exit 1
    fi
}

has_source_entries() {
    grep -Eqs '^[[:space:]]*Types:.*deb-src' /etc/apt/sources.list.d/*.sources ||
        grep -Eqs '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list
}

if ! source_known; then
    if ! has_source_entries; then
        add_source_entries
        updated=false
    fi
    if [ "$updated" = false ]; then
        $sudo apt-get update -q >&2
    fi
    if ! source_known; then
        say "no deb-src entry offers libxml2 $version (bookworm and bookworm-security are needed)."
        exit 1
    fi
fi

work=$(mktemp -d "$cache/.$name.work.XXXXXX")
trap 'rm -rf "$work"' EXIT
log="$cache/$name.log"
: >"$log"
run() {
    if ! "$@" >>"$log" 2>&1; then
        tail -n 40 "$log" >&2
        say "failed: $*; the whole output is in $log"
        exit 1
    fi
}

cd "$work"
# dpkg-source unpacks the source and applies Debian's patches.
say "fetching the source of libxml2 $version"
run apt-get source -q "libxml2=$version"
source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'libxml2-*' | head -n 1)
# The patched source is kept beside the library, where its debug
# information points, so that a report's lines can be read.
mkdir -p "$work/stage$prefix"
cp -a "$source_dir" "$work/stage$prefix/src"
cd "$source_dir"

# As Debian's build (autoreconf, then --without-python --with-icu, iconv from
# the C library, zlib and lzma found), with clang and the sanitizers, static.
# The hooks need no libFuzzer to link: the sanitizer runtime holds empty
# ones, so the tests of `make test-xml-asan` link this build as well.
sanitizers="address,undefined,fuzzer-no-link"
flags="-O1 -g -fsanitize=$sanitizers -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
configure_flags=(--disable-shared --enable-static --with-pic --without-python --with-icu)
# The configure checks run small programs: their leaks are no failure.
export ASAN_OPTIONS=detect_leaks=0
say "building (output in $log)"
run autoreconf -fi
run ./configure CC=clang CFLAGS="$flags -fdebug-prefix-map=$source_dir=$prefix/src" \
    LDFLAGS="-fsanitize=$sanitizers" --prefix="$prefix" "${configure_flags[@]}"
run make -j "${JOBS:-$(nproc)}"
run make install DESTDIR="$work/stage"
cat >"$work/stage$prefix/BUILD-INFO" <<EOF
libxml2 $version (Debian source package, patches applied)
compiler: $(clang --version | head -n 1)
CFLAGS: $flags
configure: ${configure_flags[*]}
EOF
# Whole or not at all: the library's presence marks a finished build.
rm -rf "$prefix"
mv "$work/stage$prefix" "$prefix"
say "installed in $prefix"
echo "$prefix"
