#!/usr/bin/env python3
"""A small HTTP(S) server for the fetch tests, on the loopback interface only.

Prints its port on the first line of standard output, then serves until it
is stopped or its lifetime ends (it never outlives a test run by long).

  /elements        200 with two-line element sets, ETag "v1" (304 to If-None-Match "v1")
  /omm             200 with the same set as OMM JSON, ETag "o1"
  /lastmod         200 with Last-Modified (304 to an If-Modified-Since equal to it)
  /html            200 with an HTML page
  /empty           200 with no body
  /missing         404
  /short           Content-Length 1000, 100 bytes sent, then the connection closes
  /silent          reads the request and never answers (until the lifetime ends)
  /redirect/N      302 to /redirect/N-1, and /redirect/0 to /elements (N+1 hops)
  /cut             200 closed by the server with no Content-Length: two sets, the
                   last line 1 cut at column 35
  /cutcsv          the same with OMM CSV of two objects, cut just after the last
                   comma of the last row (its field count still whole)
  /goto/PORT/PATH  302 to http://127.0.0.1:PORT/PATH (another server, another scheme)
  /gotos/PORT/PATH 302 to https://127.0.0.1:PORT/PATH
  /count/PATH      the number of requests PATH has had, as text
  /file            with --file PATH: 200 with that file's bytes, ETag "f1" (304 to If-None-Match "f1")

Options: --tls CERT KEY serves HTTPS with that certificate; --lifetime SECONDS;
--file PATH.
"""
import argparse
import http.server
import ssl
import sys
import threading
import time

ELEMENTS = (
    "ISS (ZARYA)\r\n"
    "1 25544U 98067A   26356.50000000  .00016717  00000-0  10270-3 0  9992\r\n"
    "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.50000000    00\r\n"
).encode()
OMM = (
    '[{"OBJECT_NAME":"ISS (ZARYA)","OBJECT_ID":"1998-067A","EPOCH":"2026-12-22T12:00:00.000000",'
    '"MEAN_MOTION":15.5,"ECCENTRICITY":0.0006703,"INCLINATION":51.6416,"RA_OF_ASC_NODE":247.4627,'
    '"ARG_OF_PERICENTER":130.536,"MEAN_ANOMALY":325.0288,"EPHEMERIS_TYPE":0,"CLASSIFICATION_TYPE":"U",'
    '"NORAD_CAT_ID":25544,"ELEMENT_SET_NO":999,"REV_AT_EPOCH":0,"BSTAR":0.0001027,'
    '"MEAN_MOTION_DOT":0.00016717,"MEAN_MOTION_DDOT":0}]\n'
).encode()
OMM_CSV_HEADER = (
    b"OBJECT_NAME,OBJECT_ID,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION,RA_OF_ASC_NODE,"
    b"ARG_OF_PERICENTER,MEAN_ANOMALY,EPHEMERIS_TYPE,CLASSIFICATION_TYPE,NORAD_CAT_ID,"
    b"ELEMENT_SET_NO,REV_AT_EPOCH,BSTAR,MEAN_MOTION_DOT,MEAN_MOTION_DDOT\r\n"
)
OMM_CSV_ROW = (
    b"ISS (ZARYA),1998-067A,2026-12-22T12:00:00.000000,15.5,.0006703,51.6416,247.4627,"
    b"130.536,325.0288,0,U,25544,999,0,.0001027,.00016717,0\r\n"
)
HTML = b"<!DOCTYPE html>\n<html><head><title>Sign in</title></head><body>Please sign in.</body></html>\n"
LAST_MODIFIED = "Tue, 22 Dec 2026 10:00:00 GMT"

FILE_BODY = None
counts = {}
counts_lock = threading.Lock()
stopping = threading.Event()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, status, body, content_type="text/plain", extra=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = self.path
        if not path.startswith("/count/"):
            with counts_lock:
                counts[path] = counts.get(path, 0) + 1
        if path.startswith("/count/"):
            with counts_lock:
                n = counts.get(path[len("/count"):], 0)
            self.send_body(200, str(n).encode())
        elif path == "/elements":
            if self.headers.get("If-None-Match") == '"v1"':
                self.send_response(304)
                self.send_header("ETag", '"v1"')
                self.end_headers()
            else:
                self.send_body(200, ELEMENTS, extra=[("ETag", '"v1"')])
        elif path == "/omm":
            if self.headers.get("If-None-Match") == '"o1"':
                self.send_response(304)
                self.send_header("ETag", '"o1"')
                self.end_headers()
            else:
                self.send_body(200, OMM, "application/json", extra=[("ETag", '"o1"')])
        elif path == "/file" and FILE_BODY is not None:
            if self.headers.get("If-None-Match") == '"f1"':
                self.send_response(304)
                self.send_header("ETag", '"f1"')
                self.end_headers()
            else:
                self.send_body(200, FILE_BODY, extra=[("ETag", '"f1"')])
        elif path == "/lastmod":
            if self.headers.get("If-Modified-Since") == LAST_MODIFIED:
                self.send_response(304)
                self.end_headers()
            else:
                self.send_body(200, ELEMENTS, extra=[("Last-Modified", LAST_MODIFIED)])
        elif path == "/html":
            self.send_body(200, HTML, "text/html")
        elif path == "/empty":
            self.send_body(200, b"")
        elif path == "/missing":
            self.send_body(404, b"not found\n")
        elif path == "/short":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(ELEMENTS[:100])
            self.wfile.flush()
            self.close_connection = True
        elif path in ("/cut", "/cutcsv"):
            # HTTP/1.0 style: the close ends the body, so nothing tells the
            # client that it is short.
            body = ELEMENTS + ELEMENTS.replace(b"ISS (ZARYA)", b"ISS AGAIN")[:len(b"ISS AGAIN\r\n") + 35]
            if path == "/cutcsv":
                body = OMM_CSV_HEADER + OMM_CSV_ROW + OMM_CSV_ROW.replace(b"ISS (ZARYA)", b"ISS AGAIN")[:-3]
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)
            self.wfile.flush()
            self.close_connection = True
        elif path.startswith("/goto/") or path.startswith("/gotos/"):
            scheme, _, target = path[1:].partition("/")
            port, _, rest = target.partition("/")
            self.send_response(302)
            self.send_header("Location", "%s://127.0.0.1:%s/%s"
                             % ("https" if scheme == "gotos" else "http", port, rest))
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif path == "/silent":
            stopping.wait()
            self.close_connection = True
        elif path.startswith("/redirect/"):
            n = int(path[len("/redirect/"):])
            target = "/elements" if n == 0 else "/redirect/%d" % (n - 1)
            self.send_response(302)
            self.send_header("Location", target)
            self.send_header("Content-Length", "0")
            self.end_headers()
        else:
            self.send_body(404, b"no such path\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    parser.add_argument("--lifetime", type=float, default=120.0)
    parser.add_argument("--file")
    args = parser.parse_args()
    if args.file:
        global FILE_BODY
        with open(args.file, "rb") as f:
            FILE_BODY = f.read()

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if args.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls[0], args.tls[1])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)

    def stop_later():
        time.sleep(args.lifetime)
        stopping.set()
        server.shutdown()

    threading.Thread(target=stop_later, daemon=True).start()
    try:
        server.serve_forever()
    finally:
        stopping.set()
    return 0


if __name__ == "__main__":
    sys.exit(main())
