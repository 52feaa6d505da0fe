#!/usr/bin/env python3
"""The clipboard monitor of the real program on an X server: an address on the clipboard when
the program starts is only remembered; one copied afterwards becomes a download; the settings
keep a digest of the copied text, never the text (which may hold a password). Run on a
private X server (with_xvfb.sh); exits 77 without xclip."""

import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

from polling import wait_for


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vantrel", required=True)
    parser.add_argument("--client", required=True)
    args = parser.parse_args()
    if not shutil.which("xclip"):
        print("xclip is not installed")
        return 77

    home = tempfile.mkdtemp(prefix="vantrel-clipboard-")
    env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=f"{home}/runtime", XDG_CONFIG_HOME=f"{home}/config",
               XDG_DATA_HOME=f"{home}/data", XDG_CACHE_HOME=f"{home}/cache", QT_QPA_PLATFORM="xcb")
    os.makedirs(f"{home}/runtime", mode=0o700)
    os.makedirs(f"{home}/config/Corvano")
    settings_file = f"{home}/config/Corvano/Vantrel.conf"
    with open(settings_file, "w") as settings:
        settings.write("[General]\nAutoAddMode=0\nUseGetInfoWindow=FALSE\nStartAdded=FALSE\nDropBoxType=0\n")

    def copy(text):
        subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=text.encode(), env=env,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def taken(address):
        answer = subprocess.run([args.client, f"{home}/runtime/vantrel/", "0", f"CheckClipboard={address}"],
                                env=env, capture_output=True, text=True)
        return answer.stdout.strip() == "1"

    program = None
    try:
        at_start = "http://127.0.0.1:9/at-start.zip"
        copy(at_start)
        program = subprocess.Popen([args.vantrel, "/L"], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        log = f"{home}/runtime/vantrel/vt.log"
        wait_for(lambda: os.path.exists(log) and "AppData0: " in open(log).read(), "the program")
        digest = hashlib.sha256(at_start.encode()).hexdigest()
        wait_for(lambda: digest in open(settings_file).read(), "the remembered clipboard")
        assert not taken(at_start), "the address on the clipboard at start was taken"

        copied = "http://user:secret@127.0.0.1:9/copied.zip"
        copy(copied)
        wait_for(lambda: taken(copied), "the copied address")
        list_file = f"{home}/data/Corvano/Vantrel/Vantrel.dat"
        wait_for(lambda: os.path.exists(list_file) and "copied.zip" in open(list_file, errors="replace").read(),
                 "the download in the list")
        assert "at-start.zip" not in open(list_file, errors="replace").read()
        settings_text = open(settings_file).read()
        assert "secret" not in settings_text, settings_text
        assert hashlib.sha256(copied.encode()).hexdigest() in settings_text, settings_text
        print("clipboard: 3 passed, 0 failed")
        return 0
    finally:
        if program and program.poll() is None:
            program.terminate()
            try:
                program.wait(15)
            except subprocess.TimeoutExpired:
                program.kill()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
