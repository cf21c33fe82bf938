#!/usr/bin/env python3
"""A stand-in update service on 127.0.0.1 for the update tests: HTTPS with a
certificate authority made for the run by the `openssl` command.

    update_server.py --dir DIR --config CONFIG.json [--port N]

Writes DIR/ca.pem (the authority to trust), then DIR/port once it listens, and
one line per request path to DIR/requests.log. CONFIG, read again at every request
so that one server serves many cases, holds {"routes": {PATH: ROUTE}} where PATH
includes the query and ROUTE may give:
  status          (200)
  headers         {name: value}; "{origin}" in a value stands for https://127.0.0.1:PORT
  body_hex        the body, in hexadecimal
  body_file       or the body, from a file
  content_length  the length announced, when it differs from the body's (a cut-off body)
  chunk_bytes, chunk_gap_ms   write the body in pieces with a pause between them
  first_chunk_bytes           the size of the first piece, when it differs
  hold_ms         wait this long after the body before closing
Unknown paths get 404.
"""
import argparse
import http.server
import json
import os
import ssl
import subprocess
import sys
import threading
import time


def make_certificates(folder):
    """A throw-away authority and a server certificate for 127.0.0.1 and localhost."""
    ca_key, ca = os.path.join(folder, "ca.key"), os.path.join(folder, "ca.pem")
    key, csr, cert = (os.path.join(folder, name) for name in ("server.key", "server.csr", "server.pem"))
    ext = os.path.join(folder, "server.ext")
    if os.path.exists(cert):
        return ca, cert, key
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]

    def openssl(*args):
        subprocess.run(["openssl", *args], check=True, capture_output=True)

    openssl("req", "-x509", *ec, "-keyout", ca_key, "-out", ca, "-days", "2", "-subj", "/CN=Velmorin test authority",
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", *ec, "-keyout", key, "-out", csr, "-subj", "/CN=127.0.0.1")
    with open(ext, "w") as f:
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n")
    openssl("x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-out", cert,
            "-days", "2", "-extfile", ext)
    return ca, cert, key


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    config = ""
    folder = "."
    origin = ""
    log_lock = threading.Lock()

    def log_message(self, *args):
        pass

    def do_GET(self):
        with self.log_lock, open(os.path.join(self.folder, "requests.log"), "a") as log:
            log.write(self.path + "\n")
        with open(self.config) as f:
            route = json.load(f)["routes"].get(self.path)
        if route is None:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if "body_file" in route:
            with open(route["body_file"], "rb") as f:
                body = f.read()
        else:
            body = bytes.fromhex(route.get("body_hex", ""))
        self.send_response(route.get("status", 200))
        for name, value in route.get("headers", {}).items():
            self.send_header(name, value.replace("{origin}", self.origin))
        self.send_header("Content-Length", str(route.get("content_length", len(body))))
        self.end_headers()
        self.wfile.flush()
        step = route.get("chunk_bytes") or max(len(body), 1)
        first = route.get("first_chunk_bytes", step)
        starts = [0] + list(range(first, len(body), step))
        for index, start in enumerate(starts):
            if index:
                time.sleep(route.get("chunk_gap_ms", 0) / 1000.0)
            end = starts[index + 1] if index + 1 < len(starts) else len(body)
            self.wfile.write(body[start:end])
            self.wfile.flush()
        time.sleep(route.get("hold_ms", 0) / 1000.0)
        if "content_length" in route:
            self.close_connection = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--config", required=True)
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    os.makedirs(args.dir, exist_ok=True)
    _, cert, key = make_certificates(args.dir)
    Handler.config = os.path.abspath(args.config)
    Handler.folder = args.dir

    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    port = server.server_address[1]
    Handler.origin = "https://127.0.0.1:%d" % port
    with open(os.path.join(args.dir, "port.tmp"), "w") as f:
        f.write(str(port))
    os.replace(os.path.join(args.dir, "port.tmp"), os.path.join(args.dir, "port"))
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
