! threads.f90 - ZORVEL from an OpenMP program: every thread takes a token
! of its own, connects it and reads the same query whole, at the same time
! as the others.  Calls on different tokens may run at once; the one rule is
! that a token is used by one thread at a time.  Each thread also sends a
! statement that fails (and every other thread then makes a call that
! succeeds), and checks that the status it reads back is its own and not
! another thread's.  The rows are printed once, with a line saying
! that every thread read the same; a failure prints the thread, the call,
! the library's text and status number, and ends the program with exit
! status 1.
!
!   OMP_NUM_THREADS=4 threads_f90 [HOSTSTRING [SQL]]
!   (default: @demo "select * from books", the data source of scripts/demo)
program threads
  use, intrinsic :: iso_c_binding, only: c_char, c_int
  use, intrinsic :: iso_fortran_env, only: error_unit
  use omp_lib, only: omp_get_max_threads, omp_get_thread_num
  use zorvel2
  implicit none
  integer, parameter :: TEXT_SIZE = 65536
  character(len=1024) :: hoststring, sql
  ! What each thread read, its rows one to a line, and how it failed.
  character(len=TEXT_SIZE), allocatable :: got(:)
  character(len=200), allocatable :: failure(:)
  integer, allocatable :: rows(:)
  integer :: n, i
  integer(c_int) :: token

  hoststring = '@demo'
  sql = 'select * from books'
  if (command_argument_count() >= 1) call get_command_argument(1, hoststring)
  if (command_argument_count() >= 2) call get_command_argument(2, sql)

  n = omp_get_max_threads()
  allocate (got(0:n - 1), failure(0:n - 1), rows(0:n - 1))
  failure = ''

  !$omp parallel num_threads(n) private(token)
  call connect_and_fail(omp_get_thread_num(), token)
  ! Every thread has made its calls; some of them succeeded.
  !$omp barrier
  call read_rows(omp_get_thread_num(), token)
  !$omp end parallel

  do i = 0, n - 1
    if (failure(i) /= '') then
      write (error_unit, '("thread ", i0, ": ", a)') i, trim(failure(i))
      call finish(1)
    end if
  end do
  do i = 1, n - 1
    if (got(i) /= got(0) .or. rows(i) /= rows(0)) then
      write (error_unit, '("thread ", i0, " read other rows")') i
      call finish(1)
    end if
  end do
  write (*, '(a)', advance='no') got(0)(1:len_trim(got(0)))
  print '(i0, " threads, each on a token of its own, read the same ", i0, &
        & " rows")', n, rows(0)
  call finish(0)

contains

  ! The first part of a thread's work: a token of its own, connected, and
  ! a statement that does not parse, which zr_send defers to zr_result.
  ! All the variables of a thread's work are its own.
  subroutine connect_and_fail(me, token)
    integer, intent(in) :: me
    integer(c_int), intent(out) :: token
    character(kind=c_char) :: row(ROW_BUFFER_SIZE)
    character(kind=c_char) :: delimiter(DELIMITER_COPY_SIZE)
    integer(c_int) :: row_status, row_length, delimiter_length

    token = 0
    if (zrf_init('', '', '', token) /= 1) then
      call failed(me, 'zr_init')
    else if (zrf_connect(token, trim(hoststring)) /= 1) then
      call failed(me, 'zr_connect')
    else if (zrf_send(token, 'selec nothing') /= 1) then
      call failed(me, 'zr_send')
    else if (zr_result(token, row, row_status, row_length, delimiter, &
                       delimiter_length) /= 0) then
      failure(me) = 'the statement that does not parse did not fail'
    else if (zr_qern() /= ZR_ODBC_ERROR) then
      failure(me) = 'the failure left another status'
    else if (mod(me, 2) == 1) then
      ! Odd threads then make a call that succeeds.
      if (zr_startfetch(token) /= 1) call failed(me, 'zr_startfetch')
    end if
  end subroutine connect_and_fail

  ! The second part: the status is still this thread's own (the failure in
  ! even threads, success in odd ones), whatever the other threads did
  ! meanwhile; then the query, read whole.
  subroutine read_rows(me, token)
    integer, intent(in) :: me
    integer(c_int), intent(in) :: token
    character(kind=c_char) :: row(ROW_BUFFER_SIZE)
    character(kind=c_char) :: delimiter(DELIMITER_COPY_SIZE)
    integer(c_int) :: row_status, row_length, delimiter_length
    integer :: used

    got(me) = ''
    rows(me) = 0
    used = 0
    if (failure(me) /= '') return
    if (zr_qern() /= merge(ZR_OK, ZR_ODBC_ERROR, mod(me, 2) == 1)) then
      failure(me) = 'its status is not its own'
      return
    end if
    if (zrf_send(token, trim(sql)) /= 1) then
      call failed(me, 'zr_send')
      return
    end if
    if (zr_result(token, row, row_status, row_length, delimiter, &
                  delimiter_length) /= 1) then
      call failed(me, 'zr_result')
      return
    end if
    if (row_status == ZR_ROW) call keep(me, used, zr_row_text(row, row_length))
    do
      if (zr_fetch(token, row, row_status, row_length, delimiter, &
                   delimiter_length) /= 1) then
        call failed(me, 'zr_fetch')
        return
      end if
      if (row_status /= ZR_ROW) exit
      call keep(me, used, zr_row_text(row, row_length))
      rows(me) = rows(me) + 1
    end do
    if (zr_close(token) /= 1) call failed(me, 'zr_close')
  end subroutine read_rows

  ! One more row of a thread's rows, used characters of it so far.
  subroutine keep(me, used, text)
    integer, intent(in) :: me
    integer, intent(inout) :: used
    character(len=*), intent(in) :: text
    if (used + len(text) + 1 > TEXT_SIZE) then
      failure(me) = 'more rows than the example keeps'
      return
    end if
    got(me)(used + 1:used + len(text) + 1) = text//new_line('a')
    used = used + len(text) + 1
  end subroutine keep

  ! The end: every token released, the program's own memory given back,
  ! and the exit status.
  subroutine finish(status)
    integer, intent(in) :: status
    call zr_exit()
    deallocate (got, failure, rows)
    if (status /= 0) stop 1, quiet=.true.
  end subroutine finish

  ! The call that failed, with the library's text and status for this
  ! thread.
  subroutine failed(me, name)
    integer, intent(in) :: me
    character(len=*), intent(in) :: name
    write (failure(me), '(a, " failed: ", a, " (status ", i0, ")")') &
      name, zr_qerr_text(), zr_qern()
  end subroutine failed

end program threads
