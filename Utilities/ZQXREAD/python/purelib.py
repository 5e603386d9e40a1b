# SPDX-License-Identifier: MIT
"""Prints the folder where this interpreter reads pure-Python packages under a prefix:
a site folder it already reads under PREFIX/lib (Debian's /usr/lib/python3/dist-packages
for /usr, /usr/local/lib/python3.X/dist-packages for /usr/local, a venv's own), else
sysconfig's purelib for that prefix."""
import os
import site
import sys
import sysconfig

prefix = os.path.realpath(sys.argv[1])
read = [p for p in (site.getsitepackages() if hasattr(site, "getsitepackages") else []) + sys.path if p]
for folder in read:
    real = os.path.realpath(folder)
    if real.startswith(os.path.join(prefix, "lib") + os.sep) and os.path.basename(real) in ("site-packages", "dist-packages"):
        print(folder)
        sys.exit(0)
scheme = "nt" if os.name == "nt" else "posix_prefix"
print(sysconfig.get_path("purelib", scheme, vars={"base": prefix, "platbase": prefix}))
