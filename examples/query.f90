! query.f90 - the shortest whole query through ZORVEL, in Fortran with the
! module zorvel2 (include/zorvel2.f90): take a token, connect, send one
! statement, print the header row and the data rows, and release
! everything.  Every call is checked; a failure prints the library's text
! and status number and ends the program with exit status 1.
!
!   query_f90 [HOSTSTRING [SQL]]    (default: @demo "select * from books",
!   the data source of scripts/demo)
program query
  use, intrinsic :: iso_c_binding, only: c_char, c_int
  use, intrinsic :: iso_fortran_env, only: error_unit
  use zorvel2
  implicit none
  character(len=1024) :: hoststring, sql
  ! Row text is counted, not terminated: zr_row_text cuts it to length.
  character(kind=c_char) :: row(ROW_BUFFER_SIZE)
  character(kind=c_char) :: delimiter(DELIMITER_COPY_SIZE)
  integer(c_int) :: token, row_status, row_length, delimiter_length

  hoststring = '@demo'
  sql = 'select * from books'
  if (command_argument_count() >= 1) call get_command_argument(1, hoststring)
  if (command_argument_count() >= 2) call get_command_argument(2, sql)

  if (zrf_init('', '', '', token) /= 1) call failed('zr_init')
  if (zrf_connect(token, trim(hoststring)) /= 1) call failed('zr_connect')
  if (zrf_send(token, trim(sql)) /= 1) call failed('zr_send')

  ! The header row, or the row count for a statement without rows.
  if (zr_result(token, row, row_status, row_length, delimiter, &
                delimiter_length) /= 1) call failed('zr_result')
  if (row_status == ZR_ROW) print '(a)', zr_row_text(row, row_length)

  ! The data rows, until row_status is ZR_NO_ROW.
  do
    if (zr_fetch(token, row, row_status, row_length, delimiter, &
                 delimiter_length) /= 1) call failed('zr_fetch')
    if (row_status /= ZR_ROW) exit
    print '(a)', zr_row_text(row, row_length)
  end do

  if (zr_close(token) /= 1) call failed('zr_close')
  call zr_exit()

contains

  subroutine failed(name)
    character(len=*), intent(in) :: name
    write (error_unit, '(a, " failed: ", a, " (status ", i0, ")")') &
      name, zr_qerr_text(), zr_qern()
    call zr_exit()
    stop 1, quiet=.true.
  end subroutine failed

end program query
