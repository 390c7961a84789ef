"""The size a benchmark runs at: its full size by hand; with BENCH_SMOKE=1 once
at a tiny one, through the same code paths, so that the test run finds a broken
benchmark in seconds. The figures of a smoke run say nothing about speed."""

import os

SMOKE = os.environ.get("BENCH_SMOKE") == "1"


def sized(full, smoke):
    """`full`, or `smoke` when BENCH_SMOKE=1."""
    return smoke if SMOKE else full
