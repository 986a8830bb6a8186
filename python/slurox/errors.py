"""The problems of a case that cannot be run."""

from typing import NamedTuple


class CaseProblem(NamedTuple):
    """One problem of a case.

    ``file``, ``line`` and ``column`` place it in the case file it came from
    (empty and 0 for a case built from a dictionary or in code); ``key`` is
    ``"section.key"`` (``"filling[2].rate"`` for an entry), ``value`` the value
    found, as text, ``message`` what is wrong and ``text`` the whole line as
    the program prints it.
    """

    file: str
    line: int
    column: int
    key: str
    value: str
    message: str
    text: str


class CaseError(ValueError):
    """A case with problems: ``problems`` holds every one of them."""

    def __init__(self, problems):
        self.problems = [p if isinstance(p, CaseProblem) else CaseProblem(*p) for p in problems]
        super().__init__("\n".join(p.text for p in self.problems) or "the case cannot be run")

    def __reduce__(self):
        return (type(self), (self.problems,))
