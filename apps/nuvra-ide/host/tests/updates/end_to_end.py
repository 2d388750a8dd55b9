#!/usr/bin/env python3
"""The whole update as a person's machine sees it, run under its own X server.

The test build is copied to a temporary folder as the installed "nuvra-ide"; its next version
(the same build saying 0.4.1) is published as gzip and as a nuvra-diff delta by a local HTTPS
server, under a manifest signed with a key made here. Each case checks, downloads and installs
through --nuvra-test-commands and then watches the files and the command log that every process
of the test appends to.

Usage: end_to_end.py TESTABLE TESTABLE_NEXT NUVRA_DIFF EXITS_HELPER UPDATE_SERVER
"""
import base64
import glob
import gzip
import hashlib
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

TESTABLE = TESTABLE_NEXT = NUVRA_DIFF = EXITS_HELPER = UPDATE_SERVER = ""


def use_programs(testable, testable_next, nuvra_diff, exits_helper, update_server):
    global TESTABLE, TESTABLE_NEXT, NUVRA_DIFF, EXITS_HELPER, UPDATE_SERVER
    TESTABLE, TESTABLE_NEXT, NUVRA_DIFF, EXITS_HELPER, UPDATE_SERVER = (
        testable, testable_next, nuvra_diff, exits_helper, update_server)
ROLLED_BACK = "Täze wersiýa açylmady. Öňki wersiýa dikeldildi."


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def run(*command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, **kwargs)


def wait_for(predicate, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.2)
    raise AssertionError(f"{what}: not within {seconds} s")


class Machine:
    """One person's machine: an installed program, a data folder, an update server."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="nuvra-update-e2e-")
        self.app = os.path.join(self.root, "app", "nuvra-ide")
        os.makedirs(os.path.dirname(self.app))
        shutil.copy(TESTABLE, self.app)
        os.chmod(self.app, 0o755)
        self.data_home = os.path.join(self.root, "home")
        self.www = os.path.join(self.root, "www")
        os.makedirs(os.path.join(self.www, "updates"))
        self.log = os.path.join(self.root, "commands.jsonl")
        keys = os.path.join(self.root, "keys")
        os.makedirs(keys)
        self.key = os.path.join(keys, "publisher.pem")
        run("openssl", "genpkey", "-algorithm", "ed25519", "-out", self.key)
        public = run("openssl", "pkey", "-in", self.key, "-pubout", "-outform", "DER").stdout[-32:]
        self.public_key = base64.b64encode(public).decode()
        self.cert = os.path.join(keys, "server.pem")
        run("openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-days", "2",
            "-subj", "/CN=nuvra-test", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
            os.path.join(keys, "server.key"), "-out", self.cert)
        behaviours = os.path.join(self.root, "behaviours.json")
        with open(behaviours, "w") as f:
            f.write("{}")
        self.server = subprocess.Popen(
            [sys.executable, UPDATE_SERVER, "--root", self.www, "--behaviours", behaviours, "--cert", self.cert,
             "--key", os.path.join(keys, "server.key"), "--lifetime", "600"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.port = json.loads(self.server.stdout.readline())["https"]

    def environment(self):
        env = dict(os.environ)
        env.update({
            "XDG_DATA_HOME": self.data_home,
            "NUVRA_TEST_UPDATE_ORIGIN": f"https://127.0.0.1:{self.port}",
            "NUVRA_TEST_UPDATE_KEY": self.public_key,
            "NUVRA_TEST_UPDATE_CA": self.cert,
            "NUVRA_TEST_COMMAND_LOG": self.log,
        })
        return env

    def publish(self, program, version="0.4.1", delta=True):
        with open(self.app, "rb") as f:
            old = f.read()
        compressed = gzip.compress(program)
        self.write("updates/nuvra-ide-next.gz", compressed)
        manifest = {
            "schema": 1, "platform": "linux-x86_64", "version": version, "notes": "",
            "binary_bytes": len(program), "binary_sha256": sha256(program),
            "full": {"path": "/updates/nuvra-ide-next.gz", "bytes": len(compressed), "sha256": sha256(compressed)},
            "deltas": [],
        }
        if delta:
            new_file = os.path.join(self.root, "next-program")
            with open(new_file, "wb") as f:
                f.write(program)
            patch_file = os.path.join(self.www, "updates", "from-0.4.0.bsdiff")
            run(NUVRA_DIFF, self.app, new_file, patch_file)
            with open(patch_file, "rb") as f:
                patch = f.read()
            manifest["deltas"].append({"path": "/updates/from-0.4.0.bsdiff", "bytes": len(patch),
                                       "sha256": sha256(patch), "from_version": "0.4.0", "from_sha256": sha256(old)})
        signed = json.dumps(manifest).encode()
        signed_file = os.path.join(self.root, "signed.json")
        with open(signed_file, "wb") as f:
            f.write(signed)
        signature = run("openssl", "pkeyutl", "-sign", "-rawin", "-inkey", self.key, "-in", signed_file).stdout
        self.write("updates/latest.json", json.dumps(
            {"signed": base64.b64encode(signed).decode(), "signature": base64.b64encode(signature).decode()}).encode())

    def write(self, relative, data):
        with open(os.path.join(self.www, relative), "wb") as f:
            f.write(data)

    def update(self, commands="check_update,download_update,install_update"):
        """Runs the commands as the page would; gives the answers and events printed."""
        started = time.monotonic()
        done = subprocess.run([self.app, "--nuvra-test-commands", commands],
                              env=self.environment(), capture_output=True, text=True, timeout=120)
        assert done.returncode == 0, done.stderr
        lines = [json.loads(line) for line in done.stdout.splitlines() if line.startswith("{")]
        return lines, started

    def staging(self):
        folders = glob.glob(os.path.join(self.data_home, "org.nuvra.ide", "updates", "*"))
        return folders[0] if len(folders) == 1 else None

    def result(self, seconds):
        path = wait_for(lambda: self.staging() and os.path.exists(os.path.join(self.staging(), "result.txt"))
                        and os.path.join(self.staging(), "result.txt"), seconds, "result.txt")
        time.sleep(0.2)
        with open(path) as f:
            return f.read()

    def logged(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [json.loads(line) for line in f if line.strip()]

    def installed(self):
        with open(self.app, "rb") as f:
            return f.read()

    def end(self):
        """Ends every process that runs a program from this machine's folders."""
        for pid in os.listdir("/proc"):
            if not pid.isdigit():
                continue
            try:
                exe = os.readlink(f"/proc/{pid}/exe")
            except OSError:
                continue
            if exe.startswith(self.root):
                try:
                    os.kill(int(pid), signal.SIGKILL)
                except OSError:
                    pass
        self.server.stdin.close()
        self.server.wait()
        shutil.rmtree(self.root, ignore_errors=True)


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Updates(unittest.TestCase):
    def setUp(self):
        self.machine = Machine()
        self.old = self.machine.installed()

    def tearDown(self):
        self.machine.end()

    def test_a_delta_update_installs_and_the_new_version_confirms(self):
        m = self.machine
        m.publish(read(TESTABLE_NEXT))
        lines, started = m.update()
        answers = {line["command"]: line for line in lines if "command" in line}
        self.assertTrue(answers["check_update"]["value"]["delta"], lines)
        self.assertIsNone(answers["download_update"]["value"], lines)
        self.assertIsNone(answers["install_update"]["value"], lines)
        progress = [line["payload"] for line in lines if line.get("event") == "nuvra-update-progress"]
        self.assertEqual(progress[0]["downloaded"], 0)
        self.assertTrue(all(p["delta"] for p in progress))

        self.assertEqual(m.result(60), "installed")
        print(f"restart to confirmation: {time.monotonic() - started:.1f} s", file=sys.stderr)
        self.assertEqual(m.installed(), read(TESTABLE_NEXT))
        confirmations = [e for e in m.logged() if e.get("command") == "finish_update" and "--nuvra-updated" in e["args"]]
        self.assertTrue(confirmations and confirmations[0]["value"] is None, m.logged())
        self.assertEqual(read(os.path.join(m.staging(), "previous")), self.old)
        self.assertEqual(sorted(os.listdir(os.path.dirname(m.app))), ["nuvra-ide"])

    def test_the_full_program_installs_without_a_delta(self):
        m = self.machine
        m.publish(read(TESTABLE_NEXT), delta=False)
        lines, _ = m.update()
        self.assertFalse([l for l in lines if l.get("command") == "check_update"][0]["value"]["delta"])
        self.assertEqual(m.result(60), "installed")
        self.assertEqual(m.installed(), read(TESTABLE_NEXT))

    def test_a_version_that_ends_at_once_is_rolled_back(self):
        m = self.machine
        m.publish(read(EXITS_HELPER), delta=False)
        m.update()
        started = time.monotonic()
        self.assertEqual(m.result(20), "rolled_back")
        self.assertLess(time.monotonic() - started, 5)  # at the first checks, not after 40 s
        self.assertEqual(m.installed(), self.old)
        folder = os.path.dirname(m.app)
        failed = [name for name in os.listdir(folder) if name.endswith(".failed")]
        self.assertEqual(len(failed), 1, os.listdir(folder))
        self.assertEqual(read(os.path.join(folder, failed[0])), read(EXITS_HELPER))
        with open(os.path.join(m.staging(), "error.txt")) as f:
            self.assertEqual(f.read(), "New app did not start; previous version restored")
        # The old version comes back, and its page says what happened.
        told = wait_for(lambda: [e for e in m.logged() if e.get("command") == "finish_update"
                                 and "--nuvra-rollback" in e["args"]], 60, "the restored program's notice")
        self.assertEqual(told[0]["error"], ROLLED_BACK)

    def test_a_version_that_is_not_the_planned_one_is_rolled_back(self):
        m = self.machine
        m.publish(read(TESTABLE_NEXT), version="0.4.2")
        m.update()
        self.assertEqual(m.result(90), "rolled_back")
        refused = [e for e in m.logged() if e.get("command") == "finish_update" and "--nuvra-updated" in e["args"]]
        self.assertEqual(refused[0]["error"], "Update startup identity mismatch")
        self.assertEqual(m.installed(), self.old)

    def test_a_second_running_ide_keeps_the_program_in_place(self):
        m = self.machine
        m.publish(read(TESTABLE_NEXT))
        other = subprocess.Popen([m.app], env=m.environment(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(2)
            # Refused while the program still runs: the child sees why, and nothing is started.
            lines, _ = m.update()
            answers = {line["command"]: line for line in lines if "command" in line}
            self.assertEqual(answers["install_update"].get("error"),
                             "Programmany ýapyň we täzeden synanyşyň. Update target is locked.", lines)
            time.sleep(1)
            self.assertEqual(m.installed(), self.old)
            for status in ("error.txt", "result.txt"):
                self.assertFalse(os.path.exists(os.path.join(m.staging(), status)), status)
        finally:
            other.kill()
            other.wait()


if __name__ == "__main__":
    use_programs(*sys.argv[1:6])
    unittest.main(argv=[sys.argv[0], "-v"])
