# The library's sources, relative to src/: for src/CMakeLists.txt and the
# fuzz build of tests/fuzz, which compiles them with its own flags.  A new
# source file is added here.
set(ZORVEL_SOURCES
  connect/connect.cc
  connect/driver_trace.cc
  connect/hoststring.cc
  connect/init_op.cc
  connect/mask.cc
  connect/startup.cc
  control/close.cc
  control/registers.cc
  control/settings.cc
  core/diag.cc
  core/host.cc
  core/line.cc
  core/passwords.cc
  core/segments.cc
  core/state.cc
  core/status.cc
  core/threads.cc
  core/trace.cc
  query/catalog.cc
  query/fetch.cc
  query/result.cc
  query/row.cc
  query/send.cc)
