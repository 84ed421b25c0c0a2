#!/usr/bin/env python3
"""HTTPS server for the tests of the update check (plain HTTP when no certificate is given).

Listens on 127.0.0.1 on a free port, which it prints as the first line of its standard output.
Answers GET /PATH with the file ROOT/PATH (404 when there is none), or with a redirect to the
address held in ROOT/PATH.redirect; when ROOT/PATH.stall exists it takes the request and never
answers. Every request is appended to the log file before it is
answered, as one line: the request line, the User-Agent and the Cache-Control header,
separated by tabs.
"""
import argparse
import http.server
import os
import ssl
import sys
import time


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        with open(self.server.log_path, "a", encoding="utf-8") as log:
            log.write("%s\t%s\t%s\n" % (self.requestline, self.headers.get("User-Agent", ""),
                                        self.headers.get("Cache-Control", "")))
        root = os.path.realpath(self.server.root)
        path = os.path.realpath(os.path.join(root, self.path.lstrip("/")))
        if os.path.commonpath([root, path]) != root:
            self.send_error(404)
            return
        if os.path.isfile(path + ".stall"):
            time.sleep(3600)
            return
        if os.path.isfile(path + ".redirect"):
            with open(path + ".redirect", encoding="utf-8") as f:
                target = f.read().strip()
            self.send_response(302)
            self.send_header("Location", target)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if not os.path.isfile(path):
            self.send_error(404)
            return
        with open(path, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, format, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--root", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.root = args.root
    server.log_path = args.log
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
