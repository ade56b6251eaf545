"""nginx from Debian's package as the upload benchmark's peer: on port 80 of
a loopback address of the run's own (a link carries no port), over HTTP, one
worker, answering "OK" to a chunk and "END" to a save request once it has
read the whole body. Its access log tells, for each request, when it ended,
how long it took from its first byte and whether its body came whole.

The body is read by the mirror module (a mirror whose own request does
nothing): it reads the whole body before the request goes on, as a proxy or
a FastCGI pass in front of the upload script would. The static module then
refuses the POST, and that refusal is turned into the reply, chosen by the
request's length: a save request's body is the only one below 1000 bytes,
with the benchmark's names.
"""
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
UPLOAD_SERVER_SH = os.path.join(HERE, "..", "tests", "support", "upload_server.sh")
NGINX = "/usr/sbin/nginx"

CONFIG = """\
daemon off;
master_process on;
worker_processes 1;
pid {work}/nginx.pid;
error_log {work}/error.log;
events {{ worker_connections 1024; }}
http {{
  access_log off;
  client_body_temp_path {work}/tmp;
  proxy_temp_path {work}/tmp;
  fastcgi_temp_path {work}/tmp;
  uwsgi_temp_path {work}/tmp;
  scgi_temp_path {work}/tmp;
  default_type text/plain;
  client_max_body_size 1m;
  # A chunk's request stays in memory, as PHP's upload limits for 64 KiB
  # chunks let it.
  client_body_buffer_size 128k;
  map $content_length $upload_reply {{ "~^[0-9]{{1,3}}$" END; default OK; }}
  log_format timed '$msec $request_time $status $content_length $request_length';
  server {{
    listen {address}:80;
    access_log {work}/access.log timed;
    location = /vask/upload.php {{
      root {work}/docroot;
      mirror /read-body;
      error_page 405 = @reply;
    }}
    location = /read-body {{ internal; return 204; }}
    location @reply {{ return 200 $upload_reply; }}
  }}
}}
"""


class LoopbackClaim:
    """A loopback address whose port 80 is free, claimed as the tests claim
    theirs (tests/support/upload_server.sh), so that a test running beside
    the benchmark takes another; held until release()."""

    def __init__(self):
        # The claim names the shell that made it and lapses when it ends:
        # that shell stays, as cat, until its input is closed.
        self.holder = subprocess.Popen(
            ["bash", "-c", f'source "{UPLOAD_SERVER_SH}" && free_loopback && exec cat >/dev/null'],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.address = self.holder.stdout.readline().strip()
        if not self.address:
            sys.exit("no free loopback address with port 80")

    def release(self):
        self.holder.stdin.close()
        self.holder.wait(timeout=10)
        claim = f"/tmp/vask-loopback-claims/{self.address}"
        try:
            with open(claim) as f:
                if f.read().strip() == str(self.holder.pid):
                    os.remove(claim)
        except OSError:
            pass


class NginxPeer:
    def __init__(self, work):
        if not os.path.exists(NGINX):
            sys.exit("--nginx needs Debian's nginx (scripts/install-deps installs it)")
        if os.geteuid() != 0:
            sys.exit("--nginx needs root: the server listens on port 80, as a link carries no port")
        self.work = os.path.join(work, "nginx")
        os.makedirs(os.path.join(self.work, "tmp"))
        os.makedirs(os.path.join(self.work, "docroot", "vask"))
        # The static module finds the script's file before it refuses the POST.
        open(os.path.join(self.work, "docroot", "vask", "upload.php"), "w").close()
        self.claim = LoopbackClaim()
        self.address = self.claim.address
        config = os.path.join(self.work, "nginx.conf")
        with open(config, "w") as out:
            out.write(CONFIG.format(work=self.work, address=self.address))
        self.log = os.path.join(self.work, "access.log")
        self.process = subprocess.Popen([NGINX, "-c", config, "-p", self.work], stdin=subprocess.DEVNULL)
        self.read = 0
        for _ in range(100):
            if os.path.exists(self.log) and self._listening():
                return
            if self.process.poll() is not None:
                break
            time.sleep(0.1)
        self.stop()
        with open(os.path.join(self.work, "error.log")) as f:
            sys.exit("nginx did not start:\n" + f.read())

    def _listening(self):
        out = subprocess.run(["ss", "-Hltn", f"sport = :80"], capture_output=True, text=True).stdout
        return f"{self.address}:80 " in out + " "

    def url(self):
        return f"http://{self.address}/vask/upload.php"

    def new_requests(self):
        """The requests logged since the last call: (start, end, status,
        Content-Length, bytes read), times in seconds."""
        with open(self.log) as f:
            f.seek(self.read)
            text = f.read()
        complete = text[: text.rfind("\n") + 1]
        self.read += len(complete.encode())
        requests = []
        for line in complete.splitlines():
            end, took, status, length, read = line.split()
            requests.append((float(end) - float(took), float(end), int(status),
                             int(length) if length != "-" else 0, int(read)))
        return requests

    def span(self, expected):
        """Seconds from the first byte of the first of the requests since the
        last call to the end of the last, after checking that there were
        `expected` of them, each answered after its whole body."""
        requests = self.new_requests()
        whole = [r for r in requests if r[2] == 200 and r[4] > r[3]]
        if len(requests) != expected or len(whole) != expected:
            sys.exit(f"nginx answered {len(whole)} whole requests of {len(requests)}, expected {expected}")
        return max(r[1] for r in requests) - min(r[0] for r in requests)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.claim.release()
