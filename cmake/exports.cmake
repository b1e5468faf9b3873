# exports.cmake - the library's exports: the 21 entry points of zorvel2.h
# and nothing else, in one list.  zorvel_write_exports() writes from it, at
# configure time, the ELF version script and the Windows module-definition
# file (all cdecl, under their undecorated names) into the build tree.
# tests/abi compares the built library's exports with the header.
set(ZORVEL_EXPORTS
  zr_init zr_connect zr_close zr_exit
  zr_send zr_result zr_startfetch zr_fetch
  zr_qern zr_qerr zr_traceon zr_traceoff
  zr_delimiter zr_tog_comp zr_tog_trace zr_server_vsn zr_version
  zr_set_synonym zr_set_hoststring ZRSYNM ZRHSTR)

# Sets ZORVEL_VERSION_SCRIPT and ZORVEL_DEF_FILE in the caller's scope to the
# two files, written into DIR; a file is rewritten only when its text
# changes, so that an unchanged list relinks nothing.
function(zorvel_write_exports dir)
  set(map "/* Generated from cmake/exports.cmake: the library's exports. */\n")
  string(APPEND map "{\n  global:\n")
  set(def "; Generated from cmake/exports.cmake: the exports of zorvel2.dll,\n")
  string(APPEND def "; all cdecl, under their undecorated names.\n")
  string(APPEND def "LIBRARY zorvel2.dll\nEXPORTS\n")
  foreach(name ${ZORVEL_EXPORTS})
    string(APPEND map "    ${name};\n")
    string(APPEND def "    ${name}\n")
  endforeach()
  string(APPEND map "  local:\n    *;\n};\n")
  foreach(kind map def)
    file(WRITE ${dir}/zorvel2.${kind}.new "${${kind}}")
    configure_file(${dir}/zorvel2.${kind}.new ${dir}/zorvel2.${kind} COPYONLY)
  endforeach()
  set(ZORVEL_VERSION_SCRIPT ${dir}/zorvel2.map PARENT_SCOPE)
  set(ZORVEL_DEF_FILE ${dir}/zorvel2.def PARENT_SCOPE)
endfunction()
