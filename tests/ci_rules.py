"""Rules every pytest run of the project follows, imported by each test folder's
conftest: every test has a time limit, skip reasons are always printed, and in CI
(CI=true) a skipped test fails the run, since there the shared fixtures and the Debian
tools are always present and a skip means something is broken."""

import os

import pytest

DEFAULT_TIMEOUT_SECONDS = 300


def in_ci():
    return os.environ.get("CI", "").lower() == "true"


@pytest.hookimpl(tryfirst=True)
def pytest_configure(config):
    config.addinivalue_line("markers", "address_space_limit: runs under RLIMIT_AS, which ASan's shadow memory cannot share")
    config.addinivalue_line("markers", "shipped_module: checks the module as users get it, without test hooks")
    config.addinivalue_line("markers", "forced_unwind: has the interpreter end threads with pthread_exit, inside which "
                            "ASan's own runtime fails (its check of the dying thread's stack)")
    if "s" not in config.option.reportchars and "a" not in config.option.reportchars:
        config.option.reportchars += "s"
    if config.pluginmanager.hasplugin("timeout"):
        if config.getoption("timeout") is None and not os.environ.get("PYTEST_TIMEOUT") and not config.getini("timeout"):
            config.option.timeout = DEFAULT_TIMEOUT_SECONDS
    elif in_ci():
        raise pytest.UsageError("CI runs need pytest-timeout, so that a hang fails instead of stalling the run")


def pytest_sessionfinish(session, exitstatus):
    if not in_ci():
        return
    reporter = session.config.pluginmanager.get_plugin("terminalreporter")
    skipped = reporter.stats.get("skipped", []) if reporter is not None else []
    if skipped and exitstatus == pytest.ExitCode.OK:
        reporter.write_line(f"CI: {len(skipped)} skipped test(s) count as failures", red=True)
        session.exitstatus = pytest.ExitCode.TESTS_FAILED
