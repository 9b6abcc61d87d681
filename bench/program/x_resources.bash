# Sourced by bench/run-soak: what the X server holds for one client, from its
# X-Resource extension as xrestop reports it.

# x_client_resources WINDOW: "windows pixmaps pixmap_bytes gcs fonts" of the client
# that created WINDOW. Every resource ID a client creates lies within its base and
# mask, which is how its block is found (xrestop cannot tell every client's PID).
x_client_resources() {
    local window=$(($1)) base mask windows gcs fonts pixmaps bytes
    while read -r base mask windows gcs fonts pixmaps bytes; do
        if (((window & ~mask) == base)); then
            echo "$windows $pixmaps $bytes $gcs $fonts"
            return 0
        fi
    done < <(xrestop -b -m 1 | awk -F' *: *' '
        function flush() {
            if (seen) print r["res_base"], r["res_mask"], r["windows"], r["GCs"], r["fonts"],
                            r["pixmaps"], r["pixmap bytes"]
            seen = 1
            split("", r)
        }
        /^[0-9]+ - / { flush(); next }
        NF >= 2 { key = $1; sub(/^[ \t]+/, "", key); r[key] = $2 }
        END { flush() }')
    return 1
}
