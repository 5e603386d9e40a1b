! SPDX-License-Identifier: MIT
! Fortran 2008 binding of libzqxread: Fortran strings in (no NUL needed),
! error texts out as Fortran strings, real32 and real64 arrays both ways.
! Every function returns a status: zqx_ok (0) or a nonzero code, after which
! zqx_error_text() tells why.
module zqxread
  use, intrinsic :: iso_c_binding, only: c_ptr, c_null_ptr, c_associated, c_char, c_null_char, c_int, &
                                         c_int32_t, c_size_t, c_float, c_double, c_f_pointer
  use, intrinsic :: iso_fortran_env, only: real32, real64, int32
  implicit none
  private

  integer, parameter, public :: zqx_ok = 0, zqx_out_of_range = 1, zqx_read_failed = 2, &
                                zqx_bad_argument = 3, zqx_failed = -1
  integer, parameter, public :: zqx_text_bytes = 30

  type, public :: zqx_reader
    type(c_ptr) :: handle = c_null_ptr
  end type

  type, public :: zqx_writer
    type(c_ptr) :: handle = c_null_ptr
  end type

  public :: zqx_version, zqx_error_text
  public :: zqx_open, zqx_close, zqx_counts, zqx_variable_name, zqx_step_times, zqx_read_block, zqx_read_selection
  public :: zqx_create, zqx_open_append, zqx_set_reference_date, zqx_set_variable, zqx_append_step, &
            zqx_close_writer

  ! values(segment, step): one variable over a block of segments and steps.
  interface zqx_read_block
    module procedure read_block_real32, read_block_real64
  end interface

  ! values(j, i, step): variables(i) at segments(j) over a block of steps from
  ! first_step; the lists in any order, repeats allowed.
  interface zqx_read_selection
    module procedure read_selection_real32, read_selection_real64
  end interface

  ! values(segment, variable): one step, as the file stores it.
  interface zqx_append_step
    module procedure append_step_real32, append_step_real64
  end interface

  interface
    function c_version() bind(c, name="zqx_version")
      import :: c_ptr
      type(c_ptr) :: c_version
    end function
    function c_last_error() bind(c, name="zqx_last_error")
      import :: c_ptr
      type(c_ptr) :: c_last_error
    end function
    function c_strlen(text) bind(c, name="strlen")
      import :: c_ptr, c_size_t
      type(c_ptr), value :: text
      integer(c_size_t) :: c_strlen
    end function
    function c_reader_open(path, open_status) bind(c, name="zqx_reader_open")
      import :: c_ptr, c_char, c_int
      character(kind=c_char), intent(in) :: path(*)
      integer(c_int), intent(out) :: open_status
      type(c_ptr) :: c_reader_open
    end function
    subroutine c_reader_close(reader) bind(c, name="zqx_reader_close")
      import :: c_ptr
      type(c_ptr), value :: reader
    end subroutine
    function c_reader_counts(reader, segments, variables, steps) bind(c, name="zqx_reader_counts")
      import :: c_ptr, c_int, c_int32_t
      type(c_ptr), value :: reader
      integer(c_int32_t), intent(out) :: segments, variables, steps
      integer(c_int) :: c_reader_counts
    end function
    function c_reader_name(reader, variable, name, capacity) bind(c, name="zqx_reader_variable_name")
      import :: c_ptr, c_int, c_int32_t, c_char, c_size_t
      type(c_ptr), value :: reader
      integer(c_int32_t), value :: variable
      character(kind=c_char), intent(out) :: name(*)
      integer(c_size_t), value :: capacity
      integer(c_int) :: c_reader_name
    end function
    function c_reader_step_times(reader, first_step, step_count, times, capacity) &
        bind(c, name="zqx_reader_step_times")
      import :: c_ptr, c_int, c_int32_t, c_double, c_size_t
      type(c_ptr), value :: reader
      integer(c_int32_t), value :: first_step, step_count
      real(c_double), intent(out) :: times(*)
      integer(c_size_t), value :: capacity
      integer(c_int) :: c_reader_step_times
    end function
    function c_reader_read_block(reader, variable, first_segment, segment_count, first_step, step_count, &
                                 values, capacity) bind(c, name="zqx_reader_read_block")
      import :: c_ptr, c_int, c_int32_t, c_float, c_size_t
      type(c_ptr), value :: reader
      integer(c_int32_t), value :: variable, first_segment, segment_count, first_step, step_count
      real(c_float), intent(out) :: values(*)
      integer(c_size_t), value :: capacity
      integer(c_int) :: c_reader_read_block
    end function
    function c_reader_read_selection(reader, variables, variable_count, segments, segment_count, first_step, &
                                     step_count, values, capacity) bind(c, name="zqx_reader_read_selection")
      import :: c_ptr, c_int, c_int32_t, c_float, c_size_t
      type(c_ptr), value :: reader
      integer(c_int32_t), intent(in) :: variables(*), segments(*)
      integer(c_size_t), value :: variable_count, segment_count
      integer(c_int32_t), value :: first_step, step_count
      real(c_float), intent(out) :: values(*)
      integer(c_size_t), value :: capacity
      integer(c_int) :: c_reader_read_selection
    end function
    function c_writer_create(path, segments, variables, buffer_bytes) bind(c, name="zqx_writer_create_buffered")
      import :: c_ptr, c_char, c_int32_t, c_size_t
      character(kind=c_char), intent(in) :: path(*)
      integer(c_int32_t), value :: segments, variables
      integer(c_size_t), value :: buffer_bytes
      type(c_ptr) :: c_writer_create
    end function
    function c_writer_open_append(path, segments, variables, buffer_bytes) bind(c, name="zqx_writer_open_append")
      import :: c_ptr, c_char, c_int32_t, c_size_t
      character(kind=c_char), intent(in) :: path(*)
      integer(c_int32_t), value :: segments, variables
      integer(c_size_t), value :: buffer_bytes
      type(c_ptr) :: c_writer_open_append
    end function
    function c_writer_set_reference_date(writer, year, month, day, hour, minute, second) &
        bind(c, name="zqx_writer_set_reference_date")
      import :: c_ptr, c_int, c_int32_t
      type(c_ptr), value :: writer
      integer(c_int32_t), value :: year, month, day, hour, minute, second
      integer(c_int) :: c_writer_set_reference_date
    end function
    function c_writer_set_variable(writer, variable, name, name_length, description, description_length) &
        bind(c, name="zqx_writer_set_variable")
      import :: c_ptr, c_int, c_int32_t, c_char, c_size_t
      type(c_ptr), value :: writer
      integer(c_int32_t), value :: variable
      character(kind=c_char), intent(in) :: name(*), description(*)
      integer(c_size_t), value :: name_length, description_length
      integer(c_int) :: c_writer_set_variable
    end function
    function c_writer_append_step(writer, time, values, value_count) bind(c, name="zqx_writer_append_step")
      import :: c_ptr, c_int, c_double, c_float, c_size_t
      type(c_ptr), value :: writer
      real(c_double), value :: time
      real(c_float), intent(in) :: values(*)
      integer(c_size_t), value :: value_count
      integer(c_int) :: c_writer_append_step
    end function
    function c_writer_append_step_f64(writer, time, values, value_count) bind(c, name="zqx_writer_append_step_f64")
      import :: c_ptr, c_int, c_double, c_size_t
      type(c_ptr), value :: writer
      real(c_double), value :: time
      real(c_double), intent(in) :: values(*)
      integer(c_size_t), value :: value_count
      integer(c_int) :: c_writer_append_step_f64
    end function
    function c_writer_close(writer) bind(c, name="zqx_writer_close")
      import :: c_ptr, c_int
      type(c_ptr), value :: writer
      integer(c_int) :: c_writer_close
    end function
  end interface

contains

  ! A C string as a Fortran string.
  function from_c(text) result(string)
    type(c_ptr), intent(in) :: text
    character(len=:), allocatable :: string
    character(kind=c_char), pointer :: chars(:)
    integer :: i, n
    if (.not. c_associated(text)) then
      string = ''
      return
    end if
    n = int(c_strlen(text))
    call c_f_pointer(text, chars, [n])
    allocate(character(len=n) :: string)
    do i = 1, n
      string(i:i) = chars(i)
    end do
  end function

  ! A Fortran file name as a C string: trailing blanks are padding, not name.
  pure function c_path(path) result(text)
    character(len=*), intent(in) :: path
    character(kind=c_char, len=len_trim(path) + 1) :: text
    text = trim(path) // c_null_char
  end function

  function zqx_version() result(text)
    character(len=:), allocatable :: text
    text = from_c(c_version())
  end function

  ! The message of this thread's last failed call.
  function zqx_error_text() result(text)
    character(len=:), allocatable :: text
    text = from_c(c_last_error())
  end function

  integer function zqx_open(reader, path) result(status)
    type(zqx_reader), intent(out) :: reader
    character(len=*), intent(in) :: path
    integer(c_int) :: open_status
    reader%handle = c_reader_open(c_path(path), open_status)
    status = int(open_status)
    if (.not. c_associated(reader%handle) .and. status == 0) status = zqx_failed
  end function

  subroutine zqx_close(reader)
    type(zqx_reader), intent(inout) :: reader
    call c_reader_close(reader%handle)
    reader%handle = c_null_ptr
  end subroutine

  integer function zqx_counts(reader, segments, variables, steps) result(status)
    type(zqx_reader), intent(in) :: reader
    integer(int32), intent(out) :: segments, variables, steps
    status = c_reader_counts(reader%handle, segments, variables, steps)
  end function

  ! The stored name, blank-padded or cut to len(name).
  integer function zqx_variable_name(reader, variable, name) result(status)
    type(zqx_reader), intent(in) :: reader
    integer(int32), intent(in) :: variable
    character(len=*), intent(out) :: name
    character(kind=c_char) :: field(zqx_text_bytes + 1)
    integer :: i
    status = c_reader_name(reader%handle, variable, field, int(size(field), c_size_t))
    name = ''
    if (status /= zqx_ok) return
    do i = 1, min(len(name), zqx_text_bytes)
      name(i:i) = field(i)
    end do
  end function

  integer function zqx_step_times(reader, first_step, times) result(status)
    type(zqx_reader), intent(in) :: reader
    integer(int32), intent(in) :: first_step
    real(real64), intent(out) :: times(:)
    real(c_double), allocatable :: buffer(:)
    allocate(buffer(size(times)))
    status = c_reader_step_times(reader%handle, first_step, int(size(times), c_int32_t), buffer, &
                                 int(size(buffer), c_size_t))
    if (status == zqx_ok) times = buffer
  end function

  integer function read_block_real32(reader, variable, first_segment, first_step, values) result(status)
    type(zqx_reader), intent(in) :: reader
    integer(int32), intent(in) :: variable, first_segment, first_step
    real(real32), intent(inout), contiguous :: values(:, :)
    status = c_reader_read_block(reader%handle, variable, first_segment, int(size(values, 1), c_int32_t), &
                                 first_step, int(size(values, 2), c_int32_t), values, int(size(values), c_size_t))
  end function

  integer function read_block_real64(reader, variable, first_segment, first_step, values) result(status)
    type(zqx_reader), intent(in) :: reader
    integer(int32), intent(in) :: variable, first_segment, first_step
    real(real64), intent(inout) :: values(:, :)
    real(real32), allocatable :: buffer(:, :)
    allocate(buffer(size(values, 1), size(values, 2)))
    status = read_block_real32(reader, variable, first_segment, first_step, buffer)
    if (status == zqx_ok) values = real(buffer, real64)
  end function

  integer function read_selection_real32(reader, variables, segments, first_step, values) result(status)
    type(zqx_reader), intent(in) :: reader
    integer(int32), intent(in), contiguous :: variables(:), segments(:)
    integer(int32), intent(in) :: first_step
    real(real32), intent(inout), contiguous :: values(:, :, :)
    if (size(values, 1) /= size(segments) .or. size(values, 2) /= size(variables)) then
      status = zqx_bad_argument
      return
    end if
    status = c_reader_read_selection(reader%handle, variables, int(size(variables), c_size_t), segments, &
                                     int(size(segments), c_size_t), first_step, int(size(values, 3), c_int32_t), &
                                     values, int(size(values), c_size_t))
  end function

  integer function read_selection_real64(reader, variables, segments, first_step, values) result(status)
    type(zqx_reader), intent(in) :: reader
    integer(int32), intent(in), contiguous :: variables(:), segments(:)
    integer(int32), intent(in) :: first_step
    real(real64), intent(inout) :: values(:, :, :)
    real(real32), allocatable :: buffer(:, :, :)
    allocate(buffer(size(values, 1), size(values, 2), size(values, 3)))
    status = read_selection_real32(reader, variables, segments, first_step, buffer)
    if (status == zqx_ok) values = real(buffer, real64)
  end function

  integer function zqx_create(writer, path, segments, variables, buffer_bytes) result(status)
    type(zqx_writer), intent(out) :: writer
    character(len=*), intent(in) :: path
    integer(int32), intent(in) :: segments, variables
    integer, intent(in), optional :: buffer_bytes
    integer(c_size_t) :: bytes
    bytes = 0
    if (present(buffer_bytes)) bytes = int(buffer_bytes, c_size_t)
    writer%handle = c_writer_create(c_path(path), segments, variables, bytes)
    status = merge(zqx_ok, zqx_failed, c_associated(writer%handle))
  end function

  integer function zqx_open_append(writer, path, segments, variables) result(status)
    type(zqx_writer), intent(out) :: writer
    character(len=*), intent(in) :: path
    integer(int32), intent(in) :: segments, variables
    writer%handle = c_writer_open_append(c_path(path), segments, variables, 0_c_size_t)
    status = merge(zqx_ok, zqx_failed, c_associated(writer%handle))
  end function

  integer function zqx_set_reference_date(writer, year, month, day, hour, minute, second) result(status)
    type(zqx_writer), intent(in) :: writer
    integer(int32), intent(in) :: year, month, day, hour, minute, second
    status = c_writer_set_reference_date(writer%handle, year, month, day, hour, minute, second)
  end function

  ! Trailing blanks of name and description are padding: the file pads with blanks too.
  integer function zqx_set_variable(writer, variable, name, description) result(status)
    type(zqx_writer), intent(in) :: writer
    integer(int32), intent(in) :: variable
    character(len=*), intent(in) :: name, description
    status = c_writer_set_variable(writer%handle, variable, name, int(len_trim(name), c_size_t), description, &
                                   int(len_trim(description), c_size_t))
  end function

  integer function append_step_real32(writer, time, values) result(status)
    type(zqx_writer), intent(in) :: writer
    real(real64), intent(in) :: time
    real(real32), intent(in) :: values(:, :)
    status = c_writer_append_step(writer%handle, time, values, int(size(values), c_size_t))
  end function

  integer function append_step_real64(writer, time, values) result(status)
    type(zqx_writer), intent(in) :: writer
    real(real64), intent(in) :: time
    real(real64), intent(in) :: values(:, :)
    status = c_writer_append_step_f64(writer%handle, time, values, int(size(values), c_size_t))
  end function

  integer function zqx_close_writer(writer) result(status)
    type(zqx_writer), intent(inout) :: writer
    status = c_writer_close(writer%handle)
    writer%handle = c_null_ptr
  end function

end module zqxread
