#!/usr/bin/env python3
"""A local update server for the updater's tests.

Serves a folder over HTTPS on 127.0.0.1 with per-path behaviours read from a JSON file at each
request, and beside it the listeners a test needs to see a client fail: one with an untrusted
certificate, one with a certificate for another name, one speaking plain HTTP, one that accepts
connections and never answers, and one on 127.0.0.2 that only records that something reached it.
Prints the ports as one JSON line, then runs until its standard input closes or its lifetime ends.

Behaviours, by request path:
  {"status": 302, "location": "..."}   answer with that status and nothing else
  {"content_length": N}                state N as the length, send the real body
  {"endless": true}                    the body never ends
  {"slow": true}                       one byte a second
  {"informational": true}              a "102 Processing" answer before the real one
"""
import argparse
import http.server
import json
import os
import socket
import ssl
import sys
import threading
import time


def make_handler(root, behaviours_file):
    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def do_GET(self):
            try:
                with open(behaviours_file) as f:
                    behaviours = json.load(f)
            except (OSError, ValueError):
                behaviours = {}
            how = behaviours.get(self.path, {})
            if "status" in how:
                self.send_response(how["status"])
                if "location" in how:
                    self.send_header("Location", how["location"])
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            path = os.path.join(root, self.path.lstrip("/"))
            if not os.path.isfile(path):
                self.send_error(404)
                return
            with open(path, "rb") as f:
                body = f.read()
            if how.get("informational"):
                self.send_response_only(102)
                self.end_headers()
            self.send_response(200)
            if how.get("endless"):
                self.end_headers()
                piece = body or b"x"
                while True:
                    self.wfile.write(piece)
            length = how.get("content_length", len(body))
            self.send_header("Content-Length", str(length))
            self.end_headers()
            if how.get("slow"):
                for i in range(len(body)):
                    self.wfile.write(body[i:i + 1])
                    self.wfile.flush()
                    time.sleep(1)
                return
            self.wfile.write(body)

    return Handler


def https_server(address, handler, cert, key):
    server = http.server.ThreadingHTTPServer(address, handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    return server


def serve(server):
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def silent_listener(host, log=None):
    """Accepts connections and never answers; records each one when given a log."""
    listener = socket.socket()
    listener.bind((host, 0))
    listener.listen(16)
    held = []

    def accept():
        while True:
            connection, _ = listener.accept()
            held.append(connection)
            if log:
                with open(log, "a") as f:
                    f.write("reached\n")

    threading.Thread(target=accept, daemon=True).start()
    return listener.getsockname()[1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--behaviours", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--untrusted-cert")
    parser.add_argument("--untrusted-key")
    parser.add_argument("--other-name-cert")
    parser.add_argument("--other-name-key")
    parser.add_argument("--reached-log")
    parser.add_argument("--lifetime", type=float, default=600)
    args = parser.parse_args()

    handler = make_handler(args.root, args.behaviours)
    ports = {"https": serve(https_server(("127.0.0.1", 0), handler, args.cert, args.key))}
    if args.untrusted_cert:
        ports["untrusted"] = serve(https_server(("127.0.0.1", 0), handler, args.untrusted_cert, args.untrusted_key))
    if args.other_name_cert:
        ports["other_name"] = serve(https_server(("127.0.0.1", 0), handler, args.other_name_cert, args.other_name_key))
    ports["http"] = serve(http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler))
    ports["silent"] = silent_listener("127.0.0.1")
    if args.reached_log:
        ports["elsewhere"] = silent_listener("127.0.0.2", args.reached_log)
    print(json.dumps(ports), flush=True)

    threading.Timer(args.lifetime, lambda: os._exit(0)).start()
    sys.stdin.read()
    os._exit(0)


if __name__ == "__main__":
    main()
