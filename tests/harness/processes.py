"""Waiting for and ending the processes the end-to-end checks start."""

import subprocess


def exit_code(process, timeout):
    """`process`'s exit code if it ends within `timeout` seconds, else None."""
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def stop(process, grace=10, timeout=10):
    """Ends `process` if it still runs, and reaps it: SIGTERM, then SIGKILL if it is
    still there `grace` seconds later (at once for a grace of 0), then at most
    `timeout` seconds (None: as long as it takes) for it to go."""
    if process.poll() is not None:
        return
    if grace:
        process.terminate()
        if exit_code(process, grace) is not None:
            return
    process.kill()
    process.wait(timeout=timeout)
