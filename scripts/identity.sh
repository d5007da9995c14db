# The instrument's version and names for the scripts, read from where the
# build takes them: the version from CMakeLists.txt's project(), the rest
# from cmake/Identity.cmake. Sourced:  . scripts/identity.sh
identity_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

identity_value() {
    local value
    value=$(sed -n "s/^set(CRUMBOTRON_$1 \"\([^\"]*\)\")$/\1/p" "$identity_root/cmake/Identity.cmake")
    [ -n "$value" ] || { echo "identity.sh: no CRUMBOTRON_$1 in cmake/Identity.cmake" >&2; return 1; }
    echo "$value"
}

crumbotron_version=$(sed -n 's/^project(Crumbotron VERSION \([0-9.]*\).*/\1/p' "$identity_root/CMakeLists.txt")
[ -n "$crumbotron_version" ] || { echo "identity.sh: no version in CMakeLists.txt's project()" >&2; exit 1; }
crumbotron_vendor=$(identity_value VENDOR) || exit 1
crumbotron_app_id=$(identity_value APP_ID) || exit 1
