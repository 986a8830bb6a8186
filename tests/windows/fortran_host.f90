! A host written in Fortran, as hosts of such libraries often are: it links the
! import library of SLUROX.dll and passes every argument by reference. It
! calls two of the routines on their own and one whole run of a new 10 m
! slurry (top code 2, bottom code 4, output times 10 and 100); the run writes
! its files in the working directory, its console to standard output. The
! checks report on standard error; a failed check ends with status 1.
program fortran_host
  use, intrinsic :: iso_c_binding, only: c_double, c_int32_t
  use, intrinsic :: iso_fortran_env, only: error_unit
  implicit none

  integer, parameter :: dp = c_double, i4 = c_int32_t
  integer, parameter :: nodes = 20000, rows = 51

  interface
    subroutine slurox(A1, B1, Z1, C, D, GS, GW, H0, top_code, bottom_code, ME, tstart, MAXDT, &
                      ND, ZNODE, ERATIO, desiccation, staged, NO, OPT, continue_code, RNODE, &
                      RELEV, RVOID, RHEIGHT, RTIME) bind(C, name='SLUROX')
      import :: c_double, c_int32_t
      real(c_double), intent(in) :: A1, B1, Z1, C, D, GS, GW, ME, tstart, MAXDT
      real(c_double), intent(inout) :: H0
      integer(c_int32_t), intent(inout) :: top_code, bottom_code, desiccation
      integer(c_int32_t), intent(in) :: ND, staged, NO, continue_code
      real(c_double), intent(inout) :: ZNODE(20000), ERATIO(20000), OPT(50)
      real(c_double), intent(inout) :: RNODE(51, *), RELEV(51, *), RVOID(51, *)
      real(c_double), intent(inout) :: RHEIGHT(*), RTIME(*)
    end subroutine slurox

    real(c_double) function ev(eps, E0, A, B) bind(C, name='ev_')
      import :: c_double
      real(c_double), intent(in) :: eps, E0, A, B
    end function ev

    real(c_double) function f(GS, eps, D, E0) bind(C, name='f_')
      import :: c_double
      real(c_double), intent(in) :: GS, eps, D, E0
    end function f

    subroutine tridag(A, B, C, R, U, N, top_code, bottom_code) bind(C, name='tridag_')
      import :: c_double, c_int32_t
      real(c_double), intent(in) :: A(20000), B(20000), C(20000), R(20000)
      real(c_double), intent(inout) :: U(20000)
      integer(c_int32_t), intent(in) :: N, top_code, bottom_code
    end subroutine tridag
  end interface

  integer :: checks = 0, failures = 0

  call routines()
  call typical_run()
  write (error_unit, '(a, i0, a, i0, a)') 'fortran_host: ', checks, ' checks, ', failures, ' failed'
  if (failures /= 0) error stop 1

contains

  subroutine check(ok, what)
    logical, intent(in) :: ok
    character(*), intent(in) :: what
    checks = checks + 1
    if (.not. ok) then
      failures = failures + 1
      write (error_unit, '(2a)') 'FAILED: ', what
    end if
  end subroutine check

  logical function near(a, b, relative)
    real(dp), intent(in) :: a, b, relative
    near = abs(a - b) <= relative * abs(b)
  end function near

  subroutine routines()
    real(dp) :: eps, E0, A, B, GS, D
    real(dp), allocatable :: lower(:), diagonal(:), upper(:), rhs(:), u(:)
    integer(i4) :: n, flux = 1
    integer :: j

    ! ev_ = (eps E0 / A)^(1/B - 1) / B / A; at E0 = A1 Z1^B1 it is Z1^(1 - B1) / B1 / A1.
    eps = 1.0_dp; A = 5.0_dp; B = -0.2_dp
    E0 = A * 0.1_dp**B
    call check(near(ev(eps, E0, A, B), 0.1_dp**1.2_dp / B / A, 1e-13_dp), 'ev_ at E0')
    eps = 0.5_dp; E0 = 8.0_dp; A = 2.0_dp; B = 0.25_dp
    call check(near(ev(eps, E0, A, B), 2.0_dp**3 / B / A, 1e-13_dp), 'ev_, integral exponent')

    ! f_ = (GS - 1) eps^D / (1 + eps E0)
    GS = 2.65_dp; eps = 0.5_dp; D = 4.0_dp; E0 = 3.0_dp
    call check(near(f(GS, eps, D, E0), 1.65_dp * 0.0625_dp / 2.5_dp, 1e-15_dp), 'f_')

    ! Two flux boundaries: every row solved; the solution x(j) = j.
    allocate (lower(nodes), diagonal(nodes), upper(nodes), rhs(nodes), u(nodes))
    n = 4
    lower = 99.0_dp; upper = 99.0_dp; u = -7.0_dp
    do j = 1, n
      if (j > 1) lower(j) = -1.0_dp
      diagonal(j) = 4.0_dp
      if (j < n) upper(j) = -1.5_dp
      rhs(j) = 4.0_dp * j
      if (j > 1) rhs(j) = rhs(j) - (j - 1)
      if (j < n) rhs(j) = rhs(j) - 1.5_dp * (j + 1)
    end do
    call tridag(lower, diagonal, upper, rhs, u, n, flux, flux)
    call check(all(abs(u(1:n) - [(real(j, dp), j = 1, n)]) <= 1e-14_dp * n) .and. &
               u(n + 1) == -7.0_dp, 'tridag_ solves x(j) = j')
  end subroutine routines

  subroutine typical_run()
    real(dp) :: A1 = 5.0_dp, B1 = -0.2_dp, Z1 = 0.1_dp, C = 1.0e-5_dp, D = 4.0_dp
    real(dp) :: GS = 2.65_dp, GW = 9.81_dp, H0 = 10.0_dp, ME = 0.5_dp, tstart = 0.0_dp
    real(dp) :: MAXDT = 50.0_dp, E0
    integer(i4) :: top_code = 2, bottom_code = 4, ND = 0, desiccation = 2, staged = 2
    integer(i4) :: NO = 2, continue_code = 2
    real(dp), allocatable :: ZNODE(:), ERATIO(:), RNODE(:, :), RELEV(:, :), RVOID(:, :)
    real(dp) :: OPT(50), RHEIGHT(52), RTIME(52)
    integer :: r

    allocate (ZNODE(nodes), ERATIO(nodes), RNODE(rows, 52), RELEV(rows, 52), RVOID(rows, 52))
    ZNODE = 7.0_dp; ERATIO = 7.0_dp
    OPT = 99.0_dp; OPT(1) = 10.0_dp; OPT(2) = 100.0_dp
    RNODE = -7.0_dp; RELEV = -7.0_dp; RVOID = -7.0_dp; RHEIGHT = -7.0_dp; RTIME = -7.0_dp
    E0 = A1 * Z1**B1

    call slurox(A1, B1, Z1, C, D, GS, GW, H0, top_code, bottom_code, ME, tstart, MAXDT, ND, &
                ZNODE, ERATIO, desiccation, staged, NO, OPT, continue_code, RNODE, RELEV, &
                RVOID, RHEIGHT, RTIME)

    call check(top_code == 3 .and. bottom_code == 1, 'codes 2 and 4 read 3 and 1')
    call check(H0 == 10.0_dp .and. desiccation == 2, 'H0 and the desiccation code stay')
    call check(OPT(1) == 10.0_dp .and. OPT(2) == 100.0_dp .and. all(OPT(3:) == -1.0_dp), &
               'OPT beyond NO is -1.0')
    call check(ZNODE(1) == 0.0_dp .and. all(ZNODE(502:) == 0.0_dp) .and. &
               all(ERATIO(502:) == 0.0_dp), 'a 501-node column from 0, nothing beyond it')
    call check(all(ZNODE(2:501) > ZNODE(1:500)), 'elevations increase')
    call check(RTIME(1) == 0.0_dp .and. near(RTIME(2), 10.0_dp, 1e-12_dp) .and. &
               near(RTIME(3), 100.0_dp, 1e-12_dp) .and. RTIME(4) == -7.0_dp, 'RTIME')
    call check(near(RHEIGHT(1), H0, 1e-6_dp) .and. RHEIGHT(3) < RHEIGHT(2) .and. &
               RHEIGHT(2) < RHEIGHT(1) .and. RHEIGHT(3) == ZNODE(501), 'RHEIGHT settles')
    ! Column c of the listing is RNODE(:, c): 51 rows, node labels 51 down to 1.
    call check(all(RNODE(:, 1:3) == spread([(real(52 - r, dp), r = 1, rows)], 2, 3)) .and. &
               all(RNODE(:, 4) == -7.0_dp), 'RNODE: 51 rows a column, labels 51 to 1')
    call check(all(abs(RVOID(:, 1) - E0) <= 1e-14_dp * E0) .and. &
               all(RVOID(:, 2:3) > 0.0_dp .and. RVOID(:, 2:3) <= E0 * (1 + 1e-12_dp)), &
               'RVOID: E0 at the start, at most E0 after')
    call check(RELEV(1, 1) == RHEIGHT(1) .and. RELEV(rows, 1) == 0.0_dp .and. &
               RELEV(1, 3) == ZNODE(501), 'RELEV runs from the top down to the base')
  end subroutine typical_run

end program fortran_host
