"""Shared fixtures of the conformance suite: the synthesized netlists of every design
and flavour with their reference runs (made once per session, in parallel), and the
shared picorv32 fixtures."""

import concurrent.futures
import gzip
import os
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from ci_rules import pytest_configure, pytest_sessionfinish  # noqa: E402,F401 - the shared hooks

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import asap7_models  # noqa: E402
import flow  # noqa: E402
from suite import PICORV32_FLAVOURS, prepare  # noqa: E402


@pytest.fixture(scope="session")
def conformance(tmp_path_factory):
    """{(design, flavour): Case or the exception its flow raised}."""
    missing = flow.tool_missing()
    if missing:
        pytest.skip(missing)
    work = tmp_path_factory.mktemp("conformance")
    liberty = flow.unpack_liberty(work)
    models = asap7_models.cell_models(asap7_models.read_liberty(liberty))
    tasks = [(d, f) for d in flow.DESIGNS for f in flow.FLAVOURS]
    # the biggest jobs first, so that they do not finish last
    tasks.sort(key=lambda t: (t[1] == "word", t[0].name not in ("alu", "multiplier")))
    results = {}
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        futures = {(d.name, f): pool.submit(prepare, d, f, work, liberty, models) for d, f in tasks}
        for key, fut in futures.items():
            try:
                results[key] = fut.result()
            except Exception as e:  # noqa: BLE001 - reported by the tests of that case
                results[key] = e
    return results


@pytest.fixture(scope="session")
def picorv32(tmp_path_factory):
    """{flavour: (golden.json path, unpacked netlist, torder path)}."""
    shared = flow.shared_dir()
    base = shared / "fixtures" / "picorv32" if shared else None
    if base is None or not base.is_dir():
        pytest.skip("needs the shared picorv32 fixtures: set TESVORI_SHARED_DIR to the folder "
                    "that holds fixtures/picorv32 (default: ../shared beside the repository)")
    work = tmp_path_factory.mktemp("picorv32")
    out = {}
    for flavour in PICORV32_FLAVOURS:
        src = base / flavour
        netlist = work / f"{flavour}.json"
        netlist.write_bytes(gzip.decompress((src / "netlist.json.gz").read_bytes()))
        torders = {"torder": src / "torder.txt"}
        plain = src / "torder_plain.txt.gz"
        if plain.is_file():
            torders["torder_alt"] = work / f"{flavour}_torder_plain.txt"
            torders["torder_alt"].write_bytes(gzip.decompress(plain.read_bytes()))
        out[flavour] = (src / "golden.json", netlist, torders)
    return out


