#!/usr/bin/env python3
"""The release zip (scripts/release_pack.py): named by the VERSION file, the same bytes from the
same inputs wherever they lie and whatever their times, every file listed in SHA256SUMS, and the
operator's guide packed with its pictures and checked for the release's version."""

import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import release_pack  # noqa: E402

PACK = os.path.join(ROOT, "scripts", "release_pack.py")
PNG = b"\x89PNG\r\n\x1a\n" + bytes(range(64))


def source_version():
    with open(os.path.join(ROOT, "VERSION"), encoding="ascii") as f:
        return f.readline().strip()


def write(path, data, mtime=None):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))
    if mtime is not None:
        os.utime(path, (mtime, mtime))


def run_pack(*args, env_epoch="1700000000"):
    env = dict(os.environ, SOURCE_DATE_EPOCH=env_epoch)
    return subprocess.run([sys.executable, PACK, *args], capture_output=True, text=True, env=env)


class ReleasePackTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="release-pack-")

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def inputs(self, folder, mtime):
        """The three programs of a release, as files under folder with the given time."""
        files = {"Importador.exe": b"MZ 32", "64-bits/Importador.exe": b"MZ 64",
                 "importador-cli.exe": b"MZ cli"}
        args = []
        for name, data in files.items():
            path = os.path.join(self.tmp, folder, name.replace("/", "_"))
            write(path, data, mtime)
            args += ["--file", f"{name}={path}"]
        return files, args

    def test_zip_is_named_by_the_version_file(self):
        version = source_version()
        said = run_pack("--version")
        self.assertEqual(said.returncode, 0, said.stderr)
        self.assertEqual(said.stdout, version + "\n")
        _, args = self.inputs("in", None)
        out = os.path.join(self.tmp, "out")
        done = run_pack("--out", out, *args)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(os.listdir(out), [f"Importador-{version}.zip"])
        zip_path = os.path.join(out, f"Importador-{version}.zip")
        with open(zip_path, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        self.assertEqual(done.stdout, f"{zip_path}\nSHA-256: {digest}\n")

    def test_versions_that_windows_cannot_hold_are_refused(self):
        for text in ["1.0.0", "1.0.0.1.2", "v1.0.0.1", "1.0.0.65536", "", "1.0.0.x"]:
            path = os.path.join(self.tmp, "VERSION")
            write(path, text + "\n")
            said = run_pack("--version-file", path, "--version")
            self.assertEqual(said.returncode, 1, text)
            self.assertIn("is not a version such as 1.0.0.1", said.stderr, text)
        write(path, "65535.0.0.1\r\n")
        self.assertEqual(run_pack("--version-file", path, "--version").stdout, "65535.0.0.1\n")

    def test_same_inputs_give_the_same_bytes(self):
        files, args_a = self.inputs("a", 1000000000)
        _, args_b = self.inputs("elsewhere/b", 1600000000)
        # The order of the arguments does not matter either.
        args_b = args_b[2:] + args_b[:2]
        out_a, out_b = os.path.join(self.tmp, "out-a"), os.path.join(self.tmp, "out-b")
        self.assertEqual(run_pack("--out", out_a, *args_a).returncode, 0)
        time.sleep(2.1)  # a zip time has two-second steps: a time taken from the clock would show
        self.assertEqual(run_pack("--out", out_b, *args_b).returncode, 0)
        name = f"Importador-{source_version()}.zip"
        with open(os.path.join(out_a, name), "rb") as a, open(os.path.join(out_b, name), "rb") as b:
            self.assertEqual(a.read(), b.read())

        with zipfile.ZipFile(os.path.join(out_a, name)) as z:
            self.assertIsNone(z.testzip())
            names = z.namelist()
            self.assertEqual(names, sorted(list(files) + ["SHA256SUMS"]))
            for info in z.infolist():
                self.assertEqual(info.date_time, time.gmtime(1700000000)[:6], info.filename)
            for name_in_zip, data in files.items():
                self.assertEqual(z.read(name_in_zip), data)
            sums = z.read("SHA256SUMS").decode("ascii").splitlines()
        self.assertEqual(sums, [f"{hashlib.sha256(files[n]).hexdigest()}  {n}"
                                for n in sorted(files)])

    def test_another_commit_time_gives_other_entry_times(self):
        _, args = self.inputs("in", None)
        for epoch, expected in [("1700000000", time.gmtime(1700000000)[:6]),
                                ("", (1980, 1, 1, 0, 0, 0)), ("100", (1980, 1, 1, 0, 0, 0))]:
            out = os.path.join(self.tmp, "out" + epoch)
            self.assertEqual(run_pack("--out", out, *args, env_epoch=epoch).returncode, 0)
            with zipfile.ZipFile(os.path.join(out, os.listdir(out)[0])) as z:
                self.assertEqual({i.date_time for i in z.infolist()}, {expected}, epoch)

    def guide(self, text, pictures=("screenshots/96/main.png",)):
        docs = os.path.join(self.tmp, "docs")
        shutil.rmtree(docs, ignore_errors=True)
        for p in pictures:
            write(os.path.join(docs, p), PNG)
        write(os.path.join(docs, "guia.md"), text)
        return os.path.join(docs, "guia.md")

    def test_guide_goes_with_its_pictures(self):
        version = source_version()
        path = self.guide(f"# Guia do operador\n\nVersão {version}.\n\n"
                          "![A janela](screenshots/96/main.png \"principal\")\n\n"
                          "<img src=\"screenshots/144/wait.png\" width=\"50%\">\n",
                          pictures=("screenshots/96/main.png", "screenshots/144/wait.png",
                                    "screenshots/96/unused.png"))
        entries = release_pack.release_entries([], path, version)
        self.assertEqual(sorted(entries),
                         sorted(["guia/guia.md", "guia/screenshots/144/wait.png",
                                 "guia/screenshots/96/main.png"] +
                                (["guia.html"] if self.has_markdown() else [])))
        if self.has_markdown():
            page = entries["guia.html"].decode("utf-8")
            self.assertIn("<title>Guia do operador</title>", page)
            self.assertNotIn("src=\"screenshots/", page)
            self.assertEqual(page.count("src=\"data:image/png;base64,"), 2)
            self.assertIn(f"Importador, versão {version}", page)

    def test_guide_problems_are_refused(self):
        version = source_version()
        other = "9.9.9.9" if version != "9.9.9.9" else "8.8.8.8"
        cases = [
            (f"# Guia\n\nVersão.:{other}\n", f"names version {other}"),
            (f"# Guia\n\nVersão {version}, antes versão {other}.\n", f"names version {other}"),
            (f"Versão {version}\n![x](screenshots/96/nao.png)\n", "does not exist"),
            (f"Versão {version}\n![x](../README.png)\n", "outside the guide's folder"),
            (f"Versão {version}\n![x](https://example.com/a.png)\n", "not a file of the tree"),
        ]
        for text, message in cases:
            path = self.guide(text)
            with self.assertRaises(release_pack.ReleaseError, msg=text) as caught:
                release_pack.release_entries([], path, version)
            self.assertIn(message, str(caught.exception), text)

    def test_the_guide_of_the_tree_matches_the_release(self):
        path = os.path.join(ROOT, "docs", "guia.md")
        if not os.path.exists(path):
            self.skipTest("docs/guia.md does not exist yet")
        entries = release_pack.release_entries([], path, source_version())
        self.assertIn("guia/guia.md", entries)

    @staticmethod
    def has_markdown():
        try:
            import markdown  # noqa: F401
            return True
        except ImportError:
            return False


if __name__ == "__main__":
    unittest.main()
