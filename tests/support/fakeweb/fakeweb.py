#!/usr/bin/python3
"""A small fake web service for the tests: it answers HTTP (and HTTPS) requests
on one loopback address in one chosen way and records every request it sees.

It is started by a Windows test program under Wine (CreateProcess of this
script: Wine executes it as a host program, see FakeWebService.h) or by hand:

    fakeweb.py --address 127.0.0.21 --mode ok --name ok [--tls] [--proxy-port 8080]

Files, all in the current folder, named after --name:
    <name>.ready    written once every socket listens (its ports, one a line)
    <name>.log      one block per request (see write_record)
    <name>.stop     created by the test: the service ends within 0.2 s
    <name>.done     written when the service has ended
With --tls the service also listens on 443 with a certificate for "localhost"
(so HTTPS tests use the address 127.0.0.1). A service that finds its port
taken waits up to 90 s for it: HTTPS services share 127.0.0.1:443, and test
runs of other checkouts on the same machine use the same addresses.
signed by a test CA; the CA is made once with openssl into fakeweb-ca/ and its
DER form (fakeweb-ca/ca.der) is what the test imports into the prefix.

Modes (what every request gets):
    ok        200 with --body (default "OK")
    slow      the same, --delay-ms after the request was read
    empty     200 with no body
    status    --status with --body
    auth      401 with a WWW-Authenticate challenge
    hang      reads the request and never answers (until the service ends)
    garbage   bytes that are not HTTP at all, then close
    cutheaders  a status line and half a header, then close
    big       200 with a body of --size bytes
    proxy     a proxy on --proxy-port: without Proxy-Authorization it answers
              407; with it, it records the credentials and answers 200 itself

The service ends on the stop file, after --max-seconds, or after
--max-requests requests, whichever comes first.
"""
import argparse
import base64
import os
import socket
import ssl
import subprocess
import sys
import threading
import time

HEADER_LIMIT = 65536
BODY_LIMIT = 1 << 20
BIND_WAIT_SECONDS = 90


def parse_args():
    p = argparse.ArgumentParser()
    p.add_argument("--address", required=True)
    p.add_argument("--name", required=True)
    p.add_argument("--mode", default="ok")
    p.add_argument("--status", type=int, default=200)
    p.add_argument("--body", default="OK")
    p.add_argument("--size", type=int, default=300000)
    p.add_argument("--http-port", type=int, default=80, help="0: no plain HTTP")
    p.add_argument("--tls", action="store_true")
    p.add_argument("--tls-port", type=int, default=443)
    p.add_argument("--proxy-port", type=int, default=0)
    p.add_argument("--delay-ms", type=int, default=0)
    p.add_argument("--max-seconds", type=float, default=120)
    p.add_argument("--max-requests", type=int, default=20)
    return p.parse_args()


def make_ca(folder):
    """The test CA and a certificate for localhost, made once (atomically)."""
    if os.path.exists(os.path.join(folder, "ca.der")):
        return
    work = "%s.tmp%d" % (folder, os.getpid())
    os.makedirs(work, exist_ok=True)

    def run(*args):
        subprocess.run(["openssl"] + list(args), cwd=work, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
        "-days", "3650", "-subj", "/CN=Zenqo Test CA")
    run("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
        "-subj", "/CN=localhost")
    with open(os.path.join(work, "ext.cnf"), "w") as f:
        f.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
        "-out", "server.pem", "-days", "3650", "-extfile", "ext.cnf")
    run("x509", "-in", "ca.pem", "-outform", "DER", "-out", "ca.der")
    try:
        os.rename(work, folder)
    except OSError:
        pass  # another service made it first


class Service:
    def __init__(self, args):
        self.args = args
        self.lock = threading.Lock()
        self.count = 0
        self.ending = threading.Event()
        self.sockets = []
        self.log = open(args.name + ".log", "a", encoding="utf-8")

    # ---- recording ------------------------------------------------------------
    def write_record(self, port, tls, method, target, version, headers, body, proxy_user=None,
                     proxy_password=None):
        lines = ["request", "port %d" % port, "tls %d" % (1 if tls else 0), "method " + method,
                 "target " + target, "version " + version]
        lines += ["header %s: %s" % (k, v) for k, v in headers]
        if proxy_user is not None:
            lines += ["proxy-user " + proxy_user, "proxy-password " + proxy_password]
        lines += ["body-length %d" % len(body), "body " + body.decode("latin-1").replace("\n", "\\n"),
                  "end"]
        with self.lock:
            self.log.write("\n".join(lines) + "\n")
            self.log.flush()

    def take_request_slot(self):
        with self.lock:
            self.count += 1
            if self.count >= self.args.max_requests:
                self.ending.set()
            return self.count <= self.args.max_requests

    # ---- one connection ---------------------------------------------------------
    def read_request(self, conn):
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = conn.recv(4096)
            if not chunk:
                return None
            data += chunk
            if len(data) > HEADER_LIMIT:
                return None
        head, _, rest = data.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        parts = lines[0].split(" ")
        if len(parts) != 3:
            return None
        headers = []
        for line in lines[1:]:
            name, _, value = line.partition(":")
            headers.append((name.strip(), value.strip()))
        length = 0
        for name, value in headers:
            if name.lower() == "content-length" and value.isdigit():
                length = min(int(value), BODY_LIMIT)
        body = rest
        while len(body) < length:
            chunk = conn.recv(min(65536, length - len(body)))
            if not chunk:
                break
            body += chunk
        return parts[0], parts[1], parts[2], headers, body[:length]

    def answer(self, conn, status, reason, body, extra=()):
        head = ["HTTP/1.0 %d %s" % (status, reason), "Content-Type: text/plain",
                "Content-Length: %d" % len(body), "Connection: close"] + list(extra)
        conn.sendall(("\r\n".join(head) + "\r\n\r\n").encode("latin-1") + body)

    def serve_connection(self, conn, port, tls, proxy):
        conn.settimeout(self.args.max_seconds)
        request = self.read_request(conn)
        if request is None:
            return
        method, target, version, headers, body = request
        if not self.take_request_slot():
            return
        mode = self.args.mode
        if proxy:
            auth = [v for k, v in headers if k.lower() == "proxy-authorization"]
            user = password = None
            if auth and auth[0].lower().startswith("basic "):
                plain = base64.b64decode(auth[0][6:]).decode("latin-1")
                user, _, password = plain.partition(":")
            self.write_record(port, tls, method, target, version, headers, body, user, password)
            if user is None:
                self.answer(conn, 407, "Proxy Authentication Required", b"proxy credentials needed",
                            ['Proxy-Authenticate: Basic realm="fakeweb"'])
            else:
                self.answer(conn, 200, "OK", self.args.body.encode("latin-1"))
            return
        self.write_record(port, tls, method, target, version, headers, body)
        if mode == "slow":
            # Bounded by the service's own end as well.
            self.ending.wait(self.args.delay_ms / 1000.0)
        if mode in ("ok", "slow"):
            self.answer(conn, 200, "OK", self.args.body.encode("latin-1"))
        elif mode == "empty":
            self.answer(conn, 200, "OK", b"")
        elif mode == "status":
            self.answer(conn, self.args.status, "Status", self.args.body.encode("latin-1"))
        elif mode == "auth":
            self.answer(conn, 401, "Unauthorized", b"denied", ['WWW-Authenticate: Basic realm="fakeweb"'])
        elif mode == "hang":
            self.ending.wait(self.args.max_seconds)
        elif mode == "garbage":
            conn.sendall(b"\x00\x01SSH-2.0-not-http\r\nthis is no answer\r\n")
        elif mode == "cutheaders":
            conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Ty")
        elif mode == "big":
            block = bytes(range(32, 127)) * 100
            left = self.args.size
            head = "HTTP/1.0 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % left
            conn.sendall(head.encode("latin-1"))
            while left > 0 and not self.ending.is_set():
                piece = block[:min(left, len(block))]
                conn.sendall(piece)
                left -= len(piece)

    def handle(self, conn, port, tls, proxy):
        try:
            if tls:
                conn = self.tls_context.wrap_socket(conn, server_side=True)
            self.serve_connection(conn, port, tls, proxy)
        except (OSError, ssl.SSLError, ValueError):
            pass
        finally:
            try:
                conn.close()
            except OSError:
                pass

    # ---- listening -------------------------------------------------------------
    def listen(self, port):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        # HTTPS tests share 127.0.0.1 (the certificate's name is "localhost"),
        # and other test runs on this machine use the same addresses: a second
        # service waits for the first one to end.
        give_up = time.monotonic() + BIND_WAIT_SECONDS
        while True:
            try:
                s.bind((self.args.address, port))
                break
            except OSError:
                if time.monotonic() > give_up or os.path.exists(self.args.name + ".stop"):
                    raise
                time.sleep(0.2)
        s.listen(16)
        s.settimeout(0.2)
        self.sockets.append(s)
        return s

    def accept_loop(self, s, port, tls, proxy):
        while not self.ending.is_set():
            try:
                conn, _ = s.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            conn.setblocking(True)
            threading.Thread(target=self.handle, args=(conn, port, tls, proxy), daemon=True).start()

    def run(self):
        a = self.args
        listeners = []
        if a.mode == "proxy":
            listeners.append((self.listen(a.proxy_port), a.proxy_port, False, True))
        else:
            if a.http_port:
                listeners.append((self.listen(a.http_port), a.http_port, False, False))
            if a.tls:
                make_ca("fakeweb-ca")
                self.tls_context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
                self.tls_context.load_cert_chain("fakeweb-ca/server.pem", "fakeweb-ca/server.key")
                listeners.append((self.listen(a.tls_port), a.tls_port, True, False))
        for s, port, tls, proxy in listeners:
            threading.Thread(target=self.accept_loop, args=(s, port, tls, proxy), daemon=True).start()
        with open(a.name + ".ready.tmp", "w") as f:
            f.write("".join("%d\n" % port for _, port, _, _ in listeners))
        os.replace(a.name + ".ready.tmp", a.name + ".ready")
        deadline = time.monotonic() + a.max_seconds
        while not self.ending.is_set() and time.monotonic() < deadline:
            if os.path.exists(a.name + ".stop"):
                break
            time.sleep(0.1)
        self.ending.set()
        for s in self.sockets:
            s.close()
        time.sleep(0.3)  # lets the last answers go out
        self.log.close()


def main():
    args = parse_args()
    for suffix in (".ready", ".done", ".stop"):
        try:
            os.remove(args.name + suffix)
        except OSError:
            pass
    try:
        Service(args).run()
    finally:
        with open(args.name + ".done", "w") as f:
            f.write("done\n")


if __name__ == "__main__":
    sys.exit(main())
