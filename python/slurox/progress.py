"""The progress line of a run: on a terminal (stderr) or in a notebook, one
line redrawn in place a few times a second.

    [##########--------------]  t = 123.4 of 1e+04   height 5.123   steps 812

The bar measures the time since the start in units of the first step, on a
logarithmic scale: consolidation moves in decades of time, and each decade
gets its share of the bar.
"""

import math
import sys

BAR_WIDTH = 24


def log_progress(elapsed, unit, total):
    """The part done, from 0 at the start to 1 at the last output time."""
    if not total > 0.0:
        return 1.0
    if not elapsed > 0.0:
        return 0.0
    if not unit > 0.0:
        unit = total
    return min(max(math.log1p(elapsed / unit) / math.log1p(total / unit), 0.0), 1.0)


def progress_text(done, time, last_time, height, steps):
    filled = round(done * BAR_WIDTH)
    bar = "#" * filled + "-" * (BAR_WIDTH - filled)
    return f"[{bar}]  t = {time:.4g} of {last_time:.4g}   height {height:.4g}   steps {steps}"


def in_notebook():
    """A Jupyter kernel runs this interpreter: its output areas redraw a line
    that begins with a carriage return, as a terminal does."""
    return "ipykernel" in sys.modules


class ProgressLine:
    """Draws the progress of one run; called with the time, the height and
    the steps taken from the running thread (which holds the lock then)."""

    def __init__(self, start_time, last_time, stream=None):
        self.stream = stream if stream is not None else sys.stderr
        self.start_time = start_time
        self.last_time = last_time
        self.unit = 0.0
        self.drawn = 0
        is_terminal = getattr(self.stream, "isatty", lambda: False)()
        self.redraws = is_terminal or in_notebook()

    def __call__(self, time, height, steps):
        if self.unit == 0.0:
            self.unit = time - self.start_time
        if self.redraws:
            self._draw(time, height, steps)

    def _draw(self, time, height, steps):
        done = log_progress(time - self.start_time, self.unit, self.last_time - self.start_time)
        text = progress_text(done, time, self.last_time, height, steps)
        self.stream.write("\r" + text + " " * max(self.drawn - len(text), 0))
        self.stream.flush()
        self.drawn = max(self.drawn, len(text))

    def close(self, summary):
        """A terminal's line is cleared, for what is printed next; a notebook
        keeps the run's last state; elsewhere the last state is one line."""
        if self.redraws and not in_notebook():
            if self.drawn:
                self.stream.write("\r" + " " * self.drawn + "\r")
                self.stream.flush()
            return
        time, height = summary.get("final_time"), summary.get("final_height")
        if time is None or height is None:
            text = f"stopped: {summary.get('message', '')}"
        else:
            text = progress_text(1.0 if summary["status"] == 0 else
                                 log_progress(time - self.start_time, self.unit,
                                              self.last_time - self.start_time),
                                 time, self.last_time, height, summary["steps"])
        self.stream.write(("\r" if self.redraws else "") + text + "\n")
        self.stream.flush()


class CountLine:
    """The progress of a sweep: the cases done of all, on a terminal or in a
    notebook."""

    def __init__(self, total, stream=None):
        self.stream = stream if stream is not None else sys.stderr
        self.total = total
        self.done = 0
        self.failed = 0
        is_terminal = getattr(self.stream, "isatty", lambda: False)()
        self.redraws = is_terminal or in_notebook()

    def case_done(self, status):
        self.done += 1
        self.failed += status != 0
        if self.redraws:
            self.stream.write("\r" + self._text())
            self.stream.flush()

    def _text(self):
        filled = round(BAR_WIDTH * self.done / self.total) if self.total else BAR_WIDTH
        return (f"[{'#' * filled}{'-' * (BAR_WIDTH - filled)}]  {self.done} of {self.total} "
                f"cases   {self.failed} refused or stopped")

    def close(self):
        if self.redraws and not in_notebook():
            self.stream.write("\r" + " " * len(self._text()) + "\r")
        else:
            self.stream.write(("\r" if self.redraws else "") + self._text() + "\n")
        self.stream.flush()
