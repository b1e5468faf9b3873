! consumer.f90 - a Fortran caller built against an installed ZORVEL, with
! the installed module source: the version tag, and a token taken and
! released.
program consumer
  use, intrinsic :: iso_c_binding, only: c_int
  use zorvel2
  implicit none
  integer(c_int) :: token
  print '(a, a)', 'version ', zr_version_text()
  if (zrf_init('', '', '', token) /= 1) stop 1
  print '(a, i0, a, a)', 'token ', token, ': ', zr_qerr_text()
  call zr_exit()
end program consumer
