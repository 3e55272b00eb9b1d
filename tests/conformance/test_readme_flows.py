"""The README's "Preparing a netlist" followed as written: the liberty unpacked by its
own command, each script saved with only its placeholders filled in and run by Yosys in
the directory of a source outside the repository, and the result loaded by the code of
"Using the result". (The conformance suite runs the same scripts on every design.)"""

import gzip
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import pytest

import flow

# The README's designs have a clock `clk` and a reset `rst`; this one resets to 5.
SOURCE = flow.DESIGN_DIR / "counter.v"
RESET_COUNT = 5


@pytest.fixture(scope="module")
def tools():
    missing = flow.tool_missing()
    if missing:
        pytest.skip(missing)


def only_block(heading, info):
    """The lines of the one code block with this info string under the heading."""
    blocks = [lines for i, lines in flow.readme_blocks(heading) if i == info]
    assert len(blocks) == 1, f"{len(blocks)} {info or 'plain'} blocks under {heading!r}"
    return blocks[0]


@pytest.fixture(scope="module")
def outside():
    """A temporary directory outside the repository (pytest's own may lie inside it)."""
    with tempfile.TemporaryDirectory(prefix="tesvori-readme-") as tmp:
        path = Path(tmp).resolve()
        assert flow.REPO not in path.parents
        yield path


@pytest.fixture(scope="module")
def liberty(outside):
    """The liberty file, unpacked by the README's command into a temporary directory
    where the README writes /tmp."""
    [command] = only_block("ASAP7 standard cells", "sh")
    out = outside / "liberty"
    out.mkdir()
    packed = flow.LIBERTY_GZ.read_bytes()
    assert command.count(" /tmp/") == 1
    subprocess.run(command.replace(" /tmp/", f" {out}/"), shell=True, cwd=flow.REPO, check=True)
    assert flow.LIBERTY_GZ.read_bytes() == packed  # the repository is left as it was
    path = out / flow.LIBERTY_GZ.stem
    assert path.read_bytes() == gzip.decompress(packed)
    return path


@pytest.mark.parametrize("flavour", flow.FLAVOURS)
def test_readme_flow_works_as_written(tools, liberty, outside, flavour):
    work = outside / flavour
    work.mkdir()
    shutil.copy(SOURCE, work / "design.v")
    script = [flow.fill_placeholders(line, "counter", ["design.v"], liberty) for line in flow.readme_flows()[flavour]]
    (work / "flow.ys").write_text("\n".join(script) + "\n")
    yosys = subprocess.run(["yosys", "-q", "-s", "flow.ys"], cwd=work, capture_output=True, text=True,
                           env=flow.tool_env(), timeout=600)
    assert yosys.returncode == 0, yosys.stdout + yosys.stderr
    counts, ports = flow.check_netlist(work / "netlist.json", flavour, "counter")
    assert counts and ("clk", "input", 1) in ports and ("rst", "input", 1) in ports
    assert any(line.strip().startswith("cell ") for line in (work / "torder.txt").read_text().splitlines())

    code = "\n".join(only_block("Using the result", "python")) + "\nprint(int(design.ports.count[0]))\n"
    run = subprocess.run([sys.executable, "-c", code], cwd=work, capture_output=True, text=True, timeout=120)
    assert (run.returncode, run.stderr, run.stdout) == (0, "", f"{RESET_COUNT}\n")
