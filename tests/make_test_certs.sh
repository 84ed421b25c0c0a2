#!/bin/sh
# Makes the certificates of the HTTPS tests in the folder $1:
#   ca.pem         a certificate authority the tests trust
#   server.*       a server certificate for 127.0.0.1, signed by that authority
#   otherhost.*    signed by that authority, but for another host name
#   untrusted.*    for 127.0.0.1, signed by an authority the tests do not trust
set -eu
cd "$1"

key() {
    openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1.key"
}

authority() {
    key "$1"
    openssl req -x509 -new -key "$1.key" -out "$1.pem" -days 2 -subj "/CN=$2" \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign"
}

server() {
    key "$1"
    openssl req -new -key "$1.key" -out "$1.csr" -subj "/CN=zelk test server"
    printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$2" \
        >"$1.ext"
    openssl x509 -req -in "$1.csr" -CA "$3.pem" -CAkey "$3.key" -CAcreateserial -days 2 \
        -extfile "$1.ext" -out "$1.pem" 2>/dev/null
}

authority ca "zelk test authority"
authority otherca "zelk untrusted authority"
server server IP:127.0.0.1 ca
server otherhost DNS:other.example ca
server untrusted IP:127.0.0.1 otherca
