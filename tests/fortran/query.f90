! query.f90 - a Fortran program that runs a whole query through the shared
! library on the SQLite test database (DSN zrlite, table items): zr_init,
! zr_connect, zr_send, zr_result, zr_fetch until no data, zr_close,
! zr_exit.  Exits non-zero when a call fails or a row differs.
program query
  use, intrinsic :: iso_c_binding, only: c_char, c_int, c_null_char
  use zorvel2
  implicit none

  character(len=*), parameter :: header = 'id~name~price~note'
  character(len=16), parameter :: rows(3) = [character(len=16) :: &
                                             '1~apple~1.5~red', &
                                             '2~pear~2.25~', &
                                             '3~plum~0.75~']
  character(kind=c_char) :: row(ROW_BUFFER_SIZE)
  character(kind=c_char) :: delimiter(DELIMITER_COPY_SIZE)
  integer(c_int) :: token, status, length, delimiter_length
  integer :: n

  if (.not. same(zr_version_text(), 'zrl3B3intel_nt')) error stop 'zr_version'
  if (zrf_init('node', '', 'ZR_IPC', token) /= 1) call failed('zr_init')
  if (zrf_connect(token, 'DSN=zrlite') /= 1) call failed('zr_connect')
  if (len(zr_server_vsn_text(token)) == 0) error stop 'zr_server_vsn'

  if (zrf_send(token, 'SELECT id, name, price, note FROM items ORDER BY id') &
      /= 1) call failed('zr_send')
  status = -99
  if (zr_result(token, row, status, length, delimiter, delimiter_length) &
      /= 1) call failed('zr_result')
  if (status /= ZR_ROW) error stop 'zr_result: no header row'
  call expect(zr_row_text(row, length), header)
  if (delimiter_length /= 1 .or. delimiter(1) /= '~') &
    error stop 'zr_result: delimiter copy'

  n = 0
  do
    if (zr_fetch(token, row, status, length, delimiter, delimiter_length) &
        /= 1) call failed('zr_fetch')
    if (status == ZR_NO_ROW) exit
    if (status /= ZR_ROW) error stop 'zr_fetch: row status'
    n = n + 1
    if (n > size(rows)) error stop 'zr_fetch: more rows than expected'
    call expect(zr_row_text(row, length), trim(rows(n)))
  end do
  if (n /= size(rows)) error stop 'zr_fetch: fewer rows than expected'

  ! The raw interface with a NUL of the caller's own, on a second statement.
  if (zr_delimiter(token, '|'//c_null_char) /= 1) call failed('zr_delimiter')
  if (zr_send(token, 'SELECT name, note FROM items WHERE id = 2'// &
              c_null_char) /= 1) call failed('zr_send')
  if (zr_result(token, row, status, length, delimiter, delimiter_length) &
      /= 1) call failed('zr_result')
  call expect(zr_row_text(row, length), 'name|note')
  if (zr_fetch(token, row, status, length, delimiter, delimiter_length) &
      /= 1) call failed('zr_fetch')
  call expect(zr_row_text(row, length), 'pear|')

  if (zr_close(token) /= 1) call failed('zr_close')
  call zr_exit()
  if (zr_tog_comp(token) /= 0) error stop 'token still active after zr_exit'
  if (zr_qern() /= ZR_BAD_TOKEN) error stop 'zr_qern after zr_exit'
  if (.not. same(zr_qerr_text(), 'Invalid server token')) error stop 'zr_qerr'

contains

  ! Fortran compares texts as if blank-padded: the lengths count as well.
  logical function same(got, wanted)
    character(len=*), intent(in) :: got, wanted
    same = len(got) == len(wanted) .and. got == wanted
  end function same

  subroutine expect(got, wanted)
    character(len=*), intent(in) :: got, wanted
    if (.not. same(got, wanted)) then
      write (*, '("row [", a, "], expected [", a, "]")') got, wanted
      error stop 'row text differs'
    end if
  end subroutine expect

  subroutine failed(what)
    character(len=*), intent(in) :: what
    write (*, '(a, " failed: ", i0, " ", a)') what, zr_qern(), zr_qerr_text()
    error stop 'call failed'
  end subroutine failed

end program query
