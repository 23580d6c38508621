#!/usr/bin/env python3
"""Packs the release zip: the same inputs give the same bytes, wherever and whenever it runs.

  release_pack.py --version                 prints the version of the VERSION file
  release_pack.py --out DIR --file NAME=PATH ... [--guide docs/guia.md]
                                            writes DIR/Importador-<version>.zip and prints it
                                            with its SHA-256

Every entry has the same fixed time (SOURCE_DATE_EPOCH, else 1980-01-01), the same attributes
and its place in sorted order, so nothing of the machine, the folder or the moment of the build
gets into the zip. SHA256SUMS (sha256sum's format) lists every other file of the zip.

The operator's guide (Markdown) goes in as guia/<name>.md with the pictures it shows beside it,
at the same relative paths; with python3-markdown at hand, also as one HTML file at the top with
the pictures inside it and the release's version at its foot, to open with a double click. A
version the guide names itself must be the release's.
"""

import argparse
import base64
import hashlib
import html
import io
import os
import re
import sys
import time
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
VERSION_RE = re.compile(r"^(\d+)\.(\d+)\.(\d+)\.(\d+)$")
# The earliest time a zip entry can carry.
ZIP_EPOCH = 315532800  # 1980-01-01 00:00:00 UTC


class ReleaseError(Exception):
    pass


def read_version(path):
    """The version as the VERSION file gives it, checked as a Windows file version."""
    with open(path, encoding="ascii") as f:
        text = f.readline().strip()
    m = VERSION_RE.match(text)
    if not m or any(int(part) > 65535 for part in m.groups()):
        raise ReleaseError(f"{path}: '{text}' is not a version such as 1.0.0.1")
    return text


def zip_name(version):
    return f"Importador-{version}.zip"


def zip_time():
    epoch = os.environ.get("SOURCE_DATE_EPOCH", "")
    seconds = int(epoch) if epoch.isdigit() else ZIP_EPOCH
    # Zip times have two-second steps and no time zone: the UTC time, rounded down.
    return time.gmtime(max(seconds, ZIP_EPOCH))[:6]


# ![alt](target "title") and <img src="target">: the pictures a Markdown guide shows.
MD_IMAGE = re.compile(r"!\[[^\]]*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
HTML_IMAGE = re.compile(r"<img\b[^>]*\bsrc\s*=\s*[\"']([^\"']+)[\"']", re.IGNORECASE)
# "versão 1.0.0.1", "Versão.:1.0.0.1" (as the wait window shows it), "version 1.0.0.1".
GUIDE_VERSION = re.compile(r"vers(?:ão|ao|ion)\W{0,3}(\d+\.\d+\.\d+\.\d+)", re.IGNORECASE)


def guide_pictures(guide_path, text):
    """The pictures the guide shows, as (path relative to the guide's folder, bytes)."""
    base = os.path.dirname(os.path.abspath(guide_path))
    found = {}
    for target in MD_IMAGE.findall(text) + HTML_IMAGE.findall(text):
        if re.match(r"^[a-z][a-z0-9+.-]*:", target, re.IGNORECASE):
            raise ReleaseError(f"{guide_path}: the picture {target} is not a file of the tree")
        relative = os.path.normpath(target.split("#")[0].split("?")[0])
        if relative.startswith("..") or os.path.isabs(relative):
            raise ReleaseError(f"{guide_path}: the picture {target} lies outside the guide's folder")
        path = os.path.join(base, relative)
        if not os.path.isfile(path):
            raise ReleaseError(f"{guide_path}: the picture {target} does not exist")
        with open(path, "rb") as f:
            found[relative.replace(os.sep, "/")] = f.read()
    return found


def check_guide_version(guide_path, text, version):
    """A version the guide quotes must be the release's (the HTML page states it anyway)."""
    other = sorted(set(GUIDE_VERSION.findall(text)) - {version})
    if other:
        raise ReleaseError(
            f"{guide_path}: the guide names version {', '.join(other)}, the release is {version}")


def guide_html(text, pictures, title, version):
    """The guide as one HTML file, its pictures inside it, the release's version at its foot;
    None without python3-markdown."""
    try:
        import markdown
    except ImportError:
        return None
    body = markdown.markdown(text, extensions=["tables", "fenced_code"], output_format="html")

    def embed(m):
        target = os.path.normpath(m.group(2)).replace(os.sep, "/")
        data = pictures.get(target)
        if data is None:
            return m.group(0)
        kind = "image/png" if target.lower().endswith(".png") else "image/jpeg"
        uri = f"data:{kind};base64,{base64.b64encode(data).decode('ascii')}"
        return f"{m.group(1)}{uri}{m.group(3)}"

    body = re.sub(r"(<img\b[^>]*\bsrc=\")([^\"]+)(\")", embed, body)
    return ("<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n"
            f"<title>{html.escape(title)}</title>\n"
            "<style>body{font-family:Segoe UI,Tahoma,sans-serif;max-width:52em;margin:2em auto;"
            "padding:0 1em;line-height:1.45}img{max-width:100%}code,pre{background:#f3f3f3}"
            "table{border-collapse:collapse}td,th{border:1px solid #bbb;padding:.2em .5em}"
            "</style>\n</head>\n<body>\n" + body +
            f"\n<hr>\n<p><small>Importador, versão {version}</small></p>\n</body>\n</html>\n"
            ).encode("utf-8")


def release_entries(files, guide, version):
    """Every file of the zip but SHA256SUMS, by its name in the zip."""
    entries = {}
    for name, path in files:
        with open(path, "rb") as f:
            entries[name] = f.read()
    if guide:
        with open(guide, encoding="utf-8") as f:
            text = f.read()
        check_guide_version(guide, text, version)
        pictures = guide_pictures(guide, text)
        stem = os.path.splitext(os.path.basename(guide))[0]
        entries[f"guia/{stem}.md"] = text.encode("utf-8")
        for relative, data in pictures.items():
            entries[f"guia/{relative}"] = data
        title_match = re.search(r"^#\s+(.+)$", text, re.MULTILINE)
        title = title_match.group(1).strip() if title_match else f"Importador {version}"
        page = guide_html(text, pictures, title, version)
        if page is not None:
            entries[f"{stem}.html"] = page
    return entries


def sha256sums(entries):
    return "".join(f"{hashlib.sha256(data).hexdigest()}  {name}\n"
                   for name, data in sorted(entries.items())).encode("ascii")


def zip_bytes(entries):
    """The zip of the entries, in sorted order, each with the same time and attributes."""
    when = zip_time()
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        for name in sorted(entries):
            info = zipfile.ZipInfo(name, date_time=when)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0  # MS-DOS attributes, as Windows' own zips
            info.external_attr = 0x20  # an ordinary file (archive bit)
            z.writestr(info, entries[name], compresslevel=9)
    return out.getvalue()


def make_release(out_dir, files, guide, version):
    """Writes the zip into out_dir; returns its path and its SHA-256."""
    entries = release_entries(files, guide, version)
    if "SHA256SUMS" in entries:
        raise ReleaseError("SHA256SUMS is made here, not given")
    entries["SHA256SUMS"] = sha256sums(entries)
    data = zip_bytes(entries)
    os.makedirs(out_dir, exist_ok=True)
    path = os.path.join(out_dir, zip_name(version))
    partial = path + ".part"
    with open(partial, "wb") as f:
        f.write(data)
    os.replace(partial, path)
    return path, hashlib.sha256(data).hexdigest()


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--version-file", default=os.path.join(ROOT, "VERSION"))
    parser.add_argument("--version", action="store_true", help="print the version and stop")
    parser.add_argument("--out")
    parser.add_argument("--file", action="append", default=[], metavar="NAME=PATH")
    parser.add_argument("--guide")
    args = parser.parse_args(argv)
    try:
        version = read_version(args.version_file)
        if args.version:
            print(version)
            return 0
        if not args.out or not args.file:
            parser.error("--out and at least one --file are needed")
        files = []
        for entry in args.file:
            name, sep, path = entry.partition("=")
            if not sep or not name or not path:
                parser.error(f"--file {entry}: NAME=PATH expected")
            files.append((name, path))
        path, digest = make_release(args.out, files, args.guide, version)
    except (ReleaseError, OSError) as e:
        print(f"release_pack: {e}", file=sys.stderr)
        return 1
    print(f"{path}\nSHA-256: {digest}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
