#!/usr/bin/env python3
"""How steadily a download keeps to a rate limit, measured from outside the program.

Runs each command against a server on the loopback address and samples, four times a
second, the bytes the kernel has received on the command's connections to that server
(ss -ti, bytes_received, closed connections included). Once the first seconds have filled the sockets' buffers, what the
kernel receives is what the program reads. Prints the rate of each 10-second window after
the first 2 seconds against the limit. Not a test: run it by hand, beside the shared
benchmark's servers (serve.py), e.g.

    limit_windows.py --url http://127.0.0.1:PORT/fast/random-1024MiB.bin --rate-mib 1 \\
        --tool 'vantrel-get=build/ci/bin/vantrel-get -d {dir} -o out -n 16 --limit-rate 1m {url}' \\
        --tool 'aria2c=aria2c -d {dir} -o out -x16 -s16 -k1M --max-overall-download-limit=1M {url}'
"""

import argparse
import re
import shlex
import statistics
import subprocess
import tempfile
import time
import urllib.parse

WINDOW_S = 10.0
SETTLE_S = 2.0


class Received:
    """Bytes received on the connections to a port, counting connections that have closed
    since (each keeps the last count seen: a closing one loses at most one sample's worth)."""

    def __init__(self, port):
        self.port = port
        self.last = {}

    def __call__(self):
        out = subprocess.run(["ss", "-Htin", "state", "established", f"dport = :{self.port}"],
                             capture_output=True, text=True, check=True).stdout
        local = None
        for line in out.splitlines():
            if not line[:1].isspace():
                fields = line.split()
                local = fields[-2] if len(fields) >= 2 else None
                continue
            count = re.search(r"bytes_received:(\d+)", line)
            if local and count:
                self.last[local] = max(self.last.get(local, 0), int(count.group(1)))
        return sum(self.last.values())


def measure(command, url, port, seconds):
    with tempfile.TemporaryDirectory() as folder:
        argv = [a.format(dir=folder, url=url) for a in shlex.split(command)]
        process = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        samples = []
        received = Received(port)
        start = time.monotonic()
        try:
            while time.monotonic() - start < seconds and process.poll() is None:
                samples.append((time.monotonic() - start, received()))
                time.sleep(0.25)
        finally:
            process.terminate()
            process.wait()
    return samples


def at(samples, t):
    # The sample nearest to t (they come every 0.25 s).
    return min(samples, key=lambda s: abs(s[0] - t))


def windows(samples):
    rates = []
    t = SETTLE_S
    while samples and t + WINDOW_S <= samples[-1][0] + 0.1:
        (t0, b0), (t1, b1) = at(samples, t), at(samples, t + WINDOW_S)
        rates.append((b1 - b0) / (t1 - t0))
        t += WINDOW_S
    return rates


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--url", required=True)
    parser.add_argument("--rate-mib", type=float, required=True)
    parser.add_argument("--seconds", type=float, default=32.5)
    parser.add_argument("--reps", type=int, default=1)
    parser.add_argument("--tool", action="append", required=True, help="NAME=COMMAND")
    args = parser.parse_args()
    port = urllib.parse.urlsplit(args.url).port
    limit = args.rate_mib * 1024 * 1024

    print(f"| tool | limit MiB/s | 10 s windows, MiB/s | worst deviation | median |")
    print("|---|---:|---|---:|---:|")
    for rep in range(args.reps):
        for tool in args.tool:
            name, command = tool.split("=", 1)
            rates = windows(measure(command, args.url, port, args.seconds))
            if not rates:
                print(f"| {name} | {args.rate_mib:g} | (ended before a whole window) | | |")
                continue
            worst = max(abs(r - limit) / limit for r in rates)
            shown = ", ".join(f"{r / 1048576:.2f}" for r in rates)
            median = statistics.median(rates) / 1048576
            print(f"| {name} | {args.rate_mib:g} | {shown} | {worst * 100:.1f} % | {median:.2f} |")


if __name__ == "__main__":
    main()
