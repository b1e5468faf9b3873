# windows.cmake - what the Windows zorvel2.dll (32- or 64-bit) needs beyond
# the common build of target zorvel2 (included by src/CMakeLists.txt on WIN32
# only).
#
# The DLL is zorvel2.dll (no "lib" prefix) with its import library
# libzorvel2.dll.a.  Its exports are the 21 cdecl entry points of zorvel2.h
# under their undecorated names, exactly as the zorvel2.def that
# cmake/exports.cmake writes into the build tree lists them, and it
# carries the version resource of zorvel2.rc.  libgcc and libstdc++ are linked
# in, so the DLL needs only system DLLs (kernel32, msvcrt, odbc32).
enable_language(RC)

# The module-definition file, named in the cache, where
# scripts/package-windows finds it to make zorvel2.lib from the same list.
set(ZORVEL_DEF_FILE ${ZORVEL_DEF_FILE} CACHE INTERNAL
    "The module-definition file that zorvel2.dll is linked with")
target_sources(zorvel2 PRIVATE
  ${ZORVEL_DEF_FILE}
  ${PROJECT_SOURCE_DIR}/cmake/zorvel2.rc)
set_target_properties(zorvel2 PROPERTIES
  PREFIX ""
  OUTPUT_NAME zorvel2
  IMPORT_PREFIX "lib"
  IMPORT_SUFFIX ".dll.a"
  VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
# FindODBC's ODBC::ODBC is the cross root's odbc32 already; naming odbc32
# keeps the Windows link independent of what FindODBC finds.
target_link_libraries(zorvel2 PRIVATE odbc32)
# No stdcall fix-up: a .def name that matches only a decorated (stdcall)
# symbol fails the link instead of being exported quietly.
target_link_options(zorvel2 PRIVATE
  -static-libgcc -static-libstdc++ -Wl,--no-undefined
  -Wl,--disable-stdcall-fixup)
