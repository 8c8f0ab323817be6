#!/bin/sh
# Makes the throwaway authority the web-service tests' HTTPS server uses, in the folder given:
# an authority and a server certificate for 127.0.0.1 it signed, and a second authority with a
# server certificate of its own that no client trusts. Built fresh in the build folder, never
# kept in the tree.
set -eu
dir=$1
mkdir -p "$dir"
cd "$dir"
cat > server.ext <<'EXT'
basicConstraints=CA:FALSE
subjectAltName=IP:127.0.0.1,DNS:localhost
extendedKeyUsage=serverAuth
EXT
for who in "" "other-"; do
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "${who}ca.key" \
    -out "${who}ca.pem" -days 3650 -subj "/CN=Kavro ${who}test authority" 2>/dev/null
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "${who}server.key" \
    -out "${who}server.csr" -subj "/CN=127.0.0.1" 2>/dev/null
  openssl x509 -req -in "${who}server.csr" -CA "${who}ca.pem" -CAkey "${who}ca.key" -CAcreateserial \
    -out "${who}server.pem" -days 3650 -extfile server.ext 2>/dev/null
done
