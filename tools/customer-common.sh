# Shared by the scripted customers (tools/customer, tools/blind-customer): a virtual display, the demo FTP
# server with the account built into the program, and the checks of what the vendor and the customer
# keep. Source it after setting `top`, `shots` (screenshot folder), `name` (the script's name) and, for
# another build than build/, `build`; `server_options` are further options of the demo server (TLS);
# `ftp_root`, when set, is the root of a demo server that is already running (tools/home-router's).

work=$(mktemp -d)
external_server=${ftp_root:+yes}
ftp_root=${ftp_root:-$work/ftp-root}
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "$name: $*" >&2
    [ -n "${DISPLAY:-}" ] && import -window root "$shots/failure.png" 2>/dev/null || true
    exit 1
}

cache() { sed -n "s/^$1:[A-Z]*=//p" "${build:-$top/build}/CMakeCache.txt"; }
host=$(cache VENDOR_WEB_HOST)
port=$(cache VENDOR_FTP_PORT)
user=$(cache VENDOR_FTP_USER)
password=$(cache VENDOR_FTP_PASSWORD)

# A real X server, whatever platform the caller's environment names.
start_display() {
    unset QT_QPA_PLATFORM
    mkdir -m 700 "$work/runtime"
    export XDG_RUNTIME_DIR=$work/runtime
    local display=:$((200 + RANDOM % 300))
    # -noreset: by default the server resets whenever its last client leaves, and a connection made
    # meanwhile (the program's, right after the readiness probe) fails now and then.
    Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset >"$shots/xvfb.log" 2>&1 &
    pids+=($!)
    export DISPLAY=$display
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    xdpyinfo >/dev/null 2>&1 || fail "the virtual display did not start"
}

# The vendor's server, append only, with the account built into the program.
start_ftp_server() {
    mkdir -p "$ftp_root" "$work/customer"
    if [ -n "$external_server" ]; then
        echo "$name: the FTP server is already running, its files in $ftp_root"
        return
    fi
    coproc server { exec /usr/bin/python3 "$top/tools/ftp_server.py" --host 127.0.0.1 --port "$port" \
        --root "$ftp_root" --folder "$host" --user "$user" --password "$password" \
        ${server_options[@]+"${server_options[@]}"}; }
    pids+=("$server_PID")
    read -r -t 20 ready <&"${server[0]}" || fail "the FTP server did not start on port $port"
    echo "$name: FTP server $ready"
}

# Waits for the program to end by itself and checks its exit code.
wait_for_program_end() {
    local app=$1
    for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$app" 2>/dev/null && fail "the program is still running after the last box"
    local status=0
    wait "$app" || status=$?
    [ "$status" -eq 0 ] || fail "the program ended with exit code $status"
}

# What the vendor received (one record of Mario Rossi's order for `product`) and what the customer keeps.
check_files() {
    local product=$1
    local remote=$ftp_root/$host/xLomberkAcq.txt
    local local_file=$work/customer/xLomberkAcq.txt
    [ -f "$remote" ] || fail "nothing arrived on the server"
    local lines
    lines=$(tr -cd '\n' <"$remote" | wc -c)
    [ "$lines" -eq 11 ] || fail "the remote file has $lines lines, not the ten record lines and the closing empty line"
    grep -q $'^ %3& Mario - Rossi\r$' "$remote" || fail "the name line is wrong"
    grep -q $'^ %6& mario.rossi@example.it\r$' "$remote" || fail "the address line is wrong"
    grep -q "^ %7& $product"$'\r$' "$remote" || fail "the product line is wrong"
    [ "$(tail -c 4 "$remote" | od -An -tx1 | tr -d ' ')" = "0d0a0d0a" ] || fail "the remote record does not end in an empty line"
    [ -f "$work/record-sent" ] || fail "no copy of the record was taken while the thank-you box was shown"
    cmp -s "$work/record-sent" "$remote" || fail "what arrived is not the record that was sent, byte for byte"
    head -n1 "$local_file" | grep -q 'by "QRB SOFTWARE"' || fail "the local file does not hold the instructions"
    [ "$(tr -cd '\n' <"$local_file" | wc -c)" -eq 48 ] || fail "the instructions do not have 49 lines"
    cp "$remote" "$shots/remote-xLomberkAcq.txt"
    cp "$local_file" "$shots/local-xLomberkAcq.txt"
}
