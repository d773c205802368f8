"""A small update server for the checker's tests, on 127.0.0.1 at a free port.

usage: update_server.py ROOT PORT_FILE LOG_FILE

Serves the files in ROOT, logs every request path to LOG_FILE (one line each), writes its port to
PORT_FILE once it listens, and answers a few special paths:
  /redirect/NAME   302 to /NAME
  /status/CODE     that status with a short body
  /silent          accepts the connection and never answers
  /bytes/N         N bytes of "x"
  /short/NAME      the headers of NAME with its full length, then half of it, then hangs up a moment later
  /slow/NAME       NAME in 16 KiB pieces, 100 ms apart
"""
import http.server
import os
import sys
import threading
import time

root, port_file, log_file = sys.argv[1:4]
log_lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, code, body, headers=()):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        with log_lock, open(log_file, "a") as log:
            log.write(self.path + "\n")

        parts = self.path.split("/", 2)[1:]
        kind, rest = (parts + [""])[:2]

        if kind == "redirect":
            self.reply(302, b"moved", [("Location", "/" + rest)])
        elif kind == "status":
            self.reply(int(rest), b"status " + rest.encode())
        elif kind == "silent":
            time.sleep(600)
        elif kind == "bytes":
            self.reply(200, b"x" * int(rest))
        elif kind == "short":
            with open(os.path.join(root, rest), "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            time.sleep(1.0)
            self.close_connection = True
        elif kind == "slow":
            with open(os.path.join(root, rest), "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            try:
                for start in range(0, len(data), 16384):
                    self.wfile.write(data[start : start + 16384])
                    self.wfile.flush()
                    time.sleep(0.1)
            except OSError:
                pass
        else:
            path = os.path.join(root, self.path.lstrip("/"))
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    self.reply(200, f.read())
            else:
                self.reply(404, b"not found")


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.replace(port_file + ".tmp", port_file)
server.serve_forever()
