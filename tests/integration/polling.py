"""Waiting on a condition, for the tests that drive whole programs from Python."""

import time


def wait_for(condition, what, timeout=30):
    """Polls `condition` until it returns something true, and returns that; fails after
    `timeout` seconds, naming `what` was awaited."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.2)
    raise AssertionError(f"timed out waiting for {what}")
