"""The extension module imports as a plain module."""

import tesvori


def test_import_gives_the_same_module_twice():
    import importlib

    assert importlib.import_module("tesvori") is tesvori
    assert tesvori.__doc__ == ""
