! SPDX-License-Identifier: MIT
! The Fortran module writes a file from real64 values, appends from real32,
! reads it back both ways, and reports a refusal as a Fortran string.
program fortran_module_test
  use, intrinsic :: iso_fortran_env, only: real32, real64, int32
  use zqxread
  implicit none
  character(len=512) :: path
  type(zqx_writer) :: writer
  type(zqx_reader) :: reader
  real(real64) :: written(3, 2), back64(3, 2), times(2)
  real(real32) :: appended(3, 2), back32(2, 1), picked32(3, 2, 2)
  real(real64) :: picked64(3, 2, 1)
  character(len=40) :: name
  integer(int32) :: segments, variables, steps
  integer :: s, v, failures

  failures = 0
  call get_command_argument(1, path)
  do v = 1, 2
    do s = 1, 3
      written(s, v) = 100.0_real64 * v + s + 0.1_real64
      appended(s, v) = real(-written(s, v), real32)
    end do
  end do

  ! The path keeps its trailing blanks as padding: no NUL is needed.
  call check(zqx_create(writer, path, 3_int32, 2_int32) == zqx_ok, 'create')
  call check(zqx_set_reference_date(writer, 2001_int32, 2_int32, 3_int32, 0_int32, 0_int32, 0_int32) == zqx_ok, &
             'reference date')
  call check(zqx_set_variable(writer, 1_int32, 'oxygen', 'dissolved oxygen') == zqx_ok, 'variable')
  call check(zqx_append_step(writer, 0.5_real64, written) == zqx_ok, 'step from real64')
  call check(zqx_close_writer(writer) == zqx_ok, 'close')

  call check(zqx_open_append(writer, path, 3_int32, 2_int32) == zqx_ok, 'append')
  call check(zqx_append_step(writer, 1.5_real64, appended) == zqx_ok, 'step from real32')
  call check(zqx_close_writer(writer) == zqx_ok, 'close after append')

  call check(zqx_open(reader, path) == zqx_ok, 'open')
  call check(zqx_counts(reader, segments, variables, steps) == zqx_ok, 'counts')
  call check(segments == 3 .and. variables == 2 .and. steps == 2, 'count values')
  call check(zqx_variable_name(reader, 1_int32, name) == zqx_ok, 'name')
  call check(name == 'oxygen', 'name value "' // trim(name) // '"')
  call check(zqx_step_times(reader, 1_int32, times) == zqx_ok, 'times')
  call check(all(times == [0.5_real64, 1.5_real64]), 'time values')
  ! values(segment, step) of variable 2, as real64 and as real32.
  call check(zqx_read_block(reader, 2_int32, 1_int32, 1_int32, back64) == zqx_ok, 'block real64')
  call check(all(back64(:, 1) == real(real(written(:, 2), real32), real64)), 'block real64 values')
  call check(all(real(back64(:, 2), real32) == appended(:, 2)), 'appended values')
  call check(zqx_read_block(reader, 1_int32, 2_int32, 2_int32, back32) == zqx_ok, 'block real32')
  call check(all(back32(:, 1) == appended(2:3, 1)), 'block real32 values')
  ! values(j, i, step) of variables [2, 1] at segments [3, 1, 3].
  call check(zqx_read_selection(reader, [2_int32, 1_int32], [3_int32, 1_int32, 3_int32], 1_int32, picked32) &
             == zqx_ok, 'selection real32')
  call check(all(picked32(:, 1, 1) == real(written([3, 1, 3], 2), real32)), 'selection step 1 variable 2')
  call check(all(picked32(:, 2, 2) == appended([3, 1, 3], 1)), 'selection step 2 variable 1')
  call check(zqx_read_selection(reader, [1_int32, 2_int32], [2_int32, 2_int32, 1_int32], 2_int32, picked64) &
             == zqx_ok, 'selection real64')
  call check(all(real(picked64(:, 2, 1), real32) == appended([2, 2, 1], 2)), 'selection real64 values')
  call check(zqx_read_selection(reader, [3_int32, 1_int32], [1_int32, 1_int32, 1_int32], 1_int32, picked64) &
             == zqx_out_of_range, 'selection of a variable not in the file')
  ! A refusal: a status and the library's message as a Fortran string.
  call check(zqx_read_block(reader, 1_int32, 1_int32, 2_int32, back64) == zqx_out_of_range, 'refused range')
  call check(index(zqx_error_text(), 'steps') > 0, 'message "' // zqx_error_text() // '"')
  call zqx_close(reader)
  call check(zqx_open(reader, trim(path) // '.missing') == 1, 'missing file')
  call check(index(zqx_error_text(), '.missing') > 0, 'open message')
  call check(len(zqx_version()) > 0, 'version')

  if (failures > 0) error stop 1
  print '(a)', 'fortran module: all checks passed'

contains

  subroutine check(ok, what)
    logical, intent(in) :: ok
    character(len=*), intent(in) :: what
    if (.not. ok) then
      print '(2a)', 'FAILED: ', what
      failures = failures + 1
    end if
  end subroutine

end program fortran_module_test
