! registers.f90 - ZRSYNM and ZRHSTR called from Fortran with blank-padded
! character variables and their lengths: the -1 / 0 answers of ZRSYNM and
! the texts stored, trailing blanks dropped.  Exits non-zero on a mismatch.
program registers
  use, intrinsic :: iso_c_binding, only: c_int, c_ptr
  use zorvel2
  implicit none

  interface
    ! The stored texts, read back through the library's internal state.
    type(c_ptr) function zrt_synonym() bind(C, name="zrt_synonym")
      import :: c_ptr
    end function zrt_synonym
    type(c_ptr) function zrt_hoststring() bind(C, name="zrt_hoststring")
      import :: c_ptr
    end function zrt_hoststring
  end interface

  character(len=*), parameter :: tab = achar(9)
  integer :: failures = 0
  character(len=8) :: odbc8
  character(len=6) :: daemon
  character(len=5) :: odbc5
  character(len=7) :: daemons
  character(len=10) :: tabbed
  character(len=300) :: long
  character(len=40) :: blanks
  character(len=24) :: host
  integer(c_int) :: status_before

  ! A status of its own, which no register call may change.
  if (zr_tog_comp(0) /= 0) call fail('zr_tog_comp(0) accepted')
  status_before = zr_qern()

  odbc8 = 'odbc'
  call synonym('odbc and four blanks', odbc8, len(odbc8), -1, 'odbc')
  daemon = 'Daemon'
  call synonym('Daemon', daemon, len(daemon), -1, 'Daemon')
  odbc5 = ' ODBC'
  call synonym('a blank before ODBC', odbc5, len(odbc5), 0, ' ODBC')
  daemons = 'DAEMONS'
  call synonym('DAEMONS', daemons, len(daemons), 0, 'DAEMONS')
  call synonym('length 0', odbc8, 0, 0, '')
  call synonym('the first 6 of DAEMONS', daemons, 6, -1, 'DAEMON')
  tabbed = 'odbc'//tab
  call synonym('odbc and a tab', tabbed, len(tabbed), 0, 'odbc'//tab)
  blanks = ''
  call synonym('all blanks', blanks, len(blanks), 0, '')

  long = repeat('h', 300)
  call hoststring('300 characters', long, len(long), repeat('h', 256))
  call hoststring('40 blanks', blanks, len(blanks), '')
  host = 'scott/tiger@zrlite'//tab
  call hoststring('ends in a tab', host, len(host), 'scott/tiger@zrlite'//tab)
  host = '  scott/tiger@zrlite'
  call hoststring('leading blanks', host, len(host), '  scott/tiger@zrlite')
  long = repeat('x', 255)
  long(257:) = repeat('y', 44)
  call hoststring('blank at 256, more beyond', long, len(long), &
                  repeat('x', 255))

  ! Only the Fortran forms trim.
  call zrf_set_hoststring('  both ends  ')
  call expect('zr_set_hoststring', zr_text(zrt_hoststring()), &
              '  both ends  ')
  call zrf_set_synonym(' odbc ')
  call expect('zr_set_synonym', zr_text(zrt_synonym()), ' odbc ')

  if (zr_qern() /= status_before) call fail('the status changed')
  if (failures > 0) error stop 1

contains

  subroutine synonym(what, chars, length, answer, stored)
    character(len=*), intent(in) :: what, chars, stored
    integer, intent(in) :: length, answer
    integer(c_int) :: got
    call zr_set_synonym(zr_c('an earlier synonym'))
    got = zrsynm(chars, int(length, c_int))
    if (got /= answer) then
      write (*, '(a, ": ZRSYNM answered ", i0, ", expected ", i0)') &
        what, got, answer
      failures = failures + 1
    end if
    call expect(what, zr_text(zrt_synonym()), stored)
  end subroutine synonym

  subroutine hoststring(what, chars, length, stored)
    character(len=*), intent(in) :: what, chars, stored
    integer, intent(in) :: length
    call zr_set_hoststring(zr_c('an earlier hoststring'))
    call zrhstr(chars, int(length, c_int))
    call expect(what, zr_text(zrt_hoststring()), stored)
  end subroutine hoststring

  ! Fortran compares texts as if blank-padded: the lengths count as well.
  subroutine expect(what, got, wanted)
    character(len=*), intent(in) :: what, got, wanted
    if (len(got) /= len(wanted) .or. got /= wanted) then
      write (*, '(a, ": stored [", a, "] (", i0, "), expected [", a, "] (", &
                 &i0, ")")') what, got, len(got), wanted, len(wanted)
      failures = failures + 1
    end if
  end subroutine expect

  subroutine fail(what)
    character(len=*), intent(in) :: what
    write (*, '(a)') what
    failures = failures + 1
  end subroutine fail

end program registers
