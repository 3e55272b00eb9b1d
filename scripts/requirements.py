"""Prints, one a line, the Python packages that pyproject.toml lists for building the
module without build isolation, its dependencies and the named extras.

Usage: python scripts/requirements.py [EXTRA ...]
"""

import sys
import tomllib
from pathlib import Path

project = tomllib.loads((Path(__file__).resolve().parent.parent / "pyproject.toml").read_text())
requirements = project["build-system"]["requires"] + project["project"]["dependencies"]
extras = project["project"].get("optional-dependencies", {})
for extra in sys.argv[1:]:
    if extra not in extras:
        sys.exit(f"pyproject.toml has no extra {extra!r}")
    requirements += extras[extra]
print("\n".join(dict.fromkeys(requirements)))
