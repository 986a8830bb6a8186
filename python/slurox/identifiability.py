"""Which constants the data determine, and their covariance, from the Jacobian at the optimum.

The Jacobian J of the weighted residuals with respect to the fitted coordinates (the logarithm
of a positive constant, the constant itself otherwise) has its columns scaled to unit length, so
that its singular values compare directions of equal size whatever the units; its singular
value decomposition J_s = U S V^T then tells which combinations of the constants the data see.

- A direction whose singular value is below RCOND times the largest is undetermined: moving the
  constants along it changes the residuals by less than that share of what the best-seen
  direction does. The threshold belongs to the model: it must lie well above the error of its
  finite-difference Jacobian (about 1e-6 of the scaled Jacobian for the solver's adaptive runs
  of a fit, 2e-2 for the legacy scheme, rounding for a closed form), and RCOND, 1e-4, is the
  default for a model that gives none. It is not a limit on the noise: with a threshold of 1e-3
  the A1 and C of the bundled slurry, a valley of condition 1500 whatever the times observed,
  could never be fitted, though a noise of 1 mm determines them to a few per cent.
- A constant is undetermined when the undetermined directions hold more than 1 % of its unit
  vector (the norm of its components on them is above SHARE): its error would then be
  dominated by a direction the data do not see. Its error is infinite and its correlations
  undefined.
- The combinations that are determined are the vectors of the undetermined constants'
  coordinates orthogonal to the undetermined directions: with C and D seen only through
  C E0^D, "D + 0.483 log C is determined" (the largest coefficient 1).
- The covariance of the fitted coordinates is the pseudo-inverse over the determined
  directions, times the residual variance (or 1 when the residuals are weighted by a given
  sigma).
"""

from __future__ import annotations

from dataclasses import dataclass

import numpy as np

RCOND = 1e-4
SHARE = 0.1


@dataclass(frozen=True)
class Combination:
    """A determined linear combination of fitted coordinates: sum of coefficient * coordinate.

    `coefficients` maps a constant's name to its coefficient (the largest is 1 in magnitude);
    `labels` maps it to how its coordinate is written ("log C" or "D"); `value` and `error` are
    the combination at the optimum and its standard error.
    """

    coefficients: dict
    labels: dict
    value: float
    error: float

    def __str__(self) -> str:
        text = ""
        for name, coefficient in self.coefficients.items():
            size = abs(coefficient)
            factor = "" if np.isclose(size, 1.0, rtol=5e-4, atol=0.0) else f"{size:.3g} "
            sign = "-" if coefficient < 0 else "+"
            if not text:
                text = ("-" if coefficient < 0 else "") + factor + self.labels[name]
            else:
                text += f" {sign} {factor}{self.labels[name]}"
        return f"{text} is determined ({self.value:.6g} ± {self.error:.2g})"


@dataclass(frozen=True)
class Identifiability:
    """The outcome of the analysis for the constants `names`, in their order."""

    covariance: np.ndarray  # fitted coordinates; inf on the rows and columns of undetermined ones
    determined: np.ndarray  # bool per constant
    combinations: list
    singular_values: np.ndarray  # of the column-scaled Jacobian, largest first
    scale: np.ndarray  # the column lengths of the Jacobian
    factor: np.ndarray  # n x r: covariance of the determined part = factor @ factor.T
    rank: int

    @property
    def condition(self) -> float:
        """Largest over smallest singular value of the scaled Jacobian (inf when singular)."""
        smallest = self.singular_values[-1]
        return float("inf") if smallest == 0 else float(self.singular_values[0] / smallest)


def analyse(
    jacobian: np.ndarray,
    coordinates: np.ndarray,
    names: list,
    labels: dict,
    variance_of=None,
    rcond: float = RCOND,
) -> Identifiability:
    """Analyse `jacobian` (weighted residuals by fitted coordinates) at `coordinates`.

    `variance_of(rank)` returns the variance that scales the covariance for a given number of
    determined directions: the residual variance with rank degrees of freedom used, or 1 for
    residuals weighted by their known sigma (the default).
    """
    jacobian = np.asarray(jacobian, dtype=float)
    n = jacobian.shape[1]
    scale = np.linalg.norm(jacobian, axis=0)
    scale = np.where(scale > 0, scale, 1.0)  # a column of zeros stays zero: an unseen constant
    _, singular, vt = np.linalg.svd(jacobian / scale, full_matrices=True)
    singular = np.concatenate([singular, np.zeros(n - len(singular))])
    largest = singular[0]
    seen = singular > rcond * largest if largest > 0 else np.zeros(n, dtype=bool)
    rank = int(seen.sum())
    right = vt.T  # columns are the right singular vectors
    unseen_share = np.linalg.norm(right[:, ~seen], axis=1)
    determined = unseen_share <= SHARE

    variance = 1.0 if variance_of is None else float(variance_of(rank))
    factor = (right[:, seen] / singular[seen]) * np.sqrt(variance) / scale[:, None]
    covariance = factor @ factor.T
    covariance[~determined, :] = np.inf
    covariance[:, ~determined] = np.inf

    combinations = _determined_combinations(
        right[:, ~seen], determined, scale, coordinates, factor, names, labels
    )
    return Identifiability(covariance, determined, combinations, singular, scale, factor, rank)


def _determined_combinations(unseen, determined, scale, coordinates, factor, names, labels):
    involved = np.flatnonzero(~determined)
    if len(involved) == 0:
        return []
    # Combinations of the undetermined coordinates (in the scaled space) orthogonal to every
    # undetermined direction.
    _, s, vt = np.linalg.svd(unseen[involved, :].T, full_matrices=True)
    rank = int(np.sum(s > 1e-8))
    combinations = []
    for q in vt[rank:]:
        weights = np.zeros(len(names))
        weights[involved] = q * scale[involved]  # q . (scale * x) in the coordinates x
        weights /= weights[np.argmax(np.abs(weights))]
        order = np.argsort(-np.abs(weights), kind="stable")
        chosen = [i for i in order if abs(weights[i]) > 1e-3]
        combinations.append(
            Combination(
                coefficients={names[i]: float(weights[i]) for i in chosen},
                labels={names[i]: labels[names[i]] for i in chosen},
                value=float(weights @ coordinates),
                error=float(np.linalg.norm(weights @ factor)),
            )
        )
    return combinations
