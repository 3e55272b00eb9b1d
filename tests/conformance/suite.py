"""suite.py: what the conformance tests share besides their fixtures: the prepared
case of one design and flavour, and its lookup."""

from dataclasses import dataclass

import flow
import reference

PICORV32_FLAVOURS = ("gate", "asap7")


@dataclass
class Case:
    net: flow.Netlist
    steps: list
    ref: reference.Reference


def prepare(design, flavour, work, liberty, models):
    """Synthesizes the design in the flavour and runs its reference."""
    net = flow.synthesize(design, flavour, work, liberty)
    steps = reference.stimulus(design, net.ports)
    return Case(net, steps, reference.run_reference(net, steps, models))


def get_case(conformance, design, flavour):
    """The prepared case, raising the error of its flow when that failed."""
    case = conformance[(design, flavour)]
    if isinstance(case, Exception):
        raise case
    return case
