#!/usr/bin/env bash
# The Windows programs on a team's PostgreSQL server, under Wine. A server
# is started here (TLS with an authority of its own, passwords over TCP);
# the programs run from a folder laid out as the zip lays it out, libpq and
# OpenSSL beside them, with the password and the authority where libpq
# looks on Windows (%APPDATA%\postgresql\pgpass.conf and root.crt); a Linux
# orvex-db shares the server with them. Checked:
# - the DLLs need nothing but Windows' own;
# - orvex-db.exe makes the table, imports, exports, and copies file ->
#   server -> file, byte for byte as the Linux tool does;
# - Linux and Windows see each other's words at once;
# - sslmode=verify-full with the authority written as a Windows path works,
#   and another authority is refused;
# - a wrong password and a stopped server: orvex-db.exe says what the Linux
#   tool says, naming the server and never the password;
# - orvex.exe's windows (WINDOWS_TESTS_EXE): Find, Add and the dialog, a
#   dropped connection opened again unseen, and the critical box of each
#   fault.
#
#   server_under_wine.sh ORVEX_DB_EXE WINDOWS_TESTS_EXE LINUX_ORVEX_DB
#
# Skips (exit 77) when no libpq for Windows has been built on this machine.
set -euo pipefail
db_exe=$(realpath "$1")
tests_exe=$(realpath "$2")
linux_db=$(realpath "${3:?usage: server_under_wine.sh ORVEX_DB_EXE WINDOWS_TESTS_EXE LINUX_ORVEX_DB}")
cd "$(dirname "$0")/../.."
source scripts/packages.sh

if ! libpq=$(scripts/windows-libpq.sh --cached); then
    echo "SKIPPED: no libpq for Windows on this machine; scripts/windows-libpq.sh builds it"
    exit 77
fi
ensure_packages postgresql openssl wine bsdgames >/dev/null

source tests/windows/checks.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/orvex-wineserver.XXXXXX")
server=()
pg=
own_prefix=false
cleanup() {
    if [ -f "$pg/data/postmaster.pid" ]; then
        "${server[@]}" "$bin/pg_ctl" -D "$pg/data" -m immediate stop >/dev/null 2>&1 || true
    fi
    $own_prefix && { wineserver -k >/dev/null 2>&1 || true; }
    [ -n "${appdata:-}" ] && rm -rf "$appdata/postgresql"
    rm -rf "$work"
}
trap cleanup EXIT

# --- The program folder as the zip has it; the DLLs need one another and
# Windows' own DLLs, nothing else (no libwinpthread-1.dll, ...).
program=$work/program
mkdir "$program"
cp "$db_exe" "$tests_exe" "$libpq"/bin/*.dll "$program/"
for dll in "$program"/*.dll; do
    foreign=$(x86_64-w64-mingw32-objdump -p "$dll" | sed -n 's/^\s*DLL Name: //p' \
        | grep -ivE '^(libpq|libssl-3-x64|libcrypto-3-x64)\.dll$' | grep -iE '^lib' || true)
    expect "libraries $(basename "$dll") needs besides the system's and its own" "" "$foreign"
done

# --- A server with TLS, its certificate signed by an authority of its own
# (another authority signs nothing), passwords over TCP. Run as root, the
# server runs as nobody.
bin=$(find /usr/lib/postgresql -path '*/bin/initdb' -printf '%h\n' | sort -V | tail -n 1)
[ -n "$bin" ] || { echo "FAIL: no PostgreSQL server under /usr/lib/postgresql" >&2; exit 1; }
pg=$work/server
mkdir "$pg"
if [ "$(id -u)" -eq 0 ]; then
    chmod 755 "$work"
    chown nobody: "$pg"
    server=(runuser -u nobody --)
fi
port=$(perl -MIO::Socket::INET -e \
    'print IO::Socket::INET->new(LocalAddr => "127.0.0.1", LocalPort => 0, Listen => 1)->sockport')
owner_password=owner-PW0rd/s3cret
writer_password=writer-PW0rd
start_server() {
    cd "$pg" || return 1
    "${server[@]}" "$bin/initdb" -D data -U postgres -E UTF8 --no-locale -A trust --no-sync || return 1
    "${server[@]}" sh -ec '
        openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=orvex-test-ca -keyout ca.key -out ca.crt
        openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=orvex-other-ca -keyout other.key -out other.crt
        openssl req -newkey rsa:2048 -nodes -subj /CN=localhost -keyout server.key -out server.csr
        printf "subjectAltName=DNS:localhost\n" >san.ext
        openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 -extfile san.ext \
            -out server.crt
        chmod 600 server.key
        printf "local all all trust\nhostssl all all 127.0.0.1/32 scram-sha-256\n" >data/pg_hba.conf' || return 1
    printf '%s\n' "port = $port" "listen_addresses = '127.0.0.1'" "unix_socket_directories = '$pg'" \
        "ssl = on" "ssl_cert_file = '$pg/server.crt'" "ssl_key_file = '$pg/server.key'" \
        >>data/postgresql.conf || return 1
    "${server[@]}" "$bin/pg_ctl" -D data -l server.log -w start || return 1
    "$bin/psql" -h "$pg" -p "$port" -U postgres -v ON_ERROR_STOP=1 -q <<SQL
CREATE ROLE orvex_owner LOGIN PASSWORD '$owner_password';
CREATE ROLE orvex_writer LOGIN PASSWORD '$writer_password';
CREATE ROLE orvex_reader LOGIN;
CREATE DATABASE words OWNER orvex_owner;
CREATE DATABASE copied OWNER orvex_owner;
SQL
}
if ! (start_server) >"$work/server.log" 2>&1; then
    cat "$work/server.log" "$pg/server.log" >&2 || true
    echo "FAIL: the PostgreSQL server did not start" >&2
    exit 1
fi

# --- Wine, and libpq's places on Windows for passwords and the authority.
if [ -z "${WINEPREFIX:-}" ]; then
    export WINEPREFIX=$work/wine
    own_prefix=true
fi
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
appdata=$(winepath -u "$(wine cmd.exe /c echo %APPDATA% </dev/null 2>/dev/null | tr -d '\r')")
mkdir -p "$appdata/postgresql"
cp "$pg/ca.crt" "$appdata/postgresql/root.crt"
{
    echo "localhost:$port:*:orvex_owner:$owner_password"
    echo "localhost:$port:*:orvex_writer:$writer_password"
} >"$appdata/postgresql/pgpass.conf"
windows() { # a path here as Windows under Wine sees it
    local path=${1//\//\\}
    echo "Z:$path"
}
# Each tool's output, its carriage returns dropped, and its exit status.
on_windows() { wine "$program/$(basename "$db_exe")" "$@" </dev/null 2>&1 | tr -d '\r'; return "${PIPESTATUS[0]}"; }
on_linux() { "$linux_db" "$@" </dev/null 2>&1; }
said() { # tool args...: what it printed, then its exit status
    local out status=0
    out=$("$@") || status=$?
    printf '%s\nexit %s' "$out" "$status"
}
server_w() { echo "postgresql://$1@localhost:$port/$2?sslmode=verify-full"; }
server_l() { echo "postgresql://$1:$3@localhost:$port/$2?sslmode=verify-full&sslrootcert=$pg/ca.crt"; }
owner_w=$(server_w orvex_owner words)
writer_w=$(server_w orvex_writer words)
writer_l=$(server_l orvex_writer words "${writer_password/\//%2F}")

# --- orvex-db.exe makes the table; its grants, run by the owner, let the
# writer in.
on_windows create "$owner_w" >"$work/create.out" || fail "create: $(cat "$work/create.out")"
grep '^GRANT' "$work/create.out" | "$bin/psql" -h "$pg" -p "$port" -U orvex_owner -d words -v ON_ERROR_STOP=1 -q \
    || fail "the grants create printed"

# --- Import, export and copy: what Linux makes of the same lines, byte for
# byte. Debian's acronym files, and lines of our own with other letters.
{
    cat /usr/share/games/bsdgames/acronyms /usr/share/games/bsdgames/acronyms.comp
    printf 'ÉTÉ\tété - summer\nSSS\t  spaces kept  \nÆØÅ\tnordic\tletters\n'
} >"$work/words.tsv"
on_linux create "$work/linux.fdb" >/dev/null
on_linux import "$work/words.tsv" --into "$work/linux.fdb" >/dev/null
on_linux export --from "$work/linux.fdb" "$work/linux.tsv" >/dev/null
on_windows import "$(windows "$work/words.tsv")" --into "$owner_w" >"$work/import.out" \
    || fail "import: $(cat "$work/import.out")"
on_windows export --from "$writer_w" "$(windows "$work/server.tsv")" >"$work/export.out" \
    || fail "export: $(cat "$work/export.out")"
cmp -s "$work/linux.tsv" "$work/server.tsv" || fail "export from the server differs from Linux's from a file"
checks=$((checks + 1))
on_windows create "$(server_w orvex_owner copied)" >"$work/copy.out" \
    && on_windows copy "$(windows "$work/linux.fdb")" "$(server_w orvex_owner copied)" >>"$work/copy.out" \
    && on_windows copy "$(server_w orvex_owner copied)" "$(windows "$work/back.fdb")" >>"$work/copy.out" \
    || fail "copy: $(cat "$work/copy.out")"
on_linux export --from "$work/back.fdb" "$work/back.tsv" >/dev/null || true
cmp -s "$work/linux.tsv" "$work/back.tsv" || fail "a file copied to the server and back differs"
checks=$((checks + 1))

# --- Linux and Windows on one dictionary.
on_linux add LNX "from Linux" --db "$writer_l" >/dev/null
expect "Windows finds Linux's word" "from Linux" "$(on_windows find lnx --db "$writer_w")"
on_windows add WIN "from Windows" --db "$writer_w" >/dev/null
expect "Linux finds Windows' word" "from Windows" "$(on_linux find win --db "$writer_l")"

# --- The authority as a Windows path, written as Windows users write it;
# another authority is refused, in the words Linux uses.
trusting() { # authority path
    echo "host=localhost port=$port dbname=words user=orvex_writer sslmode=verify-full sslrootcert=$1"
}
expect "the server's authority as a Windows path" "from Linux" \
    "$(on_windows find LNX --db "$(trusting "$(windows "$pg/ca.crt")")")"
other_w=$(said on_windows find LNX --db "$(trusting "$(windows "$pg/other.crt")")")
other_l=$(said on_linux find LNX --db "$(trusting "$pg/other.crt") password=$writer_password")
expect "another authority, as Linux says it" "$other_l" "$other_w"
[[ "$other_w" == *"certificate verify failed"* ]] || fail "another authority refused for another reason: $other_w"

# --- A wrong password: the same words as on Linux, the server named, the
# password never.
wrong=wrong-PW0rd
wrong_w=$(said on_windows find LNX --db "postgresql://orvex_writer:$wrong@localhost:$port/words?sslmode=verify-full")
wrong_l=$(said on_linux find LNX --db "$(server_l orvex_writer words "$wrong")")
expect "a wrong password, as Linux says it" "$wrong_l" "$wrong_w"
[[ "$wrong_w" == *"localhost:$port/words"* && "$wrong_w" != *"$wrong"* ]] \
    || fail "a wrong password: the server unnamed or the password shown: $wrong_w"

# --- The windows: Find, Add, the dialog and a dropped connection; then
# the box of a wrong password.
windows_tests() { # filter, with the ORVEX_TEST_* variables set
    wine "$program/$(basename "$tests_exe")" --gtest_brief=1 --gtest_filter="$1" </dev/null >"$work/tests.out" 2>&1 \
        || fail "orvex.exe's windows ($1): $(tr -d '\r' <"$work/tests.out")"
    checks=$((checks + 1))
    if grep -q SKIPPED "$work/tests.out"; then fail "orvex.exe's windows ($1) skipped"; fi
}
ORVEX_TEST_SERVER=$writer_w windows_tests 'WineServer.FindAdd*:WineServer.AConnectionDropped*'
expect "Linux finds the word amended in the window" "amended on Windows" "$(on_linux find wine --db "$writer_l")"
ORVEX_TEST_FAULTY="postgresql://orvex_writer:$wrong@localhost:$port/words?sslmode=verify-full" \
    ORVEX_TEST_FAULT_NAMES="localhost:$port/words" ORVEX_TEST_SECRET=$wrong windows_tests 'WineServer.AFault*'

# --- The server stopped: the same words as on Linux, and the window's box.
"${server[@]}" "$bin/pg_ctl" -D "$pg/data" -m fast -w stop >/dev/null
# libpq on Windows adds the system's number for the error: "Connection
# refused (0x0000274D/10061)".
stopped_w=$(said on_windows find LNX --db "$writer_w" | sed -E 's# \(0x[0-9A-Fa-f]{8}/[0-9]+\)##')
stopped_l=$(said on_linux find LNX --db "$writer_l")
expect "a stopped server, as Linux says it" "$stopped_l" "$stopped_w"
[[ "$stopped_w" == *"localhost:$port/words"* ]] || fail "a stopped server unnamed: $stopped_w"
ORVEX_TEST_FAULTY="postgresql://orvex_writer:$writer_password@localhost:$port/words?sslmode=verify-full" \
    ORVEX_TEST_FAULT_NAMES="localhost:$port/words" ORVEX_TEST_SECRET=$writer_password \
    windows_tests 'WineServer.AFault*'

echo "the Windows programs on a server under Wine ($(basename "$libpq")): $((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
