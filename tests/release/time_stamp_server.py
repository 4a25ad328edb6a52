#!/usr/bin/env python3
"""A time-stamp server (RFC 3161) on 127.0.0.1 for the release test: this
machine reaches no public one. Answers with openssl's own time-stamp reply,
signed by the certificate DIR/tsa.pem and key DIR/tsa.key.

usage: time_stamp_server.py DIR
Prints its port, then one line per event: "held" when a request for /hold
arrives (it is never answered: a release waits on it until it is ended),
"closed" when that request's client has gone; "waiting" when a request for
/wait arrives while the file DIR/go is missing: it is answered once the test
has made that file.
"""
import http.server
import os
import subprocess
import sys
import tempfile
import time

folder = sys.argv[1]
config = os.path.join(folder, "tsa.cnf")
with open(config, "w") as file:
    file.write("[tsa]\ndefault_tsa = test_tsa\n[test_tsa]\nserial = %s\nsigner_digest = sha256\n"
               "default_policy = 1.2.3.4.1\ndigests = sha256, sha384, sha512\naccuracy = secs:1\n"
               "ess_cert_id_alg = sha256\n" % os.path.join(folder, "serial"))
with open(os.path.join(folder, "serial"), "w") as file:
    file.write("01\n")


def event(text):
    print(text, flush=True)


class TimeStamps(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        query = self.rfile.read(int(self.headers["Content-Length"]))
        if self.path == "/hold":
            event("held")
            self.rfile.read(1)   # returns once the client has closed the connection
            event("closed")
            return
        go = os.path.join(folder, "go")
        if self.path == "/wait" and not os.path.exists(go):
            event("waiting")
            while not os.path.exists(go):
                time.sleep(0.05)
        with tempfile.NamedTemporaryFile(dir=folder) as query_file:
            query_file.write(query)
            query_file.flush()
            reply = subprocess.run(["openssl", "ts", "-reply", "-config", config, "-queryfile", query_file.name,
                                    "-inkey", os.path.join(folder, "tsa.key"),
                                    "-signer", os.path.join(folder, "tsa.pem"), "-out", "/dev/stdout"],
                                   capture_output=True, check=True).stdout
        self.send_response(200)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), TimeStamps)
server.daemon_threads = True
event(server.server_address[1])
server.serve_forever()
