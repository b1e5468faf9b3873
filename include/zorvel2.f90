! zorvel2.f90 - the ZORVEL client library for Fortran callers.
!
! Module zorvel2: bind(C) interfaces for the 21 entry points of zorvel2.h,
! its constants, and a few helpers.  Compile this file with the program's
! own compiler and link the program with the library (-lzorvel2).
!
! Texts handed to the library by the C-text calls (zr_init, zr_connect,
! zr_send, zr_delimiter, zr_set_synonym, zr_set_hoststring) end with a NUL:
! pass zr_c(text), or use the zrf_ forms, which do it for you.  Trailing
! blanks of a character variable are part of its text: trim() them where
! they do not belong.  ZRSYNM and ZRHSTR take the character data and its
! length instead, and drop the trailing blanks themselves.
!
! zr_qerr, zr_version and zr_server_vsn return the address of a text owned
! by the library; zr_qerr_text, zr_version_text and zr_server_vsn_text
! return a copy as a Fortran string.  Row text of zr_result and zr_fetch is
! counted, not terminated: zr_row_text(row, row_length) copies it.
module zorvel2
  use, intrinsic :: iso_c_binding, only: c_char, c_int, c_ptr, c_size_t, &
                                         c_null_char, c_associated, &
                                         c_f_pointer
  implicit none

  ! Status numbers, as zr_qern answers them.
  integer(c_int), parameter :: ZR_OK = 0
  integer(c_int), parameter :: ZR_NO_DATA_YET = -2
  integer(c_int), parameter :: ZR_BAD_TOKEN = -4
  integer(c_int), parameter :: ZR_ODBC_ERROR = -5
  integer(c_int), parameter :: ZR_TOO_MANY_TOKENS = -6
  integer(c_int), parameter :: ZR_BAD_PARAMETER = -7
  integer(c_int), parameter :: ZR_BUFFER_TOO_SMALL = -9

  ! Trace switches for zr_traceon.
  integer(c_int), parameter :: TRACE_CALLS = 0
  integer(c_int), parameter :: TRACE_COMMENTS = 1
  integer(c_int), parameter :: TRACE_DATA = 2
  integer(c_int), parameter :: TRACE_DIAGNOSTICS = 3
  integer(c_int), parameter :: TRACE_VERSIONS = 4

  ! The row buffer of zr_result and zr_fetch holds ROW_BUFFER_SIZE
  ! characters, the delimiter copy DELIMITER_COPY_SIZE.
  integer(c_int), parameter :: ROW_BUFFER_SIZE = 4096
  integer(c_int), parameter :: DELIMITER_COPY_SIZE = 3

  ! row_status values of zr_result and zr_fetch.
  integer(c_int), parameter :: ZR_ROW = 1
  integer(c_int), parameter :: ZR_NO_ROW = 0
  integer(c_int), parameter :: ZR_ROW_TOKEN = -4
  integer(c_int), parameter :: ZR_ROW_FAILED = -5

  interface
    ! ---- Lifecycle ----------------------------------------------------------
    integer(c_int) function zr_init(node_name, daemon_path, ipc_envvar, &
                                    token) bind(C, name="zr_init")
      import :: c_int, c_char
      character(kind=c_char), dimension(*), intent(in) :: node_name
      character(kind=c_char), dimension(*), intent(in) :: daemon_path
      character(kind=c_char), dimension(*), intent(in) :: ipc_envvar
      integer(c_int), intent(out) :: token
    end function zr_init

    integer(c_int) function zr_connect(token, hoststring) &
        bind(C, name="zr_connect")
      import :: c_int, c_char
      integer(c_int), value :: token
      character(kind=c_char), dimension(*), intent(in) :: hoststring
    end function zr_connect

    integer(c_int) function zr_close(token) bind(C, name="zr_close")
      import :: c_int
      integer(c_int), value :: token
    end function zr_close

    subroutine zr_exit() bind(C, name="zr_exit")
    end subroutine zr_exit

    ! ---- Statements -----------------------------------------------------------
    integer(c_int) function zr_send(token, command) bind(C, name="zr_send")
      import :: c_int, c_char
      integer(c_int), value :: token
      character(kind=c_char), dimension(*), intent(in) :: command
    end function zr_send

    ! row_buffer: ROW_BUFFER_SIZE characters; delimiter_copy: 3.
    integer(c_int) function zr_result(token, row_buffer, row_status, &
                                      row_length, delimiter_copy, &
                                      delimiter_copy_length) &
        bind(C, name="zr_result")
      import :: c_int, c_char
      integer(c_int), value :: token
      character(kind=c_char), dimension(*), intent(inout) :: row_buffer
      integer(c_int), intent(inout) :: row_status
      integer(c_int), intent(inout) :: row_length
      character(kind=c_char), dimension(*), intent(inout) :: delimiter_copy
      integer(c_int), intent(inout) :: delimiter_copy_length
    end function zr_result

    integer(c_int) function zr_startfetch(token) bind(C, name="zr_startfetch")
      import :: c_int
      integer(c_int), value :: token
    end function zr_startfetch

    ! As zr_result; call it until row_status is ZR_NO_ROW.
    integer(c_int) function zr_fetch(token, row_buffer, row_status, &
                                     row_length, delimiter_copy, &
                                     delimiter_copy_length) &
        bind(C, name="zr_fetch")
      import :: c_int, c_char
      integer(c_int), value :: token
      character(kind=c_char), dimension(*), intent(inout) :: row_buffer
      integer(c_int), intent(inout) :: row_status
      integer(c_int), intent(inout) :: row_length
      character(kind=c_char), dimension(*), intent(inout) :: delimiter_copy
      integer(c_int), intent(inout) :: delimiter_copy_length
    end function zr_fetch

    ! ---- Status ---------------------------------------------------------------
    integer(c_int) function zr_qern() bind(C, name="zr_qern")
      import :: c_int
    end function zr_qern

    type(c_ptr) function zr_qerr() bind(C, name="zr_qerr")
      import :: c_ptr
    end function zr_qerr

    ! ---- Trace ----------------------------------------------------------------
    subroutine zr_traceon(switch_index) bind(C, name="zr_traceon")
      import :: c_int
      integer(c_int), value :: switch_index
    end subroutine zr_traceon

    subroutine zr_traceoff() bind(C, name="zr_traceoff")
    end subroutine zr_traceoff

    ! ---- Settings -------------------------------------------------------------
    integer(c_int) function zr_delimiter(token, text) &
        bind(C, name="zr_delimiter")
      import :: c_int, c_char
      integer(c_int), value :: token
      character(kind=c_char), dimension(*), intent(in) :: text
    end function zr_delimiter

    integer(c_int) function zr_tog_comp(token) bind(C, name="zr_tog_comp")
      import :: c_int
      integer(c_int), value :: token
    end function zr_tog_comp

    integer(c_int) function zr_tog_trace(token) bind(C, name="zr_tog_trace")
      import :: c_int
      integer(c_int), value :: token
    end function zr_tog_trace

    type(c_ptr) function zr_server_vsn(token) bind(C, name="zr_server_vsn")
      import :: c_int, c_ptr
      integer(c_int), value :: token
    end function zr_server_vsn

    type(c_ptr) function zr_version() bind(C, name="zr_version")
      import :: c_ptr
    end function zr_version

    ! ---- Registers ------------------------------------------------------------
    subroutine zr_set_synonym(text) bind(C, name="zr_set_synonym")
      import :: c_char
      character(kind=c_char), dimension(*), intent(in) :: text
    end subroutine zr_set_synonym

    subroutine zr_set_hoststring(text) bind(C, name="zr_set_hoststring")
      import :: c_char
      character(kind=c_char), dimension(*), intent(in) :: text
    end subroutine zr_set_hoststring

    ! The character data and its length, by value, right after it; trailing
    ! blanks are dropped.  -1 when the synonym is DAEMON or ODBC (any case).
    integer(c_int) function zrsynm(chars, length) bind(C, name="ZRSYNM")
      import :: c_int, c_char
      character(kind=c_char), dimension(*), intent(in) :: chars
      integer(c_int), value :: length
    end function zrsynm

    subroutine zrhstr(chars, length) bind(C, name="ZRHSTR")
      import :: c_int, c_char
      character(kind=c_char), dimension(*), intent(in) :: chars
      integer(c_int), value :: length
    end subroutine zrhstr
  end interface

contains

  ! text with the terminating NUL the C-text calls need.
  function zr_c(text) result(c_text)
    character(len=*), intent(in) :: text
    character(kind=c_char, len=len(text) + 1) :: c_text
    c_text = text//c_null_char
  end function zr_c

  ! A copy of the NUL-terminated text at address ("" for a null address).
  function zr_text(address) result(text)
    type(c_ptr), intent(in) :: address
    character(kind=c_char, len=:), allocatable :: text
    character(kind=c_char), dimension(:), pointer :: chars
    integer :: n, i
    interface
      integer(c_size_t) function c_strlen(chars) bind(C, name="strlen")
        import :: c_size_t, c_ptr
        type(c_ptr), value :: chars
      end function c_strlen
    end interface
    if (.not. c_associated(address)) then
      text = ''
      return
    end if
    n = int(c_strlen(address))
    call c_f_pointer(address, chars, [n])
    allocate (character(kind=c_char, len=n) :: text)
    do i = 1, n
      text(i:i) = chars(i)
    end do
  end function zr_text

  function zr_qerr_text() result(text)
    character(kind=c_char, len=:), allocatable :: text
    text = zr_text(zr_qerr())
  end function zr_qerr_text

  function zr_version_text() result(text)
    character(kind=c_char, len=:), allocatable :: text
    text = zr_text(zr_version())
  end function zr_version_text

  function zr_server_vsn_text(token) result(text)
    integer(c_int), intent(in) :: token
    character(kind=c_char, len=:), allocatable :: text
    text = zr_text(zr_server_vsn(token))
  end function zr_server_vsn_text

  ! The first row_length characters of a row buffer, as one string.
  function zr_row_text(row_buffer, row_length) result(text)
    character(kind=c_char), dimension(:), intent(in) :: row_buffer
    integer(c_int), intent(in) :: row_length
    character(kind=c_char, len=:), allocatable :: text
    integer :: n, i
    n = max(0, min(int(row_length), size(row_buffer)))
    allocate (character(kind=c_char, len=n) :: text)
    do i = 1, n
      text(i:i) = row_buffer(i)
    end do
  end function zr_row_text

  ! ---- The C-text calls with Fortran texts (a NUL is appended) ------------

  integer(c_int) function zrf_init(node_name, daemon_path, ipc_envvar, token)
    character(len=*), intent(in) :: node_name, daemon_path, ipc_envvar
    integer(c_int), intent(out) :: token
    zrf_init = zr_init(zr_c(node_name), zr_c(daemon_path), &
                       zr_c(ipc_envvar), token)
  end function zrf_init

  integer(c_int) function zrf_connect(token, hoststring)
    integer(c_int), intent(in) :: token
    character(len=*), intent(in) :: hoststring
    zrf_connect = zr_connect(token, zr_c(hoststring))
  end function zrf_connect

  integer(c_int) function zrf_send(token, command)
    integer(c_int), intent(in) :: token
    character(len=*), intent(in) :: command
    zrf_send = zr_send(token, zr_c(command))
  end function zrf_send

  integer(c_int) function zrf_delimiter(token, text)
    integer(c_int), intent(in) :: token
    character(len=*), intent(in) :: text
    zrf_delimiter = zr_delimiter(token, zr_c(text))
  end function zrf_delimiter

  subroutine zrf_set_synonym(text)
    character(len=*), intent(in) :: text
    call zr_set_synonym(zr_c(text))
  end subroutine zrf_set_synonym

  subroutine zrf_set_hoststring(text)
    character(len=*), intent(in) :: text
    call zr_set_hoststring(zr_c(text))
  end subroutine zrf_set_hoststring

end module zorvel2
