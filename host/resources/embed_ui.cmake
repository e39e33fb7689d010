# Writes a GResource manifest of the built front end (under /vellumbird/ui/)
# and the program icon, then compiles it into C source.
# Inputs: DIST, ICON, XML, OUT, COMPILER.
file(GLOB_RECURSE files RELATIVE "${DIST}" "${DIST}/*")
list(SORT files)
get_filename_component(icon_dir "${ICON}" DIRECTORY)
get_filename_component(icon_name "${ICON}" NAME)
set(xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n")
string(APPEND xml "  <gresource prefix=\"/vellumbird\">\n")
string(APPEND xml "    <file alias=\"icon.png\">${icon_name}</file>\n")
foreach(f IN LISTS files)
  string(APPEND xml "    <file alias=\"ui/${f}\">${f}</file>\n")
endforeach()
string(APPEND xml "  </gresource>\n</gresources>\n")
file(WRITE "${XML}" "${xml}")
execute_process(
  COMMAND "${COMPILER}" --sourcedir=${DIST} --sourcedir=${icon_dir}
          --generate-source --c-name=vellumbird_ui --target=${OUT} ${XML}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "glib-compile-resources failed (${rc})")
endif()
