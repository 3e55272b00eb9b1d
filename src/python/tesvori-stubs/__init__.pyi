"""Zero-delay, two-valued simulation of Yosys JSON netlists, with toggle counts."""

import os
from typing import Any, Literal, final, overload

import numpy as np
import numpy.typing as npt

__all__ = ["PortConfig", "Ports", "HardwareDesign"]

@final
class PortConfig:
    """How one top-level port is presented: the shape and dtype of its array, and whether
    it is the design's clock or reset, active at `polarity`."""

    def __new__(
        cls,
        shape: tuple[int, int] = ...,
        dtype: npt.DTypeLike | None = None,
        clock: bool | np.bool_ = False,
        reset: bool | np.bool_ = False,
        polarity: int | None = None,
    ) -> PortConfig: ...
    shape: tuple[int, int]
    dtype: Any
    clock: bool
    reset: bool
    polarity: int | None

@final
class Ports:
    """A design's ports as attributes: reading an output refreshes and returns its array;
    assigning to an input copies the value into its array and drives the nets. Not
    instantiable from Python."""

    def __getattr__(self, name: str, /) -> np.ndarray: ...
    def __setattr__(self, name: str, value: npt.ArrayLike, /) -> None: ...

@final
class HardwareDesign:
    """One simulated design, built from a Yosys JSON netlist and a topological-order file."""

    ports: Ports
    modules: list[str]

    def __new__(
        cls,
        netlist_path: str | os.PathLike[str],
        torder_path: str | os.PathLike[str],
        config: dict[str, PortConfig],
        hierarchy_separator: str | None = None,
        top_module: str | None = None,
        cell_mapping: dict[str, tuple[str, dict[str, str] | None]] | None = None,
    ) -> HardwareDesign: ...
    def reset(self) -> None: ...
    def eval(self) -> None: ...
    def eval_clocked(self, cycles: int | None = None) -> None: ...
    def eval_reset_clocked(self, cycles: int | None = None) -> None: ...
    def stick_signal(self, net: int, val: int) -> None: ...
    def unstick_signal(self, net: int) -> None: ...
    def is_port_input(self, name: str) -> bool: ...
    @overload
    def toggle_count(self, category: str = "total", by_net: Literal[True] = True) -> dict[str, dict[str, int]]: ...
    @overload
    def toggle_count(self, category: str, by_net: Literal[False]) -> dict[str, int]: ...
    @overload
    def toggle_count(self, *, by_net: Literal[False]) -> dict[str, int]: ...
    @overload
    def toggle_count(
        self, category: str = "total", by_net: bool | np.bool_ = True
    ) -> dict[str, dict[str, int]] | dict[str, int]: ...
    def netlist(self) -> dict[str, Any]: ...
    def netlist_graph(self) -> Any: ...
