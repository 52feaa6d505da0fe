#!/usr/bin/env python3
"""Prints the addresses of every <a href> and <img src> of an HTML file, as a standard HTML
parser reads them, resolved against the page's address; fragments and the page itself left
off. Exits 77 when html5lib is missing."""
import sys
from urllib.parse import urljoin, urldefrag

try:
    import html5lib
except ImportError:
    sys.exit(77)

path, base = sys.argv[1], sys.argv[2]
with open(path, "rb") as f:
    document = html5lib.parse(f.read(), namespaceHTMLElements=False, transport_encoding="utf-8")
for element in document.iter():
    value = element.get("href") if element.tag == "a" else element.get("src") if element.tag == "img" else None
    if value is None:
        continue
    value = value.strip().replace("\\", "/")
    if not value or value.startswith("#"):
        continue
    scheme = value.split(":", 1)[0].lower() if ":" in value else ""
    if scheme in ("javascript", "mailto", "data"):
        continue  # not addresses of a server (we keep them as harmless paths)
    address = urldefrag(urljoin(base, value))[0]
    if address.split(":", 1)[0].lower() in ("http", "https", "ftp"):
        print(address)
